// The qxtc block texture codec: 4 x 4 blocks of two RGB565 end colours and
// a 2-bit index per pixel (8 bytes, type 0), optionally after an alpha block
// of 4-bit alphas (type 1) or of two end alphas and 3-bit indices (type 2);
// the byte layouts of the common DXT1, DXT3 and DXT5 blocks. Blocks follow in
// raster order, ceil(sizex / 4) to a row; words are little-endian.
//
// The encoder makes one pass per block: the end colours are the darkest and
// brightest of the four 2 x 2 quarter averages (and the top-left pixel), the
// one with the greater word first, so that type 0 blocks always use the
// four-colour form. The decoder reads every form, the three-colour one with
// black included.
#include "qx_bitmap.h"

#include <algorithm>
#include <cstdlib>

#include "qx_bitmapdraw.h"
#include "qx_bitmapinternal.h"

namespace {

struct rgb {
  int32_t r, g, b;
};

int32_t energy(rgb c) { return c.r * c.r + c.g * c.g + c.b * c.b; }
int32_t distance(rgb a, rgb b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}
uint32_t word(rgb c) { return qx_bitmap_rgb565(c.r, c.g, c.b); }
rgb expand(uint32_t w) {
  return {static_cast<int32_t>((w >> 8) & 0xF8), static_cast<int32_t>((w >> 3) & 0xFC),
          static_cast<int32_t>((w & 0x1F) << 3)};
}
// (2a + b + 1) / 3 per channel.
rgb third(rgb a, rgb b) { return {(2 * a.r + b.r + 1) / 3, (2 * a.g + b.g + 1) / 3, (2 * a.b + b.b + 1) / 3}; }

int32_t blocksize(int32_t type) { return type == 0 ? 8 : type == 1 || type == 2 ? 16 : 0; }

// Stream bytes of the bitmap at the block size, computed wide; 0 when they
// do not fit a 32-bit size.
int64_t streamsize(const qx_tbitmap* b, int32_t type) {
  const int64_t n =
      (static_cast<int64_t>(b->sizex) + 3) / 4 * ((static_cast<int64_t>(b->sizey) + 3) / 4) * blocksize(type);
  return n > INT32_MAX ? 0 : n;
}

// The 16 pixels of the block at (x0, y0), coordinates clamped into the
// picture: alpha, red, green, blue.
void readblock(const qx_tbitmap* b, int32_t x0, int32_t y0, int32_t (*px)[4]) {
  for (int32_t p = 0; p < 16; ++p) {
    const int32_t x = std::min(x0 + (p & 3), b->sizex - 1), y = std::min(y0 + (p >> 2), b->sizey - 1);
    qx_bitmap_readraw(b, static_cast<int64_t>(y) * b->sizex + x, px[p]);
  }
}

void explicitalpha(const int32_t (*px)[4], uint8_t* out) {
  for (int32_t i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>((px[2 * i][0] >> 4) | (px[2 * i + 1][0] & 0xF0));
}

// The eight alphas of two end alphas a0 > a1 (all equal when a0 = a1).
void alphas8(int32_t a0, int32_t a1, int32_t* a) {
  a[0] = a0, a[1] = a1;
  for (int32_t k = 1; k <= 6; ++k) a[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
}

void interpolatedalpha(const int32_t (*px)[4], uint8_t* out) {
  int32_t lo = px[0][0], hi = px[0][0];
  for (int32_t p = 1; p < 16; ++p) lo = std::min(lo, px[p][0]), hi = std::max(hi, px[p][0]);
  int32_t a[8];
  alphas8(hi, lo, a);
  uint64_t bits = 0;
  for (int32_t p = 0; p < 16; ++p) {
    int32_t best = 0;
    for (int32_t k = 1; k < 8; ++k)
      if (std::abs(px[p][0] - a[k]) < std::abs(px[p][0] - a[best])) best = k;
    bits |= static_cast<uint64_t>(best) << (3 * p);
  }
  out[0] = static_cast<uint8_t>(hi), out[1] = static_cast<uint8_t>(lo);
  for (int32_t i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void colourblock(const int32_t (*px)[4], uint8_t* out) {
  rgb dark = {px[0][1], px[0][2], px[0][3]}, bright = dark;
  for (int32_t q = 0; q < 4; ++q) {
    const int32_t first = 8 * (q >> 1) + 2 * (q & 1);
    rgb sum = {0, 0, 0};
    for (int32_t p : {first, first + 1, first + 4, first + 5}) sum.r += px[p][1], sum.g += px[p][2], sum.b += px[p][3];
    const rgb average = {sum.r >> 2, sum.g >> 2, sum.b >> 2};
    if (energy(average) < energy(dark)) dark = average;
    if (energy(average) > energy(bright)) bright = average;
  }
  // Equal words would make a three-colour block: the bright end moves by
  // one green step.
  if (word(dark) == word(bright)) bright.g = bright.g + 4 > 255 ? bright.g - 4 : bright.g + 4;
  const bool brightfirst = word(bright) > word(dark);
  const rgb c0 = brightfirst ? bright : dark, c1 = brightfirst ? dark : bright;
  qx_wr16(out, word(c0));
  qx_wr16(out + 2, word(c1));
  const rgb q[4] = {c0, c1, third(c0, c1), third(c1, c0)};
  for (int32_t y = 0; y < 4; ++y) {
    uint8_t row = 0;
    for (int32_t x = 0; x < 4; ++x) {
      const rgb c = {px[4 * y + x][1], px[4 * y + x][2], px[4 * y + x][3]};
      int32_t best = 0;
      for (int32_t k = 1; k < 4; ++k)
        if (distance(c, q[k]) < distance(c, q[best])) best = k;
      row = static_cast<uint8_t>(row | best << (2 * x));
    }
    out[4 + y] = row;
  }
}

}  // namespace

int32_t qx_bitmap_getqxtcsize(qx_tbitmap* bitmap, int32_t type) {
  if (!bitmap) return 0;
  if (type == -1) type = qx_bitmap_isalphapresent(bitmap) ? 2 : 0;
  return static_cast<int32_t>(streamsize(bitmap, type));
}

int32_t qx_bitmap_converttoqxtc(qx_tbitmap* bitmap, uint8_t* stream, int32_t type) {
  if (!bitmap || !stream) return 0;
  if (type == -1) type = qx_bitmap_isalphapresent(bitmap) ? 2 : 0;
  if (streamsize(bitmap, type) == 0 || qx_bitmap_unpack(bitmap) != 0 || !qx_bitmap_knowndepth(bitmap->bitpixel))
    return 0;
  int32_t px[16][4];
  for (int32_t y0 = 0; y0 < bitmap->sizey; y0 += 4)
    for (int32_t x0 = 0; x0 < bitmap->sizex; x0 += 4) {
      readblock(bitmap, x0, y0, px);
      if (type == 1) explicitalpha(px, stream);
      if (type == 2) interpolatedalpha(px, stream);
      stream += type ? 8 : 0;
      colourblock(px, stream);
      stream += 8;
    }
  return type;
}

void qx_bitmap_convertfromqxtc(qx_tbitmap* bitmap, const uint8_t* stream, int32_t type) {
  if (!bitmap || !stream || streamsize(bitmap, type) == 0) return;
  qx_bitmap_convert(bitmap, type == 0 ? 24 : 32);
  const bool direct = qx_bitmap_rawpixels(bitmap) && (bitmap->bitpixel == 24 || bitmap->bitpixel == 32) &&
                      qx_bitmap_getglobalflag() == 15;
  for (int32_t y0 = 0; y0 < bitmap->sizey; y0 += 4)
    for (int32_t x0 = 0; x0 < bitmap->sizex; x0 += 4) {
      int32_t a[16];
      if (type == 0) {
        std::fill(a, a + 16, 255);
      } else if (type == 1) {
        for (int32_t p = 0; p < 16; ++p) a[p] = (stream[p >> 1] >> (p & 1 ? 4 : 0) & 15) * 16;
      } else {
        int32_t table[8];
        if (stream[1] < stream[0]) {
          alphas8(stream[0], stream[1], table);
        } else {
          table[0] = stream[0], table[1] = stream[1], table[6] = 0, table[7] = 255;
          for (int32_t k = 1; k <= 4; ++k) table[k + 1] = ((5 - k) * stream[0] + k * stream[1] + 2) / 5;
        }
        uint64_t bits = 0;
        for (int32_t i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(stream[2 + i]) << (8 * i);
        for (int32_t p = 0; p < 16; ++p) a[p] = table[bits >> (3 * p) & 7];
      }
      stream += type ? 8 : 0;
      const uint32_t w0 = qx_rd16(stream), w1 = qx_rd16(stream + 2);
      const rgb p0 = expand(w0), p1 = expand(w1);
      rgb pal[4] = {p0, p1, third(p0, p1), third(p1, p0)};
      if (type == 0 && w0 <= w1) {
        pal[2] = {(p0.r + p1.r) >> 1, (p0.g + p1.g) >> 1, (p0.b + p1.b) >> 1};
        pal[3] = {0, 0, 0};
      }
      if (direct && x0 + 4 <= bitmap->sizex && y0 + 4 <= bitmap->sizey) {
        // A whole block of a raw picture under the full mask: its rows in
        // place (every value already lies in 0..255).
        const int32_t n = bitmap->bitpixel / 8;
        for (int32_t y = 0; y < 4; ++y) {
          uint8_t* d = bitmap->picture + (static_cast<int64_t>(y0 + y) * bitmap->sizex + x0) * n;
          for (int32_t x = 0; x < 4; ++x, d += n) {
            const rgb& c = pal[stream[4 + y] >> (2 * x) & 3];
            uint8_t* q = d;
            if (n == 4) *q++ = static_cast<uint8_t>(a[4 * y + x]);
            q[0] = static_cast<uint8_t>(c.r), q[1] = static_cast<uint8_t>(c.g), q[2] = static_cast<uint8_t>(c.b);
          }
        }
      } else {
        for (int32_t p = 0; p < 16; ++p) {
          const rgb c = pal[stream[4 + (p >> 2)] >> (2 * (p & 3)) & 3];
          qx_bitmap_putpixel(bitmap, x0 + (p & 3), y0 + (p >> 2), a[p], c.r, c.g, c.b);
        }
      }
      stream += 8;
    }
}

// ---- Script operations ----

uint32_t qx_bitmap_touchtoqxtc(const qx_tkesvalues& v) {
  auto* bitmap = static_cast<qx_tbitmap*>(const_cast<void*>(v.address[0]));
  const int32_t n = qx_bitmap_getqxtcsize(bitmap, static_cast<int32_t>(v.number[2]));
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t qx_bitmap_touchfromqxtc(const qx_tkesvalues& v) {
  const auto* bitmap = static_cast<const qx_tbitmap*>(v.address[0]);
  const int64_t n = bitmap ? streamsize(bitmap, static_cast<int32_t>(v.number[2])) : 0;
  return n > 0 ? static_cast<uint32_t>(std::min<int64_t>(n, 0xFFFFFFFF)) : 0;
}
