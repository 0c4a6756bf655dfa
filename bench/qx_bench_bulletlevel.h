// What the collision benchmarks share: a static level held as Bullet's
// users hold one (a btBvhTriangleMeshShape of its triangles in a
// btCollisionWorld), the segments both sides are given, Bullet's closest
// hit along one, and the comparison of two answers.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace qx_bench {

struct segment {
  float s[3], e[3];
};

// Whether a move hit, and where it stopped.
struct movehit {
  int32_t hit;
  float at[3];
};

// The segment from s for length units along d (any length; straight down
// when too short to give a direction).
inline segment segmentalong(const float s[3], float dx, float dy, float dz, float length) {
  float d[3] = {dx, dy, dz};
  float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (l < 1e-3f) d[0] = 0, d[1] = -1, d[2] = 0, l = 1;
  const float m = length / l;
  segment sg;
  for (int c = 0; c < 3; ++c) sg.s[c] = s[c], sg.e[c] = s[c] + d[c] * m;
  return sg;
}

// Both hit or both miss, and the contacts lie within 0.01 of each other.
inline bool sameanswer(const movehit& a, const movehit& b) {
  if (a.hit != b.hit) return false;
  if (!a.hit) return true;
  const float dx = a.at[0] - b.at[0], dy = a.at[1] - b.at[1], dz = a.at[2] - b.at[2];
  return dx * dx + dy * dy + dz * dz < 1e-4f;
}

class bulletlevel {
 public:
  // points: x, y, z per point; triangles: three point indices each; Bullet
  // reads both where they are, so they must outlive the level.
  bulletlevel(std::vector<float>& points, std::vector<int32_t>& triangles) {
    mesh = new btTriangleIndexVertexArray(static_cast<int>(triangles.size() / 3), triangles.data(), 12,
                                          static_cast<int>(points.size() / 3), points.data(), 12);
    shape = new btBvhTriangleMeshShape(mesh, true, true);
    walls = new btCollisionObject();
    walls->setCollisionShape(shape);
    config = new btDefaultCollisionConfiguration();
    dispatcher = new btCollisionDispatcher(config);
    broadphase = new btDbvtBroadphase();
    world = new btCollisionWorld(dispatcher, broadphase, config);
    world->addCollisionObject(walls);
    world->updateAabbs();
  }
  bulletlevel(const bulletlevel&) = delete;
  bulletlevel& operator=(const bulletlevel&) = delete;

  ~bulletlevel() {
    world->removeCollisionObject(walls);
    delete world;
    delete broadphase;
    delete dispatcher;
    delete config;
    delete walls;
    delete shape;
    delete mesh;
  }

  // The closest hit along the segment.
  movehit move(const segment& sg) const {
    const btVector3 from(sg.s[0], sg.s[1], sg.s[2]), to(sg.e[0], sg.e[1], sg.e[2]);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    world->rayTest(from, to, cb);
    movehit h{cb.hasHit() ? 1 : 0, {0, 0, 0}};
    if (h.hit)
      h.at[0] = cb.m_hitPointWorld.x(), h.at[1] = cb.m_hitPointWorld.y(), h.at[2] = cb.m_hitPointWorld.z();
    return h;
  }

  btCollisionWorld* world = nullptr;

 private:
  btTriangleIndexVertexArray* mesh = nullptr;
  btBvhTriangleMeshShape* shape = nullptr;
  btCollisionObject* walls = nullptr;
  btDefaultCollisionConfiguration* config = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btDbvtBroadphase* broadphase = nullptr;
};

}  // namespace qx_bench
