// The script arena: every block fits a 32-bit cell, and the allocator keeps
// its blocks disjoint and its contents intact through growth and reuse.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <random>
#include <vector>

#include "qx_arena.h"
#include "qx_driver.h"
#include "qx_types.h"

TEST(qx_arena, region_lies_below_4gib) {
  EXPECT_NE(qx_arena_base(), 0u);
  EXPECT_LE(qx_arena_end(), uintptr_t(1) << 32);
  void* p = qx_driver_memalloc(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(qx_from32(qx_to32(p)), p);
  EXPECT_EQ(qx_to32(nullptr), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  qx_driver_memdealloc(p);
}

TEST(qx_arena, foreign_pointer_is_not_32bit) {
  int local = 0;
  EXPECT_EQ(qx_is32(&local), 0);
  EXPECT_DEATH(qx_to32(&local), "outside the script address space");
}

TEST(qx_arena, zero_size_and_null) {
  EXPECT_EQ(qx_driver_memalloc(0), nullptr);
  qx_driver_memdealloc(nullptr);
  void* p = qx_driver_memrealloc(nullptr, 40);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(qx_driver_memrealloc(p, 0), nullptr);
}

// Random allocate, grow, shrink and free, each block filled with its own
// byte; a stomped block or a block handed out twice shows as a wrong byte.
TEST(qx_arena, random_workload_keeps_blocks_disjoint) {
  struct live { uint8_t* p; size_t n; uint8_t tag; };
  std::vector<live> blocks;
  std::mt19937 rng(7);
  size_t before = qx_arena_inuse();
  auto check = [](const live& b) {
    for (size_t i = 0; i < b.n; i += 1 + b.n / 17) ASSERT_EQ(b.p[i], b.tag);
    if (b.n) { ASSERT_EQ(b.p[b.n - 1], b.tag); }
  };
  for (int step = 0; step < 20000; ++step) {
    int op = rng() % 3;
    if (op == 0 || blocks.empty()) {
      size_t n = (rng() % 4 == 0) ? rng() % 300000 + 1 : rng() % 600 + 1;
      uint8_t tag = static_cast<uint8_t>(rng());
      auto* p = static_cast<uint8_t*>(qx_driver_memalloc(static_cast<uint32_t>(n)));
      ASSERT_NE(p, nullptr);
      ASSERT_GE(qx_arena_blocksize(p), n);
      std::memset(p, tag, n);
      blocks.push_back({p, n, tag});
    } else if (op == 1) {
      size_t i = rng() % blocks.size();
      check(blocks[i]);
      qx_driver_memdealloc(blocks[i].p);
      blocks[i] = blocks.back();
      blocks.pop_back();
    } else {
      size_t i = rng() % blocks.size();
      live& b = blocks[i];
      check(b);
      size_t n = rng() % 5000 + 1;
      auto* p = static_cast<uint8_t*>(qx_driver_memrealloc(b.p, static_cast<uint32_t>(n)));
      ASSERT_NE(p, nullptr);
      for (size_t k = 0; k < std::min(n, b.n); k += 97) ASSERT_EQ(p[k], b.tag);
      std::memset(p, b.tag, n);
      b.p = p;
      b.n = n;
    }
  }
  for (auto& b : blocks) {
    check(b);
    qx_driver_memdealloc(b.p);
  }
  EXPECT_EQ(qx_arena_inuse(), before);
}

namespace {

// Bytes of [p, p + n) that are resident, page by page.
size_t resident(const void* p, size_t n) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  uintptr_t from = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n + page - 1) & ~(page - 1);
  std::vector<unsigned char> v((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, v.data()) != 0) return 0;
  size_t pages = 0;
  for (unsigned char b : v) pages += b & 1;
  return pages * page;
}

}  // namespace

// Freed memory stays resident (no fault on reuse) while the free memory the
// arena keeps is within its budget, and goes back to the system past it;
// trimmed, the arena keeps next to nothing. Measured from the trimmed state,
// whatever earlier tests of the process left kept.
TEST(qx_arena, freed_pages_are_kept_up_to_a_budget) {
  constexpr size_t kBlock = 2 << 20, kBudget = size_t(64) << 20;
  qx_arena_trim();
  ASSERT_LE(qx_arena_kept(), size_t(1) << 20) << "the trim gives back what was kept";
  void* guard = qx_arena_alloc(64);
  void* one = qx_arena_alloc(kBlock);
  void* after = qx_arena_alloc(64);  // keeps `one` away from the wilderness
  std::memset(one, 1, kBlock);
  qx_arena_free(one);
  EXPECT_GE(resident(one, kBlock), kBlock - 8192);

  std::vector<void*> many, guards;
  for (size_t i = 0; i < 48; ++i) {  // 96 MiB: past the budget
    many.push_back(qx_arena_alloc(kBlock));
    guards.push_back(qx_arena_alloc(64));
    ASSERT_NE(many.back(), nullptr);
    std::memset(many.back(), 2, kBlock);
  }
  uintptr_t lo = ~uintptr_t(0), hi = 0;
  for (void* p : many) {
    lo = std::min(lo, reinterpret_cast<uintptr_t>(p));
    hi = std::max(hi, reinterpret_cast<uintptr_t>(p) + kBlock);
  }
  for (void* p : many) qx_arena_free(p);
  EXPECT_LE(resident(reinterpret_cast<void*>(lo), hi - lo), kBudget + kBlock);
  EXPECT_LE(qx_arena_kept(), kBudget);
  for (void* p : guards) qx_arena_free(p);
  qx_arena_free(after);
  qx_arena_free(guard);
  qx_arena_trim();
  EXPECT_LE(qx_arena_kept(), size_t(1) << 20);
  size_t left = 0;  // of the freed blocks themselves: what lies between may be other tests' blocks
  for (void* p : many) left += resident(p, kBlock);
  EXPECT_LE(left, size_t(1) << 20) << "the pages went back";
}

// Threads allocate, fill, check and free at once, small blocks and large
// ones (which go through the resident budget): the lock keeps every block
// and the accounting whole.
TEST(qx_arena_threads, concurrent_blocks_stay_intact) {
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &bad] {
      std::mt19937 rng(static_cast<uint32_t>(t) + 1);
      std::vector<std::pair<uint8_t*, size_t>> live;
      for (int step = 0; step < 3000; ++step) {
        if (live.size() < 16 && rng() % 2) {
          size_t n = rng() % 8 == 0 ? (1u << 20) + rng() % (1u << 20) : rng() % 2000 + 1;
          auto* p = static_cast<uint8_t*>(qx_arena_alloc(n));
          if (!p) continue;
          std::memset(p, t + 1, n);
          live.emplace_back(p, n);
        } else if (!live.empty()) {
          auto [p, n] = live.back();
          live.pop_back();
          if (p[0] != t + 1 || p[n - 1] != t + 1) ++bad;
          qx_arena_free(p);
        }
      }
      for (auto [p, n] : live) qx_arena_free(p);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}
