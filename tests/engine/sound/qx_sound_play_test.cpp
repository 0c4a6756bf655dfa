// Sound playback on the headless device: the cache's ageing and eviction
// (seen through sounds whose files are gone: only a cached name still
// plays), the global volume as the device receives it, 3D volume and pan,
// music streamed end to end (what the capture holds and which updates
// report the wrap), and the sound layer's start and reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_lowdriver_headless.h"
#include "qx_lowmem.h"
#include "qx_sound.h"
#include "qx_test_files.h"
#include "qx_test_memory.h"
#include "qx_test_sound.h"

namespace {

class qx_sound_play : public ::testing::Test {
 protected:
  qx_test_folder folder;
  void SetUp() override {
    qx_sound_init();
    qx_lowdriver_headless_capturestart();
  }
  void TearDown() override {
    qx_sound_reset();
    qx_sound_setglobalvolume(256);
    qx_lowdriver_headless_capturestop();
  }
  // A short sound file of that name (a SOUN file, or a WAV by extension).
  static void write(const std::string& name, int32_t frames = 100) {
    qx_tsound* s = qx_test_makesound(22050, 0, std::vector<int16_t>(static_cast<size_t>(frames), 1000));
    ASSERT_EQ(qx_sound_saveall(s, name.c_str()), 0);
    qx_sound_free(s);
  }
  // Whether the name plays although its file is gone: it is cached. The
  // lookup ages the cache like any other.
  static bool cached(const std::string& name) {
    int32_t ch = qx_sound_play2d(name.c_str(), 255, 256, 0, 2);
    qx_sound_stop(ch);
    return ch >= 0;
  }
  static std::string name(int32_t i) { return "s" + std::to_string(i) + ".snd"; }
  // The attenuation the device gives a volume played straight on it.
  static int32_t attenuationof(int32_t volume) {
    qx_tsound* s = qx_test_makesound(22050, 0, std::vector<int16_t>(10, 0));
    int32_t ch = qx_driver_soundplay(s, volume, 256, 0, 2);
    int32_t a = qx_test_sounddevice::channel(ch).attenuation;
    qx_driver_soundstop(ch);
    qx_sound_free(s);
    return a;
  }
};

}  // namespace

TEST_F(qx_sound_play, cache_ages_and_evicts) {
  struct row {
    std::vector<std::string> before;  // lookups after the 16 fills, before the 17th name
    int32_t evicted;                  // the slot whose name is gone
  };
  const row rows[] = {
      {{}, 0},
      {{"s0.snd"}, 1},
      {{"S0.SND"}, 1},  // any letter case hits
      {{"s0.snd", "s1.snd", "s2.snd"}, 3},
  };
  for (const row& r : rows) {
    qx_sound_reset();
    qx_sound_init();
    for (int32_t i = 0; i <= 16; ++i) write(name(i));
    for (int32_t i = 0; i < 16; ++i) qx_sound_cache(name(i).c_str());
    for (int32_t i = 0; i < 16; ++i) std::remove(name(i).c_str());
    for (const std::string& n : r.before) qx_sound_cache(n.c_str());
    qx_sound_cache(name(16).c_str());
    std::remove(name(16).c_str());
    for (int32_t i = 0; i <= 16; ++i)
      EXPECT_EQ(cached(name(i)), i != r.evicted) << name(i) << " after " << r.before.size() << " lookups";
  }
  // A name that does not load takes no empty slot: sixteen others still fit.
  qx_sound_reset();
  qx_sound_init();
  EXPECT_EQ(qx_sound_play2d("missing.snd", 255, 256, 0, 2), -1);
  for (int32_t i = 0; i < 16; ++i) write(name(i));
  for (int32_t i = 0; i < 16; ++i) qx_sound_cache(name(i).c_str());
  for (int32_t i = 0; i < 16; ++i) std::remove(name(i).c_str());
  // A name that does not load leaves the age-0 slot it would have taken
  // with its old sound.
  EXPECT_EQ(qx_sound_play2d("missing.snd", 255, 256, 0, 2), -1);
  EXPECT_TRUE(cached(name(0)));
  for (int32_t i = 0; i < 16; ++i) EXPECT_TRUE(cached(name(i))) << i;
}

TEST_F(qx_sound_play, uncache_and_refusals) {
  write("a.snd", 22050);
  int32_t ch = qx_sound_play2d("a.snd", 255, 256, 0, 4);
  ASSERT_EQ(ch, 0);
  EXPECT_EQ(qx_sound_play2d("a.snd", 255, 256, 0, 0), -1) << "heard, but no number";
  EXPECT_EQ(qx_sound_getstate(1), 0);
  std::remove("a.snd");
  qx_sound_uncache("A.SND");
  EXPECT_FALSE(cached("a.snd")) << "the cached copy is freed";
  qx_lowdriver_headless_advance(20);
  EXPECT_EQ(qx_sound_getstate(ch), 0) << "the channel plays on";
  EXPECT_EQ(qx_test_sounddevice::side(0).back(), 2000);
  EXPECT_GT(qx_sound_getpos(ch), 0);
  qx_sound_uncache("never.snd");
  EXPECT_EQ(qx_sound_play2d("", 255, 256, 0, 2), -1);
  EXPECT_EQ(qx_sound_play2d(nullptr, 255, 256, 0, 2), -1);
  qx_sound_stop(ch);
  EXPECT_EQ(qx_sound_getstate(ch), -1);

  // Sound off: plays give no channel, queries 0, the cache is not touched.
  write("b.snd");
  qx_sound_reset();
  EXPECT_EQ(qx_sound_play2d("b.snd", 255, 256, 0, 2), -1);
  qx_sound_cache("b.snd");
  EXPECT_EQ(qx_sound_getstate(0), 0);
  EXPECT_EQ(qx_sound_getpos(0), 0);
  EXPECT_EQ(qx_sound_play3d("b.snd", 0, 0, 0, 0, 0, 0, 1, 0, 0, 255, 256, 10, 2), -1);
  EXPECT_EQ(qx_sound_updatemusic(255, 0), 1);
  EXPECT_EQ(qx_sound_setglobalvolume(77), 77) << "the volume is kept all the same";
  qx_sound_init();
  EXPECT_EQ(qx_sound_getglobalvolume(), 256);
  std::remove("b.snd");
  EXPECT_FALSE(cached("b.snd")) << "the lookup while off loaded nothing";
}

TEST_F(qx_sound_play, global_volume_scales_every_volume) {
  write("a.snd", 22050);
  struct row {
    int32_t set, stored, volume, device;
  };
  const row rows[] = {{128, 128, 200, 100}, {300, 256, 200, 200}, {-5, 0, 200, 0}, {256, 256, 255, 255},
                      {255, 255, 255, 254}};
  for (const row& r : rows) {
    EXPECT_EQ(qx_sound_setglobalvolume(r.set), r.stored);
    EXPECT_EQ(qx_sound_getglobalvolume(), r.stored);
    int32_t ch = qx_sound_play2d("a.snd", r.volume, 256, 0, 4);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(qx_test_sounddevice::channel(ch).attenuation, attenuationof(r.device)) << r.set;
    qx_sound_update2d(ch, 255, 512, -255);
    EXPECT_EQ(qx_test_sounddevice::channel(ch).attenuation, attenuationof((255 * r.stored) >> 8)) << r.set;
    EXPECT_EQ(qx_test_sounddevice::channel(ch).frequency, 44100);
    EXPECT_EQ(qx_test_sounddevice::channel(ch).pan, -2550);
    qx_sound_stop(ch);
  }
}

TEST_F(qx_sound_play, volume_and_pan_in_3d) {
  write("a.snd", 22050);
  struct row {
    float lx, ly, lz;
    int32_t yaw;
    float sx, sy, sz;
    int32_t volume;
    float maxdistance;
    int32_t devicevolume, pan;
  };
  const row rows[] = {
      {0, 0, 0, 0, 0, 0, 0, 255, 100, 254, 0},         // at the listener: attenuation 255
      {5, 1, 5, 0, 9, 1, 5, 255, 4, 0, -255},          // exactly at the maximum distance
      {0, 0, 0, 0, 8, 0, 0, 255, 4, 0, -255},          // beyond it
      {0, 0, 0, 2048, 0, 3, 0, 200, 8, 121, -255},     // sqrt(9) read as 3.125: (155 x 200) >> 8
      {0, 0, 0, 0, 1, 0, 0, 255, 100, 251, -255},      // the direction equals the yaw
      {0, 0, 0, 0, 0, 0, 1, 255, 100, 251, 0},         // the direction is the yaw + 2048
      {0, 0, 0, 4096, 1, 0, 0, 255, 100, 251, 255},    // half a turn apart
      {0, 0, 0, 0, -1, 0, 0, 255, 100, 251, 255},
      // Off the axes the direction comes from the arctangent table: (1, -0.5)
      // is -605 units (index trunc(0.5 x 2048)), so the pan is 255 sin(2048 +
      // 605 - 2048) = 255 x 0.447... = 114 (-604 would give 113). The
      // distance is the fast root of 1.25, 1.125.
      {0, 0, 0, 2048, 1, 0, -0.5f, 255, 100, 251, 114},
  };
  for (const row& r : rows) {
    int32_t ch = qx_sound_play3d("a.snd", r.lx, r.ly, r.lz, 77, r.yaw, 99, r.sx, r.sy, r.sz, r.volume, 256,
                                 r.maxdistance, 4);
    ASSERT_GE(ch, 0);
    qx_tsounddevicechannel c = qx_test_sounddevice::channel(ch);
    EXPECT_EQ(c.attenuation, attenuationof(r.devicevolume)) << r.sx << "," << r.sy << "," << r.sz;
    EXPECT_EQ(c.pan, 10 * r.pan) << r.sx << "," << r.sy << "," << r.sz << " yaw " << r.yaw;
    qx_sound_stop(ch);
  }
  // With the global volume at 128, play and update agree for the same places.
  qx_sound_setglobalvolume(128);
  int32_t ch = qx_sound_play3d("a.snd", 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 256, 100, 4);
  EXPECT_EQ(qx_test_sounddevice::channel(ch).attenuation, attenuationof(127));
  qx_sound_update3d(ch, 0, 0, 0, 0, 0, 0, 50, 0, 0, 255, 512, 100);
  EXPECT_NE(qx_test_sounddevice::channel(ch).attenuation, attenuationof(127));
  EXPECT_EQ(qx_test_sounddevice::channel(ch).frequency, 44100);
  qx_sound_update3d(ch, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 256, 100);
  EXPECT_EQ(qx_test_sounddevice::channel(ch).attenuation, attenuationof(127));
}

// Music of a long and of a short data chunk (the short one used to make the
// fill read a negative count after its first wrap): what is heard is the
// data looped without a seam, and an update answers 1 exactly when the fill
// it made went back to the start of the data.
TEST_F(qx_sound_play, music_loops_its_data) {
  constexpr int32_t kFill = 16384;
  for (int32_t frames : {10000, 1500, 4096}) {
    qx_sound_reset();
    qx_sound_init();
    qx_lowdriver_headless_capturestart();
    std::vector<int16_t> data(2 * static_cast<size_t>(frames));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>((i * 7919) % 30001 - 15000);
    qx_tsound* s = qx_test_makesound(44100, 1, data);
    ASSERT_EQ(qx_sound_savewav(s, "music.wav"), 0);
    qx_sound_free(s);
    const int64_t size = 4 * static_cast<int64_t>(frames);
    qx_sound_initmusic("music.wav", 255, 0);
    // Fills 1 and 2 happen at the start; the k-th accepted update (the
    // first one made once k halves have begun to play) makes fill k + 3.
    int32_t accepted = 0;
    for (int32_t t = 0; t <= 1000; t += 10) {
      int32_t r = qx_sound_updatemusic(255, 0);
      int64_t played = t * 44100 / 1000 / 4096;
      if (played >= accepted) {
        int64_t a = static_cast<int64_t>(accepted + 2) * kFill;
        int64_t boundary = a == 0 ? size : (a + size - 1) / size * size;
        EXPECT_EQ(r, boundary < a + kFill ? 1 : 0) << frames << " frames, update at " << t << " ms";
        ++accepted;
      } else {
        EXPECT_EQ(r, 0) << frames << " frames, update at " << t << " ms";
      }
      qx_lowdriver_headless_advance(10);
    }
    std::vector<int16_t> left = qx_test_sounddevice::side(0), right = qx_test_sounddevice::side(1);
    ASSERT_GE(left.size(), 44100u);
    int32_t wrong = 0;
    for (size_t i = 0; i < left.size(); ++i) {
      size_t f = i % static_cast<size_t>(frames);
      wrong += left[i] != data[2 * f] || right[i] != data[2 * f + 1];
    }
    EXPECT_EQ(wrong, 0) << frames << " frames";
  }
  // A second start replaces the music; a file that is not a WAV leaves none.
  qx_sound_initmusic("music.wav", 255, 0);
  EXPECT_EQ(qx_test_sounddevice::channel(0).flags, 13u);
  EXPECT_EQ(qx_test_sounddevice::channel(1).flags, 0u) << "the old stream was stopped first";
  write("noise.snd");
  qx_sound_initmusic("noise.snd", 255, 0);
  EXPECT_EQ(qx_test_sounddevice::channel(0).flags, 0u);
  EXPECT_EQ(qx_sound_updatemusic(255, 0), 1) << "no music";
  qx_sound_resetmusic();
}

// The sound layer's start and stop: a second start while sound is on keeps
// the device, its channels and the cache (it used to close the device
// behind the program's back and drop the cache); a reset frees the cache and
// the music even when the device was closed already.
TEST_F(qx_sound_play, start_and_reset_keep_nothing_twice) {
  qx_test_failingheap heap;
  qx_sound_reset();
  write("a.snd", 22050);
  std::vector<int16_t> data(20000, 3);
  qx_tsound* s = qx_test_makesound(22050, 0, data);
  ASSERT_EQ(qx_sound_savewav(s, "music.wav"), 0);
  qx_sound_free(s);
  const int32_t blocks = qx_lowmem_getnumblock();

  qx_sound_init();
  int32_t ch = qx_sound_play2d("a.snd", 255, 256, 0, 4);
  ASSERT_EQ(ch, 0);
  qx_sound_initmusic("music.wav", 255, 0);
  std::remove("a.snd");
  qx_sound_setglobalvolume(10);
  const int32_t playing = qx_lowmem_getnumblock();
  qx_sound_init();
  EXPECT_EQ(qx_driver_issoundenabled(), 1);
  EXPECT_EQ(qx_sound_getglobalvolume(), 256);
  EXPECT_EQ(qx_sound_getstate(ch), 0);
  EXPECT_EQ(qx_lowmem_getnumblock(), playing) << "nothing dropped, nothing made";
  EXPECT_TRUE(cached("a.snd"));

  for (bool closedfirst : {false, true}) {
    if (closedfirst) {
      qx_sound_init();
      qx_sound_initmusic("music.wav", 255, 0);
      write("a.snd", 10);
      qx_sound_cache("a.snd");
      qx_driver_soundreset();
    }
    qx_sound_reset();
    EXPECT_EQ(qx_driver_issoundenabled(), 0);
    EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << (closedfirst ? "device closed first" : "device open");
  }
}
