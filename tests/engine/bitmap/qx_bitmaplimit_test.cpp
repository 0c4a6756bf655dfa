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

// Each case: the picture's colour runs, n, the entries expected from entry
// 0 on (the rest repeat entry 0), and some pixels' indices.
TEST(qx_bitmaplimit, palettes_and_indices) {
  qx_test_heap heap;
  struct row {
    const char* what;
    int32_t width, depth, n;
    std::vector<ints> runs, entries;
    std::vector<std::pair<int32_t, int32_t>> indices;  // pixel, index
  };
  const row rows[] = {
      // 300 pixels: the rarest colour has fewer than 1/128 of the others, so
      // no coarsening; the rare colour takes the nearer entry.
      {"popular colours at full precision", 20, 24, 2,
       {{180, 255, 10, 200, 30}, {1, 255, 200, 60, 40}, {119, 255, 220, 40, 40}},
       {{255, 10, 200, 30}, {255, 220, 40, 40}},
       {{0, 0}, {180, 1}, {299, 1}}},
      {"equal counts: the lower key first; n = 1 counts as 2", 10, 24, 1,
       {{100, 255, 248, 0, 0}, {100, 255, 0, 0, 248}},
       {{255, 0, 0, 248}, {255, 248, 0, 0}},
       {{0, 1}, {199, 0}}},
      // 16 pixels: the stop test needs remaining < selected >> 7 = 0, so all
      // seven passes run and both colours end in one cell (top bits only),
      // whose mean is entry 0. Entry 1 comes from the fine counts: the cell
      // colour of the more frequent colour, whose pixels take it; the other
      // colour's pixels take the nearer entry, the mean.
      {"small pictures run every coarsening pass", 4, 32, 2,
       {{10, 255, 200, 100, 50}, {6, 255, 190, 90, 60}},
       {{255, (2000 + 1140) / 16, (1000 + 540) / 16, (500 + 360) / 16}, {255, 200, 100, 48}},
       {{0, 1}, {9, 1}, {10, 0}, {15, 0}}},
      // Entries below n beyond the occupied cells: cells without pixels, the
      // tables alternating, in key order.
      {"fewer occupied cells than n", 10, 24, 4,
       {{200, 255, 100, 150, 200}},
       {{255, 100, 150, 200}, {255, 0, 0, 0}, {255, 0, 0, 8}, {255, 0, 0, 16}},
       {{0, 0}}},
      {"fully transparent with colour: RGB cells, opaque entries", 10, 32, 2,
       {{150, 0, 30, 60, 90}, {50, 0, 200, 10, 10}},
       {{255, 30, 60, 90}, {255, 200, 10, 10}},
       {{199, 1}}},
      {"alpha that says something: ARGB cells keep it", 10, 32, 2,
       {{150, 0, 30, 60, 90}, {50, 255, 200, 10, 10}},
       {{0, 30, 60, 90}, {255, 200, 10, 10}},
       {{0, 0}, {199, 1}}},
      {"black and opaque: ARGB cells; entry 1 is key 0's cell colour", 16, 24, 2,
       {{128, 255, 0, 0, 0}},
       {{255, 0, 0, 0}, {0, 0, 0, 0}},
       {{0, 0}, {127, 0}}},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = colours(r.width, r.depth, r.runs);
    const int32_t pixels = b->sizex * b->sizey;
    qx_bitmap_limitcolor(b, r.n);
    ASSERT_EQ(b->bitpixel, 8) << r.what;
    EXPECT_EQ(b->size, pixels) << r.what;
    for (int32_t i = 0; i < 256; ++i) {
      const size_t k = static_cast<size_t>(i);
      EXPECT_EQ(qx_test_entry(b, i), k < r.entries.size() ? r.entries[k] : r.entries[0]) << r.what << ", entry " << i;
    }
    for (auto [at, index] : r.indices) EXPECT_EQ(b->picture[at], index) << r.what << ", pixel " << at;
    int32_t red, green, blue;
    qx_bitmap_pixelconvert16to24(qx_rd16(b->palette + QX_BITMAP_PALETTE565 + 2), &red, &green, &blue);
    EXPECT_EQ((ints{red, green, blue}), (ints{r.entries[1][1] & 0xF8, r.entries[1][2] & 0xFC, r.entries[1][3] & 0xF8}))
        << r.what << ": the RGB565 words are rebuilt";
    qx_bitmap_free(b);
  }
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
