// Immediate drawing seen in presented headless frames at the expected
// pixels: points, clipped lines, circles, boxes, 3D marks, font-2 text and
// the overlay lines; and the edge walker's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_lowdriver_headless.h"
#include "qx_test_winbox.h"

class qx_eng3ddraw : public qx_test_winbox {
 protected:
  void SetUp() override {
    qx_test_winbox::SetUp();
    ASSERT_EQ(qx_screen_getsizex(), 640);
    qx_eng3d_setclipping(0, 639, 0, 479, 32767);
    qx_eng3d_setfov(2048);
    clear();
  }
  void clear() { std::memset(qx_screen_getbuffer(), 0, 640 * 480 * 2); }
  // The presented frame's pixel (RGB565).
  uint16_t at(int32_t x, int32_t y) {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    uint16_t v;
    std::memcpy(&v, s->pixels + static_cast<size_t>(y) * s->pitch + 2 * x, 2);
    return v;
  }
  // Presents the back buffer; the set pixels of the frame.
  std::vector<std::pair<int32_t, int32_t>> present() {
    qx_screen_flush();
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    EXPECT_EQ(s->bitpixel, 16);
    std::vector<std::pair<int32_t, int32_t>> set;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x)
        if (at(x, y)) set.emplace_back(x, y);
    return set;
  }
};

TEST_F(qx_eng3ddraw, points_and_lines_relative_to_the_clip_box) {
  qx_eng3d_drawpoint2d(-1, 0, 0xFFFF);
  qx_eng3d_drawpoint2d(0, 0, 0x1234);
  qx_eng3d_drawline2d(0, 5, 10, 5, 0x07E0);
  auto set = present();
  EXPECT_EQ(at(0, 0), 0x1234);
  ASSERT_EQ(set.size(), 11u) << "the point and pixels 0 to 9 of the line";
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(at(x, 5), 0x07E0) << x;
  EXPECT_EQ(at(10, 5), 0) << "the end pixel is not drawn";

  // A clip box away from the origin: 2D positions start at its corner, and
  // lines are cut at its edges.
  clear();
  qx_eng3d_setclipping(100, 199, 50, 149, 32767);
  qx_eng3d_drawpoint2d(0, 0, 0xF800);
  qx_eng3d_drawpoint2d(100, 0, 0xF800);  // one past the right edge
  qx_eng3d_drawline2d(-500, 10, 500, 10, 0x001F);
  qx_eng3d_drawline2d(30, -1000, 30, 1000, 0x001F);
  qx_eng3d_drawline2d(-10, -10, -5, 300, 0x001F);  // wholly left of the box
  set = present();
  EXPECT_EQ(at(100, 50), 0xF800);
  EXPECT_EQ(at(200, 50), 0);
  for (auto [x, y] : set) {
    EXPECT_GE(x, 100); EXPECT_LE(x, 199);
    EXPECT_GE(y, 50); EXPECT_LE(y, 149);
  }
  for (int32_t x = 100; x < 199; ++x) EXPECT_EQ(at(x, 60), 0x001F) << x;
  for (int32_t y = 51; y < 149; ++y) EXPECT_EQ(at(130, y), 0x001F) << y;
}

TEST_F(qx_eng3ddraw, circles_and_boxes) {
  qx_eng3d_drawsphere2d(320, 240, 50, 0xFFFF);
  qx_eng3d_drawbox2d(100, 100, 20, 10, 0x07E0);
  auto set = present();
  int32_t ring = 0;
  for (auto [x, y] : set)
    if (at(x, y) == 0xFFFF) {
      float dx = x + 0.5f - 320, dy = y + 0.5f - 240;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 50, 2.5f) << x << "," << y;
      ++ring;
    }
  EXPECT_GT(ring, 250);
  EXPECT_EQ(at(370, 240), 0xFFFF);  // angle 0
  EXPECT_EQ(at(80, 90), 0x07E0);
  EXPECT_EQ(at(119, 90), 0x07E0);
  EXPECT_EQ(at(120, 110), 0x07E0);
  EXPECT_EQ(at(80, 109), 0x07E0);
  EXPECT_EQ(at(100, 100), 0);
}

TEST_F(qx_eng3ddraw, marks_seen_through_a_camera) {
  qx_tmatrix m;
  qx_eng3d_matrixsetidentity(&m);
  const float f = qx_eng3d_getgenericfov();  // 2 / 480
  // A point 10 in front, 1 right: 1 / (10 f) = 24 pixels right of the centre (319, 239).
  qx_eng3d_drawpoint3d(0, 0, 0, &m, 1, 0, 10, 0xFFFF);
  qx_eng3d_drawpoint3d(0, 0, 0, &m, 1, 0, 0.5f, 0xFFFF);  // before the near plane: nothing
  auto set = present();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0], std::make_pair(343, 239));
  EXPECT_FLOAT_EQ(1 / (10 * f), 24.0f);

  // One end behind the camera still draws, that end projected as at z = 1.
  clear();
  qx_eng3d_drawline3d(0, 0, 0, &m, 0, 0, 10, 0.1f, 0, -5, 0x07E0);
  set = present();
  EXPECT_FALSE(set.empty());
  EXPECT_EQ(at(319, 239), 0x07E0);
  EXPECT_EQ(at(319 + 23, 239), 0x07E0) << "toward 0.1 / f = 24 pixels";
  clear();
  qx_eng3d_drawline3d(0, 0, 0, &m, 0, 0, -1, 1, 0, -5, 0x07E0);  // both behind
  qx_eng3d_drawsphere3d(0, 0, 0, &m, 0, 0, 40000, 100, 0xFFFF);  // beyond far z
  qx_eng3d_drawpoint3d(0, 0, 0, nullptr, 1, 0, 10, 0xFFFF);      // no matrix
  EXPECT_TRUE(present().empty());
  qx_eng3d_drawsphere3d(0, 0, 0, &m, 0, 0, 20, 5, 0xFFFF);  // radius 5 / (20 f) = 60
  set = present();
  EXPECT_EQ(at(319 + 60, 239), 0xFFFF);
  // A box: its sixteen lines make the outline of a cube seen face on.
  clear();
  qx_eng3d_drawbox3d(0, 0, 0, &m, 0, 0, 20, 1, 1, 1, 0xF800);
  present();
  // Corners at z 19 and 21, 1 off the axis: columns and rows truncated.
  const int32_t farleft = qx_ftoi(319 - 1 / (21 * f)), nearleft = qx_ftoi(319 - 1 / (19 * f));
  const int32_t neartop = qx_ftoi(239 - 1 / (19 * f));
  EXPECT_EQ(farleft, 307);
  EXPECT_EQ(at(farleft, 239), 0xF800) << "the far face's left edge";
  EXPECT_EQ(at(nearleft, 239), 0xF800) << "the near face's left edge";
  EXPECT_EQ(at(farleft + 1, 239), 0);
  EXPECT_EQ(at(319, neartop), 0xF800) << "the near face's top edge";
  EXPECT_EQ(at(319, 239), 0);
}

TEST_F(qx_eng3ddraw, text_of_font_two_and_the_overlay) {
  ASSERT_NE(qx_winbox_getfont(2), nullptr);
  const int32_t cellh = qx_winbox_getfontsizey(2);
  qx_eng3d_printfont2d(320, 240, "HI", 0xFFFF);
  auto set = present();
  ASSERT_FALSE(set.empty());
  for (auto [x, y] : set) {
    // Centred: the pen starts 4 pixels per character left and 6 up.
    EXPECT_GE(x, 312); EXPECT_GE(y, 234); EXPECT_LT(y, 234 + cellh);
    EXPECT_EQ(at(x, y) & ~0xF7DE, 0) << "scaled by the colour";
  }
  bool white = false;
  for (auto [x, y] : set) white |= at(x, y) == 0xF7DE;
  EXPECT_TRUE(white) << "a white font pixel becomes 0xF7DE";
  // Exactly the ink of the two cells: the sheet's clear pixels (white with
  // alpha 0) leave the screen as it was.
  const qx_twbfont* f = qx_winbox_getfont(2);
  std::vector<std::pair<int32_t, int32_t>> ink;
  for (int32_t k = 0, pen = 312; k < 2; pen += f->width[static_cast<unsigned char>("HI"[k])], ++k) {
    const int32_t cell = "HI"[k] - 32, perrow = f->bitmap->sizex / f->cellx;
    for (int32_t j = 0; j < f->celly; ++j)
      for (int32_t i = 0; i < f->cellx; ++i) {
        int32_t a = 0, r = 0, g = 0, b = 0;
        qx_bitmap_getpixel(f->bitmap, cell % perrow * f->cellx + i, cell / perrow * f->celly + j, &a, &r, &g, &b);
        if (a > 0) ink.emplace_back(pen + i, 234 + j);
      }
  }
  std::sort(ink.begin(), ink.end());
  ink.erase(std::unique(ink.begin(), ink.end()), ink.end());
  std::sort(set.begin(), set.end());
  EXPECT_EQ(set, ink);
  clear();
  qx_eng3d_printfont2d(320, 240, "HI", 0);
  EXPECT_TRUE(present().empty()) << "black scales every pixel to nothing";

  // Overlay lines one under the other: each within its 12 rows from 2 + 12 i,
  // starting 2 pixels from the left.
  qx_eng3d_state.printline = 0;
  const char* lines[3] = {"one", "two", "three"};
  for (int32_t i = 0; i < 3; ++i) {
    clear();
    qx_eng3d_print(lines[i], 0xFFFF);
    set = present();
    ASSERT_FALSE(set.empty()) << i;
    for (auto [x, y] : set) {
      EXPECT_GE(x, 2) << i;
      EXPECT_GE(y, 2 + 12 * i) << i;
      EXPECT_LT(y, 2 + 12 * i + cellh) << i;
    }
  }
  EXPECT_EQ(qx_eng3d_state.printline, 36);
}

TEST_F(qx_eng3ddraw, edge_walker_rows) {
  struct row {
    float va;
    int32_t ya;
    float vz;
    int32_t yz, stride, written;
    std::vector<std::pair<int32_t, float>> cells;  // index, value
  };
  const row rows[] = {
      {0, 10, 10, 14, 1, 4, {{10, 0}, {11, 2}, {12, 4}, {13, 6}, {14, -1}, {9, -1}}},
      {10, 14, 0, 10, 1, 4, {{10, 0}, {11, 2}, {12, 4}, {13, 6}, {14, -1}}},
      {3, 7, 9, 7, 1, 0, {{7, -1}}},
      {1, 0, 2, 3, 20, 3, {{0, 1}, {20, 1.25f}, {40, 1.5f}, {60, -1}, {1, -1}}},
  };
  for (const row& r : rows) {
    std::vector<float> table(100, -1);
    EXPECT_EQ(qx_eng3d_walkedge(r.va, r.ya, r.vz, r.yz, r.stride, table.data()), r.written);
    for (auto [i, v] : r.cells) EXPECT_EQ(table[i], v) << r.ya << "->" << r.yz << " cell " << i;
  }
  // Values by repeated single-float addition of one quotient.
  std::vector<float> table(64, -1);
  qx_eng3d_walkedge(0.1f, 0, 7.3f, 50, 1, table.data());
  float v = 0.1f, step = (7.3f - 0.1f) / 51.0f;
  for (int32_t k = 0; k < 50; ++k, v += step) ASSERT_EQ(table[k], v) << k;
}
