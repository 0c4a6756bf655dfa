// The clipped rectangle blit between two bitmaps of any depths through one
// of the ten drawing modes: the workhorse under the whole-bitmap blit, the
// brush line, text, shift and the mirrors (qx_bitmapblitops.cpp).
//
// One loop per (mode, destination depth, source depth), all produced from
// the per-pixel template of qx_bitmapblend.h and chosen once per call. The
// loops walk the rectangle strictly row by row from the top and left to
// right, so a blit within one bitmap whose rectangles overlap reads pixels
// it has already written, as callers may expect; the fast paths below are
// taken only where they give the same bytes.
#include "qx_bitmap.h"

#include <array>
#include <cstring>
#include <utility>

#include "qx_bitmapblend.h"
#include "qx_bitmapinternal.h"

namespace qx_bitmapblend {

namespace {
bool fastpaths = true;
}

bool fast() { return fastpaths; }
void setfast(bool on) { fastpaths = on; }

}  // namespace qx_bitmapblend

namespace {

using namespace qx_bitmapblend;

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

template <int32_t M, int32_t DD, int32_t SD>
void rows(const span& r, const pixelcall& c) {
  for (int32_t j = 0; j < r.h; ++j) {
    uint8_t* dp = r.d + j * r.dpitch;
    const uint8_t* sp = r.s + j * r.spitch;
    for (int32_t i = 0; i < r.w; ++i, dp += DD / 8, sp += SD / 8) pixel<M, blit, DD, SD>(dp, sp, c);
  }
}

typedef void (*rowsfn)(const span&, const pixelcall&);

// rows for every mode (outer), destination depth and source depth (inner).
template <size_t... I>
constexpr std::array<rowsfn, sizeof...(I)> table(std::index_sequence<I...>) {
  return {&rows<static_cast<int32_t>(I / 16), 8 * static_cast<int32_t>(I / 4 % 4 + 1),
                8 * static_cast<int32_t>(I % 4 + 1)>...};
}
constexpr auto kRows = table(std::make_index_sequence<160>());

// An 8-bit source in a mode that does not read the destination: every
// index's stored bits are worked out first by the per-pixel code (once per
// memo), then each pixel is one table lookup.
template <int32_t M, int32_t DD>
void lookuprows(const span& r, const pixelcall& c) {
  if constexpr (!readsdest(M)) {
    memo& m = *c.m;
    if (!m.complete) {
      uint8_t scratch[4];
      m.alldrawn = true;
      for (int32_t i = 0; i < 256; ++i) {
        const uint8_t index = static_cast<uint8_t>(i);
        if (m.v[i] == -1) pixel<M, blit, DD, 8>(scratch, &index, c);
        m.alldrawn = m.alldrawn && m.v[i] >= 0;
        m.bits[i] = m.v[i] >= 0 ? static_cast<uint32_t>(m.v[i]) : 0;
        m.keep[i] = m.v[i] >= 0 ? 0 : ~0u;
        m.entry16[i] = (m.bits[i] & 0xFFFF) | m.keep[i] << 16;
      }
      m.complete = true;
    }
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

template <size_t... I>
constexpr std::array<rowsfn, sizeof...(I)> lookuptable(std::index_sequence<I...>) {
  return {&lookuprows<static_cast<int32_t>(I / 4), 8 * static_cast<int32_t>(I % 4 + 1)>...};
}
constexpr auto kLookup = lookuptable(std::make_index_sequence<40>());

#if defined(__SSE2__)
// Mode 8 from 32 bits into RGB565, eight pixels at a time, the weight being
// the plain source alpha as the blit's mode 8 has it.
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
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), blend565x8(d, red, green, blue, a));
    }
    for (; i < r.w; ++i, dp += 2, sp += 4) pixel<8, blit, 16, 32>(dp, sp, c);
  }
}
#endif

// A fast path for the call, or null: copies of whole rows where the mode
// stores the source pixel's own bytes (different pictures only, since a
// copy within one picture must see its own writes), and SIMD blends.
rowsfn fastrows(int32_t mode, int32_t dd, int32_t sd, bool samepicture) {
  bool plaincopy = mode == 0 || (mode == 6 && (sd == 16 || sd == 24));
  if (plaincopy && dd == sd && sd != 8 && !samepicture)
    return [](const span& r, const pixelcall&) {
      for (int32_t j = 0; j < r.h; ++j)
        std::memcpy(r.d + j * r.dpitch, r.s + j * r.spitch, static_cast<size_t>(r.w) * static_cast<size_t>(r.bytes));
    };
#if defined(__SSE2__)
  if (mode == 8 && dd == 16 && sd == 32) return &blend32to565;
#endif
  return nullptr;
}

// Runs the rows with a memo of the call's own (kept off the caller's frame,
// which the many small blits share).
[[gnu::noinline]] void withmemo(rowsfn run, const span& r, pixelcall c) {
  memo own;
  c.m = &own;
  run(r, c);
}

}  // namespace

bool qx_bitmap_rawpixels(qx_tbitmap* bitmap) {
  return bitmap && qx_bitmap_unpack(bitmap) == 0 && qx_bitmap_knowndepth(bitmap->bitpixel) && bitmap->picture &&
         bitmap->sizex > 0 && bitmap->sizey > 0 && qx_bitmap_rawsize(bitmap) <= bitmap->size;
}

void qx_bitmap_drawbitmapblock(qx_tbitmap* destination, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                               int32_t height, qx_tbitmap* source, int32_t mode, int32_t factora, int32_t factorr,
                               int32_t factorg, int32_t factorb) {
  qx_bitmap_blit(destination, x, y, sx, sy, width, height, source, mode, factora, factorr, factorg, factorb, nullptr);
}

void qx_bitmap_blit(qx_tbitmap* destination, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                    int32_t height, qx_tbitmap* source, int32_t mode, int32_t factora, int32_t factorr,
                    int32_t factorg, int32_t factorb, memo* kept) {
  if (!destination || !source) return;
  bool ok = qx_bitmap_rawpixels(destination);
  ok = qx_bitmap_rawpixels(source) && ok;
  if (!ok) return;

  // The clip, in the order that decides which side moves: a cut destination
  // start moves the source start, a cut source start moves the destination
  // start. Wide arithmetic: no sum of int32 arguments may wrap.
  int64_t dx = x, dy = y, srcx = sx, srcy = sy;
  int64_t x2 = dx + width, y2 = dy + height;
  if (dx < 0) srcx -= dx, dx = 0;
  x2 = std::min<int64_t>(x2, destination->sizex);
  if (dy < 0) srcy -= dy, dy = 0;
  y2 = std::min<int64_t>(y2, destination->sizey);
  if (srcx >= source->sizex) return;
  if (srcx < 0) dx -= srcx, srcx = 0;
  x2 = std::min(x2, dx + source->sizex - srcx);
  if (srcy >= source->sizey) return;
  if (srcy < 0) dy -= srcy, srcy = 0;
  y2 = std::min(y2, dy + source->sizey - srcy);
  if (x2 <= dx || y2 <= dy) return;
  if (static_cast<uint32_t>(mode) > 9) return;

  const int32_t db = destination->bitpixel / 8, sb = source->bitpixel / 8;
  span r;
  r.dpitch = static_cast<int64_t>(destination->sizex) * db;
  r.spitch = static_cast<int64_t>(source->sizex) * sb;
  r.d = destination->picture + dy * r.dpitch + dx * db;
  r.s = source->picture + srcy * r.spitch + srcx * sb;
  r.w = static_cast<int32_t>(x2 - dx);
  r.h = static_cast<int32_t>(y2 - dy);
  r.bytes = db;

  pixelcall c{destination->palette, source->palette, {factor(factora), factor(factorr), factor(factorg),
                                                     factor(factorb)}, nullptr};
  rowsfn run = nullptr;
  const bool lookup = source->bitpixel == 8 && !readsdest(mode);
  const bool large = static_cast<int64_t>(r.w) * r.h >= 1024;
  // The memo pays once it serves many pixels: a caller's (kept over many
  // small blits) or a large rectangle's own. Working out all 256 results
  // first is cheap but for 8-bit destinations, where each is a palette
  // search.
  if (fast() && lookup && (kept || large)) {
    if (large || destination->bitpixel != 8)
      run = kLookup[static_cast<size_t>(mode * 4 + depthindex(destination->bitpixel))];
    else
      run = kRows[static_cast<size_t>(mode * 16 + depthindex(destination->bitpixel) * 4)];
    if (kept) {
      c.m = kept;
      run(r, c);
    } else {
      withmemo(run, r, c);
    }
    return;
  }
  if (fast() && !run)
    run = fastrows(mode, destination->bitpixel, source->bitpixel, destination->picture == source->picture);
  if (!run)
    run = kRows[static_cast<size_t>(mode * 16 + depthindex(destination->bitpixel) * 4 +
                                    depthindex(source->bitpixel))];
  run(r, c);
}
