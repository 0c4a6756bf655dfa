// ge_page: a page of the game, read from a page file (see ge_page.hpp).
#include "ge_page.hpp"

#include <cstdio>
#include <cstring>

#include "ge_cursor.hpp"
#include "ge_font.h"
#include "ge_scale.h"
#include "ge_subtitle.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filememory.h"
#include "qx_lowmem.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

constexpr int32_t kText = 512;
constexpr int32_t kEventBytes = 4 * kText + 4 * 4;  // four texts, four edges
constexpr int32_t kLabelBytes = 2 * kText + 8 * 4;  // two texts, eight values

// Bytes between the file position and the end of the open chunk.
int32_t left(int32_t handle) { return qx_filechunck_getcurrentend(handle) - qx_file_getpos(handle); }

// v starts at 0, so a read that stores nothing answers 0 instead of an undefined value.
int32_t readint(int32_t handle) {
  int32_t v = 0;
  qx_filechunck_readint(handle, &v);
  return v;
}

// text must have room for kText bytes, since all of them are cleared first. Forcing the last byte
// to 0 keeps the text terminated even when the field fills the buffer, so 511 characters is the
// longest text.
void readtext(int32_t handle, char* text) {
  std::memset(text, 0, kText);
  qx_filechunck_readstring(handle, text);
  text[kText - 1] = 0;
}

// A count read from a chunk, cut to the records its bytes can hold.
int32_t readcount(int32_t handle, int32_t recordbytes) {
  // The count is read first, so the room measured next covers the records alone. With 5,000 bytes
  // left and 2,064 a zone the room is 2: a count of 10 becomes 2, a count of 1 stays 1, and a
  // negative one becomes 0.
  const int32_t count = readint(handle);
  const int32_t room = left(handle) / recordbytes;
  return count < 0 ? 0 : count > room ? room : count;
}

// Opens the child of the open PAGE chunk with the tag, from its payload's start.
bool openchild(int32_t handle, int32_t size, const char* tag) {
  // Close the chunk only after a true answer; after false there is no child to close.
  return qx_filechunck_openread(handle, size, tag, 0) >= 0;
}

// A picture file through a memory file, as the page loader reads it.
qx_tbitmap* loadpicture(const char* name) {
  // An install that fails is not fatal: the picture is still loaded by name, and only a successful
  // install is undone.
  const bool memory = qx_filememory_install(name) == 0;
  qx_tbitmap* b = qx_bitmap_load(name);
  if (memory) qx_filememory_uninstall(name);
  return b;
}

}  // namespace

// Shared by every page of the program; while it is null, missing files go unreported.
static ge_pagemissinghandler MissingHandler = nullptr;

void ge_page_setmissinghandler(ge_pagemissinghandler handler) { MissingHandler = handler; }

void ge_page::free() {
  if (events) events->free();
  if (labels) labels->free();
  // The pointers must be cleared: unloadpage calls free and then deletes the page, whose
  // destructor calls it again. The counting methods also read a null list as zero entries.
  events = nullptr;
  labels = nullptr;
  qx_bitmap_free(background);
  background = nullptr;
}

void ge_page::load(const char* filename) {
  // Loading over an already loaded page first drops its zones, labels and picture.
  free();
  const bool memory = qx_filememory_install(filename) == 0;
  events = qx_xarraytemplate<ge_pageevent>::create();
  labels = qx_xarraytemplate<ge_pagelabel>::create();
  const int32_t size = qx_file_getsize(filename);
  // Leaving here keeps background null, which update and display test, while both lists exist but
  // are empty. The memory file has to be released on this path too.
  if (size <= 0) {
    if (memory) qx_filememory_uninstall(filename);
    // A page made without a file (no name) is blank on purpose.
    if (MissingHandler && filename && filename[0]) MissingHandler(filename, "the page is missing or empty");
    return;
  }
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  // Stays empty when the file has no PAGE or BITM chunk; the test of bitm[0] below then keeps the
  // handler quiet about a page that names no picture.
  char bitm[kText] = {};
  if (handle >= 0 && qx_filechunck_openread(handle, size, "PAGE", 0) >= 0) {
    if (openchild(handle, size, "NAME")) {
      readtext(handle, pagename);
      qx_filechunck_close(handle);
    }
    pageflags = 0;
    if (openchild(handle, size, "FLAG")) {
      pageflags = readint(handle);
      qx_filechunck_close(handle);
    }
    int32_t offx = 0, offy = 0;
    if (openchild(handle, size, "OFFS")) {
      offx = readint(handle);
      offy = readint(handle);
      qx_filechunck_close(handle);
    }
    // Still in design units here: the end of load scales them, once the background's size is
    // known.
    offsetx = offx;
    offsety = offy;
    if (openchild(handle, size, "BITM")) {
      readtext(handle, bitm);
      qx_filechunck_close(handle);
    }
    if (openchild(handle, size, "EVEN")) {
      ge_cursor* cursors = ge_cursor::getinstance();
      for (int32_t n = readcount(handle, kEventBytes); n > 0; --n) {
        ge_pageevent e{};
        char shape[kText];
        readtext(handle, e.name);
        readtext(handle, e.text1);
        readtext(handle, e.text2);
        readtext(handle, shape);
        // Each read advances the file, so these statements must keep the file's order: both x
        // edges, then both y edges.
        e.x1 = ge_scalex(readint(handle));
        e.x2 = ge_scalex(readint(handle));
        e.y1 = ge_scaley(readint(handle));
        e.y2 = ge_scaley(readint(handle));
        // Shape names are resolved once, at load; without a cursor manager the zone simply has no
        // shape.
        e.cursor = cursors ? cursors->findshape(shape) : -1;
        e.value = -1;
        e.state = GE_PAGEEVENT_ENABLED;
        events->append(e);
      }
      qx_filechunck_close(handle);
    }
    if (openchild(handle, size, "LABE")) {
      for (int32_t n = readcount(handle, kLabelBytes); n > 0; --n) {
        ge_pagelabel l{};
        char key[kText];
        readtext(handle, l.name);
        readtext(handle, key);
        // Only the entry's index is kept. display fetches the text by it each time, so
        // setlabeltext can change a label without a reload.
        l.text = ge_subtitle_find(key);
        l.font = readint(handle);
        l.x = ge_scalex(readint(handle));
        l.y = ge_scaley(readint(handle));
        l.red = readint(handle);
        l.green = readint(handle);
        l.blue = readint(handle);
        // Not scaled, unlike x and y: the width counts glyph cells, not pixels.
        l.width = readint(handle);
        l.alignment = readint(handle);
        labels->append(l);
      }
      qx_filechunck_close(handle);
    }
    qx_filechunck_close(handle);
  }
  // Also reached when the file opened but held no PAGE chunk. The file is closed before its memory
  // copy is uninstalled.
  if (handle >= 0) qx_file_close(handle);
  if (memory) qx_filememory_uninstall(filename);

  // The path is kept in the page because suspend frees the picture and resume loads it again by
  // this name.
  qx_str_copy(backgroundname, "bitmaps/");
  qx_str_append(backgroundname, bitm);
  const bool loaded = loadbackground();
  if (bitm[0] && MissingHandler && !loaded) MissingHandler(backgroundname, "the page's picture is missing or cannot be read");
  qx_bitmap_changesize(background, ge_scalex(qx_bitmap_getsizex(background)),
                       ge_scaley(qx_bitmap_getsizey(background)));
  // A picture smaller than the screen is centred; OFFS moves it from there.
  offsetx = ge_scalex(offsetx) + ge_centrex(qx_bitmap_getsizex(background));
  // Both axes measure the picture after changesize, so the centring must stay below it.
  offsety = ge_scaley(offsety) + ge_centrey(qx_bitmap_getsizey(background));
}

// The background by its stored name (true), or a blank picture of the
// screen's size (false).
bool ge_page::loadbackground() {
  // Overwrites the pointer without freeing it, so callers come here with background null: load has
  // called free, and resume tests it.
  background = loadpicture(backgroundname);
  if (background) return true;
  background = qx_bitmap_create("Page", qx_screen_getsizex(), qx_screen_getsizey(), 16);
  return false;
}

// A click is a release seen between two updates. A frame with button 1 sets pressed to 1; the next
// with button 0 marks the zones and sets pressed back to 0; the one after clears the marks.
void ge_page::update() {
  const int32_t count = getnbevent();
  // The button as the current screen owns it: a press the page saw before
  // another screen began is not its own.
  ge_gameengine* engine = ge_gameengine::getinstance();
  const int32_t button = engine->getleftbutton();
  // Without this reset, a press begun on the previous screen would look like a release here,
  // because getleftbutton reads 0 while that press is still held.
  if (engine->getscreenserial() != screenserial) {
    screenserial = engine->getscreenserial();
    pressed = 0;
  }
  if (background) {
    // Old marks go before new ones are set, so a mark lasts until the next update. Where zones
    // overlap, every enabled one under the mouse is marked.
    for (int32_t i = 0; i < count; ++i) events->get(i)->state &= ~GE_PAGEEVENT_CLICKED;
    if (button == 0 && pressed == 1) {
      const int32_t x = qx_mouse_getposx(), y = qx_mouse_getposy();
      for (int32_t i = 0; i < count; ++i)
        if (isinevent(i, x, y)) events->get(i)->state |= GE_PAGEEVENT_CLICKED;
    }
    // Asked again at each update, so run returns after a single frame and the caller drives the
    // page itself.
    if (pageflags & GE_PAGE_LEAVEEACHFRAME) engine->exitloop();
  }
  // Must follow the release test, which needs the previous value. Readings 1 and 2 both count as
  // held; any other non-zero reading leaves pressed as it was.
  if (button == 1 || button == 2) pressed = 1;
  else if (button == 0) pressed = 0;
}

void ge_page::display() {
  if (!background) return;
  qx_screen_drawbitmap(offsetx, offsety, background, qx_bitmap_isalphapresentfast(background) ? 8 : 0, 255, 255, 255,
                       255);
  for (int32_t i = 0, n = getnblabel(); i < n; ++i) {
    const ge_pagelabel* l = labels->get(i);
    // A label whose key was not found is skipped; setting its text to -1 hides it the same way.
    if (l->text == -1) continue;
    // y is the first line's centre, so half the font height is taken off to get its top: offset
    // 100, y 50 and height 20 draw at 140.
    ge_font_drawtext(l->font, ge_subtitle_gettext(l->text), static_cast<float>(offsetx + l->x),
                     static_cast<float>(offsety + l->y - (ge_font_getheight(l->font) >> 1)), l->red, l->green,
                     l->blue, l->width, l->alignment);
  }
}

// Only the picture is given up while a modal level covers the page. Zones, labels and offsets
// stay, so enabled states and changed texts survive.
void ge_page::suspend() {
  qx_bitmap_free(background);
  background = nullptr;
}

void ge_page::resume() {
  if (!background) loadbackground();
}

// ---- Zones ----

int32_t ge_page::getnbevent() const { return events ? events->getnbcell() : 0; }

// The index check the other zone methods rely on. The pointer leads to the list's own cell, so
// writing through it changes the zone; do not keep it past free or load.
ge_pageevent* ge_page::getevent(int32_t i) const {
  return i >= 0 && i < getnbevent() ? events->get(i) : nullptr;
}

// The enabled bit is not consulted: a zone disabled after its click still answers 1 until the next
// update.
int32_t ge_page::iseventclicked(int32_t i) const {
  const ge_pageevent* e = getevent(i);
  return e && (e->state & GE_PAGEEVENT_CLICKED) ? 1 : 0;
}

int32_t ge_page::iseventenabled(int32_t i) const {
  const ge_pageevent* e = getevent(i);
  return e && (e->state & GE_PAGEEVENT_ENABLED) ? 1 : 0;
}

void ge_page::enableevent(int32_t i) {
  if (ge_pageevent* e = getevent(i)) e->state |= GE_PAGEEVENT_ENABLED;
}

void ge_page::disableevent(int32_t i) {
  if (ge_pageevent* e = getevent(i)) e->state &= ~GE_PAGEEVENT_ENABLED;
}

// Makes one setter and one getter per field. Values are stored as given, without ge_scalex or
// ge_scaley, so edges must be screen pixels relative to the page offset.
#define GE_PAGE_FIELD(get, set, field)                                     \
  void ge_page::set(int32_t i, int32_t value) {                            \
    if (ge_pageevent* e = getevent(i)) e->field = value;                   \
  }                                                                        \
  int32_t ge_page::get(int32_t i) const {                                  \
    const ge_pageevent* e = getevent(i);                                   \
    return e ? e->field : 0;                                               \
  }
GE_PAGE_FIELD(geteventcursor, seteventcursor, cursor)
GE_PAGE_FIELD(geteventx1, seteventx1, x1)
GE_PAGE_FIELD(geteventx2, seteventx2, x2)
GE_PAGE_FIELD(geteventy1, seteventy1, y1)
GE_PAGE_FIELD(geteventy2, seteventy2, y2)
#undef GE_PAGE_FIELD

int32_t ge_page::geteventvalue(int32_t i) const {
  // A loaded zone holds -1 unless it was changed through getevent, which tells it apart from the 0
  // of a missing zone.
  const ge_pageevent* e = getevent(i);
  return e ? e->value : 0;
}

const char* ge_page::geteventtext(int32_t i) const {
  const ge_pageevent* e = getevent(i);
  // Points into the zone itself, so it ends with the page's data.
  return e ? e->text1 : "";
}

const char* ge_page::geteventtext2(int32_t i) const {
  const ge_pageevent* e = getevent(i);
  return e ? e->text2 : "";
}

int32_t ge_page::isinevent(int32_t i, int32_t x, int32_t y) const {
  const ge_pageevent* e = getevent(i);
  if (!e || !(e->state & GE_PAGEEVENT_ENABLED)) return 0;
  // With offsetx 100, x1 10 and x2 20, the columns 110 to 120 match, both included. A zone whose
  // x1 exceeds x2 matches nothing.
  return offsetx + e->x1 <= x && x <= offsetx + e->x2 && offsety + e->y1 <= y && y <= offsety + e->y2 ? 1 : 0;
}

int32_t ge_page::findevent(const char* name) const {
  for (int32_t i = 0, n = getnbevent(); i < n; ++i)
    if (qx_str_cmpcase(events->get(i)->name, name) == 0) return i;
  return -1;
}

// An unknown name gives index -1, which getevent rejects, so nothing happens.
void ge_page::enablenamedevent(const char* name) { enableevent(findevent(name)); }
void ge_page::disablenamedevent(const char* name) { disableevent(findevent(name)); }

// ---- Labels ----

int32_t ge_page::getnblabel() const { return labels ? labels->getnbcell() : 0; }

ge_pagelabel* ge_page::getlabel(int32_t i) const {
  return i >= 0 && i < getnblabel() ? labels->get(i) : nullptr;
}

int32_t ge_page::findlabel(const char* name) const {
  for (int32_t i = 0, n = getnblabel(); i < n; ++i)
    if (qx_str_cmpcase(labels->get(i)->name, name) == 0) return i;
  return -1;
}

// Relative to the page: add getoffsetx for the position on the screen.
int32_t ge_page::getlabelx(int32_t i) const {
  const ge_pagelabel* l = getlabel(i);
  return l ? l->x : 0;
}

int32_t ge_page::getlabely(int32_t i) const {
  const ge_pagelabel* l = getlabel(i);
  return l ? l->y : 0;
}

// 0 stands for no such label, -1 for a label without a text.
int32_t ge_page::getlabeltext(int32_t i) const {
  const ge_pagelabel* l = getlabel(i);
  return l ? l->text : 0;
}

void ge_page::setlabeltext(int32_t i, int32_t text) {
  if (ge_pagelabel* l = getlabel(i)) l->text = text;
}

// ---- The module manager's page operations ----

ge_page* ge_page::loadpage(const char* filename) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  qx_driver_printconsol(filename);
  ge_page* page = new ge_page();
  if (!page) return nullptr;
  // The file name, not the NAME text, is the key that unloadpage searches by; setname cuts it at
  // 511 characters.
  page->setname(filename);
  page->load(filename);
  // Added after loading, so the page enters the list complete and takes the current modal level as
  // its group. The list does not own it: unloadpage deletes it.
  engine->addmodule(page);
  char line[64];
  std::snprintf(line, sizeof line, "Memory used: %u", qx_lowmem_getblock());
  qx_driver_printconsol(line);
  return page;
}

void ge_page::unloadpage(const char* name) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_gameenginemodule* module = engine->findmodule(name);
  if (!module) return;
  // findmodule and removemodule both pick the last listed module of the name, so the one unlisted
  // is the one deleted below. It must leave the list first, or the manager would keep a dangling
  // pointer.
  engine->removemodule(name);
  // A module of that name that is no page is deleted as what it is.
  if (auto* page = dynamic_cast<ge_page*>(module)) page->free();
  delete module;
}

void ge_page::runpage(const char* name) {
  loadpage(name);
  // Returns when the leave bit is set or quit is requested; the page is unloaded in both cases.
  ge_gameengine::getinstance()->run();
  unloadpage(name);
}
