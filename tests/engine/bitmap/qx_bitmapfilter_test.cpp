// Filters and raw pixel access: the worked values of each filter, quarter
// turns and the write mask, dithering's bounded error, and the stored value
// of a pixel at every depth.
#include <gtest/gtest.h>

#include <vector>

#include "qx_bitmap.h"
#include "qx_test_bitmap.h"

namespace {

typedef std::vector<int32_t> ints;
typedef std::vector<uint8_t> bytes;

void draw(qx_tbitmap* b, int32_t x, int32_t y, const ints& c) {
  qx_bitmap_drawpixel(b, x, y, c[0], c[1], c[2], c[3], 0, 255, 255, 255, 255);
}
qx_tbitmap* filled(int32_t w, int32_t h, int32_t depth, const ints& c) {
  qx_tbitmap* b = qx_bitmap_create("f", w, h, depth);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) draw(b, x, y, c);
  return b;
}

}  // namespace

TEST(qx_bitmapfilter, smoothing) {
  qx_test_heap heap;
  // A single 255 in a picture of 0: the 3 x 3 filter gives the centre
  // 2040 / 16 = 127 (remainder 8, not rounded up) and its neighbours 255 / 16
  // rounded up to 16; the wider one 510 / 18 = 28 and 255 / 18 = 14 on all
  // sixteen taps.
  qx_tbitmap* b = filled(7, 7, 32, {0, 0, 0, 0});
  draw(b, 3, 3, {255, 255, 255, 255});
  qx_tbitmap* c = qx_bitmap_copy(b);
  qx_bitmap_crunch(b, 2);
  qx_bitmap_smooth(b);
  EXPECT_EQ(b->crunch, 0);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      const int32_t d = std::max(std::abs(x - 3), std::abs(y - 3));
      const int32_t v = d == 0 ? 127 : d == 1 ? 16 : 0;
      EXPECT_EQ(qx_test_argb(b, x, y), (ints{v, v, v, v})) << x << "," << y;
    }
  qx_bitmap_smoothmore(c);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      const int32_t dx = std::abs(x - 3), dy = std::abs(y - 3);
      const bool tap = (dx <= 1 && dy <= 1) || ((dx == 0 || dx == 2) && (dy == 0 || dy == 2));
      const int32_t v = dx == 0 && dy == 0 ? 28 : tap ? 14 : 0;
      EXPECT_EQ(qx_test_argb(c, x, y), (ints{v, v, v, v})) << x << "," << y;
    }
  qx_bitmap_free(b);
  qx_bitmap_free(c);
  // A uniform picture stays as it is; edges read the edge pixels.
  for (auto filter : {qx_bitmap_smooth, qx_bitmap_smoothmore}) {
    b = filled(5, 3, 24, {255, 90, 180, 33});
    const bytes before = qx_test_pixels(b);
    filter(b);
    EXPECT_EQ(qx_test_pixels(b), before);
    qx_bitmap_free(b);
    filter(nullptr);
  }
}

TEST(qx_bitmapfilter, quarter_turns) {
  qx_test_heap heap;
  // 3 x 2, pixels numbered 1 to 6 in an 8-bit picture.
  qx_tbitmap* b = qx_bitmap_create("t", 3, 2, 8);
  for (int32_t i = 0; i < 6; ++i) b->picture[i] = static_cast<uint8_t>(i + 1);
  qx_bitmap_rotateright(b);
  EXPECT_EQ(std::vector<int32_t>({b->sizex, b->sizey}), std::vector<int32_t>({2, 3}));
  // The top row becomes the right column: 4 1 / 5 2 / 6 3.
  EXPECT_EQ(qx_test_pixels(b), (bytes{4, 1, 5, 2, 6, 3}));
  qx_bitmap_rotateleft(b);
  EXPECT_EQ(qx_test_pixels(b), (bytes{1, 2, 3, 4, 5, 6}));
  qx_bitmap_rotateleft(b);
  // The top row becomes the left column read from the bottom: 3 6 / 2 5 / 1 4.
  EXPECT_EQ(qx_test_pixels(b), (bytes{3, 6, 2, 5, 1, 4}));
  qx_bitmap_free(b);

  // Four right turns give the picture back, packed or not.
  b = qx_test_picture(7, 4, 24, 2);
  const bytes before = qx_test_pixels(b);
  qx_bitmap_crunch(b, 1);
  for (int32_t i = 0; i < 4; ++i) qx_bitmap_rotateright(b);
  EXPECT_EQ(qx_test_pixels(b), before);
  qx_bitmap_free(b);

  // Under a write mask the masked channels keep the old picture's bytes:
  // a 2 x 2 turn right with red alone written.
  b = qx_bitmap_create("m", 2, 2, 32);
  const ints old[4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};
  for (int32_t i = 0; i < 4; ++i) draw(b, i % 2, i / 2, old[i]);
  qx_bitmap_setglobalflag(2);
  qx_bitmap_rotateright(b);
  qx_bitmap_setglobalflag(15);
  const int32_t from[4] = {2, 0, 3, 1};  // the old pixel turned onto each place
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(qx_test_argb(b, i % 2, i / 2), (ints{old[i][0], old[from[i]][1], old[i][2], old[i][3]})) << i;
  qx_bitmap_free(b);
  qx_bitmap_rotateleft(nullptr);
}

TEST(qx_bitmapfilter, normal_and_height_maps) {
  qx_test_heap heap;
  // Height from the normal's blue: (blue - 192) x 4, clamped.
  qx_tbitmap* b = qx_bitmap_create("n", 3, 1, 24);
  draw(b, 0, 0, {255, 7, 7, 255});
  draw(b, 1, 0, {255, 0, 0, 200});
  draw(b, 2, 0, {255, 0, 0, 100});
  qx_bitmap_normaltoheightmap(b);
  EXPECT_EQ(b->bitpixel, 24);
  EXPECT_EQ(qx_test_pixels(b), (bytes{252, 252, 252, 32, 32, 32, 0, 0, 0}));
  qx_bitmap_free(b);
  // An 8-bit map ends with a grey ramp and the heights as indices.
  b = qx_bitmap_create("n", 2, 1, 8);
  qx_bitmap_setpalette(b, 0, 255, 0, 0, 255);
  qx_bitmap_setpalette(b, 1, 255, 0, 0, 210);
  b->picture[1] = 1;
  qx_bitmap_normaltoheightmap(b);
  EXPECT_EQ(qx_test_pixels(b), (bytes{252, 72}));
  for (int32_t i = 0; i < 256; ++i) {
    int32_t a, r, g, bl;
    qx_bitmap_getpalette(b, i, &a, &r, &g, &bl);
    EXPECT_EQ((ints{a, r, g, bl}), (ints{255, i, i, i}));
  }
  qx_bitmap_free(b);

  // A flat height gives the flat normal everywhere.
  b = filled(4, 3, 32, {255, 90, 90, 90});
  qx_bitmap_heighttonormalmap(b);
  EXPECT_EQ(b->bitpixel, 32);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(qx_test_argb(b, i % 4, i / 4), (ints{255, 127, 127, 255}));
  qx_bitmap_free(b);
  // One white pixel at (1, 1) on black: (0, 1) has dx = 441 and n = 310:
  // red 127 + 441 and blue 255 - 310 clamp to 255 and 0.
  b = filled(3, 3, 24, {255, 0, 0, 0});
  draw(b, 1, 1, {255, 255, 255, 255});
  qx_bitmap_heighttonormalmap(b);
  EXPECT_EQ(qx_test_argb(b, 0, 1), (ints{255, 255, 127, 0}));
  EXPECT_EQ(qx_test_argb(b, 1, 0), (ints{255, 127, 255, 0}));
  EXPECT_EQ(qx_test_argb(b, 1, 1), (ints{255, 0, 0, 0})) << "dx = dy = -441, n = 439";
  EXPECT_EQ(qx_test_argb(b, 2, 2), (ints{255, 127, 127, 255}));
  qx_bitmap_free(b);
}

TEST(qx_bitmapfilter, dithering) {
  qx_test_heap heap;
  qx_tbitmap* reference = qx_test_picture(40, 12, 24, 7);
  qx_tbitmap* target = qx_bitmap_copy(reference);
  qx_bitmap_convert(target, 16);
  qx_tbitmap* plain = qx_bitmap_copy(target);
  qx_bitmap_dither(target, reference);
  int64_t ditherederror = 0, plainerror = 0;
  for (int32_t y = 0; y < 12; ++y) {
    EXPECT_EQ(qx_test_argb(target, 0, y), qx_test_argb(plain, 0, y)) << "the first pixel of row " << y << " is written unchanged";
    for (int32_t k = 1; k < 4; ++k) {
      int32_t rowdithered = 0, rowplain = 0;
      for (int32_t x = 0; x < 40; ++x) {
        const int32_t t = qx_test_argb(target, x, y)[static_cast<size_t>(k)], p = qx_test_argb(plain, x, y)[static_cast<size_t>(k)];
        const int32_t r = qx_test_argb(reference, x, y)[static_cast<size_t>(k)];
        EXPECT_LE(std::abs(t - p), 16) << "errors stay within 16";
        rowdithered += r - t, rowplain += r - p;
      }
      ditherederror += std::abs(rowdithered), plainerror += std::abs(rowplain);
    }
  }
  EXPECT_LT(ditherederror * 4, plainerror) << "the rows' colour sums come close to the reference's";
  // A reference equal to the target leaves it unchanged.
  const bytes before = qx_test_pixels(plain);
  qx_tbitmap* same = qx_bitmap_copy(plain);
  qx_bitmap_dither(plain, same);
  EXPECT_EQ(qx_test_pixels(plain), before);
  qx_bitmap_dither(plain, nullptr);
  qx_bitmap_dither(nullptr, same);
  for (qx_tbitmap* x : {reference, target, plain, same}) qx_bitmap_free(x);
}

TEST(qx_bitmapfilter, raw_pixels) {
  qx_test_heap heap;
  struct row {
    int32_t depth;
    bytes stored;
    int32_t value;   // what getrawpixel reads from the stored bytes
    int32_t write;   // a value set, and the bytes it leaves
    bytes written;
  };
  const row rows[] = {
      {8, {0x9C}, 0x9C, 0x12345678, {0x78}},
      {16, {0x34, 0x12}, 0x1234, 0x7ABCDEF0, {0xF0, 0xDE}},
      {24, {0x11, 0x22, 0x33}, static_cast<int32_t>(0xFF332211), 0x00A1B2C3, {0xC3, 0xB2, 0xA1}},
      {32, {0x11, 0x22, 0x33, 0x44}, 0x44332211, -2, {0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = qx_bitmap_create("r", 3, 2, r.depth);
    std::copy(r.stored.begin(), r.stored.end(), b->picture + 4 * r.stored.size());  // pixel (1, 1)
    qx_bitmap_crunch(b, 4);
    EXPECT_EQ(qx_bitmap_getrawpixel(b, 1, 1), r.value) << r.depth;
    EXPECT_EQ(b->crunch, 0);
    for (auto xy : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, 2}, std::pair{0, -1}})
      EXPECT_EQ(qx_bitmap_getrawpixel(b, xy.first, xy.second), 0);
    const bytes before = qx_test_pixels(b);
    qx_bitmap_setrawpixel(b, 3, 1, 5);
    qx_bitmap_setrawpixel(b, 1, -1, 5);
    EXPECT_EQ(qx_test_pixels(b), before);
    qx_bitmap_setrawpixel(b, 2, 0, r.write);
    EXPECT_EQ(bytes(b->picture + 2 * r.stored.size(), b->picture + 3 * r.stored.size()), r.written) << r.depth;
    qx_bitmap_free(b);
  }
  EXPECT_EQ(qx_bitmap_getrawpixel(nullptr, 0, 0), 0);
  qx_bitmap_setrawpixel(nullptr, 0, 0, 1);
}
