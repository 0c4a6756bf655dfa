// qx_weapon: named weapons of the behaviour controllers. A weapon does
// nothing itself: firing, enabling, disabling, installing and uninstalling
// run labels of its actor's script class ("weapon_fire", "weapon_enable",
// "weapon_disable", "weapon_install", "weapon_uninstall"), so the game's
// scripts decide what a shot does and count its ammunition.
//
// Weapons live inline in an array of their owner (an automat keeps its
// weapons so). The owner sets each new cell up with qx_weapon_init and
// names its array to this module (qx_weapon_insertowner) for as long as it
// holds it, so that a weapon a script hands back is accepted only while it
// is a cell of a live array: the array moves when it grows.
//
// Calls: qx_kes (labels, arguments, the class's globals), qx_str.
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tactor;
struct qx_tautomat;

// Weapon flag bits.
enum : int32_t {
  QX_WEAPON_DISABLED = 1,
};

struct qx_tweapon {
  char name[512];               // first: the record's address is its name's
  int32_t flags;                // QX_WEAPON_* bits
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the link is released
  qx_tactor* actor;             // whose class receives the callbacks
  int32_t id;                   // free for scripts
  qx_tautomat* automat;         // the owning automat
  int32_t actorlink;            // free for scripts
  int32_t nbfirstproj;          // ammunition at the start
  // Ammunition now; 0: the weapon is not used for firing.
  int32_t nbproj;
  // Instruction indexes of "weapon_fire", "weapon_enable" and
  // "weapon_disable" in the actor's class, found by install; -1 until then,
  // so that nothing runs before install.
  int32_t firelabel, enablelabel, disablelabel;
  int32_t userpointer;          // free for scripts
};

// ---- Cells and their owners ----

// Sets a new, zeroed cell up: enabled, no ammunition, no labels found yet.
// The owner then sets the name and its own pointer.
void qx_weapon_init(qx_tweapon* weapon);
// Names an owner's array by the addresses of its count and of its cell
// pointer, read whenever a script hands a weapon back; the owner deletes it
// before it frees the array.
void qx_weapon_insertowner(const int32_t* count, qx_tweapon* const* cells);
void qx_weapon_deleteowner(const int32_t* count, qx_tweapon* const* cells);
// The weapon at that address, a cell of an owner's array, else null.
qx_tweapon* qx_weapon_find(const void* address);

// ---- Fields (a null weapon: setters nothing, getters 0 or null) ----

void* qx_weapon_getparentclass(qx_tweapon* weapon);
void qx_weapon_setparentclass(qx_tweapon* weapon, void* owner, qx_tdestroycallback destroy);
char* qx_weapon_getname(qx_tweapon* weapon);
// Copies at most 511 characters.
void qx_weapon_setname(qx_tweapon* weapon, const char* name);
int32_t qx_weapon_getid(qx_tweapon* weapon);
void qx_weapon_setid(qx_tweapon* weapon, int32_t id);
int32_t qx_weapon_getuserpointer(qx_tweapon* weapon);
void qx_weapon_setuserpointer(qx_tweapon* weapon, int32_t value);
qx_tactor* qx_weapon_getptractor(qx_tweapon* weapon);
// Only stores the actor: install finds its labels.
void qx_weapon_setptractor(qx_tweapon* weapon, qx_tactor* actor);
qx_tautomat* qx_weapon_getptrautomat(qx_tweapon* weapon);
void qx_weapon_setptrautomat(qx_tweapon* weapon, qx_tautomat* automat);
int32_t qx_weapon_getactorlink(qx_tweapon* weapon);
void qx_weapon_setactorlink(qx_tweapon* weapon, int32_t link);
int32_t qx_weapon_getnbfirstproj(qx_tweapon* weapon);
// Sets both the first and the current ammunition.
void qx_weapon_setnbfirstproj(qx_tweapon* weapon, int32_t count);
int32_t qx_weapon_getnbproj(qx_tweapon* weapon);
void qx_weapon_setnbproj(qx_tweapon* weapon, int32_t count);
// 1 while enabled.
int32_t qx_weapon_isenabled(qx_tweapon* weapon);

// ---- Callbacks (each only when the weapon has an actor with a class) ----

// Finds the fire, enable and disable labels and runs "weapon_install" with
// the weapon as its argument.
void qx_weapon_install(qx_tweapon* weapon);
// Runs "weapon_uninstall".
void qx_weapon_uninstall(qx_tweapon* weapon);
// While enabled: runs the fire label with x, y, z and the angles. The
// ammunition is the script's to count.
void qx_weapon_fire(qx_tweapon* weapon, float x, float y, float z, int32_t ax, int32_t ay, int32_t az);
// On a change of state only: the flag, then the enable or disable label.
void qx_weapon_enable(qx_tweapon* weapon);
void qx_weapon_disable(qx_tweapon* weapon);

// ---- Script operations ----

int32_t qx_weapon_ginstall(qx_tkesclass* c);

// Registered by qx_weapon_ginstall in this order (25).
#define QX_WEAPON_GFUNCS(X)                                                                                      \
  X(qx_weapon_ginstall) X(qx_weapon_getparentclass) X(qx_weapon_setparentclass) X(qx_weapon_getname)             \
  X(qx_weapon_setname) X(qx_weapon_getid) X(qx_weapon_setid) X(qx_weapon_getuserpointer)                         \
  X(qx_weapon_setuserpointer) X(qx_weapon_getptractor) X(qx_weapon_setptractor) X(qx_weapon_getptrautomat)       \
  X(qx_weapon_setptrautomat) X(qx_weapon_getactorlink) X(qx_weapon_setactorlink) X(qx_weapon_getnbfirstproj)     \
  X(qx_weapon_setnbfirstproj) X(qx_weapon_getnbproj) X(qx_weapon_setnbproj) X(qx_weapon_install)                 \
  X(qx_weapon_uninstall) X(qx_weapon_fire) X(qx_weapon_enable) X(qx_weapon_disable) X(qx_weapon_isenabled)

// User pointers are script addresses kept as ints.
template <> inline constexpr int32_t qx_kes_bindresult<qx_weapon_getuserpointer> = QX_KES_VOID;

// A weapon handed over by a script counts only while it is a cell of a live
// owner's array: its actor pointer is followed.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tweapon*, Name, false> : liverecord<qx_tweapon, qx_weapon_find, "qx_weapon"> {};
}  // namespace qx_kesglue

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_weapon_setparentclass, 1, qx_kes_kept())
