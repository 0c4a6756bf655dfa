// The heap manager: block layout, best fit and merging, growth, debug modes
// and the fatal report (taken over by a hook that prints and lets the driver
// end the process, so each report is checked in a death test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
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
void printinghook(const char* message, qx_tlowmemblock* block) {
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
    qx_lowmem_setcrccallback(printinghook);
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
  struct { int32_t offset, length, offset2, length2; } cases[] = {
      {0, 100, 0, 100}, {kHeapSize + 5, 10, kHeapSize, 0}, {kHeapSize - 10, 100, kHeapSize - 10, 10}};
  for (auto c : cases) {
    int32_t o = c.offset, l = c.length;
    qx_lowmem_getvalidaddress(p, &o, &l);
    EXPECT_EQ(o, c.offset2);
    EXPECT_EQ(l, c.length2);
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
        qx_lowmem_setcrccallback(printinghook);
        qx_lowmem_allocheap(heap, 10, "a/b.cpp", 4);
      },
      testing::ExitedWithCode(255), "\\[report\\] Heap not initialized file:a/b.cpp, line:4, needed:10 \\[block -1\\]");
  EXPECT_EXIT(
      {
        qx_lowmem_reset();
        qx_lowmem_setcrccallback(printinghook);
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
