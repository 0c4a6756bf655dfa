// The level editor's import of level objects from scene object names, on
// arbitrary names and positions. The input is a list of records: one byte of
// name length, the name's bytes, three 16-bit positions and one byte of box
// half size; the scene made of them is imported into a level holding the
// models "soldier" and "M", twice (the second pass moves what the first
// made). Whatever the names ask for, a path gets at most 65536 keys.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_fuzz_caps.h"
#include "qx_path.h"
#include "qx_scn3d.h"

namespace {

constexpr int32_t kMaxObjects = 16;

struct reader {
  const uint8_t* data;
  size_t size, at;
  bool take(void* out, size_t n) {
    if (size - at < n) return false;
    std::memcpy(out, data + at, n);
    at += n;
    return true;
  }
};

// The scene of the records, or null when the input holds none. Boxes are
// made first: making a box drops the objects that have no points.
qx_tscn3d* scenefrom(const uint8_t* data, size_t size) {
  qx_tscn3d* scene = nullptr;
  for (int boxes = 1; boxes >= 0; --boxes) {
    reader r{data, size, 0};
    for (int32_t count = 0; count < kMaxObjects; ++count) {
      uint8_t length = 0;
      char name[256] = {};
      int16_t p[3] = {};
      uint8_t half = 0;
      if (!r.take(&length, 1) || !r.take(name, length) || !r.take(p, sizeof p) || !r.take(&half, 1)) break;
      if ((half != 0) != (boxes != 0)) continue;
      if (!scene) scene = qx_scn3d_new();
      if (half)
        qx_scn3d_createbox(scene, name, p[0], p[1], p[2], half, half, half, 0, 2, 0, 0, 0, 0);
      else
        qx_scn3d_insertobj3d(scene, name, p[0], p[1], p[2]);
    }
  }
  return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("baseed_importnames")) return 0;
  qx_tbase* level = qx_base_new();
  qx_base_insertmodel(level, "soldier");
  qx_base_insertmodel(level, "M");
  for (int pass = 0; pass < 2; ++pass) {
    qx_tscn3d* scene = scenefrom(data, size);
    if (!scene) break;
    qx_baseed_importassetfromscn3d(level, scene);
  }
  for (int32_t i = 0; i < qx_base_getnbpath(level); ++i)
    if (qx_path_getnbkey(qx_base_getindexedpath(level, i)) > 65536) __builtin_trap();
  qx_baseed_update(level);
  qx_base_free(level);
  return 0;
}
