// ge_mouse: the game's single view of the pointer.
//
// One lazily created singleton that is also a module of the manager, named
// "mouse", with priority and group 0x7FFFFFFF: it is updated first in every
// frame at every modal level. Its update turns the engine's raw pointer
// position and button values (qx_mouse: 0 up, 1 pressed in the last poll,
// 2 held) into what screens, levels and minigames ask for: the position,
// the movement of this frame, a state per button (1 up, 2 pressed in this
// frame, 3 held; 0 only before the first update), a click in the one frame
// in which the left button is found up after a press, an activity flag, and
// the program-wide input-blocked flag a screen raises once it has acted on a
// click, so that the same press is not acted on twice. Nothing here draws.
//
// The engine's buttons are polled inside the present, after the update
// pass: every update sees the poll of the previous frame.
//
// Calls: qx_mouse (position and buttons).
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_vec2d.hpp"

enum : int32_t {
  GE_MOUSE_UP = 1,
  GE_MOUSE_PRESSED = 2,  // pressed in this frame
  GE_MOUSE_HELD = 3,
};

class ge_mouse : public qx_singleton<ge_mouse>, public ge_gameenginemodule {
 public:
  ge_mouse();
  ~ge_mouse() override {}
  // Copies the position and the four button-state words only.
  ge_mouse(const ge_mouse& other);
  ge_mouse& operator=(const ge_mouse& other);

  // The per-frame update; loops that present frames without the manager's
  // frame call it themselves.
  void update() override;
  void display() override {}

  ge_vec2d getposition() const { return position; }
  // The movement of this frame.
  ge_vec2d getmove() const { return move; }
  int32_t getleftstate() const { return leftstate; }
  int32_t getrightstate() const { return rightstate; }
  // 1 only in the frame in which the left button is found up after a press.
  int32_t getclick() const { return click; }
  // 1 when this update saw a button change or a movement.
  int32_t hasactivity() const { return activity; }
  // The program-wide flag: set by blockinput, cleared by the next update
  // that sees activity.
  static int32_t isinputblocked();
  // Takes the engine's left button (its next poll reports a fresh press)
  // and raises the input-blocked flag.
  static void blockinput();
  // blockinput, and this module's click event is cleared.
  void blockinputandclick();
  // Sum of the movements since construction or the last reset.
  ge_vec2d gettotalmove() const { return totalmove; }
  void resettotalmove() { totalmove = ge_vec2d(); }
  // Sum of the movements of the updates in which the left button counted
  // as held.
  ge_vec2d getdrag() const { return drag; }
  void resetdrag() { drag = ge_vec2d(); }

 private:
  ge_vec2d position;          // read in the last update
  ge_vec2d previousposition;  // at the end of the last update
  ge_vec2d totalmove;
  ge_vec2d move;
  ge_vec2d drag;
  int32_t leftstate = 0;
  int32_t previousleftstate = GE_MOUSE_UP;
  int32_t rightstate = 0;
  int32_t previousrightstate = GE_MOUSE_UP;
  int32_t activity = 0;
  int32_t click = 0;
  int32_t presspending = 0;   // from a press seen until it turns into a click
  uint32_t screenserial = 0;  // the engine's screen at the last update
};
