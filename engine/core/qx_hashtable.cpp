/*
 * Keeps caller pointers in growable buckets picked directly by key, and lets a cell carry a
 * further table, so that tables form trees. The cell operations reach their bucket through one
 * bounds check, which turns a bad table or key into a null bucket. Freeing is recursive: emptying
 * a bucket frees the nested tables of its cells first. A live set shared by all tables records
 * each one from creation to free, and lookup by address relies on it.
 */
#include "qx_hashtable.h"
#include "qx_liveset.h"
#include "qx_lowmem.h"

#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_hashtable);

}  // namespace

// One cell of a bucket.
struct hashcell {
  void* pointer;          // the caller's pointer
  qx_thashtable* nested;  // a table of the same kind, or null
};

namespace {

// Gives both the size of the bucket array and the key limit, so the two can't disagree. Any kind
// other than 0 counts as the large one.
uint32_t nbbucket(int32_t kind) { return kind == 0 ? 256u : 65536u; }

// The tables made and not freed (qx_hashtable_find).
QX_LIVESET(live, "qx_hashtable")

qx_thashtable* newtable(int32_t kind) {
  auto* table = static_cast<qx_thashtable*>(qx_mem_clearalloc(sizeof(qx_thashtable), kSource, __LINE__));
  if (!table) return nullptr;
  table->kind = kind;
  table->buckets =
      static_cast<qx_txarray**>(qx_mem_clearalloc(nbbucket(kind) * sizeof(qx_txarray*), kSource, __LINE__));
  // A table the live set couldn't record would never be found by address, so it is undone like one
  // without buckets. Buckets being present here means that recording was the step that failed, and
  // only then is the shortage noted here.
  if (!table->buckets || !live().add(table)) {
    if (table->buckets) qx_lowmem_noteshortage();
    qx_mem_dealloc(table->buckets, kSource, __LINE__);
    qx_mem_dealloc(table, kSource, __LINE__);
    return nullptr;
  }
  return table;
}

// Key 300 gives null in a table of kind 0 (limit 256) but slot 300 in one of kind 1.
qx_txarray* bucket(const qx_thashtable* table, uint32_t key) {
  if (!table || key >= nbbucket(table->kind)) return nullptr;
  return table->buckets[key];
}

hashcell* cellat(const qx_thashtable* table, uint32_t key, int32_t index) {
  return static_cast<hashcell*>(qx_xarray_getcell(bucket(table, key), index, 0));
}

// Frees every cell's nested table, then the buckets themselves.
void emptybuckets(qx_thashtable* table) {
  // Visits every slot, used or not: 65,536 steps for a large table even when it is empty. Each
  // freed slot is set back to null, so the table can take inserts again.
  for (uint32_t key = 0; key < nbbucket(table->kind); ++key) {
    qx_txarray* b = table->buckets[key];
    if (!b) continue;
    int32_t n = qx_xarray_getnbcell(b);
    for (int32_t i = 0; i < n; ++i) qx_hashtable_free(static_cast<hashcell*>(qx_xarray_getcell(b, i, 0))->nested);
    qx_xarray_free(b, kSource, __LINE__);
    table->buckets[key] = nullptr;
  }
}

}  // namespace

qx_thashtable* qx_hashtable_new8() { return newtable(0); }

qx_thashtable* qx_hashtable_new16() { return newtable(1); }

void qx_hashtable_free(qx_thashtable* table) {
  if (!table) return;
  emptybuckets(table);
  qx_mem_dealloc(table->buckets, kSource, __LINE__);
  // Runs before the record is released, since owner and destroy are read from it. Nested tables
  // have already made their own callbacks by now.
  if (table->owner && table->destroy) table->destroy(table->owner);
  live().remove(table);
  qx_mem_dealloc(table, kSource, __LINE__);
}

qx_thashtable* qx_hashtable_find(const void* address) {
  return live().has(address) ? static_cast<qx_thashtable*>(const_cast<void*>(address)) : nullptr;
}

int32_t qx_hashtable_getnbcell(const qx_thashtable* table, uint32_t key) {
  return qx_xarray_getnbcell(bucket(table, key));
}

void qx_hashtable_insertcell(qx_thashtable* table, uint32_t key, void* pointer) {
  if (!table || key >= nbbucket(table->kind)) return;
  qx_txarray*& b = table->buckets[key];
  if (!b) b = qx_xarray_newarray(sizeof(hashcell), kSource, __LINE__);
  auto* cell = static_cast<hashcell*>(qx_xarray_insertcellend(b, kSource, __LINE__));
  if (cell) cell->pointer = pointer;
}

void qx_hashtable_deletecell(qx_thashtable* table, uint32_t key, int32_t index) {
  hashcell* cell = cellat(table, key, index);
  if (!cell) return;
  // A cell found means table and key are valid, so the slot below is used unchecked. The nested
  // table goes first, while the cell that links to it still exists.
  qx_hashtable_free(cell->nested);
  qx_txarray*& b = table->buckets[key];
  qx_xarray_deletecell(b, index, kSource, __LINE__);
  if (qx_xarray_getnbcell(b) == 0) {
    qx_xarray_free(b, kSource, __LINE__);
    b = nullptr;
  }
}

void qx_hashtable_deleteallcell(qx_thashtable* table) {
  if (table) emptybuckets(table);
}

void* qx_hashtable_getpointer(const qx_thashtable* table, uint32_t key, int32_t index) {
  hashcell* cell = cellat(table, key, index);
  return cell ? cell->pointer : nullptr;
}

void qx_hashtable_setpointer(qx_thashtable* table, uint32_t key, int32_t index, void* pointer) {
  hashcell* cell = cellat(table, key, index);
  if (cell) cell->pointer = pointer;
}

qx_thashtable* qx_hashtable_inserthashtable(qx_thashtable* table, uint32_t key, int32_t index) {
  hashcell* cell = cellat(table, key, index);
  if (!cell) return nullptr;
  // If no table can be made, the link becomes null even where the cell had one before.
  cell->nested = newtable(table->kind);
  return cell->nested;
}

void qx_hashtable_deletehashtable(qx_thashtable* table, uint32_t key, int32_t index) {
  hashcell* cell = cellat(table, key, index);
  if (!cell) return;
  qx_hashtable_free(cell->nested);
  // The cell stays, so a link left here would be freed again with the cell or the table.
  cell->nested = nullptr;
}

qx_thashtable* qx_hashtable_gethashtable(const qx_thashtable* table, uint32_t key, int32_t index) {
  hashcell* cell = cellat(table, key, index);
  return cell ? cell->nested : nullptr;
}

void* qx_hashtable_getparentclass(const qx_thashtable* table) { return table ? table->owner : nullptr; }

// Replaces the previous owner and callback without calling that callback.
void qx_hashtable_setparentclass(qx_thashtable* table, void* owner, qx_tdestroycallback destroy) {
  if (!table) return;
  table->owner = owner;
  table->destroy = destroy;
}

// ---- Script operations ----

int32_t qx_hashtable_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_HASHTABLE_GFUNCS);
  return 0;
}
