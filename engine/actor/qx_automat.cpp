// qx_automat: the record, its binding to an actor, the family table, the
// flags and plain fields, and the script bindings.
#include "qx_automat.h"
#include "qx_liveset.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qx_actor.h"
#include "qx_actorwork.h"
#include "qx_array.h"
#include "qx_baserecord.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_pathfind.h"
#include "qx_player.h"
#include "qx_sys.h"
#include "qx_weapon.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_automat);

// The live automats, so that a script's address is followed only while it
// names one of them.
QX_LIVESET(live, "qx_automat")

int32_t messageid = 0;

// The family table: familycount rows of familycount relation flags.
int32_t familycount = 0;
// Each row is an array of its own, so adding a family has to widen every row as well as append
// one.
int32_t** families = nullptr;

void setbit(qx_tautomat* a, int32_t bit, bool on) {
  if (!a) return;
  if (on)
    a->flags |= bit;
  else
    a->flags &= ~bit;
}

// Answers 1 or 0, not the bit's value: flags 12 asked for bit 8 give 1.
int32_t getbit(const qx_tautomat* a, int32_t bit) { return a && (a->flags & bit) ? 1 : 0; }

// An actor of the current level's array. Projectiles are actors too, but
// the level neither runs nor frees their automats, and their cells go back
// to the pool while an automat would still name them.
bool levelactor(const qx_tactor* actor) {
  // Tests the address against the array's range. Without a current level, or with an empty array,
  // no actor qualifies.
  const qx_tbase* level = qx_base_getcurrent();
  return actor && level && level->actorcount > 0 && actor >= level->actors &&
         actor < level->actors + level->actorcount;
}

// Clears the actor's link to the automat it has (or had) and the automat's
// link to the actor.
void unbind(qx_tautomat* a) {
  if (!a || !a->actor) return;
  // The actor may already name another automat, whose link must survive. The actor's record is
  // written here, so unbinding has to happen while that record still exists.
  if (a->actor->automat == a) a->actor->automat = nullptr;
  a->actor = nullptr;
}

}  // namespace

// ---- Record and binding ----

qx_tautomat* qx_automat_new() {
  // The memory comes zeroed, so whatever is not set below starts at 0 or null: no flags, no actor,
  // no weapons, state 0.
  auto* a = static_cast<qx_tautomat*>(qx_mem_clearalloc(sizeof(qx_tautomat), kSource, __LINE__));
  a->firstlife = a->life = 255.0f;
  a->targetdist2d = a->targetdist3d = 1000.0f;
  // Negative because up is -y, while the standing and crawling heights below are kept as positive
  // sizes.
  a->headheight = -180.0f;
  a->headstandardheight = 180.0f;
  a->headcrawlheight = 40.0f;
  a->visibilityradius = 1.0f;
  a->runlimit = 32768.0f;
  a->power = 10.0f;
  a->collisionid = 1;
  a->colsphere = 40.0f;
  a->colcylinder = 10.0f;
  a->colposition = -80.0f;
  a->fightdistance = 200.0f;
  a->detectmin = 200.0f;
  a->detectmax = 2000.0f;
  a->visionanglemax = 1536;
  a->lostdistance = 5000.0f;
  a->fireanglemax = 1536;
  a->soundvolume = 255;
  a->soundpitch = 256;
  a->sounddistance = 2000.0f;
  // An automat outside the live set would be refused by the find and free functions, so a failed
  // registration gives the record back and answers null.
  if (!live().add(a)) {
    qx_mem_dealloc(a, kSource, __LINE__);
    return nullptr;
  }
  return a;
}

namespace {
// A stack of the records whose frames are running, innermost last.
std::vector<const void*>& inframe() {
  static std::vector<const void*> records;
  return records;
}
}  // namespace

qx_actorframe::qx_actorframe(const void* record, const void* other) : pushed_(other ? 2 : 1) {
  inframe().push_back(record);
  if (other) inframe().push_back(other);
}

// Takes off as many entries as this scope pushed, so scopes must end in reverse order. An automat
// with its player pushes 2 and a nested automat 1, making 3; the inner end leaves 2, the outer 0.
qx_actorframe::~qx_actorframe() { inframe().resize(inframe().size() - pushed_); }

bool qx_actor_inframe(const void* record) {
  // Null is never in a frame, so an automat without a player is not refused by the free function's
  // second test.
  return record && std::find(inframe().begin(), inframe().end(), record) != inframe().end();
}

void qx_automat_free(qx_tautomat* automat) {
  // The address is looked up before any field is read, so a second free or a stale address does
  // nothing.
  if (!automat || !live().has(automat)) return;
  if (qx_actor_inframe(automat) || qx_actor_inframe(automat->player)) {
    qx_winbox_printconsol("qx_automat_free() error: Automat frame running!");
    return;
  }
  qx_automat_freeweapon(automat);
  if (automat->player) {
    qx_tplayer* p = automat->player;
    // The link is cleared before the player is freed, so the automat never names a freed
    // controller.
    automat->player = nullptr;
    qx_player_free(p);
  }
  unbind(automat);
  if (automat->owner) {
    // The callback runs while the automat is still live, but its weapons, player and actor link
    // are already gone.
    if (automat->destroy) automat->destroy(automat->owner);
    automat->owner = nullptr;
    automat->destroy = nullptr;
  }
  // Leaves the live set before the memory is released, so lookups already answer null and the loop
  // below does not visit it. The others' targets are cleared before the release because they would
  // be left pointing at freed memory.
  live().remove(automat);
  // Whoever was after this one has lost it.
  for (const qx_tautomat* other : live().records<qx_tautomat>())
    if (other->target == automat) const_cast<qx_tautomat*>(other)->target = nullptr;
  qx_mem_dealloc(automat, kSource, __LINE__);
}

qx_tautomat* qx_automat_find(const void* address) {
  auto* a = static_cast<const qx_tautomat*>(address);
  return address && live().has(a) ? const_cast<qx_tautomat*>(a) : nullptr;
}

void* qx_automat_getparentclass(qx_tautomat* automat) { return automat ? automat->owner : nullptr; }

void qx_automat_setparentclass(qx_tautomat* automat, void* owner, qx_tdestroycallback destroy) {
  if (!automat) return;
  // Replaces the earlier owner without calling its destroy callback.
  automat->owner = owner;
  automat->destroy = destroy;
}

qx_tactor* qx_automat_getptractor(qx_tautomat* automat) { return automat ? automat->actor : nullptr; }

void qx_automat_setptractor(qx_tautomat* automat, qx_tactor* actor) {
  if (!automat) return;
  // One automat per actor and one actor per automat: both earlier partners
  // let go, or two records would name each other's partner.
  if (actor && !levelactor(actor)) return;
  // An actor outside the level has been refused above with the old binding intact. Null passes
  // this line and only unbinds. The same actor keeps its link, but the angles, slots and state
  // below are set afresh.
  if (automat->actor != actor) unbind(automat);
  if (!actor) return;
  if (actor->automat && actor->automat != automat) unbind(actor->automat);
  automat->actor = actor;
  actor->automat = automat;
  // Wanted angles start equal to the current ones, so no turn is pending after binding.
  automat->ax = automat->wantax = actor->ax;
  automat->ay = automat->wantay = actor->ay;
  automat->az = automat->wantaz = actor->az;
  // The actor link must be set by now, since the slots come from its model, and the slots must be
  // filled before the rest animation is picked from them.
  qx_automat_fillgroupanim(automat);
  automat->state = 0;
  automat->nextgroupanim = qx_automat_restgroupanim(automat);
}

qx_tplayer* qx_automat_getptrplayer(qx_tautomat* automat) { return automat ? automat->player : nullptr; }

void qx_automat_releaseplayer(const qx_tplayer* player) {
  if (!player) return;
  // Goes through the live set instead of following a pointer from the player, so it needs nothing
  // from the player's record but its address.
  for (const qx_tautomat* a : live().records<qx_tautomat>())
    if (a->player == player) const_cast<qx_tautomat*>(a)->player = nullptr;
}

qx_tautomat* qx_actor_createautomat(qx_tactor* actor) {
  if (!levelactor(actor)) return nullptr;
  // An actor that has an automat keeps it. If no record could be made, the binding call ignores
  // the null automat and the answer is null.
  if (!actor->automat) qx_automat_setptractor(qx_automat_new(), actor);
  return actor->automat;
}

// ---- Enabling, sleeping, state ----

int32_t qx_automat_isenabled(qx_tautomat* automat) { return getbit(automat, QX_AUTOMAT_ENABLED); }
void qx_automat_enable(qx_tautomat* automat) { setbit(automat, QX_AUTOMAT_ENABLED, true); }
void qx_automat_disable(qx_tautomat* automat) { setbit(automat, QX_AUTOMAT_ENABLED, false); }

void qx_automat_sleep(qx_tautomat* automat) {
  // The dead and the already sleeping are left alone. Falling asleep also forgets the target, so
  // the automat wakes without an enemy.
  if (!automat || automat->life <= 0.0f || automat->state == 0) return;
  automat->state = 0;
  automat->target = nullptr;
}

void qx_automat_unsleep(qx_tautomat* automat) {
  if (!automat || automat->life <= 0.0f || automat->state != 0) return;
  // State 1 is the waiting handler.
  automat->state = 1;
}

int32_t qx_automat_issleeping(qx_tautomat* automat) {
  // A dead automat does not count as asleep, even in state 0.
  return automat && automat->life > 0.0f && automat->state == 0 ? 1 : 0;
}

int32_t qx_automat_getstate(qx_tautomat* automat) { return automat ? automat->state : 0; }
void qx_automat_setstate(qx_tautomat* automat, int32_t state) {
  if (automat) automat->state = state;
}
int32_t qx_automat_getmessageid() { return messageid; }
void qx_automat_setmessageid(int32_t id) { messageid = id; }

// ---- Family table ----

int32_t qx_automat_insertfamily() {
  // The table grows from a copy of the count, and familycount follows only at the end. With 2
  // families n becomes 3, the new row is 3 wide, rows 0 and 1 gain a zero in column 2, and the
  // answer is 2. If the row cannot be added the count stays and the answer is -1.
  int32_t n = familycount;
  auto** row = static_cast<int32_t**>(qx_array_insertcellend(&n, reinterpret_cast<void**>(&families),
                                                              sizeof(int32_t*), kSource, __LINE__));
  if (!row) return -1;
  int32_t width = 0;
  qx_array_create(&width, reinterpret_cast<void**>(row), sizeof(int32_t), n, kSource, __LINE__);
  for (int32_t r = 0; r < n - 1; ++r) {
    // Set anew for every row because the insertion takes the count by address; a shared one would
    // not stay at the old width.
    int32_t count = n - 1;
    qx_array_insertcellend(&count, reinterpret_cast<void**>(&families[r]), sizeof(int32_t), kSource, __LINE__);
    families[r][n - 1] = 0;
  }
  familycount = n;
  return n - 1;
}

void qx_automat_freefamily() {
  for (int32_t r = 0; r < familycount; ++r) {
    // A copy again, so that familycount still bounds the loop. The rows go before the table that
    // points to them.
    int32_t count = familycount;
    qx_array_free(&count, reinterpret_cast<void**>(&families[r]), kSource, __LINE__);
  }
  qx_array_free(&familycount, reinterpret_cast<void**>(&families), kSource, __LINE__);
}

int32_t qx_automat_getfamilyflag(int32_t row, int32_t column) {
  // The family number of an automat is stored unchecked, so this test is what turns an unknown
  // family into one without relations. The table is not symmetric: entry [0][2] says nothing about
  // [2][0].
  if (row < 0 || row >= familycount || column < 0 || column >= familycount) return 0;
  return families[row][column];
}

void qx_automat_setfamilyflag(int32_t row, int32_t column, int32_t flags) {
  if (row < 0 || row >= familycount || column < 0 || column >= familycount) return;
  families[row][column] = flags;
}

int32_t qx_automat_getnbfamily() { return familycount; }

int32_t qx_automat_getfamily(qx_tautomat* automat) { return automat ? automat->family : 0; }
void qx_automat_setfamily(qx_tautomat* automat, int32_t family) {
  if (automat) automat->family = family;
}

// ---- Plain fields ----

#define QX_AUTOMAT_DEFINE(type, name, field)                                     \
  type qx_automat_get##name(qx_tautomat* automat) { return automat ? automat->field : 0; } \
  void qx_automat_set##name(qx_tautomat* automat, type value) {                 \
    if (automat) automat->field = value;                                         \
  }
#define QX_AUTOMAT_DEFINEINT(name, field) QX_AUTOMAT_DEFINE(int32_t, name, field)
#define QX_AUTOMAT_DEFINEFLOAT(name, field) QX_AUTOMAT_DEFINE(float, name, field)
// Each list entry becomes a getter and a setter: speedrun with speed[4] gives
// qx_automat_getspeedrun and qx_automat_setspeedrun. The getters answer 0 or null for a null
// automat and the setters ignore it. Setting life this way writes the field alone, without the
// sound and state of a death.
QX_AUTOMAT_INTFIELDS(QX_AUTOMAT_DEFINEINT)
QX_AUTOMAT_FLOATFIELDS(QX_AUTOMAT_DEFINEFLOAT)
QX_AUTOMAT_DEFINE(int32_t, userpointer, userpointer)
QX_AUTOMAT_DEFINE(qx_tautomat*, target, target)
QX_AUTOMAT_DEFINE(qx_tpathfind*, pathfind, pathfind)
#undef QX_AUTOMAT_DEFINE
#undef QX_AUTOMAT_DEFINEINT
#undef QX_AUTOMAT_DEFINEFLOAT

float qx_automat_getfirstlife(qx_tautomat* automat) { return automat ? automat->firstlife : 0.0f; }
void qx_automat_setfirstlife(qx_tautomat* automat, float life) {
  if (automat) automat->firstlife = automat->life = life;
}
int32_t qx_automat_getcurrentgroupanim(qx_tautomat* automat) { return automat ? automat->currentgroupanim : 0; }
float qx_automat_getlastjumplevel(qx_tautomat* automat) { return automat ? automat->lastjumplevel : 0.0f; }
void qx_automat_resetlastjumplevel(qx_tautomat* automat) {
  if (automat) automat->lastjumplevel = 0.0f;
}

// ---- Flags ----

int32_t qx_automat_getflagagressive(qx_tautomat* automat) {
  return automat ? automat->flags & QX_AUTOMAT_AGGRESSIVE : 0;
}
void qx_automat_setflagagressive(qx_tautomat* automat) { setbit(automat, QX_AUTOMAT_AGGRESSIVE, true); }
void qx_automat_resetflagagressive(qx_tautomat* automat) { setbit(automat, QX_AUTOMAT_AGGRESSIVE, false); }
void qx_automat_looktarget(qx_tautomat* automat) { setbit(automat, QX_AUTOMAT_LOOKTARGET, true); }
void qx_automat_dontlooktarget(qx_tautomat* automat) { setbit(automat, QX_AUTOMAT_LOOKTARGET, false); }
int32_t qx_automat_islookingtarget(qx_tautomat* automat) { return getbit(automat, QX_AUTOMAT_LOOKTARGET); }
int32_t qx_automat_getcrawl(qx_tautomat* automat) { return getbit(automat, QX_AUTOMAT_CRAWL); }
void qx_automat_setcrawl(qx_tautomat* automat, int32_t on) { setbit(automat, QX_AUTOMAT_CRAWL, on != 0); }
void qx_automat_setperpendicularangx(qx_tautomat* automat, int32_t on) {
  setbit(automat, QX_AUTOMAT_TILTX, on != 0);
}
int32_t qx_automat_getperpendicularangx(qx_tautomat* automat) { return getbit(automat, QX_AUTOMAT_TILTX); }
void qx_automat_setperpendicularangz(qx_tautomat* automat, int32_t on) {
  setbit(automat, QX_AUTOMAT_TILTZ, on != 0);
}
int32_t qx_automat_getperpendicularangz(qx_tautomat* automat) { return getbit(automat, QX_AUTOMAT_TILTZ); }

// ---- Damage ----

void qx_automat_playsound(qx_tautomat* automat, int32_t which) {
  // The index must be one of the QX_AUTOMAT_* sounds below QX_AUTOMAT_NBSOUND; it is used
  // unchecked.
  if (!automat || !automat->actor || !automat->sounds[which][0]) return;
  // Flags 0 make it an untracked sound, so the actor's tracked one plays on.
  qx_actor_playsound(qx_base_getcurrent(), automat->actor, automat->sounds[which], automat->soundvolume,
                     automat->soundpitch, automat->sounddistance, 0);
}

void qx_automat_killlife(qx_tautomat* automat, qx_tautomat* attacker, float damage, int32_t flag) {
  if (!automat || automat->life <= 0.0f) return;
  // A stale attacker becomes null: the damage still counts, but nobody is retaliated against.
  attacker = qx_automat_find(attacker);
  automat->life -= damage;
  if (automat->life <= 0.0f) {
    // Pinned below zero so that later hits stop at the first test and the death happens once.
    // State 12 is the dying handler, and returning here leaves the target unchanged.
    automat->life = -1.0f;
    qx_automat_playsound(automat, QX_AUTOMAT_DEAD);
    automat->state = 12;
    return;
  }
  // With life 100, damage 30 and a nonzero flag leave 70 and the hurt state 11; with flag 0 the
  // life still drops, but nothing shows.
  if (damage != 0.0f && flag != 0) {
    automat->state = 11;
    if (automat->player) automat->player->state = QX_PLAYER_HURT;
    qx_automat_playsound(automat, QX_AUTOMAT_HIT);
  }
  // The victim's family is the row and the attacker's the column, so it is the victim's side that
  // decides on retaliation.
  if (attacker && familycount > 0 &&
      (qx_automat_getfamilyflag(automat->family, attacker->family) & QX_FAMILY_RETALIATE)) {
    // A second enemy takes the first one's place one time in two.
    if (!automat->target || (qx_sys_getrandom() & 1) == 0) automat->target = attacker;
    // A hit of zero damage serves as an alarm and sends the automat chasing (state 5), even if it
    // kept its earlier target. A real hit must not do so, or it would overwrite the hurt state set
    // above.
    if (damage == 0.0f) automat->state = 5;
  }
}

// ---- Script operations ----

int32_t qx_automat_ginstall(qx_tkesclass* c) { return QX_KES_BIND(c, QX_AUTOMAT_GFUNCS); }
