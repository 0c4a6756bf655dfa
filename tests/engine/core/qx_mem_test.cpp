// The allocation interface: size classes, class words, reallocation across
// classes, the free-list switch and the pass-through before the heap exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_sys.h"
#include "qx_xarray.h"

namespace {

const char kMemtag[] = "tests/qx_mem";

int32_t classword(const void* p) {
  int32_t c;
  std::memcpy(&c, static_cast<const uint8_t*>(p) - 4, 4);
  return c;
}

void memhook(const char* message, qx_tlowmemblock*) { std::fprintf(stderr, "[report] %s\n", message); }

class qx_mem_f : public testing::Test {
 protected:
  void SetUp() override {
    qx_sys_setdebugmode(0);
    qx_mem_usefreelist();
    qx_lowmem_init(1 << 20);
    qx_lowmem_setcrccallback(memhook);
  }
  void TearDown() override {
    qx_lowmem_reset();
    qx_mem_usefreelist();
  }
};

}  // namespace

TEST_F(qx_mem_f, size_classes) {
  struct { uint32_t size; int32_t cls; uint32_t usable; } cases[] = {
      {1, 0, 124},   {124, 0, 124}, {125, 1, 252}, {252, 1, 252}, {253, 2, 380},
      {380, 2, 380}, {381, 3, 508}, {508, 3, 508}, {509, -1, 512}, {1000, -1, 1000}};
  for (auto c : cases) {
    void* p = qx_mem_alloc(c.size, kMemtag, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(classword(p), c.cls) << c.size;
    EXPECT_EQ(qx_mem_getblocksize(p), c.usable) << c.size;
    std::memset(p, 0x5A, c.size);
    qx_mem_dealloc(p, kMemtag, 2);
  }
  EXPECT_EQ(qx_mem_alloc(0, kMemtag, 3), nullptr);
  EXPECT_EQ(qx_mem_getblocksize(nullptr), 0u);
  qx_mem_dealloc(nullptr, kMemtag, 4);
}

// The room from an address to the end of the block in use holding it: the
// cell of a free list (its neighbours in the same heap block are other
// blocks), a heap block's data, never a header, a class word, a freed block
// or anything outside the heap; found among many blocks whichever way the
// free ones lie around it.
TEST_F(qx_mem_f, extent_is_the_room_left_in_the_block_holding_an_address) {
  std::vector<uint8_t*> small, large;
  for (int32_t i = 0; i < 40; ++i) {
    small.push_back(static_cast<uint8_t*>(qx_mem_alloc(100, kMemtag, 1)));  // class 0: 124 usable
    large.push_back(static_cast<uint8_t*>(qx_mem_alloc(1000 + 8 * i, kMemtag, 2)));
  }
  // Free blocks on both sides of some of them.
  for (int32_t i = 0; i < 40; i += 3) {
    qx_mem_dealloc(large[i], kMemtag, 3);
    large[i] = nullptr;
  }
  for (int32_t i = 0; i < 40; ++i) {
    uint8_t* c = small[i];
    EXPECT_EQ(qx_mem_getextent(c), 124u) << i;
    EXPECT_EQ(qx_mem_getextent(c + 123), 1u) << i;
    EXPECT_EQ(qx_mem_getextent(c - 1), 0u) << "the cell's class word";
    if (uint8_t* b = large[i]) {
      const uint32_t usable = qx_mem_getblocksize(b);
      EXPECT_GE(usable, 1000u + 8 * i);
      EXPECT_EQ(qx_mem_getextent(b), usable) << i;
      EXPECT_EQ(qx_mem_getextent(b + 500), usable - 500) << i;
      EXPECT_EQ(qx_mem_getextent(b - 2), 0u) << "the class word";
      EXPECT_EQ(qx_mem_getextent(b - 20), 0u) << "the heap's header";
    }
  }
  uint8_t* gone = small[7];
  qx_mem_dealloc(gone, kMemtag, 4);
  EXPECT_EQ(qx_mem_getextent(gone + 10), 0u) << "a freed cell";
  int32_t local = 0;
  EXPECT_EQ(qx_mem_getextent(&local), 0u);
  EXPECT_EQ(qx_mem_getextent(nullptr), 0u);
  for (int32_t i = 0; i < 40; ++i) {
    if (i != 7) qx_mem_dealloc(small[i], kMemtag, 5);
    qx_mem_dealloc(large[i], kMemtag, 6);
  }
}

// A script's check remembers the room of the last block of ours it found,
// so that calls into the same block ask the heap no more: that room ends
// with the block. Each case checks a block, then changes the heap, then
// checks the same addresses again.
TEST_F(qx_mem_f, a_checked_room_ends_with_its_block) {
  struct change {
    const char* what;
    bool freed;  // the block is gone: nothing may be touched there
  };
  for (const change& c : {change{"another block freed", false}, change{"the block freed", true},
                          change{"the block freed and its place taken by cells", true}}) {
    SCOPED_TRACE(c.what);
    auto* other = static_cast<uint8_t*>(qx_mem_alloc(2000, kMemtag, 1));
    auto* block = static_cast<uint8_t*>(qx_mem_alloc(1000, kMemtag, 2));
    const uint32_t usable = qx_mem_getblocksize(block);
    EXPECT_TRUE(qx_lowmem_scripttouch("test", block + 10, usable - 10, true, kMemtag, 3));
    EXPECT_FALSE(qx_lowmem_scripttouch("test", block + 10, usable - 9, true, kMemtag, 4)) << "one byte past";
    EXPECT_FALSE(qx_lowmem_scripttouch("test", block - 4, 4, true, kMemtag, 5)) << "the class word";
    std::vector<void*> cells;
    if (c.freed) {
      qx_mem_dealloc(block, kMemtag, 6);
      if (std::strstr(c.what, "cells"))
        for (int32_t i = 0; i < 8; ++i) cells.push_back(qx_mem_alloc(100, kMemtag, 7));
    } else {
      qx_mem_dealloc(other, kMemtag, 6);
      other = nullptr;
    }
    // Cells of a free list may lie there now: only a cell in use, never
    // the whole block that was.
    const uint32_t room = qx_lowmem_scriptroom(block + 10);
    EXPECT_EQ(qx_lowmem_scripttouch("test", block + 10, usable - 10, true, kMemtag, 8), !c.freed);
    EXPECT_EQ(qx_lowmem_scripttouch("test", block + 10, 1, true, kMemtag, 9), room >= 1);
    if (c.freed) { EXPECT_LT(room, usable - 10); }
    for (void* cell : cells) qx_mem_dealloc(cell, kMemtag, 10);
    if (!c.freed) qx_mem_dealloc(block, kMemtag, 11);
    qx_mem_dealloc(other, kMemtag, 12);
  }
}

// Blocks the allocation interface did not make: a block of the heap
// manager itself holds its whole data (cleared: a first word of -1 would
// read as the class word of one of ours); the block of another pooled
// container (the script machine's texts are one) holds only its cells in
// use, the headers between them being the pool's links.
TEST_F(qx_mem_f, extent_of_the_heap_managers_blocks_and_other_pools_cells) {
  auto* raw = static_cast<uint8_t*>(qx_lowmem_clearalloc(200, kMemtag, 1));
  const uint32_t size = qx_lowmem_getblocksize(raw);
  ASSERT_GE(size, 200u);
  EXPECT_EQ(qx_mem_getextent(raw), size);
  EXPECT_EQ(qx_mem_getextent(raw + 150), size - 150);
  qx_txarray* texts = qx_xarray_newfreelist(512, kMemtag, 2);
  auto* first = static_cast<uint8_t*>(qx_xarray_insertcellend(texts, kMemtag, 3));
  auto* second = static_cast<uint8_t*>(qx_xarray_insertcellend(texts, kMemtag, 4));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (uint8_t* cell : {first, second}) {
    EXPECT_EQ(qx_mem_getextent(cell), 512u);
    EXPECT_EQ(qx_mem_getextent(cell + 500), 12u);
    EXPECT_EQ(qx_mem_getextent(cell - 1), 0u) << "the cell's header";
  }
  qx_xarray_deletecurrentcell(texts, second, kMemtag, 5);
  EXPECT_EQ(qx_mem_getextent(second), 0u) << "a released cell";
  EXPECT_EQ(qx_mem_getextent(first), 512u);
  qx_xarray_free(texts, kMemtag, 6);
  qx_lowmem_dealloc(raw, kMemtag, 7);
}

TEST_F(qx_mem_f, switching_the_free_lists) {
  EXPECT_EQ(qx_mem_isfreelistused(), 1);
  qx_mem_nofreelist();
  EXPECT_EQ(qx_mem_isfreelistused(), 0);
  void* small = qx_mem_alloc(1, kMemtag, 1);
  EXPECT_EQ(classword(small), -1);
  EXPECT_EQ(qx_mem_getblocksize(small), 4u);  // a 56-byte heap block less the class word
  qx_mem_usefreelist();
  EXPECT_EQ(qx_mem_isfreelistused(), 1);
  void* cell = qx_mem_alloc(1, kMemtag, 2);
  EXPECT_EQ(classword(cell), 0);
  qx_mem_dealloc(small, kMemtag, 3);  // made while off, freed while on: still by its class word
  qx_mem_dealloc(cell, kMemtag, 4);
}

TEST_F(qx_mem_f, realloc_moves_between_classes) {
  auto* p = static_cast<uint8_t*>(qx_mem_alloc(100, kMemtag, 1));
  for (int i = 0; i < 124; ++i) p[i] = static_cast<uint8_t>(i + 1);
  auto* q = static_cast<uint8_t*>(qx_mem_realloc(p, 200, kMemtag, 2));
  EXPECT_EQ(classword(q), 1);
  for (int i = 0; i < 124; ++i) ASSERT_EQ(q[i], i + 1);  // the old cell's 124 usable bytes
  std::memset(q + 100, 0xEE, 100);
  auto* r = static_cast<uint8_t*>(qx_mem_realloc(q, 100, kMemtag, 3));
  EXPECT_EQ(classword(r), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r[i], i + 1);
  EXPECT_EQ(r[100], 0);  // only 100 bytes came over
  auto* s = static_cast<uint8_t*>(qx_mem_realloc(r, 100, kMemtag, 4));
  EXPECT_NE(s, r);  // always moves
  auto* big = static_cast<uint8_t*>(qx_mem_realloc(s, 5000, kMemtag, 5));
  EXPECT_EQ(classword(big), -1);
  EXPECT_EQ(big[99], 100);
  EXPECT_EQ(qx_mem_realloc(big, 0, kMemtag, 6), nullptr);
  void* fresh = qx_mem_realloc(nullptr, 10, kMemtag, 7);
  EXPECT_EQ(classword(fresh), 0);
  qx_mem_dealloc(fresh, kMemtag, 8);
  qx_mem_uninstall();
  EXPECT_EQ(qx_lowmem_getnumblock(), 0);
}

TEST_F(qx_mem_f, clear_and_copy) {
  qx_sys_setdebugmode(1);  // fresh heap data reads 0x88 until cleared
  int32_t before = qx_lowmem_getnumblock();
  EXPECT_EQ(qx_mem_copyalloc("x", 0, kMemtag, 1), nullptr);
  EXPECT_EQ(qx_mem_copyalloc(nullptr, 5, kMemtag, 1), nullptr);
  EXPECT_EQ(qx_lowmem_getnumblock(), before);
  auto* z = static_cast<uint8_t*>(qx_mem_clearalloc(3000, kMemtag, 2));
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(z[i], 0);
  const char text[] = "a copy of some bytes";
  auto* c = static_cast<char*>(qx_mem_copyalloc(text, sizeof text, kMemtag, 3));
  EXPECT_STREQ(c, text);
  qx_mem_dealloc(z, kMemtag, 4);
  qx_mem_dealloc(c, kMemtag, 5);
}

TEST_F(qx_mem_f, uninstall_keeps_lists_with_cells) {
  void* a = qx_mem_alloc(10, kMemtag, 1);    // class 0 stays busy
  void* b = qx_mem_alloc(300, kMemtag, 2);   // class 2 becomes idle
  qx_mem_dealloc(b, kMemtag, 3);
  int32_t blocks = qx_lowmem_getnumblock();
  qx_mem_uninstall();
  EXPECT_EQ(qx_lowmem_getnumblock(), blocks - 3);  // class 2's record, block record and cells
  qx_mem_dealloc(a, kMemtag, 4);
  qx_mem_uninstall();
  EXPECT_EQ(qx_lowmem_getnumblock(), 0);
}

TEST(qx_mem, passes_through_before_the_heap_exists) {
  qx_lowmem_reset();
  auto* p = static_cast<uint8_t*>(qx_mem_clearalloc(100, kMemtag, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(qx_mem_getblocksize(p), 0u);  // no heap, no header to read
  p = static_cast<uint8_t*>(qx_mem_realloc(p, 200, kMemtag, 2));
  void* q = qx_mem_copyalloc(p, 200, kMemtag, 3);
  qx_mem_dealloc(p, kMemtag, 4);
  qx_mem_dealloc(q, kMemtag, 5);
}

TEST_F(qx_mem_f, refusals_are_reported) {
  EXPECT_EXIT(qx_mem_alloc(0xFFFFFFFEu, "a/b.cpp", 9), testing::ExitedWithCode(255),
              "\\[report\\] Not enough memory, file:a/b.cpp, line:9, needed:4294967294");
  EXPECT_EXIT(
      {
        auto* p = static_cast<uint8_t*>(qx_mem_alloc(600, kMemtag, 1));
        p[-4] = 7;  // a class word no list has
        qx_mem_dealloc(p, kMemtag, 2);
      },
      testing::ExitedWithCode(255), "\\[report\\] Could not deallocate unknow block: 0x[0-9a-f]{8}");
}

// Sizes from outside data: inside a soft scope a request the heap cannot
// give is null (with a console line) and the program goes on; scopes nest,
// and once the last one closes the same request is fatal again. Before the
// heap exists the driver's memory answers the same way.
TEST_F(qx_mem_f, soft_scopes_turn_exhaustion_into_null) {
  EXPECT_EQ(qx_mem_tryalloc(0xF0000000u, "a/b.cpp", 3), nullptr);
  EXPECT_EQ(qx_mem_tryclearalloc(0xFFFFFFFEu, "a/b.cpp", 4), nullptr);
  {
    qx_tmemsoftscope outer;
    {
      qx_tmemsoftscope inner;
      EXPECT_EQ(qx_mem_alloc(0xF0000000u, "a/b.cpp", 5), nullptr);
    }
    EXPECT_EQ(qx_mem_realloc(nullptr, 0xF0000000u, "a/b.cpp", 6), nullptr);
  }
  void* p = qx_mem_tryalloc(1000, kMemtag, 7);
  EXPECT_NE(p, nullptr) << "what the heap has is given";
  qx_mem_dealloc(p, kMemtag, 8);
  qx_lowmem_reset();
  EXPECT_EQ(qx_mem_tryalloc(0xF0000000u, "a/b.cpp", 9), nullptr);
  qx_lowmem_init(1 << 20);
  qx_lowmem_setcrccallback(memhook);
  EXPECT_EXIT(qx_mem_alloc(0xF0000000u, "a/b.cpp", 10), testing::ExitedWithCode(255),
              "\\[report\\] Not enough memory, file:a/b.cpp, line:10");
}

// A throwing scope turns exhaustion into std::bad_alloc once the heap is
// whole again, counted as a shortage; a soft scope inside it still answers
// null; blocks from the free lists and reallocations keep what they held;
// after the scope the same request is fatal again.
TEST_F(qx_mem_f, throwing_scopes_turn_exhaustion_into_bad_alloc) {
  void* kept = qx_mem_alloc(100, kMemtag, 1);
  std::memset(kept, 0x5A, 100);
  const uint32_t shortages = qx_lowmem_getnbshortage();
  {
    qx_tmemthrowscope scope;
    EXPECT_THROW(qx_mem_alloc(0xF0000000u, "a/b.cpp", 2), std::bad_alloc);
    EXPECT_THROW(qx_mem_clearalloc(0xF0000000u, "a/b.cpp", 3), std::bad_alloc);
    void* moved = kept;
    EXPECT_THROW(moved = qx_mem_realloc(kept, 0xF0000000u, "a/b.cpp", 4), std::bad_alloc);
    EXPECT_EQ(moved, kept);
    EXPECT_EQ(qx_mem_tryalloc(0xF0000000u, "a/b.cpp", 5), nullptr) << "a soft scope inside answers null";
    void* p = qx_mem_alloc(1000, kMemtag, 6);
    EXPECT_NE(p, nullptr) << "what the heap has is given";
    qx_mem_dealloc(p, kMemtag, 7);
  }
  EXPECT_EQ(qx_lowmem_getnbshortage(), shortages + 4);
  qx_lowmem_checkall(kMemtag, 8);
  EXPECT_EQ(static_cast<uint8_t*>(kept)[99], 0x5A);
  qx_mem_dealloc(kept, kMemtag, 9);
  qx_lowmem_setcrccallback(memhook);
  EXPECT_EXIT(qx_mem_alloc(0xF0000000u, "a/b.cpp", 10), testing::ExitedWithCode(255),
              "\\[report\\] Not enough memory, file:a/b.cpp, line:10");
}
