// The DCT image codec: 8 x 8 blocks, each turned into Y, U and V planes
// (and alpha when the picture has it), each plane through a separable
// floating-point DCT (the unscaled Arai-Agui-Nakajima factorisation),
// quantised with the JPEG example tables times 8 and cut to its lowest
// coefficients in zig-zag order: 24 signed bytes of Y and 8 each of U, V and
// alpha, so a block is 40 or 48 bytes. The stream has no entropy coding of
// its own (pack mode 7 packs it with the compressor's method 5).
//
// The arithmetic is single precision, operation by operation as written:
// this file is built without contraction of multiply-add, so every build
// gives the same coefficients and the same pixels.
//
// One 64-value block buffer serves the whole program: the block transforms
// work on it in place, scripts read and write it, and the image coder uses
// it as its work area. It lies in the script arena so that scripts can be
// given its address.
#include "qx_bitmap.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "qx_bitmapinternal.h"
#include "qx_driver.h"

// The JPEG example tables (luminance K.1, chrominance K.2) times 8, in
// natural order.
const float qx_bitmap_dctquant[2][64] = {
    {128, 88,  80,  128, 192, 320, 408, 488, 96,  96,  112, 152, 208, 464, 480, 440,
     112, 104, 128, 192, 320, 456, 552, 448, 112, 136, 176, 232, 408, 696, 640, 496,
     144, 176, 296, 448, 544, 872, 824, 616, 192, 280, 440, 512, 648, 832, 904, 736,
     392, 512, 624, 696, 824, 968, 960, 808, 576, 736, 760, 784, 896, 800, 824, 792},
    {136, 144, 192, 376, 792, 792, 792, 792, 144, 168, 208, 528, 792, 792, 792, 792,
     192, 208, 448, 792, 792, 792, 792, 792, 376, 528, 792, 792, 792, 792, 792, 792,
     792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792,
     792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792, 792},
};

namespace {

// zz[k]: the natural index of the k-th coefficient in zig-zag order.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Coefficients kept per plane: Y, then U, V and alpha.
constexpr int32_t kKept[4] = {24, 8, 8, 8};

int32_t* blockbuffer() {
  static int32_t* buffer = nullptr;
  static int32_t fallback[64];  // used only when the arena has no room left
  if (!buffer) {
    buffer = static_cast<int32_t*>(qx_driver_memalloc(64 * sizeof(int32_t)));
    buffer = buffer ? buffer : fallback;
    std::memset(buffer, 0, 64 * sizeof(int32_t));
  }
  return buffer;
}

const float* table(int32_t t) { return qx_bitmap_dctquant[t == 0 ? 0 : 1]; }

// The one-dimensional forward transform of in[0..7], as many lanes at a
// time as the type holds (a float alone for the block operations).
template <typename V>
__attribute__((always_inline)) inline void forward8(const V* in, V* out) {
  const V t0 = in[0] + in[7], t7 = in[0] - in[7], t1 = in[1] + in[6], t6 = in[1] - in[6];
  const V t2 = in[2] + in[5], t5 = in[2] - in[5], t3 = in[3] + in[4], t4 = in[3] - in[4];
  const V e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
  out[0] = e10 + e11;
  out[4] = e10 - e11;
  const V z1 = (e12 + e13) * 0.707106781f;
  out[2] = e13 + z1;
  out[6] = e13 - z1;
  const V p10 = t4 + t5, p11 = t5 + t6, p12 = t6 + t7;
  const V z5 = (p10 - p12) * 0.382683433f;
  const V z2 = 0.541196100f * p10 + z5;
  const V z4 = 1.306562965f * p12 + z5;
  const V z3 = p11 * 0.707106781f;
  const V z11 = t7 + z3, z13 = t7 - z3;
  out[5] = z13 + z2;
  out[3] = z13 - z2;
  out[1] = z11 + z4;
  out[7] = z11 - z4;
}

// The forward transform of the 8 values at v[0], v[s], ... v[7s], in place.
void forward(float* v, int32_t s) {
  float in[8], out[8];
  for (int32_t k = 0; k < 8; ++k) in[k] = v[k * s];
  forward8(in, out);
  for (int32_t k = 0; k < 8; ++k) v[k * s] = out[k];
}

// Four floats operated on together, each lane exactly as a float alone.
typedef float lanes __attribute__((vector_size(16)));

// The one-dimensional inverse transform of in[0..7], as many lanes at a
// time as the vector type holds (inlined into the wide paths, so that it is
// compiled with their instructions).
template <typename V>
__attribute__((always_inline)) inline void inverse8(const V* in, V* out) {
  const V a10 = in[0] + in[4], a11 = in[0] - in[4], a13 = in[2] + in[6];
  const V a12 = (in[2] - in[6]) * 1.414213562f - a13;
  const V e0 = a10 + a13, e3 = a10 - a13, e1 = a11 + a12, e2 = a11 - a12;
  const V z13 = in[5] + in[3], z10 = in[5] - in[3], z11 = in[1] + in[7], z12 = in[1] - in[7];
  const V o7 = z11 + z13;
  const V o11 = (z11 - z13) * 1.414213562f;
  const V z5 = (z10 + z12) * 1.847759065f;
  const V o10 = 1.082392200f * z12 - z5;
  const V o12 = -2.613125930f * z10 + z5;
  const V o6 = o12 - o7, o5 = o11 - o6, o4 = o10 + o5;
  out[0] = e0 + o7, out[1] = e1 + o6, out[2] = e2 + o5, out[3] = e3 - o4;
  out[4] = e3 + o4, out[5] = e2 - o5, out[6] = e1 - o6, out[7] = e0 - o7;
}

// The inverse transform of every column of the 8 x 8 block at v (rows of
// 8), four columns at a time, each output times scale.
void inversecolumns(float* v, float scale) {
  for (int32_t half = 0; half < 8; half += 4) {
    lanes in[8], out[8];
    for (int32_t k = 0; k < 8; ++k) std::memcpy(&in[k], v + 8 * k + half, sizeof(lanes));
    inverse8(in, out);
    for (int32_t k = 0; k < 8; ++k) {
      const lanes o = out[k] * scale;
      std::memcpy(v + 8 * k + half, &o, sizeof(lanes));
    }
  }
}

void transpose(const float* from, float* to) {
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) to[8 * x + y] = from[8 * y + x];
}

typedef int32_t ints4 __attribute__((vector_size(16)));

// Transposes the 4 x 4 block whose rows are a, b, c and d.
inline void transpose4(lanes& a, lanes& b, lanes& c, lanes& d) {
  const lanes t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const lanes t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5), b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5), d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Transposes the 8 x 8 block held as m[row][half] (the four values of a
// row's half) into t.
inline void transpose8(lanes (*m)[2], lanes (*t)[2]) {
  for (int32_t a = 0; a < 2; ++a)
    for (int32_t h = 0; h < 2; ++h) {
      lanes q[4] = {m[4 * a][h], m[4 * a + 1][h], m[4 * a + 2][h], m[4 * a + 3][h]};
      transpose4(q[0], q[1], q[2], q[3]);
      for (int32_t i = 0; i < 4; ++i) t[4 * h + i][a] = q[i];
    }
}

// One plane of a block from its kept coefficients, as
// qx_bitmap_blockconvertfromdct leaves it in the block buffer: the same
// operations as qx_bitmap_dctinverse, in the same order, kept in registers.
// Columns whose coefficients all lie past the kept ones transform to zero
// and are not computed: the colour planes keep only the first four columns.
// From signed bytes times tables below 1,000 the outputs stay far inside
// the int range, so they are cut without the range check of qx_ftoi.
void decodeplane(const uint8_t* stream, int32_t kept, const float* q, int32_t* out) {
  float f[64] = {};
  for (int32_t k = 0; k < kept; ++k) f[kZigzag[k]] = static_cast<float>(static_cast<int8_t>(stream[k])) * q[kZigzag[k]];
  lanes m[8][2], t[8][2], o[8];
  const int32_t halves = kept > 8 ? 2 : 1;
  for (int32_t h = 0; h < halves; ++h) {
    lanes in[8];
    for (int32_t k = 0; k < 8; ++k) std::memcpy(&in[k], f + 8 * k + 4 * h, sizeof(lanes));
    inverse8(in, o);
    for (int32_t k = 0; k < 8; ++k) m[k][h] = o[k];
  }
  if (halves == 1)
    for (int32_t k = 0; k < 8; ++k) m[k][1] = lanes{};
  transpose8(m, t);
  for (int32_t h = 0; h < 2; ++h) {
    lanes in[8];
    for (int32_t k = 0; k < 8; ++k) in[k] = t[k][h];
    inverse8(in, o);
    for (int32_t k = 0; k < 8; ++k) m[k][h] = o[k] * (1.0f / 64.0f);
  }
  transpose8(m, t);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t h = 0; h < 2; ++h) {
      const ints4 v = __builtin_convertvector(t[y][h], ints4);
      std::memcpy(out + 8 * y + 4 * h, &v, sizeof v);
    }
}

// v clamped to 0..255, four lanes at a time.
inline ints4 clamp255(ints4 v) {
  v &= v >= 0;
  const ints4 over = v > 255;
  return (v & ~over) | (255 & over);
}

// qx_bitmap_yuvtorgb before its clamp, as many lanes at a time as the
// vector of ints I holds (every path's colours come from here).
template <typename I>
__attribute__((always_inline)) inline void unclampedrgb(const I& y, const I& u, const I& v, I* r, I* g, I* b) {
  const I c = 298 * y;
  *r = (c + 409 * v - 56992) >> 8;
  *g = (c - 100 * u - 208 * v + 34784) >> 8;
  *b = (c + 516 * u - 70688) >> 8;
}

// qx_bitmap_yuvtorgb for 64 pixels, four at a time.
void yuvtorgb(const int32_t (*planes)[64], int32_t (*rgb)[64]) {
  for (int32_t p = 0; p < 64; p += 4) {
    ints4 y, u, v, r, g, b;
    std::memcpy(&y, planes[0] + p, sizeof y);
    std::memcpy(&u, planes[1] + p, sizeof u);
    std::memcpy(&v, planes[2] + p, sizeof v);
    unclampedrgb(y, u, v, &r, &g, &b);
    r = clamp255(r), g = clamp255(g), b = clamp255(b);
    std::memcpy(rgb[0] + p, &r, sizeof r);
    std::memcpy(rgb[1] + p, &g, sizeof g);
    std::memcpy(rgb[2] + p, &b, sizeof b);
  }
}

// Stream bytes of the bitmap's blocks, computed wide; 0 when they do not fit
// a 32-bit size.
int64_t streamsize(const qx_tbitmap* b, bool alpha) {
  const int64_t n = (static_cast<int64_t>(b->sizex) + 7) / 8 * ((static_cast<int64_t>(b->sizey) + 7) / 8) *
                    (alpha ? 48 : 40);
  return n > INT32_MAX ? 0 : n;
}

// ---- Eight lanes (AVX2) ----
//
// The same operations in the same order, eight lanes at a time: a block's
// row (or, transposed, its column) is one vector. Chosen at run time.

#if defined(__x86_64__)
#define QX_DCTWIDE __attribute__((target("avx2")))

// Transposes the 8 x 8 block whose rows are r[0..7].
QX_DCTWIDE __attribute__((always_inline)) inline void transpose8x8(__m256* r) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  r[0] = _mm256_permute2f128_ps(s0, s4, 0x20), r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  r[2] = _mm256_permute2f128_ps(s2, s6, 0x20), r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  r[4] = _mm256_permute2f128_ps(s0, s4, 0x31), r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  r[6] = _mm256_permute2f128_ps(s2, s6, 0x31), r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

#define QX_DCTINLINE QX_DCTWIDE __attribute__((always_inline)) inline

// A vector and whether it is known, where the code is compiled, to hold
// zeros: the coefficients past the kept ones, and what the transform makes
// of them. An operation with a known zero is left out; its only effect
// would be the sign of a zero, which no later sum or product turns into
// anything but a zero, and which the cut to an integer drops.
template <typename V>
struct term {
  V v;
  bool zero;
};
template <typename V>
__attribute__((always_inline)) inline term<V> operator+(term<V> a, term<V> b) {
  return a.zero ? b : b.zero ? a : term<V>{a.v + b.v, false};
}
template <typename V>
__attribute__((always_inline)) inline term<V> operator-(term<V> a, term<V> b) {
  return b.zero ? a : term<V>{a.v - b.v, false};
}
template <typename V>
__attribute__((always_inline)) inline term<V> operator*(term<V> a, float k) {
  return a.zero ? a : term<V>{a.v * k, false};
}
template <typename V>
__attribute__((always_inline)) inline term<V> operator*(float k, term<V> a) {
  return a.zero ? a : term<V>{k * a.v, false};
}
typedef float floats8 __attribute__((vector_size(32)));
typedef term<floats8> wide;

// Byte shuffles that put a plane's kept coefficients (signed bytes in
// zig-zag order) where they stand in the block's rows: a 256-bit shuffle
// makes four rows of eight bytes (rows 4g and 4g + 1 in its low half, 4g + 2
// and 4g + 3 in its high half) from 16 stream bytes repeated in both halves.
// The luma takes coefficients 0 to 15 from one load and 16 to 23 from a
// second; the two colour planes share one load of their 16 bytes and lie
// side by side, the first in columns 0 to 3 and the second in 4 to 7 (their
// coefficients stay within the first four columns). Lanes of no kept
// coefficient take 0x80, which shuffles in a zero.
struct rowshuffles {
  uint8_t luma[2][2][32];  // [group][first load, second load][byte]
  uint8_t chroma[2][32];   // [group][byte]; the second plane at offset 8
  float chromaq[8][8];     // the colour table for the rows of two planes side by side
  constexpr rowshuffles() : luma{}, chroma{}, chromaq{} {
    int32_t at[64] = {};  // zig-zag position of each natural index
    for (int32_t k = 0; k < 64; ++k) at[kZigzag[k]] = k;
    for (int32_t g = 0; g < 2; ++g)
      for (int32_t i = 0; i < 32; ++i) {
        const int32_t row = 4 * g + 2 * (i / 16) + (i % 16) / 8, x = i % 8, k = at[8 * row + x];
        luma[g][0][i] = k < 16 ? k : 0x80;
        luma[g][1][i] = k >= 16 && k < 24 ? k - 16 : 0x80;
        const int32_t c = at[8 * row + x % 4];
        chroma[g][i] = c < 8 ? c + (x < 4 ? 0 : 8) : 0x80;
      }
    for (int32_t row = 0; row < 8; ++row)
      for (int32_t x = 0; x < 8; ++x) chromaq[row][x] = qx_bitmap_dctquant[1][8 * row + x % 4];
  }
};
const rowshuffles kRows;

// Rows of a plane from its four-row groups of bytes, dequantised with the
// natural-order table q: the first `rows` rows (the others are zero).
QX_DCTINLINE void dequantise(const __m256i* groups, const float* q, int32_t rows, wide* r) {
#pragma GCC unroll 8
  for (int32_t y = 0; y < 8; ++y) {
    if (y >= rows) {
      r[y] = wide{_mm256_setzero_ps(), true};
      continue;
    }
    const __m256i g = groups[y / 4];
    const __m128i half = (y & 2) ? _mm256_extracti128_si256(g, 1) : _mm256_castsi256_si128(g);
    const __m128i bytes = (y & 1) ? _mm_unpackhi_epi64(half, half) : half;
    r[y] = wide{_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(bytes)) * _mm256_loadu_ps(q + 8 * y), false};
  }
}

// The row pass of a plane whose column pass left it transposed (in[x]
// holds column x, lanes rows), cut to integers (I) in the same layout:
// out[x] holds column x of the plane's values. Written once for every
// width.
template <typename V, typename I>
__attribute__((always_inline)) inline void rowpass(const term<V>* in, I* out) {
  typedef int32_t ints __attribute__((vector_size(sizeof(V))));
  term<V> o[8];
  inverse8(in, o);
#pragma GCC unroll 8
  for (int32_t x = 0; x < 8; ++x) out[x] = (I)__builtin_convertvector(o[x].v * (1.0f / 64.0f), ints);
}

// The column pass, then the transpose that puts columns in vectors; which
// columns are known zeros stays with them.
QX_DCTINLINE void columnpass(const wide* r, int32_t columns, wide* c) {
  wide o[8];
  inverse8(r, o);
  __m256 t[8];
#pragma GCC unroll 8
  for (int32_t y = 0; y < 8; ++y) t[y] = o[y].v;
  transpose8x8(t);
#pragma GCC unroll 8
  for (int32_t x = 0; x < 8; ++x) c[x] = wide{t[x], x >= columns};
}

// The luminance plane of a block: columns 6 and 7 and row 7 hold no kept
// coefficient. out[x] is column x.
QX_DCTINLINE void decodeluma(const uint8_t* stream, __m256i* out) {
  const __m256i lo = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stream)));
  const __m256i hi = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stream + 16)));
  __m256i groups[2];
  for (int32_t g = 0; g < 2; ++g)
    groups[g] = _mm256_or_si256(
        _mm256_shuffle_epi8(lo, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRows.luma[g][0]))),
        _mm256_shuffle_epi8(hi, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRows.luma[g][1]))));
  wide r[8], c[8];
  dequantise(groups, qx_bitmap_dctquant[0], 7, r);
  columnpass(r, 6, c);
  rowpass(c, out);
}

// Two colour planes of 8 coefficients side by side, the second at
// stream + 8: one column pass serves both (rows 3 to 7 hold no kept
// coefficient), then each plane's row pass takes its four columns.
// With one plane, the second is left zero and not decoded.
QX_DCTINLINE void decodechroma(const uint8_t* stream, bool two, __m256i* outa, __m256i* outb) {
  const __m128i both = two ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(stream))
                           : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(stream));
  const __m256i bytes = _mm256_broadcastsi128_si256(both);
  const __m256i groups[2] = {
      _mm256_shuffle_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRows.chroma[0]))),
      _mm256_setzero_si256()};
  wide r[8], c[8];
  dequantise(groups, kRows.chromaq[0], 3, r);
  columnpass(r, 8, c);
  const wide zero{_mm256_setzero_ps(), true};
  const wide ta[8] = {c[0], c[1], c[2], c[3], zero, zero, zero, zero};
  rowpass(ta, outa);
  if (!two) return;
  const wide tb[8] = {c[4], c[5], c[6], c[7], zero, zero, zero, zero};
  rowpass(tb, outb);
}

// One column of 8 pixels as 32-bit pixels whose bytes are a, r, g and b:
// qx_bitmap_yuvtorgb, whose clamp is the two saturating packs (as is the
// alpha's).
QX_DCTINLINE __m256i pixels(__m256i y, __m256i u, __m256i v, __m256i a) {
  typedef int32_t ints8 __attribute__((vector_size(32)));
  ints8 r, g, b;
  unclampedrgb((ints8)y, (ints8)u, (ints8)v, &r, &g, &b);
  // Within each half: a0-3 r0-3 g0-3 b0-3, then pixel by pixel.
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, (__m256i)r), _mm256_packs_epi32((__m256i)g, (__m256i)b));
  return _mm256_shuffle_epi8(bytes, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                                     13, 2, 6, 10, 14, 3, 7, 11, 15));
}

// Decodes one block into 8 rows of 8 pixels (3 or 4 bytes each) at dst.
// The planes come out a column to a vector; the pixels are made so and
// turned into rows once, as 32-bit pixels.
QX_DCTWIDE void decodeblockwide(const uint8_t* stream, bool alpha, uint8_t* dst, int64_t pitch) {
  __m256i y[8], u[8], v[8], a[8];
  decodeluma(stream, y);
  decodechroma(stream + 24, true, u, v);
  if (alpha) decodechroma(stream + 40, false, a, nullptr);
  __m256 p[8];
#pragma GCC unroll 8
  for (int32_t x = 0; x < 8; ++x) p[x] = _mm256_castsi256_ps(pixels(y[x], u[x], v[x], alpha ? a[x] : y[x]));
  transpose8x8(p);
  for (int32_t row = 0; row < 8; ++row, dst += pitch) {
    const __m256i q = _mm256_castps_si256(p[row]);
    if (alpha) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), q);
      continue;
    }
    // R G B of pixels 0 to 3 in the low half, 4 to 7 in the high half, then
    // the 24 bytes together.
    const __m256i rgb = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(q, _mm256_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1, 1, 2, 3, 5, 6, 7, 9,
                                                10, 11, 13, 14, 15, -1, -1, -1, -1)),
        _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(rgb));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(rgb, 1));
  }
}
// ---- Sixteen lanes (AVX-512) ----
//
// Two blocks side by side, the first in the low eight lanes of each vector
// and the second in the high eight: the same operations in the same order
// as the eight-lane path, each on both blocks at once. Chosen at run time.

// GCC 12 takes the undefined lanes some of these intrinsics start from for
// uninitialised variables; nothing here reads such a lane.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define QX_DCT512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#define QX_DCT512INLINE QX_DCT512 __attribute__((always_inline)) inline

typedef float floats16 __attribute__((vector_size(64)));
typedef term<floats16> pair;

// Byte permutes that put the kept coefficients of two blocks in their rows:
// four rows of a pair per permute, a row of both blocks in each 16 bytes
// (the first block's eight, then the second's). The luma source holds 32
// bytes of each block's stream (the first at 0, the second at 32); the
// colour source their 16 colour bytes (at 0 and 16). Bytes of no kept
// coefficient are masked to zero. The tables of the colours and of
// dequantisation repeat each row for the second block.
struct pairshuffles {
  uint8_t luma[2][64];
  uint64_t lumakeep[2];
  uint8_t chroma[64];
  uint64_t chromakeep;
  float lumaq[8][16], chromaq[8][16];
  uint8_t packed[64];  // 16 pixels of four bytes to their r, g and b
  constexpr pairshuffles() : luma{}, lumakeep{}, chroma{}, chromakeep{}, lumaq{}, chromaq{}, packed{} {
    int32_t at[64] = {};  // zig-zag position of each natural index
    for (int32_t k = 0; k < 64; ++k) at[kZigzag[k]] = k;
    for (int32_t i = 0; i < 64; ++i) {
      const int32_t row = i / 16, second = (i % 16) / 8, x = i % 8;
      for (int32_t g = 0; g < 2; ++g) {
        const int32_t k = at[8 * (4 * g + row) + x];
        luma[g][i] = static_cast<uint8_t>(k < 24 ? k + 32 * second : 0);
        lumakeep[g] |= static_cast<uint64_t>(k < 24) << i;
      }
      const int32_t c = at[8 * row + x % 4];
      chroma[i] = static_cast<uint8_t>(c < 8 ? c + (x < 4 ? 0 : 8) + 16 * second : 0);
      chromakeep |= static_cast<uint64_t>(c < 8) << i;
    }
    for (int32_t row = 0; row < 8; ++row)
      for (int32_t x = 0; x < 16; ++x) {
        lumaq[row][x] = qx_bitmap_dctquant[0][8 * row + x % 8];
        chromaq[row][x] = qx_bitmap_dctquant[1][8 * row + x % 4];
      }
    for (int32_t k = 0; k < 64; ++k) packed[k] = static_cast<uint8_t>(k < 48 ? 4 * (k / 3) + 1 + k % 3 : 0);
  }
};
const pairshuffles kPairs;

// Transposes the two 8 x 8 blocks whose rows are r[0..7] (each block in
// its half of the vectors).
QX_DCT512INLINE void transposepairs(__m512* r) {
  const __m512 t0 = _mm512_unpacklo_ps(r[0], r[1]), t1 = _mm512_unpackhi_ps(r[0], r[1]);
  const __m512 t2 = _mm512_unpacklo_ps(r[2], r[3]), t3 = _mm512_unpackhi_ps(r[2], r[3]);
  const __m512 t4 = _mm512_unpacklo_ps(r[4], r[5]), t5 = _mm512_unpackhi_ps(r[4], r[5]);
  const __m512 t6 = _mm512_unpacklo_ps(r[6], r[7]), t7 = _mm512_unpackhi_ps(r[6], r[7]);
  const __m512 s0 = _mm512_shuffle_ps(t0, t2, 0x44), s1 = _mm512_shuffle_ps(t0, t2, 0xEE);
  const __m512 s2 = _mm512_shuffle_ps(t1, t3, 0x44), s3 = _mm512_shuffle_ps(t1, t3, 0xEE);
  const __m512 s4 = _mm512_shuffle_ps(t4, t6, 0x44), s5 = _mm512_shuffle_ps(t4, t6, 0xEE);
  const __m512 s6 = _mm512_shuffle_ps(t5, t7, 0x44), s7 = _mm512_shuffle_ps(t5, t7, 0xEE);
  // Within each half: the low quarters of s and s', or the high ones.
  const __m512i lo = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
  const __m512i hi = _mm512_setr_epi32(4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
  r[0] = _mm512_permutex2var_ps(s0, lo, s4), r[1] = _mm512_permutex2var_ps(s1, lo, s5);
  r[2] = _mm512_permutex2var_ps(s2, lo, s6), r[3] = _mm512_permutex2var_ps(s3, lo, s7);
  r[4] = _mm512_permutex2var_ps(s0, hi, s4), r[5] = _mm512_permutex2var_ps(s1, hi, s5);
  r[6] = _mm512_permutex2var_ps(s2, hi, s6), r[7] = _mm512_permutex2var_ps(s3, hi, s7);
}

// Rows of a pair from its four-row groups of bytes, dequantised with q:
// the first `rows` rows (the others are zero).
QX_DCT512INLINE void dequantisepairs(const __m512i* groups, const float (*q)[16], int32_t rows, pair* r) {
#pragma GCC unroll 8
  for (int32_t y = 0; y < 8; ++y) {
    if (y >= rows) {
      r[y] = pair{_mm512_setzero_ps(), true};
      continue;
    }
    const __m512i g = groups[y / 4];
    // The quarter of the group that holds row y.
    const __m128i bytes = y % 4 == 0   ? _mm512_castsi512_si128(g)
                          : y % 4 == 1 ? _mm512_extracti32x4_epi32(g, 1)
                          : y % 4 == 2 ? _mm512_extracti32x4_epi32(g, 2)
                                       : _mm512_extracti32x4_epi32(g, 3);
    r[y] = pair{_mm512_cvtepi32_ps(_mm512_cvtepi8_epi32(bytes)) * _mm512_loadu_ps(q[y]), false};
  }
}

// The column pass and the transpose, as columnpass.
QX_DCT512INLINE void columnpasspairs(const pair* r, int32_t columns, pair* c) {
  pair o[8];
  inverse8(r, o);
  __m512 t[8];
#pragma GCC unroll 8
  for (int32_t y = 0; y < 8; ++y) t[y] = o[y].v;
  transposepairs(t);
#pragma GCC unroll 8
  for (int32_t x = 0; x < 8; ++x) c[x] = pair{t[x], x >= columns};
}

// One column of 8 pixels of each block, as pixels.
QX_DCT512INLINE __m512i pixelpairs(__m512i y, __m512i u, __m512i v, __m512i a) {
  typedef int32_t ints16 __attribute__((vector_size(64)));
  ints16 r, g, b;
  unclampedrgb((ints16)y, (ints16)u, (ints16)v, &r, &g, &b);
  const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(a, (__m512i)r), _mm512_packs_epi32((__m512i)g, (__m512i)b));
  return _mm512_shuffle_epi8(bytes, _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)));
}

// Decodes two whole blocks, the second 8 pixels right of the first (its
// stream follows the first's), into 8 rows of 16 pixels at dst.
QX_DCT512 void decodepair(const uint8_t* stream, bool alpha, uint8_t* dst, int64_t pitch) {
  const uint8_t* second = stream + (alpha ? 48 : 40);
  __m512i y[8], u[8], v[8], a[8];
  {
    const __m512i source = _mm512_inserti64x4(
        _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(stream))),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second)), 1);
    __m512i groups[2];
    for (int32_t g = 0; g < 2; ++g)
      groups[g] = _mm512_maskz_permutexvar_epi8(kPairs.lumakeep[g], _mm512_loadu_si512(kPairs.luma[g]), source);
    pair r[8], c[8];
    dequantisepairs(groups, kPairs.lumaq, 7, r);
    columnpasspairs(r, 6, c);
    rowpass(c, y);
  }
  for (int32_t plane = 1; plane < (alpha ? 3 : 2); ++plane) {
    // The colour planes, or (second time) the alphas with nothing beside them.
    const bool colours = plane == 1;
    const int32_t from = colours ? 24 : 40;
    const __m128i first = colours ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(stream + from))
                                  : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(stream + from));
    const __m128i next = colours ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + from))
                                 : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second + from));
    const __m512i source = _mm512_inserti32x4(_mm512_castsi128_si512(first), next, 1);
    const __m512i groups[2] = {
        _mm512_maskz_permutexvar_epi8(kPairs.chromakeep, _mm512_loadu_si512(kPairs.chroma), source),
        _mm512_setzero_si512()};
    pair r[8], c[8];
    dequantisepairs(groups, kPairs.chromaq, 3, r);
    columnpasspairs(r, 8, c);
    const pair zero{_mm512_setzero_ps(), true};
    const pair ta[8] = {c[0], c[1], c[2], c[3], zero, zero, zero, zero};
    rowpass(ta, colours ? u : a);
    if (!colours) break;
    const pair tb[8] = {c[4], c[5], c[6], c[7], zero, zero, zero, zero};
    rowpass(tb, v);
  }
  __m512 p[8];
#pragma GCC unroll 8
  for (int32_t x = 0; x < 8; ++x) p[x] = _mm512_castsi512_ps(pixelpairs(y[x], u[x], v[x], alpha ? a[x] : y[x]));
  transposepairs(p);
  const __m512i packed = _mm512_loadu_si512(kPairs.packed);
  for (int32_t row = 0; row < 8; ++row, dst += pitch) {
    const __m512i q = _mm512_castps_si512(p[row]);
    if (alpha) _mm512_storeu_si512(dst, q);
    else _mm512_mask_storeu_epi8(dst, (uint64_t{1} << 48) - 1, _mm512_permutexvar_epi8(packed, q));
  }
}

#pragma GCC diagnostic pop

// Decodes the stream into a raw picture of the stream's depth: whole blocks
// in place (two at a time with pairs), blocks cut by the edges through a
// tile.
QX_DCTWIDE void decodewide(qx_tbitmap* b, const uint8_t* stream, bool alpha, bool pairs) {
  const int32_t bytes = alpha ? 4 : 3, blocksize = alpha ? 48 : 40;
  const int32_t bx = (b->sizex + 7) / 8, by = (b->sizey + 7) / 8;
  const int64_t pitch = static_cast<int64_t>(b->sizex) * bytes;
  for (int32_t j = 0; j < by; ++j)
    for (int32_t i = 0; i < bx; ++i, stream += blocksize) {
      uint8_t* at = b->picture + 8 * j * pitch + 8 * i * bytes;
      const int32_t w = std::min(8, b->sizex - 8 * i), h = std::min(8, b->sizey - 8 * j);
      if (w == 8 && h == 8) {
        if (pairs && 8 * i + 16 <= b->sizex) {
          decodepair(stream, alpha, at, pitch);
          ++i, stream += blocksize;
          continue;
        }
        decodeblockwide(stream, alpha, at, pitch);
        continue;
      }
      uint8_t tile[8 * 32];
      decodeblockwide(stream, alpha, tile, 32);
      for (int32_t y = 0; y < h; ++y) std::memcpy(at + y * pitch, tile + 32 * y, static_cast<size_t>(w * bytes));
    }
}

// One plane of a block (rows of eight values) through the forward
// transform and the quantisation: the rows' transforms run on the
// transposed block, the columns' on the block again. Only the rows that
// hold kept coefficients are quantised.
QX_DCTINLINE void encodeplane(__m256* p, const float* q, int32_t kept, uint8_t* out) {
  __m256 t[8], f[8];
  transpose8x8(p);
  forward8(p, t);
  transpose8x8(t);
  forward8(t, f);
  alignas(32) int32_t c[64];
  const int32_t rows = kept > 8 ? 7 : 3;
  for (int32_t v = 0; v < rows; ++v) {
    // Clamped before the cut, as the block operation does.
    const __m256 x = _mm256_div_ps(f[v], _mm256_loadu_ps(q + 8 * v));
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-128.0f)), _mm256_set1_ps(127.0f));
    _mm256_store_si256(reinterpret_cast<__m256i*>(c + 8 * v), _mm256_cvttps_epi32(clamped));
  }
  for (int32_t k = 0; k < kept; ++k) out[k] = static_cast<uint8_t>(c[kZigzag[k]]);
}

QX_DCTINLINE __m256i rowof(const int32_t* plane, int32_t row) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(plane + 8 * row));
}
QX_DCTINLINE __m256i mul(__m256i x, int32_t k) { return _mm256_mullo_epi32(x, _mm256_set1_epi32(k)); }

// Codes one block from its pixels (alpha, red, green and blue, rows of
// eight): qx_bitmap_pixelconvertrgbtoyuv, then each plane.
QX_DCTWIDE void encodeblockwide(const int32_t (*argb)[64], bool alpha, uint8_t* out) {
  __m256 y[8], u[8], v[8], a[8];
  const __m256i round = _mm256_set1_epi32(128);
  for (int32_t row = 0; row < 8; ++row) {
    const __m256i r = rowof(argb[1], row), g = rowof(argb[2], row), b = rowof(argb[3], row);
    const __m256i yy = _mm256_add_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(mul(r, 66), mul(g, 129)), _mm256_add_epi32(mul(b, 25), round)), 8),
        _mm256_set1_epi32(16));
    const __m256i uu = _mm256_add_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(mul(r, -38), mul(g, -74)), _mm256_add_epi32(mul(b, 112), round)), 8),
        round);
    const __m256i vv = _mm256_add_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(mul(r, 112), mul(g, -94)), _mm256_add_epi32(mul(b, -18), round)), 8),
        round);
    y[row] = _mm256_cvtepi32_ps(yy);
    u[row] = _mm256_cvtepi32_ps(uu);
    v[row] = _mm256_cvtepi32_ps(vv);
    a[row] = _mm256_cvtepi32_ps(rowof(argb[0], row));
  }
  encodeplane(y, qx_bitmap_dctquant[0], 24, out);
  encodeplane(u, qx_bitmap_dctquant[1], 8, out + 24);
  encodeplane(v, qx_bitmap_dctquant[1], 8, out + 32);
  if (alpha) encodeplane(a, qx_bitmap_dctquant[1], 8, out + 40);
}

// The pixels of a whole block of a raw 24- or 32-bit picture at p, as
// alpha, red, green and blue rows of eight.
QX_DCTWIDE void fetchblockwide(const uint8_t* p, int64_t pitch, int32_t bitpixel, int32_t (*argb)[64]) {
  for (int32_t row = 0; row < 8; ++row, p += pitch) {
    __m256i c[4];
    if (bitpixel == 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), ff = _mm256_set1_epi32(0xFF);
      c[0] = _mm256_and_si256(v, ff);
      c[1] = _mm256_and_si256(_mm256_srli_epi32(v, 8), ff);
      c[2] = _mm256_and_si256(_mm256_srli_epi32(v, 16), ff);
      c[3] = _mm256_srli_epi32(v, 24);
    } else {
      // Bytes 0 to 15 from the first load, 16 to 23 from the second.
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
      const __m128i r = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                                     _mm_shuffle_epi8(hi, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1)));
      const __m128i g = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                                     _mm_shuffle_epi8(hi, _mm_setr_epi8(-1, -1, -1, -1, -1, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1)));
      const __m128i b = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                                     _mm_shuffle_epi8(hi, _mm_setr_epi8(-1, -1, -1, -1, -1, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1)));
      c[0] = _mm256_set1_epi32(255);
      c[1] = _mm256_cvtepu8_epi32(r);
      c[2] = _mm256_cvtepu8_epi32(g);
      c[3] = _mm256_cvtepu8_epi32(b);
    }
    for (int32_t k = 0; k < 4; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(argb[k] + 8 * row), c[k]);
  }
}

// The widest path this processor has: 2 for sixteen lanes, 1 for eight,
// else 0.
int32_t widestdct() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) return 0;
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                 __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                 __builtin_cpu_supports("avx512vbmi")
             ? 2
             : 1;
}
const int32_t kWidestDct = widestdct();
#else
const int32_t kWidestDct = 0;
#endif

int32_t dctpath = kWidestDct;

// The pixels of block (i, j) as alpha, red, green and blue, read as
// qx_bitmap_getpixel reads them: blocks that stick out repeat the last
// column and row.
void fetchblock(const qx_tbitmap* b, int32_t i, int32_t j, int32_t (*argb)[64]) {
  int32_t c[4];
  for (int32_t p = 0; p < 64; ++p) {
    const int32_t x = std::min(8 * i + (p & 7), b->sizex - 1), y = std::min(8 * j + (p >> 3), b->sizey - 1);
    qx_bitmap_readraw(b, static_cast<int64_t>(y) * b->sizex + x, c);
    for (int32_t k = 0; k < 4; ++k) argb[k][p] = c[k];
  }
}

// Codes one block through the block operations, plane by plane in the
// block buffer.
void encodeblock(const int32_t (*argb)[64], bool alpha, uint8_t* out) {
  int32_t* buffer = blockbuffer();
  int32_t planes[4][64];
  for (int32_t p = 0; p < 64; ++p) {
    qx_bitmap_pixelconvertrgbtoyuv(argb[1][p], argb[2][p], argb[3][p], &planes[0][p], &planes[1][p], &planes[2][p]);
    planes[3][p] = argb[0][p];
  }
  for (int32_t plane = 0; plane < (alpha ? 4 : 3); ++plane) {
    std::memcpy(buffer, planes[plane], sizeof planes[plane]);
    qx_bitmap_blockconverttodct(plane == 0 ? 0 : 1);
    for (int32_t k = 0; k < kKept[plane]; ++k) *out++ = static_cast<uint8_t>(buffer[k]);
  }
}

}  // namespace

void qx_bitmap_dctforward(float* f) {
  for (int32_t row = 0; row < 8; ++row) forward(f + 8 * row, 1);
  for (int32_t column = 0; column < 8; ++column) forward(f + column, 8);
}

void qx_bitmap_dctinverse(float* f) {
  // Columns, then rows: the rows are transformed as the columns of the
  // transposed block.
  float t[64];
  inversecolumns(f, 1.0f);
  transpose(f, t);
  inversecolumns(t, 1.0f / 64.0f);
  transpose(t, f);
}

int32_t qx_bitmap_dctwidest() { return kWidestDct; }

void qx_bitmap_dctsetpath(int32_t path) { dctpath = std::clamp(path, 0, kWidestDct); }

int32_t qx_bitmap_readdctblock(int32_t x, int32_t y) {
  if (x < 0 || x > 7 || y < 0 || y > 7) return 0;
  return blockbuffer()[x + 8 * y];
}

void qx_bitmap_writedctblock(int32_t x, int32_t y, int32_t value) {
  if (x < 0 || x > 7 || y < 0 || y > 7) return;
  blockbuffer()[x + 8 * y] = value;
}

int32_t* qx_bitmap_getdctbuffer() { return blockbuffer(); }

void qx_bitmap_blockconverttodct(int32_t t) {
  int32_t* buffer = blockbuffer();
  const float* q = table(t);
  float f[64];
  for (int32_t i = 0; i < 64; ++i) f[i] = static_cast<float>(buffer[i]);
  qx_bitmap_dctforward(f);
  for (int32_t k = 0; k < 64; ++k) {
    // Clamped before the truncation, so values of any size land in range.
    const float v = f[kZigzag[k]] / q[kZigzag[k]];
    buffer[k] = v >= 127.0f ? 127 : v <= -128.0f ? -128 : static_cast<int32_t>(v);
  }
}

void qx_bitmap_blockconvertfromdct(int32_t t) {
  int32_t* buffer = blockbuffer();
  const float* q = table(t);
  float f[64];
  for (int32_t k = 0; k < 64; ++k) f[kZigzag[k]] = static_cast<float>(buffer[k]) * q[kZigzag[k]];
  qx_bitmap_dctinverse(f);
  for (int32_t i = 0; i < 64; ++i) buffer[i] = qx_ftoi(f[i]);
}

int32_t qx_bitmap_getdctsize(qx_tbitmap* bitmap) {
  if (!bitmap) return 0;
  return static_cast<int32_t>(streamsize(bitmap, qx_bitmap_isalphapresent(bitmap) != 0));
}

int32_t qx_bitmap_converttodct(qx_tbitmap* bitmap, uint8_t* stream) {
  if (!bitmap || !stream) return 0;
  // Alpha is decided as getdctsize decides it, before anything is unpacked,
  // so that the stream is as long as the caller was told.
  const bool alpha = qx_bitmap_isalphapresent(bitmap) != 0;
  if (streamsize(bitmap, alpha) == 0 || qx_bitmap_unpack(bitmap) != 0 || !qx_bitmap_knowndepth(bitmap->bitpixel))
    return 0;
  const int32_t bx = (bitmap->sizex + 7) / 8, by = (bitmap->sizey + 7) / 8;
#if defined(__x86_64__)
  if (dctpath >= 1) {  // the encoder has no wider path than eight lanes
    const int32_t bytes = bitmap->bitpixel / 8;
    const int64_t pitch = static_cast<int64_t>(bitmap->sizex) * bytes;
    alignas(32) int32_t argb[4][64];
    for (int32_t j = 0; j < by; ++j)
      for (int32_t i = 0; i < bx; ++i, stream += alpha ? 48 : 40) {
        const bool whole = 8 * i + 8 <= bitmap->sizex && 8 * j + 8 <= bitmap->sizey;
        if (whole && bytes >= 3) fetchblockwide(bitmap->picture + 8 * j * pitch + 8 * i * bytes, pitch, bitmap->bitpixel, argb);
        else fetchblock(bitmap, i, j, argb);
        encodeblockwide(argb, alpha, stream);
      }
    // The block buffer ends as the block-by-block path leaves it: the last
    // plane of the last block.
    uint8_t last[48];
    fetchblock(bitmap, bx - 1, by - 1, argb);
    encodeblock(argb, alpha, last);
    return alpha ? 1 : 0;
  }
#endif
  alignas(32) int32_t argb[4][64];
  for (int32_t j = 0; j < by; ++j)
    for (int32_t i = 0; i < bx; ++i, stream += alpha ? 48 : 40) {
      fetchblock(bitmap, i, j, argb);
      encodeblock(argb, alpha, stream);
    }
  return alpha ? 1 : 0;
}

void qx_bitmap_convertfromdct(qx_tbitmap* bitmap, const uint8_t* stream, int32_t alpha) {
  if (!bitmap || !stream || streamsize(bitmap, alpha != 0) == 0) return;
  qx_bitmap_convert(bitmap, alpha ? 32 : 24);
  const int32_t nplanes = alpha ? 4 : 3;
  const int32_t bx = (bitmap->sizex + 7) / 8, by = (bitmap->sizey + 7) / 8;
  // A raw picture under the full write mask takes its pixels in place; any
  // other goes through the pixel writer.
  const bool inplace = bitmap->crunch == 0 && bitmap->bitpixel == (alpha ? 32 : 24) && qx_bitmap_getglobalflag() == 15;
  const int32_t bytes = alpha ? 4 : 3;
  int32_t planes[4][64] = {};
#if defined(__x86_64__)
  if (inplace && dctpath >= 1) {
    decodewide(bitmap, stream, alpha != 0, dctpath == 2);
    // The block buffer ends as the block-by-block path leaves it.
    const int64_t last = (alpha ? 40 : 32) + (static_cast<int64_t>(bx) * by - 1) * (alpha ? 48 : 40);
    decodeplane(stream + last, 8, table(1), blockbuffer());
    return;
  }
#endif
  for (int32_t j = 0; j < by; ++j)
    for (int32_t i = 0; i < bx; ++i) {
      for (int32_t plane = 0; plane < nplanes; ++plane) {
        decodeplane(stream, kKept[plane], table(plane == 0 ? 0 : 1), planes[plane]);
        stream += kKept[plane];
      }
      // The planes are used as they come; only the colours are clamped.
      int32_t rgb[3][64];
      yuvtorgb(planes, rgb);
      const int32_t w = std::min(8, bitmap->sizex - 8 * i), h = std::min(8, bitmap->sizey - 8 * j);
      for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = inplace ? bitmap->picture + (static_cast<int64_t>(8 * j + y) * bitmap->sizex + 8 * i) * bytes : nullptr;
        for (int32_t x = 0, p = 8 * y; x < w; ++x, ++p) {
          if (!row) {
            qx_bitmap_putpixel(bitmap, 8 * i + x, 8 * j + y, alpha ? planes[3][p] : 255, rgb[0][p], rgb[1][p], rgb[2][p]);
            continue;
          }
          if (alpha) *row++ = static_cast<uint8_t>(qx_bitmap_clamp255(planes[3][p]));
          row[0] = static_cast<uint8_t>(rgb[0][p]);
          row[1] = static_cast<uint8_t>(rgb[1][p]);
          row[2] = static_cast<uint8_t>(rgb[2][p]);
          row += 3;
        }
      }
    }
  // The block buffer is the coder's work area: it ends holding the last
  // plane decoded, as the block-by-block path leaves it.
  std::memcpy(blockbuffer(), planes[nplanes - 1], sizeof planes[0]);
}

// ---- Script operations ----

uint32_t qx_bitmap_touchtodct(const qx_tkesvalues& v) {
  auto* bitmap = static_cast<qx_tbitmap*>(const_cast<void*>(v.address[0]));
  const int32_t n = qx_bitmap_getdctsize(bitmap);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t qx_bitmap_touchfromdct(const qx_tkesvalues& v) {
  const auto* bitmap = static_cast<const qx_tbitmap*>(v.address[0]);
  const int64_t n = bitmap ? streamsize(bitmap, v.number[2] != 0) : 0;
  return n > 0 ? static_cast<uint32_t>(std::min<int64_t>(n, 0xFFFFFFFF)) : 0;
}
