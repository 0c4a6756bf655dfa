// qx_bitmapblend: the arithmetic of the ten drawing modes, written once.
//
// Every 2D primitive of the engine (the bitmap blit, box, line and zoom, and
// the screen's own drawing) combines a source colour with a destination
// pixel by one of ten modes. The primitives differ only in three choices:
// the blend weight of modes 8 and 9, the alpha result of modes 8 and 9, and
// whether mode 8/9 pixels of weight 0 are written. A primitive names its
// choices with a rule; the templates below then give the per-pixel code for
// every (mode, destination depth, source depth), so no formula exists twice.
//
//   mode  colour channel (S source, D destination, F factor, w weight)
//   0     S                               copy
//   1     S*F >> 8                        modulated copy
//   2     min(D + S, 255)                 add
//   3     min(D + (S*F >> 8), 255)        modulated add
//   4     max(D - S, 0)                   subtract
//   5     max(D - (S*F >> 8), 0)          modulated subtract
//   6     S, where the source alpha >= 128           keyed copy
//   7     S*F >> 8, where the source alpha >= 128    keyed modulated copy
//   8     D + ((S - D)*w >> 8)            blend
//   9     D + (((S*F >> 8) - D)*w >> 8)   modulated blend
// Shifts are arithmetic (a negative product rounds down). Alpha follows the
// same formula with the alpha factor in modes 0 to 7; modes 8 and 9 have
// their own alpha result per rule (alpharesult below).
//
// Pixels are read and written by depth: 8 bits through the palette's ARGB
// entries (never its RGB565 words; writing takes the nearest entry, the
// lowest index on ties), 16 bits as RGB565 expanded by shifts only, 24 and
// 32 bits as bytes. 16 and 24 bits read alpha 255 and store none.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx_bitmapblend {

// A colour as the modes see it: alpha, red, green, blue, as plain ints (a
// solid colour of the bitmap box is not clamped and may lie outside 0..255).
struct argb {
  int32_t a, r, g, b;
};

// Which primitive is drawing: it fixes the weight and alpha of modes 8 and 9.
enum rule : int32_t {
  blit,    // bitmap rectangle blit: mode 8 weighs by the plain source alpha
  solid,   // bitmap box and line: weight k(a, fa), alpha (da + k) >> 1
  zoom,    // bitmap zoom: weight k(sa, fa), alpha min(da + k, 255), k = 0 not drawn
  screen,  // screen drawing: weight k(a, fa), or fa itself for sources without alpha
};

// A drawing factor as the modes use it: below 0 is 0, 193 to 255 gain one,
// above 255 is 256; so 255 is exact unity and 128 halves.
inline int32_t factor(int32_t f) { return f < 0 ? 0 : f > 255 ? 256 : f > 192 ? f + 1 : f; }

// The blend weight k(a, fa): (a * fa) >> 8, plus one from 193 on, so that
// alpha 255 with factor 256 gives 256 (the full source).
inline int32_t weight(int32_t a, int32_t fa) {
  int32_t t = a * fa >> 8;
  return t >= 193 ? t + 1 : t;
}

// Modes that read the destination colour, and the keyed modes.
constexpr bool readsdest(int32_t m) { return m == 2 || m == 3 || m == 4 || m == 5 || m == 8 || m == 9; }
constexpr bool keyed(int32_t m) { return m == 6 || m == 7; }

// One colour channel of mode M (table above).
template <int32_t M>
inline int32_t channel(int32_t s, int32_t d, int32_t f, int32_t w) {
  if constexpr (M == 0 || M == 6) return s;
  else if constexpr (M == 1 || M == 7) return s * f >> 8;
  else if constexpr (M == 2) return std::min(d + s, 255);
  else if constexpr (M == 3) return std::min(d + (s * f >> 8), 255);
  else if constexpr (M == 4) return std::max(d - s, 0);
  else if constexpr (M == 5) return std::max(d - (s * f >> 8), 0);
  else if constexpr (M == 8) return d + ((s - d) * w >> 8);
  else return d + (((s * f >> 8) - d) * w >> 8);
}

// The alpha result of mode M under rule R into a destination of depth DD
// (it is stored by 8- and 32-bit destinations only). Modes 0 to 7 follow the
// colour formula. Mode 8 of the blit averages the alphas, or gives the
// source alpha itself for an 8-bit destination; the solid primitives
// average with the weight; the blit's mode 9 and the zoom add it.
template <int32_t M, rule R, int32_t DD>
inline int32_t alpharesult(int32_t sa, int32_t da, int32_t fa, int32_t w) {
  if constexpr (M < 8) return channel<M>(sa, da, fa, w);
  else if constexpr (R == blit && M == 8) return DD == 8 ? sa : (da + sa) >> 1;
  else if constexpr (R == solid) return (da + w) >> 1;
  else return std::min(da + w, 255);
}

// The weight of modes 8 and 9 under rule R for a source of alpha sa (hasalpha
// false for 16- and 24-bit sources, which the screen blends by fa itself).
template <int32_t M, rule R>
inline int32_t blendweight(int32_t sa, int32_t fa, bool hasalpha) {
  if constexpr (R == blit && M == 8) return sa;
  else if constexpr (R == screen) return hasalpha ? weight(sa, fa) : fa;
  else return weight(sa, fa);
}

// The whole result colour of mode M; s the source, d the destination (only
// read by the modes that read it), f the four normalised factors, w the
// weight.
template <int32_t M, rule R, int32_t DD>
inline argb combine(const argb& s, const argb& d, const int32_t* f, int32_t w) {
  return {alpharesult<M, R, DD>(s.a, d.a, f[0], w), channel<M>(s.r, d.r, f[1], w), channel<M>(s.g, d.g, f[2], w),
          channel<M>(s.b, d.b, f[3], w)};
}

// ---- Pixels by depth ----

// The RGB565 word of a colour: red and green masked, blue shifted without a
// mask (a blue above 255 spills into green, as the packing rule says).
inline uint32_t pack565(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)) & 0xFFFF;
}
inline argb expand565(uint32_t w) {
  return {255, static_cast<int32_t>((w >> 8) & 0xF8), static_cast<int32_t>((w >> 3) & 0xFC),
          static_cast<int32_t>((w << 3) & 0xF8)};
}

// The first palette entry nearest to the colour by the sum of the four
// squared differences. The best distance starts at 0x7FFFFFFF and only a
// smaller one replaces it; the sums are taken wide so that a colour far
// outside 0..255 cannot overflow them.
inline uint32_t nearest(const uint8_t* palette, const argb& c) {
  int64_t best = 0x7FFFFFFF;
  uint32_t index = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t* e = palette + 4 * i;
    int64_t da = c.a - e[0], dr = c.r - e[1], dg = c.g - e[2], db = c.b - e[3];
    int64_t d = da * da + dr * dr + dg * dg + db * db;
    if (d < best) best = d, index = i;
  }
  return index;
}

// Pixel of depth D at p as a colour (pal: the bitmap's palette block).
template <int32_t D>
inline argb read(const uint8_t* p, const uint8_t* pal) {
  if constexpr (D == 8) {
    const uint8_t* e = pal + 4 * p[0];
    return {e[0], e[1], e[2], e[3]};
  } else if constexpr (D == 16) {
    return expand565(static_cast<uint32_t>(p[0] | p[1] << 8));
  } else if constexpr (D == 24) {
    return {255, p[0], p[1], p[2]};
  } else {
    return {p[0], p[1], p[2], p[3]};
  }
}

// The bits a colour is stored as at depth D: a palette index, an RGB565
// word, bytes red, green, blue (red lowest), or bytes alpha, red, green,
// blue (alpha lowest). Each channel keeps its low byte.
template <int32_t D>
inline uint32_t encode(const argb& c, const uint8_t* pal) {
  if constexpr (D == 8) return nearest(pal, c);
  else if constexpr (D == 16) return pack565(c.r, c.g, c.b);
  else if constexpr (D == 24) return (c.r & 0xFFu) | (c.g & 0xFFu) << 8 | (c.b & 0xFFu) << 16;
  else return (c.a & 0xFFu) | (c.r & 0xFFu) << 8 | (c.g & 0xFFu) << 16 | static_cast<uint32_t>(c.b & 0xFF) << 24;
}

// Stores encoded bits as one pixel of depth D.
template <int32_t D>
inline void put(uint8_t* p, uint32_t v) {
  if constexpr (D == 8) {
    p[0] = static_cast<uint8_t>(v);
  } else if constexpr (D == 16) {
    uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
  } else if constexpr (D == 24) {
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16);
  } else {
    std::memcpy(p, &v, 4);
  }
}

// ---- One pixel of a bitmap-to-bitmap primitive ----

// The results of an 8-bit source in a mode that does not read the
// destination depend on the source index alone, so they can be kept per
// index for a call, or for the many small blits of one operation (one
// source, destination, mode and factor set). It only saves work: the values
// are the plain formula's.
struct memo {
  int64_t v[256];        // per index: -1 not known yet, -2 not drawn, else the stored bits
  uint32_t bits[256];    // v as stored bits, once complete (0 where not drawn)
  uint32_t keep[256];    // all ones where not drawn, else 0
  uint32_t entry16[256]; // at 16 bits: the word, and keep above it
  alignas(64) uint16_t words[256];      // at 16 bits: the word
  alignas(64) uint16_t keepwords[256];  // at 16 bits: keep's low half
  bool complete = false; // every v known
  bool alldrawn = false; // and none of them -2
  // The destination and source last found raw: an operation's many small
  // blits (one per glyph of a text) check the pictures once, since nothing
  // packs them while the operation runs.
  const void* rawdestination = nullptr;
  const void* rawsource = nullptr;
  memo() { std::fill_n(v, 256, -1); }
};

// What a blit or a zoom holds for the whole call: both palettes, the
// normalised factors, and the memo (null for the plain path).
struct pixelcall {
  const uint8_t* dpal;
  const uint8_t* spal;
  int32_t f[4];
  memo* m;
};

// Combines the source pixel at sp with the destination pixel at dp by mode
// M under rule R, depths DD and SD. The screen's plain copy of an 8-bit
// source (modes 0 and 6) stores the palette's ready RGB565 word for the
// index instead of packing the entry; it too records what it stores in the
// memo, which the lookup loops fill through this function.
template <int32_t M, rule R, int32_t DD, int32_t SD>
inline void pixel(uint8_t* dp, const uint8_t* sp, const pixelcall& c) {
  if constexpr (R == screen && SD == 8 && (M == 0 || M == 6)) {
    const bool drawn = M == 0 || c.spal[4 * sp[0]] >= 128;
    const uint32_t word = static_cast<uint32_t>(c.spal[1024 + 2 * sp[0]] | c.spal[1025 + 2 * sp[0]] << 8);
    if (c.m) c.m->v[sp[0]] = drawn ? static_cast<int64_t>(word) : -2;
    if (drawn) put<DD>(dp, word);
    return;
  }
  auto result = [&](const argb& s, int64_t* out) {
    if (keyed(M) && s.a < 128) return *out = -2, false;
    int32_t w = blendweight<M, R>(s.a, c.f[0], SD == 8 || SD == 32);
    if (R == zoom && M >= 8 && w <= 0) return *out = -2, false;
    argb d{};
    if constexpr (readsdest(M)) d = read<DD>(dp, c.dpal);
    *out = encode<DD>(combine<M, R, DD>(s, d, c.f, w), c.dpal);
    return true;
  };
  int64_t v;
  if constexpr (SD == 8 && !readsdest(M)) {
    if (c.m) {
      int64_t* known = &c.m->v[sp[0]];
      if (*known == -1) result(read<SD>(sp, c.spal), known);
      v = *known;
      if (v >= 0) put<DD>(dp, static_cast<uint32_t>(v));
      return;
    }
  }
  if (result(read<SD>(sp, c.spal), &v)) put<DD>(dp, static_cast<uint32_t>(v));
}

#if defined(__SSE2__)
// Eight RGB565 words blended by mode 8's formula with eight lanes of source
// channels (0..255) and weights (0..256): D + ((S - D) * w >> 8) is taken as
// (D * (256 - w) + S * w) >> 8, the same number (both floor one quotient),
// whose terms never leave 16 unsigned bits.
inline __m128i blend565x8(__m128i d, __m128i sr, __m128i sg, __m128i sb, __m128i w) {
  const __m128i f8 = _mm_set1_epi16(0xF8), fc = _mm_set1_epi16(0xFC);
  const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
  __m128i dr = _mm_and_si128(_mm_srli_epi16(d, 8), f8);
  __m128i dg = _mm_and_si128(_mm_srli_epi16(d, 3), fc);
  __m128i db = _mm_and_si128(_mm_slli_epi16(d, 3), f8);
  __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dr, iw), _mm_mullo_epi16(sr, w)), 8);
  __m128i g = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dg, iw), _mm_mullo_epi16(sg, w)), 8);
  __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(db, iw), _mm_mullo_epi16(sb, w)), 8);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, f8), 8), _mm_slli_epi16(_mm_and_si128(g, fc), 3)),
                      _mm_srli_epi16(b, 3));
}
#endif

// Index of a depth in tables of four: 8, 16, 24, 32 give 0 to 3.
constexpr int32_t depthindex(int32_t d) { return d / 8 - 1; }

// Fast paths (row copies, the 8-bit source memo, SIMD blends) are taken
// while this is on, which is always except in the tests that compare them
// with the plain formula.
bool fast();
void setfast(bool on);

}  // namespace qx_bitmapblend
