// qx_weapon: the weapon cells, their callbacks and the script bindings.
#include "qx_weapon.h"

#include <utility>
#include <vector>

#include "qx_actorrecord.h"
#include "qx_automat.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_str.h"

namespace {

// The owners' arrays, by the addresses of their count and cell pointer.
std::vector<std::pair<const int32_t*, qx_tweapon* const*>>& owners() {
  // A static inside the function is built on the first call, so an owner that registers during
  // another source's static initialisation still finds a constructed list.
  static std::vector<std::pair<const int32_t*, qx_tweapon* const*>> list;
  return list;
}

// The arguments of one callback, pushed in order before the label runs.
struct arguments {
  // The counts decide how much runlabel pushes from each array, so neither may pass 3. A
  // default-built value pushes nothing.
  int32_t floats = 0, ints = 0;
  float f[3] = {};
  int32_t i[3] = {};
  uint32_t pointer = 0;
  bool haspointer = false;
};

// Runs a label of the weapon's actor's class as every actor label runs: the
// actor's own copy of the class's globals swapped in around it. A label
// that is not there runs nothing, and nothing is pushed for it either: the
// values would stay on the machine's stack for the next run.
void runlabel(qx_tweapon* w, int32_t label, const arguments& a) {
  if (label < 0) return;
  qx_tactor* actor = w->actor;
  qx_tkesclass* c = actor->kesclass;
  // A null copy means the label runs on the class's globals as they stand. The pointer is taken
  // once before the run, so the block swapped in is also the one written back.
  auto* vars = static_cast<uint32_t*>(actor->clonedvar);
  if (vars) qx_kes_restoreclonedvar(c, vars);
  // The order is part of the contract with the scripts: pointer, then floats, then ints. A shot
  // therefore pushes x, y, z, ax, ay, az.
  if (a.haspointer) qx_kes_pushvoid(a.pointer);
  for (int32_t k = 0; k < a.floats; ++k) qx_kes_pushfloat(a.f[k]);
  for (int32_t k = 0; k < a.ints; ++k) qx_kes_pushint(a.i[k]);
  qx_kes_execute(c, label, 0, 0.0f, 0);
  // Keeps what the label wrote to its globals in the actor's copy; without it the next restore
  // would bring back the old values.
  if (vars) qx_kes_clonevar(c, vars);
}

// Must hold before runlabel, which follows both pointers without testing them.
bool hasclass(const qx_tweapon* w) { return w->actor && w->actor->kesclass; }

}  // namespace

// ---- Cells and their owners ----

void qx_weapon_init(qx_tweapon* weapon) {
  if (!weapon) return;
  weapon->flags = 0;
  weapon->nbfirstproj = weapon->nbproj = 0;
  // Labels are instruction indexes, so 0 would pass runlabel's test and run code; only a negative
  // value means none.
  weapon->firelabel = weapon->enablelabel = weapon->disablelabel = -1;
}

void qx_weapon_insertowner(const int32_t* count, qx_tweapon* const* cells) {
  if (!count || !cells) return;
  // A pair is kept once however often it is named, so a single delete is enough to remove it.
  for (const auto& o : owners())
    if (o.first == count && o.second == cells) return;
  owners().emplace_back(count, cells);
}

void qx_weapon_deleteowner(const int32_t* count, qx_tweapon* const* cells) {
  auto& list = owners();
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k].first == count && list[k].second == cells) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
      return;
    }
}

// Only compares the address with the registered ranges and never reads through it, so any value
// may be asked about. Count and cell pointer are read afresh on each call, which keeps the answer
// right after an array has moved.
qx_tweapon* qx_weapon_find(const void* address) {
  if (!address) return nullptr;
  const auto a = reinterpret_cast<uintptr_t>(address);
  for (const auto& [count, cells] : owners()) {
    const auto first = reinterpret_cast<uintptr_t>(*cells);
    // The test against the start comes before the unsigned subtraction below, which would
    // otherwise wrap to a huge offset.
    if (!*cells || *count <= 0 || a < first) continue;
    const uintptr_t offset = a - first;
    // The address must be the exact start of a cell. With 3 cells of S bytes, offsets 0, S and 2S
    // pass, 3S is past the end and S + 4 fails the remainder.
    if (offset < static_cast<uintptr_t>(*count) * sizeof(qx_tweapon) && offset % sizeof(qx_tweapon) == 0)
      return const_cast<qx_tweapon*>(static_cast<const qx_tweapon*>(address));
  }
  return nullptr;
}

// ---- Fields ----

void* qx_weapon_getparentclass(qx_tweapon* weapon) { return weapon ? weapon->owner : nullptr; }

// Stores the link only: a previous owner's callback is not called when it is replaced.
void qx_weapon_setparentclass(qx_tweapon* weapon, void* owner, qx_tdestroycallback destroy) {
  if (!weapon) return;
  weapon->owner = owner;
  weapon->destroy = destroy;
}

char* qx_weapon_getname(qx_tweapon* weapon) { return weapon ? weapon->name : nullptr; }

void qx_weapon_setname(qx_tweapon* weapon, const char* name) {
  if (weapon) qx_str_copy(weapon->name, name);
}

int32_t qx_weapon_getid(qx_tweapon* weapon) { return weapon ? weapon->id : 0; }

void qx_weapon_setid(qx_tweapon* weapon, int32_t id) {
  if (weapon) weapon->id = id;
}

int32_t qx_weapon_getuserpointer(qx_tweapon* weapon) { return weapon ? weapon->userpointer : 0; }

void qx_weapon_setuserpointer(qx_tweapon* weapon, int32_t value) {
  if (weapon) weapon->userpointer = value;
}

qx_tactor* qx_weapon_getptractor(qx_tweapon* weapon) { return weapon ? weapon->actor : nullptr; }

void qx_weapon_setptractor(qx_tweapon* weapon, qx_tactor* actor) {
  if (weapon) weapon->actor = actor;
}

qx_tautomat* qx_weapon_getptrautomat(qx_tweapon* weapon) { return weapon ? weapon->automat : nullptr; }

void qx_weapon_setptrautomat(qx_tweapon* weapon, qx_tautomat* automat) {
  if (weapon) weapon->automat = automat;
}

int32_t qx_weapon_getactorlink(qx_tweapon* weapon) { return weapon ? weapon->actorlink : 0; }

void qx_weapon_setactorlink(qx_tweapon* weapon, int32_t link) {
  if (weapon) weapon->actorlink = link;
}

int32_t qx_weapon_getnbfirstproj(qx_tweapon* weapon) { return weapon ? weapon->nbfirstproj : 0; }

void qx_weapon_setnbfirstproj(qx_tweapon* weapon, int32_t count) {
  if (!weapon) return;
  // Setting 10 while 3 are left gives 10 and 10; a later qx_weapon_setnbproj of 9 leaves the first
  // count at 10.
  weapon->nbfirstproj = count;
  weapon->nbproj = count;
}

int32_t qx_weapon_getnbproj(qx_tweapon* weapon) { return weapon ? weapon->nbproj : 0; }

void qx_weapon_setnbproj(qx_tweapon* weapon, int32_t count) {
  if (weapon) weapon->nbproj = count;
}

int32_t qx_weapon_isenabled(qx_tweapon* weapon) {
  // A null weapon answers 0, the same as a disabled one.
  return weapon && !(weapon->flags & QX_WEAPON_DISABLED) ? 1 : 0;
}

// ---- Callbacks ----

void qx_weapon_install(qx_tweapon* weapon) {
  if (!weapon || !hasclass(weapon)) return;
  qx_tkesclass* c = weapon->actor->kesclass;
  // The three indexes belong to this class, so install has to run again after the weapon gets an
  // actor of another class. They are stored before "weapon_install" runs, so that label can
  // already fire or disable the weapon.
  weapon->firelabel = qx_kes_getlabeladress(c, "weapon_fire");
  weapon->enablelabel = qx_kes_getlabeladress(c, "weapon_enable");
  weapon->disablelabel = qx_kes_getlabeladress(c, "weapon_disable");
  arguments a;
  a.haspointer = true;
  a.pointer = qx_to32(weapon);
  runlabel(weapon, qx_kes_getlabeladress(c, "weapon_install"), a);
}

void qx_weapon_uninstall(qx_tweapon* weapon) {
  if (!weapon || !hasclass(weapon)) return;
  // The label is looked up for this run alone; the stored indexes and the flags stay as they are.
  runlabel(weapon, qx_kes_getlabeladress(weapon->actor->kesclass, "weapon_uninstall"), arguments{});
}

void qx_weapon_fire(qx_tweapon* weapon, float x, float y, float z, int32_t ax, int32_t ay, int32_t az) {
  // Before install the fire label is still -1 and runlabel does nothing. The ammunition count is
  // not looked at here.
  if (!weapon || !hasclass(weapon) || (weapon->flags & QX_WEAPON_DISABLED)) return;
  arguments a;
  a.floats = 3;
  a.f[0] = x;
  a.f[1] = y;
  a.f[2] = z;
  a.ints = 3;
  a.i[0] = ax;
  a.i[1] = ay;
  a.i[2] = az;
  runlabel(weapon, weapon->firelabel, a);
}

void qx_weapon_enable(qx_tweapon* weapon) {
  if (!weapon || !weapon->actor || !(weapon->flags & QX_WEAPON_DISABLED)) return;
  // The flag changes before the label runs, so the script sees the new state and a nested enable
  // returns at once. An actor without a class changes the flag alone; with no actor even the flag
  // stays.
  weapon->flags &= ~QX_WEAPON_DISABLED;
  if (hasclass(weapon)) runlabel(weapon, weapon->enablelabel, arguments{});
}

void qx_weapon_disable(qx_tweapon* weapon) {
  if (!weapon || !weapon->actor || (weapon->flags & QX_WEAPON_DISABLED)) return;
  // Set first for the same reason as in enable: a shot tried from within the disable label is
  // already refused.
  weapon->flags |= QX_WEAPON_DISABLED;
  if (hasclass(weapon)) runlabel(weapon, weapon->disablelabel, arguments{});
}

// ---- Script operations ----

int32_t qx_weapon_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_WEAPON_GFUNCS);
  return 0;
}
