// qx_virtualmem: best-fit allocation inside an abstract address range.
//
// The range is not memory of this process (the sound mixer keeps its sample
// memory in one): it is never read or written. Each block of the range is
// described by a descriptor taken from a fixed cell pool (qx_memarray); the
// descriptors tile the range from base to base + size in address order, and
// two free ones never touch. The descriptor, not the address, identifies a
// block for release: in a range at base 0 the first address is 0, the same
// value as a failure.
#pragma once

#include <cstdint>

#include "qx_memarray.h"

// One block of a range; a cell of the range's descriptor pool.
struct qx_tvirtualmemblock {
  qx_tvirtualmemblock* listlast;  // neighbours in the used or the free list,
  qx_tvirtualmemblock* listnext;  //   according to state
  qx_tvirtualmemblock* addrlast;  // neighbouring descriptors in address order
  qx_tvirtualmemblock* addrnext;
  int32_t state;                  // 0 free, 1 used
  uint32_t address;
  uint32_t size;                  // bytes, a multiple of 4 once allocated
};

struct qx_tvirtualmem {
  uint32_t base;
  uint32_t size;
  uint32_t usedmax;               // largest block address ever handed out
  qx_tvirtualmemblock* usedhead;  // used blocks, newest first
  qx_tvirtualmemblock* freehead;  // free blocks, lowest address first
  qx_tmemarray* descriptors;      // pool the descriptors come from
};

// ---- Lifetime ----

// A range with one free descriptor covering it; count descriptors at most.
qx_tvirtualmem* qx_virtualmem_new(uint32_t base, uint32_t size, int32_t count);
// Frees the descriptor pool and the record.
void qx_virtualmem_free(qx_tvirtualmem* range);

// ---- Blocks (file and line are accepted but descriptors carry no tag) ----

// Best fit of size rounded up to 4: the block's address and its descriptor
// in *block, or 0 and a null descriptor when nothing fits or no descriptor is
// left for the split.
uint32_t qx_virtualmem_alloc(qx_tvirtualmem* range, qx_tvirtualmemblock** block, uint32_t size, const char* file,
                             int32_t line);
// A block of size + alignment bytes; returns its address rounded up to the
// alignment. *block describes the whole block.
uint32_t qx_virtualmem_allocalign(qx_tvirtualmem* range, qx_tvirtualmemblock** block, uint32_t size,
                                  uint32_t alignment, const char* file, int32_t line);
// Frees a block and merges it with free neighbours; null does nothing.
void qx_virtualmem_dealloc(qx_tvirtualmem* range, qx_tvirtualmemblock* block, const char* file, int32_t line);
void qx_virtualmem_deallocalign(qx_tvirtualmem* range, qx_tvirtualmemblock* block, const char* file, int32_t line);

// ---- Statistics ----

// Always 0.
uint32_t qx_virtualmem_getsize(const qx_tvirtualmem* range, const qx_tvirtualmemblock* block);
uint32_t qx_virtualmem_gettotal(const qx_tvirtualmem* range);
// The largest block address ever handed out.
uint32_t qx_virtualmem_getused(const qx_tvirtualmem* range);
// Sum of the free blocks' sizes.
uint32_t qx_virtualmem_getfree(const qx_tvirtualmem* range);
// Size of the largest free block, 0 when none.
uint32_t qx_virtualmem_getmax(const qx_tvirtualmem* range);
// Sum of the used blocks' sizes.
uint32_t qx_virtualmem_getblock(const qx_tvirtualmem* range);
int32_t qx_virtualmem_getnumblock(const qx_tvirtualmem* range);
int32_t qx_virtualmem_getnumfreeblock(const qx_tvirtualmem* range);
// Blocks carry no tag: always -1 (getfile also empties the text).
int32_t qx_virtualmem_getid(const qx_tvirtualmem* range, int32_t n);
int32_t qx_virtualmem_getfile(const qx_tvirtualmem* range, char* text, int32_t n);
int32_t qx_virtualmem_getline(const qx_tvirtualmem* range, int32_t n);

// The range at address when a script made it (qx_virtualmem_new from a
// script) and it is not freed, else null: the ranges the engine keeps (the
// sound mixer's) are not a script's to touch. Not a script operation.
qx_tvirtualmem* qx_virtualmem_find(const void* address);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the operations below into c (into the plug-in registry for null).
int32_t qx_virtualmem_ginstall(qx_tkesclass* c);

// A range from a script is one a script made (qx_virtualmem_find): anything
// else reads as null, reported where a range is required.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tvirtualmem*, Name, false> : liverecord<qx_tvirtualmem, qx_virtualmem_find, "qx_virtualmem"> {};
}  // namespace qx_kesglue

// Registered by qx_virtualmem_ginstall in this order. new, alloc and
// allocalign are pointer functions (the range's addresses are numbers that
// may be 0 on success; the descriptor written back tells).
#define QX_VIRTUALMEM_GFUNCS(X)                                                                                    \
  X(qx_virtualmem_ginstall) X(qx_virtualmem_new) X(qx_virtualmem_free) X(qx_virtualmem_alloc)                      \
  X(qx_virtualmem_allocalign) X(qx_virtualmem_dealloc) X(qx_virtualmem_deallocalign) X(qx_virtualmem_getsize)      \
  X(qx_virtualmem_gettotal) X(qx_virtualmem_getused) X(qx_virtualmem_getfree) X(qx_virtualmem_getmax)              \
  X(qx_virtualmem_getblock) X(qx_virtualmem_getnumblock) X(qx_virtualmem_getnumfreeblock) X(qx_virtualmem_getid)   \
  X(qx_virtualmem_getfile) X(qx_virtualmem_getline)
template <> inline constexpr int32_t qx_kes_bindresult<qx_virtualmem_alloc> = QX_KES_VOID;
template <> inline constexpr int32_t qx_kes_bindresult<qx_virtualmem_allocalign> = QX_KES_VOID;
// Blocks are tagged with the running script's class name + ".kes" and line.
template <> inline constexpr int32_t qx_kes_bindsource<qx_virtualmem_alloc> = 3;
template <> inline constexpr int32_t qx_kes_bindsource<qx_virtualmem_allocalign> = 4;
template <> inline constexpr int32_t qx_kes_bindsource<qx_virtualmem_dealloc> = 2;
template <> inline constexpr int32_t qx_kes_bindsource<qx_virtualmem_deallocalign> = 2;
// A null range is reported everywhere; so are a null descriptor for release
// and getsize, and a size of 0 for allocalign.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_virtualmem_allocalign> = 5;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_virtualmem_dealloc> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_virtualmem_deallocalign> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_virtualmem_getsize> = 3;
// Script forms: new records the range as the script's; a descriptor to
// release is one of the range's in use, refused otherwise.
qx_tvirtualmem* qx_virtualmem_scriptnew(uint32_t base, uint32_t size, int32_t count);
void qx_virtualmem_scriptdealloc(qx_tvirtualmem* range, qx_tvirtualmemblock* block, const char* file, int32_t line);
void qx_virtualmem_scriptdeallocalign(qx_tvirtualmem* range, qx_tvirtualmemblock* block, const char* file,
                                      int32_t line);
template <> inline constexpr auto qx_kes_bindscript<qx_virtualmem_new> = &qx_virtualmem_scriptnew;
template <> inline constexpr auto qx_kes_bindscript<qx_virtualmem_dealloc> = &qx_virtualmem_scriptdealloc;
template <> inline constexpr auto qx_kes_bindscript<qx_virtualmem_deallocalign> = &qx_virtualmem_scriptdeallocalign;
template <> inline constexpr int32_t qx_kes_bindsource<qx_virtualmem_scriptdealloc> = 2;
template <> inline constexpr int32_t qx_kes_bindsource<qx_virtualmem_scriptdeallocalign> = 2;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_virtualmem_scriptdealloc> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_virtualmem_scriptdeallocalign> = 3;
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a descriptor the range looks up among its own before it
// takes it back; the descriptor alloc writes is the binding's own cell;
// getfile empties its text (one byte).
#define QX_VIRTUALMEM_TOUCHES(X)                                                                                  \
  X(qx_virtualmem_alloc, 1, qx_kes_kept()) X(qx_virtualmem_allocalign, 1, qx_kes_kept())                         \
  X(qx_virtualmem_scriptdealloc, 1, qx_kes_owned("qx_virtualmem"))                                               \
  X(qx_virtualmem_scriptdeallocalign, 1, qx_kes_owned("qx_virtualmem")) X(qx_virtualmem_getsize, 1, qx_kes_kept()) \
  X(qx_virtualmem_getfile, 1, qx_kes_fixed(1).writes().orNull())
QX_VIRTUALMEM_TOUCHES(QX_KES_TOUCH)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_virtualmem_free, 0x1)
QX_KES_FREES(qx_virtualmem_scriptdealloc, 0x2)
QX_KES_FREES(qx_virtualmem_scriptdeallocalign, 0x2)
