// What a level asks of its world: the sector of a point against brute force
// on convex rooms, the collision tests with the sectors they reach and the
// plug-in hook before them, omni lights on the drawn sectors only, the
// camera, the occluder accessors and the status report.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "qx_obj3d.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_test_scn3d.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

struct wcolroom {
  double x, y, z, half;
};

// Where the point lies against a box room, in double precision: 1 inside,
// 0 outside, -1 too near a face to tell in float.
int wcolinside(const wcolroom& r, double px, double py, double pz) {
  const double d[3] = {std::fabs(px - r.x), std::fabs(py - r.y), std::fabs(pz - r.z)};
  for (double v : d)
    if (std::fabs(v - r.half) < 0.01) return -1;
  return d[0] < r.half && d[1] < r.half && d[2] < r.half ? 1 : 0;
}

// The sector of the point as the level's rules say, by brute force over
// every room of every sector (rooms are the sector scenes' roots).
int32_t wcolexpected(qx_tworld3d* w, const std::vector<std::vector<wcolroom>>& sectors, int32_t hint, double x,
                     double y, double z, bool* unsure) {
  const int32_t n = static_cast<int32_t>(sectors.size());
  auto inside = [&](int32_t s) {
    bool in = false;
    for (const wcolroom& r : sectors[s]) {
      const int v = wcolinside(r, x, y, z);
      if (v < 0) *unsure = true;
      in = in || v == 1;
    }
    return in;
  };
  auto sphere = [&](int32_t s) {
    const qx_tscn3d* scene = w->sectors[s].scene;
    for (int32_t k = 0; k < scene->objectcount; ++k) {
      const qx_tobj3d* o = scene->objects[k];
      const double dx = x - (o->x + o->centre[0]), dy = y - (o->y + o->centre[1]), dz = z - (o->z + o->centre[2]);
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (std::fabs(d - o->radius) < 0.01) *unsure = true;
      if (d <= o->radius) return true;
    }
    return false;
  };
  if (hint < 0 || hint >= n) hint = -1;
  if (hint >= 0 && inside(hint)) return hint;
  for (int32_t s = n - 1; s >= 0; --s)
    if (s != hint && inside(s)) return s;
  if (hint >= 0) return sphere(hint) ? hint : -1;
  for (int32_t s = n - 1; s >= 0; --s)
    if (sphere(s)) return s;
  return -1;
}

// Two rooms side by side (sector 0 around the origin, sector 1 at x = 200,
// joined both ways) and sector 2 far away whose scene also holds a pillar
// at (50, py, 0): inside room 0's space when py is 0.
qx_tworld3d* wcolworld(float py) {
  qx_tworld3d* w = qx_world3d_new("collide");
  qx_world3d_insertsector(w, qx_test_world3dscene("room0", {{"room", 0, 0, 0, 100}, {"portal_0", 100, 0, 0, 4}}));
  qx_world3d_insertsector(w, qx_test_world3dscene("room1", {{"room", 200, 0, 0, 100}, {"portal_1", 100, 0, 0, 4}}));
  qx_world3d_insertsector(w, qx_test_world3dscene("room2", {{"room", 1000, 0, 0, 100}, {"pillar", 50, py, 0, 10}}));
  qx_world3d_linksector(qx_world3d_getindexedsector(w, 0), 1, qx_test_world3dobject(w->sectors[0].scene, "portal_0"));
  qx_world3d_linksector(qx_world3d_getindexedsector(w, 1), 0, qx_test_world3dobject(w->sectors[1].scene, "portal_1"));
  qx_world3d_insertoctree(w);
  return w;
}

struct wcolhook {
  static inline qx_tworld3d* world = nullptr;
  static inline float size = 0;
  static inline float* end = nullptr;
  static int32_t answer() {
    world = static_cast<qx_tworld3d*>(qx_plugin_callbackgetvoidparameter(0));
    size = qx_plugin_callbackgetfloatparameter(5);
    end = static_cast<float*>(qx_plugin_callbackgetvoidparameter(6));
    for (int32_t k = 0; k < 3; ++k)
      *static_cast<float*>(qx_plugin_callbackgetvoidparameter(9 + k)) = static_cast<float>(k + 1);
    return 4;
  }
};

}  // namespace

TEST(qx_world3dcollide, testsector_equals_brute_force_on_convex_rooms) {
  std::mt19937 rng(66);
  std::uniform_real_distribution<double> centre(-300, 300), half(20, 150), point(-500, 500);
  for (int32_t round = 0; round < 12; ++round) {
    qx_tworld3d* w = qx_world3d_new("rooms");
    std::vector<std::vector<wcolroom>> sectors;
    const int32_t n = 2 + round % 4;
    for (int32_t s = 0; s < n; ++s) {
      std::vector<wcolroom> rooms;
      std::vector<qx_test_world3dbox> boxes;
      // Whole coordinates keep every room's faces where the doubles say.
      for (int32_t r = 0; r < 1 + (s + round) % 2; ++r) {
        const wcolroom room{std::round(centre(rng)), std::round(centre(rng)), std::round(centre(rng)),
                            std::round(half(rng))};
        rooms.push_back(room);
        boxes.push_back({r ? "annex" : "room", static_cast<float>(room.x), static_cast<float>(room.y),
                         static_cast<float>(room.z), static_cast<float>(room.half)});
      }
      qx_world3d_insertsector(w, qx_test_world3dscene(("s" + std::to_string(s)).c_str(), boxes));
      sectors.push_back(rooms);
    }
    int32_t checked = 0;
    for (int32_t i = 0; i < 400; ++i) {
      const double x = std::round(point(rng)) + 0.5, y = std::round(point(rng)) + 0.5, z = std::round(point(rng)) + 0.5;
      const int32_t hint = static_cast<int32_t>(rng() % (n + 3)) - 2;  // -2 .. n: out of range both ways
      bool unsure = false;
      const int32_t expected = wcolexpected(w, sectors, hint, x, y, z, &unsure);
      if (unsure) continue;
      ++checked;
      ASSERT_EQ(qx_world3d_testsector(w, hint, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)),
                expected)
          << "round " << round << " point " << x << "," << y << "," << z << " hint " << hint;
    }
    EXPECT_GT(checked, 300);
    qx_world3d_free(w);
  }
  EXPECT_EQ(qx_world3d_testsector(nullptr, 0, 0, 0, 0), -1);
}

// The sector search passes by roots whose sphere is surely too far before
// asking their inside test: at the edge of a sphere, where the test's fast
// square root decides, it must find what asking every root finds. Each
// room's sphere is shrunk so that its edge runs through the room.
TEST(qx_world3dcollide, testsector_at_the_edge_of_the_root_spheres_as_every_root_asked) {
  qx_tworld3d* w = qx_world3d_new("edges");
  // Squares at powers of four, where the fast square root is exact: the
  // inside test decides at the true edge.
  const float radius[3] = {16.0f, 32.0f, 64.0f};
  auto root = [&](int32_t s) { return qx_world3d_getsectorscn3d(qx_world3d_getindexedsector(w, s))->objects[0]; };
  for (int32_t s = 0; s < 3; ++s) {
    qx_world3d_insertsector(w, qx_test_world3dscene(("s" + std::to_string(s)).c_str(),
                                                    {{"room", 300.0f * static_cast<float>(s), 0, 0, 100}}));
    root(s)->radius = radius[s];
  }
  // Every root's inside test asked, last sector first, then the spheres.
  int32_t byinside = 0, byspheres = 0;
  auto asked = [&](float x, float y, float z) {
    for (int32_t s = 2; s >= 0; --s)
      if (qx_obj3d_testcol3dinsidesrc(root(s), x, y, z, x, y, z, -1)) return ++byinside, s;
    for (int32_t s = 2; s >= 0; --s) {
      const qx_tobj3d* o = root(s);
      const float dx = x - (o->x + o->centre[0]), dy = y - (o->y + o->centre[1]), dz = z - (o->z + o->centre[2]);
      if (dx * dx + dy * dy + dz * dz <= o->radius * o->radius) return ++byspheres, s;
    }
    return -1;
  };
  std::mt19937 rng(90);
  // Half the points where the fast square root (which reads up to 6 % long)
  // turns from inside to outside, half at the true edge, where the screen
  // starts.
  std::uniform_real_distribution<double> unit(-1.0, 1.0), fast(0.93, 1.0), step(-3e-5, 3e-5);
  for (int32_t i = 0; i < 20000; ++i) {
    const int32_t s = static_cast<int32_t>(rng() % 3);
    double d[3] = {unit(rng), unit(rng), unit(rng)};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l < 1e-3) continue;
    const double at = radius[s] * (i % 2 ? fast(rng) : 1.0 + step(rng)) / l;
    const float x = static_cast<float>(300.0 * s + d[0] * at), y = static_cast<float>(d[1] * at),
                z = static_cast<float>(d[2] * at);
    const int32_t want = asked(x, y, z);
    ASSERT_EQ(qx_world3d_testsector(w, -1, x, y, z), want) << x << " " << y << " " << z;
  }
  EXPECT_GT(byinside, 1000) << "points on both sides of the edges";
  EXPECT_GT(20000 - byinside, 1000);
  qx_world3d_free(w);
}

TEST(qx_world3dcollide, a_point_between_rooms_falls_back_on_the_spheres) {
  qx_tworld3d* w = qx_world3d_new("spheres");
  qx_world3d_insertsector(w, qx_test_world3dscene("a", {{"room", -1000, 0, 0, 10}}));
  qx_world3d_insertsector(w, qx_test_world3dscene("b", {{"room", 1000, 0, 0, 10}}));
  qx_world3d_insertsector(w, qx_test_world3dscene("c", {{"room", 0, 0, 0, 100}}));
  // Outside the box of sector 2, inside its bounding sphere.
  EXPECT_EQ(qx_world3d_testsector(w, -1, 105, 105, 0), 2);
  EXPECT_EQ(qx_world3d_testsector(w, 1, 105, 105, 0), -1) << "a hint tries its own sphere only";
  EXPECT_EQ(qx_world3d_testsector(w, 2, 105, 105, 0), 2);
  EXPECT_EQ(qx_world3d_testsector(w, 0, 1000, 0, 0), 1) << "a hint that does not hold the point";
  EXPECT_EQ(qx_world3d_testsector(w, -1, 5000, 0, 0), -1);
  qx_world3d_free(w);
}

TEST(qx_world3dcollide, moves_meet_the_sectors_linked_to_the_start) {
  struct move {
    const char* what;
    float py;             // the pillar's height
    bool link02;          // a portal from sector 0 to sector 2
    float sx, sy, sz;     // start
    float ex, ey, ez;     // end
    int32_t hit;
    float lo, hi;         // where the end's x (or y for a vertical move) lands
  };
  const move moves[] = {
      {"a free move inside room 0", 300, false, 0, 0, 0, 60, 0, 0, 0, 60, 60},
      {"into room 0's wall", 300, false, 0, 0, 0, 150, 0, 0, 1, 80, 100},
      {"through a pillar of an unlinked sector", 0, false, 0, 0, 0, 80, 0, 0, 0, 80, 80},
      {"into a pillar of a linked sector", 0, true, 0, 0, 0, 80, 0, 0, 1, 30, 40},
      {"from no sector every sector is tested", 300, false, 50, 600, 0, 50, 200, 0, 1, 310, 320},
  };
  for (const move& m : moves) {
    qx_tworld3d* w = wcolworld(m.py);
    if (m.link02) qx_world3d_linksector(qx_world3d_getindexedsector(w, 0), 2, 0);
    float x = m.ex, y = m.ey, z = m.ez, nx = 9, ny = 9, nz = 9;
    const int32_t hit = qx_world3d_testcol3dcylinder(w, 0, m.sx, m.sy, m.sz, 2.0f, &x, &y, &z, &nx, &ny, &nz);
    EXPECT_EQ(hit != 0, m.hit != 0) << m.what;
    const float land = m.sx == m.ex ? y : x;
    EXPECT_GE(land, m.lo) << m.what;
    EXPECT_LE(land, m.hi) << m.what;
    if (!m.hit) {
      EXPECT_EQ(nx * nx + ny * ny + nz * nz, 0.0f) << m.what << ": outputs cleared";
    } else {
      EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0f, 0.1f) << m.what << ": the contact's normal (approximate root)";
    }
    qx_world3d_free(w);
  }

  // The sphere: pushed out of room 0's wall, untouched in the middle.
  qx_tworld3d* w = wcolworld(300);
  float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
  EXPECT_NE(qx_world3d_testcol3dsphere(w, 0, 95, 0, 0, 10, &px, &py, &pz, &nx, &ny, &nz), 0);
  EXPECT_LE(px, 90.5f);
  EXPECT_GT(px, 80.0f);
  EXPECT_EQ(qx_world3d_testcol3dsphere(w, 0, 10, 20, 30, 10, &px, &py, &pz, &nx, &ny, &nz), 0);
  EXPECT_EQ(px, 10.0f);
  EXPECT_EQ(py, 20.0f);
  EXPECT_EQ(pz, 30.0f);
  EXPECT_EQ(qx_world3d_testcol3dsphere(nullptr, 0, 10, 20, 30, 10, &px, &py, &pz, &nx, &ny, &nz), 0);
  EXPECT_EQ(qx_world3d_testcol3dcylinder(nullptr, 0, 0, 0, 0, 1, &px, &py, &pz, &nx, &ny, &nz), 0);

  // A plug-in's hook answers first: its answer starts the result and its
  // contact is reported when the scenes find none.
  qx_tcallback* hook =
      qx_plugin_callbackinsert("qx_world3d_testcol3dcylindercb", reinterpret_cast<void (*)()>(wcolhook::answer));
  float x = 60, y = 0, z = 0;
  EXPECT_EQ(qx_world3d_testcol3dcylinder(w, 0, 0, 0, 0, 2.5f, &x, &y, &z, &nx, &ny, &nz), 4);
  EXPECT_EQ(wcolhook::world, w);
  EXPECT_EQ(wcolhook::size, 2.5f);
  EXPECT_EQ(wcolhook::end, &x);
  EXPECT_EQ(nx, 1.0f);
  EXPECT_EQ(ny, 2.0f);
  EXPECT_EQ(nz, 3.0f);
  qx_plugin_callbackdelete(hook);
  qx_world3d_free(w);
}

TEST(qx_world3dcollide, omni_lights_reach_drawn_sectors_only) {
  qx_tworld3d* w = wcolworld(300);
  auto lit = [&](int32_t s) {
    int64_t sum = 0;
    const qx_tscn3d* scene = w->sectors[s].scene;
    for (int32_t k = 0; k < scene->objectcount; ++k)
      for (int32_t c = 0; c < scene->objects[k]->cornercount; ++c) sum += scene->objects[k]->corners[c].r;
    return sum;
  };
  const int64_t before0 = lit(0), before1 = lit(1);
  w->sectors[0].flags = QX_WORLD3DSECTOR_DRAWN;
  qx_world3d_addomni(w, 200, 200, 200, 100, 0, 0, 150);
  EXPECT_GT(lit(0), before0);
  EXPECT_EQ(lit(1), before1) << "sector 1 was not drawn this frame";
  qx_world3d_free(w);
}

TEST(qx_world3dcollide, camera_occluders_and_report) {
  const qx_test_scn3dsettings weld(-1);  // the welding size the boxes are welded at, whatever earlier tests left
  qx_tworld3d* w = wcolworld(300);
  qx_world3d_setcamera(w, 200, 0, 0, 1, 8192 + 5, -1);
  float x, y, z;
  int32_t ax, ay, az;
  qx_world3d_getcamera(w, &x, &y, &z, &ax, &ay, &az);
  EXPECT_EQ(ax, 1);
  EXPECT_EQ(ay, 5);
  EXPECT_EQ(az, 8191);
  EXPECT_EQ(x, 200.0f);
  EXPECT_EQ(qx_world3d_getcurrentsector(w), 1);
  qx_tmatrix m;
  qx_scn3d_cameramatrix(1, 5, 8191, &m);
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(qx_world3d_getmatrix(w)->m[k], m.m[k]);
  qx_world3d_setcamera(w, 5000, 0, 0, 0, 0, 0);
  EXPECT_EQ(qx_world3d_getcurrentsector(w), -1);
  qx_world3d_getcamera(nullptr, &x, &y, &z, &ax, &ay, &az);
  EXPECT_EQ(ay, 0);
  EXPECT_EQ(qx_world3d_getmatrix(nullptr), nullptr);

  qx_txarray* list = qx_xarray_newarray(sizeof(qx_tworld3doccluder), "test", __LINE__);
  auto* o = static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(list, "test", __LINE__));
  *o = {1, 2, 3, 4, 0, 0, 0, 0, 0};
  w->sectors[1].occluders = list;
  EXPECT_EQ(qx_world3d_getnboccluder(w, 1), 1);
  EXPECT_EQ(qx_world3d_getnboccluder(w, 0), 0);
  EXPECT_EQ(qx_world3d_getnboccluder(w, 3), 0);
  qx_world3d_getoccluderpos(w, 1, 0, &x, &y, &z);
  EXPECT_EQ(z, 3.0f);
  EXPECT_EQ(qx_world3d_getoccluderradius(w, 1, 0), 4.0f);
  qx_world3d_getoccluderpos(w, 1, 1, &x, &y, &z);
  EXPECT_EQ(x + y + z, 0.0f);
  EXPECT_EQ(qx_world3d_getoccluderradius(w, 1, -1), 0.0f);

  const std::vector<std::string> said = qx_test_world3dconsole([&] { qx_world3d_printstatus(w); });
  ASSERT_GE(said.size(), 12u);
  EXPECT_EQ(said[3], "0 World3d name:collide");
  EXPECT_EQ(said[4], "0 Nb textures:1");
  EXPECT_EQ(said[5], "0 Total objects:6");
  EXPECT_EQ(said[6], "0 Total faces:36");
  EXPECT_EQ(said[7], "0 Total triangles:72");
  EXPECT_EQ(said[8], "0 Total vertexs:48");
  EXPECT_EQ(said[9], "0 Nb sector:3");
  const int32_t portal = qx_test_world3dobject(w->sectors[0].scene, "portal_0");
  EXPECT_EQ(said[10], "0   world3dsector 0 room0 link: " + std::to_string(portal) + "/1 ");
  EXPECT_EQ(qx_test_world3dconsole([] { qx_world3d_printstatus(nullptr); }),
            std::vector<std::string>{"0 No world3d in memory"});
  qx_world3d_free(w);
}
