/*
 * Drives the game's frames over a list of modules sorted by rising priority. run() repeats
 * frame(), which prepares the mouse state, updates the modules from the highest priority down,
 * displays them from the lowest up, shows the picture and calls the modules once more after it.
 * Pushing a level suspends the modules present, and the passes skip those whose group lies below
 * the current level. Drawing goes to one of two back buffers that setscreen() swaps, while
 * displayscreen says which one present() shows. The constructor starts the timer, sound, fonts and
 * subtitles that the destructor takes down.
 */
#include "ge_gameengine.hpp"

#include <cstring>

#include "ge_font.h"
#include "ge_morvatinwrapper.hpp"
#include "ge_page.hpp"
#include "ge_subtitle.h"
#include "ge_textboxes.h"
#include "qx_driver.h"
#include "qx_limnar.hpp"
#include "qx_mem.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = "sources/ge_gameengine_hpp";

// The left button's last clear reading in frame: 1 after a press was seen,
// 0 after the button was seen up (2, held, leaves it). A held-back click is
// released when the latch is 1 and the button reads 0.
int32_t buttonlatch = 0;

void updatelatch() {
  int32_t button = qx_mouse_getleftbutton();
  if (button == 1) buttonlatch = 1;
  else if (button == 0) buttonlatch = 0;
}

}  // namespace

// ---- The module base ----

int32_t ge_gameenginemodule::input(ge_mouse*) { return 1; }

void ge_gameenginemodule::setname(const char* text) { qx_str_copy(name, text); }

// ---- Construction ----

ge_gameengine::ge_gameengine() {
  modules = qx_xarraytemplate<ge_gameenginemodule*>::create();
  pictures = qx_xarraytemplate<qx_bitmap*>::create();
  int32_t bytes = qx_screen_getsize();
  // Must have the byte size of the screen module's own buffer, because setscreen swaps the two.
  // Without a size yet, modechange makes it later.
  if (bytes > 0) secondbuffer = qx_mem_clearalloc(static_cast<uint32_t>(bytes), kSource, 237);
  qx_screen_setmodechange(modechange);
  qx_driver_settimer();
  qx_sound_init();
  ge_font_install();
  ge_subtitle_install();
  ge_textboxes_clear();
}

ge_gameengine::~ge_gameengine() {
  ge_subtitle_freeall();
  ge_subtitle_uninstall();
  ge_font_uninstall();
  qx_screen_setmodechange(nullptr);
  // The screen module gets its own buffer back before the second one goes.
  setscreen(0);
  qx_driver_resettimer();
  qx_sound_reset();
  if (modules) modules->free();
  freepictures();
  if (pictures) pictures->free();
  qx_mem_dealloc(secondbuffer, kSource, 237);
}

// Mode changes: the driver frees the installed back buffer and installs a
// new one of the new size, so screen 0's buffer is installed before the
// change and the second buffer is made anew, zeroed, after it.
void ge_gameengine::modechange(int32_t after) {
  ge_gameengine* engine = peekinstance();
  if (!engine) return;
  if (!after) {
    engine->setscreen(0);
    return;
  }
  qx_mem_dealloc(engine->secondbuffer, kSource, 237);
  // Cleared first, so that a new size of 0 leaves null, which clearscreen tests, and not the freed
  // block.
  engine->secondbuffer = nullptr;
  int32_t bytes = qx_screen_getsize();
  if (bytes > 0) engine->secondbuffer = qx_mem_clearalloc(static_cast<uint32_t>(bytes), kSource, 237);
}

// ---- Pages and fonts ----

ge_page* ge_gameengine::loadpage(const char* filename) { return ge_page::loadpage(filename); }
void ge_gameengine::unloadpage(const char* name) { ge_page::unloadpage(name); }
void ge_gameengine::runpage(const char* name) { ge_page::runpage(name); }

void ge_gameengine::loadfont(const char* file, int32_t first, int32_t count, int32_t glyphwidth, int32_t glyphheight,
                             int32_t perrow, int32_t proportional) {
  ge_font_loadscaled(file, first, count, glyphwidth, glyphheight, perrow, proportional);
}

// ---- Module list ----

void ge_gameengine::addmodule(ge_gameenginemodule* module) {
  if (!module || !modules) return;
  // The module belongs to the level it was added at and runs while its group is at least the
  // current level. Added at level 1, it is skipped at level 2 and still runs after a return to 0.
  module->group = level;
  modules->append(module);
  sortmodules();
}

int32_t ge_gameengine::comparepriority(const ge_gameenginemodule* a, const ge_gameenginemodule* b) {
  // Equal priorities count as in order, so modules of one priority keep the order they were added
  // in: the later one updates first and is displayed last.
  return a->priority > b->priority ? 1 : 0;
}

void ge_gameengine::sortmodules() {
  int32_t n = getnbmodule();
  for (int32_t i = 1; i < n; ++i) {
    ge_gameenginemodule* moving = *modules->get(i);
    int32_t j = i - 1;
    for (; j >= 0 && comparepriority(*modules->get(j), moving); --j) *modules->get(j + 1) = *modules->get(j);
    *modules->get(j + 1) = moving;
  }
}

// Takes the match nearest the end, as findmodule does, so with repeated names both mean the one of
// highest priority. Only the list entry is dropped here.
void ge_gameengine::removemodule(const char* name) {
  for (int32_t i = getnbmodule() - 1; i >= 0; --i) {
    if (qx_str_cmpcase(getmodule(i)->name, name) == 0) {
      modules->deletecell(i);
      return;
    }
  }
}

void ge_gameengine::removemodule(ge_gameenginemodule* module) {
  for (int32_t i = getnbmodule() - 1; i >= 0; --i) {
    if (getmodule(i) == module) {
      modules->deletecell(i);
      return;
    }
  }
}

ge_gameenginemodule* ge_gameengine::findmodule(const char* name) {
  for (int32_t i = getnbmodule() - 1; i >= 0; --i)
    if (qx_str_cmpcase(getmodule(i)->name, name) == 0) return getmodule(i);
  return nullptr;
}

int32_t ge_gameengine::findmoduleindex(const ge_gameenginemodule* module) {
  if (!module) return -1;
  for (int32_t i = 0, n = getnbmodule(); i < n; ++i)
    if (getmodule(i) == module) return i;
  return -1;
}

ge_gameenginemodule* ge_gameengine::getmodule(int32_t index) {
  if (index < 0 || index >= getnbmodule()) return nullptr;
  return *modules->get(index);
}

int32_t ge_gameengine::getnbmodule() { return modules ? modules->getnbcell() : 0; }

int32_t ge_gameengine::getmoduleflagdisplay(const char* name) {
  ge_gameenginemodule* module = findmodule(name);
  return module ? module->getflagdisplay() : 0;
}

int32_t ge_gameengine::getmoduleflagenabled(const char* name) {
  ge_gameenginemodule* module = findmodule(name);
  return module ? module->getflagenabled() : 0;
}

// ---- By-name commands ----

namespace {

// Changes the named module of the instance, or prints the command's
// message and the name.
template <typename Change>
void byname(const char* name, const char* message, Change change) {
  if (ge_gameenginemodule* m = ge_gameengine::getinstance()->findmodule(name)) {
    change(m);
  } else {
    ge_gameengine::print(message);
    ge_gameengine::print(name);
  }
}

}  // namespace

void ge_gameengine::exec_setmoduleflagdisplay(const char* name) {
  byname(name, "ge_gameengine::exec_setmoduleflagdisplay() error: module not found:",
         [](ge_gameenginemodule* m) { m->setflagdisplay(); });
}

void ge_gameengine::exec_resetmoduleflagdisplay(const char* name) {
  byname(name, "ge_gameengine::exec_resetmoduleflagdisplay() error: module not found:",
         [](ge_gameenginemodule* m) { m->resetflagdisplay(); });
}

void ge_gameengine::exec_setmoduleflagenabled(const char* name) {
  byname(name, "ge_gameengine::exec_setmoduleflagenabled() error: module not found:",
         [](ge_gameenginemodule* m) { m->setflagenabled(); });
}

void ge_gameengine::exec_resetmoduleflagenabled(const char* name) {
  byname(name, "ge_gameengine::exec_resetmoduleflagenabled() error: module not found:",
         [](ge_gameenginemodule* m) { m->resetflagenabled(); });
}

void ge_gameengine::setmodulepriority(const char* name, int32_t priority) {
  byname(name, "ge_gameengine::setmodulepriority() error: module not found:",
         [priority](ge_gameenginemodule* m) { m->setpriority(priority); });
}

void ge_gameengine::exec_setmodulegroup(const char* name, int32_t group) {
  byname(name, "ge_gameengine::exec_setmodulegroup() error: module not found:",
         [group](ge_gameenginemodule* m) { m->setgroup(group); });
}

// ---- Frames ----

int32_t ge_gameengine::frame() {
  handed = 0;
  // A waiting click is played as a press at its position. Both coordinates must differ from -1, so
  // resetting clicky alone is enough to play it only once.
  if (clickx != -1 && clicky != -1) {
    qx_mouse_setleftbutton(1);
    qx_mouse_setposx(clickx);
    qx_mouse_setposy(clicky);
    clicky = -1;
  }
  // A module may take a click in its update; the change ends with the frame.
  int32_t saved = qx_mouse_getleftbutton();
  if (!hold) {
    updatelatch();
  } else {
    displayscreen = 0;
    // Must be tested before updatelatch() clears the latch. While clicks are held back, a press
    // sets the latch and the reading 2 leaves it; the first 0 after that ends the hold and brings
    // screen 1 back. The updates see 0 throughout, so the click does not reach them.
    if (buttonlatch == 1 && qx_mouse_getleftbutton() == 0) {
      qx_mouse_setleftbutton(0);
      hold = 0;
      displayscreen = 1;
    }
    updatelatch();
    qx_mouse_setleftbutton(0);
  }
  // Hides a carried press also from modules that read the mouse themselves and not through
  // getleftbutton().
  if (carried && getleftbutton() == 0) qx_mouse_setleftbutton(0);
  // Update pass, highest priority first. A module may remove itself or
  // others: an index past the end of the shortened list is skipped.
  for (int32_t i = getnbmodule() - 1; i >= 0; --i) {
    ge_gameenginemodule* m = getmodule(i);
    if (m && (m->flags & GE_MODULE_ENABLED) && m->group >= level) m->update();
  }
  // A display that presents (the dossier does) reads input: the state that
  // read gave is newer than the saved one, so it stays.
  const uint32_t read = qx_driver_getframeclock();
  displaymodules();
  if (qx_driver_getframeclock() == read) qx_mouse_setleftbutton(saved);
  if (flags & kLeave) qx_driver_readinput();
  else present();
  postpresentmodules();
  levelchanged = 0;
  return isexit();
}

void ge_gameengine::run() {
  // Cleared before the loop, so an old request does not end it after one frame, and again after
  // it, so the request does not reach an outer loop.
  resetexit();
  while (!frame() && !isquit()) {
  }
  resetexit();
}

void ge_gameengine::resetexit() {
  flags &= ~kLeave;
  qx_mouse_resetpower();
}

void ge_gameengine::dropclick() {
  if (!handed) return;
  clickx = clicky = -1;
  handed = 0;
}

void ge_gameengine::beginscreen() {
  dropclick();
  ++screenserial;
  // Both a new press (1) and a held one (2) are carried, so the click that opened a screen does
  // not act on it as well.
  carried = qx_mouse_getleftbutton() != 0 ? 1 : 0;
}

// A carried press lasts until the device lets go of the button (a module
// that takes the press reads 0 while it is still down) or a new press shows
// (1, after a release no read saw).
int32_t ge_gameengine::getleftbutton() {
  const int32_t button = qx_mouse_getleftbutton();
  // While carried, a reading of 2 is reported as 0 and the mark stays. A reading of 1 ends it and
  // is reported as 1; a reading of 0 ends it only when the device has the button up.
  if (carried && (button == 1 || (button == 0 && !qx_mouse_isleftdown()))) carried = 0;
  return carried ? 0 : button;
}

int32_t ge_gameengine::wait(int32_t ms, int32_t skippable) {
  if (isquit()) return 1;
  // Waiting for a click alone starts a new screen, so a button still down from before cannot count
  // as the skip.
  if (ms == 0 && skippable == 1) beginscreen();
  int32_t elapsed = 0, previous = 0;
  for (;;) {
    if (isquit()) return 1;
    present();
    // With ms 100 and 40 added each turn the sum runs 40, 80, 120, so the wait ends after the
    // third present and overruns a little.
    elapsed += qx_driver_gettimer();
    // With ms 0 the sum is held at -1, which never reaches 0, so only a click or quitting ends the
    // wait.
    if (ms != 0) qx_mouse_resetpower();
    else elapsed = -1;
    int32_t button = getleftbutton();
    if (previous != 0 && button == 0 && skippable == 1) {
      qx_driver_readinput();
      return 1;
    }
    previous = button;
    if (elapsed >= ms) {
      qx_driver_readinput();
      return 0;
    }
  }
}

void ge_gameengine::show() {
  if (qx_mouse_getcursorbitmap()) qx_mouse_displaydynamic();
  else qx_screen_flush();
  qx_sound_mixer();
  if (framecallback) framecallback(this);
}

void ge_gameengine::present() {
  dropclick();
  if (isquit()) return;
  if (getscreen() != displayscreen) {
    // Kept in a local, because the frame callback run by show() may change displayscreen. The swap
    // back relies on there being screens 0 and 1: with 1 shown, drawing returns to 0.
    int32_t shown = displayscreen;
    setscreen(shown);
    show();
    setscreen(shown ^ 1);
  } else {
    show();
  }
}

void ge_gameengine::displaymodules() {
  if (isquit()) return;
  // The length is read again at every step: a module may remove itself.
  for (int32_t i = 0; i < getnbmodule(); ++i) {
    ge_gameenginemodule* m = getmodule(i);
    if ((m->flags & GE_MODULE_DISPLAYED) && m->group >= level) m->display();
  }
}

void ge_gameengine::postpresentmodules() {
  if (isquit()) return;
  for (int32_t i = getnbmodule() - 1; i >= 0; --i) {
    ge_gameenginemodule* m = getmodule(i);
    if (m && (m->flags & GE_MODULE_DISPLAYED) && m->group >= level) m->postpresent();
  }
}

void ge_gameengine::pushlevel() {
  ++level;
  beginscreen();
  for (int32_t i = getnbmodule() - 1; i >= 0; --i) {
    ge_gameenginemodule* m = getmodule(i);
    if (!m) continue;
    // Each level pushed adds one, but suspend() is called only on the first, so two nested pushes
    // suspend a module once.
    if (++m->suspendcount == 1) m->suspend();
  }
  levelchanged = 1;
}

void ge_gameengine::poplevel() {
  if (level > 0) --level;
  beginscreen();
  for (int32_t i = getnbmodule() - 1; i >= 0; --i) {
    ge_gameenginemodule* m = getmodule(i);
    if (!m) continue;
    // After two pushes the count goes 2, 1, 0 and resume() comes only at 0. A module added since
    // the push stands at 0, drops to -1, is set back to 0 and gets resume() without a suspend()
    // before it.
    if (--m->suspendcount <= 0) {
      m->suspendcount = 0;
      m->resume();
    }
  }
  levelchanged = 1;
}

// ---- Screens and pictures ----

int32_t ge_gameengine::getscreen() { return ge_morvatinwrapper_getscreen(); }

void ge_gameengine::setscreen(int32_t n) {
  // Only the pointers change places; no pixels are copied. secondbuffer holds the buffer of the
  // screen not selected, and swapping for the screen already selected would break that pairing.
  if (n == ge_morvatinwrapper_getscreen()) return;
  void* drawn = qx_screen_getbuffer();
  qx_screen_setbuffer(secondbuffer);
  secondbuffer = drawn;
  ge_morvatinwrapper_setscreen(n);
}

void ge_gameengine::clearscreen(int32_t n) {
  if (n == getscreen()) {
    qx_screen_clear();
  } else if (secondbuffer) {
    int32_t bytes = qx_screen_getsize();
    if (bytes > 0) std::memset(secondbuffer, 0, static_cast<size_t>(bytes));
  }
}

void ge_gameengine::clearscreens() {
  clearscreen(0);
  clearscreen(1);
}

void ge_gameengine::updatescreen() { ge_morvatinwrapper_updatescreen(); }

void ge_gameengine::viewpicture(const char* name) {
  if (isquit()) return;
  qx_tbitmap* picture = qx_bitmap_load(name);
  if (!picture) {
    print("ge_gameengine::viewpicture() error: file not found:");
    print(name);
    return;
  }
  // Scales from a design size of 1024 x 768, multiplying before dividing to keep precision: 512 x
  // 384 on a 1600 x 1200 screen becomes 800 x 600.
  int32_t width = qx_bitmap_getsizex(picture) * qx_screen_getsizex() / 1024;
  int32_t height = qx_bitmap_getsizey(picture) * qx_screen_getsizey() / 768;
  qx_bitmap_changesize(picture, width, height);
  qx_screen_drawbitmap(0, 0, picture, 0, 255, 255, 255, 255);
  qx_bitmap_free(picture);
}

void ge_gameengine::playvideo(const char* name) {
  qx_screen_clear();
  qx_driver_resettimer();
  qx_sound_reset();
  qx_limnar::viewvideo(name, "", 0, 0, 4);
  qx_driver_settimer();
  qx_sound_init();
}

int32_t ge_gameengine::addpicture(qx_bitmap* picture) {
  if (!pictures) return -1;
  pictures->append(picture);
  // The index stays valid until freepictures() empties the list, which also frees the picture
  // given here.
  return pictures->getnbcell() - 1;
}

qx_bitmap* ge_gameengine::getpicture(int32_t index) {
  if (index < 0 || index >= getnbpicture()) return nullptr;
  return *pictures->get(index);
}

int32_t ge_gameengine::getnbpicture() { return pictures ? pictures->getnbcell() : 0; }

int32_t ge_gameengine::findpicture(const char* name) {
  for (int32_t i = 0, n = getnbpicture(); i < n; ++i) {
    qx_bitmap* picture = getpicture(i);
    if (picture && qx_str_cmpcase(picture->getname(), name) == 0) return i;
  }
  return -1;
}

void ge_gameengine::freepictures() {
  if (!pictures) return;
  for (int32_t i = 0, n = getnbpicture(); i < n; ++i)
    if (qx_bitmap* picture = getpicture(i)) picture->free();
  // The list itself stays for later pictures, whose numbers begin at 0 again.
  pictures->deleteall();
}

// ---- Other ----

void ge_gameengine::setlanguage(const char* text) { qx_str_copy(language, text); }

void ge_gameengine::print(const char* text) { qx_winbox_printconsol(text); }
