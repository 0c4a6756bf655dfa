// The world builder's WBUI reader on arbitrary bytes, through a memory file:
// what it took must survive being written again and freed.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_wbuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("wbui")) return 0;
  qx_filememory_directinstall("fuzz.wbr", data, static_cast<int32_t>(size));
  qx_filememory_directinstall("out.wbr", nullptr, 0);
  qx_wbuilder_load("fuzz.wbr");
  qx_wbuilder_save("out.wbr");
  qx_wbuilder_free();
  qx_wbuilder_load("out.wbr");
  qx_wbuilder_free();
  qx_filememory_uninstall("out.wbr");
  qx_filememory_uninstall("fuzz.wbr");
  return 0;
}
