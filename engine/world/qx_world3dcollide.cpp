// qx_world3dcollide: what a running level asks of its world besides
// drawing: the sector holding a point, moving cylinders and spheres against
// the level geometry, omni lights on the drawn sectors, the camera, the
// portal and occluder accessors and the status report.
//
// The collision tests ask a plug-in first, then the scenes of the sector
// holding the start and of its portal neighbours: a move rarely leaves the
// sectors next to the one it starts in, and the scenes' own tests (with the
// sector octrees) do the rest.
#include <cstdio>
#include <string>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_plugin.h"
#include "qx_profile.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr int32_t kstaticgeom = 0x200;  // pipeline flag: the plug-in keeps static geometry

bool validsector(const qx_tworld3d* w, int32_t s) { return s >= 0 && s < w->sectorcount; }

// The root objects of a sector scene, last to first, that pass the test.
template <class F>
bool anyroot(const qx_tscn3d* scene, F&& test) {
  if (!scene) return false;
  for (int32_t r = scene->rootcount - 1; r >= 0; --r) {
    const int32_t o = scene->roots[r];
    if (o >= 0 && o < scene->objectcount && test(scene->objects[o])) return true;
  }
  return false;
}

// True when (x, y, z) lies so far outside the root's bounding sphere that
// the inside test's own first check (the distance to the sphere's centre,
// measured with the fast square root, above the radius) is sure to turn it
// away: that root never reads short of the true root by more than a
// rounding, and the margin covers the rounding of the squares. Distances
// whose square a float cannot hold are left to the test itself, and so is
// every root when a plug-in's square root, which may read anything, is in.
bool surelyoutside(const qx_tobj3d* o, float x, float y, float z) {
  const float cx = o->x + o->centre[0], cy = o->y + o->centre[1], cz = o->z + o->centre[2];
  const double dx = cx - x, dy = cy - y, dz = cz - z, r = o->radius;
  const double d2 = dx * dx + dy * dy + dz * dz;
  return d2 < 1e37 && d2 > r * r * (1.0 + 1e-5);
}

bool holds(const qx_tscn3d* scene, float x, float y, float z, bool screen) {
  return anyroot(scene, [&](qx_tobj3d* o) {
    if (screen && surelyoutside(o, x, y, z)) return false;
    return qx_obj3d_testcol3dinsidesrc(o, x, y, z, x, y, z, -1) != 0;
  });
}

bool sphereholds(const qx_tscn3d* scene, float x, float y, float z) {
  return anyroot(scene, [&](qx_tobj3d* o) {
    const float dx = x - (o->x + o->centre[0]), dy = y - (o->y + o->centre[1]), dz = z - (o->z + o->centre[2]);
    return dx * dx + dy * dy + dz * dz <= o->radius * o->radius;
  });
}

qx_tworld3dportal* portal(qx_tworld3d* w, int32_t s, int32_t j) {
  if (!w || !validsector(w, s) || j < 0 || j >= w->sectors[s].portalcount) return nullptr;
  return &w->sectors[s].portals[j];
}

qx_tworld3doccluder* occluder(qx_tworld3d* w, int32_t s, int32_t k) {
  if (!w || !validsector(w, s) || !w->sectors[s].occluders) return nullptr;
  qx_txarray* list = w->sectors[s].occluders;
  if (k < 0 || k >= qx_xarray_getnbcell(list)) return nullptr;
  return static_cast<qx_tworld3doccluder*>(qx_xarray_getcell(list, k, 0));
}

void line(const std::string& text) {
  qx_winbox_printconsol(text.c_str());
  qx_winbox_showconsol(-1, -1);
}

// Runs a collision hook with the parameters of the tests; its result, the
// three local outputs copied out when it is not 0.
int32_t runhook(int32_t hook, qx_tworld3d* w, int32_t mask, float x, float y, float z, float size, float* px,
                float* py, float* pz, float* ox, float* oy, float* oz) {
  qx_tcallback* entry = qx_plugin_gethook(hook);
  if (!entry) return 0;
  float local[3] = {};
  qx_plugin_callbacksetvoidparameter(0, w);
  qx_plugin_callbacksetintparameter(1, mask);
  qx_plugin_callbacksetfloatparameter(2, x);
  qx_plugin_callbacksetfloatparameter(3, y);
  qx_plugin_callbacksetfloatparameter(4, z);
  qx_plugin_callbacksetfloatparameter(5, size);
  qx_plugin_callbacksetvoidparameter(6, px);
  qx_plugin_callbacksetvoidparameter(7, py);
  qx_plugin_callbacksetvoidparameter(8, pz);
  qx_plugin_callbacksetvoidparameter(9, &local[0]);
  qx_plugin_callbacksetvoidparameter(10, &local[1]);
  qx_plugin_callbacksetvoidparameter(11, &local[2]);
  const int32_t result = qx_plugin_callbackrunintfunction(entry);
  if (result) *ox = local[0], *oy = local[1], *oz = local[2];
  return result;
}

// The scene test on every sector linked to the sector of (x, y, z) (every
// sector for a point in none), in order: a contact's normal goes to the
// outputs; the results ORed.
template <class F>
int32_t testlinked(qx_tworld3d* w, float x, float y, float z, float* ox, float* oy, float* oz, F&& test) {
  const int32_t start = qx_world3d_testsector(w, -1, x, y, z);
  int32_t result = 0;
  for (int32_t i = 0; i < w->sectorcount; ++i) {
    qx_tworld3dsector& s = w->sectors[i];
    if (!s.scene || !qx_world3d_issectorlinked(w, start, i)) continue;
    int32_t object = -1, face = -1;
    float n[3] = {};
    const int32_t hit = test(s, &object, &face, n);
    if (hit) *ox = n[0], *oy = n[1], *oz = n[2];
    result |= hit;
  }
  return result;
}

}  // namespace

// ---- Sectors and points ----

int32_t qx_world3d_testsector(qx_tworld3d* world, int32_t hint, float x, float y, float z) {
  if (!world) return -1;
  if (!validsector(world, hint)) hint = -1;
  const bool screen = !qx_scn3dwork_fastsqrthooked();
  if (hint >= 0 && holds(world->sectors[hint].scene, x, y, z, screen)) return hint;
  for (int32_t s = world->sectorcount - 1; s >= 0; --s)
    if (s != hint && holds(world->sectors[s].scene, x, y, z, screen)) return s;
  // Between rooms (in a doorway's thickness, say) the bounding spheres
  // still place the point.
  if (hint >= 0) return sphereholds(world->sectors[hint].scene, x, y, z) ? hint : -1;
  for (int32_t s = world->sectorcount - 1; s >= 0; --s)
    if (sphereholds(world->sectors[s].scene, x, y, z)) return s;
  return -1;
}

int32_t qx_world3d_issectorlinked(qx_tworld3d* world, int32_t s, int32_t t) {
  if (!world || !validsector(world, s) || !validsector(world, t) || s == t) return 1;
  const qx_tworld3dsector& from = world->sectors[s];
  for (int32_t j = 0; j < from.portalcount; ++j)
    if (from.portals[j].target == t) return 1;
  return 0;
}

// ---- Collision ----

int32_t qx_world3d_testcol3dcylinder(qx_tworld3d* world, int32_t mask, float x, float y, float z, float size,
                                     float* px, float* py, float* pz, float* ox, float* oy, float* oz) {
  if (!world || !px || !py || !pz || !ox || !oy || !oz) return 0;
  *ox = *oy = *oz = 0.0f;
  const int32_t hook =
      runhook(QX_HOOK_qx_world3d_testcol3dcylinder, world, mask, x, y, z, size, px, py, pz, ox, oy, oz);
  auto test = [&](qx_tworld3dsector& s, int32_t* object, int32_t* face, float* n) {
    return qx_scn3d_testcol3dcylinderoctree(s.scene, &s.octree, mask, x, y, z, size, px, py, pz, object, face, &n[0],
                                            &n[1], &n[2]);
  };
  return hook | testlinked(world, x, y, z, ox, oy, oz, test);
}

int32_t qx_world3d_testcol3dsphere(qx_tworld3d* world, int32_t mask, float x, float y, float z, float radius,
                                   float* px, float* py, float* pz, float* ox, float* oy, float* oz) {
  if (!world || !px || !py || !pz || !ox || !oy || !oz) return 0;
  *px = x, *py = y, *pz = z;
  *ox = *oy = *oz = 0.0f;
  const int32_t hook =
      runhook(QX_HOOK_qx_world3d_testcol3dsphere, world, mask, x, y, z, radius, px, py, pz, ox, oy, oz);
  // The sector of the centre as given; each sector then pushes the sphere
  // from where the one before left it.
  float cx = x, cy = y, cz = z;
  auto test = [&](qx_tworld3dsector& s, int32_t* object, int32_t* face, float* n) {
    const int32_t hit = qx_scn3d_testcol3dspheresrc(s.scene, mask, cx, cy, cz, radius, px, py, pz, object, face, &n[0],
                                                    &n[1], &n[2]);
    cx = *px, cy = *py, cz = *pz;
    return hit;
  };
  return hook | testlinked(world, x, y, z, ox, oy, oz, test);
}

// ---- Lights ----

void qx_world3d_addomni(qx_tworld3d* world, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                        float radius) {
  if (!world) return;
  for (int32_t i = world->sectorcount - 1; i >= 0; --i) {
    qx_tworld3dsector& s = world->sectors[i];
    if (!(s.flags & QX_WORLD3DSECTOR_DRAWN)) continue;
    const bool reached = anyroot(s.scene, [&](qx_tobj3d* o) {
      const float dx = x - (o->x + o->centre[0]), dy = y - (o->y + o->centre[1]), dz = z - (o->z + o->centre[2]);
      const float reach = radius + o->radius;
      return dx * dx + dy * dy + dz * dz < reach * reach;
    });
    if (reached)
      qx_scn3d_addomnistatic(s.scene, world->camerax, world->cameray, world->cameraz, &world->matrix, red, green,
                             blue, x, y, z, radius);
  }
}

// ---- Camera ----

void qx_world3d_setcamera(qx_tworld3d* world, float x, float y, float z, int32_t ax, int32_t ay, int32_t az) {
  if (!world) return;
  world->camerax = x, world->cameray = y, world->cameraz = z;
  world->current = qx_world3d_testsector(world, world->current, x, y, z);
  qx_profile_setelementcount(15, world->current);
  world->cameraax = ax & 0x1FFF, world->cameraay = ay & 0x1FFF, world->cameraaz = az & 0x1FFF;
  qx_scn3d_cameramatrix(world->cameraax, world->cameraay, world->cameraaz, &world->matrix);
  if (qx_eng3d_getflag() & kstaticgeom) qx_driver_render3dsetstaticcamera(x, y, z, ax, ay, az);
  char text[128];
  std::snprintf(text, sizeof text, "px=%d py=%d pz=%d", qx_ftoi(x), qx_ftoi(y), qx_ftoi(z));
  qx_profile_setelementstring(18, text);
  std::snprintf(text, sizeof text, "ax=%d ay=%d az=%d", ax, ay, az);
  qx_profile_setelementstring(19, text);
}

void qx_world3d_getcamera(qx_tworld3d* world, float* x, float* y, float* z, int32_t* ax, int32_t* ay, int32_t* az) {
  if (x) *x = world ? world->camerax : 0.0f;
  if (y) *y = world ? world->cameray : 0.0f;
  if (z) *z = world ? world->cameraz : 0.0f;
  if (ax) *ax = world ? world->cameraax : 0;
  if (ay) *ay = world ? world->cameraay : 0;
  if (az) *az = world ? world->cameraaz : 0;
}

qx_tmatrix* qx_world3d_getmatrix(qx_tworld3d* world) { return world ? &world->matrix : nullptr; }

int32_t qx_world3d_getcurrentsector(qx_tworld3d* world) { return world ? world->current : 0; }

// ---- Portals and occluders ----

int32_t qx_world3d_getnbportal(qx_tworld3d* world, int32_t s) {
  return world && validsector(world, s) ? world->sectors[s].portalcount : 0;
}

int32_t qx_world3d_getnamedportal(qx_tworld3d* world, int32_t s, const char* name) {
  if (!world || !name || !validsector(world, s)) return -1;
  const qx_tworld3dsector& sector = world->sectors[s];
  for (int32_t j = 0; j < sector.portalcount; ++j) {
    const int32_t o = sector.portals[j].object;
    if (sector.scene && o >= 0 && o < sector.scene->objectcount &&
        qx_str_cmpcase(sector.scene->objects[o]->name, name) == 0)
      return j;
  }
  return -1;
}

char* qx_world3d_getportalname(qx_tworld3d* world, int32_t s, int32_t j) {
  const qx_tworld3dportal* p = portal(world, s, j);
  if (!p) return nullptr;
  qx_tscn3d* scene = world->sectors[s].scene;
  return scene && p->object >= 0 && p->object < scene->objectcount ? scene->objects[p->object]->name : nullptr;
}

int32_t qx_world3d_getportallink(qx_tworld3d* world, int32_t s, int32_t j) {
  const qx_tworld3dportal* p = portal(world, s, j);
  return p ? p->target : 0;
}

void qx_world3d_lockportal(qx_tworld3d* world, int32_t s, int32_t j) {
  if (qx_tworld3dportal* p = portal(world, s, j)) p->state |= QX_WORLD3DPORTAL_LOCKED;
}

void qx_world3d_unlockportal(qx_tworld3d* world, int32_t s, int32_t j) {
  if (qx_tworld3dportal* p = portal(world, s, j)) p->state &= ~QX_WORLD3DPORTAL_LOCKED;
}

int32_t qx_world3d_isportallocked(qx_tworld3d* world, int32_t s, int32_t j) {
  const qx_tworld3dportal* p = portal(world, s, j);
  return p ? p->state & QX_WORLD3DPORTAL_LOCKED : 0;
}

int32_t qx_world3d_getnboccluder(qx_tworld3d* world, int32_t s) {
  if (!world || !validsector(world, s) || !world->sectors[s].occluders) return 0;
  return qx_xarray_getnbcell(world->sectors[s].occluders);
}

void qx_world3d_getoccluderpos(qx_tworld3d* world, int32_t s, int32_t k, float* x, float* y, float* z) {
  const qx_tworld3doccluder* o = occluder(world, s, k);
  if (x) *x = o ? o->x : 0.0f;
  if (y) *y = o ? o->y : 0.0f;
  if (z) *z = o ? o->z : 0.0f;
}

float qx_world3d_getoccluderradius(qx_tworld3d* world, int32_t s, int32_t k) {
  const qx_tworld3doccluder* o = occluder(world, s, k);
  return o ? o->radius : 0.0f;
}

// ---- Report ----

void qx_world3d_printstatus(qx_tworld3d* world) {
  if (!world) {
    line("No world3d in memory");
    return;
  }
  qx_winbox_printconsol("");
  qx_winbox_printconsol("World3d status");
  qx_winbox_printconsol("--------------");
  line(std::string("World3d name:") + world->name);
  line("Nb textures:" + std::to_string(world->materialcount));
  int64_t objects = 0, faces = 0, triangles = 0, points = 0;
  for (int32_t i = 0; i < world->sectorcount; ++i) {
    const qx_tscn3d* scene = world->sectors[i].scene;
    for (int32_t k = 0; scene && k < scene->objectcount; ++k) {
      qx_tobj3d* o = scene->objects[k];
      faces += o->facecount;
      triangles += qx_obj3d_getnbtriangle(o);
      points += o->pointcount;
    }
    objects += scene ? scene->objectcount : 0;
  }
  line("Total objects:" + std::to_string(objects));
  line("Total faces:" + std::to_string(faces));
  line("Total triangles:" + std::to_string(triangles));
  line("Total vertexs:" + std::to_string(points));
  line("Nb sector:" + std::to_string(world->sectorcount));
  for (int32_t i = 0; i < world->sectorcount; ++i) {
    const qx_tworld3dsector& s = world->sectors[i];
    std::string text = "  world3dsector " + std::to_string(i) + " " + (s.scene ? s.scene->name : "") + " link: ";
    for (int32_t j = 0; j < s.portalcount; ++j)
      text += std::to_string(s.portals[j].object) + "/" + std::to_string(s.portals[j].target) + " ";
    line(text);
  }
}
