// The sound record: creation limits, per-sample access with its bounds and
// clamping, copies and the owner link, and the module's operations driven
// from a script (null sounds and missing files reported, out values written
// back).
#include "qx_sound.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "qx_test_kes.h"

// Exercises the sound record twice, first through direct calls and then through script operations.
// The direct tests build records with qx_sound_create, read them back through the accessors and
// look into the buffer itself where an accessor would hide a stray write. The script test depends
// on its order: assemble, install the operations, execute with the console captured, then read the
// script's variables and split the captured lines into reports. Two pieces of state outlive a
// test, the destroy counter, zeroed before it is counted, and the global volume, put back at the
// end.
TEST(qx_sound, create_clamps_and_sizes) {
  struct row {
    int32_t freq, stereo, samples;
    // The size is in bytes: samples x 2 bytes x channels, so 10 samples with stereo 7 (stored as
    // 1) give 10 x 2 x 2 = 40. A negative sample count gives size 0, yet still a valid record.
    int32_t wantfreq, wantstereo, wantsize;
  };
  const row rows[] = {
      {0, 7, 10, 1, 1, 40},        {-9, -3, 10, 1, 0, 20},        {22050, 1, 1000, 22050, 1, 4000},
      {22050, 0, 1000, 22050, 0, 2000}, {8000, 0, 0, 8000, 0, 0}, {8000, 1, -5, 8000, 1, 0},
  };
  for (const row& r : rows) {
    qx_tsound* s = qx_sound_create("name", r.freq, r.stereo, r.samples);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(qx_sound_getfreq(s), r.wantfreq);
    EXPECT_EQ(qx_sound_getstereo(s), r.wantstereo);
    EXPECT_EQ(qx_sound_getsize(s), r.wantsize);
    EXPECT_EQ(qx_sound_getcrunchsize(s), r.wantsize);
    EXPECT_EQ(qx_sound_getnbsample(s), r.samples > 0 ? r.samples : 0);
    // An empty sound has no buffer at all, so code that touches the buffer directly must check the
    // size first, as the bound of the loop below does.
    EXPECT_EQ(qx_sound_getbuffer(s) == nullptr, r.wantsize == 0);
    for (int32_t i = 0; i < r.wantsize; ++i) ASSERT_EQ(s->buffer[i], 0) << "silence";
    qx_sound_free(s);
  }
  // Sizes that do not fit 32 bits make no sound.
  EXPECT_EQ(qx_sound_create("big", 8000, 1, INT32_MAX), nullptr);
  // 0x40000000 mono samples need 2^31 bytes, exactly one more than INT32_MAX, so this is the
  // smallest mono count that has to be refused.
  EXPECT_EQ(qx_sound_create("big", 8000, 0, 0x40000000), nullptr);
}

TEST(qx_sound, samples_are_bounded_and_clamped) {
  qx_tsound* mono = qx_sound_create("m", 8000, 0, 4);
  qx_tsound* stereo = qx_sound_create("s", 8000, 1, 4);
  // A mono sound stores one value for both sides. Each side is clamped to 16 bits before they are
  // averaged: averaging 40000 and -40000 first would give 0, not the -1 expected below.
  qx_sound_setsample(mono, 1, 40000, -40000);
  // (301 + 100) >> 1 is 200, the half dropped; both sides read back as that one value.
  qx_sound_setsample(mono, 2, 301, 100);
  qx_sound_setsample(stereo, 3, 40000, -40000);
  const uint8_t guard[2] = {0x5A, 0xA5};  // the buffer's slack past the last sample, marked
  // Four mono samples fill bytes 0 to 7, so bytes 8 and 9 are where an unchecked write to index 4
  // would land. The allocation has to reach past the sample bytes for this.
  std::memcpy(mono->buffer + 8, guard, 2);
  qx_sound_setsample(mono, 4, 9, 9);   // one past the end: nothing
  qx_sound_setsample(mono, -1, 9, 9);
  struct row {
    qx_tsound* s;
    int32_t index, left, right;
  };
  const row rows[] = {
      {mono, 1, -1, -1},       // (32767 + -32768) >> 1
      {mono, 2, 200, 200},     {stereo, 3, 32767, -32768}, {mono, -1, 0, 0},
      {mono, 4, 0, 0},         {nullptr, 0, 0, 0},
  };
  for (const row& r : rows) {
    // 77 is no expected result, so the rows that want 0 prove that a bad index or a null sound
    // still writes both out values.
    int32_t l = 77, rr = 77;
    qx_sound_getsample(r.s, r.index, &l, &rr);
    EXPECT_EQ(l, r.left) << "index " << r.index;
    EXPECT_EQ(rr, r.right) << "index " << r.index;
  }
  // qx_rd16 takes the low byte first, so the bytes 0x5A, 0xA5 read as 0xA55A.
  EXPECT_EQ(qx_rd16(mono->buffer + 8), 0xA55Au) << "nothing written past the last sample";
  // A packed sound is unpacked by the access and stays unpacked.
  qx_sound_crunch(stereo, 1);
  // Without a sound that is really packed here, the unpacking check after the read would pass for
  // nothing.
  ASSERT_EQ(qx_sound_getcrunch(stereo), 1);
  int32_t l = 0, r = 0;
  qx_sound_getsample(stereo, 3, &l, &r);
  EXPECT_EQ(qx_sound_getcrunch(stereo), 0);
  // Packing loses precision, so the extremes come back only near their old values; an exact
  // comparison would be wrong here.
  EXPECT_NEAR(l, 32767, 400);
  EXPECT_NEAR(r, -32768, 400);
  qx_sound_free(mono);
  qx_sound_free(stereo);
}

namespace {
// Shared by the whole test program, hence the reset just before the frees that are counted.
int destroyed = 0;
void* lastowner = nullptr;
void ondestroy(void* owner) {
  ++destroyed;
  lastowner = owner;
}
}  // namespace

TEST(qx_sound, copies_names_and_owner_link) {
  qx_tsound* s = qx_sound_create("first", 11025, 1, 300);
  // The pointer is taken before the rename on purpose: qx_sound_setname rewrites the text in
  // place, so a caller holding this pointer sees the new name.
  char* name = qx_sound_getname(s);
  qx_sound_setname(s, "second");
  EXPECT_STREQ(name, "second") << "the record's own text";
  std::string longname(600, 'x');
  qx_sound_setname(s, longname.c_str());
  // 600 characters are cut to 511, which with the terminator makes 512 bytes.
  EXPECT_EQ(std::strlen(qx_sound_getname(s)), 511u);
  // The setter clamps to 1 just as creation does. The frequency has no part in the size, which
  // stays 300 x 2 x 2 = 1200.
  qx_sound_setfreq(s, -5);
  EXPECT_EQ(qx_sound_getfreq(s), 1);
  EXPECT_EQ(qx_sound_getsize(s), 1200);
  // Index 299 is the last sample, bytes 1196 to 1199, so the comparison of the copy fails if its
  // tail is missing.
  qx_sound_setsample(s, 299, 1234, -4321);
  int owner = 0;
  qx_sound_setparentclass(s, &owner, ondestroy);
  EXPECT_EQ(qx_sound_getparentclass(s), &owner);

  // A copy carries the samples but no owner; a packed copy stays packed.
  qx_tsound* c = qx_sound_copy(s);
  EXPECT_EQ(qx_sound_getparentclass(c), nullptr);
  EXPECT_EQ(std::memcmp(c->buffer, s->buffer, 1200), 0);
  EXPECT_NE(c->buffer, s->buffer);
  qx_sound_crunch(c, 4);
  qx_tsound* p = qx_sound_copy(c);
  // These two asserts come first because the comparison below reads crunchsize bytes from both
  // buffers.
  ASSERT_EQ(qx_sound_getcrunch(p), 4);
  ASSERT_EQ(qx_sound_getcrunchsize(p), qx_sound_getcrunchsize(c));
  EXPECT_EQ(std::memcmp(p->buffer, c->buffer, static_cast<size_t>(c->crunchsize)), 0);
  destroyed = 0;
  qx_sound_free(p);
  qx_sound_free(c);
  // If a copy inherited the owner link, freeing it would tell the owner that its sound is gone
  // while the original still lives.
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(qx_sound_free(s), 0);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(lastowner, &owner);
  EXPECT_EQ(qx_sound_free(nullptr), -1);
  EXPECT_EQ(qx_sound_copy(nullptr), nullptr);
}

class qx_sound_bind : public qx_test_kesmachine {};

// Call results arrive in $a0 (pointers) or $d0 (integers) and the next call may overwrite them, so
// the script moves each one to a register of its own. The test reads those by index: $dN is
// variable 3N and $aN is 3N + 2, so $d5 is 15 and $a4 is 14.
TEST_F(qx_sound_bind, operations_from_a_script) {
  qx_tkesclass* c = assemble("Sounds",
                             "dim l, int\n"
                             "dim r, int\n"
                             "callcfunction qx_sound_create, string::beep, 0, 7, 3\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_sound_setsample, $a4, 2, 40000, -5\n"
                             "callcfunction qx_sound_getsample, $a4, 2, l, r\n"
                             "callcfunction qx_sound_getnbsample, $a4\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_sound_getfreq, $a4\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_sound_getname, $a4\n"
                             "mov $a7, $a0\n"
                             "callcfunction qx_sound_crunch, $a4, 3\n"
                             "callcfunction qx_sound_getcrunch, $a4\n"
                             "mov $d8, $d0\n"
                             "callcfunction qx_sound_free, 0\n"                                  // 16: reported
                             "mov $d9, $d0\n"
                             "callcfunction qx_sound_loadwav, string::missing.wav\n"             // 18: reported
                             "mov $a10, $a0\n"
                             "callcfunction qx_sound_initmusic, string::missing.wav, 100, 0\n"   // 20: reported
                             "mov $d11, $d0\n"
                             "callcfunction qx_sound_editorsave, 0\n"                            // 22: reported
                             "callcfunction qx_sound_mixsound, $a4, 0\n"                         // 23: reported
                             "callcfunction qx_sound_copysound, $a4, 0, 0\n"
                             "callcfunction qx_sound_setglobalvolume, 300\n"
                             "mov $d12, $d0\n"
                             "callcfunction qx_sound_getglobalvolume\n"
                             "mov $d13, $d0\n"
                             "callcfunction qx_sound_play2d, string::x.wav, 255, 256, 0, 2\n"
                             "mov $d14, $d0\n"
                             "callcfunction qx_sound_free, $a4\n"
                             "mov $d15, $d0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_sound_ginstall(c), 0);
  // The run answers 0 although five calls are reported: a reported error does not stop the script,
  // and the calls after it still run.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Stereo 7 was stored as 1, so the sides stay apart: 40000 is clamped to 32767 and -5 is kept,
  // with no averaging.
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "l")), 32767) << "written back";
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "r")), -5);
  EXPECT_EQ(qx_kes_getvariableint(15), 3);
  EXPECT_EQ(qx_kes_getvariableint(18), 1) << "frequency 0 stored as 1";
  EXPECT_EQ(qx_kes_getvariablevoid(23), qx_kes_getvariablevoid(14)) << "the record's own name, its first field";
  EXPECT_EQ(qx_kes_getvariableint(24), 3);
  EXPECT_EQ(qx_kes_getvariableint(27), -1) << "free of a null sound";
  EXPECT_EQ(qx_kes_getvariablevoid(32), 0u) << "no file, no sound";
  EXPECT_EQ(qx_kes_getvariableint(33), -1) << "initmusic of a missing file";
  EXPECT_EQ(qx_kes_getvariableint(36), 0) << "setglobalvolume answers 0";
  EXPECT_EQ(qx_kes_getvariableint(39), 256) << "and stored the clamped volume";
  EXPECT_EQ(qx_kes_getvariableint(42), -1) << "no sound output: no channel";
  EXPECT_EQ(qx_kes_getvariableint(45), 0);
  // Five reports of five lines: the null free, the empty file, the music
  // and the editor at their own source lines, the missing second sound.
  // Besides them the two reads of the missing file say which file and why
  // (the ring wraps their lines).
  std::vector<std::string> reports;
  std::string files;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "Kes execution error detected:") {
      files += lines[i];
      continue;
    }
    // Keeps the range copied below inside the captured lines if a report is cut short.
    ASSERT_LE(i + 5, lines.size());
    reports.insert(reports.end(), lines.begin() + static_cast<std::ptrdiff_t>(i),
                   lines.begin() + static_cast<std::ptrdiff_t>(i + 5));
    // Together with the loop's own step this passes the five lines of the report.
    i += 4;
  }
  EXPECT_EQ(files,
            "qx_sound_loadwav() error: file not read: missing.wav: No such file or directory"
            "qx_sound_initmusic() error: file not read: missing.wav: No such file or directory");
  ASSERT_EQ(reports.size(), 25u);
  // Script lines count from 1 and include the dim lines, so adding a line above a reported call
  // shifts these numbers. Entries pair by index with cfile, whose two spellings are compared
  // exactly.
  const char* kesline[5] = {"16", "18", "20", "22", "23"};
  const char* cfile[5] = {"../../sources/qx_sound.cpp", "../../sources/qx_sound.cpp", "../../sources/qx_sound",
                          "../../sources/qx_sound", "../../sources/qx_sound.cpp"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(reports[5 * i], "Kes execution error detected:");
    EXPECT_EQ(reports[5 * i + 2], std::string("  Error KES line:") + kesline[i]);
    EXPECT_EQ(reports[5 * i + 3], std::string("  Error C file:\"") + cfile[i] + "\"");
  }
  // Report k starts at 5k and its last entry is the C line: 14 is 5 x 2 + 4, the music, and 19 is
  // 5 x 3 + 4, the editor. These two values are fixed text, not positions to keep up to date.
  EXPECT_EQ(reports[14], "  Error C line:3612");
  EXPECT_EQ(reports[19], "  Error C line:6770");
  // The volume belongs to the module, not to a sound, so it is left at full for whatever test runs
  // next.
  qx_sound_setglobalvolume(256);
}
