// Out of memory in the sound module: every allocation of a load, a save, a
// move between pack levels and an edit fails in turn (the heap's injected
// failure). Loads fail and keep no block, saves keep the old file, and a
// sound that could not be changed is left as it was: a packed sound that
// could not be unpacked stays packed, it never turns silent (one moved
// between two packed levels may be left unpacked when only the packing
// failed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qx_lowmem.h"
#include "qx_sound.h"
#include "qx_test_files.h"
#include "qx_test_memory.h"

namespace {

class qx_sound_outofmemory : public ::testing::Test {
 protected:
  qx_test_failingheap heap;
  qx_test_folder dir;
};

qx_tsound* tone(int32_t stereo) {
  qx_tsound* s = qx_sound_create("tone", 11025, stereo, 700);
  for (int32_t i = 0; i < 700; ++i) {
    int32_t v = static_cast<int32_t>(9000 * std::sin(i * 0.07));
    qx_sound_setsample(s, i, v, -v / 2);
  }
  return s;
}

std::vector<uint8_t> bytesof(const qx_tsound* s) {
  int32_t n = s->crunch ? s->crunchsize : s->size;
  return std::vector<uint8_t>(s->buffer, s->buffer + n);
}

}  // namespace

TEST_F(qx_sound_outofmemory, loads_fail_and_keep_nothing) {
  qx_tsound* s = tone(1);
  ASSERT_EQ(qx_sound_save(s, "plain.snd"), 0);
  ASSERT_EQ(qx_sound_savewav(s, "plain.wav"), 0);
  qx_sound_crunch(s, 4);
  ASSERT_EQ(qx_sound_save(s, "packed.snd"), 0);
  qx_sound_free(s);
  for (const char* path : {"plain.snd", "packed.snd", "plain.wav"}) {
    SCOPED_TRACE(path);
    int32_t blocks = qx_lowmem_getnumblock();
    int32_t failures = 0;
    qx_test_eachfailure(
        [&] {
          qx_tsound* t = std::strstr(path, ".wav") ? qx_sound_loadwav(path) : qx_sound_load(path);
          qx_sound_free(t);
          return t != nullptr;
        },
        [&](int32_t n) {
          ++failures;
          EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "blocks kept after failure " << n;
        });
    EXPECT_GT(failures, 0);
  }
}

TEST_F(qx_sound_outofmemory, saves_keep_the_old_file) {
  qx_tsound* old = qx_sound_create("old", 8000, 0, 10);
  qx_tsound* s = tone(0);
  for (const char* path : {"s.snd", "s.wav"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(qx_sound_saveall(old, path), 0);
    std::vector<uint8_t> before = qx_test_readfile(path);
    std::vector<std::string> names = qx_test_listfolder(dir.folder);
    int32_t blocks = qx_lowmem_getnumblock();
    qx_test_eachfailure([&] { return qx_sound_saveall(s, path) == 0; },
                [&](int32_t n) {
                  EXPECT_EQ(qx_test_readfile(path), before) << "after failure " << n;
                  EXPECT_EQ(qx_test_listfolder(dir.folder), names) << "a temporary left after failure " << n;
                  EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "blocks kept after failure " << n;
                });
    EXPECT_NE(qx_test_readfile(path), before);
  }
  qx_sound_free(old);
  qx_sound_free(s);
}

TEST_F(qx_sound_outofmemory, a_sound_that_cannot_change_stays_as_it_was) {
  struct change {
    const char* name;
    int32_t level;  // the level the sound starts at
    std::function<void(qx_tsound*)> op;
    std::function<bool(qx_tsound*)> done;  // the change happened
  };
  const change changes[] = {
      {"pack", 0, [](qx_tsound* s) { qx_sound_crunch(s, 2); }, [](qx_tsound* s) { return s->crunch == 2; }},
      {"unpack", 5, [](qx_tsound* s) { qx_sound_crunch(s, 0); }, [](qx_tsound* s) { return s->crunch == 0; }},
      {"repack", 1, [](qx_tsound* s) { qx_sound_crunch(s, 3); }, [](qx_tsound* s) { return s->crunch == 3; }},
      {"convert", 0, [](qx_tsound* s) { qx_sound_convert(s, 22050, 0); }, [](qx_tsound* s) { return s->freq == 22050; }},
      {"insert", 0, [](qx_tsound* s) { qx_sound_insertsample(s, 100, 3); },
       [](qx_tsound* s) { return qx_sound_getnbsample(s) == 800; }},
      {"append", 0, [](qx_tsound* s) { qx_sound_appendsound(s, s, 0); },
       [](qx_tsound* s) { return qx_sound_getnbsample(s) == 1400; }},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.name);
    qx_tsound* s = tone(1);
    qx_sound_crunch(s, c.level);
    const std::vector<uint8_t> before = bytesof(s);
    const int32_t size = s->size;
    qx_tsound* plain = qx_sound_copy(s);
    qx_sound_crunch(plain, 0);
    const std::vector<uint8_t> unpacked = bytesof(plain);
    qx_sound_free(plain);
    // The change done with memory to spare, for comparison.
    qx_tsound* want = qx_sound_copy(s);
    c.op(want);
    ASSERT_TRUE(c.done(want));
    qx_test_eachfailure(
        [&] {
          c.op(s);
          return c.done(s);
        },
        [&](int32_t n) {
          EXPECT_EQ(s->size, size) << "after failure " << n;
          if (s->crunch == c.level) {
            EXPECT_EQ(bytesof(s), before) << "after failure " << n;
          }
          else EXPECT_TRUE(s->crunch == 0 && bytesof(s) == unpacked) << "after failure " << n;
        });
    EXPECT_EQ(bytesof(s), bytesof(want));
    qx_sound_free(want);
    qx_sound_free(s);
  }
}
