// The video player on the headless driver: where a frame lands on a 1024 x
// 768 screen (centred, cut, stretched), pacing by the frame timer on the
// virtual clock (25 frames per second with 16 ms frames; rates above 1000)
// and by the streaming sound channel (which frame shows and which frame's
// sound plays when, read from the captured mix), streams that play to their
// end through the modal run (a one-frame video, a sound-only stream without
// sound output, a WAV file alone, a stream with sound), the separate sound
// file of a stream without a track, and keys held at the start or pressed
// during the run (replayed input scripts).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_lowdriver_headless.h"
#include "qx_screen.h"
#include "qx_test_files.h"
#include "qx_test_screen.h"
#include "qx_test_sound.h"
#include "qx_test_video.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

namespace {

// Writes a QXVD file of frames pictures of w x h at the rate (mode 5).
void writeplayervideo(const char* file, int32_t w, int32_t h, int32_t fps, int32_t frames) {
  qx_tvideostream* s = qx_test_newvideo(w, h, fps, 5);
  ASSERT_EQ(qx_videostream_open(s, file, 0), 1);
  for (int32_t k = 0; k < frames; ++k) {
    qx_test_drawframe(qx_videostream_getbitmap(s), k);
    qx_videostream_write(s);
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
}

// Writes a QXVD file with a mono 8000 Hz sound track at 4 frames per second
// (2000 samples, 250 ms a frame): even frames carry a loud square wave, odd
// frames silence, so the mix shows which frame's sound plays when.
void writetalkie(const char* file, int32_t frames) {
  qx_tvideostream* s = qx_test_newvideo(16, 8, 4, 5);
  qx_videostream_setsoundfrequency(s, 8000);
  ASSERT_EQ(qx_videostream_open(s, file, 0), 1);
  ASSERT_EQ(qx_videostream_getsampleperframe(s), 2000);
  for (int32_t k = 0; k < frames; ++k) {
    qx_test_drawframe(qx_videostream_getbitmap(s), k);
    qx_tsound* sound = qx_videostream_getsound(s);
    for (int32_t i = 0; i < 2000; ++i) qx_sound_setsample(sound, i, k % 2 ? 0 : (i / 20) % 2 ? 12000 : -12000, 0);
    qx_videostream_write(s);
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
}

// Mean absolute level of the captured mix (left) between two times in ms.
double level(const std::vector<int16_t>& mix, int64_t from, int64_t to) {
  double sum = 0;
  int64_t n = 0;
  for (int64_t i = from * QX_SOUNDDEVICE_RATE / 1000; i < to * QX_SOUNDDEVICE_RATE / 1000; ++i, ++n)
    sum += i < static_cast<int64_t>(mix.size()) ? std::abs(mix[static_cast<size_t>(i)]) : 0;
  return n ? sum / static_cast<double>(n) : 0;
}

class qx_videoplayer : public qx_test_screen {
 protected:
  qx_test_folder folder;
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_winbox_consolinstall();
    setmode(1024, 768, 16);
    qx_driver_settimer();
  }
  void TearDown() override {
    qx_winbox_consoluninstall();
    qx_test_screen::TearDown();
  }
  static uint16_t at(int32_t x, int32_t y) { return buffer()[y * 1024 + x]; }
  // One frame of fixed length on the virtual clock.
  static void tick(int32_t ms) {
    qx_lowdriver_headless_advance(ms);
    frame();
  }
};

}  // namespace

TEST_F(qx_videoplayer, frames_are_centred_cut_or_stretched) {
  ASSERT_EQ(qx_screen_getsizex(), 1024);
  struct placement {
    int32_t w, h, flags, expectedflags, x, y;
  };
  const placement cases[] = {
      {640, 480, 2, 2, 192, 144},  // centred
      {640, 480, 6, 6, 0, 0},      // stretched on request
      {1280, 720, 2, 6, 0, 0},     // larger than the screen: always stretched
      {1024, 600, 6, 2, 0, 84},    // as wide as the screen: never stretched
  };
  for (const placement& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " flags " + std::to_string(c.flags));
    writeplayervideo("p.vid", c.w, c.h, 1000, 1);
    qx_tvideostream* s = qx_videostream_new();
    ASSERT_EQ(qx_videostream_open(s, "p.vid", 1), 1);
    qx_tvideoplayer* p = qx_videostream_newplayer(s, c.flags);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flags, c.expectedflags);
    EXPECT_EQ(p->x, c.x);
    EXPECT_EQ(p->y, c.y);
    EXPECT_EQ(qx_videostream_getplayervideostream(p), s);
    for (int32_t i = 0; i < 1024 * 768; ++i) buffer()[i] = 0x1234;
    tick(16);
    ASSERT_EQ(qx_videostream_streamplayer(p), 1);
    qx_tbitmap* f = qx_videostream_getbitmap(s);
    auto pixel = [f](int32_t x, int32_t y) { return static_cast<uint16_t>(qx_rd16(f->picture + (y * f->sizex + x) * 2)); };
    if (c.expectedflags & 4) {
      EXPECT_EQ(at(0, 0), pixel(0, 0));
      EXPECT_EQ(at(1023, 767), pixel(1023 * f->sizex / 1024, 767 * f->sizey / 768));  // the nearest pixel
    } else {
      EXPECT_EQ(at(c.x, c.y), pixel(0, 0));
      EXPECT_EQ(at(c.x + c.w - 1, c.y + c.h - 1), pixel(c.w - 1, c.h - 1));
      // The screen around the frame keeps its pixels.
      if (c.y > 0) {
        EXPECT_EQ(at(c.x + 5, c.y - 1), 0x1234);
      }
      if (c.x > 0) {
        EXPECT_EQ(at(c.x - 1, c.y + 5), 0x1234);
      }
    }
    qx_videostream_freeplayer(p);
    qx_videostream_close(s);
    qx_videostream_free(s);
  }
  // Streams without pictures or sound make no player.
  EXPECT_EQ(qx_videostream_newplayer(nullptr, 2), nullptr);
  qx_tvideostream* empty = qx_videostream_new();
  EXPECT_EQ(qx_videostream_newplayer(empty, 2), nullptr);
  qx_videostream_free(empty);
}

// Without sound the timer paces: 25 frames per second is a 40 ms period, and
// with 16 ms frames a frame is due every third or second call, the rest
// carried over. A rate above 1000 gives a period of 1 ms, not 0.
TEST_F(qx_videoplayer, timer_pacing) {
  struct pacing {
    int32_t fps;
    std::vector<int32_t> due;
  };
  const pacing cases[] = {
      {25, {0, 0, 1, 0, 1, 0, 0, 1, 0, 1}},
      {2000, {1, 1, 1, 1}},
  };
  for (const pacing& c : cases) {
    writeplayervideo("t.vid", 16, 8, c.fps, 12);
    qx_tvideostream* s = qx_videostream_new();
    ASSERT_EQ(qx_videostream_open(s, "t.vid", 1), 1);
    qx_tvideoplayer* p = qx_videostream_newplayer(s, 0);
    ASSERT_NE(p, nullptr);
    std::vector<int32_t> due;
    tick(16);  // the timer's first frame after it starts
    for (size_t i = 0; i < c.due.size(); ++i) {
      tick(16);
      ASSERT_EQ(qx_driver_gettimer(), 16);
      due.push_back(qx_videostream_streamplayer(p));
    }
    EXPECT_EQ(due, c.due) << c.fps;
    int32_t frames = 0;
    for (int32_t d : c.due) frames += d;
    EXPECT_EQ(qx_videostream_getcurrentframe(s), frames - 1);
    qx_videostream_freeplayer(p);
    qx_videostream_close(s);
    qx_videostream_free(s);
  }
}

// The modal run plays to the last frame and returns.
TEST_F(qx_videoplayer, run_plays_to_the_end) {
  // A one-frame video shows its frame once.
  writeplayervideo("one.vid", 64, 32, 25, 1);
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_EQ(qx_videostream_open(s, "one.vid", 1), 1);
  qx_tvideoplayer* p = qx_videostream_newplayer(s, 2);
  qx_videostream_runplayer(p);
  EXPECT_EQ(qx_videostream_getcurrentframe(s), 0);
  EXPECT_EQ(at(480, 368), static_cast<uint16_t>(qx_rd16(qx_videostream_getbitmap(s)->picture)));
  qx_videostream_freeplayer(p);
  qx_videostream_close(s);

  // A sound-only stream: without sound output the player takes its sound
  // away, and with no frame rate it is paced by its frames' length of
  // samples (2000 samples at 8000 Hz: 250 ms).
  qx_videostream_setsoundfrequency(s, 8000);
  qx_videostream_setmaxsizeperframe(s, 4000);
  ASSERT_EQ(qx_videostream_open(s, "talk.vid", 0), 1);
  for (int32_t k = 0; k < 3; ++k) qx_videostream_write(s);
  qx_videostream_close(s);
  ASSERT_EQ(qx_videostream_open(s, "talk.vid", 1), 1);
  ASSERT_EQ(qx_driver_issoundenabled(), 0);
  p = qx_videostream_newplayer(s, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(qx_videostream_getsoundfrequency(s), 0);
  EXPECT_EQ(qx_videostream_getsound(s), nullptr);
  EXPECT_EQ(p->period, 250);
  int64_t start = qx_lowdriver_headless_getclock();
  qx_videostream_runplayer(p);
  EXPECT_EQ(qx_videostream_getcurrentframe(s), 2);
  EXPECT_GE(qx_lowdriver_headless_getclock() - start, 3 * 250 - 30);
  qx_videostream_freeplayer(p);
  qx_videostream_close(s);

  // A WAV file alone: the current frame stays -1 and the frame count is 0,
  // so the run returns after its first step.
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0,
                              0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
  qx_test_writefile("alone.wav", wav);
  qx_videostream_setmaxsizeperframe(s, 8);
  ASSERT_EQ(qx_videostream_open(s, "alone.wav", 1), 1);
  p = qx_videostream_newplayer(s, 2);
  ASSERT_NE(p, nullptr);
  qx_videostream_runplayer(p);
  EXPECT_EQ(qx_videostream_getcurrentframe(s), -1);
  qx_videostream_freeplayer(p);
  qx_videostream_close(s);
  qx_videostream_free(s);
}

// With sound output on, the streaming channel paces: the first frame is due
// at once, then one each time the channel's play cursor crosses into the
// other half (frame k from the first 16 ms frame at or after 250 k ms; past
// the last frame the stream wraps to frame 0). The half refilled at a
// crossing carries the sound of the frame read last and plays after the
// half now playing: frame k's sound plays through [250 (k + 2), 250 (k + 3))
// ms, and the first two halves hold the sound record as it was before any
// frame was read (silence).
TEST_F(qx_videoplayer, sound_paces_by_the_streaming_channel) {
  writetalkie("talk.vid", 6);
  qx_test_sounddevice device;
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_EQ(qx_videostream_open(s, "talk.vid", 1), 1);
  qx_tvideoplayer* p = qx_videostream_newplayer(s, 2);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(qx_videostream_getsound(s), nullptr) << "the streaming channel started";
  EXPECT_EQ(qx_videostream_getsoundfrequency(s), 8000);
  const int64_t start = qx_lowdriver_headless_getclock();
  int32_t first = 0;  // frames mixed before the player's start
  qx_lowdriver_headless_capturedata(&first);
  std::vector<int64_t> due;
  for (int32_t i = 0; i < 100; ++i) {
    if (qx_videostream_streamplayer(p)) {
      due.push_back(qx_lowdriver_headless_getclock() - start);
      EXPECT_EQ(qx_videostream_getcurrentframe(s), static_cast<int32_t>((due.size() - 1) % 6));
    }
    tick(16);
  }
  ASSERT_EQ(due.size(), 7u);
  for (size_t k = 0; k < due.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(due[k], static_cast<int64_t>(250 * k));
    EXPECT_LT(due[k], static_cast<int64_t>(250 * k + 16));
  }
  std::vector<int16_t> mix = qx_test_sounddevice::side(0, first);
  EXPECT_LT(level(mix, 0, 495), 1.0);
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    double l = level(mix, 250 * (k + 2) + 10, 250 * (k + 3) - 10);
    if (k % 2) {
      EXPECT_LT(l, 100.0);
    }
    else EXPECT_GT(l, 5000.0);
  }
  qx_videostream_freeplayer(p);
  EXPECT_EQ(qx_driver_soundwritedoublebuffer(qx_sound_getbuffer(qx_videostream_getsound(s)), 255, 0), -1)
      << "freeing the player stops the streaming channel";

  // The modal run plays the same stream to its last frame in 6 x 250 ms
  // of the clock (the last frame shows at 1250 ms), with no frame of its own
  // beyond the polls.
  qx_videostream_close(s);
  ASSERT_EQ(qx_videostream_open(s, "talk.vid", 1), 1);
  p = qx_videostream_newplayer(s, 2);
  ASSERT_NE(qx_videostream_getsound(s), nullptr);
  const int64_t run = qx_lowdriver_headless_getclock();
  qx_videostream_runplayer(p);
  EXPECT_EQ(qx_videostream_getcurrentframe(s), 5);
  EXPECT_GE(qx_lowdriver_headless_getclock() - run, 1250);
  EXPECT_LT(qx_lowdriver_headless_getclock() - run, 1250 + 40);
  qx_videostream_freeplayer(p);
  qx_videostream_close(s);
  qx_videostream_free(s);
}

// A stream without a sound track of its own plays a separate sound file for
// as long as the run lasts: the name the player was given, else the stream's
// name + ".snd"; the run stops that channel when it returns.
TEST_F(qx_videoplayer, run_plays_the_separate_sound) {
  qx_test_sounddevice device;
  writeplayervideo("quiet.vid", 16, 8, 4, 6);
  qx_tsound* music = qx_test_makesound(22050, 0, std::vector<int16_t>(44100, 8000));
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_EQ(qx_videostream_open(s, "quiet.vid", 1), 1);
  ASSERT_EQ(qx_sound_saveall(music, (std::string(qx_videostream_getname(s)) + ".snd").c_str()), 0);
  ASSERT_EQ(qx_sound_saveall(music, "music.wav"), 0);
  qx_videostream_close(s);
  for (const char* audio : {"", "music.wav", "missing.wav"}) {
    SCOPED_TRACE(audio);
    ASSERT_EQ(qx_videostream_open(s, "quiet.vid", 1), 1);
    qx_tvideoplayer* p = qx_videostream_newplayer(s, 2);
    ASSERT_NE(p, nullptr);
    qx_videostream_setplayeraudiostream(p, audio);
    int32_t first = 0;
    qx_lowdriver_headless_capturedata(&first);
    const int64_t start = qx_lowdriver_headless_getclock();
    qx_videostream_runplayer(p);
    const int64_t ran = qx_lowdriver_headless_getclock() - start;
    EXPECT_EQ(qx_videostream_getcurrentframe(s), 5);
    EXPECT_GE(ran, 6 * 250);  // paced by the timer: frame k is read once (k + 1) x 250 ms have gathered
    EXPECT_LT(ran, 6 * 250 + 30);
    tick(100);
    std::vector<int16_t> mix = qx_test_sounddevice::side(0, first);
    if (std::string(audio) == "missing.wav") {
      EXPECT_LT(level(mix, 0, ran), 1.0) << "a missing sound file plays nothing";
    } else {
      EXPECT_GT(level(mix, 20, ran - 20), 1000.0);
    }
    EXPECT_LT(level(mix, ran + 10, ran + 100), 1.0) << "the channel stops with the run";
    qx_videostream_freeplayer(p);
    qx_videostream_close(s);
  }
  qx_videostream_free(s);
  qx_sound_free(music);
}

// A key still held when the run starts (Space from the menu) must be let go
// before the first frame: the run waits for its release, then plays to the
// end; held again, it stops the run.
TEST_F(qx_videoplayer, run_waits_for_a_held_key) {
  writeplayervideo("held.vid", 16, 8, 25, 10);
  qx_test_writefile("held.txt", qx_test_bytes("0 keydown 57\n6 keyup 57\n"));
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_EQ(qx_videostream_open(s, "held.vid", 1), 1);
  qx_tvideoplayer* p = qx_videostream_newplayer(s, 2);
  ASSERT_EQ(qx_driver_replayinput("held.txt"), 0);
  qx_videostream_runplayer(p);
  EXPECT_EQ(qx_videostream_getcurrentframe(s), 9);
  qx_videostream_freeplayer(p);
  qx_videostream_close(s);

  // Space pressed in the middle of the video ends it there.
  qx_test_writefile("press.txt", qx_test_bytes("20 keydown 57\n"));
  ASSERT_EQ(qx_videostream_open(s, "held.vid", 1), 1);
  p = qx_videostream_newplayer(s, 2);
  ASSERT_EQ(qx_driver_replayinput("press.txt"), 0);
  qx_videostream_runplayer(p);
  EXPECT_GT(qx_videostream_getcurrentframe(s), 0);
  EXPECT_LT(qx_videostream_getcurrentframe(s), 9);
  qx_videostream_freeplayer(p);
  qx_videostream_close(s);
  qx_videostream_free(s);
  frame();  // the key's release is not in the script: clear the table for the next test
}
