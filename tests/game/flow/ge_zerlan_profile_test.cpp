// The profile record: its bytes as saved (read back by an independent Python
// reader that checks the header, the checksum and the packed payload), the
// per-slot accessors, the drawn name, erase, and loading of missing,
// damaged and short records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ge_zerlan.hpp"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_screen.h"

namespace {

// The files of the save folder but its lock file, which every record write
// takes and which holds no record.
std::vector<std::string> ge_zerlan_profile_records() {
  std::vector<std::string> names = qx_test_listfolder(qx_driver_getsavefolder());
  names.erase(std::remove(names.begin(), names.end(), "morvatin.lock"), names.end());
  return names;
}

}  // namespace

namespace {

// The save records of the test in a folder of their own.
class ge_zerlan_profile : public ::testing::Test {
 protected:
  qx_test_folder folder;
  ge_zerlan game;
  std::string file;
  void SetUp() override {
    setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
    qx_plugin_install();
    file = std::string(qx_driver_getsavefolder()) + "/morvatin_zerlan.sav";
    ge_profiles_reset(game.getprofiles());
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
  std::vector<uint8_t> saved() {
    void* block = nullptr;
    int32_t size = 0;
    EXPECT_EQ(qx_driver_memorycardload("zerlan", &block, &size), 1);
    std::vector<uint8_t> v(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    qx_mem_dealloc(block, "test", __LINE__);
    return v;
  }
  std::vector<uint8_t> inmemory() {
    std::vector<uint8_t> v(GE_PROFILE_SIZE);
    ge_profiles_write(*game.getprofiles(), v.data());
    return v;
  }
};

// Reads the save file with struct: "SAVE", the checksum (reflected CRC-32,
// start 0, no final xor) over the sizes and payload, the unpacked size 326,
// the packed size filling the file, and the payload equal to what the
// reference packer makes of the expected fresh record.
const char* kReader = R"PY(
import struct, sys
path, support = sys.stdin.read().split()
sys.path.insert(0, support)
import qx_crunch_reference as ref
data = open(path, 'rb').read()
magic, crc, unpacked, packed = struct.unpack_from('<4sIii', data, 0)
assert magic == b'SAVE', magic
def crc32(b):
    c = 0
    for x in b:
        c ^= x
        for _ in range(8):
            c = (c >> 1) ^ (0xEDB88320 if c & 1 else 0)
    return c
assert crc == crc32(data[8:16 + packed]), 'checksum'
assert unpacked == 326, unpacked
assert 16 + packed == len(data), (packed, len(data))
slot = bytearray(162)
slot[149:156] = b'\xff' * 7
slot[156] = 128; slot[157] = 128; slot[158] = 255
fresh = bytes(slot) * 2 + b'\0\0'
assert ref.pack(3, 0, fresh) == data[16:], 'payload'
print('ok', unpacked, packed)
)PY";

TEST_F(ge_zerlan_profile, fresh_record_saved_at_once_is_the_golden_326_bytes) {
  game.saveprofiles();
  std::vector<uint8_t> golden(GE_PROFILE_SIZE, 0);
  for (int32_t base : {0, int32_t{GE_PROFILE_SLOTSIZE}}) {
    for (int32_t i = 149; i <= 155; ++i) golden[base + i] = 255;
    golden[base + 156] = golden[base + 157] = 128;
    golden[base + 158] = 255;
  }
  EXPECT_EQ(saved(), golden);
  // Seeds of the loader's fuzz target: the record file, and the payload.
  std::vector<uint8_t> seed = {0};
  for (uint8_t b : qx_test_readfile(file)) seed.push_back(b);
  qx_test_fuzzseed("zerlan_profile", "fresh_file", seed);
  seed = {1};
  seed.insert(seed.end(), golden.begin(), golden.end());
  qx_test_fuzzseed("zerlan_profile", "fresh_payload", seed);
  bool ok = false;
  std::string out = qx_test_python(kReader, file + " " + qx_test_sourcepath("support"), &ok);
  EXPECT_TRUE(ok) << out;
  EXPECT_EQ(out.substr(0, 6), "ok 326");
}

TEST_F(ge_zerlan_profile, fields_sit_at_their_offsets) {
  ge_profiles* p = game.getprofiles();
  p->slot[1].score = 0x1234;
  p->slot[1].levelbits = 0x0801;
  p->slot[1].used = 1;
  p->slot[1].signature[0] = 0xAA;
  p->slot[1].signature[143] = 0x55;
  p->slot[1].items[6] = 9;
  p->slot[1].story = 24;
  p->slot[1].language = GE_LANGUAGE_DE;
  p->slot[1].spare = 7;
  p->language = GE_LANGUAGE_ES;
  p->spare = 0x99;
  std::vector<uint8_t> b = inmemory();
  const uint8_t* s = b.data() + 162;
  EXPECT_EQ(s[0], 0x34);
  EXPECT_EQ(s[1], 0x12);
  EXPECT_EQ(s[2], 0x01);
  EXPECT_EQ(s[3], 0x08);
  EXPECT_EQ(s[4], 1);
  EXPECT_EQ(s[5], 0xAA);
  EXPECT_EQ(s[148], 0x55);
  EXPECT_EQ(s[155], 9);
  EXPECT_EQ(s[159], 24);
  EXPECT_EQ(s[160], 4);
  EXPECT_EQ(s[161], 7);
  EXPECT_EQ(b[324], 3);
  EXPECT_EQ(b[325], 0x99);
  ge_profiles back;
  ge_profiles_read(&back, b.data());
  std::vector<uint8_t> again(GE_PROFILE_SIZE);
  ge_profiles_write(back, again.data());
  EXPECT_EQ(again, b);
}

TEST_F(ge_zerlan_profile, accessors_follow_the_current_slot) {
  struct row {
    int32_t slot;
    bool valid;
  } rows[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.slot);
    ge_profiles_reset(game.getprofiles());
    game.setcurrentprofile(r.slot);
    game.setscore(r.slot, 65535);
    game.addscore(1);
    game.setlevelbits(0x0FFF);
    game.setstory(12);
    const uint8_t items[7] = {1, 2, 3, 4, 5, 255, 255};
    game.setitems(items);
    game.rememberscore();
    if (r.valid) {
      ASSERT_EQ(game.getcurrentprofile(), &game.getprofiles()->slot[r.slot]);
      EXPECT_EQ(game.getscore(r.slot), 0);  // 65535 + 1 wraps
      EXPECT_EQ(game.getlevelbits(), 0x0FFF);
      EXPECT_EQ(game.getstory(), 12);
      EXPECT_EQ(game.getitems()[4], 5);
      EXPECT_EQ(game.getprofiles()->slot[1 - r.slot].story, 0);
      game.addscore(-3);
      EXPECT_EQ(game.getscore(r.slot), 65533);
      EXPECT_EQ(game.getlevelstartscore(), 0);
      game.rememberscore();
      EXPECT_EQ(game.getlevelstartscore(), 65533);
    } else {
      EXPECT_EQ(game.getcurrentprofile(), nullptr);
      EXPECT_EQ(game.getscore(r.slot), 0);
      EXPECT_EQ(game.getlevelbits(), 0);
      EXPECT_EQ(game.getstory(), 0);
      EXPECT_EQ(game.getitems(), nullptr);
      ge_profiles fresh;
      ge_profiles_reset(&fresh);
      std::vector<uint8_t> expected(GE_PROFILE_SIZE);
      ge_profiles_write(fresh, expected.data());
      EXPECT_EQ(inmemory(), expected);
    }
  }
}

// A 48 x 24 picture at the depth, white but for the black pixels listed.
qx_tbitmap* picture(int32_t depth, const std::vector<int32_t>& black) {
  qx_tbitmap* b = qx_bitmap_create("signature", 48, 24, depth);
  for (int32_t i = 0; i < 48 * 24; ++i) qx_bitmap_drawpixel(b, i % 48, i / 48, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  for (int32_t i : black) qx_bitmap_drawpixel(b, i % 48, i / 48, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  return b;
}

std::vector<int32_t> blackpixels(qx_tbitmap* b) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < 48 * 24; ++i) {
    int32_t a = -1, r = -1, g = -1, bl = -1;
    qx_bitmap_getpixel(b, i % 48, i / 48, &a, &r, &g, &bl);
    // White reads back as the depth keeps it (248, 252, 248 at 16 bits).
    EXPECT_TRUE((r == 0 && g == 0 && bl == 0) || (r >= 248 && g >= 248 && bl >= 248)) << i;
    if (r == 0 && g == 0 && bl == 0) v.push_back(i);
  }
  return v;
}

TEST_F(ge_zerlan_profile, signature_last_pixel_packs_into_the_low_bit_of_the_last_byte) {
  qx_tbitmap* b = picture(16, {47 + 23 * 48});
  uint8_t sig[144];
  ge_zerlan::packsignature(b, sig);
  for (int32_t i = 0; i < 143; ++i) EXPECT_EQ(sig[i], 0) << i;
  EXPECT_EQ(sig[143], 1);
  qx_bitmap_free(b);
  qx_tbitmap* white = picture(16, {});
  ge_zerlan::unpacksignature(sig, white);
  EXPECT_EQ(blackpixels(white), std::vector<int32_t>{47 + 23 * 48});
  qx_bitmap_free(white);
}

TEST_F(ge_zerlan_profile, signature_round_trips_at_every_depth) {
  std::vector<uint8_t> noise = qx_test_noise(48 * 24, 28);
  std::vector<int32_t> black;
  for (int32_t i = 0; i < 48 * 24; ++i)
    if (noise[i] & 1) black.push_back(i);
  for (int32_t depth : {16, 24, 32}) {
    SCOPED_TRACE(depth);
    qx_tbitmap* b = picture(depth, black);
    uint8_t sig[144];
    ge_zerlan::packsignature(b, sig);
    // Pixel i in bit 7 - i % 8 of byte i / 8, the leftmost the highest.
    for (int32_t i = 0; i < 48 * 24; ++i) EXPECT_EQ(sig[i / 8] >> (7 - i % 8) & 1, noise[i] & 1) << i;
    qx_tbitmap* drawn = picture(depth, {0, 100, 1151});
    ge_zerlan::unpacksignature(sig, drawn);
    EXPECT_EQ(blackpixels(drawn), black);
    qx_bitmap_free(b);
    qx_bitmap_free(drawn);
  }
}

TEST_F(ge_zerlan_profile, erase_resets_one_slot_and_saves_at_once) {
  ge_profiles* p = game.getprofiles();
  for (ge_profileslot& s : p->slot) {
    s.used = 1;
    s.score = 500;
    s.levelbits = 3;
    s.story = 5;
    s.signature[10] = 0xFF;
    s.items[0] = 4;
    s.musicvolume = 10;
    s.soundvolume = 20;
    s.option3 = 30;
    s.language = GE_LANGUAGE_FR;
    s.spare = 6;
  }
  p->language = GE_LANGUAGE_UK;
  std::vector<uint8_t> before = inmemory();
  game.eraseprofile(1);
  std::vector<uint8_t> after = inmemory();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 162, after.begin()));  // slot 0 untouched
  ge_profileslot& s = p->slot[1];
  EXPECT_EQ(s.used, 0);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.levelbits, 0);
  EXPECT_EQ(s.story, 0);
  EXPECT_EQ(s.signature[10], 0);
  EXPECT_EQ(s.items[0], 255);
  EXPECT_EQ(s.musicvolume, 128);
  EXPECT_EQ(s.soundvolume, 128);
  EXPECT_EQ(s.option3, 255);
  EXPECT_EQ(s.language, GE_LANGUAGE_FR);
  EXPECT_EQ(s.spare, 6);
  EXPECT_EQ(p->language, GE_LANGUAGE_UK);
  EXPECT_EQ(saved(), after);
  // Another index resets nothing and still saves.
  p->slot[0].score = 77;
  game.eraseprofile(2);
  EXPECT_EQ(saved(), inmemory());
}

TEST_F(ge_zerlan_profile, load_takes_a_full_record_and_ignores_anything_else) {
  game.getprofiles()->slot[0].score = 1234;
  game.getprofiles()->language = GE_LANGUAGE_DE;
  game.saveprofiles();
  std::vector<uint8_t> good = qx_test_readfile(file);

  struct row {
    const char* what;
    std::vector<uint8_t> bytes;  // the save file; empty: none
    bool taken;
  };
  std::vector<uint8_t> flipped = good;
  flipped[20] ^= 0x10;
  std::vector<uint8_t> badmagic = good;
  badmagic[0] = 'X';
  std::vector<row> rows = {
      {"good", good, true},
      {"missing", {}, false},
      {"checksum", flipped, false},
      {"magic", badmagic, false},
      {"cut", std::vector<uint8_t>(good.begin(), good.end() - 3), false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16), false},
      {"noise", qx_test_noise(400, 9), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::remove(file.c_str());
    if (!r.bytes.empty()) qx_test_writefile(file, r.bytes);
    ge_profiles_reset(game.getprofiles());
    game.getprofiles()->slot[1].story = 42;  // marks the record in memory
    game.loadprofiles();
    EXPECT_EQ(game.getprofiles()->slot[0].score, r.taken ? 1234 : 0);
    EXPECT_EQ(game.getprofiles()->language, r.taken ? GE_LANGUAGE_DE : 0);
    EXPECT_EQ(game.getprofiles()->slot[1].story, r.taken ? 0 : 42);
  }
}

// A file under the record's name that cannot be taken is moved beside it
// before a save could write over it, and the console says so once; the
// game goes on with no profile.
TEST_F(ge_zerlan_profile, a_file_that_cannot_be_taken_is_kept_beside_and_told_once) {
  game.getprofiles()->slot[0].score = 1234;
  game.saveprofiles();
  const std::vector<uint8_t> good = qx_test_readfile(file);
  std::vector<uint8_t> flipped = good;
  flipped[20] ^= 0x10;
  std::vector<uint8_t> shortrecord(325, 0x11);
  ASSERT_EQ(qx_driver_memorycardsave("zerlan", shortrecord.data(), 325), 1);
  shortrecord = qx_test_readfile(file);
  struct row {
    const char* what;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"checksum", flipped},
      {"cut", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"cut to its header", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
      {"empty", {}},
      {"not a record", qx_test_noise(400, 9)},
      {"a record too short for the profiles", shortrecord},
  };
  const std::string kept = file + ".damaged";
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::remove(kept.c_str());
    qx_test_writefile(file, r.bytes);
    ge_profiles_reset(game.getprofiles());
    testing::internal::CaptureStderr();
    game.loadprofiles();
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.getprofiles()->slot[0].score, 0);
    EXPECT_EQ(qx_test_readfile(kept), r.bytes);
    EXPECT_EQ(ge_zerlan_profile_records(), std::vector<std::string>{"morvatin_zerlan.sav.damaged"});
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find(kept), std::string::npos) << told;
    // The next load finds nothing and says nothing; the next save leaves
    // the kept file alone.
    testing::internal::CaptureStderr();
    game.loadprofiles();
    game.saveprofiles();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(qx_test_readfile(kept), r.bytes);
    std::remove(file.c_str());
  }
  // A kept file is never written over: the next one takes a number.
  qx_test_writefile(file, flipped);
  game.loadprofiles();
  EXPECT_EQ(qx_test_readfile(kept + ".1"), flipped);
  // A record that loads is left where it is, without a word.
  qx_test_writefile(file, good);
  testing::internal::CaptureStderr();
  game.loadprofiles();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(game.getprofiles()->slot[0].score, 1234);
  EXPECT_EQ(qx_test_readfile(file), good);
}

TEST_F(ge_zerlan_profile, short_record_is_ignored_and_a_longer_one_read_to_326_bytes) {
  std::vector<uint8_t> shortone(325, 0x11), longone(400, 0x22);
  ASSERT_EQ(qx_driver_memorycardsave("zerlan", shortone.data(), 325), 1);
  game.loadprofiles();
  EXPECT_EQ(game.getprofiles()->slot[0].musicvolume, 128);
  ASSERT_EQ(qx_driver_memorycardsave("zerlan", longone.data(), 400), 1);
  game.loadprofiles();
  EXPECT_EQ(inmemory(), std::vector<uint8_t>(326, 0x22));
}

// A save that cannot be written completely leaves the record that was on
// disk as it was.
TEST_F(ge_zerlan_profile, failed_save_keeps_the_old_record) {
  game.getprofiles()->slot[0].score = 99;
  game.saveprofiles();
  std::vector<uint8_t> before = qx_test_readfile(file);
  static ge_zerlan* g;
  g = &game;
  int status = qx_test_withfilelimit(20, [] {
    g->getprofiles()->slot[0].score = 5;
    g->saveprofiles();
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(qx_test_readfile(file), before);
  EXPECT_EQ(ge_zerlan_profile_records(), std::vector<std::string>{"morvatin_zerlan.sav"});
  game.loadprofiles();
  EXPECT_EQ(game.getprofiles()->slot[0].score, 99);
}

}  // namespace
