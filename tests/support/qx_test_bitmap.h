// Helpers of the bitmap suites: a counted heap, pictures made from a seed,
// and chunk bytes built by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_test_bytes.h"
#include "qx_types.h"

// While it lives: the engine heap installed without free lists, so that
// every engine block is a counted heap block. At its end every block must be
// gone again.
struct qx_test_heap {
  qx_test_heap() {
    qx_lowmem_init(64 << 20);
    qx_mem_nofreelist();
  }
  ~qx_test_heap() {
    EXPECT_EQ(blocks(""), 0) << "engine blocks left behind";
    qx_mem_usefreelist();
    qx_lowmem_reset();
  }
  // Live blocks whose file tag ends with the text ("" for all).
  static int32_t blocks(const char* tail) {
    int32_t n = 0;
    size_t t = std::strlen(tail);
    char file[64];
    for (int32_t i = 0; qx_lowmem_getfile(file, i) == 0; ++i) {
      size_t f = std::strlen(file);
      n += f >= t && std::strcmp(file + f - t, tail) == 0;
    }
    return n;
  }
};

// A picture of the depth whose bytes look like a picture's: gradients, flat
// areas and some grain, from the seed. Raw, named "test".
inline qx_tbitmap* qx_test_picture(int32_t sizex, int32_t sizey, int32_t bitpixel, uint32_t seed) {
  qx_tbitmap* b = qx_bitmap_create("test", sizex, sizey, bitpixel);
  std::mt19937 rng(seed);
  const int32_t bytes = bitpixel / 8;
  for (int32_t y = 0; y < sizey; ++y)
    for (int32_t x = 0; x < sizex; ++x) {
      uint8_t* p = b->picture + (static_cast<size_t>(y) * sizex + x) * bytes;
      bool flat = (x / 16 + y / 16) % 3 == 0;
      for (int32_t k = 0; k < bytes; ++k)
        p[k] = flat ? static_cast<uint8_t>(40 * k + 7) : static_cast<uint8_t>(x * (k + 1) + y * 3 + (rng() % 4));
    }
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(b, i, (i * 7) & 255, i, 255 - i, (i * 3) & 255);
  return b;
}

// Pixel (x, y) as qx_bitmap_getpixel reads it: alpha, red, green, blue;
// -1 for each value it does not write.
inline std::vector<int32_t> qx_test_argb(qx_tbitmap* b, int32_t x, int32_t y) {
  int32_t a = -1, r = -1, g = -1, bl = -1;
  qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
  return {a, r, g, bl};
}

// The bitmap's picture bytes as they are held.
inline std::vector<uint8_t> qx_test_pixels(const qx_tbitmap* b) {
  return std::vector<uint8_t>(b->picture, b->picture + b->size);
}

// Palette entry i: alpha, red, green, blue.
inline std::vector<int32_t> qx_test_entry(qx_tbitmap* b, int32_t i) {
  int32_t a = -1, r = -1, g = -1, bl = -1;
  qx_bitmap_getpalette(b, i, &a, &r, &g, &bl);
  return {a, r, g, bl};
}

