// A scene of one object holding an indexed triangle mesh as the benchmarks
// hand it to the peers: the object's points are the mesh's points and its
// corners share them, as a welded mesh's do.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "qx_array.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"

namespace qx_bench {

// The ground height of the terrain below at (x, z): rolling hills of +-24.
inline float terrainheight(float x, float z) { return 24.0f * std::sin(x / 97.0f) * std::cos(z / 61.0f); }

// A terrain of faces triangles: a grid of 100 cells across and faces / 200
// deep, 8 units a cell, centred on the origin.
inline void terrainmesh(int32_t faces, std::vector<float>* points, std::vector<int32_t>* triangles) {
  const int32_t across = 100, deep = faces / 200;
  for (int32_t j = 0; j <= deep; ++j)
    for (int32_t i = 0; i <= across; ++i) {
      const float x = 8.0f * static_cast<float>(i) - 400.0f, z = 8.0f * static_cast<float>(j) - 4.0f * deep;
      points->insert(points->end(), {x, terrainheight(x, z), z});
    }
  for (int32_t j = 0; j < deep; ++j)
    for (int32_t i = 0; i < across; ++i) {
      const int32_t a = j * (across + 1) + i, b = a + 1, c = a + across + 1, d = c + 1;
      triangles->insert(triangles->end(), {a, c, b, b, c, d});
    }
}

// points: x, y, z per point; triangles: three point indices each; every
// face gets the given flags.
inline qx_tscn3d* meshscene(const char* name, const std::vector<float>& points,
                            const std::vector<int32_t>& triangles, uint32_t flags) {
  qx_tscn3d* scene = qx_scn3d_new();
  qx_scn3d_insertobj3d(scene, name, 0.0f, 0.0f, 0.0f);
  qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, 0);
  const int32_t n = static_cast<int32_t>(triangles.size() / 3);
  qx_array_copy(&o->pointcount, reinterpret_cast<void**>(&o->points), 12, static_cast<int32_t>(points.size() / 3),
                points.data(), "bench", __LINE__);
  qx_array_create(&o->facecount, reinterpret_cast<void**>(&o->faces), sizeof(qx_tobj3dface), n, "bench", __LINE__);
  qx_array_create(&o->cornercount, reinterpret_cast<void**>(&o->corners), sizeof(qx_tobj3dcorner), 3 * n, "bench",
                  __LINE__);
  for (int32_t f = 0; f < n; ++f) {
    qx_tobj3dface& face = o->faces[f];
    face.flags = flags;
    face.cornercount = 3;
    face.channelcount = 1;
    face.first = 3 * f;
    for (int32_t k = 0; k < 3; ++k) o->corners[3 * f + k].point = triangles[static_cast<size_t>(3 * f + k)];
  }
  qx_obj3d_calculatesphere(o);
  qx_obj3d_makepointer(o, scene);
  return scene;
}

}  // namespace qx_bench
