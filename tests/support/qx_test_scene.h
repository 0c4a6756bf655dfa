// qx_test_scene: small scenes for the scene and object tests: a scene freed
// at the end, objects made of given points and faces, and material slots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qx_array.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"

// The pipeline's welding size while the guard lives: earlier tests may have
// left any size, and welding merges by it.
struct qx_test_weldingsize {
  float saved = qx_eng3d_state.weldingsize;
  explicit qx_test_weldingsize(float w) { qx_eng3d_state.weldingsize = w; }
  ~qx_test_weldingsize() { qx_eng3d_state.weldingsize = saved; }
};

// A new scene freed when the guard ends (unless released).
struct qx_test_scn3d {
  qx_tscn3d* scene = qx_scn3d_new();
  ~qx_test_scn3d() { qx_scn3d_free(scene); }
  qx_tscn3d* release() {
    qx_tscn3d* s = scene;
    scene = nullptr;
    return s;
  }
};

// Appends a face of the given corners (point indices) to the object: one
// channel, flat shader, white, material m.
inline void qx_test_addface(qx_tobj3d* o, const std::vector<int32_t>& points, int32_t m = 0) {
  auto* f = static_cast<qx_tobj3dface*>(
      qx_array_insertcellend(&o->facecount, qx_obj3d_cells(&o->faces), sizeof(qx_tobj3dface), "test", __LINE__));
  ASSERT_NE(f, nullptr);
  *f = {};
  f->cornercount = static_cast<uint16_t>(points.size());
  f->channelcount = 1;
  f->first = o->cornercount;
  for (int32_t c = 0; c < 4; ++c) {
    f->shader[c] = 2;
    f->material[c] = m;
    for (int32_t k = 0; k < 4; ++k) f->colour[c][k] = 255;
  }
  for (int32_t p : points) {
    auto* c = static_cast<qx_tobj3dcorner*>(qx_array_insertcellend(&o->cornercount, qx_obj3d_cells(&o->corners),
                                                                   sizeof(qx_tobj3dcorner), "test", __LINE__));
    ASSERT_NE(c, nullptr);
    *c = {};
    c->point = p;
  }
}

// An object of the scene at (x, y, z) with these object-space points and
// faces, its work arrays made; its index is the scene's last.
inline qx_tobj3d* qx_test_addobject(qx_tscn3d* s, const char* name, const std::vector<float>& xyz,
                                    const std::vector<std::vector<int32_t>>& faces, float x = 0.0f, float y = 0.0f,
                                    float z = 0.0f) {
  qx_scn3d_insertobj3d(s, name, x, y, z);
  qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, qx_scn3d_getnbobj3d(s) - 1);
  if (!o) return nullptr;
  for (size_t i = 0; i + 2 < xyz.size(); i += 3) qx_obj3d_insertpoint(o, xyz[i], xyz[i + 1], xyz[i + 2]);
  for (const auto& f : faces) qx_test_addface(o, f);
  qx_obj3d_makepointer(o, s);
  return o;
}

// Appends a material slot of the given animation kind without a bitmap, or
// with the bitmap given (the scene then owns it).
inline qx_tmaterial3d* qx_test_addslot(qx_tscn3d* s, int32_t animation = 0, qx_tbitmap* bitmap = nullptr) {
  auto* m = static_cast<qx_tmaterial3d*>(qx_array_insertcellend(
      &s->materialcount, qx_obj3d_cells(&s->materials), sizeof(qx_tmaterial3d), "test", __LINE__));
  if (!m) return nullptr;
  *m = {};
  m->animation = animation;
  m->nextframe = -1;
  m->bitmap = bitmap;
  return m;
}

// A unit square in the plane z = 0, corners counter-clockwise from the origin.
inline const std::vector<float> qx_test_quadpoints = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// A flat grid of n x n square faces of side step in the plane y = 0 from
// (x0, z0), each face of its own red, its bounding sphere made.
inline qx_tobj3d* qx_test_grid(qx_tscn3d* s, const char* name, int32_t n, float x0, float z0, float step) {
  std::vector<float> xyz;
  std::vector<std::vector<int32_t>> faces;
  for (int32_t j = 0; j <= n; ++j)
    for (int32_t i = 0; i <= n; ++i) xyz.insert(xyz.end(), {x0 + i * step, 0.0f, z0 + j * step});
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = j * (n + 1) + i;
      faces.push_back({a, a + n + 1, a + n + 2, a + 1});
    }
  qx_tobj3d* o = qx_test_addobject(s, name, xyz, faces);
  for (int32_t f = 0; f < o->facecount; ++f) o->faces[f].colour[0][1] = static_cast<uint8_t>(37 * f);
  qx_obj3d_calculatesphere(o);
  return o;
}
