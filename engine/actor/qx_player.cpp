// qx_player: the controller record, its attachment and the script bindings.
#include "qx_player.h"
#include "qx_liveset.h"


#include "qx_actor.h"
#include "qx_actorwork.h"
#include "qx_automat.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_winbox.h"

namespace {

// Creates, frees and links controller records and gives scripts accessors to them. A record is
// zeroed on allocation and entered in a live set, which free and find consult before trusting an
// address. The actor link runs both ways, from record to actor and from the actor's automat back
// to the record, and the per-frame step does nothing unless both agree.
constexpr char kSource[] = QX_SOURCE(qx_player);

QX_LIVESET(live, "qx_player")


}  // namespace

qx_tplayer* qx_player_new() {
  auto* p = static_cast<qx_tplayer*>(qx_mem_clearalloc(sizeof(qx_tplayer), kSource, __LINE__));
  // A record that can't be entered is given back at once, since free and find would both refuse
  // it.
  if (p && !live().add(p)) {
    qx_mem_dealloc(p, kSource, __LINE__);
    return nullptr;
  }
  return p;
}

void qx_player_free(qx_tplayer* player) {
  if (!player || !live().has(player)) return;
  // Script code run during a frame can ask for this while the step still uses the record, so the
  // call is refused and the record stays live.
  if (qx_actor_inframe(player)) {
    qx_winbox_printconsol("qx_player_free() error: Player frame running!");
    return;
  }
  // The automat would free it again with itself.
  qx_automat_releaseplayer(player);
  if (player->owner && player->destroy) player->destroy(player->owner);
  live().remove(player);
  qx_mem_dealloc(player, kSource, __LINE__);
}

qx_tplayer* qx_player_find(const void* address) {
  auto* p = static_cast<const qx_tplayer*>(address);
  return address && live().has(p) ? const_cast<qx_tplayer*>(p) : nullptr;
}

void* qx_player_getparentclass(qx_tplayer* player) { return player ? player->owner : nullptr; }
void qx_player_setparentclass(qx_tplayer* player, void* owner, qx_tdestroycallback destroy) {
  if (!player) return;
  player->owner = owner;
  player->destroy = destroy;
}

qx_tactor* qx_player_getactor(qx_tplayer* player) { return player ? player->actor : nullptr; }

void qx_player_setactor(qx_tplayer* player, qx_tactor* actor) {
  if (!player || !actor || !actor->automat) return;
  player->actor = actor;
  actor->automat->player = player;
}

int32_t qx_player_getflag(qx_tplayer* player) { return player ? player->flags : 0; }
int32_t qx_player_getstate(qx_tplayer* player) { return player ? player->state : 0; }
void qx_player_setstate(qx_tplayer* player, int32_t state) {
  if (player) player->state = state;
}
void qx_player_enable(qx_tplayer* player) {
  if (player) player->flags &= ~QX_PLAYER_DISABLED;
}
void qx_player_disable(qx_tplayer* player) {
  // The frame step keeps only this bit when it rebuilds the flags, so the controller stays off
  // until enabled.
  if (player) player->flags |= QX_PLAYER_DISABLED;
}
int32_t qx_player_isenabled(qx_tplayer* player) { return player && !(player->flags & QX_PLAYER_DISABLED) ? 1 : 0; }

void qx_player_setheadangxlimit(qx_tplayer* player, int32_t low, int32_t high) {
  if (!player) return;
  // The mask wraps negatives: -1024 becomes 7168, the floor for pitches above 4096, while the high
  // limit caps those up to 4096.
  player->headlow = low & 8191;
  player->headhigh = high & 8191;
}

void qx_player_ressurect(qx_tplayer* player, float life) {
  qx_tautomat* a = player && player->actor ? player->actor->automat : nullptr;
  if (!a) return;
  // With a life of 0 or less, the next frame sets the state back to dying.
  player->state = QX_PLAYER_GROUND;
  a->life = life;
}

qx_tplayer* qx_actor_createplayer(qx_tactor* actor) {
  qx_tautomat* a = qx_actor_createautomat(actor);
  if (!a) return nullptr;
  // An existing controller is kept; if allocation fails, qx_player_setactor ignores the null and
  // null is returned.
  if (!a->player) qx_player_setactor(qx_player_new(), actor);
  return a->player;
}

#define QX_PLAYER_DEFINEKEY(key)                                                     \
  int32_t qx_player_get##key(qx_tplayer* player) { return player ? player->key : 0; } \
  void qx_player_set##key(qx_tplayer* player, int32_t value) {                      \
    if (player) player->key = value;                                                \
  }
QX_PLAYER_KEYS(QX_PLAYER_DEFINEKEY)
#undef QX_PLAYER_DEFINEKEY

int32_t qx_player_ginstall(qx_tkesclass* c) { return QX_KES_BIND(c, QX_PLAYER_GFUNCS); }
