/*
 * Small helpers for minigames played with pictures on a board: a hit test around a centre, centred
 * drawing, unscaled loading and a mask lookup.
 */
#include "ge_minigameboard.hpp"

#include "qx_filememory.h"
#include "qx_screen.h"

int32_t ge_minigame_incentredbox(ge_vec2d p, ge_vec2d m, int32_t w, int32_t h) {
  // With m.x = 100 and w = 5 the half is 2, so only x from 99 to 101 passes.
  return m.x - w / 2 < p.x && p.x < m.x + w / 2 && m.y - h / 2 < p.y && p.y < m.y + h / 2 ? 1 : 0;
}

void ge_minigame_drawcentred(const qx_bitmap* bitmap, int32_t x, int32_t y) {
  if (!bitmap) return;
  qx_screen_drawbitmap(x - bitmap->getsizex() / 2, y - bitmap->getsizey() / 2, bitmap->getbitmap(), 8, 255, 0, 0, 0);
}

qx_bitmap* ge_minigame_loadunscaled(const char* file) {
  if (!file || qx_filememory_install(file) != 0) return nullptr;
  qx_bitmap* bitmap = qx_bitmap::load(file);
  // The file is installed just for the load and released even when the load gives null.
  qx_filememory_uninstall(file);
  return bitmap;
}

int32_t ge_minigame_maskred(qx_bitmap* mask, int32_t x, int32_t y) {
  if (!mask) return 255;
  if (x < 0 || y < 0 || x >= mask->getsizex() || y >= mask->getsizey()) return 0;
  const int32_t index = mask->getrawpixel(x, y);
  int32_t a = 0, r = 0, g = 0, b = 0;
  mask->getpalette(index & 0xFF, &a, &r, &g, &b);
  return r;
}
