// The scene collision tests: moves and spheres against an exact
// long-double reference on random scenes, the face octrees against the
// plain walk, the index guards, and the edge cases of each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_test_scn3d.h"

namespace {

using ld = long double;
struct lv {
  ld x, y, z;
};
lv operator-(lv a, lv b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
lv operator+(lv a, lv b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
lv operator*(lv a, ld k) { return {a.x * k, a.y * k, a.z * k}; }
ld dot(lv a, lv b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
lv cross(lv a, lv b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
ld len(lv a) { return std::sqrt(dot(a, a)); }

struct tri {
  lv p[3];
};

ld distsegment(lv p, lv a, lv b) {
  lv d = b - a;
  ld t = dot(p - a, d) / dot(d, d);
  t = std::clamp<ld>(t, 0, 1);
  return len(p - (a + d * t));
}

// Distance from p to the triangle (surface), exactly.
ld disttriangle(lv p, const tri& t) {
  lv n = cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
  ld h = dot(p - t.p[0], n) / len(n);
  lv foot = p - n * (h / len(n));
  bool in = true;
  for (int k = 0; k < 3; ++k) {
    lv a = t.p[k], b = t.p[(k + 1) % 3];
    if (dot(cross(b - a, foot - a), n) < 0) in = false;
  }
  if (in) return std::fabs(h);
  return std::min({distsegment(p, t.p[0], t.p[1]), distsegment(p, t.p[1], t.p[2]), distsegment(p, t.p[2], t.p[0])});
}

// Where S-E crosses the triangle's plane: the parameter along the move, the
// point, and its distance from the triangle's edges (negative inside).
struct crossing {
  bool plane = false;
  ld t = 0;
  lv at{};
  ld edge = 0;
  bool inside = false;
};

crossing cross(lv s, lv e, const tri& t) {
  crossing c;
  lv n = cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
  ld q = dot(n, e - s);
  if (q == 0) return c;
  c.t = -dot(n, s - t.p[0]) / q;
  c.plane = c.t >= 0 && c.t <= 1;
  c.at = s + (e - s) * c.t;
  c.inside = true;
  for (int k = 0; k < 3; ++k) {
    lv a = t.p[k], b = t.p[(k + 1) % 3];
    if (dot(cross(b - a, c.at - a), n) < 0) c.inside = false;
  }
  c.edge = std::min({distsegment(c.at, t.p[0], t.p[1]), distsegment(c.at, t.p[1], t.p[2]),
                     distsegment(c.at, t.p[2], t.p[0])});
  return c;
}

lv lvof(const float* v) { return {v[0], v[1], v[2]}; }

// A scene of objects holding the given triangles (object-space corners,
// objects placed at their positions), in the order given.
struct randomscene {
  std::vector<lv> positions;
  std::vector<std::vector<tri>> objects;  // scene-space triangles per object
};

randomscene makerandom(std::mt19937& rng, int objects, int triangles, float spread, float scale = 1.0f) {
  std::uniform_real_distribution<float> u(-spread, spread), small(-2.0f * scale, 2.0f * scale);
  randomscene r;
  for (int o = 0; o < objects; ++o) {
    lv pos{u(rng), u(rng), u(rng)};
    r.positions.push_back(pos);
    std::vector<tri> ts;
    for (int k = 0; k < triangles; ++k) {
      lv c{small(rng) * 2, small(rng) * 2, small(rng) * 2};
      tri t;
      for (lv& p : t.p) {
        // Corners kept on the float grid the scene will hold.
        lv local = c + lv{small(rng), small(rng), small(rng)};
        p = {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
        p = p + pos;
      }
      ts.push_back(t);
    }
    r.objects.push_back(ts);
  }
  return r;
}

// Builds the scene with the objects in the given order; faces two-sided
// when asked.
qx_tscn3d* build(const randomscene& r, const std::vector<int>& order, bool twosided = false) {
  qx_tscn3d* s = qx_scn3d_new();
  for (int o : order) {
    lv pos = r.positions[o];
    int32_t index = qx_test_scn3dobject(s, "o", static_cast<float>(pos.x), static_cast<float>(pos.y),
                                        static_cast<float>(pos.z));
    for (const tri& t : r.objects[o]) {
      std::vector<qx_test_scn3dvertex> corners;
      for (const lv& p : t.p)
        corners.push_back({static_cast<float>(p.x - pos.x), static_cast<float>(p.y - pos.y),
                           static_cast<float>(p.z - pos.z)});
      qx_test_scn3dface(s, index, corners);
    }
    qx_tobj3d* ob = s->objects[index];
    for (int32_t f = 0; f < ob->facecount; ++f) ob->faces[f].flags = twosided ? 0x1 : 0;
    qx_obj3d_calculatesphere(ob);
    // The stored radius comes from the approximate square root and may fall
    // a few per cent short of the farthest point; the tests here are about
    // faces, so the fixture's spheres truly bound them.
    ld far = 0;
    for (int32_t p = 0; p < ob->pointcount; ++p) {
      lv d = lvof(&ob->points[3 * p]) - lvof(ob->centre);
      far = std::max(far, len(d));
    }
    ob->radius = static_cast<float>(far) * 1.0001f;
  }
  return s;
}

struct move {
  int32_t result;
  float e[3];
  int32_t object = -1, face = -1;
  float n[3] = {0, 0, 0};
};

using movetest = int32_t (*)(qx_tscn3d*, int32_t, float, float, float, float, float*, float*, float*, int32_t*,
                             int32_t*, float*, float*, float*);

move run(movetest test, qx_tscn3d* s, int32_t mask, lv a, float r, lv b, int32_t object = -1, int32_t face = -1) {
  move m;
  m.e[0] = static_cast<float>(b.x), m.e[1] = static_cast<float>(b.y), m.e[2] = static_cast<float>(b.z);
  m.object = object, m.face = face;
  m.result = test(s, mask, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z), r, &m.e[0],
                  &m.e[1], &m.e[2], &m.object, &m.face, &m.n[0], &m.n[1], &m.n[2]);
  return m;
}

lv randompoint(std::mt19937& rng, float spread) {
  std::uniform_real_distribution<float> u(-spread, spread);
  return {u(rng), u(rng), u(rng)};
}

TEST(qx_scn3dcollide, moves_stop_at_the_nearest_crossing_whatever_the_object_order) {
  std::mt19937 rng(17);
  int hits = 0, cases = 0;
  for (int scene = 0; scene < 6; ++scene) {
    randomscene r = makerandom(rng, 5, 12, 6.0f);
    std::vector<int> forward = {0, 1, 2, 3, 4}, backward = {4, 3, 2, 1, 0};
    qx_tscn3d* a = build(r, forward);
    qx_tscn3d* b = build(r, backward);
    for (int k = 0; k < 200; ++k) {
      lv s = randompoint(rng, 10.0f), e = randompoint(rng, 10.0f);
      // The nearest crossing, and whether any crossing lies too near an
      // edge or an end for float geometry to decide.
      bool any = false, unclear = false;
      ld best = 2;
      lv at{};
      for (const auto& ts : r.objects)
        for (const tri& t : ts) {
          crossing c = cross(s, e, t);
          if (c.t > -1e-3 && c.t < 1 + 1e-3 && c.edge < 1e-3) unclear = true;
          if (std::fabs(c.t) * len(e - s) < 1e-3 || std::fabs(1 - c.t) * len(e - s) < 1e-3) unclear = true;
          if (c.plane && c.inside && c.t < best) best = c.t, at = c.at, any = true;
        }
      if (unclear) continue;
      ++cases;
      hits += any;
      for (qx_tscn3d* sc : {a, b}) {
        move m = run(qx_scn3d_testcol3dcylindersrc, sc, 0, s, 0.0f, e);
        ASSERT_EQ(m.result, any ? 1 : 0) << "scene " << scene << " case " << k;
        lv got = lvof(m.e);
        if (any) {
          EXPECT_LT(len(got - at), 1e-4) << "scene " << scene << " case " << k;
          const tri& t = r.objects[sc == a ? forward[m.object] : backward[m.object]][m.face];
          EXPECT_LT(disttriangle(got, t), 1e-4) << "the reported face holds the contact";
        } else {
          EXPECT_LT(len(got - e), 1e-6) << "without a hit the end stays";
        }
      }
    }
    qx_scn3d_free(a);
    qx_scn3d_free(b);
  }
  EXPECT_GT(cases, 1000);
  EXPECT_GT(hits, 100);
}

TEST(qx_scn3dcollide, radius_tests_against_one_triangle) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> radius(0.3f, 2.0f);
  int movehits = 0, pushes = 0, movecases = 0, spherecases = 0;
  for (int k = 0; k < 1500; ++k) {
    randomscene r = makerandom(rng, 1, 1, 1.0f);
    const tri& t = r.objects[0][0];
    qx_tscn3d* s = build(r, {0}, true);
    const float rad = radius(rng);
    // Moves: a hit when the plane crossing lies within r of the triangle,
    // and then the end r from the contact along the face normal. Edge
    // distances and normals come from approximate square roots: cases
    // within 6 % of r are left out.
    lv a = randompoint(rng, 5.0f), b = randompoint(rng, 5.0f);
    crossing c = cross(a, b, t);
    ld d = c.inside ? 0 : c.edge;
    bool decided = std::fabs(c.t) * len(b - a) > 1e-3 && std::fabs(1 - c.t) * len(b - a) > 1e-3 &&
                   std::fabs(d - rad) > 0.06 * rad && (c.inside || c.edge > 1e-3);
    if (decided) {
      ++movecases;
      bool expect = c.plane && d < rad;
      move m = run(qx_scn3d_testcol3dcylindersrc, s, 0, a, rad, b);
      ASSERT_EQ(m.result, expect ? 1 : 0) << k;
      lv got = lvof(m.e);
      if (expect) {
        ++movehits;
        ld away = len(got - c.at);
        EXPECT_NEAR(static_cast<double>(away), rad, 0.06 * rad) << k;
        EXPECT_NEAR(static_cast<double>(len(lvof(m.n))), 1.0, 0.06) << k;
      } else {
        ld back = len(got - b);
        EXPECT_NEAR(static_cast<double>(back), rad, 0.06 * rad) << "drawn back towards the start " << k;
        EXPECT_NEAR(static_cast<double>(dot(got - b, a - b) / (back * len(a - b))), 1.0, 1e-4) << k;
      }
    }
    // Spheres: pushed when the centre lies within r of the triangle, and
    // then r from it, within the approximate square root's error.
    lv m = randompoint(rng, 3.0f);
    ld dist = disttriangle(m, t);
    const float srad = rad + 1.0f;
    if (std::fabs(dist - srad) > 0.06 * srad) {
      ++spherecases;
      move p = run(qx_scn3d_testcol3dspheresrc, s, 0, m, srad, lv{0, 0, 0});
      ASSERT_EQ(p.result, dist < srad ? 1 : 0) << k << " distance " << static_cast<double>(dist);
      // A centre over the face and within r of an edge is pushed twice: off
      // the edge, then from its first foot on the plane, which may leave it
      // nearer than r; the distance holds for one kind of push.
      crossing over = cross(m, m + cross(t.p[1] - t.p[0], t.p[2] - t.p[0]), t);
      if (p.result && !(over.inside && over.edge < srad)) {
        ++pushes;
        EXPECT_NEAR(static_cast<double>(disttriangle(lvof(p.e), t)), srad, 0.06 * srad) << k;
      }
      if (!p.result) {
        EXPECT_LT(len(lvof(p.e) - m), 1e-6) << "an untouched sphere keeps its centre";
      }
    }
    qx_scn3d_free(s);
  }
  EXPECT_GT(movehits, 50);
  EXPECT_GT(pushes, 100);
  EXPECT_GT(movecases, 1000);
  EXPECT_GT(spherecases, 1000);
}

// The same answer from two walks: hit, indices and end.
void expectsame(const move& p, const move& t, int k, double tolerance) {
  ASSERT_EQ(p.result, t.result) << k;
  EXPECT_EQ(p.object, t.object) << k;
  EXPECT_EQ(p.face, t.face) << k;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.e[c], t.e[c], tolerance) << k;
}

TEST(qx_scn3dcollide, face_octrees_answer_as_the_plain_walk) {
  std::mt19937 rng(41);
  // Objects wider than two of the octree's smallest nodes, so that each
  // gets a tree of several levels.
  randomscene r = makerandom(rng, 4, 150, 40.0f, 12.0f);
  qx_tscn3d* s = build(r, {0, 1, 2, 3});
  qx_scn3d_insertoctree(s);
  for (int32_t o = 0; o < 4; ++o) ASSERT_GT(s->objects[o]->octree.nbnode, 1) << o;
  std::vector<std::pair<lv, lv>> moves;
  for (int k = 0; k < 1000; ++k) moves.push_back({randompoint(rng, 90.0f), randompoint(rng, 90.0f)});
  auto all = [&] {
    std::vector<move> out;
    for (size_t k = 0; k < moves.size(); ++k)
      out.push_back(run(qx_scn3d_testcol3dcylindersrc, s, 0, moves[k].first, k % 2 ? 0.0f : 2.0f, moves[k].second));
    return out;
  };
  std::vector<move> tree = all();
  qx_scn3d_deleteoctree(s);
  std::vector<move> plain = all();
  int hits = 0;
  for (size_t k = 0; k < moves.size(); ++k) {
    expectsame(plain[k], tree[k], static_cast<int>(k), 1e-4);
    hits += plain[k].result;
  }
  EXPECT_GT(hits, 200);
  qx_scn3d_free(s);
}

// The world's build callback over a scene's objects: the objects whose
// spheres lie inside the sphere (x, y, z, extent).
void* objectsinside(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* user) {
  auto* s = static_cast<qx_tscn3d*>(user);
  if (!dist) return nullptr;
  for (int32_t k = *iterator; k < s->objectcount; ++k) {
    qx_tobj3d* o = s->objects[k];
    float dx = o->x + o->centre[0] - x, dy = o->y + o->centre[1] - y, dz = o->z + o->centre[2] - z;
    float far = std::sqrt(dx * dx + dy * dy + dz * dz) + o->radius;
    if (far <= extent) {
      *iterator = k;
      *dist = far;
      return o;
    }
  }
  return nullptr;
}

TEST(qx_scn3dcollide, an_object_octree_finds_the_contacts_of_the_plain_walk) {
  std::mt19937 rng(53);
  randomscene r = makerandom(rng, 12, 10, 20.0f);
  qx_tscn3d* s = build(r, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  qx_scn3d_insertoctree(s);
  qx_toctree* objects = qx_octree_new(0, 0, 0, 64.0f, 8.0f, objectsinside, s);
  ASSERT_NE(objects, nullptr);
  int hits = 0;
  for (int k = 0; k < 1000; ++k) {
    lv a = randompoint(rng, 25.0f), b = randompoint(rng, 25.0f);
    move p = run(qx_scn3d_testcol3dcylindersrc, s, 0, a, 0.0f, b);
    move t;
    t.e[0] = static_cast<float>(b.x), t.e[1] = static_cast<float>(b.y), t.e[2] = static_cast<float>(b.z);
    t.result = qx_scn3d_testcol3dcylinderoctree(s, objects, 0, static_cast<float>(a.x), static_cast<float>(a.y),
                                                static_cast<float>(a.z), 0.0f, &t.e[0], &t.e[1], &t.e[2],
                                                &t.object, &t.face, &t.n[0], &t.n[1], &t.n[2]);
    expectsame(p, t, k, 1e-5);
    hits += p.result;
  }
  EXPECT_GT(hits, 20);
  // With a radius the octree form keeps the end on the contact.
  move w;
  w.e[0] = 0, w.e[1] = 0, w.e[2] = 0;
  const tri& t0 = r.objects[0][0];
  lv centre = (t0.p[0] + t0.p[1] + t0.p[2]) * (1.0L / 3);
  lv n = cross(t0.p[1] - t0.p[0], t0.p[2] - t0.p[0]);
  lv a = centre + n * (2 / len(n)), b = centre - n * (2 / len(n));
  move plainhit = run(qx_scn3d_testcol3dcylindersrc, s, 0, a, 0.0f, b);
  ASSERT_EQ(plainhit.result, 1);
  w.e[0] = static_cast<float>(b.x), w.e[1] = static_cast<float>(b.y), w.e[2] = static_cast<float>(b.z);
  ASSERT_EQ(qx_scn3d_testcol3dcylinderoctree(s, objects, 0, static_cast<float>(a.x), static_cast<float>(a.y),
                                             static_cast<float>(a.z), 1.0f, &w.e[0], &w.e[1], &w.e[2], &w.object,
                                             &w.face, &w.n[0], &w.n[1], &w.n[2]),
            1);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(w.e[c], plainhit.e[c], 1e-4);
  qx_octree_free(objects);
  qx_scn3d_free(s);
}

// ---- Edge cases on small fixtures ----

// A square wall in the plane z = zw, from -size to size in x and y, facing
// +z (one-sided) unless told two-sided.
void wall(qx_tscn3d* s, int32_t object, float zw, float size = 10.0f, bool twosided = false) {
  qx_test_scn3dface(s, object, {{-size, -size, zw}, {size, -size, zw}, {size, size, zw}, {-size, size, zw}});
  qx_tobj3d* o = s->objects[object];
  o->faces[o->facecount - 1].flags = twosided ? 0x1 : 0;
  qx_obj3d_calculatesphere(o);
}

std::string text(const move& m) {
  char b[200];
  // One decimal: normals and push-outs carry the approximate square root's
  // few per cent.
  std::snprintf(b, sizeof b, "%d E(%.1f %.1f %.1f) o%d f%d N(%.1f %.1f %.1f)", m.result, m.e[0] + 0.0f,
                m.e[1] + 0.0f, m.e[2] + 0.0f, m.object, m.face, m.n[0] + 0.0f, m.n[1] + 0.0f, m.n[2] + 0.0f);
  return b;
}

// The source points placed as a transform with the camera at the origin
// and no rotation leaves them.
void transformidentity(qx_tscn3d* s) {
  for (int32_t k = 0; k < s->objectcount; ++k) {
    qx_tobj3d* o = s->objects[k];
    for (int32_t p = 0; p < o->pointcount; ++p) {
      o->transformed[3 * p] = o->points[3 * p] + o->x;
      o->transformed[3 * p + 1] = o->points[3 * p + 1] + o->y;
      o->transformed[3 * p + 2] = o->points[3 * p + 2] + o->z;
    }
    o->posdst[0] = o->x, o->posdst[1] = o->y, o->posdst[2] = o->z;
    for (int c = 0; c < 3; ++c) o->tcentre[c] = o->centre[c];
  }
}

TEST(qx_scn3dcollide, edge_cases) {
  struct edgecase {
    const char* name;
    std::function<std::string(qx_tscn3d*)> run;
    const char* expected;
  };
  // Every fixture: object 0 a one-sided wall at z = 0 facing +z, object 1 a
  // one-sided wall at z = -5, both collision id 1; object 2 a two-sided
  // wall at z = -20 of two triangles, id 2; object 3 a strip of eight
  // quads at x = 50, the eighth (face 7) at y 70..80, id 4.
  const edgecase cases[] = {
      {"start and end closer than 0.0316: E = S, nothing else written",
       [](qx_tscn3d* s) { return text(run(qx_scn3d_testcol3dcylindersrc, s, 0, {1, 1, 5}, 0, {1.02, 1.02, 5})); },
       "0 E(1.0 1.0 5.0) o-1 f-1 N(0.0 0.0 0.0)"},
      {"two parallel walls: the nearer one, whatever their order",
       [](qx_tscn3d* s) {
         return text(run(qx_scn3d_testcol3dcylindersrc, s, 0, {1, 2, 10}, 0, {1, 2, -10})) + " | " +
                text(run(qx_scn3d_testcol3dcylindersrc, s, 0, {1, 2, -8}, 0, {1, 2, 10}));
       },
       "1 E(1.0 2.0 0.0) o0 f0 N(0.0 0.0 1.0) | 1 E(1.0 2.0 -5.0) o1 f0 N(0.0 0.0 1.0)"},
      {"radius 5 passing 3 beside an edge: a hit at the crossing, E pushed 5 along the normal",
       [](qx_tscn3d* s) { return text(run(qx_scn3d_testcol3dcylindersrc, s, 1, {13, 0, 4}, 5, {13, 0, -1})); },
       "1 E(13.0 0.0 4.9) o0 f0 N(0.0 0.0 1.0)"},
      {"radius 5, nothing hit: E drawn back 5 towards the start",
       [](qx_tscn3d* s) { return text(run(qx_scn3d_testcol3dcylindersrc, s, 0, {30, 0, 10}, 5, {30, 0, -10})); },
       "0 E(30.0 0.0 -5.1) o-1 f-1 N(0.0 0.0 0.0)"},
      {"a one-sided wall from behind: hit under mask 0, none under its own mask",
       [](qx_tscn3d* s) {
         return text(run(qx_scn3d_testcol3dcylindersrc, s, 0, {1, 1, -2}, 0, {1, 1, 2})) + " | " +
                text(run(qx_scn3d_testcol3dcylindersrc, s, 1, {1, 1, -2}, 0, {1, 1, 2}));
       },
       "1 E(1.0 1.0 0.0) o0 f0 N(0.0 0.0 1.0) | 0 E(1.0 1.0 2.0) o-1 f-1 N(0.0 0.0 0.0)"},
      {"a hidden object: hit under its collision id, ignored under mask 0",
       [](qx_tscn3d* s) {
         s->objects[0]->flags |= QX_OBJ3D_HIDDEN;
         return text(run(qx_scn3d_testcol3dcylindersrc, s, 1, {1, 1, 2}, 0, {1, 1, -2})) + " | " +
                text(run(qx_scn3d_testcol3dcylindersrc, s, 0, {1, 1, 2}, 0, {1, 1, -2}));
       },
       "1 E(1.0 1.0 0.0) o0 f0 N(0.0 0.0 1.0) | 0 E(1.0 1.0 -2.0) o-1 f-1 N(0.0 0.0 0.0)"},
      {"a two-sided face: N points from the contact to the start, inside and at an edge",
       [](qx_tscn3d* s) {
         return text(run(qx_scn3d_testcol3dcylindersrc, s, 2, {3, 0, -16}, 0, {3, 0, -24})) + " | " +
                text(run(qx_scn3d_testcol3dcylinderdst, s, 2, {11, 0, -23}, 2, {11, 0, -17}));
       },
       "1 E(3.0 0.0 -20.0) o2 f0 N(0.0 0.0 1.0) | 1 E(11.0 0.0 -21.9) o2 f0 N(0.0 0.0 -1.0)"},
      {"the source sphere takes radius 0.5 as 1; the transformed one never pushes with 0",
       [](qx_tscn3d* s) {
         return text(run(qx_scn3d_testcol3dspheresrc, s, 1, {2, 2, 0.5}, 0.5f, {0, 0, 0})) + " | " +
                text(run(qx_scn3d_testcol3dspheredst, s, 1, {2, 2, 0.5}, 0.0f, {0, 0, 0}));
       },
       "1 E(2.0 2.0 1.0) o0 f0 N(0.0 0.0 1.0) | 0 E(2.0 2.0 0.5) o-1 f-1 N(0.0 0.0 0.0)"},
      {"object 3 face 7 only: its hit reports 3 and 7; faces beside it are not tested",
       [](qx_tscn3d* s) {
         return text(run(qx_scn3d_testcol3dcylindersrc, s, 4, {55, 75, 5}, 0, {45, 75, 5}, 3, 7)) + " | " +
                text(run(qx_scn3d_testcol3dcylindersrc, s, 4, {55, 65, 5}, 0, {45, 65, 5}, 3, 7)) + " | " +
                text(run(qx_scn3d_testcol3dcylindersrc, s, 4, {55, 65, 5}, 0, {45, 65, 5}, 3, -1));
       },
       "1 E(50.0 75.0 5.0) o3 f7 N(1.0 0.0 0.0) | 0 E(45.0 65.0 5.0) o3 f7 N(0.0 0.0 0.0)"
       " | 1 E(50.0 65.0 5.0) o3 f6 N(1.0 0.0 0.0)"},
      {"indices outside their ranges: 0 and nothing written",
       [](qx_tscn3d* s) {
         std::string t;
         const int32_t bad[][2] = {{4, -1}, {-2, -1}, {3, 8}, {3, -2}, {0, 1}};
         for (const auto& b : bad) {
           t += text(run(qx_scn3d_testcol3dcylindersrc, s, 0, {1, 1, 2}, 1, {1, 1, -2}, b[0], b[1])) + ";";
           t += text(run(qx_scn3d_testcol3dspheredst, s, 0, {1, 1, 0.5}, 1, {7, 7, 7}, b[0], b[1])) + "\n";
         }
         return t;
       },
       "0 E(1.0 1.0 -2.0) o4 f-1 N(0.0 0.0 0.0);0 E(7.0 7.0 7.0) o4 f-1 N(0.0 0.0 0.0)\n"
       "0 E(1.0 1.0 -2.0) o-2 f-1 N(0.0 0.0 0.0);0 E(7.0 7.0 7.0) o-2 f-1 N(0.0 0.0 0.0)\n"
       "0 E(1.0 1.0 -2.0) o3 f8 N(0.0 0.0 0.0);0 E(7.0 7.0 7.0) o3 f8 N(0.0 0.0 0.0)\n"
       "0 E(1.0 1.0 -2.0) o3 f-2 N(0.0 0.0 0.0);0 E(7.0 7.0 7.0) o3 f-2 N(0.0 0.0 0.0)\n"
       "0 E(1.0 1.0 -2.0) o0 f1 N(0.0 0.0 0.0);0 E(7.0 7.0 7.0) o0 f1 N(0.0 0.0 0.0)\n"},
  };
  for (const edgecase& c : cases) {
    qx_tscn3d* s = qx_scn3d_new();
    for (int32_t k = 0; k < 4; ++k) qx_test_scn3dobject(s, "wall");
    wall(s, 0, 0.0f);
    wall(s, 1, -5.0f);
    qx_test_scn3dface(s, 2, {{-10, -10, -20}, {10, -10, -20}, {10, 10, -20}});
    qx_test_scn3dface(s, 2, {{-10, -10, -20}, {10, 10, -20}, {-10, 10, -20}});
    for (int32_t f = 0; f < 2; ++f) s->objects[2]->faces[f].flags = 0x1;
    qx_obj3d_calculatesphere(s->objects[2]);
    for (int32_t q = 0; q < 8; ++q) {
      float y0 = 10.0f * q, y1 = y0 + 10.0f;
      qx_test_scn3dface(s, 3, {{50, y0, 0}, {50, y1, 0}, {50, y1, 10}, {50, y0, 10}});
      s->objects[3]->faces[q].flags = 0;
    }
    qx_obj3d_calculatesphere(s->objects[3]);
    const int32_t ids[] = {1, 1, 2, 4};
    for (int32_t k = 0; k < 4; ++k) s->objects[k]->collisionid = ids[k];
    transformidentity(s);
    EXPECT_EQ(c.run(s), c.expected) << c.name;
    qx_scn3d_free(s);
  }
}

TEST(qx_scn3dcollide, a_sphere_across_a_shared_edge_is_pushed_by_both_faces) {
  // Two faces meeting at a right angle along the x axis: the floor y = 0
  // (z from 0 to 10) and the wall z = 0 (y from 0 to 10), both facing the
  // inside of the corner. A sphere in the corner leaves it after two pushes.
  qx_tscn3d* s = qx_scn3d_new();
  int32_t o = qx_test_scn3dobject(s, "corner");
  qx_test_scn3dface(s, o, {{-10, 0, 0}, {-10, 0, 10}, {10, 0, 10}, {10, 0, 0}});
  qx_test_scn3dface(s, o, {{-10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {-10, 10, 0}});
  for (int32_t f = 0; f < 2; ++f) s->objects[o]->faces[f].flags = 0;
  qx_obj3d_calculatesphere(s->objects[o]);
  move floor = run(qx_scn3d_testcol3dspheresrc, s, 0, {0, 1, 1}, 2.0f, {0, 0, 0}, o, 0);
  ASSERT_EQ(floor.result, 1);
  move wallfromfloor = run(qx_scn3d_testcol3dspheresrc, s, 0, lvof(floor.e), 2.0f, {0, 0, 0}, o, 1);
  ASSERT_EQ(wallfromfloor.result, 1);
  move both = run(qx_scn3d_testcol3dspheresrc, s, 0, {0, 1, 1}, 2.0f, {0, 0, 0});
  // The wall's push starts from the floor's result.
  EXPECT_EQ(text(both), text(wallfromfloor));
  EXPECT_NE(text(both), text(floor));
  EXPECT_GT(both.e[1], 1.0f);
  EXPECT_GT(both.e[2], 1.0f);
  qx_scn3d_free(s);
}

}  // namespace
