// qx_memsecure: allocations recorded in one global table, so that all of
// them can be released in one call.
//
// The table only grows at the end; a released block leaves a null entry.
// Releasing a block that is not recorded, or releasing all with nothing
// recorded, is a fatal report of the heap manager ("Memsecure: Block not
// allocated!"). No lock: the table is shared by every caller.
#pragma once

#include <cstdint>

// ---- Table ----

// Forgets the table without freeing anything (count 0, no table).
void qx_memsecure_init();
// Frees the table but not the blocks recorded in it.
void qx_memsecure_reset(const char* file, int32_t line);

// ---- Recorded blocks ----

void* qx_memsecure_alloc(uint32_t size, const char* file, int32_t line);
void* qx_memsecure_clearalloc(uint32_t size, const char* file, int32_t line);
// A recorded block holding a copy of size source bytes.
void* qx_memsecure_copyalloc(const void* source, uint32_t size, const char* file, int32_t line);
// Reallocates a recorded block and records the result anew; a null pointer
// is a plain recorded allocation.
void* qx_memsecure_realloc(void* block, uint32_t size, const char* file, int32_t line);
// Frees a recorded block; null does nothing.
void qx_memsecure_dealloc(void* block, const char* file, int32_t line);
// Frees every recorded block and the table.
void qx_memsecure_deallocall(const char* file, int32_t line);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the operations below into c (into the plug-in registry for null).
int32_t qx_memsecure_ginstall(qx_tkesclass* c);

// Registered by qx_memsecure_ginstall in this order; the four that return a
// block are pointer functions. Scripts pass no file and line: the bindings
// tag with this module's own source.
#define QX_MEMSECURE_GFUNCS(X)                                                                                     \
  X(qx_memsecure_ginstall) X(qx_memsecure_init) X(qx_memsecure_reset) X(qx_memsecure_alloc)                        \
  X(qx_memsecure_dealloc) X(qx_memsecure_clearalloc) X(qx_memsecure_realloc) X(qx_memsecure_copyalloc)             \
  X(qx_memsecure_deallocall)
// Script forms: the operations without file and line, tagged with this
// module's source path and a fixed line. A block the table does not record
// (dealloc, realloc) and deallocall with nothing recorded are refused with
// the fatal report's message as the script's error, the script going on.
#define QX_MEMSECURE_SCRIPTFORMS(X)                                                                                \
  X(reset, void, (), ()) X(alloc, void*, (uint32_t size), (size)) X(dealloc, void, (void* block), (block))          \
  X(clearalloc, void*, (uint32_t size), (size)) X(realloc, void*, (void* block, uint32_t size), (block, size))      \
  X(copyalloc, void*, (const void* source, uint32_t size), (source, size)) X(deallocall, void, (), ())
#define QX_MEMSECURE_SCRIPTFORM(op, result, params, args) \
  result qx_memsecure_script##op params;                 \
  template <> inline constexpr auto qx_kes_bindscript<qx_memsecure_##op> = &qx_memsecure_script##op;
QX_MEMSECURE_SCRIPTFORMS(QX_MEMSECURE_SCRIPTFORM)
#undef QX_MEMSECURE_SCRIPTFORM
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): blocks the table looks up among its own before they
// are followed; a copy's source, its size.
#define QX_MEMSECURE_TOUCHES(X)                                                                                   \
  X(qx_memsecure_scriptdealloc, 0, qx_kes_owned("qx_memsecure")) X(qx_memsecure_scriptrealloc, 0, qx_kes_owned("qx_memsecure")) \
  X(qx_memsecure_scriptcopyalloc, 0, qx_kes_count(1))
QX_MEMSECURE_TOUCHES(QX_KES_TOUCH)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_memsecure_scriptdealloc, 0x1)
