// qx_array: growable arrays of fixed-size cells kept as a caller's pair.
//
// An array is two variables of the caller, a signed cell count and a pointer
// to the cells (null while the count is 0); every operation takes them with
// the cell size, which the array does not remember. The block always holds
// (count | 31) cells, so one-cell inserts and deletes reallocate only when
// the count crosses a multiple of 32. In debug mode the spare cells past the
// count are filled with 0x88 whenever the block is (re)allocated; inserted
// cells are zeroed. Blocks come from qx_mem and carry the caller's file and
// line.
#pragma once

#include <cstdint>

// Returns non-zero when cell a must come after cell b.
typedef int32_t (*qx_tarraycompare)(const void* a, const void* b, void* user);

// ---- Creation and release ----

// A new array of n zeroed cells; a cell size or n of 0 or less gives (0, null).
// The previous contents of the pair are not looked at.
void qx_array_create(int32_t* count, void** cells, int32_t cellsize, int32_t n, const char* file, int32_t line);
// Pads a block that already holds count cells to the capacity (count | 31).
void qx_array_aquire(int32_t count, void** cells, int32_t cellsize, const char* file, int32_t line);
// A new array holding a copy of n source cells (the old pair is not looked at).
void qx_array_copy(int32_t* count, void** cells, int32_t cellsize, int32_t n, const void* source, const char* file,
                   int32_t line);
// Frees the block; both variables become 0.
void qx_array_free(int32_t* count, void** cells, const char* file, int32_t line);

// ---- Insertion: each returns the first new cell, or null when refused ----

void* qx_array_insertblock(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n, const char* file,
                           int32_t line);
void* qx_array_insertcell(int32_t* count, void** cells, int32_t cellsize, int32_t index, const char* file,
                          int32_t line);
void* qx_array_insertcellfirst(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line);
void* qx_array_insertcellend(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line);
// Inserts n cells copied from source before cell index.
void* qx_array_insertarray(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n,
                           const void* source, const char* file, int32_t line);

// ---- Deletion ----

void qx_array_deleteblock(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n, const char* file,
                          int32_t line);
void qx_array_deletecell(int32_t* count, void** cells, int32_t cellsize, int32_t index, const char* file,
                         int32_t line);
void qx_array_deletecellfirst(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line);
void qx_array_deletecellend(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line);

// ---- Addressing ----

// Address of cell index plus offset bytes; null outside 0..count-1 or for null cells.
void* qx_array_getcell(int32_t count, void* cells, int32_t cellsize, int32_t index, int32_t offset);
void* qx_array_getcellfirst(int32_t count, void* cells, int32_t cellsize, int32_t offset);
void* qx_array_getcellend(int32_t count, void* cells, int32_t cellsize, int32_t offset);
// Index of the cell that holds the address; 0 when it lies outside the array.
int32_t qx_array_getcellindex(int32_t count, const void* cells, int32_t cellsize, const void* cell);

// ---- Typed access inside cells ----
//
// The value lies offset bytes into cell index and is read or written by the
// system services' accessor of the same type name, with its width and
// conversion (pointers as 4-byte script addresses, float16 as half
// precision, the 64-bit integer forms on the low word only). An index outside
// 0..count-1 or null cells reads 0 and writes nothing. Unsigned values are
// written through the signed setters.

// One line per type: name, result of the reader.
#define QX_ARRAY_GETTERS(X) \
  X(int8, int32_t)          \
  X(uint8, int32_t)         \
  X(int16, int32_t)         \
  X(uint16, int32_t)        \
  X(int32, int32_t)         \
  X(uint32, uint32_t)       \
  X(int64, int32_t)         \
  X(uint64, uint32_t)       \
  X(float16, float)         \
  X(float32, float)         \
  X(float64, float)         \
  X(int, int32_t)           \
  X(float, float)           \
  X(void, void*)
// One line per type: name, type of the value written.
#define QX_ARRAY_SETTERS(X) \
  X(int8, int32_t)          \
  X(int16, int32_t)         \
  X(int32, int32_t)         \
  X(int64, int32_t)         \
  X(float16, float)         \
  X(float32, float)         \
  X(float64, float)         \
  X(int, int32_t)           \
  X(float, float)           \
  X(void, const void*)

// One line per type: name, bytes its accessor reads or writes (the 64-bit
// integer forms move their low word only). What a script's typed access is
// checked for, here and wherever the same accessors serve scripts.
#define QX_ARRAY_WIDTHS(X)                                                                                      \
  X(int8, 1) X(uint8, 1) X(int16, 2) X(uint16, 2) X(int32, 4) X(uint32, 4) X(int64, 4) X(uint64, 4) X(float16, 2) \
  X(float32, 4) X(float64, 8) X(int, 4) X(float, 4) X(void, 4)
#define QX_ARRAY_WIDTH(name, bytes) inline constexpr uint32_t qx_array_width##name = bytes;
QX_ARRAY_WIDTHS(QX_ARRAY_WIDTH)
#undef QX_ARRAY_WIDTH

#define QX_ARRAY_GETTER(name, result) \
  result qx_array_getcell##name(int32_t count, const void* cells, int32_t cellsize, int32_t index, int32_t offset);
#define QX_ARRAY_SETTER(name, type)                                                                           \
  void qx_array_setcell##name(int32_t count, void* cells, int32_t cellsize, int32_t index, int32_t offset, \
                              type value);
QX_ARRAY_GETTERS(QX_ARRAY_GETTER)
QX_ARRAY_SETTERS(QX_ARRAY_SETTER)
#undef QX_ARRAY_GETTER
#undef QX_ARRAY_SETTER

// ---- Sorting: scratch is a caller buffer of one cell ----

// Stable insertion sort.
void qx_array_sort(int32_t count, void* cells, int32_t cellsize, qx_tarraycompare compare, void* scratch, void* user);
// Exchange sort; equal cells may change order.
void qx_array_bubblesort(int32_t count, void* cells, int32_t cellsize, qx_tarraycompare compare, void* scratch,
                         void* user);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the operations below into c (into the plug-in registry for null).
int32_t qx_array_ginstall(qx_tkesclass* c);

// Registered by qx_array_ginstall in this order. A script keeps an array in
// two variables (count, cells) passed first; operations that change it write
// both back.
#define QX_ARRAY_GFUNCS(X)                                                                                         \
  X(qx_array_ginstall) X(qx_array_create) X(qx_array_aquire) X(qx_array_insertcell) X(qx_array_insertcellfirst)    \
  X(qx_array_insertcellend) X(qx_array_insertblock) X(qx_array_insertarray) X(qx_array_deletecell)                 \
  X(qx_array_deletecellfirst) X(qx_array_deletecellend) X(qx_array_deleteblock) X(qx_array_copy) X(qx_array_sort)  \
  X(qx_array_bubblesort) X(qx_array_free) X(qx_array_getcell) X(qx_array_getcellfirst) X(qx_array_getcellend)      \
  X(qx_array_getcellindex) X(qx_array_getcellint8) X(qx_array_setcellint8) X(qx_array_getcelluint8)                \
  X(qx_array_getcellint16) X(qx_array_setcellint16) X(qx_array_getcelluint16) X(qx_array_getcellint32)             \
  X(qx_array_setcellint32) X(qx_array_getcelluint32) X(qx_array_getcellint64) X(qx_array_setcellint64)             \
  X(qx_array_getcelluint64) X(qx_array_getcellfloat16) X(qx_array_setcellfloat16) X(qx_array_getcellfloat32)       \
  X(qx_array_setcellfloat32) X(qx_array_getcellfloat64) X(qx_array_setcellfloat64) X(qx_array_getcellint)          \
  X(qx_array_setcellint) X(qx_array_getcellfloat) X(qx_array_setcellfloat) X(qx_array_getcellvoid)                 \
  X(qx_array_setcellvoid)

// Allocating operations: index of their file parameter, which with the line
// takes the running script's class name + ".kes" and line.
#define QX_ARRAY_SOURCED(X)                                                                                        \
  X(qx_array_create, 4) X(qx_array_aquire, 3) X(qx_array_insertcell, 4) X(qx_array_insertcellfirst, 3)             \
  X(qx_array_insertcellend, 3) X(qx_array_insertblock, 5) X(qx_array_insertarray, 6) X(qx_array_deletecell, 4)     \
  X(qx_array_deletecellfirst, 3) X(qx_array_deletecellend, 3) X(qx_array_deleteblock, 5) X(qx_array_copy, 5)       \
  X(qx_array_free, 2)
#define QX_ARRAY_SOURCETRAIT(fn, at) template <> inline constexpr int32_t qx_kes_bindsource<fn> = at;
QX_ARRAY_SOURCED(QX_ARRAY_SOURCETRAIT)
#undef QX_ARRAY_SOURCETRAIT
// A script's create needs a cell size and a count: 0 for either is reported
// and answers -1.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_array_create> = 0xC;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_array_create> = -1;
// Script form of both sorts: (count, cells, cell size, class, function,
// scratch, user value). The compare pushes the two cell addresses and runs
// the class from the function's index; the integer it ends with orders them.
// The user value stays with the engine.
void qx_array_scriptsort(int32_t count, void* cells, int32_t cellsize, qx_tkesclass* klass, int32_t function,
                         void* scratch, void* user);
void qx_array_scriptbubblesort(int32_t count, void* cells, int32_t cellsize, qx_tkesclass* klass, int32_t function,
                               void* scratch, void* user);
template <> inline constexpr auto qx_kes_bindscript<qx_array_sort> = &qx_array_scriptsort;
template <> inline constexpr auto qx_kes_bindscript<qx_array_bubblesort> = &qx_array_scriptbubblesort;
// A script's pair is only two numbers: what each operation touches is
// declared below, the count cells of cell size bytes from cells (a typed
// access: its cell's bytes), and checked by the binding. Cells an
// operation may free or move are no live record of a module that keeps its
// records (qx_lowmem_scriptreleasable): such a record is its module's to
// free; an insertion that keeps its block checks the cells it grows into.
// Anything else is refused with "<operation>() error: ..." and the script's
// error report, the pair and the cells untouched; the script goes on (null,
// 0 or nothing, as a refused index gives).
void qx_array_scriptaquire(int32_t count, void** cells, int32_t cellsize, const char* file, int32_t line);
void qx_array_scriptfree(int32_t* count, void** cells, const char* file, int32_t line);
void* qx_array_scriptinsertblock(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n,
                                 const char* file, int32_t line);
void* qx_array_scriptinsertcell(int32_t* count, void** cells, int32_t cellsize, int32_t index, const char* file,
                                int32_t line);
void* qx_array_scriptinsertcellfirst(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line);
void* qx_array_scriptinsertcellend(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line);
void* qx_array_scriptinsertarray(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n,
                                 const void* source, const char* file, int32_t line);
void qx_array_scriptdeleteblock(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n,
                                const char* file, int32_t line);
void qx_array_scriptdeletecell(int32_t* count, void** cells, int32_t cellsize, int32_t index, const char* file,
                               int32_t line);
void qx_array_scriptdeletecellfirst(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line);
void qx_array_scriptdeletecellend(int32_t* count, void** cells, int32_t cellsize, const char* file, int32_t line);
#define QX_ARRAY_SCRIPTPAIRS(X)                                                                                   \
  X(aquire, 3) X(free, 2) X(insertblock, 5) X(insertcell, 4) X(insertcellfirst, 3) X(insertcellend, 3)           \
  X(insertarray, 6) X(deleteblock, 5) X(deletecell, 4) X(deletecellfirst, 3) X(deletecellend, 3)
#define QX_ARRAY_SCRIPTPAIR(op, at)                                                                    \
  template <> inline constexpr auto qx_kes_bindscript<qx_array_##op> = &qx_array_script##op;        \
  template <> inline constexpr int32_t qx_kes_bindsource<qx_array_script##op> = at;
QX_ARRAY_SCRIPTPAIRS(QX_ARRAY_SCRIPTPAIR)
#undef QX_ARRAY_SCRIPTPAIR

// A typed access of a cell: its bytes, index cells and offset bytes in,
// while the index names a cell of the pair (otherwise nothing is touched).
template <uint32_t Width>
uint32_t qx_array_touchcell(const qx_tkesvalues& v) {
  return v.number[3] >= 0 && v.number[3] < v.number[0] ? Width : 0;
}
inline int64_t qx_array_touchcellat(const qx_tkesvalues& v) { return v.number[3] * v.number[2] + v.number[4]; }
#define QX_ARRAY_GETTERTOUCH(X, name, result) \
  X(qx_array_getcell##name, 1, qx_kes_extent(qx_array_touchcell<qx_array_width##name>).from(qx_array_touchcellat))
#define QX_ARRAY_SETTERTOUCH(X, name, type) \
  X(qx_array_setcell##name, 1,               \
    qx_kes_extent(qx_array_touchcell<qx_array_width##name>).from(qx_array_touchcellat).writes())
// (count, cells, cell size, ...): a pair's cells; the cells a create or a
// copy replaces, and a free's, are only handed to the heap, which takes
// back no block but one of its own.
#define QX_ARRAY_PAIRTOUCH(X, fn) X(fn, 1, qx_kes_area(0, 2).writes())
#define QX_ARRAY_TOUCHES(X)                                                                                       \
  X(qx_array_create, 1, qx_kes_kept())                                                                             \
  X(qx_array_scriptaquire, 1, qx_kes_area(0, 2).writes().orNull())                                              \
  QX_ARRAY_PAIRTOUCH(X, qx_array_scriptinsertcell) QX_ARRAY_PAIRTOUCH(X, qx_array_scriptinsertcellfirst)         \
  QX_ARRAY_PAIRTOUCH(X, qx_array_scriptinsertcellend) QX_ARRAY_PAIRTOUCH(X, qx_array_scriptinsertblock)          \
  QX_ARRAY_PAIRTOUCH(X, qx_array_scriptinsertarray) X(qx_array_scriptinsertarray, 5, qx_kes_area(4, 2))          \
  QX_ARRAY_PAIRTOUCH(X, qx_array_scriptdeletecell) QX_ARRAY_PAIRTOUCH(X, qx_array_scriptdeletecellfirst)         \
  QX_ARRAY_PAIRTOUCH(X, qx_array_scriptdeletecellend) QX_ARRAY_PAIRTOUCH(X, qx_array_scriptdeleteblock)          \
  X(qx_array_copy, 1, qx_kes_kept()) X(qx_array_copy, 4, qx_kes_area(3, 2)) X(qx_array_scriptfree, 1, qx_kes_kept()) \
  X(qx_array_scriptsort, 1, qx_kes_area(0, 2).writes()) X(qx_array_scriptsort, 5, qx_kes_count(2).writes())      \
  X(qx_array_scriptsort, 6, qx_kes_kept()) X(qx_array_scriptbubblesort, 1, qx_kes_area(0, 2).writes())          \
  X(qx_array_scriptbubblesort, 5, qx_kes_count(2).writes()) X(qx_array_scriptbubblesort, 6, qx_kes_kept())      \
  X(qx_array_getcell, 1, qx_kes_kept()) X(qx_array_getcellfirst, 1, qx_kes_kept())                               \
  X(qx_array_getcellend, 1, qx_kes_kept()) X(qx_array_getcellindex, 1, qx_kes_kept())                            \
  X(qx_array_getcellindex, 3, qx_kes_kept()) X(qx_array_setcellvoid, 5, qx_kes_kept())
QX_ARRAY_TOUCHES(QX_KES_TOUCH)
#define QX_ARRAY_GETTERTOUCHES(name, result) QX_ARRAY_GETTERTOUCH(QX_KES_TOUCH, name, result)
#define QX_ARRAY_SETTERTOUCHES(name, type) QX_ARRAY_SETTERTOUCH(QX_KES_TOUCH, name, type)
QX_ARRAY_GETTERS(QX_ARRAY_GETTERTOUCHES)
QX_ARRAY_SETTERS(QX_ARRAY_SETTERTOUCHES)
#undef QX_ARRAY_GETTERTOUCHES
#undef QX_ARRAY_SETTERTOUCHES
