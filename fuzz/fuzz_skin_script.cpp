// The skin module's script operations on arbitrary call sequences: every
// operation reached through its binding (registered for plug-ins, whose
// arguments are plain words), with skin handles that are live, freed, of
// another type or pointing inside a record, an installed skin among them,
// levels, clip indexes, weld and link indexes from anywhere, scenes and
// parent objects live or not, and every process mode. The file operations
// have their own target (fuzz_skin); building from a scene, which takes the
// scene, is done by the harness.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qx_eng3d.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_ops.h"
#include "qx_fuzz_reader.h"
#include "qx_fuzz_start.h"
#include "qx_kesbind.h"
#include "qx_obj3d.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_world3d.h"

namespace {

struct reader : qx_fuzzreader {
  // Mostly small indexes and counts, sometimes any 32 bits.
  int32_t index() {
    const uint8_t kind = byte();
    return kind < 24 ? int32() : static_cast<int32_t>(kind % 24) - 4;
  }
  float real() { return qx_fuzzreader::real(16.0f); }
};

enum param : int32_t { P_INT, P_FLOAT, P_OUT, P_SKIN, P_WORLD, P_SCENE, P_OBJECT, P_TEXT, P_NULL };

struct kinds {
  template <class T>
  static constexpr param of() {
    if constexpr (std::is_same_v<T, qx_tskin*>) return P_SKIN;
    else if constexpr (std::is_same_v<T, qx_tworld3d*>) return P_WORLD;
    else if constexpr (std::is_same_v<T, qx_tscn3d*>) return P_SCENE;
    else if constexpr (std::is_same_v<T, qx_tobj3d*>) return P_OBJECT;
    else if constexpr (std::is_same_v<T, const char*>) return P_TEXT;
    else if constexpr (std::is_same_v<T, float>) return P_FLOAT;
    else if constexpr (std::is_same_v<T, int32_t>) return P_INT;
    else if constexpr (std::is_same_v<T, int32_t*>) return P_OUT;
    else return P_NULL;  // owners and callbacks
  }
};

using operation = qx_fuzzop<param>;

template <auto F>
operation describe(const char* name) {
  return qx_fuzz_describe<F, kinds>(name);
}

bool excluded(const char* name) {
  for (const char* n : {"qx_skin_ginstall", "qx_skin_load", "qx_skin_loadchunck", "qx_skin_save", "qx_skin_savechunck",
                        "qx_skin_setscn3d"})
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

std::vector<operation> operations() {
  std::vector<operation> ops;
#define QX_FUZZ_OP(fn) \
  if (!excluded(#fn)) ops.push_back(describe<fn>(#fn));
  QX_SKIN_GFUNCS(QX_FUZZ_OP)
#undef QX_FUZZ_OP
  return ops;
}

struct state {
  std::vector<operation> ops;
  qx_tworld3d* world = nullptr;
  std::vector<qx_tskin*> skins;  // every skin made, live or freed since
  void* freedskin = nullptr;
  qx_tscn3d* clips[2] = {};      // animation scenes, the harness's
  char text[64] = {};
};
state S;

void quad(qx_tscn3d* s, const char* name, float x, float size) {
  qx_scn3d_insertobj3d(s, name, x, 0, 0);
  qx_tobj3d* o = s->objects[s->objectcount - 1];
  for (int32_t k = 0; k < 4; ++k) qx_obj3d_insertpoint(o, (k & 1) * size, (k >> 1) * size, 0);
  qx_obj3d_insertface(o, 0, 1, 2);
  qx_obj3d_makepointer(o, s);
}

void keys(qx_tobj3d* o, int32_t n, reader& r) {
  for (int32_t k = 0; k < n; ++k) {
    qx_tquatern q{};
    q.px = r.real(), q.qw = 1.0f, q.qz = r.real();
    qx_obj3d_insertquaternanim(o, k, &q);
  }
}

// Two skins of three levels with welds and clips (one installed), an empty
// one, and two animation scenes.
void build(reader& r) {
  S.world = qx_world3d_new("fuzz");
  S.world->cameraz = -40.0f;
  qx_eng3d_matrixsetidentity(&S.world->matrix);
  for (int32_t n = 0; n < 2; ++n) {
    qx_tscn3d* s = qx_scn3d_new();
    quad(s, "lvod0_body", 0, 2);
    quad(s, "weld0_neck", 1.5f + r.real() / 64, 2);
    quad(s, "mrph0_face", 3, 1);
    quad(s, "lvod1_body", 0, 2);
    quad(s, "weld1_neck", 2, 2);
    quad(s, "lvod2_body", 0, 2);
    keys(s->objects[0], 1 + r.byte() % 6, r);
    qx_tskin* skin = qx_skin_new();
    qx_skin_setscn3d(S.world, skin, s);
    S.skins.push_back(skin);
  }
  S.skins.push_back(qx_skin_new());
  for (qx_tscn3d*& c : S.clips) {
    c = qx_scn3d_new();
    quad(c, r.byte() & 1 ? "lvod0_body" : "MRPH0_body", 0, 2);
    keys(c->objects[0], r.byte() % 7, r);
    qx_scn3d_updatenbmaxanim(c);
  }
  for (int32_t k = 0; k < 3; ++k) qx_skin_insertanim(S.skins[0], S.clips[k & 1], "clip");
  qx_skin_install(S.world, S.skins[0]);
  qx_tskin* gone = qx_skin_new();
  S.freedskin = gone;
  qx_skin_free(S.world, gone);
}

qx_tobj3d* anyobject(uint8_t pick) {
  std::vector<qx_tscn3d*> scenes(S.clips, S.clips + 2);
  for (qx_tskin* k : S.skins)
    if (qx_skin_find(k))
      for (int32_t l = 0; l < 3; ++l)
        if (k->scene[l]) scenes.push_back(k->scene[l]);
  int32_t n = 0;
  for (qx_tscn3d* s : scenes) n += s->objectcount;
  if (n == 0) return nullptr;
  int32_t i = pick % n;
  for (qx_tscn3d* s : scenes) {
    if (i < s->objectcount) return s->objects[i];
    i -= s->objectcount;
  }
  return nullptr;
}

void* skinhandle(reader& r) {
  switch (r.byte() % 7) {
    case 0: return nullptr;
    case 1: return S.freedskin;
    case 2: return S.clips[r.byte() & 1];  // another record type
    case 3: return reinterpret_cast<uint8_t*>(S.skins[r.byte() % S.skins.size()]) + 4;
    default: return S.skins[r.byte() % S.skins.size()];  // live or freed by an earlier call
  }
}

// Keeps one input fast: clips without bound are a script's own doing.
bool toolarge() {
  for (qx_tskin* k : S.skins)
    if (qx_skin_find(k) && k->scene[0] && k->scene[0]->maxanim > 300) return true;
  return false;
}

void step(reader& r) {
  const operation& op = S.ops[r.byte() % S.ops.size()];
  if (!op.entry) return;
  if (std::strstr(op.name, "insertanim") && toolarge()) return;
  for (size_t n = 0; n < op.params.size() && n < 16; ++n) {
    const int32_t i = static_cast<int32_t>(n);
    switch (op.params[n]) {
      case P_INT: qx_plugin_callbacksetintparameter(i, r.index()); break;
      case P_FLOAT: qx_plugin_callbacksetfloatparameter(i, r.real()); break;
      case P_OUT: qx_plugin_callbacksetintparameter(i, r.int32()); break;
      case P_SKIN: qx_plugin_callbacksetvoidparameter(i, skinhandle(r)); break;
      case P_WORLD: qx_plugin_callbacksetvoidparameter(i, r.byte() % 8 ? S.world : nullptr); break;
      case P_SCENE: qx_plugin_callbacksetvoidparameter(i, r.byte() % 8 ? S.clips[r.byte() & 1] : nullptr); break;
      case P_OBJECT: qx_plugin_callbacksetvoidparameter(i, r.byte() % 8 ? anyobject(r.byte()) : nullptr); break;
      case P_TEXT: qx_plugin_callbacksetvoidparameter(i, r.byte() & 1 ? S.text : nullptr); break;
      case P_NULL: qx_plugin_callbacksetvoidparameter(i, nullptr); break;
    }
  }
  if (op.kind == QX_KES_FLOAT) {
    qx_plugin_callbackrunfloatfunction(op.entry);
  } else if (op.kind == QX_KES_VOID) {
    // New skins and copies are the harness's to free at the end.
    void* made = qx_plugin_callbackrunvoidfunction(op.entry);
    if (qx_tskin* k = qx_skin_find(made)) S.skins.push_back(k);
  } else {
    qx_plugin_callbackrunintfunction(op.entry);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("skin_script")) return 0;
  static bool attached = [] {
    qx_fuzz_startheadless();
    qx_skin_ginstall(nullptr);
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
  for (int32_t n = 0; r.more() && n < 300; ++n) step(r);
  for (qx_tskin* k : S.skins)
    if (qx_skin_find(k)) qx_skin_free(S.world, k);
  S.skins.clear();
  for (qx_tscn3d*& c : S.clips) {
    qx_scn3d_free(c);
    c = nullptr;
  }
  qx_world3d_free(S.world);
  S.world = nullptr;
  qx_eng3d_uninstall();
  return 0;
}
