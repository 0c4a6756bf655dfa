// The cell pools' script operations: new and alloc writing their result into
// the script's argument, and null pools or sizes refused with -1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_memarray.h"
#include "qx_test_kes.h"

// Runs one assembled script against the cell pool operations, then checks from the C++ side what
// it left in its variables and on the console. The script works a valid pool of three 8-byte cells
// first, then makes three calls with a zero cell size or a null pool. Results it keeps are moved
// out of $d0 before a later call can replace them. The test reads registers back by number: $d4 is
// 3 * 4 = 12, and $a7 is 3 * 7 + 2 = 23. The script never frees its pool, so the test does.
class qx_memarray_bind : public qx_test_kesmachine {};

TEST_F(qx_memarray_bind, script_takes_and_gives_back_cells) {
  // Of three cells, alloc and clearalloc take one each, so the used count is 2 and one cell is
  // free; dealloc then brings the free count back to 2.
  qx_tkesclass* c = assemble("Pool",
                             "dim pool, void\n"
                             "dim cell, void\n"
                             "dim other, void\n"
                             "callcfunction qx_memarray_new, pool, 8, 3\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_memarray_alloc, pool, cell\n"
                             "callcfunction qx_memarray_clearalloc, pool, other\n"
                             "callcfunction qx_memarray_getnbusedcell, pool\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_memarray_dealloc, pool, cell\n"
                             "callcfunction qx_memarray_getnbfreecell, pool\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_memarray_new, $a7, 0, 3\n"
                             "mov $d7, $d0\n"
                             "callcfunction qx_memarray_alloc, 0, $a8\n"
                             "mov $d8, $d0\n"
                             "callcfunction qx_memarray_getnbtotalcell, 0\n"
                             "mov $d9, $d0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_memarray_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  auto* pool = static_cast<qx_tmemarray*>(qx_from32(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "pool"))));
  ASSERT_NE(pool, nullptr) << "new wrote the pool into its result argument";
  EXPECT_EQ(qx_memarray_getnbtotalcell(pool), 3);
  EXPECT_EQ(qx_kes_getvariableint(12), 0);
  uint32_t cell = qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "cell"));
  uint32_t other = qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "other"));
  EXPECT_NE(cell, 0u);
  EXPECT_EQ(other, cell - 8) << "cells are handed out from the top, 8 bytes apart";
  EXPECT_EQ(qx_kes_getvariableint(15), 2) << "$d5: two cells in use";
  EXPECT_EQ(qx_kes_getvariableint(18), 2) << "$d6: one given back";
  EXPECT_EQ(qx_kes_getvariableint(21), -1) << "$d7: a cell size of 0 answers -1";
  EXPECT_EQ(qx_kes_getvariablevoid(23), 0u) << "$a7 untouched";
  EXPECT_EQ(qx_kes_getvariableint(24), -1) << "$d8: a null pool answers -1";
  EXPECT_EQ(qx_kes_getvariableint(27), 0) << "$d9: a counter of a null pool answers 0";
  // Each report takes five lines, so the third line of the first two lies at 2 and 7. The 13 and
  // 15 found there are the script's own lines, counted from 1, of the refused new and alloc.
  ASSERT_EQ(lines.size(), 15u) << "three reports";
  EXPECT_EQ(lines[2], "  Error KES line:13");
  EXPECT_EQ(lines[7], "  Error KES line:15");
  EXPECT_EQ(lines[13], "  Error C file:\"../../sources/qx_memarray.cpp\"");
  qx_memarray_free(pool);
}
