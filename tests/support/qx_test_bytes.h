// Byte strings built by hand: chunks, little-endian words, concatenation.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "qx_types.h"

// a + b: the values of a followed by those of b. The one such operator of
// the tests: a file's own, in its unnamed namespace, would hide it from the
// files compiled after it in the same object.
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The parts one after the other.
inline std::vector<uint8_t> qx_test_cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// Appends x, least significant byte first.
inline void qx_test_put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// One chunk: tag, length (header included), payload.
inline std::vector<uint8_t> qx_test_chunk(const char* tag, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> c(8);
  std::memcpy(c.data(), tag, 4);
  qx_wr32(c.data() + 4, static_cast<uint32_t>(payload.size() + 8));
  c.insert(c.end(), payload.begin(), payload.end());
  return c;
}
inline std::vector<uint8_t> qx_test_int(int32_t v) {
  std::vector<uint8_t> b(4);
  qx_wr32(b.data(), static_cast<uint32_t>(v));
  return b;
}
