// qx_player: the player controller, which lets the person at the keyboard
// drive one actor in place of its automat's behaviour. The controller
// hangs off the automat of that actor and uses its speeds, collision
// settings, jump and gravity, life, weapons, sounds and animation slots.
// Scripts set the key values each frame; the controller reads no device.
//
// Controllers are live from qx_player_new to qx_player_free; a script's
// controller address is accepted only while it is one of them.
//
// Calls: qx_automat (the attached automat), qx_mem.
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tactor;

// Flag bits: the first three and crawling are recomputed each frame.
enum : int32_t {
  QX_PLAYER_MOVING = 1,
  QX_PLAYER_RUNNING = 2,
  QX_PLAYER_AIRBORNE = 4,
  QX_PLAYER_CRAWLING = 8,
  QX_PLAYER_DISABLED = 16,
};

// States.
enum : int32_t {
  QX_PLAYER_GROUND, QX_PLAYER_JUMPSTART, QX_PLAYER_FALLING, QX_PLAYER_LANDING,
  QX_PLAYER_FIGHTING, QX_PLAYER_HURT, QX_PLAYER_DYING, QX_PLAYER_DEAD, QX_PLAYER_NBSTATE
};

struct qx_tplayer {
  int32_t flags;                // QX_PLAYER_* bits
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the link is released
  int32_t state;                // 0..7
  qx_tactor* actor;             // the controlled actor
  int32_t headlow, headhigh;    // head pitch limits, 0..8191
  int32_t keyup, keydown, keyleft, keyright;
  int32_t keyturnx;             // head pitch change per frame
  int32_t keyturny;             // heading change per frame
  int32_t keyrun, keyjump, keyfire, keycrawl;
};

// A new zeroed controller.
qx_tplayer* qx_player_new();
// Detaches it from its automat, releases the owner link, frees the record.
void qx_player_free(qx_tplayer* player);
// The live controller at that address, else null.
qx_tplayer* qx_player_find(const void* address);
void* qx_player_getparentclass(qx_tplayer* player);
void qx_player_setparentclass(qx_tplayer* player, void* owner, qx_tdestroycallback destroy);
qx_tactor* qx_player_getactor(qx_tplayer* player);
// Only an actor with an automat: the automat takes the controller.
void qx_player_setactor(qx_tplayer* player, qx_tactor* actor);
int32_t qx_player_getflag(qx_tplayer* player);
int32_t qx_player_getstate(qx_tplayer* player);
// Unchecked: a state outside 0..7 runs no handler.
void qx_player_setstate(qx_tplayer* player, int32_t state);
void qx_player_enable(qx_tplayer* player);
void qx_player_disable(qx_tplayer* player);
int32_t qx_player_isenabled(qx_tplayer* player);
// Both limits are taken modulo a turn.
void qx_player_setheadangxlimit(qx_tplayer* player, int32_t low, int32_t high);
// Back to state 0 with that life, when the actor has an automat.
void qx_player_ressurect(qx_tplayer* player, float life);

#define QX_PLAYER_KEYS(X) \
  X(keyup) X(keydown) X(keyleft) X(keyright) X(keyturnx) X(keyturny) X(keyrun) X(keyjump) X(keyfire) X(keycrawl)
#define QX_PLAYER_DECLAREKEY(key)                    \
  int32_t qx_player_get##key(qx_tplayer* player); \
  void qx_player_set##key(qx_tplayer* player, int32_t value);
QX_PLAYER_KEYS(QX_PLAYER_DECLAREKEY)
#undef QX_PLAYER_DECLAREKEY

// One frame (qx_playerprocess.cpp): the flags from the keys, ground or
// fall, the queued orders, the state's handler, the animation, inertia,
// motion and collision. Nothing for a disabled or detached controller.
void qx_player_process(qx_tplayer* player);

int32_t qx_player_ginstall(qx_tkesclass* c);

// Registered by qx_player_ginstall in this order (35).
#define QX_PLAYER_GFUNCS(X)                                                                                      \
  X(qx_player_ginstall) X(qx_player_new) X(qx_player_free) X(qx_player_getparentclass)                           \
  X(qx_player_setparentclass) X(qx_player_getactor) X(qx_player_setactor) X(qx_player_getflag)                   \
  X(qx_player_getstate) X(qx_player_setstate) X(qx_player_enable) X(qx_player_disable) X(qx_player_isenabled)    \
  X(qx_player_setheadangxlimit) X(qx_player_getkeyup) X(qx_player_setkeyup) X(qx_player_getkeydown)              \
  X(qx_player_setkeydown) X(qx_player_getkeyleft) X(qx_player_setkeyleft) X(qx_player_getkeyright)               \
  X(qx_player_setkeyright) X(qx_player_getkeyturnx) X(qx_player_setkeyturnx) X(qx_player_getkeyturny)            \
  X(qx_player_setkeyturny) X(qx_player_getkeyrun) X(qx_player_setkeyrun) X(qx_player_getkeyjump)                 \
  X(qx_player_setkeyjump) X(qx_player_getkeyfire) X(qx_player_setkeyfire) X(qx_player_getkeycrawl)               \
  X(qx_player_setkeycrawl) X(qx_player_ressurect)

namespace qx_kesglue {
template <bool Name>
struct argument<qx_tplayer*, Name, false> : liverecord<qx_tplayer, qx_player_find, "qx_player"> {};
}  // namespace qx_kesglue

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_player_setparentclass, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_player_free, 0x1)
