// qx_test_heightmap: value noise of four octaves over a square grey picture,
// the usual look of a height map, the same for a seed on every run.
#pragma once

#include <cstdint>

#include "qx_bitmap.h"

// A size x size 24-bit picture; cell is the widest octave's lattice step.
inline qx_tbitmap* qx_test_heightmap(const char* name, int32_t size, int32_t cell, uint32_t seed) {
  auto lattice = [seed](int32_t x, int32_t y, int32_t o) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(o) * 2246822519u + seed;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  };
  qx_tbitmap* b = qx_bitmap_create(name, size, size, 24);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      float sum = 0.0f, amp = 0.5f;
      for (int32_t o = 0; o < 4; ++o, amp *= 0.5f) {
        const int32_t step = cell >> o;
        const float fx = static_cast<float>(x) / step, fy = static_cast<float>(y) / step;
        const int32_t ix = x / step, iy = y / step;
        const float u = fx - ix, w = fy - iy;
        const float a = lattice(ix, iy, o) * (1 - u) + lattice(ix + 1, iy, o) * u;
        const float c = lattice(ix, iy + 1, o) * (1 - u) + lattice(ix + 1, iy + 1, o) * u;
        sum += amp * (a * (1 - w) + c * w);
      }
      const int32_t v = static_cast<int32_t>(sum / 0.9375f * 255.0f);
      qx_bitmap_drawpixel(b, x, y, 255, v, v, v, 0, 255, 255, 255, 255);
    }
  return b;
}
