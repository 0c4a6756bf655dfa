// qx_mem: the allocation interface every subsystem calls.
//
// Blocks of up to 508 bytes come from four free lists of pooled cells (128,
// 256, 384 and 512 bytes) while the free lists are on; larger blocks, and all
// blocks while they are off, come from the low-level heap. Every block
// carries a 4-byte class word in front of its data (0 to 3: a free-list cell
// of that class, -1: a heap block), so a qx_mem block is freed with
// qx_mem_dealloc only. Before the heap manager is installed requests go to
// it unchanged (and so to the driver's memory), without a class word.
// Uses: qx_lowmem, qx_xarray (the free lists), qx_dsp.
// No lock: one thread at a time.
#pragma once

#include <cstdint>

// Forgets the four free lists (the heap manager's install calls it).
void qx_mem_install();
// Frees every free list that holds no cell; lists with cells stay.
void qx_mem_uninstall();
void qx_mem_usefreelist();
void qx_mem_nofreelist();
// 1 while small requests are served from the free lists, 0 while they are off.
int32_t qx_mem_isfreelistused();
// Null for size 0.
void* qx_mem_alloc(uint32_t size, const char* file, int32_t line);
void* qx_mem_clearalloc(uint32_t size, const char* file, int32_t line);
// Null for a null source or size 0.
void* qx_mem_copyalloc(const void* source, uint32_t size, const char* file, int32_t line);
// Always moves to a new block (which may change class); size 0 frees.
void* qx_mem_realloc(void* block, uint32_t size, const char* file, int32_t line);
void qx_mem_dealloc(void* block, const char* file, int32_t line);
// Usable bytes: 128 * class + 124 for a cell, the heap block's less 4.
uint32_t qx_mem_getblocksize(const void* block);
// 1 when block is the start of a block in use (any pointer may be asked
// about: nothing outside the heap and the script arena is read), else 0.
// Not a script operation.
int32_t qx_mem_isblock(const void* block);
// The bytes from address to the end of the block in use holding it: a
// block's data (after the class word of ours; a block of the heap manager
// whose first word reads -1 is taken for one of ours), or a free-list's or
// another pooled container's cell in use; 0 when it lies in none. What a
// count a script gives with an array is checked against. Not a script
// operation.
uint32_t qx_mem_getextent(const void* address);
// The block in use holding the address as the heap frees it: the cell of a
// free list holding it (its class word first), or the heap's block (its
// data); *size its bytes. Null (size 0) when none holds it. Not a script
// operation.
const void* qx_mem_getunit(const void* address, uint32_t* size);
// Notes that a mark of its owners (qx_owner) lies at the address: a free
// list's cell holding it says so in its class word, so that its free drops
// the marks with it. Not a script operation.
void qx_mem_noteowned(const void* address);
// Whether block is the script's own block of at least size bytes: the
// start of a block in use of the allocation interface that carries no mark
// of an owner (qx_owner) and that no record holds (qx_hold). What a module
// whose records are any block of their size (matrices, quaternions) frees
// beside its own records. Not a script operation.
bool qx_mem_isscriptblock(const void* block, uint32_t size);

// Allocations sized by outside data: as qx_mem_alloc and qx_mem_clearalloc
// inside a soft scope of the heap (qx_lowmem_softbegin), so a request the
// heap cannot give answers null with one console line instead of ending the
// program. Readers bound such sizes by what their input can produce first;
// these catch what the bound still lets through. Not script operations.
void* qx_mem_tryalloc(uint32_t size, const char* file, int32_t line);
void* qx_mem_tryclearalloc(uint32_t size, const char* file, int32_t line);

// Opens a soft scope of the heap for its lifetime, for readers whose sized
// allocations go through other modules (arrays, bitmaps, sounds).
struct qx_tmemsoftscope {
  qx_tmemsoftscope();
  ~qx_tmemsoftscope();
  qx_tmemsoftscope(const qx_tmemsoftscope&) = delete;
  qx_tmemsoftscope& operator=(const qx_tmemsoftscope&) = delete;
};

// Opens a throwing scope of the heap for its lifetime (qx_lowmem_throwbegin):
// a request the heap cannot give throws std::bad_alloc, which the operation
// that opened it catches, freeing what it made.
struct qx_tmemthrowscope {
  qx_tmemthrowscope();
  ~qx_tmemthrowscope();
  qx_tmemthrowscope(const qx_tmemthrowscope&) = delete;
  qx_tmemthrowscope& operator=(const qx_tmemthrowscope&) = delete;
};

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_mem_ginstall(qx_tkesclass* c);

// Registered by qx_mem_ginstall in this order. The allocating ones take the
// running script's class name + ".kes" and line as their file and line.
#define QX_MEM_GFUNCS(X)                                                                                            \
  X(qx_mem_ginstall) X(qx_mem_install) X(qx_mem_uninstall) X(qx_mem_usefreelist) X(qx_mem_nofreelist)              \
  X(qx_mem_isfreelistused) X(qx_mem_alloc) X(qx_mem_dealloc) X(qx_mem_clearalloc) X(qx_mem_realloc)                \
  X(qx_mem_copyalloc) X(qx_mem_getblocksize)
template <> inline constexpr int32_t qx_kes_bindsource<qx_mem_alloc> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_mem_dealloc> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_mem_clearalloc> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_mem_realloc> = 2;
template <> inline constexpr int32_t qx_kes_bindsource<qx_mem_copyalloc> = 2;
// Forgetting the free lists from a script would lose the cells the script
// holds: refused (qx_lowmem_refusefromscript).
void qx_mem_scriptinstall();
template <> inline constexpr auto qx_kes_bindscript<qx_mem_install> = &qx_mem_scriptinstall;
// The block of getblocksize is a block in use (a class word is read in
// front of it): otherwise refused (qx_lowmem_scriptrefuse), 0.
uint32_t qx_mem_scriptgetblocksize(const void* block);
template <> inline constexpr auto qx_kes_bindscript<qx_mem_getblocksize> = &qx_mem_scriptgetblocksize;
// A script's free and reallocation of a live record of a module that keeps
// its records are refused naming the module (qx_lowmem_scriptreleasable):
// nothing freed, null.
void qx_mem_scriptdealloc(void* block, const char* file, int32_t line);
void* qx_mem_scriptrealloc(void* block, uint32_t size, const char* file, int32_t line);
template <> inline constexpr auto qx_kes_bindscript<qx_mem_dealloc> = &qx_mem_scriptdealloc;
template <> inline constexpr int32_t qx_kes_bindsource<qx_mem_scriptdealloc> = 1;
template <> inline constexpr auto qx_kes_bindscript<qx_mem_realloc> = &qx_mem_scriptrealloc;
template <> inline constexpr int32_t qx_kes_bindsource<qx_mem_scriptrealloc> = 2;
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): blocks the heap looks up among its own before it
// follows them; a copy's source, its size.
#define QX_MEM_TOUCHES(X)                                                                                         \
  X(qx_mem_scriptdealloc, 0, qx_kes_owned("qx_mem")) X(qx_mem_scriptrealloc, 0, qx_kes_owned("qx_mem"))          \
  X(qx_mem_copyalloc, 0, qx_kes_count(1)) X(qx_mem_scriptgetblocksize, 0, qx_kes_owned("qx_mem"))
QX_MEM_TOUCHES(QX_KES_TOUCH)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_mem_scriptdealloc, 0x1)
