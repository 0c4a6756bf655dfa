// The software sound device through the driver, on the headless back end:
// the volume, pitch and pan laws as the device holds them and as they sound
// in the captured mix, the takeover of channels, play cursors moved by the
// virtual clock, resampling, the stream's double buffer, and the capture
// saved as a WAV read back by Python.
#include "qx_lowdriver_sounddevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_lowdriver_headless.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_sound.h"

namespace {

using device = qx_test_sounddevice;

// Zero crossings (sign changes) of a run of samples.
int32_t crossings(const std::vector<int16_t>& v) {
  int32_t n = 0;
  for (size_t i = 1; i < v.size(); ++i) n += (v[i - 1] < 0) != (v[i] < 0);
  return n;
}

}  // namespace

TEST(qx_lowdriver_sounddevice, values_follow_the_laws) {
  struct row {
    int32_t base, volume, pitch, pan;
    int32_t attenuation, frequency, devicepan;
  };
  const row rows[] = {
      {22050, 300, 256, 0, 0, 22050, 0},          {22050, 255, 256, 0, 0, 22050, 0},
      {22050, 254, 256, 0, -3, 22050, 0},         {22050, 128, 256, 0, -598, 22050, 0},
      {22050, 64, 256, 0, -1200, 22050, 0},       {22050, 1, 256, 0, -4813, 22050, 0},
      {22050, 0, 256, 0, -10000, 22050, 0},       {22050, -7, 256, 0, -10000, 22050, 0},
      {2000, 255, 10000, 0, 0, 64000, 0},         {8000, 255, 8192, 0, 0, 100000, 0},
      {22050, 255, 1, 0, 0, 100, 0},              {22050, 255, 256, -400, 0, 22050, -2550},
      {22050, 255, 256, 255, 0, 22050, 2550},     {22050, 200, 256, 100, -211, 22050, 1000},
  };
  for (const row& r : rows) {
    device d;
    qx_tsound* s = qx_test_makesound(r.base, 0, std::vector<int16_t>(4000, 16384));
    int32_t ch = qx_driver_soundplay(s, r.volume, r.pitch, r.pan, 4);
    qx_sound_free(s);
    ASSERT_EQ(ch, 0);
    qx_tsounddevicechannel c = device::channel(ch);
    EXPECT_EQ(c.flags, 5u);
    EXPECT_EQ(c.basefrequency, r.base);
    EXPECT_EQ(c.attenuation, r.attenuation) << "volume " << r.volume;
    EXPECT_EQ(c.frequency, r.frequency) << "pitch " << r.pitch;
    EXPECT_EQ(c.pan, r.devicepan) << "pan " << r.pan;
    // What is heard: the constant sample scaled by the decibels, the side
    // away from the pan by the pan's share.
    qx_lowdriver_headless_advance(10);
    double gain = 16384 * std::pow(10.0, r.attenuation / 2000.0);
    double left = gain * (r.devicepan > 0 ? (2550 - r.devicepan) / 2550.0 : 1.0);
    double right = gain * (r.devicepan < 0 ? (2550 + r.devicepan) / 2550.0 : 1.0);
    EXPECT_NEAR(device::side(0)[300], left, 1.5) << "volume " << r.volume << " pan " << r.pan;
    EXPECT_NEAR(device::side(1)[300], right, 1.5) << "volume " << r.volume << " pan " << r.pan;
  }
}

TEST(qx_lowdriver_sounddevice, takeover_of_channels) {
  device d;
  std::vector<qx_tsound*> sounds;
  for (int32_t i = 0; i < 18; ++i) sounds.push_back(qx_test_makesound(22050, 0, std::vector<int16_t>(100 + i, 1)));
  // Sixteen one-shots fill the channels in order and give no number.
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(qx_driver_soundplay(sounds[i], 255, 256, 0, 0), -1);
    EXPECT_EQ(device::channel(i).size, 2 * (100 + i));
    EXPECT_EQ(qx_driver_soundgetstate(i), 0) << "plays although no number was given";
  }
  // The seventeenth takes over channel 0; a kept sound the next one-shot.
  EXPECT_EQ(qx_driver_soundplay(sounds[16], 255, 256, 0, 0), -1);
  EXPECT_EQ(device::channel(0).size, 2 * 116);
  EXPECT_EQ(qx_driver_soundplay(sounds[17], 255, 256, 0, 2), 0);
  EXPECT_EQ(device::channel(0).size, 2 * 117);
  EXPECT_EQ(qx_driver_soundplay(sounds[17], 255, 256, 0, 8), -1);
  EXPECT_EQ(device::channel(1).flags, 9u) << "channel 1 taken over, never to be taken again";
  // Channels that all carry 2, 4 or 8 are never taken: nothing changes.
  for (int32_t i = 2; i < 16; ++i) EXPECT_EQ(qx_driver_soundplay(sounds[i], 255, 256, 0, 4 << (i % 2)), i % 2 ? -1 : i);
  EXPECT_EQ(qx_driver_soundplay(sounds[0], 255, 256, 0, 2), -1);
  for (int32_t i = 0; i < 16; ++i) EXPECT_NE(device::channel(i).size, 200) << i;
  // Refusals: no sound, an empty one, a bad channel.
  EXPECT_EQ(qx_driver_soundplay(nullptr, 255, 256, 0, 2), -1);
  qx_tsound* empty = qx_sound_create("empty", 22050, 0, 0);
  qx_driver_soundstop(0);
  EXPECT_EQ(qx_driver_soundplay(empty, 255, 256, 0, 2), -1);
  qx_sound_free(empty);
  EXPECT_EQ(qx_driver_soundgetstate(16), -1);
  EXPECT_EQ(qx_driver_soundgetpos(-1), 0);
  qx_driver_soundstop(16);
  qx_driver_soundupdate(-1, 0, 0, 0);
  for (qx_tsound* s : sounds) qx_sound_free(s);
}

TEST(qx_lowdriver_sounddevice, cursors_follow_the_clock) {
  device d;
  // 100 ms of 22050 Hz mono: 2205 frames, 4410 bytes; stereo 8820 bytes.
  qx_tsound* mono = qx_test_makesound(22050, 0, std::vector<int16_t>(2205, 1000));
  qx_tsound* stereo = qx_test_makesound(22050, 1, std::vector<int16_t>(4410, 1000));
  // A packed sound is read unpacked (and left so), never as its code bytes.
  qx_tsound* packed = qx_test_makesound(22050, 0, std::vector<int16_t>(2205, 1000));
  qx_sound_crunch(packed, 2);
  EXPECT_EQ(qx_driver_soundplay(packed, 255, 256, 0, 2), 0);
  EXPECT_EQ(qx_sound_getcrunch(packed), 0);
  EXPECT_EQ(device::channel(0).size, 4410);
  qx_driver_soundstop(0);
  qx_sound_free(packed);
  int32_t kept = qx_driver_soundplay(mono, 255, 256, 0, 2);
  int32_t looping = qx_driver_soundplay(stereo, 255, 256, 0, 4);
  EXPECT_EQ(qx_driver_soundplay(mono, 255, 256, 0, 0), -1);  // a one-shot on channel 2
  ASSERT_EQ(kept, 0);
  ASSERT_EQ(looping, 1);
  EXPECT_EQ(qx_driver_soundgetpos(kept), 0) << "nothing moves before the clock";
  qx_lowdriver_headless_advance(50);
  EXPECT_NEAR(qx_driver_soundgetpos(kept), 2205, 4);
  EXPECT_NEAR(qx_driver_soundgetpos(looping), 4410, 8);
  EXPECT_EQ(qx_driver_soundgetstate(kept), 0);
  qx_lowdriver_headless_advance(60);
  // The kept channel ended: state -1, cursor back at 0, still held after
  // the housekeeping; the one-shot is freed by it; the loop wrapped.
  EXPECT_EQ(qx_driver_soundgetstate(kept), -1);
  EXPECT_EQ(qx_driver_soundgetpos(kept), 0);
  EXPECT_EQ(qx_driver_soundgetstate(2), -1);
  EXPECT_NEAR(qx_driver_soundgetpos(looping), 4 * 220, 8);
  qx_driver_soundmixer();
  EXPECT_EQ(device::channel(kept).flags, 3u);
  EXPECT_EQ(device::channel(2).flags, 0u);
  EXPECT_EQ(qx_driver_soundgetstate(looping), 0);
  // A channel updated after its end changes nothing; a stop frees it.
  qx_driver_soundupdate(kept, 10, 512, 100);
  EXPECT_EQ(device::channel(kept).attenuation, 0);
  qx_driver_soundstop(kept);
  EXPECT_EQ(device::channel(kept).flags, 0u);
  // The one-shot ended after 2205 frames of sound at twice the output's
  // frame length: 4410 output frames of its sample, then silence.
  std::vector<int16_t> left = device::side(0);
  ASSERT_GE(left.size(), 4420u);
  EXPECT_EQ(left[4405], 3000) << "three sounds";
  EXPECT_EQ(left[4415], 1000) << "the loop alone";
  qx_sound_free(mono);
  qx_sound_free(stereo);
}

TEST(qx_lowdriver_sounddevice, pitch_resamples) {
  // One second of a 441 Hz sine at 22050 Hz, played at 44100 Hz: the
  // interpolated mix follows the sine at the output rate; pitch 512 plays
  // it an octave up.
  const std::vector<int16_t> sine = qx_test_sine(22050, 441, 22050, 10000);
  for (int32_t pitch : {256, 512}) {
    device d;
    qx_tsound* s = qx_test_makesound(22050, 0, sine);
    ASSERT_EQ(qx_driver_soundplay(s, 255, pitch, 0, 4), 0);
    qx_sound_free(s);
    qx_lowdriver_headless_advance(1000);
    std::vector<int16_t> left = device::side(0);
    ASSERT_EQ(left.size(), 44100u);
    EXPECT_NEAR(crossings(left), 882 * pitch / 256, 2);
    double worst = 0;
    for (size_t i = 0; i < left.size(); ++i)
      worst = std::max(worst, std::fabs(left[i] - 10000 * std::sin(2 * M_PI * 441.0 * pitch / 256 * i / 44100)));
    EXPECT_LT(worst, 60) << "pitch " << pitch;
    EXPECT_EQ(device::side(1), left);
  }
}

TEST(qx_lowdriver_sounddevice, double_buffer_halves) {
  device d;
  const int32_t half = 16384;  // 4096 stereo frames, 92.9 ms at 44100 Hz
  auto filled = [](int16_t v) { return std::vector<int16_t>(half / 2, v); };
  EXPECT_EQ(qx_driver_soundwritedoublebuffer(filled(1).data(), 255, 0), -1) << "no stream";
  ASSERT_EQ(qx_driver_soundinitdoublebuffer(filled(100).data(), 44100, 1, half, 255, 0), 0);
  EXPECT_EQ(qx_driver_soundinitdoublebuffer(filled(100).data(), 44100, 1, half, 255, 0), -1) << "one stream";
  qx_tsounddevicechannel c = device::channel(0);
  EXPECT_EQ(c.flags, 13u);
  EXPECT_EQ(c.size, 2 * half);
  // The cursor is in the first half: the second is due, once.
  EXPECT_EQ(qx_driver_soundwritedoublebuffer(filled(200).data(), 255, 0), 1);
  EXPECT_EQ(qx_driver_soundwritedoublebuffer(filled(300).data(), 255, 0), 0);
  qx_lowdriver_headless_advance(90);
  EXPECT_EQ(qx_driver_soundwritedoublebuffer(filled(300).data(), 255, 0), 0) << "still in the first half";
  qx_lowdriver_headless_advance(5);
  EXPECT_GE(qx_driver_soundgetpos(0), half);
  EXPECT_EQ(qx_driver_soundwritedoublebuffer(filled(300).data(), 128, -255), 1) << "the first half, due now";
  EXPECT_EQ(qx_driver_soundwritedoublebuffer(filled(400).data(), 255, 0), 0);
  EXPECT_EQ(device::channel(0).attenuation, -598) << "the refill sets volume and pan";
  EXPECT_EQ(device::channel(0).pan, -2550);
  qx_lowdriver_headless_advance(100);
  // Heard: 4096 frames of each half in turn, the rewritten first half at
  // the new volume on the left only.
  std::vector<int16_t> left = device::side(0), right = device::side(1);
  EXPECT_EQ(left[0], 100);
  EXPECT_EQ(left[4095], 100);
  const double gain = std::pow(10.0, -598 / 2000.0);
  EXPECT_EQ(left[4096], 200);
  EXPECT_EQ(left[4188], 200) << "until the refill at 95 ms";
  EXPECT_NEAR(left[8191], 200 * gain, 1);
  EXPECT_EQ(right[8191], 0);
  EXPECT_NEAR(left[8192], 300 * gain, 1);
  // Stopping the stream frees its channel; a new stream may start.
  qx_driver_soundresetdoublebuffer();
  EXPECT_EQ(device::channel(0).flags, 0u);
  EXPECT_EQ(qx_driver_soundwritedoublebuffer(filled(1).data(), 255, 0), -1);
  EXPECT_EQ(qx_driver_soundinitdoublebuffer(filled(1).data(), 22050, 0, 3, 255, 0), 0) << "rounded to 1 frame";
  EXPECT_EQ(device::channel(0).size, 4);
  qx_driver_soundresetdoublebuffer();
  EXPECT_EQ(qx_driver_soundinitdoublebuffer(filled(1).data(), 22050, 1, 3, 255, 0), -1) << "under one frame";
}

// A second open keeps the device as it is (it used to mark it closed while
// it stayed open, silencing the program for good); reset closes it.
TEST(qx_lowdriver_sounddevice, second_open_changes_nothing) {
  device d;
  qx_tsound* s = qx_test_makesound(44100, 0, std::vector<int16_t>(441, 5000));
  ASSERT_EQ(qx_driver_soundplay(s, 255, 256, 0, 4), 0);
  EXPECT_EQ(qx_driver_soundinit(), -1);
  EXPECT_EQ(qx_driver_issoundenabled(), 1);
  EXPECT_EQ(qx_driver_soundgetstate(0), 0);
  qx_lowdriver_headless_advance(10);
  EXPECT_EQ(device::side(0).back(), 5000);
  qx_driver_soundreset();
  EXPECT_EQ(qx_driver_issoundenabled(), 0);
  EXPECT_EQ(qx_driver_soundgetstate(0), -1);
  EXPECT_EQ(qx_driver_soundplay(s, 255, 256, 0, 4), -1);
  qx_lowdriver_headless_advance(10);
  EXPECT_EQ(device::side(0).back(), 0) << "a closed device is silent";
  qx_sound_free(s);
}

TEST(qx_lowdriver_sounddevice, capture_saved_as_wav) {
  qx_test_folder folder;
  device d;
  int64_t before = qx_lowdriver_headless_getclock();
  qx_tsound* s = qx_test_makesound(44100, 1, {1000, -2000, 3000, -4000});
  ASSERT_EQ(qx_driver_soundplay(s, 255, 256, 0, 4), 0);
  qx_sound_free(s);
  qx_lowdriver_headless_advance(3);
  qx_lowdriver_headless_advance(0);
  qx_lowdriver_headless_advance(-5);
  EXPECT_EQ(qx_lowdriver_headless_getclock(), before + 3);
  int32_t frames = 0;
  qx_lowdriver_headless_capturedata(&frames);
  EXPECT_NEAR(frames, 132, 1) << "3 ms at 44100 Hz";
  ASSERT_EQ(qx_lowdriver_headless_capturesave((folder.folder + "mix.wav").c_str()), 0);
  bool ok = false;
  std::string out = qx_test_python(
      "import sys, wave, struct\n"
      "w = wave.open(sys.stdin.readline().strip())\n"
      "data = w.readframes(w.getnframes())\n"
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(), *struct.unpack('<6h', data[:12]))\n",
      folder.folder + "mix.wav\n", &ok);
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(out, "2 2 44100 " + std::to_string(frames) + " 1000 -2000 3000 -4000 1000 -2000\n");
  EXPECT_EQ(qx_lowdriver_headless_capturesave("/nonexistent-folder/mix.wav"), -1);
  // The file is written whole beside its place and put there: a save over
  // it replaces it, one onto a folder fails, and neither leaves anything
  // else in the folder.
  qx_lowdriver_headless_capturestop();
  qx_lowdriver_headless_capturestart();
  ASSERT_EQ(qx_lowdriver_headless_capturesave((folder.folder + "mix.wav").c_str()), 0);
  EXPECT_EQ(qx_test_readfile(folder.folder + "mix.wav").size(), 44u) << "the header alone: nothing captured since";
  ASSERT_TRUE(std::filesystem::create_directory(folder.folder + "dir.wav"));
  EXPECT_EQ(qx_lowdriver_headless_capturesave((folder.folder + "dir.wav").c_str()), -1);
  EXPECT_EQ(qx_test_listfolder(folder.folder), (std::vector<std::string>{"dir.wav", "mix.wav"}));
}
