// ge_interfacedata: the dossier screen (see ge_interfacedata.hpp).
#include "ge_interfacedata.hpp"

#include <initializer_list>

#include "ge_button.hpp"
#include "ge_clickhint.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

constexpr char kInventory[] = "inventory";
constexpr char kInitmissing[] = "ge_interfacedata::init() error: file not found:";

// A leave button's pictures: normal, pressed, hover.
struct leavestyle {
  const char* normal;
  const char* pressed;
  const char* hover;
};
constexpr leavestyle kBackstyles[3] = {
    {"bitmaps/n00_fp_ms01_fe04a.lmd", "bitmaps/n00_fp_ms01_fe04c.lmd", "bitmaps/n00_fp_ms01_fe04b.lmd"},
    {"bitmaps/n00_fp_ms01_fe05a.lmd", "bitmaps/n00_fp_ms01_fe05c.lmd", "bitmaps/n00_fp_ms01_fe05b.lmd"},
    {"bitmaps/n00_fp_fe04a.lmd", "bitmaps/n00_fp_fe04c.lmd", "bitmaps/n00_fp_fe04b.lmd"},
};
constexpr leavestyle kOnwardstyles[3] = {
    {"bitmaps/n00_fp_fe03a.lmd", "bitmaps/n00_fp_fe03c.lmd", "bitmaps/n00_fp_fe03b.lmd"},
    {nullptr, nullptr, nullptr},
    {"bitmaps/n00_fp_bd01_fe03a.lmd", "bitmaps/n00_fp_bd01_fe03c.lmd", "bitmaps/n00_fp_bd01_fe03b.lmd"},
};
const leavestyle* findstyle(const leavestyle (&styles)[3], int32_t style) {
  return style >= 0 && style < 3 && styles[style].normal ? &styles[style] : nullptr;
}

// Design positions: the leave buttons, the page buttons' row and their gap
// from the screen centre, the title and the texts.
constexpr int32_t kBackx = 20, kOnwardx = 896, kLeavey = 670;
constexpr int32_t kPagey = 650, kPagegap = 50;
constexpr int32_t kTitlex = 512, kTitley = 25, kTitlecells = 18;
constexpr int32_t kTextx = 105, kTexty = 80, kTextcells = 17;
// The page's photo, small, in the card under its texts: from a gap below
// the last text down to above the page buttons, across the texts' width;
// left out where less room than its least height is left.
constexpr int32_t kPhotogap = 24, kPhotobottom = 632, kPhotoleast = 120, kPhotorim = 3;

void missing(const char* message, const char* name) {
  ge_gameengine::print(message);
  ge_gameengine::print(name);
}

// A picture of the screen as it is in the file (not scaled); a missing one
// is said once.
qx_bitmap* loadpicture(const char* name) {
  qx_bitmap* picture = ge_frontend_load(name);
  if (!picture) missing(kInitmissing, name);
  return picture;
}

// The button's other looks, loaded by the button itself; a missing one is
// said once and the look stays empty.
void loadlooks(ge_button* b, const char* pressed, const char* hover, const char* disabled) {
  b->loadpressedbitmap(pressed);
  if (!b->getpressedbitmap()) missing(kInitmissing, pressed);
  b->loadhoverbitmap(hover);
  if (!b->gethoverbitmap()) missing(kInitmissing, hover);
  if (!disabled) return;
  b->loaddisabledbitmap(disabled);
  if (!b->getdisabledbitmap()) missing(kInitmissing, disabled);
}

// A button on its normal picture (borrowed) at a screen position, the
// picture's own size scaled by the horizontal factor, no click sound.
ge_button* pagebutton(qx_bitmap* normal, int32_t x, int32_t y) {
  return new ge_button(normal, ge_vec2d(x, y), ge_vec2d(), -1);
}

void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) {
  if (picture) qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255);
}

// The frame's own pixels put back under a button.
void erasebutton(qx_bitmap* frame, const ge_button* b) {
  if (!frame || !b) return;
  const ge_vec2d p = b->getposition(), s = b->getsize();
  if (s.x > 0 && s.y > 0) qx_screen_drawbitmapblock(p.x, p.y, p.x, p.y, s.x, s.y, frame->getbitmap(), 0, 255, 255, 255, 255);
}

}  // namespace

ge_interfacedata::ge_interfacedata() { setname("ge_interfacedata"); }

ge_interfacedata::~ge_interfacedata() { close(); }

void ge_interfacedata::init(const char* titlekey, int32_t backstyle, int32_t onwardstyle, int32_t first) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  pages = qx_xarraytemplate<ge_interfacedatapage>::create();
  current = started = drawn = ending = atfirst = atlast = redraw = 0;
  photofirst = first;
  title = ge_subtitle_find(titlekey ? titlekey : "");

  itembarshown = engine->getmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);

  if (const leavestyle* s = findstyle(kBackstyles, backstyle)) {
    pictures[0] = loadpicture(s->normal);
    back = pagebutton(pictures[0], ge_zerlan_scalex(kBackx), ge_zerlan_scaley(kLeavey));
    loadlooks(back, s->pressed, s->hover, nullptr);
  }

  pictures[1] = loadpicture("bitmaps/n00_fp_bd01_fe05a.lmd");
  if (!pictures[1]) return;
  // The previous button's right edge lies the gap left of the centre, by
  // the picture's width as it is in the file.
  const int32_t half = qx_screen_getsizex() / 2;
  previous = pagebutton(pictures[1], half - pictures[1]->getsizex() - ge_zerlan_scalex(kPagegap),
                        ge_zerlan_scaley(kPagey));
  loadlooks(previous, "bitmaps/n00_fp_bd01_fe05c.lmd", "bitmaps/n00_fp_bd01_fe05b.lmd",
            "bitmaps/n00_fp_bd01_fe05d.lmd");

  pictures[2] = loadpicture("bitmaps/n00_fp_bd01_fe06a.lmd");
  if (!pictures[2]) return;
  next = pagebutton(pictures[2], half + ge_zerlan_scalex(kPagegap), ge_zerlan_scaley(kPagey));
  loadlooks(next, "bitmaps/n00_fp_bd01_fe06c.lmd", "bitmaps/n00_fp_bd01_fe06b.lmd", "bitmaps/n00_fp_bd01_fe06d.lmd");

  if (const leavestyle* s = findstyle(kOnwardstyles, onwardstyle)) {
    pictures[3] = loadpicture(s->normal);
    onward = pagebutton(pictures[3], ge_zerlan_scalex(kOnwardx), ge_zerlan_scaley(kLeavey));
    loadlooks(onward, s->pressed, s->hover, nullptr);
  }

  frame = loadpicture("bitmaps/n00_fp_bd01_fe02.lmd");
  if (frame) frame->changesize(ge_zerlan_scalex(frame->getsizex()), ge_zerlan_scaley(frame->getsizey()));
}

void ge_interfacedata::addpage(const char* photofile) {
  if (!pages) return;
  ge_interfacedatapage page{};
  const char* name = photofile ? photofile : "";
  size_t i = 0;
  for (; name[i] && i < sizeof page.photofile - 1; ++i) page.photofile[i] = name[i];
  page.photofile[i] = 0;
  pages->append(page);
}

void ge_interfacedata::addtext(const char* key) {
  const int32_t n = getnbpage();
  if (n == 0) return;
  ge_interfacedatapage* page = pages->get(n - 1);
  if (page->count >= ge_interfacedatapage::kTexts) {
    missing("ge_interfacedata::addtext() error: the page is full:", key ? key : "");
    return;
  }
  page->texts[page->count++] = ge_subtitle_find(key ? key : "");
  // A photo loaded for the page is let go (freed first, so nothing leaks).
  if (page->photo) page->photo->free();
  page->photo = nullptr;
}

void ge_interfacedata::loadbitmap(int32_t index) {
  if (index < 0 || index >= getnbpage()) return;
  freebitmap(index);
  ge_interfacedatapage* page = pages->get(index);
  qx_bitmap* photo = ge_frontend_load(page->photofile);
  if (!photo) {
    missing("ge_interfacedata::loadbitmap() error: file not found:", page->photofile);
    return;
  }
  photo->changesize(ge_zerlan_scalex(photo->getsizex()), ge_zerlan_scaley(photo->getsizey()));
  page->photo = photo;
}

void ge_interfacedata::freebitmap(int32_t index) {
  if (index < 0 || index >= getnbpage()) return;
  ge_interfacedatapage* page = pages->get(index);
  if (page->photo) page->photo->free();
  page->photo = nullptr;
}

void ge_interfacedata::update() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  const int32_t count = getnbpage();
  if (!started) {
    qx_driver_readinput();
    qx_mouse_takebuttons();
    started = 1;
    loadbitmap(0);
    // Nothing to turn: a single page (or none) shows only the leave buttons.
    if (count <= 1) {
      if (previous) previous->hide();
      if (next) next->hide();
    }
  }
  if (ending) {
    engine->exitloop();
    return;
  }
  atfirst = current == 0;
  atlast = current >= count - 1;
  if (previous) atfirst ? previous->disable() : previous->enable();
  if (next) atlast ? next->disable() : next->enable();

  ge_mouse* mouse = ge_mouse::getinstance();
  mouse->update();
  for (ge_button* b : {back, previous, next, onward})
    if (b) b->input(mouse);

  if (back && back->getstate() == GE_BUTTON_CLICKED) {
    result = 0;
    ending = 1;
  } else if (onward && onward->getstate() == GE_BUTTON_CLICKED) {
    result = 1;
    ending = 1;
  }
  if (previous && previous->getstate() == GE_BUTTON_CLICKED && current > 0) {
    freebitmap(current);
    --current;
    loadbitmap(current);
    redraw = 1;
  } else if (next && next->getstate() == GE_BUTTON_CLICKED && current < count - 1) {
    freebitmap(current);
    ++current;
    loadbitmap(current);
    redraw = 1;
  }
}

void ge_interfacedata::drawtitle() {
  const char16_t* text = title >= 0 ? ge_subtitle_gettext(title) : nullptr;
  if (text)
    ge_font_drawtext(1, text, static_cast<float>(ge_zerlan_scalex(kTitlex)), static_cast<float>(ge_zerlan_scaley(kTitley)),
                     255, 255, 255, kTitlecells, 1);
}

int32_t ge_interfacedata::drawtexts() {
  const ge_interfacedatapage* page = getpage(current);
  int32_t y = ge_zerlan_scaley(kTexty);
  if (!page) return y;
  const int32_t height = ge_font_getheight(0);
  int32_t lines = 1, bottom = y;
  for (int32_t i = 0; i < page->count && i < ge_interfacedatapage::kTexts; ++i) {
    const char16_t* text = page->texts[i] >= 0 ? ge_subtitle_gettext(page->texts[i]) : nullptr;
    if (!text) continue;
    ge_font_drawtext(0, text, static_cast<float>(ge_zerlan_scalex(kTextx)), static_cast<float>(y), 0, 0, 0, kTextcells,
                     0);
    const int32_t n = ge_font_getnblines(0, text, kTextcells);
    bottom = y + n * height;
    lines += n + 1;
    y = lines * height;
  }
  return bottom;
}

void ge_interfacedata::drawphoto(int32_t below) {
  const ge_interfacedatapage* page = getpage(current);
  qx_bitmap* photo = page ? page->photo : nullptr;
  if (!photo || photo->getsizex() <= 0 || photo->getsizey() <= 0) return;
  const int32_t top = below + ge_zerlan_scaley(kPhotogap), room = ge_zerlan_scaley(kPhotobottom) - top;
  const int32_t across = ge_zerlan_scalex(1024 - 2 * kTextx);
  if (room < ge_zerlan_scaley(kPhotoleast)) return;
  // As large as the room allows, its own shape kept, centred across.
  int32_t h = room, w = static_cast<int32_t>(int64_t{h} * photo->getsizex() / photo->getsizey());
  if (w > across) {
    w = across;
    h = static_cast<int32_t>(int64_t{w} * photo->getsizey() / photo->getsizex());
  }
  const int32_t x = (qx_screen_getsizex() - w) / 2, rim = kPhotorim;
  qx_screen_drawbox(x - rim, top - rim, w + 2 * rim, h + 2 * rim, 255, 236, 190, 84, 0, 255, 255, 255, 255);
  qx_screen_drawbitmapzoom(x, top, w, h, 0, 0, photo->getsizex(), photo->getsizey(), photo->getbitmap(), 0, 255, 255,
                           255, 255);
}

// The photo and the title on screen 0; shown alone first, what it waits
// for.
void ge_interfacedata::drawpage() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  const ge_interfacedatapage* page = getpage(current);
  if (page) drawpicture(page->photo, 0, 0, 8);
  drawtitle();
  if (photofirst) ge_clickhint_draw();
}

void ge_interfacedata::display() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  if (!drawn) {
    redraw = 1;
    drawn = 1;
    if (photofirst) engine->setdisplayscreen(0);
    drawpage();
    engine->setscreen(1);
    drawpicture(frame, 0, 0, 0);
  } else if (redraw) {
    // The page's texts, after its photo (alone until a click when the
    // photo comes first).
    redraw = 0;
    if (photofirst) engine->setdisplayscreen(0);
    drawpage();
    if (photofirst) {
      engine->wait(0, 1);
      engine->setdisplayscreen(1);
    }
    engine->setscreen(1);
    drawpicture(frame, 0, 0, 0);
    drawphoto(drawtexts());
  } else {
    for (ge_button* b : {back, previous, next, onward}) erasebutton(frame, b);
  }
  for (ge_button* b : {back, previous, next, onward})
    if (b) b->display();
  engine->present();
}

void ge_interfacedata::close() {
  ge_gameengine* engine = ge_gameengine::peekinstance();
  // Only a screen that was built has the item bar to give back.
  if (engine && pages) {
    if (itembarshown) engine->exec_setmoduleflagdisplay(kInventory);
    else engine->exec_resetmoduleflagdisplay(kInventory);
    engine->exec_setmoduleflagenabled(kInventory);
  }
  if (engine) engine->removemodule("ge_interfacedata");
  for (int32_t i = 0; i < getnbpage(); ++i) freebitmap(i);
  if (pages) pages->free();
  pages = nullptr;
  ge_frontend_free(&frame);
  for (ge_button** b : {&back, &previous, &next, &onward}) {
    delete *b;
    *b = nullptr;
  }
  for (qx_bitmap*& p : pictures) ge_frontend_free(&p);
  photofirst = 0;
}
