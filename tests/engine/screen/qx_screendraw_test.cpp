// The screen's own drawing into the real back buffer of a small display
// mode: pixel, box and line in every mode, bitmaps of every depth blitted
// and zoomed in every mode, all against the plain reference; edge cases by
// hand, the zoom's clipping among them; random rectangles (run under the
// address sanitizer by scripts/test.sh).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_screen.h"
#include "qx_test_draw.h"
#include "qx_test_screen.h"

namespace {

const int32_t kDepths[] = {8, 16, 24, 32};

const auto& kFactors = qx_test_drawfactors;
const auto with = qx_test_withmode;

// The zoom takes its factors unnormalised: 0..256, 256 for unity.
const std::vector<int32_t> kZoomFactors[] = {{256, 256, 256, 256}, {255, 255, 128, 0}, {128, 200, 256, 64}};

}  // namespace

class qx_screendraw : public qx_test_screen {
 protected:
  static constexpr int32_t kW = 24, kH = 16;
  uint8_t palette[QX_BITMAP_PALETTESIZE] = {};
  qx_tbitmap screen{};  // the back buffer as the batch records it
  std::mt19937 rng{1515};

  void SetUp() override {
    qx_test_screen::SetUp();
    qx_screen_insertmode(kW, kH, 16, 0, nullptr, nullptr, "ddraw5");
    setmode(kW, kH, 16);
    ASSERT_EQ(qx_screen_getsizex(), kW);
    ASSERT_NE(buffer(), nullptr);
    screen.sizex = kW, screen.sizey = kH, screen.bitpixel = 16, screen.size = kW * kH * 2;
    screen.palette = palette;
    screen.picture = reinterpret_cast<uint8_t*>(buffer());
  }
  // Random screen content; the picture as it then is.
  std::string noise() {
    for (int32_t i = 0; i < kW * kH; ++i) buffer()[i] = static_cast<uint16_t>(rng());
    return pixels();
  }
  std::string pixels() { return qx_test_picturehex(&screen); }

  std::string pixel(qx_test_drawbatch& b, const std::string& label, std::vector<int32_t> a) {
    std::string before = noise();
    b.add(label, "spixel", &screen, nullptr, {a.begin(), a.end()},
          [&] { qx_screen_drawpixel(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]); });
    return before;
  }
  std::string box(qx_test_drawbatch& b, const std::string& label, std::vector<int32_t> a) {
    std::string before = noise();
    b.add(label, "sbox", &screen, nullptr, {a.begin(), a.end()}, [&] {
      qx_screen_drawbox(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12]);
    });
    return before;
  }
  std::string line(qx_test_drawbatch& b, const std::string& label, std::vector<float> p, std::vector<int32_t> a) {
    std::string before = noise();
    std::vector<double> args(p.begin(), p.end());
    args.insert(args.end(), a.begin(), a.end());
    b.add(label, "sline", &screen, nullptr, args, [&] {
      qx_screen_drawline(p[0], p[1], p[2], p[3], a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    });
    return before;
  }
  std::string blit(qx_test_drawbatch& b, const std::string& label, qx_tbitmap* s, std::vector<int32_t> a) {
    std::string before = noise();
    b.add(label, "sblit", &screen, s, {a.begin(), a.end()}, [&] {
      qx_screen_drawbitmapblock(a[0], a[1], a[2], a[3], a[4], a[5], s, a[6], a[7], a[8], a[9], a[10]);
    });
    return before;
  }
  std::string zoom(qx_test_drawbatch& b, const std::string& label, qx_tbitmap* s, std::vector<int32_t> a) {
    std::string before = noise();
    b.add(label, "szoom", &screen, s, {a.begin(), a.end()}, [&] {
      qx_screen_drawbitmapzoom(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], s, a[8], a[9], a[10], a[11], a[12]);
    });
    return before;
  }
};

TEST_F(qx_screendraw, pixel_box_and_line_of_every_mode_match_the_reference) {
  qx_test_drawbatch batch;
  // Colours: plain, outside 0..255 (clamped), and alphas at the key edge.
  const std::vector<int32_t> colours[] = {{255, 200, 100, 50}, {300, -5, 400, 128}, {127, 90, 180, 250},
                                          {128, 10, 250, 77}};
  for (int32_t mode = -1; mode <= 10; ++mode)
    for (size_t c = 0; c < 4; ++c) {
      const auto& f = kFactors[(c + static_cast<size_t>(mode + 1)) % 4];
      const std::string tag = "mode " + std::to_string(mode) + " colour " + std::to_string(c);
      std::vector<int32_t> col = colours[c];
      pixel(batch, "pixel " + tag, with({3, 2, col[0], col[1], col[2], col[3]}, mode, f));
      pixel(batch, "pixel outside " + tag, with({-1, 2, col[0], col[1], col[2], col[3]}, mode, f));
      // Cut on the left and top; a negative size reaching up and left.
      box(batch, "box " + tag, with({-2, -1, 7, 5, col[0], col[1], col[2], col[3]}, mode, f));
      box(batch, "box reversed " + tag, with({20, 15, -6, -9, col[0], col[1], col[2], col[3]}, mode, f));
      // Steep and shallow, one clipped on three sides.
      line(batch, "line " + tag, {1.5f, 14.25f, 20.75f, 3.5f}, with(col, mode, f));
      line(batch, "line clipped " + tag, {-6.f, -3.f, 30.f, 20.5f}, with(col, mode, f));
    }
  batch.check();
}

TEST_F(qx_screendraw, bitmaps_of_every_depth_and_mode_match_the_reference) {
  qx_test_drawbatch batch;
  // Blocks: cut on the left of the screen, a source start cut on the left,
  // one past the bitmap and the screen's right and bottom edges.
  const std::vector<int32_t> blocks[] = {{-3, 2, 1, 0, 9, 6}, {4, 1, -2, 1, 8, 9}, {18, 12, 2, 3, 20, 20}};
  // Zooms: up, down, the destination cut on the left and top, the source
  // rectangle reaching past the bitmap on every side.
  const std::vector<int32_t> zooms[] = {{2, 1, 13, 11, 1, 0, 5, 4},  {0, 0, 3, 4, 0, 0, 7, 7},
                                        {-5, -3, 20, 17, 0, 0, 7, 6}, {3, 2, 19, 12, -2, -1, 10, 9},
                                        {10, 5, 20, 20, 3, 2, 9, 9}};
  for (int32_t mode = 0; mode < 10; ++mode)
    for (int32_t depth : kDepths) {
      qx_tbitmap* s = qx_test_drawpicture(7, 6, depth, rng);
      const std::string tag = "mode " + std::to_string(mode) + " from " + std::to_string(depth);
      for (size_t r = 0; r < 3; ++r)
        blit(batch, "block " + std::to_string(r) + " " + tag, s,
             with(blocks[r], mode, kFactors[(r + static_cast<size_t>(mode)) % 4]));
      for (size_t z = 0; z < 5; ++z)
        zoom(batch, "zoom " + std::to_string(z) + " " + tag, s,
             with(zooms[z], mode, kZoomFactors[(z + static_cast<size_t>(mode)) % 3]));
      qx_bitmap_free(s);
    }
  // Rejected: unknown modes, empty and negative sizes, starts at the
  // bitmap's edge; zooms of empty or negative sizes.
  qx_tbitmap* s = qx_test_drawpicture(7, 6, 32, rng);
  for (const auto& a : std::vector<std::vector<int32_t>>{{0, 0, 0, 0, 5, 5, 10}, {0, 0, 0, 0, 5, 5, -1},
                                                          {0, 0, 0, 0, 0, 5, 0},  {5, 5, 0, 0, -3, -3, 0},
                                                          {0, 0, 7, 0, 5, 5, 0},  {0, 0, 0, 6, 5, 5, 0},
                                                          {0, 0, -25, 0, 20, 5, 0}}) {
    const std::string before = blit(batch, "rejected block", s, with({a.begin(), a.begin() + 6}, a[6], kFactors[0]));
    EXPECT_EQ(pixels(), before) << "mode " << a[6] << " width " << a[4] << " sx " << a[2];
  }
  for (const auto& a : std::vector<std::vector<int32_t>>{{0, 0, 0, 5, 0, 0, 5, 5, 0}, {0, 0, 5, 5, 0, 0, 5, -1, 0},
                                                          {0, 0, 5, 5, 0, 0, 5, 5, 12}, {0, 0, 5, 5, 7, 0, 5, 5, 0}})
  {
    const std::string before = zoom(batch, "rejected zoom", s, with({a.begin(), a.begin() + 8}, a[8], kZoomFactors[0]));
    EXPECT_EQ(pixels(), before) << "zoom " << a[2] << " x " << a[3] << " from " << a[6] << " x " << a[7];
  }
  qx_bitmap_free(s);
  batch.check();
}

// Edge cases worked by hand.
TEST_F(qx_screendraw, edge_cases_by_hand) {
  uint16_t* p = buffer();
  auto at = [&](int32_t x, int32_t y) { return p[x + y * kW]; };
  auto clear = [] { qx_screen_clear(); };

  // Outside the screen nothing changes; mode 10 and -1 write the plain
  // colour as a pixel, nothing as a box or a line.
  clear();
  for (auto xy : {std::pair{-1, 0}, std::pair{kW, 0}, std::pair{0, kH}})
    qx_screen_drawpixel(xy.first, xy.second, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_screen_drawbox(0, 0, 4, 4, 255, 255, 255, 255, 10, 255, 255, 255, 255);
  qx_screen_drawline(0, 1, 5, 1, 255, 255, 255, 255, -1, 255, 255, 255, 255);
  for (int32_t i = 0; i < kW * kH; ++i) ASSERT_EQ(p[i], 0) << i;
  qx_screen_drawpixel(1, 1, 255, 255, 0, 0, 10, 255, 255, 255, 255);
  qx_screen_drawpixel(2, 1, 255, 0, 0, 255, -1, 255, 255, 255, 255);
  EXPECT_EQ(at(1, 1), 0xF800);
  EXPECT_EQ(at(2, 1), 0x001F);
  // a = 300 and r = -5 are 255 and 0: an opaque blend of (0, 255, 0).
  qx_screen_drawpixel(3, 1, 300, -5, 255, 0, 8, 255, 255, 255, 255);
  EXPECT_EQ(at(3, 1), 0x07E0);
  // Blend with a = 128: red 0 and 255 give 127, packed as 120.
  clear();
  qx_screen_drawpixel(0, 0, 128, 255, 0, 0, 8, 255, 255, 255, 255);
  EXPECT_EQ(at(0, 0) >> 8 & 0xF8, 120);
  // Factor 193 modulates by 194/256: 200 gives 151 (packed 144).
  qx_screen_drawpixel(1, 0, 255, 200, 0, 0, 1, 255, 193, 255, 255);
  EXPECT_EQ(at(1, 0) >> 8 & 0xF8, 151 & 0xF8);
  // Mode 2 keeps 0xFFFF; mode 4 with white clears anything.
  p[2] = 0xFFFF, p[3] = 0x1234;
  qx_screen_drawpixel(2, 0, 255, 255, 255, 255, 2, 255, 255, 255, 255);
  qx_screen_drawpixel(3, 0, 255, 255, 255, 255, 4, 255, 255, 255, 255);
  EXPECT_EQ(at(2, 0), 0xFFFF);
  EXPECT_EQ(at(3, 0), 0);
  // Keyed: a = 127 draws nothing, 128 the plain colour.
  qx_screen_drawbox(0, 2, 2, 1, 127, 255, 255, 255, 6, 255, 255, 255, 255);
  EXPECT_EQ(at(0, 2), 0);
  qx_screen_drawbox(0, 2, 2, 1, 128, 255, 255, 255, 6, 255, 255, 255, 255);
  EXPECT_EQ(at(1, 2), 0xFFFF);

  // drawbox(10, 10, -5, 3): columns 5 to 9 of rows 10 to 12; width 0 fills
  // nothing; from (-10, -10) 20 x 20 fills rows and columns 0 to 9.
  clear();
  qx_screen_drawbox(10, 10, -5, 3, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_screen_drawbox(1, 1, 0, 5, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      ASSERT_EQ(at(x, y), x >= 5 && x <= 9 && y >= 10 && y <= 12 ? 0xFFFF : 0) << x << "," << y;
  clear();
  qx_screen_drawbox(-10, -10, 20, 20, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  EXPECT_EQ(at(9, 9), 0xFFFF);
  EXPECT_EQ(at(10, 0), 0);
  EXPECT_EQ(at(0, 10), 0);

  // Lines: one point; (0, 5) to (10, 5) in mode 2 adds twice at column 0
  // and never reaches column 10; (-10, -10) to (10, 10) starts at (0, 0).
  clear();
  qx_screen_drawline(3.7f, 2.2f, 3.7f, 2.2f, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  EXPECT_EQ(at(3, 2), 0xFFFF);
  qx_screen_drawline(0, 5, 10, 5, 255, 64, 0, 0, 2, 255, 255, 255, 255);
  EXPECT_EQ(at(0, 5) >> 8 & 0xF8, 128);
  EXPECT_EQ(at(1, 5) >> 8 & 0xF8, 64);
  EXPECT_EQ(at(9, 5) >> 8 & 0xF8, 64);
  EXPECT_EQ(at(10, 5), 0);
  qx_screen_drawline(-10, -10, 10, 10, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  EXPECT_EQ(at(0, 0), 0xFFFF);
  clear();
  qx_screen_drawline(0, -10, 20, -1, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_screen_drawline(kW + 1.f, 0, kW + 9.f, 9, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  for (int32_t i = 0; i < kW * kH; ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST_F(qx_screendraw, bitmap_edge_cases_by_hand) {
  uint16_t* p = buffer();
  auto at = [&](int32_t x, int32_t y) { return p[x + y * kW]; };
  // A 32-bit bitmap: alpha 127 is keyed out, 128 copied; blending by the
  // alpha, 255 gives the source exactly.
  qx_tbitmap* b = qx_bitmap_create("keyed", 3, 1, 32);
  qx_bitmap_drawpixel(b, 0, 0, 127, 255, 0, 0, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(b, 1, 0, 128, 255, 0, 0, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(b, 2, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255);
  qx_screen_clear();
  qx_screen_drawbitmap(0, 0, b, 6, 255, 255, 255, 255);
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(1, 0), 0xF800);
  EXPECT_EQ(at(2, 0), 0x07E0);
  qx_screen_clear();
  qx_screen_drawbitmap(0, 0, b, 8, 255, 255, 255, 255);
  EXPECT_EQ(at(2, 0), 0x07E0);
  qx_bitmap_free(b);

  // A 16-bit bitmap in modes 6 and 8 with fa = 255 is copied exactly.
  b = qx_bitmap_create("opaque", 2, 1, 16);
  reinterpret_cast<uint16_t*>(b->picture)[0] = 0x1234, reinterpret_cast<uint16_t*>(b->picture)[1] = 0xFFFF;
  for (int32_t mode : {6, 8}) {
    qx_screen_clear();
    qx_screen_drawbitmap(0, 0, b, mode, 255, 255, 255, 255);
    EXPECT_EQ(at(0, 0), 0x1234) << mode;
    EXPECT_EQ(at(1, 0), 0xFFFF) << mode;
  }
  qx_bitmap_free(b);

  // An 8-bit entry of alpha 0 and red 200 is keyed out in modes 6 and 7.
  b = qx_bitmap_create("palette", 1, 1, 8);
  qx_bitmap_setpalette(b, 0, 0, 200, 0, 0);
  for (int32_t mode : {6, 7}) {
    p[0] = 0x0001;
    qx_screen_drawbitmap(0, 0, b, mode, 255, 255, 255, 255);
    EXPECT_EQ(at(0, 0), 0x0001) << mode;
  }
  qx_bitmap_free(b);

  // drawbitmapblock(-10, 0, 0, 0, 50, 20) of 40 x 20 draws bitmap columns
  // 10 to 39 (so screen columns 0 to 23 show bitmap columns 10 to 33).
  b = qx_bitmap_create("wide", 40, 20, 16);
  for (int32_t i = 0; i < 40 * 20; ++i) reinterpret_cast<uint16_t*>(b->picture)[i] = static_cast<uint16_t>(i % 40 + 1);
  qx_screen_clear();
  qx_screen_drawbitmapblock(-10, 0, 0, 0, 50, 20, b, 0, 255, 255, 255, 255);
  for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(at(x, kH - 1), x + 11) << x;
  qx_bitmap_free(b);

  // A 10 x 10 bitmap from srcx = -5 lands at columns 5 to 14; srcx = -25
  // and srcx = 10 draw nothing.
  b = qx_bitmap_create("ten", 10, 10, 16);
  for (int32_t i = 0; i < 100; ++i) reinterpret_cast<uint16_t*>(b->picture)[i] = static_cast<uint16_t>(i % 10 + 1);
  qx_screen_clear();
  qx_screen_drawbitmapblock(0, 0, -5, 0, 20, 10, b, 0, 255, 255, 255, 255);
  for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(at(x, 0), x >= 5 && x < 15 ? x - 4 : 0) << x;
  qx_screen_clear();
  qx_screen_drawbitmapblock(0, 0, -25, 0, 20, 10, b, 0, 255, 255, 255, 255);
  qx_screen_drawbitmapblock(0, 0, 10, 0, 20, 10, b, 0, 255, 255, 255, 255);
  for (int32_t i = 0; i < kW * kH; ++i) ASSERT_EQ(p[i], 0) << i;

  // Zoom 10 x 10 to 3 x 3: columns 0, 3 and 6.
  qx_screen_drawbitmapzoom(0, 0, 3, 3, 0, 0, 10, 10, b, 0, 256, 256, 256, 256);
  EXPECT_EQ(std::vector<int32_t>({at(0, 0), at(1, 0), at(2, 0), at(3, 0)}), std::vector<int32_t>({1, 4, 7, 0}));
  // Zoom to 20 x 20 at x = -5: sampling starts at column 3 and the
  // destination stops where the samples would leave the bitmap: the last
  // screen column the clip keeps (14) would sample column 10.
  qx_screen_clear();
  qx_screen_drawbitmapzoom(-5, 0, 20, 20, 0, 0, 10, 10, b, 0, 256, 256, 256, 256);
  for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(at(x, 0), x < 14 ? 3 + x / 2 + 1 : 0) << x;
  qx_bitmap_free(b);

  // Zoom 4 x 4 to 8 x 8: 2 x 2 blocks. Mode 1 with fr = 255 darkens 200 to
  // 199, where the block blit keeps it.
  b = qx_bitmap_create("four", 4, 4, 24);
  for (int32_t i = 0; i < 16; ++i) b->picture[3 * i] = static_cast<uint8_t>(16 * i), b->picture[3 * i + 1] = 200;
  qx_screen_clear();
  qx_screen_drawbitmapzoom(0, 0, 8, 8, 0, 0, 4, 4, b, 0, 256, 256, 256, 256);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(at(x, y) >> 8 & 0xF8, 16 * (x / 2 + 4 * (y / 2)) & 0xF8) << x << "," << y;
  qx_screen_drawbitmapzoom(0, 0, 4, 4, 0, 0, 4, 4, b, 1, 256, 256, 255, 256);
  qx_screen_drawbitmapblock(4, 0, 0, 0, 4, 4, b, 1, 255, 255, 255, 255);
  EXPECT_EQ(at(0, 0) >> 3 & 0xFC, 199 & 0xFC);
  EXPECT_EQ(at(4, 0) >> 3 & 0xFC, 200 & 0xFC);
  qx_bitmap_free(b);

  // Mode 12 or a bitmap of depth 15 draws nothing; neither does a missing
  // bitmap.
  b = qx_bitmap_create("odd", 2, 2, 16);
  std::fill_n(reinterpret_cast<uint16_t*>(b->picture), 4, 0xFFFF);
  qx_screen_clear();
  qx_screen_drawbitmap(0, 0, b, 12, 255, 255, 255, 255);
  qx_screen_drawbitmapzoom(0, 0, 4, 4, 0, 0, 2, 2, b, 12, 256, 256, 256, 256);
  b->bitpixel = 15;
  qx_screen_drawbitmap(0, 0, b, 0, 255, 255, 255, 255);
  qx_screen_drawbitmapzoom(0, 0, 4, 4, 0, 0, 2, 2, b, 0, 256, 256, 256, 256);
  b->bitpixel = 16;
  qx_screen_drawbitmap(0, 0, nullptr, 0, 255, 255, 255, 255);
  qx_screen_drawbitmapzoom(0, 0, 4, 4, 0, 0, 2, 2, nullptr, 0, 256, 256, 256, 256);
  for (int32_t i = 0; i < kW * kH; ++i) ASSERT_EQ(p[i], 0) << i;
  // Without a back buffer (before a mode is set) nothing is drawn.
  void* kept = qx_screen_getbuffer();
  qx_screen_setbuffer(nullptr);
  qx_screen_drawpixel(0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_screen_drawbox(0, 0, 4, 4, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_screen_drawline(0, 0, 4, 4, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_screen_drawbitmap(0, 0, b, 0, 255, 255, 255, 255);
  qx_screen_drawbitmapzoom(0, 0, 4, 4, 0, 0, 2, 2, b, 0, 256, 256, 256, 256);
  qx_screen_setbuffer(kept);
  for (int32_t i = 0; i < kW * kH; ++i) ASSERT_EQ(p[i], 0) << i;
  qx_bitmap_free(b);
}

// 8-bit pictures in modes 0 and 6, small and from 1,024 pixels on (where
// the blit looks each palette index up once): every pixel shows its
// entry's RGB565 word, or the screen where mode 6 keys the entry out.
TEST_F(qx_screendraw, eight_bit_pictures_of_every_size_show_their_palette) {
  constexpr int32_t kBigW = 40, kBigH = 36;
  qx_screen_insertmode(kBigW, kBigH, 16, 0, nullptr, nullptr, "ddraw5");
  setmode(kBigW, kBigH, 16);
  ASSERT_EQ(qx_screen_getsizex(), kBigW);
  uint16_t* p = buffer();
  struct picture {
    int32_t w, h;
  };
  for (picture size : {picture{31, 32}, picture{32, 32}, picture{40, 36}, picture{4, 3}})
    for (int32_t mode : {0, 6})
      for (bool block : {false, true}) {
        qx_tbitmap* b = qx_test_drawpicture(size.w, size.h, 8, rng);
        for (int32_t i = 0; i < kBigW * kBigH; ++i) p[i] = static_cast<uint16_t>(0x5A5A + i);
        if (block) qx_screen_drawbitmapblock(0, 0, 0, 0, size.w, size.h, b, mode, 255, 255, 255, 255);
        else qx_screen_drawbitmap(0, 0, b, mode, 255, 255, 255, 255);
        int32_t wrong = 0;
        for (int32_t y = 0; y < kBigH; ++y)
          for (int32_t x = 0; x < kBigW; ++x) {
            const int32_t i = x + y * kBigW;
            uint16_t want = static_cast<uint16_t>(0x5A5A + i);
            if (x < size.w && y < size.h) {
              int32_t a, r, g, bl;
              qx_bitmap_getpalette(b, b->picture[x + y * size.w], &a, &r, &g, &bl);
              if (mode == 0 || a >= 128) want = static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | bl >> 3);
            }
            wrong += p[i] != want;
          }
        EXPECT_EQ(wrong, 0) << size.w << " x " << size.h << " mode " << mode << (block ? " block" : "");
        qx_bitmap_free(b);
      }
}

// Random rectangles and lines, partly or wholly outside, of negative size,
// with wild origins and zoom factors: the results match the reference, and
// under the address sanitizer nothing reads or writes outside a buffer.
TEST_F(qx_screendraw, random_rectangles_stay_inside_the_buffers) {
  auto coord = [&](int32_t span) { return qx_test_wildcoord(rng, span); };
  auto size = [&](int32_t span) { return qx_test_wildsize(rng, span); };
  qx_test_drawbatch batch;
  for (int32_t i = 0; i < 400; ++i) {
    qx_tbitmap* s = qx_test_drawpicture(1 + static_cast<int32_t>(rng() % 12), 1 + static_cast<int32_t>(rng() % 12),
                                        kDepths[rng() % 4], rng);
    const int32_t mode = static_cast<int32_t>(rng() % 11);
    const auto& f = kFactors[rng() % 4];
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        blit(batch, "random block " + n, s, with({coord(30), coord(20), coord(12), coord(12), size(30), size(20)}, mode, f));
        break;
      case 1:
        zoom(batch, "random zoom " + n, s,
             with({coord(30), coord(20), size(40), size(30), coord(12), coord(12), size(20), size(20)}, mode,
                  kZoomFactors[rng() % 3]));
        break;
      case 2:
        box(batch, "random box " + n, with({coord(30), coord(20), size(30), size(20), 128, 90, 180, 250}, mode, f));
        break;
      default: {
        auto c = [&] { return static_cast<float>(static_cast<int32_t>(rng() % 2000) - 1000) / 16.f; };
        line(batch, "random line " + n, {c(), c(), c(), c()}, with({200, 90, 180, 250}, mode, f));
        break;
      }
    }
    qx_bitmap_free(s);
  }
  batch.check();
}
