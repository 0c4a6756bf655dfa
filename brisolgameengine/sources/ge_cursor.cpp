// ge_cursor: the mouse pointer of the game (see ge_cursor.hpp).
#include "ge_cursor.hpp"

#include <algorithm>
#include <cstring>

#include "ge_gameengine.hpp"
#include "ge_page.hpp"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_mouse.h"

namespace {

constexpr int32_t kAlphaBlend = 8;

}  // namespace

// ---- Shapes ----

ge_cursorshape::ge_cursorshape() {}

ge_cursorshape::ge_cursorshape(const char* text) { setname(text); }

// The frames belong to the shape and are freed with it. The mouse's picture is taken off as well,
// so that a frame freed here does not stay installed.
ge_cursorshape::~ge_cursorshape() {
  for (qx_tbitmap*& f : frames) {
    qx_bitmap_free(f);
    f = nullptr;
  }
  qx_mouse_setcursorbitmap(nullptr, kAlphaBlend);
}

void ge_cursorshape::setname(const char* text) {
  // Clearing the whole array and copying one character less than its size keeps the name
  // terminated. A null text leaves the name empty.
  std::memset(name, 0, sizeof name);
  if (text) std::strncpy(name, text, sizeof name - 1);
}

void ge_cursorshape::addframe(qx_tbitmap* picture) {
  if (nbframe < kMaxFrames) frames[nbframe++] = picture;
}

void ge_cursorshape::setinstalled(int32_t value) {
  installed = value ? 1 : 0;
  // Newly current: the time another shape was current does not count.
  if (!installed) clocked = 0;
}

// The hot spot goes to the mouse only together with a picture, so a new hot spot on an installed
// one-frame shape takes effect after setinstalled(0) and the next animate.
void ge_cursorshape::install(qx_tbitmap* picture) {
  qx_mouse_setcursoroffset(hotspotx, hotspoty);
  qx_mouse_setcursorbitmap(picture, kAlphaBlend);
}

void ge_cursorshape::animate() {
  if (nbframe == 0) return;
  if (nbframe == 1) {
    if (!installed) {
      install(frames[0]);
      installed = 1;
    }
    return;
  }
  // The frame's time, or the frame clock's since this shape's last frame
  // when it is longer: a frame that waited for input counts in full.
  const uint32_t now = qx_driver_getframeclock();
  // With a frame time of 16 ms and a clock that moved on by 250, t is 250; a difference above 1000
  // counts as 1000. The unsigned subtraction stays right when the clock wraps.
  int32_t t = qx_driver_gettimer();
  if (clocked) t = std::max(t, static_cast<int32_t>(std::min<uint32_t>(now - clock, kLongestframe)));
  clock = now;
  clocked = 1;
  const int32_t sum = timer + t;
  // At delay 200 and timer 190, a 16 ms frame gives 206: the next picture goes in and the 6 ms
  // over are dropped. One call advances by one picture at most, however long the frame was.
  if (sum < delay) {
    timer = sum;
  } else {
    timer = 0;
    install(frames[frame]);
    frame = frame + 1 < nbframe ? frame + 1 : 0;
  }
  // A still screen may wait for input; it wakes for the next frame.
  qx_mouse_wakein(delay - timer);
}

// ---- The manager ----

ge_cursor::ge_cursor() {
  shapes = qx_xarraytemplate<ge_cursorshape*>::create();
  // A picture the mouse already holds is taken off before it is freed.
  if (qx_tbitmap* picture = qx_mouse_getcursorbitmap()) {
    qx_mouse_setcursorbitmap(nullptr, kAlphaBlend);
    qx_bitmap_free(picture);
  }
}

ge_cursor::~ge_cursor() {
  for (int32_t i = 0, n = getnbshape(); i < n; ++i) delete *shapes->get(i);
  if (shapes) shapes->free();
}

// The index is what page zones give as their cursor, and 0 is the default, so the order in which
// shapes are added matters.
int32_t ge_cursor::addshape(ge_cursorshape* shape) {
  shapes->append(shape);
  return getnbshape() - 1;
}

void ge_cursor::deleteshape(int32_t index) {
  if (index < 0 || index >= getnbshape()) return;
  delete *shapes->get(index);
  shapes->deletecell(index);
  if (index == current) qx_mouse_setcursorbitmap(nullptr, kAlphaBlend);
}

int32_t ge_cursor::findshape(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0, n = getnbshape(); i < n; ++i) {
    const ge_cursorshape* s = *shapes->get(i);
    // A shape without frames is passed over, so a later one of the same name can still be found.
    if (s->getnbframe() > 0 && std::strcmp(s->getname(), name) == 0) return i;
  }
  return -1;
}

ge_cursorshape* ge_cursor::getshape(const char* name) const { return getindexedshape(findshape(name)); }

ge_cursorshape* ge_cursor::getindexedshape(int32_t index) const {
  return index >= 0 && index < getnbshape() ? *shapes->get(index) : nullptr;
}

int32_t ge_cursor::getnbshape() const { return shapes ? shapes->getnbcell() : 0; }

void ge_cursor::sethidden(int32_t hidden) { ge_gameengine::getinstance()->setcursorhidden(hidden); }

void ge_cursor::hide() {
  shown = 0;
  sethidden(1);
  qx_mouse_setcursorbitmap(nullptr, kAlphaBlend);
}

void ge_cursor::show() {
  shown = 1;
  sethidden(0);
  if (ge_cursorshape* s = getindexedshape(0)) {
    // hide took the picture off the mouse, so the mark must be cleared or a one-frame shape would
    // not be installed again.
    s->setinstalled(0);
    s->animate();
  }
}

void ge_cursor::setdefault() {
  current = 0;
  ge_cursorshape* s = getindexedshape(0);
  if (s && s->getnbframe() > 0 && shown) {
    sethidden(0);
    s->setinstalled(0);
    s->animate();
  } else {
    sethidden(1);
  }
}

void ge_cursor::update() {
  if (!shown) return;
  // The choice starts from the default each frame; the old index is kept to notice a change.
  previous = current;
  current = 0;
  if (!lock && page) {
    const int32_t x = qx_mouse_getposx(), y = qx_mouse_getposy();
    for (int32_t i = 0, n = page->getnbevent(); i < n; ++i) {
      if (!page->isinevent(i, x, y)) continue;
      const int32_t shape = page->geteventcursor(i);
      // A zone whose cursor index is out of range does not end the search, so a later zone under
      // the mouse may still decide.
      if (shape >= 0 && shape < getnbshape()) {
        current = shape;
        break;
      }
    }
  }
  ge_cursorshape* s = getindexedshape(current);
  if (!s || s->getnbframe() == 0) {
    sethidden(1);
    return;
  }
  // Only a change clears the mark, so a one-frame shape is not handed to the mouse anew every
  // frame.
  if (current != previous) {
    sethidden(0);
    s->setinstalled(0);
  }
  s->animate();
}
