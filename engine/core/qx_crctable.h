// qx_crctable: the byte table of the engine's CRC-32 (reflected polynomial
// 0xEDB88320), built at compile time so the text modules and the one-step CRC
// of system services share one definition instead of written-out lists.
#pragma once

#include <array>
#include <cstdint>

constexpr std::array<uint32_t, 256> qx_crctable_make() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    t[i] = c;
  }
  return t;
}

inline constexpr std::array<uint32_t, 256> qx_crctable = qx_crctable_make();

// One step: (crc >> 8) xor T[(crc xor byte) and 255].
constexpr uint32_t qx_crctable_step(uint32_t crc, uint32_t byte) {
  return (crc >> 8) ^ qx_crctable[(crc ^ byte) & 0xFFu];
}
