// The Wavefront OBJ reader on arbitrary bytes, through a memory file, and
// the conversion of what it read (no companion script; with welding, polygon
// merging and octrees off).
#include <cstddef>
#include <cstdint>

#include "qx_converter3d.h"
#include "qx_field.h"
#include "qx_fuzz_importer.h"
#include "qx_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  // The reader makes its own description: the settings it starts from.
  static qx_tfield* settings = [] {
    qx_tfield* f = qx_field_new();
    qx_field_insertkey(f, "importer_scale", "256", "");
    qx_field_insertkey(f, "importer_weldingsize", "256", "");
    qx_sys_setfield(f);
    return f;
  }();
  (void)settings;
  qx_fuzz_importerfile("fuzz.obj", data, size, [](const char* name) { return qx_converter3d_importobj(name); });
  return 0;
}
