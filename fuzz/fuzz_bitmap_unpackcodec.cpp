// Pictures held in pack modes 6 to 9 from arbitrary bytes: byte 0 is the
// mode, bytes 1 and 2 the sizes, byte 3 the held depth; the rest is the
// picture as held (a file could hold any of it). A picture that unpacks is
// read and packed again in the next codec mode.
#include <cstdint>
#include <cstring>

#include "qx_bitmap.h"
#include "qx_fuzz_caps.h"
#include "qx_mem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > qx_fuzzcap("bitmap_unpackcodec")) return 0;
  qx_tbitmap* b = qx_bitmap_create("fuzz", data[1] ? data[1] : 1, data[2] ? data[2] : 1, 8);
  if (!b) return 0;
  const int32_t held = static_cast<int32_t>(size - 4);
  void* picture = qx_mem_copyalloc(data + 4, static_cast<uint32_t>(held), "fuzz", __LINE__);
  if (!picture) {
    qx_bitmap_free(b);
    return 0;
  }
  qx_mem_dealloc(b->picture, "fuzz", __LINE__);
  b->picture = static_cast<uint8_t*>(picture);
  b->size = held;
  b->crunch = 6 + data[0] % 4;
  b->bitpixel = data[3];
  const int32_t mode = b->crunch;
  if (qx_bitmap_unpack(b) == 0) {
    int32_t a, r, g, bl;
    qx_bitmap_getpixel(b, b->sizex - 1, b->sizey - 1, &a, &r, &g, &bl);
    qx_bitmap_crunch(b, mode == 9 ? 6 : mode + 1);
    qx_bitmap_crunch(b, 0);
  } else if (b->crunch != mode || b->size != held || b->picture != picture) {
    __builtin_trap();  // a failed unpack changes nothing
  }
  qx_bitmap_free(b);
  return 0;
}
