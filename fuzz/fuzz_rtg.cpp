// The RTG reader on arbitrary bytes, through a memory file, and
// the conversion of what it read (with welding, polygon
// merging and octrees off).
#include <cstddef>
#include <cstdint>

#include "qx_converter3d.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("rtg")) return 0;
  qx_fuzz_importersettings();
  qx_fuzz_importerfile("fuzz.rtg", data, size, [](const char* name) { return qx_converter3d_importrtg(name); });
  return 0;
}
