// The actor floor's script operations (actors, weapons, projectiles and
// particles) on arbitrary call sequences: every operation reached through
// its binding (registered for plug-ins, whose
// arguments are plain words), on an installed fixture level with a world,
// with actor handles that are live actors or projectiles of it, actors of
// a level not installed, freed projectiles, addresses inside a record or
// null; message handles live, popped, inside a cell or null; levels live,
// foreign or null; weapons that are cells of a registered owner's array,
// inside one or null; particles launched and still flying, freed since,
// inside one or null; positions, angles, radii, slots and ids from anywhere.
// Some inputs uninstall the level halfway, so the operations also meet no
// installed level at all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_eng3d.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_ops.h"
#include "qx_fuzz_reader.h"
#include "qx_fuzz_start.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_model.h"
#include "qx_particle.h"
#include "qx_plugin.h"
#include "qx_projectile.h"
#include "qx_weapon.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

struct reader : qx_fuzzreader {
  // Mostly small values (slots, ids, flags, angles), sometimes any 32 bits.
  int32_t index() {
    const uint8_t kind = byte();
    return kind < 24 ? int32() : static_cast<int32_t>(kind % 40) - 8;
  }
  float real() { return qx_fuzzreader::real(4.0f); }
};

enum param : int32_t {
  P_INT, P_FLOAT, P_INTOUT, P_FLOATOUT, P_ACTOR, P_LEVEL, P_MESSAGE, P_WEAPON, P_PARTICLE, P_TEXT, P_NULL
};

struct kinds {
  template <class T>
  static constexpr param of() {
    if constexpr (std::is_same_v<T, qx_tactor*>) return P_ACTOR;
    else if constexpr (std::is_same_v<T, qx_tbase*>) return P_LEVEL;
    else if constexpr (std::is_same_v<T, qx_tactormessage*>) return P_MESSAGE;
    else if constexpr (std::is_same_v<T, qx_tweapon*>) return P_WEAPON;
    else if constexpr (std::is_same_v<T, qx_tparticle*>) return P_PARTICLE;
    else if constexpr (std::is_same_v<T, const char*>) return P_TEXT;
    else if constexpr (std::is_same_v<T, float>) return P_FLOAT;
    else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) return P_INT;
    else if constexpr (std::is_same_v<T, int32_t*>) return P_INTOUT;
    else if constexpr (std::is_same_v<T, float*>) return P_FLOATOUT;
    else return P_NULL;  // owners, callbacks, fields, objects, boxes
  }
};

using operation = qx_fuzzop<param>;

template <auto F>
operation describe(const char* name) {
  return qx_fuzz_describe<F, kinds>(name);
}

std::vector<operation> operations() {
  std::vector<operation> ops;
#define QX_FUZZ_OP(fn) \
  if (!std::strstr(#fn, "_ginstall")) ops.push_back(describe<fn>(#fn));
  QX_ACTOR_GFUNCS(QX_FUZZ_OP)
  QX_WEAPON_GFUNCS(QX_FUZZ_OP)
  QX_PROJECTILE_GFUNCS(QX_FUZZ_OP)
  QX_PARTICLE_GFUNCS(QX_FUZZ_OP)
#undef QX_FUZZ_OP
  return ops;
}

struct state {
  std::vector<operation> ops;
  qx_tbase* level = nullptr;    // installed until an input uninstalls it
  qx_tbase* foreign = nullptr;  // never installed
  bool installed = false;
  std::vector<void*> projectiles;  // live or deleted since
  std::vector<void*> messages;     // pushed; popped or freed since
  qx_tweapon weapons[3] = {};      // the cells of one registered owner
  qx_tweapon* weaponcells = nullptr;
  int32_t weaponcount = 0;
  std::vector<void*> particles;    // launched; flying or freed since
  char text[64] = {};
};
state S;

qx_tbase* makelevel(const char* model, int32_t actors) {
  qx_tbase* b = qx_base_new();
  qx_base_insertmodel(b, model);
  qx_base_insertmodel(b, "Crate");
  b->models[0].colheight = 40.0f;
  b->models[0].colradius = 8.0f;
  for (int32_t i = 0; i < actors; ++i) qx_base_insertactor(b, "actor", i & 1, 20.0f * i, 0, 0, 0, 0, 0);
  return b;
}

void build(reader& r) {
  S.level = makelevel("Walker", 4);
  S.level->world = qx_world3d_new("fuzz");
  S.level->models[0].flags = r.byte() & 3;
  S.foreign = makelevel("Other", 2);
  qx_base_install(S.level);
  S.installed = true;
  for (int32_t k = 0; k < 3; ++k) {
    void* p = qx_xarray_insertcell(S.level->projectiles, 0, __FILE__, __LINE__);
    if (!p) continue;
    std::memcpy(p, &S.level->actors[k], sizeof(qx_tactor));
    static_cast<qx_tactor*>(p)->linkparent = static_cast<qx_tactor*>(p)->linknext = nullptr;
    S.projectiles.push_back(p);
  }
  qx_xarray_deletecurrentcell(S.level->projectiles, S.projectiles.back(), __FILE__, __LINE__);
  for (qx_tweapon& w : S.weapons) qx_weapon_init(&w);
  S.weaponcells = S.weapons;
  S.weaponcount = 3;
  qx_weapon_insertowner(&S.weaponcount, &S.weaponcells);
}

void* weaponhandle(reader& r) {
  const uint8_t pick = r.byte();
  switch (pick % 6) {
    case 0: return nullptr;
    case 1: return reinterpret_cast<uint8_t*>(&S.weapons[pick % 3]) + 4;
    default: return &S.weapons[pick % 3];
  }
}

// The particles flying after a launch; a later frame may free them, which
// is what the kept handles are for.
void noteparticles() {
  qx_txarray* cells = S.installed ? qx_particle_getxarray(S.level) : nullptr;
  if (!cells) return;
  for (void* p = qx_xarray_getptrcell(cells); p && S.particles.size() < 64; p = qx_xarray_getnextcell(cells, p))
    S.particles.push_back(p);
}

void* particlehandle(reader& r) {
  const uint8_t pick = r.byte();
  if (S.particles.empty() || pick % 6 == 0) return nullptr;
  void* p = S.particles[pick % S.particles.size()];
  return pick % 6 == 1 ? static_cast<uint8_t*>(p) + 4 : p;
}

void* actorhandle(reader& r) {
  const uint8_t pick = r.byte();
  switch (pick % 8) {
    case 0: return nullptr;
    case 1: return &S.foreign->actors[pick % S.foreign->actorcount];
    case 2: return S.projectiles[pick % S.projectiles.size()];
    case 3: return reinterpret_cast<uint8_t*>(&S.level->actors[pick % S.level->actorcount]) + 4;
    default: return &S.level->actors[pick % S.level->actorcount];
  }
}

void* messagehandle(reader& r) {
  const uint8_t pick = r.byte();
  if (S.messages.empty() || pick % 6 == 0) return nullptr;
  void* m = S.messages[pick % S.messages.size()];
  return pick % 6 == 1 ? static_cast<uint8_t*>(m) + 4 : m;
}

void step(reader& r) {
  const uint8_t choice = r.byte();
  if (choice == 255 && S.installed) {
    // Messages, projectiles and collisions meet no level from here on.
    qx_base_uninstall(S.level);
    S.installed = false;
    S.messages.clear();
    S.particles.clear();
    S.projectiles.clear();
    S.projectiles.push_back(nullptr);
    return;
  }
  const operation& op = S.ops[choice % S.ops.size()];
  if (!op.entry) return;
  for (size_t n = 0; n < op.params.size() && n < 16; ++n) {
    const int32_t i = static_cast<int32_t>(n);
    switch (op.params[n]) {
      case P_INT: qx_plugin_callbacksetintparameter(i, r.index()); break;
      case P_INTOUT: qx_plugin_callbacksetintparameter(i, r.index()); break;
      case P_FLOAT:
      case P_FLOATOUT: qx_plugin_callbacksetfloatparameter(i, r.real()); break;
      case P_ACTOR: qx_plugin_callbacksetvoidparameter(i, actorhandle(r)); break;
      case P_LEVEL: {
        const uint8_t k = r.byte() % 4;
        qx_plugin_callbacksetvoidparameter(i, k == 0 ? nullptr : k == 1 ? S.foreign : S.level);
        break;
      }
      case P_MESSAGE: qx_plugin_callbacksetvoidparameter(i, messagehandle(r)); break;
      case P_WEAPON: qx_plugin_callbacksetvoidparameter(i, weaponhandle(r)); break;
      case P_PARTICLE: qx_plugin_callbacksetvoidparameter(i, particlehandle(r)); break;
      case P_TEXT: qx_plugin_callbacksetvoidparameter(i, r.byte() & 1 ? S.text : nullptr); break;
      case P_NULL: qx_plugin_callbacksetvoidparameter(i, nullptr); break;
    }
  }
  if (op.kind == QX_KES_FLOAT) {
    qx_plugin_callbackrunfloatfunction(op.entry);
  } else if (op.kind == QX_KES_VOID) {
    void* made = qx_plugin_callbackrunvoidfunction(op.entry);
    if (std::strcmp(op.name, "qx_actor_pushmessage") == 0 && made && S.messages.size() < 64)
      S.messages.push_back(made);
  } else if (std::strcmp(op.name, "qx_particle_launch") == 0) {
    // A launch makes as many particles as asked: a few are enough here.
    qx_plugin_callbacksetintparameter(1, r.byte() % 8);
    qx_plugin_callbackrunintfunction(op.entry);
    noteparticles();
  } else {
    qx_plugin_callbackrunintfunction(op.entry);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("actor_script")) return 0;
  static bool attached = [] {
    qx_fuzz_startheadless();
    qx_kes_install();
    qx_actor_ginstall(nullptr);
    qx_weapon_ginstall(nullptr);
    qx_projectile_ginstall(nullptr);
    qx_particle_ginstall(nullptr);
    S.ops = operations();
    qx_fuzz_attach(S.ops);
    return true;
  }();
  (void)attached;
  reader r{{data, size, 0}};
  const size_t textsize = r.byte() % (sizeof S.text - 1);
  for (size_t k = 0; k < textsize; ++k) S.text[k] = static_cast<char>(r.byte() | 1);
  S.text[textsize] = 0;
  build(r);
  for (int32_t n = 0; r.more() && n < 400; ++n) step(r);
  if (S.installed) qx_base_uninstall(S.level);
  qx_base_free(S.level);
  qx_base_free(S.foreign);
  qx_weapon_deleteowner(&S.weaponcount, &S.weaponcells);
  std::vector<operation> ops = std::move(S.ops);
  S = state{};
  S.ops = std::move(ops);
  qx_eng3d_uninstall();
  return 0;
}
