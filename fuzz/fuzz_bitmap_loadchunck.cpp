// The LMND reader on arbitrary bytes (every version, every pack mode), from
// a memory file, inputs past the picture cap skipped (fuzz_picture_cap.h);
// whatever it returns is unpacked, read, written back as a chunk, copied and
// freed.
#include <cstddef>
#include <cstdint>

#include "fuzz_picture_cap.h"
#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("bitmap_loadchunck") || fuzz_pictureskipped(fuzz_peekchunks(data, size))) return 0;
  qx_filememory_directinstall("fuzz.lmd", data, static_cast<int32_t>(size));
  int32_t h = -1;
  qx_file_open("fuzz.lmd", &h, QX_FILE_READ);
  qx_tbitmap* b = h >= 0 ? qx_bitmap_loadchunck(h, static_cast<int32_t>(size), 0) : nullptr;
  if (h >= 0) qx_file_close(h);
  qx_filememory_uninstall("fuzz.lmd");
  if (b) {
    qx_tbitmap* c = qx_bitmap_copy(b);
    int32_t a, r, g, bl;
    qx_bitmap_getpixel(b, b->sizex - 1, b->sizey - 1, &a, &r, &g, &bl);
    qx_bitmap_drawpixel(b, 0, 0, 1, 2, 3, 4, 8, 255, 255, 255, 255);
    qx_bitmap_isalphapresent(c);
    qx_bitmap_crunch(c, 2);
    qx_filememory_directinstall("out.lmd", nullptr, 0);
    qx_file_open("out.lmd", &h, QX_FILE_WRITE);
    if (h >= 0) {
      qx_bitmap_savechunck(c, h);
      qx_file_close(h);
    }
    qx_filememory_uninstall("out.lmd");
    qx_bitmap_free(c);
  }
  qx_bitmap_free(b);
  return 0;
}
