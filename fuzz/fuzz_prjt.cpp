// The project reader on arbitrary bytes (scripts with their sources and
// compiled code, the precompiled header, templates, graphs), through a
// memory file; whatever it reads is saved again and freed.
#include <cstddef>
#include <cstdint>

#include "qx_baseed.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("prjt")) return 0;
  qx_filememory_directinstall("fuzz.prj", data, static_cast<int32_t>(size));
  qx_baseed_loadproject(nullptr, "fuzz.prj");
  qx_filememory_uninstall("fuzz.prj");
  qx_filememory_directinstall("out.prj", nullptr, 0);
  qx_baseed_saveproject("out.prj");
  qx_filememory_uninstall("out.prj");
  qx_baseed_freeproject();
  return 0;
}
