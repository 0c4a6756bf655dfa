// The tree nodes' script operations: a root with two nodes built, queried
// and freed from a script, and a null record refused through the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_test_kes.h"
#include "qx_treenode.h"

class qx_treenode_bind : public qx_test_kesmachine {};

TEST_F(qx_treenode_bind, script_builds_queries_and_frees_a_tree) {
  // A call leaves an integer result in $d0 and a pointer in $a0, so each result is moved to a
  // register of its own before a later call replaces it.
  qx_tkesclass* c = assemble("Tree",
                             "callcfunction qx_treenode_new\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_treenode_insertnode, $a4\n"
                             "mov $a5, $a0\n"
                             "callcfunction qx_treenode_insertnode, $a4\n"
                             "mov $a6, $a0\n"
                             "callcfunction qx_treenode_getnbnode, $a4\n"
                             "mov $d7, $d0\n"
                             "callcfunction qx_treenode_isparent, $a4, $a5\n"
                             "mov $d8, $d0\n"
                             "callcfunction qx_treenode_getparent, $a6\n"
                             "mov $a9, $a0\n"
                             "callcfunction qx_treenode_settype, $a5, 7\n"
                             "callcfunction qx_treenode_gettype, $a5\n"
                             "mov $d10, $d0\n"
                             "callcfunction qx_treenode_isparent, $a4, 0\n"
                             "mov $d11, $d0\n"
                             "callcfunction qx_treenode_free, $a4\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_treenode_ginstall(c);
  // Execution still returns 0: the call with a null node is reported on the console, and the
  // script runs on to its end.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // In these indexes $dN is variable 3N and $aN is 3N + 2, so $a4 is 14, $a5 is 17, $d7 is 21 and
  // $a9 is 29.
  EXPECT_NE(qx_kes_getvariablevoid(14), 0u);
  EXPECT_NE(qx_kes_getvariablevoid(17), qx_kes_getvariablevoid(20));
  EXPECT_EQ(qx_kes_getvariableint(21), 2) << "$d7: two nodes";
  EXPECT_EQ(qx_kes_getvariableint(24), 1) << "$d8: the root is their parent";
  EXPECT_EQ(qx_kes_getvariablevoid(29), qx_kes_getvariablevoid(14)) << "$a9: the parent is a pointer result";
  EXPECT_EQ(qx_kes_getvariableint(30), 7);
  EXPECT_EQ(qx_kes_getvariableint(33), 0) << "$d11: a null node answers 0";
  // Fatal on purpose, because the checks below index into the lines.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "  Error KES line:16");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_treenode.cpp\"");
}
