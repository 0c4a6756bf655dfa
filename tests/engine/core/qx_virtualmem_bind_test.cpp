// The address ranges' script operations: the descriptor written back into
// the script's second argument, and null ranges, descriptors and sizes
// refused through the error report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_test_kes.h"
#include "qx_virtualmem.h"

// Runs one assembled script that creates an address range, takes a block from it, gives it back
// and then makes three calls that must be refused. The script parks each result it needs in a
// variable of its own, because $a0 and $d0 are reused by the next call. The C++ side reads those
// variables once the run is over and matches the captured console lines to the refused calls.
class qx_virtualmem_bind : public qx_test_kesmachine {};

TEST_F(qx_virtualmem_bind, script_allocates_and_releases_a_range_block) {
  qx_tkesclass* c = assemble("Range",
                             "dim range, void\n"
                             "dim desc, void\n"
                             "callcfunction qx_virtualmem_new, 1000, 100, 8\n"
                             "mov range, $a0\n"
                             "callcfunction qx_virtualmem_alloc, range, desc, 10\n"
                             "mov $a4, $a0\n"
                             "mov $a5, desc\n"
                             "callcfunction qx_virtualmem_getblock, range\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_virtualmem_getfree, range\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_virtualmem_dealloc, range, desc\n"
                             "callcfunction qx_virtualmem_getnumfreeblock, range\n"
                             "mov $d7, $d0\n"
                             "callcfunction qx_virtualmem_allocalign, range, desc, 0, 16\n"
                             "mov $a8, $a0\n"
                             "callcfunction qx_virtualmem_dealloc, range, 0\n"
                             "callcfunction qx_virtualmem_getfree, 0\n"
                             "mov $d9, $d0\n"
                             "callcfunction qx_virtualmem_free, range\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  // The install takes the assembled class, so it follows the null check, and it precedes the run
  // that makes the calls.
  qx_virtualmem_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Variables are read by index: $dN is at 3N and $aN at 3N + 2, so $a4 is 14, $d5 is 15 and $a5
  // is 17.
  EXPECT_EQ(qx_kes_getvariablevoid(14), 1000u) << "$a4: the block's address, a pointer result";
  EXPECT_NE(qx_kes_getvariablevoid(17), 0u) << "$a5: the descriptor written back";
  EXPECT_EQ(qx_kes_getvariableint(15), 12) << "$d5: 10 bytes rounded to 12";
  // The rest of the range: 100 - 12 = 88.
  EXPECT_EQ(qx_kes_getvariableint(18), 88);
  EXPECT_EQ(qx_kes_getvariableint(21), 1) << "$d7: merged back into one free block";
  EXPECT_EQ(qx_kes_getvariablevoid(26), 0u) << "$a8: a size of 0 is refused";
  EXPECT_EQ(qx_kes_getvariableint(27), 0);
  // Each of the three reports takes five lines, so the script line stands at index 2, 7 and 12.
  // The count is asserted first because the indexing below relies on it.
  ASSERT_EQ(lines.size(), 15u) << "size 0, null descriptor, null range";
  EXPECT_EQ(lines[2], "  Error KES line:15");
  EXPECT_EQ(lines[7], "  Error KES line:17");
  EXPECT_EQ(lines[12], "  Error KES line:18");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_virtualmem.cpp\"");
}
