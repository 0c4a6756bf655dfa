// The cell arrays' script operations: the (count, cells) pair written back
// into the script's variables, a sort ordered by a script function, and a
// create without a cell size refused through the error report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_array.h"
#include "qx_test_kes.h"

// Assembles a small script that builds, sorts and frees an array of 4-byte cells, runs it once,
// then judges the run from outside. The script parks results in $d registers, which the test reads
// back by variable number, and leaves n and cells to be read by name. The error report is captured
// while the script runs and checked last. The order inside the script matters: later steps rely on
// the count and the cell address left by earlier ones.
class qx_array_bind : public qx_test_kesmachine {};

TEST_F(qx_array_bind, script_builds_sorts_and_frees_an_array) {
  // Four values go in as 30, 10, 20, 5 and should come out as 5, 10, 20, 30. Results are moved out
  // of $d0 after a call because the next call's answer lands there too. The string pushed into $a2
  // serves as the sort's scratch cell, so popstring has to wait until the sort is over.
  qx_tkesclass* c = assemble("Cells",
                             "dim n, int\n"
                             "dim cells, void\n"
                             "pushstring $a2\n"
                             "callcfunction qx_array_create, n, cells, 4, 3\n"
                             "callcfunction qx_array_setcellint32, n, cells, 4, 0, 0, 30\n"
                             "callcfunction qx_array_setcellint32, n, cells, 4, 1, 0, 10\n"
                             "callcfunction qx_array_setcellint32, n, cells, 4, 2, 0, 20\n"
                             "callcfunction qx_array_insertcellend, n, cells, 4\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_array_setcellint32, n, cells, 4, 3, 0, 5\n"
                             "callcfunction qx_array_getcellindex, n, cells, 4, $a4\n"
                             "mov $d9, $d0\n"
                             "callcfunction qx_array_sort, n, cells, 4, this, compare, $a2, 0\n"
                             "callcfunction qx_array_getcellint32, n, cells, 4, 0, 0\n"
                             "mov $d10, $d0\n"
                             "callcfunction qx_array_getcellint32, n, cells, 4, 1, 0\n"
                             "mov $d11, $d0\n"
                             "callcfunction qx_array_getcellint32, n, cells, 4, 2, 0\n"
                             "mov $d12, $d0\n"
                             "callcfunction qx_array_getcellint32, n, cells, 4, 3, 0\n"
                             "mov $d13, $d0\n"
                             "mov $d14, n\n"
                             "callcfunction qx_array_create, n, cells, 0, 3\n"
                             "mov $d15, $d0\n"
                             "mov $d16, n\n"
                             "callcfunction qx_array_free, n, cells\n"
                             "popstring\n"
                             "end 0\n"
                             // Pops b then a; 1 when a comes after b.
                             "compare:\n"
                             "pop $a5\n"
                             "pop $a6\n"
                             "peekint32 $a6, 0\n"
                             "mov $d7, $d0\n"
                             "peekint32 $a5, 0\n"
                             "ifgreat $d7, $d0, after\n"
                             "end 0\n"
                             "after:\n"
                             "end 1\n");
  ASSERT_NE(c, nullptr);
  qx_array_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Register $dN is variable 3 x N, so $d9 is 27 and $d16 is 48. The new cell's address was kept
  // in $a4 and turned back into index 3, the old count.
  EXPECT_EQ(qx_kes_getvariableint(27), 3) << "$d9: the appended cell's index";
  EXPECT_EQ(qx_kes_getvariableint(30), 5);
  EXPECT_EQ(qx_kes_getvariableint(33), 10);
  EXPECT_EQ(qx_kes_getvariableint(36), 20);
  EXPECT_EQ(qx_kes_getvariableint(39), 30) << "sorted by the script's compare";
  EXPECT_EQ(qx_kes_getvariableint(42), 4) << "$d14: the count written back by the insert";
  EXPECT_EQ(qx_kes_getvariableint(45), -1) << "$d15: a cell size of 0 answers -1";
  EXPECT_EQ(qx_kes_getvariableint(48), 4) << "$d16: the refused create left the array alone";
  // These two are looked up by name after the run, so they show what the final free stored in the
  // script's own variables.
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "n")), 0) << "free wrote the count back";
  EXPECT_EQ(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "cells")), 0u) << "and the cells";
  // An exact count makes extra console output fail, and the assert stops the test before lines[2]
  // and lines[3] could be read out of range.
  ASSERT_EQ(lines.size(), 5u);
  // The refused create is the 23rd line of the script text, counted from 1; adding or removing a
  // script line above it changes this number.
  EXPECT_EQ(lines[2], "  Error KES line:23");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_array.cpp\"");
}
