// The heap manager's script operations: blocks tagged with the running
// class and line, the heap list written back through the arguments, and a
// null record refused through the error report.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

// A script that frees or moves what is not the start of a block in use (a
// pointer into a block, a freed block) gets the heap's refusal as its own
// error, and it goes on: nothing was written, every block stays as it was
// and the heap's headers check. The same from native code stays fatal
// (qx_mem's refusals test).
TEST_F(qx_lowmem_bind, a_script_free_of_what_is_no_block_is_its_error_and_it_goes_on) {
  auto* cell = static_cast<uint8_t*>(qx_mem_alloc(40, __FILE__, __LINE__));
  auto* block = static_cast<uint8_t*>(qx_mem_alloc(3000, __FILE__, __LINE__));
  auto* low = static_cast<uint8_t*>(qx_lowmem_alloc(3000, __FILE__, __LINE__));
  std::memset(cell, 0x5A, 40);
  std::memset(block, 0x5A, 3000);
  std::memset(low, 0x5A, 3000);
  // A freed block is freed right before the call, after the script is
  // made: its room is not yet another block's.
  auto freed = []() -> uint8_t* {
    void* gone = qx_mem_alloc(3000, __FILE__, __LINE__);
    qx_mem_dealloc(gone, __FILE__, __LINE__);
    return static_cast<uint8_t*>(gone);
  };
  const struct {
    const char* call;  // the operation, its address in $a20
    std::function<uint8_t*()> address;
    const char* more;  // the arguments after it
    const char* said;
  } rows[] = {
      {"qx_mem_dealloc", [&] { return cell + 1; }, "", "Could not deallocate unknow block: "},
      {"qx_mem_dealloc", [&] { return block + 4; }, "", "Could not deallocate unknow block: "},
      {"qx_mem_dealloc", freed, "", "Could not deallocate unknow block: "},
      {"qx_mem_realloc", [&] { return block + 8; }, ", 16", "Could not deallocate unknow block: "},
      {"qx_mem_realloc", [&] { return cell + 2; }, ", 16", "Could not deallocate unknow block: "},
      {"qx_lowmem_dealloc", [&] { return low + 4; }, "", "Could not deallocate unknow block: "},
      {"qx_lowmem_dealloc", [&] { return low + 1000; }, "", "Could not deallocate unknow block: "},
      {"qx_lowmem_realloc", [&] { return low + 4; }, ", 16", "Could not reallocate unknow block: "},
  };
  int32_t blocks = -1;  // in use after the first call (the machine's own state made once)
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    const std::string source = std::string("callcfunction ") + row.call + ", $a20" + row.more + "\nmov $d20,7\nend 0\n";
    qx_tkesclass* c = fresh.assemble("Frees", source.c_str());
    ASSERT_NE(c, nullptr);
    qx_mem_ginstall(c);
    qx_lowmem_ginstall(c);
    qx_kes_setvariableint(3 * 20, 0);
    qx_kes_setvariablevoid(3 * 20 + 2, qx_to32(row.address()));
    std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
    EXPECT_EQ(qx_kes_getvariableint(3 * 20), 7) << "the script ran to its end";
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind(row.said, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Kes execution error detected:");
    EXPECT_EQ(lines[4], "  Error C file:\"Frees.kes\"") << "the script's own line, as its allocations carry";
    qx_kes_free(c);
    if (blocks < 0) blocks = qx_lowmem_getnumblock();
    EXPECT_EQ(qx_lowmem_getnumblock(), blocks);
  }
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(cell[i], 0x5A);
  for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(block[i], 0x5A);
  for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(low[i], 0x5A);
  qx_lowmem_checkall(__FILE__, __LINE__);  // a damaged header would end the test here
  qx_mem_dealloc(cell, __FILE__, __LINE__);
  qx_mem_dealloc(block, __FILE__, __LINE__);
  qx_lowmem_dealloc(low, __FILE__, __LINE__);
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
