// qx_basecollide: a moving cylinder or a sphere against a whole level: its
// solid event boxes, its world, and the posed bodies of the actors whose
// model collides.
//
// Each test takes over where the previous one left the mover (the shortened
// end, the pushed-out centre), so the result is one move against all of
// them; the hit word is the OR of every test and the normal the last hit's.
#include "qx_baserecord.h"
#include "qx_driver.h"
#include "qx_eventbox.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_skin.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

struct normal {
  float* x;
  float* y;
  float* z;
  void take(float a, float b, float c) { *x = a, *y = b, *z = c; }
};

// The actor's most detailed body posed where the actor stands, only the
// objects whose collision id meets the mask shown: the test runs on it and
// the objects' own hidden flags come back after.
template <class F>
int32_t testactor(qx_tbase* b, qx_tactor* a, int32_t mask, F&& test) {
  qx_tskin* skin = a->model->skin;
  const int32_t level = qx_base_toplevel(skin);
  qx_tscn3d* scene = qx_skin_getscn3d(skin, level);
  if (!scene) return 0;
  for (int32_t o = 0; o < scene->objectcount; ++o) {
    qx_tobj3d* obj = scene->objects[o];
    if (!obj) continue;
    obj->flags = (obj->flags & QX_OBJ3D_HIDDEN) ? obj->flags | QX_OBJ3D_MARKER : obj->flags & ~QX_OBJ3D_MARKER;
    if (obj->collisionid & mask) obj->flags &= ~QX_OBJ3D_HIDDEN;
    else obj->flags |= QX_OBJ3D_HIDDEN;
  }
  qx_skin_process(skin, b->world, level, a->x, a->y, a->z, a->ax, a->ay, a->az, nullptr, 0, nullptr, a->lastcount,
                  a->blendcount, a->blendfactor, 0);
  const int32_t hit = test(scene);
  for (int32_t o = 0; o < scene->objectcount; ++o) {
    qx_tobj3d* obj = scene->objects[o];
    if (!obj) continue;
    obj->flags = (obj->flags & QX_OBJ3D_MARKER) ? obj->flags | QX_OBJ3D_HIDDEN : obj->flags & ~QX_OBJ3D_HIDDEN;
    obj->flags &= ~QX_OBJ3D_MARKER;
  }
  return hit;
}

// Actors that can be collided against and whose reach holds the point.
template <class F>
int32_t eachreachedactor(qx_tbase* b, float px, float py, float pz, F&& f) {
  int32_t result = 0;
  for (int32_t i = 0; i < b->actorcount; ++i) {
    qx_tactor* a = &b->actors[i];
    if (!a->model || !a->model->skin || !(a->model->flags & QX_MODEL_DYNAMICCOLLISION)) continue;
    float cx, cy, cz, reach;
    qx_base_actorsphere(a, &cx, &cy, &cz, &reach);
    const float dx = px - cx, dy = py - cy, dz = pz - cz;
    if (!(qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) < reach)) continue;
    result |= f(a);
  }
  return result;
}

template <class F>
void eachbox(qx_tbase* b, F&& f) {
  if (!b->eventboxes) return;
  for (int32_t i = qx_xarray_getnbcell(b->eventboxes) - 1; i >= 0; --i)
    if (qx_teventbox* box = *static_cast<qx_teventbox**>(qx_xarray_getcell(b->eventboxes, i, 0))) f(box);
}

}  // namespace

int32_t qx_base_testcol3dcylinder(qx_tbase* base, int32_t mask, float x, float y, float z, float radius, float* ex,
                                  float* ey, float* ez, float* nx, float* ny, float* nz, int32_t noworld) {
  if (!base || !ex || !ey || !ez || !nx || !ny || !nz) return 0;
  normal n{nx, ny, nz};
  n.take(0.0f, 0.0f, 0.0f);
  int32_t result = 0;
  float a, b, c;
  eachbox(base, [&](qx_teventbox* box) {
    if (qx_eventbox_testcol3dcylinder(box, mask, x, y, z, radius, ex, ey, ez, &a, &b, &c)) result |= 1, n.take(a, b, c);
  });
  if (!noworld) {
    const int32_t hit = qx_world3d_testcol3dcylinder(base->world, mask, x, y, z, radius, ex, ey, ez, &a, &b, &c);
    if (hit) result |= hit, n.take(a, b, c);
  }
  result |= eachreachedactor(base, *ex, *ey, *ez, [&](qx_tactor* actor) {
    return testactor(base, actor, mask, [&](qx_tscn3d* scene) {
      int32_t object = -1, face = -1;
      const int32_t hit =
          qx_scn3d_testcol3dcylinderdst(scene, mask, x, y, z, radius, ex, ey, ez, &object, &face, &a, &b, &c);
      if (hit) n.take(a, b, c);
      return hit;
    });
  });
  return result;
}

int32_t qx_base_testcol3dsphere(qx_tbase* base, int32_t mask, float x, float y, float z, float radius, float* px,
                                float* py, float* pz, float* nx, float* ny, float* nz, int32_t noworld) {
  if (!base || !px || !py || !pz || !nx || !ny || !nz) return 0;
  normal n{nx, ny, nz};
  n.take(0.0f, 0.0f, 0.0f);
  *px = x, *py = y, *pz = z;
  int32_t result = 0;
  float a, b, c;
  // After a push the sphere stands where it was pushed to for every later
  // test. A box surely out of reach would change nothing: it is passed by.
  const bool screen = !qx_scn3dwork_fastsqrthooked();
  eachbox(base, [&](qx_teventbox* box) {
    if (screen && qx_eventbox_surelyapart(box, *px, *py, *pz, radius)) return;
    if (qx_eventbox_testcol3dsphere(box, mask, *px, *py, *pz, radius, px, py, pz, &a, &b, &c)) result |= 1, n.take(a, b, c);
  });
  if (!noworld) {
    const int32_t hit = qx_world3d_testcol3dsphere(base->world, mask, *px, *py, *pz, radius, px, py, pz, &a, &b, &c);
    if (hit) result |= hit, n.take(a, b, c);
  }
  result |= eachreachedactor(base, *px, *py, *pz, [&](qx_tactor* actor) {
    return testactor(base, actor, mask, [&](qx_tscn3d* scene) {
      int32_t object = -1, face = -1;
      const int32_t hit =
          qx_scn3d_testcol3dspheredst(scene, mask, *px, *py, *pz, radius, px, py, pz, &object, &face, &a, &b, &c);
      if (hit) n.take(a, b, c);
      return hit;
    });
  });
  return result;
}
