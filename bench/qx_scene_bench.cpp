// The scene's octree build over an object's faces against Bullet's
// bounding-volume tree of a triangle mesh (btBvhTriangleMeshShape), as a
// physics or game programmer would index a static level mesh: a terrain of
// 10,000 and of 50,000 triangles, the same points and triangles on both
// sides.
//
// Each side builds its index of every triangle from the mesh as it is held
// (the scene's object, Bullet's indexed vertex array): the octree through
// qx_scn3d_insertoctree (which also sorts the scene, here of one object),
// Bullet through the shape's constructor with quantised bounds, as its
// users build static meshes. Before timing, both indexes are checked to hold
// every triangle once. The summary prints the octree build's time as a
// multiple of Bullet's (medians of interleaved repetitions).
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "qx_array.h"
#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"

namespace {

// A terrain of faces triangles: a grid of 100 cells across and faces / 200
// deep, 8 units a cell, rolling hills of +-24 units.
struct terrain {
  int32_t faces;
  std::vector<float> points;   // x, y, z
  std::vector<int32_t> triangles;
  qx_tscn3d* scene = nullptr;
  btTriangleIndexVertexArray* mesh = nullptr;

  explicit terrain(int32_t count) : faces(count) {
    const int32_t across = 100, deep = count / 200;
    for (int32_t j = 0; j <= deep; ++j)
      for (int32_t i = 0; i <= across; ++i) {
        const float x = 8.0f * static_cast<float>(i) - 400.0f, z = 8.0f * static_cast<float>(j) - 4.0f * deep;
        points.insert(points.end(), {x, 24.0f * std::sin(x / 97.0f) * std::cos(z / 61.0f), z});
      }
    for (int32_t j = 0; j < deep; ++j)
      for (int32_t i = 0; i < across; ++i) {
        const int32_t a = j * (across + 1) + i, b = a + 1, c = a + across + 1, d = c + 1;
        triangles.insert(triangles.end(), {a, c, b, b, c, d});
      }
    makescene();
    mesh = new btTriangleIndexVertexArray(static_cast<int>(triangles.size() / 3), triangles.data(), 12,
                                          static_cast<int>(points.size() / 3), points.data(), 12);
  }

  // One object holding the terrain, its corners sharing points as a welded
  // mesh's do.
  void makescene() {
    scene = qx_scn3d_new();
    qx_scn3d_insertobj3d(scene, "terrain", 0.0f, 0.0f, 0.0f);
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, 0);
    const int32_t n = static_cast<int32_t>(triangles.size() / 3);
    qx_array_copy(&o->pointcount, reinterpret_cast<void**>(&o->points), 12,
                  static_cast<int32_t>(points.size() / 3), points.data(), "bench", __LINE__);
    qx_array_create(&o->facecount, reinterpret_cast<void**>(&o->faces), sizeof(qx_tobj3dface), n, "bench", __LINE__);
    qx_array_create(&o->cornercount, reinterpret_cast<void**>(&o->corners), sizeof(qx_tobj3dcorner), 3 * n, "bench",
                    __LINE__);
    for (int32_t f = 0; f < n; ++f) {
      qx_tobj3dface& face = o->faces[f];
      face.cornercount = 3;
      face.channelcount = 1;
      face.first = 3 * f;
      for (int32_t k = 0; k < 3; ++k) o->corners[3 * f + k].point = triangles[static_cast<size_t>(3 * f + k)];
    }
    qx_obj3d_calculatesphere(o);
    qx_obj3d_makepointer(o, scene);
  }

  ~terrain() {
    qx_scn3d_free(scene);
    delete mesh;
  }
};

terrain& sized(int32_t faces) {
  static std::map<int32_t, terrain*> made;
  terrain*& t = made[faces];
  if (!t) t = new terrain(faces);
  return *t;
}

// Every face once in the object's octree (its nodes' lists and the
// exclusion list).
int32_t octreefaces(qx_tscn3d* scene) {
  qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, 0);
  std::vector<int32_t> seen(static_cast<size_t>(o->facecount), 0);
  int32_t total = 0;
  auto take = [&](int32_t id) {
    if (id < 0 || id >= o->facecount || seen[static_cast<size_t>(id)]++) std::exit(1);
    ++total;
  };
  for (int32_t k = 0; k < o->octree.nbnode; ++k)
    for (int32_t e = 0; e < o->octree.node[k].nbinclude; ++e) take(o->octree.node[k].include[e].id);
  for (int32_t e = 0; e < o->octree.nbexclude; ++e) take(o->octree.exclude[e].id);
  return total;
}

struct counter : btTriangleCallback {
  int32_t count = 0;
  void processTriangle(btVector3*, int, int) override { ++count; }
};

int32_t bulletfaces(btBvhTriangleMeshShape* shape) {
  counter c;
  shape->processAllTriangles(&c, btVector3(-1e9f, -1e9f, -1e9f), btVector3(1e9f, 1e9f, 1e9f));
  return c.count;
}

void BM_octree(benchmark::State& state) {
  terrain& t = sized(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) qx_scn3d_insertoctree(t.scene);
  benchmark::DoNotOptimize(qx_scn3d_getindexedobj3d(t.scene, 0)->octree.nbnode);
}

void BM_bullet(benchmark::State& state) {
  terrain& t = sized(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    auto* shape = new btBvhTriangleMeshShape(t.mesh, true, true);
    benchmark::DoNotOptimize(shape->getOptimizedBvh());
    delete shape;
  }
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int32_t faces : {10000, 50000}) {
    terrain& t = sized(faces);
    qx_scn3d_insertoctree(t.scene);
    auto* shape = new btBvhTriangleMeshShape(t.mesh, true, true);
    const int32_t a = octreefaces(t.scene), b = bulletfaces(shape);
    delete shape;
    const qx_toctree& tree = qx_scn3d_getindexedobj3d(t.scene, 0)->octree;
    std::printf("%d faces: octree of %d levels, %d nodes, %d faces indexed; Bullet's tree %d triangles\n", faces,
                tree.nblevel, tree.nbnode, a, b);
    if (a != faces || b != faces) return 1;
  }
  benchmark::RegisterBenchmark("octree_build", BM_octree)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bullet_bvh_build", BM_bullet)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  for (const char* size : {"10000", "50000"}) {
    const double e = rep.time[std::string("octree_build/") + size], p = rep.time[std::string("bullet_bvh_build/") + size];
    if (e > 0 && p > 0)
      std::printf("%s faces: qx_scn3d_insertoctree takes %.2f times btBvhTriangleMeshShape's build, medians%s\n",
                  size, e / p, std::string(size) == "50000" ? " (goal at most 10)" : "");
  }
  qx_driver_stop(host, 0);
  return 0;
}
