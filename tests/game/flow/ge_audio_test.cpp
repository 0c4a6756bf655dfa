// The sound manager on the headless sound device: volumes scaled by the
// profile's levels as the device receives them, mute and the channels it
// does not manage, the amplitude heard in a capture, and the ambience
// play-list's timing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_test_gamefixture.h"
#include "ge_zerlan.hpp"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_sound.h"
#include "qx_winbox.h"

namespace {

// The device's attenuation for a volume 0..255, computed from decibels.
int32_t attenuationof(int32_t volume) {
  // The scale is hundredths of a decibel, with -10000 as silence. Zero is handled apart because
  // the formula would divide by it. Volume 128 gives -598.66, which the cast cuts to -598.
  if (volume <= 0) return -10000;
  if (volume >= 255) return 0;
  return static_cast<int32_t>(-2000.0 * std::log10(255.0 / volume));
}

class ge_audio_f : public ge_test_gamefixture {
 protected:
  void SetUp() override {
    ge_test_gamefixture::SetUp();
    qx_winbox_consolinstall();
    // The module manager opened the sound device; its mix is captured.
    qx_lowdriver_headless_capturestart();
    // One second of a steady tone at 22,050 Hz, amplitude 16,000.
    qx_tsound* s = qx_test_makesound(22050, 0, qx_test_sine(22050, 441.0, 22050, 16000.0));
    // At 22050 / 441 = 50 samples a cycle the tone holds 441 whole cycles, so it loops without a
    // jump at the seam.
    ASSERT_EQ(qx_sound_savewav(s, "tone.wav"), 0);
    qx_sound_free(s);
    game = ge_zerlan::getinstance();
    // The levels live in the current profile, so the profiles are reset and one is chosen before
    // any test sets a volume.
    ge_profiles_reset(game->getprofiles());
    game->setcurrentprofile(0);
    audio = ge_audio::getinstance();
  }
  void TearDown() override {
    // The manager goes before the game object whose profile supplies its levels, and both go
    // before the base fixture closes down.
    ge_audio::deleteinstance();
    ge_zerlan::deleteinstance();
    qx_lowdriver_headless_capturestop();
    qx_winbox_consoluninstall();
    ge_test_gamefixture::TearDown();
  }
  // This changes only the profile. Channels already running keep their old level until
  // applyvolumes is called.
  void setvolumes(int32_t music, int32_t sound) {
    game->getcurrentprofile()->musicvolume = static_cast<uint8_t>(music);
    game->getcurrentprofile()->soundvolume = static_cast<uint8_t>(sound);
  }
  static int32_t attenuation(int32_t channel) { return qx_test_sounddevice::channel(channel).attenuation; }
  static int32_t playing() {
    int32_t n = 0;
    for (int32_t c = 0; c < 16; ++c) n += qx_test_sounddevice::channel(c).playing;
    return n;
  }
  qx_test_folder folder;
  ge_zerlan* game = nullptr;
  ge_audio* audio = nullptr;
};

}  // namespace

TEST_F(ge_audio_f, a_sound_starts_at_its_volume_times_its_level) {
  struct row {
    // The heard volume is base * level / 255, rounded down: 100 * 128 / 255 gives 50, and 1 * 254
    // / 255 gives 0. Music and sound each follow their own level, and type 3, which is neither, is
    // silent.
    int32_t type, base, music, sound, heard;
  } rows[] = {
      {GE_AUDIO_MUSIC, 255, 255, 0, 255},  {GE_AUDIO_MUSIC, 255, 1, 255, 1}, {GE_AUDIO_MUSIC, 1, 254, 255, 0},
      {GE_AUDIO_SOUND, 255, 0, 200, 200},  {GE_AUDIO_SOUND, 100, 255, 128, 50},
      {3, 255, 255, 255, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.type) + " " + std::to_string(r.base) + " " + std::to_string(r.music) + " " +
                 std::to_string(r.sound));
    setvolumes(r.music, r.sound);
    // The sound is looped because play returns a channel only for looping sounds.
    int32_t c = audio->play("tone.wav", r.type, GE_AUDIO_LOOP, r.base, 256, 0);
    ASSERT_GE(c, 0);
    EXPECT_EQ(attenuation(c), attenuationof(r.heard));
    EXPECT_EQ(audio->getchanneltype(c), r.type);
    // The record keeps the volume as it was asked for, not the scaled one, so a later change of
    // level can be worked out from it again.
    EXPECT_EQ(audio->getchannelvolume(c), r.base);
    audio->stop(c);
    // Stopping keeps the record.
    EXPECT_EQ(audio->getchanneltype(c), r.type);
  }
}

TEST_F(ge_audio_f, volume_changes_and_mute_reach_running_channels) {
  setvolumes(128, 200);
  int32_t music = audio->play("tone.wav", GE_AUDIO_MUSIC, GE_AUDIO_LOOP, 255, 256, 0);
  int32_t effect = audio->play("tone.wav", GE_AUDIO_SOUND, GE_AUDIO_LOOP, 255, 256, 0);
  // Level music started outside the manager.
  int32_t outside = qx_sound_play2d("tone.wav", 255, 256, 0, GE_AUDIO_LOOP);
  ASSERT_GE(music, 0);
  ASSERT_GE(effect, 0);
  ASSERT_GE(outside, 0);
  EXPECT_EQ(attenuation(music), attenuationof(128));

  setvolumes(64, 100);
  audio->applyvolumes();
  EXPECT_EQ(attenuation(music), attenuationof(64));
  EXPECT_EQ(attenuation(effect), attenuationof(100));
  // It was started at 255, so 255 * 64 / 255 leaves 64.
  EXPECT_EQ(attenuation(outside), attenuationof(64)) << "an unmanaged channel takes the music level";

  audio->mute();
  EXPECT_EQ(attenuation(music), attenuationof(64)) << "heard at the next applyvolumes only";
  audio->applyvolumes();
  for (int32_t c : {music, effect, outside}) EXPECT_EQ(attenuation(c), -10000) << c;

  audio->unmute();
  audio->applyvolumes();
  EXPECT_EQ(attenuation(music), attenuationof(64));
  EXPECT_EQ(attenuation(effect), attenuationof(100));
  EXPECT_EQ(attenuation(outside), attenuationof(64));

  // Muting only lowers the volume: all three channels ran on through it, which is why unmute needs
  // no restart.
  EXPECT_EQ(playing(), 3);
  // This also stops the channel that was started outside the manager.
  audio->stopall();
  EXPECT_EQ(playing(), 0);
}

TEST_F(ge_audio_f, a_sound_played_once_records_nothing) {
  setvolumes(255, 255);
  // Here -1 does not mean failure, since the sound is playing. It means there is no channel for
  // the caller to control.
  EXPECT_EQ(audio->play("tone.wav", GE_AUDIO_SOUND, 0, 255, 256, 0), -1);
  EXPECT_EQ(playing(), 1);
  for (int32_t c = 0; c < 16; ++c) {
    // Type 0 and volume 255 are what a channel reads when nothing has been recorded for it.
    EXPECT_EQ(audio->getchanneltype(c), 0);
    EXPECT_EQ(audio->getchannelvolume(c), 255);
  }
  // A file that does not load plays nothing.
  EXPECT_EQ(audio->play("missing.wav", GE_AUDIO_MUSIC, GE_AUDIO_LOOP, 255, 256, 0), -1);
}

TEST_F(ge_audio_f, music_at_half_the_level_is_heard_at_half_the_amplitude) {
  setvolumes(128, 0);
  int32_t c = audio->play("tone.wav", GE_AUDIO_MUSIC, GE_AUDIO_LOOP, 255, 256, 0);
  ASSERT_GE(c, 0);
  auto peak = [](const std::vector<int16_t>& v, size_t from) {
    int32_t m = 0;
    for (size_t i = from; i < v.size(); ++i) m = std::max(m, std::abs(static_cast<int32_t>(v[i])));
    return m;
  };
  advance(500);
  // The capture grows from the start of the test, so this copy's length marks where the second
  // half begins in the later one.
  std::vector<int16_t> loud = qx_test_sounddevice::side(0);
  setvolumes(64, 0);
  audio->applyvolumes();
  advance(500);
  std::vector<int16_t> all = qx_test_sounddevice::side(0);
  // Half a second each; the second half read after the change.
  int32_t a = peak(std::vector<int16_t>(loud.begin() + loud.size() / 4, loud.end()), 0);
  // The first quarter after the change is skipped, so that sound mixed around the switch does not
  // count towards the peak.
  int32_t b = peak(all, loud.size() + loud.size() / 4);
  // Guards the division below and rules out a silent capture.
  ASSERT_GT(a, 1000);
  // The attenuations are -598 and -1200, and the difference of 6.02 dB is a factor of 0.500.
  EXPECT_NEAR(static_cast<double>(b) / a, 0.5, 0.005) << a << " then " << b;
}

TEST_F(ge_audio_f, the_play_list_waits_its_maximum_then_random_waits_within_bounds) {
  setvolumes(255, 255);
  const char* names[] = {"tone.wav"};
  audio->setplaylist(names, 1, 10000, 15000);
  EXPECT_EQ(audio->getwait(), 15000);
  // Each frame lasts 16 ms: the sound comes in the update after the one in
  // which the sum reaches 15,000 ms (938 frames make 15,008).
  int32_t updates = 0;
  // The limit of 2000 ends the loop if the sound never comes.
  while (playing() == 0 && updates < 2000) {
    runframes(1);
    audio->updateplaylist();
    ++updates;
  }
  // After 937 frames the sum is 14,992, still short; frame 938 reaches 15,008 and the next update
  // plays.
  EXPECT_EQ(updates, 939);
  for (int32_t round = 0; round < 5; ++round) {
    EXPECT_EQ(audio->getelapsed(), 0);
    EXPECT_GE(audio->getwait(), 10000);
    EXPECT_LE(audio->getwait(), 15000);
    // The next play of the one entry comes after that wait.
    int32_t wait = audio->getwait(), frames = 0;
    // The elapsed time returns to 0 when the entry plays. It is also 0 at the start, so the frame
    // count is what lets the loop begin.
    while (audio->getelapsed() != 0 || frames == 0) {
      runframes(1);
      audio->updateplaylist();
      ++frames;
    }
    // The wait is rounded up to whole frames, plus the one update that plays: 10,000 ms gives 625
    // + 1 = 626.
    EXPECT_EQ(frames, (wait + 15) / 16 + 1) << round;
  }
  audio->clearplaylist();
  EXPECT_EQ(audio->getplaylistcount(), 0);
  audio->addtoplaylist("tone.wav");
  EXPECT_EQ(audio->getplaylistcount(), 0) << "no list to add to";
}

TEST_F(ge_audio_f, a_missing_play_list_file_is_reported_and_kept) {
  const char* names[] = {"tone.wav", "sounds/nothere.snd"};
  std::vector<std::string> lines = qx_test_console([&] { audio->setplaylist(names, 2, 500, 1000); });
  // The message and the file name arrive as two separate console lines.
  EXPECT_EQ(lines, (std::vector<std::string>{"sound does not exist : ", "sounds/nothere.snd"}));
  EXPECT_EQ(audio->getplaylistcount(), 2);
  // With a list in place the entry is appended, whereas after clearplaylist the same call adds
  // nothing.
  audio->addtoplaylist("tone.wav");
  EXPECT_EQ(audio->getplaylistcount(), 3);
}
