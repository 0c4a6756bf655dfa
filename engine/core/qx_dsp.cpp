#include "qx_dsp.h"
#include "qx_kesbind.h"

#include <array>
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
// 128-bit lanes are folded forward by multiplying with x^k mod P constants,
// then the last 128 bits are reduced to 32 with a Barrett step. Takes whole
// 16-byte blocks (n >= 16, a multiple of 16); the register carries over as is.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

inline __m128i load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

__attribute__((target("pclmul,sse4.1"))) uint32_t crcfold(const uint8_t* p, size_t n, uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // fold by 512 bits
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);  // fold by 128 bits
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);               // 64 to 32 bits
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // P' and mu'
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  p += 16;
  n -= 16;
  if (n >= 48) {
    __m128i x2 = load(p), x3 = load(p + 16), x4 = load(p + 32);
    p += 48;
    n -= 48;
    for (; n >= 64; p += 64, n -= 64) {
      x1 = fold(x1, k1k2, load(p));
      x2 = fold(x2, k1k2, load(p + 16));
      x3 = fold(x3, k1k2, load(p + 32));
      x4 = fold(x4, k1k2, load(p + 48));
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
  }
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k3k4, load(p));
  // 128 to 64 bits, 64 to 32, then the Barrett reduction.
  __m128i x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
  x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10), low32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

// Asked once; the processor model must be read before any query of it.
bool canfold() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

const bool kHaveFold = canfold();
#endif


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

void qx_dsp_fill(void* destination, int32_t value, int32_t count) {
  if (count <= 0) return;
  if (qx_driver_dspfill(destination, value & 0xFF, count)) return;
  std::memset(destination, value & 0xFF, static_cast<size_t>(count));
}

void qx_dsp_move(const void* source, void* destination, int32_t length) {
  if (length <= 0) return;
  if (qx_driver_dspmove(source, destination, length)) return;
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
  const auto* p = static_cast<const uint8_t*>(buffer);
  size_t n = static_cast<size_t>(length);
  uint32_t crc = 0;
#if defined(__x86_64__)
  if (n >= 16 && kHaveFold) {
    size_t whole = n & ~size_t(15);
    crc = crcfold(p, whole, crc);
    p += whole;
    n -= whole;
  }
#endif
  return crctable(p, n, crc);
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
