// Pixel access: reads at every depth with clamped coordinates; the ten
// drawing modes worked by hand on one pixel; factors, clamps, the write mask
// and the palette match; the alpha test and the colour count.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "qx_test_bitmap.h"

namespace {

typedef std::vector<int32_t> argb;

argb read(qx_tbitmap* b, int32_t x, int32_t y) {
  int32_t a = -1, r = -1, g = -1, bl = -1;
  qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
  return {a, r, g, bl};
}

// A 1 x 1 32-bit picture holding the colour.
qx_tbitmap* pixel32(const argb& c) {
  qx_tbitmap* b = qx_bitmap_create("p", 1, 1, 32);
  for (int k = 0; k < 4; ++k) b->picture[k] = static_cast<uint8_t>(c[k]);
  return b;
}

}  // namespace

TEST(qx_bitmappixel, reads_every_depth_and_clamps_coordinates) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("r", 10, 10, 24);
  uint8_t* p = b->picture + 3 * (9 * 10 + 0);
  p[0] = 1, p[1] = 2, p[2] = 3;
  EXPECT_EQ(read(b, -5, 1000), (argb{255, 1, 2, 3})) << "the nearest edge pixel (0, 9)";
  EXPECT_EQ(read(b, 0, 9), (argb{255, 1, 2, 3}));
  qx_bitmap_free(b);

  b = qx_bitmap_create("r", 2, 1, 16);
  qx_wr16(b->picture + 2, 0xFFFF);
  EXPECT_EQ(read(b, 1, 0), (argb{255, 248, 252, 248}));
  EXPECT_EQ(read(b, 7, -3), (argb{255, 248, 252, 248}));
  qx_bitmap_free(b);

  b = qx_bitmap_create("r", 1, 1, 8);
  b->picture[0] = 0xE0;
  qx_bitmap_setpalette(b, 0xE0, 17, 255, 0, 0);
  EXPECT_EQ(read(b, 0, 0), (argb{17, 255, 0, 0})) << "the palette entry, its alpha included";
  qx_bitmap_free(b);

  b = pixel32({9, 8, 7, 6});
  EXPECT_EQ(read(b, 0, 0), (argb{9, 8, 7, 6}));
  b->bitpixel = 12;  // a depth no picture has: nothing is read
  EXPECT_EQ(read(b, 0, 0), (argb{-1, -1, -1, -1}));
  b->bitpixel = 32;
  qx_bitmap_free(b);
  EXPECT_EQ(read(nullptr, 0, 0), (argb{-1, -1, -1, -1}));
}

// Destination (100, 50, 100, 200); colour (128, 200, 60, 10); factors
// (255, 128, 64, 192) of which 255 counts as 256. Worked by hand from the
// modes' formulas (shifts of negative values round down).
TEST(qx_bitmappixel, the_ten_drawing_modes) {
  qx_test_heap heap;
  struct row {
    int32_t mode;
    argb colour, factors, want;
  };
  const argb d = {100, 50, 100, 200}, c = {128, 200, 60, 10}, f = {255, 128, 64, 192};
  const row rows[] = {
      {0, c, f, {128, 200, 60, 10}},
      {1, c, f, {228, 100, 15, 7}},
      {2, c, f, {228, 250, 160, 210}},
      {3, c, f, {228, 150, 115, 207}},
      {4, c, f, {0, 0, 40, 190}},
      {5, c, f, {0, 0, 85, 193}},
      {6, c, f, {128, 200, 60, 10}},
      {6, {127, 200, 60, 10}, f, d},  // alpha below 128: nothing drawn
      {7, c, f, {228, 100, 15, 7}},
      {7, {127, 200, 60, 10}, f, d},
      {8, c, f, {128, 125, 80, 105}},  // t = 128
      {9, c, f, {228, 75, 57, 103}},
      {8, {255, 200, 60, 10}, {255, 255, 255, 255}, {255, 200, 60, 10}},  // t = 256: an exact copy
      {8, {128, 200, 60, 10}, {255, 255, 255, 255}, {128, 125, 80, 105}},  // the mean rounded down
      {12, c, f, {128, 200, 60, 10}},  // an unknown mode draws as 0
      {0, {300, -5, 255, 256}, f, {255, 0, 255, 255}},  // colours clamped
      {1, {255, 200, 200, 200}, {255, 193, -5, 192}, {99, 151, 0, 150}},  // 193 counts 194; alpha keeps its low byte
  };
  for (const row& r : rows) {
    qx_tbitmap* b = pixel32(d);
    qx_bitmap_drawpixel(b, 0, 0, r.colour[0], r.colour[1], r.colour[2], r.colour[3], r.mode, r.factors[0],
                        r.factors[1], r.factors[2], r.factors[3]);
    EXPECT_EQ(read(b, 0, 0), r.want) << "mode " << r.mode << ", row " << (&r - rows);
    qx_bitmap_free(b);
  }
}

TEST(qx_bitmappixel, stores_by_depth_and_outside_nothing) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("s", 2, 2, 16);
  qx_bitmap_drawpixel(b, 1, 1, 255, 255, 130, 9, 0, 0, 0, 0, 0);
  EXPECT_EQ(qx_rd16(b->picture + 6), 0xFC01);
  for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}})
    qx_bitmap_drawpixel(b, x, y, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  EXPECT_EQ(std::vector<uint8_t>(b->picture, b->picture + 6), std::vector<uint8_t>(6, 0));
  qx_bitmap_free(b);

  b = qx_bitmap_create("s", 1, 1, 24);
  qx_bitmap_drawpixel(b, 0, 0, 0, 7, 8, 9, 0, 0, 0, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(b->picture, b->picture + 3), (std::vector<uint8_t>{7, 8, 9}));
  qx_bitmap_free(b);
}

TEST(qx_bitmappixel, the_write_mask_keeps_masked_channels) {
  qx_test_heap heap;
  struct row {
    int32_t mask;
    argb want;
  };
  const row rows[] = {{2, {0, 255, 0, 0}}, {1, {255, 0, 0, 0}}, {12, {0, 0, 255, 255}}, {0, {0, 0, 0, 0}},
                      {15, {255, 255, 255, 255}}};
  for (const row& r : rows) {
    qx_bitmap_setglobalflag(r.mask);
    qx_tbitmap* b = pixel32({0, 0, 0, 0});
    qx_bitmap_drawpixel(b, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    EXPECT_EQ(read(b, 0, 0), r.want) << "mask " << r.mask;
    qx_bitmap_free(b);
  }
  qx_bitmap_install();
}

TEST(qx_bitmappixel, eight_bit_pictures_take_the_nearest_entry) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("e", 1, 1, 8);
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(b, i, 0, 250, 250, 250);
  qx_bitmap_setpalette(b, 0, 100, 0, 0, 0);
  qx_bitmap_setpalette(b, 5, 255, 10, 20, 30);
  qx_bitmap_setpalette(b, 9, 255, 10, 20, 30);
  qx_bitmap_drawpixel(b, 0, 0, 255, 12, 20, 30, 0, 0, 0, 0, 0);
  EXPECT_EQ(b->picture[0], 5) << "two nearest entries: the first";
  qx_bitmap_setpalette(b, 3, 0, 12, 20, 30);
  qx_bitmap_drawpixel(b, 0, 0, 255, 12, 20, 30, 0, 0, 0, 0, 0);
  EXPECT_EQ(b->picture[0], 5) << "alpha counts in the distance";

  // Mode 1 adds alpha without a limit; the whole sum meets the palette:
  // 100 + 255 = 355 lies nearer entry 1 (alpha 255) than entry 2 (alpha 99,
  // its low byte).
  qx_bitmap_setpalette(b, 1, 255, 10, 10, 10);
  qx_bitmap_setpalette(b, 2, 99, 10, 10, 10);
  b->picture[0] = 0;
  qx_bitmap_drawpixel(b, 0, 0, 255, 10, 10, 10, 1, 255, 255, 255, 255);
  EXPECT_EQ(b->picture[0], 1);
  qx_bitmap_free(b);
}

TEST(qx_bitmappixel, alpha_presence) {
  qx_test_heap heap;
  struct row {
    const char* what;
    int32_t depth, mode;
    std::vector<uint8_t> alphas;  // pixel alphas at 32 bits, palette alphas at 8 (cycled)
    int32_t want;
  };
  const row rows[] = {
      {"32 bits, fully transparent", 32, 0, {0, 0, 0, 0}, 0},
      {"32 bits, fully opaque", 32, 0, {255, 255, 255, 255}, 0},
      {"32 bits, both 0 and 255", 32, 0, {255, 0, 255, 255}, 1},
      {"32 bits, one value between", 32, 0, {128, 128, 128, 128}, 1},
      {"32 bits, packed", 32, 4, {255, 255, 0, 255}, 1},
      {"8 bits, palette all 255", 8, 0, {255}, 0},
      {"8 bits, palette 0 and 255", 8, 0, {0, 255}, 1},
      {"8 bits, one entry 1", 8, 0, {0, 0, 1}, 1},
      {"16 bits", 16, 0, {0, 255}, 0},
      {"24 bits", 24, 0, {7}, 0},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = qx_bitmap_create("a", 2, 2, r.depth);
    if (r.depth == 32)
      for (int32_t i = 0; i < 4; ++i) b->picture[4 * i] = r.alphas[i];
    else
      for (int32_t i = 0; i < 256; ++i) b->palette[4 * i] = r.alphas[i % r.alphas.size()];
    qx_bitmap_crunch(b, r.mode);
    EXPECT_EQ(qx_bitmap_isalphapresent(b), r.want) << r.what;
    qx_bitmap_free(b);
  }
  EXPECT_EQ(qx_bitmap_isalphapresent(nullptr), 0);
}

TEST(qx_bitmappixel, colour_count) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("n", 4, 4, 8);
  EXPECT_EQ(qx_bitmap_getnbcolor(b), 256) << "the preset palette, not the pixels";
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(b, i, 0, i % 3, 0, 0);
  EXPECT_EQ(qx_bitmap_getnbcolor(b), 3);
  qx_bitmap_free(b);

  b = qx_bitmap_create("n", 5, 3, 32);
  // Three colours, one of them twice with another alpha.
  const argb colours[] = {{255, 1, 2, 3}, {255, 4, 5, 6}, {0, 4, 5, 6}};
  for (int32_t i = 0; i < 15; ++i)
    for (int k = 0; k < 4; ++k) b->picture[4 * i + k] = static_cast<uint8_t>(colours[i % 3][k]);
  qx_bitmap_crunch(b, 2);
  EXPECT_EQ(qx_bitmap_getnbcolor(b), 3);
  EXPECT_EQ(qx_bitmap_getcrunch(b), 0);
  qx_bitmap_free(b);

  // 16-bit words that expand to the same colour are one colour.
  b = qx_bitmap_create("n", 3, 1, 16);
  qx_wr16(b->picture, 0xF800);
  qx_wr16(b->picture + 2, 0xF800);
  EXPECT_EQ(qx_bitmap_getnbcolor(b), 2);
  qx_bitmap_free(b);
  EXPECT_EQ(qx_bitmap_getnbcolor(nullptr), 0);
}
