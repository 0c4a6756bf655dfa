// The textured fillers: every main entry against the plain Python reference
// (tests/support/qx_render_reference.py) over a table of faces and textures,
// the routing of every textured entry, and properties that do not depend on
// the arithmetic: a textured checker against exact projection, equal cover
// of the families' opaque members.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_render.h"
#include "qx_rendertex.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_rendershapes.h"
#include "qx_test_winbox.h"

namespace {

// A corner: screen x, y, w, lit red, green, blue and per channel u, v in
// texture units (256 a repeat).
struct texcorner {
  float x, y, w, r, g, b;
  float u[4], v[4];
};

// A face with its own points, linked in fan order, stored as the pipeline
// stores them: colours and coordinates times 65536 w.
struct texface {
  std::vector<qx_teng3dpoint> points;
  qx_teng3dface face{};
  explicit texface(const std::vector<texcorner>& corners) {
    for (const texcorner& c : corners) {
      qx_teng3dpoint p{};
      p.x = c.x, p.y = c.y, p.w = c.w;
      p.r = c.r * 65536.0f * c.w, p.g = c.g * 65536.0f * c.w, p.b = c.b * 65536.0f * c.w;
      for (int32_t k = 0; k < 4; ++k) p.u[k] = c.u[k] * 65536.0f * c.w, p.v[k] = c.v[k] * 65536.0f * c.w;
      points.push_back(p);
    }
    relink();
    face.channelcount = 1;
  }
  texface(const texface& o) : points(o.points), face(o.face) { relink(); }
  void relink() {
    for (size_t i = 0; i + 1 < points.size(); ++i) points[i].next = &points[i + 1];
    face.first = points.empty() ? nullptr : points.data();
    face.pointcount = static_cast<uint16_t>(points.size());
  }
};

std::string texhex(const void* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) s += digits[b[i] >> 4], s += digits[b[i] & 15];
  return s;
}

uint32_t texbits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// A white texel drawn under a white face: the widened 16-bit layouts lose
// their low bits, so near white.
bool texwhite(uint16_t p) { return (p >> 11) >= 28 && ((p >> 5) & 63) >= 56 && (p & 31) >= 28; }

qx_trenderfiller texentry(const std::string& name) {
  const qx_trenderentry* e = qx_render_findentry(name.c_str());
  return e ? e->fill : nullptr;
}

}  // namespace

// A 640 x 480 headless screen, the pipeline state the rasteriser reads, and
// six software textures: two palettised (palette alphas both sides of 128),
// two RGB565 and two ARGB4444 (every alpha nibble), each in a material slot.
class qx_rendertex : public qx_test_winbox {
 protected:
  qx_teng3d saved{};
  std::vector<float> scanlines;
  enum { pal0, pal1, rgb0, rgb1, argb0, argb1, ntextures };
  std::array<qx_trendertexture, ntextures> records{};
  std::array<qx_tmaterial3d, ntextures> slots{};
  void SetUp() override {
    qx_test_winbox::SetUp();
    saved = qx_eng3d_state;
    qx_teng3d& s = qx_eng3d_state;
    qx_eng3d_setclipping(0, 639, 0, 479, 32767);
    s.flags = 0x1;
    s.backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
    s.linebytes = 1280;
    s.linepixels = 640;
    scanlines.assign(640 * QX_ENG3D_SCANLINESTRIDE, 0.0f);
    s.scanlines = scanlines.data();
    s.scanlinerows = 640;
    qx_render_allocbuffers();
    std::mt19937 rng(53);
    for (int32_t i = 0; i < ntextures; ++i) {
      const bool palettised = i < rgb0;
      qx_tbitmap* b = qx_bitmap_create("texture", palettised ? 256 : 512, palettised ? 256 : 512, palettised ? 8 : 16);
      ASSERT_NE(b, nullptr);
      if (palettised) {
        for (int32_t p = 0; p < 65536; ++p) b->picture[p] = static_cast<uint8_t>(rng());
        for (int32_t p = 0; p < 1024; ++p) b->palette[p] = static_cast<uint8_t>(rng());
      } else {
        auto* words = reinterpret_cast<uint16_t*>(b->picture);
        for (int32_t p = 0; p < 512 * 512; ++p) words[p] = static_cast<uint16_t>(rng());
      }
      records[static_cast<size_t>(i)] = {palettised ? 0 : i < argb0 ? 3 : 4, b};
      slots[static_cast<size_t>(i)].handle3d = &records[static_cast<size_t>(i)];
    }
  }
  void TearDown() override {
    for (qx_trendertexture& r : records) qx_bitmap_free(r.bitmap);
    qx_render_freebuffers();
    qx_eng3d_state = saved;
    qx_test_winbox::TearDown();
  }
  static uint16_t* screen() { return static_cast<uint16_t*>(qx_screen_getbuffer()); }
  static uint32_t* zbuffer() { return qx_render_getzbuffer(); }
  // The screen and depth buffer as they are.
  static std::pair<std::vector<uint16_t>, std::vector<uint32_t>> snapshot() {
    return {std::vector<uint16_t>(screen(), screen() + 640 * 480), std::vector<uint32_t>(zbuffer(), zbuffer() + 640 * 480)};
  }
  static void restore(const std::pair<std::vector<uint16_t>, std::vector<uint32_t>>& s) {
    std::memcpy(screen(), s.first.data(), s.first.size() * 2);
    std::memcpy(zbuffer(), s.second.data(), s.second.size() * 4);
  }
  // The textures as the reference reads them.
  std::string texturesline() const {
    std::string s = "{\"textures\":[";
    for (int32_t i = 0; i < ntextures; ++i) {
      const qx_trendertexture& r = records[static_cast<size_t>(i)];
      const size_t bytes = r.format == 0 ? 65536 : 512 * 512 * 2;
      s += std::string(i ? "," : "") + "{\"format\":" + std::to_string(r.format) + ",\"picture\":\"" +
           texhex(r.bitmap->picture, bytes) + "\"" +
           (r.format == 0 ? ",\"palette\":\"" + texhex(r.bitmap->palette, 1024) + "\"" : std::string()) + "}";
    }
    return s + "]}\n";
  }
  int32_t slotindex(const qx_tmaterial3d* m) const {
    for (int32_t i = 0; i < ntextures; ++i)
      if (m == &slots[static_cast<size_t>(i)]) return i;
    return -1;
  }
};

// ---- Every main entry against the reference ----

namespace {

constexpr int32_t ktexclipx0 = qx_test_shapeclipx0, ktexclipy0 = qx_test_shapeclipy0, ktexclipx1 = qx_test_shapeclipx1,
                  ktexclipy1 = qx_test_shapeclipy1;

}  // namespace

TEST_F(qx_rendertex, every_main_entry_matches_the_reference) {
  const int32_t w = ktexclipx1 - ktexclipx0 + 1, h = ktexclipy1 - ktexclipy0 + 1;
  qx_eng3d_setclipping(ktexclipx0, ktexclipx1, ktexclipy0, ktexclipy1, 32767);
  std::mt19937 rng(5301);
  uint16_t* colour = screen();
  uint32_t* z = zbuffer();
  std::string input = texturesline();
  std::vector<std::string> labels, got;
  size_t changed = 0;
  for (int32_t i = 0; i < 640 * 480; ++i) colour[i] = static_cast<uint16_t>(i * 7), z[i] = 100;
  const std::vector<uint16_t> outsidecolour(colour, colour + 640 * 480);
  auto region = [&] {
    std::vector<uint16_t> c;
    std::vector<uint32_t> d;
    for (int32_t y = ktexclipy0; y <= ktexclipy1; ++y)
      for (int32_t x = ktexclipx0; x <= ktexclipx1; ++x) c.push_back(colour[y * 640 + x]), d.push_back(z[y * 640 + x]);
    return texhex(c.data(), c.size() * 2) + " " + texhex(d.data(), d.size() * 4);
  };
  auto run = [&](const std::string& label, texface& f, const std::vector<std::pair<std::string, int32_t>>& calls,
                 bool noisy) {
    for (int32_t y = ktexclipy0; y <= ktexclipy1; ++y)
      for (int32_t x = ktexclipx0; x <= ktexclipx1; ++x) {
        colour[y * 640 + x] = noisy ? static_cast<uint16_t>(rng()) : 0;
        z[y * 640 + x] = noisy ? 400 + rng() % 30000 : 0xFFFFFFFFu;
      }
    const std::string before = region();
    std::ostringstream c;
    c << "{\"clip\":[" << ktexclipx0 << "," << ktexclipy0 << "," << ktexclipx1 << "," << ktexclipy1
      << "],\"colour\":\"" << before.substr(0, before.find(' ')) << "\",\"depth\":\""
      << before.substr(before.find(' ') + 1) << "\",\"faces\":[{\"shader\":[0,0,0,0],\"colour\":[";
    for (int32_t k = 0; k < 4; ++k)
      c << (k ? "," : "") << "[" << int(f.face.colour[k][0]) << "," << int(f.face.colour[k][1]) << ","
        << int(f.face.colour[k][2]) << "," << int(f.face.colour[k][3]) << "]";
    c << "],\"channels\":" << f.face.channelcount << ",\"material\":[";
    for (int32_t k = 0; k < 4; ++k) c << (k ? "," : "") << slotindex(f.face.material[k]);
    c << "],\"points\":[";
    for (size_t p = 0; p < f.points.size(); ++p) {
      const qx_teng3dpoint& q = f.points[p];
      c << (p ? "," : "") << "[" << texbits(q.x) << "," << texbits(q.y) << "," << texbits(q.w) << ","
        << texbits(q.r) << "," << texbits(q.g) << "," << texbits(q.b);
      for (int32_t k = 0; k < 4; ++k) c << "," << texbits(q.u[k]);
      for (int32_t k = 0; k < 4; ++k) c << "," << texbits(q.v[k]);
      c << "]";
    }
    c << "]}],\"calls\":[";
    for (size_t i = 0; i < calls.size(); ++i) {
      c << (i ? "," : "") << "[0,\"" << calls[i].first << "\"," << calls[i].second << "]";
      texentry(calls[i].first)(&f.face, calls[i].second);
    }
    c << "]}\n";
    input += c.str();
    labels.push_back(label);
    got.push_back(region());
    changed += got.back() != before;
  };
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() % 10000) / 10000.0f; };

  int32_t count = 0;
  const qx_trenderentry* entries = qx_render_getentries(&count);
  ASSERT_EQ(count, 84);
  for (const qx_test_rendershape& shape : qx_test_rendershapes())
    for (int32_t e = 0; e < count; ++e) {
      const qx_trenderentry& entry = entries[e];
      const std::string name = entry.name;
      const bool trans = name.find("trans") != std::string::npos;
      const bool alpha = name.find("alpha") != std::string::npos;
      std::vector<int32_t> alphas{static_cast<int32_t>(rng() % 256)};
      if (trans) alphas = {0, 1, 128, 254, 255};
      if (alpha) alphas = {0, 128, 255};
      for (int32_t a : alphas) {
        // The corners with texture coordinates: some within one repeat, some
        // far outside it and negative; the last channel's of a parallax face
        // within one repeat, as directions are.
        std::vector<texcorner> corners;
        const float span = rng() % 2 ? 256.0f : 900.0f;
        for (const auto& k : shape.corners) {
          texcorner c{k[0], k[1], k[2], k[3], k[4], k[5], {}, {}};
          for (int32_t ch = 0; ch < 4; ++ch) c.u[ch] = uniform(-span / 3, span), c.v[ch] = uniform(-span / 3, span);
          corners.push_back(c);
        }
        texface f(corners);
        const bool parallax = name.rfind("parallax", 0) == 0;
        f.face.channelcount = static_cast<uint16_t>(parallax ? 2 + rng() % 3 : 1 + rng() % 4);
        // The drawn channel: any below the count; a parallax face sometimes
        // its last, which has no height channel.
        int32_t channel = static_cast<int32_t>(rng() % f.face.channelcount);
        if (parallax && rng() % 4) channel = static_cast<int32_t>(rng() % (f.face.channelcount - 1u));
        for (int32_t ch = 0; ch < 4; ++ch) {
          for (int32_t b = 0; b < 4; ++b) f.face.colour[ch][b] = static_cast<uint8_t>(rng());
          if (rng() % 5 == 0) f.face.colour[ch][1] = f.face.colour[ch][2] = f.face.colour[ch][3] = 255;
          // Palettised entries read palettised textures, the others RGB565
          // and ARGB4444 ones mixed, so that the routing takes both ways.
          const int32_t pick = static_cast<int32_t>(rng() % 2);
          f.face.material[ch] = entry.table == 0 ? &slots[static_cast<size_t>(pal0 + pick)]
                                                 : &slots[static_cast<size_t>(rng() % 2 ? rgb0 + pick : argb0 + pick)];
        }
        f.face.colour[channel][0] = static_cast<uint8_t>(a);
        const bool noisy = rng() % 2;
        run(std::string(shape.name) + " " + name + " channel " + std::to_string(channel) + " of " +
                std::to_string(f.face.channelcount) + " alpha " + std::to_string(a) + (noisy ? " noisy" : " cleared"),
            f, {{name, channel}}, noisy);
      }
    }
  // Channels of one face drawn in order: each blend over an opaque first
  // channel.
  for (const qx_test_rendershape& shape : qx_test_rendershapes())
    for (const char* second : {"maptrans", "mapadd16", "gourmapsub", "gourmapbinary16", "envbumpmul", "parallaxtrans16"}) {
      std::vector<texcorner> corners;
      for (const auto& k : shape.corners) {
        texcorner c{k[0], k[1], k[2], k[3], k[4], k[5], {}, {}};
        for (int32_t ch = 0; ch < 4; ++ch) c.u[ch] = uniform(0, 300), c.v[ch] = uniform(0, 300);
        corners.push_back(c);
      }
      texface f(corners);
      f.face.channelcount = 3;
      const bool sixteen = std::string(second).find("16") != std::string::npos;
      for (int32_t ch = 0; ch < 4; ++ch) {
        for (int32_t b = 0; b < 4; ++b) f.face.colour[ch][b] = static_cast<uint8_t>(rng());
        f.face.material[ch] = &slots[static_cast<size_t>(sixteen ? rgb0 + ch % 2 : pal0 + ch % 2)];
      }
      run(std::string(shape.name) + " gourmap then " + second, f,
          {{sixteen ? "gourmap16" : "gourmap", 0}, {second, 1}}, true);
    }

  for (int32_t i = 0; i < 640 * 480; ++i) {
    const int32_t x = i % 640, y = i / 640;
    if (x >= ktexclipx0 && x <= ktexclipx1 && y >= ktexclipy0 && y <= ktexclipy1) continue;
    ASSERT_EQ(colour[i], outsidecolour[static_cast<size_t>(i)]) << "outside the clip box at " << x << "," << y;
    ASSERT_EQ(z[i], 100u) << "outside the clip box at " << x << "," << y;
  }
  bool ok = false;
  const std::string out = qx_test_renderreference(input, &ok);
  ASSERT_TRUE(ok) << out.substr(0, 2000);
  std::istringstream lines(out);
  std::string want;
  size_t i = 0, bad = 0;
  for (; std::getline(lines, want) && i < got.size(); ++i) {
    if (want != got[i] && ++bad <= 8) {
      const size_t cut = want.find(' ');
      size_t at = 0;
      while (at < want.size() && at < got[i].size() && want[at] == got[i][at]) ++at;
      const bool isdepth = at > cut;
      const size_t index = isdepth ? (at - cut - 1) / 8 : at / 4;
      ADD_FAILURE() << labels[i] << ": " << (isdepth ? "depth" : "colour") << " differs at x "
                    << ktexclipx0 + static_cast<int32_t>(index % static_cast<size_t>(w)) << " y "
                    << ktexclipy0 + static_cast<int32_t>(index / static_cast<size_t>(w)) << " (" << w << " x " << h
                    << " box)";
    }
  }
  EXPECT_EQ(i, got.size()) << "the reference answered fewer cases";
  EXPECT_EQ(bad, 0u) << "cases unlike the reference, of " << got.size();
  // Routing to nothing (alpha 0, the last parallax channel) is the exception.
  EXPECT_GT(changed, got.size() / 2) << "cases that drew";
}

// ---- Routing ----

namespace {

// A textured entry's name split into family, blend and variant.
struct texname {
  std::string family, blend, variant;  // variant "", "16" or "4444"
};

texname texparse(std::string n) {
  texname t;
  if (n.size() > 4 && n.compare(n.size() - 4, 4, "4444") == 0) t.variant = "4444", n.resize(n.size() - 4);
  else if (n.size() > 2 && n.compare(n.size() - 2, 2, "16") == 0) t.variant = "16", n.resize(n.size() - 2);
  for (const char* f : {"gourmap", "map", "envbump", "parallax"})
    if (n.rfind(f, 0) == 0) {
      t.family = f;
      break;
    }
  t.blend = n.substr(t.family.size());
  if (t.blend.empty() || t.blend == "map") t.blend = "opaque";
  return t;
}

std::string texjoin(const texname& t) {
  const bool own = t.family == "map" || t.family == "gourmap";
  const std::string b = t.blend == "opaque" ? (own ? "" : "map") : t.blend;
  return t.family + b + t.variant;
}

// Where a call ends up: "" draws nothing, "self" draws itself, else the
// entry that draws it, as each family orders its checks.
std::string texroute(const std::string& name, int32_t format, int32_t alpha, int32_t count, int32_t channel) {
  texname t = texparse(name);
  if (t.blend == "trans" && alpha == 0) return "";
  if (t.blend == "trans" && alpha == 255) {
    t.blend = "opaque";
    if (t.variant == "4444") t.variant = "16";
    return texjoin(t);
  }
  if (t.family == "parallax" && channel + 1 >= count) return "";
  if (t.variant == "16" && format == 4) {
    t.variant = "4444";
    return texjoin(t);
  }
  if (t.variant == "16" && (t.blend == "binary" || t.blend == "alpha")) {
    t.blend = t.blend == "binary" ? "opaque" : "trans";
    return texjoin(t);
  }
  if (t.variant.empty() ? format != 0 : format == 0) return "";
  return "self";
}

}  // namespace

TEST_F(qx_rendertex, routing_matrix_of_every_textured_entry) {
  qx_eng3d_setclipping(ktexclipx0, ktexclipx1, ktexclipy0, ktexclipy1, 32767);
  const std::vector<qx_test_rendershape> shapes = qx_test_rendershapes();
  std::mt19937 rng(5302);
  std::vector<texcorner> corners;
  for (const auto& k : shapes[4].corners) {
    texcorner c{k[0], k[1], k[2], k[3], k[4], k[5], {}, {}};
    for (int32_t ch = 0; ch < 4; ++ch) c.u[ch] = static_cast<float>(rng() % 300), c.v[ch] = static_cast<float>(rng() % 300);
    corners.push_back(c);
  }
  auto region = [&] {
    std::vector<uint64_t> v;
    for (int32_t y = ktexclipy0; y <= ktexclipy1; ++y)
      for (int32_t x = ktexclipx0; x <= ktexclipx1; ++x)
        v.push_back(uint64_t{screen()[y * 640 + x]} << 32 | zbuffer()[y * 640 + x]);
    return v;
  };
  std::vector<uint64_t> noise;
  for (int32_t i = 0; i < 64 * 40; ++i) noise.push_back(uint64_t{rng() & 0xFFFF} << 32 | (400 + rng() % 30000));
  auto reset = [&] {
    size_t i = 0;
    for (int32_t y = ktexclipy0; y <= ktexclipy1; ++y)
      for (int32_t x = ktexclipx0; x <= ktexclipx1; ++x, ++i)
        screen()[y * 640 + x] = static_cast<uint16_t>(noise[i] >> 32), zbuffer()[y * 640 + x] = static_cast<uint32_t>(noise[i]);
  };
  const std::array<std::pair<int32_t, int32_t>, 4> layouts = {{{1, 0}, {2, 0}, {3, 1}, {4, 3}}};
  int32_t count = 0, selfdrawn = 0, routed = 0, nothing = 0;
  const qx_trenderentry* entries = qx_render_getentries(&count);
  for (int32_t e = 0; e < count; ++e) {
    if (entries[e].shader < 12) continue;
    const std::string name = entries[e].name;
    for (int32_t format : {0, 3, 4})
      for (int32_t alpha : {0, 128, 255})
        for (auto [channels, channel] : layouts) {
          texface f(corners);
          f.face.channelcount = static_cast<uint16_t>(channels);
          for (int32_t ch = 0; ch < 4; ++ch) {
            f.face.colour[ch][0] = static_cast<uint8_t>(alpha);
            f.face.colour[ch][1] = 200, f.face.colour[ch][2] = 150, f.face.colour[ch][3] = 100;
            f.face.material[ch] = &slots[static_cast<size_t>(format == 0 ? pal0 + ch % 2 : format == 3 ? rgb0 + ch % 2 : argb0 + ch % 2)];
          }
          const std::string want = texroute(name, format, alpha, channels, channel);
          const std::string label = name + " format " + std::to_string(format) + " alpha " + std::to_string(alpha) +
                                    " channel " + std::to_string(channel) + " of " + std::to_string(channels);
          reset();
          const std::vector<uint64_t> before = region();
          entries[e].fill(&f.face, channel);
          const std::vector<uint64_t> after = region();
          if (want.empty()) {
            EXPECT_TRUE(after == before) << label << " draws nothing";
            ++nothing;
          } else if (want == "self") {
            // mapalpha under a face alpha of 0 draws the destination back.
            if (alpha > 0 || texparse(name).blend != "alpha") {
              EXPECT_FALSE(after == before) << label << " draws";
            }
            ++selfdrawn;
          } else {
            ASSERT_NE(texentry(want), nullptr) << want;
            reset();
            texentry(want)(&f.face, channel);
            EXPECT_TRUE(region() == after) << label << " draws as " << want;
            routed += after != before;
          }
        }
  }
  // Every kind of outcome occurs (routed: only those whose target drew).
  EXPECT_GT(selfdrawn, 0);
  EXPECT_GT(routed, 0);
  EXPECT_GT(nothing, 0);
}

// A texture slot that cannot be read in the entry's layout draws nothing:
// no slot, no record, no bitmap, no picture, no palette, a palettised
// texture under a 512 x 512 entry and the reverse, for the drawn channel and
// for the second texture of the two-texture families.
TEST_F(qx_rendertex, unusable_textures_draw_nothing) {
  const std::vector<qx_test_rendershape> shapes = qx_test_rendershapes();
  std::vector<texcorner> corners;
  for (const auto& k : shapes[4].corners) {
    texcorner c{k[0], k[1], k[2], k[3], k[4], k[5], {}, {}};
    for (int32_t ch = 0; ch < 4; ++ch) c.u[ch] = 40, c.v[ch] = 90;
    corners.push_back(c);
  }
  qx_tmaterial3d norecord{}, nobitmap{}, nopicture{};
  qx_trendertexture emptyrecord{0, nullptr};
  qx_tbitmap* hollow = qx_bitmap_create("hollow", 256, 256, 8);
  uint8_t* picture = hollow->picture;
  uint8_t* palette = hollow->palette;
  qx_trendertexture hollowrecord{0, hollow};
  nobitmap.handle3d = &emptyrecord;
  nopicture.handle3d = &hollowrecord;
  for (const char* name : {"map", "gourmapalpha", "envbumpadd", "parallaxmap", "map16", "gourmap4444", "envbumpmap16",
                           "parallaxsub4444"}) {
    const bool palettised = texparse(name).variant.empty();
    const std::string family = texparse(name).family;
    // Which channels the entry reads: the drawn one and, for the two-texture
    // families, the last (environment) or the next (height).
    const int32_t second = family == "envbump" ? 1 : family == "parallax" ? 1 : -1;
    for (int32_t bad = 0; bad < 7; ++bad)
      for (int32_t which : {0, second}) {
        if (which < 0) continue;
        texface f(corners);
        f.face.channelcount = 2;
        for (int32_t ch = 0; ch < 4; ++ch) {
          f.face.colour[ch][0] = 128, f.face.colour[ch][1] = 250, f.face.colour[ch][2] = 250, f.face.colour[ch][3] = 250;
          f.face.material[ch] = &slots[static_cast<size_t>(palettised ? pal0 : rgb0)];
        }
        hollow->picture = bad == 3 ? nullptr : picture;
        hollow->palette = bad == 4 ? nullptr : palette;
        qx_tmaterial3d* slot[] = {nullptr, &norecord, &nobitmap, &nopicture, &nopicture,
                                  &slots[static_cast<size_t>(palettised ? rgb0 : pal0)],
                                  &slots[static_cast<size_t>(palettised ? argb0 : pal1)]};
        if (bad == 4 && !palettised) continue;  // 512 x 512 entries read no palette
        if (bad == 3 || bad == 4) nopicture.handle3d = &hollowrecord;
        f.face.material[which] = slot[bad];
        std::memset(screen(), 0x84, 640 * 480 * 2);
        qx_render_clearzbuffer();
        texentry(name)(&f.face, 0);
        bool untouched = true;
        for (int32_t i = 0; i < 640 * 480; ++i)
          untouched = untouched && screen()[i] == 0x8484 && zbuffer()[i] == 0xFFFFFFFFu;
        EXPECT_TRUE(untouched) << name << " with unusable texture " << bad << " on channel " << which;
      }
    // With both textures usable it draws.
    texface f(corners);
    f.face.channelcount = 2;
    for (int32_t ch = 0; ch < 4; ++ch) {
      f.face.colour[ch][0] = 128, f.face.colour[ch][1] = 250, f.face.colour[ch][2] = 250, f.face.colour[ch][3] = 250;
      f.face.material[ch] = &slots[static_cast<size_t>(palettised ? pal0 : rgb0)];
    }
    std::memset(screen(), 0x84, 640 * 480 * 2);
    texentry(name)(&f.face, 0);
    int32_t changed = 0;
    for (int32_t i = 0; i < 640 * 480; ++i) changed += screen()[i] != 0x8484;
    EXPECT_GT(changed, 100) << name;
  }
  hollow->picture = picture;
  hollow->palette = palette;
  qx_bitmap_free(hollow);
}

// ---- Examples ----

// Coordinates wrap in both directions: u = -1 reads the last column (the
// 512 x 512 texture's column 510 at every dither offset) and u = 256 the
// first. Only the expected texel is white, so a face drawn white read it.
TEST_F(qx_rendertex, coordinates_wrap_around_the_texture) {
  struct row {
    const char* entry;
    float u, v;
    int32_t column, line;
  };
  const row rows[] = {{"map", -1, 0, 255, 0},   {"map16", -1, 0, 510, 0},     {"map", 256, 0, 0, 0},
                      {"map16", 256, 0, 0, 0},  {"map", 0, -1, 0, 255},       {"map16", 0, -1, 0, 510},
                      {"gourmap", -257, 512, 255, 0}, {"gourmap16", 512, -257, 0, 510}};
  for (const row& r : rows) {
    const bool palettised = texparse(r.entry).variant.empty();
    qx_trendertexture& t = records[palettised ? pal0 : rgb0];
    if (palettised) {
      std::memset(t.bitmap->picture, 0, 65536);
      for (int32_t i = 0; i < 4; ++i) t.bitmap->palette[i] = 0, t.bitmap->palette[4 + i] = 255;
      t.bitmap->picture[r.column + 256 * r.line] = 1;
    } else {
      auto* words = reinterpret_cast<uint16_t*>(t.bitmap->picture);
      std::fill(words, words + 512 * 512, uint16_t{0});
      words[r.column + 512 * r.line] = 0xFFFF;
    }
    std::vector<texcorner> corners;
    for (auto [x, y] : {std::pair{200.0f, 100.0f}, {240.0f, 100.0f}, {240.0f, 130.0f}, {200.0f, 130.0f}}) {
      texcorner c{x, y, 0.5f, 255, 255, 255, {}, {}};
      c.u[0] = r.u, c.v[0] = r.v;
      corners.push_back(c);
    }
    texface f(corners);
    f.face.material[0] = &slots[palettised ? pal0 : rgb0];
    std::memcpy(f.face.colour[0], std::array<uint8_t, 4>{255, 255, 255, 255}.data(), 4);
    std::memset(screen(), 0x11, 640 * 480 * 2);
    qx_render_clearzbuffer();
    texentry(r.entry)(&f.face, 0);
    for (int32_t y = 100; y < 130; ++y)
      for (int32_t x = 200; x < 240; ++x)
        ASSERT_TRUE(texwhite(screen()[y * 640 + x])) << r.entry << " u " << r.u << " at " << x << "," << y;
  }
}

// Texel alpha: mapbinary with every palette alpha below 128 draws nothing,
// not even depth; with every alpha 128 or more it draws as map and writes
// the depth map writes. A black texel stays black under map.
TEST_F(qx_rendertex, keyed_and_black_texels) {
  const std::vector<qx_test_rendershape> shapes = qx_test_rendershapes();
  std::vector<texcorner> corners;
  for (const auto& k : shapes[4].corners) {
    texcorner c{k[0], k[1], k[2], k[3], k[4], k[5], {}, {}};
    c.u[0] = k[0] * 3, c.v[0] = k[1] * 5;
    corners.push_back(c);
  }
  texface f(corners);
  f.face.material[0] = &slots[pal0];
  std::memcpy(f.face.colour[0], std::array<uint8_t, 4>{255, 255, 255, 255}.data(), 4);
  uint8_t* palette = records[pal0].bitmap->palette;
  for (int32_t i = 0; i < 256; ++i) palette[4 * i] = static_cast<uint8_t>(i % 128);
  std::memset(screen(), 0x11, 640 * 480 * 2);
  qx_render_clearzbuffer();
  const auto blank = snapshot();
  for (const char* e : {"mapbinary", "gourmapbinary"}) {
    texentry(e)(&f.face, 0);
    EXPECT_TRUE(snapshot() == blank) << e;
  }
  for (int32_t i = 0; i < 256; ++i) palette[4 * i] = static_cast<uint8_t>(128 + i % 128);
  for (auto [keyed, opaque] : {std::pair{"mapbinary", "map"}, {"gourmapbinary", "gourmap"}}) {
    restore(blank);
    texentry(opaque)(&f.face, 0);
    const auto want = snapshot();
    restore(blank);
    texentry(keyed)(&f.face, 0);
    EXPECT_TRUE(snapshot() == want) << keyed;
  }
  for (int32_t i = 0; i < 256; ++i) palette[4 * i + 1] = palette[4 * i + 2] = palette[4 * i + 3] = 0;
  restore(blank);
  texentry("map")(&f.face, 0);
  int32_t drawn = 0;
  for (int32_t i = 0; i < 640 * 480; ++i) {
    ASSERT_TRUE(screen()[i] == 0 || screen()[i] == 0x1111) << i;
    drawn += screen()[i] == 0;
  }
  EXPECT_GT(drawn, 1000);
}

// ---- Properties that do not depend on the arithmetic ----

// A steep checkered floor: wherever a pixel's exact texture coordinate (the
// plane's inverse projection, in double) and its neighbourhood of a pixel
// and a half and two units lie inside one cell, the pixel shows that cell.
TEST_F(qx_rendertex, a_steep_checker_matches_the_inverse_projection) {
  for (const char* entry : {"map", "map16", "gourmap4444"}) {
    const texname t = texparse(entry);
    const bool palettised = t.variant.empty();
    qx_trendertexture& r = records[palettised ? pal0 : t.variant == "16" ? rgb0 : argb0];
    // Cells of 32 units: 32 texels of the 256 x 256 texture, 64 of the others.
    const int32_t size = palettised ? 256 : 512, cell = palettised ? 32 : 64;
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x) {
        const bool white = ((x / cell) + (y / cell)) & 1;
        if (palettised) r.bitmap->picture[x + 256 * y] = white ? 1 : 2;
        else reinterpret_cast<uint16_t*>(r.bitmap->picture)[x + 512 * y] = white ? 0xFFFF : r.format == 4 ? 0xF000 : 0;
      }
    if (palettised) {
      std::memset(r.bitmap->palette, 0, 12);
      std::memset(r.bitmap->palette + 4, 255, 4);
    }
    // Camera-space corners of a floor from z 1.5 to 40, projected.
    const double X[4] = {-2, 2, 2, -2}, Y = 1.0, Z[4] = {1.5, 1.5, 40, 40}, U[4] = {0, 256, 256, 0},
                 V[4] = {0, 0, 1024, 1024};
    std::vector<texcorner> corners;
    for (int32_t i = 0; i < 4; ++i) {
      texcorner c{static_cast<float>(320 + 150 * X[i] / Z[i]), static_cast<float>(100 + 300 * Y / Z[i]),
                  static_cast<float>(1 / Z[i]), 255, 255, 255, {}, {}};
      c.u[0] = static_cast<float>(U[i]), c.v[0] = static_cast<float>(V[i]);
      corners.push_back(c);
    }
    texface f(corners);
    f.face.material[0] = &slots[palettised ? pal0 : t.variant == "16" ? rgb0 : argb0];
    std::memcpy(f.face.colour[0], std::array<uint8_t, 4>{255, 255, 255, 255}.data(), 4);
    std::memset(screen(), 0x11, 640 * 480 * 2);
    qx_render_clearzbuffer();
    texentry(entry)(&f.face, 0);
    // The coordinates at a screen point: u w, v w and w are affine on the
    // screen; solved from the first three corners.
    auto exact = [&](double x, double y, double* u, double* v) {
      double m[3][3], k[3][3];
      for (int32_t i = 0; i < 3; ++i) {
        m[i][0] = corners[static_cast<size_t>(i)].x, m[i][1] = corners[static_cast<size_t>(i)].y, m[i][2] = 1;
        const double w = 1 / Z[i];
        k[i][0] = w, k[i][1] = U[i] * w, k[i][2] = V[i] * w;
      }
      const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
      double val[3];
      for (int32_t c = 0; c < 3; ++c) {
        // Cramer's rule for the plane a x + b y + d through the three values.
        double a = 0, b = 0, d = 0;
        const double r0 = k[0][c], r1 = k[1][c], r2 = k[2][c];
        a = (r0 * (m[1][1] - m[2][1]) - m[0][1] * (r1 - r2) + (r1 * m[2][1] - r2 * m[1][1])) / det;
        b = (m[0][0] * (r1 - r2) - r0 * (m[1][0] - m[2][0]) + (m[1][0] * r2 - m[2][0] * r1)) / det;
        d = (m[0][0] * (m[1][1] * r2 - r1 * m[2][1]) - m[0][1] * (m[1][0] * r2 - r1 * m[2][0]) +
             r0 * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) / det;
        val[c] = a * x + b * y + d;
      }
      *u = val[1] / val[0], *v = val[2] / val[0];
    };
    auto cellof = [](double u, double v) {
      return static_cast<int32_t>(std::floor(u / 32) + std::floor(v / 32)) & 1;
    };
    int32_t checked = 0, wrong = 0;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) {
        const uint16_t p = screen()[y * 640 + x];
        if (p == 0x1111) continue;
        int32_t first = -1;
        bool inside = true;
        for (double dy : {-1.5, 0.0, 1.5})
          for (double dx : {-1.5, 0.0, 1.5})
            for (double du : {-2.0, 2.0})
              for (double dv : {-2.0, 2.0}) {
                double u, v;
                exact(x + dx, y + dy, &u, &v);
                const int32_t c = cellof(u + du, v + dv);
                if (first < 0) first = c;
                inside = inside && c == first;
              }
        if (!inside) continue;
        ++checked;
        if ((first ? !texwhite(p) : p != 0) && ++wrong <= 5)
          ADD_FAILURE() << entry << " at " << x << "," << y << ": " << p << " not " << (first ? "white" : "black");
      }
    EXPECT_EQ(wrong, 0) << entry;
    EXPECT_GT(checked, 5000) << entry;
  }
}

// Every opaque member of every family covers the same pixels of a face with
// the same depth as the flat filler; each blend on the next channel over it
// changes only those pixels.
TEST_F(qx_rendertex, the_families_cover_the_same_pixels) {
  std::mt19937 rng(5303);
  for (const qx_test_rendershape& shape : qx_test_rendershapes()) {
    std::vector<texcorner> corners;
    for (const auto& k : shape.corners) {
      texcorner c{k[0], k[1], k[2], k[3], k[4], k[5], {}, {}};
      for (int32_t ch = 0; ch < 4; ++ch) c.u[ch] = static_cast<float>(rng() % 512), c.v[ch] = static_cast<float>(rng() % 512);
      corners.push_back(c);
    }
    std::memset(screen(), 0, 640 * 480 * 2);
    qx_render_clearzbuffer();
    texface flat(corners);
    std::memcpy(flat.face.colour[0], std::array<uint8_t, 4>{255, 1, 2, 3}.data(), 4);
    qx_render_fillflat(&flat.face, 0);
    const auto want = snapshot().second;
    int32_t count = 0;
    const qx_trenderentry* entries = qx_render_getentries(&count);
    for (int32_t e = 12; e < count; ++e) {
      const texname t = texparse(entries[e].name);
      if (t.blend != "opaque") continue;
      texface f(corners);
      f.face.channelcount = 3;
      for (int32_t ch = 0; ch < 4; ++ch) {
        std::memcpy(f.face.colour[ch], std::array<uint8_t, 4>{255, 200, 200, 200}.data(), 4);
        f.face.material[ch] = &slots[t.variant.empty() ? pal0 + ch % 2 : t.variant == "16" ? rgb0 + ch % 2 : argb0 + ch % 2];
      }
      std::memset(screen(), 0, 640 * 480 * 2);
      qx_render_clearzbuffer();
      entries[e].fill(&f.face, 0);
      const auto drawn = snapshot();
      EXPECT_TRUE(drawn.second == want) << shape.name << " " << entries[e].name;
      for (const char* blend : {"add", "sub", "mul", "trans"}) {
        texname b = t;
        b.blend = blend;
        f.face.colour[1][0] = 100;
        restore(drawn);
        texentry(texjoin(b))(&f.face, 1);
        for (int32_t i = 0; i < 640 * 480; ++i)
          if (screen()[i] != drawn.first[static_cast<size_t>(i)]) {
            ASSERT_NE(want[static_cast<size_t>(i)], 0xFFFFFFFFu)
                << shape.name << " " << texjoin(b) << " outside its first channel at " << i;
          }
        EXPECT_TRUE(snapshot().second == drawn.second) << texjoin(b) << " writes no depth";
      }
    }
  }
}

// The AVX2 build of the face fillers draws exactly what the plain build
// does: every textured entry, every channel, over the test shapes, on a
// noisy screen and depth buffer, with face alphas of 0, 255 and between.
TEST_F(qx_rendertex, both_builds_draw_the_same_pixels) {
  if (!qx_render_usewidefillers(1)) GTEST_SKIP() << "the processor has no AVX2";
  struct restorewide {
    ~restorewide() { qx_render_usewidefillers(1); }
  } guard;
  std::mt19937 rng(5304);
  int32_t count = 0;
  const qx_trenderentry* entries = qx_render_getentries(&count);
  size_t drawn = 0;
  // The buffers are kept from call to call: copying and faulting in fresh
  // screens cost far more than the drawing compared.
  auto start = snapshot(), wide = start;
  for (const qx_test_rendershape& shape : qx_test_rendershapes()) {
    std::vector<texcorner> corners;
    for (const auto& k : shape.corners) {
      texcorner c{k[0], k[1], k[2], k[3], k[4], k[5], {}, {}};
      for (int32_t ch = 0; ch < 4; ++ch)
        c.u[ch] = static_cast<float>(rng() % 2048) - 1024.0f, c.v[ch] = static_cast<float>(rng() % 2048) - 1024.0f;
      corners.push_back(c);
    }
    for (int32_t e = 12; e < count; ++e) {
      const texname t = texparse(entries[e].name);
      texface f(corners);
      f.face.channelcount = 3;
      for (int32_t ch = 0; ch < 4; ++ch) {
        for (int32_t b = 0; b < 4; ++b) f.face.colour[ch][b] = static_cast<uint8_t>(rng());
        f.face.material[ch] = &slots[t.variant.empty() ? pal0 + ch % 2 : t.variant == "16" ? rgb0 + ch % 2 : argb0 + ch % 2];
      }
      f.face.colour[1][0] = 255;
      f.face.colour[2][0] = 0;
      for (int32_t i = 0; i < 640 * 480; ++i)
        screen()[i] = static_cast<uint16_t>(rng()), zbuffer()[i] = 200 + rng() % 4000;
      start.first.assign(screen(), screen() + 640 * 480);
      start.second.assign(zbuffer(), zbuffer() + 640 * 480);
      for (int32_t channel = 0; channel < 3; ++channel) {
        restore(start);
        ASSERT_EQ(qx_render_usewidefillers(1), 1);
        entries[e].fill(&f.face, channel);
        wide.first.assign(screen(), screen() + 640 * 480);
        wide.second.assign(zbuffer(), zbuffer() + 640 * 480);
        restore(start);
        ASSERT_EQ(qx_render_usewidefillers(0), 0);
        entries[e].fill(&f.face, channel);
        drawn += wide != start;
        EXPECT_TRUE(std::equal(wide.first.begin(), wide.first.end(), screen()))
            << shape.name << " " << entries[e].name << " channel " << channel;
        EXPECT_TRUE(std::equal(wide.second.begin(), wide.second.end(), zbuffer()))
            << shape.name << " " << entries[e].name << " depth, channel " << channel;
      }
    }
  }
  // The comparison means something only if most calls drew.
  EXPECT_GT(drawn, static_cast<size_t>(count - 12) * qx_test_rendershapes().size());
}

// The displacements: a bump texel shifts the environment lookup by its red
// and green less 128 (column 10 with du = -20 reads column 30; column 250
// with du = -10 wraps to 4); a height of 128 leaves the parallax lookup where
// it is, and a height of 255 (h = 127) along a direction at coordinate 0
// (DU = -4096) moves it by 127 x 4096 / 65536, just under 8 texels. Only the
// texels named are white, so a white face read them.
TEST_F(qx_rendertex, bump_and_height_move_the_lookup) {
  struct row {
    const char* entry;
    float u, v;        // the drawn channel's coordinates, the same at every corner
    uint8_t shift[3];  // the second texture's palette red, green, blue
    std::vector<int32_t> white;  // texel columns of row 90 (envbump: row 0) made white
  };
  const row rows[] = {
      {"envbumpmap", 10, 0, {108, 128, 0}, {30}},          {"envbumpmap", 250, 0, {118, 128, 0}, {4}},
      {"parallaxmap", 40, 90, {0, 0, 128}, {40}},          {"parallaxmap", 40, 90, {0, 0, 255}, {32, 33}},
      {"envbumpmap", 10, 0, {128, 128, 0}, {10}},
  };
  for (const row& r : rows) {
    const bool bump = texparse(r.entry).family == "envbump";
    // The drawn (colour or environment) texture: black but the texels named.
    qx_trendertexture& colour = records[pal0];
    std::memset(colour.bitmap->picture, 0, 65536);
    std::memset(colour.bitmap->palette, 0, 8);
    std::memset(colour.bitmap->palette + 4, 255, 4);
    for (int32_t c : r.white) colour.bitmap->picture[c + 256 * (bump ? 0 : 90)] = 1;
    // The second texture: every texel palette entry 0, its shift.
    qx_trendertexture& second = records[pal1];
    std::memset(second.bitmap->picture, 0, 65536);
    second.bitmap->palette[1] = r.shift[0], second.bitmap->palette[2] = r.shift[1], second.bitmap->palette[3] = r.shift[2];
    std::vector<texcorner> corners;
    for (auto [x, y] : {std::pair{300.0f, 200.0f}, {340.0f, 200.0f}, {340.0f, 230.0f}, {300.0f, 230.0f}}) {
      texcorner c{x, y, 0.5f, 255, 255, 255, {}, {}};
      // Envbump: channel 0 the bump, channel 1 (the last) the environment.
      // Parallax: channel 0 drawn, channel 1 the heights and, as the last,
      // the direction: u at 0, v at the middle (no move along v).
      c.u[0] = bump ? 0 : r.u, c.v[0] = bump ? 0 : r.v;
      c.u[1] = bump ? r.u : 0, c.v[1] = bump ? r.v : 128;
      corners.push_back(c);
    }
    texface f(corners);
    f.face.channelcount = 2;
    f.face.material[0] = &slots[bump ? pal1 : pal0];
    f.face.material[1] = &slots[bump ? pal0 : pal1];
    for (int32_t ch = 0; ch < 2; ++ch) std::memcpy(f.face.colour[ch], std::array<uint8_t, 4>{255, 255, 255, 255}.data(), 4);
    std::memset(screen(), 0x11, 640 * 480 * 2);
    qx_render_clearzbuffer();
    texentry(r.entry)(&f.face, 0);
    for (int32_t y = 200; y < 230; ++y)
      for (int32_t x = 300; x < 340; ++x)
        ASSERT_TRUE(texwhite(screen()[y * 640 + x])) << r.entry << " u " << r.u << " shift " << int(r.shift[0]) << ","
                                                     << int(r.shift[2]) << " at " << x << "," << y;
  }
}
