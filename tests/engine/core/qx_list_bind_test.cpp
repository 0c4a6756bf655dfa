// The lists' script operations: the head kept in a script variable and
// written back, and empty heads and null nodes refused through the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_list.h"
#include "qx_lowmem.h"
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

// Every link the linking operations follow is a script's word: it leads to
// a whole node in a block in use, or the call is refused, said with the
// operation and the link, nothing linked, and the script goes on. A fresh
// block (the heap's marker bytes), a block given back and the last bytes of
// a block lead nowhere; a node does.
TEST_F(qx_list_bind, every_link_followed_leads_to_a_node_in_a_block_in_use) {
  struct linkcase {
    const char* op;
    const char* call;    // $a4: the node handed over, $a5: the new node, head: the head variable
    int32_t link;        // what is broken: 0 the node's previous link, 1 its next link, 2 the head's first node
  };
  const linkcase cases[] = {
      {"qx_list_addnext", "callcfunction qx_list_addnext, $a4, $a5", 1},
      {"qx_list_addlast", "callcfunction qx_list_addlast, head, $a4, $a5", 0},
      {"qx_list_addlast", "callcfunction qx_list_addlast, head, $a4, $a5", 2},
      {"qx_list_add", "callcfunction qx_list_add, head, $a5", 2},
      {"qx_list_delete", "callcfunction qx_list_delete, head, $a4", 0},
      {"qx_list_delete", "callcfunction qx_list_delete, head, $a4", 1},
  };
  // The heap's blocks tell a node from what is none.
  qx_lowmem_init(4u << 20);
  auto node = [] { return static_cast<qx_tlistnode*>(qx_mem_clearalloc(sizeof(qx_tlistnode), __FILE__, __LINE__)); };
  // Where a broken link leads (null for a node that lies whole in a block).
  struct badlink {
    const char* what;
    qx_tlistnode* (*make)(std::vector<void*>& blocks);
  };
  const badlink bads[] = {
      {"a node", nullptr},
      {"a fresh block's bytes",
       [](std::vector<void*>& blocks) {
         qx_sys_setdebugmode(1);
         void* fresh = qx_mem_alloc(600, __FILE__, __LINE__);
         qx_sys_setdebugmode(0);
         blocks.push_back(fresh);
         return *static_cast<qx_tlistnode**>(fresh);
       }},
      {"a block given back",
       [](std::vector<void*>&) {
         void* gone = qx_mem_alloc(600, __FILE__, __LINE__);
         qx_mem_dealloc(gone, __FILE__, __LINE__);
         return static_cast<qx_tlistnode*>(gone);
       }},
      {"a block's last bytes",
       [](std::vector<void*>& blocks) {
         auto* b = static_cast<uint8_t*>(qx_mem_alloc(600, __FILE__, __LINE__));
         blocks.push_back(b);
         return reinterpret_cast<qx_tlistnode*>(b + qx_mem_getblocksize(b) - sizeof(qx_tlistnode) + 4);
       }},
  };
  for (const linkcase& k : cases)
    for (const badlink& bad : bads) {
      SCOPED_TRACE(std::string(k.call) + " link " + std::to_string(k.link) + " to " + bad.what);
      qx_tkesclass* s = assemble("Links", (std::string("dim head, void\n") + k.call + "\nmov $d9, 77\nend 0\n").c_str());
      ASSERT_NE(s, nullptr);
      qx_list_ginstall(s);
      std::vector<void*> blocks;
      qx_tlistnode* a = node();
      qx_tlistnode* b = node();
      qx_tlistnode* c = node();
      qx_tlistnode* to = bad.make ? bad.make(blocks) : c;
      if (k.link == 0) a->last = to;
      if (k.link == 1) a->next = to;
      qx_tlistnode* first = k.link == 2 ? to : a;
      qx_kes_setvariablevoid(14, qx_to32(a));
      qx_kes_setvariablevoid(17, qx_to32(b));
      qx_kes_setvariableint(27, 0);
      qx_kes_setvariablevoid(qx_kes_getnamedvariable(s, "head"), qx_is32(first) ? qx_to32(first) : 0xDEAD0000u);
      const std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(s, 0, 0, 0, 0); });
      EXPECT_EQ(qx_kes_getvariableint(27), 77) << "the script goes on";
      std::string said;
      for (const std::string& l : lines) said += l + "\n";
      if (!bad.make) {
        EXPECT_EQ(said, "") << "a node is followed";
      } else if (k.link == 2) {
        // The head's first node is read whole by the binding itself (what
        // the head variable's declaration says): refused there.
        EXPECT_NE(said.find("Kes execution error detected:"), std::string::npos) << said;
      } else {
        EXPECT_NE(said.find(std::string(k.op) + "() error: a link to no node in a block in use: 0x"), std::string::npos)
            << said;
      }
      if (bad.make) {
        EXPECT_EQ(b->last, nullptr) << "nothing linked";
        EXPECT_EQ(b->next, nullptr);
        EXPECT_EQ(k.link == 0 ? a->last : k.link == 1 ? a->next : a->last, k.link == 2 ? nullptr : to);
      }
      qx_kes_free(s);
      for (void* p : blocks) qx_mem_dealloc(p, __FILE__, __LINE__);
      for (qx_tlistnode* n : {a, b, c}) qx_mem_dealloc(n, __FILE__, __LINE__);
    }
  qx_lowmem_reset();
}
