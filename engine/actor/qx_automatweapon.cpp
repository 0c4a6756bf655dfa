// qx_automat: the weapon list, the sound names and the behaviour animation
// slots with their per-frame update.
#include <cstring>

#include "qx_actor.h"
#include "qx_array.h"
#include "qx_automat.h"
#include "qx_baserecord.h"
#include "qx_modelrecord.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_weapon.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_automat);

struct slotname {
  const char* name;
  // Slot whose group stands in when the model has no group of this name; a negative value means
  // none.
  int32_t fallback;
};
#define QX_AUTOMAT_SLOTROW(id, name, fallback) {name, fallback},
// The rows drop the id, so a slot finds its row by position: the order of QX_AUTOMAT_SLOTS must
// match the slot ids.
constexpr slotname kSlots[QX_AUTOMAT_NBSLOT] = {QX_AUTOMAT_SLOTS(QX_AUTOMAT_SLOTROW)};
#undef QX_AUTOMAT_SLOTROW

// Every fallback names a slot filled before it: "jump" comes before
// "jumpstart", whose fallback it is.
static_assert(kSlots[QX_SLOT_JUMPSTART].fallback == QX_SLOT_JUMP);

// The weapon array moves when it grows or shrinks: every script wrapper of
// a weapon lets go first and is made again on its next use.
void releaseowners(qx_tautomat* a) {
  for (int32_t i = 0; i < a->weaponcount; ++i) {
    qx_tweapon* w = &a->weapons[i];
    if (w->owner && w->destroy) w->destroy(w->owner);
    w->owner = nullptr;
    w->destroy = nullptr;
  }
}

void copyname(char* destination, const char* name) {
  if (!name) name = "";
  // The destination must hold 512 bytes. strncpy writes no terminator when the name has 511
  // characters or more, so the last byte is set by hand and a longer name is cut to 511.
  std::strncpy(destination, name, 511);
  destination[511] = 0;
}

void setsound(qx_tautomat* a, int32_t which, const char* name) {
  if (a) copyname(a->sounds[which], name);
}

}  // namespace

// ---- Weapons ----

qx_tweapon* qx_automat_insertweapon(qx_tautomat* automat, const char* name) {
  if (!automat) return nullptr;
  releaseowners(automat);
  auto* w = static_cast<qx_tweapon*>(qx_array_insertcellend(&automat->weaponcount,
                                                            reinterpret_cast<void**>(&automat->weapons),
                                                            sizeof(qx_tweapon), kSource, __LINE__));
  if (!w) return nullptr;
  // The init comes first, so that it cannot wipe the name and the automat set after it. A weapon
  // pointer obtained before this call may no longer be valid, as the array may have moved.
  qx_weapon_init(w);
  copyname(w->name, name);
  w->automat = automat;
  // Gets the addresses of the count and of the array pointer, which stay put in the automat when
  // the array itself moves; qx_automat_freeweapon hands over the same pair before it frees the
  // array.
  qx_weapon_insertowner(&automat->weaponcount, &automat->weapons);
  return w;
}

void qx_automat_deleteweapon(qx_tautomat* automat, int32_t index) {
  if (!automat || index < 0 || index >= automat->weaponcount) return;
  releaseowners(automat);
  qx_array_deletecell(&automat->weaponcount, reinterpret_cast<void**>(&automat->weapons), sizeof(qx_tweapon), index,
                      kSource, __LINE__);
}

void qx_automat_freeweapon(qx_tautomat* automat) {
  if (!automat) return;
  releaseowners(automat);
  qx_weapon_deleteowner(&automat->weaponcount, &automat->weapons);
  qx_array_free(&automat->weaponcount, reinterpret_cast<void**>(&automat->weapons), kSource, __LINE__);
}

int32_t qx_automat_getnbweapon(qx_tautomat* automat) { return automat ? automat->weaponcount : 0; }

qx_tweapon* qx_automat_getindexedweapon(qx_tautomat* automat, int32_t index) {
  if (!automat || index < 0 || index >= automat->weaponcount) return nullptr;
  return &automat->weapons[index];
}

qx_tweapon* qx_automat_getnamedweapon(qx_tautomat* automat, const char* name) {
  if (!automat || !name) return nullptr;
  for (int32_t i = 0; i < automat->weaponcount; ++i)
    if (qx_str_cmpcase(automat->weapons[i].name, name) == 0) return &automat->weapons[i];
  return nullptr;
}

int32_t qx_automat_getweaponindex(qx_tautomat* automat, qx_tweapon* weapon) {
  if (!automat || !weapon) return 0;
  // Compares addresses, not names, so the pointer must come from the present array. 0 is returned
  // for an unknown weapon as well as for the first one.
  for (int32_t i = 0; i < automat->weaponcount; ++i)
    if (&automat->weapons[i] == weapon) return i;
  return 0;
}

int32_t qx_automat_getcurrentweapon(qx_tautomat* automat) { return automat ? automat->currentweapon : 0; }

void qx_automat_setcurrentweapon(qx_tautomat* automat, int32_t index) {
  if (!automat || index < 0 || index >= automat->weaponcount) return;
  automat->currentweapon = index;
}

qx_tweapon* qx_automat_currentweapon(qx_tautomat* automat) {
  // After a delete the current index may lie past the array's end.
  return qx_automat_getindexedweapon(automat, automat ? automat->currentweapon : -1);
}

bool qx_automat_isarmed(qx_tautomat* automat) {
  const qx_tweapon* w = qx_automat_currentweapon(automat);
  // Any count but 0 passes, a negative one too; without a current weapon the automat is unarmed.
  return w && w->nbproj != 0;
}

// ---- Sounds ----

void qx_automat_setsoundsurprise(qx_tautomat* automat, const char* name) {
  setsound(automat, QX_AUTOMAT_SURPRISE, name);
}
void qx_automat_setsoundfight(qx_tautomat* automat, const char* name) {
  setsound(automat, QX_AUTOMAT_FIGHTSOUND, name);
}
void qx_automat_setsoundfire(qx_tautomat* automat, const char* name) { setsound(automat, QX_AUTOMAT_FIRE, name); }
void qx_automat_setsoundtalk(qx_tautomat* automat, const char* name) { setsound(automat, QX_AUTOMAT_TALK, name); }
void qx_automat_setsoundruntalk(qx_tautomat* automat, const char* name) {
  setsound(automat, QX_AUTOMAT_RUNTALK, name);
}
void qx_automat_setsoundhappy(qx_tautomat* automat, const char* name) { setsound(automat, QX_AUTOMAT_HAPPY, name); }
void qx_automat_setsoundhit(qx_tautomat* automat, const char* name) { setsound(automat, QX_AUTOMAT_HIT, name); }
void qx_automat_setsounddead(qx_tautomat* automat, const char* name) { setsound(automat, QX_AUTOMAT_DEAD, name); }

// ---- Animation slots ----

void qx_automat_fillgroupanim(qx_tautomat* automat) {
  if (!automat || !automat->actor) return;
  qx_tmodel* model = automat->actor->model;
  auto fill = [&](int32_t slot) {
    const int32_t found = qx_model_getnamedgroupanim(model, kSlots[slot].name);
    const int32_t fallback = kSlots[slot].fallback;
    // A slot without its own group copies what its fallback slot already holds, so fallbacks can
    // chain. With no fallback the -1 stays and marks the slot as empty.
    automat->groupanim[slot] = found != -1 || fallback < 0 ? found : automat->groupanim[fallback];
  };
  for (int32_t slot = 0; slot < QX_AUTOMAT_NBSLOT; ++slot) {
    // The jump slot is filled just ahead of jumpstart, which may copy it, and is skipped at its
    // own place in the loop.
    if (slot == QX_SLOT_JUMPSTART) fill(QX_SLOT_JUMP);
    if (slot != QX_SLOT_JUMP) fill(slot);
  }
}

int32_t qx_automat_restgroupanim(qx_tautomat* automat) {
  if (!automat) return 0;
  const bool crawl = automat->flags & QX_AUTOMAT_CRAWL;
  const bool armed = qx_automat_isarmed(automat);
  const int32_t slot = crawl ? (armed ? QX_SLOT_CRAWLWAITWEAPON : QX_SLOT_CRAWLWAIT)
                             : (armed ? QX_SLOT_WAITWEAPON : QX_SLOT_WAIT);
  return automat->groupanim[slot];
}

int32_t qx_automat_walkgroupanim(qx_tautomat* automat) {
  const bool crawl = automat->flags & QX_AUTOMAT_CRAWL;
  const bool armed = qx_automat_isarmed(automat);
  const int32_t slot = crawl ? (armed ? QX_SLOT_CRAWLWEAPON : QX_SLOT_CRAWLSLOT)
                             : (armed ? QX_SLOT_WALKWEAPON : QX_SLOT_WALKSLOT);
  return automat->groupanim[slot];
}

int32_t qx_automat_gaitgroupanim(qx_tautomat* automat, bool run) {
  // Forward, up-left, left, down, down-left of each gait; crawling does not
  // count while running.
  static constexpr int32_t kFamilies[6][5] = {
      {QX_SLOT_RUNWEAPON, QX_SLOT_RUNUPLEFTWEAPON, QX_SLOT_RUNLEFTWEAPON, QX_SLOT_RUNDOWNWEAPON,
       QX_SLOT_RUNDOWNLEFTWEAPON},
      {QX_SLOT_RUNSLOT, QX_SLOT_RUNUPLEFT, QX_SLOT_RUNLEFTSLOT, QX_SLOT_RUNDOWNSLOT, QX_SLOT_RUNDOWNLEFT},
      {QX_SLOT_CRAWLWEAPON, QX_SLOT_CRAWLUPLEFTWEAPON, QX_SLOT_CRAWLLEFTWEAPON, QX_SLOT_CRAWLDOWNWEAPON,
       QX_SLOT_CRAWLDOWNLEFTWEAPON},
      {QX_SLOT_CRAWLSLOT, QX_SLOT_CRAWLUPLEFT, QX_SLOT_CRAWLLEFTSLOT, QX_SLOT_CRAWLDOWNSLOT, QX_SLOT_CRAWLDOWNLEFT},
      {QX_SLOT_WALKWEAPON, QX_SLOT_WALKUPLEFTWEAPON, QX_SLOT_WALKLEFTWEAPON, QX_SLOT_WALKDOWNWEAPON,
       QX_SLOT_WALKDOWNLEFTWEAPON},
      {QX_SLOT_WALKSLOT, QX_SLOT_WALKUPLEFT, QX_SLOT_WALKLEFTSLOT, QX_SLOT_WALKDOWNSLOT, QX_SLOT_WALKDOWNLEFT},
  };
  const bool armed = qx_automat_isarmed(automat);
  const bool crawl = automat->flags & QX_AUTOMAT_CRAWL;
  // Rows come in pairs, armed before unarmed: running 0 and 1, crawling 2 and 3, walking 4 and 5.
  // An armed automat with the crawl flag that runs thus takes row 0.
  const int32_t family = run ? (armed ? 0 : 1) : crawl ? (armed ? 2 : 3) : (armed ? 4 : 5);
  const int32_t d = qx_automat_getdeltaanglook(automat);
  // With 8192 units to a turn, up to 512 on either side counts as forward. A difference of 2048
  // gives column 2, left; 3000 gives column 4, down-left; 4000 falls through to column 3, down.
  const int32_t direction = d >= -512 && d <= 512 ? 0 : d >= 513 && d <= 1536 ? 1 : d >= 1537 && d <= 2560 ? 2
                            : d >= 2561 && d <= 3584 ? 4 : 3;
  return automat->groupanim[kFamilies[family][direction]];
}

void qx_automat_shoot(qx_tautomat* automat, bool face, bool order) {
  qx_tautomat* target = qx_automat_livetarget(automat);
  // targetheadingdelta has no sign, so the test holds to the left and right alike. The armed test
  // also ensures that the weapon fired below is not null.
  if (!target || !qx_automat_isarmed(automat) || automat->targetheadingdelta >= automat->fireanglemax) return;
  const qx_tactor* own = automat->actor;
  const qx_tactor* them = target->actor;
  // The line tested runs from the automat's head height to the target's, and a hit on the way
  // cancels the shot.
  float ex = them->x, ey = them->y + target->headheight, ez = them->z, nx = 0.0f, ny = 0.0f, nz = 0.0f;
  if (qx_base_testcol3dcylinder(qx_base_getcurrent(), automat->collisionid, own->x, own->y + automat->headheight,
                                own->z, automat->visibilityradius, &ex, &ey, &ez, &nx, &ny, &nz, 0))
    return;
  // Turned after the tests, so that a blocked shot does not swing the automat round.
  if (face) automat->ay = automat->targetheading;
  // Each spread lies in [-max, max): a 9-bit draw scaled by max / 256. A
  // script may set any maximum: the sums wrap rather than overflow.
  auto spread = [&](int32_t aim) {
    // With fireanglemax 100 a draw of 0 gives -100, and a draw of 511 gives 25500 / 256, cut to
    // 99. The 64-bit product cannot overflow.
    const int64_t scaled = (static_cast<int64_t>(qx_sys_getrandom() & 511) - 256) * automat->fireanglemax;
    return static_cast<int32_t>(static_cast<uint32_t>(aim) + static_cast<uint32_t>(scaled >> 8));
  };
  const int32_t pitch = spread(automat->targetpitch);
  const int32_t heading = spread(automat->targetheading);
  qx_weapon_fire(qx_automat_currentweapon(automat), own->x, own->y, own->z, pitch, heading, automat->az);
  // The mask sets the odds of the sound: 1 in 2 for an order, 1 in 4 otherwise.
  if ((qx_sys_getrandom() & (order ? 1u : 3u)) == 0) qx_automat_playsound(automat, QX_AUTOMAT_FIRE);
}

void qx_automat_blow(qx_tautomat* automat) {
  qx_tautomat* target = qx_automat_livetarget(automat);
  // Bit 2 is set when the animation reaches its event key, so the harm falls on that moment of the
  // blow and not on every frame of it. The distance test is strict: a target exactly at
  // fightdistance is not hit.
  if (!target || !(automat->actor->animevent & 2) || !(automat->fightdistance > automat->targetdist3d)) return;
  qx_automat_killlife(target, automat, automat->power, 1);
  if ((qx_sys_getrandom() & 1) == 0) qx_automat_playsound(automat, QX_AUTOMAT_FIGHTSOUND);
}

void qx_automat_updategroupanim(qx_tautomat* automat) {
  if (!automat || !automat->actor) return;
  qx_tactor* actor = automat->actor;
  // A change of group takes effect at once, without waiting for the animation's end. The return
  // keeps a second animation from being drawn in the same frame.
  if (automat->nextgroupanim != automat->currentgroupanim) {
    automat->currentgroupanim = automat->nextgroupanim;
    qx_actor_setnextanim(actor, qx_model_getrandomgroupanim(actor->model, automat->currentgroupanim));
    return;
  }
  // A new random number is drawn only at an animation's end.
  if ((actor->animevent & 4) && (qx_sys_getrandom() & 3) == 0)
    qx_actor_setnextanim(actor, qx_model_getrandomgroupanim(actor->model, automat->currentgroupanim));
}

int32_t qx_automat_getgroupanim(qx_tautomat* automat, int32_t slot) {
  if (!automat || slot < 0 || slot >= QX_AUTOMAT_NBSLOT) return 0;
  return automat->groupanim[slot];
}

void qx_automat_setgroupanim(qx_tautomat* automat, int32_t slot, int32_t group) {
  if (!automat || !automat->actor || !automat->actor->model) return;
  if (slot < 0 || slot >= QX_AUTOMAT_NBSLOT) return;
  // -1 is accepted and empties the slot; with 5 groups the range is -1 to 4. Slots that copied
  // this one as their fallback keep the group they had.
  if (group < -1 || group >= qx_model_getnbgroupanim(automat->actor->model)) return;
  automat->groupanim[slot] = group;
}
