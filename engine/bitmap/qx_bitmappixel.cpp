// Single-pixel access: the slow, general path that the codecs, filters and
// tools share, so its clamping, rounding and palette matching are the
// module's behaviour wherever a pixel is read or written one at a time.
#include "qx_bitmap.h"

#include <algorithm>
#include <vector>

#include "qx_bitmapinternal.h"

namespace {

// A drawing factor: below 0 is 0, above 192 is raised by one so that 255
// means 256, exact unity.
int32_t factor(int32_t f) {
  if (f < 0) return 0;
  return f > 192 ? std::min(f, 255) + 1 : f;
}

// The first palette entry nearest to the colour over four channels. The
// alpha may lie above 255 (modes 1 and 7 add without a limit) and is
// matched as it is.
uint8_t nearest(const uint8_t* palette, const int32_t* c) {
  int64_t best = INT64_MAX;
  int32_t index = 0;
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* e = palette + 4 * i;
    int64_t d = 0;
    for (int32_t k = 0; k < 4; ++k) d += static_cast<int64_t>(c[k] - e[k]) * (c[k] - e[k]);
    if (d < best) best = d, index = i;
  }
  return static_cast<uint8_t>(index);
}

}  // namespace

void qx_bitmap_getpixel(qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t* alpha, int32_t* red, int32_t* green,
                        int32_t* blue) {
  if (!bitmap) return;
  if (x > bitmap->sizex - 1) x = bitmap->sizex - 1;
  if (x < 0) x = 0;
  if (y > bitmap->sizey - 1) y = bitmap->sizey - 1;
  if (y < 0) y = 0;
  if (qx_bitmap_unpack(bitmap) != 0 || !qx_bitmap_knowndepth(bitmap->bitpixel)) return;
  int32_t c[4];
  qx_bitmap_readraw(bitmap, static_cast<int64_t>(y) * bitmap->sizex + x, c);
  if (alpha) *alpha = c[0];
  if (red) *red = c[1];
  if (green) *green = c[2];
  if (blue) *blue = c[3];
}

void qx_bitmap_drawpixel(qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green,
                         int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                         int32_t factorb) {
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->sizex || y >= bitmap->sizey) return;
  if (qx_bitmap_unpack(bitmap) != 0 || !qx_bitmap_knowndepth(bitmap->bitpixel)) return;
  const int32_t s[4] = {qx_bitmap_clamp255(alpha), qx_bitmap_clamp255(red), qx_bitmap_clamp255(green),
                        qx_bitmap_clamp255(blue)};
  const int32_t f[4] = {factor(factora), factor(factorr), factor(factorg), factor(factorb)};
  const int64_t at = static_cast<int64_t>(y) * bitmap->sizex + x;
  int32_t d[4];
  qx_bitmap_readraw(bitmap, at, d);

  // n: the new alpha and colours. t: the weight of the blending modes.
  int32_t n[4];
  int32_t t = s[0] * f[0] >> 8;
  if (t > 192) ++t;
  switch (mode) {
    case 1:
    case 7:
      if (mode == 7 && s[0] < 128) return;
      n[0] = (s[0] * f[0] >> 8) + d[0];  // no limit: see the store below
      for (int32_t k = 1; k < 4; ++k) n[k] = s[k] * f[k] >> 8;
      break;
    case 2:
      for (int32_t k = 0; k < 4; ++k) n[k] = std::min(255, s[k] + d[k]);
      break;
    case 3:
      for (int32_t k = 0; k < 4; ++k) n[k] = std::min(255, (s[k] * f[k] >> 8) + d[k]);
      break;
    case 4:
      for (int32_t k = 0; k < 4; ++k) n[k] = std::max(0, d[k] - s[k]);
      break;
    case 5:
      for (int32_t k = 0; k < 4; ++k) n[k] = std::max(0, d[k] - (s[k] * f[k] >> 8));
      break;
    case 8:
      n[0] = std::min(255, t);
      for (int32_t k = 1; k < 4; ++k) n[k] = ((s[k] - d[k]) * t >> 8) + d[k];
      break;
    case 9:
      n[0] = std::min(255, t + d[0]);
      for (int32_t k = 1; k < 4; ++k) n[k] = (((s[k] * f[k] >> 8) - d[k]) * t >> 8) + d[k];
      break;
    case 6:
      if (s[0] < 128) return;
      [[fallthrough]];
    default:  // 0, and any unknown mode
      for (int32_t k = 0; k < 4; ++k) n[k] = s[k];
      break;
  }
  const int32_t mask = qx_bitmap_getglobalflag();
  for (int32_t k = 0; k < 4; ++k)
    if (!(mask & (1 << k))) n[k] = d[k];

  // The summed alpha of modes 1 and 7 may pass 255: a 32-bit picture keeps
  // its low byte, an 8-bit one matches the whole value against the palette.
  uint8_t* p = bitmap->picture;
  switch (bitmap->bitpixel) {
    case 8:
      p[at] = nearest(bitmap->palette, n);
      break;
    case 16:
      qx_wr16(p + 2 * at, qx_bitmap_rgb565(n[1], n[2], n[3]));
      break;
    case 24:
      p += 3 * at;
      p[0] = static_cast<uint8_t>(n[1]), p[1] = static_cast<uint8_t>(n[2]), p[2] = static_cast<uint8_t>(n[3]);
      break;
    default:
      p += 4 * at;
      for (int32_t k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(n[k]);
      break;
  }
}

int32_t qx_bitmap_isalphapresent(qx_tbitmap* bitmap) {
  if (!bitmap) return 0;
  if (bitmap->crunch == 6 || bitmap->crunch == 7) return bitmap->bitpixel == 32 ? 1 : 0;
  const uint8_t* a;
  int64_t n;
  if (bitmap->bitpixel == 8) {
    a = bitmap->palette, n = 256;
  } else if (bitmap->bitpixel == 32) {
    if (qx_bitmap_unpack(bitmap) != 0) return 0;
    a = bitmap->picture, n = qx_bitmap_rawsize(bitmap) / 4;
  } else {
    return 0;
  }
  bool zero = false, full = false;
  for (int64_t i = 0; i < n; ++i) {
    uint8_t v = a[4 * i];
    if (v != 0 && v != 255) return 1;
    zero = zero || v == 0;
    full = full || v == 255;
    if (zero && full) return 1;
  }
  return 0;
}

int32_t qx_bitmap_getnbcolor(qx_tbitmap* bitmap) {
  if (!bitmap) return 0;
  // The distinct colours counted by sorting them: the same count as
  // comparing each with every earlier one, without its square cost.
  std::vector<uint32_t> colours;
  if (bitmap->bitpixel == 8) {
    for (int32_t i = 0; i < 256; ++i) colours.push_back(qx_rd32(bitmap->palette + 4 * i));
  } else {
    if (qx_bitmap_unpack(bitmap) != 0 || !qx_bitmap_knowndepth(bitmap->bitpixel)) return 0;
    int64_t n = static_cast<int64_t>(bitmap->sizex) * bitmap->sizey;
    colours.resize(static_cast<size_t>(n));
    int32_t c[4];
    for (int64_t i = 0; i < n; ++i) {
      qx_bitmap_readraw(bitmap, i, c);
      colours[static_cast<size_t>(i)] = static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
                                        static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]);
    }
  }
  std::sort(colours.begin(), colours.end());
  return static_cast<int32_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}
