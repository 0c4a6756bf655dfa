// Property sheets driven by a script: keys inserted, read as numbers and
// texts, colours written back by reference, the sheet saved and loaded again;
// a null sheet is reported, except by free, which takes null on purpose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"

// Assembles a small script, runs it once and checks from C++ what the sheet functions left behind.
// The script moves results it still needs out of $a0, $d0 and $f0, because later calls answer in
// those same registers. The test reads the saved copies by flat number: $dN is 3N, $fN is 3N + 1
// and $aN is 3N + 2, so $d5 is 15, $f6 is 19 and $a8 is 26. Moving a result to another register in
// the script means changing the matching number below.
class qx_field_bind : public qx_test_kesmachine {};

TEST_F(qx_field_bind, keys_save_and_load_from_a_script) {
  qx_test_folder dir;
  qx_tkesclass* c = assemble("Sheet",
                             "dim a, int\n"
                             "dim r, int\n"
                             "dim g, int\n"
                             "dim b, int\n"
                             "callcfunction qx_field_new\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_field_insertkey, $a4, string::speed, string::12.75, string::float1\n"
                             "callcfunction qx_field_insertkey, $a4, string::count, string::7, string::int1\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_field_getindexedkeyfloat, $a4, 0, -1\n"
                             "mov $f6, $f0\n"
                             "callcfunction qx_field_setindexedkeycolor, $a4, 1, 300, 16, 32, -5\n"
                             "callcfunction qx_field_getnamedkeycolor, $a4, string::COUNT, a, r, g, b\n"
                             "callcfunction qx_field_save, $a4, string::sheet.fld\n"
                             "mov $d7, $d0\n"
                             "callcfunction qx_field_free, $a4\n"
                             "callcfunction qx_field_load, string::sheet.fld\n"
                             "mov $a8, $a0\n"
                             "callcfunction qx_field_getnamedkeyint, $a8, string::count, -1\n"
                             "mov $d9, $d0\n"
                             "callcfunction qx_field_getindexedkeyname, $a8, 1\n"
                             "mov $a10, $a0\n"
                             "callcfunction qx_field_getnbkey, 0\n"
                             "mov $d11, $d0\n"
                             "callcfunction qx_field_free, 0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_field_ginstall(c);
  // The run is wrapped so that printed report lines can be counted. It still has to return 0: the
  // report for the null sheet does not stop the script, which goes on to free and end.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariableint(15), 1) << "the second key's index";
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(19), 12.75f);
  const int32_t expected[4] = {255, 16, 32, 0};  // clamped to 0..255
  const char* names[4] = {"a", "r", "g", "b"};
  // The script asked for the colour of COUNT although the key was inserted as count, so these four
  // values also show that names match without regard to case.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, names[i])), expected[i]) << names[i];
  EXPECT_EQ(qx_kes_getvariableint(21), 0) << "saved";
  // Script pointers are 32-bit values, so qx_from32 has to turn them back before C++ can use them.
  uint32_t loaded = qx_kes_getvariablevoid(26);
  ASSERT_NE(loaded, 0u);
  EXPECT_EQ(qx_kes_getvariableint(27), 7);
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(32))), "count");
  EXPECT_EQ(qx_kes_getvariableint(33), 0) << "a null sheet answers 0";
  // One report, for getnbkey; free took its null quietly.
  ASSERT_EQ(lines.size(), 5u);
  // Script lines count from 1, and the getnbkey call with 0 is the 23rd. Adding or removing a
  // script line above it changes this number.
  EXPECT_EQ(lines[2], "  Error KES line:23");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_field.cpp\"");
  // The script freed the sheet it made but not the one it loaded, so that one is released here,
  // after its key name has been read.
  qx_field_free(static_cast<qx_tfield*>(qx_from32(loaded)));
}
