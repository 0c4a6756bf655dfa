#include "ge_mouse.hpp"

#include "qx_mouse.h"

namespace {

// Outlives any one screen: a screen that blocks input and closes leaves it
// set until the next activity.
int32_t inputblocked = 0;

ge_vec2d enginepointer() { return ge_vec2d(qx_mouse_getposx(), qx_mouse_getposy()); }

}  // namespace

ge_mouse::ge_mouse() : position(enginepointer()), previousposition(position) {
  setname("mouse");
  setpriority(0x7FFFFFFF);
  setgroup(0x7FFFFFFF);
}

ge_mouse::ge_mouse(const ge_mouse& other)
    : qx_singleton<ge_mouse>(),
      ge_gameenginemodule(),
      position(other.position),
      leftstate(other.leftstate),
      previousleftstate(other.previousleftstate),
      rightstate(other.rightstate),
      previousrightstate(other.previousrightstate) {}

ge_mouse& ge_mouse::operator=(const ge_mouse& other) {
  position = other.position;
  leftstate = other.leftstate;
  previousleftstate = other.previousleftstate;
  rightstate = other.rightstate;
  previousrightstate = other.previousrightstate;
  return *this;
}

void ge_mouse::update() {
  leftstate = rightstate = 0;
  move = ge_vec2d();
  position = enginepointer();
  move = position;
  move -= previousposition;
  totalmove += move;
  // The left button as the current screen owns it: a press begun on the
  // screen before is no press here, and one pending when a screen began
  // gives no click.
  ge_gameengine* engine = ge_gameengine::peekinstance();
  const int32_t left = engine ? engine->getleftbutton() : qx_mouse_getleftbutton();
  const uint32_t serial = engine ? engine->getscreenserial() : 0;
  if (serial != screenserial) {
    screenserial = serial;
    presspending = 0;
  }
  // Left: 1 gives pressed unless the previous state was pressed; 2 (or the
  // frame after a pressed one) gives held and feeds the drag; 0 gives up.
  if (left == 1) leftstate = GE_MOUSE_PRESSED;
  if (left == 2 || previousleftstate == GE_MOUSE_PRESSED) {
    leftstate = GE_MOUSE_HELD;
    drag += move;
  }
  if (left == 0) leftstate = GE_MOUSE_UP;
  if (left == 1 || left == 2) {
    click = 0;
    presspending = 1;
  } else if (presspending == 1) {
    click = 1;
    presspending = 0;
  } else {
    click = 0;
  }
  if (qx_mouse_getrightbutton() == 1) rightstate = GE_MOUSE_PRESSED;
  if (qx_mouse_getrightbutton() == 2 || previousrightstate == GE_MOUSE_PRESSED) rightstate = GE_MOUSE_HELD;
  if (qx_mouse_getrightbutton() == 0) rightstate = GE_MOUSE_UP;
  activity = leftstate != previousleftstate || rightstate != previousrightstate || move.x != 0 || move.y != 0;
  previousleftstate = leftstate;
  previousrightstate = rightstate;
  previousposition = enginepointer();
  if (activity) inputblocked = 0;
}

int32_t ge_mouse::isinputblocked() { return inputblocked; }

void ge_mouse::blockinput() {
  qx_mouse_setleftbutton(0);
  inputblocked = 1;
}

void ge_mouse::blockinputandclick() {
  blockinput();
  click = 0;
}
