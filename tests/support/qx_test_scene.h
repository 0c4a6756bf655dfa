// qx_test_scene: small scenes for the scene and object tests: a scene freed
// at the end, objects made of given points and faces, and material slots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

// Everything an object holds, byte for byte (name, flags, position and
// sphere, points, normals, morph targets, faces, corners and keys), as a
// text two objects can be compared by: a fast path of a mesh tool must
// leave exactly what its plain path leaves.
inline std::string qx_test_objectbytes(const qx_tobj3d* o) {
  std::string out;
  auto put = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
  auto array = [&](const char* tag, const void* cells, int32_t count, size_t size) {
    out += tag;
    put(&count, sizeof count);
    if (cells && count > 0) put(cells, static_cast<size_t>(count) * size);
  };
  put(o->name, sizeof o->name);
  put(&o->flags, sizeof o->flags);
  const float place[7] = {o->x, o->y, o->z, o->centre[0], o->centre[1], o->centre[2], o->radius};
  put(place, sizeof place);
  array("points", o->points, o->pointcount, 12);
  array("normals", o->normals, o->normalcount, 12);
  array("morphpoints", o->morphpoints, o->morphpointcount, 12);
  array("morphnormals", o->morphnormals, o->morphnormalcount, 12);
  put(&o->morphcount, sizeof o->morphcount);
  array("faces", o->faces, o->facecount, sizeof(qx_tobj3dface));
  array("corners", o->corners, o->cornercount, sizeof(qx_tobj3dcorner));
  array("keys", o->keys, o->keycount, sizeof(qx_tquatern));
  return out;
}

// The same of every object of a scene, in order.
inline std::string qx_test_scenebytes(const qx_tscn3d* s) {
  std::string out = std::to_string(s->objectcount) + " objects\n";
  for (int32_t i = 0; i < s->objectcount; ++i) out += qx_test_objectbytes(s->objects[i]);
  return out;
}

// A random object for comparing a tool's fast path with its plain one:
// points on a coarse lattice (so that many lie within a welding size of one
// another, some exactly on one another), faces of 1 to 6 corners on random
// points (repeated points among them), their attributes from a few values
// (so that neighbours often share them), and as asked: morph targets,
// normals, and damaged faces (a corner on no point, a run past the corners).
struct qx_test_meshshape {
  int32_t points = 60;
  int32_t faces = 80;
  float lattice = 0.75f;  // the spacing of the point lattice
  int32_t targets = 0;    // morph targets
  bool normals = false;
  bool damaged = false;
};
inline qx_tobj3d* qx_test_randommesh(qx_tscn3d* s, uint32_t seed, const qx_test_meshshape& shape) {
  uint32_t state = seed * 2654435761u + 1u;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 8) % n);
  };
  std::vector<float> xyz;
  for (int32_t p = 0; p < shape.points; ++p)
    for (int32_t k = 0; k < 3; ++k) xyz.push_back(static_cast<float>(next(7)) * shape.lattice + 0.01f * next(3));
  qx_tobj3d* o = qx_test_addobject(s, "mesh", xyz, {}, 1.0f, -2.0f, 0.5f);
  for (int32_t f = 0; f < shape.faces; ++f) {
    const int32_t n = 1 + next(6);
    std::vector<int32_t> corners;
    for (int32_t c = 0; c < n; ++c) corners.push_back(next(static_cast<uint32_t>(shape.points)));
    qx_test_addface(o, corners, next(2));
    qx_tobj3dface& face = o->faces[o->facecount - 1];
    face.channelcount = static_cast<uint16_t>(1 + next(2));
    face.shader[0] = static_cast<uint8_t>(2 + next(2));
    face.colour[0][1] = static_cast<uint8_t>(next(2) * 200);
    for (int32_t c = 0; c < n; ++c) {
      qx_tobj3dcorner& corner = o->corners[face.first + c];
      corner.u[0] = static_cast<float>(next(3) * 3);
      corner.v[0] = static_cast<float>(next(3) * 3);
      corner.sr = corner.r = static_cast<uint8_t>(next(256));
    }
  }
  if (shape.damaged && o->facecount > 2) {
    o->corners[o->faces[1].first].point = shape.points + 5;
    o->faces[o->facecount - 1].first = o->cornercount;
  }
  for (int32_t t = 0; t < shape.targets; ++t)
    for (int32_t p = 0; p < o->pointcount; ++p) {
      auto* cell = static_cast<float*>(qx_array_insertcellend(&o->morphpointcount, qx_obj3d_cells(&o->morphpoints),
                                                              12, "test", __LINE__));
      for (int32_t k = 0; k < 3; ++k) cell[k] = o->points[3 * p + k] + static_cast<float>(t + 1);
    }
  o->morphcount = shape.targets;
  if (shape.normals || shape.targets) qx_obj3d_rebuildnormal(o);
  qx_obj3d_makepointer(o, s);
  return o;
}
