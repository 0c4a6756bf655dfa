// The compressor: exact stream bytes (against documented streams and against
// a plain reference packer in Python), round trips of every method, and
// decoders that refuse damaged or oversized streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_test_bitmap.h"
#include "qx_test_corpus.h"
#include "qx_test_files.h"
#include "qx_test_photo.h"

namespace {

using qx_test::bytes;

bytes pack(const bytes& in, int32_t method, int32_t start = 0) {
  bytes out(static_cast<size_t>(qx_crunch_getsize(static_cast<int32_t>(in.size()))));
  int32_t size = static_cast<int32_t>(in.size()) - start;
  EXPECT_EQ(qx_crunch_pack(in.data(), nullptr, out.data(), start, &size, method), 0);
  out.resize(static_cast<size_t>(size));
  return out;
}

struct unpacked {
  int32_t result;
  bytes data;
  size_t read;  // source bytes the decoder moved past
};

// Unpacks into a buffer of exactly the capacity given, behind the preset.
unpacked unpack(const bytes& packed, int32_t size, int32_t method, const bytes& preset = {}, int32_t capacity = -1) {
  if (capacity < 0) capacity = size;
  bytes buf(preset);
  buf.resize(preset.size() + static_cast<size_t>(capacity));
  const uint8_t* s = packed.data();
  uint8_t* d = buf.data() + preset.size();
  int32_t r = qx_crunch_unpack(&s, static_cast<int32_t>(packed.size()), &d, capacity, size, method,
                               static_cast<int32_t>(preset.size()));
  unpacked u{r, bytes(buf.begin() + static_cast<long>(preset.size()), buf.end()), static_cast<size_t>(s - packed.data())};
  if (r == 0) {
    EXPECT_EQ(d - buf.data(), static_cast<long>(preset.size()) + size);
  }
  u.data.resize(static_cast<size_t>(size));
  return u;
}

std::string scratch(const char* name) {
  std::string dir = testing::TempDir() + "/qx_crunch_" + name + "_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

void writefile(const std::string& path, const bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bytes readfile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(f), {});
}

// Packs with the Python reference; returns its bytes and the bit count of the
// Huffman part.
bytes reference(const std::string& dir, const bytes& in, int32_t method, int32_t start, long* bits) {
  std::string src = dir + "/in", dst = dir + "/out";
  writefile(src, in);
  std::string cmd = "/usr/bin/python3 " + qx_test_sourcepath("support/qx_crunch_reference.py") + " " +
                    std::to_string(method) + " " + std::to_string(start) + " " + src + " " + dst;
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  long b = -1;
  if (p) {
    EXPECT_EQ(fscanf(p, "%ld", &b), 1);
    EXPECT_EQ(pclose(p), 0);
  }
  if (bits) *bits = b;
  return readfile(dst);
}

void seed(const char* target, const std::string& name, const bytes& data) {
  std::string dir = qx_test_binarypath("../fuzz-seeds/") + target;
  std::filesystem::create_directories(dir);
  writefile(dir + "/" + name, data);
}

bytes text(const char* s) { return bytes(s, s + std::strlen(s)); }

bytes repeat(uint8_t b, size_t n) { return bytes(n, b); }

}  // namespace

TEST(qx_crunch, documented_streams_byte_for_byte) {
  bytes distinct(300);
  for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<uint8_t>(i);
  bytes literals;  // 128 + 128 + 44 literals
  for (size_t at = 0; at < 300; at += 128) {
    size_t k = std::min<size_t>(128, 300 - at);
    literals.push_back(static_cast<uint8_t>(0x80 | (k - 1)));
    literals.insert(literals.end(), distinct.begin() + static_cast<long>(at), distinct.begin() + static_cast<long>(at + k));
  }
  struct row {
    const char* what;
    int32_t method;
    bytes in, out;
  } rows[] = {
      {"300 equal bytes: a literal, then runs of 128, 128, 43", 1, repeat('Q', 300),
       {0x80, 'Q', 0x7F, 'Q', 0x7F, 'Q', 0x2A, 'Q'}},
      {"no repeats: literal tokens of 128 bytes", 1, distinct, literals},
      {"abc four times: literals then one short match", 3, text("abcabcabcabc"), {0x02, 'a', 'b', 'c', 0xC8, 0x02}},
      {"empty input: the weight table of 256 zero bits", 4, {}, bytes(32, 0)},
      {"empty input: length word and an empty table", 2, {}, [] { bytes b(36, 0); return b; }()},
      {"stored", 0, text("stored"), text("stored")},
      {"run at the second byte", 1, text("abbbb"), {0x80, 'a', 0x03, 'b'}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(pack(r.in, r.method), r.out);
    unpacked u = unpack(r.out, static_cast<int32_t>(r.in.size()), r.method);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.data, r.in);
  }
}

// One repeated byte: every other symbol has weight 0 but still sits in the
// tree; its count is written behind the selector that fits it.
TEST(qx_crunch, single_symbol_weight_selectors) {
  struct row {
    size_t count;
    uint32_t selector;
    int bits;
  } rows[] = {{200, 4, 8}, {300, 5, 16}, {70000, 6, 24}};
  for (const row& r : rows) {
    bytes p = pack(repeat(0x41, r.count), 4);
    // Symbols 0..0x40 are 65 zero bits; then the selector and the count.
    auto bit = [&](size_t i) { return (p[i >> 3] >> (7 - (i & 7))) & 1u; };
    for (size_t i = 0; i < 65; ++i) ASSERT_EQ(bit(i), 0u);
    uint32_t sel = bit(65) << 2 | bit(66) << 1 | bit(67);
    EXPECT_EQ(sel, r.selector);
    uint32_t v = 0;
    for (int i = 0; i < r.bits; ++i) v = v << 1 | bit(68 + static_cast<size_t>(i));
    EXPECT_EQ(v, r.count);
    for (size_t i = 68 + static_cast<size_t>(r.bits); i < 68 + static_cast<size_t>(r.bits) + 190; ++i)
      ASSERT_EQ(bit(i), 0u);
    unpacked u = unpack(p, static_cast<int32_t>(r.count), 4);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.data, repeat(0x41, r.count));
  }
  // Method 4 reads nothing for a count of 0, not even the table.
  bytes none;
  unpacked u = unpack(none, 0, 4);
  EXPECT_EQ(u.result, 0);
  EXPECT_EQ(u.read, 0u);
}

// Each packer against the plain reference packer, and each Huffman decoder's
// source pointer against the reference's bit count.
TEST(qx_crunch, packers_match_reference) {
  std::string dir = scratch("reference");
  struct sample {
    const char* what;
    bytes data;
    int32_t start;
  };
  bytes longtext = qx_test::corpus_text(90000, 3);  // matches farther than 256 bytes and the 64 KB window
  bytes mixed = qx_test::corpus_binary(5000, 4);
  bytes runs = repeat(0, 70000);
  runs[40000] = 1;
  std::vector<sample> samples = {
      {"text", qx_test::corpus_text(6000, 1), 0},
      {"long text", longtext, 0},
      {"picture", qx_test::corpus_picture(8000, 2), 0},
      {"binary", mixed, 0},
      {"noise", qx_test::corpus_noise(700, 5), 0},
      {"zeros with one mark", runs, 0},
      {"tiny", text("ab"), 0},
      {"text with a start preset", qx_test::corpus_text(3000, 6), 10},
      {"binary with a long preset", mixed, 4000},
  };
  for (const sample& s : samples) {
    for (int32_t method = 1; method <= 5; ++method) {
      bool preset = method == 3 || method == 5;
      if (s.start && !preset) continue;
      SCOPED_TRACE(std::string(s.what) + " method " + std::to_string(method));
      long bits = 0;
      bytes want = reference(dir, s.data, method, s.start, &bits);
      bytes got = pack(s.data, method, s.start);
      ASSERT_EQ(got.size(), want.size());
      ASSERT_TRUE(got == want);
      int32_t n = static_cast<int32_t>(s.data.size()) - s.start;
      bytes pre(s.data.begin(), s.data.begin() + s.start);
      unpacked u = unpack(got, n, method, pre);
      ASSERT_EQ(u.result, 0);
      EXPECT_TRUE(u.data == bytes(s.data.begin() + s.start, s.data.end()));
      size_t expect = method == 1 || method == 3 ? got.size() : static_cast<size_t>(bits / 8 + (method == 2 ? 4 : 0));
      EXPECT_EQ(u.read, expect);
    }
  }
}

namespace {

// Method 3 as a plain walk of the match rule: at each position, every earlier
// position of the 65,536-byte window with the same first two bytes, oldest
// first; the longest match up to 64 bytes (or the end of the input), the
// nearest on ties, and the oldest one that reaches the cap. Per byte pair a
// list of positions in order keeps the walk short enough for the tests.
bytes plainlz(const bytes& s, int32_t start) {
  const int32_t end = static_cast<int32_t>(s.size());
  // The tables live from one call to the next, and only the pairs of this
  // input are emptied: thousands of calls making 2 MB of tables anew each
  // took a minute under the address sanitizer, whose allocator hands every
  // large block back fresh.
  static std::vector<std::vector<int32_t>> bypair(65536);
  static std::vector<size_t> first(65536, 0);  // per pair: first listed position still in the window
  for (int32_t i = 0; i + 1 < end; ++i) {
    const size_t pair = static_cast<size_t>(s[i] << 8 | s[i + 1]);
    bypair[pair].clear();
    first[pair] = 0;
  }
  for (int32_t i = 0; i + 1 < end; ++i) bypair[static_cast<size_t>(s[i] << 8 | s[i + 1])].push_back(i);
  auto match = [&](int32_t c, int32_t* blen, int32_t* bdist) {
    *blen = *bdist = 0;
    if (c == 0 || c == end - 1) return;
    const int32_t lo = std::max(0, c - 65536), cap = std::min(64, end - c);
    const size_t pair = static_cast<size_t>(s[c] << 8 | s[c + 1]);
    const std::vector<int32_t>& list = bypair[pair];
    while (list[first[pair]] < lo) ++first[pair];
    for (size_t i = first[pair]; list[i] < c; ++i) {
      int32_t q = list[i], l = 0;
      while (l < cap && s[static_cast<size_t>(q + l)] == s[static_cast<size_t>(c + l)]) ++l;
      if (l == cap) {
        *blen = l, *bdist = c - q;
        return;
      }
      if (l >= *blen) *blen = l, *bdist = c - q;
    }
  };
  bytes out;
  int32_t pos = start;
  while (pos < end) {
    int32_t p = 0, len = 0, dist = 0;
    for (; pos + p < end && p < 128; ++p) {
      int32_t blen, bdist;
      match(pos + p, &blen, &bdist);
      bool take = bdist <= 256 ? blen >= 3 || (blen >= 2 && p > 123) : blen >= 4 || (blen >= 3 && p > 124);
      if (take) {
        len = blen, dist = bdist;
        break;
      }
    }
    if (p) {
      out.push_back(static_cast<uint8_t>(p - 1));
      out.insert(out.end(), s.begin() + pos, s.begin() + pos + p);
    }
    if (len) {
      int32_t d = dist - 1;
      if (dist <= 256) {
        out.insert(out.end(), {static_cast<uint8_t>(0xC0 | (len - 1)), static_cast<uint8_t>(d)});
      } else {
        out.insert(out.end(), {static_cast<uint8_t>(0x80 | (len - 1)), static_cast<uint8_t>(d >> 8),
                               static_cast<uint8_t>(d)});
      }
    }
    pos += p + len;
  }
  return out;
}

}  // namespace

// The match search against the plain walk on inputs that stress it: tiny
// alphabets (many ties), periodic data with and without damage (classes of
// equal 64-byte keys, the oldest member at the cap), runs, repeats from just
// inside and just outside the window, a larger alphabet where long literal
// runs and short matches near and beyond 256 bytes all occur, runs of
// two-byte pixels of every length around the cap (both byte orders, pixels
// of two equal bytes, a stray byte now and then that shifts the pairs), and
// start presets.
TEST(qx_crunch, match_search_matches_plain_walk) {
  std::mt19937 rng(4321);
  enum { alphabet, periodic, damaged, run, window, sparse, pixels, kinds };
  for (int round = 0; round < 84; ++round) {
    const int kind = round % kinds;
    const uint32_t letters = kind == sparse ? 12 + rng() % 60 : 1 + rng() % 4, period = 1 + rng() % 150;
    size_t n = kind == alphabet ? rng() % 6000 : kind == window ? 65536 + 5000 + rng() % 70000 : rng() % 150000;
    bytes d(n);
    const uint32_t runs = 2 + rng() % 60;  // pixels: mean run length in pixels
    uint8_t pixel[2] = {0, 0};
    size_t shift = 0;
    for (size_t i = 0; i < n; ++i) {
      uint8_t fresh = static_cast<uint8_t>(kind == window ? rng() : rng() % (letters + 1));
      switch (kind) {
        case alphabet: d[i] = static_cast<uint8_t>(rng() % letters); break;
        case pixels:
          if (rng() % (2 * runs) == 0) {  // a new pixel, sometimes of two equal bytes
            pixel[0] = fresh;
            pixel[1] = rng() % 3 ? static_cast<uint8_t>(rng() % (letters + 1)) : fresh;
          }
          if (rng() % 3000) d[i] = pixel[(i + shift) & 1];
          else d[i] = fresh, shift ^= 1;
          break;
        case periodic: d[i] = i >= period ? d[i - period] : fresh; break;
        case damaged: d[i] = i >= period && rng() % 40 ? d[i - period] : fresh; break;
        case run: d[i] = rng() % 5000 ? 7 : fresh; break;
        case sparse: d[i] = i > 600 && rng() % 5 == 0 ? d[i - 1 - rng() % 600] : fresh; break;
        default: {  // copies from around the window's far edge, damaged now and then
          size_t back = 65536 - 3 + rng() % 6;
          d[i] = i >= back && rng() % 300 ? d[i - back] : fresh;
        }
      }
    }
    int32_t start = n > 16 && rng() % 3 == 0 ? static_cast<int32_t>(rng() % n) : 0;
    SCOPED_TRACE("round " + std::to_string(round) + " size " + std::to_string(n) + " start " + std::to_string(start));
    bytes want = plainlz(d, start);
    ASSERT_TRUE(pack(d, 3, start) == want);
  }
  // A block of noise copied 65,535 and then 65,536 bytes later, inside
  // noise: inside the third copy, the oldest member of each 64-byte key's
  // class lies nearly two windows back, and the walk from it passes links
  // at the far end of the position arrays.
  for (size_t spread : {65535, 65534, 65536}) {
    bytes d = qx_test::corpus_noise(2 * spread + 2000, 11);
    for (size_t i = 0; i < 300; ++i) d[700 + spread + i] = d[700 + 2 * spread + 1 + i] = d[700 + i];
    SCOPED_TRACE("spread " + std::to_string(spread));
    ASSERT_TRUE(pack(d, 3) == plainlz(d, 0));
  }
}

// The match search against the plain walk on the streams the picture codec
// hands it (coefficients: mostly zeros, runs of every length, short
// repeats; the largest picture spans nearly three windows), on fills at the
// sizes where the 64-byte cap and the window begin to bind, on every period
// from 1 to 70 (keys equal a period apart, classes of many members), once
// over more than two windows, and on text.
TEST(qx_crunch, match_search_matches_plain_walk_on_codec_streams_and_edges) {
  qx_test_heap heap;
  std::vector<std::pair<std::string, bytes>> cases;
  struct picture {
    int32_t sizex, sizey, depth;
    uint32_t seed;
  };
  for (const picture& p : {picture{160, 120, 24, 21}, picture{320, 240, 32, 22}, picture{640, 480, 24, 1}}) {
    qx_tbitmap* b = qx_test_photo(p.sizex, p.sizey, p.depth, p.seed);
    bytes stream(static_cast<size_t>(qx_bitmap_getdctsize(b)));
    qx_bitmap_converttodct(b, stream.data());
    qx_bitmap_free(b);
    cases.emplace_back("picture " + std::to_string(p.sizex) + "x" + std::to_string(p.sizey), stream);
  }
  for (size_t n : {1, 2, 3, 4, 5, 63, 64, 65, 66, 67, 127, 128, 129, 130, 65535, 65536, 65537, 65600, 131071, 131072,
                   131073, 131200})
    cases.emplace_back("fill " + std::to_string(n), bytes(n, 0x5A));
  std::mt19937 rng(77);
  for (size_t period = 1; period <= 70; ++period) {
    bytes d(1500 + 37 * period);
    for (size_t i = 0; i < d.size(); ++i) d[i] = i < period ? static_cast<uint8_t>(rng() % 5) : d[i - period];
    cases.emplace_back("period " + std::to_string(period), d);
  }
  bytes wide(140000);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = i < 67 ? static_cast<uint8_t>(rng()) : wide[i - 67];
  cases.emplace_back("period 67 over two windows", wide);
  cases.emplace_back("text", qx_test::corpus_text(150000, 5));
  // Runs of one byte pair of every length, each followed by a few bytes of
  // a small (or not so small) alphabet: keys that share the run and none, one, two or more of
  // the bytes after it. Short inputs have small tables, where keys of other
  // run lengths and tails share slots; each input has a pair of its own, so
  // whichever keys share slots, some inputs meet it.
  for (int i = 0; i < 3000; ++i) {
    const size_t n = i < 2990 ? 100 + rng() % 100 : 20000 + rng() % 20000;
    const uint8_t a = static_cast<uint8_t>(rng()), b = i % 2 ? a : static_cast<uint8_t>(rng());
    bytes d;
    while (d.size() < n) {
      for (uint32_t k = 1 + rng() % (n < 1000 ? 24 : 70); k > 0; --k) d.push_back(d.size() % 2 ? b : a);
      for (uint32_t k = 1 + rng() % 3; k > 0; --k) d.push_back(static_cast<uint8_t>(1 + rng() % (i % 2 ? 3 : 40)));
    }
    cases.emplace_back("runs " + std::to_string(i), d);
  }
  for (const auto& [name, d] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(pack(d, 3) == plainlz(d, 0));
  }
}

namespace {

// Method 1 as the byte-by-byte walk of its rule.
bytes plainrle(const bytes& s) {
  const int32_t n = static_cast<int32_t>(s.size());
  bytes out;
  int32_t pos = 0;
  while (pos < n) {
    int32_t p = 0, run = 0;
    for (; pos + p < n && p < 128; ++p) {
      const int32_t c = pos + p;
      int32_t r = 0;
      while (c != 0 && r < 128 && c + r < n && s[static_cast<size_t>(c + r)] == s[static_cast<size_t>(c)]) ++r;
      if (r >= 3 || (r >= 2 && p > 124)) {
        run = r;
        break;
      }
    }
    if (p) {
      out.push_back(static_cast<uint8_t>(0x80 | (p - 1)));
      out.insert(out.end(), s.begin() + pos, s.begin() + pos + p);
    }
    if (run) out.insert(out.end(), {static_cast<uint8_t>(run - 1), s[static_cast<size_t>(pos + p)]});
    pos += p + run;
  }
  return out;
}

}  // namespace

// The run-length packer against the plain walk: runs of every length around
// the thresholds (2, 3, 128, 129) placed at every offset inside a token,
// pairs just past 124 pending literals, runs that end the input, inputs
// shorter than a vector step, and random bytes of small alphabets.
TEST(qx_crunch, run_length_matches_plain_walk) {
  std::mt19937 rng(977);
  for (int round = 0; round < 400; ++round) {
    const int kind = round % 4;
    size_t n = kind == 0 ? rng() % 40 : rng() % 3000;
    bytes d(n);
    const uint32_t letters = 2 + rng() % 250;
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(i * 131 + rng() % letters);
    if (kind == 1 || kind == 3) {
      // Placed runs: lengths 1 to 4 and around 128, anywhere.
      for (int k = 0; k < 8 && n; ++k) {
        size_t at = rng() % n, len = rng() % 3 ? 1 + rng() % 4 : 126 + rng() % 5;
        for (size_t i = at; i < std::min(n, at + len); ++i) d[i] = d[at];
      }
    }
    if (kind == 2) {
      // A pair or a triple at literal counts 120 to 130 of a token.
      size_t at = 118 + rng() % 14, len = 2 + rng() % 2;
      for (size_t i = at; i < std::min(n, at + len); ++i) d[i] = 0xEE;
    }
    if (kind == 3 && n > 3) d[n - 1] = d[n - 2] = d[n - 3];
    SCOPED_TRACE("round " + std::to_string(round) + " size " + std::to_string(n));
    ASSERT_TRUE(pack(d, 1) == plainrle(d));

    // With a lead byte in front, kept apart from the bytes: the same stream
    // as the two in one buffer, unpacked into the two places again. A lead
    // equal to the first bytes makes a first run across both.
    const uint8_t lead = round % 3 == 0 && n ? d[0] : 4;
    bytes whole{lead};
    whole.insert(whole.end(), d.begin(), d.end());
    bytes led(static_cast<size_t>(qx_crunch_getsize(static_cast<int32_t>(n) + 1)));
    const int32_t k = qx_crunch_packrlewithlead(lead, d.data(), static_cast<int32_t>(n), led.data());
    ASSERT_GT(k, 0);
    led.resize(static_cast<size_t>(k));
    ASSERT_TRUE(led == plainrle(whole));
    uint8_t back = 0;
    bytes out(n + 1, 0x5A);
    ASSERT_EQ(qx_crunch_unpackrlewithlead(led.data(), k, &back, out.data(), static_cast<int32_t>(n)), 0);
    EXPECT_EQ(back, lead);
    EXPECT_TRUE(std::equal(d.begin(), d.end(), out.begin()));
    EXPECT_EQ(out[n], 0x5A);  // nothing past the bytes
  }
}

// The lead-byte decoder refuses streams that are short, or whose tokens run
// past the bytes it was given room for, and writes nothing past them.
TEST(qx_crunch, lead_byte_decoder_refuses_damaged_streams) {
  struct damaged {
    bytes stream;
    int32_t size;
  };
  const damaged cases[] = {
      {{}, 3},                           // nothing
      {{0x80}, 0},                       // a literal token without its byte
      {{0x83, 4, 1, 2}, 3},              // a literal token one byte short
      {{0x84, 4, 1, 2, 3, 5}, 3},        // the first token runs past the room
      {{0x05, 4}, 3},                    // a first run past the room
      {{0x81, 4, 1, 0x02, 9}, 2},        // a later run past the room
      {{0x81, 4, 1, 0x83, 1, 2, 3}, 4},  // a later literal token past the room
      {{0x81, 4, 1}, 3},                 // the stream ends early
  };
  for (const damaged& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stream));
    uint8_t lead = 0;
    bytes out(static_cast<size_t>(c.size) + 8, 0x5A);
    EXPECT_EQ(qx_crunch_unpackrlewithlead(c.stream.data(), static_cast<int32_t>(c.stream.size()), &lead, out.data(),
                                          c.size),
              -1);
    EXPECT_TRUE(std::all_of(out.begin() + c.size, out.end(), [](uint8_t b) { return b == 0x5A; }));
  }
}

// Fibonacci counts, largest first, push the rarest symbols past 32 levels of
// the code tree; their codes must still be written and read whole.
TEST(qx_crunch, codes_deeper_than_32_bits) {
  std::vector<uint32_t> fib = {1, 1};
  while (fib.size() < 33) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
  bytes in;
  for (size_t k = 0; k < 33; ++k) in.insert(in.end(), fib[32 - k], static_cast<uint8_t>(k));
  std::mt19937 rng(9);
  std::shuffle(in.begin(), in.end(), rng);
  bytes p = pack(in, 4);
  long bits = 0;
  bytes want = reference(scratch("deep"), in, 4, 0, &bits);
  ASSERT_EQ(p.size(), want.size());
  EXPECT_TRUE(p == want);
  unpacked u = unpack(p, static_cast<int32_t>(in.size()), 4);
  ASSERT_EQ(u.result, 0);
  EXPECT_TRUE(u.data == in);
  EXPECT_EQ(static_cast<long>(u.read), bits / 8);
}

namespace {

// The code of each symbol by the merge rule, walked plainly over a list in
// list order: m is the first lightest node, b the head (or the second node
// when the head is m), a the last node lighter than b (or m when there is
// none); a + b takes a's place with a as its 0 child, and b leaves. The list
// starts with symbol 0 at its head; weights add as 32-bit words.
std::vector<std::vector<bool>> plaincodes(const std::vector<int32_t>& weights) {
  struct node {
    int32_t weight;
    int32_t symbol;  // -1 for a merged node
    int32_t child[2];
  };
  std::vector<node> nodes;
  std::vector<int32_t> list;  // node indexes, head first
  for (int32_t s = 0; s < 256; ++s) {
    nodes.push_back({weights[static_cast<size_t>(s)], s, {-1, -1}});
    list.push_back(s);
  }
  auto w = [&](size_t at) { return nodes[static_cast<size_t>(list[at])].weight; };
  while (list.size() > 1) {
    size_t m = 0;
    for (size_t i = 1; i < list.size(); ++i)
      if (w(i) < w(m)) m = i;
    const size_t b = m == 0 ? 1 : 0;
    size_t a = m;
    for (size_t i = 0; i < list.size(); ++i)
      if (w(i) < w(b)) a = i;
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(w(a)) + static_cast<uint32_t>(w(b)));
    nodes.push_back({sum, -1, {list[a], list[b]}});
    list[a] = static_cast<int32_t>(nodes.size() - 1);
    list.erase(list.begin() + static_cast<long>(b));
  }
  std::vector<std::vector<bool>> codes(256);
  std::vector<std::pair<int32_t, std::vector<bool>>> todo = {{list[0], {}}};
  while (!todo.empty()) {
    auto [n, code] = todo.back();
    todo.pop_back();
    const node& x = nodes[static_cast<size_t>(n)];
    if (x.symbol >= 0) {
      codes[static_cast<size_t>(x.symbol)] = code;
      continue;
    }
    for (int bit = 0; bit < 2; ++bit) {
      std::vector<bool> c = code;
      c.push_back(bit != 0);
      todo.push_back({x.child[bit], c});
    }
  }
  return codes;
}

}  // namespace

// The decoder's code tree against the merge rule walked plainly, on weight
// tables a packer never writes but a stream may hold: many ties, mostly
// zeros, weights whose sums wrap, and any 32-bit word. Each stream is the
// table followed by every symbol's code; it must decode to 0..255.
TEST(qx_crunch, code_tree_follows_the_merge_rule_on_any_weights) {
  std::mt19937 rng(29);
  for (int32_t round = 0; round < 600; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<int32_t> weights(256);
    for (int32_t& v : weights) {
      const uint32_t r = rng();
      switch (round % 5) {
        case 0: v = static_cast<int32_t>(r % 3); break;
        case 1: v = r % 4 ? 0 : static_cast<int32_t>(r % 1000); break;
        case 2: v = r % 2 ? INT32_MAX - static_cast<int32_t>(r % 3) : INT32_MIN + static_cast<int32_t>(r % 3); break;
        case 3: v = static_cast<int32_t>(r); break;
        default: v = static_cast<int32_t>(r % 60) + 1; break;
      }
    }
    std::vector<bool> bits;
    auto put = [&](uint32_t v, int n) {
      for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1u);
    };
    for (int32_t v : weights) {
      const uint32_t u = static_cast<uint32_t>(v);
      put(u != 0, 1);
      if (u == 0) continue;
      const int selector = u >> 24 ? 3 : u >> 16 ? 2 : u >> 8 ? 1 : 0;
      put(static_cast<uint32_t>(selector), 2);
      put(u, 8 * (selector + 1));
    }
    for (const std::vector<bool>& code : plaincodes(weights)) bits.insert(bits.end(), code.begin(), code.end());
    bytes stream((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[i]) stream[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    unpacked u = unpack(stream, 256, 4);
    ASSERT_EQ(u.result, 0);
    for (int32_t s = 0; s < 256; ++s) ASSERT_EQ(u.data[static_cast<size_t>(s)], s) << "symbol " << s;
  }
}

// Random mixes of text, pictures, binary and noise, sizes and presets, through
// every method; the streams also become fuzz seeds.
TEST(qx_crunch, random_round_trips) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 60; ++round) {
    uint32_t kind = rng() % 4;
    size_t n = round < 8 ? static_cast<size_t>(round) : rng() % 3 == 0 ? rng() % 200000 : rng() % 3000;
    bytes data = kind == 0   ? qx_test::corpus_text(n, rng())
                 : kind == 1 ? qx_test::corpus_picture(n, rng())
                 : kind == 2 ? qx_test::corpus_binary(n, rng())
                             : qx_test::corpus_noise(n, rng());
    int32_t method = round % 6;
    int32_t start = (method == 3 || method == 5) && n > 20 && rng() % 2 ? static_cast<int32_t>(rng() % (n / 2)) : 0;
    SCOPED_TRACE("round " + std::to_string(round) + " method " + std::to_string(method) + " size " +
                 std::to_string(n) + " start " + std::to_string(start));
    bytes p = pack(data, method, start);
    ASSERT_LE(p.size(), static_cast<size_t>(qx_crunch_getsize(static_cast<int32_t>(n))));
    int32_t size = static_cast<int32_t>(n) - start;
    bytes pre(data.begin(), data.begin() + start);
    unpacked u = unpack(p, size, method, pre);
    ASSERT_EQ(u.result, 0);
    ASSERT_TRUE(u.data == bytes(data.begin() + start, data.end()));
    if (method == 0 || method == 1 || method == 3) {
      EXPECT_EQ(u.read, p.size());
    } else if (size > 0) {
      EXPECT_TRUE(u.read == p.size() || u.read + 1 == p.size());
    }
    if (round < 24 && size < 4096) {
      bytes s = {static_cast<uint8_t>(method), static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                 static_cast<uint8_t>(start > 255 ? 255 : start)};
      s.insert(s.end(), p.begin(), p.end());
      if (start <= 255) seed("fuzz_crunch_unpack", "round" + std::to_string(round), s);
      // The packer's target takes the method and the preset's share of the input first.
      bytes input = {static_cast<uint8_t>(method), static_cast<uint8_t>(n ? start * 256 / n : 0)};
      input.insert(input.end(), data.begin(), data.end());
      seed("fuzz_crunch_pack", "round" + std::to_string(round), input);
    }
  }
}

// Truncated streams, too small a destination, matches reaching before the
// destination, lengths out of range: each fails, leaves the pointers alone
// and never touches memory outside the spans (the sanitizer build checks).
TEST(qx_crunch, decoders_refuse_damaged_streams) {
  bytes data = qx_test::corpus_text(2000, 11);
  int32_t n = static_cast<int32_t>(data.size());
  for (int32_t method = 0; method <= 5; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    bytes p = pack(data, method);
    for (size_t cut = 0; cut < p.size(); cut += 1 + cut / 16) {
      bytes part(p.begin(), p.begin() + static_cast<long>(cut));
      unpacked u = unpack(part, n, method);
      ASSERT_EQ(u.result, -1) << "cut at " << cut;
    }
    EXPECT_EQ(unpack(p, n, method, {}, n - 1).result, -1);
    EXPECT_EQ(unpack(p, n, method, {}, n).result, 0);

    // Flipped bytes decode to something or fail, within bounds either way.
    std::mt19937 rng(static_cast<uint32_t>(method));
    for (int k = 0; k < 200; ++k) {
      bytes bad = p;
      bad[rng() % bad.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      const uint8_t* s = bad.data();
      bytes out(static_cast<size_t>(n));
      uint8_t* d = out.data();
      int32_t r = qx_crunch_unpack(&s, static_cast<int32_t>(bad.size()), &d, n, n, method);
      if (r != 0) {
        EXPECT_EQ(s, bad.data());
        EXPECT_EQ(d, out.data());
      }
    }
  }

  struct row {
    const char* what;
    int32_t method;
    bytes stream;
    int32_t size;
    size_t preset;
    int32_t result;
  } rows[] = {
      {"short match before the destination", 3, {0xC0, 0x05}, 1, 0, -1},
      {"short match into the preset", 3, {0xC0, 0x05}, 1, 6, 0},
      {"long match one byte too far back", 3, {0x00, 'x', 0x80, 0x01, 0x00}, 2, 255, -1},
      {"long match exactly to the preset start", 3, {0x00, 'x', 0x80, 0x01, 0x00}, 2, 256, 0},
      {"literal token past the source", 3, {0x05, 'a', 'b'}, 6, 0, -1},
      {"run token past the destination", 1, {0x7F, 'a'}, 100, 0, -1},
      {"rle length word above the work size", 2, {0xFF, 0xFF, 0xFF, 0x7F}, 1, 0, -1},
      {"rle length word negative", 2, {0x00, 0x00, 0x00, 0x80}, 1, 0, -1},
      {"huffman stream without its table", 4, {0xFF}, 1, 0, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(unpack(r.stream, r.size, r.method, bytes(r.preset, 'p')).result, r.result);
  }

  // Method 6 and above, or below 0: nothing happens on either side.
  for (int32_t method : {6, 7, -1}) {
    bytes in = text("unchanged"), out = text("untouched");
    int32_t size = static_cast<int32_t>(in.size());
    EXPECT_EQ(qx_crunch_pack(in.data(), nullptr, out.data(), 0, &size, method), -1);
    EXPECT_EQ(size, static_cast<int32_t>(in.size()));
    EXPECT_EQ(out, text("untouched"));
    const uint8_t* s = in.data();
    uint8_t* d = out.data();
    EXPECT_EQ(qx_crunch_unpack(&s, size, &d, size, size, method), -1);
    EXPECT_EQ(s, in.data());
    EXPECT_EQ(d, out.data());
    EXPECT_EQ(out, text("untouched"));
  }
}

// One context serves many decodes of either Huffman form, in any order.
TEST(qx_crunch, context_reused_across_decodes) {
  qx_tcrunchhuffmancontext* cx = qx_crunch_newhuffmancontext();
  ASSERT_NE(cx, nullptr);
  for (int k = 0; k < 6; ++k) {
    bytes data = k % 2 ? qx_test::corpus_picture(5000 + 700 * k, k) : qx_test::corpus_text(3000 + 500 * k, k);
    int32_t method = k % 3 == 0 ? 4 : 5;
    bytes p = pack(data, method);
    const uint8_t* s = p.data();
    bytes out(data.size());
    uint8_t* d = out.data();
    int32_t size = static_cast<int32_t>(data.size());
    int32_t r = method == 4 ? qx_crunch_unpackhuffman(cx, &s, static_cast<int32_t>(p.size()), &d, size, size)
                            : qx_crunch_unpackhuffmanlz(cx, &s, static_cast<int32_t>(p.size()), &d, size, size);
    ASSERT_EQ(r, 0);
    EXPECT_TRUE(out == data);
  }
  qx_crunch_freehuffmancontext(cx);
  qx_crunch_freehuffmancontext(nullptr);
}
