// Whole-picture filters and raw pixel access: dithering against a reference,
// quarter turns, normal maps and height maps, two smoothing filters, and the
// stored value of one pixel. They are editor and tool operations: every read
// and write goes through the general pixel access (clamped reads, clamped
// colours, nearest palette entry at 8 bits, the channel write mask), so they
// behave at every depth as a pixel drawn by hand would.
//
// The normal-map conversions use single-precision arithmetic and the
// driver's square root; this file is built without contraction of
// multiply-add.
#include "qx_bitmap.h"

#include "qx_bitmapinternal.h"
#include "qx_driver.h"

namespace {

struct argb {
  int32_t c[4];
};

argb pixel(qx_tbitmap* b, int32_t x, int32_t y) {
  argb p = {{0, 0, 0, 0}};
  qx_bitmap_getpixel(b, x, y, &p.c[0], &p.c[1], &p.c[2], &p.c[3]);
  return p;
}

void put(qx_tbitmap* b, int32_t x, int32_t y, const argb& p) {
  qx_bitmap_drawpixel(b, x, y, p.c[0], p.c[1], p.c[2], p.c[3], 0, 255, 255, 255, 255);
}

// Both quarter turns: the copy's pixel (x, y) goes to where(x, y, w, h).
template <class F>
void turn(qx_tbitmap* b, F where) {
  if (!b || qx_bitmap_unpack(b) != 0) return;
  qx_tbitmap* copy = qx_bitmap_copy(b);
  if (!copy) return;
  const int32_t w = b->sizex, h = b->sizey;
  b->sizex = h, b->sizey = w;  // the picture keeps its bytes
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t tx, ty;
      where(x, y, w, h, &tx, &ty);
      put(b, tx, ty, pixel(copy, x, y));
    }
  qx_bitmap_free(copy);
}

// The length of a pixel's colour vector, truncated.
int32_t height(qx_tbitmap* b, int32_t x, int32_t y) {
  const argb p = pixel(b, x, y);
  return qx_ftoi(qx_driver_sqrt(static_cast<float>(p.c[1] * p.c[1] + p.c[2] * p.c[2] + p.c[3] * p.c[3])));
}

// Both smoothing filters: the weighted sum of taps around each pixel of a
// copy, divided and rounded up when the remainder is above the limit.
template <int32_t N>
void smoothwith(qx_tbitmap* b, const int32_t (&taps)[N][3], int32_t divisor, int32_t roundabove) {
  if (!b) return;
  qx_bitmap_crunch(b, 0);
  if (b->crunch != 0) return;
  qx_tbitmap* copy = qx_bitmap_copy(b);
  if (!copy) return;
  for (int32_t y = 0; y < b->sizey; ++y)
    for (int32_t x = 0; x < b->sizex; ++x) {
      int32_t sum[4] = {0, 0, 0, 0};
      for (const auto& t : taps) {
        const argb p = pixel(copy, x + t[0], y + t[1]);
        for (int32_t k = 0; k < 4; ++k) sum[k] += t[2] * p.c[k];
      }
      argb out;
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t v = sum[k] / divisor + (sum[k] % divisor > roundabove ? 1 : 0);
        out.c[k] = v > 255 ? 255 : v;
      }
      put(b, x, y, out);
    }
  qx_bitmap_free(copy);
}

// The stored bytes of a pixel inside the picture, unpacked first; null
// outside it or for a null bitmap.
uint8_t* rawat(qx_tbitmap* b, int32_t x, int32_t y) {
  if (!b || x < 0 || y < 0 || x >= b->sizex || y >= b->sizey) return nullptr;
  qx_bitmap_crunch(b, 0);
  if (b->crunch != 0 || !qx_bitmap_knowndepth(b->bitpixel)) return nullptr;
  return b->picture + (static_cast<int64_t>(y) * b->sizex + x) * (b->bitpixel / 8);
}

}  // namespace

int32_t qx_bitmap_getrawpixel(qx_tbitmap* bitmap, int32_t x, int32_t y) {
  const uint8_t* p = rawat(bitmap, x, y);
  if (!p) return 0;
  switch (bitmap->bitpixel) {
    case 8: return p[0];
    case 16: return qx_rd16(p);
    case 24: return static_cast<int32_t>(0xFF000000u | p[2] << 16 | p[1] << 8 | p[0]);
    default: return static_cast<int32_t>(qx_rd32(p));
  }
}

void qx_bitmap_setrawpixel(qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t value) {
  uint8_t* p = rawat(bitmap, x, y);
  if (!p) return;
  const uint32_t v = static_cast<uint32_t>(value);
  for (int32_t k = 0; k < bitmap->bitpixel / 8; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

void qx_bitmap_smooth(qx_tbitmap* bitmap) {
  static constexpr int32_t kTaps[9][3] = {{0, 0, 8},  {-1, -1, 1}, {0, -1, 1}, {1, -1, 1}, {-1, 0, 1},
                                          {1, 0, 1},  {-1, 1, 1},  {0, 1, 1},  {1, 1, 1}};
  smoothwith(bitmap, kTaps, 16, 8);
}

void qx_bitmap_smoothmore(qx_tbitmap* bitmap) {
  static constexpr int32_t kTaps[17][3] = {
      {0, 0, 2},  {-1, -1, 1}, {0, -1, 1}, {1, -1, 1},  {-1, 0, 1}, {1, 0, 1},  {-1, 1, 1}, {0, 1, 1},  {1, 1, 1},
      {0, -2, 1}, {0, 2, 1},   {-2, 0, 1}, {2, 0, 1},   {-2, -2, 1}, {2, -2, 1}, {2, 2, 1},  {-2, 2, 1}};
  smoothwith(bitmap, kTaps, 18, 9);
}

void qx_bitmap_heighttonormalmap(qx_tbitmap* bitmap) {
  if (!bitmap) return;
  const int32_t depth = bitmap->bitpixel;
  qx_tbitmap* copy = qx_bitmap_copy(bitmap);
  if (!copy) return;
  qx_bitmap_convert(bitmap, 24);
  for (int32_t y = bitmap->sizey - 1; y >= 0; --y)
    for (int32_t x = bitmap->sizex - 1; x >= 0; --x) {
      // Reads past the right and bottom edges clamp to the edge: no slope.
      const int32_t l = height(copy, x, y);
      const int32_t dx = height(copy, x + 1, y) - l, dy = height(copy, x, y + 1) - l;
      const float slope = qx_driver_sqrt(static_cast<float>(dx * dx + dy * dy)) / 1.42f;
      put(bitmap, x, y, {{255, dx + 127, dy + 127, 255 - qx_ftoi(slope)}});
    }
  qx_bitmap_free(copy);
  qx_bitmap_convert(bitmap, depth);
}

void qx_bitmap_normaltoheightmap(qx_tbitmap* bitmap) {
  if (!bitmap) return;
  const int32_t depth = bitmap->bitpixel;
  qx_tbitmap* copy = qx_bitmap_copy(bitmap);
  if (!copy) return;
  // The height is the normal's z (blue) above 192, times 4.
  auto level = [&](int32_t x, int32_t y) { return qx_bitmap_clamp255((pixel(copy, x, y).c[3] - 192) * 4); };
  if (depth == 8) {
    if (qx_bitmap_unpack(bitmap) == 0) {
      for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(bitmap, i, 255, i, i, i);
      for (int32_t y = 0; y < bitmap->sizey; ++y)
        for (int32_t x = 0; x < bitmap->sizex; ++x)
          bitmap->picture[static_cast<int64_t>(y) * bitmap->sizex + x] = static_cast<uint8_t>(level(x, y));
    }
  } else {
    qx_bitmap_convert(bitmap, 24);
    for (int32_t y = 0; y < bitmap->sizey; ++y)
      for (int32_t x = 0; x < bitmap->sizex; ++x) {
        const int32_t h = level(x, y);
        put(bitmap, x, y, {{255, h, h, h}});
      }
  }
  qx_bitmap_free(copy);
  qx_bitmap_convert(bitmap, depth);
}

void qx_bitmap_rotateright(qx_tbitmap* bitmap) {
  turn(bitmap, [](int32_t x, int32_t y, int32_t, int32_t h, int32_t* tx, int32_t* ty) { *tx = h - 1 - y, *ty = x; });
}

void qx_bitmap_rotateleft(qx_tbitmap* bitmap) {
  turn(bitmap, [](int32_t x, int32_t y, int32_t w, int32_t, int32_t* tx, int32_t* ty) { *tx = y, *ty = w - 1 - x; });
}

void qx_bitmap_dither(qx_tbitmap* target, qx_tbitmap* reference) {
  if (!target || !reference || qx_bitmap_unpack(target) != 0) return;
  for (int32_t y = 0; y < target->sizey; ++y) {
    int32_t error[4] = {0, 0, 0, 0};
    for (int32_t x = 0; x < target->sizex; ++x) {
      const argb t = pixel(target, x, y), r = pixel(reference, x, y);
      argb v;
      for (int32_t k = 0; k < 4; ++k) v.c[k] = qx_bitmap_clamp255(error[k] + t.c[k]);
      put(target, x, y, v);
      // What was stored after the depth's quantisation carries its error on.
      const argb s = pixel(target, x, y);
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t d = r.c[k] - s.c[k];
        error[k] += y % 2 == 1 && x % 2 == 0 ? d + (d >> 1) : y % 2 == 0 && x % 2 == 1 ? d + (d >> 2) : d;
        error[k] = error[k] < -16 ? -16 : error[k] > 16 ? 16 : error[k];
      }
    }
  }
}
