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
