// Stream kinds: numbered image sequences (zero prefixes, frame count, sizes
// from the opened file, frames that disappear, writing with the savers),
// pictures made by ImageMagick, the WAV sound track found beside a sequence
// and a WAV file alone (its samples frame by frame, looping, also when the
// data is shorter than one frame), the kinds that never open, and plug-in
// handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_plugin.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_video.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<uint8_t> bytes;

// Saves a w x h 16-bit picture filled with one RGB565 word.
void savesolid(const char* name, int32_t w, int32_t h, uint16_t word) {
  qx_tbitmap* b = qx_bitmap_create(name, w, h, 16);
  for (int32_t i = 0; i < w * h; ++i) qx_wr16(b->picture + 2 * i, word);
  ASSERT_EQ(qx_bitmap_save(b, name), 0) << name;
  qx_bitmap_free(b);
}

uint16_t firstword(qx_tvideostream* s) { return static_cast<uint16_t>(qx_rd16(qx_videostream_getbitmap(s)->picture)); }

// A 16-bit PCM WAV of the samples (frames of channels values).
bytes wavfile(int32_t rate, int32_t channels, const std::vector<int16_t>& samples) {
  bytes data;
  for (int16_t v : samples) data = data + bytes{uint8_t(v), uint8_t(uint16_t(v) >> 8)};
  bytes fmt = qx_test_int(0);
  qx_wr16(fmt.data(), 1);
  qx_wr16(fmt.data() + 2, static_cast<uint32_t>(channels));
  fmt = fmt + qx_test_int(rate) + qx_test_int(rate * channels * 2) + bytes{uint8_t(channels * 2), 0, 16, 0};
  bytes body = bytes{'W', 'A', 'V', 'E'} + bytes{'f', 'm', 't', ' '} + qx_test_int(16) + fmt + bytes{'d', 'a', 't', 'a'} +
               qx_test_int(static_cast<int32_t>(data.size())) + data;
  return bytes{'R', 'I', 'F', 'F'} + qx_test_int(static_cast<int32_t>(body.size())) + body;
}

std::vector<int16_t> framesamples(qx_tvideostream* s) {
  qx_tsound* snd = qx_videostream_getsound(s);
  std::vector<int16_t> v;
  auto* p = static_cast<uint8_t*>(qx_sound_getbuffer(snd));
  for (int32_t i = 0; i < qx_sound_getsize(snd); i += 2) v.push_back(static_cast<int16_t>(qx_rd16(p + i)));
  return v;
}

}  // namespace

TEST(qx_videostream_kinds, sequence_frames_with_zero_prefixes) {
  qx_test_folder folder;
  qx_test_heap heap;
  savesolid("a0.lmd", 8, 4, 0x1111);
  savesolid("a01.lmd", 8, 4, 0x2222);
  savesolid("a002.lmd", 16, 8, 0x3333);  // the opened file gives the sizes
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_EQ(qx_videostream_open(s, (folder.folder + "a002.lmd").c_str(), 1), 1);
  EXPECT_EQ(qx_videostream_getnbframe(s), 3);
  EXPECT_EQ(qx_videostream_getsizex(s), 16);
  EXPECT_EQ(qx_videostream_getsizey(s), 8);
  EXPECT_EQ(qx_videostream_getframepersecond(s), 15);
  EXPECT_STREQ(qx_videostream_getname(s), "a002");
  EXPECT_STREQ(static_cast<const char*>(qx_videostream_getvideopointer(s)), "a");
  const uint16_t words[] = {0x1111, 0x2222, 0x3333};
  for (int32_t k : {0, 1, 2, 0, 1}) {
    EXPECT_EQ(qx_videostream_read(s), k);
    EXPECT_EQ(firstword(s), words[k]) << k;
  }
  // A frame that disappears shows frame 0; when frame 0 goes too, black.
  fs::remove("a002.lmd");
  EXPECT_EQ(qx_videostream_read(s), 0);
  EXPECT_EQ(firstword(s), 0x1111);
  fs::remove("a0.lmd");
  EXPECT_EQ(qx_videostream_read(s), 1);
  EXPECT_EQ(qx_videostream_read(s), -1);
  EXPECT_EQ(firstword(s), 0);
  qx_videostream_close(s);
  qx_videostream_free(s);
}

TEST(qx_videostream_kinds, sequences_that_do_not_open) {
  qx_test_folder folder;
  qx_test_heap heap;
  savesolid("b1.lmd", 4, 4, 1);    // no frame 0
  bytes junk = {1, 2, 3, 4};
  qx_test_writefile("c0.lmd", junk);  // frame 0 exists but does not load
  const char* cases[] = {"b1.lmd", "c0.lmd", "film.avi", "talk.snd", "missing.lmd", "clip.xyz"};
  for (const char* file : cases) {
    qx_test_writefile("film.avi", junk);
    qx_test_writefile("talk.snd", junk);
    qx_tvideostream* s = qx_videostream_new();
    EXPECT_EQ(qx_videostream_open(s, file, 1), 0) << file;
    EXPECT_EQ(qx_videostream_getvideopointer(s), nullptr) << file;
    EXPECT_EQ(qx_videostream_getfilemode(s), -1) << file;
    qx_videostream_free(s);
  }
}

TEST(qx_videostream_kinds, writing_sequences) {
  qx_test_folder folder;
  qx_test_heap heap;
  struct writecase {
    const char* file;
    int32_t fps;
    int32_t opens;
    std::vector<std::string> made;
    int32_t result;  // of each write
  };
  const writecase cases[] = {
      {"out.lmd", 5, 1, {"out0.lmd", "out1.lmd", "out2.lmd"}, 0},
      {"out5.lmr", 5, 1, {"out50.lmr", "out51.lmr", "out52.lmr"}, 0},
      {"nopic.lmd", 0, 1, {}, -1},  // no frame bitmap: nothing to write
      {"out.pcx", 5, 0, {}, 0},
      {"out.bmp", 5, 0, {}, 0},
      {"out.iff", 5, 0, {}, 0},
      {"out.dds", 5, 0, {}, 0},
      {"out.avi", 5, 0, {}, 0},
      {"out.snd", 5, 0, {}, 0},
      {"out.wav", 5, 0, {}, 0},
  };
  for (const writecase& c : cases) {
    for (const std::string& f : qx_test_listfolder(folder.folder)) fs::remove(f);
    qx_tvideostream* s = qx_videostream_new();
    qx_videostream_setsizex(s, 6);
    qx_videostream_setsizey(s, 3);
    qx_videostream_setframepersecond(s, c.fps);
    ASSERT_EQ(qx_videostream_open(s, c.file, 0), c.opens) << c.file;
    if (c.opens) {
      for (int32_t k = 0; k < 3; ++k) {
        if (qx_tbitmap* b = qx_videostream_getbitmap(s)) qx_wr16(b->picture, static_cast<uint32_t>(0x100 + k));
        EXPECT_EQ(qx_videostream_write(s), c.result == 0 ? k : -1) << c.file;
      }
    }
    qx_videostream_close(s);
    qx_videostream_free(s);
    EXPECT_EQ(qx_test_listfolder(folder.folder), c.made) << c.file;
    for (size_t k = 0; k < c.made.size(); ++k) {
      qx_tbitmap* b = qx_bitmap_loadall(c.made[k].c_str());
      if (!b && std::string(c.file).find(".lmd") != std::string::npos) b = qx_bitmap_load(c.made[k].c_str());
      if (!b) b = qx_bitmap_loadlmr(c.made[k].c_str());
      ASSERT_NE(b, nullptr) << c.made[k];
      qx_bitmap_crunch(b, 0);
      qx_bitmap_convert(b, 16);
      EXPECT_EQ(b->sizex, 6);
      EXPECT_EQ(qx_rd16(b->picture), 0x100 + k) << c.made[k];
      qx_bitmap_free(b);
    }
  }
}

// A picture the file system refuses (a folder stands where it goes) is a
// failed write: -1, the frame is not counted, and the next write tries the
// same name again.
TEST(qx_videostream_kinds, a_refused_sequence_picture_fails_the_write) {
  qx_test_folder folder;
  qx_test_heap heap;
  fs::create_directory("out0.lmd");
  qx_tvideostream* s = qx_videostream_new();
  qx_videostream_setsizex(s, 6);
  qx_videostream_setsizey(s, 3);
  qx_videostream_setframepersecond(s, 5);
  ASSERT_EQ(qx_videostream_open(s, "out.lmd", 0), 1);
  EXPECT_EQ(qx_videostream_write(s), -1);
  EXPECT_EQ(qx_videostream_write(s), -1);
  fs::remove("out0.lmd");
  EXPECT_EQ(qx_videostream_write(s), 0);
  EXPECT_EQ(qx_videostream_write(s), 1);
  qx_videostream_close(s);
  qx_videostream_free(s);
  EXPECT_EQ(qx_test_listfolder(folder.folder), (std::vector<std::string>{"out0.lmd", "out1.lmd"}));
}

// Frames made by ImageMagick with every zero prefix, read through the TGA
// reader.
TEST(qx_videostream_kinds, imagemagick_tga_sequence) {
  qx_test_folder folder;
  qx_test_heap heap;
  const char* colours[] = {"#ff0000", "#00ff00", "#0000ff"};
  const char* names[] = {"a0.tga", "a01.tga", "a002.tga"};
  for (int i = 0; i < 3; ++i) {
    std::string cmd = std::string("convert -size 12x6 xc:'") + colours[i] + "' -depth 8 -type TrueColor " + names[i];
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  qx_tbitmap* probe = qx_bitmap_loadtga("a0.tga");
  if (!probe) GTEST_SKIP() << "the engine reads no TGA files yet";
  qx_bitmap_free(probe);
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_EQ(qx_videostream_open(s, "a01.tga", 1), 1);
  EXPECT_EQ(qx_videostream_getnbframe(s), 3);
  EXPECT_EQ(qx_videostream_getsizex(s), 12);
  const uint16_t words[] = {0xF800, 0x07E0, 0x001F};
  for (int32_t k : {0, 1, 2, 0}) {
    EXPECT_EQ(qx_videostream_read(s), k);
    EXPECT_EQ(firstword(s), words[k]);
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
}

TEST(qx_videostream_kinds, sequence_sound_track) {
  qx_test_folder folder;
  qx_test_heap heap;
  savesolid("walk0.lmd", 4, 4, 1);
  savesolid("walk1.lmd", 4, 4, 2);
  savesolid("walk2.lmd", 4, 4, 3);
  savesolid("walk3.lmd", 4, 4, 4);
  std::vector<int16_t> samples(3000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7);
  qx_test_writefile("walk.wav", wavfile(1500, 1, samples));  // walk3.wav and walk.wav... are tried; walk.wav is found
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_EQ(qx_videostream_open(s, "walk3.lmd", 1), 1);
  EXPECT_EQ(qx_videostream_getsoundfrequency(s), 1500);
  EXPECT_EQ(qx_videostream_getsampleperframe(s), 100);  // rate / 15 without a frame rate
  ASSERT_NE(qx_videostream_getsound(s), nullptr);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(qx_videostream_read(s), k);
    std::vector<int16_t> expected(samples.begin() + 100 * k, samples.begin() + 100 * (k + 1));
    EXPECT_EQ(framesamples(s), expected) << k;
  }
  qx_videostream_close(s);
  // No WAV: the sequence opens without sound.
  fs::remove("walk.wav");
  ASSERT_EQ(qx_videostream_open(s, "walk3.lmd", 1), 1);
  EXPECT_EQ(qx_videostream_getsound(s), nullptr);
  qx_videostream_close(s);
  qx_videostream_free(s);
}

// A track whose rate no device plays would size each frame sound from a
// few header bytes (2,000,000,000 Hz: 133 M samples a frame, read over and
// over from the track's 36 samples): it is refused with a console line and
// the sequence opens without sound; the fastest rate the device plays is
// still taken.
TEST(qx_videostream_kinds, sound_tracks_beyond_the_devices_rate_are_refused) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  savesolid("walk0.lmd", 4, 4, 1);
  const std::vector<int16_t> samples(36, 5);
  for (const int32_t rate : {2000000000, 100001, 100000}) {
    qx_test_writefile("walk.wav", wavfile(rate, 1, samples));
    qx_tvideostream* s = qx_videostream_new();
    ASSERT_EQ(qx_videostream_open(s, "walk0.lmd", 1), 1) << rate;
    if (rate > 100000) {
      EXPECT_EQ(qx_videostream_getsound(s), nullptr) << rate;
      EXPECT_EQ(qx_test_consolelines(1)[0], "WAV track: sample rate out of range");
    } else {
      ASSERT_NE(qx_videostream_getsound(s), nullptr);
      EXPECT_EQ(qx_videostream_getsampleperframe(s), rate / 15);
      EXPECT_EQ(qx_videostream_read(s), 0);
      EXPECT_EQ(framesamples(s), std::vector<int16_t>(static_cast<size_t>(rate / 15), 5));
    }
    qx_videostream_close(s);
    qx_videostream_free(s);
  }
}

// A WAV file alone: max size per frame sets the samples per frame; each
// read fills the frame sound from the data and wraps at its end, as often
// as a frame needs when the data is shorter than one frame.
TEST(qx_videostream_kinds, wav_alone) {
  qx_test_folder folder;
  qx_test_heap heap;
  struct wavcase {
    const char* what;
    int32_t channels, values, maxsize;
    int32_t perframe;  // samples per frame (0: no frame sound)
  };
  const wavcase cases[] = {
      {"stereo", 2, 2600, 4000, 1000},
      {"mono, data of two and a half frames", 1, 5000, 4000, 2000},
      {"mono, data shorter than a frame", 1, 3, 16, 8},
      {"no budget", 1, 100, 0, 0},
  };
  for (const wavcase& c : cases) {
    std::vector<int16_t> values(static_cast<size_t>(c.values));
    for (int32_t i = 0; i < c.values; ++i) values[static_cast<size_t>(i)] = static_cast<int16_t>(i * 3 + 1);
    qx_test_writefile("alone.wav", wavfile(8000, c.channels, values));
    qx_tvideostream* s = qx_videostream_new();
    qx_videostream_setmaxsizeperframe(s, c.maxsize);
    ASSERT_EQ(qx_videostream_open(s, "alone.wav", 1), 1) << c.what;
    EXPECT_EQ(qx_videostream_getsampleperframe(s), c.perframe) << c.what;
    EXPECT_EQ(qx_videostream_getsoundstereo(s), c.channels == 2) << c.what;
    EXPECT_EQ(qx_videostream_getbitmap(s), nullptr);
    if (c.perframe == 0) {
      EXPECT_EQ(qx_videostream_getsound(s), nullptr) << c.what;
    }
    // Three frames read, against the data repeated endlessly.
    size_t n = static_cast<size_t>(c.perframe * c.channels);
    for (size_t k = 0; k < 3 && n > 0; ++k) {
      EXPECT_EQ(qx_videostream_read(s), 0);
      EXPECT_EQ(qx_videostream_getcurrentframe(s), -1);
      std::vector<int16_t> expected;
      for (size_t i = 0; i < n; ++i) expected.push_back(values[(k * n + i) % values.size()]);
      EXPECT_EQ(framesamples(s), expected) << c.what << " frame " << k;
    }
    qx_videostream_close(s);
    qx_videostream_free(s);
  }
  // Mode 0 never opens a WAV file; nor does one without a header.
  qx_tvideostream* s = qx_videostream_new();
  EXPECT_EQ(qx_videostream_open(s, "alone.wav", 0), 0);
  qx_test_writefile("bad.wav", bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_EQ(qx_videostream_open(s, "bad.wav", 1), 0);
  qx_videostream_free(s);
}

// ---- Plug-in kind ----

namespace {

std::vector<int32_t> calls;
int32_t openresult = 1;

// A handler of ".clp": it opens with a 4 x 2 picture at 5 frames per
// second, numbers its frames in the picture, and logs every code.
int32_t cliphandler() {
  int32_t code = qx_plugin_callbackgetintparameter(4);
  calls.push_back(code);
  auto* s = static_cast<qx_tvideostream*>(qx_plugin_callbackgetvoidparameter(0));
  switch (code) {
    case 0:
      qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(3)), "CLP");
      return 0;
    case 1:
      if (!openresult) return 0;
      qx_videostream_setsizex(s, 4);
      qx_videostream_setsizey(s, 2);
      qx_videostream_setframepersecond(s, 5);
      qx_videostream_setnbframe(s, 9);
      return 1;
    case 3: {
      int32_t k = qx_videostream_getcurrentframe(s) + 1;
      qx_videostream_setcurrentframe(s, k);
      qx_wr16(qx_videostream_getbitmap(s)->picture, static_cast<uint32_t>(k));
      return k;
    }
    case 4:
      return 40;
    default:
      return 0;
  }
}

}  // namespace

TEST(qx_videostream_kinds, plugin_handlers) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_writefile("movie.clp", bytes{1});
  qx_plugin_callbackinsert("qx_videostream_extension", reinterpret_cast<void (*)()>(cliphandler));
  qx_tvideostream* s = qx_videostream_new();
  calls.clear();
  ASSERT_EQ(qx_videostream_open(s, "movie.clp", 1), 1);
  EXPECT_EQ(qx_videostream_getnbframe(s), 9);
  ASSERT_NE(qx_videostream_getbitmap(s), nullptr);  // made from the fields the handler set
  EXPECT_EQ(qx_videostream_read(s), 0);
  EXPECT_EQ(qx_videostream_read(s), 1);
  EXPECT_EQ(firstword(s), 1);
  qx_videostream_close(s);
  EXPECT_EQ(calls, (std::vector<int32_t>{0, 1, 3, 3, 2}));
  // Writing is the handler's too.
  ASSERT_EQ(qx_videostream_open(s, "new.clp", 0), 1);
  EXPECT_EQ(qx_videostream_write(s), 40);
  qx_videostream_close(s);
  // A handler that refuses the file ends the open.
  calls.clear();
  openresult = 0;
  EXPECT_EQ(qx_videostream_open(s, "movie.clp", 1), 0);
  EXPECT_EQ(calls, (std::vector<int32_t>{0, 1}));
  openresult = 1;
  qx_videostream_free(s);
  qx_plugin_callbackfree();
}
