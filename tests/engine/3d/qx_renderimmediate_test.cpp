// The software immediate mode: the depth-tested line, the outline of line
// mode, the fan walk of the other shaders into the scanline table and the
// rows it keeps, and what the hooks never write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qx_render.h"
#include "qx_test_screen.h"

namespace {

constexpr float kimmsentinel = -12345.0f;

using immpixels = std::set<std::pair<int32_t, int32_t>>;

}  // namespace

// A 640 x 480 screen, the clip box given, and the part of the pipeline state
// the hooks read.
class qx_renderimmediate : public qx_test_screen {
 protected:
  qx_teng3d saved{};
  qx_trenderimmediate savedimmediate{};
  std::vector<float> scanlines;
  void SetUp() override {
    qx_test_screen::SetUp();
    setmode(640, 480, 16);
    saved = qx_eng3d_state;
    savedimmediate = qx_render_immediate;
    qx_render_immediate = {};
    attach(0, 639, 0, 479);
  }
  void TearDown() override {
    qx_render_freebuffers();
    qx_eng3d_state = saved;
    qx_render_immediate = savedimmediate;
    qx_test_screen::TearDown();
  }
  void attach(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    qx_teng3d& s = qx_eng3d_state;
    qx_eng3d_setclipping(x0, x1, y0, y1, 32767);
    s.flags = 0x1;
    s.backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
    s.linebytes = 1280;
    s.linepixels = 640;
    scanlines.assign(480 * QX_ENG3D_SCANLINESTRIDE, kimmsentinel);
    s.scanlines = scanlines.data();
    s.scanlinerows = 480;
    qx_render_allocbuffers();
    std::memset(qx_screen_getbuffer(), 0, 640 * 480 * 2);
  }
  static uint16_t* screen() { return static_cast<uint16_t*>(qx_screen_getbuffer()); }
  static uint32_t& depth(int32_t x, int32_t y) { return qx_render_getzbuffer()[y * 640 + x]; }
  // Every pixel that is not black.
  static immpixels lit() {
    immpixels p;
    for (int32_t i = 0; i < 640 * 480; ++i)
      if (screen()[i]) p.insert({i % 640, i / 640});
    return p;
  }
  static void face(int32_t shader, const std::vector<qx_trendervertex>& corners) {
    qx_render_setshader(nullptr, 200, shader, 1);
    qx_render_begin3d(static_cast<int32_t>(corners.size()));
    for (const qx_trendervertex& v : corners) qx_render_vertex3d(v.x, v.y, v.z, v.r, v.g, v.b, v.u, v.v);
    qx_render_end3d();
  }
  float column(int32_t row, int32_t c) const { return scanlines[row * QX_ENG3D_SCANLINESTRIDE + c]; }
};

TEST_F(qx_renderimmediate, lines_by_geometry) {
  struct row {
    const char* what;
    float x0, y0, x1, y1;
    immpixels want;
  };
  const row rows[] = {
      {"four across: n = 5, step 0.8, the end not drawn", 0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"one point", 7.5f, 9.9f, 7.5f, 9.9f, {{7, 9}}},
      {"upward, drawn from the lower y", 2, 4, 2, 0, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
      {"an end past the right edge lies on the last column", 639, 5, 2000, 5, {{639, 5}}},
      {"past the bottom: the last row is the end, not drawn", 5, 476, 5, 1000, {{5, 476}, {5, 477}, {5, 478}}},
      {"diagonal", 10, 10, 13, 13, {{10, 10}, {10, 10}, {11, 11}, {12, 12}}},
  };
  for (const row& r : rows) {
    attach(0, 639, 0, 479);
    qx_render_zline(r.x0, r.y0, 2.0f, r.x1, r.y1, 2.0f, 255, 255, 255);
    EXPECT_EQ(lit(), r.want) << r.what;
  }
  // Left of and above the clip box nothing is written; a number that is no
  // number draws nothing.
  attach(10, 99, 20, 79);
  qx_render_zline(4, 30, 2, 16, 30, 2, 255, 0, 0);
  qx_render_zline(50, 14, 2, 50, 24, 2, 255, 0, 0);
  qx_render_zline(std::nanf(""), 40, 2, 60, 40, 2, 255, 0, 0);
  qx_render_zline(60, 50, 2, 60, std::numeric_limits<float>::infinity(), 2, 255, 0, 0);
  immpixels want;
  for (int32_t x = 10; x < 16; ++x) want.insert({x, 30});
  for (int32_t y = 20; y < 24; ++y) want.insert({50, y});
  for (int32_t y = 50; y < 79; ++y) want.insert({60, y});  // infinity: ends on the bottom row
  EXPECT_EQ(lit(), want);
}

TEST_F(qx_renderimmediate, line_colour_and_depth) {
  // One RGB565 value without dither; depth 512 / z stepped from end to end,
  // the ends' depths travelling with them when the line is turned.
  qx_render_zline(0, 10, 4.0f, 0, 0, 2.0f, 0xFF, 0x84, 0x3F);
  EXPECT_EQ(screen()[0], 0xFC27);
  // n = 11 points at y = 10 k / 11: row 0 takes k = 0 (256) then k = 1.
  EXPECT_EQ(depth(0, 0), static_cast<uint32_t>(256.0 - 128.0 / 11.0)) << "the upper end, z 2";
  EXPECT_EQ(depth(0, 9), static_cast<uint32_t>(256.0 - 10 * 128.0 / 11.0));
  EXPECT_EQ(depth(0, 10), 0xFFFFFFFFu) << "the lower end is not drawn";
  // Equal depth passes, a nearer stored depth keeps the pixel, a cleared one
  // lets everything through.
  depth(5, 5) = 256, depth(6, 5) = 100, depth(7, 5) = 0xFFFFFFFF;
  qx_render_zline(5, 5, 2, 5, 5, 2, 0, 0xFF, 0);
  qx_render_zline(6, 5, 2, 6, 5, 2, 0, 0xFF, 0);
  qx_render_zline(7, 5, 2, 7, 5, 2, 0, 0xFF, 0);
  EXPECT_EQ(screen()[5 * 640 + 5], 0x07E0);
  EXPECT_EQ(screen()[5 * 640 + 6], 0);
  EXPECT_EQ(depth(6, 5), 100u);
  EXPECT_EQ(screen()[5 * 640 + 7], 0x07E0);
  EXPECT_EQ(depth(7, 5), 256u);
}

TEST_F(qx_renderimmediate, line_mode_draws_the_outline_in_the_colours_of_the_ends) {
  // A square: each side in the colour of the vertex it ends at, the closing
  // side in the colour of the first.
  face(1, {{100, 100, 2, 255, 0, 0, 0, 0},
           {200, 100, 2, 0, 255, 0, 0, 0},
           {200, 200, 2, 0, 0, 255, 0, 0},
           {100, 200, 2, 255, 255, 255, 0, 0}});
  const uint16_t red = 0xF800, green = 0x07E0, blue = 0x001F, white = 0xFFFF;
  EXPECT_EQ(screen()[100 * 640 + 150], green) << "first to second";
  EXPECT_EQ(screen()[150 * 640 + 200], blue) << "second to third";
  EXPECT_EQ(screen()[200 * 640 + 150], white) << "third to fourth";
  EXPECT_EQ(screen()[150 * 640 + 100], red) << "closing, fourth to first";
  EXPECT_EQ(screen()[100 * 640 + 100], red) << "the closing side passes at equal depth";
  // 100 pixels a side, the leftward one 101 (its last point, 100.99,
  // truncates onto its end), less the corner both the first and the
  // closing side cover.
  EXPECT_EQ(screen()[200 * 640 + 100], white);
  EXPECT_EQ(lit().size(), 400u);
  EXPECT_EQ(qx_render_immediate.count, 4) << "the end hook keeps the count";
  // Shader 0 ignores the vertices: neither kept nor counted.
  const qx_trenderimmediate before = qx_render_immediate;
  face(0, {{1, 1, 1, 9, 9, 9, 0, 0}, {5, 5, 1, 9, 9, 9, 0, 0}, {1, 9, 1, 9, 9, 9, 0, 0}});
  EXPECT_EQ(qx_render_immediate.count, 0) << "the begin hook resets it";
  EXPECT_EQ(std::memcmp(&qx_render_immediate.first, &before.first, sizeof before.first), 0);
  EXPECT_EQ(std::memcmp(&qx_render_immediate.previous, &before.previous, sizeof before.previous), 0);
  EXPECT_EQ(qx_render_immediate.alpha, 200);
  EXPECT_EQ(lit().size(), 400u);
}

TEST_F(qx_renderimmediate, triangles_are_walked_into_the_table_and_nothing_is_drawn) {
  // first (10, 10), previous (50, 30), new (10, 50): the edges first to
  // previous and previous to new go down (side 0), new to first up (side 1).
  auto v = [](float x, float y, float k) { return qx_trendervertex{x, y, k, k + 1, k + 2, k + 3, k + 4, k + 5}; };
  face(7, {v(10, 10, 100), v(50, 30, 200), v(10, 50, 300)});
  EXPECT_EQ(qx_render_immediate.rowmin, 10);
  EXPECT_EQ(qx_render_immediate.rowmax, 50);
  EXPECT_EQ(qx_render_immediate.count, 3);
  // Columns by attribute: x 0, z 2, r 6, g 8, b 10, u 12, v 14 (+1 side 1).
  const int32_t columns[] = {0, 2, 6, 8, 10, 12, 14};
  const float offsets[] = {0, 0, 1, 2, 3, 4, 5};
  for (int32_t a = 0; a < 7; ++a) {
    const int32_t c = columns[a];
    const float of = offsets[a];
    auto value = [&](float x, float k) { return a == 0 ? x : k + of; };
    EXPECT_EQ(column(10, c), value(10, 100)) << c;
    EXPECT_EQ(column(30, c), value(50, 200)) << c << ": the second edge starts at previous";
    EXPECT_EQ(column(10, c + 1), value(10, 100)) << c << ": side 1 walks from first to new";
    if (a != 0) {
      EXPECT_GT(column(49, c + 1), column(10, c + 1)) << c;
    }
  }
  for (int32_t y = 10; y < 29; ++y) EXPECT_LT(column(y, 0), column(y + 1, 0)) << y;
  for (int32_t y = 30; y < 49; ++y) EXPECT_GT(column(y, 0), column(y + 1, 0)) << y;
  for (int32_t y = 10; y < 50; ++y) EXPECT_EQ(column(y, 1), 10.0f) << "the left edge";
  // Rows outside the triangle and the columns it has no attribute for stay.
  for (int32_t c : {4, 5, 16, 17, 18, 19}) EXPECT_EQ(column(30, c), kimmsentinel) << c;
  EXPECT_EQ(column(9, 0), kimmsentinel);
  EXPECT_EQ(column(50, 0), kimmsentinel);
  EXPECT_TRUE(lit().empty()) << "no filler is called";
  EXPECT_EQ(depth(20, 20), 0xFFFFFFFFu);
}

TEST_F(qx_renderimmediate, fans_keep_the_last_triangle) {
  struct row {
    const char* what;
    std::vector<qx_trendervertex> corners;
    int32_t rowmin, rowmax;
  };
  auto v = [](float x, float y) { return qx_trendervertex{x, y, 1, 0, 0, 0, 0, 0}; };
  const row rows[] = {
      {"a pentagon: three triangles, the last (first, 4th, 5th)",
       {v(100, 100), v(140, 120), v(130, 160), v(90, 170), v(60, 130)},
       100,
       170},
      {"one row", {v(10, 40.2f), v(60, 40.7f), v(30, 40.9f)}, 40, 40},
      {"a row below the table: not walked", {v(10, 10), v(60, 20), v(30, 480)}, 0, 0},
      {"above it", {v(10, -1), v(60, 20), v(30, 30)}, 0, 0},
      {"not a number", {v(10, 10), v(60, std::nanf("")), v(30, 30)}, 0, 0},
      {"huge", {v(10, 10), v(60, 3e9f), v(30, 30)}, 0, 0},
  };
  for (const row& r : rows) {
    scanlines.assign(480 * QX_ENG3D_SCANLINESTRIDE, kimmsentinel);
    face(2, r.corners);
    EXPECT_EQ(qx_render_immediate.rowmin, r.rowmin) << r.what;
    EXPECT_EQ(qx_render_immediate.rowmax, r.rowmax) << r.what;
    EXPECT_EQ(qx_render_immediate.count, static_cast<int32_t>(r.corners.size())) << r.what;
    int32_t written = 0;
    for (float f : scanlines) written += f != kimmsentinel;
    if (r.rowmin == r.rowmax) {
      EXPECT_EQ(written, 0) << r.what;
    }
  }
  // The pentagon's last triangle (100,100) (90,170) (60,130): 70 rows.
  scanlines.assign(480 * QX_ENG3D_SCANLINESTRIDE, kimmsentinel);
  face(2, rows[0].corners);
  EXPECT_EQ(column(100, 0), 100.0f);
  EXPECT_EQ(column(130, 1), 60.0f) << "the edge from (60, 130) up to the first";
  EXPECT_EQ(column(120, 0) < 100.0f, true) << "the second triangle's (140, 120) was overwritten";
}
