// The global-state fillers: each one against its main twin over the rows the
// twin's own walk leaves in the scanline table, and the row and column bounds
// that keep a walk that clipped nothing inside the buffers.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qx_bitmap.h"
#include "qx_render.h"
#include "qx_rendertex.h"
#include "qx_test_winbox.h"

namespace {

// A triangle corner: screen x, y, w, lit red, green, blue, u, v in texels.
struct immcorner {
  float x, y, w, r, g, b, u, v;
};

constexpr std::array<immcorner, 3> kimmtriangle = {{
    {37.3f, 20.6f, 0.9f, 250.0f, 20.0f, 128.0f, 3.0f, 5.0f},
    {300.8f, 75.2f, 0.4f, 10.0f, 240.0f, 60.0f, 250.0f, 40.0f},
    {90.1f, 190.7f, 0.7f, 128.0f, 128.0f, 250.0f, 60.0f, 230.0f},
}};

bool isgouraudfamily(const std::string& name) { return name.rfind("gour", 0) == 0 && name.find("map") == std::string::npos; }

}  // namespace

// A 640 x 480 headless screen, the pipeline state the fillers read, and
// three software textures: palettised (palette alphas both sides of 128),
// RGB565 and ARGB4444 (every alpha nibble), each in a material slot.
class qx_renderimmfill : public qx_test_winbox {
 protected:
  qx_teng3d saved{};
  qx_trenderimmediate savedimmediate{};
  std::vector<float> scanlines;
  enum { pal, rgb, argb, ntextures };
  std::array<qx_trendertexture, ntextures> records{};
  std::array<qx_tmaterial3d, ntextures> slots{};
  std::vector<uint16_t> backscreen;
  std::vector<uint32_t> backdepth;
  void SetUp() override {
    qx_test_winbox::SetUp();
    saved = qx_eng3d_state;
    savedimmediate = qx_render_immediate;
    attach(0, 639, 0, 479);
    std::mt19937 rng(103);
    for (int32_t i = 0; i < ntextures; ++i) {
      const bool palettised = i == pal;
      qx_tbitmap* b = qx_bitmap_create("texture", palettised ? 256 : 512, palettised ? 256 : 512, palettised ? 8 : 16);
      ASSERT_NE(b, nullptr);
      if (palettised) {
        for (int32_t p = 0; p < 65536; ++p) b->picture[p] = static_cast<uint8_t>(rng());
        for (int32_t p = 0; p < 1024; ++p) b->palette[p] = static_cast<uint8_t>(rng());
      } else {
        auto* words = reinterpret_cast<uint16_t*>(b->picture);
        for (int32_t p = 0; p < 512 * 512; ++p) words[p] = static_cast<uint16_t>(rng());
      }
      records[static_cast<size_t>(i)] = {palettised ? 0 : i == rgb ? 3 : 4, b};
      slots[static_cast<size_t>(i)].handle3d = &records[static_cast<size_t>(i)];
    }
    // A busy background: random pixels and depths around the triangle's.
    backscreen.resize(640 * 480);
    backdepth.resize(640 * 480);
    for (uint16_t& p : backscreen) p = static_cast<uint16_t>(rng());
    for (uint32_t& d : backdepth) d = 500 + rng() % 900;
  }
  void TearDown() override {
    for (qx_trendertexture& r : records) qx_bitmap_free(r.bitmap);
    qx_render_freebuffers();
    qx_eng3d_state = saved;
    qx_render_immediate = savedimmediate;
    qx_test_winbox::TearDown();
  }
  // The clip box and a scanline table of exactly the screen's rows.
  void attach(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    qx_render_freebuffers();
    qx_teng3d& s = qx_eng3d_state;
    qx_eng3d_setclipping(x0, x1, y0, y1, 32767);
    s.flags = 0x1;
    s.backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
    s.linebytes = 1280;
    s.linepixels = 640;
    scanlines.assign(480 * QX_ENG3D_SCANLINESTRIDE, 0.0f);
    s.scanlines = scanlines.data();
    s.scanlinerows = 480;
    qx_render_allocbuffers();
  }
  static uint16_t* screen() { return static_cast<uint16_t*>(qx_screen_getbuffer()); }
  static uint32_t* zbuffer() { return qx_render_getzbuffer(); }
  void putback() const {
    std::memcpy(screen(), backscreen.data(), backscreen.size() * 2);
    std::memcpy(zbuffer(), backdepth.data(), backdepth.size() * 4);
  }
  static std::pair<std::vector<uint16_t>, std::vector<uint32_t>> snapshot() {
    return {std::vector<uint16_t>(screen(), screen() + 640 * 480),
            std::vector<uint32_t>(zbuffer(), zbuffer() + 640 * 480)};
  }
};

// Every global-state filler draws what its main twin draws, pixels and
// depths, when the table holds the twin's own walk of a triangle: over every
// texture the twin can meet, with alphas that draw nothing, blend and route
// to the opaque member. The flat and map colours are the face's bytes; the
// Gouraud family's colour pairs are its walk scaled by byte / 256 (powers of
// two, so the scaling is exact). An empty row range then draws nothing.
TEST_F(qx_renderimmfill, every_filler_draws_as_its_twin_over_the_twins_walk) {
  int32_t count = 0;
  const qx_trenderimmentry* entries = qx_render_getimmentries(&count);
  ASSERT_EQ(count, 53);
  std::array<qx_teng3dpoint, 3> points{};
  for (size_t i = 0; i < 3; ++i) {
    const immcorner& c = kimmtriangle[i];
    qx_teng3dpoint& p = points[i];
    p.x = c.x, p.y = c.y, p.w = c.w;
    p.r = c.r * 65536.0f * c.w, p.g = c.g * 65536.0f * c.w, p.b = c.b * 65536.0f * c.w;
    p.u[0] = c.u * 65536.0f * c.w, p.v[0] = c.v * 65536.0f * c.w;
    if (i < 2) p.next = &points[i + 1];
  }
  const int32_t ymin = 20, ymax = 190;  // truncated corner rows
  std::set<std::string> names;
  for (int32_t e = 0; e < count; ++e) {
    const std::string name = entries[e].name;
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second);
    const qx_trenderentry* twin = qx_render_findentry(name.c_str());
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(name, "wire");
    EXPECT_LE(twin->shader, 25);
    const bool gouraud = isgouraudfamily(name);
    const std::array<uint8_t, 3> colour = gouraud ? std::array<uint8_t, 3>{128, 64, 32}
                                                  : std::array<uint8_t, 3>{200, 90, 255};
    std::vector<int32_t> textures;
    if (twin->shader < 12)
      textures = {-1};
    else if (twin->table == 0)
      textures = {pal};
    else if (twin->table == 1)
      textures = {rgb, argb};
    else
      textures = {argb};
    bool drew = false;
    for (int32_t t : textures) {
      for (int32_t alpha : {0, 100, 255}) {
        SCOPED_TRACE("texture " + std::to_string(t) + " alpha " + std::to_string(alpha));
        qx_teng3dface face{};
        face.pointcount = 3;
        face.channelcount = 1;
        face.first = points.data();
        face.colour[0][0] = static_cast<uint8_t>(alpha);
        for (int32_t c = 0; c < 3; ++c) face.colour[0][1 + c] = colour[static_cast<size_t>(c)];
        face.material[0] = t < 0 ? nullptr : &slots[static_cast<size_t>(t)];
        // The twin's walk, left in the table by a drawing call.
        face.colour[0][0] = 100;
        twin->fill(&face, 0);
        face.colour[0][0] = static_cast<uint8_t>(alpha);
        putback();
        twin->fill(&face, 0);
        const auto expected = snapshot();
        drew = drew || expected.first != backscreen;

        if (gouraud)
          for (int32_t y = ymin; y < ymax; ++y)
            for (int32_t k = 6; k < 12; ++k)
              scanlines[static_cast<size_t>(y * QX_ENG3D_SCANLINESTRIDE + k)] *=
                  static_cast<float>(colour[static_cast<size_t>((k - 6) / 2)]) / 256.0f;
        qx_render_immediate = {};
        qx_render_immediate.material = face.material[0];
        qx_render_immediate.alpha = alpha;
        qx_render_immediate.rowmin = ymin;
        qx_render_immediate.rowmax = ymax;
        qx_render_immediate.first.r = colour[0];
        qx_render_immediate.first.g = colour[1];
        qx_render_immediate.first.b = colour[2];
        putback();
        entries[e].fill();
        const auto got = snapshot();
        EXPECT_TRUE(got.first == expected.first) << "pixels differ";
        EXPECT_TRUE(got.second == expected.second) << "depths differ";

        qx_render_immediate.rowmin = qx_render_immediate.rowmax = 60;
        putback();
        entries[e].fill();
        EXPECT_TRUE(snapshot().first == backscreen);
        EXPECT_TRUE(snapshot().second == backdepth);
      }
    }
    if (name != "null") {
      EXPECT_TRUE(drew) << "the twin never drew: the comparison shows nothing";
    }
  }
}

// A walk that clipped nothing: rows outside the clip box or the table, and
// rows reaching past the clip box's left or right edge, are skipped whole;
// every other row is drawn from xl to xr - 1. The flat colour is not a byte:
// (300.9, -5.2, 128) saturates red and clears green.
TEST_F(qx_renderimmfill, rows_and_columns_outside_the_clip_box_are_skipped_whole) {
  attach(100, 539, 50, 429);
  // Every row spans 120 .. 199 with both sides' attributes set, but for the
  // rows listed.
  for (int32_t y = 0; y < 480; ++y) {
    float* row = &scanlines[static_cast<size_t>(y * QX_ENG3D_SCANLINESTRIDE)];
    row[0] = 120.5f, row[1] = 200.2f, row[2] = row[3] = 0.5f;
    for (int32_t k = 6; k < 12; ++k) row[k] = 100.0f * 65536.0f * 0.5f;
    for (int32_t k = 12; k < 16; ++k) row[k] = 40.0f * 65536.0f * 0.5f * static_cast<float>(k);
  }
  auto setrow = [&](int32_t y, float x0, float x1) {
    scanlines[static_cast<size_t>(y * QX_ENG3D_SCANLINESTRIDE)] = x0;
    scanlines[static_cast<size_t>(y * QX_ENG3D_SCANLINESTRIDE + 1)] = x1;
  };
  setrow(60, 99.0f, 200.0f);    // left of the clip box by one: skipped
  setrow(61, 120.0f, 541.0f);   // its last pixel 540 past the right edge: skipped
  setrow(62, 100.0f, 540.0f);   // exactly the clip box's width: drawn
  setrow(63, 200.0f, 120.0f);   // sides swapped: drawn
  setrow(64, 130.0f, 130.9f);   // no pixel
  setrow(425, -5000.0f, 9.0e9f);  // far outside: skipped
  struct rangecase {
    int32_t rowmin, rowmax;
  };
  const rangecase ranges[] = {{40, 70}, {-1000000, 55}, {420, INT32_MAX}, {INT32_MIN, INT32_MAX}, {300, 200}};
  struct member {
    const char* name;
    qx_trenderimmfiller fill;
    int32_t texture;
  };
  const member members[] = {{"flat", qx_render_immfillflat, -1},
                            {"gour", qx_render_immfillgour, -1},
                            {"map", qx_render_immfillmap, pal},
                            {"gourmap16", qx_render_immfillgourmap16, rgb}};
  for (const member& m : members) {
    for (const rangecase& r : ranges) {
      SCOPED_TRACE(std::string(m.name) + " rows " + std::to_string(r.rowmin) + " .. " + std::to_string(r.rowmax));
      std::memset(screen(), 0, 640 * 480 * 2);
      qx_render_clearzbuffer();
      qx_render_immediate = {};
      qx_render_immediate.material = m.texture < 0 ? nullptr : &slots[static_cast<size_t>(m.texture)];
      qx_render_immediate.alpha = 255;
      qx_render_immediate.rowmin = r.rowmin;
      qx_render_immediate.rowmax = r.rowmax;
      qx_render_immediate.first.r = 300.9f;
      qx_render_immediate.first.g = -5.2f;
      qx_render_immediate.first.b = 128.0f;
      m.fill();
      std::set<std::pair<int32_t, int32_t>> expected, got;
      const int64_t lo = std::max<int64_t>(r.rowmin, 50), hi = std::min<int64_t>(static_cast<int64_t>(r.rowmax) - 1, 429);
      for (int64_t y = lo; y <= hi; ++y) {
        if (y == 60 || y == 61 || y == 64 || y == 425) continue;
        const int32_t x0 = y == 62 ? 100 : 120, x1 = y == 62 ? 539 : 199;
        for (int32_t x = x0; x <= x1; ++x) expected.insert({x, static_cast<int32_t>(y)});
      }
      for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
          if (zbuffer()[y * 640 + x] != static_cast<uint32_t>(QX_RENDER_ZEMPTY)) got.insert({x, y});
      EXPECT_TRUE(got == expected) << got.size() << " pixels drawn, " << expected.size() << " expected";
      for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
          if (!got.count({x, y})) {
            ASSERT_EQ(screen()[y * 640 + x], 0) << x << ", " << y;
          }
      if (std::string(m.name) == "flat" && !got.empty()) {
        const uint16_t p = screen()[got.begin()->second * 640 + got.begin()->first];
        EXPECT_EQ(p >> 11, 31);
        EXPECT_EQ((p >> 5) & 63, 0);
      }
    }
  }
}

// The map members' colour and the trans members' alpha come from the
// immediate mode's state, not reduced to bytes: a texel of 100 under a
// colour of 512 is 200, a colour of a million saturates and minus a million
// clears, an alpha of 1000 overshoots to white and a negative one to black.
TEST_F(qx_renderimmfill, map_colours_and_alphas_are_not_bytes) {
  uint8_t* palette = records[pal].bitmap->palette;
  for (int32_t i = 0; i < 256; ++i) palette[4 * i] = 255, palette[4 * i + 1] = palette[4 * i + 2] = palette[4 * i + 3] = 100;
  for (int32_t y = 100; y < 104; ++y) {
    float* row = &scanlines[static_cast<size_t>(y * QX_ENG3D_SCANLINESTRIDE)];
    std::fill(row, row + QX_ENG3D_SCANLINESTRIDE, 0.0f);
    row[0] = 10.0f, row[1] = 42.0f, row[2] = row[3] = 0.5f;
  }
  struct colourcase {
    qx_trenderimmfiller fill;
    float r, g, b;
    int32_t alpha;
    int32_t source[3];  // what each channel comes to before the dither, over black
  };
  const colourcase cases[] = {
      {qx_render_immfillmap, 512.0f, 512.0f, 512.0f, 255, {200, 200, 200}},
      {qx_render_immfillmap, 1.0e6f, -1.0e6f, 3.0f, 255, {390625, -390625, 1}},
      {qx_render_immfillmaptrans, 256.0f, 256.0f, 256.0f, 1000, {390, 390, 390}},
      {qx_render_immfillmaptrans, 256.0f, 256.0f, 256.0f, 128, {50, 50, 50}},
      {qx_render_immfillmaptrans, 256.0f, 256.0f, 256.0f, -256, {-100, -100, -100}},
  };
  for (const colourcase& c : cases) {
    SCOPED_TRACE("colour " + std::to_string(c.r) + " alpha " + std::to_string(c.alpha));
    std::memset(screen(), 0, 640 * 480 * 2);
    qx_render_clearzbuffer();
    qx_render_immediate = {};
    qx_render_immediate.material = &slots[pal];
    qx_render_immediate.alpha = c.alpha;
    qx_render_immediate.rowmin = 100;
    qx_render_immediate.rowmax = 104;
    qx_render_immediate.first.r = c.r, qx_render_immediate.first.g = c.g, qx_render_immediate.first.b = c.b;
    c.fill();
    for (int32_t y = 100; y < 104; ++y)
      for (int32_t x = 10; x < 42; ++x) {
        const int32_t column = (20 + x - 10) & 3;
        int32_t v[3];
        for (int32_t k = 0; k < 3; ++k) {
          const int32_t d = qx_render_colordither[k == 1 ? 1 : 0][y & 3][column];
          const int64_t o = static_cast<int64_t>(c.source[k]) + d;
          v[k] = o < 0 ? 0 : o > 255 ? 255 : static_cast<int32_t>(o);
        }
        const auto want = static_cast<uint16_t>(((v[0] & 0xF8) << 8) | ((v[1] & 0xFC) << 3) | (v[2] >> 3));
        ASSERT_EQ(screen()[y * 640 + x], want) << x << ", " << y;
      }
    EXPECT_EQ(screen()[100 * 640 + 42], 0) << "the right pixel xr";
  }
}
