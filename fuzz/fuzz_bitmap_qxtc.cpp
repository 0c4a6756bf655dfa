// The qxtc decoder on arbitrary streams: byte 0 is the width, byte 1 the
// height, byte 2 the type; the rest is the stream, given to the decoder in a
// buffer of exactly the size the type and sizes need (shorter inputs are
// skipped: the decoder is told that size). What it decodes is coded again.
#include <cstdint>
#include <vector>

#include "qx_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t type = static_cast<int8_t>(data[2]);
  qx_tbitmap* b = qx_bitmap_create("fuzz", data[0] ? data[0] : 1, data[1] ? data[1] : 1, 16);
  if (!b) return 0;
  const int32_t n = qx_bitmap_getqxtcsize(b, type);
  if (n > 0 && size - 3 >= static_cast<size_t>(n)) {
    const std::vector<uint8_t> stream(data + 3, data + 3 + n);
    qx_bitmap_convertfromqxtc(b, stream.data(), type);
    // Type -1 has a size (the encoder's choice) but is no stream type: it
    // decodes nothing.
    if (b->bitpixel != (type == 0 ? 24 : type == 1 || type == 2 ? 32 : 16)) __builtin_trap();
    std::vector<uint8_t> again(static_cast<size_t>(qx_bitmap_getqxtcsize(b, -1)));
    qx_bitmap_converttoqxtc(b, again.data(), -1);
  }
  qx_bitmap_free(b);
  return 0;
}
