// Editing operations: conversion, inserting and deleting (with counts past
// 32 bits), tones, copying, appending, mixing, volume, normalising, the two
// filters on an impulse, and silence trimming.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qx_sound.h"

namespace {

qx_tsound* mono(const std::vector<int32_t>& values, int32_t freq = 22050) {
  qx_tsound* s = qx_sound_create("m", freq, 0, static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) qx_sound_setsample(s, static_cast<int32_t>(i), values[i], values[i]);
  return s;
}

// (left, right) pairs.
qx_tsound* stereo(const std::vector<int32_t>& pairs, int32_t freq = 22050) {
  qx_tsound* s = qx_sound_create("s", freq, 1, static_cast<int32_t>(pairs.size() / 2));
  for (size_t i = 0; i < pairs.size() / 2; ++i)
    qx_sound_setsample(s, static_cast<int32_t>(i), pairs[2 * i], pairs[2 * i + 1]);
  return s;
}

// (left, right) pairs of every frame.
std::vector<int32_t> pairs(qx_tsound* s) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < qx_sound_getnbsample(s); ++i) {
    int32_t l, r;
    qx_sound_getsample(s, i, &l, &r);
    v.push_back(l);
    v.push_back(r);
  }
  return v;
}

std::vector<int32_t> lefts(qx_tsound* s) {
  std::vector<int32_t> p = pairs(s), v;
  for (size_t i = 0; i < p.size(); i += 2) v.push_back(p[i]);
  return v;
}

std::vector<int32_t> ramp(int n) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back((i * 37) % 2000 - 1000);
  return v;
}

}  // namespace

TEST(qx_sound_edit, convert_rates_and_channels) {
  // Down by half: the source is smoothed twice (22050 >> 1 is not below
  // 11025), then every second sample is taken.
  qx_tsound* s = mono(ramp(1000), 22050);
  qx_tsound* ref = qx_sound_copy(s);
  qx_sound_smooth(ref);
  qx_sound_smooth(ref);
  qx_sound_convert(s, 11025, 0);
  ASSERT_EQ(qx_sound_getnbsample(s), 500);
  EXPECT_EQ(qx_sound_getfreq(s), 11025);
  std::vector<int32_t> got = lefts(s), smooth = lefts(ref);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(got[i], smooth[2 * i]) << i;
  qx_sound_free(ref);
  qx_sound_free(s);
  // Up by two: each sample twice, nothing smoothed.
  s = mono(ramp(1000), 11025);
  qx_sound_convert(s, 22050, 0);
  ASSERT_EQ(qx_sound_getnbsample(s), 2000);
  got = lefts(s);
  std::vector<int32_t> src = ramp(1000);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(got[i], src[i / 2]) << i;
  qx_sound_free(s);
  // Stereo to mono at the same rate stores (left + right) >> 1; to the same
  // rate and layout nothing changes; packed sounds are unpacked.
  s = stereo({100, 301, -7, 0, 32767, 32767}, 8000);
  qx_sound_crunch(s, 2);
  qx_sound_convert(s, 8000, 1);
  EXPECT_EQ(qx_sound_getcrunch(s), 0);
  uint8_t* before = s->buffer;
  qx_sound_convert(s, 8000, 1);
  EXPECT_EQ(s->buffer, before);
  qx_sound_free(s);
  s = stereo({100, 301, -7, 0, 32767, 32767}, 8000);
  qx_sound_convert(s, 8000, 0);
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{200, -4, 32767}));
  EXPECT_EQ(qx_sound_getsize(s), 6);
  EXPECT_EQ(qx_sound_getcrunchsize(s), 6);
  EXPECT_STREQ(qx_sound_getname(s), "s");
  // Mono to stereo duplicates; a rate of 0 becomes 1.
  qx_sound_convert(s, 0, 5);
  EXPECT_EQ(qx_sound_getfreq(s), 1);
  EXPECT_EQ(qx_sound_getstereo(s), 1);
  EXPECT_EQ(qx_sound_getnbsample(s), 0) << "3 samples at 8000 Hz are none at 1 Hz";
  qx_sound_free(s);
  // A rate whose sample count would not fit leaves the sound as it was.
  s = mono(ramp(1000), 1);
  qx_sound_convert(s, 2000000000, 0);
  EXPECT_EQ(qx_sound_getnbsample(s), 1000);
  EXPECT_EQ(qx_sound_getfreq(s), 1);
  qx_sound_free(s);
}

TEST(qx_sound_edit, insert_delete_and_append) {
  qx_tsound* s = mono({1, 2, 3, 4, 5});
  qx_sound_insertsample(s, 2, 5);  // at n: appended silence
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 0}));
  EXPECT_EQ(qx_sound_getcrunchsize(s), 14);
  qx_sound_insertsample(s, 1, 8);  // n + 1: nothing
  qx_sound_insertsample(s, 0, 1);
  qx_sound_insertsample(s, 3, -1);
  EXPECT_EQ(qx_sound_getnbsample(s), 7);
  qx_sound_insertsample(s, 1, 0);
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0, 0}));
  qx_sound_deletesample(s, 5, 5);  // past the end: nothing
  qx_sound_deletesample(s, INT32_MAX, 5);  // position + count past 32 bits: nothing
  EXPECT_EQ(qx_sound_getnbsample(s), 8);
  qx_sound_deletesample(s, 3, 1);
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{0, 4, 5, 0, 0}));
  qx_sound_deletesample(s, 5, 0);
  EXPECT_EQ(qx_sound_getsize(s), 0);
  EXPECT_EQ(s->buffer, nullptr);
  qx_sound_free(s);

  // Counts whose byte count does not fit 32 bits are refused, among them
  // 0x40000001 stereo frames, which is 4 bytes in 32-bit arithmetic.
  s = stereo({7, 8});
  qx_sound_insertsample(s, 0x40000001, 0);
  qx_sound_insertsample(s, INT32_MAX, 1);
  EXPECT_EQ(qx_sound_getsize(s), 4);
  EXPECT_EQ(pairs(s), (std::vector<int32_t>{7, 8}));
  qx_sound_free(s);

  // A stereo source at frame 3 of a stereo sound: byte offset 12, bytes as
  // they are; appended to itself it doubles.
  qx_tsound* a = stereo({1, -1, 2, -2, 3, -3, 4, -4});
  qx_tsound* b = stereo({50, 60, 70, 80});
  qx_sound_crunch(b, 1);
  qx_sound_appendsound(a, b, 3);
  EXPECT_EQ(pairs(a), (std::vector<int32_t>{1, -1, 2, -2, 3, -3, pairs(b)[0], pairs(b)[1], pairs(b)[2], pairs(b)[3], 4, -4}));
  qx_tsound* c = stereo({9, 10});
  qx_sound_appendsound(c, c, 1);
  EXPECT_EQ(pairs(c), (std::vector<int32_t>{9, 10, 9, 10}));
  qx_sound_appendsound(c, b, 3);  // past the end: nothing
  qx_sound_appendsound(c, b, -1);
  EXPECT_EQ(qx_sound_getnbsample(c), 2);
  // No conversion: a mono source's bytes become half as many stereo frames.
  qx_tsound* m = mono({300, 400});
  qx_sound_appendsound(c, m, 0);
  EXPECT_EQ(pairs(c), (std::vector<int32_t>{300, 400, 9, 10, 9, 10}));
  qx_sound_free(a);
  qx_sound_free(b);
  qx_sound_free(c);
  qx_sound_free(m);
}

TEST(qx_sound_edit, tones_copy_mix_and_volume) {
  // 2000 Hz at 8000 Hz is a quarter turn per sample; phase 0 at the end.
  qx_tsound* s = mono(std::vector<int32_t>(8, 10), 8000);
  qx_sound_generatesinus(s, 2000, 1000);
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{-990, 10, 1010, 10, -990, 10, 1010, 10}));
  qx_sound_free(s);
  s = mono(std::vector<int32_t>(8, 10), 8000);
  qx_sound_generatesquare(s, 2000, 1000);
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{1010, -990, -990, -990, 1010, -990, -990, -990}));
  qx_sound_free(s);
  // A tone of 0 Hz stays at angle 0, whose sine is 0: the square subtracts.
  s = mono({0, 5, 32767});
  qx_sound_generatesquare(s, 0, 1000);
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{-1000, -995, 31767}));
  qx_sound_free(s);

  // Copy from position on, cut at the end, channels by the per-sample access.
  qx_tsound* t = stereo({0, 0, 0, 0, 0, 0});
  qx_tsound* m = mono({11, 22, 33});
  qx_sound_copysound(t, 1, m);
  EXPECT_EQ(pairs(t), (std::vector<int32_t>{0, 0, 11, 11, 22, 22}));
  qx_sound_copysound(t, -2, m);
  EXPECT_EQ(pairs(t), (std::vector<int32_t>{33, 33, 11, 11, 22, 22}));
  qx_sound_copysound(t, 0, nullptr);
  // Mixing adds per channel, a short source adds nothing past its end.
  qx_tsound* src = stereo({1, 2});
  qx_sound_mixsound(t, src);
  EXPECT_EQ(pairs(t), (std::vector<int32_t>{34, 35, 11, 11, 22, 22}));
  qx_tsound* loud = stereo({32760, -32760, 32000, -32000, 32000, -32000, 32000, -32000});
  qx_sound_mixsound(t, loud);
  EXPECT_EQ(pairs(t), (std::vector<int32_t>{32767, -32725, 32011, -31989, 32022, -31978}));
  // Volume truncates toward zero and clamps.
  qx_tsound* v = mono({-3, 3, 20000});
  qx_sound_changevolume(v, 0.5f);
  EXPECT_EQ(lefts(v), (std::vector<int32_t>{-1, 1, 10000}));
  qx_sound_changevolume(v, 4.0f);
  EXPECT_EQ(lefts(v), (std::vector<int32_t>{-4, 4, 32767}));
  for (qx_tsound* x : {t, m, src, loud, v}) qx_sound_free(x);
}

TEST(qx_sound_edit, normalize) {
  struct row {
    std::vector<int32_t> in;
    int32_t level;
    std::vector<int32_t> out;
  };
  const row rows[] = {
      {{8192, -4096, 3}, 16384, {16384, -8192, 6}},
      {{-32768, 16384, 1}, 16384, {-16384, 8192, 0}},
      {{1000, -500}, 70000, {32767, -32767}},  // level clamped to 65535, values saturate
      {{1000, -500}, -5, {0, 0}},
      {{0, 0, 0}, 20000, {0, 0, 0}},  // silence stays as it is
  };
  for (const row& r : rows) {
    qx_tsound* s = mono(r.in);
    qx_sound_normalize(s, r.level);
    EXPECT_EQ(lefts(s), r.out) << "level " << r.level;
    qx_sound_free(s);
  }
}

TEST(qx_sound_edit, filters_on_an_impulse) {
  // Each pass reads the values it already filtered before the one it
  // computes, so the response leans to later samples.
  struct row {
    void (*filter)(qx_tsound*);
    std::vector<int32_t> out;
  };
  const row rows[] = {
      {qx_sound_smooth, {0, 0, 0, 0, 0, 0, 0, 0, 100, 318, 865, 182, 88, 27, 10, 3, 1, 0, 0, 0}},
      {qx_sound_smoothmore, {0, 0, 0, 0, 0, 0, 100, 112, 226, 248, 472, 111, 102, 71, 58, 29, 21, 14, 9, 6}},
  };
  for (const row& r : rows) {
    std::vector<int32_t> impulse(20, 0);
    impulse[10] = 1600;
    qx_tsound* s = mono(impulse);
    r.filter(s);
    EXPECT_EQ(lefts(s), r.out);
    // Stereo channels are filtered apart: the right one as a mono sound of
    // its own values would be.
    std::vector<int32_t> both, negative;
    for (int32_t v : impulse) both.insert(both.end(), {v, -v}), negative.push_back(-v);
    qx_tsound* t = stereo(both);
    qx_tsound* n = mono(negative);
    r.filter(t);
    r.filter(n);
    std::vector<int32_t> p = pairs(t), right = lefts(n);
    for (size_t i = 0; i < 20; ++i) {
      EXPECT_EQ(p[2 * i], r.out[i]) << i;
      EXPECT_EQ(p[2 * i + 1], right[i]) << i;
    }
    qx_sound_free(n);
    qx_sound_free(s);
    qx_sound_free(t);
  }
}

TEST(qx_sound_edit, remove_silence_and_clear) {
  qx_tsound* s = mono({0, 5000, 0, 3000, 0});
  qx_sound_removesilence(s);
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{5000, 0, 3000}));
  qx_sound_free(s);
  s = stereo({2048, -2048, 0, 2049, 100, 100});  // the second frame is loud on the right
  qx_sound_removesilence(s);
  EXPECT_EQ(pairs(s), (std::vector<int32_t>{0, 2049}));
  qx_sound_free(s);
  s = mono({0, 2048, -2048});
  qx_sound_removesilence(s);
  EXPECT_EQ(qx_sound_getnbsample(s), 0);
  EXPECT_EQ(s->buffer, nullptr);
  qx_sound_free(s);
  s = mono({5, -6, 7});
  qx_sound_crunch(s, 3);
  qx_sound_clear(s);
  EXPECT_EQ(qx_sound_getcrunch(s), 0);
  EXPECT_EQ(lefts(s), (std::vector<int32_t>{0, 0, 0}));
  qx_sound_free(s);
  // Every operation takes a null sound.
  qx_sound_convert(nullptr, 1, 1);
  qx_sound_insertsample(nullptr, 1, 0);
  qx_sound_deletesample(nullptr, 1, 0);
  qx_sound_clear(nullptr);
  qx_sound_generatesinus(nullptr, 1, 1);
  qx_sound_appendsound(nullptr, nullptr, 0);
  qx_sound_changevolume(nullptr, 1.0f);
  qx_sound_normalize(nullptr, 1);
  qx_sound_smooth(nullptr);
  qx_sound_removesilence(nullptr);
}
