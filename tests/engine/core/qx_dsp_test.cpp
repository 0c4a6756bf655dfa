// Fill, move and CRC: checked against zlib and against plain byte loops.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_dsp.h"
#include "qx_plugin.h"

namespace {

std::vector<uint8_t> randombytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

int32_t Taken = 0;
int32_t takeit() {
  ++Taken;
  return 1;  // done: the engine must not do the work itself
}

}  // namespace

// Fill and move skip the driver while no hook of theirs is registered; a
// registered hook takes every call over, and once deleted the work is the
// engine's again.
TEST(qx_dsp, fill_and_move_go_to_their_hooks_only_while_registered) {
  qx_plugin_install();
  uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {};
  const struct {
    const char* hook;
    void (*call)(uint8_t*, uint8_t*);
  } cases[] = {
      {"qx_driver_dspfillcb", [](uint8_t*, uint8_t* d) { qx_dsp_fill(d, 9, 8); }},
      {"qx_driver_dspmovecb", [](uint8_t* s, uint8_t* d) { qx_dsp_move(s, d, 8); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    std::memset(b, 0, sizeof b);
    Taken = 0;
    qx_tcallback* entry = qx_plugin_callbackinsert(c.hook, reinterpret_cast<void (*)()>(takeit));
    c.call(a, b);
    EXPECT_EQ(Taken, 1);
    EXPECT_EQ(b[0], 0);
    qx_plugin_callbackdelete(entry);
    c.call(a, b);
    EXPECT_EQ(Taken, 1);
    EXPECT_NE(b[0], 0);
  }
  qx_plugin_install();
}

// Every path the processor has (table, 128-bit and 512-bit folding), across
// the lengths where each one hands over to the next: under 16 bytes, whole
// 16-byte blocks, the 64- and 256-byte loops and their tails.
TEST(qx_dsp, crc_equals_inverted_zlib_crc_on_every_path) {
  auto buf = randombytes(70000, 1);
  const size_t lengths[] = {0,   1,   2,   7,   8,   9,   15,   16,   17,   31,   32,   47,   48,   63,    64,
                            65,  80,  127, 128, 129, 192, 255,  256,  257,  271,  319,  320,  511,  512,   527,
                            767, 768, 1000, 1023, 1024, 1039, 4095, 4096, 4111, 65537, 69999};
  std::printf("CRC paths on this processor: 0 to %d\n", qx_dsp_getcrcpaths());
  for (int32_t path = 0; path <= qx_dsp_getcrcpaths(); ++path)
    for (size_t off : {0, 1, 3, 5})
      for (size_t n : lengths) {
        if (off + n > buf.size()) continue;
        uint32_t want = ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, buf.data() + off, static_cast<uInt>(n)));
        EXPECT_EQ(qx_dsp_getcrcwith(path, buf.data() + off, static_cast<int32_t>(n)), want)
            << "path " << path << " offset " << off << " length " << n;
        if (path == qx_dsp_getcrcpaths()) {
          EXPECT_EQ(qx_dsp_getcrc(buf.data() + off, static_cast<int32_t>(n)), want) << "offset " << off << " length " << n;
        }
      }
  // The header seal: 48 bytes, whatever they hold.
  for (size_t off = 0; off < 4096; off += 97) {
    uint32_t want = ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, buf.data() + off, 48));
    EXPECT_EQ(qx_dsp_getcrc48(buf.data() + off), want) << "offset " << off;
  }
  // A seal updated word by word: each of the twelve words changes in turn,
  // and the old seal XOR the word's change matches zlib on the new bytes.
  uint8_t block[48];
  std::memcpy(block, buf.data(), 48);
  uint32_t seal = qx_dsp_getcrc48(block);
  for (int32_t round = 0; round < 40; ++round) {
    int32_t o = (round % 12) * 4;
    uint32_t old, now;
    std::memcpy(&old, block + o, 4);
    std::memcpy(&now, buf.data() + 100 + round * 7, 4);
    std::memcpy(block + o, &now, 4);
    seal ^= qx_dsp_getcrc48word(o, old ^ now);
    EXPECT_EQ(seal, ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, block, 48))) << "word at " << o << " round " << round;
  }
}

// The CRC that goes on from an earlier one while it copies: on every path
// and across the same hand-over lengths, the result is the CRC of the
// earlier bytes followed by these, the destination holds exactly the
// source's bytes, and nothing around it is touched.
TEST(qx_dsp, crc_with_copy_goes_on_from_the_given_crc_and_copies_exactly) {
  auto buf = randombytes(70000, 2);
  const size_t lengths[] = {0, 1, 3, 15, 16, 17, 63, 64, 65, 255, 256, 257, 271, 1000, 4111, 16385, 65513};
  const size_t befores[] = {0, 1, 22, 100};  // bytes whose CRC the call goes on from
  std::vector<uint8_t> out(65513 + 64);
  for (int32_t path = 0; path <= qx_dsp_getcrcpaths(); ++path)
    for (size_t before : befores)
      for (size_t off : {0, 3})
        for (size_t n : lengths) {
          SCOPED_TRACE("path " + std::to_string(path) + " before " + std::to_string(before) + " offset " +
                       std::to_string(off) + " length " + std::to_string(n));
          const uint8_t* src = buf.data() + before + off;
          const uint32_t start = qx_dsp_getcrc(buf.data() + off, static_cast<int32_t>(before));
          const uint32_t want = ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, buf.data() + off, static_cast<uInt>(before + n)));
          std::fill(out.begin(), out.end(), 0xA5);
          const uint32_t got = path == qx_dsp_getcrcpaths()
                                   ? qx_dsp_getcrccopy(start, src, out.data() + 32, static_cast<int32_t>(n))
                                   : qx_dsp_getcrccopywith(path, start, src, out.data() + 32, static_cast<int32_t>(n));
          EXPECT_EQ(got, want);
          EXPECT_EQ(std::memcmp(out.data() + 32, src, n), 0);
          for (size_t i = 0; i < 32; ++i) {
            ASSERT_EQ(out[i], 0xA5) << "before the destination at " << i;
            ASSERT_EQ(out[32 + n + i], 0xA5) << "past the destination at " << i;
          }
        }
  // Nothing to take: the CRC comes back as it was.
  EXPECT_EQ(qx_dsp_getcrccopy(0x12345678u, buf.data(), out.data(), 0), 0x12345678u);
  EXPECT_EQ(qx_dsp_getcrccopy(0x12345678u, buf.data(), out.data(), -5), 0x12345678u);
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
    EXPECT_EQ(buf, want) << "offset " << c.offset << " count " << c.count;
  }
  // Every short count, where the caller's inline path takes over.
  for (int32_t offset = 0; offset < 4; ++offset)
    for (int32_t count = 1; count <= 40; ++count) {
      std::vector<uint8_t> buf(64, 0x11), want(64, 0x11);
      qx_dsp_fill(buf.data() + offset, 0x3C, count);
      for (int32_t i = 0; i < count; ++i) want[offset + i] = 0x3C;
      EXPECT_EQ(buf, want) << "offset " << offset << " count " << count;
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
    for (int32_t i = 0; i < c.len; ++i) want[c.dst + i] = want[c.src + i];
    qx_dsp_move(buf.data() + c.src, buf.data() + c.dst, c.len);
    EXPECT_EQ(buf, want) << c.src << " -> " << c.dst << " length " << c.len;
  }
  // Every short length, separate and overlapping either way.
  for (int32_t len = 1; len <= 40; ++len)
    for (int32_t dst : {0, 3, 8, 20, 23, 100}) {
      auto buf = randombytes(200, static_cast<uint32_t>(len));
      auto want = buf;
      for (int32_t i = 0; i < len; ++i) want[dst + i] = want[20 + i];
      qx_dsp_move(buf.data() + 20, buf.data() + dst, len);
      EXPECT_EQ(buf, want) << "20 -> " << dst << " length " << len;
    }
}

// ---- Pixel rows and blocks, on small hand-worked examples ----

namespace {

// A table whose entry names its index, with a distinct top byte.
std::vector<uint32_t> indextable() {
  std::vector<uint32_t> t(65536);
  for (uint32_t i = 0; i < 65536; ++i) t[i] = 0xAB000000u | (i << 4) | 0x7;
  return t;
}

}  // namespace

TEST(qx_dsp, flush_conversions_write_exact_widths) {
  const uint16_t src[4] = {0x0001, 0x1234, 0xFFFF, 0x8000};
  auto t32 = indextable();
  std::vector<uint8_t> t8(65536);
  for (uint32_t i = 0; i < 65536; ++i) t8[i] = static_cast<uint8_t>(i * 7);
  struct { const char* name; int32_t bytes; std::vector<uint8_t> want; void (*run)(const uint16_t*, uint8_t*, const uint32_t*, const uint8_t*); } cases[] = {
      {"16to24", 12, {0x17, 0x00, 0x00, 0x47, 0x23, 0x01, 0xF7, 0xFF, 0x0F, 0x07, 0x00, 0x08},
       [](const uint16_t* s, uint8_t* d, const uint32_t* t, const uint8_t*) { qx_dsp_flush16to24(s, d, t, 4); }},
      {"16to32", 16, {0x17, 0, 0, 0xAB, 0x47, 0x23, 0x01, 0xAB, 0xF7, 0xFF, 0x0F, 0xAB, 0x07, 0, 0x08, 0xAB},
       [](const uint16_t* s, uint8_t* d, const uint32_t* t, const uint8_t*) { qx_dsp_flush16to32(s, d, t, 4); }},
      {"16to15", 8, {0x17, 0x00, 0x47, 0x23, 0xF7, 0xFF, 0x07, 0x00},
       [](const uint16_t* s, uint8_t* d, const uint32_t* t, const uint8_t*) { qx_dsp_flush16to15(s, d, t, 4); }},
      {"16to8", 4, {7, 0x34 * 7 & 0xFF, 0xF9, 0x00},
       [](const uint16_t* s, uint8_t* d, const uint32_t*, const uint8_t* t) { qx_dsp_flush16to8(s, d, t, 4); }},
      {"double16to8", 4, {7, 7, 0x34 * 7 & 0xFF, 0x34 * 7 & 0xFF},
       [](const uint16_t* s, uint8_t* d, const uint32_t*, const uint8_t* t) { qx_dsp_flushdouble16to8(s, d, t, 2); }},
      {"double16to15", 8, {0x17, 0x00, 0x17, 0x00, 0x47, 0x23, 0x47, 0x23},
       [](const uint16_t* s, uint8_t* d, const uint32_t* t, const uint8_t*) { qx_dsp_flushdouble16to15(s, d, t, 2); }},
      {"double16to24", 12, {0x17, 0, 0, 0x17, 0, 0, 0x47, 0x23, 0x01, 0x47, 0x23, 0x01},
       [](const uint16_t* s, uint8_t* d, const uint32_t* t, const uint8_t*) { qx_dsp_flushdouble16to24(s, d, t, 2); }},
      {"double16to32", 16, {0x17, 0, 0, 0xAB, 0x17, 0, 0, 0xAB, 0x47, 0x23, 0x01, 0xAB, 0x47, 0x23, 0x01, 0xAB},
       [](const uint16_t* s, uint8_t* d, const uint32_t* t, const uint8_t*) { qx_dsp_flushdouble16to32(s, d, t, 2); }},
      {"double16", 8, {0x01, 0x00, 0x01, 0x00, 0x34, 0x12, 0x34, 0x12},
       [](const uint16_t* s, uint8_t* d, const uint32_t*, const uint8_t*) { qx_dsp_flushdouble16(s, d, 2); }},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> out(40, 0xCC);
    c.run(src, out.data() + 1, t32.data(), t8.data());  // odd destination: no alignment needed
    std::vector<uint8_t> got(out.begin() + 1, out.begin() + 1 + c.bytes);
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(out[0], 0xCC) << c.name;
    EXPECT_EQ(out[1 + c.bytes], 0xCC) << c.name << " wrote past its end";
  }
  const uint8_t bytes[3] = {0, 2, 255};
  uint16_t t16[256];
  for (int i = 0; i < 256; ++i) t16[i] = static_cast<uint16_t>(i * 257);
  uint16_t wide[4] = {1, 1, 1, 1};
  qx_dsp_flush8to16(bytes, wide, t16, 3);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[1], 514);
  EXPECT_EQ(wide[2], 0xFFFF);
  EXPECT_EQ(wide[3], 1);
}

TEST(qx_dsp, blend_keeps_channels_apart) {
  uint16_t src[3] = {0xFFFF, 0xF800, 0x001F};
  uint16_t dst[3] = {0x0000, 0xF800, 0x07E0};
  qx_dsp_flushblur16(src, dst, 3);
  EXPECT_EQ(dst[0], 0x7BEF);  // half of every channel, no carry between them
  EXPECT_EQ(dst[1], 0xF000);  // red 31 and 31: the low red bit is dropped first
  EXPECT_EQ(dst[2], 0x03EF);
}

TEST(qx_dsp, box_doubling) {
  const uint16_t one = 0x1234;
  uint16_t out[4] = {};
  qx_dsp_boxdouble16(&one, out, 1, 1);
  for (uint16_t v : out) EXPECT_EQ(v, one);
  // 2 x 2: in-between pixels blend their neighbours; the last row repeats.
  const uint16_t s[4] = {0x0000, 0xF81F, 0x07E0, 0xFFFF};
  uint16_t d[16];
  qx_dsp_boxdouble16(s, d, 2, 2);
  auto mean = [](uint16_t a, uint16_t b) { return static_cast<uint16_t>(((a & 0xF7DF) + (b & 0xF7DF)) >> 1); };
  const uint16_t row0[4] = {s[0], mean(s[1], s[0]), s[1], s[1]};
  const uint16_t row2[4] = {s[2], mean(s[3], s[2]), s[3], s[3]};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(d[x], row0[x]);
    EXPECT_EQ(d[8 + x], row2[x]);
    EXPECT_EQ(d[12 + x], row2[x]);
    EXPECT_EQ(d[4 + x], mean(row0[x], row2[x < 3 ? x + 1 : 3])) << x;
  }
  const uint16_t si[2] = {0x1234, 0xABCD};
  uint16_t di[8];
  qx_dsp_boxdoubleinvert16(si, di, 2, 1);
  const uint16_t want[8] = {0x3412, 0x3412, 0xCDAB, 0xCDAB, 0x3412, 0x3412, 0xCDAB, 0xCDAB};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(di[i], want[i]);
}

TEST(qx_dsp, box_zoom) {
  uint16_t s[12];
  for (int i = 0; i < 12; ++i) s[i] = static_cast<uint16_t>(0x100 + i);  // 4 x 3
  uint16_t same[12];
  qx_dsp_boxzoom16(s, 4, 3, same, 4, 3);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(same[i], s[i]);
  uint16_t half[6];
  qx_dsp_boxzoom16(s, 4, 3, half, 2, 3);
  const uint16_t wanthalf[6] = {0x100, 0x102, 0x104, 0x106, 0x108, 0x10A};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(half[i], wanthalf[i]);
  uint16_t big[8 * 6];
  qx_dsp_boxzoominvert16(s, 4, 3, big, 8, 6);
  EXPECT_EQ(big[0], 0x0001);
  EXPECT_EQ(big[1], 0x0001);
  EXPECT_EQ(big[8 * 5 + 7], 0x0B01);
  // An empty destination or source draws nothing (and divides by nothing).
  uint16_t untouched[4] = {7, 7, 7, 7};
  qx_dsp_boxzoom16(s, 4, 3, untouched, 0, 2);
  qx_dsp_boxzoom16(s, 4, 3, untouched, 2, 0);
  qx_dsp_boxzoominvert16(s, 0, 3, untouched, 2, 2);
  qx_dsp_boxdouble16(s, untouched, 0, 1);
  for (uint16_t v : untouched) EXPECT_EQ(v, 7);
}

TEST(qx_dsp, invert_swaps_whole_words_only) {
  const uint8_t s[5] = {1, 2, 3, 4, 5};
  uint8_t d[5] = {9, 9, 9, 9, 9};
  qx_dsp_invert16(s, d, 5);
  const uint8_t want[5] = {2, 1, 4, 3, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], want[i]);
}
