// qx_hashtable: tables of 256 or 65,536 buckets addressed directly by a key
// the caller computes (no hashing, no probing), for scripts.
//
// A bucket is null until its first insert, then a plain cell container whose
// cells each hold a user pointer and an optional nested table of the same
// kind. A key above the table's last bucket, an index outside its bucket or
// a null table makes every operation do nothing (or give 0 or null).
// Calls qx_xarray for the buckets, qx_mem for the records.
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_txarray;

struct qx_thashtable {
  void* owner;                  // the wrapping object, or null
  qx_tdestroycallback destroy;  // the owner's callback, or null
  int32_t kind;                 // 0: keys 0-255, 1: keys 0-65,535
  qx_txarray** buckets;         // one per key, null until its first cell
};

// ---- Tables ----

qx_thashtable* qx_hashtable_new8();
qx_thashtable* qx_hashtable_new16();
// Frees the table with every nested table, then calls the owner.
void qx_hashtable_free(qx_thashtable* table);

// ---- Cells of a bucket ----

int32_t qx_hashtable_getnbcell(const qx_thashtable* table, uint32_t key);
// Appends a cell holding the pointer (and no nested table).
void qx_hashtable_insertcell(qx_thashtable* table, uint32_t key, void* pointer);
// Removes the cell, freeing its nested table; an emptied bucket goes.
void qx_hashtable_deletecell(qx_thashtable* table, uint32_t key, int32_t index);
// Empties every bucket; the table stays.
void qx_hashtable_deleteallcell(qx_thashtable* table);
void* qx_hashtable_getpointer(const qx_thashtable* table, uint32_t key, int32_t index);
void qx_hashtable_setpointer(qx_thashtable* table, uint32_t key, int32_t index, void* pointer);

// ---- Nested tables ----

// Gives the cell a new table of the same kind and returns it. A table the
// cell already had is not freed: the caller may still hold it.
qx_thashtable* qx_hashtable_inserthashtable(qx_thashtable* table, uint32_t key, int32_t index);
// Frees the cell's nested table and clears the link.
void qx_hashtable_deletehashtable(qx_thashtable* table, uint32_t key, int32_t index);
qx_thashtable* qx_hashtable_gethashtable(const qx_thashtable* table, uint32_t key, int32_t index);

// ---- Owner link ----

void* qx_hashtable_getparentclass(const qx_thashtable* table);
void qx_hashtable_setparentclass(qx_thashtable* table, void* owner, qx_tdestroycallback destroy);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the operations below into c (into the plug-in registry for null).
int32_t qx_hashtable_ginstall(qx_tkesclass* c);

// Registered by qx_hashtable_ginstall in this order. Tables and user
// pointers are pointer results; a null table is reported.
#define QX_HASHTABLE_GFUNCS(X)                                                                                     \
  X(qx_hashtable_ginstall) X(qx_hashtable_getparentclass) X(qx_hashtable_setparentclass) X(qx_hashtable_new8)      \
  X(qx_hashtable_new16) X(qx_hashtable_free) X(qx_hashtable_getnbcell) X(qx_hashtable_insertcell)                  \
  X(qx_hashtable_deletecell) X(qx_hashtable_deleteallcell) X(qx_hashtable_getpointer) X(qx_hashtable_setpointer)   \
  X(qx_hashtable_inserthashtable) X(qx_hashtable_deletehashtable) X(qx_hashtable_gethashtable)

// The table made and not yet freed at that address, or null for anything
// else: the only tables a script may name.
qx_thashtable* qx_hashtable_find(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_thashtable*, Name, false> : liverecord<qx_thashtable, qx_hashtable_find, "qx_hashtable"> {};
}  // namespace qx_kesglue

// A parent value and the pointers a table stores are values kept and handed
// back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_hashtable_setparentclass, 1, qx_kes_kept())
QX_KES_TOUCH(qx_hashtable_insertcell, 2, qx_kes_kept())
QX_KES_TOUCH(qx_hashtable_setpointer, 3, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_hashtable_free, 0x1)
