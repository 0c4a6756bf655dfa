// qx_packfile: one buffer stored as one file (PAKF), packed with one of the
// compressor's byte methods behind a 36-byte header:
//   "PAKF", total size (packed + 36), 16-byte name, method, packed size,
//   unpacked size, then the packed bytes. All integers little-endian.
//
// Calls: qx_file, qx_crunch, qx_mem, qx_str.
#pragma once

#include <cstdint>

// Replaces the file with the buffer packed by the method (0..5); the name's
// first 15 characters go into the header. 0, or -1 when the file could not
// be written (the old one kept, the console told which and why), a method
// outside 0..5 and a negative size among the reasons.
int32_t qx_packfile_save(const char* path, const char* name, const void* buffer, int32_t method, int32_t size);
// Loads and unpacks the file into a new engine block (freed by the caller
// with qx_mem_dealloc) and copies the stored name into name (512 bytes; may
// be null). On any failure (missing file, no PAKF header, unknown method,
// sizes that do not fit the file, a stream that does not unpack to exactly
// the stored size) *buffer is null, *size 0, and the result -1.
int32_t qx_packfile_load(const char* path, char* name, void** buffer, int32_t* size);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_packfile_ginstall(qx_tkesclass* c);

// Registered by qx_packfile_ginstall in this order, all as int functions;
// load writes the buffer and size back into its arguments 2 and 3.
#define QX_PACKFILE_GFUNCS(X) X(qx_packfile_ginstall) X(qx_packfile_load) X(qx_packfile_save)

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_packfile_load> = {
    .name = 0, .failure = -1, .content = "damaged or not a packed file"};

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): the stored name a load copies, a whole text (none
// taken); the buffer cell is the binding's own; a save reads size bytes.
QX_KES_TOUCH(qx_packfile_load, 1, qx_kes_name().writes().orNull())
QX_KES_TOUCH(qx_packfile_load, 2, qx_kes_kept())
QX_KES_TOUCH(qx_packfile_save, 2, qx_kes_count(4))
