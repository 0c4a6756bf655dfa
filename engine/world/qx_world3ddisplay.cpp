// qx_world3d: the world's display. Once per frame it draws the sectors the
// camera can see: from the camera's sector through the portals whose screen
// circles stay inside the circles they were reached through, each sector
// handed to the scene display with its portal sphere, occluders and octree.
// The frame's marks then answer the visibility questions of the things the
// level draws itself.
//
// The walk keeps its frames on an explicit stack: its depth is the number of
// portals crossed, which a world file decides, and each frame holds its own
// sector scene so that a sector entered from another never overwrites the one
// still being walked.
#include <cmath>
#include <vector>

#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// One walk at a time, on the pipeline's thread: the world being drawn and
// the first-level portal object of the branch being followed.
qx_tworld3d* gworld = nullptr;
qx_tobj3d* gfirst = nullptr;

struct circle {
  float x, y, r;
};

// out = m v, m a 3 x 3 matrix by rows.
void rotate(const qx_tmatrix& m, const float v[3], float out[3]) {
  for (int32_t k = 0; k < 3; ++k) out[k] = m.m[3 * k] * v[0] + m.m[3 * k + 1] * v[1] + m.m[3 * k + 2] * v[2];
}

// A world point in the world camera's space.
void tocamera(const qx_tworld3d* w, float x, float y, float z, float d[3]) {
  const float r[3] = {x - w->camerax, y - w->cameray, z - w->cameraz};
  rotate(w->matrix, r, d);
}

// The screen circle of radius r around camera-space d seen at depth z
// (projection never nearer than 1).
circle project(const float d[3], float z, float r) {
  const qx_teng3d& e = qx_eng3d_state;
  const float w = 1.0f / (e.factor * (z > 1.0f ? z : 1.0f));
  return {d[0] * w + e.centrex, d[1] * w + e.centrey, r * w};
}

// A portal object's screen circle from the camera-space pose the scene
// display gave it this frame.
circle objectcircle(const qx_tobj3d* o) {
  float d[3];
  rotate(o->matrix, o->centre, d);
  for (int32_t k = 0; k < 3; ++k) d[k] += o->posdst[k];
  return project(d, d[2], o->radius);
}

bool overlap(const circle& a, const circle& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, reach = a.r + b.r;
  return !(dx * dx + dy * dy > reach * reach);
}

// Whether the world camera stands inside the object's sphere.
bool camerainside(const qx_tworld3d* w, const qx_tobj3d* o) {
  const float dx = w->camerax - (o->x + o->centre[0]), dy = w->cameray - (o->y + o->centre[1]),
              dz = w->cameraz - (o->z + o->centre[2]);
  return dx * dx + dy * dy + dz * dz < o->radius * o->radius;
}

bool validsector(const qx_tworld3d* w, int32_t s) { return s >= 0 && s < w->sectorcount; }

// A script may insert a sector without a scene: there is nothing to draw
// or to walk through there.
bool drawable(const qx_tworld3d* w, int32_t s) { return validsector(w, s) && w->sectors[s].scene; }

int32_t occludercount(const qx_tworld3dsector& s) { return s.occluders ? qx_xarray_getnbcell(s.occluders) : 0; }

qx_tworld3doccluder* occludercell(const qx_tworld3dsector& s, int32_t k) {
  return static_cast<qx_tworld3doccluder*>(qx_xarray_getcell(s.occluders, k, 0));
}

// A frame of the walk: sector s entered from sector from through its
// portal object p (null at the root), its scene, and its next portal.
struct walkframe {
  int32_t s, from;
  qx_tobj3d* p;
  qx_tscn3d* scene;
  int32_t next;
};

// Enters sector s: poses its scene for the frame, marks it, prepares its
// occluders and draws it. False when no portal is to be followed from it.
bool entersector(qx_tworld3d* w, const walkframe& f) {
  qx_tworld3dsector& sector = w->sectors[f.s];
  qx_tscn3d* scene = f.scene;
  scene->camerax = w->camerax, scene->cameray = w->cameray, scene->cameraz = w->cameraz;
  scene->matrix1 = w->matrix;
  scene->count = w->time;
  sector.flags |= QX_WORLD3DSECTOR_REACHED | QX_WORLD3DSECTOR_DRAWN;
  const bool hidden = f.p && (f.p->flags & QX_OBJ3D_HIDDEN);
  bool restricted = false;
  if (f.from == -1 || !f.p || hidden) {
    sector.portalradius = 0.0f;
  } else {
    const qx_tobj3d* p = f.p;
    sector.portalx = p->x + p->centre[0], sector.portaly = p->y + p->centre[1], sector.portalz = p->z + p->centre[2];
    sector.portalradius = p->radius;
    if (camerainside(w, p))
      sector.portalradius = 0.0f;
    else
      restricted = true;
  }
  qx_world3d_prepareoccluders(w, f.s);
  qx_toctree* octree = sector.octree.nbnode > 0 ? &sector.octree : nullptr;
  if (!restricted && !sector.occluders && !octree) {
    qx_scn3d_display(scene);
  } else if (restricted) {
    qx_scn3d_displaysphere(scene, sector.portalx, sector.portaly, sector.portalz, sector.portalradius,
                           sector.occluders, octree);
  } else {
    qx_scn3d_displaysphere(scene, 0.0f, 0.0f, 0.0f, 0.0f, sector.occluders, octree);
  }
  return !(f.from != -1 && hidden);
}

// Whether the walk goes through portal e (object t, target sector) from the
// frame f; marks the target reached where it stops short.
bool follow(qx_tworld3d* w, const walkframe& f, qx_tworld3dportal& e, qx_tobj3d* t) {
  qx_tworld3dsector& target = w->sectors[e.target];
  const bool shut = (e.state & (QX_WORLD3DPORTAL_LOCKED | QX_WORLD3DPORTAL_CROSSED)) != 0;
  if (t->flags & QX_OBJ3D_HIDDEN) return !shut;
  const bool candidate = !(target.flags & QX_WORLD3DSECTOR_DRAWN) &&
                         ((t->flags & QX_OBJ3D_DISPLAYED) || ((t->flags & QX_OBJ3D_INVIEW) && !camerainside(w, t)));
  if (!candidate) {
    target.flags |= QX_WORLD3DSECTOR_REACHED;
    return false;
  }
  if (f.from == -1 || !f.p) {
    gfirst = t;
  } else {
    const circle tc = objectcircle(t);
    if (!overlap(tc, objectcircle(f.p))) {
      target.flags |= QX_WORLD3DSECTOR_REACHED;
      return false;
    }
    // Past the first level a portal must also stay within the branch's
    // first portal, or the walk would fan out through every doorway.
    if (t != gfirst && (!gfirst || !overlap(tc, objectcircle(gfirst)))) return false;
  }
  if (shut) target.flags |= QX_WORLD3DSECTOR_REACHED;
  return !shut;
}

}  // namespace

void qx_world3d_startdisplay(qx_tworld3d* world, int32_t time) {
  if (!world) return;
  world->time = time;
  if (world->displaycount++ == 0) qx_eng3d_begin3d();
}

void qx_world3d_enddisplay(qx_tworld3d* world, int32_t draw) {
  if (!world) return;
  if (world->displaycount <= 0) {
    world->displaycount = 0;
    return;
  }
  if (--world->displaycount > 0) return;
  const int32_t n = world->sectorcount;
  if (draw && n > 0) {
    const int32_t current = validsector(world, world->current) ? world->current : -1;
    qx_tscn3d* first = world->sectors[current < 0 ? 0 : current].scene;
    if (first) first->camerax = world->camerax, first->cameray = world->cameray, first->cameraz = world->cameraz;
    if (current < 0) {
      // A camera in no sector sees everything: no portal can limit it.
      for (int32_t s = 0; s < n; ++s) {
        qx_tworld3dsector& sector = world->sectors[s];
        sector.flags |= QX_WORLD3DSECTOR_REACHED | QX_WORLD3DSECTOR_DRAWN;
        qx_tscn3d* scene = sector.scene;
        if (!scene) continue;
        scene->count = world->time;
        scene->camerax = world->camerax, scene->cameray = world->cameray, scene->cameraz = world->cameraz;
        scene->matrix1 = world->matrix;
        qx_scn3d_display(scene);
      }
    } else {
      for (int32_t s = 0; s < n; ++s) {
        qx_tworld3dsector& sector = world->sectors[s];
        sector.flags &= ~(QX_WORLD3DSECTOR_REACHED | QX_WORLD3DSECTOR_DRAWN);
        for (int32_t j = 0; j < sector.portalcount; ++j) sector.portals[j].state &= ~QX_WORLD3DPORTAL_CROSSED;
      }
      gworld = world;
      qx_world3d_displaysector(current, -1, nullptr);
    }
  }
  qx_eng3d_end3d();
}

void qx_world3d_displaysector(int32_t s, int32_t from, qx_tobj3d* portal) {
  qx_tworld3d* w = gworld;
  if (!w || !drawable(w, s)) return;
  std::vector<walkframe> stack;
  stack.push_back({s, from, portal, w->sectors[s].scene, 0});
  if (!entersector(w, stack.back())) return;
  while (!stack.empty()) {
    walkframe& f = stack.back();
    const qx_tworld3dsector& sector = w->sectors[f.s];
    if (f.next >= sector.portalcount) {
      stack.pop_back();
      continue;
    }
    qx_tworld3dportal& e = sector.portals[f.next++];
    // A portal read from a file may name no sector or no object.
    if (!drawable(w, e.target) || e.object < 0 || e.object >= f.scene->objectcount) continue;
    qx_tobj3d* t = f.scene->objects[e.object];
    if (!follow(w, f, e, t)) continue;
    e.state |= QX_WORLD3DPORTAL_CROSSED;
    const walkframe child{e.target, f.s, t, w->sectors[e.target].scene, 0};
    stack.push_back(child);
    if (!entersector(w, child)) stack.pop_back();
  }
}

void qx_world3d_prepareoccluders(qx_tworld3d* world, int32_t s) {
  if (!world || !validsector(world, s)) return;
  const qx_tworld3dsector& sector = world->sectors[s];
  const int32_t n = occludercount(sector);
  const qx_teng3d& e = qx_eng3d_state;
  for (int32_t k = 0; k < n; ++k) {
    qx_tworld3doccluder* o = occludercell(sector, k);
    o->flag = 0;
    if (!qx_world3d_isspheresectorvisible(world, s, o->x, o->y, o->z, o->radius)) continue;
    float d[3];
    tocamera(world, o->x, o->y, o->z, d);
    if (d[2] <= 1.0f || d[2] >= e.ffarz) continue;
    o->flag |= QX_WORLD3DOCCLUDER_ACTIVE;
    const circle c = project(d, d[2], o->radius);
    o->screenx = c.x, o->screeny = c.y, o->depth = d[2], o->screenradius = c.r;
  }
  // An occluder inside the circle of a nearer, larger one hides nothing the
  // larger one does not: dropping it spares the scene display a test.
  for (int32_t a = 0; a < n; ++a) {
    qx_tworld3doccluder* oa = occludercell(sector, a);
    if (!(oa->flag & QX_WORLD3DOCCLUDER_ACTIVE)) continue;
    for (int32_t b = a + 1; b < n; ++b) {
      qx_tworld3doccluder* ob = occludercell(sector, b);
      if (!(ob->flag & QX_WORLD3DOCCLUDER_ACTIVE)) continue;
      const float dx = ob->screenx - oa->screenx, dy = ob->screeny - oa->screeny;
      const float dist = std::sqrt(dx * dx + dy * dy);
      if (ob->depth >= oa->depth) {
        if (oa->screenradius > ob->screenradius && dist < oa->screenradius - ob->screenradius)
          ob->flag &= ~QX_WORLD3DOCCLUDER_ACTIVE;
      } else if (ob->screenradius >= oa->screenradius && dist < ob->screenradius - oa->screenradius) {
        oa->flag &= ~QX_WORLD3DOCCLUDER_ACTIVE;
        break;
      }
    }
  }
}

int32_t qx_world3d_isspheresectorvisible(qx_tworld3d* world, int32_t s, float x, float y, float z, float r) {
  if (!world || s < -1 || s >= world->sectorcount) return 0;
  if (s >= 0 && !(world->sectors[s].flags & QX_WORLD3DSECTOR_DRAWN)) return 0;
  const qx_teng3d& e = qx_eng3d_state;
  float d[3];
  tocamera(world, x, y, z, d);
  if (r + d[2] <= 1.0f || d[2] - r >= e.ffarz) return 0;
  const circle box = project(d, d[2] + r / 2.0f, r);
  if (e.fclipxmin > box.x + box.r || box.x - box.r > e.fclipxmax1 - 1.0f || e.fclipymin > box.y + box.r ||
      box.y - box.r > e.fclipymax1 - 1.0f)
    return 0;
  if (s == -1 || world->current == -1 || world->current == s) return 1;
  const qx_tworld3dsector& sector = world->sectors[s];
  if (sector.portalradius == 0.0f) return 1;
  // Both circles widened, so that a sphere grazing the portal edge counts.
  const circle c = project(d, d[2], 1.3f * r);
  float p[3];
  tocamera(world, sector.portalx, sector.portaly, sector.portalz, p);
  const circle pc = project(p, p[2], 1.3f * sector.portalradius);
  return overlap(c, pc) ? 1 : 0;
}

int32_t qx_world3d_issphereoccludervisible(qx_tworld3d* world, int32_t s, float x, float y, float z, float r) {
  if (!world) return 0;
  if (s == -1) return 1;
  if (!validsector(world, s) || !(world->sectors[s].flags & QX_WORLD3DSECTOR_DRAWN)) return 0;
  const qx_tworld3dsector& sector = world->sectors[s];
  float d[3];
  tocamera(world, x, y, z, d);
  const circle c = project(d, d[2], 1.3f * r);
  const int32_t n = occludercount(sector);
  for (int32_t k = 0; k < n; ++k) {
    const qx_tworld3doccluder* o = occludercell(sector, k);
    if (!(o->flag & QX_WORLD3DOCCLUDER_ACTIVE)) continue;
    const float dx = o->screenx - c.x, dy = o->screeny - c.y;
    if (d[2] - r >= o->depth + o->radius && o->screenradius > c.r + std::sqrt(dx * dx + dy * dy)) return 0;
  }
  return 1;
}

int32_t qx_world3d_issectorrendered(qx_tworld3d* world, int32_t s) {
  if (!world) return 0;
  if (s == -1) return 1;
  if (!validsector(world, s)) return 0;
  return world->sectors[s].flags & QX_WORLD3DSECTOR_DRAWN;
}

void qx_world3d_getsectorlastportalparam(qx_tworld3d* world, int32_t s, float* x, float* y, float* z, float* radius) {
  const qx_tworld3dsector* sector = world && validsector(world, s) ? &world->sectors[s] : nullptr;
  if (x) *x = sector ? sector->portalx : 0.0f;
  if (y) *y = sector ? sector->portaly : 0.0f;
  if (z) *z = sector ? sector->portalz : 0.0f;
  if (radius) *radius = sector ? sector->portalradius : 0.0f;
}
