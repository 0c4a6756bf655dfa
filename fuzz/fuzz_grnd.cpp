// The terrain generator's GRND reader on arbitrary bytes, through a memory
// file: what it took must survive being written again and freed.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_groundgenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("grnd")) return 0;
  qx_filememory_directinstall("fuzz.grnd", data, static_cast<int32_t>(size));
  qx_filememory_directinstall("out.grnd", nullptr, 0);
  qx_groundgenerator_load("fuzz.grnd");
  qx_groundgenerator_save("out.grnd");
  qx_groundgenerator_free();
  qx_groundgenerator_load("out.grnd");
  qx_groundgenerator_free();
  qx_filememory_uninstall("out.grnd");
  qx_filememory_uninstall("fuzz.grnd");
  return 0;
}
