// qx_scn3d: light baked into the source colours of the corners at build
// time: an omni light shadowed by the scene's own faces, and radiosity,
// which turns every lit triangle into a secondary light pass after pass.
//
// Both are offline tools and run only at optimisation level 2; the shadow
// rays are the scene's move tests, so no collision test may run meanwhile.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_winbox.h"

namespace {

int32_t clampbyte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

float length2(float x, float y, float z) { return x * x + y * y + z * z; }

// v divided by its exact length; v itself when that is 0.
void normalise(float* v) {
  const float l = qx_driver_sqrt(length2(v[0], v[1], v[2]));
  if (l != 0.0f) v[0] /= l, v[1] /= l, v[2] /= l;
}

const float* transformedpoint(const qx_tobj3d* o, int32_t point) {
  return o->transformed && point >= 0 && point < o->pointcount ? o->transformed + 3 * point : nullptr;
}

// The first face, in face order, whose corner run holds each corner; -1
// for corners no face holds.
std::vector<int32_t> firstfaces(const qx_tobj3d* o) {
  std::vector<int32_t> face(static_cast<size_t>(o->cornercount), -1);
  for (int32_t f = o->facecount - 1; f >= 0; --f) {
    if (!qx_obj3d_faceok(o, o->faces[f])) continue;
    for (int32_t k = 0; k < o->faces[f].cornercount; ++k) face[static_cast<size_t>(o->faces[f].first + k)] = f;
  }
  return face;
}

// The unit normal (Q1 - Q0) x (Q2 - Q1) of the face's first three
// transformed corner points; zero when it has fewer or they make none.
void facenormal(const qx_tobj3d* o, const qx_tobj3dface& f, float* n) {
  n[0] = n[1] = n[2] = 0.0f;
  if (f.cornercount < 3) return;
  const float* q0 = transformedpoint(o, o->corners[f.first].point);
  const float* q1 = transformedpoint(o, o->corners[f.first + 1].point);
  const float* q2 = transformedpoint(o, o->corners[f.first + 2].point);
  if (!q0 || !q1 || !q2) return;
  qx_eng3d_getcrossproduct(q0[0], q0[1], q0[2], q1[0], q1[1], q1[2], q2[0], q2[1], q2[2], &n[0], &n[1], &n[2]);
  normalise(n);
}

// The faces of one object as the last transform placed them, in a tree of
// boxes: the faces a segment may meet. Each face's box is widened by a
// margin far beyond the rounding of the move test, so that no face the
// test could find is left out.
struct facetree {
  struct node {
    float lo[3], hi[3];
    int32_t first, count;  // a leaf's faces: order[first .. first + count)
    int32_t left, right;   // an inner node's children (count 0)
  };
  std::vector<node> nodes;
  std::vector<int32_t> order;
  std::vector<float> box;  // per face: low x, y, z, then high x, y, z
  bool built = false;

  void build(const qx_tobj3d* o, float margin) {
    built = true;
    box.assign(static_cast<size_t>(o->facecount) * 6, 0.0f);
    for (int32_t f = 0; f < o->facecount; ++f) {
      const qx_tobj3dface& face = o->faces[f];
      if (face.first < 0 || face.cornercount < 3 || face.first + face.cornercount > o->cornercount) continue;
      float* b = &box[static_cast<size_t>(f) * 6];
      bool ok = true;
      for (int32_t k = 0; k < face.cornercount && ok; ++k) {
        const float* q = transformedpoint(o, o->corners[face.first + k].point);
        ok = q != nullptr;
        for (int32_t a = 0; ok && a < 3; ++a) {
          b[a] = k == 0 || q[a] < b[a] ? q[a] : b[a];
          b[a + 3] = k == 0 || q[a] > b[a + 3] ? q[a] : b[a + 3];
        }
      }
      // The test reads no face with a point outside the object, and meets
      // none whose points are not all numbers.
      for (int32_t a = 0; ok && a < 3; ++a) ok = std::isfinite(b[a]) && std::isfinite(b[a + 3]);
      if (!ok) continue;
      for (int32_t a = 0; a < 3; ++a) b[a] -= margin, b[a + 3] += margin;
      order.push_back(f);
    }
    if (!order.empty()) split(0, static_cast<int32_t>(order.size()));
  }

  // The node over order[first .. first + count): halves at the median of
  // the faces' centres along the longest side, down to a few faces.
  int32_t split(int32_t first, int32_t count) {
    node n{{0, 0, 0}, {0, 0, 0}, first, count, -1, -1};
    for (int32_t i = 0; i < count; ++i) {
      const float* b = &box[static_cast<size_t>(order[static_cast<size_t>(first + i)]) * 6];
      for (int32_t a = 0; a < 3; ++a) {
        n.lo[a] = i == 0 || b[a] < n.lo[a] ? b[a] : n.lo[a];
        n.hi[a] = i == 0 || b[a + 3] > n.hi[a] ? b[a + 3] : n.hi[a];
      }
    }
    const int32_t at = static_cast<int32_t>(nodes.size());
    nodes.push_back(n);
    constexpr int32_t kleaf = 4;
    if (count <= kleaf) return at;
    int32_t axis = 0;
    for (int32_t a = 1; a < 3; ++a)
      if (n.hi[a] - n.lo[a] > n.hi[axis] - n.lo[axis]) axis = a;
    const auto centre = [&](int32_t f) {
      const float* b = &box[static_cast<size_t>(f) * 6];
      return b[axis] + b[axis + 3];
    };
    const int32_t half = count / 2;
    const auto begin = order.begin() + first;
    std::nth_element(begin, begin + half, begin + count, [&](int32_t a, int32_t b) { return centre(a) < centre(b); });
    const int32_t left = split(first, half), right = split(first + half, count - half);
    node& made = nodes[static_cast<size_t>(at)];
    made.count = 0, made.left = left, made.right = right;
    return at;
  }

  // Whether the segment from s to e passes through the box.
  static bool crosses(const double* s, const double* e, const float* lo, const float* hi) {
    double t0 = 0.0, t1 = 1.0;
    for (int32_t a = 0; a < 3; ++a) {
      const double d = e[a] - s[a];
      if (d == 0.0) {
        if (s[a] < lo[a] || s[a] > hi[a]) return false;
        continue;
      }
      double u = (lo[a] - s[a]) / d, v = (hi[a] - s[a]) / d;
      if (u > v) std::swap(u, v);
      t0 = u > t0 ? u : t0;
      t1 = v < t1 ? v : t1;
      if (!(t0 <= t1)) return false;
    }
    return true;
  }

  // The faces whose boxes the segment passes through, ascending.
  void query(const double* s, const double* e, std::vector<int32_t>* out) const {
    out->clear();
    if (nodes.empty()) return;
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
      const node& n = nodes[static_cast<size_t>(stack.back())];
      stack.pop_back();
      if (!crosses(s, e, n.lo, n.hi)) continue;
      if (n.left >= 0) {
        stack.push_back(n.left);
        stack.push_back(n.right);
        continue;
      }
      for (int32_t i = 0; i < n.count; ++i) {
        const int32_t f = order[static_cast<size_t>(n.first + i)];
        const float* b = &box[static_cast<size_t>(f) * 6];
        if (crosses(s, e, b, b + 3)) out->push_back(f);
      }
    }
    std::sort(out->begin(), out->end());
  }
};

// The objects a shadow ray of the light could meet: every ray runs from the
// light to a corner nearer than the radius, so an object whose sphere lies
// farther than the radius from the light is never close to one (the move
// test's own closeness uses the fast square root, at most a few per cent
// off; the margin covers that and the rounding of far coordinates). Null
// when every object may be met: a plug-in's square root, or a radius that is
// not finite.
std::vector<int32_t>* reachable(qx_tscn3d* scene, const float* light, float radius, std::vector<int32_t>* list) {
  if (qx_scn3dwork_fastsqrthooked() || !std::isfinite(radius)) return nullptr;
  list->clear();
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    const qx_tobj3d* o = scene->objects[k];
    const double c[3] = {static_cast<double>(o->posdst[0]) + o->tcentre[0],
                         static_cast<double>(o->posdst[1]) + o->tcentre[1],
                         static_cast<double>(o->posdst[2]) + o->tcentre[2]};
    double d2 = 0, size = 0;
    for (int32_t a = 0; a < 3; ++a) {
      d2 += (c[a] - light[a]) * (c[a] - light[a]);
      size += std::fabs(c[a]) + std::fabs(static_cast<double>(light[a]));
    }
    const double reach = static_cast<double>(radius) + o->radius;
    const double margin = 0.1 * std::fabs(reach) + 1e-4 * size + 1e-3;
    // Not far (a distance that is not a number included).
    if (!(std::sqrt(d2) > reach + margin)) list->push_back(k);
  }
  return list;
}

// The shadow rays of one omni light: the move test from the light to each
// corner, over only the faces each object may put in the way. The move
// test visits the objects near the segment in order and their faces in
// order, shortening the segment at each contact; leaving out faces no
// contact can come from changes nothing of what it finds.
struct shadowrays {
  qx_tscn3d* scene;
  float light[3];
  float weld;
  float margin;
  double from[3], to[3];
  std::vector<facetree> trees;
  std::vector<int32_t> found;
  std::vector<int32_t> near;                 // the objects a ray may meet
  const std::vector<int32_t>* among = nullptr;  // null: every object

  shadowrays(qx_tscn3d* s, const float* l, float w, float radius) : scene(s), light{l[0], l[1], l[2]}, weld(w) {
    among = reachable(s, l, radius, &near);
    // Rounding grows with the size of the coordinates.
    float largest = 0.0f;
    for (int32_t a = 0; a < 3; ++a) largest = std::max(largest, std::fabs(l[a]));
    for (int32_t k = 0; k < s->objectcount; ++k) {
      const qx_tobj3d* o = s->objects[k];
      for (int32_t i = 0; o->transformed && i < 3 * o->pointcount; ++i)
        if (std::isfinite(o->transformed[i])) largest = std::max(largest, std::fabs(o->transformed[i]));
    }
    margin = 1.0f + largest * 1e-4f;
    trees.resize(static_cast<size_t>(s->objectcount));
    for (int32_t a = 0; a < 3; ++a) from[a] = light[a];
  }

  static int32_t faces(int32_t object, const int32_t** out, void* user) {
    auto* r = static_cast<shadowrays*>(user);
    if (object < 0 || object >= static_cast<int32_t>(r->trees.size())) return 0;
    facetree& t = r->trees[static_cast<size_t>(object)];
    if (!t.built) t.build(r->scene->objects[object], r->margin);
    t.query(r->from, r->to, &r->found);
    *out = r->found.data();
    return static_cast<int32_t>(r->found.size());
  }

  // True when the segment from the light to p meets a face at least the
  // welding size before p: a contact nearer p is the corner's own surface.
  bool shadowed(const float* p) {
    float e[3] = {p[0], p[1], p[2]}, n[3] = {0.0f, 0.0f, 0.0f};
    int32_t object = -1, face = -1;
    for (int32_t a = 0; a < 3; ++a) to[a] = p[a];
    const int32_t hit =
        among ? qx_scn3d_testcol3dcylinderdstamong(scene, among->data(), static_cast<int32_t>(among->size()), 0,
                                                   light[0], light[1], light[2], 0.0f, &e[0], &e[1], &e[2], &object,
                                                   &face, &n[0], &n[1], &n[2], faces, this)
              : qx_scn3d_testcol3dcylinderdstfaces(scene, 0, light[0], light[1], light[2], 0.0f, &e[0], &e[1], &e[2],
                                                   &object, &face, &n[0], &n[1], &n[2], faces, this);
    if (!hit) return false;
    return qx_driver_sqrt(length2(e[0] - p[0], e[1] - p[1], e[2] - p[2])) >= weld;
  }
};

// A channel value of a radiosity light: the three corners' sum times the
// pass intensity over 3, truncated, then scaled by the texture's channel.
// Kept far inside the int range (the light clamps it to 0..255 anyway).
int32_t radiositychannel(int32_t sum, float intensity, int32_t texture) {
  float v = static_cast<float>(sum) * intensity / 3.0f;
  if (!(v == v)) v = 0.0f;
  if (v > 16777216.0f) v = 16777216.0f;
  if (v < -16777216.0f) v = -16777216.0f;
  return static_cast<int32_t>(static_cast<int64_t>(v) * texture / 256);
}

}  // namespace

void qx_scn3d_addomniraytrace(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                              float radius) {
  if (!scene) return;
  if (qx_scn3dwork_optimizationlevel() != 2) {
    qx_scn3d_addomni(scene, red, green, blue, x, y, z, radius);
    return;
  }
  const float colour[3] = {static_cast<float>(clampbyte(red)), static_cast<float>(clampbyte(green)),
                           static_cast<float>(clampbyte(blue))};
  if (radius < 0.1f) return;
  static const char kText[] = "Adding raytraced omni...";
  qx_winbox_printconsol(kText);
  qx_scn3dprogress bar(kText, 2);
  const float light[3] = {x, y, z};
  shadowrays rays(scene, light, qx_eng3d_state.weldingsize, radius);
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    bar.share(k, scene->objectcount, 256);
    qx_tobj3d* o = scene->objects[k];
    const float c[3] = {o->posdst[0] + o->tcentre[0], o->posdst[1] + o->tcentre[1], o->posdst[2] + o->tcentre[2]};
    if (!(qx_driver_sqrt(length2(c[0] - x, c[1] - y, c[2] - z)) <= radius + o->radius)) continue;
    const bool simple = (o->flags & QX_OBJ3D_SIMPLELIGHT) != 0;
    const std::vector<int32_t> faces = simple ? std::vector<int32_t>() : firstfaces(o);
    for (int32_t n = 0; n < o->cornercount; ++n) {
      qx_tobj3dcorner& corner = o->corners[n];
      const float* p = transformedpoint(o, corner.point);
      if (!p) continue;
      const float dist = qx_driver_sqrt(length2(p[0] - x, p[1] - y, p[2] - z));
      if (!(dist < radius)) continue;
      if (rays.shadowed(p)) continue;
      float value[3];
      for (int32_t a = 0; a < 3; ++a) value[a] = colour[a] - dist * colour[a] / radius;
      float shade = 0.5f;
      if (!simple) {
        // A corner of no face has no surface to face the light with.
        const int32_t f = faces[static_cast<size_t>(n)];
        float nv[3] = {0.0f, 0.0f, 0.0f}, v[3] = {x - p[0], y - p[1], z - p[2]};
        if (f >= 0) facenormal(o, o->faces[f], nv);
        normalise(v);
        const float facing = nv[0] * v[0] + nv[1] * v[1] + nv[2] * v[2];
        shade = facing > 0.0f ? facing : 0.0f;
      }
      uint8_t* channel[3] = {&corner.sr, &corner.sg, &corner.sb};
      for (int32_t a = 0; a < 3; ++a) {
        const int32_t sum = *channel[a] + static_cast<int32_t>(value[a] * shade);
        *channel[a] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
      }
    }
  }
}

void qx_scn3d_addradiosity(qx_tscn3d* scene, int32_t passes, float factor, float intensity, int32_t raytrace) {
  if (!scene || qx_scn3dwork_optimizationlevel() != 2) return;
  static const char kText[] = "Rendering radiosity...";
  qx_winbox_printconsol(kText);
  qx_scn3d_setcameracount(scene, 0);
  qx_scn3d_setquaterncount(scene, 0);
  qx_scn3d_setmorphcount(scene, 0);
  qx_scn3d_setcamera(scene, 0.0f, 0.0f, 0.0f, 0, 0, 0);
  qx_scn3d_transform3d(scene);
  qx_scn3dprogress bar(kText, 2);
  // Each face's texture colour, read once per call at the face's first
  // lit triangle (it cannot change while the light is baked): -1 unread.
  std::vector<std::vector<int32_t>> texture(static_cast<size_t>(scene->objectcount));
  const int64_t objects = scene->objectcount;
  const int64_t steps = static_cast<int64_t>(passes > 0 ? passes : 0) * objects;
  float level = intensity;
  for (int32_t pass = 0; pass < passes; ++pass, level *= 0.5f) {
    // Once even three white corners truncate to 0, no later pass can add a
    // light either: they are skipped, which changes nothing.
    if (!(std::fabs(255.0f * level) >= 1.0f)) break;
    for (int32_t k = 0; k < scene->objectcount; ++k) {
      bar.share(pass * objects + k, steps, 256);
      qx_tobj3d* o = scene->objects[k];
      if ((o->flags & QX_OBJ3D_HIDDEN) || !o->points) continue;
      std::vector<int32_t>& cache = texture[static_cast<size_t>(k)];
      if (cache.empty()) cache.assign(static_cast<size_t>(o->facecount) * 3, -1);
      for (int32_t fi = 0; fi < o->facecount; ++fi) {
        const qx_tobj3dface& f = o->faces[fi];
        if ((f.flags & 0x2) || !qx_obj3d_faceok(o, f)) continue;
        for (int32_t t = 0; t + 2 < f.cornercount; ++t) {
          const qx_tobj3dcorner* corner[3] = {&o->corners[f.first], &o->corners[f.first + t + 1],
                                              &o->corners[f.first + t + 2]};
          const float* p[3];
          bool ok = true;
          for (int32_t a = 0; a < 3; ++a) {
            const int32_t point = corner[a]->point;
            ok = ok && point >= 0 && point < o->pointcount;
            p[a] = ok ? o->points + 3 * point : nullptr;
          }
          if (!ok) continue;
          float n[3];
          qx_eng3d_getcrossproduct(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2],
                                   &n[0], &n[1], &n[2]);
          const float size = qx_driver_sqrt(qx_driver_fastsqrt(length2(n[0], n[1], n[2])));
          float centre[3];
          const float at[3] = {o->x, o->y, o->z};
          for (int32_t a = 0; a < 3; ++a) centre[a] = at[a] + (p[0][a] + p[1][a] + p[2][a]) / 3.0f;
          int32_t* tex = &cache[static_cast<size_t>(fi) * 3];
          if (tex[0] < 0) qx_obj3d_getfacetexturecolor(scene, o, fi, &tex[0], &tex[1], &tex[2]);
          const int32_t sums[3] = {corner[0]->sr + corner[1]->sr + corner[2]->sr,
                                   corner[0]->sg + corner[1]->sg + corner[2]->sg,
                                   corner[0]->sb + corner[1]->sb + corner[2]->sb};
          int32_t colour[3];
          for (int32_t a = 0; a < 3; ++a) colour[a] = radiositychannel(sums[a], level, tex[a]);
          if (colour[0] == 0 && colour[1] == 0 && colour[2] == 0) continue;
          if (raytrace)
            qx_scn3d_addomniraytrace(scene, colour[0], colour[1], colour[2], centre[0], centre[1], centre[2],
                                     size * factor);
          else
            qx_scn3d_addomni(scene, colour[0], colour[1], colour[2], centre[0], centre[1], centre[2], size * factor);
        }
      }
    }
  }
  qx_scn3d_smoothlight(scene);
}
