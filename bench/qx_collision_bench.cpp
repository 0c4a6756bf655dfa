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
  btTriangleIndexVertexArray* mesh = nullptr;
  btBvhTriangleMeshShape* shape = nullptr;
  btCollisionObject* ground = nullptr;
  btDefaultCollisionConfiguration* config = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btDbvtBroadphase* broadphase = nullptr;
  btCollisionWorld* world = nullptr;
  btSphereShape* sphereshape = nullptr;
  btCollisionObject* sphere = nullptr;

  level() {
    qx_bench::terrainmesh(50000, &points, &triangles);
    makescene();
    mesh = new btTriangleIndexVertexArray(static_cast<int>(triangles.size() / 3), triangles.data(), 12,
                                          static_cast<int>(points.size() / 3), points.data(), 12);
    shape = new btBvhTriangleMeshShape(mesh, true, true);
    ground = new btCollisionObject();
    ground->setCollisionShape(shape);
    config = new btDefaultCollisionConfiguration();
    dispatcher = new btCollisionDispatcher(config);
    broadphase = new btDbvtBroadphase();
    world = new btCollisionWorld(dispatcher, broadphase, config);
    world->addCollisionObject(ground);
    world->updateAabbs();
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
    world->removeCollisionObject(ground);
    delete sphere;
    delete sphereshape;
    delete world;
    delete broadphase;
    delete dispatcher;
    delete config;
    delete ground;
    delete shape;
    delete mesh;
  }
};

level* L = nullptr;

struct segment {
  float s[3], e[3];
};
std::vector<segment> segments;
std::vector<std::array<float, 3>> centres;

// Segments start up to 30 units above the ground and go up to 60 units in
// any direction; sphere centres lie within 8 units of the ground.
void makeinput() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-340.0f, 340.0f), z(-940.0f, 940.0f), up(0.0f, 30.0f), dir(-1.0f, 1.0f),
      len(1.0f, 60.0f), near(-8.0f, 8.0f);
  for (int32_t k = 0; k < kqueries; ++k) {
    segment sg;
    sg.s[0] = x(rng), sg.s[2] = z(rng), sg.s[1] = qx_bench::terrainheight(sg.s[0], sg.s[2]) + up(rng);
    float d[3] = {dir(rng), dir(rng), dir(rng)};
    float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l < 1e-3f) d[0] = 0, d[1] = -1, d[2] = 0, l = 1;
    const float m = len(rng) / l;
    for (int c = 0; c < 3; ++c) sg.e[c] = sg.s[c] + d[c] * m;
    segments.push_back(sg);
    const float cx = x(rng), cz = z(rng);
    centres.push_back({cx, qx_bench::terrainheight(cx, cz) + near(rng), cz});
  }
}

struct movehit {
  int32_t hit;
  float at[3];
};

movehit ourmove(const segment& sg) {
  movehit h;
  h.at[0] = sg.e[0], h.at[1] = sg.e[1], h.at[2] = sg.e[2];
  int32_t object = -1, face = -1;
  float n[3];
  h.hit = qx_scn3d_testcol3dcylindersrc(L->scene, 0, sg.s[0], sg.s[1], sg.s[2], 0.0f, &h.at[0], &h.at[1], &h.at[2],
                                        &object, &face, &n[0], &n[1], &n[2]);
  return h;
}

movehit bulletmove(const segment& sg) {
  const btVector3 from(sg.s[0], sg.s[1], sg.s[2]), to(sg.e[0], sg.e[1], sg.e[2]);
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  L->world->rayTest(from, to, cb);
  movehit h{cb.hasHit() ? 1 : 0, {0, 0, 0}};
  if (h.hit)
    h.at[0] = cb.m_hitPointWorld.x(), h.at[1] = cb.m_hitPointWorld.y(), h.at[2] = cb.m_hitPointWorld.z();
  return h;
}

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
  L->world->contactTest(L->sphere, cb);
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
    movehit a = ourmove(sg), b = bulletmove(sg);
    movehits += b.hit;
    bool same = a.hit == b.hit;
    if (same && a.hit) {
      const float dx = a.at[0] - b.at[0], dy = a.at[1] - b.at[1], dz = a.at[2] - b.at[2];
      same = dx * dx + dy * dy + dz * dz < 1e-4f;
    }
    moveagree += same;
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
