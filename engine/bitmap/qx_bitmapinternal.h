// qx_bitmapinternal: what the sources of the bitmap module share and nobody
// else uses.
#pragma once

#include <cstdint>

#include "qx_bitmap.h"

// The tag of the module's allocations, the same for every source of the
// module.
inline constexpr char qx_bitmap_source[] = QX_SOURCE(qx_bitmap);

// Bytes of the raw picture, computed wide: sizes read from a file may make
// the product overflow 32 bits.
inline int64_t qx_bitmap_rawsize(int64_t sizex, int64_t sizey, int32_t bitpixel) {
  return sizex * sizey * (bitpixel / 8);
}
inline int64_t qx_bitmap_rawsize(const qx_tbitmap* b) { return qx_bitmap_rawsize(b->sizex, b->sizey, b->bitpixel); }

// A zero-filled block of n bytes. A request that a 32-bit size cannot hold
// is handed to the allocator as the largest one, so that it fails through
// the allocator's own report; null when it fails.
void* qx_bitmap_zeroblock(int64_t n, int32_t line);

inline int32_t qx_bitmap_clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A depth a picture can have.
inline bool qx_bitmap_knowndepth(int32_t bitpixel) {
  return bitpixel == 8 || bitpixel == 16 || bitpixel == 24 || bitpixel == 32;
}

// The RGB565 word of a colour (red and green masked, blue shifted without
// a mask).
inline uint32_t qx_bitmap_rgb565(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// Builds the RGB565 half of a palette block from its entries.
void qx_bitmap_palettewords(uint8_t* palette);

// The most bytes one packed byte of the compressor's methods 1 to 5 can
// stand for (a run or match token coded in a bit or two gives a few hundred);
// a stream claiming more is damaged, and decoding it would only allocate for
// nothing.
inline constexpr int64_t qx_bitmap_maxpackratio = 1024;
