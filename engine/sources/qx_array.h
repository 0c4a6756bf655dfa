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
