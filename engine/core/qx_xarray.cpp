/*
 * Stores fixed-size cells as a plain array, an array with spare room, or pooled cells on linked
 * lists, with one set of functions that branch on the kind. The array kinds leave growing and
 * shrinking to qx_array. The pool kind goes through poolinsert and pooldelete, which move a cell
 * between the free and used lists, move its block between the empty and busy lists, and keep the
 * container's counts in step. Deleting pooled cells gives no memory back until a purge. The script
 * variants at the end check the reached address first, then use the same typed access.
 */
#include "qx_xarray.h"
#include "qx_liveset.h"
#include "qx_kesbind.h"

#include <cstring>

#include "qx_dsp.h"
#include "qx_lowmem.h"
#include "qx_owner.h"
#include "qx_sys.h"
#include "qx_unwind.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_xarray);
constexpr uint8_t kMarker = 0x88;  // spare and released cells

// A block of pooled cells; its node sits in the empty or the busy list.
struct poolblock {
  // The self pointer leads from a list node back to its block, and qx_xarray_ispoolcell also
  // compares it with the block's address to recognise a real block record.
  qx_tlistnode node;  // pointer: the block itself
  const qx_txarray* owner;  // the container whose cells these are
  // Going from 0 to 1 moves the block to the busy list, and from 1 to 0 back to the empty list, so
  // the purge finds releasable blocks without searching.
  int32_t inuse;      // its cells in use
  uint8_t* memory;    // cellsperblock cells of (header + cell size) bytes
};

// The header in front of every pooled cell's data.
struct poolcell {
  poolblock* block;   // the block the cell lives in
  int32_t refcount;   // 0 for a cell in use that nobody raised, -1 for a free cell
  qx_tlistnode node;  // in the free-cell or the used-cell list; pointer: this header
};

constexpr int32_t kCellHeader = sizeof(poolcell);

inline bool pooled(const qx_txarray* x) { return x->kind == QX_XARRAY_POOL; }
// A reserve array's count is its capacity, so bounds tests must use this value; testing against
// count would let spare cells pass as cells in use.
inline int32_t inuse(const qx_txarray* x) { return x->kind == QX_XARRAY_RESERVE ? x->used : x->count; }
inline int32_t stride(const qx_txarray* x) { return kCellHeader + x->cellsize; }
// Steps back by the header size, so data must be the exact start of a pooled cell's data. An
// address further inside the cell would give a false header.
inline poolcell* headof(const void* data) {
  return reinterpret_cast<poolcell*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) - kCellHeader);
}
inline uint8_t* dataof(poolcell* c) { return reinterpret_cast<uint8_t*>(c) + kCellHeader; }
// A null node gives a null cell, so the end of a list can be passed straight in.
inline poolcell* cellof(const qx_tlistnode* n) { return n ? static_cast<poolcell*>(n->pointer) : nullptr; }
// The index may equal the number of cells, which gives the address just past the last one; the
// moves in reserveinsert and reservedelete use that.
inline uint8_t* at(const qx_txarray* x, int32_t index) {
  return static_cast<uint8_t*>(x->cells) + static_cast<intptr_t>(index) * x->cellsize;
}
// The count must not be negative, since the conversion to size_t would turn it into a huge length.
inline size_t bytes(const qx_txarray* x, int32_t cells) { return static_cast<size_t>(cells) * x->cellsize; }

void fill(void* p, int32_t value, size_t n) {
  // A reserve array without cells has a null pointer and a length of 0; the test keeps that pair
  // away from memset.
  if (n) std::memset(p, value, n);
}

// The containers made and not freed (qx_xarray_find).
QX_LIVESET(live, "qx_xarray")

qx_txarray* create(uint32_t kind, int32_t cellsize, int32_t perblock, const char* file, int32_t line) {
  if (cellsize < 1) return nullptr;
  // The cleared record already has empty lists, zero counts and a reference count of 0. That 0
  // stands for the creator's single hold: one qx_xarray_free takes it to -1 and the record goes.
  auto* x = static_cast<qx_txarray*>(qx_lowmem_clearalloc(sizeof(qx_txarray), file, line));
  if (!x) return nullptr;
  // A container that could not be registered would never be found by qx_xarray_find, so the record
  // is given back and creation fails.
  if (!live().add(x)) {
    qx_lowmem_dealloc(x, file, line);
    qx_lowmem_noteshortage();
    return nullptr;
  }
  x->kind = kind;
  x->cellsize = cellsize;
  x->cellsperblock = perblock;
  return x;
}

// Index of a cell address in an array kind, or -1 when it is none of the cells in use.
int32_t arrayindex(const qx_txarray* x, const void* cell) {
  if (!cell || !x->cells) return -1;
  auto a = reinterpret_cast<uintptr_t>(cell), base = reinterpret_cast<uintptr_t>(x->cells);
  if (a < base) return -1;
  // The division rounds down, so an address inside a cell counts as that cell: with 8-byte cells,
  // base + 19 gives index 2. Addresses in the spare room of a reserve array fall past inuse and
  // give -1.
  uintptr_t i = (a - base) / static_cast<uint32_t>(x->cellsize);
  return i < static_cast<uintptr_t>(inuse(x)) ? static_cast<int32_t>(i) : -1;
}

poolcell* poolat(const qx_txarray* x, int32_t index) {
  // The list has to be walked from the front, so the cost grows with the index; code that goes
  // through a pool in order should follow the nodes instead.
  if (index < 0 || index >= x->count) return nullptr;
  qx_tlistnode* n = x->usedcells;
  while (index-- > 0 && n) n = n->next;
  return cellof(n);
}

poolcell* poollast(const qx_txarray* x) { return cellof(x->usedlast); }

// Takes a pooled cell and links it after `after`, before `before`, or as the
// only cell when both are null. Returns its zeroed data.
void* poolinsert(qx_txarray* x, poolcell* after, poolcell* before, const char* file, int32_t line) {
  // A new block is made only when no free cell is left, so released cells are reused before memory
  // grows.
  if (!x->freecells) {
    auto* b = static_cast<poolblock*>(qx_lowmem_clearalloc(sizeof(poolblock), file, line));
    if (!b) return nullptr;
    // Computed in size_t and compared with the 32-bit limit below, because the heap call takes a
    // 32-bit size.
    size_t size = static_cast<size_t>(x->cellsperblock) * stride(x);
    {
      // A throwing scope's shortage: nothing is left half made.
      qx_tonunwind drop([&] { qx_lowmem_dealloc(b, file, line); });
      b->memory = size <= 0xFFFFFFFFu ? static_cast<uint8_t*>(qx_lowmem_alloc(static_cast<uint32_t>(size), file, line))
                                      : nullptr;
    }
    // Both blocks are the container's, which frees them with itself.
    const qx_towner held{QX_OWNER_HELD, "qx_xarray", x};
    // Either both blocks exist and are marked as held by the container, or both are given back and
    // the container is left as it was.
    if (!b->memory || !qx_owner_markblock(b, held) || !qx_owner_markblock(b->memory, held)) {
      if (b->memory) qx_lowmem_dealloc(b->memory, file, line);
      qx_lowmem_dealloc(b, file, line);
      return nullptr;
    }
    b->node.pointer = b;
    // Lets a cell's header be traced to its container; qx_xarray_ispoolcell and
    // qx_xarray_getpoolextent depend on it.
    b->owner = x;
    // The block starts as empty with all its cells on the free list. The purge counts on that
    // pairing when it unlinks every cell of an empty block.
    qx_list_add(&x->emptyblocks, &b->node);
    for (int32_t i = 0; i < x->cellsperblock; ++i) {
      auto* c = reinterpret_cast<poolcell*>(b->memory + static_cast<size_t>(i) * stride(x));
      c->block = b;
      c->refcount = -1;
      c->node.pointer = c;
      qx_list_add(&x->freecells, &c->node);
    }
  }
  // Not null here: a pool has at least 16 cells per block, so a block just made has filled the
  // free list.
  poolcell* c = cellof(x->freecells);
  c->refcount = 0;
  x->count++;
  // The container's count rises with each cell taken, so cells in use help keep the record alive
  // in qx_xarray_free.
  x->refcount++;
  if (c->block->inuse++ == 0) {
    qx_list_delete(&x->emptyblocks, &c->block->node);
    qx_list_add(&x->busyblocks, &c->block->node);
  }
  // One node serves both the free and the used list, so the cell must leave the first before it is
  // linked into the second.
  qx_list_delete(&x->freecells, &c->node);
  if (after)
    qx_list_addnext(&after->node, &c->node);
  else if (before)
    qx_list_addlast(&x->usedcells, &before->node, &c->node);
  else
    qx_list_add(&x->usedcells, &c->node);
  // A cell without a successor is the new end of the list. This holds for appending and for the
  // first cell, while an insertion before another cell leaves usedlast alone.
  if (!c->node.next) x->usedlast = &c->node;
  // A reused cell still holds its former contents or the marker bytes, so the zeroing is needed on
  // each insertion and not only for new blocks.
  fill(dataof(c), 0, static_cast<size_t>(x->cellsize));
  return dataof(c);
}

void pooldelete(qx_txarray* x, poolcell* c) {
  // A cell never raised goes from 0 to -1 and is released now; one raised twice goes from 2 to 1
  // and stays. The resulting -1 is also the mark of a free cell, so no separate flag is set.
  c->refcount--;
  // Lowered even when the cell stays, to match the raise made in poolinsert or
  // qx_xarray_currentcellincref.
  x->refcount--;
  if (c->refcount >= 0) return;
  if (qx_sys_getdebugmode() != 0) fill(dataof(c), kMarker, static_cast<size_t>(x->cellsize));
  x->count--;
  poolblock* b = c->block;
  if (--b->inuse == 0) {
    qx_list_delete(&x->busyblocks, &b->node);
    qx_list_add(&x->emptyblocks, &b->node);
  }
  // The predecessor must be read before the cell is unlinked and its node reused for the free
  // list. For the only cell it is null, which leaves an empty list with no last cell.
  if (x->usedlast == &c->node) x->usedlast = c->node.last;
  qx_list_delete(&x->usedcells, &c->node);
  qx_list_add(&x->freecells, &c->node);
}

// Reserve array: n zeroed cells at index, keeping spare room after the used cells.
void* reserveinsert(qx_txarray* x, int32_t index, int32_t n, const char* file, int32_t line) {
  if (n < 1 || index < 0 || index > x->used) return nullptr;
  // Enough spare room: the tail moves up by n and the spare room shrinks by n, without touching
  // the allocation. Regions can overlap, hence memmove.
  if (x->count - x->used >= n) {
    std::memmove(at(x, index + n), at(x, index), bytes(x, x->used - index));
    x->used += n;
  } else if (index == x->used) {
    // u is the number of cells in use afterwards. With 100 used, no spare and n = 1, u is 101 and
    // (101 + 1) / 2 + 1 + 32 = 84 cells are added: one for the caller and 83 spare.
    int32_t u = x->used + n;
    if (!qx_array_insertblock(&x->count, &x->cells, x->cellsize, x->count, (u + n) / 2 + n + 32, file, line))
      return nullptr;
    x->used = u;
    // Covers the older spare cells beyond u as well as the new ones.
    fill(at(x, u), kMarker, bytes(x, x->count - u));
  } else {
    // In the middle, qx_array opens the gap at index itself, and a second insertion then adds
    // spare room at the end. Going from 100 to 101 used cells adds 101 / 2 + 32 = 82 spare ones.
    if (!qx_array_insertblock(&x->count, &x->cells, x->cellsize, index, n, file, line)) return nullptr;
    x->used += n;
    int32_t spare = x->used / 2 + 32, from = x->count;
    if (!qx_array_insertblock(&x->count, &x->cells, x->cellsize, from, spare, file, line)) return nullptr;
    fill(at(x, from), kMarker, bytes(x, spare));
  }
  // The cells at index may hold marker bytes or the old contents of cells that were moved up, so
  // they are cleared in every branch.
  fill(at(x, index), 0, bytes(x, n));
  return at(x, index);
}

void reservedelete(qx_txarray* x, int32_t index, int32_t n) {
  // Written as used - n rather than index + n, so that large arguments cannot overflow the sum.
  if (x->used == 0 || index < 0 || n < 1 || index > x->used - n) return;
  // With 10 cells in use, deleting 3 at index 2 moves cells 5 to 9 down to 2 to 6, marks cells 7
  // to 9 and leaves 7 in use. The capacity stays the same.
  std::memmove(at(x, index), at(x, index + n), bytes(x, x->used - index - n));
  fill(at(x, x->used - n), kMarker, bytes(x, n));
  x->used -= n;
}

void copycell(qx_txarray* x, void* to, const void* from) { std::memcpy(to, from, static_cast<size_t>(x->cellsize)); }

}  // namespace

qx_txarray* qx_xarray_newarray(int32_t cellsize, const char* file, int32_t line) {
  return create(QX_XARRAY_ARRAY, cellsize, 0, file, line);
}

qx_txarray* qx_xarray_newreservearray(int32_t cellsize, const char* file, int32_t line) {
  return create(QX_XARRAY_RESERVE, cellsize, 0, file, line);
}

qx_txarray* qx_xarray_newfreelist(int32_t cellsize, const char* file, int32_t line) {
  // The upper limit leaves room for adding 3 in the rounding below without overflow.
  if (cellsize < 1 || cellsize > 0x7FFFFFF0) return nullptr;
  // Keeps the distance between headers a multiple of 4, which the alignment test in
  // qx_xarray_ispoolcell relies on. A size of 5 becomes 8.
  cellsize = (cellsize + 3) & ~3;
  // Uses the rounded size: 8-byte cells give 8192 per block. At 2048 bytes the division gives 32,
  // the same as the fixed number used above that size.
  return create(QX_XARRAY_POOL, cellsize, cellsize <= 2048 ? 65536 / cellsize : 32, file, line);
}

qx_txarray* qx_xarray_newdynamicfreelist(int32_t cellsize, const char* file, int32_t line) {
  if (cellsize < 1 || cellsize > 0x7FFFFFF0) return nullptr;
  return create(QX_XARRAY_POOL, (cellsize + 3) & ~3, 16, file, line);
}

void* qx_xarray_getparentclass(const qx_txarray* x) { return x ? x->owner : nullptr; }

qx_tdestroycallback qx_xarray_setparentclass(qx_txarray* x, void* owner, qx_tdestroycallback destroy) {
  if (!x) return nullptr;
  // The owner is only passed to the callback when the record is freed, so a null callback means
  // that nothing is told.
  x->owner = owner;
  x->destroy = destroy;
  return destroy;
}

int32_t qx_xarray_getnbcell(const qx_txarray* x) { return x ? inuse(x) : 0; }

void* qx_xarray_getptrcell(const qx_txarray* x) {
  if (!x) return nullptr;
  if (!pooled(x)) return x->cells;
  return x->usedcells ? dataof(cellof(x->usedcells)) : nullptr;
}

int32_t qx_xarray_getsize(const qx_txarray* x) { return x ? x->cellsize : 0; }

int32_t qx_xarray_gettype(const qx_txarray* x) { return x ? static_cast<int32_t>(x->kind) : 0; }

int32_t qx_xarray_incref(qx_txarray* x) { return x ? ++x->refcount : 0; }

int32_t qx_xarray_getref(const qx_txarray* x) { return x ? x->refcount : 0; }

void* qx_xarray_getcell(const qx_txarray* x, int32_t index, int32_t offset) {
  if (!x) return nullptr;
  if (!pooled(x)) return qx_array_getcell(inuse(x), x->cells, x->cellsize, index, offset);
  poolcell* c = poolat(x, index);
  return c ? dataof(c) + offset : nullptr;
}

void* qx_xarray_getcellfirst(const qx_txarray* x, int32_t offset) { return qx_xarray_getcell(x, 0, offset); }

void* qx_xarray_getcellend(const qx_txarray* x, int32_t offset) {
  if (!x) return nullptr;
  // An empty container asks for index -1, which is outside the cells and gives null.
  if (!pooled(x)) return qx_xarray_getcell(x, inuse(x) - 1, offset);
  poolcell* c = poollast(x);
  return c ? dataof(c) + offset : nullptr;
}

void* qx_xarray_getnextcell(const qx_txarray* x, const void* cell) {
  if (!x || !cell) return nullptr;
  if (pooled(x)) {
    // The cell's header is read directly, so the address must be the data of a cell in use in this
    // pool; the array kinds below look the address up instead.
    qx_tlistnode* n = headof(cell)->node.next;
    return n ? dataof(cellof(n)) : nullptr;
  }
  int32_t i = arrayindex(x, cell);
  // At the last cell, i + 1 equals the number of cells in use, so the walk ends with null.
  return i < 0 ? nullptr : qx_xarray_getcell(x, i + 1, 0);
}

void* qx_xarray_getlastcell(const qx_txarray* x, const void* cell) {
  if (!x || !cell) return nullptr;
  if (pooled(x)) {
    qx_tlistnode* n = headof(cell)->node.last;
    return n ? dataof(cellof(n)) : nullptr;
  }
  int32_t i = arrayindex(x, cell);
  return i < 0 ? nullptr : qx_xarray_getcell(x, i - 1, 0);
}

int32_t qx_xarray_getcellindex(const qx_txarray* x, const void* cell) {
  if (!x || !cell) return 0;
  if (!pooled(x)) return qx_array_getcellindex(inuse(x), x->cells, x->cellsize, cell);
  int32_t i = 0;
  // Compares exact data addresses and walks from the front. Since 0 is also the answer when
  // nothing matches, it cannot tell the first cell from a foreign address.
  for (qx_tlistnode* n = x->usedcells; n; n = n->next, ++i)
    if (dataof(cellof(n)) == cell) return i;
  return 0;
}

void* qx_xarray_insertcell(qx_txarray* x, int32_t index, const char* file, int32_t line) {
  if (!x) return nullptr;
  if (!pooled(x)) return qx_xarray_insertblock(x, index, 1, file, line);
  // An empty pool takes the cell whatever index is given; the range test comes only after this.
  if (x->count == 0) return poolinsert(x, nullptr, nullptr, file, line);
  if (index < 0 || index > x->count) return nullptr;
  // Appending goes through the stored last cell, which spares the walk that poolat would make.
  if (index == x->count) return poolinsert(x, poollast(x), nullptr, file, line);
  return poolinsert(x, nullptr, poolat(x, index), file, line);
}

void* qx_xarray_insertcellfirst(qx_txarray* x, const char* file, int32_t line) {
  return qx_xarray_insertcell(x, 0, file, line);
}

void* qx_xarray_insertcellend(qx_txarray* x, const char* file, int32_t line) {
  return x ? qx_xarray_insertcell(x, inuse(x), file, line) : nullptr;
}

void* qx_xarray_insertblock(qx_txarray* x, int32_t index, int32_t n, const char* file, int32_t line) {
  if (!x) return nullptr;
  switch (x->kind) {
    case QX_XARRAY_ARRAY:
      return qx_array_insertblock(&x->count, &x->cells, x->cellsize, index, n, file, line);
    case QX_XARRAY_RESERVE:
      return reserveinsert(x, index, n, file, line);
    default:
      break;
  }
  // Only pools get here; the two array kinds have returned above.
  if (n < 1 || index < 0 || index > x->count) return nullptr;
  void* first = nullptr;
  if (index == x->count) {
    poolcell* last = poollast(x);
    for (int32_t i = 0; i < n; ++i) {
      void* c = poolinsert(x, last, nullptr, file, line);
      // When memory runs out midway, the cells made so far stay in the container and first names
      // the earliest of them, or is null if there are none.
      if (!c) return first;
      if (!first) first = c;
      // Each new cell becomes the one to link after, which keeps the new cells in order.
      last = headof(c);
    }
  } else {
    // The same cell stays the reference point throughout. Inserting two cells before C gives new1,
    // new2, C, so the first one made ends up at index.
    poolcell* before = poolat(x, index);
    for (int32_t i = 0; i < n; ++i) {
      void* c = poolinsert(x, nullptr, before, file, line);
      if (!c) return first;
      if (!first) first = c;
    }
  }
  return first;
}

void* qx_xarray_insertnextcurrentcell(qx_txarray* x, void* cell, const char* file, int32_t line) {
  if (!x) return nullptr;
  if (!cell) return inuse(x) == 0 ? qx_xarray_insertcell(x, 0, file, line) : nullptr;
  if (pooled(x)) return poolinsert(x, headof(cell), nullptr, file, line);
  // The index is found before the insertion because the array may be reallocated; afterwards the
  // caller's old cell address must not be used, only the one returned.
  int32_t i = arrayindex(x, cell);
  return i < 0 ? nullptr : qx_xarray_insertblock(x, i + 1, 1, file, line);
}

void* qx_xarray_insertlastcurrentcell(qx_txarray* x, void* cell, const char* file, int32_t line) {
  if (!x) return nullptr;
  if (!cell) return inuse(x) == 0 ? qx_xarray_insertcell(x, 0, file, line) : nullptr;
  if (pooled(x)) return poolinsert(x, nullptr, headof(cell), file, line);
  int32_t i = arrayindex(x, cell);
  return i < 0 ? nullptr : qx_xarray_insertblock(x, i, 1, file, line);
}

void* qx_xarray_insertxarray(qx_txarray* x, int32_t index, qx_txarray* source, const char* file, int32_t line) {
  if (!x || !source || index < 0 || index > inuse(x)) return nullptr;
  int32_t n = inuse(source);
  if (n == 0) return nullptr;
  if (source == x) {
    // Inserting a container into itself: copy from a snapshot, since the
    // insertion moves or reallocates the very cells being read.
    qx_txarray* snapshot = qx_xarray_copy(source, file, line);
    void* r = qx_xarray_insertxarray(x, index, snapshot, file, line);
    qx_xarray_free(snapshot, file, line);
    return r;
  }
  // Array kinds with equal cell sizes can be copied as one contiguous block.
  if (!pooled(x) && !pooled(source) && source->cellsize == x->cellsize) {
    void* r = qx_array_insertarray(&x->count, &x->cells, x->cellsize, index, n, source->cells, file, line);
    // The insertion raised count, the capacity, by n; raising used by the same amount leaves the
    // spare room as it was.
    if (r && x->kind == QX_XARRAY_RESERVE) x->used += n;
    return r;
  }
  // Cell by cell; cells of different sizes copy the smaller size (the rest stays zero).
  void* to = qx_xarray_insertblock(x, index, n, file, line);
  const void* from = qx_xarray_getcellfirst(source, 0);
  // With 12-byte source cells and 8-byte target cells, 8 bytes are copied per cell; the other way
  // round, the last 4 bytes of each target cell keep the zeros from the insertion.
  size_t size = static_cast<size_t>(x->cellsize < source->cellsize ? x->cellsize : source->cellsize);
  for (int32_t i = 0; i < n && to && from; ++i) {
    std::memcpy(to, from, size);
    to = qx_xarray_getnextcell(x, to);
    from = qx_xarray_getnextcell(source, from);
  }
  // The loop has moved `to` past the first copy, so its address is looked up again by index.
  return pooled(x) || pooled(source) ? nullptr : qx_xarray_getcell(x, index, 0);
}

void qx_xarray_reserve(qx_txarray* x, int32_t n, const char* file, int32_t line) {
  if (!x || x->kind != QX_XARRAY_RESERVE || n <= x->count - x->used) return;
  // Only the shortfall is added: with capacity 40, 30 used and n = 25, there are 10 spare cells,
  // so 15 are added and capacity becomes 55. The 64-bit sum lets the limit test below work without
  // overflow.
  const int64_t more = int64_t{n} - (x->count - x->used);
  if (int64_t{x->count} + more > INT32_MAX) return;
  const int32_t from = x->count;
  if (!qx_array_insertblock(&x->count, &x->cells, x->cellsize, from, static_cast<int32_t>(more), file, line)) return;
  fill(at(x, from), kMarker, bytes(x, static_cast<int32_t>(more)));
}

void qx_xarray_deletecell(qx_txarray* x, int32_t index, const char* file, int32_t line) {
  qx_xarray_deleteblock(x, index, 1, file, line);
}

void qx_xarray_deletecellfirst(qx_txarray* x, const char* file, int32_t line) {
  qx_xarray_deleteblock(x, 0, 1, file, line);
}

void qx_xarray_deletecellend(qx_txarray* x, const char* file, int32_t line) {
  if (x) qx_xarray_deleteblock(x, inuse(x) - 1, 1, file, line);
}

int32_t qx_xarray_ispoolcell(const qx_txarray* x, const void* cell) {
  if (!x || !cell || !pooled(x)) return 0;
  // Pool blocks come from the heap, which lies in the script arena: a header
  // outside it is no cell, and inside it reading cannot fault.
  const uintptr_t h = reinterpret_cast<uintptr_t>(cell) - kCellHeader;
  auto readable = [](uintptr_t a, uint32_t size) {
    return a <= 0xFFFFFFFFu && qx_is32range(static_cast<qx_addr32>(a), size);
  };
  // The whole header and cell must be readable before the header is looked at; the later tests
  // likewise check the block's address before following it.
  if (h % 4 != 0 || !readable(h, static_cast<uint32_t>(stride(x)))) return 0;
  const poolcell* c = headof(cell);
  // The header must point to itself and must not carry the -1 of a free cell.
  if (c->node.pointer != c || c->refcount < 0) return 0;
  const poolblock* b = c->block;
  const uintptr_t ba = reinterpret_cast<uintptr_t>(b);
  if (ba % 4 != 0 || !readable(ba, sizeof(poolblock)) || b->node.pointer != b || b->owner != x)
    return 0;
  const uintptr_t first = reinterpret_cast<uintptr_t>(b->memory);
  const uintptr_t span = static_cast<uintptr_t>(x->cellsperblock) * static_cast<uintptr_t>(stride(x));
  // The last test places the header inside this block's memory and exactly on a cell boundary, so
  // an address in the middle of a cell is refused.
  return h >= first && h - first < span && (h - first) % static_cast<uintptr_t>(stride(x)) == 0 ? 1 : 0;
}

void* qx_xarray_getpoolcellat(const qx_txarray* x, const void* memory, const void* address) {
  if (!x || !memory || !pooled(x) || address < memory) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(memory), at = reinterpret_cast<uintptr_t>(address);
  const uintptr_t s = static_cast<uintptr_t>(stride(x));
  // Rounds down to the start of the cell's header. With a stride of 100 bytes, an address 250
  // bytes into the block gives a header at 200.
  const uintptr_t h = first + (at - first) / s * s;
  // The address lies in the header itself, not in the cell's data.
  if (at < h + kCellHeader) return nullptr;
  void* cell = reinterpret_cast<void*>(h + kCellHeader);
  return qx_xarray_ispoolcell(x, cell) ? cell : nullptr;
}

int32_t qx_xarray_getpoolextent(const void* memory, uint32_t size, const void* address, uint32_t* extent) {
  if (extent) *extent = 0;
  auto readable = [](uintptr_t a, uint32_t n) {
    return a % 4 == 0 && a <= 0xFFFFFFFFu && qx_is32range(static_cast<qx_addr32>(a), n);
  };
  const auto first = reinterpret_cast<uintptr_t>(memory);
  if (size < static_cast<uint32_t>(kCellHeader) || !readable(first, kCellHeader)) return 0;
  // A pool's block starts with its first cell's header, which names the
  // block record, which names this memory and its container.
  const poolblock* b = headof(static_cast<const uint8_t*>(memory) + kCellHeader)->block;
  const auto ba = reinterpret_cast<uintptr_t>(b);
  // The block record must name both itself and this memory; other heap data of the same size would
  // have to match on both counts to pass.
  if (!readable(ba, sizeof(poolblock)) || b->node.pointer != b || b->memory != memory) return 0;
  const qx_txarray* x = b->owner;
  if (!readable(reinterpret_cast<uintptr_t>(x), sizeof(qx_txarray)) || !pooled(x) || x->cellsize < 1) return 0;
  const uint8_t* cell = static_cast<const uint8_t*>(qx_xarray_getpoolcellat(x, memory, address));
  if (cell && extent) {
    // For cell data running from 1000 to 1064 and an address of 1010, the extent is 54. It is cut
    // off at the end of the given memory if that comes first.
    const auto at = reinterpret_cast<uintptr_t>(address), end = first + size;
    const uintptr_t cellend = reinterpret_cast<uintptr_t>(cell) + static_cast<uint32_t>(x->cellsize);
    *extent = static_cast<uint32_t>((cellend < end ? cellend : end) - at);
  }
  // Still 1 when the address is in no cell in use: the memory is a pool's, and the extent stays 0.
  return 1;
}

void qx_xarray_deletecurrentcell(qx_txarray* x, void* cell, const char* file, int32_t line) {
  if (!x || !cell) return;
  if (pooled(x)) {
    // Only a cell in use: anything else (a freed cell, an address inside a
    // cell) would relink lists through whatever lies there.
    if (qx_xarray_ispoolcell(x, cell)) pooldelete(x, headof(cell));
    return;
  }
  int32_t i = arrayindex(x, cell);
  if (i >= 0) qx_xarray_deleteblock(x, i, 1, file, line);
}

void qx_xarray_deleteblock(qx_txarray* x, int32_t index, int32_t n, const char* file, int32_t line) {
  if (!x) return;
  switch (x->kind) {
    case QX_XARRAY_ARRAY:
      qx_array_deleteblock(&x->count, &x->cells, x->cellsize, index, n, file, line);
      return;
    case QX_XARRAY_RESERVE:
      reservedelete(x, index, n);
      return;
    default:
      break;
  }
  poolcell* c = poolat(x, index);
  for (int32_t i = 0; i < n && c; ++i) {
    // The successor is read first, because releasing the cell relinks its node into the free list
    // and the walk would go on there. A raised cell merely loses one reference and still counts as
    // one of the n.
    poolcell* next = cellof(c->node.next);
    pooldelete(x, c);
    c = next;
  }
}

void qx_xarray_deleteall(qx_txarray* x, const char* file, int32_t line) {
  if (!x) return;
  switch (x->kind) {
    case QX_XARRAY_ARRAY:
      qx_array_free(&x->count, &x->cells, file, line);
      return;
    case QX_XARRAY_RESERVE:
      // The capacity is kept for reuse; only a purge gives it back.
      fill(x->cells, kMarker, bytes(x, x->used));
      x->used = 0;
      return;
    default:
      break;
  }
  // Takes one reference from each cell, so raised cells remain in use afterwards and keep their
  // blocks on the busy list.
  for (poolcell* c = cellof(x->usedcells); c;) {
    poolcell* next = cellof(c->node.next);
    pooldelete(x, c);
    c = next;
  }
}

void qx_xarray_purge(qx_txarray* x, const char* file, int32_t line) {
  if (!x) return;
  if (x->kind == QX_XARRAY_RESERVE) {
    // Drops everything past the cells in use, so the next append has to grow the array again.
    if (x->count > x->used) qx_array_deleteblock(&x->count, &x->cells, x->cellsize, x->used, x->count - x->used, file, line);
    return;
  }
  if (!pooled(x)) return;
  // The head block leaves the list in each round, which ends the loop.
  while (x->emptyblocks) {
    auto* b = static_cast<poolblock*>(x->emptyblocks->pointer);
    for (int32_t i = 0; i < x->cellsperblock; ++i) {
      auto* c = reinterpret_cast<poolcell*>(b->memory + static_cast<size_t>(i) * stride(x));
      // All cells of an empty block are on the free list and must be unlinked before the memory
      // goes; otherwise poolinsert could hand out a cell in freed memory.
      qx_list_delete(&x->freecells, &c->node);
    }
    qx_list_delete(&x->emptyblocks, &b->node);
    qx_lowmem_dealloc(b->memory, file, line);
    qx_lowmem_dealloc(b, file, line);
  }
}

qx_txarray* qx_xarray_copy(const qx_txarray* x, const char* file, int32_t line) {
  if (!x) return nullptr;
  qx_txarray* y;
  switch (x->kind) {
    case QX_XARRAY_ARRAY:
      y = qx_xarray_newarray(x->cellsize, kSource, __LINE__);
      if (y) qx_array_copy(&y->count, &y->cells, x->cellsize, x->count, x->cells, file, line);
      return y;
    case QX_XARRAY_RESERVE:
      y = qx_xarray_newreservearray(x->cellsize, kSource, __LINE__);
      if (y) {
        // Copies the whole capacity, so the new container has the same spare room with its marker
        // bytes.
        qx_array_copy(&y->count, &y->cells, x->cellsize, x->count, x->cells, file, line);
        y->used = y->cells ? x->used : 0;
      }
      return y;
    default:
      break;
  }
  // The new pool takes the block size of qx_xarray_newfreelist even when the source came from
  // qx_xarray_newdynamicfreelist: 16-byte cells then go from 16 to 4096 per block. Cell reference
  // counts are not carried over; each copy starts at 0.
  y = qx_xarray_newfreelist(x->cellsize, file, line);
  poolcell* last = nullptr;
  for (qx_tlistnode* n = x->usedcells; y && n; n = n->next) {
    void* c = poolinsert(y, last, nullptr, file, line);
    if (!c) break;
    copycell(y, c, dataof(cellof(n)));
    last = headof(c);
  }
  return y;
}

void qx_xarray_sort(qx_txarray* x, qx_tarraycompare compare, void* scratch, void* user) {
  if (!x || !compare || !scratch) return;
  if (!pooled(x)) {
    qx_array_sort(inuse(x), x->cells, x->cellsize, compare, scratch, user);
    return;
  }
  // Insertion sort moving contents only: cell addresses stay where they are.
  qx_tlistnode* curnode = x->usedcells ? x->usedcells->next : nullptr;
  while (curnode) {
    qx_tlistnode* nextnode = curnode->next;
    void* cur = dataof(cellof(curnode));
    qx_tlistnode* prev = curnode->last;
    // Equal cells give 0 and are left in place, which is what keeps the sort stable.
    if (compare(dataof(cellof(prev)), cur, user)) {
      // Target: one after the last cell (scanning down) that may precede cur.
      qx_tlistnode* target = prev;
      while (target->last && compare(dataof(cellof(target->last)), cur, user)) target = target->last;
      // For 1 3 5 2, the 2 is saved in scratch, 5 and 3 each move one cell up, and 2 goes where 3
      // was. Headers do not move, so a reference count stays with the address and not with the
      // contents.
      copycell(x, scratch, cur);
      for (qx_tlistnode* n = curnode; n != target; n = n->last) copycell(x, dataof(cellof(n)), dataof(cellof(n->last)));
      copycell(x, dataof(cellof(target)), scratch);
    }
    curnode = nextnode;
  }
}

void qx_xarray_bubblesort(qx_txarray* x, qx_tarraycompare compare, void* scratch, void* user) {
  if (!x || !compare || !scratch) return;
  if (!pooled(x)) {
    qx_array_bubblesort(inuse(x), x->cells, x->cellsize, compare, scratch, user);
    return;
  }
  for (qx_tlistnode* i = x->usedcells; i; i = i->next)
    for (qx_tlistnode* k = i->next; k; k = k->next) {
      void *a = dataof(cellof(i)), *b = dataof(cellof(k));
      // After the inner loop, cell i holds what belongs there. With 2a 2b 1, the first pass swaps
      // 2a and 1 and gives 1 2b 2a, so equal cells can change places.
      if (compare(a, b, user)) {
        copycell(x, scratch, a);
        copycell(x, a, b);
        copycell(x, b, scratch);
      }
    }
}

int32_t qx_xarray_currentcellincref(qx_txarray* x, void* cell) {
  if (!x || !cell || !pooled(x)) return 0;
  // The cell must be one in use in this pool: its header is written without a check. Both counts
  // rise together because pooldelete lowers both.
  poolcell* c = headof(cell);
  x->refcount++;
  return ++c->refcount;
}

int32_t qx_xarray_currentcellgetref(const qx_txarray* x, const void* cell) {
  if (!x || !cell || !pooled(x)) return 0;
  return headof(cell)->refcount;
}

void qx_xarray_free(qx_txarray* x, const char* file, int32_t line) {
  if (!x) return;
  // Contents go on each call, even when other references keep the record. The order matters, since
  // the purge can release a block only after its cells are deleted.
  qx_xarray_deleteall(x, file, line);
  qx_xarray_purge(x, file, line);
  // Without raised cells or extra references the count is 0 here and drops to -1. After one
  // qx_xarray_incref the first call stops at 0 and the second one frees the record.
  if (--x->refcount >= 0) return;
  if (x->owner && x->destroy) x->destroy(x->owner);
  // Taken out of the live set before the memory goes, so that qx_xarray_find cannot return a freed
  // record.
  live().remove(x);
  qx_lowmem_dealloc(x, file, line);
}

qx_txarray* qx_xarray_find(const void* address) {
  return live().has(address) ? static_cast<qx_txarray*>(const_cast<void*>(address)) : nullptr;
}

// The offset goes to the accessor separately, so an index outside the cells reaches it as a plain
// null address and not as null plus an offset.
#define QX_XARRAY_DEFINE_GET(name, type, accessor)                                \
  type qx_xarray_getcell##name(const qx_txarray* x, int32_t index, int32_t offset) { \
    return accessor(qx_xarray_getcell(x, index, 0), offset);                      \
  }
// Here the cell is tested first, so an index outside the cells writes nothing.
#define QX_XARRAY_DEFINE_SET(name, type, accessor)                                          \
  void qx_xarray_setcell##name(qx_txarray* x, int32_t index, int32_t offset, type value) { \
    if (void* cell = qx_xarray_getcell(x, index, 0)) accessor(cell, offset, value);         \
  }
QX_XARRAY_GETTERS(QX_XARRAY_DEFINE_GET)
QX_XARRAY_SETTERS(QX_XARRAY_DEFINE_SET)
#undef QX_XARRAY_DEFINE_GET
#undef QX_XARRAY_DEFINE_SET

namespace {

// The bytes a script's typed access reaches: the cell's address plus the
// offset, or null when the index names no cell (nothing is then moved).
const uint8_t* reached(const qx_txarray* x, int32_t index, int32_t offset) {
  const auto* cell = static_cast<const uint8_t*>(qx_xarray_getcell(x, index, 0));
  return cell ? cell + offset : nullptr;
}

}  // namespace

// The check covers the full width of the type at the cell's address plus the offset, which may lie
// outside the cell. When no cell is reached, the check is skipped and the plain getter deals with
// the index.
#define QX_XARRAY_SCRIPTGETTER(name, type, accessor)                                                          \
  type qx_xarray_scriptgetcell##name(const qx_txarray* x, int32_t index, int32_t offset) {                   \
    const uint8_t* at = reached(x, index, offset);                                                           \
    if (at && !qx_lowmem_scriptreadable("qx_xarray_getcell" #name, at, qx_array_width##name, kSource, __LINE__)) \
      return static_cast<type>(0);                                                                                         \
    return qx_xarray_getcell##name(x, index, offset);                                                         \
  }
#define QX_XARRAY_SCRIPTSETTER(name, type, accessor)                                                          \
  void qx_xarray_scriptsetcell##name(qx_txarray* x, int32_t index, int32_t offset, type value) {              \
    const uint8_t* at = reached(x, index, offset);                                                           \
    if (at && !qx_lowmem_scriptwritable("qx_xarray_setcell" #name, const_cast<uint8_t*>(at), qx_array_width##name, \
                                        kSource, __LINE__))                                                  \
      return;                                                                                                \
    qx_xarray_setcell##name(x, index, offset, value);                                                         \
  }
QX_XARRAY_GETTERS(QX_XARRAY_SCRIPTGETTER)
QX_XARRAY_SETTERS(QX_XARRAY_SCRIPTSETTER)
#undef QX_XARRAY_SCRIPTGETTER
#undef QX_XARRAY_SCRIPTSETTER

// ---- Script operations ----

bool qx_xarray_iscell(const void* container, const void* cell) {
  const auto* x = static_cast<const qx_txarray*>(container);
  if (!x || !cell) return false;
  // The two kinds differ in strictness: a pool accepts only the exact start of a cell's data,
  // while an array also accepts an address inside a cell in use.
  return pooled(x) ? qx_xarray_ispoolcell(x, cell) != 0 : arrayindex(x, cell) >= 0;
}

uint32_t qx_xarray_touchcellsize(const qx_tkesvalues& v) {
  // The first argument of both sort operations is the container, so its cell size is the number of
  // bytes their scratch buffer must hold.
  const auto* x = static_cast<const qx_txarray*>(v.address[0]);
  return x && x->cellsize > 0 ? static_cast<uint32_t>(x->cellsize) : 0;
}

int32_t qx_xarray_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_XARRAY_GFUNCS);
  return 0;
}
