// The level written as a script, from a level made of arbitrary objects:
// names, field keys, positions, angles and counts all come from the input.
// Whatever the level holds, the script written for it must compile with the
// standard header; a script that does not is a finding.
//
// The input is a list of records (at most kMaxObjects): one kind byte, then
// the kind's texts and numbers. A text is a 16-bit length (cut to 700)
// followed by its bytes (a zero byte ends it early, as in the level); a
// number is 4 raw bytes (floats taken bit for bit: infinities and NaN
// included). Kinds (the byte modulo 7):
//   0 model:    name, key count byte (mod 4), keys (name, value, control)
//   1 actor:    name, class name, x, y, z, three angles, keys as a model's
//   2 light:    name, x, y, z, radius
//   3 shadow:   sector name, object name
//   4 bitmap:   name
//   5 path:     name, key count byte (mod 5), each key x, y, z, three angles
//   6 eventbox: name, x, y, z, three angles, keys as a model's
// The level is named "fuzz"; its script is written to a memory file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_start.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_light.h"
#include "qx_model.h"
#include "qx_morvatin.h"
#include "qx_path.h"
#include "qx_sys.h"

namespace {

constexpr int32_t kMaxObjects = 24;
constexpr size_t kLongestText = 700;
constexpr char kScript[] = "fuzz.cfg";

struct reader {
  const uint8_t* data;
  size_t size, at;
  bool ok = true;
  uint8_t byte() {
    if (at >= size) return ok = false, 0;
    return data[at++];
  }
  uint32_t word() {
    if (size - at < 4) return ok = false, at = size, 0;
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    at += 4;
    return v;
  }
  float real() {
    const uint32_t v = word();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  int32_t integer() { return static_cast<int32_t>(word()); }
  std::string text() {
    size_t n = byte();
    n |= static_cast<size_t>(byte()) << 8;
    if (n > kLongestText) n = kLongestText;
    if (n > size - at) n = size - at;
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s.substr(0, std::strlen(s.c_str()));
  }
};

// A field of up to three keys, or null.
qx_tfield* fieldof(reader& r) {
  const int32_t n = r.byte() % 4;
  if (!n) return nullptr;
  qx_tfield* f = qx_field_new();
  for (int32_t i = 0; i < n && r.ok; ++i) {
    const std::string name = r.text(), value = r.text(), control = r.text();
    qx_field_insertkey(f, name.c_str(), value.c_str(), control.c_str());
  }
  return f;
}

// Gives the object (null when the level took none) the field, freeing the
// one it had; the field is freed when there is no object.
template <class T>
void givefield(T* object, qx_tfield* (*get)(T*), void (*set)(T*, qx_tfield*), qx_tfield* f) {
  if (!object) return qx_field_free(f);
  qx_field_free(get(object));
  set(object, f);
}

void addrecord(qx_tbase* level, reader& r) {
  switch (r.byte() % 7) {
    case 0: {
      const std::string name = r.text();
      const int32_t before = qx_base_getnbmodel(level);
      qx_base_insertmodel(level, name.c_str());
      qx_tmodel* m = qx_base_getnbmodel(level) > before ? qx_base_getindexedmodel(level, before) : nullptr;
      givefield(m, qx_model_getfield, qx_model_setfield, fieldof(r));
      break;
    }
    case 1: {
      const std::string name = r.text(), classname = r.text();
      const float x = r.real(), y = r.real(), z = r.real();
      const int32_t ax = r.integer(), ay = r.integer(), az = r.integer();
      const int32_t before = qx_base_getnbactor(level);
      qx_base_insertactor(level, name.c_str(), 0, x, y, z, ax, ay, az);
      qx_tactor* a = qx_base_getnbactor(level) > before ? qx_base_getindexedactor(level, before) : nullptr;
      if (a) qx_actor_setclassname(a, classname.c_str());
      givefield(a, qx_actor_getfield, qx_actor_setfield, fieldof(r));
      break;
    }
    case 2: {
      const std::string name = r.text();
      const float x = r.real(), y = r.real(), z = r.real(), radius = r.real();
      const int32_t before = qx_base_getnblight(level);
      qx_base_insertlight(level, name.c_str());
      if (qx_base_getnblight(level) > before) {
        qx_tlight* l = qx_base_getindexedlight(level, before);
        qx_light_setfirstpos(l, x, y, z);
        qx_light_setradius(l, radius);
      }
      break;
    }
    case 3: {
      const std::string sector = r.text(), object = r.text();
      qx_base_insertshadow(level, sector.c_str(), object.c_str());
      break;
    }
    case 4: {
      const std::string name = r.text();
      // The level takes the bitmap, also when it replaces one of the same name.
      qx_base_insertbitmap(level, qx_bitmap_create(name.c_str(), 8, 8, 16));
      break;
    }
    case 5: {
      qx_tpath* p = qx_path_new();
      qx_path_setname(p, r.text().c_str());
      const int32_t keys = r.byte() % 5;
      for (int32_t k = 0; k < keys && r.ok; ++k) {
        const float x = r.real(), y = r.real(), z = r.real();
        const int32_t ax = r.integer(), ay = r.integer(), az = r.integer();
        qx_path_insertkey(p, k);
        qx_path_setkey(p, k, x, y, z, ax, ay, az);
      }
      qx_base_insertpath(level, p);
      break;
    }
    default: {
      qx_teventbox* e = qx_eventbox_new();
      qx_eventbox_setname(e, r.text().c_str());
      const float x = r.real(), y = r.real(), z = r.real();
      qx_eventbox_setfirstpos(e, x, y, z);
      const int32_t ax = r.integer(), ay = r.integer(), az = r.integer();
      qx_eventbox_setang(e, ax, ay, az);
      qx_eventbox_setfield(e, fieldof(r));
      qx_base_inserteventbox(level, e);
      break;
    }
  }
}

// The engine with its file image once: the compiler's standard header
// comes from it.
void start() {
  qx_fuzz_startheadless();
  qx_sys_setfield(nullptr);
  qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
  if (qx_morvatin_install(QX_MORVATIN_NOSPLASH) != 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (start(), true);
  (void)started;
  if (size > qx_fuzzcap("levelscript")) return 0;
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_base_setname(level, "fuzz");
  reader r{data, size, 0};
  for (int32_t i = 0; i < kMaxObjects && r.at < r.size; ++i) addrecord(level, r);
  qx_tbase* before = qx_baseed_getstate()->base;
  qx_baseed_setptrbase(level);
  qx_filememory_directinstall(kScript, nullptr, 0);
  qx_baseed_exportlevel();
  qx_tkesclass* c = qx_kestools_compile(kScript);
  // Every level gives at least the script's head and tail.
  if (!c) abort();
  qx_kes_free(c);
  qx_filememory_uninstall(kScript);
  qx_baseed_getstate()->base = before;
  qx_base_free(level);
  return 0;
}
