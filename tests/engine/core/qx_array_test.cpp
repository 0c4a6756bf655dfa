// Growable cell arrays: capacity steps seen through the debug fill, a random
// workload against std::vector, the bounds of every operation and both sorts
// against the standard library's sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "qx_array.h"
#include "qx_mem.h"
#include "qx_sys.h"

namespace {

// Drives the array functions through a (count, cells) pair held by each test and checks the pair,
// the bytes behind it and the returned addresses. Reallocation is not directly visible, so some
// tests turn on the debug fill, mark the spare cells themselves and look at which pattern survives
// the next call. The expected capacity is count | 31 cells throughout. Other tests compare against
// a standard container or sort, or against tables of cases. TAG supplies the two trailing file and
// line arguments, taken from the place of the call.
#define TAG __FILE__, __LINE__

// Runs a test in a debug mode and puts the previous one back.
struct debugmode {
  int32_t saved;
  // The initializer reads the old mode before the body sets the new one; the other way round the
  // old mode would be lost.
  explicit debugmode(int32_t mode) : saved(qx_sys_getdebugmode()) { qx_sys_setdebugmode(mode); }
  // Being a destructor, this also runs when a failed ASSERT returns early from the test, so the
  // mode does not leak into the next one.
  ~debugmode() { qx_sys_setdebugmode(saved); }
};

// An empty range answers true. At a count of 31 or 63 there are no spare cells, so a check there
// passes for whatever value is asked.
bool allbytes(const void* p, size_t n, uint8_t value) {
  auto* b = static_cast<const uint8_t*>(p);
  return std::all_of(b, b + n, [&](uint8_t x) { return x == value; });
}

// Spare cells of a live array are marked 0x55 by the test; a (re)allocation
// in debug mode refills them with 0x88, so the spare bytes tell whether the
// last operation reallocated.
void markspare(int32_t count, void* cells) {
  // Setting the low five bits gives the last count that fits the same block: 40 | 31 is 63, so 23
  // spare cells, or 92 bytes, get marked. The pair must be live with at least one cell, since an
  // empty one has no block to write to.
  int32_t cap = count | 31;
  std::memset(static_cast<int32_t*>(cells) + count, 0x55, (cap - count) * 4);
}
// Works on 4-byte cells and derives the capacity the same way as markspare. The answer tells about
// the last operation only if markspare ran just before it.
bool sparereads(int32_t count, void* cells, uint8_t value) {
  int32_t cap = count | 31;
  return allbytes(static_cast<int32_t*>(cells) + count, (cap - count) * 4, value);
}

int32_t at(void* cells, int32_t i) { return static_cast<int32_t*>(cells)[i]; }

}  // namespace

TEST(qx_array, appending_reallocates_only_when_count_or_31_changes) {
  // Must stand before the first insert: without the debug fill a fresh block would show no 0x88 in
  // its spare cells.
  debugmode debug(1);
  int32_t count = 0;
  void* cells = nullptr;
  for (int32_t i = 0; i < 130; ++i) {
    auto* cell = static_cast<int32_t*>(qx_array_insertcellend(&count, &cells, 4, TAG));
    ASSERT_NE(cell, nullptr);
    // The cell was marked 0x55 as a spare one in the previous round, so reading 0 shows that the
    // insert clears it even when the block stays in place.
    EXPECT_EQ(*cell, 0);
    *cell = i;
    // The first insert needs its own condition, because 0 | 31 and 1 | 31 are both 31 although a
    // block is allocated there.
    bool crossed = ((i + 1) | 31) != (i | 31) || i == 0;  // 0->1, 31->32, 63->64 ...
    EXPECT_TRUE(sparereads(count, cells, crossed ? 0x88 : 0x55)) << "count " << count;
    // Renews the mark after every insert, so that the next round can tell an untouched block from
    // a refilled one.
    markspare(count, cells);
  }
  // Cell i holds i, so this shows that the values survived the moves to larger blocks at 32, 64,
  // 96 and 128 cells.
  for (int32_t i = 0; i < 130; ++i) ASSERT_EQ(at(cells, i), i);

  // Deleting back down: reallocations at 128->127, 96->95, 64->63, 32->31.
  while (count > 1) {
    // The old count is needed afterwards to tell whether the capacity step was crossed; the loop
    // ends at 1 because deleting the last cell leaves no block to inspect.
    int32_t before = count;
    qx_array_deletecellend(&count, &cells, 4, TAG);
    ASSERT_EQ(count, before - 1);
    if ((before | 31) != (count | 31)) {
      EXPECT_TRUE(sparereads(count, cells, 0x88)) << "count " << count;
    } else {
      // The removed cell keeps its bytes; the spare cells past it were not touched.
      EXPECT_EQ(at(cells, count), count);
      // Starts one cell later than usual, since the removed cell still holds its number instead of
      // the mark. Going from 40 to 39, cell 39 reads 39 and cells 40 to 62 read 0x55.
      EXPECT_TRUE(sparereads(count + 1, cells, 0x55)) << "count " << count;
    }
    for (int32_t i = 0; i < count; i += 7) ASSERT_EQ(at(cells, i), i);
    // Also overwrites the cell just removed, which counts as spare in the next round.
    markspare(count, cells);
  }
  qx_array_deletecellend(&count, &cells, 4, TAG);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cells, nullptr);
}

TEST(qx_array, create_and_copy_allocate_count_or_31_cells) {
  {
    // Lives in an inner block so that the old mode is back before the second half of the test
    // chooses mode 0.
    debugmode debug(1);
    // A nonsense count on entry shows that create overwrites it and does not build on it.
    int32_t count = -5;
    void* cells = nullptr;
    qx_array_create(&count, &cells, 4, 1, TAG);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(at(cells, 0), 0);
    // One live cell out of 1 | 31 = 31 leaves 30 with the debug fill.
    EXPECT_TRUE(allbytes(static_cast<int32_t*>(cells) + 1, 30 * 4, 0x88));
    qx_array_free(&count, &cells, TAG);

    const int32_t source[3] = {7, 8, 9};
    qx_array_copy(&count, &cells, 4, 3, source, TAG);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::memcmp(cells, source, sizeof source), 0);
    EXPECT_TRUE(sparereads(3, cells, 0x88));
    qx_array_free(&count, &cells, TAG);
  }
  debugmode debug(0);
  int32_t count = 0;
  void* cells = nullptr;
  qx_array_create(&count, &cells, 4, 40, TAG);
  ASSERT_EQ(count, 40);
  // Looks at all 63 cells of 40 | 31, not just the 40 live ones, so the spare part has to be zero
  // as well.
  EXPECT_TRUE(allbytes(cells, 63 * 4, 0));  // cleared, no debug fill
  qx_array_free(&count, &cells, TAG);
}

TEST(qx_array, refused_creation_and_copy_leave_an_empty_pair) {
  // Holds only two cells while some cases ask for 4 or 40, so a refusal has to come before the
  // source is read.
  const int32_t source[2] = {1, 2};
  // In the last case 40 | 31 gives 63 cells of 134217728 bytes, 8455716864 in all, which exceeds
  // the 4294967296 that 32 bits can count.
  struct { int32_t cellsize, n; const void* source; } cases[] = {
      {0, 4, source}, {-4, 4, source}, {4, 0, source}, {4, -1, source}, {4, 2, nullptr},
      // (n | 31) x cell size past 32 bits: refused rather than a short block.
      {0x08000000, 40, source},
  };
  for (auto& c : cases) {
    int32_t count = 99;
    // Starts from a count and pointer that are not empty, so finding 0 and null proves that the
    // refusal wrote both. The address is a local's, so it must not be treated as an old block to
    // free.
    void* cells = &count;
    qx_array_copy(&count, &cells, c.cellsize, c.n, c.source, TAG);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cells, nullptr);
    // Create takes no source, and 2 cells of 4 bytes is a valid request for it, so this case
    // applies to copy alone.
    if (!c.source) continue;
    count = 99;
    cells = &count;
    qx_array_create(&count, &cells, c.cellsize, c.n, TAG);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cells, nullptr);
  }
  int32_t count = 0;
  void* cells = nullptr;
  // Freeing a pair that is already empty is allowed and leaves it empty.
  qx_array_free(&count, &cells, TAG);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cells, nullptr);
}

TEST(qx_array, refused_inserts_and_deletes_change_nothing) {
  int32_t count = 0;
  void* cells = nullptr;
  const int32_t source[4] = {1, 2, 3, 4};
  ASSERT_NE(qx_array_insertarray(&count, &cells, 4, 0, 4, source, TAG), nullptr);
  // Kept to show later that no refused call moved the cells to another block.
  void* block = cells;

  // With four cells present these are an index past the end, a negative index, a count of zero, a
  // negative count and a cell size of zero.
  struct { int32_t index, n, cellsize; } inserts[] = {
      {5, 1, 4}, {-1, 1, 4}, {0, 0, 4}, {0, -2, 4}, {0, 1, 0},
  };
  for (auto& c : inserts) {
    EXPECT_EQ(qx_array_insertblock(&count, &cells, c.cellsize, c.index, c.n, TAG), nullptr);
    EXPECT_EQ(qx_array_insertarray(&count, &cells, c.cellsize, c.index, c.n, source, TAG), nullptr);
  }
  EXPECT_EQ(qx_array_insertarray(&count, &cells, 4, 0, 1, nullptr, TAG), nullptr);
  // A count that would pass the int32 range is refused too.
  int32_t huge = INT32_MAX - 1;
  // INT32_MAX - 1 plus 2 does not fit. The pointer still leads to the small four-cell block, so
  // the refusal must come before any cell is moved.
  EXPECT_EQ(qx_array_insertblock(&huge, &cells, 4, 0, 2, TAG), nullptr);
  EXPECT_EQ(huge, INT32_MAX - 1);

  // Here the whole block has to lie inside the array: index 3 with 2 cells would end at 5, past
  // the count of 4. Index 4 is refused as well, although an insert accepts it.
  struct { int32_t index, n, cellsize; } deletes[] = {
      {-1, 1, 4}, {3, 2, 4}, {0, 5, 4}, {0, 0, 4}, {0, 1, 0}, {4, 1, 4},
  };
  // Nothing is returned that the test looks at, so the refusals are judged together by the count,
  // block and contents below.
  for (auto& c : deletes) qx_array_deleteblock(&count, &cells, c.cellsize, c.index, c.n, TAG);

  EXPECT_EQ(count, 4);
  EXPECT_EQ(cells, block);
  EXPECT_EQ(std::memcmp(cells, source, sizeof source), 0);

  // At index count the block appends.
  auto* end = static_cast<int32_t*>(qx_array_insertblock(&count, &cells, 4, 4, 2, TAG));
  ASSERT_NE(end, nullptr);
  // Compared with cells as it stands after the call, because an insert may replace the block.
  EXPECT_EQ(end, static_cast<int32_t*>(cells) + 4);
  EXPECT_EQ(count, 6);
  qx_array_free(&count, &cells, TAG);

  int32_t empty = 0;
  void* none = nullptr;
  // An empty pair has neither a first nor a last cell, and both calls must leave it as it is.
  qx_array_deletecellend(&empty, &none, 4, TAG);
  qx_array_deletecellfirst(&empty, &none, 4, TAG);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(none, nullptr);
}

// Random inserts, copies in and deletes of blocks at random places, mirrored
// on a std::vector; the two must agree after every step.
TEST(qx_array, random_edits_match_a_vector) {
  // The fixed seed repeats the same edits on every run, so a reported step number can be
  // reproduced.
  std::mt19937 rng(11);
  std::vector<int32_t> model;
  int32_t count = 0;
  void* cells = nullptr;
  // Numbers are handed out once and never reused, so a cell that is misplaced or duplicated cannot
  // pass for another.
  int32_t next = 1;
  for (int step = 0; step < 3000; ++step) {
    // Values 0 and 1 insert, 2 and 3 delete; a delete drawn while the array is empty does nothing.
    int op = rng() % 4;
    int32_t size = static_cast<int32_t>(model.size());
    if (op <= 1) {
      // The modulus is size + 1 so that an append at index size can be drawn, and so that it is
      // not zero for an empty array.
      int32_t index = rng() % (size + 1), n = 1 + rng() % 40;
      std::vector<int32_t> fresh(n);
      for (auto& v : fresh) v = next++;
      int32_t* got;
      if (op == 0) {
        got = static_cast<int32_t*>(qx_array_insertarray(&count, &cells, 4, index, n, fresh.data(), TAG));
      } else {
        // Inserts cleared cells that are filled through the returned address, so that address must
        // lead to the first new cell.
        got = static_cast<int32_t*>(qx_array_insertblock(&count, &cells, 4, index, n, TAG));
        ASSERT_NE(got, nullptr);
        for (int32_t k = 0; k < n; ++k) ASSERT_EQ(got[k], 0);
        std::memcpy(got, fresh.data(), n * 4);
      }
      ASSERT_EQ(got, static_cast<int32_t*>(cells) + index);
      model.insert(model.begin() + index, fresh.begin(), fresh.end());
    } else if (size > 0) {
      // The length is limited to what follows index: with size 10 and index 7 it is 1 to 3. The
      // single-cell delete ignores n.
      int32_t index = rng() % size, n = 1 + rng() % std::min(size - index, 30);
      if (op == 2) {
        qx_array_deleteblock(&count, &cells, 4, index, n, TAG);
        model.erase(model.begin() + index, model.begin() + index + n);
      } else {
        qx_array_deletecell(&count, &cells, 4, index, TAG);
        model.erase(model.begin() + index);
      }
    }
    ASSERT_EQ(count, static_cast<int32_t>(model.size()));
    // A null pointer and a count of 0 must go together, also when a delete removes the last cells.
    ASSERT_EQ(cells == nullptr, model.empty());
    if (count) {
      ASSERT_EQ(std::memcmp(cells, model.data(), count * 4), 0) << "step " << step;
    }
  }
  qx_array_free(&count, &cells, TAG);
}

TEST(qx_array, cell_addresses_and_indexes) {
  int32_t count = 0;
  void* cells = nullptr;
  qx_array_create(&count, &cells, 12, 5, TAG);
  // Five cells of 12 bytes span 60 bytes, so base + 59 is the last byte inside.
  auto* base = static_cast<uint8_t*>(cells);
  struct { int32_t index, offset; void* want; } cases[] = {
      {0, 0, base}, {4, 0, base + 48}, {2, 5, base + 29}, {-1, 0, nullptr}, {5, 0, nullptr},
  };
  // The address is index x cell size + offset: index 2 with offset 5 gives 2 x 12 + 5 = 29.
  for (auto& c : cases) EXPECT_EQ(qx_array_getcell(count, cells, 12, c.index, c.offset), c.want);
  EXPECT_EQ(qx_array_getcellfirst(count, cells, 12, 4), base + 4);
  EXPECT_EQ(qx_array_getcellend(count, cells, 12, 0), base + 48);
  EXPECT_EQ(qx_array_getcellend(0, nullptr, 12, 0), nullptr);
  EXPECT_EQ(qx_array_getcell(count, nullptr, 12, 0, 0), nullptr);

  struct { const void* address; int32_t want; } indexes[] = {
      {base, 0}, {base + 11, 0}, {base + 12, 1}, {base + 59, 4},
      {base + 60, 0}, {base - 1, 0}, {nullptr, 0},
  };
  // The index is the byte distance divided by the cell size, rounded down: 11 gives 0, 12 gives 1
  // and 59 gives 4. Addresses outside also give 0, so a caller cannot tell them from the first
  // cell by the result.
  for (auto& c : indexes) EXPECT_EQ(qx_array_getcellindex(count, cells, 12, c.address), c.want);
  EXPECT_EQ(qx_array_getcellindex(count, nullptr, 12, base), 0);
  EXPECT_EQ(qx_array_getcellindex(count, cells, 0, base + 24), 0);
  qx_array_free(&count, &cells, TAG);
}

TEST(qx_array, aquire_pads_a_block_to_the_capacity) {
  debugmode debug(1);
  // Room for exactly five cells, less than the 31 the array functions count on for this count.
  auto* block = static_cast<int32_t*>(qx_mem_alloc(5 * 4, TAG));
  for (int32_t i = 0; i < 5; ++i) block[i] = 100 + i;
  void* cells = block;
  // From here on the cells are reached through the pointer written back, not through block, which
  // may no longer be valid.
  qx_array_aquire(5, &cells, 4, TAG);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(at(cells, i), 100 + i);
  EXPECT_TRUE(sparereads(5, cells, 0x88));
  // The array now grows like any other.
  int32_t count = 5;
  markspare(count, cells);
  ASSERT_NE(qx_array_insertcellend(&count, &cells, 4, TAG), nullptr);
  // The sixth cell fits into 31, so the surviving marks show that the padded block was used
  // without another reallocation.
  EXPECT_TRUE(sparereads(count, cells, 0x55));
  qx_array_free(&count, &cells, TAG);

  // A count of 0 must null the pointer; the address given is that of a local, not an allocated
  // block.
  void* untouched = &count;
  qx_array_aquire(0, &untouched, 4, TAG);
  EXPECT_EQ(untouched, nullptr);
}

namespace {

// The sorts compare key alone; order remembers the starting position and so reveals how equal keys
// were arranged.
struct keyed {
  int32_t key;
  int32_t order;
};

// Answers 1 only when a must come after b. Equal keys give 0, which lets a stable sort leave them
// in their order. The user pointer must lead to an int32 counter.
int32_t greaterkey(const void* a, const void* b, void* user) {
  ++*static_cast<int32_t*>(user);
  return static_cast<const keyed*>(a)->key > static_cast<const keyed*>(b)->key;
}

}  // namespace

TEST(qx_array, sort_is_stable_and_bubblesort_orders) {
  std::mt19937 rng(5);
  for (int32_t n : {0, 1, 2, 3, 17, 200}) {
    std::vector<keyed> cells(n);
    // Only six different keys exist, so from 17 cells on there are certain to be equal ones for
    // the stability check.
    for (int32_t i = 0; i < n; ++i) cells[i] = {static_cast<int32_t>(rng() % 6), i};
    std::vector<keyed> want = cells;
    std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.key < b.key; });

    std::vector<keyed> sorted = cells;
    // One spare cell of the full cell size, handed to both sorts as working space.
    keyed scratch{};
    int32_t calls = 0;
    qx_array_sort(n, sorted.data(), sizeof(keyed), greaterkey, &scratch, &calls);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(sorted[i].key, want[i].key) << "n " << n << " i " << i;
      EXPECT_EQ(sorted[i].order, want[i].order) << "n " << n << " i " << i;
    }
    // With zero or one cell there is nothing to compare, so no call is demanded.
    if (n > 1) {
      EXPECT_GT(calls, 0);  // the user value reaches the compare
    }

    std::vector<keyed> bubbled = cells;
    qx_array_bubblesort(n, bubbled.data(), sizeof(keyed), greaterkey, &scratch, &calls);
    // Checks keys only: no promise about the order of equal cells is tested for this sort.
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(bubbled[i].key, want[i].key);
    std::vector<int32_t> orders;
    for (auto& c : bubbled) orders.push_back(c.order);
    // Sorted, the starting positions must read 0 to n - 1, which fails if a cell was lost or
    // copied over another.
    std::sort(orders.begin(), orders.end());
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(orders[i], i);  // a permutation
  }
}

// Typed access: each write must put exactly the expected little-endian bytes
// at index x cell size + offset and touch nothing else; reads come back with
// the accessor's conversion.
TEST(qx_array, typed_access_inside_cells) {
  const int32_t count = 4, size = 16;
  void* block = qx_mem_alloc(count * size, TAG);  // in the script arena: holds 32-bit addresses
  auto* cells = static_cast<uint8_t*>(block);
  void* target = qx_mem_alloc(8, TAG);
  // A pointer takes four bytes in a cell, so the expected bytes come from the low 32 bits of the
  // address.
  uint32_t target32 = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
  // A row names the place, the write, the bytes it must leave and the reads to follow. The lambdas
  // refer to the locals above, so the rows are usable only while those live.
  struct {
    const char* name;
    int32_t index, offset;
    std::function<void()> write;
    std::vector<uint8_t> bytes;
    std::function<void()> read;
  } cases[] = {
      {"int8", 1, 3, [&] { qx_array_setcellint8(count, cells, size, 1, 3, -2); }, {0xFE},
       [&] {
         // The single byte 0xFE is read both ways: -2 with the sign extended, 254 without.
         EXPECT_EQ(qx_array_getcellint8(count, cells, size, 1, 3), -2);
         EXPECT_EQ(qx_array_getcelluint8(count, cells, size, 1, 3), 254);
       }},
      {"int16", 2, 5, [&] { qx_array_setcellint16(count, cells, size, 2, 5, -2); }, {0xFE, 0xFF},
       [&] {
         EXPECT_EQ(qx_array_getcellint16(count, cells, size, 2, 5), -2);
         EXPECT_EQ(qx_array_getcelluint16(count, cells, size, 2, 5), 65534);
       }},
      {"int32", 0, 1, [&] { qx_array_setcellint32(count, cells, size, 0, 1, -0x12345678); }, {0x88, 0xA9, 0xCB, 0xED},
       [&] {
         EXPECT_EQ(qx_array_getcellint32(count, cells, size, 0, 1), -0x12345678);
         EXPECT_EQ(qx_array_getcelluint32(count, cells, size, 0, 1), 0xEDCBA988u);
         EXPECT_EQ(qx_array_getcellint(count, cells, size, 0, 1), -0x12345678);
       }},
      {"int64 low word only", 3, 8, [&] { qx_array_setcellint64(count, cells, size, 3, 8, -1); },
       {0xFF, 0xFF, 0xFF, 0xFF},
       [&] {
         // Only bytes 56 to 59 are written and 60 to 63 keep 0xAB, so these results show that the
         // reads use the low four bytes too: sign-extended to -1, or zero-extended.
         EXPECT_EQ(qx_array_getcellint64(count, cells, size, 3, 8), -1);
         EXPECT_EQ(qx_array_getcelluint64(count, cells, size, 3, 8), 0xFFFFFFFFu);
       }},
      {"int", 1, 12, [&] { qx_array_setcellint(count, cells, size, 1, 12, 0x01020304); }, {4, 3, 2, 1},
       [&] { EXPECT_EQ(qx_array_getcellint32(count, cells, size, 1, 12), 0x01020304); }},
      {"float16", 2, 0, [&] { qx_array_setcellfloat16(count, cells, size, 2, 0, -2.0f); }, {0x00, 0xC0},
       [&] { EXPECT_EQ(qx_array_getcellfloat16(count, cells, size, 2, 0), -2.0f); }},
      {"float32", 0, 8, [&] { qx_array_setcellfloat32(count, cells, size, 0, 8, 1.5f); }, {0, 0, 0xC0, 0x3F},
       [&] { EXPECT_EQ(qx_array_getcellfloat32(count, cells, size, 0, 8), 1.5f); }},
      {"float", 3, 0, [&] { qx_array_setcellfloat(count, cells, size, 3, 0, -0.25f); }, {0, 0, 0x80, 0xBE},
       [&] { EXPECT_EQ(qx_array_getcellfloat(count, cells, size, 3, 0), -0.25f); }},
      {"float64", 1, 4, [&] { qx_array_setcellfloat64(count, cells, size, 1, 4, 1.5f); },
       {0, 0, 0, 0, 0, 0, 0xF8, 0x3F},
       [&] { EXPECT_EQ(qx_array_getcellfloat64(count, cells, size, 1, 4), 1.5f); }},
      {"void", 2, 8, [&] { qx_array_setcellvoid(count, cells, size, 2, 8, target); },
       {uint8_t(target32), uint8_t(target32 >> 8), uint8_t(target32 >> 16), uint8_t(target32 >> 24)},
       [&] { EXPECT_EQ(qx_array_getcellvoid(count, cells, size, 2, 8), target); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Refilled for every row, so that bytes left by an earlier write cannot hide a stray one.
    std::memset(cells, 0xAB, count * size);
    c.write();
    size_t at = c.index * size + c.offset;
    for (size_t i = 0; i < size_t(count * size); ++i) {
      // For int16 at index 2, offset 5, the write starts at 2 x 16 + 5 = 37, so bytes 37 and 38
      // must be 0xFE and 0xFF and the other 62 still 0xAB.
      uint8_t want = i >= at && i < at + c.bytes.size() ? c.bytes[i - at] : 0xAB;
      ASSERT_EQ(cells[i], want) << "byte " << i;
    }
    c.read();
  }

  // Outside the cells: reads give 0, writes change nothing.
  std::memset(cells, 0xAB, count * size);
  // The nearest index on either side of the valid range 0 to 3.
  for (int32_t index : {-1, count}) {
    qx_array_setcellint32(count, cells, size, index, 0, 0);
    qx_array_setcellfloat64(count, cells, size, index, 0, 0.0f);
    qx_array_setcellvoid(count, cells, size, index, 0, nullptr);
    // A read that reached filled memory would give 0xAB bytes, so 0 shows that the index was
    // turned down.
    EXPECT_EQ(qx_array_getcellint8(count, cells, size, index, 0), 0);
    EXPECT_EQ(qx_array_getcellfloat(count, cells, size, index, 0), 0.0f);
    EXPECT_EQ(qx_array_getcellvoid(count, cells, size, index, 0), nullptr);
  }
  EXPECT_TRUE(allbytes(cells, count * size, 0xAB));
  // A null cell pointer is handled like an index outside: the read gives 0 and the write does
  // nothing.
  EXPECT_EQ(qx_array_getcellint32(count, nullptr, size, 0, 0), 0);
  qx_array_setcellint32(count, nullptr, size, 0, 0, 1);
  qx_mem_dealloc(target, TAG);
  qx_mem_dealloc(block, TAG);
}

#undef TAG
