// ge_effectdraw: the per-frame drawing of the full-screen effects (see
// ge_effectdraw.h).
#include "ge_effectdraw.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qx_bitmap.h"
#include "qx_screen.h"

namespace {

// The back buffer, its width and height; null when there is none or it is
// larger than the screen's primitives accept.
uint16_t* backbuffer(int32_t* w, int32_t* h) {
  *w = qx_screen_getsizex();
  *h = qx_screen_getsizey();
  void* buffer = qx_screen_getbuffer();
  if (!buffer || *w <= 0 || *h <= 0 || static_cast<int64_t>(*w) * *h > INT32_MAX / 2) return nullptr;
  return static_cast<uint16_t*>(buffer);
}

void black(uint16_t* p, int32_t n) {
  if (n > 0) std::memset(p, 0, static_cast<size_t>(n) * 2);
}

// One RGB565 word in the modulated copy: each channel, expanded to 8 bits by
// shifts, times the factor f (0 to 256) >> 8, packed back by masks.
inline uint16_t modulate(uint32_t w, uint32_t f) {
  const uint32_t r = ((w >> 8) & 0xF8) * f >> 8, g = ((w >> 3) & 0xFC) * f >> 8, b = ((w << 3) & 0xF8) * f >> 8;
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

}  // namespace

void ge_effectdraw_iris(int32_t r) {
  int32_t w, h;
  uint16_t* p = backbuffer(&w, &h);
  if (!p) return;
  const int32_t cx = w / 2, cy = h / 2;
  const int64_t r2 = static_cast<int64_t>(r) * r;
  for (int32_t y = 0; y < h; ++y, p += w) {
    const int64_t dy2 = static_cast<int64_t>(y - cy) * (y - cy);
    if (dy2 >= r2) {
      black(p, w);
      continue;
    }
    // Inside: dx² < r² - dy², so |dx| <= s with s the largest whole number
    // whose square is below that.
    const int64_t k = r2 - dy2;
    int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(k - 1)));
    while (s * s >= k) --s;
    while ((s + 1) * (s + 1) < k) ++s;
    // Columns cx - s to cx + s stay; the spans on both sides are clipped to
    // the row.
    const int64_t left = cx - s, right = cx + s;
    black(p, static_cast<int32_t>(left < w ? left : w));
    if (right + 1 < w) black(p + right + 1, static_cast<int32_t>(w - right - 1));
  }
}

void ge_effectdraw_darken(qx_tbitmap* picture, int32_t level) {
  int32_t w, h;
  uint16_t* p = backbuffer(&w, &h);
  if (!p || !picture) return;
  if (picture->bitpixel != 16 || picture->crunch != 0 || picture->sizex != w || picture->sizey != h ||
      !picture->picture || picture->size < w * h * 2) {
    qx_screen_drawbitmap(0, 0, picture, 1, 255, level, level, level);
    return;
  }
  // The factor as the drawing modes take it: clamped, and one more from 193
  // so that 255 is unity.
  const uint32_t f = level < 0 ? 0 : level > 255 ? 256 : level > 192 ? level + 1 : level;
  const auto* s = reinterpret_cast<const uint16_t*>(picture->picture);
  const int32_t n = w * h;
  int32_t i = 0;
#if defined(__SSE2__)
  // Eight words at a time: every product is below 2^16 (248 or 252 times
  // 256 at most), so 16-bit lanes hold it exactly.
  const __m128i vf = _mm_set1_epi16(static_cast<int16_t>(f));
  const __m128i m8 = _mm_set1_epi16(0xF8), m6 = _mm_set1_epi16(0xFC);
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i r = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(v, 8), m8), vf), 8);
    __m128i g = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(v, 3), m6), vf), 8);
    __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_slli_epi16(v, 3), m8), vf), 8);
    r = _mm_slli_epi16(_mm_and_si128(r, m8), 8);
    g = _mm_slli_epi16(_mm_and_si128(g, m6), 3);
    b = _mm_srli_epi16(b, 3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_or_si128(_mm_or_si128(r, g), b));
  }
#endif
  for (; i < n; ++i) p[i] = modulate(s[i], f);
}
