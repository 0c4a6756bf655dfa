// qx_bitmapinternal: what the sources of the bitmap module share and nobody
// else uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_unwind.h"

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
// The same for a size that comes from a file or a packed picture: a block
// the heap cannot give answers null with one console line instead of the
// fatal report.
void* qx_bitmap_tryblock(int64_t n, int32_t line);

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

// A zero record block of the module, live until freed; null when the heap
// refuses it.
qx_tbitmap* qx_bitmap_newrecord(int32_t line);
// A record being made, freed with its blocks unless released.
using qx_tbitmapowned = qx_towned<qx_tbitmap, qx_bitmap_free>;

// Builds the RGB565 half of a palette block from its entries.
void qx_bitmap_palettewords(uint8_t* palette);

// The alpha, red, green and blue of raw pixel i (y x sizex + x) of a raw
// picture of a known depth, as qx_bitmap_getpixel reads it.
inline void qx_bitmap_readraw(const qx_tbitmap* b, int64_t i, int32_t* c) {
  const uint8_t* p;
  switch (b->bitpixel) {
    case 8:
      p = b->palette + 4 * b->picture[i];
      c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = p[3];
      break;
    case 16:
      p = b->picture + 2 * i;
      c[0] = 255, c[1] = p[1] & 0xF8, c[2] = (qx_rd16(p) >> 3) & 0xFC, c[3] = (p[0] & 0x1F) << 3;
      break;
    case 24:
      p = b->picture + 3 * i;
      c[0] = 255, c[1] = p[0], c[2] = p[1], c[3] = p[2];
      break;
    default:  // 32: the only other depth a raw picture has
      p = b->picture + 4 * i;
      c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = p[3];
      break;
  }
}

// qx_bitmap_pixelconvertyuvtorgb without its null checks, for the codecs'
// inner loops: each channel clamped to 0..255. The addends fold the offsets
// 16 and 128 and the rounding term 128.
inline void qx_bitmap_yuvtorgb(int32_t y, int32_t u, int32_t v, int32_t* red, int32_t* green, int32_t* blue) {
  const int32_t c = 298 * y;
  *red = qx_bitmap_clamp255((c + 409 * v - 56992) >> 8);
  *green = qx_bitmap_clamp255((c - 100 * u - 208 * v + 34784) >> 8);
  *blue = qx_bitmap_clamp255((c + 516 * u - 70688) >> 8);
}

// qx_bitmap_drawpixel in mode 0 with unit factors, the way the codecs and
// filters write a pixel: each channel clamped to 0..255, nothing outside the
// picture, the channel write mask honoured. Raw 24- and 32-bit pictures
// under the full mask are written in place; everything else takes the
// general path.
inline void qx_bitmap_putpixel(qx_tbitmap* b, int32_t x, int32_t y, int32_t a, int32_t r, int32_t g, int32_t bl) {
  if (b->crunch == 0 && (b->bitpixel == 24 || b->bitpixel == 32) && qx_bitmap_getglobalflag() == 15) {
    if (x < 0 || y < 0 || x >= b->sizex || y >= b->sizey) return;
    uint8_t* p = b->picture + (static_cast<int64_t>(y) * b->sizex + x) * (b->bitpixel / 8);
    if (b->bitpixel == 32) *p++ = static_cast<uint8_t>(qx_bitmap_clamp255(a));
    p[0] = static_cast<uint8_t>(qx_bitmap_clamp255(r));
    p[1] = static_cast<uint8_t>(qx_bitmap_clamp255(g));
    p[2] = static_cast<uint8_t>(qx_bitmap_clamp255(bl));
    return;
  }
  qx_bitmap_drawpixel(b, x, y, a, r, g, bl, 0, 255, 255, 255, 255);
}

// The DCT codec's quantisation tables (luminance, chrominance) in natural
// order, and its unscaled separable transforms of an 8 x 8 block of floats
// in place (forward: rows, then columns; inverse: columns, then rows with
// each output divided by 64).
extern const float qx_bitmap_dctquant[2][64];
void qx_bitmap_dctforward(float* block);
void qx_bitmap_dctinverse(float* block);

// The most bytes one packed byte of the compressor's methods 1 to 5 can
// stand for (a run or match token coded in a bit or two gives a few hundred);
// a stream claiming more is damaged, and decoding it would only allocate for
// nothing.
inline constexpr int64_t qx_bitmap_maxpackratio = qx_crunch_maxexpansion;

// ---- Why a read gave nothing ----

// Sets the words qx_bitmap_getloaderror gives (printf-style, cut to 511
// characters); null, so that a reader can return it.
std::nullptr_t qx_bitmap_refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Clears them: a picture was read.
void qx_bitmap_clearrefusal();
// Runs a reader with the refusal cleared before; a reader that gives
// nothing without saying why is said not to read the file's contents.
template <class R>
qx_tbitmap* qx_bitmap_readwithreason(R reader) {
  qx_bitmap_clearrefusal();
  qx_tbitmap* b = reader();
  if (!b && !qx_bitmap_getloaderror()[0]) qx_bitmap_refuse("its contents are not a picture of that kind");
  if (b) qx_bitmap_clearrefusal();
  return b;
}

// ---- Foreign picture files ----

// The whole named file (false for a missing, empty or unreadable one, said
// as the refusal).
bool qx_bitmap_readfile(const char* name, std::vector<uint8_t>* bytes);
// Replaces the named file with the bytes: 0, or -1 with the old file kept
// and the console told which file and why under the operation's name.
int32_t qx_bitmap_writefile(const char* operation, const char* name, const std::vector<uint8_t>& bytes);
// A new raw bitmap named after the file (no folder, no extension), or null
// for sizes below 1, a raw picture that 32 bits cannot hold or one the heap
// cannot give (a console line then, never the fatal report).
qx_tbitmap* qx_bitmap_newforeign(const char* name, int64_t sizex, int64_t sizey, int32_t bitpixel);
// A raw copy of the bitmap at the depth, for writers that must not change
// the caller's bitmap; null when it cannot be made (nothing of it kept, a
// shortage thrown on the way included).
qx_tbitmap* qx_bitmap_flatcopy(qx_tbitmap* bitmap, int32_t bitpixel);
// A picture file written from a raw copy of the bitmap at the depth, the
// caller's bitmap as it was: build makes the file's bytes from the copy
// (null), or says why the picture does not fit the format. Every failure
// is said through the one writer with the file (a shortage of memory as
// "not enough memory") and answered -1, the copy freed; 0 once written.
int32_t qx_bitmap_savecopy(const char* operation, qx_tbitmap* bitmap, const char* name, int32_t bitpixel,
                           const std::function<const char*(qx_tbitmap*, std::vector<uint8_t>*)>& build);
// A palette entry read from a file: opaque.
void qx_bitmap_setfilepalette(qx_tbitmap* b, int32_t index, int32_t red, int32_t green, int32_t blue);
// The colour cube of a picture read at 16 bits or more made opaque: a file
// without alpha gives an opaque picture, palette and all.
void qx_bitmap_opaquecube(qx_tbitmap* b);

// The DCT coder's paths: 0 four lanes at a time, 1 eight (AVX2), 2 sixteen
// (AVX-512: the decoder takes two blocks at once; the encoder stays at
// eight). The coder takes the widest this processor has; a test may pick a
// narrower one (clamped to the widest) to check each against the others.
int32_t qx_bitmap_dctwidest();
void qx_bitmap_dctsetpath(int32_t path);
