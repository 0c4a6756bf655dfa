/*
 * Codes and decodes 16-bit frames by letting a temporary bitmap do the work. Packing copies the
 * frame into a 16-bit bitmap, crunches it and copies the packed picture out; unpacking swaps the
 * coded bytes in as the picture of a 24-bit bitmap, unpacks it and converts it to 16 bits. The
 * four public functions differ in the mode and bitmap name they pass to the two shared helpers.
 * Output and the caller's pointers are touched after the last check has passed, and the bitmap is
 * freed on success and failure alike.
 */
#include "qx_crunchbitmap.h"

#include <cstring>

#include "qx_bitmap.h"
#include "qx_bitmapinternal.h"
#include "qx_crunch.h"
#include "qx_mem.h"

namespace {

// The product is taken in 64 bits, so huge sizes cannot wrap before the test. The limit lets the
// helpers compute width * height * 2 in 32 bits.
bool validframe(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && static_cast<int64_t>(width) * height * 2 <= (INT32_MAX - 65536) / 2;
}

int32_t packimage(const char* name, int32_t mode, const uint8_t* source, uint8_t* destination, int32_t width,
                  int32_t height, int32_t* size) {
  if (!source || !destination || !size || !validframe(width, height)) return -1;
  qx_tbitmap* b = qx_bitmap_create(name, width, height, 16);
  if (!b) return -1;
  std::memcpy(b->picture, source, static_cast<size_t>(width) * height * 2);
  qx_bitmap_crunch(b, mode);
  // The bitmap must report the requested mode, and its size must fit the room the caller was told
  // to provide, before anything is copied out.
  const bool ok = b->crunch == mode && b->size <= qx_crunch_getsize(width * height * 2);
  if (ok) {
    std::memcpy(destination, b->picture, static_cast<size_t>(b->size));
    *size = b->size;
  }
  qx_bitmap_free(b);
  return ok ? 0 : -1;
}

int32_t unpackimage(const char* name, int32_t mode, const uint8_t** source, uint8_t** destination, int32_t width,
                    int32_t height, int32_t packedsize) {
  if (!source || !*source || !destination || !*destination || packedsize < 1 || !validframe(width, height)) return -1;
  qx_tbitmap* b = qx_bitmap_trycreate(name, width, height, 24);
  if (!b) return -1;
  // The bitmap frees its picture, so it gets its own copy of the coded bytes.
  auto* coded = static_cast<uint8_t*>(qx_mem_copyalloc(*source, static_cast<uint32_t>(packedsize), qx_bitmap_source,
                                                       __LINE__));
  bool ok = false;
  if (coded) {
    qx_mem_dealloc(b->picture, qx_bitmap_source, __LINE__);
    b->picture = coded;
    b->size = packedsize;
    b->crunch = mode;
    ok = qx_bitmap_unpack(b) == 0;
    if (ok) qx_bitmap_convert(b, 16);
    ok = ok && b->bitpixel == 16;
  }
  if (ok) {
    std::memcpy(*destination, b->picture, static_cast<size_t>(width) * height * 2);
    *source += packedsize;
    *destination += static_cast<size_t>(width) * height * 2;
  }
  qx_bitmap_free(b);
  return ok ? 0 : -1;
}

}  // namespace

int32_t qx_crunch_packimage6(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                             int32_t* size) {
  return packimage("Crunch6", 6, source, destination, width, height, size);
}

int32_t qx_crunch_packimage7(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                             int32_t* size) {
  return packimage("Crunch7", 7, source, destination, width, height, size);
}

int32_t qx_crunch_unpackimage6(const uint8_t** source, uint8_t** destination, int32_t width, int32_t height,
                               int32_t packedsize) {
  return unpackimage("Crunch6", 6, source, destination, width, height, packedsize);
}

int32_t qx_crunch_unpackimage7(const uint8_t** source, uint8_t** destination, int32_t width, int32_t height,
                               int32_t packedsize) {
  return unpackimage("Crunch7", 7, source, destination, width, height, packedsize);
}
