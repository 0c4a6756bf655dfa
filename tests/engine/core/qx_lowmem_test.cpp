// The heap manager: block layout, best fit and merging, growth, debug modes
// and the fatal report (taken over by a hook that prints and lets the driver
// end the process, so each report is checked in a death test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qx_arena.h"
#include "qx_driver.h"
#include "qx_lowmem.h"
#include "qx_sys.h"
#include "qx_winbox.h"

using testing::HasSubstr;
using testing::Not;

namespace {

constexpr int32_t kHeapSize = 1 << 20;
const char kPath[] = "engine/sources/some_module_of_ours.cpp";
const char kTail[] = "ule_of_ours.cpp";  // its last 15 characters

qx_tlowmemblock* hdr(void* p) { return reinterpret_cast<qx_tlowmemblock*>(static_cast<uint8_t*>(p) - 52); }

// Prints what the report received, so that death tests can match it.
void lowmemhook(const char* message, qx_tlowmemblock* block) {
  std::fprintf(stderr, "[report] %s [block %d]\n", message, block ? block->id : -1);
}

// Every non-empty console ring line, oldest first, to standard error.
void dumpring() {
  char text[80];
  int32_t colour = 0;
  for (int32_t i = 0; i < qx_winbox_getconsolnbline(); ++i) {
    qx_winbox_getconsolline(i, text, &colour);
    if (text[0]) std::fprintf(stderr, "ring %d: %s\n", colour, text);
  }
}

class qx_lowmem_f : public testing::Test {
 protected:
  void SetUp() override {
    qx_sys_setdebugmode(0);
    qx_lowmem_init(kHeapSize);
    qx_lowmem_setcrccallback(lowmemhook);
  }
  void TearDown() override {
    qx_lowmem_reset();
    qx_sys_setdebugmode(0);
  }
};

}  // namespace

TEST_F(qx_lowmem_f, header_is_52_bytes_with_zlib_checked_crc) {
  void* p = qx_lowmem_alloc(1, kPath, 42);
  qx_tlowmemblock* b = hdr(p);
  EXPECT_EQ(b->size, 56u);
  EXPECT_EQ(qx_lowmem_getblocksize(p), 4u);
  EXPECT_EQ(b->state, 1u);
  EXPECT_STREQ(b->file, kTail);
  EXPECT_EQ(b->line, 42);
  EXPECT_EQ(b->check, ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, reinterpret_cast<const Bytef*>(b), 48)));
  // The remainder above it is a free block whose links point back.
  qx_tlowmemblock* r = reinterpret_cast<qx_tlowmemblock*>(reinterpret_cast<uint8_t*>(b) + 56);
  EXPECT_EQ(r->state, 0u);
  EXPECT_EQ(r->addrprev, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b)));
  EXPECT_EQ(r->size, static_cast<uint32_t>(kHeapSize) - 20 - 56);
  EXPECT_EQ(r->check, ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, reinterpret_cast<const Bytef*>(r), 48)));
  EXPECT_EQ(qx_lowmem_getblock(), 56u + 52u);
  EXPECT_EQ(qx_lowmem_getnumblock(), 1);
}

TEST_F(qx_lowmem_f, ids_of_split_and_block) {
  // The heap's first block took id 0; each split stamps the remainder, then the block.
  void* a = qx_lowmem_alloc(10, kPath, 1);
  void* b = qx_lowmem_alloc(10, kPath, 2);
  EXPECT_EQ(hdr(a)->id, 2);
  EXPECT_EQ(hdr(b)->id, 4);
  EXPECT_EQ(reinterpret_cast<qx_tlowmemblock*>(reinterpret_cast<uint8_t*>(hdr(b)) + hdr(b)->size)->id, 3);
  EXPECT_EQ(qx_lowmem_getid(0), 4);  // newest first
  EXPECT_EQ(qx_lowmem_getid(1), 2);
  EXPECT_EQ(qx_lowmem_getid(2), -1);
  EXPECT_EQ(qx_lowmem_getline(1), 1);
  char text[16];
  EXPECT_EQ(qx_lowmem_getfile(text, 0), 0);
  EXPECT_STREQ(text, kTail);
  EXPECT_EQ(qx_lowmem_getfile(text, 5), -1);
}

TEST_F(qx_lowmem_f, small_excess_is_handed_out_whole) {
  void* a = qx_lowmem_alloc(100, kPath, 1);  // 152-byte block
  void* guard = qx_lowmem_alloc(8, kPath, 2);
  qx_lowmem_dealloc(a, kPath, 3);
  struct { uint32_t ask, blocksize; } cases[] = {{60, 100}, {45, 100}, {44, 44}};
  for (auto c : cases) {
    void* p = qx_lowmem_alloc(c.ask, kPath, 4);
    EXPECT_EQ(p, a);
    EXPECT_EQ(qx_lowmem_getblocksize(p), c.blocksize) << c.ask;
    qx_lowmem_dealloc(p, kPath, 5);
  }
  qx_lowmem_dealloc(guard, kPath, 6);
}

TEST_F(qx_lowmem_f, best_fit_takes_smallest_then_lowest) {
  std::vector<void*> holes, guards;
  for (uint32_t size : {400u, 200u, 100u, 100u, 300u}) {
    holes.push_back(qx_lowmem_alloc(size, kPath, 1));
    guards.push_back(qx_lowmem_alloc(4, kPath, 2));
  }
  for (void* h : holes) qx_lowmem_dealloc(h, kPath, 3);
  EXPECT_EQ(qx_lowmem_alloc(90, kPath, 4), holes[2]);
  EXPECT_EQ(qx_lowmem_alloc(90, kPath, 4), holes[3]);
  EXPECT_EQ(qx_lowmem_alloc(150, kPath, 4), holes[1]);
  EXPECT_EQ(qx_lowmem_alloc(250, kPath, 4), holes[4]);
}

TEST_F(qx_lowmem_f, freeing_everything_in_any_order_merges_back) {
  std::mt19937 rng(5);
  for (int round = 0; round < 3; ++round) {
    std::vector<void*> blocks;
    for (int i = 0; i < 400; ++i) {
      uint32_t size = i % 50 == 0 ? 200000 + rng() % 300000 : 1 + rng() % 700;
      void* p = qx_lowmem_alloc(size, kPath, i);
      ASSERT_NE(p, nullptr);
      std::memset(p, i & 0xFF, size);
      blocks.push_back(p);
    }
    EXPECT_GT(qx_lowmem_getnbheap(), 1);  // the large ones made the heap grow
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (void* p : blocks) qx_lowmem_dealloc(p, kPath, 9);
    EXPECT_EQ(qx_lowmem_getnbheap(), 1);
    EXPECT_EQ(qx_lowmem_getnumblock(), 0);
    EXPECT_EQ(qx_lowmem_getnumfreeblock(), 1);
    EXPECT_EQ(qx_lowmem_getfree(), static_cast<uint32_t>(kHeapSize) - 20);
    EXPECT_EQ(qx_lowmem_gettotal(), static_cast<uint32_t>(kHeapSize));
  }
  EXPECT_GT(qx_lowmem_gettotalmax(), static_cast<uint32_t>(kHeapSize));
}

TEST_F(qx_lowmem_f, contents_survive_interleaved_alloc_free_and_checks) {
  qx_sys_setdebugmode(2);
  std::mt19937 rng(11);
  struct live { uint8_t* p; uint32_t n; uint8_t seed; };
  std::vector<live> blocks;
  auto stamp = [](live b) { for (uint32_t j = 0; j < b.n; ++j) b.p[j] = static_cast<uint8_t>(b.seed + j); };
  auto intact = [](live b) {
    for (uint32_t j = 0; j < b.n; ++j)
      if (b.p[j] != static_cast<uint8_t>(b.seed + j)) return false;
    return true;
  };
  for (int i = 0; i < 800; ++i) {
    size_t k = blocks.empty() ? 0 : rng() % blocks.size();
    switch (blocks.empty() ? 0 : rng() % 4) {
      case 0:
      case 1: {
        live b{nullptr, 1 + static_cast<uint32_t>(rng() % (i % 97 == 0 ? 200000 : 3000)), static_cast<uint8_t>(i)};
        b.p = static_cast<uint8_t*>(qx_lowmem_alloc(b.n, kPath, 2));
        ASSERT_NE(b.p, nullptr);
        stamp(b);
        blocks.push_back(b);
        break;
      }
      case 2:
        ASSERT_TRUE(intact(blocks[k])) << "block " << k;
        qx_lowmem_dealloc(blocks[k].p, kPath, 1);
        blocks.erase(blocks.begin() + static_cast<long>(k));
        break;
      default: {
        ASSERT_TRUE(intact(blocks[k])) << "block " << k;
        uint32_t n = 1 + static_cast<uint32_t>(rng() % 3000);
        blocks[k].p = static_cast<uint8_t*>(qx_lowmem_realloc(blocks[k].p, n, kPath, 3));
        blocks[k].n = std::min(n, blocks[k].n);
        ASSERT_TRUE(intact(blocks[k])) << "realloc of block " << k;
        blocks[k].n = n;
        stamp(blocks[k]);
      }
    }
  }
  qx_lowmem_checkall(kPath, 4);
  // Every heap is tiled by its blocks: heap bytes less the heap headers are
  // the free blocks plus the used blocks.
  uint32_t used = 0;
  for (const live& b : blocks) used += qx_lowmem_getblocksize(b.p) + 52;
  EXPECT_EQ(qx_lowmem_getblock(), used + 52 * static_cast<uint32_t>(blocks.size()));
  EXPECT_EQ(qx_lowmem_getnumblock(), static_cast<int32_t>(blocks.size()));
  EXPECT_EQ(qx_lowmem_gettotal() - 20u * static_cast<uint32_t>(qx_lowmem_getnbheap()), qx_lowmem_getfree() + used);
}

TEST(qx_lowmem, growth_rule) {
  qx_sys_setdebugmode(0);
  qx_lowmem_init(4096);
  qx_tlowmemheap* heap = nullptr;
  uint32_t size = 0;
  // Larger than the growth size: a heap of need + need/2 + 65,556.
  void* big = qx_lowmem_alloc(10000, "x", 1);
  const uint32_t need = 10052;
  qx_lowmem_getheap(1, &heap, &size);
  EXPECT_EQ(size, need + need / 2 + 65556);
  EXPECT_EQ(qx_lowmem_getused(), 72u + 20 + need);
  qx_lowmem_dealloc(big, "x", 2);
  EXPECT_EQ(qx_lowmem_getnbheap(), 1);  // its last block went: given back
  EXPECT_EQ(qx_lowmem_gettotal(), 4096u);
  // Heap 0 holds one free block of 4,076 bytes: a 4,024-byte request takes it.
  void* fits = qx_lowmem_alloc(4024, "x", 3);
  EXPECT_EQ(qx_lowmem_getnbheap(), 1);
  EXPECT_EQ(qx_lowmem_getnumfreeblock(), 0);
  // Nothing fits any more: a heap of the growth size.
  void* p = qx_lowmem_alloc(100, "x", 4);
  qx_lowmem_getheap(1, &heap, &size);
  EXPECT_EQ(size, 4096u);
  qx_lowmem_dealloc(fits, "x", 5);
  EXPECT_EQ(qx_lowmem_getnbheap(), 2);  // heap 0 is never given back
  for (int32_t bad : {2, -1}) {
    size = 7;
    qx_lowmem_getheap(bad, &heap, &size);
    EXPECT_EQ(size, 0u);
  }
  qx_lowmem_dealloc(p, "x", 6);
  EXPECT_EQ(qx_lowmem_getnbheap(), 1);
  EXPECT_EQ(qx_lowmem_getused(), 72u + 20 + need);  // never decreases
  qx_lowmem_reset();
}

TEST(qx_lowmem, first_heap_shrinks_by_eighths_and_growth_retries_exact_need) {
  qx_sys_setdebugmode(0);
  const uint64_t room = qx_arena_end() - qx_arena_base();
  uint32_t asked = 0xC0000000u;  // more than the whole arena
  ASSERT_GT(asked, room);
  qx_lowmem_init(asked);
  uint32_t got = qx_lowmem_gettotal();
  std::vector<uint32_t> steps;
  for (uint32_t s = asked; s > 1024; s -= s / 8) steps.push_back(s);
  auto at = std::find(steps.begin(), steps.end(), got);
  ASSERT_NE(at, steps.end()) << got;
  ASSERT_NE(at, steps.begin());
  EXPECT_GT(*(at - 1), room - qx_arena_inuse() + 4096);  // the step before could not fit
  // Fill the first heap; the next heap cannot have the growth size (the
  // arena is mostly taken), so it is asked for at exactly need + 20.
  void* fill = qx_lowmem_alloc(got - 20 - 52, "x", 1);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(qx_lowmem_getnumfreeblock(), 0);
  void* p = qx_lowmem_alloc(1 << 20, "x", 2);
  ASSERT_NE(p, nullptr);
  qx_tlowmemheap* heap = nullptr;
  uint32_t size = 0;
  qx_lowmem_getheap(1, &heap, &size);
  EXPECT_EQ(size, (1u << 20) + 52 + 20);
  qx_lowmem_reset();
  EXPECT_EQ(qx_lowmem_gettotal(), 8000000u);
}

TEST(qx_lowmem, uninstalled_falls_back_to_system_memory) {
  qx_lowmem_init(0);
  EXPECT_EQ(qx_lowmem_gettotal(), 8000000u);
  EXPECT_EQ(qx_lowmem_gettotalmax(), 8000000u);
  EXPECT_EQ(qx_lowmem_getfree(), 8000000u);
  EXPECT_EQ(qx_lowmem_getmax(), 8000000u);
  EXPECT_EQ(qx_lowmem_getnbheap(), 0);
  EXPECT_EQ(qx_lowmem_getnumblock(), 0);
  EXPECT_EQ(qx_lowmem_getused(), 0u);
  EXPECT_EQ(qx_lowmem_alloc(0, "x", 1), nullptr);
  auto* p = static_cast<uint8_t*>(qx_lowmem_clearalloc(100, "x", 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[99], 0);
  EXPECT_EQ(qx_lowmem_getblocksize(p), 0u);
  p = static_cast<uint8_t*>(qx_lowmem_realloc(p, 5000, "x", 2));
  ASSERT_NE(p, nullptr);
  qx_lowmem_dealloc(p, "x", 3);
  char text[16] = "junk";
  EXPECT_EQ(qx_lowmem_getfile(text, 0), -1);
  EXPECT_STREQ(text, "");
  int32_t offset = 5, length = 9;
  qx_lowmem_getvalidaddress(text, &offset, &length);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(length, 0);
}

TEST_F(qx_lowmem_f, debug_fills) {
  struct { int32_t mode; uint8_t fresh, freed; } cases[] = {{0, 0x11, 0x22}, {1, 0x88, 0x88}, {2, 0x88, 0x88}};
  void* guard = qx_lowmem_alloc(4, kPath, 0);  // keeps the freed block from merging below
  for (auto c : cases) {
    auto* p = static_cast<uint8_t*>(qx_lowmem_alloc(64, kPath, 1));
    void* above = qx_lowmem_alloc(4, kPath, 1);
    std::memset(p, 0x11, 64);
    qx_lowmem_dealloc(p, kPath, 2);
    qx_sys_setdebugmode(c.mode);
    p = static_cast<uint8_t*>(qx_lowmem_alloc(64, kPath, 3));
    EXPECT_EQ(p[0], c.fresh) << "mode " << c.mode;
    EXPECT_EQ(p[63], c.fresh) << "mode " << c.mode;
    std::memset(p, 0x22, 64);
    qx_lowmem_dealloc(p, kPath, 4);
    EXPECT_EQ(p[0], c.freed) << "mode " << c.mode;
    EXPECT_EQ(p[63], c.freed) << "mode " << c.mode;
    qx_sys_setdebugmode(0);
    qx_lowmem_dealloc(above, kPath, 5);
  }
  qx_lowmem_dealloc(guard, kPath, 6);
}

TEST_F(qx_lowmem_f, aligned_blocks) {
  for (int32_t a : {1, 2, 3, 4, 8, 16, 64, 4096}) {
    auto* q = static_cast<uint8_t*>(qx_lowmem_allocalign(100, a, kPath, 1));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % a, 0u) << a;
    uint8_t* start = q - 1;
    while (*start == 0xFF) --start;
    EXPECT_EQ(*start, 0);
    EXPECT_GE(q - start, 1);
    EXPECT_LE(q - start, a);
    EXPECT_EQ(qx_lowmem_getblocksize(start), 100u + a + (4 - (100u + a) % 4) % 4);
    EXPECT_EQ(qx_lowmem_getblocksizealign(q), qx_lowmem_getblocksize(start));
    qx_lowmem_deallocalign(q, kPath, 2);
    EXPECT_EQ(qx_lowmem_getnumblock(), 0) << a;
  }
  // A block start already on the alignment gets a whole alignment of pad.
  for (;;) {
    auto* start = static_cast<uint8_t*>(qx_lowmem_alloc(116, kPath, 3));
    qx_lowmem_dealloc(start, kPath, 4);
    if (reinterpret_cast<uintptr_t>(start) % 16 == 0) {
      auto* q = static_cast<uint8_t*>(qx_lowmem_clearallocalign(100, 16, kPath, 5));
      EXPECT_EQ(q, start + 16);
      EXPECT_EQ(q[-16], 0);
      EXPECT_EQ(q[-15], 0xFF);
      EXPECT_EQ(q[99], 0);
      qx_lowmem_deallocalign(q, kPath, 6);
      break;
    }
    qx_lowmem_alloc(4, kPath, 7);  // shift the next start by one small block
  }
  EXPECT_EQ(qx_lowmem_allocalign(100, 0, kPath, 8), nullptr);
  EXPECT_EQ(qx_lowmem_clearallocalign(100, -4, kPath, 8), nullptr);
}

TEST_F(qx_lowmem_f, realloc_always_moves_and_copies) {
  auto* p = static_cast<uint8_t*>(qx_lowmem_alloc(40, kPath, 1));
  for (int i = 0; i < 40; ++i) p[i] = static_cast<uint8_t>(i);
  auto* q = static_cast<uint8_t*>(qx_lowmem_realloc(p, 40, kPath, 2));
  EXPECT_NE(q, p);
  auto* r = static_cast<uint8_t*>(qx_lowmem_realloc(q, 20, kPath, 3));
  auto* s = static_cast<uint8_t*>(qx_lowmem_realloc(r, 400, kPath, 4));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(s[i], i);
  EXPECT_EQ(qx_lowmem_getnumblock(), 1);
  EXPECT_EQ(qx_lowmem_realloc(s, 0, kPath, 5), nullptr);
  EXPECT_EQ(qx_lowmem_getnumblock(), 0);
  void* t = qx_lowmem_realloc(nullptr, 10, kPath, 6);
  EXPECT_EQ(qx_lowmem_getblocksize(t), 12u);
  const char text[] = "copied bytes";
  auto* c = static_cast<char*>(qx_lowmem_copyalloc(text, sizeof text, kPath, 7));
  EXPECT_STREQ(c, text);
}

TEST_F(qx_lowmem_f, watch_runs_for_the_matching_allocation_only) {
  static std::vector<int32_t> seen;
  seen.clear();
  auto watch = [](qx_tlowmemblock* b) { seen.push_back(b->id); };
  // Next ids: remainder 1, block 2, remainder 3, block 4.
  for (int32_t id : {1, 2, 3, 4}) {
    qx_lowmem_reset();
    qx_lowmem_init(kHeapSize);
    qx_lowmem_setidcallback(watch, id);
    qx_lowmem_alloc(10, kPath, 1);
    qx_lowmem_alloc(10, kPath, 2);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 4}));
}

// Memory a caller hands over as a heap holds word-sized headers: memory
// not on 4 bytes is refused as unusable, the same memory on 4 bytes taken.
TEST_F(qx_lowmem_f, a_custom_heap_lies_on_four_bytes) {
  const uint32_t size = 8192;
  auto* memory = static_cast<uint8_t*>(qx_driver_memalloc(size + 4));
  for (uint32_t skew : {1u, 2u, 3u}) {
    qx_lowmem_addcustomheap(memory + skew, static_cast<int32_t>(size));
    EXPECT_EQ(qx_lowmem_getnbheap(), 1) << skew;
  }
  qx_lowmem_addcustomheap(memory + 4, static_cast<int32_t>(size));
  ASSERT_EQ(qx_lowmem_getnbheap(), 2);
  qx_lowmem_setprimaryheap(reinterpret_cast<qx_tlowmemheap*>(memory + 4));
  auto* p = static_cast<uint8_t*>(qx_lowmem_alloc(100, kPath, 1));
  EXPECT_GT(p, memory);
  EXPECT_LT(p, memory + size);
  uint32_t bytes = 0;
  EXPECT_EQ(qx_lowmem_getblockat(p + 99, &bytes), p);
  qx_lowmem_dealloc(p, kPath, 2);
  qx_lowmem_setprimaryheap(nullptr);
  qx_lowmem_reset();
  qx_driver_memdealloc(memory);
  qx_lowmem_init(kHeapSize);
}

TEST_F(qx_lowmem_f, custom_and_primary_heaps) {
  const uint32_t size = 8192;
  void* memory = qx_driver_memalloc(size);
  qx_lowmem_addcustomheap(memory, size);
  ASSERT_EQ(qx_lowmem_getnbheap(), 2);
  EXPECT_EQ(qx_lowmem_gettotal(), static_cast<uint32_t>(kHeapSize) + size);
  auto* custom = static_cast<qx_tlowmemheap*>(memory);
  EXPECT_EQ(custom->flags, 1u);
  qx_lowmem_setprimaryheap(custom);
  EXPECT_EQ(qx_lowmem_getprimaryheap(), custom);
  void* p = qx_lowmem_alloc(100, kPath, 1);
  EXPECT_GT(p, memory);
  EXPECT_LT(p, static_cast<uint8_t*>(memory) + size);
  qx_lowmem_dealloc(p, kPath, 2);
  EXPECT_EQ(qx_lowmem_getnbheap(), 2);  // never given back
  void* q = qx_lowmem_allocheap(custom, 200, kPath, 3);
  EXPECT_GT(q, memory);
  // Nothing fits in the custom heap: a new heap of at least need + 65,556.
  void* big = qx_lowmem_allocheap(custom, 9000, kPath, 4);
  qx_tlowmemheap* heap = nullptr;
  uint32_t hs = 0;
  qx_lowmem_getheap(2, &heap, &hs);
  EXPECT_EQ(hs, static_cast<uint32_t>(kHeapSize));  // the growth size is larger
  EXPECT_GT(big, static_cast<void*>(heap));
  qx_lowmem_dealloc(big, kPath, 5);
  qx_lowmem_setprimaryheap(nullptr);
  qx_lowmem_reset();  // custom heaps are left to their owner
  EXPECT_EQ(custom->flags, 1u);
  qx_driver_memdealloc(memory);
  qx_lowmem_init(kHeapSize);
}

TEST_F(qx_lowmem_f, valid_address_is_clamped_to_its_heap) {
  void* p = qx_lowmem_alloc(10, kPath, 1);
  qx_tlowmemheap* heap = nullptr;
  uint32_t size = 0;
  qx_lowmem_getheap(0, &heap, &size);
  ASSERT_EQ(size, static_cast<uint32_t>(kHeapSize));
  // The range ends where the heap ends, not one heap size past the address:
  // from a block, fewer bytes are readable than from the heap's start.
  const int32_t rest = static_cast<int32_t>(reinterpret_cast<char*>(heap) + size - static_cast<char*>(p));
  ASSERT_LT(rest, kHeapSize);
  struct { const void* address; int32_t offset, length, offset2, length2; } cases[] = {
      {p, 0, 100, 0, 100},
      {p, rest + 5, 10, rest, 0},
      {p, rest - 10, 100, rest - 10, 10},
      {p, kHeapSize - 10, 100, rest, 0},
      {static_cast<char*>(static_cast<void*>(heap)) + size - 4, 0, 490, 0, 4},
  };
  for (auto c : cases) {
    int32_t o = c.offset, l = c.length;
    qx_lowmem_getvalidaddress(c.address, &o, &l);
    EXPECT_EQ(o, c.offset2) << c.offset;
    EXPECT_EQ(l, c.length2) << c.offset;
  }
  int32_t o = 3, l = 3;
  qx_lowmem_getvalidaddress(nullptr, &o, &l);
  EXPECT_EQ(o + l, 0);
}

// ---- Fatal reports (each ends the process with the failure status, 255;
// the hook prints what it got) ----

TEST_F(qx_lowmem_f, damaged_header_is_reported_with_its_block) {
  for (int32_t mode : {1, 2}) {
    EXPECT_EXIT(
        {
          qx_sys_setdebugmode(mode);
          void* p = qx_lowmem_alloc(30, kPath, 10);
          int32_t id = hdr(p)->id;
          hdr(p)->line = 999;  // a stray write over the header
          std::fprintf(stderr, "id %d\n", id);
          qx_lowmem_dealloc(p, "tests/engine/the_caller_file.cpp", 77);
        },
        testing::ExitedWithCode(255),
        "id 2\n\\[report\\] Crc check failled, file:caller_file.cpp, line:77 \\[block 2\\]");
  }
}

// A statistic walk checks the headers it goes along in mode 1 (the free
// walks the free list, the others the used list) and every header first in
// mode 2; a damaged header on the other list passes unseen in mode 1.
TEST_F(qx_lowmem_f, statistic_walks_report_the_damage_they_pass) {
  struct walk {
    const char* name;
    bool used;  // goes along the used lists
    void (*call)();
  };
  const walk walks[] = {
      {"getfree", false, [] { qx_lowmem_getfree(); }},
      {"getmax", false, [] { qx_lowmem_getmax(); }},
      {"getnumfreeblock", false, [] { qx_lowmem_getnumfreeblock(); }},
      {"getblock", true, [] { qx_lowmem_getblock(); }},
      {"getnumblock", true, [] { qx_lowmem_getnumblock(); }},
      {"getid", true, [] { qx_lowmem_getid(1); }},  // newest first: passes c, stops at a
      {"getfile", true, [] {
         char text[16];
         qx_lowmem_getfile(text, 1);
       }},
      {"getline", true, [] { qx_lowmem_getline(1); }},
  };
  void* a = qx_lowmem_alloc(30, kPath, 1);
  void* b = qx_lowmem_alloc(30, kPath, 2);
  qx_lowmem_alloc(30, kPath, 3);
  qx_lowmem_dealloc(b, kPath, 4);  // a free block between used ones
  for (const walk& w : walks)
    for (int32_t mode : {1, 2})
      for (bool damageused : {true, false}) {
        SCOPED_TRACE(testing::Message() << w.name << " mode " << mode << (damageused ? " used" : " free"));
        qx_tlowmemblock* damaged = hdr(damageused ? a : b);
        bool seen = mode == 2 || damageused == w.used;
        std::string report = "\\[report\\] Crc check failled, file:urces/qx_lowmem, line:[0-9]+ \\[block " +
                             std::to_string(damaged->id) + "\\]";
        EXPECT_EXIT(
            {
              damaged->line = 999;  // only in the child
              qx_sys_setdebugmode(mode);
              w.call();
              std::fprintf(stderr, "walked\n");
              std::exit(0);
            },
            testing::ExitedWithCode(seen ? 255 : 0), seen ? report : "walked");
      }
}

TEST_F(qx_lowmem_f, damage_is_not_checked_in_mode_0) {
  void* p = qx_lowmem_alloc(30, kPath, 10);
  hdr(p)->line = 999;
  qx_lowmem_dealloc(p, kPath, 11);
  EXPECT_EQ(qx_lowmem_getnumblock(), 0);
}

TEST_F(qx_lowmem_f, double_free_is_found_in_mode_2) {
  qx_sys_setdebugmode(2);
  qx_lowmem_alloc(8, kPath, 1);
  void* p = qx_lowmem_alloc(30, kPath, 2);
  qx_lowmem_alloc(8, kPath, 3);
  qx_lowmem_dealloc(p, kPath, 4);
  char want[100];
  std::snprintf(want, sizeof want, "\\[report\\] Could not deallocate unknow block: 0x%08x \\[block -1\\]",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) - 52));
  EXPECT_EXIT(qx_lowmem_dealloc(p, kPath, 5), testing::ExitedWithCode(255), want);
}

TEST_F(qx_lowmem_f, reports_of_foreign_pointers_and_bad_heaps) {
  void* foreign = qx_driver_memalloc(64);  // system memory, no heap of ours
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(foreign) + 8));
  std::string h(hex);
  void* inside = static_cast<uint8_t*>(foreign) + 8;
  EXPECT_EXIT(qx_lowmem_dealloc(inside, kPath, 1), testing::ExitedWithCode(255),
              "\\[report\\] Could not deallocate unknow block: " + h + " \\[block -1\\]");
  EXPECT_EXIT(qx_lowmem_realloc(inside, 10, kPath, 1), testing::ExitedWithCode(255),
              "\\[report\\] Could not reallocate unknow block: " + h + " \\[block -1\\]");
  EXPECT_EXIT(qx_lowmem_deallocalign(inside, kPath, 1), testing::ExitedWithCode(255),
              "\\[report\\] Could not deallocate unknow block! \\[block -1\\]");
  auto* heap = static_cast<qx_tlowmemheap*>(foreign);
  EXPECT_EXIT(qx_lowmem_setprimaryheap(heap), testing::ExitedWithCode(255),
              "Error found in qx_lowmem_setprimaryheap\\(\\), unknow heap used");
  EXPECT_EXIT(qx_lowmem_allocheap(heap, 10, "a/b.cpp", 3), testing::ExitedWithCode(255),
              "\\[report\\] Heap not found file:a/b.cpp, line:3, needed:64 \\[block -1\\]");
  EXPECT_EXIT(
      {
        qx_lowmem_reset();
        qx_lowmem_setcrccallback(lowmemhook);
        qx_lowmem_allocheap(heap, 10, "a/b.cpp", 4);
      },
      testing::ExitedWithCode(255), "\\[report\\] Heap not initialized file:a/b.cpp, line:4, needed:10 \\[block -1\\]");
  EXPECT_EXIT(
      {
        qx_lowmem_reset();
        qx_lowmem_setcrccallback(lowmemhook);
        qx_lowmem_setprimaryheap(heap);
      },
      testing::ExitedWithCode(255), "Error found in qx_lowmem_setprimaryheap\\(\\), heap not initialized");
  qx_driver_memdealloc(foreign);
}

TEST_F(qx_lowmem_f, sizes_past_32_bits_are_out_of_memory) {
  struct { uint32_t size; const char* want; } cases[] = {
      {0xFFFFFFFFu, "Not enough memory, file:a/b.cpp, line:5, needed:4294967295"},
      {0xFFFFFFC0u, "Not enough memory, file:a/b.cpp, line:5, needed:4294967232"},
      {0xC0000000u, "Not enough memory, file:a/b.cpp, line:5, needed:"}};  // fits 32 bits, not the arena
  for (auto c : cases) {
    EXPECT_EXIT(qx_lowmem_alloc(c.size, "a/b.cpp", 5), testing::ExitedWithCode(255), std::string("\\[report\\] ") + c.want);
  }
  EXPECT_EXIT(qx_lowmem_allocalign(0xFFFFFFF0u, 64, "a/b.cpp", 5), testing::ExitedWithCode(255),
              "Not enough memory, file:a/b.cpp, line:5, needed:4294967344");
}

// The damaged size must be caught before the debug fill would use it.
TEST_F(qx_lowmem_f, hook_replaces_every_report_line) {
  EXPECT_EXIT(
      {
        void* p = qx_lowmem_alloc(30, kPath, 10);
        hdr(p)->size = 4;
        qx_sys_setdebugmode(1);
        qx_lowmem_dealloc(p, kPath, 1);
      },
      testing::ExitedWithCode(255),
      testing::AllOf(HasSubstr("[report] Crc check failled"), Not(HasSubstr("Quorin")), Not(HasSubstr("Crash address"))));
}

TEST_F(qx_lowmem_f, report_without_hook_prints_the_status) {
  EXPECT_EXIT(
      {
        qx_lowmem_setcrccallback(nullptr);
        qx_winbox_consolinstall();
        std::atexit(dumpring);  // the report ends the process through exit
        void* p = qx_lowmem_alloc(30, kPath, 10);
        hdr(p)->line = 4;
        qx_sys_setdebugmode(1);
        qx_lowmem_dealloc(p, kPath, 1);
      },
      testing::ExitedWithCode(255),
      "ring 0: Quorin memory manager error:\n"
      "ring 0: Crc check failled, file:ule_of_ours.cpp, line:1\n"
      "ring 0: Crash address:0x[0-9a-f]{8} Block id:[0-9]+ File:ule_of_ours.cpp Line:4\n"
      "ring 0: Memory status:\n"
      "ring 0: Heap:    1\n"
      "ring 0: Total: 1048576\n"
      "ring 0: Used: [0-9]+\n"
      "ring 0: Click to quit program...\n");
}

TEST_F(qx_lowmem_f, status_lines) {
  qx_winbox_consolinstall();
  void* p = qx_lowmem_alloc(100, kPath, 1);
  uint32_t total = qx_lowmem_gettotal(), free = qx_lowmem_getfree(), used = qx_lowmem_getused();
  qx_lowmem_printstatus();
  const std::string want[] = {"",
                              "Memory status",
                              "-------------",
                              "Heap:    1",
                              "Total:   " + std::to_string(total),
                              "Current: " + std::to_string(total - free),
                              "Used:    " + std::to_string(used),
                              "Free:    " + std::to_string(free),
                              "Max:     " + std::to_string(free - 52),
                              "Blocks:  3"};  // the ring's two blocks and p
  char text[80];
  for (int32_t i = 0; i < 10; ++i) {
    qx_winbox_getconsolline(490 + i, text, nullptr);
    EXPECT_EQ(std::string(text), want[i]) << i;
  }
  qx_lowmem_dealloc(p, kPath, 2);
  qx_winbox_consoluninstall();
}

TEST_F(qx_lowmem_f, free_and_max_sizes) {
  void* p = qx_lowmem_alloc(100, kPath, 1);
  EXPECT_EQ(qx_lowmem_getfree(), static_cast<uint32_t>(kHeapSize) - 20 - 152);
  EXPECT_EQ(qx_lowmem_getmax(), static_cast<uint32_t>(kHeapSize) - 20 - 152 - 52);
  qx_lowmem_dealloc(p, kPath, 2);
}

// ---- Random traces against a reference model ----
//
// The manager finds blocks through indexes of its free blocks; this model
// keeps every heap as a plain map of blocks and applies the rules by walking
// them: the smallest free block that fits, the lowest address on ties, the
// first heap with a fit (primary first), split when more than a header is
// left over, merge with free neighbours, give back an empty heap that is
// neither heap 0 nor a custom heap. Random traces (every debug mode, aligned
// blocks, reallocations, given-heap requests, primary heaps, growth and
// release) must give the model's block addresses, ids and statistics.

namespace {

struct modelblock {
  uint32_t size;  // header included
  bool used;
  int32_t id;
};

struct modelheap {
  uint32_t base, size, highwater;
  bool custom;
  std::map<uint32_t, modelblock> blocks;  // by address
  std::vector<uint32_t> used;             // used blocks, newest first
};

struct model {
  std::vector<modelheap> heaps;
  int32_t primary = -1;
  int32_t nextid = 0;
  uint32_t growth = 0, total = 0, totalmax = 0, usedmax = 0;

  void addheap(uint32_t base, uint32_t size, bool custom) {
    modelheap h{base, size, 72, custom, {}, {}};
    h.blocks[base + 20] = {size - 20, false, nextid++};
    heaps.push_back(h);
    total += size;
    totalmax = std::max(totalmax, total);
    noteused();
  }
  void noteused() {
    uint32_t sum = 0;
    for (auto& h : heaps) sum += h.highwater;
    usedmax = std::max(usedmax, sum);
  }
  // The best fit in heap i, or 0.
  uint32_t fit(const modelheap& h, uint32_t need) const {
    uint32_t best = 0, bestsize = 0;
    for (auto& [a, b] : h.blocks)
      if (!b.used && b.size >= need && (!best || b.size < bestsize)) best = a, bestsize = b.size;
    return best;
  }
  // Where an allocation of need bytes goes: heap index and address, or -1
  // when a new heap is needed.
  int32_t choose(uint32_t need, uint32_t* at) const {
    if (primary >= 0 && (*at = fit(heaps[static_cast<size_t>(primary)], need))) return primary;
    for (size_t i = 0; i < heaps.size(); ++i)
      if (static_cast<int32_t>(i) != primary && (*at = fit(heaps[i], need))) return static_cast<int32_t>(i);
    return -1;
  }
  uint32_t take(int32_t hi, uint32_t a, uint32_t need) {
    modelheap& h = heaps[static_cast<size_t>(hi)];
    modelblock& b = h.blocks[a];
    if (b.size > need + 52) {
      h.blocks[a + need] = {b.size - need, false, nextid++};
      b.size = need;
    }
    b.used = true;
    b.id = nextid++;
    h.used.insert(h.used.begin(), a);
    h.highwater = std::max(h.highwater, a - h.base + b.size);
    noteused();
    return a + 52;
  }
  int32_t heapof(uint32_t p) const {
    for (size_t i = 0; i < heaps.size(); ++i)
      if (heaps[i].base < p && p < heaps[i].base + heaps[i].size) return static_cast<int32_t>(i);
    return -1;
  }
  void free(uint32_t p) {
    int32_t hi = heapof(p);
    modelheap& h = heaps[static_cast<size_t>(hi)];
    uint32_t a = p - 52;
    h.used.erase(std::find(h.used.begin(), h.used.end(), a));
    auto it = h.blocks.find(a);
    it->second.used = false;
    auto next = std::next(it);
    if (next != h.blocks.end() && !next->second.used) {
      it->second.size += next->second.size;
      h.blocks.erase(next);
    }
    if (it != h.blocks.begin() && !std::prev(it)->second.used) {
      std::prev(it)->second.size += it->second.size;
      h.blocks.erase(it);
    }
    if (hi != 0 && h.used.empty() && !h.custom) {
      if (primary == hi) primary = -1;
      else if (primary > hi) --primary;
      total -= h.size;
      heaps.erase(heaps.begin() + hi);
    }
  }
};

uint32_t a32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The manager and the model side by side, with the data of every live block
// checked before it goes.
struct tracer {
  model m;
  std::map<uint32_t, std::pair<uint32_t, uint8_t>> live;  // pointer -> size, fill byte
  std::map<uint32_t, uint32_t> aligned;                   // aligned pointer -> block pointer
  uint8_t fillbyte = 1;

  // The model's block for a request of size bytes, in heap `only` (a
  // given-heap request) or anywhere (-1), made after the manager's.
  uint32_t expect(uint32_t size, int32_t only) {
    uint32_t need = (size + 52 + 3) & ~3u;
    uint32_t at = 0;
    int32_t hi = only >= 0 ? ((at = m.fit(m.heaps[static_cast<size_t>(only)], need)) ? only : -1) : m.choose(need, &at);
    if (hi < 0) {
      uint32_t want = only >= 0 ? std::max(m.growth, need + 65556)
                    : need + 20 <= m.growth ? m.growth : need + need / 2 + 65556;
      qx_tlowmemheap* heap = nullptr;
      uint32_t size = 0;
      // The newest heap is the last (a reallocation may have given back
      // another one since).
      qx_lowmem_getheap(qx_lowmem_getnbheap() - 1, &heap, &size);
      EXPECT_EQ(size, want) << "new heap for " << need;
      if (!heap) return 0;
      m.addheap(a32(heap), size, false);
      hi = static_cast<int32_t>(m.heaps.size()) - 1;
      at = a32(heap) + 20;
    }
    return m.take(hi, at, need);
  }
  void mark(void* p, uint32_t size) {
    std::memset(p, fillbyte, size);
    live[a32(p)] = {size, fillbyte};
    fillbyte = static_cast<uint8_t>(fillbyte % 250 + 1);
  }
  void verify(uint32_t p) {
    auto [size, byte] = live[p];
    const uint8_t* d = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(p));
    for (uint32_t i = 0; i < size; ++i)
      if (d[i] != byte) {
        ADD_FAILURE() << "block " << p << " lost its data at byte " << i;
        return;
      }
  }
  void statistics() {
    ASSERT_EQ(qx_lowmem_getnbheap(), static_cast<int32_t>(m.heaps.size()));
    uint32_t free = 0, max = 0, block = 0;
    int32_t nfree = 0, nused = 0;
    for (auto& h : m.heaps)
      for (auto& [a, b] : h.blocks)
        if (b.used) block += b.size + 52, ++nused;
        else free += b.size, max = std::max(max, b.size), ++nfree;
    EXPECT_EQ(qx_lowmem_gettotal(), m.total);
    EXPECT_EQ(qx_lowmem_gettotalmax(), m.totalmax);
    EXPECT_EQ(qx_lowmem_getused(), m.usedmax);
    EXPECT_EQ(qx_lowmem_getfree(), free);
    EXPECT_EQ(qx_lowmem_getmax(), max > 52 ? max - 52 : 0);
    EXPECT_EQ(qx_lowmem_getblock(), block);
    EXPECT_EQ(qx_lowmem_getnumblock(), nused);
    EXPECT_EQ(qx_lowmem_getnumfreeblock(), nfree);
    int32_t n = 0;
    for (size_t i = 0; i < m.heaps.size(); ++i) {
      qx_tlowmemheap* heap = nullptr;
      uint32_t size = 0;
      qx_lowmem_getheap(static_cast<int32_t>(i), &heap, &size);
      EXPECT_EQ(a32(heap), m.heaps[i].base);
      EXPECT_EQ(heap->highwater, m.heaps[i].highwater);
      for (uint32_t a : m.heaps[i].used) {
        EXPECT_EQ(qx_lowmem_getid(n), m.heaps[i].blocks[a].id) << "used block " << n;
        ++n;
      }
    }
  }
};

}  // namespace

// Two kinds of trace: blocks up to 150,000 bytes (few per heap, growth and
// release), and blocks up to 600 bytes (hundreds per heap, with enough
// holes that the manager switches to its indexes and back).
TEST(qx_lowmem, random_traces_choose_the_blocks_of_the_reference_model) {
  for (double largest : {150000.0, 600.0})
  for (int32_t mode : {0, 1, 2})
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "debug mode " << mode << " seed " << seed << " blocks up to " << largest);
      qx_sys_setdebugmode(mode);
      qx_lowmem_init(64 << 10);
      qx_lowmem_setcrccallback(lowmemhook);
      tracer t;
      t.m.growth = 64 << 10;
      {
        qx_tlowmemheap* heap = nullptr;
        uint32_t size = 0;
        qx_lowmem_getheap(0, &heap, &size);
        t.m.addheap(a32(heap), size, false);
      }
      // One custom heap, as a caller may add.
      const uint32_t customsize = 24 << 10;
      void* custom = qx_driver_memalloc(customsize);
      qx_lowmem_addcustomheap(custom, customsize);
      t.m.addheap(a32(custom), customsize, true);

      std::mt19937 rng(seed * 7919 + static_cast<uint32_t>(mode));
      std::uniform_real_distribution<double> lg(0.0, std::log(largest));
      auto randsize = [&] { return static_cast<uint32_t>(std::exp(lg(rng))); };
      std::vector<uint32_t> plain;  // live blocks handed out unaligned
      const int ops = mode == 2 ? 1500 : 4000;
      for (int op = 0; op < ops && !testing::Test::HasFailure(); ++op) {
        uint32_t r = rng() % 100;
        if (r < 38 || plain.size() + t.aligned.size() < 8) {
          uint32_t size = randsize();
          void* p = qx_lowmem_alloc(size, kPath, op);
          ASSERT_EQ(a32(p), t.expect(size, -1)) << "block for " << size << " bytes";
          t.mark(p, size);
          plain.push_back(a32(p));
        } else if (r < 46) {
          uint32_t size = randsize() % 5000 + 1;
          int32_t alignment = 1 << (rng() % 8);
          auto* p = static_cast<uint8_t*>(qx_lowmem_allocalign(size, alignment, kPath, op));
          uint32_t b = t.expect(size + static_cast<uint32_t>(alignment), -1);
          ASSERT_EQ(a32(p), (b / alignment + 1) * alignment) << "aligned block for " << size << " bytes";
          t.aligned[a32(p)] = b;
          t.mark(p, size);
        } else if (r < 52) {
          int32_t hi = static_cast<int32_t>(rng() % t.m.heaps.size());
          qx_tlowmemheap* heap = nullptr;
          uint32_t hs = 0;
          qx_lowmem_getheap(hi, &heap, &hs);
          uint32_t size = randsize() % 20000 + 1;
          void* p = qx_lowmem_allocheap(heap, size, kPath, op);
          ASSERT_EQ(a32(p), t.expect(size, hi)) << "block of heap " << hi << " for " << size << " bytes";
          t.mark(p, size);
          plain.push_back(a32(p));
        } else if (r < 62 && !plain.empty()) {
          size_t k = rng() % plain.size();
          uint32_t old = plain[k], size = randsize();
          t.verify(old);
          uint32_t keep = std::min(size, t.live[old].first);
          uint8_t byte = t.live[old].second;
          void* p = qx_lowmem_realloc(reinterpret_cast<void*>(static_cast<uintptr_t>(old)), size, kPath, op);
          ASSERT_EQ(a32(p), t.expect(size, -1)) << "reallocation to " << size << " bytes";
          t.m.free(old);
          t.live.erase(old);
          for (uint32_t i = 0; i < keep; ++i)
            if (static_cast<uint8_t*>(p)[i] != byte) {
              ADD_FAILURE() << "reallocation lost byte " << i;
              break;
            }
          t.mark(p, size);
          plain[k] = a32(p);
        } else if (r < 66) {
          int32_t hi = static_cast<int32_t>(rng() % (t.m.heaps.size() + 1)) - 1;
          qx_tlowmemheap* heap = nullptr;
          uint32_t hs = 0;
          if (hi >= 0) qx_lowmem_getheap(hi, &heap, &hs);
          qx_lowmem_setprimaryheap(heap);
          t.m.primary = hi;
        } else if (r < 72 && !t.aligned.empty()) {
          auto it = std::next(t.aligned.begin(), static_cast<std::ptrdiff_t>(rng() % t.aligned.size()));
          t.verify(it->first);
          qx_lowmem_deallocalign(reinterpret_cast<void*>(static_cast<uintptr_t>(it->first)), kPath, op);
          t.m.free(it->second);
          t.live.erase(it->first);
          t.aligned.erase(it);
        } else if (!plain.empty()) {
          size_t k = rng() % plain.size();
          t.verify(plain[k]);
          qx_lowmem_dealloc(reinterpret_cast<void*>(static_cast<uintptr_t>(plain[k])), kPath, op);
          t.m.free(plain[k]);
          t.live.erase(plain[k]);
          plain[k] = plain.back();
          plain.pop_back();
        }
        if (op % 97 == 0) t.statistics();
        // Release phases: free most of what lives so that heaps empty out.
        if (op % 1000 == 999) {
          while (plain.size() > 4) {
            t.verify(plain.back());
            qx_lowmem_dealloc(reinterpret_cast<void*>(static_cast<uintptr_t>(plain.back())), kPath, op);
            t.m.free(plain.back());
            t.live.erase(plain.back());
            plain.pop_back();
          }
          t.statistics();
        }
      }
      t.statistics();
      qx_lowmem_checkall(kPath, 0);
      qx_lowmem_reset();
      qx_driver_memdealloc(custom);
    }
  qx_sys_setdebugmode(0);
}
