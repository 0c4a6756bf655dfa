// Virtual file containers driven by a script: built with the builder
// bindings, mounted, looked up (the member index written back by reference)
// and unmounted; a null container is reported through the error report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_filevirtual.h"
#include "qx_str.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"

// Runs one script through a container's whole life, from building it to unmounting it, then checks
// from C++ what the script left in its registers, in its index variable and on the console. The
// fixture adds nothing to qx_test_kesmachine but a suite name. The script takes integer results
// from $d0 and pointers from $a0, and moves those it needs into numbered registers before later
// calls. The assembled class must have its C functions bound before it is executed.
class qx_filevirtual_bind : public qx_test_kesmachine {};

TEST_F(qx_filevirtual_bind, build_mount_and_look_up_from_a_script) {
  qx_test_folder dir;
  qx_test_writefile(dir.folder + "a.txt", qx_test_bytes("alpha"));
  qx_test_writefile(dir.folder + "b.txt", qx_test_bytes("bravo charlie"));
  qx_tkesclass* c = assemble("Archive",
                             "dim index, int, 77\n"
                             "callcfunction qx_filevirtual_install\n"
                             "callcfunction qx_filevirtual_createopen, string::pack.dat\n"
                             "callcfunction qx_filevirtual_createaddfile, string::a.txt, string::docs/a.txt\n"
                             "callcfunction qx_filevirtual_createaddfile, string::b.txt, string::docs/b.txt\n"
                             "callcfunction qx_filevirtual_createaddfile, string::missing.txt, string::docs/c.txt\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_filevirtual_createclose\n"
                             "callcfunction qx_filevirtual_insert, string::pack.dat, 0\n"
                             "mov $a5, $a0\n"
                             "callcfunction qx_filevirtual_getnbfile, $a5\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_filevirtual_findfile, string::DOCS/B.TXT, index\n"
                             "mov $a7, $a0\n"
                             "callcfunction qx_filevirtual_getfilesize, $a5, index\n"
                             "mov $d8, $d0\n"
                             "callcfunction qx_filevirtual_getfilename, $a5, 0\n"
                             "mov $a9, $a0\n"
                             "pushstring $a13\n"
                             "callcfunction qx_str_copy, $a13, $a9\n"
                             "callcfunction qx_file_getsize, string::docs/a.txt\n"
                             "mov $d10, $d0\n"
                             "callcfunction qx_filevirtual_getnamedfile, 0, string::docs/a.txt\n"
                             "mov $d11, $d0\n"
                             "callcfunction qx_filevirtual_delete, $a5\n"
                             "callcfunction qx_filevirtual_getnbfilevirtual\n"
                             "mov $d12, $d0\n"
                             "callcfunction qx_filevirtual_uninstall\n"
                             "popstring\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  // One call per family the script uses: containers, qx_file for getsize and qx_str for copy.
  qx_filevirtual_ginstall(c);
  qx_file_ginstall(c);
  qx_str_ginstall(c);
  // The null container passed to getnamedfile is reported as an error, yet the script runs on to
  // its end and returns 0. That is why $d11 and $d12 can still be checked below.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Registers of one number sit three variables apart from the next: $dN is variable 3N and $aN is
  // 3N + 2. So $d4 is 12, $a5 is 17 and $a13 is 41.
  EXPECT_EQ(qx_kes_getvariableint(12), -1) << "a missing source is refused";
  uint32_t container = qx_kes_getvariablevoid(17);
  EXPECT_NE(container, 0u) << "the container mounted";
  EXPECT_EQ(qx_kes_getvariableint(18), 2);
  EXPECT_EQ(qx_kes_getvariablevoid(23), container) << "found ignoring case";
  // index starts at 77, so the 1 must come from findfile; docs/b.txt was the second member added.
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "index")), 1) << "the index written back";
  EXPECT_EQ(qx_kes_getvariableint(24), 13);
  EXPECT_EQ(qx_kes_getvariableint(30), 5) << "a member read through the file API";
  EXPECT_EQ(qx_kes_getvariableint(33), 0) << "a null container answers 0";
  EXPECT_EQ(qx_kes_getvariableint(36), 0) << "unmounted";
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(41))), "docs/a.txt")
      << "the member name copied while mounted";
  // The builder's own lines, then one report naming this module's source.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[lines.size() - 5], "Kes execution error detected:");
  EXPECT_EQ(lines[lines.size() - 3], "  Error KES line:23");
  EXPECT_EQ(lines[lines.size() - 2], "  Error C file:\"../../sources/qx_filevirtual.cpp\"");
}
