// The DCT decoder on arbitrary streams: byte 0 is the width, byte 1 the
// height, byte 2 says alpha (odd) or not; the rest is the stream, given to
// the decoder in a buffer of exactly the size the sizes need (shorter inputs
// are skipped: the decoder is told that size). What it decodes is coded
// again.
#include <cstdint>
#include <vector>

#include "qx_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t sizex = data[0] ? data[0] : 1, sizey = data[1] ? data[1] : 1, alpha = data[2] & 1;
  const size_t n = static_cast<size_t>((sizex + 7) / 8 * ((sizey + 7) / 8) * (alpha ? 48 : 40));
  if (size - 3 < n) return 0;
  qx_tbitmap* b = qx_bitmap_create("fuzz", sizex, sizey, 8);
  if (!b) return 0;
  const std::vector<uint8_t> stream(data + 3, data + 3 + n);
  qx_bitmap_convertfromdct(b, stream.data(), alpha);
  if (b->bitpixel != (alpha ? 32 : 24)) __builtin_trap();
  std::vector<uint8_t> again(static_cast<size_t>(qx_bitmap_getdctsize(b)));
  qx_bitmap_converttodct(b, again.data());
  qx_bitmap_free(b);
  return 0;
}
