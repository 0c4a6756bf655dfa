// The hash tables' script operations: buckets filled and read by key from a
// script, a nested table, and a null table refused through the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_hashtable.h"
#include "qx_test_kes.h"

// Assembles a small script class, installs the table operations on it, runs it and then reads the
// script's variables back from C++. The script copies each result out of $a0 or $d0 into a
// register of its own, so the checks after the run can tell the calls apart. The script frees the
// table itself, so the handles are only compared afterwards, not followed.
class qx_hashtable_bind : public qx_test_kesmachine {};

TEST_F(qx_hashtable_bind, script_fills_buckets_and_nests_a_table) {
  qx_tkesclass* c = assemble("Buckets",
                             "callcfunction qx_hashtable_new8\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_hashtable_insertcell, $a4, 255, $a4\n"
                             "callcfunction qx_hashtable_insertcell, $a4, 255, 0\n"
                             "callcfunction qx_hashtable_insertcell, $a4, 256, $a4\n"
                             "callcfunction qx_hashtable_getnbcell, $a4, 255\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_hashtable_getnbcell, $a4, 256\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_hashtable_getpointer, $a4, 255, 0\n"
                             "mov $a7, $a0\n"
                             "callcfunction qx_hashtable_inserthashtable, $a4, 255, 1\n"
                             "mov $a8, $a0\n"
                             "callcfunction qx_hashtable_gethashtable, $a4, 255, 1\n"
                             "mov $a9, $a0\n"
                             "callcfunction qx_hashtable_getnbcell, 0, 1\n"
                             "mov $d10, $d0\n"
                             "callcfunction qx_hashtable_free, $a4\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_hashtable_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Variable slots go in threes: $dN is slot 3N and $aN is slot 3N + 2, so $d5 is 15 and $a7 is
  // 23. The second cell holds 0 and still counts.
  EXPECT_EQ(qx_kes_getvariableint(15), 2) << "$d5: two cells under key 255";
  EXPECT_EQ(qx_kes_getvariableint(18), 0) << "$d6: key 256 is outside a kind-0 table";
  EXPECT_EQ(qx_kes_getvariablevoid(23), qx_kes_getvariablevoid(14)) << "$a7: the first cell's pointer";
  EXPECT_NE(qx_kes_getvariablevoid(26), 0u);
  EXPECT_EQ(qx_kes_getvariablevoid(29), qx_kes_getvariablevoid(26)) << "$a9: the nested table";
  EXPECT_EQ(qx_kes_getvariableint(30), 0);
  // Only the count on table 0 reports, from the script's 16th line counted from one; the two calls
  // with key 256 print nothing.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "  Error KES line:16");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_hashtable.cpp\"");
}
