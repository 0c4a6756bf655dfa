// The tracked allocations' script operations: blocks tagged with the
// module's own source rather than any script argument, released together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_memsecure.h"
#include "qx_test_kes.h"
#include "qx_test_memory.h"

namespace {

// Runs a script that makes two tracked allocations and releases them with one call, on a small
// heap of the test's own. The script counts the heap's blocks before and after, and reads back the
// file and line recorded for a block. The member order matters: the heap is built before the
// script machine and destroyed after it.
class qx_memsecure_bind : public ::testing::Test {
 protected:
  qx_test_smallheap h;
  qx_test_kesfresh fresh;
};

}  // namespace

TEST_F(qx_memsecure_bind, script_blocks_are_tagged_and_freed_together) {
  // The text's address is saved in $a1 first, because the allocations answer in $a0 and would
  // overwrite it.
  qx_tkesclass* c = fresh.assemble("Tracked",
                                   "mov $a1, $a0\n"
                                   "callcfunction qx_memsecure_init\n"
                                   "callcfunction qx_lowmem_getnumblock\n"
                                   "mov $d4, $d0\n"
                                   "callcfunction qx_memsecure_alloc, 4000\n"
                                   "mov $a5, $a0\n"
                                   "callcfunction qx_lowmem_getfile, $a1, 0\n"
                                   "callcfunction qx_lowmem_getline, 0\n"
                                   "mov $d6, $d0\n"
                                   "callcfunction qx_memsecure_copyalloc, $a5, 4000\n"
                                   "mov $a7, $a0\n"
                                   "callcfunction qx_memsecure_deallocall\n"
                                   "callcfunction qx_lowmem_getnumblock\n"
                                   "mov $d8, $d0\n"
                                                                      "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_memsecure_ginstall(c);
  qx_lowmem_ginstall(c);
  // The text that getfile fills, handed over in $a0.
  char* text = static_cast<char*>(qx_mem_clearalloc(64, __FILE__, __LINE__));
  std::vector<std::string> lines =
      qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(text)), 0); });
  EXPECT_TRUE(lines.empty());
  // $a5 and $a7 (3 * 5 + 2 and 3 * 7 + 2) still hold the addresses of blocks already released, so
  // they are compared with 0 and not read through.
  EXPECT_NE(qx_kes_getvariablevoid(17), 0u);
  EXPECT_NE(qx_kes_getvariablevoid(23), 0u);
  EXPECT_STREQ(text, "es/qx_memsecure")
      << "the module's own source, last 15 characters";
  EXPECT_EQ(qx_kes_getvariableint(18), 1) << "$d6: the fixed line";
  // The text block was allocated before the script ran, so it is in both counts and does not
  // disturb the comparison.
  EXPECT_EQ(qx_kes_getvariableint(24), qx_kes_getvariableint(12)) << "$d8: deallocall gave every block back";
  qx_mem_dealloc(text, __FILE__, __LINE__);
}
