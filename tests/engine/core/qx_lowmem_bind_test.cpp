// The heap manager's script operations: blocks tagged with the running
// class and line, the heap list written back through the arguments, and a
// null record refused through the error report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_test_kes.h"
#include "qx_test_memory.h"

namespace {

class qx_lowmem_bind : public ::testing::Test {
 protected:
  qx_test_smallheap h;
  qx_test_kesfresh fresh;
};

}  // namespace

TEST_F(qx_lowmem_bind, script_allocates_tags_and_reads_back) {
  qx_tkesclass* c = fresh.assemble("Heap",
                                   "dim blk, void\n"
                                   "dim hp, void\n"
                                   "dim sz, int\n"
                                   "dim off, int\n"
                                   "dim len, int\n"
                                   "mov $a1, $a0\n"
                                   "callcfunction qx_lowmem_alloc, 100\n"
                                   "mov blk, $a0\n"
                                   "callcfunction qx_lowmem_getblocksize, blk\n"
                                   "mov $d4, $d0\n"
                                   "callcfunction qx_lowmem_getline, 0\n"
                                   "mov $d5, $d0\n"
                                   "callcfunction qx_lowmem_getfile, $a1, 0\n"
                                   "mov $d6, $d0\n"
                                   "callcfunction qx_lowmem_getheap, 0, hp, sz\n"
                                   "mov off, 2147483647\n"
                                   "mov len, 64\n"
                                   "callcfunction qx_lowmem_getvalidaddress, blk, off, len\n"
                                   "callcfunction qx_lowmem_getnumblock\n"
                                   "mov $d7, $d0\n"
                                   "callcfunction qx_lowmem_dealloc, blk\n"
                                   "callcfunction qx_lowmem_getnumblock\n"
                                   "mov $d8, $d0\n"
                                   "callcfunction qx_lowmem_idcallback, 0\n"
                                   "mov $d9, $d0\n"
                                                                      "end 0\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_lowmem_ginstall(c), 0);
  // The text that getfile fills, handed over in $a0.
  char* text = static_cast<char*>(qx_mem_clearalloc(64, __FILE__, __LINE__));
  std::vector<std::string> lines =
      qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(text)), 0); });
  auto var = [&](const char* name) { return qx_kes_getnamedvariable(c, name); };
  EXPECT_EQ(qx_kes_getvariableint(12), 100) << "$d4: the block's data bytes";
  EXPECT_EQ(qx_kes_getvariableint(15), 7) << "$d5: the newest block carries the script line of its alloc";
  EXPECT_EQ(qx_kes_getvariableint(18), 0) << "$d6: getfile found the block";
  EXPECT_STREQ(text, "Heap.kes") << "$a1: the tag";
  qx_tlowmemheap* first = nullptr;
  uint32_t size = 0;
  qx_lowmem_getheap(0, &first, &size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(qx_kes_getvariablevoid(var("hp")), qx_to32(first)) << "heap written back into argument 1";
  EXPECT_EQ(static_cast<uint32_t>(qx_kes_getvariableint(var("sz"))), size) << "size written back into argument 2";
  int32_t offset = 2147483647, length = 64;
  qx_lowmem_getvalidaddress(qx_from32(qx_kes_getvariablevoid(var("blk"))), &offset, &length);
  EXPECT_EQ(qx_kes_getvariableint(var("off")), offset);
  EXPECT_EQ(qx_kes_getvariableint(var("len")), length);
  EXPECT_EQ(static_cast<uint32_t>(offset), qx_to32(first) + size - qx_kes_getvariablevoid(var("blk")))
      << "the offset is clamped to the heap's end";
  EXPECT_EQ(length, 0);
  EXPECT_EQ(qx_kes_getvariableint(21), qx_kes_getvariableint(24) + 1) << "$d8 after dealloc is $d7 minus the block";
  EXPECT_EQ(qx_kes_getvariableint(27), 0) << "$d9: a null block gives 0";
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Kes execution error detected:");
  EXPECT_EQ(lines[2], "  Error KES line:24");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_lowmem.cpp\"");
  qx_mem_dealloc(text, __FILE__, __LINE__);
}

TEST_F(qx_lowmem_bind, ginstall_of_a_null_class_is_reported) {
  qx_tkesclass* c = fresh.assemble("Heap", "callcfunction qx_lowmem_ginstall, 0\nend 0\n");
  ASSERT_NE(c, nullptr);
  qx_lowmem_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_lowmem.cpp\"");
}

namespace {

int32_t boundonce() { return 7; }

}  // namespace

// A function's id travels in script values and class records that outlive
// any one heap (the driver resets the heap when it stops and may start
// again): the id must still name the function once the heap it was first
// given in is gone and a new heap has overwritten that memory.
TEST(qx_kes_functionids, outlive_the_heap_they_were_given_in) {
  const auto f = reinterpret_cast<qx_tkesbinding>(boundonce);
  qx_addr32 id = 0;
  {
    qx_test_smallheap first;
    id = qx_kes_getfunctionid(f, 0);
    ASSERT_NE(id, 0u);
  }
  qx_test_smallheap second;
  void* fill = qx_mem_alloc(512 << 10, __FILE__, __LINE__);
  ASSERT_NE(fill, nullptr);
  std::memset(fill, 0x5A, 512 << 10);
  const qx_tkesfunction* entry = qx_kes_getfunction(id);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->function, f);
  EXPECT_EQ(entry->type, 0);
  EXPECT_EQ(qx_kes_getfunctionid(f, 0), id);
  EXPECT_EQ(qx_kes_getfunction(0), nullptr);
  qx_mem_dealloc(fill, __FILE__, __LINE__);
}
