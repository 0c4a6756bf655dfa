// qx_memarray: fixed pools of equal cells with a stack of free cells.
//
// Allocation pops and release pushes one stack entry: constant time, no
// header, no search, and the pool never grows. A fresh pool hands out its
// cells from the last to the first. Used for short-lived records (3D
// pipeline, the compressor's Huffman trees, address-range descriptors).
// Calls qx_mem for its blocks and the heap manager's fatal report when a
// cell is pushed onto a full stack.
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tmemarray {
  void* owner;                  // the wrapping object, or null
  qx_tdestroycallback destroy;  // owner's destroy callback, or null
  void** stack;                 // total entries; the first nbfree are free cells
  int32_t nbfree;               // valid entries on the stack
  uint8_t* cells;               // one zeroed block of total x cellsize bytes
  int32_t cellsize;             // bytes per cell
  int32_t total;                // cells in the pool
};

// ---- Lifetime ----

// A pool of count cells of cellsize bytes, all free; null for a cell size
// below 1, a negative count or a pool too large for 32-bit sizes.
qx_tmemarray* qx_memarray_new(int32_t cellsize, int32_t count);
// Every cell free again, the stack refilled in cell order.
void qx_memarray_reinit(qx_tmemarray* pool);
// Frees the stack, the cells and the record; the owner callback is not called.
void qx_memarray_free(qx_tmemarray* pool);

// ---- Cells ----

// A free cell, or null when none is left.
void* qx_memarray_alloc(qx_tmemarray* pool);
// A free cell filled with zeros, or null.
void* qx_memarray_clearalloc(qx_tmemarray* pool);
// Puts a cell back. Pushing onto a full stack is a fatal report.
void qx_memarray_dealloc(qx_tmemarray* pool, void* cell);

// ---- Counters and owner link ----

int32_t qx_memarray_getnbtotalcell(const qx_tmemarray* pool);
int32_t qx_memarray_getnbusedcell(const qx_tmemarray* pool);
int32_t qx_memarray_getnbfreecell(const qx_tmemarray* pool);
void* qx_memarray_getparentclass(const qx_tmemarray* pool);
void qx_memarray_setparentclass(qx_tmemarray* pool, void* owner, qx_tdestroycallback destroy);

// 1 when p is the start of one of the pool's cells (free or not), else 0;
// any pointer may be asked about. Not a script operation.
int32_t qx_memarray_iscell(const qx_tmemarray* pool, const void* p);
// The pool at address when a script made it (qx_memarray_new from a
// script) and it is not freed, else null: the pools the engine keeps for
// itself (the 3D pipeline's, an address range's descriptors) are not a
// script's to touch. Not a script operation.
qx_tmemarray* qx_memarray_find(const void* address);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the operations below into c (into the plug-in registry for null).
int32_t qx_memarray_ginstall(qx_tkesclass* c);

// A pool from a script is one a script made (qx_memarray_find): anything
// else reads as null, reported where a pool is required.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tmemarray*, Name, false> : liverecord<qx_tmemarray, qx_memarray_find, "qx_memarray"> {};
}  // namespace qx_kesglue

// Registered by qx_memarray_ginstall in this order; all integer functions
// but getparentclass. The script forms of new (result, cell size, count),
// alloc and clearalloc (pool, result) write the new pool or cell into the
// result argument and answer 0.
#define QX_MEMARRAY_GFUNCS(X)                                                                                      \
  X(qx_memarray_ginstall) X(qx_memarray_getparentclass) X(qx_memarray_setparentclass) X(qx_memarray_new)           \
  X(qx_memarray_reinit) X(qx_memarray_free) X(qx_memarray_alloc) X(qx_memarray_clearalloc) X(qx_memarray_dealloc)  \
  X(qx_memarray_getnbtotalcell) X(qx_memarray_getnbusedcell) X(qx_memarray_getnbfreecell)
int32_t qx_memarray_scriptnew(qx_tmemarray** result, int32_t cellsize, int32_t count);
int32_t qx_memarray_scriptalloc(qx_tmemarray* pool, void** result);
int32_t qx_memarray_scriptclearalloc(qx_tmemarray* pool, void** result);
template <> inline constexpr auto qx_kes_bindscript<qx_memarray_new> = &qx_memarray_scriptnew;
template <> inline constexpr auto qx_kes_bindscript<qx_memarray_alloc> = &qx_memarray_scriptalloc;
template <> inline constexpr auto qx_kes_bindscript<qx_memarray_clearalloc> = &qx_memarray_scriptclearalloc;
// A null pool (or cell for dealloc) is reported and answers -1; the
// counters answer 0; the owner link passes a null pool on.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_memarray_reinit> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_memarray_free> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_memarray_dealloc> = -1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_memarray_dealloc> = 3;
template <> inline constexpr bool qx_kes_bindnullok<qx_memarray_getparentclass> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_memarray_setparentclass> = true;
// new needs a cell size; alloc and clearalloc a pool. Refusals answer -1.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_memarray_scriptnew> = 2;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_memarray_scriptnew> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_memarray_scriptalloc> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_memarray_scriptclearalloc> = -1;
// A cell put back from a script is a cell of the pool that is not free
// already, and the stack has room for it (else the message of the fatal
// report a native caller gets): refused otherwise, answering -1.
int32_t qx_memarray_scriptdealloc(qx_tmemarray* pool, void* cell);
template <> inline constexpr auto qx_kes_bindscript<qx_memarray_dealloc> = &qx_memarray_scriptdealloc;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_memarray_scriptdealloc> = -1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_memarray_scriptdealloc> = 3;
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a cell the pool looks up among its own before it takes
// it back; the cells new and alloc write a record or cell into are the
// binding's own; a parent value is kept.
#define QX_MEMARRAY_TOUCHES(X)                                                                                    \
  X(qx_memarray_scriptnew, 0, qx_kes_kept()) X(qx_memarray_scriptalloc, 1, qx_kes_kept())                        \
  X(qx_memarray_scriptclearalloc, 1, qx_kes_kept()) X(qx_memarray_scriptdealloc, 1, qx_kes_owned("qx_memarray")) \
  X(qx_memarray_setparentclass, 1, qx_kes_kept())
QX_MEMARRAY_TOUCHES(QX_KES_TOUCH)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_memarray_free, 0x1)
QX_KES_FREES(qx_memarray_scriptdealloc, 0x2)
