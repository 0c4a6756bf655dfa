// Pack levels: the coders' stored bit streams (codes, byte layout, the code
// counts of every channel layout, the stereo overlap of levels 4 and 5), the
// decoders' guard against damaged streams, and moving sounds between levels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qx_crunch.h"
#include "qx_mem.h"
#include "qx_sound.h"

namespace {

typedef void (*encoder)(const void*, uint8_t*, int32_t, int32_t*);
typedef void (*decoder)(const uint8_t**, uint8_t**, int32_t, int32_t);
const encoder kPackencode[6] = {nullptr, qx_sound_encodelog8, qx_sound_encodeadpcm4, qx_sound_encodeadpcm2,
                            qx_sound_encodelog4, qx_sound_encodelog2};
const decoder kPackdecode[6] = {nullptr, qx_sound_decodelog8, qx_sound_decodeadpcm4, qx_sound_decodeadpcm2,
                            qx_sound_decodelog4, qx_sound_decodelog2};

std::vector<uint8_t> samplebytes(const std::vector<int16_t>& v) {
  std::vector<uint8_t> b(v.size() * 2);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// Codes of the level for the interleaved samples: K bytes, zeroed first.
std::vector<uint8_t> encode(int level, const std::vector<int16_t>& samples, int32_t stereo) {
  std::vector<uint8_t> in = samplebytes(samples);
  int32_t count = static_cast<int32_t>(in.size());
  std::vector<uint8_t> codes(static_cast<size_t>(qx_sound_getcodecount(level, count, stereo)) + 8, 0);
  kPackencode[level](in.data(), codes.data(), stereo, &count);
  EXPECT_EQ(count, qx_sound_getcodecount(level, static_cast<int32_t>(in.size()), stereo));
  codes.resize(static_cast<size_t>(count));
  return codes;
}

// Decoded samples, and in *read how far the code pointer moved.
std::vector<int16_t> decode(int level, const std::vector<uint8_t>& codes, int32_t stereo, size_t values,
                            int32_t* read = nullptr) {
  std::vector<int16_t> out(values + 4, 0x5555);
  const uint8_t* c = codes.data();
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  kPackdecode[level](&c, &o, stereo, static_cast<int32_t>(values * 2));
  EXPECT_EQ(o, reinterpret_cast<uint8_t*>(out.data() + values));
  if (read) *read = static_cast<int32_t>(c - codes.data());
  out.resize(values);
  return out;
}

qx_tsound* sound(const std::vector<int16_t>& samples, int32_t stereo) {
  qx_tsound* s = qx_sound_create("s", 22050, stereo, static_cast<int32_t>(samples.size()) >> stereo);
  std::memcpy(s->buffer, samples.data(), samples.size() * 2);
  return s;
}

}  // namespace

TEST(qx_sound_pack, mono_vectors) {
  struct row {
    int level;
    std::vector<int16_t> in;
    std::vector<uint8_t> codes;
    std::vector<int16_t> out;
  };
  const row rows[] = {
      // 134 beats 133: error 90 against 94.
      {1, {1000, -1000, 30000}, {134, 117, 250}, {1090, -921, 30079}},
      // The step starts at 7 and grows to 16 and 34.
      {2, {1000, 2000, -500}, {0x77, 0xF0}, {12, 40, -19}},
      {3, {1000, 2000, -500}, {0x5C}, {1, 3, 1}},
      {4, {1000, 2000, -500}, {0xAA, 0x30}, {723, 2185, 735}},
      {5, {1000, 2000, -500}, {0xF0}, {723, 2185, 2908}},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> codes = encode(r.level, r.in, 0);
    EXPECT_EQ(codes, r.codes) << "level " << r.level;
    int32_t read = 0;
    EXPECT_EQ(decode(r.level, r.codes, 0, r.in.size(), &read), r.out) << "level " << r.level;
    EXPECT_EQ(read, static_cast<int32_t>(r.codes.size())) << "level " << r.level;
  }
}

TEST(qx_sound_pack, code_counts) {
  // (level, size in bytes, stereo, K): the stereo rows cover odd frame counts
  // and every remainder of 4 at level 5.
  const int32_t rows[][4] = {
      {0, 400, 0, 0},  {1, 6, 0, 3},   {1, 12, 1, 6},  {2, 6, 0, 2},   {2, 8, 0, 2},   {2, 12, 1, 3},
      {3, 6, 0, 1},    {3, 8, 0, 1},   {3, 10, 0, 2},  {3, 12, 1, 2},  {3, 16, 1, 2},  {4, 6, 0, 2},
      {4, 12, 1, 4},   {4, 16, 1, 4},  {5, 6, 0, 1},   {5, 10, 0, 2},  {5, 4, 1, 1},   {5, 8, 1, 2},
      {5, 12, 1, 2},   {5, 16, 1, 2},  {5, 20, 1, 3},  {5, 24, 1, 4},  {5, 28, 1, 4},  {5, 32, 1, 4},
      {3, 0, 1, 0},    {4, -4, 1, 0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(qx_sound_getcodecount(r[0], r[1], r[2]), r[3]) << "level " << r[0] << " size " << r[1] << " stereo " << r[2];
}

TEST(qx_sound_pack, stereo_layouts) {
  // Odd and uneven frame counts, left and right different, so that each
  // channel's codes can be told apart; the layouts are checked against the
  // mono codes of each channel on its own.
  for (int level = 1; level <= 5; ++level)
    for (int32_t frames : {1, 3, 5, 6, 7, 8}) {
      std::vector<int16_t> left, right, both;
      for (int32_t k = 0; k < frames; ++k) {
        left.push_back(static_cast<int16_t>(3000 * k - 7000));
        right.push_back(static_cast<int16_t>(9000 - 4100 * k));
        both.push_back(left.back());
        both.push_back(right.back());
      }
      std::vector<uint8_t> l = encode(level, left, 0), r = encode(level, right, 0), s = encode(level, both, 1);
      const int bits = level == 1 ? 8 : level == 2 || level == 4 ? 4 : 2, per = 8 / bits;
      auto code = [&](const std::vector<uint8_t>& b, int32_t at) {
        return (b[at / per] >> (8 - bits * (at % per + 1))) & ((1 << bits) - 1);
      };
      std::vector<int> want(s.size() * per, 0);
      int32_t rightbase = level == 1 ? frames : frames - frames % per;
      for (int32_t k = 0; k < frames; ++k) {
        if (level == 2 || level == 3) {
          want[2 * k] = code(l, k);
          want[2 * k + 1] = code(r, k);
        } else {
          want[k] = code(l, k);
        }
      }
      if (level != 2 && level != 3)
        for (int32_t k = 0; k < frames; ++k) want[rightbase + k] = code(r, k);  // over the last left codes
      for (size_t at = 0; at < want.size(); ++at)
        ASSERT_EQ(code(s, static_cast<int32_t>(at)), want[at]) << "level " << level << " frames " << frames << " code " << at;
      // Decoding gives each channel the decode of the codes where it reads
      // them: at levels 4 and 5 the last left samples come from right codes.
      int32_t read = 0;
      std::vector<int16_t> out = decode(level, s, 1, both.size(), &read);
      std::vector<int16_t> rightout = decode(level, r, 0, right.size());
      std::vector<uint8_t> leftcodes((static_cast<size_t>(frames) + per - 1) / per, 0);
      for (int32_t k = 0; k < frames; ++k) {
        int c = level == 2 || level == 3 ? want[2 * k] : want[k];
        leftcodes[k / per] = static_cast<uint8_t>(leftcodes[k / per] | (c << (8 - bits * (k % per + 1))));
      }
      std::vector<int16_t> leftout = decode(level, leftcodes, 0, left.size());
      for (int32_t k = 0; k < frames; ++k) {
        EXPECT_EQ(out[2 * k], leftout[k]) << "level " << level << " frames " << frames << " left " << k;
        EXPECT_EQ(out[2 * k + 1], rightout[k]) << "level " << level << " frames " << frames << " right " << k;
      }
      // The bytes read are the bytes written; at levels 4 and 5 K may count
      // one more, which the encoder leaves as it found it (zero).
      int32_t written = (level == 2 || level == 3) ? (2 * frames + per - 1) / per : (rightbase + frames + per - 1) / per;
      EXPECT_EQ(read, written) << "level " << level << " frames " << frames;
      for (size_t b = static_cast<size_t>(written); b < s.size(); ++b) EXPECT_EQ(s[b], 0) << "level " << level;
    }
}

TEST(qx_sound_pack, stereo_overlap_vectors) {
  // Level 3, 3 frames: the second byte holds left 2 and right 2 on top.
  std::vector<uint8_t> c3 = encode(3, {1000, 1000, 2000, 2000, -500, -500}, 1);
  ASSERT_EQ(c3.size(), 2u);
  EXPECT_EQ(c3[1], 0xF0) << "codes 3 and 3 in bits 7-4, zeros below";
  // Level 4, 3 frames: K is 4, the third left sample comes from the first
  // right code, and the fourth byte is never written.
  std::vector<uint8_t> c4 = encode(4, {1000, -6000, 2000, -3000, -500, 9000}, 1);
  ASSERT_EQ(c4.size(), 4u);
  EXPECT_EQ(c4[0], 0xAA);
  EXPECT_EQ(c4[1] >> 4, 2) << "the first right code (-6000 from 0: index 96) over the third left code (3)";
  EXPECT_EQ(c4[3], 0);
  std::vector<int16_t> out = decode(4, c4, 1, 6);
  EXPECT_EQ(out[0], 723);
  EXPECT_EQ(out[2], 2185);
  EXPECT_EQ(out[4], 2185 - 4547) << "code 2 moves the left index from 136 to 104";
  EXPECT_EQ(out[1], -6199);
  // Level 5, a loud signal clamps the same way in both channels.
  std::vector<int16_t> loud;
  for (int k = 0; k < 40; ++k) loud.insert(loud.end(), 2, static_cast<int16_t>(k < 20 ? 32767 : -32768));
  std::vector<int16_t> d5 = decode(5, encode(5, loud, 1), 1, loud.size());
  for (size_t k = 0; k < loud.size(); k += 2) ASSERT_EQ(d5[k], d5[k + 1]) << "frame " << k / 2;
  EXPECT_EQ(d5[38], 32767) << "the reconstruction reached the top and stayed clamped";
}

TEST(qx_sound_pack, decoders_keep_damaged_streams_in_the_table) {
  // Codes that an encoder never emits in a row: the index runs off the
  // table's ends and stays at them, and the values saturate.
  std::vector<uint8_t> up(16, 0xFF), down(16, 0x00);
  std::vector<int16_t> u4 = decode(4, up, 0, 32), d4 = decode(4, down, 0, 32);
  EXPECT_EQ(u4[0], 32765) << "128 + 128 is clamped to 255";
  EXPECT_EQ(u4[31], 32767);
  EXPECT_EQ(d4[0], -32765) << "128 - 128 = 0";
  EXPECT_EQ(d4[1], -32768) << "0 - 128 is clamped to 0";
  std::vector<int16_t> u5 = decode(5, up, 1, 64);
  EXPECT_EQ(u5[0], 723);
  EXPECT_EQ(u5[1], 723);
  EXPECT_EQ(u5[62], 32767);
  EXPECT_EQ(u5[63], 32767);
  // ADPCM indexes are clamped by construction; a run of large codes only
  // saturates.
  std::vector<int16_t> a = decode(2, up, 0, 32);
  EXPECT_EQ(a[31], -32768);
}

TEST(qx_sound_pack, crunch_moves_between_levels) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 1001; ++i) samples.push_back(static_cast<int16_t>((i * 7919) % 20000 - 10000));
  for (int32_t stereo : {0, 1}) {
    std::vector<int16_t> in(samples.begin(), samples.end() - (stereo ? 1 : 0));
    for (int level = 1; level <= 5; ++level) {
      qx_tsound* s = sound(in, stereo);
      qx_sound_crunch(s, level);
      ASSERT_EQ(s->crunch, level);
      EXPECT_EQ(s->size, static_cast<int32_t>(in.size() * 2)) << "size keeps describing the samples";
      EXPECT_EQ(qx_sound_getnbsample(s), static_cast<int32_t>(in.size()) >> stereo);
      // Deterministic, counted byte included: the same sound packs the same.
      qx_tsound* t = sound(in, stereo);
      qx_sound_crunch(t, level);
      ASSERT_EQ(t->crunchsize, s->crunchsize);
      EXPECT_EQ(std::memcmp(t->buffer, s->buffer, static_cast<size_t>(s->crunchsize)), 0);
      qx_sound_free(t);
      // The stream is method 5 over the K codes, the last of them zero when
      // the encoder did not write it.
      int32_t k = qx_sound_getcodecount(level, s->size, stereo);
      std::vector<uint8_t> codes(static_cast<size_t>(k));
      const uint8_t* src = s->buffer;
      uint8_t* dst = codes.data();
      ASSERT_EQ(qx_crunch_unpack(&src, s->crunchsize, &dst, k, k, 5), 0);
      EXPECT_EQ(codes, encode(level, in, stereo)) << "level " << level;
      // Per-sample access unpacks to the decoded samples and stays there.
      int32_t l = 0, r = 0;
      qx_sound_getsample(s, 0, &l, &r);
      EXPECT_EQ(s->crunch, 0);
      EXPECT_EQ(s->crunchsize, s->size);
      std::vector<int16_t> want = decode(level, codes, stereo, in.size());
      EXPECT_EQ(std::memcmp(s->buffer, want.data(), want.size() * 2), 0) << "level " << level << " stereo " << stereo;
      qx_sound_free(s);
    }
  }
  // Clamped levels, the current level and null change nothing else.
  qx_tsound* s = sound(samples, 0);
  qx_sound_crunch(s, 9);
  EXPECT_EQ(s->crunch, 5);
  int32_t packed = s->crunchsize;
  qx_sound_crunch(s, 5);
  EXPECT_EQ(s->crunchsize, packed);
  qx_sound_crunch(s, -1);
  EXPECT_EQ(s->crunch, 0);
  qx_sound_crunch(nullptr, 3);
  qx_sound_free(s);
  // An empty sound packs and unpacks.
  qx_tsound* e = qx_sound_create("e", 8000, 1, 0);
  qx_sound_crunch(e, 4);
  EXPECT_EQ(e->crunch, 4);
  qx_sound_crunch(e, 0);
  EXPECT_EQ(e->size, 0);
  EXPECT_EQ(e->buffer, nullptr);
  qx_sound_free(e);
}

TEST(qx_sound_pack, damaged_packed_stream_unpacks_to_silence) {
  std::vector<int16_t> samples(600, 12000);
  qx_tsound* s = sound(samples, 0);
  qx_sound_crunch(s, 2);
  std::memset(s->buffer, 0xFF, static_cast<size_t>(s->crunchsize));
  int32_t l = -1, r = -1;
  qx_sound_getsample(s, 599, &l, &r);
  EXPECT_EQ(s->crunch, 0);
  EXPECT_EQ(s->size, 1200);
  EXPECT_EQ(l, 0);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(qx_rd16(s->buffer + 2 * i), 0);
  qx_sound_free(s);
}
