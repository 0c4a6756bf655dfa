// A photo-like test picture for codec tests and benchmarks: smooth shading,
// a few hard edges and some grain, from a seed. Header-only, so that the
// benchmarks can use it without the test support library.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "qx_bitmap.h"

// At 32 bits the alpha is a soft ramp; at 8 bits the palette is a colour
// ramp.
inline qx_tbitmap* qx_test_photo(int32_t sizex, int32_t sizey, int32_t bitpixel, uint32_t seed) {
  qx_tbitmap* b = qx_bitmap_create("photo", sizex, sizey, bitpixel == 8 ? 32 : bitpixel);
  std::mt19937 rng(seed);
  const double fx = 0.02 + (rng() % 100) * 0.0004, fy = 0.03 + (rng() % 100) * 0.0003;
  const double cx = sizex * (0.3 + (rng() % 40) * 0.01), cy = sizey * (0.4 + (rng() % 20) * 0.01);
  const double radius = (sizex < sizey ? sizex : sizey) * 0.3;
  for (int32_t y = 0; y < sizey; ++y)
    for (int32_t x = 0; x < sizex; ++x) {
      double r = 128 + 90 * std::sin(x * fx) * std::cos(y * fy * 0.7);
      double g = 100 + 80 * std::cos((x + y) * fy * 0.5);
      double bl = 60 + 0.5 * (x * 160.0 / sizex) + 0.2 * (y * 100.0 / sizey);
      if (std::hypot(x - cx, y - cy) < radius) r = 230 - r * 0.3, g = 200, bl = 40;  // a hard-edged disc
      if ((x / 24 + y / 40) % 7 == 0) r = g = bl = 30;                             // dark bars
      const int32_t grain = static_cast<int32_t>(rng() % 7) - 3;
      const int32_t alpha = 255 - (x * 255 / (sizex > 1 ? sizex - 1 : 1)) / 2;
      qx_bitmap_drawpixel(b, x, y, alpha, static_cast<int32_t>(r) + grain, static_cast<int32_t>(g) + grain,
                          static_cast<int32_t>(bl) + grain, 0, 255, 255, 255, 255);
    }
  if (bitpixel == 8) {
    for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(b, i, 255, i, (i * 3) & 255, 255 - i);
    qx_tbitmap* c = qx_bitmap_create("photo", sizex, sizey, 8);
    for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(c, i, 255, i, (i * 3) & 255, 255 - i);
    for (int32_t y = 0; y < sizey; ++y)
      for (int32_t x = 0; x < sizex; ++x) c->picture[y * sizex + x] = b->picture[4 * (y * sizex + x) + 1];
    qx_bitmap_free(b);
    b = c;
  }
  return b;
}
