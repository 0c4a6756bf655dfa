// Whose a block is: the marks of records, held and kept blocks beside the
// heap's index, the block each answers for, and the frees that take them
// away with their block, whichever free it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "qx_liveset.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_owner.h"
#include "qx_sys.h"

namespace {

// Checks the marks that tell who owns a heap block: records noted in a live set, and blocks held
// or kept by some holder. The fixture gives each test a fresh heap of 1 MiB and notes how many
// marks exist once the free lists are made. Tests then add marks, free or move the blocks, and
// compare the mark count with that base to show that nothing was left behind. Marks on addresses
// outside the heap are the exception, and the last test must remove its own.
const char kOwnertag[] = "tests/qx_owner";

void ownerhook(const char* message, qx_tlowmemblock*) { std::fprintf(stderr, "[report] %s\n", message); }

class qx_owner_f : public testing::Test {
 protected:
  void SetUp() override {
    qx_sys_setdebugmode(0);
    qx_mem_usefreelist();
    qx_lowmem_init(1 << 20);
    qx_lowmem_setcrccallback(ownerhook);
    // The free lists, made by their first cell, are the allocation
    // interface's records with their blocks: made before the count.
    for (uint32_t size : {16u, 200u, 300u, 450u}) qx_mem_dealloc(qx_mem_alloc(size, kOwnertag, 1), kOwnertag, 2);
    // A free list first made in the middle of a test would add a mark of its own and upset every
    // comparison with this count.
    base = qx_owner_count();
  }
  void TearDown() override { qx_lowmem_reset(); }
  int32_t base = 0;
};

// The kinds of block a script's address may lie in, each with its free.
struct ownerblock {
  const char* what;
  std::function<void*()> make;
  std::function<void(void*)> release;
};
// A request of 600 bytes stands for a block of its own and one of 16 for a free list's cell. The
// last two entries reallocate before freeing, so the mark has to go when the old address is given
// up, and the release also frees the block that replaced it.
std::vector<ownerblock> ownerblocks() {
  return {
      {"heap block", [] { return qx_lowmem_alloc(64, kOwnertag, 1); },
       [](void* b) { qx_lowmem_dealloc(b, kOwnertag, 2); }},
      {"allocation interface's block", [] { return qx_mem_alloc(600, kOwnertag, 3); },
       [](void* b) { qx_mem_dealloc(b, kOwnertag, 4); }},
      {"free list's cell", [] { return qx_mem_alloc(16, kOwnertag, 5); },
       [](void* b) { qx_mem_dealloc(b, kOwnertag, 6); }},
      {"block moved by a reallocation", [] { return qx_mem_alloc(600, kOwnertag, 7); },
       [](void* b) { qx_mem_dealloc(qx_mem_realloc(b, 2000, kOwnertag, 8), kOwnertag, 9); }},
      {"cell moved by a reallocation", [] { return qx_mem_alloc(16, kOwnertag, 10); },
       [](void* b) { qx_mem_dealloc(qx_mem_realloc(b, 40, kOwnertag, 11), kOwnertag, 12); }},
  };
}

// Both sets carry the same module text, so only the identity of the set itself can tell their
// records apart.
QX_LIVESET(ownerrecords, "tests_owner")
QX_LIVESET(ownerothers, "tests_owner")

}  // namespace

TEST_F(qx_owner_f, a_mark_goes_with_its_block_whoever_frees_it) {
  for (const ownerblock& k : ownerblocks()) {
    SCOPED_TRACE(k.what);
    auto* b = static_cast<uint8_t*>(k.make());
    ASSERT_NE(b, nullptr);
    // A record at the start, a block kept at an address inside.
    ASSERT_TRUE(ownerrecords().add(b));
    // Only the address of this variable counts: it identifies the holder, and its value is not
    // used.
    const int32_t holder = 0;
    ASSERT_TRUE(qx_owner_mark(b + 8, qx_towner{QX_OWNER_KEPT, "tests_keeper", &holder}));
    EXPECT_TRUE(ownerrecords().has(b));
    EXPECT_FALSE(ownerothers().has(b)) << "a record of one kind is none of another";
    // Looking up a record needs its exact address, while qx_owner_ofblock accepts any address
    // within the block.
    EXPECT_FALSE(ownerrecords().has(b + 8)) << "an address inside a record is no record";
    EXPECT_EQ(qx_owner_ofblock(b + 12).kind, QX_OWNER_RECORD) << "any address of the block answers";
    // Two marks were added, the record at b and the kept mark at b + 8.
    EXPECT_EQ(qx_owner_count(), base + 2);
    k.release(b);
    EXPECT_FALSE(ownerrecords().has(b));
    EXPECT_FALSE(qx_owner_has(b + 8, QX_OWNER_KEPT, &holder));
    EXPECT_EQ(qx_owner_count(), base) << "nothing left behind for the next block there";
    // The new block may get the same address as the old one, where a stale mark would wrongly give
    // it an owner.
    void* again = k.make();
    EXPECT_EQ(qx_owner_ofblock(again).kind, QX_OWNER_NONE);
    k.release(again);
  }
}

TEST_F(qx_owner_f, cells_of_one_free_list_block_answer_each_for_itself) {
  void* a = qx_mem_alloc(16, kOwnertag, 1);
  void* b = qx_mem_alloc(16, kOwnertag, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  uint32_t sa = 0, sb = 0;
  // Since both cells lie in one heap block, a lookup or a free that went by the heap block alone
  // would mix up their marks.
  ASSERT_EQ(qx_lowmem_getblockat(a, &sa), qx_lowmem_getblockat(b, &sb)) << "two cells of one block";
  ASSERT_TRUE(ownerrecords().add(a));
  EXPECT_EQ(qx_owner_ofblock(a).kind, QX_OWNER_RECORD);
  EXPECT_EQ(qx_owner_ofblock(b).kind, QX_OWNER_NONE);
  qx_mem_dealloc(b, kOwnertag, 3);
  EXPECT_TRUE(ownerrecords().has(a)) << "a neighbour's free leaves the mark";
  qx_mem_dealloc(a, kOwnertag, 4);
  EXPECT_EQ(qx_owner_count(), base);
}

TEST_F(qx_owner_f, a_block_answers_its_record_before_what_is_held_or_kept_in_it) {
  auto* b = static_cast<uint8_t*>(qx_mem_alloc(600, kOwnertag, 1));
  const int32_t holder = 0;
  // Marks are added from the weakest kind to the strongest, kept, held, then record, so each step
  // shows the new one taking over the answer. They are later taken off from the middle and the
  // top, which brings the kept mark back.
  ASSERT_TRUE(qx_owner_mark(b + 32, qx_towner{QX_OWNER_KEPT, "tests_keeper", &holder}));
  EXPECT_EQ(qx_owner_ofblock(b).kind, QX_OWNER_KEPT);
  ASSERT_TRUE(qx_owner_markblock(b + 100, qx_towner{QX_OWNER_HELD, "tests_holder", &holder}));
  EXPECT_EQ(qx_owner_ofblock(b).kind, QX_OWNER_HELD);
  EXPECT_STREQ(qx_owner_ofblock(b).module, "tests_holder");
  ASSERT_TRUE(ownerrecords().add(b + 200));
  const qx_towner o = qx_owner_ofblock(b + 500);
  EXPECT_EQ(o.kind, QX_OWNER_RECORD);
  // The mark's owner is the address of the set, which is how a record is traced to its set.
  EXPECT_EQ(o.of, &ownerrecords());
  // The held mark lies at the block's start, whatever address it was given.
  qx_owner_unmarkblock(b + 300, QX_OWNER_HELD, &holder);
  ownerrecords().remove(b + 200);
  EXPECT_EQ(qx_owner_ofblock(b).kind, QX_OWNER_KEPT);
  // Unlike the held mark, a kept mark stays at the address it was given, so it is removed with
  // that same b + 32.
  qx_owner_unmark(b + 32, QX_OWNER_KEPT, &holder);
  EXPECT_EQ(qx_owner_ofblock(b).kind, QX_OWNER_NONE);
  // Counted before the block is freed, so it is the removals that cleared the marks and not the
  // free.
  EXPECT_EQ(qx_owner_count(), base);
  qx_mem_dealloc(b, kOwnertag, 2);
}

TEST_F(qx_owner_f, a_set_lists_its_records_in_address_order) {
  std::vector<void*> blocks;
  for (int32_t i = 0; i < 5; ++i) blocks.push_back(qx_mem_alloc(600, kOwnertag, 1));
  std::vector<void*> mine;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // Blocks 0, 2 and 4 go to one set and 1 and 3 to the other, which is why the second set lists
    // two records.
    ASSERT_TRUE((i % 2 ? ownerothers() : ownerrecords()).add(blocks[i]));
    if (i % 2 == 0) mine.push_back(blocks[i]);
    ASSERT_TRUE(ownerrecords().add(blocks[0])) << "noted twice, listed once";
  }
  // The blocks were gathered in order of allocation, which need not be the order of their
  // addresses.
  std::sort(mine.begin(), mine.end());
  EXPECT_EQ(ownerrecords().records<void>(), mine);
  EXPECT_EQ(ownerothers().records<void>().size(), 2u);
  qx_mem_dealloc(blocks[2], kOwnertag, 2);
  mine.erase(std::find(mine.begin(), mine.end(), blocks[2]));
  EXPECT_EQ(ownerrecords().records<void>(), mine) << "a record whose block went is listed no more";
  for (size_t i = 0; i < blocks.size(); ++i)
    if (i != 2) qx_mem_dealloc(blocks[i], kOwnertag, 3);
  EXPECT_TRUE(ownerrecords().records<void>().empty());
}

TEST_F(qx_owner_f, marks_outside_the_heaps_stay_until_taken_away_and_the_heaps_take_theirs) {
  int32_t outside = 0;
  void* inside = qx_mem_alloc(600, kOwnertag, 1);
  ASSERT_TRUE(ownerrecords().add(&outside));
  ASSERT_TRUE(ownerrecords().add(inside));
  // A heap installed anew forgets the blocks of the old one, and their marks.
  qx_lowmem_init(1 << 20);
  // The old block is not freed in this test, since the new heap no longer knows it.
  EXPECT_FALSE(ownerrecords().has(inside));
  EXPECT_TRUE(ownerrecords().has(&outside));
  EXPECT_EQ(qx_owner_ofblock(&outside).kind, QX_OWNER_NONE) << "no block of a heap holds it";
  // Outside every heap only a mark's own owner takes it away.
  const int32_t now = qx_owner_count();
  // The call answers true although it adds no mark, so its result alone does not tell whether the
  // address is now marked.
  EXPECT_TRUE(qx_owner_markblock(&outside, qx_towner{QX_OWNER_HELD, "tests_holder", nullptr}));
  EXPECT_EQ(qx_owner_count(), now) << "a held block is marked only in a heap, whose free takes it";
  // No free will ever take this mark, so without the removal it would outlive the local variable
  // it points to.
  ownerrecords().remove(&outside);
  EXPECT_FALSE(ownerrecords().has(&outside));
  EXPECT_EQ(qx_owner_count(), now - 1);
}
