// The AXA script reader on arbitrary bytes, through a memory file, and the
// conversion of the description it fills (welding and baked light off,
// nothing saved).
#include <cstddef>
#include <cstdint>

#include "qx_converter3d.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("axa")) return 0;
  qx_fuzz_importerfile("fuzz.axa", data, size, [](const char* name) {
    qx_timporter3d* d = qx_converter3d_preimportaxa(name);
    qx_fuzz_importerquiet(d);
    qx_tscn3d* scene = qx_importer3d_convert(d);
    qx_importer3d_free(d);
    return scene;
  });
  return 0;
}
