// The scene's collision tests against Bullet's, as a game programmer would
// ask a static level: a terrain of 50,000 triangles held as one scene object
// with its face octree, and as a btBvhTriangleMeshShape in a
// btCollisionWorld.
//
// Moves: qx_scn3d_testcol3dcylindersrc with radius 0 (a segment test that
// stops at the nearest face) against btCollisionWorld::rayTest with the
// closest-hit callback, on 1,000,000 random segments. Spheres:
// qx_scn3d_testcol3dspheresrc against contactTest of a btSphereShape, on
// 1,000,000 random centres near the ground. Both sides see the same points,
// triangles, segments and spheres. Before timing, every answer is compared:
// a move agrees when both hit or both miss and the contacts lie within 0.01
// of each other; a sphere agrees when it is pushed exactly when Bullet
// reports a penetrating contact. The summary prints the queries a second of
// each side (medians of interleaved repetitions) and the agreement, losses
// included.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qx_bench_bulletlevel.h"
#include "qx_bench_median.h"
#include "qx_bench_meshscene.h"
#include "qx_driver.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"

namespace {

constexpr int32_t kqueries = 1000000;
constexpr float kradius = 4.0f;

// A terrain of 50,000 triangles: 100 cells across, 250 deep, 8 units a cell,
// rolling hills of +-24 units.
struct level {
  std::vector<float> points;  // x, y, z
  std::vector<int32_t> triangles;
  qx_tscn3d* scene = nullptr;
  qx_bench::bulletlevel* bullet = nullptr;
  btSphereShape* sphereshape = nullptr;
  btCollisionObject* sphere = nullptr;

  level() {
    qx_bench::terrainmesh(50000, &points, &triangles);
    makescene();
    bullet = new qx_bench::bulletlevel(points, triangles);
    sphereshape = new btSphereShape(kradius);
    sphere = new btCollisionObject();
    sphere->setCollisionShape(sphereshape);
  }

  // One object holding the terrain, two-sided faces (spheres are pushed
  // from either side, as Bullet's contacts are), and its face octree.
  void makescene() {
    scene = qx_bench::meshscene("terrain", points, triangles, 0x1);
    qx_scn3d_insertoctree(scene);
  }

  ~level() {
    qx_scn3d_free(scene);
    delete sphere;
    delete sphereshape;
    delete bullet;
  }
};

level* L = nullptr;

using qx_bench::movehit;
using qx_bench::segment;
std::vector<segment> segments;
std::vector<std::array<float, 3>> centres;

// Segments start up to 30 units above the ground and go up to 60 units in
// any direction; sphere centres lie within 8 units of the ground.
void makeinput() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-340.0f, 340.0f), z(-940.0f, 940.0f), up(0.0f, 30.0f), dir(-1.0f, 1.0f),
      len(1.0f, 60.0f), near(-8.0f, 8.0f);
  for (int32_t k = 0; k < kqueries; ++k) {
    float s[3];
    s[0] = x(rng), s[2] = z(rng), s[1] = qx_bench::terrainheight(s[0], s[2]) + up(rng);
    const float dx = dir(rng), dy = dir(rng), dz = dir(rng);
    segments.push_back(qx_bench::segmentalong(s, dx, dy, dz, len(rng)));
    const float cx = x(rng), cz = z(rng);
    centres.push_back({cx, qx_bench::terrainheight(cx, cz) + near(rng), cz});
  }
}

movehit ourmove(const segment& sg) {
  movehit h;
  h.at[0] = sg.e[0], h.at[1] = sg.e[1], h.at[2] = sg.e[2];
  int32_t object = -1, face = -1;
  float n[3];
  h.hit = qx_scn3d_testcol3dcylindersrc(L->scene, 0, sg.s[0], sg.s[1], sg.s[2], 0.0f, &h.at[0], &h.at[1], &h.at[2],
                                        &object, &face, &n[0], &n[1], &n[2]);
  return h;
}

movehit bulletmove(const segment& sg) { return L->bullet->move(sg); }

int32_t oursphere(const std::array<float, 3>& c) {
  float out[3], n[3];
  int32_t object = -1, face = -1;
  return qx_scn3d_testcol3dspheresrc(L->scene, 0, c[0], c[1], c[2], kradius, &out[0], &out[1], &out[2], &object,
                                     &face, &n[0], &n[1], &n[2]);
}

struct penetration : btCollisionWorld::ContactResultCallback {
  int32_t touching = 0;
  btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (p.getDistance() < 0) touching = 1;
    return 0;
  }
};

int32_t bulletsphere(const std::array<float, 3>& c) {
  btTransform t;
  t.setIdentity();
  t.setOrigin(btVector3(c[0], c[1], c[2]));
  L->sphere->setWorldTransform(t);
  penetration cb;
  L->bullet->world->contactTest(L->sphere, cb);
  return cb.touching;
}

void BM_ourmove(benchmark::State& state) {
  int32_t hits = 0;
  for (auto _ : state)
    for (const segment& sg : segments) hits += ourmove(sg).hit;
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kqueries);
}

void BM_bulletmove(benchmark::State& state) {
  int32_t hits = 0;
  for (auto _ : state)
    for (const segment& sg : segments) hits += bulletmove(sg).hit;
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kqueries);
}

void BM_oursphere(benchmark::State& state) {
  int32_t pushes = 0;
  for (auto _ : state)
    for (const auto& c : centres) pushes += oursphere(c);
  benchmark::DoNotOptimize(pushes);
  state.SetItemsProcessed(state.iterations() * kqueries);
}

void BM_bulletsphere(benchmark::State& state) {
  int32_t pushes = 0;
  for (auto _ : state)
    for (const auto& c : centres) pushes += bulletsphere(c);
  benchmark::DoNotOptimize(pushes);
  state.SetItemsProcessed(state.iterations() * kqueries);
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 256 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  L = new level();
  makeinput();
  const qx_toctree& tree = qx_scn3d_getindexedobj3d(L->scene, 0)->octree;
  std::printf("%zu triangles; face octree of %d levels, %d nodes\n", L->triangles.size() / 3, tree.nblevel,
              tree.nbnode);
  int32_t moveagree = 0, movehits = 0, sphereagree = 0, spherepushes = 0;
  for (const segment& sg : segments) {
    const movehit a = ourmove(sg), b = bulletmove(sg);
    movehits += b.hit;
    moveagree += qx_bench::sameanswer(a, b);
  }
  for (const auto& c : centres) {
    const int32_t a = oursphere(c), b = bulletsphere(c);
    spherepushes += b;
    sphereagree += a == b;
  }
  const double n = kqueries;
  std::printf("moves: %d of %d hit (Bullet); answers agree on %.3f %%\n", movehits, kqueries, 100.0 * moveagree / n);
  std::printf("spheres: %d of %d touch (Bullet); answers agree on %.3f %%\n", spherepushes, kqueries,
              100.0 * sphereagree / n);
  struct named {
    const char* name;
    void (*run)(benchmark::State&);
  };
  for (const named& c : {named{"qx_move", BM_ourmove}, named{"bullet_move", BM_bulletmove},
                         named{"qx_sphere", BM_oursphere}, named{"bullet_sphere", BM_bulletsphere}})
    benchmark::RegisterBenchmark(c.name, c.run)->Iterations(1)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  for (const char* kind : {"move", "sphere"}) {
    const double ours = rep.time[std::string("qx_") + kind + "/iterations:1"],
                 theirs = rep.time[std::string("bullet_") + kind + "/iterations:1"];
    if (ours > 0 && theirs > 0)
      std::printf("%s: %.0f queries/s against Bullet's %.0f: %.4f of Bullet's rate (goal at least 0.5), medians\n",
                  kind, n / (ours / 1000.0), n / (theirs / 1000.0), theirs / ours);
  }
  delete L;
  qx_driver_stop(host, 0);
  return moveagree < kqueries * 0.999 || sphereagree < kqueries * 0.999 ? 1 : 0;
}
