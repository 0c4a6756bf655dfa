// Fill, move and CRC: checked against zlib and against plain byte loops.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "qx_dsp.h"

namespace {

// The standard fixes the output of mt19937 for a given seed, so each run tests the same bytes; the
// cast keeps the low 8 bits of each 32-bit draw.
std::vector<uint8_t> randombytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

}  // namespace

TEST(qx_dsp, crc_equals_inverted_zlib_crc) {
  auto buf = randombytes(70000, 1);
  const size_t lengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 48, 63, 64, 65, 1000, 4096, 65537};
  for (size_t off : {0, 1, 3, 5}) {
    for (size_t n : lengths) {
      // zlib inverts the running CRC on entry and on return. Passing 0xFFFFFFFF therefore starts
      // its register at 0, and the ~ undoes the last inversion, which leaves the plain register
      // that qx_dsp_getcrc returns. With n = 0 zlib hands back 0xFFFFFFFF and want is 0.
      uint32_t want = ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, buf.data() + off, static_cast<uInt>(n)));
      EXPECT_EQ(qx_dsp_getcrc(buf.data() + off, static_cast<int32_t>(n)), want) << "offset " << off << " length " << n;
    }
  }
}

TEST(qx_dsp, crc_known_values) {
  EXPECT_EQ(qx_dsp_getcrc("abc", 3), 0xCA6598D0u);
  uint8_t zeros[16] = {};
  EXPECT_EQ(qx_dsp_getcrc(zeros, 1), 0u);
  EXPECT_EQ(qx_dsp_getcrc(zeros, 16), 0u);  // leading zeros leave it at 0
  EXPECT_EQ(qx_dsp_getcrc("abc", 0), 0u);
  EXPECT_EQ(qx_dsp_getcrc("abc", -3), 0u);
}

TEST(qx_dsp, fill_writes_exactly_the_range) {
  struct { int32_t offset, count; } cases[] = {{1, 5}, {0, 1}, {3, 3}, {0, 4}, {2, 1031}, {1, 4099}, {0, 0}, {5, -7}};
  for (auto c : cases) {
    std::vector<uint8_t> buf(5000, 0x11), want(5000, 0x11);
    qx_dsp_fill(buf.data() + c.offset, 0x1A5, c.count);  // only the low byte counts
    for (int32_t i = 0; i < c.count; ++i) want[c.offset + i] = 0xA5;
    // The whole buffer is compared, so a byte written just before or after the range fails too.
    // For a count of -7 the loop above does not run and want stays all 0x11.
    EXPECT_EQ(buf, want) << "offset " << c.offset << " count " << c.count;
  }
}

TEST(qx_dsp, move_matches_a_forward_byte_loop) {
  // (source offset, destination offset, length): separate, overlapping in
  // both directions, misaligned, and empty or negative lengths.
  struct { int32_t src, dst, len; } cases[] = {
      {0, 3000, 2000}, {0, 2, 100}, {0, 1, 37}, {4, 8, 1000}, {1, 8, 999}, {100, 0, 2000},
      {101, 3, 1500},  {8, 4, 17},  {0, 7, 5},  {10, 10, 50}, {0, 2, 0},  {0, 2, -1}};
  for (auto c : cases) {
    auto buf = randombytes(6000, 7);
    auto want = buf;
    // The loop reads bytes it has already written: {0, 1, 37} spreads byte 0 over bytes 1 to 37,
    // where memmove would shift the old bytes along. qx_dsp_move must keep this repeating effect.
    for (int32_t i = 0; i < c.len; ++i) want[c.dst + i] = want[c.src + i];
    qx_dsp_move(buf.data() + c.src, buf.data() + c.dst, c.len);
    EXPECT_EQ(buf, want) << c.src << " -> " << c.dst << " length " << c.len;
  }
}
