// The driver's operations driven by a script: values and out-arguments
// returned, memory handed out in the script address space, and empty
// required pointers reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_test_kes.h"
#include "qx_types.h"

// Runs a small KES script through the driver's script-callable operations and checks from C++ what
// it left behind. The script is assembled, the driver installs itself on the resulting class, and
// execution happens under console capture. Each call leaves its result in a register numbered 0,
// so the script moves it to a register of its own before the next call can overwrite it.
class qx_driver_bind : public qx_test_kesmachine {};

TEST_F(qx_driver_bind, operations_from_a_script) {
  qx_tkesclass* c = assemble("Driver",
                             "dim date, int\n"
                             "dim time, int\n"
                             "callcfunction qx_driver_fastsqrt, 2.0\n"
                             "mov $f4, $f0\n"
                             "callcfunction qx_driver_getdate, date, time\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_driver_memalloc, 64\n"
                             "mov $a6, $a0\n"
                             "callcfunction qx_driver_memrealloc, $a6, 4096\n"
                             "mov $a6, $a0\n"
                             "callcfunction qx_driver_getlibrary, 0, string::symbol\n"
                             "mov $a7, $a0\n"
                             "callcfunction qx_driver_rotatepts2d, 0\n"
                             "mov $d8, $d0\n"
                             "callcfunction qx_driver_networkgetstatus, 0\n"
                             "mov $d9, $d0\n"
                             "callcfunction qx_driver_sqrt, 16.0\n"
                             "mov $f10, $f0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_driver_ginstall(c), 0);
  // Execution still returns 0 although two calls get a null pointer: a report does not stop the
  // script.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Register n takes three variable slots from 3n, in the order d, f, a: $f4 is 3*4+1 = 13 and $a6
  // is 3*6+2 = 20.
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(13), 1.5f) << "the fast square root";
  int32_t date = qx_kes_getvariableint(qx_kes_getnamedvariable(c, "date"));
  // The date packs year, month and day as year<<16 | month<<8 | day.
  EXPECT_GE(date >> 16, 2000) << "the year written back by reference";
  EXPECT_GE(date & 0xFF, 1);
  uint32_t block = qx_kes_getvariablevoid(20);
  ASSERT_NE(block, 0u);
  EXPECT_TRUE(qx_is32range(block, 4096)) << "the grown block lies in the script address space";
  EXPECT_EQ(qx_kes_getvariablevoid(23), 0u) << "no library: reported, nothing done";
  EXPECT_EQ(qx_kes_getvariableint(24), 0) << "no transform record: reported";
  EXPECT_EQ(qx_kes_getvariableint(27), 0) << "a null connection is the operation's own answer";
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(31), 4.0f);
  // Two reports (library, transform), none for the connection.
  ASSERT_EQ(lines.size(), 10u);
  // Each report takes five console lines, so the script line numbers stand at indexes 2 and 7.
  EXPECT_EQ(lines[2], "  Error KES line:11");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_driver.cpp\"");
  EXPECT_EQ(lines[7], "  Error KES line:13");
  // The script never frees the block; $a6 holds the address after growing, so this one release is
  // enough.
  qx_driver_memdealloc(qx_from32(block));
}
