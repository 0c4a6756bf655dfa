// The pixel formats: exact bit rules, no rounding and no bit replication.
// Every other operation of the module that packs or expands a channel uses
// these rules, so a colour read back is always the one these give.
#include "qx_bitmap.h"

#include "qx_bitmapinternal.h"

namespace {

// Output pointers may be null, so a caller can ask for just the channels it needs.
void put(int32_t* out, int32_t v) {
  if (out) *out = v;
}

}  // namespace

// Packs 3-3-2 bits, red on top, by masking and so rounding down: (200, 100, 50) gives 192 | 12 | 0
// = 204, which expands back to (192, 96, 0).
int32_t qx_bitmap_pixelconvert24to8(int32_t red, int32_t green, int32_t blue) {
  return (red & 0xE0) | ((green & 0xE0) >> 3) | ((blue & 0xC0) >> 6);
}

void qx_bitmap_pixelconvert8to24(int32_t value, int32_t* red, int32_t* green, int32_t* blue) {
  put(red, value & 0xE0);
  put(green, ((value >> 2) & 7) << 5);
  put(blue, (value & 3) << 6);
}

// Blue must be within 0..255, because its bits are not masked: 256 >> 3 would set green's lowest
// bit.
int32_t qx_bitmap_pixelconvert24to16(int32_t red, int32_t green, int32_t blue) {
  return static_cast<int32_t>(qx_bitmap_rgb565(red, green, blue));
}

// The dropped low bits come back as zero, so the white word 0xFFFF expands to (248, 252, 248), not
// to 255s.
void qx_bitmap_pixelconvert16to24(int32_t word, int32_t* red, int32_t* green, int32_t* blue) {
  put(red, (word >> 8) & 0xF8);
  put(green, (word >> 3) & 0xFC);
  put(blue, (word & 0x1F) << 3);
}

// Red and green's upper five bits move down one place over green's lowest bit, which is lost:
// 0xFFFF becomes 0x7FFF.
int32_t qx_bitmap_pixelconvert16to15(int32_t word) { return ((word & 0xFFC0) >> 1) | (word & 0x1F); }

// Bit 15 is ignored and green's new lowest bit stays zero, so 0x7FFF becomes 0xFFDF.
int32_t qx_bitmap_pixelconvert15to16(int32_t word) { return ((word & 0x7FE0) << 1) | (word & 0x1F); }

// Four bits per channel, alpha on top; blue is shifted without a mask and must be within 0..255.
int32_t qx_bitmap_pixelconvert32to16(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  return ((alpha & 0xF0) << 8) | ((red & 0xF0) << 4) | (green & 0xF0) | (blue >> 4);
}

void qx_bitmap_pixelconvert16to32(int32_t word, int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
  put(alpha, (word >> 8) & 0xF0);
  put(red, (word >> 4) & 0xF0);
  put(green, word & 0xF0);
  put(blue, (word << 4) & 0xF0);
}

// Shifts of negative sums are arithmetic (toward minus infinity), as the
// build's -fwrapv and the compiler's signed shift give them.
void qx_bitmap_pixelconvertrgbtoyuv(int32_t red, int32_t green, int32_t blue, int32_t* y, int32_t* u, int32_t* v) {
  // Black gives 16 and white (56100 + 128) >> 8 = 219, plus 16 = 235, so inputs of 0..255 need no
  // clamp.
  put(y, ((66 * red + 129 * green + 25 * blue + 128) >> 8) + 16);
  // The weights of u, like those of v, add up to zero, so any grey gives exactly 128.
  put(u, ((-38 * red - 74 * green + 112 * blue + 128) >> 8) + 128);
  put(v, ((112 * red - 94 * green - 18 * blue + 128) >> 8) + 128);
}

void qx_bitmap_pixelconvertyuvtorgb(int32_t y, int32_t u, int32_t v, int32_t* red, int32_t* green, int32_t* blue) {
  int32_t r, g, b;
  // The shared helper writes through its pointers unchecked, so locals take the results before put
  // drops the unwanted ones.
  qx_bitmap_yuvtorgb(y, u, v, &r, &g, &b);
  put(red, r);
  put(green, g);
  put(blue, b);
}

int32_t qx_bitmap_pixelconvertyuv24to8(int32_t y, int32_t u, int32_t v) {
  return (y & 0xF0) | ((u & 0xC0) >> 4) | ((v & 0xC0) >> 6);
}

void qx_bitmap_pixelconvertyuv8to24(int32_t value, int32_t* y, int32_t* u, int32_t* v) {
  put(y, value & 0xF0);
  put(u, ((value >> 2) & 3) << 6);
  put(v, (value & 3) << 6);
}

// Luma keeps all eight bits and is not masked, so y above 255 would spill past bit 15.
int32_t qx_bitmap_pixelconvertyuv24to16(int32_t y, int32_t u, int32_t v) {
  return (y << 8) | (u & 0xF0) | ((v & 0xF0) >> 4);
}

void qx_bitmap_pixelconvertyuv16to24(int32_t word, int32_t* y, int32_t* u, int32_t* v) {
  put(y, (word >> 8) & 0xFF);
  put(u, word & 0xF0);
  put(v, (word & 0x0F) << 4);
}

int32_t qx_bitmap_pixelconvert24to16cpu(int32_t red, int32_t green, int32_t blue) {
  return qx_bitmap_pixelconvert24to16(red, green, blue);
}

void qx_bitmap_pixelconvert16to24cpu(int32_t word, int32_t* red, int32_t* green, int32_t* blue) {
  qx_bitmap_pixelconvert16to24(word, red, green, blue);
}

int32_t qx_bitmap_pixelconvert32to16cpu(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  return qx_bitmap_pixelconvert32to16(alpha, red, green, blue);
}

void qx_bitmap_pixelconvert16to32cpu(int32_t word, int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
  qx_bitmap_pixelconvert16to32(word, alpha, red, green, blue);
}

int32_t qx_bitmap_pixelconvertyuv24to16cpu(int32_t y, int32_t u, int32_t v) {
  return qx_bitmap_pixelconvertyuv24to16(y, u, v);
}

void qx_bitmap_pixelconvertyuv16to24cpu(int32_t word, int32_t* y, int32_t* u, int32_t* v) {
  qx_bitmap_pixelconvertyuv16to24(word, y, u, v);
}
