// Colour limiting: the choice of histogram layout, the popularity order of
// the palette, the coarsening passes (seen in the means they produce), the
// filling of a palette larger than the picture's colours, and the bounds of n.
#include <gtest/gtest.h>

#include <vector>

#include "qx_bitmap.h"
#include "qx_test_bitmap.h"
#include "qx_test_memory.h"

namespace {

typedef std::vector<int32_t> ints;
typedef std::vector<uint8_t> bytes;

ints entry(qx_tbitmap* b, int32_t i) {
  int32_t a = -1, r = -1, g = -1, bl = -1;
  qx_bitmap_getpalette(b, i, &a, &r, &g, &bl);
  return {a, r, g, bl};
}

// A picture of the colours, each given as (count, a, r, g, b), laid out in
// that order row by row.
qx_tbitmap* colours(int32_t width, int32_t depth, const std::vector<ints>& runs) {
  int32_t n = 0;
  for (const ints& r : runs) n += r[0];
  qx_tbitmap* b = qx_bitmap_create("c", width, n / width, depth);
  int32_t i = 0;
  for (const ints& r : runs)
    for (int32_t k = 0; k < r[0]; ++k, ++i)
      qx_bitmap_drawpixel(b, i % width, i / width, r[1], r[2], r[3], r[4], 0, 255, 255, 255, 255);
  return b;
}

}  // namespace

TEST(qx_bitmaplimit, popular_colours_at_full_precision) {
  qx_test_heap heap;
  // 300 pixels: the rarest colour has fewer than 1/128 of the others, so no
  // coarsening: the two frequent colours in order of count, the rare one
  // mapped to the nearer.
  qx_tbitmap* b = colours(20, 24, {{180, 255, 10, 200, 30}, {1, 255, 200, 60, 40}, {119, 255, 220, 40, 40}});
  qx_bitmap_limitcolor(b, 2);
  ASSERT_EQ(b->bitpixel, 8);
  EXPECT_EQ(b->size, 300);
  EXPECT_EQ(entry(b, 0), (ints{255, 10, 200, 30}));
  EXPECT_EQ(entry(b, 1), (ints{255, 220, 40, 40}));
  for (int32_t i = 2; i < 256; ++i) EXPECT_EQ(entry(b, i), entry(b, 0));
  EXPECT_EQ(b->picture[0], 0);
  EXPECT_EQ(b->picture[180], 1) << "the rare colour takes the nearer entry";
  EXPECT_EQ(b->picture[299], 1);
  EXPECT_EQ(qx_rd16(b->palette + QX_BITMAP_PALETTE565 + 2), qx_bitmap_pixelconvert24to16(220, 40, 40));
  qx_bitmap_free(b);

  // Equal counts: the lower key first. n = 1 counts as 2.
  b = colours(10, 24, {{100, 255, 248, 0, 0}, {100, 255, 0, 0, 248}});
  qx_bitmap_limitcolor(b, 1);
  EXPECT_EQ(entry(b, 0), (ints{255, 0, 0, 248}));
  EXPECT_EQ(entry(b, 1), (ints{255, 248, 0, 0}));
  EXPECT_EQ(b->picture[0], 1);
  qx_bitmap_free(b);
}

TEST(qx_bitmaplimit, small_pictures_run_every_coarsening_pass) {
  qx_test_heap heap;
  // 16 pixels: the stop test needs remaining < selected >> 7 = 0, so all
  // seven passes run and both colours end in one cell (top bits only); its
  // mean is entry 0. Entry 1 comes from the fine counts: the cell colour of
  // the more frequent colour, whose pixels it takes; the other colour's
  // pixels take the nearer entry, the mean.
  qx_tbitmap* b = colours(4, 32, {{10, 255, 200, 100, 50}, {6, 255, 190, 90, 60}});
  qx_bitmap_limitcolor(b, 2);
  EXPECT_EQ(entry(b, 0), (ints{255, (2000 + 1140) / 16, (1000 + 540) / 16, (500 + 360) / 16}));
  EXPECT_EQ(entry(b, 1), (ints{255, 200, 100, 48}));
  EXPECT_EQ(bytes(b->picture, b->picture + 16), (bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  qx_bitmap_free(b);
}

TEST(qx_bitmaplimit, layouts_and_filling) {
  qx_test_heap heap;
  // Fewer occupied cells than n: the entries below n continue with cells
  // without pixels, alternating tables, in key order.
  qx_tbitmap* b = colours(10, 24, {{200, 255, 100, 150, 200}});
  qx_bitmap_limitcolor(b, 4);
  EXPECT_EQ(entry(b, 0), (ints{255, 100, 150, 200}));
  EXPECT_EQ(entry(b, 1), (ints{255, 0, 0, 0}));
  EXPECT_EQ(entry(b, 2), (ints{255, 0, 0, 8}));
  EXPECT_EQ(entry(b, 3), (ints{255, 0, 0, 16}));
  EXPECT_EQ(entry(b, 4), entry(b, 0));
  qx_bitmap_free(b);

  // A fully transparent picture with colour uses the RGB cells: it comes
  // out opaque.
  b = colours(10, 32, {{150, 0, 30, 60, 90}, {50, 0, 200, 10, 10}});
  qx_bitmap_limitcolor(b, 2);
  EXPECT_EQ(entry(b, 0), (ints{255, 30, 60, 90}));
  EXPECT_EQ(entry(b, 1), (ints{255, 200, 10, 10}));
  qx_bitmap_free(b);

  // Alpha that says something uses the ARGB cells and keeps it.
  b = colours(10, 32, {{150, 0, 30, 60, 90}, {50, 255, 200, 10, 10}});
  qx_bitmap_limitcolor(b, 2);
  EXPECT_EQ(entry(b, 0), (ints{0, 30, 60, 90}));
  EXPECT_EQ(entry(b, 1), (ints{255, 200, 10, 10}));
  EXPECT_EQ(b->picture[199], 1);
  qx_bitmap_free(b);

  // All black and opaque: the ARGB cells; entry 1 is key 0's cell colour.
  b = colours(16, 24, {{128, 255, 0, 0, 0}});
  qx_bitmap_limitcolor(b, 2);
  EXPECT_EQ(entry(b, 0), (ints{255, 0, 0, 0}));
  EXPECT_EQ(entry(b, 1), (ints{0, 0, 0, 0}));
  EXPECT_EQ(bytes(b->picture, b->picture + 128), bytes(128, 0));
  qx_bitmap_free(b);
}

TEST(qx_bitmaplimit, bounds_of_n) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_test_picture(16, 16, 24, 5);
  qx_bitmap_crunch(b, 3);
  const bytes packed(b->picture, b->picture + b->size);
  qx_bitmap_limitcolor(b, 300);
  EXPECT_EQ(b->crunch, 3);
  EXPECT_EQ(bytes(b->picture, b->picture + b->size), packed);
  // 256 is the plain 8-bit conversion.
  qx_tbitmap* c = qx_bitmap_copy(b);
  qx_bitmap_limitcolor(b, 256);
  qx_bitmap_convert(c, 8);
  EXPECT_EQ(bytes(b->picture, b->picture + b->size), bytes(c->picture, c->picture + c->size));
  EXPECT_EQ(bytes(b->palette, b->palette + 1536), bytes(c->palette, c->palette + 1536));
  qx_bitmap_free(c);
  // An 8-bit picture is limited by its colours.
  qx_bitmap_limitcolor(b, 16);
  EXPECT_EQ(b->bitpixel, 8);
  for (int32_t i = 0; i < b->size; ++i) EXPECT_LT(b->picture[i], 16);
  qx_bitmap_free(b);
  qx_bitmap_limitcolor(nullptr, 16);

  // Out of memory: the bitmap stays as it was.
  b = qx_test_picture(16, 16, 24, 5);
  const bytes raw(b->picture, b->picture + b->size);
  qx_test_eachfailure(
      [&] {
        qx_bitmap_limitcolor(b, 8);
        return b->bitpixel == 8;
      },
      [&](int32_t n) {
        EXPECT_EQ(b->bitpixel, 24) << n;
        EXPECT_EQ(bytes(b->picture, b->picture + b->size), raw) << n;
      });
  qx_bitmap_free(b);
}
