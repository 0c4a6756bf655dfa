// The zoomed blit: every (mode, destination depth, source depth) scaled up,
// down, cut and reaching past the source, against the plain reference; the
// sampling and clipping edge cases by hand; the one-to-one zoom against the
// rectangle blit.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qx_test_bitmap.h"
#include "qx_test_draw.h"

namespace {


void zoom(qx_test_drawbatch& batch, const std::string& label, qx_tbitmap* d, qx_tbitmap* s,
          const std::vector<int32_t>& a) {
  batch.add(label, "zoom", d, s, std::vector<double>(a.begin(), a.end()), [&] {
    qx_bitmap_drawbitmapzoom(d, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], s, a[8], a[9], a[10], a[11], a[12]);
  });
}

// The source columns a one-row zoom samples, read from a 24-bit source
// whose column i holds red i + 1 (0: not drawn).
std::vector<int32_t> columns(int32_t x, int32_t w, int32_t sx, int32_t sw, int32_t width = 8) {
  qx_tbitmap* s = qx_bitmap_create("s", 12, 1, 24);
  for (int32_t i = 0; i < 12; ++i) s->picture[3 * i] = static_cast<uint8_t>(i + 1);
  qx_tbitmap* d = qx_bitmap_create("d", width, 1, 24);
  qx_bitmap_drawbitmapzoom(d, x, 0, w, 1, sx, 0, sw, 1, s, 0, 255, 255, 255, 255);
  std::vector<int32_t> got;
  for (int32_t i = 0; i < width; ++i) got.push_back(d->picture[3 * i] - 1);
  qx_bitmap_free(s);
  qx_bitmap_free(d);
  return got;
}

}  // namespace

TEST(qx_bitmapzoom, every_mode_and_depth_pair_matches_the_reference) {
  qx_test_heap heap;
  std::mt19937 rng(143);
  qx_test_drawbatch batch;
  // x, y, w, h, sx, sy, sw, sh: enlarged and cut on the left and top;
  // shrunk; a source rectangle reaching past the source on both sides.
  const std::vector<int32_t> rects[] = {
      {-3, -2, 11, 9, 1, 0, 4, 3}, {0, 1, 3, 2, 0, 0, 5, 4}, {1, 0, 6, 5, -2, -1, 9, 7}};
  const std::vector<int32_t> factors[] = {{255, 255, 255, 255}, {192, 193, 128, 300}, {0, 64, 255, 200}};
  for (int32_t mode = 0; mode < 10; ++mode)
    for (int32_t dd : qx_test_drawdepths)
      for (int32_t sd : qx_test_drawdepths)
        for (int32_t r = 0; r < 3; ++r) {
          qx_tbitmap* d = qx_test_drawpicture(7, 6, dd, rng);
          qx_tbitmap* s = qx_test_drawpicture(5, 4, sd, rng);
          std::vector<int32_t> a = rects[r];
          a.push_back(mode);
          const auto& f = factors[(mode + r) % 3];
          a.insert(a.end(), f.begin(), f.end());
          zoom(batch,
               "mode " + std::to_string(mode) + " " + std::to_string(dd) + "<-" + std::to_string(sd) + " rect " +
                   std::to_string(r),
               d, s, a);
          qx_bitmap_free(d);
          qx_bitmap_free(s);
        }
  batch.check();
}

TEST(qx_bitmapzoom, sampling_and_clipping_by_hand) {
  qx_test_heap heap;
  struct want {
    int32_t x, w, sx, sw;
    std::vector<int32_t> cols;  // sampled source column per destination column, -1 untouched
  } cases[] = {
      {0, 2, 0, 3, {0, 1, -1, -1, -1, -1, -1, -1}},        // step 6144
      {0, 4, 2, 2, {2, 2, 3, 3, -1, -1, -1, -1}},          // step 2048
      {-3, 6, 1, 9, {6, 7, 9, -1, -1, -1, -1, -1}},        // d = -5: starts at sx + 5, w shrinks by 3
      {0, 3, 0, 10, {0, 3, 6, -1, -1, -1, -1, -1}},        // step 13653
      {0, 8, -2, 4, {-1, -1, -1, -1, 0, 0, 1, 1}},         // samples left of the source are not drawn
      {2, 8, 9, 4, {-1, -1, 9, 9, 10, 10, 11, 11}},        // the right edge cuts the destination
      {0, 8, 10, 4, {10, 10, 11, 11, -1, -1, -1, -1}},     // samples past the source are not drawn
      {0, 4, 12, 4, {-1, -1, -1, -1, -1, -1, -1, -1}},     // origin at the source's edge
      {0, 0, 0, 4, {-1, -1, -1, -1, -1, -1, -1, -1}},
      {0, 4, 0, -4, {-1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const want& c : cases)
    EXPECT_EQ(columns(c.x, c.w, c.sx, c.sw), c.cols) << "x " << c.x << " w " << c.w << " sx " << c.sx << " sw " << c.sw;

  // Mode 8 of an opaque source: fa 255 gives the source exactly, fa 0
  // leaves the destination. Mode 6 keeps pixels of alpha below 128.
  qx_tbitmap* s = qx_bitmap_create("s", 2, 1, 32);
  const uint8_t px[] = {255, 201, 102, 53, 127, 9, 9, 9};
  std::memcpy(s->picture, px, 8);
  struct blend {
    int32_t mode, fa;
    std::vector<uint8_t> want;
  } blends[] = {{8, 255, {255, 201, 102, 53, 227, 9, 14, 19}},  // the second: k = 127
                {8, 0, {100, 10, 20, 30, 100, 10, 20, 30}},
                {6, 255, {255, 201, 102, 53, 100, 10, 20, 30}}};
  for (const blend& b : blends) {
    qx_tbitmap* d = qx_bitmap_create("d", 2, 1, 32);
    const uint8_t dp[] = {100, 10, 20, 30, 100, 10, 20, 30};
    std::memcpy(d->picture, dp, 8);
    qx_bitmap_drawbitmapzoom(d, 0, 0, 2, 1, 0, 0, 2, 1, s, b.mode, b.fa, 255, 255, 255);
    EXPECT_EQ(std::vector<uint8_t>(d->picture, d->picture + 8), b.want) << "mode " << b.mode << " fa " << b.fa;
    qx_bitmap_free(d);
  }
  qx_bitmap_free(s);

  // A size of 0 draws nothing and leaves both bitmaps packed.
  std::mt19937 rng(1);
  qx_tbitmap* d = qx_test_drawpicture(8, 8, 16, rng);
  s = qx_test_drawpicture(8, 8, 16, rng);
  qx_bitmap_crunch(d, 1);
  qx_bitmap_crunch(s, 1);
  qx_bitmap_drawbitmapzoom(d, 0, 0, 0, 8, 0, 0, 8, 8, s, 0, 255, 255, 255, 255);
  qx_bitmap_drawbitmapzoom(d, 0, 0, 8, 8, 0, 0, 8, 0, s, 0, 255, 255, 255, 255);
  EXPECT_EQ(d->crunch, 1);
  EXPECT_EQ(s->crunch, 1);
  qx_bitmap_free(d);
  qx_bitmap_free(s);
}

TEST(qx_bitmapzoom, one_to_one_draws_as_the_blit_but_mode_8) {
  qx_test_heap heap;
  std::mt19937 rng(9);
  for (int32_t mode = 0; mode < 10; ++mode)
    for (int32_t dd : {16, 24, 32})
      for (int32_t sd : qx_test_drawdepths) {
        qx_tbitmap* s = qx_test_drawpicture(9, 7, sd, rng);
        qx_tbitmap* a = qx_test_drawpicture(11, 8, dd, rng);
        qx_tbitmap* b = qx_bitmap_copy(a);
        qx_bitmap_drawbitmapblock(a, -1, 2, 1, 0, 8, 7, s, mode, 255, 128, 193, 64);
        qx_bitmap_drawbitmapzoom(b, -1, 2, 8, 7, 1, 0, 8, 7, s, mode, 255, 128, 193, 64);
        if (mode == 8)
          EXPECT_NE(qx_test_picturehex(a), qx_test_picturehex(b)) << "mode 8 weighs by k in the zoom only";
        else
          EXPECT_EQ(qx_test_picturehex(a), qx_test_picturehex(b)) << "mode " << mode << " " << dd << "<-" << sd;
        for (qx_tbitmap* p : {s, a, b}) qx_bitmap_free(p);
      }
}
