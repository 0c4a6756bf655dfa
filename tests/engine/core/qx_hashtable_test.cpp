// Hash tables: key bounds of both kinds, bucket order and lifetime, nested
// tables freed with their cells, and every byte returned at the end.
#include <gtest/gtest.h>

#include "qx_arena.h"
#include "qx_hashtable.h"

namespace {

// Builds tables of both kinds directly in C++ and checks them through their public calls, looking
// into the bucket array where a bucket must be gone. Cell pointers are made-up numbers from 1000
// up, so they differ from null and from each other; the tests compare them but don't follow them.
// Lifetime is watched in two ways: a callback set with the parent class counts freed tables, and
// the arena's bytes in use must return to their starting value.
int32_t tag(int32_t i) { return 1000 + i; }
void* ptr(int32_t i) { return reinterpret_cast<void*>(static_cast<intptr_t>(tag(i))); }

}  // namespace

TEST(qx_hashtable, keys_beyond_the_last_bucket_do_nothing) {
  struct { qx_thashtable* (*make)(); uint32_t last; } kinds[] = {
      {qx_hashtable_new8, 255},
      {qx_hashtable_new16, 65535},
  };
  for (auto& k : kinds) {
    qx_thashtable* table = k.make();
    ASSERT_NE(table, nullptr);
    qx_hashtable_insertcell(table, k.last, ptr(1));
    qx_hashtable_insertcell(table, k.last + 1, ptr(2));
    // The largest key catches a table that cuts keys down instead of refusing them: 0xFFFFFFFF &
    // 255 is 255, which would put a second cell in the last bucket.
    qx_hashtable_insertcell(table, 0xFFFFFFFFu, ptr(3));
    EXPECT_EQ(qx_hashtable_getnbcell(table, k.last), 1);
    EXPECT_EQ(qx_hashtable_getpointer(table, k.last, 0), ptr(1));
    EXPECT_EQ(qx_hashtable_getnbcell(table, k.last + 1), 0);
    EXPECT_EQ(qx_hashtable_getpointer(table, k.last + 1, 0), nullptr);
    EXPECT_EQ(qx_hashtable_inserthashtable(table, k.last + 1, 0), nullptr);
    qx_hashtable_deletecell(table, k.last + 1, 0);
    qx_hashtable_free(table);
  }
}

TEST(qx_hashtable, a_bucket_keeps_insertion_order_and_goes_when_emptied) {
  qx_thashtable* table = qx_hashtable_new8();
  qx_hashtable_insertcell(table, 7, ptr(0));
  qx_hashtable_insertcell(table, 7, ptr(1));
  qx_hashtable_insertcell(table, 7, ptr(2));
  EXPECT_EQ(qx_hashtable_getnbcell(table, 7), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(qx_hashtable_getpointer(table, 7, i), ptr(i));
  EXPECT_EQ(qx_hashtable_getpointer(table, 7, 3), nullptr);
  EXPECT_EQ(qx_hashtable_getpointer(table, 7, -1), nullptr);
  qx_hashtable_setpointer(table, 7, 3, ptr(9));  // outside: nothing
  qx_hashtable_setpointer(table, 7, 1, ptr(5));
  EXPECT_EQ(qx_hashtable_getpointer(table, 7, 1), ptr(5));

  // Cells after the deleted one move down: 0, 5, 2 becomes 5, 2, so index 0 now gives ptr(5).
  qx_hashtable_deletecell(table, 7, 0);
  EXPECT_EQ(qx_hashtable_getpointer(table, 7, 0), ptr(5));
  qx_hashtable_deletecell(table, 7, 5);  // outside: nothing
  // Index 1 goes before index 0, because deleting 0 first would leave nothing at 1.
  qx_hashtable_deletecell(table, 7, 1);
  qx_hashtable_deletecell(table, 7, 0);
  EXPECT_EQ(table->buckets[7], nullptr);
  qx_hashtable_insertcell(table, 7, ptr(8));  // a fresh bucket
  EXPECT_NE(table->buckets[7], nullptr);
  EXPECT_EQ(qx_hashtable_getnbcell(table, 7), 1);
  EXPECT_EQ(qx_hashtable_getpointer(table, 7, 0), ptr(8));
  qx_hashtable_free(table);
}

TEST(qx_hashtable, nested_tables_live_and_die_with_their_cells) {
  // Taken before the first table exists, so the comparison at the end covers everything the test
  // allocates.
  size_t before = qx_arena_inuse();
  int calls = 0;
  // The owner is the address of calls, so the counter has to outlive every table that carries it.
  auto count = [](void* owner) { ++*static_cast<int*>(owner); };
  qx_thashtable* table = qx_hashtable_new16();
  qx_hashtable_setparentclass(table, &calls, count);
  EXPECT_EQ(qx_hashtable_getparentclass(table), &calls);
  qx_hashtable_insertcell(table, 300, ptr(0));
  qx_hashtable_insertcell(table, 300, ptr(1));
  EXPECT_EQ(qx_hashtable_gethashtable(table, 300, 0), nullptr);

  qx_thashtable* inner = qx_hashtable_inserthashtable(table, 300, 1);
  ASSERT_NE(inner, nullptr);
  // The nested table is of kind 1 like its parent, which is what lets key 40000 below be in range.
  EXPECT_EQ(inner->kind, 1);
  EXPECT_EQ(qx_hashtable_gethashtable(table, 300, 1), inner);
  qx_hashtable_setparentclass(inner, &calls, count);
  qx_hashtable_insertcell(inner, 40000, ptr(2));
  qx_thashtable* deeper = qx_hashtable_inserthashtable(inner, 40000, 0);
  qx_hashtable_setparentclass(deeper, &calls, count);
  qx_hashtable_insertcell(deeper, 1, ptr(3));

  // Deleting the cell frees its nested tables, deepest included.
  qx_hashtable_deletecell(table, 300, 1);
  // One call each for inner and deeper; the outer table is still alive and has not reported.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(qx_hashtable_getnbcell(table, 300), 1);

  // This nested table gets no callback, so freeing it leaves calls at 2. Only the table goes: its
  // cell keeps ptr(0).
  qx_thashtable* again = qx_hashtable_inserthashtable(table, 300, 0);
  qx_hashtable_insertcell(again, 2, ptr(4));
  qx_hashtable_deletehashtable(table, 300, 0);
  EXPECT_EQ(qx_hashtable_gethashtable(table, 300, 0), nullptr);
  EXPECT_EQ(qx_hashtable_getpointer(table, 300, 0), ptr(0));

  qx_hashtable_inserthashtable(table, 300, 0);
  // Steps of 4097 fill 16 buckets, from key 0 to 61455. Key 300 is not among them and still holds
  // its cell with a nested table, so the clearing has to free that too.
  for (uint32_t key = 0; key < 65536; key += 4097) qx_hashtable_insertcell(table, key, ptr(key));
  qx_hashtable_deleteallcell(table);
  for (uint32_t key = 0; key < 65536; ++key) ASSERT_EQ(table->buckets[key], nullptr);
  EXPECT_EQ(calls, 2);  // the table itself stays

  // The emptied table takes cells again, and is then freed while a nested table still hangs from
  // one.
  qx_hashtable_insertcell(table, 1, ptr(1));
  qx_hashtable_inserthashtable(table, 1, 0);
  qx_hashtable_free(table);
  // Only the outer table adds to the count, from 2 to 3, as the nested one has no callback.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(qx_arena_inuse(), before);
}

// Calls without a result only have to return; the others answer 0 or null.
TEST(qx_hashtable, null_table) {
  qx_hashtable_free(nullptr);
  qx_hashtable_insertcell(nullptr, 0, ptr(0));
  qx_hashtable_deletecell(nullptr, 0, 0);
  qx_hashtable_deleteallcell(nullptr);
  qx_hashtable_setpointer(nullptr, 0, 0, ptr(0));
  qx_hashtable_deletehashtable(nullptr, 0, 0);
  qx_hashtable_setparentclass(nullptr, nullptr, nullptr);
  EXPECT_EQ(qx_hashtable_getnbcell(nullptr, 0), 0);
  EXPECT_EQ(qx_hashtable_getpointer(nullptr, 0, 0), nullptr);
  EXPECT_EQ(qx_hashtable_inserthashtable(nullptr, 0, 0), nullptr);
  EXPECT_EQ(qx_hashtable_gethashtable(nullptr, 0, 0), nullptr);
  EXPECT_EQ(qx_hashtable_getparentclass(nullptr), nullptr);
}
