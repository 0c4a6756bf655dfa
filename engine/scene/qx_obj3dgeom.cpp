// qx_obj3dgeom: whole-object edits: bounding volumes, pivot moves, scaling,
// snapping, per-point normals and the smoothing of baked colours (the weld
// is qx_obj3dweld.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qx_array.h"
#include "qx_driver.h"
#include "qx_mem.h"
#include "qx_obj3d.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_obj3d);

float dist2(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// The box over the source and morph points (object space); false without points.
bool pointbox(const qx_tobj3d* o, float* lo, float* hi) {
  if (o->pointcount <= 0) return false;
  for (int32_t k = 0; k < 3; ++k) lo[k] = hi[k] = o->points[k];
  auto widen = [&](const float* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      for (int32_t k = 0; k < 3; ++k) {
        const float v = p[3 * i + k];
        if (v < lo[k]) lo[k] = v;
        if (v > hi[k]) hi[k] = v;
      }
  };
  widen(o->points, o->pointcount);
  widen(o->morphpoints, o->morphpointcount);
  return true;
}

void addall(float* p, int32_t n, const float* d) {
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = 0; k < 3; ++k) p[3 * i + k] += d[k];
}

// A corner's scene-space point; false when its index lies outside the points.
bool cornerpos(const qx_tobj3d* o, const qx_tobj3dcorner& c, float* out) {
  if (c.point < 0 || c.point >= o->pointcount) return false;
  out[0] = o->x + o->points[3 * c.point], out[1] = o->y + o->points[3 * c.point + 1];
  out[2] = o->z + o->points[3 * c.point + 2];
  return true;
}

}  // namespace

float qx_obj3d_weldlimit() {
  const float w = qx_eng3d_state.weldingsize;
  return w * w;
}

namespace {

// The fan triangles of face f that meet at its corner c, added to sum (each
// unit normal once) and counted: the corner's share of its point's normal.
void fanadd(const qx_tobj3d* o, const float* points, const qx_tobj3dface& f, int32_t c, float* sum, float* count) {
  auto at = [&](int32_t k) -> const float* {
    const int32_t p = o->corners[f.first + k].point;
    return p >= 0 && p < o->pointcount ? &points[3 * p] : nullptr;
  };
  auto triangle = [&](int32_t j) {
    const float *a = at(0), *b = at(j - 1), *d = at(j);
    if (!a || !b || !d) return;
    float n[3];
    qx_eng3d_getcrossproduct(a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2], &n[0], &n[1], &n[2]);
    float len = qx_driver_sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0f) len = 1.0f;
    for (int32_t k = 0; k < 3; ++k) sum[k] += n[k] / len;
    *count += 1.0f;
  };
  const int32_t n = f.cornercount;
  if (c == 0) {
    for (int32_t j = 2; j < n; ++j) triangle(j);
  } else if (c == n - 1) {
    if (n >= 3) triangle(n - 1);
  } else {
    if (c >= 2) triangle(c);
    if (c + 1 < n) triangle(c + 1);
  }
}

// The mean of the summed normals, scaled to length 1; (0, zeroy, 0) when
// they cancel out or there were none.
void fanfinish(float* sum, float count, float zeroy, float* out) {
  if (count == 0.0f) count = 1.0f;
  for (int32_t k = 0; k < 3; ++k) sum[k] /= count;
  const float len = qx_driver_sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  if (len == 0.0f) {
    out[0] = 0.0f, out[1] = zeroy, out[2] = 0.0f;
    return;
  }
  for (int32_t k = 0; k < 3; ++k) out[k] = sum[k] / len;
}

}  // namespace

void qx_obj3d_fannormal(const qx_tobj3d* o, const float* points, int32_t point, int32_t onlyface, float zeroy,
                        float* out) {
  float sum[3] = {}, count = 0.0f;
  const int32_t from = onlyface >= 0 ? onlyface : 0;
  const int32_t to = onlyface >= 0 ? onlyface + 1 : o->facecount;
  for (int32_t fi = from; fi < to && fi < o->facecount; ++fi) {
    const qx_tobj3dface& f = o->faces[fi];
    if (!qx_obj3d_faceok(o, f)) continue;
    for (int32_t c = 0; c < f.cornercount; ++c)
      if (o->corners[f.first + c].point == point) fanadd(o, points, f, c, sum, &count);
  }
  fanfinish(sum, count, zeroy, out);
}

void qx_obj3d_calculatesphere(qx_tobj3d* object) {
  float lo[3], hi[3];
  if (!object || !pointbox(object, lo, hi)) return;
  float c[3];
  for (int32_t k = 0; k < 3; ++k) c[k] = (lo[k] + hi[k]) / 2.0f;
  float r = 0.0f;
  auto reach = [&](const float* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      const float d = qx_driver_fastsqrt(dist2(&p[3 * i], c));
      if (d > r) r = d;
    }
  };
  reach(object->points, object->pointcount);
  reach(object->morphpoints, object->morphpointcount);
  std::memcpy(object->centre, c, sizeof c);
  object->radius = r;
}

void qx_obj3d_calculatebox(qx_tobj3d* object, float* minx, float* maxx, float* miny, float* maxy, float* minz,
                           float* maxz) {
  float lo[3] = {}, hi[3] = {};
  if (object && pointbox(object, lo, hi)) {
    const float p[3] = {object->x, object->y, object->z};
    for (int32_t k = 0; k < 3; ++k) lo[k] += p[k], hi[k] += p[k];
  }
  qx_obj3d_putbox(lo, hi, minx, maxx, miny, maxy, minz, maxz);
}

void qx_obj3d_changepivot(qx_tobj3d* object, float x, float y, float z) {
  if (!object || object->pointcount <= 0) return;
  qx_obj3d_dropoctree(object);
  const float d[3] = {object->x - x, object->y - y, object->z - z};
  addall(object->points, object->pointcount, d);
  addall(object->morphpoints, object->morphpointcount, d);
  addall(object->centre, 1, d);
  object->x = x, object->y = y, object->z = z;
}

void qx_obj3d_centerpivot(qx_tobj3d* object) {
  float lo[3], hi[3];
  if (!object || !pointbox(object, lo, hi)) return;
  qx_obj3d_changepivot(object, object->x + (lo[0] + hi[0]) / 2.0f, object->y + (lo[1] + hi[1]) / 2.0f,
                       object->z + (lo[2] + hi[2]) / 2.0f);
}

void qx_obj3d_centerpivoty(qx_tobj3d* object) {
  float lo[3], hi[3];
  if (!object || !pointbox(object, lo, hi)) return;
  qx_obj3d_changepivot(object, object->x + (lo[0] + hi[0]) / 2.0f, object->y + hi[1],
                       object->z + (lo[2] + hi[2]) / 2.0f);
}

void qx_obj3d_scale(qx_tobj3d* object, float factor) {
  if (!object || object->pointcount <= 0) return;
  qx_obj3d_dropoctree(object);
  object->x *= factor, object->y *= factor, object->z *= factor;
  for (float& v : object->centre) v *= factor;
  object->radius *= factor;
  for (int32_t i = 0; i < 3 * object->pointcount; ++i) object->points[i] *= factor;
  // A borrowed track is its owner's, scaled with the owner.
  for (int32_t i = 0; !object->borrowed && i < object->keycount; ++i) {
    qx_tquatern& k = object->keys[i];
    k.px *= factor, k.py *= factor, k.pz *= factor;
  }
  for (int32_t i = 0; i < 3 * object->morphpointcount; ++i) object->morphpoints[i] *= factor;
}

void qx_obj3d_snapobj3d(qx_tobj3d* target, qx_tobj3d* moved) {
  if (!target || !moved || target == moved) return;
  qx_obj3d_dropoctree(target);
  qx_obj3d_dropoctree(moved);
  const float limit = qx_obj3d_weldlimit();
  const float a[3] = {target->x, target->y, target->z}, b[3] = {moved->x, moved->y, moved->z};
  for (int32_t i = 0; i < target->pointcount; ++i) {
    float p[3];
    for (int32_t k = 0; k < 3; ++k) p[k] = a[k] + target->points[3 * i + k];
    for (int32_t j = 0; j < moved->pointcount; ++j) {
      float* q = &moved->points[3 * j];
      const float w[3] = {b[0] + q[0], b[1] + q[1], b[2] + q[2]};
      if (dist2(p, w) < limit)
        for (int32_t k = 0; k < 3; ++k) q[k] = p[k] - b[k];
    }
  }
}

void qx_obj3d_rebuildnormal(qx_tobj3d* object) {
  if (!object || object->pointcount <= 0) return;
  qx_tobj3d* o = object;
  qx_array_free(&o->normalcount, qx_obj3d_cells(&o->normals), kSource, __LINE__);
  qx_array_create(&o->normalcount, qx_obj3d_cells(&o->normals), 12, o->pointcount, kSource, __LINE__);
  qx_array_free(&o->morphnormalcount, qx_obj3d_cells(&o->morphnormals), kSource, __LINE__);
  const int32_t targets = o->morphpointcount / o->pointcount;
  if (targets > 0)
    qx_array_create(&o->morphnormalcount, qx_obj3d_cells(&o->morphnormals), 12, targets * o->normalcount, kSource,
                    __LINE__);
  // The corners at each point, in face order then corner order: the order
  // in which a walk over every face for one point (qx_obj3d_fannormal)
  // meets them, so that the sums come out the same, without that walk per
  // point.
  std::vector<int32_t> start(static_cast<size_t>(o->pointcount) + 1, 0);
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    if (!qx_obj3d_faceok(o, face)) continue;
    for (int32_t c = 0; c < face.cornercount; ++c) {
      const int32_t p = o->corners[face.first + c].point;
      if (p >= 0 && p < o->pointcount) ++start[static_cast<size_t>(p) + 1];
    }
  }
  for (size_t p = 0; p < static_cast<size_t>(o->pointcount); ++p) start[p + 1] += start[p];
  std::vector<std::pair<int32_t, int32_t>> corners(static_cast<size_t>(start.back()));
  std::vector<int32_t> next(start.begin(), start.end() - 1);
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    if (!qx_obj3d_faceok(o, face)) continue;
    for (int32_t c = 0; c < face.cornercount; ++c) {
      const int32_t p = o->corners[face.first + c].point;
      if (p >= 0 && p < o->pointcount) corners[static_cast<size_t>(next[static_cast<size_t>(p)]++)] = {f, c};
    }
  }
  auto normal = [&](const float* points, int32_t p, float zeroy, float* out) {
    float sum[3] = {}, count = 0.0f;
    for (int32_t k = start[static_cast<size_t>(p)]; k < start[static_cast<size_t>(p) + 1]; ++k)
      fanadd(o, points, o->faces[corners[static_cast<size_t>(k)].first], corners[static_cast<size_t>(k)].second, sum,
             &count);
    fanfinish(sum, count, zeroy, out);
  };
  for (int32_t p = 0; p < o->normalcount; ++p) normal(o->points, p, -0.9999f, &o->normals[3 * p]);
  if (o->morphnormalcount != targets * o->pointcount) return;
  for (int32_t t = 0; t < targets; ++t) {
    const float* points = &o->morphpoints[3 * t * o->pointcount];
    for (int32_t p = 0; p < o->pointcount; ++p)
      normal(points, p, 0.9999f, &o->morphnormals[3 * (t * o->pointcount + p)]);
  }
}

void qx_obj3d_freenormal(qx_tobj3d* object) {
  if (!object || object->normalcount == 0) return;
  qx_mem_dealloc(object->tnormals, kSource, __LINE__);
  object->tnormals = nullptr;
  qx_array_free(&object->morphnormalcount, qx_obj3d_cells(&object->morphnormals), kSource, __LINE__);
  qx_array_free(&object->normalcount, qx_obj3d_cells(&object->normals), kSource, __LINE__);
}

namespace {

// Every corner of a scene by place: cells as wide as the welding distance,
// so that corners nearer each other than it lie in neighbouring cells.
// Cell numbers are kept within 21 bits a side; far cells that share a key
// only add corners the exact test below turns away.
struct cornergrid {
  struct entry {
    int32_t object, corner;
    float p[3];
  };
  double cell = 0.0;
  std::unordered_map<uint64_t, std::vector<entry>> cells;

  static int64_t index(double v, double cell) {
    const double c = std::floor(v / cell);
    return c < -1e12 ? -1000000000000 : c > 1e12 ? 1000000000000 : static_cast<int64_t>(c);
  }
  static uint64_t key(int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x) & 0x1FFFFF) << 42 | (static_cast<uint64_t>(y) & 0x1FFFFF) << 21 |
           (static_cast<uint64_t>(z) & 0x1FFFFF);
  }
  cornergrid(const qx_tscn3d* scene, float limit) {
    // A limit that is no positive number finds no corner at all.
    if (!(limit > 0.0f) || !std::isfinite(limit)) return;
    cell = std::sqrt(static_cast<double>(limit)) * 1.001;
    for (int32_t oi = 0; oi < scene->objectcount; ++oi) {
      const qx_tobj3d* o = scene->objects[oi];
      for (int32_t e = 0; e < o->cornercount; ++e) {
        entry n{oi, e, {0, 0, 0}};
        // Corners with no point, or a point that is no number, are never
        // near anything.
        if (!cornerpos(o, o->corners[e], n.p) || !std::isfinite(n.p[0]) || !std::isfinite(n.p[1]) ||
            !std::isfinite(n.p[2]))
          continue;
        cells[key(index(n.p[0], cell), index(n.p[1], cell), index(n.p[2], cell))].push_back(n);
      }
    }
  }
  // The corners in the 27 cells around p, in scene order (object, corner).
  void around(const float* p, std::vector<entry>* out) const {
    out->clear();
    if (cell == 0.0 || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
    const int64_t x = index(p[0], cell), y = index(p[1], cell), z = index(p[2], cell);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const auto it = cells.find(key(x + dx, y + dy, z + dz));
          if (it != cells.end()) out->insert(out->end(), it->second.begin(), it->second.end());
        }
    std::sort(out->begin(), out->end(), [](const entry& a, const entry& b) {
      return a.object != b.object ? a.object < b.object : a.corner < b.corner;
    });
    out->erase(std::unique(out->begin(), out->end(),
                           [](const entry& a, const entry& b) { return a.object == b.object && a.corner == b.corner; }),
               out->end());
  }
};

// Each corner of the object takes the colours of the first coinciding
// corner before it in the scene (objects in order, then corners), else the
// average of its own and those of every coinciding corner after it. Only
// corners of objects whose spheres come near this one count.
void smoothone(qx_tscn3d* scene, qx_tobj3d* object, const cornergrid& grid) {
  if (!scene || !object || !(object->flags & QX_OBJ3D_LIGHTING)) return;
  int32_t k = -1;
  for (int32_t i = 0; i < scene->objectcount; ++i)
    if (scene->objects[i] == object) k = i;
  if (k < 0) return;
  const float limit = qx_obj3d_weldlimit();
  auto sphere = [](const qx_tobj3d* o, float* c) {
    c[0] = o->x + o->centre[0], c[1] = o->y + o->centre[1], c[2] = o->z + o->centre[2];
  };
  float ck[3];
  sphere(object, ck);
  std::vector<int8_t> near(static_cast<size_t>(scene->objectcount), -1);  // -1 not yet asked
  std::vector<cornergrid::entry> found;
  for (int32_t c = 0; c < object->cornercount; ++c) {
    qx_tobj3dcorner& cc = object->corners[c];
    float pc[3];
    if (!cornerpos(object, cc, pc)) continue;
    int32_t sum[3] = {cc.sr, cc.sg, cc.sb}, count = 1;
    const qx_tobj3dcorner* earlier = nullptr;
    grid.around(pc, &found);
    for (const cornergrid::entry& n : found) {
      const qx_tobj3d* o = scene->objects[n.object];
      int8_t& close = near[static_cast<size_t>(n.object)];
      if (close < 0) {
        float co[3];
        sphere(o, co);
        const float reach = o->radius + object->radius;
        close = dist2(ck, co) < reach * reach ? 1 : 0;
      }
      if (!close || (o == object && n.corner == c) || !(dist2(pc, n.p) < limit)) continue;
      if (n.object < k || (o == object && n.corner < c)) {
        earlier = &o->corners[n.corner];
        break;
      }
      sum[0] += o->corners[n.corner].sr, sum[1] += o->corners[n.corner].sg, sum[2] += o->corners[n.corner].sb;
      ++count;
    }
    if (earlier) {
      cc.sa = earlier->sa, cc.sr = earlier->sr, cc.sg = earlier->sg, cc.sb = earlier->sb;
    } else {
      cc.sr = static_cast<uint8_t>(sum[0] / count);
      cc.sg = static_cast<uint8_t>(sum[1] / count);
      cc.sb = static_cast<uint8_t>(sum[2] / count);
    }
  }
}

}  // namespace

void qx_obj3d_smoothlight(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object || !(object->flags & QX_OBJ3D_LIGHTING)) return;
  smoothone(scene, object, cornergrid(scene, qx_obj3d_weldlimit()));
}

void qx_obj3d_smoothlights(qx_tscn3d* scene, void (*step)(int32_t object, void* user), void* user) {
  if (!scene) return;
  const cornergrid grid(scene, qx_obj3d_weldlimit());
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    if (step) step(k, user);
    smoothone(scene, scene->objects[k], grid);
  }
}
