#include "qx_dsp.h"
#include "qx_kesbind.h"

#include <array>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "qx_driver.h"

namespace {

// Eight tables for reading eight bytes per step; table 0 is the classic
// byte-at-a-time table, table k advances a byte that sits k bytes further back.
struct crctables {
  uint32_t t[8][256];
};

constexpr crctables makecrctables() {
  crctables c{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int k = 0; k < 8; ++k) v = (v >> 1) ^ (0xEDB88320u & (0u - (v & 1u)));
    c.t[0][i] = v;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) c.t[k][i] = (c.t[k - 1][i] >> 8) ^ c.t[0][c.t[k - 1][i] & 0xFF];
  return c;
}

constexpr crctables kCrc = makecrctables();

// Place p of a 48-byte block: the CRC of the block holding byte value v
// there and zeros elsewhere. The last place is the byte table itself; each
// place before it is one zero byte further from the end.
constexpr qx_tcrcplaces makecrcplaces() {
  qx_tcrcplaces c{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t crc = kCrc.t[0][v];
    for (int p = 47; p >= 0; --p) {
      c.t[p][v] = crc;
      crc = (crc >> 8) ^ kCrc.t[0][crc & 0xFF];
    }
  }
  return c;
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the engine runs little-endian only
}

// Eight bytes per step through the eight tables.
uint32_t crctable(const uint8_t* p, size_t n, uint32_t crc) {
  while (n >= 8) {
    uint32_t a = load32(p) ^ crc;
    uint32_t b = load32(p + 4);
    crc = kCrc.t[7][a & 0xFF] ^ kCrc.t[6][(a >> 8) & 0xFF] ^ kCrc.t[5][(a >> 16) & 0xFF] ^ kCrc.t[4][a >> 24] ^
          kCrc.t[3][b & 0xFF] ^ kCrc.t[2][(b >> 8) & 0xFF] ^ kCrc.t[1][(b >> 16) & 0xFF] ^ kCrc.t[0][b >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) crc = (crc >> 8) ^ kCrc.t[0][(crc ^ *p++) & 0xFF];
  return crc;
}

#if defined(__x86_64__)
// Carry-less multiplication folding (the bit-reflected method for CRC-32):
// lanes of 128 bits are folded forward by multiplying with x^k mod P
// constants, then the last 128 bits are reduced to 32 with a Barrett step.
// Folding a lane forward by f bits multiplies its low half by foldk(f + 32)
// and its high half by foldk(f - 32).
constexpr uint64_t foldk(int n) {
  uint64_t r = 1;  // x^n mod P, P = 0x104C11DB7, then bit-reflected in 33 bits
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r >> 32 & 1) r ^= 0x104C11DB7ull;
  }
  uint64_t o = 0;
  for (int i = 0; i < 32; ++i)
    if (r >> i & 1) o |= uint64_t(1) << (31 - i);
  return o << 1;
}

#define QX_FOLD128 __attribute__((target("pclmul,sse4.1")))
#define QX_FOLD512 __attribute__((target("avx512f,avx512vl,avx512bw,vpclmulqdq,pclmul,sse4.1")))

QX_FOLD128 inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

QX_FOLD128 inline __m128i load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

template <int F>
QX_FOLD128 inline __m128i kfold() {
  constexpr int64_t lo = static_cast<int64_t>(foldk(F + 32)), hi = static_cast<int64_t>(foldk(F - 32));
  return _mm_set_epi64x(hi, lo);
}

// The last 128 bits to the 32-bit remainder: to 64 bits, to 32, Barrett.
QX_FOLD128 inline uint32_t reduce(__m128i x1) {
  const __m128i k3k4 = kfold<128>();
  constexpr int64_t k5v = static_cast<int64_t>(foldk(64));
  const __m128i k5 = _mm_set_epi64x(0, k5v);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // P' and mu'
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
  x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10), low32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

// Every block the folds read is taken through one of these: when copying,
// the block is stored at the destination as well, so the copy costs no pass
// of its own.
QX_FOLD128 inline __m128i take(const uint8_t* q, uint8_t* to) {
  const __m128i v = load(q);
  if (to) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
  return v;
}

// 128-bit lanes: whole 16-byte blocks (n >= 16, a multiple of 16), copied
// to d on the way when d is not null.
template <bool Copy = false>
QX_FOLD128 uint32_t crcfold(const uint8_t* p, size_t n, uint32_t crc, uint8_t* d = nullptr) {
  const __m128i k1k2 = kfold<512>();
  const __m128i k3k4 = kfold<128>();
  auto at = [&](size_t k) { return Copy ? d + k : nullptr; };
  __m128i x1 = _mm_xor_si128(take(p, at(0)), _mm_cvtsi32_si128(static_cast<int>(crc)));
  size_t i = 16;
  if (n - i >= 48) {
    __m128i x2 = take(p + i, at(i)), x3 = take(p + i + 16, at(i + 16)), x4 = take(p + i + 32, at(i + 32));
    i += 48;
    for (; n - i >= 64; i += 64) {
      x1 = fold(x1, k1k2, take(p + i, at(i)));
      x2 = fold(x2, k1k2, take(p + i + 16, at(i + 16)));
      x3 = fold(x3, k1k2, take(p + i + 32, at(i + 32)));
      x4 = fold(x4, k1k2, take(p + i + 48, at(i + 48)));
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
  }
  for (; n - i >= 16; i += 16) x1 = fold(x1, k3k4, take(p + i, at(i)));
  return reduce(x1);
}

// The 48 bytes of a heap block header, with start value 0. A header is
// sealed right after its fields were stored one 32-bit word at a time; a
// 16-byte load of them would wait for the stores to drain (no forwarding
// from several smaller stores), so the lanes are built from 32-bit loads.
QX_FOLD128 inline __m128i load4x32(const uint8_t* q) {
  // volatile: the compiler would merge them into wider loads
  const volatile uint32_t* v = reinterpret_cast<const volatile uint32_t*>(q);
  uint32_t w[4] = {v[0], v[1], v[2], v[3]};
  __m128i x = _mm_cvtsi32_si128(static_cast<int>(w[0]));
  x = _mm_insert_epi32(x, static_cast<int>(w[1]), 1);
  x = _mm_insert_epi32(x, static_cast<int>(w[2]), 2);
  return _mm_insert_epi32(x, static_cast<int>(w[3]), 3);
}

QX_FOLD128 uint32_t crcfold48(const uint8_t* p) {
  const __m128i k256 = kfold<256>(), k128 = kfold<128>();
  __m128i a = load4x32(p), b = load4x32(p + 16), c = load4x32(p + 32);
  // The first two blocks move onto the third side by side.
  __m128i t = _mm_xor_si128(_mm_clmulepi64_si128(a, k256, 0x00), _mm_clmulepi64_si128(a, k256, 0x11));
  t = _mm_xor_si128(t, _mm_xor_si128(_mm_clmulepi64_si128(b, k128, 0x00), _mm_clmulepi64_si128(b, k128, 0x11)));
  return reduce(_mm_xor_si128(t, c));
}

QX_FOLD512 inline __m512i fold512(__m512i x, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                   0x96);  // three-way xor
}

// (The broadcast and extract intrinsics would read an undefined register,
// which the compiler warns about; these forms set every lane.)
template <int F>
QX_FOLD512 inline __m512i broadcast() {
  constexpr int64_t lo = static_cast<int64_t>(foldk(F + 32)), hi = static_cast<int64_t>(foldk(F - 32));
  return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

template <int I>
QX_FOLD512 inline __m128i lane(__m512i x) {
  return _mm512_mask_extracti32x4_epi32(_mm_setzero_si128(), 0xF, x, I);
}

QX_FOLD512 inline __m512i load512(const uint8_t* q) { return _mm512_loadu_si512(q); }

QX_FOLD512 inline __m512i take512(const uint8_t* q, uint8_t* to) {
  const __m512i v = load512(q);
  if (to) _mm512_storeu_si512(to, v);
  return v;
}

// 512-bit registers, four of them: 256 bytes per step (n >= 256, a
// multiple of 16); then one register, then its four lanes into one. Copied
// to d on the way when d is not null.
template <bool Copy = false>
QX_FOLD512 uint32_t crcfold512(const uint8_t* p, size_t n, uint32_t crc, uint8_t* d = nullptr) {
  const __m512i k2048 = broadcast<2048>();
  const __m512i k512 = broadcast<512>();
  auto at = [&](size_t k) { return Copy ? d + k : nullptr; };
  __m512i x0 = _mm512_xor_si512(take512(p, at(0)), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i x1 = take512(p + 64, at(64)), x2 = take512(p + 128, at(128)), x3 = take512(p + 192, at(192));
  size_t i = 256;
  for (; n - i >= 256; i += 256) {
    x0 = fold512(x0, k2048, take512(p + i, at(i)));
    x1 = fold512(x1, k2048, take512(p + i + 64, at(i + 64)));
    x2 = fold512(x2, k2048, take512(p + i + 128, at(i + 128)));
    x3 = fold512(x3, k2048, take512(p + i + 192, at(i + 192)));
  }
  x0 = fold512(x0, k512, x1);
  x0 = fold512(x0, k512, x2);
  x0 = fold512(x0, k512, x3);
  for (; n - i >= 64; i += 64) x0 = fold512(x0, k512, take512(p + i, at(i)));
  // Lane i moves forward by 384 - 128 i bits onto lane 3.
  constexpr int64_t l0 = static_cast<int64_t>(foldk(416)), h0 = static_cast<int64_t>(foldk(352));
  constexpr int64_t l1 = static_cast<int64_t>(foldk(288)), h1 = static_cast<int64_t>(foldk(224));
  constexpr int64_t l2 = static_cast<int64_t>(foldk(160)), h2 = static_cast<int64_t>(foldk(96));
  const __m512i kl = _mm512_set_epi64(0, 0, h2, l2, h1, l1, h0, l0);
  __m512i t = _mm512_xor_si512(_mm512_clmulepi64_epi128(x0, kl, 0x00), _mm512_clmulepi64_epi128(x0, kl, 0x11));
  __m128i x = _mm_xor_si128(_mm_xor_si128(lane<0>(t), lane<1>(t)), _mm_xor_si128(lane<2>(t), lane<3>(x0)));
  for (; n - i >= 16; i += 16) x = fold(x, kfold<128>(), take(p + i, at(i)));
  return reduce(x);
}

// The widest path this processor has, asked once (the processor model must
// be read before any query of it): 2 for 512-bit, 1 for 128-bit folding.
int32_t widestcrc() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1")) return 0;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("vpclmulqdq"))
    return 2;
  return 1;
}

const int32_t kWidestCrc = widestcrc();
#else
const int32_t kWidestCrc = 0;
#endif

// CRC through the given path (clamped to what the processor has), going on
// from crc; with d not null the bytes are copied to d on the way.
uint32_t crcwith(int32_t path, const uint8_t* p, size_t n, uint32_t crc = 0, uint8_t* d = nullptr) {
#if defined(__x86_64__)
  if (path > kWidestCrc) path = kWidestCrc;
  size_t whole = 0;
  if (path == 2 && n >= 256) {
    whole = n & ~size_t(15);
    crc = d ? crcfold512<true>(p, whole, crc, d) : crcfold512(p, whole, crc);
  } else if (path >= 1 && n >= 16) {
    whole = n & ~size_t(15);
    crc = d ? crcfold<true>(p, whole, crc, d) : crcfold(p, whole, crc);
  }
  p += whole;
  n -= whole;
  if (d) d += whole;
#else
  (void)path;
#endif
  if (d && n) std::memcpy(d, p, n);
  return crctable(p, n, crc);
}

inline uint16_t ld16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void st16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void st24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}

// Mean of two RGB565 pixels: clearing the low bit of red and green keeps
// each channel's sum out of its neighbour; the low blue bit is shifted out.
inline uint16_t blend(uint32_t a, uint32_t b) { return static_cast<uint16_t>(((a & 0xF7DF) + (b & 0xF7DF)) >> 1); }

inline uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }

// One table lookup per source word, each result stored `times` times.
template <typename Table, int Bytes, int Times>
void convert(const void* source, void* destination, const Table* table, int32_t count) {
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i, s += 2) {
    uint32_t v = table[ld16(s)];
    for (int k = 0; k < Times; ++k, d += Bytes) {
      if constexpr (Bytes == 1) *d = static_cast<uint8_t>(v);
      if constexpr (Bytes == 2) st16(d, static_cast<uint16_t>(v));
      if constexpr (Bytes == 3) st24(d, v);
      if constexpr (Bytes == 4) st32(d, v);
    }
  }
}

template <bool Swap>
void zoom(const void* source, int32_t sw, int32_t sh, void* destination, int32_t dw, int32_t dh) {
  // An empty source or destination has nothing to scale (and the steps would
  // divide by zero).
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  const int64_t stepx = (static_cast<int64_t>(sw) << 16) / dw;
  const int64_t stepy = (static_cast<int64_t>(sh) << 16) / dh;
  int64_t fy = 0;
  for (int32_t j = 0; j < dh; ++j, fy += stepy) {
    const uint8_t* row = s + static_cast<size_t>(fy >> 16) * static_cast<size_t>(sw) * 2;
    int64_t fx = 0;
    for (int32_t i = 0; i < dw; ++i, fx += stepx, d += 2) {
      uint16_t v = ld16(row + static_cast<size_t>(fx >> 16) * 2);
      st16(d, Swap ? swap16(v) : v);
    }
  }
}

}  // namespace

qx_tdspstate qx_dsp_state;

constinit const qx_tcrcplaces qx_dsp_crc48places = makecrcplaces();

void qx_dsp_sethooked(int32_t hooked) { qx_dsp_state.hooked = hooked != 0; }

void qx_dsp_fillhooked(void* destination, int32_t value, int32_t count) {
  if (count <= 0) return;
  if (qx_dsp_state.hooked && qx_driver_dspfill(destination, value & 0xFF, count)) return;
  std::memset(destination, value & 0xFF, static_cast<size_t>(count));
}

void qx_dsp_moveslow(const void* source, void* destination, int32_t length) {
  if (length <= 0) return;
  if (qx_dsp_state.hooked && qx_driver_dspmove(source, destination, length)) return;
  auto* d = static_cast<uint8_t*>(destination);
  auto* s = static_cast<const uint8_t*>(source);
  size_t n = static_cast<size_t>(length);
  if (d <= s || d >= s + n) {
    std::memmove(d, s, n);
    return;
  }
  // Upward overlap: a front-to-back copy reads bytes it has already written,
  // so the first (d - s) source bytes repeat through the whole destination.
  // Write that period once, then double the written part until it is full.
  size_t period = static_cast<size_t>(d - s);
  std::memmove(d, s, period);
  size_t filled = period;
  while (filled < n) {
    size_t chunk = filled <= n - filled ? filled : n - filled;
    std::memcpy(d + filled, d, chunk);
    filled += chunk;
  }
}

uint32_t qx_dsp_getcrc(const void* buffer, int32_t length) {
  if (length <= 0 || !buffer) return 0;
  return crcwith(kWidestCrc, static_cast<const uint8_t*>(buffer), static_cast<size_t>(length));
}

uint32_t qx_dsp_getcrc48(const void* buffer) {
#if defined(__x86_64__)
  if (kWidestCrc >= 1) return crcfold48(static_cast<const uint8_t*>(buffer));
#endif
  return crctable(static_cast<const uint8_t*>(buffer), 48, 0);
}

int32_t qx_dsp_getcrcpaths() { return kWidestCrc; }

uint32_t qx_dsp_getcrcwith(int32_t path, const void* buffer, int32_t length) {
  if (length <= 0 || !buffer) return 0;
  return crcwith(path, static_cast<const uint8_t*>(buffer), static_cast<size_t>(length));
}

uint32_t qx_dsp_getcrccopy(uint32_t crc, const void* source, void* destination, int32_t length) {
  return qx_dsp_getcrccopywith(kWidestCrc, crc, source, destination, length);
}

uint32_t qx_dsp_getcrccopywith(int32_t path, uint32_t crc, const void* source, void* destination, int32_t length) {
  if (length <= 0) return crc;
  return crcwith(path, static_cast<const uint8_t*>(source), static_cast<size_t>(length), crc,
                 static_cast<uint8_t*>(destination));
}

void qx_dsp_flush8to16(const void* source, void* destination, const uint16_t* table, int32_t count) {
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i) st16(d + 2 * static_cast<size_t>(i), table[s[i]]);
}

void qx_dsp_flushdouble16(const void* source, void* destination, int32_t count) {
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i, s += 2, d += 4) {
    uint16_t v = ld16(s);
    st16(d, v);
    st16(d + 2, v);
  }
}

void qx_dsp_flush16to8(const void* source, void* destination, const uint8_t* table, int32_t count) {
  convert<uint8_t, 1, 1>(source, destination, table, count);
}

void qx_dsp_flushdouble16to8(const void* source, void* destination, const uint8_t* table, int32_t count) {
  convert<uint8_t, 1, 2>(source, destination, table, count);
}

void qx_dsp_flush16to15(const void* source, void* destination, const uint32_t* table, int32_t count) {
  convert<uint32_t, 2, 1>(source, destination, table, count);
}

void qx_dsp_flushdouble16to15(const void* source, void* destination, const uint32_t* table, int32_t count) {
  convert<uint32_t, 2, 2>(source, destination, table, count);
}

void qx_dsp_flush16to24(const void* source, void* destination, const uint32_t* table, int32_t count) {
  convert<uint32_t, 3, 1>(source, destination, table, count);
}

void qx_dsp_flushdouble16to24(const void* source, void* destination, const uint32_t* table, int32_t count) {
  convert<uint32_t, 3, 2>(source, destination, table, count);
}

void qx_dsp_flush16to32(const void* source, void* destination, const uint32_t* table, int32_t count) {
  convert<uint32_t, 4, 1>(source, destination, table, count);
}

void qx_dsp_flushdouble16to32(const void* source, void* destination, const uint32_t* table, int32_t count) {
  convert<uint32_t, 4, 2>(source, destination, table, count);
}

void qx_dsp_flushblur16(const void* source, void* destination, int32_t count) {
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i, s += 2, d += 2) st16(d, blend(ld16(s), ld16(d)));
}

void qx_dsp_boxdouble16(const void* source, void* destination, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  const size_t w = static_cast<size_t>(width), w2 = 2 * w, rowbytes = w2 * 2;
  auto drow = [&](size_t r) { return d + r * rowbytes; };
  // Even rows: each source pixel, then its blend with the next one.
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    const uint8_t* srow = s + y * w * 2;
    uint8_t* out = drow(2 * y);
    for (size_t x = 0; x + 1 < w; ++x) {
      uint16_t a = ld16(srow + 2 * x), b = ld16(srow + 2 * x + 2);
      st16(out + 4 * x, a);
      st16(out + 4 * x + 2, blend(b, a));
    }
    uint16_t last = ld16(srow + 2 * (w - 1));
    st16(out + 4 * (w - 1), last);
    st16(out + 4 * (w - 1) + 2, last);
  }
  // Odd rows: blend of the pixel above and the one below and to the right.
  for (size_t y = 0; y + 1 < static_cast<size_t>(height); ++y) {
    const uint8_t *up = drow(2 * y), *down = drow(2 * y + 2);
    uint8_t* out = drow(2 * y + 1);
    for (size_t x = 0; x + 1 < w2; ++x) st16(out + 2 * x, blend(ld16(up + 2 * x), ld16(down + 2 * x + 2)));
    st16(out + 2 * (w2 - 1), blend(ld16(up + 2 * (w2 - 1)), ld16(down + 2 * (w2 - 1))));
  }
  std::memcpy(drow(2 * static_cast<size_t>(height) - 1), drow(2 * static_cast<size_t>(height) - 2), rowbytes);
}

void qx_dsp_boxzoom16(const void* source, int32_t sourcewidth, int32_t sourceheight, void* destination,
                      int32_t destinationwidth, int32_t destinationheight) {
  zoom<false>(source, sourcewidth, sourceheight, destination, destinationwidth, destinationheight);
}

void qx_dsp_invert16(const void* source, void* destination, int32_t length) {
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < length / 2; ++i, s += 2, d += 2) st16(d, swap16(ld16(s)));
}

void qx_dsp_boxdoubleinvert16(const void* source, void* destination, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  const size_t w = static_cast<size_t>(width), rowbytes = 4 * w;
  for (size_t y = 0; y < static_cast<size_t>(height); ++y, s += 2 * w) {
    uint8_t* even = d + 2 * y * rowbytes;
    for (size_t x = 0; x < w; ++x) {
      uint16_t v = swap16(ld16(s + 2 * x));
      st16(even + 4 * x, v);
      st16(even + 4 * x + 2, v);
    }
    std::memcpy(even + rowbytes, even, rowbytes);
  }
}

void qx_dsp_boxzoominvert16(const void* source, int32_t sourcewidth, int32_t sourceheight, void* destination,
                            int32_t destinationwidth, int32_t destinationheight) {
  zoom<true>(source, sourcewidth, sourceheight, destination, destinationwidth, destinationheight);
}

// ---- Script operations ----

int32_t qx_dsp_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_DSP_GFUNCS);
  return 0;
}
