// qx_obj3dmap: texture coordinates from the geometry (planar, box and
// sphere mapping) and the sort of faces by material and shader.
#include <cstring>

#include "qx_array.h"
#include "qx_obj3d.h"

namespace {

// The corner's scene-space position; false when it points outside the points.
bool position(const qx_tobj3d* o, int32_t corner, float* p) {
  // On failure p keeps its old contents, so callers zero it first and a bad corner counts as 0, 0,
  // 0 where they carry on.
  if (corner < 0 || corner >= o->cornercount) return false;
  const int32_t i = o->corners[corner].point;
  if (i < 0 || i >= o->pointcount) return false;
  p[0] = o->x + o->points[3 * i], p[1] = o->y + o->points[3 * i + 1], p[2] = o->z + o->points[3 * i + 2];
  return true;
}

bool usable(const qx_tobj3d* o, const qx_tobj3dface& f) {
  return f.cornercount >= 1 && qx_obj3d_faceok(o, f);
}

// The two coordinates a face projects onto along its dominant axis: x wins
// every tie it takes part in, y a tie with z. Faces of fewer than three
// corners project along x.
void projection(const qx_tobj3d* o, const qx_tobj3dface& f, int32_t* ua, int32_t* va) {
  float p[3][3] = {};
  for (int32_t k = 0; k < 3 && k < f.cornercount; ++k) position(o, f.first + k, p[k]);
  float n[3];
  qx_eng3d_getcrossproduct(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2], &n[0],
                           &n[1], &n[2]);
  const float ax = n[0] < 0 ? -n[0] : n[0], ay = n[1] < 0 ? -n[1] : n[1], az = n[2] < 0 ? -n[2] : n[2];
  // The axis with the largest normal component is dropped. A floor in the x-z plane has its normal
  // along y, so ay wins and u, v come from x (0) and z (2).
  if (ax >= ay && ax >= az)
    *ua = 2, *va = 1;
  else if (ay >= az)
    *ua = 0, *va = 2;
  else
    *ua = 0, *va = 1;
}

// A channel outside 0 to 3, such as -1, writes the pair to all four channels instead of being
// refused.
void store(qx_tobj3dcorner& c, int32_t channel, float u, float v) {
  if (channel >= 0 && channel < 4) {
    c.u[channel] = u, c.v[channel] = v;
    return;
  }
  for (int32_t k = 0; k < 4; ++k) c.u[k] = u, c.v[k] = v;
}

int32_t compareface(const void* a, const void* b, void*) {
  const auto* x = static_cast<const qx_tobj3dface*>(a);
  const auto* y = static_cast<const qx_tobj3dface*>(b);
  // Only channels that both faces have are compared, and at most the four that the arrays hold.
  for (int32_t i = 0; i < 4 && i < x->channelcount && i < y->channelcount; ++i)
    if (x->material[i] > y->material[i] || x->shader[i] > y->shader[i]) return 1;
  return 0;
}

}  // namespace

void qx_obj3d_facemap(qx_tobj3d* object, int32_t channel) {
  if (!object) return;
  for (int32_t fi = 0; fi < object->facecount; ++fi) {
    const qx_tobj3dface& f = object->faces[fi];
    if (!usable(object, f)) continue;
    int32_t ua, va;
    projection(object, f, &ua, &va);
    float m[3] = {}, origin[3];
    for (int32_t c = 0; c < f.cornercount; ++c) {
      float p[3] = {};
      position(object, f.first + c, p);
      for (int32_t k = 0; k < 3; ++k) m[k] += p[k];
    }
    for (float& v : m) v /= static_cast<float>(f.cornercount);
    float p0[3] = {};
    position(object, f.first, p0);
    for (int32_t k = 0; k < 3; ++k) {
      // The origin steps back from the first corner by its whole part modulo 256, then adds half a
      // unit. A corner at 300 gives 300 - 44 + 0.5 = 256.5 and maps to 43.5; at -10 the mask
      // yields 246, so the origin is -255.5 and the coordinate 245.5.
      origin[k] = p0[k] - static_cast<float>(qx_ftoi(p0[k]) & 0xFF) + 0.5f;
      m[k] -= origin[k];
    }
    auto adjust = [](float t, float c) {
      // This is the whole part modulo 256, not a fraction. Just past a multiple of 256 and above
      // the centre, a coordinate drops one unit, so 256.5 with centre 128 becomes 255.5; just
      // short of a multiple and below the centre, -1.5 becomes -0.5.
      const int32_t frac = qx_ftoi(t) & 0xFF;
      if (t > c && frac < 5) return t - 1.0f;
      if (t < c && frac > 250) return t + 1.0f;
      return t;
    };
    for (int32_t c = 0; c < f.cornercount; ++c) {
      float p[3] = {};
      position(object, f.first + c, p);
      store(object->corners[f.first + c], channel, adjust(p[ua] - origin[ua], m[ua]),
            adjust(p[va] - origin[va], m[va]));
    }
  }
}

void qx_obj3d_cubemap(qx_tobj3d* object, int32_t channel) {
  if (!object || object->pointcount <= 0) return;
  float lo[3], hi[3];
  for (int32_t k = 0; k < 3; ++k) {
    const float base = k == 0 ? object->x : k == 1 ? object->y : object->z;
    lo[k] = hi[k] = base + object->points[k];
    for (int32_t i = 1; i < object->pointcount; ++i) {
      const float v = base + object->points[3 * i + k];
      if (v < lo[k]) lo[k] = v;
      if (v > hi[k]) hi[k] = v;
    }
  }
  // An object flat along an axis maps that axis to 0, not to a division by 0.
  auto scaled = [&](const float* p, int32_t k) {
    // Each axis stretches to 0 to 255 on its own: with x from 10 to 30, a corner at 15 maps to 5 *
    // 255 / 20 = 63.75.
    return hi[k] > lo[k] ? (p[k] - lo[k]) * 255.0f / (hi[k] - lo[k]) : 0.0f;
  };
  for (int32_t fi = 0; fi < object->facecount; ++fi) {
    const qx_tobj3dface& f = object->faces[fi];
    if (!usable(object, f)) continue;
    int32_t ua, va;
    projection(object, f, &ua, &va);
    for (int32_t c = 0; c < f.cornercount; ++c) {
      float p[3] = {};
      if (!position(object, f.first + c, p)) continue;
      store(object->corners[f.first + c], channel, scaled(p, ua), scaled(p, va));
    }
  }
}

void qx_obj3d_spheremap(qx_tobj3d* object, int32_t channel) {
  if (!object) return;
  // Normals built just for this call are freed at the end; normals the object already had stay.
  const bool built = object->normalcount == 0;
  if (built) qx_obj3d_rebuildnormal(object);
  for (int32_t c = 0; c < object->cornercount; ++c) {
    const int32_t p = object->corners[c].point;
    if (p < 0 || p >= object->normalcount) continue;
    const float* n = &object->normals[3 * p];
    // A component from -1 to 1 lands between 1 and 255, with 0 at 128.
    store(object->corners[c], channel, 127.0f * n[0] + 128.0f, 127.0f * n[1] + 128.0f);
  }
  if (built) qx_obj3d_freenormal(object);
}

void qx_obj3d_sortface(qx_tobj3d* object) {
  if (!object) return;
  // The octree goes before the faces change places. Corners stay where they are, since each face
  // carries the start of its run with it.
  qx_obj3d_dropoctree(object);
  qx_tobj3dface scratch;
  qx_array_sort(object->facecount, object->faces, sizeof(qx_tobj3dface), compareface, &scratch, nullptr);
}
