// The "project.cfg" reader on arbitrary text, through a memory file, into a
// project field and one template; what it made is written out again.
#include <cstddef>
#include <cstdint>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("projectcfg")) return 0;
  qx_baseed_setptrbase(qx_base_new());
  qx_baseed_projectsetfield(qx_field_new());
  qx_baseed_exportbasefield(qx_baseed_getptrbase());
  qx_filememory_directinstall("project.cfg", data, static_cast<int32_t>(size));
  qx_baseed_importprojectfield();
  qx_filememory_uninstall("project.cfg");
  qx_filememory_directinstall("project.cfg", nullptr, 0);
  qx_baseed_exportprojectfield();
  qx_filememory_uninstall("project.cfg");
  qx_baseed_freeproject();
  return 0;
}
