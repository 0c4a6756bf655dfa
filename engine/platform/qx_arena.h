// qx_arena: the system memory of the posix back end.
//
// One region is reserved below 4 GiB at first use; every block the driver's
// system memory operations hand out comes from it, so every engine block has
// an address that fits a 32-bit script cell. The region is carved by a
// boundary-tag allocator with segregated free lists (exact bins below 1 KiB,
// four bins per power of two above), coalescing on free, and a wilderness
// that grows toward the end of the region. Pages of large freed stretches are
// given back to the system once the free memory kept resident passes a
// budget (64 MiB). All operations take the arena's own lock, so any
// thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocation with malloc's contract: null for size 0 or when the arena is
// exhausted; blocks are 16-byte aligned.
void* qx_arena_alloc(size_t size);
// Release; null is ignored. A pointer outside the arena is a bug (abort).
void qx_arena_free(void* p);
// Reallocation with realloc's contract (null block allocates, size 0 frees
// and gives null). On failure the old block is left untouched.
void* qx_arena_realloc(void* p, size_t size);

// Bounds of the reserved region (both 0 until first use). The arena is
// created on first call of any allocating operation or of qx_arena_base.
uintptr_t qx_arena_base();
uintptr_t qx_arena_end();

// Usable bytes of a live block (at least what was asked).
size_t qx_arena_blocksize(const void* p);

// Bytes currently handed out (chunk sizes, headers included), for tests and
// leak reports of the back end.
size_t qx_arena_inuse();
// Free bytes the arena keeps resident for reuse (at most 64 MiB).
size_t qx_arena_kept();
// Gives the pages of every free stretch the arena keeps resident back to the
// system (a program that has just freed much and wants its memory low, and
// tests that measure the budget from nothing kept).
void qx_arena_trim();
