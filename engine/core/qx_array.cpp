/*
 * Implements growable arrays that live in two caller variables, a cell count and a block pointer,
 * plus the forms of them that scripts call. Insertions and deletions funnel into
 * qx_array_insertblock and qx_array_deleteblock, which resize the block only when capacity()
 * differs between the old and the new count. Both rely on the block holding capacity(count) cells,
 * so a block that holds just its count goes through qx_array_aquire first. The script forms that
 * free, move or grow cells ask qx_lowmem before running the plain operation, and the script sorts
 * share one static record naming the compare function.
 */
#include "qx_array.h"

#include <cstring>

#include "qx_dsp.h"
#include "qx_kesbind.h"
#include "qx_keshook.h"
#include "qx_mem.h"
#include "qx_sys.h"

namespace {

// Every block holds (count | 31) cells: count rounded up to 32k - 1.
int32_t capacity(int32_t count) { return count | 31; }

// Byte size of cells cells, or 0 when it does not fit the 32-bit size that
// qx_mem takes (such a request is refused instead of wrapping to a short block).
uint32_t blockbytes(int32_t cells, int32_t cellsize) {
  // Multiplied in 64 bits so that the overflow can be seen: 31 cells of 12 bytes give 372, while a
  // product past UINT32_MAX gives 0, which the allocating callers take as a refusal.
  uint64_t bytes = static_cast<uint64_t>(cells) * static_cast<uint64_t>(cellsize);
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

uint8_t* cellat(void* cells, int32_t cellsize, int32_t index) {
  return static_cast<uint8_t*>(cells) + static_cast<intptr_t>(index) * cellsize;
}

// In debug mode the spare cells past count read 0x88 after every (re)allocation.
void fillspare(void* cells, int32_t cellsize, int32_t count) {
  if (qx_sys_getdebugmode() <= 0) return;
  int32_t spare = capacity(count) - count;
  // With 5 cells of 8 bytes, the 26 spare cells are filled: 208 bytes from byte 40 on. A count of
  // 31 or 63 has no spare cells.
  if (spare > 0) qx_dsp_fill(cellat(cells, cellsize, count), 0x88, blockbytes(spare, cellsize));
}

}  // namespace

void qx_array_create(int32_t* count, void** cells, int32_t cellsize, int32_t n, const char* file, int32_t line) {
  if (!count || !cells) return;
  *count = 0;
  *cells = nullptr;
  // The pair is already (0, null) here, so every refusal from this point on leaves a valid empty
  // array.
  if (cellsize <= 0 || n <= 0) return;
  uint32_t bytes = blockbytes(capacity(n), cellsize);
  if (!bytes) return;
  void* block = qx_mem_clearalloc(bytes, file, line);
  if (!block) return;
  *count = n;
  *cells = block;
  // Must follow the cleared allocation, which zeroes the spare cells too; the marker then replaces
  // those zeros in debug mode.
  fillspare(block, cellsize, n);
}

void qx_array_aquire(int32_t count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  if (!cells || count < 0 || cellsize <= 0) return;
  if (count == 0) {
    *cells = nullptr;
    return;
  }
  // A count such as 31 or 63 equals its own capacity, so the block needs no padding. A count of 20
  // goes on and is grown to 31 cells.
  if (count == capacity(count)) return;
  uint32_t bytes = blockbytes(capacity(count), cellsize);
  if (!bytes) return;
  void* block = qx_mem_realloc(*cells, bytes, file, line);
  if (!block) return;
  *cells = block;
  fillspare(block, cellsize, count);
}

void qx_array_copy(int32_t* count, void** cells, int32_t cellsize, int32_t n, const void* source, const char* file,
                   int32_t line) {
  if (!count || !cells) return;
  *count = 0;
  *cells = nullptr;
  // The old block is not freed, and source came by value, so it may even be the pair's former
  // cells; that block remains the caller's to release.
  if (cellsize <= 0 || n <= 0 || !source) return;
  uint32_t bytes = blockbytes(capacity(n), cellsize);
  if (!bytes) return;
  void* block = qx_mem_alloc(bytes, file, line);
  if (!block) return;
  // qx_dsp_move takes the source first and the destination second, the reverse of memmove. Only n
  // cells are copied; the block's spare cells stay unset outside debug mode.
  qx_dsp_move(source, block, blockbytes(n, cellsize));
  *count = n;
  *cells = block;
  fillspare(block, cellsize, n);
}

void qx_array_free(int32_t* count, void** cells, const char* file, int32_t line) {
  if (!count || !cells) return;
  // With a count of 0 the pointer is not taken to own a block and is just cleared, matching
  // qx_array_insertblock, which ignores an empty array's pointer.
  if (*count && *cells) qx_mem_dealloc(*cells, file, line);
  *count = 0;
  *cells = nullptr;
}

// The insertions all end here. The pair is written only after the last step that can fail, so a
// null return means count and cells are as they were.
void* qx_array_insertblock(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n, const char* file,
                           int32_t line) {
  if (!count || !cells) return nullptr;
  int32_t old = *count;
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > old || n <= 0 || cellsize <= 0) return nullptr;
  // Added in 64 bits, since the 32-bit sum could overflow before it was compared.
  if (static_cast<int64_t>(old) + n > INT32_MAX) return nullptr;
  int32_t now = old + n;
  void* block = *cells;
  // Going from 30 to 31 cells keeps the block (capacity 31), from 31 to 32 grows it to 63 cells.
  // The empty case needs its own test: capacity(0) is 31 as well, so inserting one cell would
  // otherwise look as if a block were already there.
  if (old == 0 || capacity(old) != capacity(now)) {
    uint32_t bytes = blockbytes(capacity(now), cellsize);
    if (!bytes) return nullptr;
    // An empty array gets a fresh block whatever its pointer held.
    block = old == 0 ? qx_mem_alloc(bytes, file, line) : qx_mem_realloc(block, bytes, file, line);
    if (!block) return nullptr;
    fillspare(block, cellsize, now);
  }
  // Computed only now because the reallocation may have moved the block. With 5 cells, index 2 and
  // n 3, cells 2 to 4 move to 5 to 7 and cells 2 to 4 are then zeroed.
  uint8_t* at = cellat(block, cellsize, index);
  // The cells from index on move up by n; memmove handles the overlap.
  if (index < old) std::memmove(at + static_cast<intptr_t>(n) * cellsize, at, blockbytes(old - index, cellsize));
  // The gap holds leftovers of the moved cells, spare filler or uncleared memory, so it has to be
  // zeroed in each case.
  std::memset(at, 0, blockbytes(n, cellsize));
  *count = now;
  *cells = block;
  return at;
}

void* qx_array_insertcell(int32_t* count, void** cells, int32_t cellsize, int32_t index, const char* file,
                          int32_t line) {
  return qx_array_insertblock(count, cells, cellsize, index, 1, file, line);
}

void* qx_array_insertcellfirst(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  return qx_array_insertblock(count, cells, cellsize, 0, 1, file, line);
}

void* qx_array_insertcellend(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  // Tested here because the count is read for the index before qx_array_insertblock gets to make
  // its own check.
  if (!count) return nullptr;
  return qx_array_insertblock(count, cells, cellsize, *count, 1, file, line);
}

void* qx_array_insertarray(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n,
                           const void* source, const char* file, int32_t line) {
  // Refused before the insertion, which would otherwise leave n zeroed cells behind.
  if (!source) return nullptr;
  void* at = qx_array_insertblock(count, cells, cellsize, index, n, file, line);
  // The source is read after the insertion has shifted and perhaps reallocated the cells, so it
  // must not point into this same array.
  if (at) qx_dsp_move(source, at, blockbytes(n, cellsize));
  return at;
}

void qx_array_deleteblock(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n, const char* file,
                          int32_t line) {
  if (!count || !cells) return;
  int32_t old = *count;
  if (old == 0 || index < 0 || n <= 0 || cellsize <= 0) return;
  // A range that runs past the end is refused whole, not shortened: index 3 with n 3 deletes
  // nothing from 5 cells.
  if (static_cast<int64_t>(index) + n > old) return;
  // After the range check n can equal the count only with index 0. Releasing the block here keeps
  // an empty array's pointer null.
  if (n == old) {
    qx_mem_dealloc(*cells, file, line);
    *count = 0;
    *cells = nullptr;
    return;
  }
  int32_t now = old - n;
  uint8_t* at = cellat(*cells, cellsize, index);
  // now - index is the number of cells behind the gap. With 40 cells, index 10 and n 5, the 25
  // cells 15 to 39 move to 10 to 34; deleting the tail moves none.
  std::memmove(at, at + static_cast<intptr_t>(n) * cellsize, blockbytes(now - index, cellsize));
  *count = now;
  // The cells are closed up before the block shrinks, as shrinking first would cut off the tail.
  // Going from 32 to 31 cells shrinks the block from 63 to 31 cells; 40 to 35 keeps it.
  if (capacity(old) != capacity(now)) {
    // Shrinking: when the smaller block cannot be had, the larger one stays.
    void* block = qx_mem_realloc(*cells, blockbytes(capacity(now), cellsize), file, line);
    if (!block) return;
    *cells = block;
    fillspare(block, cellsize, now);
  }
}

void qx_array_deletecell(int32_t* count, void** cells, int32_t cellsize, int32_t index, const char* file,
                         int32_t line) {
  qx_array_deleteblock(count, cells, cellsize, index, 1, file, line);
}

void qx_array_deletecellfirst(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  qx_array_deleteblock(count, cells, cellsize, 0, 1, file, line);
}

void qx_array_deletecellend(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  if (!count) return;
  // For an empty array the index becomes -1, which qx_array_deleteblock refuses.
  qx_array_deleteblock(count, cells, cellsize, *count - 1, 1, file, line);
}

void* qx_array_getcell(int32_t count, void* cells, int32_t cellsize, int32_t index, int32_t offset) {
  // This one test also covers empty arrays for the first and last cell forms: index 0 is not below
  // a count of 0, and count - 1 is then -1.
  if (index < 0 || index >= count || !cells) return nullptr;
  // The offset is not compared with the cell size; keeping it inside the cell is up to the caller.
  return cellat(cells, cellsize, index) + offset;
}

void* qx_array_getcellfirst(int32_t count, void* cells, int32_t cellsize, int32_t offset) {
  return qx_array_getcell(count, cells, cellsize, 0, offset);
}

void* qx_array_getcellend(int32_t count, void* cells, int32_t cellsize, int32_t offset) {
  return qx_array_getcell(count, cells, cellsize, count - 1, offset);
}

int32_t qx_array_getcellindex(int32_t count, const void* cells, int32_t cellsize, const void* cell) {
  if (!cells || cellsize <= 0 || !cell) return 0;
  auto base = reinterpret_cast<uintptr_t>(cells);
  auto at = reinterpret_cast<uintptr_t>(cell);
  // Needed before the unsigned subtraction, which would wrap to a huge distance for an address
  // below the cells.
  if (at < base) return 0;
  // The division rounds down, so an address inside a cell finds that cell: 30 bytes in, with
  // 12-byte cells, gives index 2. A result of 0 can mean the first cell as well as no cell.
  uintptr_t index = (at - base) / static_cast<uintptr_t>(cellsize);
  return index < static_cast<uintptr_t>(count < 0 ? 0 : count) ? static_cast<int32_t>(index) : 0;
}

// Cells 0 to i - 1 are in order when cell i is taken. Stability rests on the compare returning 0
// for equal cells, since any other answer moves cell i ahead of its equal.
void qx_array_sort(int32_t count, void* cells, int32_t cellsize, qx_tarraycompare compare, void* scratch,
                   void* user) {
  if (!cells || cellsize <= 0 || !compare || !scratch) return;
  for (int32_t i = 1; i < count; ++i) {
    uint8_t* cur = cellat(cells, cellsize, i);
    if (!compare(cellat(cells, cellsize, i - 1), cur, user)) continue;
    // j: the highest cell below i - 1 that may stay before cell i.
    int32_t j = i - 2;
    while (j >= 0 && compare(cellat(cells, cellsize, j), cur, user)) --j;
    // Saved first because the memmove overwrites cell i. With keys 1 3 5 2 and i = 3, j stops at
    // 0, the two cells 1 and 2 move up by one and key 2 lands in cell 1.
    std::memcpy(scratch, cur, static_cast<size_t>(cellsize));
    uint8_t* to = cellat(cells, cellsize, j + 1);
    std::memmove(to + cellsize, to, static_cast<size_t>(i - 1 - j) * static_cast<size_t>(cellsize));
    std::memcpy(to, scratch, static_cast<size_t>(cellsize));
  }
}

// Pass i swaps cell i with each later cell that belongs before it, so the cell is final when the
// pass ends. Keys 3 1 2 become 1 3 2 in the first pass and 1 2 3 in the second. Equal keys can
// change places: 2a 2b 1 ends as 1 2b 2a.
void qx_array_bubblesort(int32_t count, void* cells, int32_t cellsize, qx_tarraycompare compare, void* scratch,
                         void* user) {
  if (!cells || cellsize <= 0 || !compare || !scratch) return;
  auto size = static_cast<size_t>(cellsize);
  for (int32_t i = 0; i < count - 1; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      uint8_t* a = cellat(cells, cellsize, i);
      uint8_t* b = cellat(cells, cellsize, j);
      if (!compare(a, b, user)) continue;
      std::memcpy(scratch, a, size);
      std::memcpy(a, b, size);
      std::memcpy(b, scratch, size);
    }
  }
}

// Defines what the header's macro of the same name declares, from the same type list. The bounds
// check is qx_array_getcell's; a refused index reaches the qx_sys accessor as a null address.
#define QX_ARRAY_GETTER(name, result)                                                                          \
  result qx_array_getcell##name(int32_t count, const void* cells, int32_t cellsize, int32_t index,             \
                                int32_t offset) {                                                              \
    return qx_sys_get##name(qx_array_getcell(count, const_cast<void*>(cells), cellsize, index, offset), 0); \
  }
#define QX_ARRAY_SETTER(name, type)                                                                       \
  void qx_array_setcell##name(int32_t count, void* cells, int32_t cellsize, int32_t index, int32_t offset, \
                              type value) {                                                               \
    qx_sys_set##name(qx_array_getcell(count, cells, cellsize, index, offset), 0, value);                   \
  }
QX_ARRAY_GETTERS(QX_ARRAY_GETTER)
QX_ARRAY_SETTERS(QX_ARRAY_SETTER)

// ---- Script operations ----

namespace {

// The script function that orders the cells of the sort in progress.
struct {
  // Set by sortbyscript for the length of one sort; scriptcompare reads it from here and ignores
  // its user argument.
  qx_tkesclass* klass;
  int32_t function;
} scriptsort;

// Pushes both cell addresses and runs the script function; the integer it
// leaves in the result registers is the compare's.
int32_t scriptcompare(const void* a, const void* b, void*) {
  qx_keshook_pushvoid(qx_to32(a));
  qx_keshook_pushvoid(qx_to32(b));
  // A run that fails counts as "already in order", so the sort leaves those two cells in place and
  // continues.
  if (qx_keshook_execute(scriptsort.klass, scriptsort.function, 0, 0.0f, 0) != 0) return 0;
  return qx_keshook_getvariabledresult();
}

constexpr char kSource[] = QX_SOURCE(qx_array);

// Bytes of n cells (0 for none); past what any block holds it stays so.
uint32_t cellbytes(int64_t n, int32_t cellsize) {
  // Unlike blockbytes, an overflow gives the largest size and not 0: insertable takes 0 as nothing
  // to check, so a wrapped or zero size would skip the check.
  if (n <= 0 || cellsize <= 0) return 0;
  const uint64_t bytes = static_cast<uint64_t>(n) * static_cast<uint64_t>(cellsize);
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

// The cells of a script's pair, which the operation may free or move: no
// live record of a module.
bool releasable(const char* operation, void* const* cells) {
  // A null pair passes because the operation that follows refuses it by itself.
  return !cells || qx_lowmem_scriptreleasable(operation, *cells, kSource, __LINE__);
}

// An insertion of n cells that keeps its block (the capacity is unchanged)
// writes into the cells it grows into: they lie in the block too.
bool insertable(const char* operation, const int32_t* count, void* const* cells, int32_t cellsize, int32_t n) {
  // Nothing to check in these cases: with a count of 0 the insertion takes a fresh block and
  // ignores the old pointer, and with a null pair or a negative count it refuses.
  if (!count || !cells || *count <= 0) return true;
  if (!releasable(operation, cells)) return false;
  const int64_t now = static_cast<int64_t>(*count) + (n > 0 ? n : 0);
  // The sum is tested against INT32_MAX before it is narrowed. A sum that is too large is refused
  // by the insertion, and a changed capacity brings a reallocation to the full new size, so
  // neither needs the range check.
  if (now > INT32_MAX || capacity(*count) != capacity(static_cast<int32_t>(now))) return true;
  const uint32_t bytes = cellbytes(now, cellsize);
  // The range runs from the first cell to the end of the grown count: 5 cells plus 3 of 8 bytes
  // must have 64 writable bytes.
  return !bytes || qx_lowmem_scriptwritable(operation, *cells, bytes, kSource, __LINE__);
}

template <void (*Sort)(int32_t, void*, int32_t, qx_tarraycompare, void*, void*)>
void sortbyscript(int32_t count, void* cells, int32_t cellsize, qx_tkesclass* klass, int32_t function, void* scratch,
                  void* user) {
  // A script compare may start a sort of its own; putting the record back afterwards lets the
  // outer sort go on with its own function.
  auto saved = scriptsort;
  scriptsort = {klass, function};
  Sort(count, cells, cellsize, scriptcompare, scratch, user);
  scriptsort = saved;
}

}  // namespace

void qx_array_scriptsort(int32_t count, void* cells, int32_t cellsize, qx_tkesclass* klass, int32_t function,
                         void* scratch, void* user) {
  sortbyscript<qx_array_sort>(count, cells, cellsize, klass, function, scratch, user);
}

void qx_array_scriptbubblesort(int32_t count, void* cells, int32_t cellsize, qx_tkesclass* klass, int32_t function,
                               void* scratch, void* user) {
  sortbyscript<qx_array_bubblesort>(count, cells, cellsize, klass, function, scratch, user);
}

void qx_array_scriptaquire(int32_t count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  // The name passed is the plain operation's, the one scripts call, not that of this script form.
  if (releasable("qx_array_aquire", cells)) qx_array_aquire(count, cells, cellsize, file, line);
}

void qx_array_scriptfree(int32_t* count, void** cells, const char* file, int32_t line) {
  if (releasable("qx_array_free", cells)) qx_array_free(count, cells, file, line);
}

void* qx_array_scriptinsertblock(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n,
                                 const char* file, int32_t line) {
  // Checked before the insertion starts, so a refusal returns null with the pair and the cells
  // unchanged.
  if (!insertable("qx_array_insertblock", count, cells, cellsize, n)) return nullptr;
  return qx_array_insertblock(count, cells, cellsize, index, n, file, line);
}

void* qx_array_scriptinsertcell(int32_t* count, void** cells, int32_t cellsize, int32_t index, const char* file,
                                int32_t line) {
  if (!insertable("qx_array_insertcell", count, cells, cellsize, 1)) return nullptr;
  return qx_array_insertcell(count, cells, cellsize, index, file, line);
}

void* qx_array_scriptinsertcellfirst(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  if (!insertable("qx_array_insertcellfirst", count, cells, cellsize, 1)) return nullptr;
  return qx_array_insertcellfirst(count, cells, cellsize, file, line);
}

void* qx_array_scriptinsertcellend(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  if (!insertable("qx_array_insertcellend", count, cells, cellsize, 1)) return nullptr;
  return qx_array_insertcellend(count, cells, cellsize, file, line);
}

void* qx_array_scriptinsertarray(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n,
                                 const void* source, const char* file, int32_t line) {
  // Covers the array's own cells only; the source's extent is declared with the header's touches.
  if (!insertable("qx_array_insertarray", count, cells, cellsize, n)) return nullptr;
  return qx_array_insertarray(count, cells, cellsize, index, n, source, file, line);
}

void qx_array_scriptdeleteblock(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n,
                                const char* file, int32_t line) {
  // Deleting writes only within the cells already counted, so unlike an insertion it needs no
  // check of the bytes beyond them.
  if (releasable("qx_array_deleteblock", cells)) qx_array_deleteblock(count, cells, cellsize, index, n, file, line);
}

void qx_array_scriptdeletecell(int32_t* count, void** cells, int32_t cellsize, int32_t index, const char* file,
                               int32_t line) {
  if (releasable("qx_array_deletecell", cells)) qx_array_deletecell(count, cells, cellsize, index, file, line);
}

void qx_array_scriptdeletecellfirst(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  if (releasable("qx_array_deletecellfirst", cells)) qx_array_deletecellfirst(count, cells, cellsize, file, line);
}

void qx_array_scriptdeletecellend(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line) {
  if (releasable("qx_array_deletecellend", cells)) qx_array_deletecellend(count, cells, cellsize, file, line);
}

int32_t qx_array_ginstall(qx_tkesclass* c) {
  // The list names the plain operations; where the header specializes qx_kes_bindscript, it gives
  // the script form that stands behind the name.
  QX_KES_BIND(c, QX_ARRAY_GFUNCS);
  return 0;
}
