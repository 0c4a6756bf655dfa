// ge_minigameboard: what the drag-and-drop minigames share beyond the
// minigame base: the box around a centre, pictures drawn centred, pictures
// kept at their own size, and reading a mask.
#pragma once

#include <cstdint>

#include "ge_vec2d.hpp"
#include "qx_bitmap.hpp"

// 1 when p lies inside the box of size w by h around the centre m: halves
// rounded toward zero, strict on all four sides (so a box of size 0 holds
// no point).
int32_t ge_minigame_incentredbox(ge_vec2d p, ge_vec2d m, int32_t w, int32_t h);
// The picture centred on (x, y) with its own size, mode 8, alpha 255;
// nothing for an absent picture.
void ge_minigame_drawcentred(const qx_bitmap* bitmap, int32_t x, int32_t y);
// A picture at its own size (not scaled); null, silently, when the file
// cannot be loaded.
qx_bitmap* ge_minigame_loadunscaled(const char* file);
// The red component of the mask's palette entry at (x, y): 255 everywhere
// for an absent mask, 0 outside a present one.
int32_t ge_minigame_maskred(qx_bitmap* mask, int32_t x, int32_t y);
