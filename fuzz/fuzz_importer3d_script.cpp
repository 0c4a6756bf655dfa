// The scene description's script operations on arbitrary call sequences:
// every operation but the conversion (its own targets drive it) reached
// through its binding (registered for plug-ins, whose arguments are plain
// words), with description handles live, freed, of another type or pointing
// inside a record, scenes to merge new, freed or null, fields and bitmaps
// (which the description owns or hands on) new, freed, held by a
// description, of another type or null, and any numbers and texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_ops.h"
#include "qx_fuzz_reader.h"
#include "qx_importer3d.h"
#include "qx_kesbind.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"

namespace {

struct reader : qx_fuzzreader {
  int32_t index() {
    const uint8_t kind = byte();
    return kind < 24 ? int32() : static_cast<int32_t>(kind % 24) - 4;
  }
  float real() { return qx_fuzzreader::real(16.0f); }
};

enum param : int32_t { P_INT, P_FLOAT, P_DESC, P_SCENE, P_FIELD, P_BITMAP, P_TEXT, P_NULL };

struct kinds {
  template <class T>
  static constexpr param of() {
    if constexpr (std::is_same_v<T, qx_timporter3d*>) return P_DESC;
    else if constexpr (std::is_same_v<T, qx_tscn3d*>) return P_SCENE;
    else if constexpr (std::is_same_v<T, qx_tfield*>) return P_FIELD;
    else if constexpr (std::is_same_v<T, qx_tbitmap*>) return P_BITMAP;
    else if constexpr (std::is_same_v<T, const char*>) return P_TEXT;
    else if constexpr (std::is_same_v<T, float>) return P_FLOAT;
    else if constexpr (std::is_same_v<T, int32_t>) return P_INT;
    else return P_NULL;  // owners, callbacks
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
  if (std::strcmp(#fn, "qx_importer3d_ginstall") && std::strcmp(#fn, "qx_importer3d_convert")) \
    ops.push_back(describe<fn>(#fn));
  QX_IMPORTER3D_GFUNCS(QX_FUZZ_OP)
#undef QX_FUZZ_OP
  return ops;
}

struct state {
  std::vector<operation> ops;
  std::vector<qx_timporter3d*> made;  // every description made, live or freed since
  std::vector<qx_tscn3d*> scenes;     // every scene handed out
  std::vector<qx_tfield*> fields;     // every field handed out: owned by a description, live or freed
  std::vector<qx_tbitmap*> bitmaps;   // every bitmap handed out, live or freed
  qx_tscn3d* other = nullptr;         // a record of another type
  char text[64] = {};
};
state S;

void* handle(reader& r) {
  switch (r.byte() % 6) {
    case 0: return nullptr;
    case 1: return S.other;
    case 2: return S.made.empty() ? nullptr : reinterpret_cast<uint8_t*>(S.made[r.byte() % S.made.size()]) + 4;
    default: return S.made.empty() ? nullptr : S.made[r.byte() % S.made.size()];
  }
}

void* scene(reader& r) {
  switch (r.byte() % 4) {
    case 0: return nullptr;
    case 1: return S.scenes.empty() ? nullptr : S.scenes[r.byte() % S.scenes.size()];  // held, freed or live
    default: S.scenes.push_back(qx_scn3d_new()); return S.scenes.back();
  }
}

void* field(reader& r) {
  switch (r.byte() % 5) {
    case 0: return nullptr;
    case 1: return S.other;
    case 2: return S.fields.empty() ? nullptr : S.fields[r.byte() % S.fields.size()];  // held, freed or live
    default: S.fields.push_back(qx_field_new()); return S.fields.back();
  }
}

void* bitmap(reader& r) {
  switch (r.byte() % 5) {
    case 0: return nullptr;
    case 1: return S.fields.empty() ? nullptr : S.fields.back();
    case 2: return S.bitmaps.empty() ? nullptr : S.bitmaps[r.byte() % S.bitmaps.size()];  // live or freed
    default: S.bitmaps.push_back(qx_bitmap_create("b", 2, 2, 16)); return S.bitmaps.back();
  }
}

bool held(const qx_tfield* f) {
  for (qx_timporter3d* d : S.made)
    if (qx_importer3d_find(d) && d->field == f) return true;
  return false;
}

void step(reader& r) {
  const operation& op = S.ops[r.byte() % S.ops.size()];
  if (!op.entry) return;
  for (size_t n = 0; n < op.params.size() && n < 16; ++n) {
    const int32_t i = static_cast<int32_t>(n);
    switch (op.params[n]) {
      case P_INT: qx_plugin_callbacksetintparameter(i, r.index()); break;
      case P_FLOAT: qx_plugin_callbacksetfloatparameter(i, r.real()); break;
      case P_DESC: qx_plugin_callbacksetvoidparameter(i, handle(r)); break;
      case P_SCENE: qx_plugin_callbacksetvoidparameter(i, scene(r)); break;
      case P_FIELD: qx_plugin_callbacksetvoidparameter(i, field(r)); break;
      case P_BITMAP: qx_plugin_callbacksetvoidparameter(i, bitmap(r)); break;
      case P_TEXT: qx_plugin_callbacksetvoidparameter(i, r.byte() & 1 ? S.text : nullptr); break;
      case P_NULL: qx_plugin_callbacksetvoidparameter(i, nullptr); break;
    }
  }
  if (op.kind == QX_KES_VOID) {
    void* made = qx_plugin_callbackrunvoidfunction(op.entry);
    if (qx_timporter3d* d = qx_importer3d_find(made)) S.made.push_back(d);
  } else {
    qx_plugin_callbackrunintfunction(op.entry);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("importer3d_script")) return 0;
  static bool attached = [] {
    qx_importer3d_ginstall(nullptr);
    S.ops = operations();
    qx_fuzz_attach(S.ops);
    return true;
  }();
  (void)attached;
  reader r{{data, size, 0}};
  const size_t textsize = r.byte() % (sizeof S.text - 1);
  for (size_t k = 0; k < textsize; ++k) S.text[k] = static_cast<char>(r.byte() | 1);
  S.text[textsize] = 0;
  S.other = qx_scn3d_new();
  S.made.push_back(qx_importer3d_new());
  for (int32_t n = 0; r.more() && n < 400; ++n) {
    // Now and then a description or a scene is freed under the script.
    if (r.byte() == 0xFF && !S.made.empty()) qx_importer3d_free(qx_importer3d_find(S.made[r.byte() % S.made.size()]));
    else if (r.byte() == 0xFE && !S.scenes.empty())
      qx_scn3d_free(qx_scn3dlive_findscene(S.scenes[r.byte() % S.scenes.size()]));
    else if (r.byte() == 0xFD && !S.bitmaps.empty())
      qx_bitmap_free(qx_bitmap_find(S.bitmaps[r.byte() % S.bitmaps.size()]));
    else if (r.byte() == 0xFC && !S.fields.empty()) {
      // The script's own sheet only: one a description holds is its to free.
      qx_tfield* f = qx_field_find(S.fields[r.byte() % S.fields.size()]);
      if (f && !held(f)) qx_field_free(f);
    }
    step(r);
  }
  for (qx_timporter3d* d : S.made) qx_importer3d_free(qx_importer3d_find(d));
  for (qx_tscn3d* s : S.scenes) qx_scn3d_free(qx_scn3dlive_findscene(s));
  // What no description took (a freed record's address may have been made
  // again: each is freed once through the live sets).
  for (qx_tfield* f : S.fields) qx_field_free(qx_field_find(f));
  for (qx_tbitmap* b : S.bitmaps) qx_bitmap_free(qx_bitmap_find(b));
  qx_scn3d_free(S.other);
  S.made.clear();
  S.scenes.clear();
  S.fields.clear();
  S.bitmaps.clear();
  return 0;
}
