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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "qx_bitmapblend.h"
#include "qx_bitmapdraw.h"
#include "qx_bitmapinternal.h"
#include "qx_bitmaprows.h"

namespace qx_bitmapblend {

namespace {
bool fastpaths = true;
}

bool fast() { return fastpaths; }
void setfast(bool on) { fastpaths = on; }

}  // namespace qx_bitmapblend

namespace {

using namespace qx_bitmapblend;

constexpr auto kRows = rowstable<blit>(std::make_index_sequence<160>());
constexpr auto kLookup = lookuptable<blit>(std::make_index_sequence<40>());

// The screen's loops: RGB565 destinations only, for every mode (outer) and
// source depth (inner).
template <size_t... I>
constexpr std::array<rowsfn, sizeof...(I)> screentable(std::index_sequence<I...>) {
  return {&rows<static_cast<int32_t>(I / 4), screen, 16, 8 * static_cast<int32_t>(I % 4 + 1)>...};
}
template <size_t... I>
constexpr std::array<rowsfn, sizeof...(I)> screenlookup(std::index_sequence<I...>) {
  return {&lookuprows<static_cast<int32_t>(I), screen, 16>...};
}
constexpr auto kRowsScreen = screentable(std::make_index_sequence<40>());
constexpr auto kLookupScreen = screenlookup(std::make_index_sequence<10>());

// True when the rectangle's destination and source bytes do not overlap.
bool disjoint(const span& r, int32_t sbytes) {
  const uint8_t* d0 = r.d;
  const uint8_t* d1 = r.d + (r.h - 1) * r.dpitch + static_cast<int64_t>(r.w) * r.bytes;
  const uint8_t* s0 = r.s;
  const uint8_t* s1 = r.s + (r.h - 1) * r.spitch + static_cast<int64_t>(r.w) * sbytes;
  return d1 <= s0 || s1 <= d0;
}

// A fast path for the call, or null: copies of whole rows where the mode
// stores the source pixel's own bytes (apart pictures only, since a copy
// within one picture must see its own writes), and SIMD blends.
rowsfn fastrows(int32_t mode, rule how, int32_t dd, int32_t sd, bool apart) {
  bool plaincopy = mode == 0 || (mode == 6 && (sd == 16 || sd == 24));
  if (plaincopy && dd == sd && sd != 8 && apart)
    return [](const span& r, const pixelcall&) {
      for (int32_t j = 0; j < r.h; ++j)
        std::memcpy(r.d + j * r.dpitch, r.s + j * r.spitch, static_cast<size_t>(r.w) * static_cast<size_t>(r.bytes));
    };
#if defined(__SSE2__)
  if (mode == 8 && dd == 16 && sd == 32) return how == screen ? &blend32to565<screen> : &blend32to565<blit>;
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

namespace qx_bitmapblend {

#if defined(__x86_64__)
namespace {

// A table of 256 words as eight registers of 32.
struct words512 {
  __m512i w[8];
};

__attribute__((target("avx512f,avx512bw"))) inline void loadwords(words512& t, const uint16_t* table) {
  for (int32_t k = 0; k < 8; ++k) t.w[k] = _mm512_load_si512(table + 32 * k);
}

// The words of 32 indices: a two-register permute looks up 64 entries;
// bits 6 and 7 of the index choose among four.
__attribute__((target("avx512f,avx512bw"))) inline __m512i lookup32(const words512& t, __m512i index) {
  const __mmask32 high = _mm512_test_epi16_mask(index, _mm512_set1_epi16(0x40));
  const __m512i low = _mm512_mask_blend_epi16(high, _mm512_permutex2var_epi16(t.w[0], index, t.w[1]),
                                              _mm512_permutex2var_epi16(t.w[2], index, t.w[3]));
  const __m512i upper = _mm512_mask_blend_epi16(high, _mm512_permutex2var_epi16(t.w[4], index, t.w[5]),
                                                _mm512_permutex2var_epi16(t.w[6], index, t.w[7]));
  return _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, _mm512_set1_epi16(0x80)), low, upper);
}

// The store mask of 32 looked-up pixels: those whose keep word is 0.
__attribute__((target("avx512f,avx512bw"))) inline __mmask32 drawn32(const words512* k, __m512i index) {
  if (!k) return ~__mmask32{0};
  const __m512i kept = lookup32(*k, index);
  return static_cast<__mmask32>(~_mm512_test_epi16_mask(kept, kept));
}

// Rows of 32 pixels or more, 32 a step; with keep, only the pixels whose
// keep entry is 0 are stored (a masked store: the others are never
// written).
__attribute__((target("avx512f,avx512bw"))) void widewords512(const span& r, const words512& w, const words512* k,
                                                              const uint16_t* words, const uint16_t* keep) {
  for (int32_t j = 0; j < r.h; ++j) {
    uint8_t* dp = r.d + j * r.dpitch;
    const uint8_t* sp = r.s + j * r.spitch;
    int32_t i = 0;
    for (; i + 32 <= r.w; i += 32) {
      const __m512i index = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp + i)));
      _mm512_mask_storeu_epi16(dp + 2 * i, drawn32(k, index), lookup32(w, index));
    }
    for (; i < r.w; ++i)
      if (!keep || !keep[sp[i]]) std::memcpy(dp + 2 * i, &words[sp[i]], 2);
  }
}

// Rows of at most L (8 or 16) pixels, 32 / L rows a step: each row's bytes
// read through a mask (nothing beyond the row is touched), the words of all
// looked up at once, and each row stored through its part of the mask.
template <int32_t L>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void narrowwords512(const span& r, const words512& w,
                                                                         const words512* k) {
  constexpr int32_t kRows = 32 / L;
  const uint32_t row = (1u << r.w) - 1;
  alignas(64) uint16_t out[32];
  for (int32_t j = 0; j < r.h; j += kRows) {
    const int32_t rows = std::min(kRows, r.h - j);
    __m128i in[4] = {};
    for (int32_t t = 0; t < rows; ++t) in[t] = _mm_maskz_loadu_epi8(row, r.s + (j + t) * r.spitch);
    __m256i bytes;
    if constexpr (L == 8)
      bytes = _mm256_set_epi64x(_mm_cvtsi128_si64(in[3]), _mm_cvtsi128_si64(in[2]), _mm_cvtsi128_si64(in[1]),
                                _mm_cvtsi128_si64(in[0]));
    else
      bytes = _mm256_set_m128i(in[1], in[0]);
    const __m512i index = _mm512_cvtepu8_epi16(bytes);
    _mm512_store_si512(out, lookup32(w, index));
    const uint32_t drawn = drawn32(k, index);
    for (int32_t t = 0; t < rows; ++t) {
      uint8_t* dp = r.d + (j + t) * r.dpitch;
      const uint32_t m = row & (drawn >> (L * t));
      if constexpr (L == 8)
        _mm_mask_storeu_epi16(dp, static_cast<__mmask8>(m), _mm_load_si128(reinterpret_cast<const __m128i*>(out + 8 * t)));
      else
        _mm256_mask_storeu_epi16(dp, static_cast<__mmask16>(m),
                                 _mm256_load_si256(reinterpret_cast<const __m256i*>(out + 16 * t)));
    }
  }
}

// Whichever of the above fits the rows; false for widths between.
__attribute__((target("avx512f,avx512bw,avx512vl"))) bool lookupwords512(const span& r, const uint16_t* words,
                                                                        const uint16_t* keep) {
  if (r.w > 16 && r.w < 32) return false;
  words512 w, k;
  loadwords(w, words);
  if (keep) loadwords(k, keep);
  const words512* kp = keep ? &k : nullptr;
  if (r.w >= 32)
    widewords512(r, w, kp, words, keep);
  else if (r.w <= 8)
    narrowwords512<8>(r, w, kp);
  else
    narrowwords512<16>(r, w, kp);
  return true;
}

const bool kWordPermutes = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
}();

}  // namespace
#endif

bool qx_bitmap_lookupwords(const span& r, const uint16_t* words, const uint16_t* keep) {
#if defined(__x86_64__)
  if (kWordPermutes && fast()) return lookupwords512(r, words, keep);
#endif
  (void)r, (void)words, (void)keep;
  return false;
}

}  // namespace qx_bitmapblend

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
  qx_bitmap_blitrule(destination, x, y, sx, sy, width, height, source, mode, factora, factorr, factorg, factorb,
                     blit, kept);
}

void qx_bitmap_blitrule(qx_tbitmap* destination, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                        int32_t height, qx_tbitmap* source, int32_t mode, int32_t factora, int32_t factorr,
                        int32_t factorg, int32_t factorb, rule how, memo* kept) {
  if (!destination || !source || (how == screen && destination->bitpixel != 16)) return;
  if (!kept || kept->rawdestination != destination || kept->rawsource != source) {
    bool ok = qx_bitmap_rawpixels(destination);
    ok = qx_bitmap_rawpixels(source) && ok;
    if (!ok) return;
    if (kept) kept->rawdestination = destination, kept->rawsource = source;
  }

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
  const size_t dd = static_cast<size_t>(depthindex(destination->bitpixel)),
               sd = static_cast<size_t>(depthindex(source->bitpixel)), m = static_cast<size_t>(mode);
  if (fast() && lookup && (kept || large)) {
    if (how == screen)
      run = kLookupScreen[m];
    else if (large || destination->bitpixel != 8)
      run = kLookup[m * 4 + dd];
    else
      run = kRows[m * 16 + dd * 4];
    if (kept) {
      c.m = kept;
      run(r, c);
    } else {
      withmemo(run, r, c);
    }
    return;
  }
  if (fast() && !run) run = fastrows(mode, how, destination->bitpixel, source->bitpixel, disjoint(r, sb));
  if (!run) run = how == screen ? kRowsScreen[m * 4 + sd] : kRows[m * 16 + dd * 4 + sd];
  run(r, c);
}
