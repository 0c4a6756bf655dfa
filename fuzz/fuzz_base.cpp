// The level reader on arbitrary bytes, through a memory file: a world file
// read with the BASE reader as its user-data reader (the first byte's bit 0
// clear), or a model file read into a new level (bit 0 set). A level it
// takes is checked, written back, read again, its groups picked from, and
// freed with its world.
#include <cstddef>
#include <cstdint>

#include "qx_base.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_world3d.h"

namespace {

void roundtrip(qx_tbase* base) {
  qx_filememory_directinstall("out.lvl", nullptr, 0);
  qx_base_save(base, "out.lvl");
  qx_base_free(qx_base_load("out.lvl"));
  qx_filememory_uninstall("out.lvl");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > qx_fuzzcap("base")) return 0;
  const bool model = data[0] & 1;
  qx_filememory_directinstall("fuzz.lvl", data + 1, static_cast<int32_t>(size - 1));
  qx_tbase* base = nullptr;
  if (!model) {
    base = qx_base_load("fuzz.lvl");
  } else {
    base = qx_base_new();
    base->world = qx_world3d_new("fuzz");
    qx_world3d_setuserptr(base->world, base);
    qx_model_load(base, "fuzz.lvl");
    qx_model_load(base, "fuzz.lvl");  // the same name again: a replacement
  }
  qx_filememory_uninstall("fuzz.lvl");
  if (base) {
    qx_base_check(base);
    roundtrip(base);
    for (int32_t i = 0; i < qx_base_getnbmodel(base); ++i) {
      qx_tmodel* m = qx_base_getindexedmodel(base, i);
      for (int32_t g = -1; g <= qx_model_getnbgroupanim(m); ++g) qx_model_getrandomgroupanim(m, g);
      qx_model_checkgroupanim(m);
    }
  }
  qx_base_free(base);
  return 0;
}
