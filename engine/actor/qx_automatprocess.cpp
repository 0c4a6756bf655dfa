// qx_automat: one frame of an automat and the fifteen handlers of its state
// machine. Chances are scaled by the frame time, so that how often an
// automat chatters, strolls or turns does not depend on the frame rate.
#include <cmath>

#include "qx_actor.h"
#include "qx_actorwork.h"
#include "qx_automat.h"
#include "qx_baserecord.h"
#include "qx_driver.h"
#include "qx_player.h"
#include "qx_sys.h"

namespace {

enum : int32_t {
  kSleeping, kWaiting, kStrolling, kStrollTurning, kAirborne, kChasing, kChaseTurning, kWayFollowing,
  kWayTurning, kFighting, kProtecting, kHurt, kDying, kDead, kHeld, kStateCount
};

// Actor animation event bits: 2 when the animation's event key was
// reached (no state here waits for it), and this one.
constexpr int32_t kEventEnd = 4;  // the animation passed its end

void slot(qx_tautomat* a, int32_t s) { a->nextgroupanim = a->groupanim[s]; }

bool aggressive(const qx_tautomat* a) { return a->flags & QX_AUTOMAT_AGGRESSIVE; }
bool collided(const qx_tautomat* a) { return a->actor->flags & QX_ACTOR_LASTHIT; }

void engage(qx_tautomat* a) {
  a->state = a->targetdist3d <= a->fightdistance && aggressive(a) ? kFighting : kChasing;
}

bool running(const qx_tautomat* a) { return a->targetdist3d >= a->runlimit; }

void pushgait(qx_tautomat* a) {
  qx_automat_push(a, a->speed[running(a) ? QX_AUTOMAT_RUN : QX_AUTOMAT_WALK]);
}

// Gait, and for an aggressive automat the fight within reach and the shot.
void pursue(qx_tautomat* a) {
  a->nextgroupanim = qx_automat_gaitgroupanim(a, running(a));
  if (!aggressive(a)) return;
  if (a->fightdistance > a->targetdist3d) a->state = kFighting;
  qx_automat_shoot(a, false, false);
}

// The target cannot be seen from here (0.0 is seen).
bool hidden(qx_tautomat* a, qx_tautomat* target) {
  return qx_actor_checkactorvisible(a->actor, target->actor, a->detectmin, a->detectmax, 0, a->headheight,
                                    target->headheight, a->visibilityradius, a->collisionid, 2) != 0.0f;
}

// A way from the automat to its target, both measured at their collision
// height.
bool searchtarget(qx_tautomat* a, qx_tpathfind* graph, qx_tautomat* target) {
  const qx_tactor* own = a->actor;
  const qx_tactor* them = target->actor;
  return qx_automat_waysearch(a, graph, them->x, them->y + target->colposition, them->z, own->x,
                              own->y + a->colposition, own->z, a->targetdist2d);
}

void startway(qx_tautomat* a, qx_tpathfind* graph) {
  a->flags |= QX_AUTOMAT_WAYPENDING;
  a->state = kWayTurning;
  a->wantay = qx_automat_headingtonode(a, graph, a->waystart);
}

// Toward the target, or for a peaceful automat away from it, half a turn
// give or take.
void turndecision(qx_tautomat* a) {
  a->wantay = a->targetheading;
  if (!aggressive(a)) a->wantay += qx_sys_getsegmentrandom(-512, 512) + 4096;
  a->state = kChaseTurning;
}

// States 2 and 3 up to the push at the walk speed: false when a target
// turned the stroll into a fight or a chase.
bool stroll(qx_tautomat* a) {
  a->nextgroupanim = qx_automat_walkgroupanim(a);
  if (qx_automat_livetarget(a)) {
    engage(a);
    return false;
  }
  qx_automat_push(a, a->speed[QX_AUTOMAT_WALK]);
  return true;
}

// States 7 and 8 up to the push: false when the handler is over.
bool followway(qx_tautomat* a, qx_tpathfind** graph, int32_t* node) {
  *graph = qx_automat_graph(a);
  if (!*graph) {
    a->state = kChasing;
    return false;
  }
  qx_tautomat* target = qx_automat_livetarget(a);
  if (!target) {
    a->state = kWaiting;
    return false;
  }
  pursue(a);
  float radius = 0.0f;
  *node = qx_automat_nextwaynode(a, *graph, &radius);
  if (a->targetdist3d < a->detectmax && !hidden(a, target)) {
    a->state = kChasing;
    return false;
  }
  pushgait(a);
  if (qx_automat_nodepassed(a, *graph, *node, radius)) {
    if (*node == a->wayend) {
      a->state = kChasing;
      return false;
    }
    a->wantay = qx_automat_headingtonode(a, *graph, qx_automat_wayadvance(a, *graph, *node));
    a->state = kWayTurning;
  }
  return true;
}

}  // namespace

// ---- States ----

void qx_automat_statesleeping(qx_tautomat* a) {
  a->nextgroupanim = qx_automat_restgroupanim(a);
  if (qx_automat_livetarget(a)) a->state = kWaiting;
}

void qx_automat_statewaiting(qx_tautomat* a) {
  a->nextgroupanim = qx_automat_restgroupanim(a);
  if (qx_automat_livetarget(a)) {
    engage(a);
    return;
  }
  if (qx_automat_chance(17)) qx_automat_playsound(a, QX_AUTOMAT_RUNTALK);
  if (qx_automat_chance(18)) a->state = kStrolling;
}

void qx_automat_statestrolling(qx_tautomat* a) {
  if (!stroll(a)) return;
  const int32_t ms = qx_driver_gettimer();
  if (collided(a)) {
    if (qx_automat_chance(20)) {
      a->state = kStrollTurning;
      a->wantay = static_cast<int32_t>(qx_sys_getrandom() & 8191);
    }
    return;
  }
  const int32_t r = static_cast<int32_t>(qx_sys_getrandom() & 0x7FFFFFFFu);
  if (ms > r >> 20)
    a->state = kWaiting;
  else if (ms > r >> 23)
    qx_automat_randomturn(a, r);
}

void qx_automat_statestrollturning(qx_tautomat* a) {
  if (!stroll(a)) return;
  if (qx_automat_turnstep(a)) a->state = kStrolling;
}

void qx_automat_stateairborne(qx_tautomat* a) {
  slot(a, QX_SLOT_JUMP);
  qx_automat_airbornestep(a);
}

void qx_automat_statechasing(qx_tautomat* a) {
  qx_tautomat* target = qx_automat_livetarget(a);
  if (!target) {
    a->state = kWaiting;
    return;
  }
  pursue(a);
  pushgait(a);
  const int32_t ms = qx_driver_gettimer();
  if (collided(a)) {
    int32_t r = 0;
    if (qx_automat_chance(20)) {
      qx_tpathfind* graph = qx_automat_graph(a);
      if (!graph || !searchtarget(a, graph, target)) return;
      if (a->targetdist3d >= a->detectmax || hidden(a, target)) startway(a, graph);
    } else if (qx_automat_chance(20)) {
      turndecision(a);
    } else if (qx_automat_chance(20, &r)) {
      a->wantay = r;
      a->state = kChaseTurning;
    }
    return;
  }
  if (qx_automat_chance(17)) qx_automat_playsound(a, QX_AUTOMAT_RUNTALK);
  const int32_t r = static_cast<int32_t>(qx_sys_getrandom() & 0x7FFFFFFFu);
  if (ms > r >> 20)
    qx_automat_randomturn(a, r);
  else if (ms > r >> 23)
    turndecision(a);
}

void qx_automat_statechaseturning(qx_tautomat* a) {
  if (!qx_automat_livetarget(a)) {
    a->state = kWaiting;
    return;
  }
  pursue(a);
  pushgait(a);
  if (qx_automat_turnstep(a)) a->state = kChasing;
}

void qx_automat_statewayfollowing(qx_tautomat* a) {
  qx_tpathfind* graph = nullptr;
  int32_t node = -1;
  if (!followway(a, &graph, &node)) return;
  if (collided(a)) {
    qx_tautomat* target = qx_automat_livetarget(a);
    if (qx_automat_chance(20)) {
      if (searchtarget(a, graph, target)) {
        startway(a, graph);
        return;
      }
    } else if (qx_automat_chance(20)) {
      a->state = kWayTurning;
      a->wantay = static_cast<int32_t>(qx_sys_getrandom() & 8191);
      a->flags |= QX_AUTOMAT_WAYPENDING;
      return;
    } else if (qx_automat_chance(20)) {
      a->wantay = qx_automat_headingtonode(a, graph, node);
      a->state = kWayTurning;
    }
  }
  if (qx_automat_chance(17)) qx_automat_playsound(a, QX_AUTOMAT_RUNTALK);
  if (qx_automat_chance(26)) {
    a->wantay = qx_automat_headingtonode(a, graph, node);
    a->state = kWayTurning;
  }
}

void qx_automat_statewayturning(qx_tautomat* a) {
  qx_tpathfind* graph = nullptr;
  int32_t node = -1;
  if (!followway(a, &graph, &node)) return;
  if (qx_automat_turnstep(a)) {
    a->ay = a->wantay;
    a->state = kWayFollowing;
  }
}

void qx_automat_statefighting(qx_tautomat* a) {
  if (!aggressive(a) || !qx_automat_livetarget(a)) {
    a->state = kWaiting;
    return;
  }
  a->wantay = a->targetheading;
  const int32_t event = a->actor->animevent;
  if (a->targetdist3d > a->fightdistance && qx_automat_isarmed(a)) {
    if (a->targetheadingdelta < a->fireanglemax) {
      slot(a, QX_SLOT_WAITWEAPON);
      qx_automat_shoot(a, true, false);
    }
  } else {
    slot(a, QX_SLOT_FIGHT);
    qx_automat_blow(a);
  }
  if ((event & kEventEnd) && a->targetdist3d >= a->fightdistance) {
    a->state = kChasing;
    a->nextgroupanim = qx_automat_gaitgroupanim(a, running(a));
  }
  qx_automat_turnstep(a);
}

void qx_automat_stateprotecting(qx_tautomat* a) {
  slot(a, QX_SLOT_PROTECT);
  if (!qx_automat_livetarget(a)) {
    a->state = kWaiting;
  } else if (a->actor->animevent & kEventEnd) {
    a->state = kChasing;
    a->nextgroupanim = qx_automat_gaitgroupanim(a, running(a));
  }
}

void qx_automat_statehurt(qx_tautomat* a) {
  slot(a, QX_SLOT_HITSLOT);
  if (!(a->actor->animevent & kEventEnd)) return;
  if (qx_automat_livetarget(a)) {
    a->state = kChasing;
    a->nextgroupanim = qx_automat_gaitgroupanim(a, running(a));
  } else {
    a->state = kWaiting;
    a->nextgroupanim = qx_automat_restgroupanim(a);
  }
}

void qx_automat_statedying(qx_tautomat* a) {
  slot(a, QX_SLOT_DEATH);
  if (a->actor->animevent & kEventEnd) {
    a->state = kDead;
    slot(a, QX_SLOT_DEAD);
  }
}

void qx_automat_statedead(qx_tautomat* a) {
  if (a->life > 0.0f) {
    a->state = kWaiting;
    return;
  }
  a->life = 0.0f;
  a->target = nullptr;
  slot(a, QX_SLOT_DEAD);
}

void qx_automat_stateheld(qx_tautomat*) {}

namespace {

using statehandler = void (*)(qx_tautomat*);
#define QX_AUTOMAT_STATEENTRY(name) qx_automat_state##name,
constexpr statehandler kStates[] = {QX_AUTOMAT_STATES(QX_AUTOMAT_STATEENTRY)};
#undef QX_AUTOMAT_STATEENTRY
static_assert(sizeof kStates / sizeof kStates[0] == kStateCount);

// Overlapping automats are pushed apart; both then report a hit at their
// next collision test.
void contacts(qx_tautomat* a) {
  qx_tbase* level = qx_base_getcurrent();
  qx_tactor* own = a->actor;
  if (!level || !qx_actor_getdisplaystate(own)) return;
  // Every pair of the level is looked at each frame: one that lies twice
  // the sum of the radii apart along x or z cannot overlap (the square
  // root's approximation is far closer than that), so it is passed over
  // without the square root. A push moves the own actor: its place is read
  // again after one.
  float x = own->x, z = own->z;
  const float radius = own->colradius;
  qx_tactor* const end = level->actors + level->actorcount;
  for (qx_tactor* other = level->actors; other < end; ++other) {
    if (other == own || !(other->flags & QX_ACTOR_DISPLAYED)) continue;
    const float reach = 2.0f * (radius + other->colradius);
    if (reach > 0.0f && (std::fabs(other->x - x) >= reach || std::fabs(other->z - z) >= reach)) continue;
    if (!other->automat || !(other->automat->flags & QX_AUTOMAT_ENABLED)) continue;
    if (qx_actor_recalecol2dactor(own, other)) {
      own->flags |= QX_ACTOR_FORCECOL;
      other->flags |= QX_ACTOR_FORCECOL;
      x = own->x, z = own->z;
    }
  }
}

}  // namespace

// ---- Frame ----

void qx_automat_process(qx_tautomat* automat) {
  qx_tautomat* a = qx_automat_find(automat);
  if (!a) return;
  const qx_actorframe running(a);
  a->velocityx = a->velocityz = 0.0f;
  a->forcex = a->forcez = 0.0f;
  qx_tactor* actor = a->actor;
  if (!(a->flags & QX_AUTOMAT_ENABLED) || !actor) return;
  contacts(a);
  if (qx_tplayer* p = qx_player_find(a->player); p && !(qx_player_getflag(p) & QX_PLAYER_DISABLED)) return;

  const bool alive = a->life > 0.0f;
  if (!alive || a->state != kAirborne) {
    if (alive && actor->coly + a->colposition > actor->y) {
      a->state = kAirborne;
      a->jumptime = 0;
      a->jumplevel = actor->y;
      a->verticalspeed = 0.0f;
    } else {
      actor->y = actor->coly;
    }
  }
  bool skip = false;
  if (alive) {
    qx_automat_perceive(a);
    if (a->state != kAirborne) skip = qx_automat_drainmessages(a) != 0;
  } else {
    qx_actor_freemessage(actor, -1);
  }
  if (!skip) {
    if (a->life <= 0.0f && a->state != kDead) a->state = kDying;
    // A script may set any state; one outside the table runs nothing.
    if (a->state >= 0 && a->state < kStateCount) kStates[a->state](a);
  }
  qx_automat_updategroupanim(a);
  if (!(a->target && (a->flags & QX_AUTOMAT_LOOKTARGET) && a->life <= 0.0f)) {
    actor->ax = a->ax;
    actor->ay = a->ay;
    actor->az = a->az;
  }
  if (a->state == kAirborne)
    qx_automat_airbornemotion(a);
  else
    qx_automat_groundmotion(a);
}
