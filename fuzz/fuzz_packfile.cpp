// The packed-file reader on arbitrary bytes: header checks and every method's
// decoder behind them.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_mem.h"
#include "qx_packfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("packfile")) return 0;
  qx_filememory_directinstall("fuzz.pak", data, static_cast<int32_t>(size));
  char name[512];
  void* buffer = nullptr;
  int32_t unpacked = 0;
  qx_packfile_load("fuzz.pak", name, &buffer, &unpacked);
  if (buffer) qx_mem_dealloc(buffer, __FILE__, __LINE__);
  qx_filememory_uninstall("fuzz.pak");
  return 0;
}
