// qx_scn3d: light baked into the source colours of the corners at build
// time: an omni light shadowed by the scene's own faces, and radiosity,
// which turns every lit triangle into a secondary light pass after pass.
//
// Both are offline tools and run only at optimisation level 2; the shadow
// rays are the scene's move tests, so no collision test may run meanwhile.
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

// True when the segment from the light to p meets a face at least the
// welding size before p: a contact nearer p is the corner's own surface.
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

bool shadowed(qx_tscn3d* scene, const std::vector<int32_t>* among, const float* light, const float* p, float weld) {
  float e[3] = {p[0], p[1], p[2]}, n[3] = {0.0f, 0.0f, 0.0f};
  int32_t object = -1, face = -1;
  const int32_t hit =
      among ? qx_scn3d_testcol3dcylinderdstamong(scene, among->data(), static_cast<int32_t>(among->size()), 0,
                                                 light[0], light[1], light[2], 0.0f, &e[0], &e[1], &e[2], &object,
                                                 &face, &n[0], &n[1], &n[2])
            : qx_scn3d_testcol3dcylinderdst(scene, 0, light[0], light[1], light[2], 0.0f, &e[0], &e[1], &e[2],
                                            &object, &face, &n[0], &n[1], &n[2]);
  if (!hit) return false;
  return qx_driver_sqrt(length2(e[0] - p[0], e[1] - p[1], e[2] - p[2])) >= weld;
}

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
  const float weld = qx_eng3d_state.weldingsize;
  std::vector<int32_t> list;
  const std::vector<int32_t>* among = reachable(scene, light, radius, &list);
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
      if (shadowed(scene, among, light, p, weld)) continue;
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
