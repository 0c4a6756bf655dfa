// The software voice mixer: init refusals (rates of 0, below 0 and beyond
// 2^23 - 1 are refused now, since the mix divides by the rate and shifts it
// by 8), the mix of single voices (gains, pan, stepping, ends and loops),
// the attenuation that follows the peak, voice states and their clamps, the
// real-time estimate, and the operations from a script.
#include "qx_soundmixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_sys.h"
#include "qx_test_kes.h"

namespace {

// Drives the mixer along its normal path: init hands out the mix buffer, a voice is allocated,
// filled and played, and an update writes the mix into that same buffer for the test to compare.
// The helpers cover the repeated steps: voice() allocates and fills, ramp() makes samples whose
// value tells which one was picked, and get() collects a voice's state. The mixer is a single
// global instance that refuses a second init, so a reset has to separate the tests and the table
// rows. The last test takes the same path from a script.
class qx_soundmixer : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early; a mixer left installed would make the next
  // test's init answer null.
  void TearDown() override { qx_soundmixer_reset(); }
  // A voice holding the samples.
  static void voice(int32_t n, int32_t stereo, const std::vector<int16_t>& samples) {
    // The size is in bytes, two for each value. For a stereo voice the vector holds left and right
    // in turn, so its length already counts both sides.
    void* p = qx_soundmixer_allocvoice(n, stereo, static_cast<int32_t>(samples.size() * 2));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, samples.data(), samples.size() * 2);
  }
  // A step of 0 gives a constant signal. Values must stay within 16 bits: 400 steps of 40 end at
  // 15960.
  static std::vector<int16_t> ramp(int32_t n, int32_t from, int32_t by) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>(from + i * by);
    return v;
  }
  struct state {
    int32_t position, estimated, rate, volume, pan, flags;
  };
  static state get(int32_t n) {
    // The 77s show whether the call wrote each out value, since a voice that is not in use must
    // read as zeros.
    state s{77, 77, 77, 77, 77, 77};
    qx_soundmixer_getvoicestate(n, &s.position, &s.estimated, &s.rate, &s.volume, &s.pan, &s.flags);
    return s;
  }
};

}  // namespace

TEST_F(qx_soundmixer, init_refusals) {
  struct row {
    int32_t channels, buffersize, rate, memory;
    bool ok;
  };
  // The highest rate follows from the shift by 8: (2^23 - 1) x 256 = 2147483392 still fits a
  // signed 32-bit integer, while 2^23 x 256 = 2^31 does not. A voice memory of 0 is accepted.
  const row rows[] = {
      {2, 1000, 44100, 4096, false},   {2, 1026, 44100, 4096, false},    {3, 4096, 44100, 4096, false},
      {0, 4096, 44100, 4096, false},   {2, 4096, 0, 4096, false},        {2, 4096, -44100, 4096, false},
      {2, 4096, 1 << 23, 4096, false}, {2, 4096, (1 << 23) - 1, 4096, true}, {1, 1024, 22050, 0, true},
      {2, 4096, 1, 4096, true},
  };
  for (const row& r : rows) {
    void* buffer = qx_soundmixer_init(r.channels, r.buffersize, r.rate, r.memory);
    EXPECT_EQ(buffer != nullptr, r.ok) << r.channels << " " << r.buffersize << " " << r.rate;
    // Voice 0 is free in a fresh mixer, while -1 is the answer without one, so this call tells
    // whether init took effect.
    EXPECT_EQ(qx_soundmixer_findfreevoice(), r.ok ? 0 : -1) << "installed only when it answered a buffer";
    if (r.ok) {
      EXPECT_EQ(qx_soundmixer_init(2, 4096, 44100, 4096), nullptr) << "a second init";
      // In the row with memory 0, a second init that replaced the first would bring 4096 bytes and
      // let this allocation succeed.
      EXPECT_EQ(qx_soundmixer_allocvoice(0, 0, 4) != nullptr, r.memory > 0) << "the first init's memory";
    }
    // Needed after accepted rows, or the next init would be refused for being a second one rather
    // than for its own values.
    qx_soundmixer_reset();
  }
}

// The buffer of 1024 bytes holds 128 frames of two 32-bit values. At the mixer's own rate a mono
// voice therefore advances 128 samples, or 256 bytes, which is the position most rows expect.
TEST_F(qx_soundmixer, mixes_one_voice) {
  struct row {
    const char* what;
    int32_t stereo;
    std::vector<int16_t> samples;
    int32_t rate, volume, pan, flags;
    std::vector<int32_t> left, right;  // the first frames of the buffer (after the shift by 2)
    int32_t endframe;                  // frames after this one are 0 (-1: none)
    // Flag bits as the rows show them: 1 allocated, 2 playing, 4 looping, 8 the end of the samples
    // was reached. A voice that ran out reads 9 and is back at 0; a looping one that wrapped reads
    // 15.
    int32_t flagsafter, positionafter;
  };
  const std::vector<int16_t> flat(400, 1000);
  // Sample i is 40i, or 10i after the shift by 2, so the output names the sample used: twice the
  // rate gives 0, 20, 40 and half the rate repeats each value.
  const std::vector<int16_t> up = ramp(400, 0, 40);
  // In the "loops" row 128 frames run over 100 samples, leaving 28 samples or 56 bytes into the
  // second pass. The "stereo" row has two frames, so 128 frames end exactly at its start.
  const row rows[] = {
      {"unity", 0, flat, 22050, 255, 0, 0, {250, 250}, {250, 250}, -1, 3, 256},
      {"pan right", 0, flat, 22050, 255, 255, 0, {0, 0}, {249, 249}, -1, 3, 256},
      {"pan left", 0, flat, 22050, 255, -255, 0, {249, 249}, {0, 0}, -1, 3, 256},
      {"half volume", 0, flat, 22050, 128, 0, 0, {125}, {125}, -1, 3, 256},
      {"twice the rate", 0, up, 44100, 255, 0, 0, {0, 20, 40, 60}, {0, 20, 40, 60}, -1, 3, 512},
      {"half the rate", 0, up, 11025, 255, 0, 0, {0, 0, 10, 10, 20}, {0, 0, 10, 10, 20}, -1, 3, 128},
      {"ends inside", 0, ramp(100, 40, 0), 22050, 255, 0, 0, {10, 10}, {10, 10}, 99, 9, 0},
      {"loops", 0, ramp(100, 0, 40), 22050, 255, 0, 4, {0, 10}, {0, 10}, -1, 15, 56},
      {"stereo", 1, {400, -800, 1200, -1600}, 22050, 255, 0, 4, {100, 300, 100}, {-200, -400, -200}, -1, 15, 0},
  };
  for (const row& r : rows) {
    // The pointer stays good for every update until the reset; the mixer owns the memory.
    auto* buffer = static_cast<int32_t*>(qx_soundmixer_init(2, 1024, 22050, 8192));
    ASSERT_NE(buffer, nullptr);
    voice(0, r.stereo, r.samples);
    qx_soundmixer_playvoice(0, 0, r.rate, r.volume, r.pan, r.flags);
    qx_soundmixer_update();
    for (size_t i = 0; i < r.left.size(); ++i) {
      EXPECT_EQ(buffer[2 * i], r.left[i]) << r.what << " frame " << i;
      EXPECT_EQ(buffer[2 * i + 1], r.right[i]) << r.what << " frame " << i;
    }
    if (r.endframe >= 0) {
      // Frame 99 must still sound and frame 100 must not, which pins the end to the exact sample.
      EXPECT_NE(buffer[2 * r.endframe], 0) << r.what;
      for (int32_t i = r.endframe + 1; i < 128; ++i) ASSERT_EQ(buffer[2 * i], 0) << r.what << " frame " << i;
    }
    EXPECT_EQ(get(0).flags, r.flagsafter) << r.what;
    EXPECT_EQ(get(0).position, r.positionafter) << r.what;
    qx_soundmixer_reset();
  }
}

// One output channel, so buffer[1] is the second frame here and not the right side.
TEST_F(qx_soundmixer, attenuation_follows_the_peak) {
  auto* buffer = static_cast<int32_t*>(qx_soundmixer_init(1, 1024, 22050, 16384));
  ASSERT_NE(buffer, nullptr);
  qx_soundmixer_update();
  EXPECT_EQ(buffer[0], 0) << "nothing to mix";
  for (int32_t n = 0; n < 5; ++n) {
    voice(n, 0, std::vector<int16_t>(200, 800));
    // The loop flag matters: 1024 bytes are 256 mono frames, more than the 200 samples, so without
    // it each voice would end during the first update.
    qx_soundmixer_playvoice(n, 0, 22050, 255, 0, 4);
  }
  qx_soundmixer_update();
  // The sum 4000 comes out as 500, shifted by 3 where the single voices of the test above were
  // shifted by 2.
  EXPECT_EQ(buffer[0], 5 * 800 >> 3);
  for (int32_t n = 1; n < 5; ++n) qx_soundmixer_stopvoice(n);
  qx_soundmixer_update();
  // The shift does not fall back when voices stop: 800 gives 100, not the 200 that a shift by 2
  // would give.
  EXPECT_EQ(buffer[1], 800 >> 3) << "one voice left, still shifted by 3";
  // Extreme voice rates step far past the end and wrap, without reading
  // outside the samples.
  qx_soundmixer_changevoicestate(0, 0, 0, INT32_MAX, 255, 0, 4);
  qx_soundmixer_update();
  EXPECT_EQ(get(0).flags, 1 | 2 | 4 | 8);
  // 200 samples are 400 bytes, so a wrapped position must lie from 0 to 399 however far the step
  // went.
  EXPECT_GE(get(0).position, 0);
  EXPECT_LT(get(0).position, 400);
}

TEST_F(qx_soundmixer, voice_states) {
  // Before init every voice reads as zeros and nothing can be allocated.
  EXPECT_EQ(qx_soundmixer_allocvoice(0, 0, 100), nullptr);
  state none = get(0);
  // Or-ing the six values gives 0 only if each of them is 0.
  EXPECT_EQ(none.position | none.estimated | none.rate | none.volume | none.pan | none.flags, 0);
  ASSERT_NE(qx_soundmixer_init(2, 1024, 22050, 1024), nullptr);
  struct refusal {
    int32_t voice, stereo, size;
  };
  // In order: voices outside 0 to 15, a stereo value other than 0 or 1, two odd sizes that hold no
  // whole number of 16-bit samples, and more bytes than the 1024 given to init.
  for (refusal r : {refusal{16, 0, 100}, {-1, 0, 100}, {0, 2, 100}, {0, 0, 3}, {0, 0, 5}, {0, 0, 2000}})
    EXPECT_EQ(qx_soundmixer_allocvoice(r.voice, r.stereo, r.size), nullptr) << r.voice << " " << r.size;
  EXPECT_EQ(get(0).flags, 0) << "a refused allocation leaves the voice free";
  voice(0, 0, std::vector<int16_t>(100, 1));
  EXPECT_EQ(qx_soundmixer_allocvoice(0, 0, 100), nullptr) << "allocated already";
  EXPECT_EQ(qx_soundmixer_findfreevoice(), 1);
  EXPECT_EQ(get(0).flags, 1);

  qx_soundmixer_changevoicestate(0, 10, 10, 10, 10, 10, 4);
  EXPECT_EQ(get(0).rate, 0) << "not playing: no change";
  // Every argument is out of range. The voice has 200 bytes, so the position stops at 199, the
  // last one. Of the flags 4 | 8 | 2 only the loop bit is the caller's to set; the mixer adds 1
  // and 2 itself, giving 7.
  qx_soundmixer_playvoice(0, 5000, -3, 300, -400, 4 | 8 | 2);
  state s = get(0);
  EXPECT_EQ(s.position, 199);
  EXPECT_EQ(s.estimated, 199);
  EXPECT_EQ(s.rate, 0);
  EXPECT_EQ(s.volume, 255);
  EXPECT_EQ(s.pan, -255);
  EXPECT_EQ(s.flags, 7);
  qx_soundmixer_playvoice(0, 0, 100, 100, 100, 0);
  EXPECT_EQ(get(0).rate, 0) << "playing already: no change";
  // Position and estimate are set separately while the position is in range, and flags of 0 end
  // the looping, so 7 becomes 3.
  qx_soundmixer_changevoicestate(0, 40, 60, 11025, -2, 300, 0);
  s = get(0);
  EXPECT_EQ(s.position, 40);
  EXPECT_EQ(s.estimated, 60);
  EXPECT_EQ(s.rate, 11025);
  EXPECT_EQ(s.volume, 0);
  EXPECT_EQ(s.pan, 255);
  EXPECT_EQ(s.flags, 3);
  // A position that has to be clamped takes the estimate with it: 60 would be valid but reads back
  // as 0, and below as 199.
  qx_soundmixer_changevoicestate(0, -9, 60, 11025, 1, 1, 4);
  EXPECT_EQ(get(0).position, 0);
  EXPECT_EQ(get(0).estimated, 0);
  qx_soundmixer_changevoicestate(0, 900, 60, 11025, 1, 1, 4);
  EXPECT_EQ(get(0).position, 199);
  EXPECT_EQ(get(0).estimated, 199);

  // The estimate: 20 ms at 22050 Hz is 882 bytes of mono, modulo the size.
  qx_soundmixer_changevoicestate(0, 0, 0, 22050, 255, 0, 4);
  // The forced time makes the result exact: 882 bytes are four passes of 200 and 82 more.
  qx_sys_forcetimer(20);
  qx_soundmixer_updateestimation();
  EXPECT_EQ(get(0).estimated, 882 % 200);
  qx_sys_forcetimer(0);

  // Stopping rewinds and drops the playing and loop bits but keeps the allocation; only freeing
  // clears bit 1 and lets the voice be found again.
  qx_soundmixer_stopvoice(0);
  EXPECT_EQ(get(0).flags, 1);
  EXPECT_EQ(get(0).position, 0);
  qx_soundmixer_freevoice(0);
  EXPECT_EQ(get(0).flags, 0);
  EXPECT_EQ(qx_soundmixer_findfreevoice(), 0);
  // The memory of a freed voice serves the next one; 16 voices in 1024 bytes.
  for (int32_t n = 0; n < 16; ++n) EXPECT_NE(qx_soundmixer_allocvoice(n, 1, 64), nullptr) << n;
  // 16 x 64 bytes use up the memory and the voices alike. A full mixer gives the same -1 as one
  // that was never started.
  EXPECT_EQ(qx_soundmixer_findfreevoice(), -1);
}

class qx_soundmixer_bind : public qx_test_kesmachine {
 protected:
  // The script starts the mixer and never resets it.
  void TearDown() override { qx_soundmixer_reset(); }
};

TEST_F(qx_soundmixer_bind, operations_from_a_script) {
  qx_tkesclass* c = assemble("Mixer",
                             "dim p, int\n"
                             "dim e, int\n"
                             "dim r, int\n"
                             "dim v, int\n"
                             "dim n, int\n"
                             "dim f, int\n"
                             "callcfunction qx_soundmixer_init, 2, 1024, 22050, 4096\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_soundmixer_allocvoice, 3, 0, 100\n"
                             "mov $a5, $a0\n"
                             "callcfunction qx_soundmixer_playvoice, 3, 10, 11025, 200, -7, 4\n"
                             "callcfunction qx_soundmixer_getvoicestate, 3, p, e, r, v, n, f\n"
                             "callcfunction qx_soundmixer_findfreevoice\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_soundmixer_ginstall, 0\n"  // 15: reported
                             "mov $d7, $d0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_soundmixer_ginstall(c), 0);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_NE(qx_kes_getvariablevoid(14), 0u) << "the mix buffer";
  EXPECT_NE(qx_kes_getvariablevoid(17), 0u) << "the voice's samples";
  const char* names[6] = {"p", "e", "r", "v", "n", "f"};
  // The estimate starts at the position passed to play, 10. The flags are the loop bit 4 with
  // allocated and playing added, 7.
  const int32_t values[6] = {10, 10, 11025, 200, -7, 7};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, names[i])), values[i]) << names[i];
  EXPECT_EQ(qx_kes_getvariableint(18), 0);
  // The call with a null class answers 0 like a successful one; only the console report tells them
  // apart.
  EXPECT_EQ(qx_kes_getvariableint(21), 0);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Kes execution error detected:");
  EXPECT_EQ(lines[2], "  Error KES line:15");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_soundmixer\"");
  EXPECT_EQ(lines[4], "  Error C line:45");
}
