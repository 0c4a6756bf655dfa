// Depth conversion and resizing: every depth pair against the pixel rules,
// the 8-bit reduction's palette (the worked black-and-white case and exact
// mapping of few colours), the ARGB 4:4:4:4 pair, nearest-pixel resampling
// and canvas changes, requests that change nothing, and failures that leave
// the bitmap as it was.
#include <gtest/gtest.h>

#include <vector>

#include "qx_bitmap.h"
#include "qx_test_bitmap.h"
#include "qx_test_memory.h"

namespace {

typedef std::vector<int32_t> ints;
typedef std::vector<uint8_t> bytes;


// What a pixel read at the depth gives for the colour read at another: the
// rules of the pixel formats.
ints at(int32_t depth, const ints& c) {
  if (depth == 32) return c;
  if (depth == 24) return {255, c[1], c[2], c[3]};
  return {255, c[1] & 0xF8, c[2] & 0xFC, c[3] & 0xF8};
}

}  // namespace

TEST(qx_bitmapconvert, every_depth_pair_follows_the_pixel_rules) {
  qx_test_heap heap;
  // 91 pixels: the wide conversions take eleven groups of eight, then a rest.
  for (int32_t from : {8, 16, 24, 32})
    for (int32_t to : {16, 24, 32}) {
      SCOPED_TRACE(testing::Message() << from << " to " << to);
      qx_tbitmap* b = qx_test_picture(13, 7, from, static_cast<uint32_t>(from + to));
      qx_tbitmap* c = qx_bitmap_copy(b);
      qx_bitmap_crunch(c, 5);  // conversion unpacks first
      qx_bitmap_convert(c, to);
      EXPECT_EQ(c->bitpixel, to);
      // The same depth changes nothing: the bitmap even stays packed.
      EXPECT_EQ(c->crunch, from == to ? 5 : 0);
      qx_bitmap_crunch(c, 0);
      EXPECT_EQ(c->size, 13 * 7 * to / 8);
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x) {
          ints want = at(to, qx_test_argb(b, x, y));
          // An index at 16 bits takes the RGB565 word the palette holds.
          if (from == 8 && to == 16) {
            int32_t r, g, bl;
            qx_bitmap_pixelconvert16to24(qx_rd16(b->palette + QX_BITMAP_PALETTE565 + 2 * b->picture[y * 13 + x]), &r,
                                         &g, &bl);
            want = {255, r, g, bl};
          }
          EXPECT_EQ(qx_test_argb(c, x, y), want) << x << "," << y;
        }
      EXPECT_EQ(bytes(c->palette, c->palette + 1536), bytes(b->palette, b->palette + 1536)) << "the palette is kept";
      qx_bitmap_free(b);
      qx_bitmap_free(c);
    }
  // 0xFFFF reads (248, 252, 248) at 24 bits; 32 to 16 and back is opaque.
  qx_tbitmap* b = qx_bitmap_create("w", 1, 1, 16);
  qx_wr16(b->picture, 0xFFFF);
  qx_bitmap_convert(b, 24);
  EXPECT_EQ(qx_test_pixels(b), (bytes{248, 252, 248}));
  qx_bitmap_free(b);
  b = qx_test_picture(5, 5, 32, 1);
  qx_bitmap_convert(b, 16);
  qx_bitmap_convert(b, 32);
  for (int32_t i = 0; i < 25; ++i) EXPECT_EQ(b->picture[4 * i], 255);
  qx_bitmap_free(b);
}

TEST(qx_bitmapconvert, reduction_to_8_bits) {
  qx_test_heap heap;
  // Black and white: two entries in the order the sampling meets them
  // (bottom row first, each row from the left); the others (0, 0, 135, 0).
  for (bool whitefirst : {true, false}) {
    qx_tbitmap* b = qx_bitmap_create("bw", 20, 10, 24);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        const int32_t v = ((x + y) % 3 == 0) == whitefirst ? 255 : 0;
        qx_bitmap_drawpixel(b, x, y, 255, v, v, v, 0, 255, 255, 255, 255);
      }
    const int32_t bottomleft = qx_test_argb(b, 0, 9)[1];
    qx_tbitmap* original = qx_bitmap_copy(b);
    qx_bitmap_convert(b, 8);
    ASSERT_EQ(b->bitpixel, 8);
    EXPECT_EQ(b->size, 200);
    EXPECT_EQ(qx_test_entry(b, 0), (ints{255, bottomleft, bottomleft, bottomleft}));
    EXPECT_EQ(qx_test_entry(b, 1), (ints{255, 255 - bottomleft, 255 - bottomleft, 255 - bottomleft}));
    for (int32_t i = 2; i < 256; ++i) EXPECT_EQ(qx_test_entry(b, i), (ints{0, 0, 135, 0})) << i;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(qx_test_argb(b, x, y), qx_test_argb(original, x, y));
    EXPECT_EQ(qx_rd16(b->palette + QX_BITMAP_PALETTE565 + 2 * 2), qx_bitmap_pixelconvert24to16(0, 135, 0))
        << "the RGB565 words are rebuilt";
    qx_bitmap_free(b);
    qx_bitmap_free(original);
  }
  // A few colours far apart come back exactly as their YUV round trip
  // (including alpha), whatever the depth they come from.
  const ints colours[] = {{255, 255, 0, 0}, {255, 0, 255, 0}, {128, 0, 0, 255}, {0, 128, 128, 128}, {255, 40, 200, 90}};
  for (int32_t depth : {16, 24, 32}) {
    qx_tbitmap* b = qx_bitmap_create("few", 17, 9, depth);
    for (int32_t i = 0; i < 17 * 9; ++i) {
      const ints& c = colours[(i * 7 + i / 17) % 5];
      qx_bitmap_drawpixel(b, i % 17, i / 17, c[0], c[1], c[2], c[3], 0, 255, 255, 255, 255);
    }
    qx_tbitmap* original = qx_bitmap_copy(b);
    qx_bitmap_convert(b, 8);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 17; ++x) {
        ints o = qx_test_argb(original, x, y), yuv(3), back(3);
        qx_bitmap_pixelconvertrgbtoyuv(o[1], o[2], o[3], &yuv[0], &yuv[1], &yuv[2]);
        qx_bitmap_pixelconvertyuvtorgb(yuv[0], yuv[1], yuv[2], &back[0], &back[1], &back[2]);
        EXPECT_EQ(qx_test_argb(b, x, y), (ints{o[0], back[0], back[1], back[2]})) << depth << ": " << x << "," << y;
      }
    qx_bitmap_free(b);
    qx_bitmap_free(original);
  }
  // A photo-like picture keeps its look within what 256 colours allow.
  qx_tbitmap* b = qx_test_picture(64, 64, 24, 4);
  qx_tbitmap* original = qx_bitmap_copy(b);
  qx_bitmap_convert(b, 8);
  int64_t error = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      ints p = qx_test_argb(b, x, y), o = qx_test_argb(original, x, y);
      for (int32_t k = 1; k < 4; ++k) error += std::abs(p[static_cast<size_t>(k)] - o[static_cast<size_t>(k)]);
    }
  EXPECT_LT(error / (64 * 64 * 3), 12) << "mean error per channel";
  qx_bitmap_free(b);
  qx_bitmap_free(original);
}

TEST(qx_bitmapconvert, argb16_pair) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_test_picture(6, 3, 32, 8);
  qx_tbitmap* original = qx_bitmap_copy(b);
  qx_bitmap_converttoargb16(b);
  ASSERT_EQ(b->bitpixel, 16);
  EXPECT_EQ(b->size, 36);
  for (int32_t i = 0; i < 18; ++i) {
    ints o = qx_test_argb(original, i % 6, i / 6);
    EXPECT_EQ(qx_rd16(b->picture + 2 * i), qx_bitmap_pixelconvert32to16(o[0], o[1], o[2], o[3]));
  }
  qx_bitmap_convertfromargb16(b);
  ASSERT_EQ(b->bitpixel, 32);
  for (int32_t i = 0; i < 18; ++i) {
    ints o = qx_test_argb(original, i % 6, i / 6);
    EXPECT_EQ(qx_test_argb(b, i % 6, i / 6), (ints{o[0] & 0xF0, o[1] & 0xF0, o[2] & 0xF0, o[3] & 0xF0}));
  }
  // A 16-bit bitmap converts again: its RGB565 words are read as colours.
  qx_tbitmap* w = qx_bitmap_create("w", 1, 1, 16);
  qx_wr16(w->picture, 0xFFFF);
  qx_bitmap_converttoargb16(w);
  EXPECT_EQ(qx_rd16(w->picture), qx_bitmap_pixelconvert32to16(255, 248, 252, 248));
  // Only a 16-bit bitmap converts back.
  qx_tbitmap* deep = qx_test_picture(4, 4, 24, 1);
  const bytes before = qx_test_pixels(deep);
  qx_bitmap_convertfromargb16(deep);
  EXPECT_EQ(deep->bitpixel, 24);
  EXPECT_EQ(qx_test_pixels(deep), before);
  for (qx_tbitmap* x : {b, original, w, deep}) qx_bitmap_free(x);
}

TEST(qx_bitmapconvert, resampling_and_canvas) {
  qx_test_heap heap;
  // Pixels numbered by position, one byte each, so the source of every
  // target pixel shows.
  auto numbered = [](int32_t w, int32_t h) {
    qx_tbitmap* b = qx_bitmap_create("n", w, h, 8);
    for (int32_t i = 0; i < w * h; ++i) b->picture[i] = static_cast<uint8_t>(i + 1);
    return b;
  };
  struct row {
    const char* what;
    int32_t w, h, w2, h2;
    bool resample;
    bytes want;
  };
  const row rows[] = {
      {"4 x 4 to 2 x 2 keeps the even pixels", 4, 4, 2, 2, true, {1, 3, 9, 11}},
      {"2 x 2 to 4 x 4 repeats each pixel", 2, 2, 4, 4, true, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
      {"width 3 to 2 takes columns 0 and 1", 3, 1, 2, 1, true, {1, 2}},
      {"canvas 4 x 4 to 6 x 2", 4, 4, 6, 2, false, {1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0}},
      {"canvas 3 x 2 to 2 x 3", 3, 2, 2, 3, false, {1, 2, 4, 5, 0, 0}},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = numbered(r.w, r.h);
    qx_bitmap_crunch(b, 3);
    if (r.resample) qx_bitmap_changesize(b, r.w2, r.h2);
    else qx_bitmap_setsize(b, r.w2, r.h2);
    EXPECT_EQ(std::vector<int32_t>({b->sizex, b->sizey, b->crunch, b->size}),
              std::vector<int32_t>({r.w2, r.h2, 0, r.w2 * r.h2}))
        << r.what;
    EXPECT_EQ(qx_test_pixels(b), r.want) << r.what;
    qx_bitmap_free(b);
  }
  // Multi-byte pixels move whole, at every depth.
  qx_tbitmap* b = qx_test_picture(5, 4, 32, 6);
  qx_tbitmap* original = qx_bitmap_copy(b);
  qx_bitmap_changesize(b, 10, 2);
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(qx_test_argb(b, x, 1), qx_test_argb(original, x / 2, 2));
  qx_bitmap_free(b);
  qx_bitmap_free(original);

  // Requests that change nothing leave even a packed bitmap as it is.
  b = numbered(4, 4);
  qx_bitmap_crunch(b, 3);
  const bytes packed = qx_test_pixels(b);
  for (auto change : {+[](qx_tbitmap* x) { qx_bitmap_changesize(x, 0, 4); },
                      +[](qx_tbitmap* x) { qx_bitmap_changesize(x, 4, -1); },
                      +[](qx_tbitmap* x) { qx_bitmap_changesize(x, 4, 4); },
                      +[](qx_tbitmap* x) { qx_bitmap_setsize(x, 4, 4); },
                      +[](qx_tbitmap* x) { qx_bitmap_setsize(x, 0, 3); },
                      +[](qx_tbitmap* x) { qx_bitmap_convert(x, 8); }, +[](qx_tbitmap* x) { qx_bitmap_convert(x, 12); }}) {
    change(b);
    EXPECT_EQ(b->crunch, 3);
    EXPECT_EQ(qx_test_pixels(b), packed);
  }
  qx_bitmap_free(b);
  qx_bitmap_convert(nullptr, 8);
  qx_bitmap_changesize(nullptr, 2, 2);
  qx_bitmap_setsize(nullptr, 2, 2);
  qx_bitmap_converttoargb16(nullptr);
  qx_bitmap_convertfromargb16(nullptr);
}

// Out of memory: when any allocation of a reshaping fails, the bitmap keeps
// its sizes, depth and pixels (it may be left unpacked).
TEST(qx_bitmapconvert, every_allocation_may_fail) {
  qx_test_failingheap heap;
  struct row {
    const char* what;
    int32_t depth;
    void (*op)(qx_tbitmap*);
    bool (*done)(const qx_tbitmap*);
  };
  const row rows[] = {
      {"to 8 bits", 24, [](qx_tbitmap* b) { qx_bitmap_convert(b, 8); }, [](const qx_tbitmap* b) { return b->bitpixel == 8; }},
      {"to 32 bits", 16, [](qx_tbitmap* b) { qx_bitmap_convert(b, 32); },
       [](const qx_tbitmap* b) { return b->bitpixel == 32; }},
      {"to ARGB 4:4:4:4", 32, qx_bitmap_converttoargb16, [](const qx_tbitmap* b) { return b->bitpixel == 16; }},
      {"resampling", 24, [](qx_tbitmap* b) { qx_bitmap_changesize(b, 7, 3); },
       [](const qx_tbitmap* b) { return b->sizex == 7; }},
      {"canvas", 8, [](qx_tbitmap* b) { qx_bitmap_setsize(b, 7, 3); }, [](const qx_tbitmap* b) { return b->sizex == 7; }},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = qx_test_picture(12, 9, r.depth, 3);
    qx_tbitmap* original = qx_bitmap_copy(b);
    qx_bitmap_crunch(b, 5);
    qx_test_eachfailure(
        [&] {
          r.op(b);
          return r.done(b);
        },
        [&](int32_t n) {
          EXPECT_EQ(std::vector<int32_t>({b->sizex, b->sizey, b->bitpixel}), std::vector<int32_t>({12, 9, r.depth}))
              << r.what << ", allocation " << n;
          for (int32_t i = 0; i < 12 * 9; ++i)
            EXPECT_EQ(qx_test_argb(b, i % 12, i / 12), qx_test_argb(original, i % 12, i / 12)) << r.what << ", allocation " << n;
        });
    qx_bitmap_free(b);
    qx_bitmap_free(original);
  }
}
