// qx_scn3d: the scene's display: each object posed, classified against the
// view and transformed, its faces tested (facing, size, near and far planes,
// clip box) and queued into the pipeline's frame; the drawing of what the
// last transform left visible; and the reset of the lit colours to the
// environment light.
#include <algorithm>

#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_profile.h"
#include "qx_scn3d.h"

namespace {

constexpr int32_t kprofile = 5;       // the scene work
constexpr int32_t klightprofile = 6;  // the environment light reset
constexpr uint32_t kzbuffer = 0x100;  // pipeline flag: the plug-in keeps a depth buffer
constexpr uint32_t kclipxy = QX_OBJ3D_CLIPX | QX_OBJ3D_CLIPY;

// Where a face goes: the display projects faces of objects wholly in view
// unclipped; the transform path always clips on the software renderer.
enum class route { display, transformed };

struct facebox {
  float x0, x1, y0, y1, z0, z1;
  bool facing;
};

// The face's screen box, depth range and facing from the projected points;
// false when a corner or point lies outside the object's arrays.
bool measure(const qx_tobj3d* o, const qx_tobj3dface& f, facebox* b) {
  if (f.cornercount < 1 || f.first < 0 || f.first + f.cornercount > o->cornercount) return false;
  const float* p[256];
  const int32_t n = f.cornercount > 256 ? 256 : f.cornercount;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t point = o->corners[f.first + k].point;
    if (point < 0 || point >= o->pointcount) return false;
    p[k] = o->projected + 3 * point;
  }
  *b = {p[0][0], p[0][0], p[0][1], p[0][1], p[0][2], p[0][2], false};
  for (int32_t k = 1; k < n; ++k) {
    b->x0 = std::min(b->x0, p[k][0]), b->x1 = std::max(b->x1, p[k][0]);
    b->y0 = std::min(b->y0, p[k][1]), b->y1 = std::max(b->y1, p[k][1]);
    b->z0 = std::min(b->z0, p[k][2]), b->z1 = std::max(b->z1, p[k][2]);
  }
  for (int32_t k = 2; k < n && !b->facing; ++k)
    b->facing = (p[k][0] - p[0][0]) * (p[k - 1][1] - p[0][1]) - (p[k][1] - p[0][1]) * (p[k - 1][0] - p[0][0]) > 0;
  return true;
}

void queue(qx_tobj3d* o, qx_tobj3dface* f, uint32_t clip, route r, bool crossing) {
  const bool zbuffer = (qx_eng3d_getflag() & kzbuffer) != 0;
  if (crossing || (r == route::transformed && !(o->flags & QX_OBJ3D_CLIPZ))) {
    if (zbuffer)
      qx_eng3d_cullobjectface(o, f);
    else
      qx_eng3d_clipinsertface(o, f);
  } else if (zbuffer) {
    qx_eng3d_sendobjectface(o, f);
  } else if (r == route::transformed || (clip & kclipxy)) {
    qx_eng3d_clipinsertface(o, f);
  } else {
    qx_eng3d_projectobjectface(o, f);
  }
}

// The face stage for one face; clip holds the clip-box flags in force.
void facestage(qx_tobj3d* o, qx_tobj3dface* f, uint32_t clip, route r) {
  facebox b;
  if (!measure(o, *f, &b)) return;
  const bool doublesided = (f->flags & 0x1) != 0;
  const bool small = o->lod > 2 && (b.x1 - b.x0 < 1.0f || b.y1 - b.y0 < 1.0f);
  const qx_teng3d& e = qx_eng3d_state;
  if (!(o->flags & QX_OBJ3D_CLIPZ)) {
    if ((!b.facing && !doublesided) || small) return;
    f->depthkey = qx_ftoi(b.z1);
    queue(o, f, clip, r, false);
    return;
  }
  if (small || b.z1 < 1.0f || b.z0 > e.ffarz) return;
  const bool crossing = b.z0 < 1.0f || b.z1 > e.ffarz;
  if (qx_ftoi(b.z1) < e.farz)
    f->depthkey = qx_ftoi(b.z1);
  else
    f->depthkey = qx_ftoi(b.z0) < e.farz ? e.farz - 1 : qx_ftoi(b.z1);
  if (!crossing) {
    if (!b.facing && !doublesided) return;
    if (b.x1 < e.fclipxmin || b.x0 > static_cast<float>(e.clipxmax) || b.y1 < e.fclipymin ||
        b.y0 > static_cast<float>(e.clipymax))
      return;
  }
  queue(o, f, clip, r, crossing);
}

void allfaces(qx_tobj3d* o, route r) {
  for (int32_t k = o->facecount - 1; k >= 0; --k) facestage(o, &o->faces[k], o->flags & kclipxy, r);
}

void effects(qx_tscn3d* s, qx_tobj3d* o) {
  if (o->flags & QX_OBJ3D_ENVLIGHT) qx_obj3d_applyenvlight(s, o);
  if (o->flags & QX_OBJ3D_ENVMAP) qx_obj3d_applyenvmap(s, o);
  if (o->flags & QX_OBJ3D_REFMAP) qx_obj3d_applyrefmap(s, o);
  if (o->flags & QX_OBJ3D_MIRRORMAP) qx_obj3d_applymirrormap(s, o);
  if (o->flags & QX_OBJ3D_ANIMTEXTURE) qx_obj3d_animatetexture(s, o);
}

}  // namespace

void qx_scn3d_resetenvlight(qx_tscn3d* scene) {
  if (!scene) return;
  qx_profile_beginelementtime(klightprofile);
  const int32_t kr = qx_ftoi(scene->envlightr * 256.0f / 255.0f);
  const int32_t kg = qx_ftoi(scene->envlightg * 256.0f / 255.0f);
  const int32_t kb = qx_ftoi(scene->envlightb * 256.0f / 255.0f);
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (!(o->flags & QX_OBJ3D_DYNAMICLIT)) continue;
    o->flags &= ~QX_OBJ3D_DYNAMICLIT;
    for (int32_t c = 0; c < o->cornercount; ++c) {
      qx_tobj3dcorner& n = o->corners[c];
      n.r = static_cast<uint8_t>((n.sr * kr) >> 8);
      n.g = static_cast<uint8_t>((n.sg * kg) >> 8);
      n.b = static_cast<uint8_t>((n.sb * kb) >> 8);
    }
  }
  qx_profile_endelementtime(klightprofile);
}

void qx_scn3d_displaytransformobj3d(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object) return;
  if (!(object->flags & QX_OBJ3D_INVIEW) || (object->flags & QX_OBJ3D_HIDDEN)) return;
  const uint32_t clipz = object->flags & QX_OBJ3D_CLIPZ;
  effects(scene, object);
  allfaces(object, route::transformed);
  object->flags = (object->flags & ~QX_OBJ3D_CLIPZ) | clipz;
}

int32_t qx_scn3d_displaytransform(qx_tscn3d* scene) {
  if (!scene || !(qx_eng3d_getflag() & 0x1)) return 0;
  for (int32_t k = scene->objectcount - 1; k >= 0; --k) qx_scn3d_displaytransformobj3d(scene, scene->objects[k]);
  scene->lastcount = scene->count;
  qx_scn3d_resetenvlight(scene);
  return 0;
}
