// qx_scn3d: the scene's display: each object posed, classified against the
// view and transformed, its faces tested (facing, size, near and far planes,
// clip box) and queued into the pipeline's frame, through the object's face
// octree when it crosses the clip box; the sector form of the world, through
// its octree of objects, a window circle and occluders; the drawing of what
// the last transform left visible; and the reset of the lit colours to the
// environment light.
#include <algorithm>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_hold.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_profile.h"
#include "qx_scn3d.h"

namespace {

constexpr int32_t kprofile = 5;       // the scene work
constexpr int32_t klightprofile = 6;  // the environment light reset
constexpr uint32_t kzbuffer = 0x100;  // pipeline flag: the plug-in keeps a depth buffer
constexpr int32_t kstaticgeom = 0x200;  // pipeline flag: the plug-in keeps static geometry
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

// What an octree walk carries: the object whose faces it queues (or none,
// for a sector octree of objects), the clip flags of the node last taken,
// and for the sector form the window circle and the occluders.
struct walkcontext {
  qx_tscn3d* scene;
  qx_tobj3d* object;
  uint32_t clip;
  float sx, sy, sr;  // window circle on the screen; radius 0: no window
  float wr;          // its radius in the world
  qx_txarray* occluders;
};

// A scene point in camera space.
void tocamera(const qx_tscn3d* s, float x, float y, float z, float d[3]) {
  const float* m = s->matrix1.m;
  const float rx = x - s->camerax, ry = y - s->cameray, rz = z - s->cameraz;
  d[0] = m[0] * rx + m[1] * ry + m[2] * rz;
  d[1] = m[3] * rx + m[4] * ry + m[5] * rz;
  d[2] = m[6] * rx + m[7] * ry + m[8] * rz;
}

struct circle {
  float x, y, r;
};

// The screen circle of radius r around a camera-space point seen at depth z
// (at least 1).
circle project(const float d[3], float z, float r) {
  const qx_teng3d& e = qx_eng3d_state;
  const float w = 1.0f / ((z > 1.0f ? z : 1.0f) * e.factor);
  return {d[0] * w + e.centrex, d[1] * w + e.centrey, r * w};
}

// The view test of a node of camera-space centre d and size s: -1 outside
// the depth range or the clip box, else the clip-box edges it crosses (0x400,
// 0x800); *crossing tells whether it reaches the near or the far plane.
int32_t nodeview(const float d[3], float s, bool* crossing) {
  const qx_teng3d& e = qx_eng3d_state;
  const float dz = d[2];
  if (dz + s <= 1.0f || dz - s >= e.ffarz) return -1;
  const float x0 = e.fclipxmin, x1 = e.fclipxmax1 - 1.0f, y0 = e.fclipymin, y1 = e.fclipymax1 - 1.0f;
  const circle c = project(d, dz + s / 2.0f, s);
  if (c.x + c.r < x0 || c.x - c.r > x1 || c.y + c.r < y0 || c.y - c.r > y1) return -1;
  *crossing = dz - s <= 1.0f || dz + s >= e.ffarz;
  const circle n = project(d, dz - s, s);
  int32_t clip = 0;
  if (n.x - n.r < x0 || n.x + n.r > x1) clip |= QX_OBJ3D_CLIPX;
  if (n.y - n.r < y0 || n.y + n.r > y1) clip |= QX_OBJ3D_CLIPY;
  return clip;
}

// The sector form's further tests of a node: outside the window circle, or
// behind an occluder.
bool nodehidden(const walkcontext& w, const float d[3], float s) {
  const circle n = project(d, d[2], 1.3f * s);
  if (w.sr != 0.0f) {
    const float dx = n.x - w.sx, dy = n.y - w.sy, reach = w.sr + n.r;
    if (!(dx * dx + dy * dy < reach * reach)) return true;
  }
  return qx_obj3d_occluded(w.occluders, d[2] - s, n.x, n.y, n.r);
}

// A node of an object's face octree: its faces are queued with the clip
// flags of the node, and the object's near/far flag follows the node.
int32_t facenode(float x, float y, float z, float size, void* item, walkcontext* w, bool sector) {
  if (item) {
    facestage(w->object, static_cast<qx_tobj3dface*>(item), w->clip, route::display);
    return 0;
  }
  float d[3];
  tocamera(w->scene, x, y, z, d);
  w->object->flags &= ~QX_OBJ3D_CLIPZ;
  bool crossing = false;
  const int32_t clip = nodeview(d, size, &crossing);
  if (clip < 0 || (sector && nodehidden(*w, d, size))) return -1;
  if (crossing) w->object->flags |= QX_OBJ3D_CLIPZ;
  w->clip = static_cast<uint32_t>(clip);
  return clip ? 0 : 1;
}

void effects(qx_tscn3d* s, qx_tobj3d* o) {
  if (o->flags & QX_OBJ3D_ENVLIGHT) qx_obj3d_applyenvlight(s, o);
  if (o->flags & QX_OBJ3D_ENVMAP) qx_obj3d_applyenvmap(s, o);
  if (o->flags & QX_OBJ3D_REFMAP) qx_obj3d_applyrefmap(s, o);
  if (o->flags & QX_OBJ3D_MIRRORMAP) qx_obj3d_applymirrormap(s, o);
  if (o->flags & QX_OBJ3D_ANIMTEXTURE) qx_obj3d_animatetexture(s, o);
}

// One object of the display: pose, view test (the sector form's when a
// context is given), transforms and effects, then its faces.
void showobject(qx_tscn3d* s, qx_tobj3d* o, const walkcontext* sector) {
  qx_scn3d_updateobj3dmatrix(s, o);
  o->flags &= ~QX_OBJ3D_DISPLAYED;
  const int32_t seen =
      sector ? qx_obj3d_classifysphere(s, o, sector->sx, sector->sy, sector->sr, sector->occluders)
             : qx_obj3d_classify(s, o);
  if (seen < 0) {
    o->flags &= ~QX_OBJ3D_INVIEW;
    return;
  }
  o->flags |= QX_OBJ3D_INVIEW;
  if (o->flags & QX_OBJ3D_HIDDEN) return;
  if (o->flags & QX_OBJ3D_STATICGEOM) {
    // The plug-in draws it from what it was given at install, unless the
    // frame's lights changed its colours.
    if (!(o->flags & QX_OBJ3D_DYNAMICLIT)) o->flags |= QX_OBJ3D_DISPLAYED;
    return;
  }
  const uint32_t clipz = o->flags & QX_OBJ3D_CLIPZ;
  qx_obj3d_morph(s, o);
  qx_obj3d_transform2d(o);
  if (o->normalcount > 0) qx_obj3d_transformnormal(o);
  effects(s, o);
  qx_profile_endelementtime(kprofile);
  if (o->octree.nbnode > 0 && !(s->flags & QX_SCN3D_MATRIX2) && (o->flags & kclipxy)) {
    walkcontext w = sector ? *sector : walkcontext{};
    w.scene = s, w.object = o, w.clip = kclipxy;
    qx_octree_test(&o->octree, sector ? qx_scn3d_displayoctreespherecb : qx_scn3d_displayoctreecb, &w);
  } else {
    allfaces(o, route::display);
  }
  qx_profile_beginelementtime(kprofile);
  o->flags = (o->flags & ~QX_OBJ3D_CLIPZ) | clipz;
}

// The start both displays share: false when there is nothing to draw into.
bool begin(qx_tscn3d* s) {
  qx_profile_beginelementtime(kprofile);
  if (!s || !(qx_eng3d_getflag() & 0x1)) {
    qx_profile_endelementtime(kprofile);
    return false;
  }
  if (s->camerakeycount > 0) qx_scn3d_updatecamera(s);
  // The faces queued from here point into its slots until the frame ends.
  qx_hold_drawn(s);
  return true;
}

void end(qx_tscn3d* s) {
  if ((qx_eng3d_getflag() & kstaticgeom) && s->staticgeom) qx_driver_render3ddrawstaticgeom(s->staticgeom);
  s->lastcount = s->count;
  qx_profile_endelementtime(kprofile);
  qx_scn3d_resetenvlight(s);
}

}  // namespace

int32_t qx_scn3d_displayoctreecb(float x, float y, float z, float size, void* item, void* context) {
  return facenode(x, y, z, size, item, static_cast<walkcontext*>(context), false);
}

int32_t qx_scn3d_displayoctreespherecb(float x, float y, float z, float size, void* item, void* context) {
  return facenode(x, y, z, size, item, static_cast<walkcontext*>(context), true);
}

int32_t qx_scn3d_displaysectorcb(float x, float y, float z, float size, void* item, void* context) {
  auto* w = static_cast<walkcontext*>(context);
  if (item) {
    qx_scn3d_displayobj3dsphere(w->scene, static_cast<qx_tobj3d*>(item), w->sx, w->sy, w->sr, w->wr, w->occluders);
    return 0;
  }
  float d[3];
  tocamera(w->scene, x, y, z, d);
  // The node's circle, for the world's debugging view.
  const circle c = project(d, d[2] + size * 0.5f, size);
  const qx_teng3d& e = qx_eng3d_state;
  qx_eng3d_drawsphere2d(c.x - e.fclipxmin, c.y - e.fclipymin, c.r, 0xf800);
  bool crossing = false;
  if (nodeview(d, size, &crossing) < 0 || nodehidden(*w, d, size)) return -1;
  return 0;
}

void qx_scn3d_displayobj3d(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object) return;
  qx_hold_drawn(scene);
  showobject(scene, object, nullptr);
}

void qx_scn3d_displayobj3dsphere(qx_tscn3d* scene, qx_tobj3d* object, float sx, float sy, float sr, float wr,
                                 qx_txarray* occluders) {
  if (!scene || !object) return;
  qx_hold_drawn(scene);
  walkcontext w{scene, object, kclipxy, sx, sy, sr, wr, occluders};
  showobject(scene, object, &w);
}

int32_t qx_scn3d_display(qx_tscn3d* scene) {
  if (!begin(scene)) return 0;
  for (int32_t k = scene->objectcount - 1; k >= 0; --k) showobject(scene, scene->objects[k], nullptr);
  end(scene);
  return 0;
}

int32_t qx_scn3d_displaysphere(qx_tscn3d* scene, float x, float y, float z, float radius, qx_txarray* occluders,
                               qx_toctree* octree) {
  if (!begin(scene)) return 0;
  walkcontext w{scene, nullptr, kclipxy, 0.0f, 0.0f, 0.0f, radius, occluders};
  float d[3];
  tocamera(scene, x, y, z, d);
  const circle c = project(d, d[2], 1.3f * radius);
  w.sx = c.x, w.sy = c.y, w.sr = c.r;
  if (!octree) {
    for (int32_t k = scene->objectcount - 1; k >= 0; --k) showobject(scene, scene->objects[k], &w);
  } else {
    for (int32_t k = 0; k < scene->objectcount; ++k) scene->objects[k]->flags &= ~QX_OBJ3D_DISPLAYED;
    qx_octree_test(octree, qx_scn3d_displaysectorcb, &w);
  }
  end(scene);
  return 0;
}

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
  qx_hold_drawn(scene);
  for (int32_t k = scene->objectcount - 1; k >= 0; --k) qx_scn3d_displaytransformobj3d(scene, scene->objects[k]);
  scene->lastcount = scene->count;
  qx_scn3d_resetenvlight(scene);
  return 0;
}
