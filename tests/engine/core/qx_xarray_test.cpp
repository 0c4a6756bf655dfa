// The cell container in its three kinds, checked against a std::vector model
// and against the growth, reference-count and sort rules.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_sys.h"
#include "qx_xarray.h"
#include "qx_xarray.hpp"
#include "qx_xarraytemplate.hpp"

namespace {

// Checks the cell container by running the same edits on each of its kinds and comparing the
// outcome with a plain vector, or with counts worked out by hand. Containers are made through one
// helper, filled with small integers, and walked in both directions by another helper that
// compares values, indexes and both ends. The fixture gives each test a fresh low-level heap, so a
// test can free its containers and then expect zero live blocks. The later tests cover the rules
// of a single kind, such as spare capacity or reference counts, and the C++ handle classes. This
// tag goes with a small number into the calls that take a source position.
const char kXarraytag[] = "tests/qx_xarray";

class qx_xarray_f : public testing::Test {
 protected:
  // Debug mode is switched off before the heap of 1 << 20 bytes is set up, and again in TearDown,
  // because one test turns it on and a failed assertion may leave that test early.
  void SetUp() override {
    qx_sys_setdebugmode(0);
    qx_lowmem_init(1 << 20);
  }
  void TearDown() override {
    qx_lowmem_reset();
    qx_sys_setdebugmode(0);
  }
};

// Any kind other than the two array kinds gives a pool. The dynamic free list is used since its
// blocks are small, 16 cells against 8192 for a small cell of the plain one, so a few dozen cells
// already span several blocks.
qx_txarray* make(uint32_t kind, int32_t cellsize) {
  switch (kind) {
    case QX_XARRAY_ARRAY: return qx_xarray_newarray(cellsize, kXarraytag, 1);
    case QX_XARRAY_RESERVE: return qx_xarray_newreservearray(cellsize, kXarraytag, 1);
    default: return qx_xarray_newdynamicfreelist(cellsize, kXarraytag, 1);
  }
}

const uint32_t kKinds[] = {QX_XARRAY_ARRAY, QX_XARRAY_RESERVE, QX_XARRAY_POOL};

// Heap blocks still in use once qx_mem's idle free lists are given back
// (array cells come through qx_mem, whose lists outlive their cells).
int32_t liveblocks() {
  qx_mem_uninstall();
  return qx_lowmem_getnumblock();
}

// Writes the first four bytes of the cell and leaves the rest of a wider cell alone. The copy asks
// nothing of the cell's alignment.
void setvalue(void* cell, int32_t v) { std::memcpy(cell, &v, 4); }

// Walks the container both ways and compares it with the model.
void expectsame(const qx_txarray* x, const std::vector<int32_t>& model) {
  // An equal count is required first, so the walks below stay inside both sides. A fatal assertion
  // here leaves this helper only, and the calling test goes on.
  ASSERT_EQ(qx_xarray_getnbcell(x), static_cast<int32_t>(model.size()));
  void* c = qx_xarray_getcellfirst(x, 0);
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_NE(c, nullptr);
    int32_t v;
    std::memcpy(&v, c, 4);
    ASSERT_EQ(v, model[i]) << "cell " << i;
    // The index found from the address must agree with the position reached by walking.
    ASSERT_EQ(qx_xarray_getcellindex(x, c), static_cast<int32_t>(i));
    c = qx_xarray_getnextcell(x, c);
  }
  EXPECT_EQ(c, nullptr);
  c = qx_xarray_getcellend(x, 0);
  // The decrement sits in the condition because size_t cannot go below 0: three cells give i = 2,
  // 1, 0. An empty model skips the loop, so the end cell itself must be null.
  for (size_t i = model.size(); i-- > 0;) {
    // Values were compared on the way forward, so the way back compares addresses with the lookup
    // by index.
    ASSERT_EQ(c, qx_xarray_getcell(x, static_cast<int32_t>(i), 0));
    c = qx_xarray_getlastcell(x, c);
  }
  EXPECT_EQ(c, nullptr);
}

// Answers 1 when a must come after b and 0 otherwise, equal keys included, so it is not a
// three-way comparison. It reads the int32_t at the start of each cell, so a sorted cell must
// begin with its key.
int32_t greaterint(const void* a, const void* b, void*) {
  return *static_cast<const int32_t*>(a) > *static_cast<const int32_t*>(b) ? 1 : 0;
}

}  // namespace

TEST_F(qx_xarray_f, constructors_round_cell_sizes) {
  // The pooled kinds round the cell size up, 6 and 5 to 8, while the array kinds keep 5 and 7 as
  // given and have 0 cells per block. Large pooled cells get far fewer per block, 32 at 2048
  // bytes. All six containers exist at once until the loop frees them.
  struct { qx_txarray* x; int32_t size, perblock; uint32_t kind; } cases[] = {
      {qx_xarray_newfreelist(6, kXarraytag, 1), 8, 8192, QX_XARRAY_POOL},
      {qx_xarray_newfreelist(3000, kXarraytag, 1), 3000, 32, QX_XARRAY_POOL},
      {qx_xarray_newfreelist(2048, kXarraytag, 1), 2048, 32, QX_XARRAY_POOL},
      {qx_xarray_newdynamicfreelist(5, kXarraytag, 1), 8, 16, QX_XARRAY_POOL},
      {qx_xarray_newarray(5, kXarraytag, 1), 5, 0, QX_XARRAY_ARRAY},
      {qx_xarray_newreservearray(7, kXarraytag, 1), 7, 0, QX_XARRAY_RESERVE}};
  for (auto& c : cases) {
    ASSERT_NE(c.x, nullptr);
    EXPECT_EQ(qx_xarray_getsize(c.x), c.size);
    EXPECT_EQ(c.x->cellsperblock, c.perblock);
    EXPECT_EQ(qx_xarray_gettype(c.x), static_cast<int32_t>(c.kind));
    qx_xarray_free(c.x, kXarraytag, 2);
  }
  // A cell size of 0 or less is refused with null, and the block count below shows that a refusal
  // leaves nothing allocated.
  EXPECT_EQ(qx_xarray_newarray(0, kXarraytag, 1), nullptr);
  EXPECT_EQ(qx_xarray_newreservearray(-1, kXarraytag, 1), nullptr);
  EXPECT_EQ(qx_xarray_newfreelist(0, kXarraytag, 1), nullptr);
  EXPECT_EQ(qx_xarray_newdynamicfreelist(0, kXarraytag, 1), nullptr);
  EXPECT_EQ(liveblocks(), 0);
}

TEST_F(qx_xarray_f, random_edits_match_a_vector_in_every_kind) {
  for (uint32_t kind : kKinds) {
    qx_txarray* x = make(kind, 4);
    std::vector<int32_t> model;
    // A fixed seed for each kind makes a failure repeatable.
    std::mt19937 rng(kind + 3);
    for (int step = 0; step < 1500; ++step) {
      int32_t n = static_cast<int32_t>(model.size());
      // Insertions outweigh deletions: on average a step adds one cell and removes about 0.6, so
      // the container grows to several hundred cells while still shrinking often.
      switch (rng() % 6) {
        case 0: case 1: {
          // Taking the remainder by n + 1 lets i equal n, which appends, and keeps the divisor
          // above 0 when the container is empty.
          int32_t i = static_cast<int32_t>(rng() % (n + 1));
          void* c = qx_xarray_insertcell(x, i, kXarraytag, 2);
          ASSERT_NE(c, nullptr);
          // A new cell must read 0 before it is written, even where it reuses the place of a
          // deleted one.
          EXPECT_EQ(*static_cast<int32_t*>(c), 0);
          setvalue(c, step);
          model.insert(model.begin() + i, step);
          break;
        }
        case 2: {
          int32_t i = static_cast<int32_t>(rng() % (n + 1)), k = 1 + static_cast<int32_t>(rng() % 5);
          auto* c = static_cast<uint8_t*>(qx_xarray_insertblock(x, i, k, kXarraytag, 3));
          ASSERT_NE(c, nullptr);
          for (int32_t j = 0; j < k; ++j) {
            // Each new cell is looked up by index, since cells of a pooled block insertion need
            // not lie side by side. At step 20 with k = 3 the values are -20, -21 and -22.
            void* cell = qx_xarray_getcell(x, i + j, 0);
            EXPECT_EQ(*static_cast<int32_t*>(cell), 0);
            setvalue(cell, -step - j);
            model.insert(model.begin() + i + j, -step - j);
          }
          EXPECT_EQ(c, qx_xarray_getcell(x, i, 0));
          break;
        }
        case 3:
          // An empty container skips the deletion, as a remainder by n would divide by zero.
          if (n) {
            int32_t i = static_cast<int32_t>(rng() % n);
            qx_xarray_deletecell(x, i, kXarraytag, 4);
            model.erase(model.begin() + i);
          }
          break;
        case 4:
          if (n) {
            int32_t i = static_cast<int32_t>(rng() % n), k = 1 + static_cast<int32_t>(rng() % 4);
            if (kind != QX_XARRAY_POOL && i + k > n) k = n - i;  // the array kinds refuse past the end
            qx_xarray_deleteblock(x, i, k, kXarraytag, 5);
            // The pooled kind accepts a run past the end and deletes what is there, so the model
            // is clipped: with n = 10, i = 8 and k = 4 both sides lose two cells.
            model.erase(model.begin() + i, model.begin() + std::min(n, i + k));
          }
          break;
        default:
          if (n) {
            void* c = qx_xarray_getcell(x, static_cast<int32_t>(rng() % n), 0);
            bool after = rng() % 2;
            // The index is taken before the insertion, which may move c in the array kinds. For c
            // at 4, the new cell lands at 5 when inserted after it and at 4 when inserted before
            // it, pushing c to 5.
            int32_t i = qx_xarray_getcellindex(x, c) + (after ? 1 : 0);
            void* d = after ? qx_xarray_insertnextcurrentcell(x, c, kXarraytag, 6) : qx_xarray_insertlastcurrentcell(x, c, kXarraytag, 6);
            ASSERT_NE(d, nullptr);
            setvalue(d, 100000 + step);
            model.insert(model.begin() + i, 100000 + step);
          }
      }
      // The full comparison walks the whole container, so it runs every 100 steps and once more at
      // the end.
      if (step % 100 == 0) expectsame(x, model);
    }
    expectsame(x, model);
    qx_xarray_free(x, kXarraytag, 7);
    EXPECT_EQ(liveblocks(), 0) << "kind " << kind;
  }
}

TEST_F(qx_xarray_f, edges_of_every_kind) {
  for (uint32_t kind : kKinds) {
    qx_txarray* x = make(kind, 4);
    EXPECT_EQ(qx_xarray_getcellend(x, 0), nullptr);
    void* only = qx_xarray_insertnextcurrentcell(x, nullptr, kXarraytag, 1);  // empty: accepted
    EXPECT_NE(only, nullptr);
    EXPECT_EQ(only, qx_xarray_getcellfirst(x, 0));
    EXPECT_EQ(qx_xarray_insertlastcurrentcell(x, nullptr, kXarraytag, 1), nullptr);  // not empty any more
    qx_xarray_insertcellend(x, kXarraytag, 1);
    qx_xarray_insertcellend(x, kXarraytag, 1);
    void* first = qx_xarray_getcellfirst(x, 0);
    void* last = qx_xarray_getcellend(x, 0);
    int32_t foreign = 0;
    EXPECT_EQ(qx_xarray_getlastcell(x, first), nullptr);
    EXPECT_EQ(qx_xarray_getnextcell(x, last), nullptr);
    // An address that is not a cell also gives 0, so the result alone does not tell it from the
    // first cell.
    EXPECT_EQ(qx_xarray_getcellindex(x, &foreign), 0);
    EXPECT_EQ(qx_xarray_getcellindex(x, last), 2);
    EXPECT_EQ(qx_xarray_getcell(x, -1, 0), nullptr);
    EXPECT_EQ(qx_xarray_getcell(x, 3, 0), nullptr);
    // The third argument is a byte offset into the cell.
    EXPECT_EQ(static_cast<uint8_t*>(qx_xarray_getcell(x, 1, 2)), static_cast<uint8_t*>(qx_xarray_getcell(x, 1, 0)) + 2);
    // With three cells, 3 would still append and 4 is the first index refused.
    EXPECT_EQ(qx_xarray_insertcell(x, 4, kXarraytag, 1), nullptr);
    EXPECT_EQ(qx_xarray_insertcell(x, -1, kXarraytag, 1), nullptr);
    EXPECT_EQ(qx_xarray_insertblock(x, 0, 0, kXarraytag, 1), nullptr);
    // The refused insertions above must have left the count alone.
    EXPECT_EQ(qx_xarray_getnbcell(x), 3);
    qx_xarray_deletecellfirst(x, kXarraytag, 1);
    qx_xarray_deletecellend(x, kXarraytag, 1);
    EXPECT_EQ(qx_xarray_getnbcell(x), 1);
    qx_xarray_free(x, kXarraytag, 1);
  }
  // A null container does nothing and gives nothing.
  EXPECT_EQ(qx_xarray_getnbcell(nullptr), 0);
  EXPECT_EQ(qx_xarray_insertcellend(nullptr, kXarraytag, 1), nullptr);
  qx_xarray_free(nullptr, kXarraytag, 1);
}

TEST_F(qx_xarray_f, reserve_growth) {
  qx_txarray* x = qx_xarray_newreservearray(4, kXarraytag, 1);
  // Capacity exactly 15, 10 in use, cells 0..9 holding their index.
  qx_xarray_insertblock(x, 0, 15, kXarraytag, 1);
  // The purge trims the capacity to the 15 cells in use. The deletion that follows keeps that
  // capacity, which leaves five spare cells.
  qx_xarray_purge(x, kXarraytag, 1);
  qx_xarray_deleteblock(x, 10, 5, kXarraytag, 1);
  // The count field is the capacity here, not the number of cells in use that qx_xarray_getnbcell
  // gives.
  ASSERT_EQ(x->count, 15);
  for (int32_t i = 0; i < 10; ++i) setvalue(qx_xarray_getcell(x, i, 0), i);
  // Room: two cells at 3 shift 3..9 to 5..11 and the capacity stays.
  qx_xarray_insertblock(x, 3, 2, kXarraytag, 2);
  expectsame(x, {0, 1, 2, 0, 0, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(x->count, 15);
  EXPECT_EQ(static_cast<uint8_t*>(x->cells)[12 * 4], 0x88);  // spare cells read 0x88
  // Full at 100 in use: appending one makes u = 101 and adds 84 cells.
  qx_xarray_deleteall(x, kXarraytag, 3);
  qx_xarray_insertblock(x, 0, 100, kXarraytag, 3);
  qx_xarray_purge(x, kXarraytag, 3);
  ASSERT_EQ(x->count, 100);
  qx_xarray_insertcellend(x, kXarraytag, 4);
  EXPECT_EQ(qx_xarray_getnbcell(x), 101);
  EXPECT_EQ(x->count, 184);
  // The storage is read again after the append, since growing may have moved it. Bytes 400 to 403
  // are the new cell and must be 0; bytes 404 to 735 are the 83 spare cells.
  auto* bytes = static_cast<uint8_t*>(x->cells);
  for (int32_t i = 100 * 4; i < 101 * 4; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int32_t i = 101 * 4; i < 184 * 4; ++i) ASSERT_EQ(bytes[i], 0x88) << i;
  // Full, inserting inside: capacity grows by n, then u / 2 + 32 spare cells.
  qx_xarray_purge(x, kXarraytag, 5);
  // The purge left 101 cells and no room. Three more make u = 104, and the new capacity is 104 +
  // 52 + 32 = 188.
  qx_xarray_insertblock(x, 50, 3, kXarraytag, 5);
  EXPECT_EQ(qx_xarray_getnbcell(x), 104);
  EXPECT_EQ(x->count, 104 + 104 / 2 + 32);
  // Deleting keeps the capacity and marks the freed tail.
  qx_xarray_deleteblock(x, 0, 4, kXarraytag, 6);
  EXPECT_EQ(qx_xarray_getnbcell(x), 100);
  EXPECT_EQ(x->count, 188);
  EXPECT_EQ(static_cast<uint8_t*>(x->cells)[100 * 4], 0x88);
  // 98 + 3 is 101, one past the 100 in use, and the whole request is refused rather than
  // shortened.
  qx_xarray_deleteblock(x, 98, 3, kXarraytag, 6);  // past the end: refused
  EXPECT_EQ(qx_xarray_getnbcell(x), 100);
  qx_xarray_free(x, kXarraytag, 7);
  EXPECT_EQ(liveblocks(), 0);
}

TEST_F(qx_xarray_f, pooled_reference_counts) {
  // Static, because the callback below is a lambda without captures and could not reach an
  // ordinary local. It is set to 0 separately so that a repeated run in the same process starts
  // afresh.
  static int destroyed;
  destroyed = 0;
  qx_txarray* x = qx_xarray_newfreelist(16, kXarraytag, 1);
  int owner = 0;
  qx_xarray_setparentclass(x, &owner, [](void*) { ++destroyed; });
  EXPECT_EQ(qx_xarray_getparentclass(x), &owner);
  void* a = qx_xarray_insertcellend(x, kXarraytag, 2);
  void* b = qx_xarray_insertcellend(x, kXarraytag, 2);
  // A cell starts with a count of 0 but adds one to this total, so two cells give 2. In the sort
  // test four cells, one of them raised once, give 5.
  EXPECT_EQ(qx_xarray_getref(x), 2);
  EXPECT_EQ(qx_xarray_currentcellincref(x, a), 1);
  // Deleting a raised cell lowers its count and leaves it in place; the next deletion, at count 0,
  // removes it.
  qx_xarray_deletecurrentcell(x, a, kXarraytag, 3);  // survives, count back to 0
  EXPECT_EQ(qx_xarray_getnbcell(x), 2);
  EXPECT_EQ(qx_xarray_currentcellgetref(x, a), 0);
  qx_xarray_deletecurrentcell(x, a, kXarraytag, 3);
  EXPECT_EQ(qx_xarray_getnbcell(x), 1);
  EXPECT_EQ(qx_xarray_getcellfirst(x, 0), b);
  // Raised once: free empties but keeps it; the second free ends it.
  qx_xarray_incref(x);
  qx_xarray_free(x, kXarraytag, 4);
  EXPECT_EQ(qx_xarray_getnbcell(x), 0);
  // The owner callback must wait for the free that really ends the container.
  EXPECT_EQ(destroyed, 0);
  qx_xarray_free(x, kXarraytag, 5);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(liveblocks(), 0);
}

TEST_F(qx_xarray_f, pooled_cells_never_move_and_purge_returns_empty_blocks) {
  // The check for 0x88 in a released cell further down needs debug mode.
  qx_sys_setdebugmode(1);
  qx_txarray* x = qx_xarray_newdynamicfreelist(8, kXarraytag, 1);  // 16 cells per block
  std::vector<void*> cells;
  for (int32_t i = 0; i < 40; ++i) {
    // Each cell goes in at the front, so cell i ends at index 39 - i. The addresses are kept to
    // show that later insertions and deletions do not move a cell.
    cells.push_back(qx_xarray_insertcellfirst(x, kXarraytag, 2));
    setvalue(cells.back(), i);
  }
  // Forty cells at 16 per block need three blocks, which makes 7 heap blocks with the container's
  // record.
  EXPECT_EQ(qx_lowmem_getnumblock(), 1 + 3 * 2);  // record, three blocks of record + cells
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(qx_xarray_getcell(x, 39 - i, 0), cells[i]);
  for (int32_t i = 0; i < 40; i += 2) qx_xarray_deletecurrentcell(x, cells[i], kXarraytag, 3);
  EXPECT_EQ(*static_cast<uint8_t*>(cells[0]), 0x88);  // released in debug mode
  for (int32_t i = 1; i < 40; i += 2) EXPECT_EQ(*static_cast<int32_t*>(cells[i]), i);
  qx_xarray_purge(x, kXarraytag, 4);
  EXPECT_EQ(qx_lowmem_getnumblock(), 7);  // every block still has a cell in use
  // With the odd cells gone too, the purge can give back all three blocks, and the record alone
  // remains.
  for (int32_t i = 1; i < 40; i += 2) qx_xarray_deletecurrentcell(x, cells[i], kXarraytag, 5);
  qx_xarray_purge(x, kXarraytag, 6);
  EXPECT_EQ(qx_lowmem_getnumblock(), 1);
  EXPECT_EQ(qx_xarray_insertcellend(x, kXarraytag, 7) != nullptr, true);  // blocks come back on demand
  qx_xarray_free(x, kXarraytag, 8);
  EXPECT_EQ(liveblocks(), 0);
}

TEST_F(qx_xarray_f, sorts_in_every_kind) {
  struct cell { int32_t key, tag; };
  for (uint32_t kind : kKinds) {
    qx_txarray* x = make(kind, sizeof(cell));
    // The tag is the order of insertion. Two cells share key 1, so their tags 1 and 3 show whether
    // the sort keeps equal keys in order.
    const cell in[] = {{3, 0}, {1, 1}, {2, 2}, {1, 3}};
    std::vector<void*> addresses;
    for (const cell& c : in) {
      void* p = qx_xarray_insertcellend(x, kXarraytag, 1);
      std::memcpy(p, &c, sizeof c);
      addresses.push_back(p);
    }
    // A raised pooled cell keeps its count through the sort, which moves
    // contents only, and survives one deletion afterwards.
    if (kind == QX_XARRAY_POOL) qx_xarray_currentcellincref(x, addresses[0]);
    // Room for one cell, handed to both sorts as their working space.
    cell scratch;
    qx_xarray_sort(x, greaterint, &scratch, nullptr);
    const cell want[] = {{1, 1}, {1, 3}, {2, 2}, {3, 0}};
    for (int32_t i = 0; i < 4; ++i) {
      auto* c = static_cast<cell*>(qx_xarray_getcell(x, i, 0));
      EXPECT_EQ(c->key, want[i].key) << kind << " " << i;
      EXPECT_EQ(c->tag, want[i].tag) << kind << " " << i;
      if (kind == QX_XARRAY_POOL) {
        EXPECT_EQ(static_cast<void*>(c), addresses[i]);  // contents moved, cells stayed
      }
    }
    if (kind == QX_XARRAY_POOL) {
      // The count belongs to the cell and not to its contents: addresses[0] was raised while it
      // held key 3 and is still raised now that it holds key 1.
      EXPECT_EQ(qx_xarray_currentcellgetref(x, addresses[0]), 1);
      EXPECT_EQ(qx_xarray_getref(x), 5);
      qx_xarray_deletecurrentcell(x, addresses[0], kXarraytag, 3);
      EXPECT_EQ(qx_xarray_getnbcell(x), 4);
      EXPECT_EQ(qx_xarray_getcellfirst(x, 0), addresses[0]);
      EXPECT_EQ(static_cast<cell*>(addresses[0])->key, 1);
    }
    // Refills the cells in reverse order, keys 1, 2, 1, 3. The equal keys now arrive with tag 3
    // before tag 1, so the expected tags no longer apply and only keys are compared.
    for (int32_t i = 0; i < 4; ++i) std::memcpy(qx_xarray_getcell(x, i, 0), &in[3 - i], sizeof(cell));
    qx_xarray_bubblesort(x, greaterint, &scratch, nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<cell*>(qx_xarray_getcell(x, i, 0))->key, want[i].key);
    qx_xarray_free(x, kXarraytag, 2);
  }
}

TEST_F(qx_xarray_f, copies_and_inserted_containers) {
  for (uint32_t kind : kKinds) {
    qx_txarray* x = make(kind, 4);
    qx_txarray* empty = qx_xarray_copy(x, kXarraytag, 1);
    EXPECT_EQ(qx_xarray_getnbcell(empty), 0);
    for (int32_t v : {5, 6, 7}) setvalue(qx_xarray_insertcellend(x, kXarraytag, 1), v);
    // Raises the source before it is copied. The source then needs two frees at the end while the
    // copy needs one, so the raised count is not carried over.
    qx_xarray_incref(x);
    qx_txarray* y = qx_xarray_copy(x, kXarraytag, 2);
    EXPECT_EQ(qx_xarray_gettype(y), static_cast<int32_t>(kind));
    EXPECT_EQ(qx_xarray_getparentclass(y), nullptr);
    expectsame(y, {5, 6, 7});
    // Into every kind of destination, once each; then into itself.
    for (uint32_t into : kKinds) {
      qx_txarray* d = make(into, 4);
      setvalue(qx_xarray_insertcellend(d, kXarraytag, 3), 1);
      setvalue(qx_xarray_insertcellend(d, kXarraytag, 3), 2);
      void* r = qx_xarray_insertxarray(d, 1, x, kXarraytag, 4);
      expectsame(d, {1, 5, 6, 7, 2});
      // The first inserted cell is returned only when source and destination are both array kinds;
      // a pool on either side gives null although the cells went in.
      if (kind != QX_XARRAY_POOL && into != QX_XARRAY_POOL) {
        EXPECT_EQ(r, qx_xarray_getcell(d, 1, 0));
      } else {
        EXPECT_EQ(r, nullptr);
      }
      // The destination holds five cells, so 5 would append and 6 is refused.
      EXPECT_EQ(qx_xarray_insertxarray(d, 6, x, kXarraytag, 4), nullptr);  // index past the end
      // The source is the container being changed, so the insertion must take just the five cells
      // it had at the start, which doubles it to ten.
      qx_xarray_insertxarray(d, 0, d, kXarraytag, 5);
      expectsame(d, {1, 5, 6, 7, 2, 1, 5, 6, 7, 2});
      qx_xarray_free(d, kXarraytag, 6);
    }
    qx_xarray_free(empty, kXarraytag, 7);
    qx_xarray_free(y, kXarraytag, 7);
    qx_xarray_free(x, kXarraytag, 7);
    qx_xarray_free(x, kXarraytag, 7);
    EXPECT_EQ(liveblocks(), 0) << kind;
  }
}

TEST_F(qx_xarray_f, typed_cell_access) {
  for (uint32_t kind : kKinds) {
    qx_txarray* x = make(kind, 16);
    qx_xarray_insertblock(x, 0, 2, kXarraytag, 1);
    // Arguments are the cell index, the byte offset in the cell and the value. The narrower reads
    // below find the low bytes of 0xFFFFFFFB at the same offset, so the low byte is stored first.
    qx_xarray_setcellint32(x, 1, 4, -5);
    EXPECT_EQ(qx_xarray_getcellint32(x, 1, 4), -5);
    EXPECT_EQ(qx_xarray_getcelluint32(x, 1, 4), 0xFFFFFFFBu);
    EXPECT_EQ(qx_xarray_getcellint8(x, 1, 4), -5);
    EXPECT_EQ(qx_xarray_getcelluint8(x, 1, 4), 0xFB);
    EXPECT_EQ(qx_xarray_getcelluint16(x, 1, 4), 0xFFFB);
    qx_xarray_setcellint8(x, 0, 3, 0x1FF);  // the low byte only
    EXPECT_EQ(static_cast<uint8_t*>(qx_xarray_getcell(x, 0, 0))[3], 0xFF);
    // A wider write of 0x1FF would have put 1 in this byte.
    EXPECT_EQ(static_cast<uint8_t*>(qx_xarray_getcell(x, 0, 0))[4], 0);
    qx_xarray_setcellfloat16(x, 0, 8, 1.5f);
    EXPECT_EQ(qx_xarray_getcelluint16(x, 0, 8), 0x3E00);  // 1.5 in half precision
    EXPECT_EQ(qx_xarray_getcellfloat16(x, 0, 8), 1.5f);
    // Eight bytes at offset 8 exactly fill the 16-byte cell. 0.25 has an exact binary form, so
    // comparing for equality is sound.
    qx_xarray_setcellfloat64(x, 0, 8, 0.25f);
    EXPECT_EQ(qx_xarray_getcellfloat64(x, 0, 8), 0.25f);
    qx_xarray_setcellvoid(x, 1, 8, x);
    EXPECT_EQ(qx_xarray_getcellvoid(x, 1, 8), static_cast<void*>(x));
    // Outside the cells in use: 0, and nothing written.
    for (int32_t bad : {-1, 2}) {
      qx_xarray_setcellint(x, bad, 0, 77);
      EXPECT_EQ(qx_xarray_getcellint(x, bad, 0), 0);
      EXPECT_EQ(qx_xarray_getcellfloat(x, bad, 0), 0.0f);
      EXPECT_EQ(qx_xarray_getcellvoid(x, bad, 0), nullptr);
    }
    EXPECT_EQ(qx_xarray_getnbcell(x), 2);
    qx_xarray_free(x, kXarraytag, 2);
  }
}

// ---- The handle classes ----

TEST_F(qx_xarray_f, handle_goes_with_its_container) {
  qx_xarray* h = qx_xarray::newfreelist(12);
  ASSERT_NE(h, nullptr);
  // The handle is registered as the container's owner, which is how getwrapper finds it again from
  // the plain container.
  EXPECT_EQ(qx_xarray_getparentclass(h->getxarray()), h);
  EXPECT_EQ(qx_xarray::getwrapper(h->getxarray()), h);
  h->insertcellend();
  // The copy has a handle and a container of its own, so it is freed separately and its growth
  // below does not touch h.
  qx_xarray* c = h->copy();
  EXPECT_NE(c, h);
  EXPECT_EQ(c->getnbcell(), 1);
  EXPECT_EQ(c->insertxarray(0, h), nullptr);  // pooled: no first cell to report
  EXPECT_EQ(c->getnbcell(), 2);
  c->free();
  h->free();  // frees the container, then the handle through the owner callback
  EXPECT_EQ(liveblocks(), 0);
}

TEST_F(qx_xarray_f, typed_face_appends_in_order) {
  auto* list = qx_xarraytemplate<int32_t>::create();
  // Each append returns the list, which allows the chain.
  list->append(7)->append(8)->append(9);
  ASSERT_EQ(list->getnbcell(), 3);
  EXPECT_EQ(*list->get(0), 7);
  EXPECT_EQ(*list->get(1), 8);
  EXPECT_EQ(*list->get(2), 9);
  list->deletecell(1);
  // Deleting 8 closes the gap, so 9 moves from index 2 to 1.
  EXPECT_EQ(*list->get(1), 9);
  list->setcellint32(0, 0, 70);
  EXPECT_EQ(list->getcellint32(0, 0), 70);
  list->free();
  EXPECT_EQ(liveblocks(), 0);
}
