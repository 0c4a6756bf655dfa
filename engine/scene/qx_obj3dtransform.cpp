// qx_obj3d: the per-frame work on one object: the view classification, the
// morph step, the point and normal transforms through the driver's vertex
// kernels (a plug-in may take them over), the lighting and mapping effects
// and the texture-sequence step. Nothing here allocates: every array written
// is one the object already holds (qx_obj3d_makepointer).
#include <cmath>
#include <cstring>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_xarray.h"

namespace {

// The block every batch routine takes, filled from the object.
qx_tvertexbatch batch(qx_tobj3d* o, float* source, float* destination, int32_t count, float weight) {
  qx_tvertexbatch b{};
  b.source = source;
  b.destination = destination;
  b.projected = o->projected;
  b.matrix = o->matrix.m;
  b.count = count;
  b.tx = o->posdst[0], b.ty = o->posdst[1], b.tz = o->posdst[2];
  b.cx = qx_eng3d_state.centrex, b.cy = qx_eng3d_state.centrey;
  b.nearlimit = 1.0f;
  b.factor = qx_eng3d_state.factor;
  b.weight = weight;
  return b;
}

// The points' batch, or false when the object has no work arrays yet.
bool points(qx_tobj3d* o, bool projected) {
  return o && o->pointcount > 0 && o->points && o->transformed && (!projected || o->projected);
}

bool normals(qx_tobj3d* o) { return o && o->normalcount > 0 && o->normals && o->tnormals; }

void pointbatch(qx_tobj3d* o, float weight, int32_t (*rotate)(qx_tdrivertransform*),
                int32_t (*fixed)(qx_tdrivertransform*)) {
  qx_tvertexbatch b = batch(o, o->points, o->transformed, o->pointcount, weight);
  ((o->flags & QX_OBJ3D_SPRITE) ? fixed : rotate)(&b);
}

void normalbatch(qx_tobj3d* o, float weight, int32_t (*rotate)(qx_tdrivertransform*)) {
  if (!normals(o)) return;
  if (o->flags & QX_OBJ3D_SPRITE) {
    // A sprite always faces the camera: its normals are not turned.
    std::memcpy(o->tnormals, o->normals, static_cast<size_t>(o->normalcount) * 12u);
    return;
  }
  qx_tvertexbatch b = batch(o, o->normals, o->tnormals, o->normalcount, weight);
  rotate(&b);
}

// Camera depth of an ancestor's sphere centre seen through this object's
// camera matrix.
float ancestordepth(const qx_tobj3d* o, const qx_tobj3d* a) {
  const float* m = o->matrix.m;
  return m[6] * a->centre[0] + m[7] * a->centre[1] + m[8] * a->centre[2] + a->posdst[2];
}

qx_tobj3d* ancestor(qx_tscn3d* s, const qx_tobj3d* o) {
  if (!s || o->parent < 0 || o->parent >= s->objectcount) return nullptr;
  return s->objects[o->parent];
}

// The level-of-detail test: true when the object is culled.
bool lodculled(qx_tscn3d* s, qx_tobj3d* o, float z, float pr) {
  const int32_t p = o->zlimit > 16 ? o->zlimit : 16384;
  const float quarter = static_cast<float>(p >> 2), half = static_cast<float>(p >> 1);
  switch (o->lod) {
    case 1:
      return o->childcount > 0 && !(z <= quarter);
    case 2: {
      qx_tobj3d* parent = ancestor(s, o);
      if (!parent) return false;
      if (z <= quarter) return true;
      return o->childcount > 0 && !(ancestordepth(o, parent) <= half);
    }
    case 3: {
      qx_tobj3d* parent = ancestor(s, o);
      qx_tobj3d* grand = parent ? ancestor(s, parent) : nullptr;
      if (!grand) return false;
      const float zg = ancestordepth(o, grand);
      if (zg <= half || zg > static_cast<float>(p)) return true;
      return !(pr >= 4.0f);
    }
    case 4:
      return !(pr >= 4.0f);
    default:
      return false;
  }
}

// The camera-space sphere of an object as the view test saw it.
struct viewsphere {
  float x, y, z, r;
};

// The view test shared by the plain and the sphere classification: z limit,
// level of detail, near and far planes, the clip box, then the clip flags.
// False when the object is culled. The sphere form also culls the far level
// 4 and draws the object's circle for the world's debugging view.
bool viewtest(qx_tscn3d* s, qx_tobj3d* o, bool sphere, viewsphere* v) {
  const qx_teng3d& e = qx_eng3d_state;
  const float* m = o->matrix.m;
  const float* c = o->centre;
  const float r = o->radius;
  const float x = m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + o->posdst[0];
  const float y = m[3] * c[0] + m[4] * c[1] + m[5] * c[2] + o->posdst[1];
  const float z = m[6] * c[0] + m[7] * c[1] + m[8] * c[2] + o->posdst[2];
  *v = {x, y, z, r};
  const float zm = z + r / 2.0f;
  const float w = 1.0f / (e.factor * (zm > 1.0f ? zm : 1.0f));
  const float sx = e.centrex + x * w, sy = e.centrey + y * w, pr = r * w;
  if (o->zlimit > 16 && zm > static_cast<float>(o->zlimit)) return false;
  if (lodculled(s, o, z, pr)) return false;
  if (sphere) {
    if (o->lod == 4 && zm > static_cast<float>(o->zlimit > 16 ? o->zlimit : 16384)) return false;
    qx_eng3d_drawsphere2d(sx - e.fclipxmin, sy - e.fclipymin, pr, 0xFFFF);
  }
  o->flags &= ~(QX_OBJ3D_CLIPX | QX_OBJ3D_CLIPY | QX_OBJ3D_CLIPZ);
  if (z + r <= 1.0f) return false;
  if (z - r <= 1.0f) o->flags |= QX_OBJ3D_CLIPZ;
  if (z - r >= e.ffarz) return false;
  if (z + r >= e.ffarz) o->flags |= QX_OBJ3D_CLIPZ;
  const float x0 = static_cast<float>(e.clipxmin), x1 = static_cast<float>(e.clipxmax);
  const float y0 = static_cast<float>(e.clipymin), y1 = static_cast<float>(e.clipymax);
  if (!(sx + pr >= x0 && sx - pr <= x1 && sy + pr >= y0 && sy - pr <= y1)) return false;
  const float zn = z - r > 1.0f ? z - r : 1.0f;
  const float wn = 1.0f / (e.factor * zn);
  const float nx = e.centrex + x * wn, ny = e.centrey + y * wn, npr = r * wn;
  if (nx - npr < x0 || nx + npr > x1) o->flags |= QX_OBJ3D_CLIPX;
  if (ny - npr < y0 || ny + npr > y1) o->flags |= QX_OBJ3D_CLIPY;
  return true;
}

int32_t lastchannel(const qx_tobj3dface& f) {
  const int32_t c = f.channelcount < 1 ? 1 : (f.channelcount > 4 ? 4 : f.channelcount);
  return c - 1;
}

// Calls visit (face, corner, point) for every corner whose point has a normal.
template <class F>
void eachcorner(qx_tobj3d* o, F visit) {
  for (int32_t f = 0; f < o->facecount; ++f) {
    qx_tobj3dface& face = o->faces[f];
    for (int32_t k = 0; k < face.cornercount; ++k) {
      const int32_t c = face.first + k;
      if (c < 0 || c >= o->cornercount) break;
      qx_tobj3dcorner& corner = o->corners[c];
      if (corner.point < 0 || corner.point >= o->normalcount) continue;
      visit(face, corner, corner.point);
    }
  }
}

}  // namespace

int32_t qx_obj3d_classify(qx_tscn3d* scene, qx_tobj3d* object) {
  viewsphere v;
  if (!object || !viewtest(scene, object, false, &v)) return -1;
  return 0;
}

int32_t qx_obj3d_classifysphere(qx_tscn3d* scene, qx_tobj3d* object, float wx, float wy, float wr,
                                qx_txarray* occluders) {
  viewsphere v;
  if (!object || !viewtest(scene, object, true, &v)) return -1;
  // The circle at the centre's depth, widened as the world's screen spheres
  // are, meets the window circle and the occluders.
  const qx_teng3d& e = qx_eng3d_state;
  const float wc = 1.0f / (e.factor * (v.z > 1.0f ? v.z : 1.0f));
  const float cx = e.centrex + v.x * wc, cy = e.centrey + v.y * wc, cr = 1.3f * v.r * wc;
  if (wr != 0.0f) {
    const float dx = cx - wx, dy = cy - wy;
    if (!(dx * dx + dy * dy <= (wr + cr) * (wr + cr))) return -1;
  }
  return qx_obj3d_occluded(occluders, v.z - v.r, cx, cy, cr) ? -1 : 0;
}

bool qx_obj3d_occluded(qx_txarray* occluders, float neardepth, float sx, float sy, float sr) {
  // Scripts hand containers too: cells too small for an occluder hold none.
  if (qx_xarray_getsize(occluders) < static_cast<int32_t>(sizeof(qx_tworld3doccluder))) return false;
  for (void* cell = qx_xarray_getptrcell(occluders); cell; cell = qx_xarray_getnextcell(occluders, cell)) {
    const auto* o = static_cast<const qx_tworld3doccluder*>(cell);
    if (!(o->flag & QX_WORLD3DOCCLUDER_ACTIVE) || !(o->depth + o->radius <= neardepth)) continue;
    const float dx = sx - o->screenx, dy = sy - o->screeny;
    if (qx_driver_fastsqrt(dx * dx + dy * dy) + sr < o->screenradius) return true;
  }
  return false;
}

void qx_obj3d_transform2d(qx_tobj3d* object) {
  if (points(object, true)) pointbatch(object, 0.0f, qx_driver_rotatepts2d, qx_driver_rotatepts2dfix);
}
void qx_obj3d_blend2d(qx_tobj3d* object, float weight) {
  if (points(object, true)) pointbatch(object, weight, qx_driver_rotateblendpts2d, qx_driver_rotateblendpts2dfix);
}
void qx_obj3d_transform3d(qx_tobj3d* object) {
  if (points(object, false)) pointbatch(object, 0.0f, qx_driver_rotatepts3d, qx_driver_rotatepts3dfix);
}
void qx_obj3d_blend3d(qx_tobj3d* object, float weight) {
  if (points(object, false)) pointbatch(object, weight, qx_driver_rotateblendpts3d, qx_driver_rotateblendpts3dfix);
}
void qx_obj3d_transformnormal(qx_tobj3d* object) { normalbatch(object, 0.0f, qx_driver_rotatenorm3d); }
void qx_obj3d_blendnormal(qx_tobj3d* object, float weight) {
  normalbatch(object, weight, qx_driver_rotateblendnorm3d);
}

void qx_obj3d_morph(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object || object->pointcount <= 0 || !object->points) return;
  const int64_t stride = object->pointcount;
  const int64_t n = object->morphpointcount / stride;
  if (n < 1) return;
  const uint32_t s = static_cast<uint32_t>(scene->morphspeed);
  const float t = static_cast<float>(((static_cast<uint32_t>(scene->count) * s) >> 8) & 0xFF) / 256.0f;
  uint32_t i = 0;
  if (n > 1) i = ((static_cast<uint32_t>(object->animationtime) * s) >> 16) % static_cast<uint32_t>(n - 1);
  const uint32_t j = n > 1 ? i + 1 : 0;
  qx_tvertexbatch b{};
  b.source = object->points;
  b.destination = object->morphpoints + 3 * stride * i;
  b.projected = object->morphpoints + 3 * stride * j;
  b.count = object->pointcount;
  b.factor = t;
  qx_driver_morph3d(&b);
  // Morph normals follow the points' layout; a short array is left alone.
  if (object->normalcount > 0 && object->normals && object->normalcount <= object->pointcount &&
      object->morphnormalcount >= object->morphpointcount) {
    b.source = object->normals;
    b.destination = object->morphnormals + 3 * stride * i;
    b.projected = object->morphnormals + 3 * stride * j;
    b.count = object->normalcount;
    qx_driver_morph3d(&b);
  }
}

void qx_obj3d_applyenvlight(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !normals(object)) return;
  const float* n = object->tnormals;
  eachcorner(object, [&](qx_tobj3dface&, qx_tobj3dcorner& c, int32_t p) {
    const float z = std::fabs(n[3 * p + 2]);
    c.r = static_cast<uint8_t>(static_cast<int32_t>(scene->envlightr * z));
    c.g = static_cast<uint8_t>(static_cast<int32_t>(scene->envlightg * z));
    c.b = static_cast<uint8_t>(static_cast<int32_t>(scene->envlightb * z));
  });
}

void qx_obj3d_applyenvmap(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !normals(object)) return;
  const float* n = object->tnormals;
  eachcorner(object, [&](qx_tobj3dface& f, qx_tobj3dcorner& c, int32_t p) {
    const int32_t k = lastchannel(f);
    c.u[k] = 127.0f + 127.0f * n[3 * p];
    c.v[k] = 127.0f + 127.0f * n[3 * p + 1];
  });
}

void qx_obj3d_applyrefmap(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !normals(object)) return;
  const float* n = object->normals;
  const float* m = object->absmatrix.m;
  eachcorner(object, [&](qx_tobj3dface& f, qx_tobj3dcorner& c, int32_t p) {
    const int32_t k = lastchannel(f);
    const float* v = n + 3 * p;
    c.u[k] = 127.0f + 127.0f * (m[0] * v[0] + m[1] * v[1] + m[2] * v[2]);
    c.v[k] = 127.0f - 127.0f * (m[3] * v[0] + m[4] * v[1] + m[5] * v[2]);
  });
}

void qx_obj3d_applymirrormap(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !normals(object) || !object->transformed) return;
  const float* n = object->tnormals;
  eachcorner(object, [&](qx_tobj3dface& f, qx_tobj3dcorner& c, int32_t p) {
    if (p >= object->pointcount) return;
    const int32_t k = lastchannel(f);
    const float* q = object->transformed + 3 * p;
    const float l = qx_driver_sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    const float qx = l != 0.0f ? q[0] / l : q[0], qy = l != 0.0f ? q[1] / l : q[1];
    c.u[k] = 127.0f + 127.0f * (qx + n[3 * p]);
    c.v[k] = 127.0f + 127.0f * (qy + n[3 * p + 1]);
  });
}

void qx_obj3d_animatetexture(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object) return;
  for (int32_t f = 0; f < object->facecount; ++f) {
    qx_tobj3dface& face = object->faces[f];
    for (int32_t k = lastchannel(face); k >= 0; --k) {
      const int32_t index = face.material[k];
      if (index < 0 || index >= scene->materialcount) continue;
      const qx_tmaterial3d& m = scene->materials[index];
      if (m.animation != 4 || m.nextframe == -1) continue;
      const uint32_t speed = static_cast<uint32_t>(m.animationspeed);
      if (((speed * static_cast<uint32_t>(scene->lastcount)) >> 16) !=
          ((speed * static_cast<uint32_t>(scene->count)) >> 16))
        face.material[k] = m.nextframe;
    }
  }
}
