// qx_player: the per-frame step of a player controller: keys into forces,
// head and heading, jumps and falls, firing and close combat, hurt and
// death, and the controller's own message handlers.
#include <cstring>
#include <string>

#include "qx_actor.h"
#include "qx_actorwork.h"
#include "qx_automat.h"
#include "qx_baserecord.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_player.h"
#include "qx_sound.h"
#include "qx_weapon.h"

namespace {

// What a handler works on this frame.
struct frame {
  qx_tplayer* p;
  qx_tautomat* a;
  qx_tactor* actor;
  int32_t ms;
  float ft;
};

// Actor animation event bits.
constexpr int32_t kEventKey = 2;  // the animation's event key was reached
constexpr int32_t kEventEnd = 4;  // the animation passed its end

constexpr int32_t kDirections = QX_PLAYER_MOVING;

void slot(const frame& f, int32_t s) { qx_automat_setnextgroupanim(f.a, f.a->groupanim[s]); }

int32_t restslot(const frame& f) { return qx_automat_isarmed(f.a) ? QX_SLOT_WAITWEAPON : QX_SLOT_WAIT; }

void rest(frame& f) {
  f.p->state = QX_PLAYER_GROUND;
  slot(f, restslot(f));
}

// The slot of a composed name ("run" + "downleft" + "weapon"); every
// combination of gait, direction and weapon is in the table.
int32_t slotnamed(const std::string& name) {
  static const char* const names[] = {
#define QX_PLAYER_SLOTNAME(id, text, fallback) text,
      QX_AUTOMAT_SLOTS(QX_PLAYER_SLOTNAME)
#undef QX_PLAYER_SLOTNAME
  };
  for (int32_t s = 0; s < QX_AUTOMAT_NBSLOT; ++s)
    if (name == names[s]) return s;
  return QX_SLOT_WAIT;
}

const char* gait(const frame& f) {
  if (f.p->keycrawl) return "crawl";
  return f.p->keyrun ? "run" : "walk";
}

void gaitslot(const frame& f, const char* direction) {
  slot(f, slotnamed(std::string(gait(f)) + direction + (qx_automat_isarmed(f.a) ? "weapon" : "")));
}

// Keys into the automat's force, in the world frame; the crawl speeds only
// where crawling counts.
void keyforce(const frame& f, bool crawl) {
  const float* s = f.a->speed;
  const int32_t set = crawl && f.p->keycrawl ? QX_AUTOMAT_CRAWLSPEED : f.p->keyrun ? QX_AUTOMAT_RUN : QX_AUTOMAT_WALK;
  float z = 0.0f, x = 0.0f;
  if (f.p->keyup) z = s[set];
  if (f.p->keydown) z -= s[set + 1];
  if (f.p->keyright) x = s[set + 3];
  if (f.p->keyleft) x -= s[set + 2];
  qx_actor_transformvector2d(f.actor, &x, &z);
  f.a->forcex = x;
  f.a->forcez = z;
}

// Head pitch and heading from the turn keys; the pitch is kept between its
// limits on either side of the horizontal.
void head(const frame& f) {
  f.actor->headax += f.p->keyturnx;
  f.a->ay += f.p->keyturny;
  int32_t h = f.actor->headax & 8191;
  if (h <= 4096) {
    if (h > f.p->headhigh) h = f.p->headhigh;
  } else if (h < f.p->headlow) {
    h = f.p->headlow;
  }
  f.actor->headax = h;
}

bool anykey(const frame& f, bool fire) {
  return f.p->keyjump || (f.p->flags & kDirections) || (fire && f.p->keyfire) || f.p->keycrawl;
}

// A sound of the automat heard from the current level's camera.
void play(const frame& f, int32_t which) {
  const char* name = f.a->sounds[which];
  qx_tbase* level = qx_base_getcurrent();
  if (!name[0] || !level) return;
  qx_sound_play3d(name, level->camerax, level->cameray, level->cameraz, level->cameraax, level->cameraay,
                  level->cameraaz, f.actor->x, f.actor->y, f.actor->z, 255, 256, 2000.0f, 0);
}

float fall(frame& f) {
  return qx_eng3d_getgravity(f.a->jumplevel, f.a->verticalspeed, &f.a->jumptime, f.a->gravity, f.ms);
}

// ---- States ----

void ground(frame& f) {
  qx_tautomat* a = f.a;
  const int32_t current = a->currentgroupanim;
  const bool turning = current == a->groupanim[QX_SLOT_TURNLEFT] || current == a->groupanim[QX_SLOT_TURNRIGHT] ||
                       current == a->groupanim[QX_SLOT_TURNLEFTWEAPON] ||
                       current == a->groupanim[QX_SLOT_TURNRIGHTWEAPON] || current == a->groupanim[QX_SLOT_HITSLOT];
  if (!(turning && (f.actor->animevent & (kEventKey | kEventEnd)) == 0)) {
    if (f.p->keycrawl) {
      slot(f, qx_automat_isarmed(a) ? QX_SLOT_CRAWLWAITWEAPON : QX_SLOT_CRAWLWAIT);
      a->headheight = a->headcrawlheight;
    } else {
      slot(f, restslot(f));
      a->headheight = a->headstandardheight;
    }
  }
  // A disable order of this frame's drain.
  if (f.p->flags & QX_PLAYER_DISABLED) return;
  keyforce(f, true);
  if (f.p->keyup)
    gaitslot(f, f.p->keyleft ? "upleft" : f.p->keyright ? "upright" : "");
  else if (f.p->keydown)
    gaitslot(f, f.p->keyleft ? "downleft" : f.p->keyright ? "downright" : "down");
  else if (f.p->keyleft)
    gaitslot(f, "left");
  else if (f.p->keyright)
    gaitslot(f, "right");
  head(f);
  const bool armed = qx_automat_isarmed(a);
  if (a->inertiax == 0.0f && a->inertiaz == 0.0f && f.p->keyturny != 0) {
    if (f.p->keycrawl)
      slot(f, armed ? QX_SLOT_CRAWLWEAPON : QX_SLOT_CRAWLSLOT);
    else if (f.p->keyturny < 0)
      slot(f, armed ? QX_SLOT_TURNLEFTWEAPON : QX_SLOT_TURNLEFT);
    else
      slot(f, armed ? QX_SLOT_TURNRIGHTWEAPON : QX_SLOT_TURNRIGHT);
  }
  if (f.p->keyjump && f.actor->y >= f.actor->coly + a->colposition) {
    f.p->state = QX_PLAYER_JUMPSTART;
    f.p->flags |= QX_PLAYER_AIRBORNE;
    slot(f, QX_SLOT_JUMPSTART);
    qx_actor_resetanimevent(f.actor);
    f.actor->y = f.actor->coly;
    a->jumplevel = f.actor->coly - 10.0f;
    a->verticalspeed = a->jumpsize;
    a->jumptime = f.ms;
  }
  if (f.p->keyfire) {
    if (armed) {
      qx_weapon_fire(qx_automat_currentweapon(a), f.actor->x, f.actor->y, f.actor->z, f.actor->headax, a->ay, a->az);
    } else if (!(f.p->flags & kDirections)) {
      f.p->state = QX_PLAYER_FIGHTING;
      slot(f, QX_SLOT_FIGHT);
    }
  }
}

void jumpstart(frame& f) {
  slot(f, QX_SLOT_JUMPSTART);
  f.p->flags |= QX_PLAYER_AIRBORNE;
  keyforce(f, false);
  head(f);
  const float y = fall(f);
  if (y >= f.actor->coly || qx_actor_getlastcollision(f.actor)) {
    f.actor->y = f.actor->coly;
    f.p->state = QX_PLAYER_LANDING;
  } else {
    f.actor->y = y;
  }
  if (f.actor->animevent & kEventEnd) {
    f.p->state = QX_PLAYER_FALLING;
    slot(f, QX_SLOT_JUMP);
  }
}

void falling(frame& f) {
  slot(f, QX_SLOT_JUMP);
  f.p->flags |= QX_PLAYER_AIRBORNE;
  keyforce(f, false);
  head(f);
  const float y = fall(f);
  if (y >= f.actor->coly) {
    f.p->state = QX_PLAYER_LANDING;
    f.a->lastjumplevel = f.a->jumplevel - f.actor->coly;
    f.actor->y = f.actor->coly;
    slot(f, QX_SLOT_JUMPEND);
    qx_actor_resetanimevent(f.actor);
  } else if (qx_actor_getlastcollision(f.actor)) {
    // A ceiling: the fall starts again from just below it.
    f.actor->y = y + f.ft;
    f.a->jumplevel = f.actor->y;
    f.a->verticalspeed = 0.0f;
    f.a->jumptime = f.ms;
  } else {
    f.actor->y = y;
  }
}

void landing(frame& f) {
  slot(f, QX_SLOT_JUMPEND);
  f.p->flags |= QX_PLAYER_AIRBORNE;
  head(f);
  if (f.actor->animevent & kEventEnd) rest(f);
  if (anykey(f, true)) rest(f);
}

void fighting(frame& f) {
  qx_tautomat* a = f.a;
  slot(f, QX_SLOT_FIGHT);
  keyforce(f, true);
  const char* direction = nullptr;
  if (f.p->keyup) direction = "";
  if (f.p->keydown) direction = "down";
  if (f.p->keyleft) direction = "left";
  if (f.p->keyright) direction = "right";
  if (direction) gaitslot(f, direction);
  head(f);
  if (f.actor->animevent & kEventKey) {
    play(f, QX_AUTOMAT_FIGHTSOUND);
    qx_tbase* level = qx_base_getcurrent();
    for (int32_t i = 0; level && i < level->actorcount; ++i) {
      qx_tactor* other = &level->actors[i];
      qx_tautomat* victim = qx_automat_find(other->automat);
      if (other == f.actor || !victim) continue;
      if (qx_actor_getactordistance3d(f.actor, other) >= a->fightdistance) continue;
      if (qx_automat_getfamilyflag(a->family, victim->family) & QX_FAMILY_RETALIATE)
        qx_automat_killlife(victim, a, a->power, 1);
      break;
    }
  }
  if (f.p->keyfire) return;
  if (f.actor->animevent & kEventEnd) rest(f);
  if (anykey(f, false)) rest(f);
}

void hurt(frame& f) {
  slot(f, QX_SLOT_HITSLOT);
  if (f.actor->animevent & kEventEnd) rest(f);
  if (anykey(f, true)) rest(f);
}

void dying(frame& f) {
  slot(f, QX_SLOT_DEATH);
  if (f.actor->animevent & kEventEnd) {
    f.p->state = QX_PLAYER_DEAD;
    slot(f, QX_SLOT_DEAD);
    qx_actor_freemessage(f.actor, 0);
  }
}

void dead(frame& f) {
  if (f.a->life > 0.0f) {
    f.p->state = QX_PLAYER_GROUND;
    return;
  }
  slot(f, QX_SLOT_DEAD);
  qx_actor_freemessage(f.actor, 0);
  f.a->life = -1.0f;
}

using statehandler = void (*)(frame&);
constexpr statehandler kStates[QX_PLAYER_NBSTATE] = {ground, jumpstart, falling, landing,
                                                     fighting, hurt, dying, dead};

// ---- The controller's own orders ----

int32_t disable(frame& f, qx_tactormessage*) {
  qx_player_disable(f.p);
  qx_automat_disable(f.a);
  qx_actor_popmessage(f.actor, qx_automat_getmessageid());
  return 0;
}

int32_t damage(frame& f, qx_tactormessage* m) {
  const float amount = qx_actor_readmessagefloat(m, 1);
  const int32_t react = qx_actor_readmessageint(m, 2);
  qx_actor_popmessage(f.actor, qx_automat_getmessageid());
  int32_t sound = QX_AUTOMAT_DEAD;
  if (f.a->life - amount <= 0.0f) {
    f.a->life = -1.0f;
  } else {
    f.a->life -= amount;
    if (react == 0) return 0;
    if (f.p->state != QX_PLAYER_FIGHTING) {
      f.p->state = QX_PLAYER_HURT;
      slot(f, QX_SLOT_HITSLOT);
    }
    sound = QX_AUTOMAT_HIT;
  }
  play(f, sound);
  return 0;
}

// The automat's own order, run on the controller's automat.
template <qx_automat_msghandler order>
int32_t automatorder(frame& f, qx_tactormessage* m) {
  return order(f.a, m);
}

using messagehandler = int32_t (*)(frame&, qx_tactormessage*);
// Indexed by message type: the controller's own disable and damage, the
// automat's orders, and no path following (type 8).
constexpr messagehandler kMessages[12] = {disable,
                                          automatorder<qx_automat_msgsleepswitch>,
                                          automatorder<qx_automat_msgpause>,
                                          automatorder<qx_automat_msgplayanim>,
                                          damage,
                                          automatorder<qx_automat_msgattack>,
                                          automatorder<qx_automat_msggotoactor>,
                                          automatorder<qx_automat_msggotopoint>,
                                          nullptr,
                                          automatorder<qx_automat_msgturnto>,
                                          automatorder<qx_automat_msglookat>,
                                          automatorder<qx_automat_msgfightfor>};

// Runs the queued orders of the automat module's id, oldest first; true
// when a handler took the frame over.
bool drain(frame& f) {
  // At most so many messages a frame (a shot's script may queue one each
  // time the last ends); the rest waits for the next frame.
  for (int32_t count = 0; count < 4096; ++count) {
    // Read again at each message: a weapon's script run by an order's shot
    // may change it.
    const int32_t own = qx_automat_getmessageid();
    int32_t type = 0, parameter = 0, id = -1;
    qx_tactormessage* m = qx_actor_getnextmessage(f.actor, &type, &parameter, &id);
    if (!m || id != own) return false;
    messagehandler h = type >= 0 && type < 12 ? kMessages[type] : nullptr;
    // Without a handler the message still leaves the queue: left there, it
    // would be read again at once.
    if ((f.a->life <= 0.0f && parameter != 0) || !h) {
      qx_actor_popmessage(f.actor, own);
      continue;
    }
    if (h(f, m) != 0) return true;
  }
  return true;
}

}  // namespace

void qx_player_process(qx_tplayer* player) {
  if (!qx_player_find(player) || (player->flags & QX_PLAYER_DISABLED)) return;
  qx_tactor* actor = player->actor;
  qx_tautomat* a = actor ? qx_automat_find(actor->automat) : nullptr;
  if (!a || a->player != player) return;
  const qx_actorframe running(player, a);
  frame f{player, a, actor, qx_driver_gettimer(), qx_driver_getftimer()};

  player->flags &= QX_PLAYER_DISABLED;
  if (player->keyup || player->keydown || player->keyleft || player->keyright) player->flags |= QX_PLAYER_MOVING;
  if (player->keyrun) player->flags |= QX_PLAYER_RUNNING;
  if (player->keycrawl) player->flags |= QX_PLAYER_CRAWLING;

  if (a->life <= 0.0f) {
    actor->y = actor->coly;
  } else if (player->state != QX_PLAYER_JUMPSTART && player->state != QX_PLAYER_FALLING) {
    if (actor->y < actor->coly + a->colposition) {
      player->state = QX_PLAYER_FALLING;
      a->verticalspeed = 0.0f;
      a->jumplevel = actor->y;
      a->jumptime = 0;
    } else {
      actor->y = actor->coly;
    }
  }
  if (a->life <= 0.0f && player->state != QX_PLAYER_DEAD) player->state = QX_PLAYER_DYING;

  if (!drain(f) && player->state >= 0 && player->state < QX_PLAYER_NBSTATE) kStates[player->state](f);
  qx_automat_updategroupanim(a);

  // Inertia, a millisecond at a time, so that it does not depend on the
  // frame rate.
  float sumx = 0.0f, sumz = 0.0f;
  for (int32_t t = 0; t < f.ms; ++t) {
    a->inertiax = a->forcex * 0.01f + a->inertiax * 99.0f / 100.0f;
    a->inertiaz = a->forcez * 0.01f + a->inertiaz * 99.0f / 100.0f;
    sumx += a->inertiax;
    sumz += a->inertiaz;
  }
  if (a->inertiax > -0.001f && a->inertiax < 0.001f) a->inertiax = 0.0f;
  if (a->inertiaz > -0.001f && a->inertiaz < 0.001f) a->inertiaz = 0.0f;
  qx_actor_move(actor, f.ft * a->velocityx + sumx, 0.0f, sumz + f.ft * a->velocityz);
  qx_actor_testcol2d(actor, a->collisionid, a->colposition, a->colcylinder, a->colsphere);

  if (a->flags & (QX_AUTOMAT_TILTX | QX_AUTOMAT_TILTZ)) {
    int32_t tx = 0, tz = 0;
    qx_eng3d_normaltoangle(actor->colnormx, actor->colnormy, actor->colnormz, &tx, a->ay, &tz);
    a->ax = a->flags & QX_AUTOMAT_TILTX ? tx : 0;
    a->az = a->flags & QX_AUTOMAT_TILTZ ? tz : 0;
  }
  actor->ax = a->ax;
  actor->ay = a->ay;
  actor->az = a->az;
}
