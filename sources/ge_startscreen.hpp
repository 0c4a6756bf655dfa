// ge_startscreen: the engine's start screen, the flow the main game object
// hands over to while the game flow is not built: a blue gradient, the
// name and the engine version, and the eight colour bars of the display
// test, shown until Escape is pressed or the window is closed.
//
// Calls: the module manager (frames), qx_screen (back buffer), qx_keyboard
// (Escape), qx_morvatin (version).
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"

class ge_startscreen : public ge_gameenginemodule {
 public:
  // Named "startscreen"; frames: how many frames it stays at most, longer
  // while a replayed input recording lasts (0: until
  // Escape).
  explicit ge_startscreen(int32_t frames);
  void update() override;
  void display() override;

 private:
  int32_t frames = 0;  // frames left before it leaves by itself; 0: none
};

// Adds the start screen to the module manager, runs frames until it leaves,
// then removes and deletes it.
void ge_startscreen_play(int32_t frames);
