// The SKIN reader on arbitrary bytes, through a memory file, into a world.
// A skin it takes must survive what a level does with it next: its check,
// install and uninstall, a pose in each mode that does not draw (welds
// written at their indices), the clip counters and edits, a copy, and a
// write read back; then it is freed against the world.
#include <cstddef>
#include <cstdint>

#include "qx_eng3d.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_world3d.h"

namespace {

void pose(qx_tskin* skin, qx_tworld3d* world) {
  for (int32_t level = 0; level < 3; ++level)
    for (int32_t mode : {0, 1, 3, 4}) {
      qx_tscn3d* scene = qx_skin_getscn3d(skin, level);
      qx_tobj3d* parent = scene && scene->objectcount > 0 ? scene->objects[0] : nullptr;
      qx_skin_process(skin, world, level, 1, 2, 3, 100, 200, 300, skin, level, parent, 77, 5, 0.5f, mode);
      qx_skin_process(skin, world, level, 1, 2, 3, 100, 200, 300, nullptr, 0, nullptr, 77, 5, 1.0f, mode);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("skin")) return 0;
  qx_tworld3d* world = qx_world3d_new("fuzz");
  world->cameraz = -50.0f;
  qx_eng3d_matrixsetidentity(&world->matrix);
  qx_filememory_directinstall("fuzz.skn", data, static_cast<int32_t>(size));
  qx_tskin* skin = qx_skin_load(world, "fuzz.skn");
  qx_filememory_uninstall("fuzz.skn");
  if (skin) {
    // As loaded (welds clamped by the reader), then repaired by the check.
    pose(skin, world);
    qx_skin_check(skin);
    qx_skin_install(world, skin);
    pose(skin, world);
    for (int32_t clip = -1; clip <= qx_skin_getnbanim(skin); ++clip) {
      int32_t counter = qx_skin_initanim(skin, clip) + 1000;
      qx_skin_updateanim(skin, clip, counter - 500, &counter);
      qx_skin_initanimblend(skin, clip, clip + 1);
      qx_skin_initanimblendanim(skin, clip, clip + 1);
    }
    qx_skin_optimizeanim(skin, 0);
    qx_skin_deleteanim(skin, qx_skin_getnbanim(skin) - 1);
    pose(skin, world);
    qx_tskin* copy = qx_skin_copy(skin);
    qx_skin_uninstall(world, skin);
    qx_filememory_directinstall("out.skn", nullptr, 0);
    int32_t h = -1;
    qx_file_open("out.skn", &h, QX_FILE_WRITE);
    if (h >= 0) {
      qx_skin_savechunck(copy, h);
      qx_file_close(h);
    }
    qx_skin_free(world, qx_skin_load(world, "out.skn"));
    qx_filememory_uninstall("out.skn");
    qx_skin_freelod(world, copy, 1);
    qx_skin_freelod(world, copy, 0);
    qx_skin_free(world, copy);
    qx_skin_free(world, skin);
  }
  qx_world3d_free(world);
  return 0;
}
