// The script immediate mode: polygons staged, clipped, projected and queued
// as pipeline faces; its clipper against a plain double-precision clipper in
// camera space; the channel table, the camera, the pools; the roads of a
// plug-in with a depth buffer or its own projection; the primitives by
// geometry; and the operations as scripts call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_arena.h"
#include "qx_eng3d.h"
#include "qx_kesarg.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_test_eng3d.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"

namespace {

// A face as the draw hook saw it (channel 0), with copies of its points.
struct scriptface {
  qx_teng3dface face;
  std::vector<qx_teng3dpoint> points;
};
std::vector<scriptface> scriptseen;

int32_t scriptcapture(qx_teng3dface* face, int32_t channel) {
  if (channel != 0) return 0;
  scriptface f{*face, {}};
  const qx_teng3dpoint* p = face->first;
  for (int32_t k = 0; k < face->pointcount && p; ++k, p = p->next) f.points.push_back(*p);
  scriptseen.push_back(f);
  return 0;
}

struct scriptvertex {
  float x, y, z;
  float u = 0, v = 0;
};

// Sends one polygon, mapping channel 0 when asked.
void scriptpolygon(int32_t mode, const std::vector<scriptvertex>& vertices, bool mapped = false) {
  qx_render_begin(mode);
  for (const scriptvertex& v : vertices) {
    qx_render_vertex(v.x, v.y, v.z, 100, 150, 200);
    if (mapped) qx_render_mapchannel(v.u, v.v);
  }
  qx_render_end();
}

double scriptarea(const std::vector<std::array<double, 2>>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const auto& q = p[i];
    const auto& r = p[(i + 1) % p.size()];
    a += q[0] * r[1] - q[1] * r[0];
  }
  return std::fabs(a) / 2;
}

// The independent clipper: camera-space points (x, y, z, u, red) clipped by
// one half-plane after the other, in double precision; the near and far
// planes and the four planes through the eye and the clip box's sides.
using scriptref = std::array<double, 5>;
std::vector<scriptref> scriptclip(std::vector<scriptref> poly, double farz, double factor, double cx, double cy,
                                  double left, double right1, double top, double bottom1) {
  using plane = std::array<double, 4>;  // a x + b y + c z + d >= 0
  const plane planes[] = {
      {0, 0, 1, -1},
      {0, 0, -1, farz},
      {1, 0, -(left - cx) * factor, 0},
      {-1, 0, (right1 - cx) * factor, 0},
      {0, 1, -(top - cy) * factor, 0},
      {0, -1, (bottom1 - cy) * factor, 0},
  };
  for (const plane& pl : planes) {
    std::vector<scriptref> out;
    auto side = [&](const scriptref& p) { return pl[0] * p[0] + pl[1] * p[1] + pl[2] * p[2] + pl[3]; };
    for (size_t i = 0; i < poly.size(); ++i) {
      const scriptref& a = poly[i];
      const scriptref& b = poly[(i + 1) % poly.size()];
      const double sa = side(a), sb = side(b);
      if (sa >= 0) out.push_back(a);
      if ((sa >= 0) != (sb >= 0)) {
        const double t = sa / (sa - sb);
        scriptref p;
        for (int32_t k = 0; k < 5; ++k) p[k] = a[k] + (b[k] - a[k]) * t;
        out.push_back(p);
      }
    }
    poly = out;
    if (poly.empty()) break;
  }
  return poly;
}

// Operation streams of the fuzz target: an operation byte, then its
// arguments; a float as a kind byte of 16 or more and a 16-bit value in
// sixteenths.
struct scriptseed {
  std::vector<uint8_t> bytes;
  scriptseed& op(uint8_t o) { return bytes.push_back(o), *this; }
  scriptseed& b(uint8_t v) { return bytes.push_back(v), *this; }
  scriptseed& f(float v) {
    const auto q = static_cast<int16_t>(v * 16);
    bytes.insert(bytes.end(), {0x40, static_cast<uint8_t>(q & 0xFF), static_cast<uint8_t>((q >> 8) & 0xFF)});
    return *this;
  }
};

}  // namespace

// The pipeline installed on 640 x 480; the draw hook keeps what it sees.
class qx_renderscript : public qx_test_eng3d {
 protected:
  qx_trenderscript savedscript{};
  void SetUp() override {
    qx_test_eng3d::SetUp();
    savedscript = qx_render_script;
    qx_render_script = {};
    qx_eng3d_matrixsetidentity(&qx_render_script.matrix);
    qx_render_shader(0, 0, 255, 10, 20, 30, 2);
    start(0);
  }
  void TearDown() override {
    qx_render_script = savedscript;
    qx_render_setmateriallist(0, nullptr);
    scriptseen.clear();
    qx_test_eng3d::TearDown();
  }
  static void start(int32_t flags, int32_t nbfaces = 0) {
    qx_eng3d_install(flags, nbfaces);
    qx_eng3d_state.hooks.draw = scriptcapture;
    scriptseen.clear();
  }
  static int32_t freepoints() { return qx_memarray_getnbfreecell(qx_eng3d_state.pointpool); }
  static int32_t freefaces() { return qx_memarray_getnbfreecell(qx_eng3d_state.facepool); }
  // The bucket key of the one face a polygon queues (a sorted shader).
  static int32_t keyof(int32_t mode, const std::vector<scriptvertex>& vertices) {
    qx_render_shader(0, 0, 255, 10, 20, 30, 3);
    qx_eng3d_begin3d();
    scriptpolygon(mode, vertices);
    const int32_t key = qx_eng3d_state.bucketmax == qx_eng3d_state.bucketmin ? qx_eng3d_state.bucketmin : -1;
    qx_eng3d_end3d();
    qx_render_shader(0, 0, 255, 10, 20, 30, 2);
    return key;
  }
};

TEST_F(qx_renderscript, polygons_and_their_faces) {
  // Mode 0: (0, 0) to (256, 256) is the clip box; z a depth.
  scriptpolygon(0, {{64, 64, 10, 0, 0}, {192, 64, 10, 255, 0}, {64, 192, 10, 0, 255}}, true);
  ASSERT_EQ(scriptseen.size(), 1u);
  const scriptface& f = scriptseen[0];
  EXPECT_EQ(f.face.pointcount, 3);
  EXPECT_EQ(f.face.channelcount, 1);
  EXPECT_EQ(f.face.shader[0], 2);
  EXPECT_EQ(f.face.colour[0][0], 255);
  EXPECT_EQ(f.face.colour[0][3], 30);
  EXPECT_EQ(f.face.flags, 0u) << "the sort flag of flat";
  EXPECT_EQ(f.face.material[0], nullptr) << "an empty material list";
  ASSERT_EQ(f.points.size(), 3u);
  EXPECT_FLOAT_EQ(f.points[1].x, 480.0f);
  EXPECT_FLOAT_EQ(f.points[1].y, 120.0f);
  EXPECT_FLOAT_EQ(f.points[1].w, 0.1f);
  EXPECT_FLOAT_EQ(f.points[1].r, 100 * 65536 * 0.1f);
  EXPECT_FLOAT_EQ(f.points[1].u[0], 255 * 65536 * 0.1f);
  EXPECT_EQ(freepoints(), qx_memarray_getnbtotalcell(qx_eng3d_state.pointpool)) << "drawn and given back";

  struct row {
    const char* what;
    int32_t mode;
    std::vector<scriptvertex> vertices;
    int32_t faces;
  };
  const row rows[] = {
      {"two vertices", 0, {{10, 10, 5}, {100, 10, 5}}, 0},
      {"every z before the near plane", 0, {{10, 10, 0.5f}, {100, 10, 0.9f}, {10, 100, 0.2f}}, 0},
      {"beyond far z", 0, {{10, 10, 40000}, {100, 10, 40000}, {10, 100, 40000}}, 0},
      {"wholly left of the clip box", 0, {{-100, 10, 5}, {-50, 10, 5}, {-80, 100, 5}}, 0},
      {"wholly below", 0, {{10, 300, 5}, {100, 300, 5}, {10, 400, 5}}, 0},
      {"behind the camera", 2, {{0, 0, -5}, {10, 0, -5}, {0, 10, -5}}, 0},
      {"mode 1 facing", 1, {{0, 0, 50}, {0, 10, 50}, {10, 0, 50}}, 1},
      {"mode 1 turned away", 1, {{0, 0, 50}, {10, 0, 50}, {0, 10, 50}}, 0},
      {"mode 2 either way", 2, {{0, 0, 50}, {0, 10, 50}, {10, 0, 50}}, 1},
      {"mode 3 either way", 3, {{0, 0, 50}, {0, 10, 50}, {10, 0, 50}}, 1},
      {"mode 0 either way", 0, {{10, 10, 50}, {10, 100, 50}, {100, 10, 50}}, 1},
      {"an unknown mode as mode 2", 9, {{0, 0, 50}, {0, 10, 50}, {10, 0, 50}}, 1},
      {"mode 1 without area", 1, {{0, 0, 50}, {10, 0, 50}, {10, 0, 50}}, 0},
      {"mode 2 without area", 2, {{0, 0, 50}, {10, 0, 50}, {10, 0, 50}}, 1},
  };
  for (const row& r : rows) {
    scriptseen.clear();
    const int32_t points = freepoints();
    scriptpolygon(r.mode, r.vertices);
    EXPECT_EQ(static_cast<int32_t>(scriptseen.size()), r.faces) << r.what;
    EXPECT_EQ(freepoints(), points) << r.what;
  }
}

TEST_F(qx_renderscript, near_plane_and_bucket_depth) {
  // One vertex nearer than 1: four points, two of them on the near plane.
  scriptpolygon(2, {{-0.1f, -0.1f, 0.5f}, {0.5f, -0.5f, 20}, {0, 0.5f, 20}});
  ASSERT_EQ(scriptseen.size(), 1u);
  const auto& p = scriptseen[0].points;
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(std::count_if(p.begin(), p.end(), [](const qx_teng3dpoint& q) { return q.w == 1.0f; }), 2);
  // The key is the largest staged depth, not the clipped one; depths that
  // run past far z from before it are keyed at far z - 1.
  qx_eng3d_setclipping(0, 639, 0, 479, 1000);
  EXPECT_EQ(keyof(2, {{0, 0, 10}, {10, 0, 1100}, {0, 10, 500}}), 999);
  EXPECT_EQ(keyof(2, {{0, 0, 0.2f}, {10, 0, 300.7f}, {0, 10, 5}}), 300);
  EXPECT_EQ(keyof(0, {{10, 10, 999.5f}, {100, 10, 999}, {10, 100, 999.9f}}), 999);
  EXPECT_EQ(keyof(0, {{10, 10, 1000}, {100, 10, 1000}, {10, 100, 1000}}), -1) << "on the far plane: keyed at far z";
  // A polygon wholly before the near plane with its largest depth 1 or more
  // after truncation is still dropped: nothing of it is left.
  EXPECT_EQ(keyof(0, {{10, 10, 0.5f}, {100, 10, 0.5f}, {10, 100, 0.5f}}), -1);
}

TEST_F(qx_renderscript, clipper_matches_a_plain_double_precision_clipper) {
  qx_eng3d_setclipping(40, 599, 30, 449, 400);
  const qx_teng3d& s = qx_eng3d_state;
  std::mt19937 rng(54);
  std::uniform_real_distribution<float> coord(-300, 300), depth(-100, 500), angle(0, 8191), pos(-50, 50),
      tex(0, 255);
  int32_t checked = 0, clipped = 0;
  for (int32_t round = 0; round < 400; ++round) {
    qx_tmatrix m;
    qx_eng3d_angletomatrixyzx(&m, static_cast<int32_t>(angle(rng)), static_cast<int32_t>(angle(rng)),
                              static_cast<int32_t>(angle(rng)));
    const float px = pos(rng), py = pos(rng), pz = pos(rng);
    qx_render_camera(px, py, pz, &m);
    // Camera-space corners: a triangle, or a parallelogram.
    std::vector<std::array<double, 3>> view;
    std::array<double, 3> a{coord(rng), coord(rng), depth(rng)};
    view.push_back(a);
    std::array<double, 3> e1{coord(rng) / 2, coord(rng) / 2, depth(rng) / 2}, e2{coord(rng) / 2, coord(rng) / 2,
                                                                             depth(rng) / 2};
    view.push_back({a[0] + e1[0], a[1] + e1[1], a[2] + e1[2]});
    if (round & 1) view.push_back({a[0] + e1[0] + e2[0], a[1] + e1[1] + e2[1], a[2] + e1[2] + e2[2]});
    view.push_back({a[0] + e2[0], a[1] + e2[1], a[2] + e2[2]});
    // World corners through the transposed matrix.
    std::vector<scriptvertex> world;
    std::vector<scriptref> ref;
    for (const auto& v : view) {
      const float* q = m.m;
      scriptvertex w{static_cast<float>(q[0] * v[0] + q[3] * v[1] + q[6] * v[2] + px),
                     static_cast<float>(q[1] * v[0] + q[4] * v[1] + q[7] * v[2] + py),
                     static_cast<float>(q[2] * v[0] + q[5] * v[1] + q[8] * v[2] + pz), tex(rng), 0};
      world.push_back(w);
      // The reference turns the float corners itself.
      const double dx = w.x - px, dy = w.y - py, dz = w.z - pz;
      ref.push_back({q[0] * dx + q[1] * dy + q[2] * dz, q[3] * dx + q[4] * dy + q[5] * dz,
                     q[6] * dx + q[7] * dy + q[8] * dz, w.u, 100});
    }
    scriptseen.clear();
    scriptpolygon(2, world, true);
    const std::vector<scriptref> want =
        scriptclip(ref, s.ffarz, s.factor, s.centrex, s.centrey, s.fclipxmin, s.fclipxmax1, s.fclipymin,
                   s.fclipymax1);
    std::vector<std::array<double, 2>> wanted;
    for (const scriptref& r : want) wanted.push_back({r[0] / (r[2] * s.factor) + s.centrex,
                                                      r[1] / (r[2] * s.factor) + s.centrey});
    // Points closer than a tenth of a pixel make the count a matter of
    // rounding: such a case is not compared.
    bool close = false;
    for (size_t i = 0; i < wanted.size(); ++i)
      for (size_t j = i + 1; j < wanted.size(); ++j)
        close = close || std::hypot(wanted[i][0] - wanted[j][0], wanted[i][1] - wanted[j][1]) < 0.1;
    if (close || (want.size() >= 3 && scriptarea(wanted) < 1.0)) continue;
    ++checked;
    const std::string what = "round " + std::to_string(round);
    if (want.size() < 3) {
      EXPECT_TRUE(scriptseen.empty()) << what;
      continue;
    }
    ASSERT_EQ(scriptseen.size(), 1u) << what;
    const std::vector<qx_teng3dpoint>& got = scriptseen[0].points;
    ASSERT_EQ(got.size(), want.size()) << what;
    clipped += got.size() != view.size();
    std::vector<std::array<double, 2>> ours;
    for (const qx_teng3dpoint& p : got) {
      ours.push_back({p.x, p.y});
      EXPECT_GE(p.x, s.fclipxmin - 1e-3) << what;
      EXPECT_LE(p.x, s.fclipxmax1 + 1e-3) << what;
      EXPECT_GE(p.y, s.fclipymin - 1e-3) << what;
      EXPECT_LE(p.y, s.fclipymax1 + 1e-3) << what;
      // Each point is one of the reference's, with its depth, texture
      // coordinate and colour as the camera-space edge has them there.
      size_t best = 0;
      for (size_t k = 1; k < wanted.size(); ++k)
        if (std::hypot(wanted[k][0] - p.x, wanted[k][1] - p.y) < std::hypot(wanted[best][0] - p.x, wanted[best][1] - p.y))
          best = k;
      EXPECT_LT(std::hypot(wanted[best][0] - p.x, wanted[best][1] - p.y), 0.02) << what;
      EXPECT_NEAR(1.0 / p.w, want[best][2], want[best][2] * 1e-4) << what;
      EXPECT_NEAR(p.u[0] / p.w / 65536.0, want[best][3], 0.05) << what;
      EXPECT_NEAR(p.r / p.w / 65536.0, 100.0, 0.01) << what;
    }
    EXPECT_NEAR(scriptarea(ours), scriptarea(wanted), 1e-4 * scriptarea(wanted) + 0.01) << what;
  }
  EXPECT_GT(checked, 250);
  EXPECT_GT(clipped, 50);
}

TEST_F(qx_renderscript, staged_vertices_survive_and_outlines_too_long_are_dropped) {
  // A polygon clipped on every side leaves its staged vertices as given.
  qx_render_begin(0);
  const float corners[][3] = {{-50, 128, 5}, {128, -50, 5}, {300, 128, 5}, {128, 300, 5}};
  for (const auto& c : corners) qx_render_vertex(c[0], c[1], c[2], 1, 2, 3);
  std::vector<qx_teng3dpoint> staged(qx_eng3d_state.staging, qx_eng3d_state.staging + 4);
  qx_render_end();
  ASSERT_EQ(scriptseen.size(), 1u);
  EXPECT_EQ(scriptseen[0].points.size(), 8u) << "a diamond cut by four sides";
  EXPECT_EQ(std::memcmp(staged.data(), qx_eng3d_state.staging, 4 * sizeof(qx_teng3dpoint)), 0);
  qx_render_end();
  EXPECT_EQ(scriptseen.size(), 2u) << "the same polygon again";

  // A convex polygon of 256 vertices cut by all four sides fits; a comb of
  // 256 whose teeth cross the left side 128 times does not, and nothing of it
  // is queued or kept.
  scriptseen.clear();
  std::vector<scriptvertex> circle, comb;
  for (int32_t k = 0; k < 256; ++k) {
    const double a = k * 2 * M_PI / 256;
    circle.push_back({static_cast<float>(128 + 132 * std::cos(a)), static_cast<float>(128 + 132 * std::sin(a)), 5});
    comb.push_back({k % 2 ? -40.0f : 100.0f, static_cast<float>(k), 5});
  }
  scriptpolygon(0, circle);
  ASSERT_EQ(scriptseen.size(), 1u);
  EXPECT_LE(scriptseen[0].points.size(), 262u);
  EXPECT_GT(scriptseen[0].points.size(), 170u);
  scriptseen.clear();
  scriptpolygon(0, comb);
  EXPECT_TRUE(scriptseen.empty());
  EXPECT_EQ(freepoints(), qx_memarray_getnbtotalcell(qx_eng3d_state.pointpool));
  // A 257th vertex is ignored: the circle and one far vertex give the circle.
  circle.push_back({-1000, -1000, 5});
  scriptpolygon(0, circle);
  ASSERT_EQ(scriptseen.size(), 1u);
  EXPECT_EQ(qx_eng3d_state.staged, 256);
}

TEST_F(qx_renderscript, channels_and_the_channel_table) {
  // Two channels; the second entry's values reach the face as low bytes.
  qx_render_shader(1, 0, 0x1FF, 0x102, 3, 4, 0x10C);
  qx_render_shader(4, 0, 9, 9, 9, 9, 9);   // outside: ignored
  qx_render_shader(-1, 0, 9, 9, 9, 9, 9);
  EXPECT_EQ(qx_render_script.channel[1][5], 0x10C);
  qx_render_begin(0);
  qx_render_mapchannel(7, 7);  // before any vertex: raises the count, writes nothing
  EXPECT_EQ(qx_render_script.channelcount, 1);
  const qx_teng3dpoint before = qx_eng3d_state.staging[0];
  qx_render_vertex(10, 10, 2, 0, 0, 0);
  EXPECT_EQ(std::memcmp(qx_eng3d_state.staging[0].u, before.u, sizeof before.u), 0);
  qx_render_mapchannel(1, 2);
  qx_render_mapchannel(3, 4);
  qx_render_vertex(200, 10, 2, 0, 0, 0);
  // Six channels given after one vertex: four written, the rest nowhere.
  const qx_teng3dpoint second = qx_eng3d_state.staging[1], third = qx_eng3d_state.staging[2];
  for (int32_t c = 0; c < 6; ++c) qx_render_mapchannel(static_cast<float>(10 + c), static_cast<float>(20 + c));
  EXPECT_EQ(qx_render_script.cursor, 4);
  EXPECT_EQ(qx_render_script.channelcount, 4);
  const qx_teng3dpoint& p = qx_eng3d_state.staging[1];
  for (int32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(p.u[c], 10.0f + c) << c;
    EXPECT_EQ(p.v[c], 20.0f + c) << c;
  }
  EXPECT_EQ(p.next, second.next);
  EXPECT_EQ(std::memcmp(&qx_eng3d_state.staging[2], &third, sizeof third), 0);
  qx_render_vertex(10, 200, 2, 0, 0, 0);
  qx_render_abort();  // changes nothing
  qx_render_end();
  ASSERT_EQ(scriptseen.size(), 1u);
  const qx_teng3dface& f = scriptseen[0].face;
  EXPECT_EQ(f.channelcount, 4);
  EXPECT_EQ(f.shader[1], 0x0C);
  EXPECT_EQ(f.colour[1][0], 0xFF);
  EXPECT_EQ(f.colour[1][1], 0x02);
  EXPECT_FLOAT_EQ(scriptseen[0].points[0].u[1] / scriptseen[0].points[0].w, 3 * 65536.0f);

  // Material indices into the current list; outside it no slot.
  qx_tmaterial3d slots[3] = {};
  qx_render_setmateriallist(3, slots);
  scriptseen.clear();
  for (int32_t index : {0, 2, 3, -1}) {
    qx_render_shader(0, index, 255, 1, 1, 1, 2);
    scriptpolygon(0, {{10, 10, 2}, {200, 10, 2}, {10, 200, 2}});
  }
  ASSERT_EQ(scriptseen.size(), 4u);
  EXPECT_EQ(scriptseen[0].face.material[0], &slots[0]);
  EXPECT_EQ(scriptseen[1].face.material[0], &slots[2]);
  EXPECT_EQ(scriptseen[2].face.material[0], nullptr);
  EXPECT_EQ(scriptseen[3].face.material[0], nullptr);
  qx_render_forgetmateriallist(slots);
  EXPECT_EQ(qx_render_getmaterialslot(0), nullptr) << "an unloaded list is no longer current";
}

TEST_F(qx_renderscript, the_camera) {
  // A quarter turn about y: the world's +x is the camera's forward.
  qx_tmatrix m = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};
  qx_render_camera(100, 0, 0, &m);
  scriptpolygon(2, {{150, -5, 5}, {150, -5, -5}, {150, 5, 0}});
  ASSERT_EQ(scriptseen.size(), 1u);
  EXPECT_FLOAT_EQ(1 / scriptseen[0].points[0].w, 50.0f);
  // Mode 3: only the position is turned.
  scriptseen.clear();
  scriptpolygon(3, {{-5, -5, 150}, {5, -5, 150}, {0, 5, 150}});
  ASSERT_EQ(scriptseen.size(), 1u);
  EXPECT_FLOAT_EQ(1 / scriptseen[0].points[0].w, 50.0f);
  // A null matrix keeps the previous one; the position is set.
  qx_render_camera(0, 0, 0, nullptr);
  EXPECT_EQ(std::memcmp(&qx_render_script.matrix, &m, sizeof m), 0);
  EXPECT_EQ(qx_render_script.position[0], 0.0f);
}

TEST_F(qx_renderscript, pools_and_the_empty_clip_box) {
  start(0, 4358);
  qx_teng3d& s = qx_eng3d_state;
  const std::vector<scriptvertex> tri = {{10, 10, 2}, {200, 10, 2}, {10, 200, 2}};
  // Points: fewer free than staged + 6.
  std::vector<void*> held;
  while (freepoints() > 8) held.push_back(qx_memarray_alloc(s.pointpool));
  scriptpolygon(0, tri);
  EXPECT_TRUE(scriptseen.empty());
  EXPECT_EQ(s.pointoverflow, 1);
  EXPECT_EQ(s.faceoverflow, 0);
  // Exactly staged + 6: drawn.
  s.pointoverflow = 0;
  held.push_back(qx_memarray_alloc(s.pointpool));
  held.push_back(qx_memarray_alloc(s.pointpool));
  ASSERT_EQ(freepoints(), 6);
  scriptpolygon(0, {{10, 10, 2}, {200, 10, 2}, {10, 200, 2}, {5, 100, 2}} /* 4 staged: 10 needed */);
  EXPECT_EQ(s.pointoverflow, 1);
  s.pointoverflow = 0;
  for (void* p : held) qx_memarray_dealloc(s.pointpool, p);
  held.clear();
  // Faces: none free.
  while (freefaces() > 0) held.push_back(qx_memarray_alloc(s.facepool));
  scriptpolygon(0, tri);
  EXPECT_EQ(s.faceoverflow, 1);
  // An empty clip box: nothing, not even the pool checks.
  s.faceoverflow = 0;
  qx_eng3d_setclipping(100, 50, 0, 479, 32767);
  scriptpolygon(0, tri);
  EXPECT_EQ(s.faceoverflow, 0);
  for (void* p : held) qx_memarray_dealloc(s.facepool, p);
  EXPECT_TRUE(scriptseen.empty());
}

TEST_F(qx_renderscript, roads_of_a_plug_in) {
  qx_teng3d& s = qx_eng3d_state;
  // Depth buffer, mode 0: unclipped points in camera units at depth >= 1.
  s.flags |= 0x100;
  EXPECT_EQ(keyof(0, {{10, 10, 0.5f}, {100, 10, 0.5f}, {10, 100, 0.5f}}), 1);
  scriptpolygon(0, {{-128, 128, 4}, {384, 128, 4}, {128, 256, 4}});
  ASSERT_EQ(scriptseen.size(), 2u);
  const auto& hp = scriptseen[1].points;
  ASSERT_EQ(hp.size(), 3u) << "no clipping";
  EXPECT_FLOAT_EQ(hp[0].x, -256 * 640 / 256.0f * s.factor * 4);
  EXPECT_FLOAT_EQ(hp[2].y, 128 * 480 / 256.0f * s.factor * 4);
  EXPECT_EQ(hp[0].w, 4.0f);
  EXPECT_EQ(hp[0].r, 100.0f) << "values unchanged";
  // Depth buffer, a camera mode: the view positions of the staged vertices,
  // even where the screen would cut.
  scriptseen.clear();
  scriptpolygon(2, {{-500, 0, 10}, {500, 0, 10}, {0, 5, 0.5f}});
  ASSERT_EQ(scriptseen.size(), 1u);
  ASSERT_EQ(scriptseen[0].points.size(), 3u);
  EXPECT_EQ(scriptseen[0].points[1].x, 500.0f);
  EXPECT_EQ(scriptseen[0].points[2].w, 0.5f);
  // Own projection: clipped points turned back into camera space.
  s.flags &= ~0x100u;
  s.flags |= 0x80;
  scriptseen.clear();
  scriptpolygon(2, {{-5, -5, 20}, {5, -5, 20}, {0, 5, 40}});
  ASSERT_EQ(scriptseen.size(), 1u);
  const auto& cp = scriptseen[0].points;
  ASSERT_EQ(cp.size(), 3u);
  EXPECT_NEAR(cp[1].x, 5.0f, 1e-4);
  EXPECT_NEAR(cp[2].y, 5.0f, 1e-4);
  EXPECT_NEAR(cp[2].w, 40.0f, 1e-3);
  EXPECT_NEAR(cp[2].r, 100 * 65536.0f, 1.0f);
}

TEST_F(qx_renderscript, primitives_by_geometry) {
  // A box seen from a corner shows three faces, head-on one.
  qx_render_camera(0, 0, -10, nullptr);
  qx_render_box(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(scriptseen.size(), 1u) << "head-on";
  // From (-5, -5, -5) toward the centre: forward (1, 1, 1), down the world's
  // y turned square to it, right = down x forward.
  const double f[3] = {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
  double d[3] = {-1.0 / 3, 2.0 / 3, -1.0 / 3};
  const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (double& c : d) c /= dl;
  const double r[3] = {d[1] * f[2] - d[2] * f[1], d[2] * f[0] - d[0] * f[2], d[0] * f[1] - d[1] * f[0]};
  qx_tmatrix m;
  for (int32_t k = 0; k < 3; ++k)
    m.m[k] = static_cast<float>(r[k]), m.m[3 + k] = static_cast<float>(d[k]), m.m[6 + k] = static_cast<float>(f[k]);
  qx_render_camera(-5, -5, -5, &m);
  scriptseen.clear();
  qx_render_box(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(scriptseen.size(), 3u) << "from a corner";
  for (const scriptface& face : scriptseen) EXPECT_EQ(face.points.size(), 4u);
  // A box without depth: the two faces in one plane, one of them facing.
  qx_render_camera(0, 0, -10, nullptr);
  qx_eng3d_matrixsetidentity(&qx_render_script.matrix);
  scriptseen.clear();
  qx_render_box(0, 0, 0, 1, 1, 0);
  EXPECT_EQ(scriptseen.size(), 1u);

  // Spheres: from two opposite sides far away (a narrow field of view) every
  // polygon faces exactly one of the two cameras; row 1 and the closing cap
  // are triangles.
  qx_eng3d_setfov(256);
  struct sphere {
    int32_t count, n;
  };
  const double dir[3] = {0.3, 0.5, 0.81};
  for (const sphere& sp : {sphere{4, 4}, sphere{7, 7}, sphere{3, 3}, sphere{2, 3}, sphere{0, 3}, sphere{-6, 3}}) {
    int32_t triangles = 0, quads = 0;
    for (int32_t way : {1, -1}) {
      double fw[3], dn[3] = {0, 1, 0};
      const double fl = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
      for (int32_t k = 0; k < 3; ++k) fw[k] = -way * dir[k] / fl;
      const double dot = dn[0] * fw[0] + dn[1] * fw[1] + dn[2] * fw[2];
      for (int32_t k = 0; k < 3; ++k) dn[k] -= dot * fw[k];
      const double nl = std::sqrt(dn[0] * dn[0] + dn[1] * dn[1] + dn[2] * dn[2]);
      for (double& c : dn) c /= nl;
      const double rt[3] = {dn[1] * fw[2] - dn[2] * fw[1], dn[2] * fw[0] - dn[0] * fw[2],
                            dn[0] * fw[1] - dn[1] * fw[0]};
      qx_tmatrix cam;
      for (int32_t k = 0; k < 3; ++k)
        cam.m[k] = static_cast<float>(rt[k]), cam.m[3 + k] = static_cast<float>(dn[k]),
        cam.m[6 + k] = static_cast<float>(fw[k]);
      qx_render_camera(static_cast<float>(1000 * way * dir[0] / fl), static_cast<float>(1000 * way * dir[1] / fl),
                       static_cast<float>(1000 * way * dir[2] / fl), &cam);
      scriptseen.clear();
      qx_render_sphere(0, 0, 0, 5, sp.count);
      for (const scriptface& face : scriptseen) (face.points.size() == 3 ? triangles : quads) += 1;
    }
    EXPECT_EQ(triangles, 2 * sp.n) << sp.count;
    EXPECT_EQ(quads, sp.n * (sp.n - 2)) << sp.count;
  }

  qx_eng3d_setfov(2048);
  // The screen primitives in mode 0; a line is three vertices, the last two
  // equal; a sprite maps its corners.
  qx_eng3d_matrixsetidentity(&qx_render_script.matrix);
  scriptseen.clear();
  qx_render_line2d(64, 64, 10, 192, 128, 10);
  qx_render_line2d(64, 64, 10, 64, 64, 10);
  qx_render_sprite(128, 128, 10, 64, 32);
  qx_render_sprite(128, 128, 10, 0, 32);
  ASSERT_EQ(scriptseen.size(), 4u);
  EXPECT_EQ(scriptseen[0].points.size(), 3u);
  EXPECT_EQ(scriptseen[0].points[1].x, scriptseen[0].points[2].x);
  EXPECT_FLOAT_EQ(scriptseen[0].points[1].x, 480.0f);
  EXPECT_EQ(scriptseen[1].points.size(), 3u) << "coinciding points still submit";
  const auto& sq = scriptseen[2].points;
  ASSERT_EQ(sq.size(), 4u);
  EXPECT_FLOAT_EQ(sq[0].x, 240.0f);
  EXPECT_FLOAT_EQ(sq[0].y, 270.0f);
  EXPECT_FLOAT_EQ(sq[1].u[0] / sq[1].w / 65536, 255.0f);
  EXPECT_FLOAT_EQ(sq[1].v[0] / sq[1].w / 65536, 255.0f);
  EXPECT_FLOAT_EQ(sq[3].v[0], 0.0f);
  EXPECT_EQ(scriptseen[3].points[0].x, scriptseen[3].points[1].x) << "zero width";
  // A world line, in mode 2, is kept though it has no area.
  scriptseen.clear();
  qx_render_line3d(0, 0, 10, 3, 3, 10);
  EXPECT_EQ(scriptseen.size(), 1u);
  // A polygon left open before a primitive is discarded.
  scriptseen.clear();
  qx_render_begin(0);
  qx_render_vertex(0, 0, 5, 1, 1, 1);
  qx_render_vertex(0, 99, 5, 1, 1, 1);
  qx_render_line2d(10, 10, 10, 20, 10, 10);
  ASSERT_EQ(scriptseen.size(), 1u);
  EXPECT_EQ(scriptseen[0].points.size(), 3u);
}

// Drawn for real: a screen line in the wire shader shows as a line.
TEST_F(qx_renderscript, a_wire_line_on_the_screen) {
  qx_eng3d_uninstall();
  qx_eng3d_install(0, 0);
  qx_render_shader(0, 0, 255, 255, 255, 255, 1);
  std::memset(qx_screen_getbuffer(), 0, 640 * 480 * 2);
  qx_eng3d_begin3d();
  qx_render_line2d(32, 32, 10, 224, 32, 10);
  qx_eng3d_end3d();
  const auto* px = static_cast<const uint16_t*>(qx_screen_getbuffer());
  int32_t lit = 0;
  for (int32_t i = 0; i < 640 * 480; ++i) lit += px[i] != 0;
  EXPECT_GE(lit, 470);
  EXPECT_LE(lit, 482);
  for (int32_t x = 82; x < 550; x += 50) EXPECT_NE(px[60 * 640 + x], 0) << x;
}

TEST_F(qx_renderscript, scripts_call_the_operations) {
  // The same operations as seeds of the fuzz target: a frame with a
  // textured polygon in each mode, the primitives, and the hooks.
  for (uint8_t mode : {0, 1, 2, 3}) {
    scriptseed seed;
    seed.op(13).b(1).op(1).b(0).b(0).b(255).b(0).b(0).b(0).b(200).b(100).b(50).b(3).op(2).b(mode);
    for (const auto& v : {std::array<float, 3>{10, 10, 20}, {200, 30, 40}, {50, 220, 60}, {-20, 90, 0.5f}}) {
      seed.op(3).f(v[0]).f(v[1]).f(v[2]).f(255).f(128).f(0);
      seed.op(4).f(v[0]).f(v[1]);
    }
    seed.op(5).op(12).b(1).b(0).b(0).op(13).b(0);
    qx_test_fuzzseed("render_script", "mode" + std::to_string(mode), seed.bytes);
  }
  scriptseed prims;
  prims.op(13).b(1).op(0).f(0).f(0).f(-20).b(0).op(11).f(0).f(0).f(0).f(1).f(1).f(1);
  prims.op(10).f(0).f(0).f(0).f(2).b(5).op(9).f(128).f(128).f(5).f(20).f(10).op(8).f(1).f(1).f(5).f(90).f(90).f(5).b(1);
  prims.op(7).b(255).b(4).b(0).f(128).f(128).f(5).f(200).b(0x31).op(13).b(0);
  prims.op(19).b(255).b(1).b(4).f(10).f(10).f(2).f(255).f(0).f(0).f(0).f(0);
  prims.f(100).f(10).f(2).f(0).f(255).f(0).f(0).f(0).f(50).f(90).f(2).f(0).f(0).f(255).f(0).f(0);
  prims.f(5).f(50).f(2).f(255).f(255).f(255).f(0).f(0);
  qx_test_fuzzseed("render_script", "primitives", prims.bytes);

  qx_test_kesfresh fresh;  // gone before the driver stops
  qx_tmatrix* m = static_cast<qx_tmatrix*>(qx_mem_clearalloc(sizeof(qx_tmatrix), "test", 1));
  qx_eng3d_matrixsetidentity(m);
  const std::string matrix = std::to_string(qx_to32(m));
  const std::string edge = std::to_string(static_cast<qx_addr32>(qx_arena_end() - 8));
  qx_tkesclass* c = fresh.assemble("Immediate", ("callcfunction qx_render_camera, 1.0, 2.0, 3.0, " + matrix + "\n" +
                                                 "callcfunction qx_render_camera, 0.0, 0.0, -30.0, " + edge + "\n" +
                                                 "callcfunction qx_render_camera, 0.0, 0.0, -20.0, 0\n" +
                                                 "callcfunction qx_render_shader, 0, 0, 255, 9, 8, 7, 2\n" +
                                                 "callcfunction qx_render_shader, 7, 0, 1, 1, 1, 1, 1\n" +
                                                 "callcfunction qx_render_begin, 2\n" +
                                                 "callcfunction qx_render_vertex, 0.0, 0.0, 0.0, 255.0, 0.0, 0.0\n" +
                                                 "callcfunction qx_render_mapchannel, 1.0, 2.0\n" +
                                                 "callcfunction qx_render_vertex, 4.0, 0.0, 0.0, 255.0, 0.0, 0.0\n" +
                                                 "callcfunction qx_render_vertex, 0.0, 4.0, 0.0, 255.0, 0.0, 0.0\n" +
                                                 "callcfunction qx_render_abort\n" +
                                                 "callcfunction qx_render_end\n" +
                                                 "mov $d11, $d0\n" +
                                                 "callcfunction qx_render_box, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n" +
                                                 "callcfunction qx_render_sphere, 0.0, 0.0, 0.0, 1.0, 3\n" +
                                                 "callcfunction qx_render_sprite, 128.0, 128.0, 5.0, 9.0, 9.0\n" +
                                                 "callcfunction qx_render_line2d, 1.0, 1.0, 5.0, 9.0, 9.0, 5.0\n" +
                                                 "callcfunction qx_render_line3d, 1.0, 1.0, 5.0, 9.0, 9.0, 5.0\n" +
                                                 "end 0\n")
                                                    .c_str());
  ASSERT_NE(c, nullptr);
  qx_render_ginstall(c);
  scriptseen.clear();
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_render_script.position[2], -20.0f) << "the position is set, a missing matrix kept";
  EXPECT_EQ(std::memcmp(&qx_render_script.matrix, m, sizeof *m), 0)
      << "the call with a matrix at the arena's edge is refused whole";
  EXPECT_EQ(qx_kes_getvariableint(33), 0) << "$d11";
  ASSERT_GE(scriptseen.size(), 4u) << "the polygon, a box face, sphere faces, the sprite and the lines";
  EXPECT_EQ(scriptseen[0].face.colour[0][1], 9);
  EXPECT_FLOAT_EQ(1 / scriptseen[0].points[0].w, 20.0f);
  EXPECT_EQ(scriptseen[0].face.channelcount, 1);
  qx_mem_dealloc(m, "test", 1);
}

// A script compiled by the compiler draws a box through the pipeline and the
// rasteriser: head-on, its front face is a square on the headless frame.
TEST_F(qx_renderscript, a_compiled_script_draws_a_box) {
  qx_test_kesfresh fresh;  // gone before the driver stops
  qx_eng3d_uninstall();
  qx_eng3d_install(0, 0);
  auto* m = static_cast<qx_tmatrix*>(qx_mem_clearalloc(sizeof(qx_tmatrix), "test", 1));
  qx_eng3d_matrixsetidentity(m);
  const std::string source =
      "declareexternfunction int,qx_render_camera,float,x,float,y,float,z,void,m\n"
      "declareexternfunction int,qx_render_shader,int,c,int,i,int,a,int,r,int,g,int,b,int,s\n"
      "declareexternfunction int,qx_render_box,float,x,float,y,float,z,float,w,float,h,float,d\n"
      "declareexternfunction int,qx_eng3d_begin3d\n"
      "declareexternfunction int,qx_eng3d_end3d\n"
      "qx_eng3d_begin3d()\n"
      "qx_render_camera(0.0,0.0,-5.0," +
      std::to_string(qx_to32(m)) +
      ")\n"
      "qx_render_shader(0,0,255,255,0,0,2)\n"
      "qx_render_box(0.0,0.0,0.0,1.0,1.0,1.0)\n"
      "qx_eng3d_end3d()\n"
      "end 7\n";
  qx_tkesclass* c = qx_test_kescompile(source);
  ASSERT_NE(c, nullptr);
  qx_render_ginstall(c);
  qx_eng3d_ginstall(c);
  std::memset(qx_screen_getbuffer(), 0, 640 * 480 * 2);
  EXPECT_EQ(qx_test_kesrun(c), 7);
  // The front face at depth 4, half a side 1: 60 pixels each way from the
  // centre (319, 239) with the projection factor 1 / 240.
  const auto* px = static_cast<const uint16_t*>(qx_screen_getbuffer());
  int32_t wrong = 0, red = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      const bool inside = x >= 261 && x <= 377 && y >= 181 && y <= 297;
      const bool outside = x < 257 || x > 381 || y < 177 || y > 301;
      const uint16_t p = px[y * 640 + x];
      red += p == 0xF800;
      if ((inside && p != 0xF800) || (outside && p != 0)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_NEAR(red, 120 * 120, 2 * 121);
  qx_mem_dealloc(m, "test", 1);
}
