// The lists' script operations: the head kept in a script variable and
// written back, and empty heads and null nodes refused through the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_list.h"
#include "qx_mem.h"
#include "qx_test_kes.h"

class qx_list_bind : public qx_test_kesmachine {};

TEST_F(qx_list_bind, script_links_walks_and_unlinks_nodes) {
  qx_tkesclass* c = assemble("Links",
                             "dim head, void\n"
                             "callcfunction qx_list_init, head\n"
                             "callcfunction qx_list_add, head, $a4\n"
                             "mov head, $a4\n"
                             "callcfunction qx_list_add, head, $a5\n"
                             "callcfunction qx_list_addnext, $a5, $a6\n"
                             "callcfunction qx_list_getnext, head\n"
                             "mov $a7, $a0\n"
                             "callcfunction qx_list_setpointer, $a6, $a4\n"
                             "callcfunction qx_list_getpointer, $a6\n"
                             "mov $a8, $a0\n"
                             "callcfunction qx_list_delete, head, $a5\n"
                             "callcfunction qx_list_getlast, 0\n"
                             "mov $a9, $a0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_list_ginstall(c);
  qx_tlistnode* n[3];
  for (int i = 0; i < 3; ++i) {
    n[i] = static_cast<qx_tlistnode*>(qx_mem_clearalloc(sizeof(qx_tlistnode), __FILE__, __LINE__));
    qx_kes_setvariablevoid(14 + 3 * i, qx_to32(n[i]));  // $a4, $a5, $a6
  }
  qx_kes_setvariablevoid(qx_kes_getnamedvariable(c, "head"), qx_to32(n[1]));
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariablevoid(23), qx_to32(n[2])) << "$a7: b, then c after it";
  EXPECT_EQ(qx_kes_getvariablevoid(26), qx_to32(n[0])) << "$a8: the user pointer set by the script";
  EXPECT_EQ(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "head")), qx_to32(n[2])) << "delete wrote the head back";
  EXPECT_EQ(n[2]->last, nullptr);
  EXPECT_EQ(n[2]->next, n[0]);
  EXPECT_EQ(n[0]->last, n[2]);
  EXPECT_EQ(qx_kes_getvariablevoid(29), 0u);
  ASSERT_EQ(lines.size(), 10u) << "the empty head of add and the null node of getlast";
  EXPECT_EQ(lines[2], "  Error KES line:3");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_list.cpp\"");
  EXPECT_EQ(lines[7], "  Error KES line:13");
  for (qx_tlistnode* node : n) qx_mem_dealloc(node, __FILE__, __LINE__);
}
