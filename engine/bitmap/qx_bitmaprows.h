// qx_bitmaprows: the rectangle loops of the blits, for every mode and
// depth pair, from the per-pixel code of qx_bitmapblend.h: the bitmap blit
// (rule blit) and the screen's blitters (rule screen, into RGB565) choose
// one per call. Each walks the rectangle row by row from the top, each row
// from the left, with running pointers and no per-pixel bounds test: the
// caller has clipped.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "qx_bitmapblend.h"

namespace qx_bitmapblend {

// The clipped rectangle: first destination and source pixel, row lengths in
// bytes, and the size in pixels (both at least 1).
struct span {
  uint8_t* d;
  int64_t dpitch;
  const uint8_t* s;
  int64_t spitch;
  int32_t w, h;
  int32_t bytes;  // bytes per destination pixel
};

template <int32_t M, rule R, int32_t DD, int32_t SD>
void rows(const span& r, const pixelcall& c) {
  for (int32_t j = 0; j < r.h; ++j) {
    uint8_t* dp = r.d + j * r.dpitch;
    const uint8_t* sp = r.s + j * r.spitch;
    for (int32_t i = 0; i < r.w; ++i, dp += DD / 8, sp += SD / 8) pixel<M, R, DD, SD>(dp, sp, c);
  }
}

typedef void (*rowsfn)(const span&, const pixelcall&);

// rows for every mode (outer), destination depth and source depth (inner).
template <rule R, size_t... I>
constexpr std::array<rowsfn, sizeof...(I)> rowstable(std::index_sequence<I...>) {
  return {&rows<static_cast<int32_t>(I / 16), R, 8 * static_cast<int32_t>(I / 4 % 4 + 1),
                8 * static_cast<int32_t>(I % 4 + 1)>...};
}

// RGB565 words of an 8-bit source through the table (words[index]) for the
// whole rectangle, 32 pixels per step by 512-bit word permutes (rows of 32
// or more; narrow rows such as a glyph's, up to 16 pixels, two or four rows
// a step), leaving the pixels whose keep[index] is set (keep null: none);
// both tables 64-byte aligned. False when the processor has no such
// permutes or the rows are of a width between (the caller then loops).
bool qx_bitmap_lookupwords(const span& r, const uint16_t* words, const uint16_t* keep);

// An 8-bit source in a mode that does not read the destination: every
// index's stored bits are worked out first by the per-pixel code (once per
// memo), then each pixel is one table lookup.
template <int32_t M, rule R, int32_t DD>
void lookuprows(const span& r, const pixelcall& c) {
  if constexpr (!readsdest(M)) {
    memo& m = *c.m;
    if (!m.complete) {
      uint8_t scratch[4];
      m.alldrawn = true;
      for (int32_t i = 0; i < 256; ++i) {
        const uint8_t index = static_cast<uint8_t>(i);
        if (m.v[i] == -1) pixel<M, R, DD, 8>(scratch, &index, c);
        m.alldrawn = m.alldrawn && m.v[i] >= 0;
        m.bits[i] = m.v[i] >= 0 ? static_cast<uint32_t>(m.v[i]) : 0;
        m.keep[i] = m.v[i] >= 0 ? 0 : ~0u;
        m.entry16[i] = (m.bits[i] & 0xFFFF) | m.keep[i] << 16;
        m.words[i] = static_cast<uint16_t>(m.bits[i]);
        m.keepwords[i] = static_cast<uint16_t>(m.keep[i]);
      }
      m.complete = true;
    }
    if constexpr (DD == 16)
      if (qx_bitmap_lookupwords(r, m.words, m.alldrawn ? nullptr : m.keepwords)) return;
    for (int32_t j = 0; j < r.h; ++j) {
      uint8_t* dp = r.d + j * r.dpitch;
      const uint8_t* sp = r.s + j * r.spitch;
      int32_t i = 0;
      if (m.alldrawn) {
        if constexpr (DD == 16) {
          // Eight indices per load, four words per store.
          for (; i + 8 <= r.w; i += 8, dp += 16) {
            uint64_t x;
            std::memcpy(&x, sp + i, 8);
            uint64_t lo = m.bits[x & 255] | static_cast<uint64_t>(m.bits[x >> 8 & 255]) << 16 |
                          static_cast<uint64_t>(m.bits[x >> 16 & 255]) << 32 |
                          static_cast<uint64_t>(m.bits[x >> 24 & 255]) << 48;
            uint64_t hi = m.bits[x >> 32 & 255] | static_cast<uint64_t>(m.bits[x >> 40 & 255]) << 16 |
                          static_cast<uint64_t>(m.bits[x >> 48 & 255]) << 32 |
                          static_cast<uint64_t>(m.bits[x >> 56]) << 48;
            std::memcpy(dp, &lo, 8);
            std::memcpy(dp + 8, &hi, 8);
          }
        }
        for (; i < r.w; ++i, dp += DD / 8) put<DD>(dp, m.bits[sp[i]]);
      } else if constexpr (DD == 16) {
        // Keyed-out pixels store the destination's own value again, which
        // changes nothing and spares a branch per pixel. One table entry
        // holds the word and, above it, the mask of what to keep.
#if defined(__SSE2__)
        // Eight pixels (a glyph's row) per load and store: the words are
        // the entries' low halves, the masks their high halves, each
        // sign-extended so that the saturating pack keeps it as it is.
        for (; i + 8 <= r.w; i += 8, dp += 16) {
          uint64_t x;
          std::memcpy(&x, sp + i, 8);
          const uint32_t* e = m.entry16;
          const __m128i lo = _mm_setr_epi32(static_cast<int32_t>(e[x & 255]), static_cast<int32_t>(e[x >> 8 & 255]),
                                            static_cast<int32_t>(e[x >> 16 & 255]), static_cast<int32_t>(e[x >> 24 & 255]));
          const __m128i hi = _mm_setr_epi32(static_cast<int32_t>(e[x >> 32 & 255]), static_cast<int32_t>(e[x >> 40 & 255]),
                                            static_cast<int32_t>(e[x >> 48 & 255]), static_cast<int32_t>(e[x >> 56]));
          const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16),
                                                _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16));
          const __m128i keep = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
          const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dp),
                           _mm_xor_si128(words, _mm_and_si128(_mm_xor_si128(words, d), keep)));
        }
#endif
        for (; i < r.w; ++i, dp += 2) {
          const uint32_t e = m.entry16[sp[i]];
          uint16_t d;
          std::memcpy(&d, dp, 2);
          d = static_cast<uint16_t>(e ^ ((e ^ d) & (e >> 16)));
          std::memcpy(dp, &d, 2);
        }
      } else if constexpr (DD == 32) {
        for (; i < r.w; ++i, dp += 4) {
          uint32_t d;
          std::memcpy(&d, dp, 4);
          const uint8_t k = sp[i];
          d = m.bits[k] ^ ((m.bits[k] ^ d) & m.keep[k]);
          std::memcpy(dp, &d, 4);
        }
      } else {
        for (; i < r.w; ++i, dp += DD / 8)
          if (m.v[sp[i]] >= 0) put<DD>(dp, m.bits[sp[i]]);
      }
    }
  }
}

// lookuprows for every mode (outer) and destination depth (inner).
template <rule R, size_t... I>
constexpr std::array<rowsfn, sizeof...(I)> lookuptable(std::index_sequence<I...>) {
  return {&lookuprows<static_cast<int32_t>(I / 4), R, 8 * static_cast<int32_t>(I % 4 + 1)>...};
}

#if defined(__SSE2__)
// Mode 8 from 32 bits into RGB565, eight pixels at a time: the weight is
// the plain source alpha in the bitmap blit, k(alpha, fa) on the screen
// (whose caller takes this path only for fa in 0..256).
template <rule R>
void blend32to565(const span& r, const pixelcall& c) {
  const __m128i ff = _mm_set1_epi32(0xFF);
  for (int32_t j = 0; j < r.h; ++j) {
    uint8_t* dp = r.d + j * r.dpitch;
    const uint8_t* sp = r.s + j * r.spitch;
    int32_t i = 0;
    for (; i + 8 <= r.w; i += 8, dp += 16, sp += 32) {
      __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
      __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 16));
      __m128i a = _mm_packs_epi32(_mm_and_si128(p0, ff), _mm_and_si128(p1, ff));
      __m128i red = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 8), ff), _mm_and_si128(_mm_srli_epi32(p1, 8), ff));
      __m128i green =
          _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 16), ff), _mm_and_si128(_mm_srli_epi32(p1, 16), ff));
      __m128i blue = _mm_packs_epi32(_mm_srli_epi32(p0, 24), _mm_srli_epi32(p1, 24));
      if constexpr (R == screen) {
        // k = t + 1 from 193 on, t = (a * fa) >> 8 (at most 65,280: 16 bits).
        __m128i t = _mm_srli_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(static_cast<int16_t>(c.f[0]))), 8);
        a = _mm_sub_epi16(t, _mm_cmpgt_epi16(t, _mm_set1_epi16(192)));
      }
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), blend565x8(d, red, green, blue, a));
    }
    for (; i < r.w; ++i, dp += 2, sp += 4) pixel<8, R, 16, 32>(dp, sp, c);
  }
}
#endif

}  // namespace qx_bitmapblend
