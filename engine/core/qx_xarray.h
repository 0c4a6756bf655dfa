// qx_xarray: the engine's container of fixed-size cells, in three kinds.
//
// A plain array holds exactly its cells, contiguous, grown and shrunk with
// qx_array. A reserve array keeps spare cells (filled with 0x88) after the
// used ones so that appends rarely reallocate. Pooled cells come from blocks
// that are only given back on purge, so a cell never moves; each pooled cell
// has a header in front of its data (its block, a reference count and its
// link in the free-cell or used-cell list) and a reference count, so a cell
// raised n times survives n deletions. Cells are addressed by index or by the
// address of their data (the current cell).
//
// Records, blocks and cells come from the low-level heap directly (qx_mem's
// own free lists are pooled containers of this module); array cells come from
// qx_array, tagged with the caller's file and line. Every operation accepts a
// null container and then does nothing and gives 0 or null.
// Uses: qx_lowmem, qx_array, qx_list, qx_dsp, qx_sys (debug mode, typed access).
#pragma once

#include <cstdint>

#include "qx_types.h"

#include "qx_array.h"
#include "qx_list.h"

enum : uint32_t {
  QX_XARRAY_ARRAY = 0,    // plain array
  QX_XARRAY_RESERVE = 1,  // array with spare cells at the end
  QX_XARRAY_POOL = 2,     // pooled cells with reference counts
};


struct qx_txarray {
  void* owner;                  // object wrapping the container, or null
  qx_tdestroycallback destroy;    // called with owner when the container is freed
  uint32_t kind;                // QX_XARRAY_ARRAY, _RESERVE or _POOL
  int32_t used;                 // reserve array: cells in use
  int32_t count;                // array: cells; reserve: capacity; pool: cells in use
  void* cells;                  // array kinds: the contiguous cells (qx_array)
  int32_t cellsize;             // bytes per cell
  int32_t refcount;             // pool cells in use + their raises + increfs
  int32_t cellsperblock;        // pool only
  qx_tlistnode* emptyblocks;    // pool: blocks with no cell in use
  qx_tlistnode* busyblocks;     // pool: blocks with at least one cell in use
  qx_tlistnode* freecells;      // pool: cells ready for reuse
  qx_tlistnode* usedcells;      // pool: cells in use, in container order
  qx_tlistnode* usedlast;       // pool: the last of them, so that appending takes no walk
};

// ---- Creation and owner link ----

// Null for a cell size below 1.
qx_txarray* qx_xarray_newarray(int32_t cellsize, const char* file, int32_t line);
qx_txarray* qx_xarray_newreservearray(int32_t cellsize, const char* file, int32_t line);
// Cells rounded up to 4 bytes; 65536 / size cells per block up to 2048 bytes, else 32.
qx_txarray* qx_xarray_newfreelist(int32_t cellsize, const char* file, int32_t line);
// Cells rounded up to 4 bytes, 16 per block.
qx_txarray* qx_xarray_newdynamicfreelist(int32_t cellsize, const char* file, int32_t line);
void* qx_xarray_getparentclass(const qx_txarray* x);
// Returns the callback as given.
qx_tdestroycallback qx_xarray_setparentclass(qx_txarray* x, void* owner, qx_tdestroycallback destroy);

// ---- Properties ----

int32_t qx_xarray_getnbcell(const qx_txarray* x);
// Array kinds: the cell memory; pool: the first used cell's data (null when empty).
void* qx_xarray_getptrcell(const qx_txarray* x);
int32_t qx_xarray_getsize(const qx_txarray* x);
int32_t qx_xarray_gettype(const qx_txarray* x);
int32_t qx_xarray_incref(qx_txarray* x);
int32_t qx_xarray_getref(const qx_txarray* x);

// ---- Cells by index and by address ----

// Cell index plus a byte offset; null outside 0 .. cells in use - 1.
void* qx_xarray_getcell(const qx_txarray* x, int32_t index, int32_t offset);
void* qx_xarray_getcellfirst(const qx_txarray* x, int32_t offset);
void* qx_xarray_getcellend(const qx_txarray* x, int32_t offset);
void* qx_xarray_getnextcell(const qx_txarray* x, const void* cell);
// The cell before the given one; null before the first.
void* qx_xarray_getlastcell(const qx_txarray* x, const void* cell);
// 0 also when the address is not a cell of the container.
int32_t qx_xarray_getcellindex(const qx_txarray* x, const void* cell);

// ---- Insertion (new cells are zeroed) ----

void* qx_xarray_insertcell(qx_txarray* x, int32_t index, const char* file, int32_t line);
void* qx_xarray_insertcellfirst(qx_txarray* x, const char* file, int32_t line);
void* qx_xarray_insertcellend(qx_txarray* x, const char* file, int32_t line);
// Returns the first new cell (the one now at index).
void* qx_xarray_insertblock(qx_txarray* x, int32_t index, int32_t n, const char* file, int32_t line);
// A null cell is accepted by an empty container only (the new cell is first).
void* qx_xarray_insertnextcurrentcell(qx_txarray* x, void* cell, const char* file, int32_t line);
void* qx_xarray_insertlastcurrentcell(qx_txarray* x, void* cell, const char* file, int32_t line);
// Inserts copies of the source's cells in use at index. Returns the first
// copy when both are array kinds, else null.
void* qx_xarray_insertxarray(qx_txarray* x, int32_t index, qx_txarray* source, const char* file, int32_t line);
// Reserve array: room for at least n cells past those in use, made at once
// (spare cells hold 0x88), so that a caller who knows how many it will
// append grows the cells once rather than by half again at a time. Other
// kinds, or room enough already: nothing. Not a script operation.
void qx_xarray_reserve(qx_txarray* x, int32_t n, const char* file, int32_t line);

// ---- Deletion ----

void qx_xarray_deletecell(qx_txarray* x, int32_t index, const char* file, int32_t line);
void qx_xarray_deletecellfirst(qx_txarray* x, const char* file, int32_t line);
void qx_xarray_deletecellend(qx_txarray* x, const char* file, int32_t line);
// Pool: releases one reference; the cell goes only when its count drops below
// 0. An address that is none of the pool's cells in use (qx_xarray_ispoolcell)
// is ignored.
void qx_xarray_deletecurrentcell(qx_txarray* x, void* cell, const char* file, int32_t line);
// 1 when cell is the data of a cell in use of the pooled container x. Any
// address may be asked about: nothing outside the script arena is read.
int32_t qx_xarray_ispoolcell(const qx_txarray* x, const void* cell);
// The cell in use of a pooled container holding address, given the start of
// the heap block the address lies in; null when that block is none of the
// container's, or the address falls in no cell in use (or in a cell's
// header).
void* qx_xarray_getpoolcellat(const qx_txarray* x, const void* memory, const void* address);
// Whether memory, the data of a heap block in use of size bytes, is the
// cell memory of a pooled container's block: then 1, and in *extent the
// bytes from address to the end of the cell in use holding it (0 when it
// lies in none, or in a cell's header); else 0. Found from the block's
// first cell header and checked against the block and the container it
// names, never more than size bytes from memory. Not a script operation.
int32_t qx_xarray_getpoolextent(const void* memory, uint32_t size, const void* address, uint32_t* extent);
void qx_xarray_deleteblock(qx_txarray* x, int32_t index, int32_t n, const char* file, int32_t line);
void qx_xarray_deleteall(qx_txarray* x, const char* file, int32_t line);
// Gives back memory holding no cell in use (reserve spare cells, empty blocks).
void qx_xarray_purge(qx_txarray* x, const char* file, int32_t line);

// ---- Whole container ----

// Same kind, copies of the cells in use, no owner, reference count 0.
qx_txarray* qx_xarray_copy(const qx_txarray* x, const char* file, int32_t line);
// Stable insertion sort; compare(a, b, user) non-zero when a comes after b.
void qx_xarray_sort(qx_txarray* x, qx_tarraycompare compare, void* scratch, void* user);
// Exchange sort; equal cells may change order.
void qx_xarray_bubblesort(qx_txarray* x, qx_tarraycompare compare, void* scratch, void* user);
// Pool only (0 for the array kinds): raise and read a cell's reference count.
int32_t qx_xarray_currentcellincref(qx_txarray* x, void* cell);
int32_t qx_xarray_currentcellgetref(const qx_txarray* x, const void* cell);
// Empties, purges and releases one reference; frees the record (after the
// owner's destroy callback) when no reference is left.
void qx_xarray_free(qx_txarray* x, const char* file, int32_t line);

// ---- Typed access to cell index at a byte offset ----
// Through the typed memory access of qx_sys (same widths and conversions);
// an index outside the cells in use reads 0 and writes nothing.
// X(type name, value type, qx_sys accessor)

#define QX_XARRAY_GETTERS(X)           \
  X(int8, int32_t, qx_sys_getint8)     \
  X(uint8, int32_t, qx_sys_getuint8)   \
  X(int16, int32_t, qx_sys_getint16)   \
  X(uint16, int32_t, qx_sys_getuint16) \
  X(int32, int32_t, qx_sys_getint32)   \
  X(uint32, uint32_t, qx_sys_getuint32) \
  X(int64, int32_t, qx_sys_getint64)   \
  X(uint64, uint32_t, qx_sys_getuint64) \
  X(float16, float, qx_sys_getfloat16) \
  X(float32, float, qx_sys_getfloat32) \
  X(float64, float, qx_sys_getfloat64) \
  X(int, int32_t, qx_sys_getint)       \
  X(float, float, qx_sys_getfloat)     \
  X(void, void*, qx_sys_getvoid)

#define QX_XARRAY_SETTERS(X)                 \
  X(int8, int32_t, qx_sys_setint8)           \
  X(int16, int32_t, qx_sys_setint16)         \
  X(int32, int32_t, qx_sys_setint32)         \
  X(int64, int32_t, qx_sys_setint64)         \
  X(float16, float, qx_sys_setfloat16)       \
  X(float32, float, qx_sys_setfloat32)       \
  X(float64, float, qx_sys_setfloat64)       \
  X(int, int32_t, qx_sys_setint)             \
  X(float, float, qx_sys_setfloat)           \
  X(void, const void*, qx_sys_setvoid)

#define QX_XARRAY_DECLARE_GET(name, type, accessor) \
  type qx_xarray_getcell##name(const qx_txarray* x, int32_t index, int32_t offset);
#define QX_XARRAY_DECLARE_SET(name, type, accessor) \
  void qx_xarray_setcell##name(qx_txarray* x, int32_t index, int32_t offset, type value);
QX_XARRAY_GETTERS(QX_XARRAY_DECLARE_GET)
QX_XARRAY_SETTERS(QX_XARRAY_DECLARE_SET)
#undef QX_XARRAY_DECLARE_GET
#undef QX_XARRAY_DECLARE_SET

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_xarray_ginstall(qx_tkesclass* c);

// Registered by qx_xarray_ginstall in this order (newreservearray is not).
// Allocating and freeing operations take the running script's class name +
// ".kes" and line as their tag. Only the operations the module's contract
// names report an absent container (and cell); the others pass it on.
// The container made and not yet freed at that address, or null for
// anything else (a freed one, another record, an address inside one): the
// only containers a script may name.
qx_txarray* qx_xarray_find(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_txarray*, Name, false> : liverecord<qx_txarray, qx_xarray_find, "qx_xarray"> {};
}  // namespace qx_kesglue

#define QX_XARRAY_GFUNCS(X) \
  X(qx_xarray_ginstall) X(qx_xarray_getparentclass) X(qx_xarray_setparentclass) X(qx_xarray_newarray)         \
  X(qx_xarray_newfreelist) X(qx_xarray_newdynamicfreelist) X(qx_xarray_getnbcell) X(qx_xarray_getptrcell)     \
  X(qx_xarray_getsize) X(qx_xarray_gettype) X(qx_xarray_incref) X(qx_xarray_getref) X(qx_xarray_purge)        \
  X(qx_xarray_deleteall) X(qx_xarray_insertblock) X(qx_xarray_insertcell) X(qx_xarray_insertcellfirst)        \
  X(qx_xarray_insertcellend) X(qx_xarray_insertlastcurrentcell) X(qx_xarray_insertnextcurrentcell)            \
  X(qx_xarray_insertxarray) X(qx_xarray_deleteblock) X(qx_xarray_deletecell) X(qx_xarray_deletecellfirst)     \
  X(qx_xarray_deletecellend) X(qx_xarray_deletecurrentcell) X(qx_xarray_copy) X(qx_xarray_sort)               \
  X(qx_xarray_bubblesort) X(qx_xarray_free) X(qx_xarray_getcell) X(qx_xarray_getcellfirst)                    \
  X(qx_xarray_getcellend) X(qx_xarray_getcellindex) X(qx_xarray_getlastcell) X(qx_xarray_getnextcell)         \
  X(qx_xarray_currentcellincref) X(qx_xarray_currentcellgetref) X(qx_xarray_getcellint8)                      \
  X(qx_xarray_setcellint8) X(qx_xarray_getcelluint8) X(qx_xarray_getcellint16) X(qx_xarray_setcellint16)      \
  X(qx_xarray_getcelluint16) X(qx_xarray_getcellint32) X(qx_xarray_setcellint32) X(qx_xarray_getcelluint32)   \
  X(qx_xarray_getcellint64) X(qx_xarray_setcellint64) X(qx_xarray_getcelluint64) X(qx_xarray_getcellfloat16)  \
  X(qx_xarray_setcellfloat16) X(qx_xarray_getcellfloat32) X(qx_xarray_setcellfloat32)                         \
  X(qx_xarray_getcellfloat64) X(qx_xarray_setcellfloat64) X(qx_xarray_getcellint) X(qx_xarray_setcellint)     \
  X(qx_xarray_getcellfloat) X(qx_xarray_setcellfloat) X(qx_xarray_getcellvoid) X(qx_xarray_setcellvoid)      
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_newarray> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_newfreelist> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_newdynamicfreelist> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_purge> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_deleteall> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_insertblock> = 3;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_insertcell> = 2;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_insertcellfirst> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_insertcellend> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_insertlastcurrentcell> = 2;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_insertnextcurrentcell> = 2;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_insertxarray> = 3;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_deleteblock> = 3;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_deletecell> = 2;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_deletecellfirst> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_deletecellend> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_deletecurrentcell> = 2;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_copy> = 1;
template <> inline constexpr int32_t qx_kes_bindsource<qx_xarray_free> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getparentclass> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setparentclass> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_newarray> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_newfreelist> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_newdynamicfreelist> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getnbcell> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getptrcell> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getsize> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_gettype> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_incref> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getref> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_purge> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_deleteall> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_insertblock> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_insertcell> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_insertcellfirst> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_insertcellend> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_insertlastcurrentcell> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_insertnextcurrentcell> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_insertxarray> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_deleteblock> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_deletecell> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_deletecellfirst> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_deletecellend> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_deletecurrentcell> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_copy> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_sort> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_bubblesort> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_free> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcell> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellfirst> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellend> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellindex> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getlastcell> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getnextcell> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_currentcellincref> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_currentcellgetref> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellint8> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellint8> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcelluint8> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellint16> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellint16> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcelluint16> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellint32> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellint32> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcelluint32> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellint64> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellint64> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcelluint64> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellfloat16> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellfloat16> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellfloat32> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellfloat32> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellfloat64> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellfloat64> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellint> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellint> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellfloat> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellfloat> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_getcellvoid> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_setcellvoid> = 0;
// A script's typed access reads only the script address space and writes
// only inside one block in use at the cell's address plus the offset it
// gives; else refused with "<operation>() error: ..." and the script's
// error report (0 read, nothing written) and the script goes on.
#define QX_XARRAY_SCRIPTGETTER(name, type, accessor)                                                          \
  type qx_xarray_scriptgetcell##name(const qx_txarray* x, int32_t index, int32_t offset);                    \
  template <> inline constexpr auto qx_kes_bindscript<qx_xarray_getcell##name> = &qx_xarray_scriptgetcell##name; \
  template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_scriptgetcell##name> = 0;
#define QX_XARRAY_SCRIPTSETTER(name, type, accessor)                                                          \
  void qx_xarray_scriptsetcell##name(qx_txarray* x, int32_t index, int32_t offset, type value);              \
  template <> inline constexpr auto qx_kes_bindscript<qx_xarray_setcell##name> = &qx_xarray_scriptsetcell##name; \
  template <> inline constexpr uint32_t qx_kes_bindchecked<qx_xarray_scriptsetcell##name> = 0;
QX_XARRAY_GETTERS(QX_XARRAY_SCRIPTGETTER)
QX_XARRAY_SETTERS(QX_XARRAY_SCRIPTSETTER)
#undef QX_XARRAY_SCRIPTGETTER
#undef QX_XARRAY_SCRIPTSETTER

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a cell named is a cell in use of the container (the
// pool's cells are followed through their headers); a sort's scratch holds
// one cell; a parent value, a sort's user value and a cell's stored
// address are values kept.
bool qx_xarray_iscell(const void* container, const void* cell);
uint32_t qx_xarray_touchcellsize(const qx_tkesvalues& v);
#define QX_XARRAY_CELLTOUCH(X, fn) X(fn, 1, qx_kes_cell("qx_xarray", 0, qx_xarray_iscell))
#define QX_XARRAY_TOUCHES(X)                                                                                      \
  X(qx_xarray_setparentclass, 1, qx_kes_kept()) QX_XARRAY_CELLTOUCH(X, qx_xarray_insertlastcurrentcell)           \
  QX_XARRAY_CELLTOUCH(X, qx_xarray_insertnextcurrentcell) QX_XARRAY_CELLTOUCH(X, qx_xarray_deletecurrentcell)     \
  X(qx_xarray_sort, 2, qx_kes_extent(qx_xarray_touchcellsize).writes()) X(qx_xarray_sort, 3, qx_kes_kept())      \
  X(qx_xarray_bubblesort, 2, qx_kes_extent(qx_xarray_touchcellsize).writes()) X(qx_xarray_bubblesort, 3, qx_kes_kept()) \
  X(qx_xarray_getcellindex, 1, qx_kes_owned("qx_xarray")) QX_XARRAY_CELLTOUCH(X, qx_xarray_getlastcell)           \
  QX_XARRAY_CELLTOUCH(X, qx_xarray_getnextcell) QX_XARRAY_CELLTOUCH(X, qx_xarray_currentcellincref)               \
  QX_XARRAY_CELLTOUCH(X, qx_xarray_currentcellgetref) X(qx_xarray_scriptsetcellvoid, 3, qx_kes_kept())
QX_XARRAY_TOUCHES(QX_KES_TOUCH)
#undef QX_XARRAY_CELLTOUCH
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_xarray_free, 0x1)

// A container's cells, in the blocks the container holds and frees.
QX_KES_HOLDS(qx_xarray_getcell, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_getcellfirst, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_getcellend, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_getlastcell, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_getnextcell, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_getptrcell, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_insertblock, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_insertcell, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_insertcellfirst, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_insertcellend, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_insertlastcurrentcell, -1, 0, "qx_xarray")
QX_KES_HOLDS(qx_xarray_insertnextcurrentcell, -1, 0, "qx_xarray")
