/*
 * Serves cells by moving one counter, nbfree, over a stack of pointers into a single block: an
 * allocation lowers it, a release raises it, and neither touches the heap. Creation takes the
 * record, the cells and the stack from qx_mem, and freeing gives back all three. The native
 * functions leave it to the caller to return the right cells. The script forms check first and
 * then call the native ones, and only pools made through them enter the scriptpools set that
 * qx_memarray_find searches.
 */
#include "qx_memarray.h"
#include "qx_liveset.h"

#include <cstring>

#include "qx_kesbind.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_owner.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_memarray);

// The pools scripts made and have not freed.
QX_LIVESET(scriptpools, "qx_memarray")

// Stack entry i names cell i: the pops then go from the last cell down.
void fillstack(qx_tmemarray* pool) {
  // The offset is multiplied at pointer width because a pool may exceed the int32_t range:
  // 3,000,000 cells of 1,000 bytes end near offset 3,000,000,000.
  for (int32_t i = 0; i < pool->total; ++i) pool->stack[i] = pool->cells + static_cast<intptr_t>(i) * pool->cellsize;
  pool->nbfree = pool->total;
}

}  // namespace

qx_tmemarray* qx_memarray_new(int32_t cellsize, int32_t count) {
  if (cellsize < 1 || count < 0) return nullptr;
  // Computed in 64 bits so that the limit test sees the true size: 65,536 cells of 65,536 bytes
  // would wrap to 0 in 32 bits.
  uint64_t cellbytes = static_cast<uint64_t>(cellsize) * static_cast<uint64_t>(count);
  uint64_t stackbytes = static_cast<uint64_t>(count) * sizeof(void*);
  if (cellbytes > UINT32_MAX || stackbytes > UINT32_MAX) return nullptr;
  // The record must start zeroed: qx_memarray_free skips null stack and cells, which lets it clean
  // up a half-built pool or one with a count of 0.
  auto* pool = static_cast<qx_tmemarray*>(qx_mem_clearalloc(sizeof(qx_tmemarray), kSource, __LINE__));
  if (!pool) return nullptr;
  pool->cellsize = cellsize;
  pool->total = count;
  if (count > 0) {
    pool->cells = static_cast<uint8_t*>(qx_mem_clearalloc(static_cast<uint32_t>(cellbytes), kSource, __LINE__));
    pool->stack = static_cast<void**>(qx_mem_alloc(static_cast<uint32_t>(stackbytes), kSource, __LINE__));
    // The cells and their stack are the pool's, which frees them with itself:
    // a cell handed out is no block a script frees.
    const qx_towner held{QX_OWNER_HELD, "qx_memarray", pool};
    if (!pool->cells || !pool->stack || !qx_owner_markblock(pool->cells, held) ||
        !qx_owner_markblock(pool->stack, held)) {
      qx_memarray_free(pool);
      return nullptr;
    }
  }
  fillstack(pool);
  return pool;
}

void qx_memarray_reinit(qx_tmemarray* pool) {
  // Cells still handed out become free as well, so pointers kept from before will be given out
  // again; cell contents are not cleared.
  if (pool) fillstack(pool);
}

void qx_memarray_free(qx_tmemarray* pool) {
  if (!pool) return;
  // Taken out of the set before the memory goes, so qx_memarray_find cannot match a later block at
  // the same address.
  scriptpools().remove(pool);
  if (pool->stack) qx_mem_dealloc(pool->stack, kSource, __LINE__);
  if (pool->cells) qx_mem_dealloc(pool->cells, kSource, __LINE__);
  qx_mem_dealloc(pool, kSource, __LINE__);
}

void* qx_memarray_alloc(qx_tmemarray* pool) {
  if (!pool || pool->nbfree <= 0) return nullptr;
  // With nbfree at 3 this returns stack[2] and leaves nbfree at 2; the old pointer stays in the
  // slot until a release overwrites it.
  return pool->stack[--pool->nbfree];
}

void* qx_memarray_clearalloc(qx_tmemarray* pool) {
  void* cell = qx_memarray_alloc(pool);
  if (cell) std::memset(cell, 0, static_cast<size_t>(pool->cellsize));
  return cell;
}

void qx_memarray_dealloc(qx_tmemarray* pool, void* cell) {
  if (!pool) return;
  if (pool->nbfree >= pool->total) {
    qx_lowmem_error("Error found in qx_memarray_dealloc().", nullptr);
    return;
  }
  // The cell is not checked for belonging to the pool.
  pool->stack[pool->nbfree++] = cell;
}

int32_t qx_memarray_getnbtotalcell(const qx_tmemarray* pool) { return pool ? pool->total : 0; }

int32_t qx_memarray_getnbusedcell(const qx_tmemarray* pool) { return pool ? pool->total - pool->nbfree : 0; }

int32_t qx_memarray_getnbfreecell(const qx_tmemarray* pool) { return pool ? pool->nbfree : 0; }

void* qx_memarray_getparentclass(const qx_tmemarray* pool) { return pool ? pool->owner : nullptr; }

void qx_memarray_setparentclass(qx_tmemarray* pool, void* owner, qx_tdestroycallback destroy) {
  if (!pool) return;
  pool->owner = owner;
  pool->destroy = destroy;
}

int32_t qx_memarray_iscell(const qx_tmemarray* pool, const void* p) {
  if (!pool || !pool->cells || !p) return 0;
  const auto at = reinterpret_cast<uintptr_t>(p), first = reinterpret_cast<uintptr_t>(pool->cells);
  const uint64_t bytes = static_cast<uint64_t>(pool->cellsize) * static_cast<uint64_t>(pool->total);
  // The lower bound is tested first because the unsigned subtraction would wrap below it. With 10
  // cells of 24 bytes, offset 48 is a cell, 50 is inside one and 240 is past the end.
  return at >= first && at - first < bytes && (at - first) % static_cast<uint32_t>(pool->cellsize) == 0 ? 1 : 0;
}

qx_tmemarray* qx_memarray_find(const void* address) {
  const auto* pool = static_cast<const qx_tmemarray*>(address);
  return address && scriptpools().has(pool) ? const_cast<qx_tmemarray*>(pool) : nullptr;
}

// ---- Script operations ----

int32_t qx_memarray_scriptnew(qx_tmemarray** result, int32_t cellsize, int32_t count) {
  *result = qx_memarray_new(cellsize, count);
  // A pool missing from the set could never be found again by a script, not even to free it, so it
  // is released at once and the result is null.
  if (*result && !scriptpools().add(*result)) {
    qx_memarray_free(*result);
    *result = nullptr;
  }
  return 0;
}

int32_t qx_memarray_scriptdealloc(qx_tmemarray* pool, void* cell) {
  if (pool->nbfree >= pool->total) {
    qx_lowmem_scriptrefuse("Error found in qx_memarray_dealloc().", kSource, __LINE__);
    return -1;
  }
  if (!qx_memarray_iscell(pool, cell)) {
    qx_lowmem_scriptrefuseat("qx_memarray_dealloc", "not a cell of the pool", cell, kSource, __LINE__);
    return -1;
  }
  // Only the first nbfree entries count, since slots above still hold pointers to cells handed
  // out. The scan makes a script's release slower the more cells are free.
  for (int32_t i = 0; i < pool->nbfree; ++i) {
    if (pool->stack[i] == cell) {
      qx_lowmem_scriptrefuseat("qx_memarray_dealloc", "the cell is free already", cell, kSource, __LINE__);
      return -1;
    }
  }
  qx_memarray_dealloc(pool, cell);
  return 0;
}

int32_t qx_memarray_scriptalloc(qx_tmemarray* pool, void** result) {
  *result = qx_memarray_alloc(pool);
  // An empty pool also answers 0; the null in result is what tells the script.
  return 0;
}

int32_t qx_memarray_scriptclearalloc(qx_tmemarray* pool, void** result) {
  *result = qx_memarray_clearalloc(pool);
  return 0;
}

int32_t qx_memarray_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_MEMARRAY_GFUNCS);
  return 0;
}
