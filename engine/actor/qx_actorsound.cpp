// qx_actor: the actor's tracked 3D sound, its direction and frame
// conversions, distances and angle deltas between actors, and the sight
// test of the automats' perception. The listener is the level's camera.
//
// Every formula runs as written, in single floats and in the order given,
// with the table sine and cosine and the driver's bit-shift square root:
// scripts and the automats compare these values against thresholds.
#include "qx_actor.h"
#include "qx_actorwork.h"
#include "qx_baserecord.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_sound.h"
#include "qx_str.h"

namespace {

// Answer of the sight test when no distance stands for the failure: null or identical actors, no
// level, outside the angle limit, or no test chosen. Seen is 0.0, so a nonzero answer means not
// seen.
constexpr float kunseen = 65536.0f;

// Left squared so that limits can be compared without taking a root.
float squared(float dx, float dy, float dz) { return dx * dx + dy * dy + dz * dz; }

}  // namespace

// ---- Sound ----

void qx_actor_playsound(qx_tbase* level, qx_tactor* a, const char* name, int32_t volume, int32_t pitch,
                        float distance, int32_t flags) {
  if (!level || !a || !name || !name[0]) return;
  // Either bit 2 or bit 4 makes the sound the actor's tracked one. Without them it is played once
  // and the actor's sound fields and running voice stay untouched.
  const bool tracked = (flags & 6) != 0;
  if (tracked) {
    // The earlier sound is stopped first, while state and voice still describe it; once voice is
    // overwritten below, its number is lost.
    qx_actor_stopsound(a);
    qx_str_copy(a->soundname, name);
    a->volume = volume;
    a->soundflags = flags;
    a->sounddistance = distance;
    a->pitch = pitch;
  }
  const float d =
      qx_driver_fastsqrt(squared(a->x - level->camerax, a->y - level->cameray, a->z - level->cameraz));
  // At or beyond the distance no voice is asked for, and a tracked sound falls through to the last
  // line.
  if (d < distance) {
    const int32_t voice =
        qx_sound_play3d(name, level->camerax, level->cameray, level->cameraz, level->cameraax, level->cameraay,
                        level->cameraaz, a->x, a->y, a->z, volume, pitch, distance, flags);
    if (!tracked) return;
    a->voice = voice;
    if (voice != -1) {
      a->soundstate = QX_ACTORSOUND_PLAYING;
      return;
    }
  }
  // No voice runs here. With flags 4 or 6 the state becomes START and the stored name and settings
  // stay for a later start; with flags 2 the sound is simply over.
  if (tracked) a->soundstate = (flags & 4) ? QX_ACTORSOUND_START : QX_ACTORSOUND_NONE;
}

// Changes only the stored settings; a voice already running gets no call from here.
void qx_actor_updatesound(qx_tactor* a, int32_t volume, int32_t pitch, float distance) {
  if (!a) return;
  a->volume = volume;
  a->pitch = pitch;
  a->sounddistance = distance;
}

void qx_actor_stopsound(qx_tactor* a) {
  if (!a || a->soundstate == QX_ACTORSOUND_NONE) return;
  // Only PLAYING owns a voice. In START the field may still hold the number of an earlier sound,
  // which must not be stopped.
  if (a->soundstate == QX_ACTORSOUND_PLAYING) qx_sound_stop(a->voice);
  a->soundstate = QX_ACTORSOUND_NONE;
}

int32_t qx_actor_getsoundstate(qx_tactor* a) { return a ? a->soundstate : -1; }

// ---- Directions and frames ----

void qx_actor_getvector3d(qx_tactor* a, float* x, float* y, float* z) {
  const int32_t ax = a ? a->ax : 0, ay = a ? a->ay : 0;
  // The unit vector the actor faces: angles of zero give (0, 0, -1), and a positive ax tilts it
  // toward negative y, which is up. A null actor gives zeros.
  const float vx = a ? -qx_eng3d_getfsin(-ay) * qx_eng3d_getfcos(-ax) : 0.0f;
  const float vy = a ? qx_eng3d_getfsin(-ax) : 0.0f;
  const float vz = a ? -qx_eng3d_getfcos(-ay) * qx_eng3d_getfcos(-ax) : 0.0f;
  if (x) *x = vx;
  if (y) *y = vy;
  if (z) *z = vz;
}

void qx_actor_transformvector2d(qx_tactor* a, float* x, float* z) {
  if (!a || !x || !z) return;
  // Both inputs are copied because x is overwritten before z is computed from them.
  const float px = *x, pz = *z;
  *x = -(qx_eng3d_getfsin(2048 - a->ay) * px + qx_eng3d_getfsin(-a->ay) * pz);
  *z = -(qx_eng3d_getfcos(2048 - a->ay) * px + qx_eng3d_getfcos(-a->ay) * pz);
}

void qx_actor_transformvector3d(qx_tactor* a, float* x, float* y, float* z) {
  if (!a || !x || !y || !z) return;
  // Local to level axes through all three angles. With angles of zero x and z change sign and y
  // stays: (1, 2, 3) becomes (-1, 2, -3).
  const float sx = qx_eng3d_getfsin(a->ax), cx = qx_eng3d_getfcos(a->ax);
  const float sy = qx_eng3d_getfsin(a->ay), cy = qx_eng3d_getfcos(a->ay);
  const float sz = qx_eng3d_getfsin(a->az), cz = qx_eng3d_getfcos(a->az);
  const float px = *x, py = *y, pz = *z;
  *x = -(cy * cz * px - (cz * sy * sx + sz * cx) * py + (sz * sx - cz * sy * cx) * pz);
  *y = -(-sz * cy * px - (cz * cx - sz * sy * sx) * py + (cz * sx + sz * sy * cx) * pz);
  *z = -(sy * px + sx * cy * py + cy * cx * pz);
}

// ---- Distances and angles between actors ----

float qx_actor_getcameradistance(qx_tactor* a) { return a ? a->cameradistance : 0.0f; }

float qx_actor_getactordistance2d(qx_tactor* a, qx_tactor* b) {
  if (!a || !b) return 0.0f;
  // Height still counts, four times over, so actors on different floors come out far apart: 300
  // along x and 100 in height give about 500, against about 316 in the 3D distance.
  const float dy = b->y - a->y;
  return qx_driver_fastsqrt(squared(b->x - a->x, 4.0f * dy, b->z - a->z));
}

float qx_actor_getactordistance3d(qx_tactor* a, qx_tactor* b) {
  if (!a || !b) return 0.0f;
  return qx_driver_fastsqrt(squared(b->x - a->x, b->y - a->y, b->z - a->z));
}

void qx_actor_getactorangdelta(qx_tactor* a, qx_tactor* b, int32_t* pitch, int32_t* pitchdelta, int32_t* heading,
                               int32_t* headingdelta) {
  if (!a || !b) return;
  const float dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
  // Negated to match ax: a target above has a negative dy and so a positive pitch.
  int32_t p = -qx_eng3d_getargument(qx_driver_fastsqrt(dx * dx + dz * dz), dy);
  // Brings both angles into one turn so that the difference is the short way round. The actor's
  // own angle is passed by address and may be rewritten, so the deltas are taken only afterwards.
  qx_eng3d_prepinterpolang(&p, &a->ax);
  int32_t h = qx_eng3d_getargument(dx, dz) + 2048;
  qx_eng3d_prepinterpolang(&h, &a->ay);
  if (pitch) *pitch = p;
  if (pitchdelta) *pitchdelta = p - a->ax;
  if (heading) *heading = h;
  if (headingdelta) *headingdelta = h - a->ay;
}

// ---- Sight ----

namespace {

// The sight line from a's eye to b's eye against the level: 0.0 when
// nothing stops it, else how far short of b's eye it was stopped.
float sightline(qx_tbase* level, const qx_tactor* a, const qx_tactor* b, float eye, float othereye, float radius,
                int32_t id) {
  const float tx = b->x, ty = b->y + othereye, tz = b->z;
  float ex = tx, ey = ty, ez = tz, nx = 0.0f, ny = 0.0f, nz = 0.0f;
  if (!qx_base_testcol3dcylinder(level, id, a->x, a->y + eye, a->z, radius, &ex, &ey, &ez, &nx, &ny, &nz, 0))
    return 0.0f;
  return qx_driver_fastsqrt(squared(tx - ex, ty - ey, tz - ez));
}

// 1 when b lies within the angle limit of a's heading (a unchanged).
bool inview(const qx_tactor* a, const qx_tactor* b, int32_t limit) {
  int32_t heading = qx_eng3d_getargument(b->x - a->x, b->z - a->z) + 2048;
  int32_t angle = a->ay;
  qx_eng3d_prepinterpolang(&heading, &angle);
  // The limit holds to either side and is exclusive: 1536 accepts differences from -1535 to 1535.
  return qx_eng3d_iabsolute(heading - angle) < limit;
}

}  // namespace

float qx_actor_checkactorvisible(qx_tactor* a, qx_tactor* b, float nearest, float farthest, int32_t anglelimit,
                                 float eye, float othereye, float radius, int32_t id, int32_t mode) {
  if (!a || !b || a == b) return kunseen;
  qx_tbase* level = qx_actor_level("qx_actor_checkactorvisible");
  if (!level) return kunseen;
  const float dist2 = squared(b->x - a->x, b->y - a->y, b->z - a->z);
  // Closer than nearest, b is noticed whatever the angle or the walls: with nearest 200, a
  // distance of 150 compares 22500 with 40000.
  if (dist2 < nearest * nearest) return 0.0f;
  // Too far answers the real distance, not the unseen value.
  if (dist2 > farthest * farthest) return qx_driver_fastsqrt(dist2);
  // Bit 1 asks for the angle test and bit 2 for the sight line. With both, the cheaper angle test
  // goes first and spares the collision test.
  switch (mode & 3) {
    case 3:
      if (!inview(a, b, anglelimit)) return kunseen;
      // A radius of zero or less skips the sight line here, leaving the angle alone to decide;
      // mode 2 runs it with whatever radius is given.
      return radius > 0.0f ? sightline(level, a, b, eye, othereye, radius, id) : 0.0f;
    case 1:
      return inview(a, b, anglelimit) ? 0.0f : kunseen;
    case 2:
      return sightline(level, a, b, eye, othereye, radius, id);
    default:
      return kunseen;
  }
}
