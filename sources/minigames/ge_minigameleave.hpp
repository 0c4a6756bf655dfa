// ge_minigameleave: the leave button some minigames show (normal, pointer
// over it, pressed), centred on a point.
//
// A press on the button and a release over it is a leave request; a release
// elsewhere is not.
#pragma once

#include <cstdint>

#include "qx_bitmap.hpp"
#include "ge_vec2d.hpp"

struct ge_minigameleave {
  qx_bitmap* pictures[3] = {};  // owned: normal, over, pressed
  int32_t x = 0, y = 0;         // centre, screen pixels
  char name[512] = {};          // given with the button; nothing reads it
  int32_t state = 0;            // 0 normal, 1 pointer over it, 2 pressed
};

// Frees the previous pictures, loads the three files (resized to the screen
// when scaled is 1), centre from design units, the name copied (cut at 511).
void ge_minigameleave_set(ge_minigameleave* button, int32_t x, int32_t y, const char* normal, const char* over,
                          const char* pressed, const char* name, int32_t scaled);
void ge_minigameleave_free(ge_minigameleave* button);
// One frame with the pointer at p and the left button's state: 1 when the
// pointer is over the button; *leave set to 1 (and "sounds/n00_sf04.snd"
// played) when a press on it was released over it.
int32_t ge_minigameleave_update(ge_minigameleave* button, ge_vec2d p, int32_t leftstate, int32_t* leave);
// The picture of the state, centred, mode 8, alpha 255.
void ge_minigameleave_draw(const ge_minigameleave* button);
