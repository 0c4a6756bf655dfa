// The solid box and line: every mode at every depth against the plain
// reference (colours outside 0..255 included, since they are not clamped),
// random boxes and lines, and the hard edge cases worked by hand.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qx_test_bitmap.h"
#include "qx_test_draw.h"

namespace {


void box(qx_test_drawbatch& batch, const std::string& label, qx_tbitmap* b, const std::vector<int32_t>& a) {
  batch.add(label, "box", b, nullptr, std::vector<double>(a.begin(), a.end()), [&] {
    qx_bitmap_drawbox(b, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12]);
  });
}

void line(qx_test_drawbatch& batch, const std::string& label, qx_tbitmap* b, const std::vector<float>& p,
          const std::vector<int32_t>& a) {
  std::vector<double> args(p.begin(), p.end());
  args.insert(args.end(), a.begin(), a.end());
  batch.add(label, "line", b, nullptr, args, [&] {
    qx_bitmap_drawline(b, p[0], p[1], p[2], p[3], a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
  });
}

// Colour and factors after the geometry: a, r, g, b, mode, fa, fr, fg, fb.
std::vector<int32_t> paint(const std::vector<int32_t>& colour, int32_t mode, const std::vector<int32_t>& f) {
  std::vector<int32_t> v = colour;
  v.push_back(mode);
  v.insert(v.end(), f.begin(), f.end());
  return v;
}

}  // namespace

TEST(qx_bitmapdraw, boxes_and_lines_of_every_mode_and_depth_match_the_reference) {
  qx_test_heap heap;
  std::mt19937 rng(142);
  qx_test_drawbatch batch;
  const std::vector<int32_t> colours[] = {{200, 90, 180, 250}, {128, 255, 0, 64}, {127, 10, 20, 30},
                                          {300, -5, 256, 1000}};
  const std::vector<int32_t> factors[] = {{255, 255, 255, 255}, {192, 193, 128, 300}, {-5, 64, 255, 200}};
  for (int32_t mode = 0; mode < 10; ++mode)
    for (int32_t depth : qx_test_drawdepths)
      for (int32_t k = 0; k < 4; ++k) {
        const auto& c = colours[k];
        const auto& f = factors[(mode + k) % 3];
        std::string tag = "mode " + std::to_string(mode) + " depth " + std::to_string(depth) + " colour " +
                          std::to_string(k);
        qx_tbitmap* b = qx_test_drawpicture(7, 6, depth, rng);
        box(batch, "box " + tag, b, std::vector<int32_t>{-2, 1, 5, 9} + paint(c, mode, f));
        box(batch, "reversed box " + tag, b, std::vector<int32_t>{6, 4, -3, -2} + paint(c, mode, f));
        line(batch, "steep line " + tag, b, {1.5f, -3.25f, 4.75f, 9.5f}, paint(c, mode, f));
        line(batch, "flat line " + tag, b, {-4.0f, 2.5f, 10.0f, 0.1f}, paint(c, mode, f));
        line(batch, "short line " + tag, b, {6.9f, 5.2f, 5.1f, 4.0f}, paint(c, mode, f));
        qx_bitmap_free(b);
      }
  // Random boxes and lines, partly or wholly outside, of any size.
  for (int32_t i = 0; i < 300; ++i) {
    int32_t depth = rng() % 5 == 0 ? 8 : qx_test_drawdepths[1 + rng() % 3];
    qx_tbitmap* b = qx_test_drawpicture(1 + static_cast<int32_t>(rng() % 10), 1 + static_cast<int32_t>(rng() % 10), depth,
                                        rng);
    auto coord = [&] { return static_cast<int32_t>(rng() % 30) - 10; };
    auto fcoord = [&] { return static_cast<float>(static_cast<int32_t>(rng() % 3000) - 1000) / 64.0f; };
    const auto& c = colours[rng() % 4];
    const auto& f = factors[rng() % 3];
    int32_t mode = static_cast<int32_t>(rng() % 11);
    if (i % 2)
      box(batch, "random box " + std::to_string(i), b,
          std::vector<int32_t>{coord(), coord(), coord(), coord()} + paint(c, mode, f));
    else
      line(batch, "random line " + std::to_string(i), b, {fcoord(), fcoord(), fcoord(), fcoord()}, paint(c, mode, f));
    qx_bitmap_free(b);
  }
  batch.check();
}

TEST(qx_bitmapdraw, box_edge_cases_by_hand) {
  qx_test_heap heap;
  // Width -3 at x = 10 fills columns 7, 8 and 9; width 0 fills nothing.
  qx_tbitmap* b = qx_bitmap_create("b", 16, 2, 24);
  qx_bitmap_drawbox(b, 10, 0, -3, 1, 255, 9, 9, 9, 0, 255, 255, 255, 255);
  qx_bitmap_drawbox(b, 2, 0, 0, 2, 255, 9, 9, 9, 0, 255, 255, 255, 255);
  qx_bitmap_drawbox(b, 2, 0, 2, 0, 255, 9, 9, 9, 0, 255, 255, 255, 255);
  for (int32_t x = 0; x < 16; ++x) {
    EXPECT_EQ(b->picture[3 * x], x >= 7 && x <= 9 ? 9 : 0) << "column " << x;
    EXPECT_EQ(b->picture[3 * (16 + x)], 0) << "row 1 column " << x;
  }
  qx_bitmap_free(b);

  struct want {
    const char* what;
    std::vector<int32_t> dst, colour;
    int32_t mode;
    std::vector<int32_t> f, result;
  };
  const want cases[] = {
      {"mode 2, Da 200, a 100: alpha 255", {200, 0, 0, 0}, {100, 1, 2, 3}, 2, {255, 255, 255, 255}, {255, 1, 2, 3}},
      {"mode 3, Da 200, a 255, fa 255: alpha 255", {200, 0, 0, 0}, {255, 1, 2, 3}, 3, {255, 255, 255, 255}, {255, 1, 2, 3}},
      {"mode 8, a 255, fa 255: the colour, alpha (Da + 256) >> 1", {100, 9, 9, 9}, {255, 1, 2, 3}, 8, {255, 255, 255, 255}, {178, 1, 2, 3}},
      {"mode 6, a 127: nothing", {100, 9, 9, 9}, {127, 1, 2, 3}, 6, {255, 255, 255, 255}, {100, 9, 9, 9}},
      {"mode 6, a 128: the plain colour", {100, 9, 9, 9}, {128, 1, 2, 3}, 6, {0, 0, 0, 0}, {128, 1, 2, 3}},
      {"mode 0 stores the low byte of an unclamped colour", {0, 0, 0, 0}, {300, 256, -1, 255}, 0, {0, 0, 0, 0}, {44, 0, 255, 255}},
  };
  for (const want& c : cases) {
    b = qx_bitmap_create("b", 1, 1, 32);
    std::memcpy(b->picture, std::vector<uint8_t>(c.dst.begin(), c.dst.end()).data(), 4);
    qx_bitmap_drawbox(b, 0, 0, 1, 1, c.colour[0], c.colour[1], c.colour[2], c.colour[3], c.mode, c.f[0], c.f[1],
                      c.f[2], c.f[3]);
    EXPECT_EQ(qx_test_argb(b, 0, 0), c.result) << c.what;
    qx_bitmap_free(b);
  }

  // 8 bits: mode 1 takes the entry nearest to the modulated colour, mode 2
  // adds to the entry of the pixel's own index.
  b = qx_bitmap_create("b", 2, 1, 8);
  qx_bitmap_setpalette(b, 0, 0, 0, 0, 0);
  qx_bitmap_setpalette(b, 1, 100, 50, 50, 50);
  qx_bitmap_setpalette(b, 2, 100, 100, 100, 100);
  qx_bitmap_setpalette(b, 5, 255, 150, 150, 150);
  b->picture[0] = 0, b->picture[1] = 1;
  qx_bitmap_drawbox(b, 0, 0, 1, 1, 200, 200, 200, 200, 1, 128, 128, 128, 128);  // (100, 100, 100, 100)
  EXPECT_EQ(b->picture[0], 2);
  qx_bitmap_drawbox(b, 1, 0, 1, 1, 150, 100, 100, 100, 2, 255, 255, 255, 255);  // (250, 150, 150, 150)
  EXPECT_EQ(b->picture[1], 5);
  qx_bitmap_free(b);
  qx_bitmap_drawbox(nullptr, 0, 0, 1, 1, 255, 1, 1, 1, 0, 255, 255, 255, 255);
}

TEST(qx_bitmapdraw, line_edge_cases_by_hand) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("b", 16, 8, 24);
  // (0, 5) to (10, 5) in mode 2: column 0 twice, 1 to 9 once, 10 never.
  qx_bitmap_drawline(b, 0.0f, 5.0f, 10.0f, 5.0f, 255, 10, 0, 0, 2, 255, 255, 255, 255);
  for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(b->picture[3 * (5 * 16 + x)], x == 0 ? 20 : x < 10 ? 10 : 0) << x;
  // One point for a line of no length.
  qx_bitmap_drawline(b, 3.7f, 2.2f, 3.7f, 2.2f, 255, 7, 7, 7, 0, 255, 255, 255, 255);
  EXPECT_EQ(qx_test_argb(b, 3, 2), (std::vector<int32_t>{255, 7, 7, 7}));
  // Entirely above, or right of, the bitmap: nothing.
  std::string before = qx_test_picturehex(b);
  qx_bitmap_drawline(b, 0.0f, -1.0f, 10.0f, -0.5f, 255, 99, 99, 99, 0, 255, 255, 255, 255);
  qx_bitmap_drawline(b, 16.5f, 0.0f, 20.0f, 7.0f, 255, 99, 99, 99, 0, 255, 255, 255, 255);
  qx_bitmap_drawline(b, 0.0f, 0.0f, 5.0f, 5.0f, 255, 99, 99, 99, 10, 255, 255, 255, 255);
  qx_bitmap_drawline(b, 0.0f, 0.0f, 5.0f, 5.0f, 127, 99, 99, 99, 7, 255, 255, 255, 255);
  EXPECT_EQ(qx_test_picturehex(b), before);
  // From (-10, -10) to (10, 10): starts at (0, 0).
  qx_bitmap_drawline(b, -10.0f, -10.0f, 10.0f, 10.0f, 255, 50, 50, 50, 0, 255, 255, 255, 255);
  EXPECT_EQ(qx_test_argb(b, 0, 0)[1], 50);
  // Points that are not numbers draw nothing.
  before = qx_test_picturehex(b);
  qx_bitmap_drawline(b, NAN, 1.0f, 5.0f, 5.0f, 255, 1, 1, 1, 0, 255, 255, 255, 255);
  qx_bitmap_drawline(b, -INFINITY, 1.0f, INFINITY, 5.0f, 255, 1, 1, 1, 0, 255, 255, 255, 255);
  EXPECT_EQ(qx_test_picturehex(b), before);
  qx_bitmap_free(b);
}
