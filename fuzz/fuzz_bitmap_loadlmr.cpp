// The .lmr reader on arbitrary bytes (raw and packed pictures), from a
// memory file, inputs past the picture cap skipped (fuzz_picture_cap.h);
// whatever it returns is read, unpacked and written back.
#include <cstddef>
#include <cstdint>

#include "fuzz_picture_cap.h"
#include "qx_bitmap.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("bitmap_loadlmr") || fuzz_pictureskipped(fuzz_peeklmr(data, size))) return 0;
  qx_filememory_directinstall("fuzz.lmr", data, static_cast<int32_t>(size));
  qx_tbitmap* b = qx_bitmap_loadlmr("fuzz.lmr");
  qx_filememory_uninstall("fuzz.lmr");
  if (b) {
    int32_t a, r, g, bl;
    qx_bitmap_getpixel(b, 0, b->sizey - 1, &a, &r, &g, &bl);
    qx_bitmap_getnbcolor(b);
    qx_filememory_directinstall("out.lmr", nullptr, 0);
    qx_bitmap_savelmr(b, "out.lmr");
    qx_filememory_uninstall("out.lmr");
  }
  qx_bitmap_free(b);
  return 0;
}
