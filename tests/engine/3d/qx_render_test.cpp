// The rasteriser's core: the shader table, the dispatch, the span clippers,
// the untextured fillers against the plain Python reference
// (tests/support/qx_render_reference.py) and against exact geometry, the
// frame hooks and the software textures.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_mem.h"
#include "qx_profile.h"
#include "qx_render.h"
#include "qx_rendertex.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_rendershapes.h"
#include "qx_test_winbox.h"

namespace {

// A face with its own points, linked in fan order.
struct renderface {
  std::vector<qx_teng3dpoint> points;
  qx_teng3dface face{};
  // Corners as (x, y, w, lit red, lit green, lit blue); the lit colour is
  // stored times 65536 w, as the pipeline does.
  renderface(const std::vector<std::array<float, 6>>& corners, uint8_t shader, std::array<uint8_t, 4> colour) {
    for (const auto& c : corners) {
      qx_teng3dpoint p{};
      p.x = c[0], p.y = c[1], p.w = c[2];
      p.r = c[3] * 65536.0f * c[2], p.g = c[4] * 65536.0f * c[2], p.b = c[5] * 65536.0f * c[2];
      points.push_back(p);
    }
    relink();
    face.channelcount = 1;
    for (int32_t i = 0; i < 4; ++i) face.shader[i] = shader, std::memcpy(face.colour[i], colour.data(), 4);
  }
  renderface(const renderface& o) : points(o.points), face(o.face) { relink(); }
  void relink() {
    for (size_t i = 0; i + 1 < points.size(); ++i) points[i].next = &points[i + 1];
    face.first = points.empty() ? nullptr : points.data();
    face.pointcount = static_cast<uint16_t>(points.size());
  }
};

uint32_t renderbits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

std::string renderhex(const void* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) s += digits[b[i] >> 4], s += digits[b[i] & 15];
  return s;
}

}  // namespace

// A 640 x 480 headless screen and the part of the pipeline state the
// rasteriser reads, set as the pipeline's install sets it.
class qx_render : public qx_test_winbox {
 protected:
  qx_teng3d saved{};
  std::vector<float> scanlines;
  void SetUp() override {
    qx_test_winbox::SetUp();
    saved = qx_eng3d_state;
    attach(0x0);
  }
  void TearDown() override {
    qx_render_freebuffers();
    qx_eng3d_state = saved;
    qx_test_winbox::TearDown();
  }
  // The state of an installed software pipeline with the flag word given.
  void attach(uint32_t flags) {
    qx_teng3d& s = qx_eng3d_state;
    qx_eng3d_setclipping(0, 639, 0, 479, 32767);
    s.flags = flags | 0x1;
    s.backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
    s.linebytes = 1280;
    s.linepixels = 640;
    scanlines.assign(640 * QX_ENG3D_SCANLINESTRIDE, 0.0f);
    s.scanlines = scanlines.data();
    s.scanlinerows = 640;
    qx_render_fillshadertable(flags, s.shadertable);
    qx_render_allocbuffers();
  }
  static uint16_t* screen() { return static_cast<uint16_t*>(qx_screen_getbuffer()); }
  static uint16_t pixel(int32_t x, int32_t y) { return screen()[y * 640 + x]; }
  static uint32_t depth(int32_t x, int32_t y) { return qx_render_getzbuffer()[y * 640 + x]; }
  static void clearscreen() { std::memset(screen(), 0, 640 * 480 * 2); }
  static int32_t drawn() {
    int32_t n = 0;
    for (int32_t i = 0; i < 640 * 480; ++i) n += screen()[i] != 0;
    return n;
  }
};

// ---- Shader table and dispatch ----

TEST_F(qx_render, shader_table_by_mode) {
  // For each mode, the untextured shader each slot draws as (-1: wire).
  struct mode {
    uint32_t flags;
    std::array<int32_t, 36> want;
  };
  const std::array<int32_t, 36> routed = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 4, 5, 6, 2,
                                          3, 7, 8, 9, 10, 11, 7, 8, 7, 8, 9, 10, 11, 7, 8, 9, 10, 11};
  std::array<int32_t, 36> wire;
  wire.fill(1);
  const mode modes[] = {{0x0, routed}, {0x10, routed}, {0x4, routed}, {0x6, routed}, {0x2, wire}, {0x40, wire}};
  const qx_trenderfiller own[] = {qx_render_fillnull,     qx_render_fillwire,    qx_render_fillflat,
                                  qx_render_fillflattrans, qx_render_fillflatadd, qx_render_fillflatsub,
                                  qx_render_fillflatmul,  qx_render_fillgour,    qx_render_fillgourtrans,
                                  qx_render_fillgouradd,  qx_render_fillgoursub, qx_render_fillgourmul};
  // With textures the textured slots hold the palettised entries, or the
  // RGB565 ones with 16-bit textures.
  const char* const textured[] = {"map",          "maptrans",     "mapadd",        "mapsub",       "mapmul",
                                  "mapbinary",    "mapalpha",     "gourmap",       "gourmaptrans", "gourmapadd",
                                  "gourmapsub",   "gourmapmul",   "gourmapbinary", "gourmapalpha", "envbumpmap",
                                  "envbumptrans", "envbumpadd",   "envbumpsub",    "envbumpmul",   "parallaxmap",
                                  "parallaxtrans", "parallaxadd", "parallaxsub",   "parallaxmul"};
  for (const mode& m : modes) {
    qx_trenderfiller table[36] = {};
    qx_render_fillshadertable(m.flags, table);
    for (int32_t i = 0; i < 36; ++i) {
      if (i >= 12 && (m.flags == 0x0 || m.flags == 0x10)) {
        const std::string name = std::string(textured[i - 12]) + (m.flags ? "16" : "");
        ASSERT_NE(qx_render_findentry(name.c_str()), nullptr) << name;
        EXPECT_EQ(table[i], qx_render_findentry(name.c_str())->fill) << "flags " << m.flags << " slot " << i;
        EXPECT_EQ(qx_render_findentry(name.c_str())->shader, i) << name;
        EXPECT_EQ(qx_render_getfiller(m.flags, i), table[i]);
        continue;
      }
      EXPECT_EQ(table[i], own[m.want[i]]) << "flags " << m.flags << " slot " << i;
      EXPECT_EQ(qx_render_getfiller(m.flags, i), table[i]);
    }
  }
  EXPECT_EQ(qx_render_getfiller(0, 36), nullptr);
  EXPECT_EQ(qx_render_getfiller(0, -1), nullptr);
}

TEST_F(qx_render, dispatch_drops_single_channel_extras_and_wild_shaders) {
  renderface f({{{10, 10, 0.5f, 0, 0, 0}, {30, 10, 0.5f, 0, 0, 0}, {10, 30, 0.5f, 0, 0, 0}}}, 2, {255, 255, 0, 0});
  f.face.channelcount = 2;
  f.face.shader[1] = 2;
  // The single-channel bit drops channel 1, whatever its shader.
  qx_eng3d_state.flags |= 0x8;
  qx_render_drawface(&f.face, 1);
  EXPECT_EQ(drawn(), 0);
  qx_eng3d_state.flags &= ~0x8u;
  // Shader numbers past the table draw nothing.
  for (uint8_t wild : {36, 40, 255}) {
    f.face.shader[0] = wild;
    qx_render_drawface(&f.face, 0);
    EXPECT_EQ(drawn(), 0) << int(wild);
  }
  f.face.shader[0] = 2;
  EXPECT_EQ(qx_render_drawface(nullptr, 0), 0);
  EXPECT_EQ(qx_render_drawface(&f.face, 4), 0);
  EXPECT_EQ(drawn(), 0);
  qx_render_drawface(&f.face, 0);
  EXPECT_GT(drawn(), 100);
  EXPECT_EQ(pixel(12, 12) >> 11, 31);
  // Without buffers nothing is drawn, by the dispatch or by a filler.
  clearscreen();
  qx_render_freebuffers();
  qx_render_drawface(&f.face, 0);
  for (int32_t i = 0; i < 12; ++i) qx_eng3d_state.shadertable[i](&f.face, 0);
  EXPECT_EQ(drawn(), 0);
  EXPECT_EQ(qx_render_zspanwrite(0, 1.0f, 10, 1.0f, 0), 0);
  qx_render_clearzbuffer();
}

TEST_F(qx_render, a_screen_mode_change_leaves_the_old_buffers_unused) {
  renderface f({{{10, 10, 0.5f, 0, 0, 0}, {30, 10, 0.5f, 0, 0, 0}, {10, 30, 0.5f, 0, 0, 0}}}, 2, {255, 255, 0, 0});
  ASSERT_EQ(qx_render_isready(), 1);
  setmode(800, 600, 16);
  EXPECT_EQ(qx_render_isready(), 0);
  for (int32_t i = 0; i < 12; ++i) qx_eng3d_state.shadertable[i](&f.face, 0);
  for (int32_t i = 0; i < 800 * 600; ++i) ASSERT_EQ(screen()[i], 0) << i;
}

// ---- Depth buffer and span clippers ----

TEST_F(qx_render, span_clipper_runs_and_depths) {
  uint32_t* z = qx_render_getzbuffer();
  ASSERT_NE(z, nullptr);
  for (int32_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(z[i], 0xFFFFFFFFu);
  // A flat span at depth 512 / w = 1024 over a row of alternating depths.
  for (int32_t x = 0; x < 10; ++x) z[x] = x % 2 ? 1023u : 1024u;
  EXPECT_EQ(qx_render_zspantest(0, 0.5f, 9, 0.5f, 0), 5);
  const qx_trenderspan* s = qx_render_getspanlist();
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s[i].start, 2 * i);
    EXPECT_EQ(s[i].end, 2 * i);
  }
  // Equal passes; one nearer stored value hides; a run reaching x1 ends there.
  for (int32_t x = 0; x < 10; ++x) z[x] = x < 3 ? 1023u : 1024u;
  EXPECT_EQ(qx_render_zspanwrite(0, 0.5f, 9, 0.5f, 0), 1);
  EXPECT_EQ(s[0].start, 3);
  EXPECT_EQ(s[0].end, 9);
  EXPECT_EQ(z[9], 1024u);
  // Unsigned: 0x80000000 is farther than 0x7FFFFFFF.
  z[640] = 0x7FFFFFFF;
  z[641] = 0x80000000u;
  const float w = 512.0f / 2147483648.0f;  // depth 0x80000000
  EXPECT_EQ(qx_render_zspanwrite(0, w, 1, w, 1), 1);
  EXPECT_EQ(s[0].start, 1);
  EXPECT_EQ(z[641], 0x80000000u);
  // x1 < x0: nothing, the span list and buffer untouched.
  const qx_trenderspan before = s[0];
  EXPECT_EQ(qx_render_zspanwrite(5, 1.0f, 4, 1.0f, 2), 0);
  EXPECT_EQ(s[0].start, before.start);
  EXPECT_EQ(z[2 * 640 + 4], 0xFFFFFFFFu);
  // The depth steps toward 512 / w1 over the pixel count: 512 .. 1024 over
  // 4 pixels gives 512, 640, 768, 896.
  EXPECT_EQ(qx_render_zspanwrite(0, 1.0f, 3, 0.5f, 3), 1);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(z[3 * 640 + x], 512u + 128u * x);
  // A w of 0 is an infinite depth, converted as the processor does: 0.
  EXPECT_EQ(qx_render_zspanwrite(0, 0.0f, 0, 0.0f, 4), 1);
  EXPECT_EQ(z[4 * 640], 0u);
  // Spans are cut at the clip box.
  qx_eng3d_setclipping(100, 199, 0, 9, 32767);
  EXPECT_EQ(qx_render_zspanwrite(-1000000, 1.0f, 1000000, 1.0f, 5), 1);
  EXPECT_EQ(s[0].start, 100);
  EXPECT_EQ(s[0].end, 199);
  EXPECT_EQ(qx_render_zspanwrite(0, 1.0f, 639, 1.0f, 10), 0) << "a row below the clip box";
  EXPECT_EQ(z[5 * 640 + 99], 0xFFFFFFFFu);
  qx_render_clearzbuffer();
  for (int32_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(z[i], 0xFFFFFFFFu);
}

TEST_F(qx_render, span_clippers_step_depth_as_the_plain_loop_does) {
  // The clippers against the plain loop: depth from 512 / w0 stepped by
  // repeated addition, the low 32 bits of its truncation tested against what
  // the row holds. Rows hold: the cleared value, the span's own depths (as an
  // opaque first channel leaves them), those with single pixels one nearer or
  // one farther, and random depths around the span's.
  struct outcome {
    std::vector<qx_trenderspan> runs;
    std::vector<uint32_t> row;
  };
  auto plain = [](int32_t x0, float w0, int32_t x1, float w1, std::vector<uint32_t> row, bool write) {
    outcome o;
    if (x1 < x0) return outcome{{}, row};
    double d = 512.0 / static_cast<double>(w0);
    const double step = (512.0 / static_cast<double>(w1) - d) / static_cast<double>(x1 - x0 + 1);
    bool open = false;
    for (int32_t x = x0; x <= x1; ++x, d += step) {
      const auto depth = static_cast<uint32_t>(qx_dtoi64(d));
      if (row[static_cast<size_t>(x)] >= depth) {
        if (write) row[static_cast<size_t>(x)] = depth;
        if (!open) o.runs.push_back({x, x}), open = true;
        o.runs.back().end = x;
      } else {
        open = false;
      }
    }
    o.row = row;
    return o;
  };
  std::mt19937 rng(4711);
  std::uniform_real_distribution<float> near(0.001f, 2.0f);
  // Pairs of w: equal (a flat depth), slanted either way, depths beyond 2^32
  // (the kept bits wrap), across it, negative, zero and not a number.
  std::vector<std::pair<float, float>> ws = {{0.5f, 0.5f},        {0.5f, 0.25f},     {0.25f, 0.5f},
                                             {1e-7f, 1e-7f},      {1e-7f, 2e-7f},    {1.3e-7f, 0.5f},
                                             {-0.5f, -0.25f},     {0.5f, -0.5f},     {0.0f, 0.5f},
                                             {std::nanf(""), 0.5f}, {0.002f, 0.0021f}, {1.0f, 1.0f}};
  for (int32_t i = 0; i < 60; ++i) ws.push_back({near(rng), near(rng)});
  uint32_t* z = qx_render_getzbuffer();
  const qx_trenderspan* list = qx_render_getspanlist();
  for (const auto& [w0, w1] : ws)
    for (auto [x0, x1] : {std::pair{0, 0}, {3, 4}, {5, 21}, {17, 600}, {0, 639}})
      for (int32_t fill = 0; fill < 5; ++fill)
        for (bool write : {false, true}) {
          std::vector<uint32_t> row(640, 0xFFFFFFFFu);
          const std::vector<uint32_t> own = plain(x0, w0, x1, w1, row, true).row;
          if (fill >= 1) row = own;
          const size_t at = static_cast<size_t>(x0 + static_cast<int32_t>(rng() % static_cast<uint32_t>(x1 - x0 + 1)));
          if (fill == 2) row[at] -= 1;
          if (fill == 3) row[at] += 1;
          if (fill == 4)
            for (int32_t x = x0; x <= x1; ++x)
              row[static_cast<size_t>(x)] = own[static_cast<size_t>(x)] + static_cast<uint32_t>(rng() % 5) - 2;
          const outcome want = plain(x0, w0, x1, w1, row, write);
          std::memcpy(z + 7 * 640, row.data(), 640 * 4);
          const int32_t n = write ? qx_render_zspanwrite(x0, w0, x1, w1, 7) : qx_render_zspantest(x0, w0, x1, w1, 7);
          const std::string label = "w " + std::to_string(w0) + " .. " + std::to_string(w1) + " x " +
                                    std::to_string(x0) + " .. " + std::to_string(x1) + " fill " + std::to_string(fill) +
                                    (write ? " write" : " test");
          ASSERT_EQ(n, static_cast<int32_t>(want.runs.size())) << label;
          for (int32_t r = 0; r < n; ++r) {
            ASSERT_EQ(list[r].start, want.runs[static_cast<size_t>(r)].start) << label;
            ASSERT_EQ(list[r].end, want.runs[static_cast<size_t>(r)].end) << label;
          }
          ASSERT_EQ(std::vector<uint32_t>(z + 7 * 640, z + 8 * 640), want.row) << label;
        }
}

TEST_F(qx_render, flatadd_adds_each_channel_with_its_dither) {
  // Tall quads over random pixels, from even and odd columns and of widths
  // around eight pixels, against the formula: each channel dst + s + D,
  // clamped and packed. In rows 1 to 5 the fan's diagonal stays within the
  // first column, so each row is one run from the left edge.
  struct row {
    std::array<uint8_t, 3> colour;
  };
  const row rows[] = {{{0, 0, 0}},   {{255, 255, 255}}, {{7, 3, 7}},     {{8, 4, 8}},
                      {{1, 254, 128}}, {{200, 100, 30}}, {{248, 252, 248}}, {{30, 61, 249}}};
  std::mt19937 rng(99);
  for (const row& c : rows)
    for (int32_t x0 : {4, 5, 6, 7})
      for (int32_t width : {1, 3, 7, 8, 9, 16, 23, 100}) {
        for (int32_t i = 0; i < 640 * 8; ++i) screen()[i] = static_cast<uint16_t>(rng());
        const std::vector<uint16_t> before(screen(), screen() + 640 * 8);
        const int32_t x1 = x0 + width;
        renderface f({{{static_cast<float>(x0), 1, 0.5f, 0, 0, 0}, {static_cast<float>(x1), 1, 0.5f, 0, 0, 0},
                       {static_cast<float>(x1), 479, 0.5f, 0, 0, 0}, {static_cast<float>(x0), 479, 0.5f, 0, 0, 0}}},
                     4, {0, c.colour[0], c.colour[1], c.colour[2]});
        qx_render_fillflatadd(&f.face, 0);
        for (int32_t y = 0; y < 6; ++y)
          for (int32_t x = 0; x < 640; ++x) {
            const uint32_t p = before[static_cast<size_t>(y * 640 + x)];
            uint16_t want = static_cast<uint16_t>(p);
            if (y >= 1 && y < 6 && x >= x0 && x < x1) {
              const int32_t column = ((2 * x0) + (x - x0)) & 3;
              const int32_t d0 = qx_render_colordither[0][y & 3][column], d1 = qx_render_colordither[1][y & 3][column];
              const int32_t r = std::min<int32_t>(static_cast<int32_t>((p >> 8) & 0xF8) + c.colour[0] + d0, 255);
              const int32_t g = std::min<int32_t>(static_cast<int32_t>((p >> 3) & 0xFC) + c.colour[1] + d1, 255);
              const int32_t b = std::min<int32_t>(static_cast<int32_t>((p << 3) & 0xF8) + c.colour[2] + d0, 255);
              want = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
            }
            ASSERT_EQ(pixel(x, y), want) << "colour " << int(c.colour[0]) << "," << int(c.colour[1]) << ","
                                         << int(c.colour[2]) << " from " << x0 << " width " << width << " at " << x
                                         << "," << y;
          }
      }
}

TEST(qx_render_dtoi64, conversions) {
  struct row {
    double d;
    int64_t want;
  };
  const row rows[] = {{0.0, 0},
                      {1.9, 1},
                      {-1.9, -1},
                      {4294967295.5, 4294967295LL},
                      {9223372036854774784.0, 9223372036854774784LL},
                      {9223372036854775808.0, INT64_MIN},
                      {-9223372036854775808.0, INT64_MIN},
                      {-9223372036854777856.0, INT64_MIN},
                      {HUGE_VAL, INT64_MIN},
                      {-HUGE_VAL, INT64_MIN},
                      {std::nan(""), INT64_MIN}};
  for (const row& r : rows) EXPECT_EQ(qx_dtoi64(r.d), r.want) << r.d;
}

// ---- The untextured fillers against the reference ----

namespace {

constexpr int32_t krenderclipx0 = qx_test_shapeclipx0, krenderclipy0 = qx_test_shapeclipy0,
                  krenderclipx1 = qx_test_shapeclipx1, krenderclipy1 = qx_test_shapeclipy1;

const char* const krenderfillernames[] = {"null", "wire",  "flat",    "flattrans", "flatadd", "flatsub",
                                    "flatmul", "gour", "gourtrans", "gouradd", "goursub", "gourmul"};

}  // namespace

TEST_F(qx_render, untextured_fillers_match_the_reference) {
  const int32_t w = krenderclipx1 - krenderclipx0 + 1, h = krenderclipy1 - krenderclipy0 + 1;
  qx_eng3d_setclipping(krenderclipx0, krenderclipx1, krenderclipy0, krenderclipy1, 32767);
  std::mt19937 rng(52);
  uint16_t* colour = screen();
  uint32_t* z = qx_render_getzbuffer();
  std::string input;
  std::vector<std::string> labels, got;
  // Outside the clip box: a pattern no filler may touch.
  for (int32_t i = 0; i < 640 * 480; ++i) colour[i] = static_cast<uint16_t>(i * 7), z[i] = 100;
  const std::vector<uint16_t> outsidecolour(colour, colour + 640 * 480);
  const std::vector<qx_test_rendershape> shapes = qx_test_rendershapes();
  auto run = [&](const std::string& label, std::vector<renderface>& faces, bool noisy,
                 const std::vector<std::tuple<int32_t, int32_t, int32_t>>& calls) {
    for (int32_t y = krenderclipy0; y <= krenderclipy1; ++y)
      for (int32_t x = krenderclipx0; x <= krenderclipx1; ++x) {
        colour[y * 640 + x] = noisy ? static_cast<uint16_t>(rng()) : 0;
        z[y * 640 + x] = noisy ? 400 + rng() % 30000 : 0xFFFFFFFFu;
      }
    auto region = [&] {
      std::vector<uint16_t> c;
      std::vector<uint32_t> d;
      for (int32_t y = krenderclipy0; y <= krenderclipy1; ++y)
        for (int32_t x = krenderclipx0; x <= krenderclipx1; ++x) c.push_back(colour[y * 640 + x]), d.push_back(z[y * 640 + x]);
      return renderhex(c.data(), c.size() * 2) + " " + renderhex(d.data(), d.size() * 4);
    };
    const std::string before = region();
    std::ostringstream c;
    c << "{\"clip\":[" << krenderclipx0 << "," << krenderclipy0 << "," << krenderclipx1 << "," << krenderclipy1 << "],\"colour\":\""
      << before.substr(0, before.find(' ')) << "\",\"depth\":\"" << before.substr(before.find(' ') + 1)
      << "\",\"faces\":[";
    for (size_t i = 0; i < faces.size(); ++i) {
      const qx_teng3dface& f = faces[i].face;
      c << (i ? "," : "") << "{\"shader\":[" << int(f.shader[0]) << "," << int(f.shader[1]) << "," << int(f.shader[2])
        << "," << int(f.shader[3]) << "],\"colour\":[";
      for (int32_t k = 0; k < 4; ++k)
        c << (k ? "," : "") << "[" << int(f.colour[k][0]) << "," << int(f.colour[k][1]) << "," << int(f.colour[k][2])
          << "," << int(f.colour[k][3]) << "]";
      c << "],\"points\":[";
      for (size_t p = 0; p < faces[i].points.size(); ++p) {
        const qx_teng3dpoint& q = faces[i].points[p];
        c << (p ? "," : "") << "[" << renderbits(q.x) << "," << renderbits(q.y) << "," << renderbits(q.w) << ","
          << renderbits(q.r) << "," << renderbits(q.g) << "," << renderbits(q.b) << "]";
      }
      c << "]}";
    }
    c << "],\"calls\":[";
    for (size_t i = 0; i < calls.size(); ++i) {
      auto [face, filler, channel] = calls[i];
      c << (i ? "," : "") << "[" << face << ",\"" << krenderfillernames[filler] << "\"," << channel << "]";
      qx_render_getfiller(0, filler)(&faces[static_cast<size_t>(face)].face, channel);
    }
    c << "]}\n";
    input += c.str();
    labels.push_back(label);
    got.push_back(region());
  };
  for (const qx_test_rendershape& shape : shapes)
    for (int32_t filler = 0; filler < 12; ++filler)
      for (bool noisy : {false, true}) {
        const bool trans = filler == 3 || filler == 8;
        const std::vector<int32_t> alphas = trans ? std::vector<int32_t>{0, 1, 128, 254, 255}
                                                  : std::vector<int32_t>{static_cast<int32_t>(1 + 127 * (rng() % 3))};
        for (int32_t alpha : alphas) {
          std::array<uint8_t, 4> col = {static_cast<uint8_t>(alpha), static_cast<uint8_t>(rng()),
                                        static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
          if (rng() % 4 == 0) col[1] = col[2] = col[3] = 255;
          std::vector<renderface> faces{renderface(shape.corners, static_cast<uint8_t>(filler), col)};
          run(std::string(shape.name) + " " + krenderfillernames[filler] + (noisy ? " noisy" : " cleared") + " alpha " +
                  std::to_string(alpha),
              faces, noisy, {{0, filler, 0}});
        }
      }
  // Channels of one face: blends over an opaque first channel cover exactly
  // its pixels; the wire draws channel 0 only.
  for (const qx_test_rendershape& shape : shapes)
    for (auto [first, second] : {std::pair{2, 3}, {2, 4}, {7, 8}, {7, 11}, {2, 1}}) {
      std::vector<renderface> faces{renderface(shape.corners, 2, {128, 200, 100, 50})};
      std::memcpy(faces[0].face.colour[1], std::array<uint8_t, 4>{128, 20, 220, 120}.data(), 4);
      run(std::string(shape.name) + " channels " + krenderfillernames[first] + " then " + krenderfillernames[second], faces, true,
          {{0, first, 0}, {0, second, 1}});
    }
  // Two faces meeting along an edge.
  std::vector<renderface> pair{renderface(shapes[4].corners, 2, {255, 90, 90, 90}),
                               renderface({{{111.5f, 41.2f, 0.9f, 0, 0, 0}, {128.2f, 78.6f, 0.2f, 0, 0, 0},
                                            {97.0f, 60.0f, 0.5f, 0, 0, 0}}},
                                          2, {255, 200, 10, 10})};
  run("two faces along an edge", pair, false, {{0, 2, 0}, {1, 7, 0}, {1, 1, 0}});

  for (int32_t i = 0; i < 640 * 480; ++i) {
    const int32_t x = i % 640, y = i / 640;
    if (x >= krenderclipx0 && x <= krenderclipx1 && y >= krenderclipy0 && y <= krenderclipy1) continue;
    ASSERT_EQ(colour[i], outsidecolour[static_cast<size_t>(i)]) << "outside the clip box at " << x << "," << y;
    ASSERT_EQ(z[i], 100u) << "outside the clip box at " << x << "," << y;
  }
  bool ok = false;
  const std::string out = qx_test_renderreference(input, &ok);
  ASSERT_TRUE(ok) << out;
  std::istringstream lines(out);
  std::string want;
  size_t i = 0, bad = 0;
  for (; std::getline(lines, want) && i < got.size(); ++i)
    if (want != got[i] && ++bad <= 5) {
      // The first differing pixel, as colour or depth.
      const size_t cut = want.find(' ');
      size_t at = 0;
      while (at < want.size() && at < got[i].size() && want[at] == got[i][at]) ++at;
      const bool isdepth = at > cut;
      const size_t index = isdepth ? (at - cut - 1) / 8 : at / 4;
      ADD_FAILURE() << labels[i] << ": " << (isdepth ? "depth" : "colour") << " differs at x "
                    << krenderclipx0 + static_cast<int32_t>(index % w) << " y " << krenderclipy0 + static_cast<int32_t>(index / w)
                    << " (" << w << " x " << h << " box)";
    }
  EXPECT_EQ(i, got.size()) << "the reference answered fewer cases";
  EXPECT_EQ(bad, 0u) << "cases unlike the reference, of " << got.size();
}

// ---- Properties that do not depend on the arithmetic ----

namespace {

// The signed distance of (px, py) inside a convex polygon of corners
// x0, y0, x1, y1, ...: the smallest distance to its edges, negative outside.
double renderinside(const std::vector<double>& t, double px, double py) {
  const size_t n = t.size() / 2;
  double area = 0;
  for (size_t e = 0; e < n; ++e) area += t[2 * e] * t[(2 * e + 3) % (2 * n)] - t[(2 * e + 2) % (2 * n)] * t[2 * e + 1];
  double best = 1e30;
  for (size_t e = 0; e < n; ++e) {
    const double ax = t[2 * e], ay = t[2 * e + 1], bx = t[(2 * e + 2) % (2 * n)], by = t[(2 * e + 3) % (2 * n)];
    const double len = std::hypot(bx - ax, by - ay);
    double d = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / len;
    if (area < 0) d = -d;
    best = std::min(best, d);
  }
  return best;
}

}  // namespace

TEST_F(qx_render, random_triangles_cover_their_geometry_within_a_pixel) {
  std::mt19937 rng(5252);
  std::uniform_real_distribution<float> px(2.0f, 300.0f), py(2.0f, 200.0f);
  for (int32_t n = 0; n < 60; ++n) {
    clearscreen();
    qx_render_clearzbuffer();
    std::vector<double> t(6);
    std::vector<std::array<float, 6>> corners;
    for (int32_t k = 0; k < 3; ++k) {
      const float x = px(rng), y = py(rng);
      t[2 * k] = x, t[2 * k + 1] = y;
      corners.push_back({x, y, 0.5f, 0, 0, 0});
    }
    renderface f(corners, 2, {255, 255, 255, 255});
    qx_render_fillflat(&f.face, 0);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 210; ++y)
      for (int32_t x = 0; x < 310; ++x) {
        // Pixel (x, y) is the unit square from (x, y); its centre is half a
        // pixel in. Within one pixel of the edges either answer is right.
        const double d = renderinside(t, x + 0.5, y + 0.5);
        const bool on = pixel(x, y) != 0;
        if ((d > 1.5 && !on) || (d < -1.5 && on)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "triangle " << n << ": " << t[0] << "," << t[1] << " " << t[2] << "," << t[3] << " "
                        << t[4] << "," << t[5];
  }
}

TEST_F(qx_render, a_fan_draws_each_pixel_once_without_holes_along_its_shared_edges) {
  // flatadd of red 8 over black: each visit adds 8 to red (the dither stays
  // below one step), so red counts the visits; green and blue stay 0.
  std::mt19937 rng(77);
  for (int32_t n = 0; n < 20; ++n) {
    clearscreen();
    qx_render_clearzbuffer();
    // A convex polygon: corners on a circle at increasing angles.
    const double cx = 200, cy = 150, pi = 3.14159265358979;
    std::vector<std::array<float, 6>> corners;
    std::vector<double> outline;
    const int32_t count = 4 + static_cast<int32_t>(rng() % 5);
    for (int32_t k = 0; k < count; ++k) {
      const double a = 2 * pi * (k + 0.2 + 0.6 * (rng() % 1000) / 1000.0) / count;
      corners.push_back({static_cast<float>(cx + std::cos(a) * 110), static_cast<float>(cy + std::sin(a) * 110), 0.5f,
                         0, 0, 0});
      outline.push_back(corners.back()[0]), outline.push_back(corners.back()[1]);
    }
    renderface f(corners, 4, {0, 8, 0, 0});
    qx_render_fillflatadd(&f.face, 0);
    int32_t twice = 0, holes = 0;
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 400; ++x) {
        const uint16_t p = pixel(x, y);
        if ((p & 0x7FF) != 0 || p > (1 << 11)) ++twice;
        // Inside the outline by more than a pixel, across the fan's inner
        // edges too, every pixel is drawn.
        if (!p && renderinside(outline, x + 0.5, y + 0.5) > 1.5) ++holes;
      }
    EXPECT_EQ(twice, 0) << "fan " << n;
    EXPECT_EQ(holes, 0) << "fan " << n;
  }
}

TEST_F(qx_render, the_dither_keeps_the_mean_of_flat_areas) {
  // Over whole 4 x 4 tiles the dither adds 0..7 to red and blue evenly and
  // 0..2 to green, so truncation to 5 and 6 bits keeps the mean colour
  // (green within one step of its dither's spread).
  for (const std::array<int32_t, 3> c : {std::array<int32_t, 3>{100, 100, 100}, {3, 1, 250}, {37, 129, 202},
                                         {247, 61, 7}, {128, 255, 0}}) {
    clearscreen();
    qx_render_clearzbuffer();
    renderface f({{{16, 16, 0.5f, 0, 0, 0}, {144, 16, 0.5f, 0, 0, 0}, {144, 80, 0.5f, 0, 0, 0},
                   {16, 80, 0.5f, 0, 0, 0}}},
                 2, {255, static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])});
    qx_render_fillflat(&f.face, 0);
    double sum[3] = {0, 0, 0};
    int32_t n = 0;
    for (int32_t y = 16; y < 80; ++y)
      for (int32_t x = 16; x < 144; ++x, ++n) {
        const uint16_t p = pixel(x, y);
        sum[0] += (p >> 8) & 0xF8, sum[1] += (p >> 3) & 0xFC, sum[2] += (p << 3) & 0xF8;
      }
    ASSERT_EQ(n, 128 * 64);
    EXPECT_NEAR(sum[0] / n, std::min(c[0], 248), 0.01) << c[0];
    EXPECT_NEAR(sum[1] / n, std::min(c[1], 252), 1.01) << c[1];
    EXPECT_NEAR(sum[2] / n, std::min(c[2], 248), 0.01) << c[2];
  }
}

// ---- Filler cases of their own ----

TEST_F(qx_render, blend_edges_and_the_wire_outline) {
  const std::vector<std::array<float, 6>> square = {
      {10, 10, 0.5f, 0, 0, 0}, {40, 10, 0.5f, 0, 0, 0}, {40, 40, 0.5f, 0, 0, 0}, {10, 40, 0.5f, 0, 0, 0}};
  // Over random pixels: add of white gives white, sub of white black, mul of
  // 128 the destination plus the dither.
  std::mt19937 rng(9);
  for (int32_t i = 0; i < 640 * 480; ++i) screen()[i] = static_cast<uint16_t>(rng());
  const std::vector<uint16_t> noise(screen(), screen() + 640 * 480);
  renderface white(square, 4, {0, 255, 255, 255});
  qx_render_fillflatadd(&white.face, 0);
  qx_render_fillflatsub(&white.face, 0);
  EXPECT_EQ(pixel(20, 20), 0x0000);
  for (int32_t i = 0; i < 640 * 480; ++i) screen()[i] = noise[static_cast<size_t>(i)];
  qx_render_fillflatadd(&white.face, 0);
  for (int32_t y = 10; y < 40; ++y)
    for (int32_t x = 10; x < 40; ++x) ASSERT_EQ(pixel(x, y), 0xFFFF) << x << "," << y;
  EXPECT_EQ(pixel(40, 20), noise[20 * 640 + 40]) << "the right column is not drawn";
  EXPECT_EQ(pixel(20, 40), noise[40 * 640 + 20]) << "nor the last row";
  renderface sub(square, 5, {0, 255, 255, 255});
  qx_render_fillflatsub(&sub.face, 0);
  for (int32_t y = 10; y < 40; ++y)
    for (int32_t x = 10; x < 40; ++x) ASSERT_EQ(pixel(x, y), 0x0000) << x << "," << y;
  for (int32_t i = 0; i < 640 * 480; ++i) screen()[i] = noise[static_cast<size_t>(i)];
  renderface half(square, 6, {0, 128, 128, 128});
  qx_render_fillflatmul(&half.face, 0);
  for (int32_t y = 10; y < 40; ++y)
    for (int32_t x = 10; x < 40; ++x) {
      const uint32_t p = noise[static_cast<size_t>(y * 640 + x)], q = pixel(x, y);
      ASSERT_GE((q >> 11), (p >> 11));
      ASSERT_LE((q >> 11), (p >> 11) + 1);
    }
  // Trans: alpha 0 touches nothing, 255 draws as flat and writes depth.
  clearscreen();
  qx_render_clearzbuffer();
  renderface none(square, 3, {0, 255, 0, 0});
  qx_render_fillflattrans(&none.face, 0);
  qx_render_fillgourtrans(&none.face, 0);
  EXPECT_EQ(drawn(), 0);
  EXPECT_EQ(depth(20, 20), 0xFFFFFFFFu);
  renderface full(square, 3, {255, 255, 0, 0});
  qx_render_fillflattrans(&full.face, 0);
  EXPECT_EQ(pixel(20, 20), 0xF800);
  EXPECT_EQ(depth(20, 20), 1024u);

  // The wire from (0, 0) to (10, 3): 11 steps, the last pixel (9, 2).
  clearscreen();
  qx_render_clearzbuffer();
  renderface line({{{0, 0, 1.0f, 0, 0, 0}, {10, 3, 1.0f, 0, 0, 0}}}, 1, {0, 255, 255, 255});
  qx_render_fillwire(&line.face, 0);
  EXPECT_EQ(pixel(0, 0), 0xFFFF);
  EXPECT_EQ(pixel(9, 2), 0xFFFF);
  EXPECT_EQ(pixel(10, 3), 0);
  EXPECT_EQ(depth(0, 0), 512u);
  // Channel 2 draws nothing, also with the single-channel bit clear.
  clearscreen();
  qx_render_fillwire(&line.face, 2);
  EXPECT_EQ(drawn(), 0);
  // The lowest corner of a face is never drawn; an end on the clip box's far
  // edges is moved onto it.
  qx_eng3d_setclipping(0, 99, 0, 99, 32767);
  renderface tri({{{20, 20, 1.0f, 0, 0, 0}, {100, 20, 1.0f, 0, 0, 0}, {60, 100, 1.0f, 0, 0, 0}}}, 1,
                 {0, 255, 255, 255});
  qx_render_clearzbuffer();
  qx_render_fillwire(&tri.face, 0);
  EXPECT_EQ(pixel(99, 20), 0xFFFF);
  EXPECT_EQ(pixel(100, 20), 0);
  EXPECT_EQ(pixel(60, 99), 0) << "the lowest corner, (60, 100) moved to (60, 99), is an end of both its edges";
  for (int32_t y = 0; y < 480; ++y) EXPECT_EQ(pixel(100, y), 0);
  for (int32_t x = 0; x < 640; ++x) EXPECT_EQ(pixel(x, 100), 0);
}

// ---- Frame hooks ----

TEST_F(qx_render, clear_hook_paints_the_clip_box) {
  struct row {
    int32_t r, g, b;
    uint16_t want;
  };
  const row rows[] = {{0, 0, 0, 0x0000}, {255, 255, 255, 0xFFFF}, {255, 255, 254, 0xFFFF}, {8, 4, 8, 0x0821},
                      {0x12, 0x34, 0x56, 0x11AA}};
  // A narrow box, one pixel at an odd column, a box from an odd column, and
  // one as wide as the screen (its rows one block).
  for (auto [x0, x1] : {std::pair{10, 19}, {7, 7}, {1, 638}, {0, 639}})
    for (const row& c : rows) {
      qx_eng3d_setclipping(x0, x1, 5, 7, 32767);
      for (int32_t i = 0; i < 640 * 480; ++i) screen()[i] = 0x1234;
      qx_eng3d_state.backgroundcolor[0] = c.r, qx_eng3d_state.backgroundcolor[1] = c.g;
      qx_eng3d_state.backgroundcolor[2] = c.b;
      qx_render_clearscreen();
      int32_t inside = 0;
      for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
          const bool in = x >= x0 && x <= x1 && y >= 5 && y <= 7;
          ASSERT_EQ(pixel(x, y), in ? c.want : 0x1234) << x << "," << y;
          inside += in;
        }
      EXPECT_EQ(inside, 3 * (x1 - x0 + 1));
    }
  // An empty clip box paints nothing.
  qx_eng3d_setclipping(10, 5, 5, 7, 32767);
  for (int32_t i = 0; i < 640 * 480; ++i) screen()[i] = 0x1234;
  qx_render_clearscreen();
  for (int32_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(screen()[i], 0x1234);
}

TEST_F(qx_render, flush_presents_with_the_overlay_only_in_debug_mode) {
  qx_profile_install();
  // The overlay print is the pipeline's install's to set; this fixture
  // attaches the renderer without one.
  qx_profile_setoverlay(qx_eng3d_print);
  for (int32_t mode : {0, 1}) {
    qx_sys_setdebugmode(mode);
    qx_eng3d_state.printline = 0;
    clearscreen();
    qx_render_flush();
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    int32_t lit = 0;
    for (int32_t y = 0; y < 480; ++y) {
      const auto* line = reinterpret_cast<const uint16_t*>(s->pixels + static_cast<size_t>(y) * s->pitch);
      for (int32_t x = 0; x < 640; ++x) lit += line[x] != 0;
    }
    if (mode == 0) {
      EXPECT_EQ(lit, 0);
    }
    else EXPECT_GT(lit, 0) << "the profiler's lines";
  }
  qx_sys_setdebugmode(1);
  qx_profile_uninstall();
}

// ---- Software textures ----

TEST_F(qx_render, textures_by_mode_and_their_release) {
  auto slots = [](int32_t n) {
    std::vector<qx_tmaterial3d> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      // Slot 1 carries alpha (32 bits), the others do not (24 bits).
      qx_tbitmap* b = qx_bitmap_create("tex", 64, 32, i == 1 ? 32 : 24);
      for (int32_t p = 0; p < b->size; ++p) b->picture[p] = static_cast<uint8_t>(p * 13);
      v[static_cast<size_t>(i)].bitmap = b;
    }
    return v;
  };
  auto freeslots = [](std::vector<qx_tmaterial3d>& v) {
    for (qx_tmaterial3d& m : v) qx_bitmap_free(m.bitmap);
  };
  struct mode {
    uint32_t flags;
    int32_t format0, format1, size;  // -1: no texture
  };
  const mode modes[] = {{0x0, 0, 0, 256}, {0x10, 3, 4, 512}, {0x2, -1, -1, 0}, {0x4, -1, -1, 0}, {0x30, 3, 4, 512}};
  for (const mode& m : modes) {
    qx_eng3d_state.flags = m.flags;
    std::vector<qx_tmaterial3d> v = slots(3);
    v[2].handle3d = reinterpret_cast<void*>(0x1);  // whatever it held before
    qx_render_loadmaterials(3, v.data());
    for (int32_t i = 0; i < 3; ++i) {
      auto* t = static_cast<qx_trendertexture*>(v[static_cast<size_t>(i)].handle3d);
      if (m.format0 < 0) {
        EXPECT_EQ(t, nullptr) << m.flags;
        continue;
      }
      ASSERT_NE(t, nullptr) << m.flags;
      EXPECT_EQ(t->format, i == 1 ? m.format1 : m.format0) << m.flags << " slot " << i;
      EXPECT_EQ(t->bitmap->sizex, m.size);
      EXPECT_EQ(t->bitmap->sizey, m.size);
      EXPECT_EQ(t->bitmap->bitpixel, m.format0 == 0 ? 8 : 16);
      EXPECT_EQ(v[static_cast<size_t>(i)].bitmap->sizex, (m.flags & 0x20) ? 1 : 64) << "the source cut to 1 x 1";
    }
    qx_render_unloadmaterials(3, v.data());
    for (const qx_tmaterial3d& s : v) EXPECT_EQ(s.handle3d, nullptr);
    qx_render_unloadmaterials(3, v.data());  // a second release does nothing
    freeslots(v);
  }
  // A slot without a bitmap keeps no texture; a list loaded in wireframe
  // mode and released after the mode changed frees nothing; nulls pass.
  qx_eng3d_state.flags = 0x0;
  std::vector<qx_tmaterial3d> v = slots(2);
  qx_bitmap_free(v[0].bitmap);
  v[0].bitmap = nullptr;
  qx_render_loadmaterials(2, v.data());
  EXPECT_EQ(v[0].handle3d, nullptr);
  EXPECT_NE(v[1].handle3d, nullptr);
  qx_render_unloadmaterials(2, v.data());
  EXPECT_EQ(v[1].handle3d, nullptr);
  qx_eng3d_state.flags = 0x2;
  qx_render_loadmaterials(2, v.data());
  qx_eng3d_state.flags = 0x10;
  qx_render_unloadmaterials(2, v.data());
  qx_render_loadmaterials(0, nullptr);
  qx_render_unloadmaterials(5, nullptr);
  freeslots(v);
}

// ---- Module ----

TEST_F(qx_render, install_keeps_and_uninstall_frees_the_buffers) {
  uint32_t* z = qx_render_getzbuffer();
  ASSERT_NE(z, nullptr);
  qx_render_install();
  EXPECT_EQ(qx_render_getzbuffer(), z);
  qx_render_uninstall();
  EXPECT_EQ(qx_render_getzbuffer(), nullptr);
  EXPECT_EQ(qx_render_getspanlist(), nullptr);
  qx_render_uninstall();
  // With the plug-in bit nothing is allocated.
  qx_eng3d_state.flags |= 0x40;
  qx_render_allocbuffers();
  EXPECT_EQ(qx_render_getzbuffer(), nullptr);
}

TEST_F(qx_render, interpenetrating_quads_show_the_nearer_surface_as_rays_see_it) {
  // Quad A leans back from z = 2 at its top to z = 20 at its bottom (1 / z
  // is affine on the screen, so every row has one depth); quad B stands at
  // z = 5. A ray through pixel (x, y) meets A at 1 / z = wA(y + 0.5) and B
  // at 0.2: A is nearer above row 183.3. Either drawing order shows the same.
  const std::vector<std::array<float, 6>> a = {
      {50, 50, 0.5f, 0, 0, 0}, {250, 50, 0.5f, 0, 0, 0}, {250, 250, 0.05f, 0, 0, 0}, {50, 250, 0.05f, 0, 0, 0}};
  std::vector<std::array<float, 6>> b = a;
  for (auto& c : b) c[2] = 0.2f;
  renderface fa(a, 2, {255, 255, 0, 0}), fb(b, 2, {255, 0, 0, 255});
  for (bool afirst : {true, false}) {
    clearscreen();
    qx_render_clearzbuffer();
    qx_render_drawface(afirst ? &fa.face : &fb.face, 0);
    qx_render_drawface(afirst ? &fb.face : &fa.face, 0);
    int32_t wrong = 0;
    for (int32_t y = 52; y < 248; ++y) {
      const double wa = 0.5 + (0.05 - 0.5) * (y + 0.5 - 50) / 200;
      if (std::fabs(1 / wa - 5) < 0.2) continue;  // near the intersection
      const uint16_t want = wa > 0.2 ? 0xF800 : 0x001F;
      for (int32_t x = 52; x < 248; ++x) wrong += pixel(x, y) != want;
    }
    EXPECT_EQ(wrong, 0) << (afirst ? "A first" : "B first");
  }
}
