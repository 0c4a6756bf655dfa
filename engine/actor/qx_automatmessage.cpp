// qx_automat: orders. Scripts queue actor messages; each frame the automat
// hands those of the current message id, oldest first, to the handler of
// their type. An order that goes on holds the automat (its state handler
// does not run) and keeps its counters in its own message slots; a
// finished order leaves the automat waiting.
#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_sys.h"

namespace {

constexpr int32_t kWaiting = 1;
constexpr int32_t kChasing = 5;
constexpr int32_t kWayTurning = 8;
constexpr int32_t kEventEnd = 4;

// Order flags.
constexpr int32_t kRun = 1;
constexpr int32_t kShoot = 2;

int32_t readint(qx_tactormessage* m, int32_t slot) { return qx_actor_readmessageint(m, slot); }
float readfloat(qx_tactormessage* m, int32_t slot) { return qx_actor_readmessagefloat(m, slot); }
void writeint(qx_tactormessage* m, int32_t slot, int32_t v) { qx_actor_writemessageint(m, slot, v); }

void pop(qx_tautomat* a) { qx_actor_popmessage(a->actor, qx_automat_getmessageid()); }

// The order is over: its message leaves and the automat waits.
int32_t done(qx_tautomat* a) {
  pop(a);
  a->state = kWaiting;
  return 0;
}

// The order's own group animation, or the gait of its pace.
void orderanim(qx_tautomat* a, int32_t group, int32_t flags) {
  a->nextgroupanim = group != -1 ? group : qx_automat_gaitgroupanim(a, flags & kRun);
}

void orderpush(qx_tautomat* a, int32_t flags) {
  qx_automat_push(a, a->speed[flags & kRun ? QX_AUTOMAT_RUN : QX_AUTOMAT_WALK]);
}

void ordershoot(qx_tautomat* a, int32_t flags) {
  if ((flags & kShoot) && qx_automat_livetarget(a)) qx_automat_shoot(a, false, true);
}

void groundsnap(qx_tautomat* a) { a->actor->y = a->actor->coly + 0.1f; }

bool collided(const qx_tautomat* a) { return a->actor->flags & QX_ACTOR_LASTHIT; }

// Where the go-to orders keep their values.
struct gotoslots {
  int32_t arrival, group, graph, limit, flags, phase, started, elapsed;
};
constexpr gotoslots kGotoActor{1, 2, 3, 4, 5, 6, 7, 8};
constexpr gotoslots kGotoPoint{3, 4, 5, 6, 7, 8, 9, 10};

bool searchway(qx_tautomat* a, qx_tpathfind* graph, float x, float y, float z, float dist) {
  const qx_tactor* own = a->actor;
  if (!qx_automat_waysearch(a, graph, x, y, z, own->x, own->y, own->z, dist)) return false;
  a->flags |= QX_AUTOMAT_WAYPENDING;
  a->wantay = qx_automat_headingtonode(a, graph, a->waystart);
  return true;
}

// The phases of a go-to order: 0 straight at the goal, 1 turning to a new
// heading, 2 from node to node of the way, 3 turning toward a node.
int32_t walkto(qx_tautomat* a, qx_tactormessage* m, const gotoslots& s, float x, float y, float z) {
  const qx_tactor* own = a->actor;
  const float dx = x - own->x, dy = y - own->y, dz = z - own->z;
  const float dist = qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz);
  if (dist <= readfloat(m, s.arrival)) return done(a);
  const int32_t ms = qx_driver_gettimer();
  if (const int32_t limit = readint(m, s.limit); limit != 0) {
    const int32_t elapsed = readint(m, s.elapsed);
    if (elapsed + ms >= limit) return done(a);
    writeint(m, s.elapsed, elapsed + ms);
  }
  const int32_t flags = readint(m, s.flags);
  orderanim(a, readint(m, s.group), flags);
  qx_tpathfind* graph = qx_pathfind_find(qx_actor_readmessagevoid(m, s.graph));
  if (!graph) graph = qx_automat_graph(a);
  int32_t phase = readint(m, s.phase);
  if (graph && readint(m, s.started) == 0) {
    writeint(m, s.started, 1);
    if (searchway(a, graph, x, y, z, dist)) phase = 3;
  } else if (!graph && phase > 1) {
    phase = 0;
  }
  ordershoot(a, flags);
  float radius = 0.0f;
  switch (phase) {
    case 0: {
      orderpush(a, flags);
      bool ended = false;
      if (collided(a)) {
        groundsnap(a);
        if (qx_automat_chance(20)) {
          if (graph && searchway(a, graph, x, y, z, dist)) {
            phase = 2;
            ended = true;
          }
        } else if (qx_automat_chance(20)) {
          a->wantay = static_cast<int32_t>(qx_sys_getrandom() & 8191);
          phase = 1;
          ended = true;
        }
      }
      if (!ended) {
        if (qx_automat_chance(23)) {
          a->wantay = qx_automat_headingto(a, x, z);
          phase = 1;
        }
        groundsnap(a);
      }
      break;
    }
    case 1:
      orderpush(a, flags);
      groundsnap(a);
      if (qx_automat_turnstep(a)) phase = 0;
      break;
    case 3: {
      const int32_t n = qx_automat_nextwaynode(a, graph, &radius);
      orderpush(a, flags);
      groundsnap(a);
      if (qx_automat_nodepassed(a, graph, n, radius)) {
        // At the way's end the turn is left for the next frame.
        if (n == a->wayend) break;
        a->wantay = qx_automat_headingtonode(a, graph, qx_automat_wayadvance(a, graph, n));
        a->state = kWayTurning;
      }
      if (qx_automat_turnstep(a)) {
        a->ay = a->wantay;
        phase = 2;
      }
      break;
    }
    case 2: {
      const int32_t n = qx_automat_nextwaynode(a, graph, &radius);
      orderpush(a, flags);
      if (qx_automat_nodepassed(a, graph, n, radius)) {
        if (n == a->wayend) {
          phase = 0;
        } else {
          a->wantay = qx_automat_headingtonode(a, graph, qx_automat_wayadvance(a, graph, n));
          phase = 3;
        }
        break;
      }
      bool taken = false;
      if (collided(a)) {
        groundsnap(a);
        taken = true;
        if (qx_automat_chance(20)) {
          phase = searchway(a, graph, x, y, z, dist) ? 2 : 0;
        } else if (qx_automat_chance(20)) {
          a->state = kWayTurning;
          a->wantay = static_cast<int32_t>(qx_sys_getrandom() & 8191);
          a->flags |= QX_AUTOMAT_WAYPENDING;
          phase = 3;
        } else if (qx_automat_chance(20)) {
          a->wantay = qx_automat_headingtonode(a, graph, n);
          phase = 3;
        } else {
          taken = false;
        }
      }
      if (!taken && qx_automat_chance(26)) {
        a->wantay = qx_automat_headingtonode(a, graph, n);
        phase = 3;
      }
      break;
    }
    default:
      break;
  }
  writeint(m, s.phase, phase);
  return 1;
}

// The blow or the shot of a fighting order, facing the target.
void fightturn(qx_tautomat* a) {
  if (!qx_automat_livetarget(a)) return;
  a->ay = a->targetheading;
  if (qx_automat_isarmed(a))
    qx_automat_shoot(a, true, true);
  else
    qx_automat_blow(a);
}

}  // namespace

// ---- Handlers ----

int32_t qx_automat_msgdisable(qx_tautomat* a, qx_tactormessage*) {
  qx_automat_disable(a);
  pop(a);
  return 0;
}

int32_t qx_automat_msgsleepswitch(qx_tautomat* a, qx_tactormessage* m) {
  switch (readint(m, 0)) {
    case 0: qx_automat_unsleep(a); break;
    case 1: qx_automat_sleep(a); break;
    case 2:
      if (qx_automat_issleeping(a))
        qx_automat_unsleep(a);
      else
        qx_automat_sleep(a);
      break;
    default: break;
  }
  pop(a);
  return 0;
}

int32_t qx_automat_msgpause(qx_tautomat* a, qx_tactormessage* m) {
  a->nextgroupanim = qx_automat_restgroupanim(a);
  const int32_t elapsed = readint(m, 1), ms = qx_driver_gettimer();
  if (readint(m, 0) < elapsed + ms) return done(a);
  writeint(m, 1, elapsed + ms);
  return 1;
}

int32_t qx_automat_msgplayanim(qx_tautomat* a, qx_tactormessage* m) {
  a->nextgroupanim = readint(m, 0);
  const int32_t loops = readint(m, 1), duration = readint(m, 2), counter = readint(m, 3);
  if (loops != -1) {
    if (!(a->actor->animevent & kEventEnd)) return 1;
    if (loops >= counter + 1) {
      writeint(m, 3, counter + 1);
      return 1;
    }
  } else if (duration == 0) {
    return 1;
  } else if (counter < duration) {
    writeint(m, 3, counter + qx_driver_gettimer());
    return 1;
  }
  pop(a);
  a->state = kWaiting;
  a->nextgroupanim = qx_automat_restgroupanim(a);
  qx_actor_resetanimevent(a->actor);
  return 0;
}

int32_t qx_automat_msgdamage(qx_tautomat* a, qx_tactormessage* m) {
  qx_tautomat* attacker = qx_automat_find(qx_actor_readmessagevoid(m, 0));
  const float damage = readfloat(m, 1);
  const int32_t flag = readint(m, 2);
  pop(a);
  qx_automat_killlife(a, attacker, damage, flag);
  return 0;
}

int32_t qx_automat_msgattack(qx_tautomat* a, qx_tactormessage* m) {
  qx_tautomat* target = qx_automat_find(qx_actor_readmessagevoid(m, 0));
  pop(a);
  a->target = target;
  a->state = kChasing;
  return 0;
}

int32_t qx_automat_msggotoactor(qx_tautomat* a, qx_tactormessage* m) {
  const qx_tactor* goal = qx_actor_find(qx_actor_readmessagevoid(m, 0));
  if (!goal) return done(a);
  return walkto(a, m, kGotoActor, goal->x, goal->y, goal->z);
}

int32_t qx_automat_msggotopoint(qx_tautomat* a, qx_tactormessage* m) {
  return walkto(a, m, kGotoPoint, readfloat(m, 0), readfloat(m, 1), readfloat(m, 2));
}

int32_t qx_automat_msgfollowpath(qx_tautomat* a, qx_tactormessage* m) {
  qx_tpath* path = qx_path_find(qx_actor_readmessagevoid(m, 0));
  if (!path) return done(a);
  const int32_t flags = readint(m, 2);
  orderanim(a, readint(m, 1), flags);
  ordershoot(a, flags);
  const int32_t count = readint(m, 3);
  float ax = 0.0f, ay = 0.0f, az = 0.0f, bx = 0.0f, by = 0.0f, bz = 0.0f;
  int32_t rx = 0, ry = 0, rz = 0;
  qx_path_setcount(path, count);
  qx_path_getcurrentkey(path, &ax, &ay, &az, &rx, &ry, &rz);
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(qx_driver_gettimer()));
  if (t > qx_path_getmaxcount(path, 0)) return done(a);
  qx_path_setcount(path, t);
  qx_path_getcurrentkey(path, &bx, &by, &bz, &rx, &ry, &rz);
  qx_actor_getang(a->actor, &a->wantax, &a->wantay, &a->wantaz);
  int32_t pitch = 0;
  qx_eng3d_vectortoangle(ax, ay, az, bx, by, bz, &pitch, &a->wantay);
  qx_actor_setpos(a->actor, ax, ay, az);
  qx_actor_resetpos(a->actor);
  qx_automat_turnstep(a);
  writeint(m, 3, t);
  return 1;
}

int32_t qx_automat_msgturnto(qx_tautomat* a, qx_tactormessage* m) {
  const int32_t step = qx_ftoi(qx_driver_getftimer() * readfloat(m, 3));
  if (qx_automat_interpolang(a, readint(m, 0), readint(m, 1), readint(m, 2), step)) return done(a);
  a->nextgroupanim = qx_automat_walkgroupanim(a);
  return 1;
}

int32_t qx_automat_msglookat(qx_tautomat* a, qx_tactormessage* m) {
  qx_tactor* other = qx_actor_find(qx_actor_readmessagevoid(m, 0));
  if (!other) return done(a);
  int32_t pitch = 0, pitchdelta = 0, heading = 0, headingdelta = 0;
  qx_actor_getactorangdelta(a->actor, other, &pitch, &pitchdelta, &heading, &headingdelta);
  const int32_t group = readint(m, 2);
  if (readint(m, 5) == 0) {
    a->wantay = heading;
    const int32_t step = qx_ftoi(qx_driver_getftimer() * readfloat(m, 1));
    if (qx_automat_interpolang(a, a->wantax, a->wantay, a->wantaz, step))
      writeint(m, 5, 1);
    else
      a->nextgroupanim = group != -1 ? group : qx_automat_walkgroupanim(a);
    return 1;
  }
  // Every frame, so that it keeps facing an actor on the move.
  a->ay = heading;
  const int32_t duration = readint(m, 3);
  int32_t elapsed = readint(m, 4);
  if (duration != -1) {
    elapsed += qx_driver_gettimer();
    if (duration < elapsed) return done(a);
  }
  a->nextgroupanim = group != -1 ? group : qx_automat_restgroupanim(a);
  writeint(m, 4, elapsed);
  return 1;
}

int32_t qx_automat_msgfightfor(qx_tautomat* a, qx_tactormessage* m) {
  int32_t group = readint(m, 0);
  if (group == -1) {
    const bool crawl = a->flags & QX_AUTOMAT_CRAWL, armed = qx_automat_isarmed(a);
    group = a->groupanim[crawl ? (armed ? QX_SLOT_CRAWLWAITWEAPON : QX_SLOT_CRAWLWAIT)
                               : (armed ? QX_SLOT_WAITWEAPON : QX_SLOT_FIGHT)];
  }
  a->nextgroupanim = group;
  fightturn(a);
  const int32_t elapsed = readint(m, 2), ms = qx_driver_gettimer();
  if (readint(m, 1) < elapsed + ms) return done(a);
  writeint(m, 2, elapsed + ms);
  return 1;
}

// ---- Drain ----

namespace {

#define QX_AUTOMAT_MSGENTRY(name) qx_automat_msg##name,
constexpr qx_automat_msghandler kHandlers[] = {QX_AUTOMAT_MESSAGES(QX_AUTOMAT_MSGENTRY)};
#undef QX_AUTOMAT_MSGENTRY
constexpr int32_t kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];
static_assert(kHandlerCount == 12);
constexpr int32_t kDrainLimit = 4096;  // messages handled in one frame

}  // namespace

int32_t qx_automat_drainmessages(qx_tautomat* automat) {
  if (!automat || !automat->actor) return 0;
  qx_tactor* actor = automat->actor;
  int32_t type = 0, parameter = 0, id = -1;
  qx_tactormessage* m = qx_actor_getnextmessage(actor, &type, &parameter, &id);
  // A message of another id at the head holds the automat where it is.
  if (id != qx_automat_getmessageid()) return m ? 1 : 0;
  // The id is read again at each message: a weapon's script run by a shot
  // may change it, and a message its handler could then no longer remove
  // would be handled again and again.
  for (int32_t count = 0; m && id == qx_automat_getmessageid(); ++count) {
    // A shot's script that queues a new order each time the last one ends
    // would keep one frame's drain going for ever: the rest waits for the
    // next frame.
    if (count == kDrainLimit) return 1;
    // A type without a handler still leaves the queue: left there, it
    // would be read again at once.
    const bool handled = automat->life > 0.0f || parameter == 0;
    if (handled && type >= 0 && type < kHandlerCount) {
      if (kHandlers[type](automat, m) != 0) return 1;
    } else {
      qx_actor_popmessage(actor, id);
    }
    id = -1;
    m = qx_actor_getnextmessage(actor, &type, &parameter, &id);
  }
  return 0;
}
