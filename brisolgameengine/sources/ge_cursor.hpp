// ge_cursor: the mouse pointer of the game.
//
// The manager holds named pointer shapes (ge_cursorshape: up to five
// animation frames and a hot spot) and, once a frame, picks the shape the
// page zone under the mouse names (the lowest zone index that holds the
// mouse and names a shape wins; shape 0 is the default), installs it as the
// engine's mouse cursor picture when it changes and animates it. Levels
// hide and show the pointer, lock it on the default shape during scripted
// scenes and point the manager at the page whose zones decide.
//
// Calls: ge_gameengine (the cursor-hidden mark), ge_page, qx_mouse (cursor
// picture, offset, position, idle time), qx_driver (frame time), qx_bitmap.
#pragma once

#include <cstdint>

#include "qx_object.hpp"
#include "qx_singleton.hpp"
#include "qx_types.h"
#include "qx_xarraytemplate.hpp"

class ge_page;
struct qx_tbitmap;

class ge_cursorshape : public qx_object {
 public:
  static constexpr int32_t kMaxFrames = 5;

  ge_cursorshape();
  explicit ge_cursorshape(const char* name);
  // Frees the frames and removes the mouse cursor picture.
  ~ge_cursorshape();

  // Copies at most 11 characters.
  void setname(const char* text);
  const char* getname() const { return name; }
  // Takes the picture as the next frame; a sixth and later frames are
  // ignored and stay the caller's.
  void addframe(qx_tbitmap* picture);
  int32_t getnbframe() const { return nbframe; }
  // 0 makes the next animate install a one-frame shape again (and start an
  // animated one's count of time afresh: the shape is newly current).
  void setinstalled(int32_t value);
  int32_t getinstalled() const { return installed; }
  void sethotspot(int32_t x, int32_t y) {
    hotspotx = x;
    hotspoty = y;
  }
  void sethotspotx(int32_t x) { hotspotx = x; }
  void sethotspoty(int32_t y) { hotspoty = y; }
  int32_t gethotspotx() const { return hotspotx; }
  int32_t gethotspoty() const { return hotspoty; }
  int32_t getframe() const { return frame; }
  int32_t getdelay() const { return delay; }
  qx_tbitmap* getframepicture(int32_t i) const { return i >= 0 && i < nbframe ? frames[i] : nullptr; }
  // One frame: a one-frame shape is installed once; an animated one moves
  // to its next frame every delay milliseconds of frame time (a frame that
  // waited for input counted by the frame clock) and asks the mouse's idle
  // wait to end when that frame is due.
  void animate();

 private:
  void install(qx_tbitmap* picture);

  char name[12] = "unknown";
  int32_t nbframe = 0;
  int32_t installed = 0;
  int32_t timer = 200;   // ms since the last frame change
  int32_t delay = 200;   // ms a frame
  int32_t frame = 0;     // the next frame to install
  uint32_t clock = 0;    // the frame clock when last animated
  int32_t clocked = 0;   // 1 once animated since it became current
  static constexpr uint32_t kLongestframe = 1000;  // a longer one is a clock that jumped
  int32_t hotspotx = 0, hotspoty = 0;
  qx_tbitmap* frames[kMaxFrames] = {};
};

class ge_cursor : public qx_singleton<ge_cursor> {
 public:
  ge_cursor();
  ~ge_cursor() override;

  // The manager takes the shape; its index.
  int32_t addshape(ge_cursorshape* shape);
  void deleteshape(int32_t index);
  // The first shape with at least one frame whose name equals the given one
  // (case counts), or -1 / null.
  int32_t findshape(const char* name) const;
  ge_cursorshape* getshape(const char* name) const;
  ge_cursorshape* getindexedshape(int32_t index) const;
  int32_t getnbshape() const;
  void setpage(ge_page* p) { page = p; }
  ge_page* getpage() const { return page; }
  void setlock(int32_t value) { lock = value ? 1 : 0; }
  int32_t getlock() const { return lock; }
  void hide();
  void show();
  void setdefault();
  int32_t isshown() const { return shown; }
  int32_t getcurrent() const { return current; }
  // Once a frame: picks the shape of the zone under the mouse and animates it.
  void update();

 private:
  void sethidden(int32_t hidden);

  qx_xarraytemplate<ge_cursorshape*>* shapes = nullptr;
  ge_page* page = nullptr;
  int32_t previous = 0;
  int32_t current = 0;
  int32_t shown = 1;
  int32_t lock = 0;
};
