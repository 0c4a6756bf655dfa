// The level's collision and frame, as a running level uses them, on the
// demo world (tools/qx_worlddemo.h: eight box rooms) with 50 solid event
// boxes (oriented boxes and spheres) placed in its rooms.
//
// Spheres: qx_base_testcol3dsphere (event boxes, then the world; no actors)
// against Bullet's btCollisionWorld::contactTest of a btSphereShape against
// a collision world holding the same 50 volumes (btBoxShape and
// btSphereShape at the boxes' places and orientations) and the level's
// solid faces as one btBvhTriangleMeshShape, on 1,000,000 spheres of radius
// 2 to 10 inside the rooms. Before timing, the answers are compared: a
// query agrees when both find a contact or neither does. Ours pushes the
// sphere out of one-sided faces only from their front, Bullet meets a
// triangle from either side, so a sphere whose centre is inside a wall
// counts as a disagreement; the share is printed.
//
// Frame: one frame of a level with 20 skinned actors (the demo walkers,
// two levels of detail of the same body) walking in room 0 and 1, shadows
// on, one lamp casting them: qx_base_manage, which draws and presents.
//
// The summary prints the queries a second of each side and their ratio
// (goal: at least 0.5 of Bullet's rate) and the frame's time (goal: at most
// 16 ms on one core), medians of interleaved repetitions, losses included.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tools/qx_basedemo.h"
#include "qx_bench_median.h"
#include "qx_eventbox.h"
#include "qx_kes.h"
#include "qx_winbox.h"

namespace {

constexpr int32_t kqueries = 1000000;
constexpr int32_t kboxes = 50;
constexpr int32_t kactors = 20;

struct sphere {
  float x, y, z, r;
};

struct bulletside {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<float> points;
  std::vector<int32_t> triangles;
  btTriangleIndexVertexArray* mesh = nullptr;
  btBvhTriangleMeshShape* level = nullptr;
  std::vector<btCollisionShape*> shapes;
  std::vector<btCollisionObject*> objects;
  btSphereShape probe{1.0f};
  btCollisionObject mover;

  void add(btCollisionShape* shape, const btTransform& at) {
    auto* o = new btCollisionObject();
    o->setCollisionShape(shape);
    o->setWorldTransform(at);
    world.addCollisionObject(o);
    shapes.push_back(shape);
    objects.push_back(o);
  }
  ~bulletside() {
    for (btCollisionObject* o : objects) {
      world.removeCollisionObject(o);
      delete o;
    }
    for (btCollisionShape* s : shapes) delete s;
    delete mesh;
  }
};

struct anycontact : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (p.getDistance() < 0) hit = true;
    return 0;
  }
};

qx_tbase* L = nullptr;
bulletside* B = nullptr;
std::vector<sphere> spheres;

// The level's solid faces (collision id 1: every visible wall, floor,
// ceiling and the pillar) in world coordinates, for Bullet's mesh.
void levelmesh(qx_tworld3d* w) {
  for (int32_t s = 0; s < w->sectorcount; ++s) {
    qx_tscn3d* scene = w->sectors[s].scene;
    for (int32_t i = 0; i < scene->objectcount; ++i) {
      qx_tobj3d* o = scene->objects[i];
      const bool portal = std::strncmp(o->name, "portal", 6) == 0;
      if ((o->flags & QX_OBJ3D_HIDDEN) || portal) continue;
      o->collisionid = 1;
      for (int32_t f = 0; f < o->facecount; ++f) {
        const qx_tobj3dface& face = o->faces[f];
        auto corner = [&](int32_t k) {
          const float* p = o->points + 3 * o->corners[face.first + k].point;
          B->triangles.push_back(static_cast<int32_t>(B->points.size() / 3));
          B->points.insert(B->points.end(), {p[0] + o->x, p[1] + o->y, p[2] + o->z});
        };
        for (int32_t k = 0; k + 2 < face.cornercount; ++k) corner(0), corner(k + 1), corner(k + 2);
      }
    }
  }
  B->mesh = new btTriangleIndexVertexArray(static_cast<int>(B->triangles.size() / 3), B->triangles.data(), 12,
                                           static_cast<int>(B->points.size() / 3), B->points.data(), 12);
  B->level = new btBvhTriangleMeshShape(B->mesh, true, true);
  btTransform at;
  at.setIdentity();
  B->add(B->level, at);
}

// The 50 boxes, in the level and in Bullet's world alike: oriented boxes
// turned about y, and spheres.
void placeboxes(std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> room(0, qx_worlddemo_rooms - 1);
  std::uniform_real_distribution<float> in(-70.0f, 70.0f), size(5.0f, 20.0f);
  std::uniform_int_distribution<int32_t> turn(0, 8191);
  for (int32_t k = 0; k < kboxes; ++k) {
    float cx, cz;
    qx_worlddemo_centre(room(rng), &cx, &cz);
    const float x = cx + in(rng), y = in(rng) * 0.5f, z = cz + in(rng);
    qx_teventbox* box = qx_eventbox_new();
    qx_eventbox_enable(box);
    qx_eventbox_setcollisionid(box, 1);
    qx_eventbox_setfirstpos(box, x, y, z);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(x, y, z));
    if (k % 2) {
      const float r = size(rng);
      qx_eventbox_settype(box, QX_EVENTBOX_SPHERE);
      qx_eventbox_setradius(box, r);
      B->add(new btSphereShape(r), at);
    } else {
      const float sx = size(rng), sy = size(rng), sz = size(rng);
      const int32_t ay = turn(rng);
      qx_eventbox_setsize(box, sx, sy, sz);
      qx_eventbox_setang(box, 0, ay, 0);
      // The box's own axes as the event box turns them.
      float ax[3][3];
      const float unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      for (int32_t c = 0; c < 3; ++c)
        qx_eng3d_rotatepoint3d(unit[c][0], unit[c][1], unit[c][2], 0, ay, 0, &ax[c][0], &ax[c][1], &ax[c][2]);
      at.setBasis(btMatrix3x3(ax[0][0], ax[1][0], ax[2][0], ax[0][1], ax[1][1], ax[2][1], ax[0][2], ax[1][2], ax[2][2]));
      B->add(new btBoxShape(btVector3(sx, sy, sz)), at);
    }
    qx_base_inserteventbox(L, box);
  }
}

void makeinput(std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> room(0, qx_worlddemo_rooms - 1);
  std::uniform_real_distribution<float> in(-95.0f, 95.0f), height(-55.0f, 55.0f), radius(2.0f, 10.0f);
  for (int32_t k = 0; k < kqueries; ++k) {
    float cx, cz;
    qx_worlddemo_centre(room(rng), &cx, &cz);
    spheres.push_back({cx + in(rng), height(rng), cz + in(rng), radius(rng)});
  }
}

int32_t ours(const sphere& s) {
  float px, py, pz, nx, ny, nz;
  return qx_base_testcol3dsphere(L, 1, s.x, s.y, s.z, s.r, &px, &py, &pz, &nx, &ny, &nz, 0) != 0;
}

int32_t theirs(const sphere& s) {
  B->probe.setUnscaledRadius(s.r);
  btTransform at;
  at.setIdentity();
  at.setOrigin(btVector3(s.x, s.y, s.z));
  B->mover.setWorldTransform(at);
  anycontact cb;
  B->world.contactTest(&B->mover, cb);
  return cb.hit;
}

void BM_ours(benchmark::State& state) {
  int32_t hits = 0;
  for (auto _ : state)
    for (const sphere& s : spheres) hits += ours(s);
  benchmark::DoNotOptimize(hits);
}

void BM_bullet(benchmark::State& state) {
  int32_t hits = 0;
  for (auto _ : state)
    for (const sphere& s : spheres) hits += theirs(s);
  benchmark::DoNotOptimize(hits);
}

// The level with 20 walkers for the frame.
qx_tbase* F = nullptr;
int32_t tick = 0;

void BM_frame(benchmark::State& state) {
  for (auto _ : state) {
    for (int32_t i = 0; i < F->actorcount; ++i) F->actors[i].x += (tick & 1) ? 0.5f : -0.5f;
    ++tick;
    qx_base_manage(F);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  qx_worlddemo_startengine("qx_base_bench");
  qx_winbox_consolinstall();
  qx_kes_install();
  qx_tfield* settings = qx_basedemo_settings();
  qx_sys_setfield(settings);

  std::mt19937 rng(11);
  B = new bulletside();
  B->mover.setCollisionShape(&B->probe);
  L = qx_base_new();
  L->world = qx_worlddemo_build();
  qx_world3d_setuserptr(L->world, L);
  levelmesh(L->world);
  placeboxes(rng);
  B->world.updateAabbs();
  makeinput(rng);
  int32_t agree = 0, hits = 0;
  for (const sphere& s : spheres) {
    const int32_t a = ours(s), b = theirs(s);
    hits += b;
    agree += a == b;
  }
  std::printf("%d boxes, %zu level triangles; spheres: %d of %d meet something (Bullet); answers agree on %.3f %%\n",
              kboxes, B->triangles.size() / 3, hits, kqueries, 100.0 * agree / kqueries);

  // The frame's level: the demo level's two models, ten walkers of each.
  F = qx_basedemo_build(qx_worlddemo_build());
  for (int32_t i = 2; i < kactors; ++i)
    qx_base_insertactor(F, "walker", i % 2, -80.0f + 16.0f * static_cast<float>(i % 10), qx_basedemo_floor,
                        -30.0f - 60.0f * static_cast<float>(i / 10), 0, (i * 900) & 8191, 0);
  qx_worlddemo_lock(F->world);
  qx_base_install(F);
  for (int32_t i = 0; i < F->actorcount; ++i) F->actors[i].flags |= QX_ACTOR_SHADOW;
  const qx_worlddemo_pose c = qx_basedemo_camera();
  qx_base_setcamerapos(F, c.x, c.y, c.z);
  qx_base_setcameraang(F, c.ax, c.ay, c.az);
  qx_base_manage(F);

  benchmark::RegisterBenchmark("qx_sphere", BM_ours)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bullet_sphere", BM_bullet)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("qx_frame20", BM_frame)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const double us = rep.time["qx_sphere/iterations:1"], them = rep.time["bullet_sphere/iterations:1"];
  if (us > 0 && them > 0)
    std::printf("spheres: %.0f queries/s against Bullet's %.0f: %.4f of Bullet's rate (goal at least 0.5), medians\n",
                kqueries / (us / 1000.0), kqueries / (them / 1000.0), them / us);
  const double frame = rep.time["qx_frame20"];
  if (frame > 0)
    std::printf("frame: %.3f ms with %d skinned actors, shadows on (goal at most 16 ms), median\n", frame,
                F->actorcount);

  qx_base_uninstall(F);
  qx_base_free(F);
  qx_base_free(L);
  delete B;
  qx_sys_setfield(nullptr);
  qx_field_free(settings);
  qx_worlddemo_stopengine();
  return 0;
}
