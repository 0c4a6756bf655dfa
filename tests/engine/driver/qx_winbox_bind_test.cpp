// The console ring's script operations: lines printed from a script read
// back into a script text with their colour, and a null class refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_mem.h"
#include "qx_test_kes.h"
#include "qx_winboxgui.h"

class qx_winbox_bind : public qx_test_kesmachine {};

TEST_F(qx_winbox_bind, script_prints_and_reads_back_ring_lines) {
  qx_tkesclass* c = assemble("Ring",
                             "dim colour, int\n"
                             "mov $a1, $a0\n"
                             "callcfunction qx_winbox_printcolorconsol, string::Hello ring, 2016\n"
                             "callcfunction qx_winbox_printdirectconsol, string::Second, 31\n"
                             "callcfunction qx_winbox_getconsolnbline\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_winbox_getconsolline, 498, $a1, colour\n"
                             "mov $d5, colour\n"
                             "callcfunction qx_winbox_getconsolline, 499, 0, colour\n"
                             "callcfunction qx_winbox_ginstall, 0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  // Gives the class the C functions that the script calls by name, so it comes before the execute.
  qx_winbox_ginstall(c);
  // The script receives this address as a 32-bit argument in $a0 and passes it on from $a1 as the
  // text buffer.
  char* text = static_cast<char*>(qx_mem_clearalloc(512, __FILE__, __LINE__));
  std::vector<std::string> lines =
      qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(text)), 0); });
  // The ring reports its full 500 lines although two were printed.
  EXPECT_EQ(qx_kes_getvariableint(12), 500);
  EXPECT_STREQ(text, "Hello ring") << "the older line, read into the script's text";
  EXPECT_EQ(qx_kes_getvariableint(15), 2016);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "colour")), 31) << "the newest line's colour";
  // Two printed lines come first, then five of error report; the refused install is the tenth
  // script line.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Hello ring");
  EXPECT_EQ(lines[1], "Second");
  EXPECT_EQ(lines[4], "  Error KES line:10");
  EXPECT_EQ(lines[5], "  Error C file:\"../../sources/qx_winboxinstall.cpp\"");
  qx_mem_dealloc(text, __FILE__, __LINE__);
}
