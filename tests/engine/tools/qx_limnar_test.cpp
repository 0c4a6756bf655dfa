// The video viewer on the headless driver: the default sound file follows
// the video's own folder and name (not the name stored in the file), the
// flags reach the player (4 stretches a small video, without it the video
// stands centred), and sound is stopped when it returns, also for a file
// that does not open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "qx_driver.h"
#include "qx_limnar.h"
#include "qx_lowdriver_headless.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_test_files.h"
#include "qx_test_screen.h"
#include "qx_test_sound.h"
#include "qx_test_video.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

namespace {

// A QXVD file of frames w x h at 4 frames per second, mode 5, without sound.
void writevideo(const char* file, int32_t w, int32_t h, int32_t frames) {
  qx_tvideostream* s = qx_test_newvideo(w, h, 4, 5);
  ASSERT_EQ(qx_videostream_open(s, file, 0), 1);
  for (int32_t k = 0; k < frames; ++k) {
    qx_test_drawframe(qx_videostream_getbitmap(s), k);
    qx_videostream_write(s);
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
}

double meanlevel(const std::vector<int16_t>& mix) {
  double sum = 0;
  for (int16_t v : mix) sum += std::abs(v);
  return mix.empty() ? 0 : sum / static_cast<double>(mix.size());
}

class qx_limnar_video : public qx_test_screen {
 protected:
  qx_test_folder folder;
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_winbox_consolinstall();
    setmode(1024, 768, 16);
  }
  void TearDown() override {
    qx_winbox_consoluninstall();
    qx_test_screen::TearDown();
  }
  uint16_t at(int32_t x, int32_t y) {
    return static_cast<uint16_t*>(qx_screen_getbuffer())[static_cast<size_t>(y) * qx_screen_getsizex() + x];
  }
};

TEST_F(qx_limnar_video, plays_the_sound_file_beside_the_video) {
  std::filesystem::create_directory("movies");
  writevideo("movies/intro.vid", 16, 8, 4);
  qx_tsound* music = qx_test_makesound(22050, 0, std::vector<int16_t>(44100, 8000));
  ASSERT_EQ(qx_sound_saveall(music, "movies/intro.snd"), 0);
  qx_sound_free(music);
  qx_test_sounddevice device;
  int32_t first = 0;
  qx_lowdriver_headless_capturedata(&first);
  qx_limnar_viewvideo("movies/intro.vid", "", 0, 0, 4);
  EXPECT_EQ(qx_driver_issoundenabled(), 0) << "sound is stopped when the video ends";
  // About 1 s of video at 8000 of amplitude: the file beside it played.
  EXPECT_GT(meanlevel(qx_test_sounddevice::side(0, first)), 2000.0);
}

TEST_F(qx_limnar_video, flags_choose_stretched_or_centred) {
  writevideo("small.vid", 16, 8, 1);
  struct {
    int32_t flags;
    bool cornerdrawn;
  } cases[] = {{4, true}, {0, false}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    qx_screen_clear();
    qx_limnar_viewvideo("small.vid", "", -1, -1, c.flags);
    EXPECT_EQ(at(0, 0) != 0, c.cornerdrawn);
    EXPECT_NE(at(512, 384), 0) << "the middle of the screen shows the video";
  }
}

TEST_F(qx_limnar_video, a_missing_file_plays_nothing) {
  qx_test_sounddevice device;
  qx_screen_clear();
  const int64_t start = qx_lowdriver_headless_getclock();
  qx_limnar_viewvideo("absent.vid", "", 0, 0, 4);
  EXPECT_LT(qx_lowdriver_headless_getclock() - start, 20);
  EXPECT_EQ(at(512, 384), 0);
  EXPECT_EQ(qx_driver_issoundenabled(), 0);
  qx_limnar_viewvideo(nullptr, nullptr, 0, 0, 4);
}

}  // namespace
