// qx_fuzz_reader: the input of a call-sequence fuzz target read as bytes,
// little-endian 32-bit integers and floats of any bits; past the end every
// read gives zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct qx_fuzzreader {
  const uint8_t* data;
  size_t size, at;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  int32_t int32() {
    uint32_t v = 0;
    for (int32_t k = 0; k < 4; ++k) v |= static_cast<uint32_t>(byte()) << (8 * k);
    return static_cast<int32_t>(v);
  }
  // Mostly a plain value (a 16-bit fixed-point number of the given scale),
  // one time in sixteen any bits: not a number, infinities, huge.
  float real(float scale) {
    const uint8_t kind = byte();
    if (kind < 16) {
      float f;
      const uint32_t bits = static_cast<uint32_t>(int32());
      std::memcpy(&f, &bits, 4);
      return f;
    }
    return static_cast<float>(static_cast<int16_t>(byte() | (byte() << 8))) / scale;
  }
};
