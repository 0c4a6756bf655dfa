// Tracked allocations: what they hold is measured in the script arena below
// the (uninstalled) heap manager, and every misuse the table detects ends the
// program with the heap manager's report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "qx_arena.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_memsecure.h"
#include "qx_test_memory.h"

#define TAG __FILE__, __LINE__

namespace {

const char knotallocated[] = "report: Memsecure: Block not allocated!";

class qx_memsecure_heap : public testing::Test {
 protected:
  void SetUp() override {
    qx_lowmem_setcrccallback(qx_test_reporttostderr);
    qx_memsecure_init();
    base = qx_arena_inuse();
  }
  void TearDown() override {
    qx_memsecure_init();
    qx_lowmem_setcrccallback(nullptr);
  }
  // Bytes held beyond those at set-up.
  size_t held() const { return qx_arena_inuse() - base; }
  size_t base = 0;
};

}  // namespace

TEST_F(qx_memsecure_heap, deallocall_frees_every_block_and_the_table) {
  void* a = qx_memsecure_alloc(100, TAG);
  auto* b = static_cast<uint8_t*>(qx_memsecure_clearalloc(3000, TAG));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(b[i], 0);
  EXPECT_GE(held(), 3100u);
  qx_memsecure_deallocall(TAG);
  EXPECT_EQ(held(), 0u);  // both blocks and the table
  EXPECT_EXIT(qx_memsecure_deallocall(TAG), testing::ExitedWithCode(255), knotallocated);
}

TEST_F(qx_memsecure_heap, released_entries_stay_and_are_skipped) {
  void* a = qx_memsecure_alloc(16, TAG);
  void* b = qx_memsecure_alloc(16, TAG);
  size_t both = held();
  qx_memsecure_dealloc(a, TAG);
  EXPECT_LT(held(), both);
  EXPECT_EXIT(qx_memsecure_dealloc(a, TAG), testing::ExitedWithCode(255), knotallocated);
  int local = 0;
  EXPECT_EXIT(qx_memsecure_dealloc(&local, TAG), testing::ExitedWithCode(255), knotallocated);
  qx_memsecure_dealloc(b, TAG);
  qx_memsecure_deallocall(TAG);  // only the table is left to free
  EXPECT_EQ(held(), 0u);
}

// Null is a no-op whatever the table holds: empty, with live entries only,
// or with the null entry of a released block.
TEST_F(qx_memsecure_heap, dealloc_of_null_is_a_no_op) {
  qx_memsecure_dealloc(nullptr, TAG);
  void* a = qx_memsecure_alloc(8, TAG);
  qx_memsecure_dealloc(nullptr, TAG);
  qx_memsecure_dealloc(a, TAG);
  qx_memsecure_dealloc(nullptr, TAG);
  qx_memsecure_deallocall(TAG);
  EXPECT_EQ(held(), 0u);

  // An allocation of 0 bytes gives null but still takes an entry, so the
  // table has something to release.
  EXPECT_EQ(qx_memsecure_alloc(0, TAG), nullptr);
  qx_memsecure_dealloc(nullptr, TAG);
  qx_memsecure_deallocall(TAG);
  EXPECT_EQ(held(), 0u);
}

TEST_F(qx_memsecure_heap, realloc_and_copyalloc_record_their_blocks) {
  const char text[] = "tracked bytes";
  auto* copy = static_cast<char*>(qx_memsecure_copyalloc(text, sizeof text, TAG));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, text);
  auto* grown = static_cast<char*>(qx_memsecure_realloc(copy, 4000, TAG));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, text);
  // The old pointer's entry is gone: releasing it again is a misuse.
  EXPECT_EXIT(qx_memsecure_dealloc(copy, TAG), testing::ExitedWithCode(255), knotallocated);
  int local = 0;
  EXPECT_EXIT(qx_memsecure_realloc(&local, 8, TAG), testing::ExitedWithCode(255), knotallocated);
  void* fresh = qx_memsecure_realloc(nullptr, 32, TAG);  // null: a plain tracked allocation
  ASSERT_NE(fresh, nullptr);
  qx_memsecure_deallocall(TAG);
  EXPECT_EQ(held(), 0u);  // the grown block, the fresh one and the table
}

TEST_F(qx_memsecure_heap, reset_frees_the_table_only_and_init_forgets_it) {
  void* a = qx_memsecure_alloc(64, TAG);
  size_t withtable = held();
  qx_memsecure_reset(TAG);
  EXPECT_LT(held(), withtable);  // the table went
  EXPECT_GE(held(), 64u);        // the block stays, no longer recorded
  EXPECT_EXIT(qx_memsecure_dealloc(a, TAG), testing::ExitedWithCode(255), knotallocated);
  qx_mem_dealloc(a, TAG);

  void* b = qx_memsecure_alloc(64, TAG);
  size_t before = held();
  qx_memsecure_init();  // forgets without freeing anything
  EXPECT_EQ(held(), before);
  EXPECT_EXIT(qx_memsecure_deallocall(TAG), testing::ExitedWithCode(255), knotallocated);
  qx_mem_dealloc(b, TAG);
}

#undef TAG
