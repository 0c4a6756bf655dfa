#include "qx_dsp.h"

#include <array>
#include <cstring>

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
