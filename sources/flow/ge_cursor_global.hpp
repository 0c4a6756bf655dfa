// ge_cursor_global: the game's pointer shapes.
//
// Builds the five built-in shapes once (default, interaction, zoom, take,
// talk: indices 0 to 4 with an empty manager), lets each scene add
// animated exit pointers named after the page zones that lead out of it,
// and removes them again when the scene ends. Which shape shows is the
// cursor manager's business: the page zone under the pointer names it by
// index, so the order in which shapes are added is their identity.
#pragma once

#include <cstdint>

#include "ge_cursor.hpp"
#include "qx_singleton.hpp"

class ge_cursor_global : public qx_singleton<ge_cursor_global> {
 public:
  ge_cursor_global();
  ~ge_cursor_global() override {}

  // Builds the built-in shapes; nothing once they are built.
  void init();
  // Replaces any shape of the name by an exit pointer of the direction
  // (0 to 7; any other value is direction 3), added at the end.
  void addexitcursor(const char* name, int32_t direction);
  // Deletes every shape after the built-in ones, then lets the manager pick
  // the shape for the zone under the pointer again.
  void reset();
  int32_t isbuilt() const { return built; }
  int32_t getlastbuiltin() const { return lastbuiltin; }

 private:
  int32_t built = 0;
  int32_t lastbuiltin = 0;
  ge_cursor* cursors = nullptr;
};
