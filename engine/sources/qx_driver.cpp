/*
 * Passes the driver's three memory operations straight to the arena allocator, keeping no state.
 */
#include "qx_driver.h"

#include "qx_arena.h"

void* qx_driver_memalloc(uint32_t size) { return qx_arena_alloc(size); }

void qx_driver_memdealloc(void* block) { qx_arena_free(block); }

void* qx_driver_memrealloc(void* block, uint32_t size) { return qx_arena_realloc(block, size); }
