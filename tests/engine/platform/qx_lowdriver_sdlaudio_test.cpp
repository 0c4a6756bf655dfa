// The sdl back end's sound: the mix pulled by SDL's audio thread, written to
// a file by SDL's disk audio driver, and measured by sox: the volume law
// (128 against 255), a pan that silences one side, and a pitch that doubles
// the frequency heard. Real time: each case listens for about a second.
#include <gtest/gtest.h>

#if QX_HAVE_SDL

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "qx_driver.h"
#include "qx_lowdriver.h"
#include "qx_sound.h"
#include "qx_test_files.h"
#include "qx_test_sound.h"

namespace {

struct measure {
  double rms = -1;       // of one side, full scale 1
  double frequency = -1; // sox's rough frequency, Hz
};

// The first frame of the raw 16-bit stereo file that is not silent (SDL's
// thread may pull silence before the sound starts), or -1; the file's
// frames in *frames.
int64_t onset(const std::string& path, int64_t* frames) {
  std::vector<uint8_t> bytes = qx_test_readfile(path);
  *frames = static_cast<int64_t>(bytes.size() / 4);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i] || bytes[i + 1]) return static_cast<int64_t>(i / 4);
  return -1;
}

// sox's statistics of one side of the raw 16-bit stereo file, for 0.5 s
// from 0.05 s after the sound started.
measure soxstat(const std::string& path, int32_t side) {
  int64_t frames = 0;
  const double start = static_cast<double>(onset(path, &frames)) / 44100 + 0.05;
  std::string command = "sox -t raw -r 44100 -e signed -b 16 -c 2 '" + path + "' -n trim " +
                        std::to_string(start) + " 0.5 remix " + std::to_string(side + 1) + " stat 2>&1";
  measure m;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return m;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    std::string s = line;
    auto value = [&](const char* key, double* out) {
      if (s.rfind(key, 0) == 0) *out = std::atof(s.substr(s.find(':') + 1).c_str());
    };
    value("RMS     amplitude", &m.rms);
    value("Rough   frequency", &m.frequency);
  }
  pclose(p);
  return m;
}

// Plays one second of a 441 Hz sine (looping) through the sdl sound slots
// with SDL writing the mix to path, until 0.7 s of sound are written.
void record(const std::string& path, int32_t volume, int32_t pitch, int32_t pan) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  qx_tlowdriver sdl = *qx_lowdriver_headless();
  qx_lowdriver_sdlaudio_fill(&sdl);
  qx_driver_getbackendname();  // the front lends its services to the back ends
  qx_sound_install();
  ASSERT_EQ(sdl.soundinit(), 0);
  EXPECT_EQ(sdl.soundinit(), -1) << "open already";
  qx_tsound* s = qx_test_makesound(22050, 0, qx_test_sine(22050, 441, 22050, 10000));
  EXPECT_EQ(sdl.soundplay(s, volume, pitch, pan, 4), 0);
  qx_sound_free(s);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto enough = [&] {
    int64_t frames = 0, first = onset(path, &frames);
    return first >= 0 && frames - first >= 44100 * 7 / 10;
  };
  while (std::chrono::steady_clock::now() < deadline && !enough()) {
    EXPECT_EQ(sdl.soundgetstate(0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(sdl.soundgetpos(0), 0) << "the cursor moved with the callback";
  sdl.soundreset();
  EXPECT_EQ(sdl.issoundenabled(), 0);
  ASSERT_TRUE(enough()) << "SDL wrote too little in time";
}

}  // namespace

// No device to open (ALSA asked for a card that is not there): silence,
// told in one line however often the program asks, with none of the sound
// library's own error lines; a device that opens again brings the line back
// for the next failure.
TEST(qx_lowdriver_sdlaudio, no_device_is_one_line_of_silence) {
  qx_test_folder folder;
  qx_tlowdriver sdl = *qx_lowdriver_headless();
  qx_lowdriver_sdlaudio_fill(&sdl);
  qx_driver_getbackendname();  // the front lends its services to the back ends
  auto opens = [&](const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    setenv("SDL_DISKAUDIOFILE", (folder.folder + "out.raw").c_str(), 1);
    setenv("AUDIODEV", "hw:99", 1);
    int32_t r = sdl.soundinit();
    return r;
  };
  auto cleanup = [] {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("AUDIODEV");
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(opens("disk"), 0) << "a device that opens";
    sdl.soundreset();
    ::testing::internal::CaptureStderr();
    const int32_t first = opens("alsa"), again = opens("alsa");
    sdl.soundreset();
    const int32_t afterreset = opens("alsa");
    const std::string said = ::testing::internal::GetCapturedStderr();
    sdl.soundreset();
    EXPECT_EQ(first, -1);
    EXPECT_EQ(again, -1);
    EXPECT_EQ(afterreset, -1);
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("no sound device (", 0), 0u) << said;
    EXPECT_NE(said.find("the program runs in silence\n"), std::string::npos) << said;
  }
  cleanup();
}

TEST(qx_lowdriver_sdlaudio_threads, disk_output_follows_the_laws) {
  qx_test_folder folder;
  struct run {
    const char* name;
    int32_t volume, pitch, pan;
  };
  const run runs[] = {{"full", 255, 256, 0}, {"half", 128, 256, 0}, {"right", 255, 256, 255}, {"octave", 255, 512, 0}};
  measure left[4], right[4];
  for (int i = 0; i < 4; ++i) {
    std::string path = folder.folder + runs[i].name + ".raw";
    record(path, runs[i].volume, runs[i].pitch, runs[i].pan);
    left[i] = soxstat(path, 0);
    right[i] = soxstat(path, 1);
    ASSERT_GE(left[i].rms, 0) << "sox read " << path;
  }
  // A 10000-amplitude sine at full volume: RMS 10000 / sqrt 2 of full scale.
  EXPECT_NEAR(left[0].rms, 10000 / std::sqrt(2.0) / 32768, 0.002);
  EXPECT_NEAR(left[0].frequency, 441, 441 * 0.02);
  // Volume 128 is -5.98 dB: within 1% of the law.
  const double law = std::pow(10.0, -598 / 2000.0);
  EXPECT_NEAR(left[1].rms / left[0].rms, law, law * 0.01);
  EXPECT_NEAR(right[1].rms / right[0].rms, law, law * 0.01);
  // Pan 255: the left side silent, the right at full volume.
  EXPECT_LT(left[2].rms, 0.0001);
  EXPECT_NEAR(right[2].rms, right[0].rms, right[0].rms * 0.01);
  // Pitch 512: twice the frequency.
  EXPECT_NEAR(left[3].frequency / left[0].frequency, 2.0, 0.04);
}

#endif
