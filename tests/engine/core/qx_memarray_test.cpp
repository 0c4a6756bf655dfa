// Cell pools: the stack order of hand-out and release, the counters, and
// the fatal report of a push onto a full stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "qx_lowmem.h"
#include "qx_memarray.h"
#include "qx_test_memory.h"

TEST(qx_memarray, cells_go_out_from_the_last_and_come_back_in_stack_order) {
  qx_tmemarray* pool = qx_memarray_new(12, 3);
  ASSERT_NE(pool, nullptr);
  auto* base = static_cast<uint8_t*>(pool->cells);
  EXPECT_EQ(qx_memarray_getnbtotalcell(pool), 3);
  EXPECT_EQ(qx_memarray_getnbfreecell(pool), 3);

  void* c2 = qx_memarray_alloc(pool);
  void* c1 = qx_memarray_alloc(pool);
  void* c0 = qx_memarray_alloc(pool);
  EXPECT_EQ(c2, base + 24);
  EXPECT_EQ(c1, base + 12);
  EXPECT_EQ(c0, base);
  EXPECT_EQ(qx_memarray_alloc(pool), nullptr);
  EXPECT_EQ(qx_memarray_getnbusedcell(pool), 3);
  EXPECT_EQ(qx_memarray_getnbfreecell(pool), 0);

  // Released cells come back last in, first out.
  std::memset(c2, 0x5A, 12);
  qx_memarray_dealloc(pool, c0);
  qx_memarray_dealloc(pool, c2);
  EXPECT_EQ(qx_memarray_getnbusedcell(pool), 1);
  auto* again = static_cast<uint8_t*>(qx_memarray_clearalloc(pool));
  EXPECT_EQ(again, c2);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(again[i], 0);
  EXPECT_EQ(qx_memarray_alloc(pool), c0);

  // Reinit frees every cell whatever was handed out; the last goes first again.
  qx_memarray_reinit(pool);
  EXPECT_EQ(qx_memarray_getnbfreecell(pool), 3);
  EXPECT_EQ(qx_memarray_alloc(pool), base + 24);
  qx_memarray_free(pool);
}

TEST(qx_memarray, refused_pools_and_null_pool) {
  EXPECT_EQ(qx_memarray_new(0, 4), nullptr);
  EXPECT_EQ(qx_memarray_new(-8, 4), nullptr);
  EXPECT_EQ(qx_memarray_new(8, -1), nullptr);
  EXPECT_EQ(qx_memarray_new(0x10000, 0x10000), nullptr);  // 4 GiB of cells

  qx_tmemarray* empty = qx_memarray_new(8, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(qx_memarray_alloc(empty), nullptr);
  qx_memarray_free(empty);

  EXPECT_EQ(qx_memarray_alloc(nullptr), nullptr);
  EXPECT_EQ(qx_memarray_getnbtotalcell(nullptr), 0);
  EXPECT_EQ(qx_memarray_getparentclass(nullptr), nullptr);
  qx_memarray_setparentclass(nullptr, &empty, nullptr);
  qx_memarray_free(nullptr);
}

TEST(qx_memarray, owner_link) {
  qx_tmemarray* pool = qx_memarray_new(4, 2);
  int owner = 0;
  auto destroy = [](void* o) { ++*static_cast<int*>(o); };
  qx_memarray_setparentclass(pool, &owner, destroy);
  EXPECT_EQ(qx_memarray_getparentclass(pool), &owner);
  qx_memarray_free(pool);
  EXPECT_EQ(owner, 0);  // freeing a pool does not call its owner
}

TEST(qx_memarray, push_onto_a_full_stack_is_fatal) {
  qx_lowmem_setcrccallback(qx_test_reporttostderr);
  qx_tmemarray* pool = qx_memarray_new(4, 2);
  void* cell = qx_memarray_alloc(pool);
  qx_memarray_dealloc(pool, cell);
  EXPECT_EXIT(qx_memarray_dealloc(pool, cell), testing::ExitedWithCode(255),
              "report: Error found in qx_memarray_dealloc\\(\\)\\.");
  qx_lowmem_setcrccallback(nullptr);
  qx_memarray_free(pool);
}
