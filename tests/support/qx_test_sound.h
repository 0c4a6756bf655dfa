// Helpers of the sound tests: sounds made from samples, and the headless
// sound device open with its mix captured while a fixture lives.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "qx_driver.h"
#include "qx_lowdriver_headless.h"
#include "qx_lowdriver_sounddevice.h"
#include "qx_sound.h"

// A sound holding the samples (frames left then right when stereo).
inline qx_tsound* qx_test_makesound(int32_t freq, int32_t stereo, const std::vector<int16_t>& samples,
                                    const char* name = "test") {
  qx_tsound* s = qx_sound_create(name, freq, stereo, static_cast<int32_t>(samples.size()) >> stereo);
  if (s && !samples.empty()) std::memcpy(s->buffer, samples.data(), samples.size() * 2);
  return s;
}

// frames mono samples of a sine of the given frequency at the rate.
inline std::vector<int16_t> qx_test_sine(int32_t frames, double frequency, int32_t rate, double amplitude) {
  std::vector<int16_t> v(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i)
    v[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
  return v;
}

// While it lives: the sound module lends its records to the device, the
// headless device is open and every mixed frame is captured.
struct qx_test_sounddevice {
  qx_test_sounddevice() {
    qx_sound_install();
    EXPECT_EQ(qx_driver_soundinit(), 0);
    qx_lowdriver_headless_capturestart();
  }
  ~qx_test_sounddevice() {
    // The sound layer as a whole: what it cached for names played during
    // the test goes with it, on the heap it came from.
    qx_sound_reset();
    qx_sound_uninstall();
    qx_lowdriver_headless_capturestop();
  }
  // The captured frames from frame first on, one side (0 left, 1 right).
  static std::vector<int16_t> side(int32_t which, int32_t first = 0) {
    int32_t frames = 0;
    const int16_t* p = qx_lowdriver_headless_capturedata(&frames);
    std::vector<int16_t> v;
    for (int32_t i = first; i < frames; ++i) v.push_back(p[2 * i + which]);
    return v;
  }
  static qx_tsounddevicechannel channel(int32_t n) {
    qx_tsounddevicechannel c{};
    EXPECT_EQ(qx_sounddevice_getchannel(n, &c), 0);
    return c;
  }
};
