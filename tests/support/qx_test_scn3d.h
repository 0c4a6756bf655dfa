// qx_test_scn3d: scenes built face by face through the staging buffer, the
// engine settings the mesh tools read, the hierarchy's invariants, and the
// OBJ text that the Python geometry check reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_python.h"

// A row of a table of cases: what it does, answered as a text.
struct qx_test_scn3dcase {
  const char* name;
  std::function<std::string()> run;
  const char* expected;
};

struct qx_test_scn3dvertex {
  float x, y, z;
  float u = 0.0f, v = 0.0f;  // channel 0; the other channels read 0
};

// One channel's attributes of a test face.
struct qx_test_scn3dlook {
  int32_t material = 0;
  int32_t shader = 0;
  int32_t alpha = 255;
  int32_t channels = 1;
};

// Appends a new object and returns its index.
inline int32_t qx_test_scn3dobject(qx_tscn3d* scene, const char* name, float x = 0, float y = 0, float z = 0) {
  qx_scn3d_insertobj3d(scene, name, x, y, z);
  return qx_scn3d_getnbobj3d(scene) - 1;
}

// Appends a face of those object-space corners to the object.
inline void qx_test_scn3dface(qx_tscn3d* scene, int32_t object, const std::vector<qx_test_scn3dvertex>& corners,
                              qx_test_scn3dlook look = {}) {
  qx_eng3d_resetrenderface();
  for (const qx_test_scn3dvertex& c : corners) {
    const float u[4] = {c.u, 0, 0, 0}, v[4] = {c.v, 0, 0, 0};
    qx_eng3d_insertrenderface3d(c.x, c.y, c.z, 200.0f, 100.0f, 50.0f, u, v);
  }
  int32_t material[4], a[4], r[4], g[4], b[4], shader[4];
  for (int32_t k = 0; k < 4; ++k) {
    material[k] = look.material, a[k] = look.alpha, r[k] = 10, g[k] = 20, b[k] = 30, shader[k] = look.shader;
  }
  qx_scn3d_insertobj3dface(scene, object, look.channels, material, a, r, g, b, shader, 0);
}

// The engine settings the mesh tools read while it lives:
// "importer_optimizationlevel" (absent for a negative level) and the welding
// size "importer_weldingsize" in 256ths (1.0 unless given).
struct qx_test_scn3dsettings {
  qx_tfield* saved = qx_sys_getfield();
  qx_tfield* field = qx_field_new();
  explicit qx_test_scn3dsettings(int32_t level, float weld = 1.0f) {
    if (level >= 0) qx_field_insertkey(field, "importer_optimizationlevel", std::to_string(level).c_str(), "");
    qx_field_insertkey(field, "importer_weldingsize", std::to_string(static_cast<int32_t>(weld * 256.0f)).c_str(), "");
    qx_sys_setfield(field);
    qx_eng3d_getweldingsize();
  }
  ~qx_test_scn3dsettings() {
    qx_sys_setfield(saved);
    qx_field_free(field);
    qx_eng3d_getweldingsize();
  }
};

// "" when the hierarchy keeps its invariants: every root has parent -1 and
// is listed once; every other object is listed once in its parent's child
// list and not among the roots; every child entry names an object whose
// parent is the list's owner; no object is its own ancestor.
inline std::string qx_test_scn3dhierarchy(qx_tscn3d* scene) {
  const int32_t n = qx_scn3d_getnbobj3d(scene);
  auto listed = [](int32_t count, const int32_t* list, int32_t value) {
    int32_t times = 0;
    for (int32_t k = 0; k < count; ++k) times += list[k] == value;
    return times;
  };
  for (int32_t k = 0; k < scene->rootcount; ++k) {
    const int32_t r = scene->roots[k];
    if (r < 0 || r >= n || scene->objects[r]->parent != -1) return "root entry " + std::to_string(r) + " is no root";
  }
  for (int32_t i = 0; i < n; ++i) {
    const qx_tobj3d* o = scene->objects[i];
    const std::string at = "object " + std::to_string(i);
    if (o->parent == -1) {
      if (listed(scene->rootcount, scene->roots, i) != 1) return at + " is not listed once among the roots";
    } else {
      if (o->parent < 0 || o->parent >= n) return at + " has parent " + std::to_string(o->parent);
      const qx_tobj3d* p = scene->objects[o->parent];
      if (listed(p->childcount, p->children, i) != 1) return at + " is not listed once by its parent";
      if (listed(scene->rootcount, scene->roots, i) != 0) return at + " is a child among the roots";
    }
    for (int32_t c = 0; c < o->childcount; ++c) {
      const int32_t child = o->children[c];
      if (child < 0 || child >= n || scene->objects[child]->parent != i)
        return at + " lists child " + std::to_string(child) + " of another parent";
    }
    int32_t up = o->parent;
    for (int32_t steps = 0; up != -1; ++steps) {
      if (up == i || steps > n) return at + " is its own ancestor";
      up = scene->objects[up]->parent;
    }
  }
  return "";
}

// The scene as OBJ text: points in scene space, normals when an object has
// them, faces by 1-based point numbers over the whole text.
inline std::string qx_test_scn3dobj(qx_tscn3d* scene) {
  std::string text;
  int32_t base = 0;
  char line[160];
  for (int32_t k = 0; k < qx_scn3d_getnbobj3d(scene); ++k) {
    const qx_tobj3d* o = scene->objects[k];
    text += std::string("o ") + o->name + "\n";
    for (int32_t p = 0; p < o->pointcount; ++p) {
      std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", o->points[3 * p] + o->x, o->points[3 * p + 1] + o->y,
                    o->points[3 * p + 2] + o->z);
      text += line;
    }
    for (int32_t p = 0; p < o->normalcount; ++p) {
      std::snprintf(line, sizeof line, "vn %.9g %.9g %.9g\n", o->normals[3 * p], o->normals[3 * p + 1],
                    o->normals[3 * p + 2]);
      text += line;
    }
    for (int32_t f = 0; f < o->facecount; ++f) {
      text += "f";
      for (int32_t c = 0; c < o->faces[f].cornercount; ++c)
        text += " " + std::to_string(base + 1 + o->corners[o->faces[f].first + c].point);
      text += "\n";
    }
    base += o->pointcount;
  }
  return text;
}

// What the Python geometry check says of the scene before and after a tool:
// "ok" or the disagreement.
inline std::string qx_test_scn3dcheck(const std::string& check, const std::string& before, const std::string& after) {
  const std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                             "')\nimport qx_scn3d_geometry\nqx_scn3d_geometry.main()\n";
  bool ok = false;
  std::string out = qx_test_python(script, check + "\n" + before + "---\n" + after, &ok);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
