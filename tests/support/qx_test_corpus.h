// Generated sample data for compression tests and benchmarks: the kinds of
// bytes the engine packs (text, RGB565 pictures, compiled-class-like records,
// noise), reproducible from a seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qx_test {

typedef std::vector<uint8_t> bytes;

// English-like text: words drawn with a skewed distribution, punctuation and
// line breaks.
inline bytes corpus_text(size_t n, uint32_t seed) {
  static const char* const words[] = {
      "the",    "of",    "and",    "to",      "in",     "is",     "level",  "player", "door",
      "key",    "map",   "travel", "country", "item",   "score",  "page",   "zone",   "click",
      "screen", "sound", "music",  "window",  "script", "engine", "memory", "file",   "chunk",
      "packed", "value", "field",  "control", "button", "picture", "video",  "dialog", "answer"};
  const size_t nwords = sizeof words / sizeof words[0];
  std::mt19937 rng(seed);
  std::geometric_distribution<int> pick(0.12);
  bytes out;
  out.reserve(n);
  while (out.size() < n) {
    std::string w = words[static_cast<size_t>(pick(rng)) % nwords];
    if (rng() % 11 == 0) w[0] = static_cast<char>(w[0] - 32);
    for (char ch : w) out.push_back(static_cast<uint8_t>(ch));
    uint32_t r = rng() % 20;
    out.push_back(r == 0 ? '.' : r == 1 ? ',' : r == 2 ? '\n' : ' ');
  }
  out.resize(n);
  return out;
}

// 16-bit RGB565 picture rows: smooth gradients with flat areas and some
// grain, stored little-endian like the back buffer.
inline bytes corpus_picture(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  bytes out;
  out.reserve(n);
  const int width = 256;
  for (int i = 0; out.size() < n; ++i) {
    int x = i % width, y = i / width;
    int r = (x / 8 + y / 16) & 31, g = (y / 4 + (x * y) / 512) & 63, b = ((x + y) / 12) & 31;
    if ((x / 32 + y / 32) % 3 == 0) r = 4, g = 20, b = 30;  // flat area
    if (rng() % 8 == 0) g = (g + static_cast<int>(rng() % 3)) & 63;
    uint16_t px = static_cast<uint16_t>((r << 11) | (g << 5) | b);
    out.push_back(static_cast<uint8_t>(px));
    out.push_back(static_cast<uint8_t>(px >> 8));
  }
  out.resize(n);
  return out;
}

// Binary records like a compiled class: opcodes, small operands, offsets
// that grow, names from a small table, zero padding.
inline bytes corpus_binary(size_t n, uint32_t seed) {
  static const char* const names[] = {"qx_bitmap_load", "qx_str_copy", "main", "startup", "$d0", "$a1", "counter"};
  std::mt19937 rng(seed);
  bytes out;
  out.reserve(n);
  uint32_t offset = 0;
  while (out.size() < n) {
    uint32_t kind = rng() % 10;
    if (kind < 7) {
      out.push_back(static_cast<uint8_t>(rng() % 76));
      out.push_back(static_cast<uint8_t>(rng() % 4));
      for (int k = 0; k < 3; ++k) {
        uint32_t v = rng() % 4 == 0 ? offset : rng() % 128;
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
      }
      offset += 16;
    } else if (kind < 9) {
      std::string s = names[rng() % 7];
      for (char ch : s) out.push_back(static_cast<uint8_t>(ch));
      out.resize(out.size() + 32 - s.size(), 0);
    } else {
      out.resize(out.size() + rng() % 64, 0);
    }
  }
  out.resize(n);
  return out;
}

inline bytes corpus_noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

}  // namespace qx_test
