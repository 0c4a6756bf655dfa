// The FIEL reader on arbitrary bytes (current and old forms, nested sheets),
// through a memory file; whatever it returns is also copied, saved and freed.
#include <cstddef>
#include <cstdint>

#include "qx_field.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("field")) return 0;
  qx_filememory_directinstall("fuzz.fld", data, static_cast<int32_t>(size));
  qx_tfield* f = qx_field_load("fuzz.fld");
  qx_filememory_uninstall("fuzz.fld");
  if (f) {
    qx_field_controlallkey(f);
    qx_tfield* c = qx_field_copy(f);
    qx_filememory_directinstall("out.fld", nullptr, 0);
    int32_t h = -1;
    qx_file_open("out.fld", &h, QX_FILE_WRITE);
    if (h >= 0) {
      qx_field_savechunck(c, h);
      qx_file_close(h);
    }
    qx_filememory_uninstall("out.fld");
    qx_field_free(c);
  }
  qx_field_free(f);
  return 0;
}
