// Pack modes: packing is explicit (qx_bitmap_crunch), unpacking implicit
// (every pixel operation calls qx_bitmap_unpack first), so a picture loaded
// packed costs only its packed bytes until something touches its pixels.
//
// A packed picture may come from a file, so unpacking trusts nothing in it:
// the decoder reads no more than the picture's size bytes and must produce
// exactly the raw size. A picture that does not decode stays as it was and
// unpack says so; the pixel operations then do nothing.
#include "qx_bitmap.h"

#include "qx_bitmapinternal.h"
#include "qx_crunch.h"
#include "qx_mem.h"
#include "qx_unwind.h"

namespace {

bool bytemethod(int32_t mode) { return mode >= 1 && mode <= 5; }

// Modes 1 to 5: the raw picture packed by the compressor's method of the
// same number.
void pack(qx_tbitmap* b, int32_t mode) {
  int64_t raw = qx_bitmap_rawsize(b);
  if (raw != b->size || raw > INT32_MAX) return;
  int32_t n = b->size;
  // The picture stays as it was unless the packed one is whole.
  qx_townedblock<uint8_t> out(static_cast<uint8_t*>(qx_bitmap_zeroblock(qx_crunch_getsize(n), __LINE__)));
  if (!out) return;
  if (qx_crunch_pack(b->picture, nullptr, out.get(), 0, &n, mode) != 0 || n < 1) return;
  auto* shrunk = static_cast<uint8_t*>(qx_mem_realloc(out.get(), static_cast<uint32_t>(n), qx_bitmap_source, __LINE__));
  if (!shrunk) return;  // the buffer stays where it was, and goes
  out.release();        // moved into the shrunk block
  qx_mem_dealloc(b->picture, qx_bitmap_source, __LINE__);
  b->picture = shrunk;
  b->size = n;
  b->crunch = mode;
}

int32_t unpack(qx_tbitmap* b) {
  int64_t raw = qx_bitmap_rawsize(b);
  // The methods cannot stand for more than this; a larger claim is damage.
  if (raw < 1 || raw > INT32_MAX || b->size < 1 || raw > (static_cast<int64_t>(b->size) + 1) * qx_bitmap_maxpackratio)
    return -1;
  auto* out = static_cast<uint8_t*>(qx_bitmap_tryblock(raw, __LINE__));
  if (!out) return -1;
  const uint8_t* src = b->picture;
  uint8_t* dst = out;
  int32_t n = static_cast<int32_t>(raw);
  bool unpacked;
  {
    qx_tonunwind drop([&] { qx_mem_dealloc(out, qx_bitmap_source, __LINE__); });
    unpacked = qx_crunch_unpack(&src, b->size, &dst, n, n, b->crunch) == 0 && dst == out + n;
  }
  if (!unpacked) {
    qx_mem_dealloc(out, qx_bitmap_source, __LINE__);
    return -1;
  }
  qx_mem_dealloc(b->picture, qx_bitmap_source, __LINE__);
  b->picture = out;
  b->size = n;
  b->crunch = 0;
  return 0;
}

}  // namespace

void qx_bitmap_crunch(qx_tbitmap* bitmap, int32_t mode) {
  if (!bitmap || mode < 0 || mode > 9) return;
  if (mode == 0) {
    qx_bitmap_unpack(bitmap);
    return;
  }
  if (bitmap->crunch == mode) return;
  if (!bytemethod(mode)) {
    qx_bitmap_crunchcodec(bitmap, mode);
    return;
  }
  if (qx_bitmap_unpack(bitmap) == 0) pack(bitmap, mode);
}

int32_t qx_bitmap_unpack(qx_tbitmap* bitmap) {
  if (!bitmap) return -1;
  if (bitmap->crunch == 0) return 0;
  if (bytemethod(bitmap->crunch)) return unpack(bitmap);
  if (bitmap->crunch >= 6 && bitmap->crunch <= 9) return qx_bitmap_unpackcodec(bitmap);
  return -1;
}
