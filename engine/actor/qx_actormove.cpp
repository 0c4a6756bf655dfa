// qx_actor: placement, angles, and the collision of a frame's move (the
// segment from the previous position, copied by the level at the start of
// every frame, to the position) against the current level and other actors.
#include <vector>

#include "qx_actor.h"
#include "qx_actorwork.h"
#include "qx_baserecord.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_modelrecord.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_skin.h"

namespace {

// Null outputs are skipped, so a caller of the getters can ask for a single axis.
void put3(float a, float b, float c, float* x, float* y, float* z) {
  if (x) *x = a;
  if (y) *y = b;
  if (z) *z = c;
}

void put3(int32_t a, int32_t b, int32_t c, int32_t* x, int32_t* y, int32_t* z) {
  if (x) *x = a;
  if (y) *y = b;
  if (z) *z = c;
}

// A mirrored cylinder reaches colheight below the position as well as above it. Y grows downwards
// here, so the top is y - colheight.
bool mirrored(const qx_tactor* actor) {
  return actor->model && (actor->model->flags & QX_MODEL_MIRRORCOLCYLINDER);
}

void setbit(qx_tactor* actor, int32_t bit, bool on) {
  if (!actor) return;
  if (on) actor->flags |= bit;
  else actor->flags &= ~bit;
}

// 1 while the bit is clear: the collision it switches off is on.
int32_t clearbit(const qx_tactor* actor, int32_t bit) { return actor && !(actor->flags & bit) ? 1 : 0; }

}  // namespace

// ---- Placement and angles ----

void qx_actor_getfirstpos(qx_tactor* a, float* x, float* y, float* z) {
  if (a) put3(a->firstx, a->firsty, a->firstz, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

// Moves the actor as well as its starting point, but leaves the previous position alone. A
// collision test run before qx_actor_resetpos or the level's next copy would sweep from the old
// place.
void qx_actor_setfirstpos(qx_tactor* a, float x, float y, float z) {
  if (!a) return;
  a->firstx = a->x = x;
  a->firsty = a->y = y;
  a->firstz = a->z = z;
}

void qx_actor_getpos(qx_tactor* a, float* x, float* y, float* z) {
  if (a) put3(a->x, a->y, a->z, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

void qx_actor_setpos(qx_tactor* a, float x, float y, float z) {
  if (!a) return;
  a->x = x;
  a->y = y;
  a->z = z;
}

// Shrinks the frame's move to nothing, so a teleport is not swept as a path through the level. The
// normal goes back to flat ground, -1 being up, and a pending forced hit is dropped.
void qx_actor_resetpos(qx_tactor* a) {
  if (!a) return;
  a->prevx = a->colx = a->x;
  a->prevy = a->coly = a->y;
  a->prevz = a->colz = a->z;
  a->colnormx = 0.0f;
  a->colnormy = -1.0f;
  a->colnormz = 0.0f;
  a->flags &= ~QX_ACTOR_FORCECOL;
}

void qx_actor_move(qx_tactor* a, float dx, float dy, float dz) {
  if (!a) return;
  a->x += dx;
  a->y += dy;
  a->z += dz;
}

void qx_actor_getfirstang(qx_tactor* a, int32_t* ax, int32_t* ay, int32_t* az) {
  if (a) put3(a->firstax, a->firstay, a->firstaz, ax, ay, az);
  else put3(0, 0, 0, ax, ay, az);
}

void qx_actor_setfirstang(qx_tactor* a, int32_t ax, int32_t ay, int32_t az) {
  if (!a) return;
  a->firstax = a->ax = ax;
  a->firstay = a->ay = ay;
  a->firstaz = a->az = az;
}

void qx_actor_getang(qx_tactor* a, int32_t* ax, int32_t* ay, int32_t* az) {
  if (a) put3(a->ax, a->ay, a->az, ax, ay, az);
  else put3(0, 0, 0, ax, ay, az);
}

void qx_actor_setang(qx_tactor* a, int32_t ax, int32_t ay, int32_t az) {
  if (!a) return;
  a->ax = ax;
  a->ay = ay;
  a->az = az;
}

void qx_actor_addang(qx_tactor* a, int32_t dx, int32_t dy, int32_t dz) {
  if (!a) return;
  a->ax += dx;
  a->ay += dy;
  a->az += dz;
}

namespace {

// One axis of interpolang: 1 when it snapped to the target.
int32_t turnaxis(int32_t* angle, int32_t target, int32_t step) {
  // The preparation gets a copy of the target because it may rewrite both values, and the exact
  // target is still needed for the snap below.
  int32_t t = target;
  qx_eng3d_prepinterpolang(&t, angle);
  *angle += t >= *angle ? step : -step;
  // The remaining distance is measured on a freshly prepared pair, since the step has changed the
  // angle. With values the preparation leaves alone, angle 100, target 115 and step 10 give 110,
  // then 5 are left and it snaps to 115. An angle already on target steps off by 10 and snaps back
  // at once.
  int32_t t2 = target, now = *angle;
  qx_eng3d_prepinterpolang(&t2, &now);
  if (step >= qx_eng3d_iabsolute(t2 - now)) {
    *angle = target;
    return 1;
  }
  return 0;
}

}  // namespace

int32_t qx_actor_interpolang(qx_tactor* a, int32_t ax, int32_t ay, int32_t az, int32_t step) {
  if (!a) return 1;
  // Each axis is turned in its own statement. Calls placed inside the && would stop at the first
  // unfinished axis and leave the later ones still.
  const int32_t x = turnaxis(&a->ax, ax, step);
  const int32_t y = turnaxis(&a->ay, ay, step);
  const int32_t z = turnaxis(&a->az, az, step);
  return x && y && z ? 1 : 0;
}

void qx_actor_getheadang(qx_tactor* a, int32_t* hx, int32_t* hy, int32_t* hz) {
  if (a) put3(a->headax, a->headay, a->headaz, hx, hy, hz);
  else put3(0, 0, 0, hx, hy, hz);
}

void qx_actor_setheadang(qx_tactor* a, int32_t hx, int32_t hy, int32_t hz) {
  if (!a) return;
  a->headax = hx;
  a->headay = hy;
  a->headaz = hz;
}

void qx_actor_setcameratarget(qx_tactor* a, float px, float py, float pz, float tx, float ty, float tz, int32_t az) {
  if (!a) return;
  a->x = px;
  a->y = py;
  a->z = pz;
  // The direction to the target settles only two angles, so the roll about it comes from the
  // caller.
  qx_eng3d_vectortoangle(px, py, pz, tx, ty, tz, &a->ax, &a->ay);
  a->az = az;
}

void qx_actor_setcamerafollow(qx_tactor* a, float x, float y, float z, int32_t ax, int32_t ay, int32_t az,
                              float height, float distance) {
  if (!a) return;
  a->ax = ax;
  a->ay = ay;
  a->az = az;
  // Backs the camera away from the point along its own line of sight. With ax and ay 0, height -20
  // and distance 100 it lands at (x, y - 20, z - 100); a negative height raises it.
  const float cx = qx_eng3d_getfcos(ax), sx = qx_eng3d_getfsin(ax);
  a->x = x - cx * (qx_eng3d_getfsin(ay) * distance);
  a->y = (y + height) + sx * distance;
  a->z = z - cx * (qx_eng3d_getfcos(ay) * distance);
}

// ---- Collision switches ----

void qx_actor_getcolcylinder(qx_tactor* a, float* height, float* radius) {
  if (height) *height = a ? a->colheight : 0.0f;
  if (radius) *radius = a ? a->colradius : 0.0f;
}

void qx_actor_setcolcylinder(qx_tactor* a, float height, float radius) {
  if (!a) return;
  a->colheight = height;
  a->colradius = radius;
}

// Makes the next level test that consumes the flag report a hit even if nothing was touched. It
// works once, since the test clears it.
void qx_actor_forcecollision(qx_tactor* a) { setbit(a, QX_ACTOR_FORCECOL, true); }
// The bits are stored as "off" switches, so an actor with no flags set collides with everything.
void qx_actor_enablecollision2d(qx_tactor* a) { setbit(a, QX_ACTOR_NOCOL2D, false); }
void qx_actor_disablecollision2d(qx_tactor* a) { setbit(a, QX_ACTOR_NOCOL2D, true); }
int32_t qx_actor_iscollision2d(qx_tactor* a) { return clearbit(a, QX_ACTOR_NOCOL2D); }
void qx_actor_enablecollision3d(qx_tactor* a) { setbit(a, QX_ACTOR_NOCOL3D, false); }
void qx_actor_disablecollision3d(qx_tactor* a) { setbit(a, QX_ACTOR_NOCOL3D, true); }
int32_t qx_actor_iscollision3d(qx_tactor* a) { return clearbit(a, QX_ACTOR_NOCOL3D); }
void qx_actor_enablecollisionactor(qx_tactor* a) { setbit(a, QX_ACTOR_NOCOLACTOR, false); }
void qx_actor_disablecollisionactor(qx_tactor* a) { setbit(a, QX_ACTOR_NOCOLACTOR, true); }
int32_t qx_actor_iscollisionactor(qx_tactor* a) { return clearbit(a, QX_ACTOR_NOCOLACTOR); }

// ---- Collision against the level ----

int32_t qx_actor_testcol2d(qx_tactor* a, int32_t id, float offset, float r, float s) {
  // Works in two stages: the horizontal move is swept and pushed out, which settles x and z, then
  // a vertical probe looks for the ground under that point. The ground height goes to coly and
  // a->y is left as it is, so the caller decides whether the actor stands on it. The return value
  // covers the first stage and a forced hit, not the ground.
  if (!a) return 0;
  qx_tbase* level = qx_actor_level("qx_actor_testcol2d");
  if (!level) return 0;
  // 3D collision off: the move is taken as it is, and a forced hit stays
  // for the test that will look at it.
  if (a->flags & QX_ACTOR_NOCOL3D) {
    a->colx = a->x;
    a->coly = a->y;
    a->colz = a->z;
    return 0;
  }
  int32_t hit = 0;
  if (a->flags & QX_ACTOR_FORCECOL) {
    a->flags &= ~QX_ACTOR_FORCECOL;
    hit = 1;
  }
  a->coly = a->y;
  const bool unmoved = a->prevx == a->x && a->prevy == a->y && a->prevz == a->z;
  // These are both input and output of the two lambdas: the end of the sweep going in, the settled
  // point coming out. The captures are by reference, so each call changes what the next one starts
  // from.
  float wx = a->x, wy = a->y + offset, wz = a->z;
  float nx = 0.0f, ny = -1.0f, nz = 0.0f;
  auto cylinder = [&](float x0, float y0, float z0, int32_t noworld) {
    return qx_base_testcol3dcylinder(level, id, x0, y0, z0, r, &wx, &wy, &wz, &nx, &ny, &nz, noworld);
  };
  auto sphere = [&](float radius) {
    return qx_base_testcol3dsphere(level, id, wx, wy, wz, radius, &wx, &wy, &wz, &nx, &ny, &nz, 0);
  };
  if (!(a->flags & QX_ACTOR_NOCOL2D) && !unmoved) {
    a->colx = a->x;
    a->colz = a->z;
    if (s <= 0.0f) {
      wy = a->y + offset;
      hit |= cylinder(a->prevx, a->prevy + offset, a->prevz, 0);
      // With no sphere radius given, the collision cylinder's own radius serves for the sphere
      // test below.
      s = a->colradius;
    } else {
      // Tall enough for a head: its sphere is swept and pushed out first.
      if (s - offset < a->colheight - s) {
        // With s 20, offset -20 and colheight 100 the test is 40 < 80, so the head counts as
        // separate from the body: its sphere is centred at y - 80, the body's at y - 20. The sweep
        // starts half a radius higher, at prevy - 90.
        wy = a->y - a->colheight + s;
        hit |= cylinder(a->prevx, a->prevy - a->colheight + s * 0.5f, a->prevz, 0);
        // The sweep may have changed wy, so the head's height is put back. wx and wz are kept on
        // purpose, to carry the push from one test to the next.
        wy = a->y - a->colheight + s;
        hit |= sphere(s);
      }
      wy = a->y + offset;
      hit |= cylinder(a->prevx, a->prevy + offset, a->prevz, 0);
    }
    wy = a->y + offset;
    hit |= sphere(s);
  }
  // Saved before the ground probe, which writes to wx and wz as well.
  a->colx = wx;
  a->colz = wz;
  // The ground under the settled point; an actor standing still is only
  // looked at against what moves (boxes, actors).
  wy = a->y + offset + 32768.0f;
  int32_t ground = cylinder(wx, a->y + offset, wz, unmoved ? 1 : 0);
  // A still actor that finds nothing keeps coly at its own y and its earlier normal, because the
  // world was left out of the probe and a miss says nothing about the ground.
  if (!ground && !unmoved) {
    wx = a->colx;
    wy = a->y + offset;
    wz = a->colz;
    // Second try, from 32768 above down to the body: it finds ground that lies over the point, as
    // when the actor has sunk below the floor. The end point is reloaded first because the failed
    // probe may have altered it.
    ground = cylinder(a->colx, a->y + offset - 32768.0f, a->colz, 0);
    if (!ground) {
      // No ground either way: height 0 and a flat normal stand in for it.
      a->coly = 0.0f;
      a->colnormx = 0.0f;
      a->colnormy = -1.0f;
      a->colnormz = 0.0f;
    }
  }
  if (ground) {
    a->colnormx = nx;
    a->colnormy = ny;
    a->colnormz = nz;
    // The probe stops with its centre r above the surface, so r is added to reach the surface: a
    // centre at 90 with r 10 gives ground at 100.
    a->coly = wy + r;
  }
  a->x = a->colx;
  a->z = a->colz;
  setbit(a, QX_ACTOR_LASTHIT, hit != 0);
  return hit;
}

int32_t qx_actor_testcol3d(qx_tactor* a, int32_t id, float r) {
  // Sweeps the whole move on all three axes and writes the settled point straight into the
  // position, unlike qx_actor_testcol2d, which leaves y alone. There is no separate ground probe.
  if (!a) return 0;
  qx_tbase* level = qx_actor_level("qx_actor_testcol3d");
  if (!level) return 0;
  const int32_t forced = (a->flags & QX_ACTOR_FORCECOL) ? 1 : 0;
  // Cleared whether or not the sweep hits, so a forced hit counts for one call only.
  a->flags &= ~QX_ACTOR_FORCECOL;
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;
  const int32_t g =
      qx_base_testcol3dcylinder(level, id, a->prevx, a->prevy, a->prevz, r, &a->x, &a->y, &a->z, &nx, &ny, &nz, 0);
  // Without a contact the last 3D normal stays, even when a forced hit makes the call return 1.
  if (g) {
    a->col3dnormx = nx;
    a->col3dnormy = ny;
    a->col3dnormz = nz;
  }
  a->colx = a->x;
  a->coly = a->y;
  a->colz = a->z;
  const int32_t hit = forced || g ? 1 : 0;
  setbit(a, QX_ACTOR_LASTHIT, hit);
  return hit;
}

void qx_actor_getcol3dnorm(qx_tactor* a, float* x, float* y, float* z) {
  if (a) put3(a->col3dnormx, a->col3dnormy, a->col3dnormz, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

// Reports the latest level test that got as far as storing its result. Tests between actors do not
// touch this bit.
int32_t qx_actor_getlastcollision(qx_tactor* a) { return a && (a->flags & QX_ACTOR_LASTHIT) ? 1 : 0; }

void qx_actor_getcolpos(qx_tactor* a, float* x, float* y, float* z) {
  if (a) put3(a->colx, a->coly, a->colz, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

void qx_actor_setcolpos(qx_tactor* a, float x, float y, float z) {
  if (!a) return;
  a->colx = x;
  a->coly = y;
  a->colz = z;
}

void qx_actor_getcolnorm(qx_tactor* a, float* x, float* y, float* z) {
  if (a) put3(a->colnormx, a->colnormy, a->colnormz, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

void qx_actor_setcolnorm(qx_tactor* a, float x, float y, float z) {
  if (!a) return;
  a->colnormx = x;
  a->colnormy = y;
  a->colnormz = z;
}

// ---- Actor against actor ----

int32_t qx_actor_recalecol2dactor(qx_tactor* a, qx_tactor* b) {
  // Pushes two overlapping actors apart on x and z. The switch works differently on each side: set
  // on a it cancels the test, set on b it only keeps b from being moved.
  if (!a || !b || a == b || (a->flags & QX_ACTOR_NOCOLACTOR)) return 0;
  float dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
  float limit;
  // A positive dy means b is the lower one, so b's height must reach up to a. Unmirrored, b 30
  // below a with height 50 passes, and with height 20 it does not.
  if (dy > 0.0f) {
    limit = b->colheight;
    if (mirrored(b)) limit += a->colheight;
  } else {
    dy = -dy;
    limit = a->colheight;
    if (mirrored(a)) limit += b->colheight;
  }
  if (dy > limit) return 0;
  const float dist = qx_driver_fastsqrt(dx * dx + dz * dz);
  // Turns dx and dz into a unit direction. At distance 0 there is none, and the guard avoids
  // dividing by zero.
  if (dist != 0.0f) {
    dx /= dist;
    dz /= dist;
  }
  // Radii 10 and 15 at distance 20 overlap by 5: each actor moves 2.5, or a moves the full 5 when
  // b does not give way. Actors that just touch give 0 and are left alone.
  const float overlap = a->colradius + b->colradius - dist;
  if (overlap <= 0.0f) return 0;
  if (b->flags & QX_ACTOR_NOCOLACTOR) {
    a->x -= dx * overlap;
    a->z -= dz * overlap;
  } else {
    const float mx = dx * overlap * 0.5f, mz = dz * overlap * 0.5f;
    a->x -= mx;
    a->z -= mz;
    b->x += mx;
    b->z += mz;
  }
  return 1;
}

int32_t qx_actor_testcol2dactor(qx_tactor* a, qx_tactor* b) {
  if (!a || !b || (a->flags & QX_ACTOR_NOCOLACTOR)) return 0;
  const float top = b->y - b->colheight, bottom = mirrored(b) ? b->y + b->colheight : b->y;
  // Measures from b's upright axis to the path a took this frame, so a fast mover cannot skip over
  // b between two positions. Only b's height counts, b is taken where it stands now, and neither
  // actor is moved.
  const float d = qx_eng3d_getdistsegment(b->x, bottom, b->z, b->x, top, b->z, a->prevx, a->prevy, a->prevz, a->x,
                                          a->y, a->z);
  return d < a->colradius + b->colradius ? 1 : 0;
}

// ---- Event tests ----

int32_t qx_actor_testevent(qx_tbase* level, qx_tactor* a, float x0, float y0, float z0, float x1, float y1, float z1,
                           int32_t samples, int32_t id) {
  if (!level || !a || !a->model) return 0;
  qx_tskin* skin = a->model->skin;
  if (!skin || !(a->model->flags & QX_MODEL_DYNAMICCOLLISION)) return 0;
  const float bottom = mirrored(a) ? a->y + a->colheight : a->y;
  // A cheap test of the segment against the actor's cylinder comes first, so the costly posing
  // below is done only for near ones. Parts of the model that reach outside the cylinder are
  // therefore missed when the segment passes only through them.
  if (!(qx_eng3d_getdistsegment(a->x, bottom, a->z, a->x, a->y - a->colheight, a->z, x0, y0, z0, x1, y1, z1) <
        a->colradius))
    return 0;
  // Takes the highest level of detail present, from 2 down to 0; a skin with none cannot be hit.
  int32_t lod = 2;
  while (lod >= 0 && !qx_skin_getscn3d(skin, lod)) --lod;
  if (lod < 0) return 0;
  qx_tscn3d* scene = qx_skin_getscn3d(skin, lod);
  const int32_t n = qx_scn3d_getnbobj3d(scene);
  // Only the objects that answer to the id take part in the pose; the
  // others' shown state is given back afterwards.
  std::vector<uint8_t> hidden(static_cast<size_t>(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; ++i) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
    // The state must be read before the object is changed, as it is the only record for the
    // restore at the end.
    hidden[i] = qx_obj3d_ishided(o) ? 1 : 0;
    if (qx_obj3d_getcollisionid(o) & id) qx_obj3d_unhide(o);
    else qx_obj3d_hide(o);
  }
  // Poses the objects where the actor stands, with its current counters and blend. It has to run
  // after the visibility pass and before the tests, which look at the posed objects.
  qx_skin_process(skin, level->world, lod, a->x, a->y, a->z, a->ax, a->ay, a->az, nullptr, 0, nullptr, a->lastcount,
                  a->blendcount, a->blendfactor, 0);
  int32_t hit = 0;
  // The first hit ends the loop through its condition rather than a return, so the restore below
  // runs in either case.
  for (int32_t i = n - 1; i >= 0 && !hit; --i) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
    if ((qx_obj3d_getcollisionid(o) & id) && qx_obj3d_testcol3dinsidedst(o, x0, y0, z0, x1, y1, z1, samples)) hit = 1;
  }
  for (int32_t i = 0; i < n; ++i) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
    if (hidden[i]) qx_obj3d_hide(o);
    else qx_obj3d_unhide(o);
  }
  return hit;
}

int32_t qx_actor_testeventbox(qx_tactor* a, qx_teventbox* box, float value, int32_t mode) {
  if (!a || !box) return 0;
  // Hands the box the whole move of the frame, not just the end point, so the previous position
  // must be current when this is called.
  return qx_eventbox_test(box, a->prevx, a->prevy, a->prevz, a->x, a->y, a->z, value, mode);
}
