// qx_automat: angles and turning, the automat's vector transforms, the
// launch into the air, inertia on the ground and in the air, and the
// perception of enemies.
#include <cstdlib>

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_baserecord.h"
#include "qx_eng3d.h"
#include "qx_driver.h"
#include "qx_sys.h"

namespace {

void put(int32_t v, int32_t* out) {
  if (out) *out = v;
}

// One axis of the turning step: true when it has arrived.
bool turnaxis(int32_t* current, int32_t wanted, int32_t step) {
  int32_t w = wanted;
  qx_eng3d_prepinterpolang(current, &w);
  *current = w >= *current ? *current + step : *current - step;
  int32_t c = *current, w2 = wanted;
  qx_eng3d_prepinterpolang(&c, &w2);
  // The distance is measured again after the step, so up to two steps can be covered in one call.
  // Where no wrap is involved, going from 100 to 115 by 10 first gives 110; the 5 left are within
  // the step, so the angle becomes exactly 115 instead of swinging around it.
  if (step >= std::abs(c - w2)) {
    *current = wanted;
    return true;
  }
  return false;
}

// The distances and angles toward the target.
void measure(qx_tautomat* a) {
  qx_tactor* other = a->target->actor;
  a->targetdist2d = qx_actor_getactordistance2d(a->actor, other);
  a->targetdist3d = qx_actor_getactordistance3d(a->actor, other);
  qx_actor_getactorangdelta(a->actor, other, &a->targetpitch, &a->targetpitchdelta, &a->targetheading,
                            &a->targetheadingdelta);
  // Both deltas lose their sign, so one comparison with a limit such as fireanglemax covers either
  // side; the pitch and heading themselves keep theirs.
  a->targetpitchdelta = std::abs(a->targetpitchdelta);
  a->targetheadingdelta = std::abs(a->targetheadingdelta);
}

// Inertia a millisecond at a time, then the move and the collision test.
void glide(qx_tautomat* a, float keep, float force, float floor) {
  const int32_t ms = qx_driver_gettimer();
  const float ft = qx_driver_getftimer();
  float sx = 0.0f, sz = 0.0f;
  // Stepping by the millisecond gives one frame of 20 ms the same path as two of 10, apart from
  // the cut below. With keep 99 and force 0.01, as on the ground, inertia settles at the force
  // itself, since 0.99 v + 0.01 f equals v when v is f. With keep 99.7 and no force, about 5
  // percent is left after 1000 ms.
  for (int32_t t = 0; t < ms; ++t) {
    a->inertiax = a->inertiax * keep / 100.0f + a->forcex * force;
    a->inertiaz = a->inertiaz * keep / 100.0f + a->forcez * force;
    sx += a->inertiax;
    sz += a->inertiaz;
  }
  // The decay alone approaches zero without reaching it soon, so a small rest is cut off.
  if (a->inertiax > -floor && a->inertiax < floor) a->inertiax = 0.0f;
  if (a->inertiaz > -floor && a->inertiaz < floor) a->inertiaz = 0.0f;
  sx += a->velocityx * ft;
  sz += a->velocityz * ft;
  qx_actor_move(a->actor, sx, 0.0f, sz);
  qx_actor_testcol2d(a->actor, a->collisionid, a->colposition, a->colcylinder, a->colsphere);
}

}  // namespace

// ---- Angles ----

void qx_automat_getang(qx_tautomat* automat, int32_t* x, int32_t* y, int32_t* z) {
  put(automat ? automat->ax : 0, x);
  put(automat ? automat->ay : 0, y);
  put(automat ? automat->az : 0, z);
}

// The wanted angles are set along with the current ones, or the next qx_automat_turnstep would
// turn the automat back toward its old wish.
void qx_automat_setang(qx_tautomat* automat, int32_t x, int32_t y, int32_t z) {
  if (!automat) return;
  automat->ax = automat->wantax = x;
  automat->ay = automat->wantay = y;
  automat->az = automat->wantaz = z;
  if (automat->actor) qx_actor_setang(automat->actor, x, y, z);
}

int32_t qx_automat_getdeltaanglook(qx_tautomat* automat) {
  if (!automat || !automat->actor) return 0;
  qx_eng3d_prepinterpolang(&automat->ay, &automat->actor->ay);
  return automat->ay - automat->actor->ay;
}

void qx_automat_transformvector2d(qx_tautomat* automat, float* x, float* z) {
  if (!x || !z) return;
  if (!automat) {
    *x = *z = 0.0f;
    return;
  }
  const float s = qx_eng3d_getfsin(automat->ay), c = qx_eng3d_getfcos(automat->ay);
  // Both inputs are saved because x is overwritten before z is computed. An input of (0, v) gives
  // (v sin, -v cos), the same forward direction qx_automat_project uses; at heading 0 that is (0,
  // -v).
  const float vx = *x, vz = *z;
  *x = vz * s - vx * c;
  *z = -(vx * s + vz * c);
}

void qx_automat_transformvector3d(qx_tautomat* automat, float* x, float* y, float* z) {
  if (!x || !y || !z) return;
  if (!automat) {
    *x = *y = *z = 0.0f;
    return;
  }
  const float sa = qx_eng3d_getfsin(automat->ax), ca = qx_eng3d_getfcos(automat->ax);
  const float su = qx_eng3d_getfsin(automat->ay), cu = qx_eng3d_getfcos(automat->ay);
  const float sb = qx_eng3d_getfsin(automat->az), cb = qx_eng3d_getfcos(automat->az);
  const float vx = *x, vy = *y, vz = *z;
  *x = -(cu * cb * vx + (su * sa * cb + ca * sb) * vy + (sa * sb - ca * su * cb) * vz);
  *y = -(-cu * sb * vx + (ca * cb - sa * su * sb) * vy + (sa * cb + ca * su * sb) * vz);
  *z = -(su * vx + -sa * cu * vy + ca * cu * vz);
}

int32_t qx_automat_interpolang(qx_tautomat* automat, int32_t x, int32_t y, int32_t z, int32_t step) {
  if (!automat) return 0;
  // Every axis steps, whether or not another has arrived.
  const bool ax = turnaxis(&automat->ax, x, step);
  const bool ay = turnaxis(&automat->ay, y, step);
  const bool az = turnaxis(&automat->az, z, step);
  return ax && ay && az ? 1 : 0;
}

// ---- Jumps and inertia ----

void qx_automat_project(qx_tautomat* automat, float speed, float verticalspeed, int32_t heading) {
  // State 4 is the airborne one: an automat already in the air keeps its course, and a second
  // launch changes nothing until it lands.
  if (!automat || !automat->actor || automat->state == 4) return;
  automat->state = 4;
  automat->inertiax = qx_eng3d_getfsin(heading) * speed;
  automat->inertiaz = -qx_eng3d_getfcos(heading) * speed;
  // jumptime, verticalspeed and jumplevel belong together: qx_automat_airbornestep works out the
  // height from them, so a launch sets all three.
  automat->jumptime = 0;
  automat->verticalspeed = verticalspeed;
  automat->jumplevel = automat->actor->y + automat->colposition;
}

void qx_automat_resetinertiapos(qx_tautomat* automat) {
  if (automat) automat->inertiax = automat->inertiaz = 0.0f;
}

void qx_automat_resetjump(qx_tautomat* automat) {
  if (!automat || !automat->actor) return;
  automat->jumptime = 0;
  automat->jumplevel = automat->actor->y;
  automat->verticalspeed = 0.0f;
}

// Replaces the force instead of adding to it, so the last push of a frame counts.
// qx_automat_process clears the force at its start, so a steady gait needs a new push each frame.
void qx_automat_push(qx_tautomat* automat, float speed) {
  automat->forcex = 0.0f;
  automat->forcez = speed;
  qx_automat_transformvector2d(automat, &automat->forcex, &automat->forcez);
}

void qx_automat_groundmotion(qx_tautomat* automat) {
  if (!automat || !automat->actor) return;
  glide(automat, 99.0f, 0.01f, 0.001f);
  const bool tx = automat->flags & QX_AUTOMAT_TILTX, tz = automat->flags & QX_AUTOMAT_TILTZ;
  int32_t x = 0, z = 0;
  if (tx || tz) {
    const qx_tactor* actor = automat->actor;
    qx_eng3d_normaltoangle(actor->colnormx, actor->colnormy, actor->colnormz, &x, automat->ay, &z);
  }
  // An axis without its tilt flag gets 0 as its wish, so qx_automat_turnstep levels it again after
  // the flag is cleared.
  automat->wantax = tx ? x : 0;
  automat->wantaz = tz ? z : 0;
}

void qx_automat_airbornemotion(qx_tautomat* automat) {
  if (!automat || !automat->actor) return;
  // No force in the air: the forces of the frame stay out of it.
  const float fx = automat->forcex, fz = automat->forcez;
  automat->forcex = automat->forcez = 0.0f;
  glide(automat, 99.7f, 0.0f, 0.01f);
  automat->forcex = fx;
  automat->forcez = fz;
}

// ---- Perception ----

void qx_automat_perceive(qx_tautomat* automat) {
  if (!automat || !automat->actor) return;
  automat->target = qx_automat_find(automat->target);
  if (automat->target && !automat->target->actor) automat->target = nullptr;
  if (automat->target) {
    measure(automat);
    if (automat->target->life <= 0.0f) {
      automat->target = nullptr;
      if ((qx_sys_getrandom() & 3) == 0) qx_automat_playsound(automat, QX_AUTOMAT_HAPPY);
    } else if (automat->targetdist3d >= automat->lostdistance) {
      // Distance alone loses a living target here, not lack of sight; the search for another waits
      // for the next call.
      automat->target = nullptr;
    }
    return;
  }
  qx_tbase* level = qx_base_getcurrent();
  if (!level || qx_automat_getnbfamily() == 0) return;
  // The first visible enemy in the level's actor order is taken, not the nearest one.
  for (int32_t i = 0; i < level->actorcount; ++i) {
    qx_tactor* other = &level->actors[i];
    qx_tautomat* them = qx_automat_find(other->automat);
    // Never itself, whatever its family thinks of its own.
    if (!them || them == automat || them->life <= 0.0f) continue;
    if (!(qx_automat_getfamilyflag(automat->family, them->family) & QX_FAMILY_ENEMY)) continue;
    if (qx_actor_checkactorvisible(automat->actor, other, automat->detectmin, automat->detectmax,
                                   automat->visionanglemax, automat->headheight, them->headheight,
                                   automat->visibilityradius, automat->collisionid, 2) != 0.0f)
      continue;
    automat->target = them;
    qx_automat_playsound(automat, QX_AUTOMAT_SURPRISE);
    // Measured at once, because the state handler that qx_automat_process runs later in the frame
    // reads these distances and angles.
    measure(automat);
    return;
  }
}

// Confirms that the target still exists and has an actor, and forgets it otherwise; its life is
// not tested here.
qx_tautomat* qx_automat_livetarget(qx_tautomat* automat) {
  if (!automat || !automat->target) return nullptr;
  qx_tautomat* t = qx_automat_find(automat->target);
  if (!t || !t->actor) automat->target = t = nullptr;
  return t;
}

// ---- Steps of the state machine and the orders ----

bool qx_automat_chance(int32_t k, int32_t* r) {
  const int32_t drawn = static_cast<int32_t>(qx_sys_getrandom() & 0x7FFFFFFFu);
  if (r) *r = drawn;
  // The shift leaves a number from 0 to 2^(31-k) - 1. With k 17 that is 16384 values, so a 20 ms
  // frame succeeds 20 times in 16384, about once in 16 seconds at any usual frame rate.
  return qx_driver_gettimer() > drawn >> k;
}

bool qx_automat_turnstep(qx_tautomat* automat) {
  const int32_t step = qx_ftoi(qx_driver_getftimer() * automat->speedrot);
  return qx_automat_interpolang(automat, automat->wantax, automat->wantay, automat->wantaz, step) != 0;
}

int32_t qx_automat_headingto(qx_tautomat* automat, float x, float z) {
  const qx_tactor* actor = automat->actor;
  // 2048 is a quarter turn where 8192 make a circle; the sum is not wrapped back into the circle.
  return qx_eng3d_getargument(x - actor->x, z - actor->z) + 2048;
}

void qx_automat_randomturn(qx_tautomat* automat, int32_t r) {
  int32_t turn = qx_ftoi(qx_driver_getftimer() * automat->speedrot);
  // The callers compare the high bits of r with the frame time, so its lowest bit is still free to
  // choose the side.
  if ((r & 1) == 0) turn = -turn;
  // The automat's heading turns, or the copy of its angles into the actor
  // at the end of the frame would undo the turn and it would never wander.
  automat->ay += turn;
  qx_actor_addang(automat->actor, 0, turn, 0);
}

void qx_automat_airbornestep(qx_tautomat* automat) {
  qx_tactor* actor = automat->actor;
  const float y = qx_eng3d_getgravity(automat->jumplevel, automat->verticalspeed, &automat->jumptime,
                                      automat->gravity, qx_driver_gettimer());
  // y grows downward, so reaching or passing coly means landing, and the actor is put exactly on
  // that level.
  if (y >= actor->coly) {
    actor->y = actor->coly;
    automat->lastjumplevel = automat->jumplevel - actor->coly;
    automat->state = qx_automat_livetarget(automat) ? 5 : 1;
  } else {
    actor->y = y;
  }
}
