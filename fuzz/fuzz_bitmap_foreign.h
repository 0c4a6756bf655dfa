// What the fuzz targets of the foreign picture readers share: the reader on
// arbitrary bytes from a memory file (inputs past the target's cap, or whose
// picture is past the picture cap, skipped: see fuzz_picture_cap.h); a
// picture it returns has a pixel read and, when small, is written as GIF and
// read back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_picture_cap.h"
#include "qx_bitmap.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"

inline int fuzz_bitmap_foreign(size_t cap, qx_tbitmap* (*reader)(const char*), int64_t (*peek)(const uint8_t*, size_t),
                               const char* name, const uint8_t* data, size_t size) {
  if (size > cap || fuzz_pictureskipped(peek(data, size))) return 0;
  qx_filememory_directinstall(name, data, static_cast<int32_t>(size));
  qx_tbitmap* b = reader(name);
  qx_filememory_uninstall(name);
  if (b) {
    int32_t a, r, g, bl;
    qx_bitmap_getpixel(b, b->sizex - 1, b->sizey - 1, &a, &r, &g, &bl);
    if (static_cast<int64_t>(b->sizex) * b->sizey <= (1 << 16)) {
      qx_filememory_directinstall("out.gif", nullptr, 0);
      qx_bitmap_savegif(b, "out.gif");
      qx_bitmap_free(qx_bitmap_loadgif("out.gif"));
      qx_filememory_uninstall("out.gif");
    }
  }
  qx_bitmap_free(b);
  return 0;
}
