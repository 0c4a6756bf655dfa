// Address ranges: the worked cases of best fit, splitting, merging and
// aligned blocks, then a random workload whose descriptors must tile the
// range at every step.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "qx_virtualmem.h"

#define TAG __FILE__, __LINE__

namespace {

// Walks the address links from the lowest descriptor and checks the layout
// invariants: contiguous tiling of [base, base + size), no two free blocks
// touching, the free list in address order, the statistics in agreement and
// every descriptor cell of the pool accounted for.
void checktiling(const qx_tvirtualmem* range) {
  const qx_tvirtualmemblock* first = range->freehead ? range->freehead : range->usedhead;
  ASSERT_NE(first, nullptr);
  while (first->addrlast) first = first->addrlast;
  uint32_t at = range->base, freesum = 0, usedsum = 0, largest = 0;
  int32_t nfree = 0, nused = 0;
  bool lastfree = false;
  const qx_tvirtualmemblock* prev = nullptr;
  for (auto* b = first; b; b = b->addrnext) {
    ASSERT_EQ(b->addrlast, prev);
    ASSERT_EQ(b->address, at);
    at += b->size;
    if (b->state == 0) {
      ASSERT_FALSE(lastfree) << "two free blocks touch at " << b->address;
      freesum += b->size;
      largest = std::max(largest, b->size);
      ++nfree;
    } else {
      ASSERT_EQ(b->state, 1);
      usedsum += b->size;
      ++nused;
    }
    lastfree = b->state == 0;
    prev = b;
  }
  ASSERT_EQ(at, range->base + range->size);
  uint32_t lastaddress = 0;
  for (auto* f = range->freehead; f; f = f->listnext) {
    if (f != range->freehead) {
      ASSERT_GT(f->address, lastaddress);
    }
    lastaddress = f->address;
  }
  EXPECT_EQ(qx_virtualmem_getfree(range), freesum);
  EXPECT_EQ(qx_virtualmem_getblock(range), usedsum);
  EXPECT_EQ(qx_virtualmem_getmax(range), largest);
  EXPECT_EQ(qx_virtualmem_getnumfreeblock(range), nfree);
  EXPECT_EQ(qx_virtualmem_getnumblock(range), nused);
  EXPECT_EQ(qx_memarray_getnbusedcell(range->descriptors), nfree + nused);
}

}  // namespace

TEST(qx_virtualmem, split_and_merge_back) {
  qx_tvirtualmem* range = qx_virtualmem_new(1000, 100, 8);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(qx_virtualmem_gettotal(range), 100u);
  qx_tvirtualmemblock* block = nullptr;
  EXPECT_EQ(qx_virtualmem_alloc(range, &block, 10, TAG), 1000u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->size, 12u);
  EXPECT_EQ(qx_virtualmem_getnumfreeblock(range), 1);
  EXPECT_EQ(range->freehead->address, 1012u);
  EXPECT_EQ(range->freehead->size, 88u);
  EXPECT_EQ(qx_virtualmem_getused(range), 1000u);
  checktiling(range);

  qx_virtualmem_dealloc(range, block, TAG);
  EXPECT_EQ(qx_virtualmem_getnumfreeblock(range), 1);
  EXPECT_EQ(qx_virtualmem_getfree(range), 100u);
  EXPECT_EQ(qx_virtualmem_getnumblock(range), 0);
  EXPECT_EQ(qx_virtualmem_getused(range), 1000u);  // a high-water mark
  checktiling(range);

  // Releasing the same descriptor again changes nothing.
  qx_virtualmem_dealloc(range, block, TAG);
  qx_virtualmem_dealloc(range, nullptr, TAG);
  EXPECT_EQ(qx_virtualmem_getnumfreeblock(range), 1);
  checktiling(range);
  qx_virtualmem_free(range);
}

TEST(qx_virtualmem, best_fit_takes_the_smallest_then_the_lowest) {
  qx_tvirtualmem* range = qx_virtualmem_new(0, 1000, 32);
  qx_tvirtualmemblock* b[7];
  uint32_t sizes[7] = {16, 32, 16, 64, 16, 32, 16};
  uint32_t address[7];
  for (int i = 0; i < 7; ++i) address[i] = qx_virtualmem_alloc(range, &b[i], sizes[i], TAG);
  EXPECT_EQ(address[0], 0u);  // a block at base 0: told from failure by its descriptor
  ASSERT_NE(b[0], nullptr);
  qx_virtualmem_dealloc(range, b[1], TAG);  // 32 at 16
  qx_virtualmem_dealloc(range, b[3], TAG);  // 64 at 64
  qx_virtualmem_dealloc(range, b[5], TAG);  // 32 at 144
  checktiling(range);

  qx_tvirtualmemblock* got = nullptr;
  EXPECT_EQ(qx_virtualmem_alloc(range, &got, 29, TAG), address[1]);  // 32s tie: the lower
  EXPECT_EQ(qx_virtualmem_alloc(range, &got, 30, TAG), address[5]);
  EXPECT_EQ(qx_virtualmem_alloc(range, &got, 33, TAG), address[3]);  // 64 beats the tail
  checktiling(range);
  EXPECT_EQ(qx_virtualmem_alloc(range, &got, 2000, TAG), 0u);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(qx_virtualmem_alloc(range, &got, 0, TAG), 0u);
  EXPECT_EQ(got, nullptr);
  qx_virtualmem_free(range);
}

TEST(qx_virtualmem, descriptor_pool_limits_splits) {
  qx_tvirtualmem* one = qx_virtualmem_new(500, 100, 1);
  qx_tvirtualmemblock* block = nullptr;
  EXPECT_EQ(qx_virtualmem_alloc(one, &block, 50, TAG), 0u);  // no descriptor for the rest
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(qx_virtualmem_alloc(one, &block, 100, TAG), 500u);
  EXPECT_NE(block, nullptr);
  qx_virtualmem_free(one);

  qx_tvirtualmem* two = qx_virtualmem_new(0, 100, 2);
  qx_tvirtualmemblock* a = nullptr;
  EXPECT_EQ(qx_virtualmem_alloc(two, &a, 10, TAG), 0u);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(qx_virtualmem_alloc(two, &block, 10, TAG), 0u);
  EXPECT_EQ(block, nullptr);  // space is free but no descriptor is left
  EXPECT_EQ(qx_virtualmem_alloc(two, &block, 88, TAG), 12u);
  qx_virtualmem_dealloc(two, a, TAG);
  qx_virtualmem_dealloc(two, block, TAG);
  EXPECT_EQ(qx_virtualmem_getmax(two), 100u);
  qx_virtualmem_free(two);

  qx_tvirtualmem* none = qx_virtualmem_new(0, 100, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(qx_virtualmem_alloc(none, &block, 4, TAG), 0u);
  EXPECT_EQ(block, nullptr);
  qx_virtualmem_free(none);
}

TEST(qx_virtualmem, aligned_blocks) {
  struct { uint32_t base, size, alignment, want, blockaddress, blocksize; } cases[] = {
      {8, 10, 16, 16, 8, 28},
      {16, 10, 16, 16, 16, 28},  // already aligned: the block start
      {1001, 5, 1, 1001, 1001, 8},
      {3, 4, 0, 3, 3, 4},
      {10, 6, 12, 12, 10, 20},   // not a power of two
  };
  for (auto& c : cases) {
    qx_tvirtualmem* range = qx_virtualmem_new(c.base, 256, 4);
    qx_tvirtualmemblock* block = nullptr;
    EXPECT_EQ(qx_virtualmem_allocalign(range, &block, c.size, c.alignment, TAG), c.want);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->address, c.blockaddress);
    EXPECT_EQ(block->size, c.blocksize);
    qx_virtualmem_deallocalign(range, block, TAG);
    EXPECT_EQ(qx_virtualmem_getmax(range), 256u);
    qx_virtualmem_free(range);
  }
  qx_tvirtualmem* range = qx_virtualmem_new(0, 64, 4);
  qx_tvirtualmemblock* block = nullptr;
  EXPECT_EQ(qx_virtualmem_allocalign(range, &block, 0xFFFFFFF0u, 0x20, TAG), 0u);
  EXPECT_EQ(block, nullptr);
  qx_virtualmem_free(range);
}

TEST(qx_virtualmem, untagged_statistics) {
  qx_tvirtualmem* range = qx_virtualmem_new(0, 64, 4);
  qx_tvirtualmemblock* block = nullptr;
  qx_virtualmem_alloc(range, &block, 8, TAG);
  char text[16] = "dirty";
  EXPECT_EQ(qx_virtualmem_getsize(range, block), 0u);
  EXPECT_EQ(qx_virtualmem_getid(range, 0), -1);
  EXPECT_EQ(qx_virtualmem_getline(range, 0), -1);
  EXPECT_EQ(qx_virtualmem_getfile(range, text, 0), -1);
  EXPECT_EQ(text[0], 0);
  qx_virtualmem_free(range);
}

// Random allocations and releases; a map of live blocks checks that handed
// out blocks never overlap and that the tiling holds after every step.
TEST(qx_virtualmem, random_workload_keeps_the_tiling) {
  std::mt19937 rng(3);
  const uint32_t base = 0x4000, size = 1 << 16;
  qx_tvirtualmem* range = qx_virtualmem_new(base, size, 600);
  std::vector<qx_tvirtualmemblock*> live;
  std::map<uint32_t, uint32_t> spans;  // address -> size of live blocks
  for (int step = 0; step < 4000; ++step) {
    if (live.empty() || rng() % 5 < 3) {
      uint32_t want = 1 + rng() % 700;
      qx_tvirtualmemblock* block = nullptr;
      uint32_t address = qx_virtualmem_alloc(range, &block, want, TAG);
      if (!block) {
        EXPECT_EQ(address, 0u);
        continue;
      }
      ASSERT_EQ(block->size, (want + 3) & ~3u);
      auto next = spans.lower_bound(address);
      if (next != spans.end()) {
        ASSERT_LE(address + block->size, next->first);
      }
      if (next != spans.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(prev->first + prev->second, address);
      }
      spans[address] = block->size;
      live.push_back(block);
    } else {
      size_t i = rng() % live.size();
      spans.erase(live[i]->address);
      qx_virtualmem_dealloc(range, live[i], TAG);
      live[i] = live.back();
      live.pop_back();
    }
    checktiling(range);
    if (HasFatalFailure()) return;
  }
  for (auto* b : live) qx_virtualmem_dealloc(range, b, TAG);
  EXPECT_EQ(qx_virtualmem_getnumfreeblock(range), 1);
  EXPECT_EQ(qx_virtualmem_getmax(range), size);
  EXPECT_EQ(qx_memarray_getnbusedcell(range->descriptors), 1);
  qx_virtualmem_free(range);
}

#undef TAG
