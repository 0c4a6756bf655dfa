// qx_filememory: named files kept in memory.
//
// One table of entries {name, buffer, size}, appended at the end and removed
// anywhere. qx_file looks every name up here before mounted containers and
// the disk, in both open modes, so a memory file hides a member or a disk
// file of the same name. Names are compared ignoring the case of A-Z and are
// not unique; every operation takes the newest entry of a name.
//
// Calls: qx_file, qx_mem, qx_str.
#pragma once

#include <cstdint>

struct qx_tfilememory {
  char* name;         // allocated copy of the name
  uint8_t* buffer;    // the file's bytes (engine allocator block), null when empty
  int32_t size;       // number of bytes
  int32_t capacity;   // bytes the buffer can hold; 0 means exactly size (buffer filled by a caller)
};

// Reads the whole file into a new entry of the same name; 0, or -1 when the
// file cannot be opened. A missing or empty file makes no entry.
int32_t qx_filememory_install(const char* path);
// New entry holding a copy of size bytes of the source.
int32_t qx_filememory_directinstall(const char* name, const void* source, int32_t size);
// New empty entry for the caller to fill with an engine-allocated buffer.
qx_tfilememory* qx_filememory_directcreate(const char* name);
// Buffer and size of the newest entry of the name; null and 0 when none.
// The buffer is valid until the next write to that memory file.
int32_t qx_filememory_getbuffer(const char* name, void** buffer, int32_t* size);
// Frees the newest entry of the name and removes it from the table.
int32_t qx_filememory_uninstall(const char* name);

// ---- Table access for qx_file ----

int32_t qx_filememory_getnbentry();
// Entry at a table index, null outside the table. Valid until the table changes.
qx_tfilememory* qx_filememory_getentry(int32_t index);
// Index of the newest entry whose name equals the name ignoring case, or -1.
int32_t qx_filememory_find(const char* name);
// Makes room for size bytes (new bytes zeroed) and sets the entry's size;
// 0, or -1 when memory runs out.
int32_t qx_filememory_resize(qx_tfilememory* entry, int32_t size);
// Frees the entry's bytes; the entry and its name stay.
void qx_filememory_clear(qx_tfilememory* entry);
// The bytes of from become the entry's (its own are freed); from is left
// empty. A replacement written whole beside a memory file takes its place
// so.
void qx_filememory_takecontent(qx_tfilememory* entry, qx_tfilememory* from);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_filememory_ginstall(qx_tkesclass* c);

// Registered by qx_filememory_ginstall in this order, all as int functions;
// getbuffer writes the buffer and size back into its arguments 1 and 2.
#define QX_FILEMEMORY_GFUNCS(X)                                                                                     \
  X(qx_filememory_ginstall) X(qx_filememory_install) X(qx_filememory_directinstall) X(qx_filememory_directcreate)   \
  X(qx_filememory_getbuffer) X(qx_filememory_uninstall)
template <> inline constexpr int32_t qx_kes_bindresult<qx_filememory_directcreate> = QX_KES_INT;
// A script's install of a file that does not open says which file and why
// (a missing or empty one makes no entry and answers 0).
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_filememory_install> = {
    .name = 0, .failure = -1, .unopened = true, .emptyok = true};
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): an entry's source, its size; the buffer cell getbuffer
// writes is the binding's own.
QX_KES_TOUCH(qx_filememory_directinstall, 1, qx_kes_count(2))
QX_KES_TOUCH(qx_filememory_getbuffer, 1, qx_kes_kept())

// A memory file's bytes, which its uninstall frees, handed to a script.
QX_KES_HOLDS(qx_filememory_getbuffer, 1, -1, "qx_filememory")
