// The BMP reader on arbitrary bytes, from a memory file; whatever it returns
// has a pixel read and is written as GIF and read back.
#include <cstddef>
#include <cstdint>

#include "qx_bitmap.h"
#include "qx_filememory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  qx_filememory_directinstall("fuzz.bmp", data, static_cast<int32_t>(size));
  qx_tbitmap* b = qx_bitmap_loadbmp("fuzz.bmp");
  qx_filememory_uninstall("fuzz.bmp");
  if (b) {
    int32_t a, r, g, bl;
    qx_bitmap_getpixel(b, b->sizex - 1, b->sizey - 1, &a, &r, &g, &bl);
    if (static_cast<int64_t>(b->sizex) * b->sizey <= (1 << 16)) {
      qx_filememory_directinstall("out.gif", nullptr, 0);
      qx_bitmap_savegif(b, "out.gif");
      qx_tbitmap* c = qx_bitmap_loadgif("out.gif");
      qx_filememory_uninstall("out.gif");
      qx_bitmap_free(c);
    }
  }
  qx_bitmap_free(b);
  return 0;
}
