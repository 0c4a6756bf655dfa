// The automat and player modules' script operations on arbitrary call
// sequences, through their bindings (registered for plug-ins, whose
// arguments are plain words), on an installed fixture level: automat and
// player handles live, freed, inside a record or null; actors of the level,
// projectiles, actors of a level not installed or null; weapons live,
// deleted or foreign; states, slots, families and indexes from anywhere.
// Between calls the level runs its automats' frames, so the state machines
// and the player controllers meet whatever the calls left, and orders of
// every type (some outside the table, some of another id) with slots of
// ints, floats and live, freed or foreign pointers are queued on the
// level's actors. Some inputs uninstall the level halfway.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_base.h"
#include "qx_eng3d.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_ops.h"
#include "qx_fuzz_reader.h"
#include "qx_fuzz_start.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_player.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_weapon.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

struct reader : qx_fuzzreader {
  int32_t index() {
    const uint8_t kind = byte();
    return kind < 24 ? int32() : static_cast<int32_t>(kind % 80) - 8;
  }
  float real() { return qx_fuzzreader::real(4.0f); }
};

enum param : int32_t { P_INT, P_FLOAT, P_OUT, P_ACTOR, P_AUTOMAT, P_PLAYER, P_WEAPON, P_TEXT, P_NULL };

struct kinds {
  template <class T>
  static constexpr param of() {
    if constexpr (std::is_same_v<T, qx_tactor*>) return P_ACTOR;
    else if constexpr (std::is_same_v<T, qx_tautomat*>) return P_AUTOMAT;
    else if constexpr (std::is_same_v<T, qx_tplayer*>) return P_PLAYER;
    else if constexpr (std::is_same_v<T, qx_tweapon*>) return P_WEAPON;
    else if constexpr (std::is_same_v<T, const char*>) return P_TEXT;
    else if constexpr (std::is_same_v<T, float>) return P_FLOAT;
    else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) return P_INT;
    else if constexpr (std::is_same_v<T, int32_t*> || std::is_same_v<T, float*>) return P_OUT;
    else return P_NULL;  // owners, callbacks, graphs
  }
};

using operation = qx_fuzzop<param>;

template <auto F>
operation describe(const char* name) {
  return qx_fuzz_describe<F, kinds>(name);
}

std::vector<operation> operations() {
  std::vector<operation> ops;
#define QX_FUZZ_OP(fn) ops.push_back(describe<fn>(#fn));
  QX_FUZZ_OP(qx_actor_createautomat)
  QX_FUZZ_OP(qx_actor_createplayer)
#undef QX_FUZZ_OP
#define QX_FUZZ_OP(fn) \
  if (std::strstr(#fn, "ginstall") == nullptr) ops.push_back(describe<fn>(#fn));
  QX_AUTOMAT_GFUNCS(QX_FUZZ_OP)
  QX_PLAYER_GFUNCS(QX_FUZZ_OP)
#undef QX_FUZZ_OP
  return ops;
}

struct state {
  std::vector<operation> ops;
  qx_tbase* level = nullptr;
  qx_tbase* foreign = nullptr;
  bool installed = false;
  void* projectile = nullptr;
  std::vector<void*> automats;  // made; freed or not since
  std::vector<void*> players;
  std::vector<void*> weapons;   // handed out; deleted or moved since
  char text[64] = {};
};
state S;

qx_tbase* makelevel(const char* model, int32_t actors) {
  qx_tbase* b = qx_base_new();
  qx_base_insertmodel(b, model);
  b->models[0].colheight = 40.0f;
  b->models[0].colradius = 8.0f;
  for (int32_t i = 0; i < actors; ++i) qx_base_insertactor(b, "actor", 0, 30.0f * i, 0, 0, 0, 0, 0);
  return b;
}

void* pick(reader& r, const std::vector<void*>& made) {
  const uint8_t k = r.byte();
  if (made.empty() || k % 7 == 0) return nullptr;
  void* p = made[k % made.size()];
  return k % 7 == 1 ? static_cast<uint8_t*>(p) + 4 : p;
}

void* actorhandle(reader& r) {
  const uint8_t k = r.byte();
  switch (k % 6) {
    case 0: return nullptr;
    case 1: return &S.foreign->actors[0];
    case 2: return S.projectile;
    default: return &S.level->actors[k % S.level->actorcount];
  }
}

void step(reader& r) {
  const uint8_t choice = r.byte();
  if (choice == 255 && S.installed) {
    qx_base_uninstall(S.level);
    S.installed = false;
    return;
  }
  if (choice == 254 && S.installed) {
    S.level->flags &= ~QX_BASE_AUTOMATDONE;  // a new frame
    qx_base_forcemanageautomat(S.level);
    return;
  }
  if (choice == 253 && S.installed) {
    qx_tactor* actor = &S.level->actors[r.byte() % S.level->actorcount];
    const int32_t type = r.byte() % 14, parameter = r.byte() & 1;
    const int32_t id = r.byte() % 5 == 0 ? 1 : qx_automat_getmessageid();
    qx_tactormessage* m = qx_actor_pushmessage(actor, type, parameter, id);
    for (int32_t slot = 0; m && slot < 12; ++slot) {
      switch (r.byte() % 5) {
        case 0: qx_actor_writemessageint(m, slot, r.index()); break;
        case 1: qx_actor_writemessagefloat(m, slot, r.real()); break;
        case 2: qx_actor_writemessagevoid(m, slot, pick(r, S.automats)); break;
        case 3: qx_actor_writemessagevoid(m, slot, actorhandle(r)); break;
        default: break;  // left 0: counters start there
      }
    }
    return;
  }
  const operation& op = S.ops[choice % S.ops.size()];
  if (!op.entry) return;
  for (size_t n = 0; n < op.params.size() && n < 16; ++n) {
    const int32_t i = static_cast<int32_t>(n);
    switch (op.params[n]) {
      case P_INT:
      case P_OUT: qx_plugin_callbacksetintparameter(i, r.index()); break;
      case P_FLOAT: qx_plugin_callbacksetfloatparameter(i, r.real()); break;
      case P_ACTOR: qx_plugin_callbacksetvoidparameter(i, actorhandle(r)); break;
      case P_AUTOMAT: qx_plugin_callbacksetvoidparameter(i, pick(r, S.automats)); break;
      case P_PLAYER: qx_plugin_callbacksetvoidparameter(i, pick(r, S.players)); break;
      case P_WEAPON: qx_plugin_callbacksetvoidparameter(i, pick(r, S.weapons)); break;
      case P_TEXT: qx_plugin_callbacksetvoidparameter(i, r.byte() & 1 ? S.text : nullptr); break;
      case P_NULL: qx_plugin_callbacksetvoidparameter(i, nullptr); break;
    }
  }
  if (op.kind == QX_KES_FLOAT) {
    qx_plugin_callbackrunfloatfunction(op.entry);
    return;
  }
  if (op.kind != QX_KES_VOID) {
    qx_plugin_callbackrunintfunction(op.entry);
    return;
  }
  void* made = qx_plugin_callbackrunvoidfunction(op.entry);
  if (!made) return;
  const bool automat = std::strcmp(op.name, "qx_automat_new") == 0 || std::strcmp(op.name, "qx_actor_createautomat") == 0;
  const bool player = std::strcmp(op.name, "qx_player_new") == 0 || std::strcmp(op.name, "qx_actor_createplayer") == 0;
  const bool weapon = std::strstr(op.name, "weapon") != nullptr;
  std::vector<void*>& list = automat ? S.automats : player ? S.players : S.weapons;
  // Every automat and controller is kept, to be freed at the end; weapons
  // only as handles to hand back.
  if (automat || player || (weapon && list.size() < 32)) list.push_back(made);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("automat_script")) return 0;
  static bool attached = [] {
    qx_fuzz_startheadless();
    qx_kes_install();
    qx_actor_ginstall(nullptr);
    qx_automat_ginstall(nullptr);
    qx_player_ginstall(nullptr);
    S.ops = operations();
    qx_fuzz_attach(S.ops);
    return true;
  }();
  (void)attached;
  reader r{{data, size, 0}};
  const size_t textsize = r.byte() % (sizeof S.text - 1);
  for (size_t k = 0; k < textsize; ++k) S.text[k] = static_cast<char>(r.byte() | 1);
  S.text[textsize] = 0;
  qx_sys_initrandom(r.byte());
  qx_sys_forcetimer(static_cast<float>(r.byte() % 40));
  S.level = makelevel("Walker", 4);
  S.level->world = qx_world3d_new("fuzz");
  S.foreign = makelevel("Other", 1);
  qx_base_install(S.level);
  S.installed = true;
  S.projectile = qx_xarray_insertcell(S.level->projectiles, 0, __FILE__, __LINE__);
  if (S.projectile) std::memcpy(S.projectile, &S.level->actors[0], sizeof(qx_tactor));
  if (S.projectile) static_cast<qx_tactor*>(S.projectile)->automat = nullptr;
  for (int32_t n = 0; r.more() && n < 400; ++n) step(r);
  if (S.installed) qx_base_uninstall(S.level);
  // What the scripts made and left unbound is theirs: freed here.
  for (void* a : S.automats) qx_automat_free(qx_automat_find(a));
  for (void* p : S.players) qx_player_free(qx_player_find(p));
  qx_automat_freefamily();
  qx_base_free(S.level);
  qx_base_free(S.foreign);
  S = state{std::move(S.ops), nullptr, nullptr, false, nullptr, {}, {}, {}, {}};
  qx_sys_forcetimer(0.0f);
  qx_eng3d_uninstall();
  return 0;
}
