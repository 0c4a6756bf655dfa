// qx_filechunck: the engine's chunk container.
//
// A chunk is a four-character tag, a signed 32-bit little-endian size that
// counts the 8 header bytes, and a payload of fields and nested chunks;
// siblings follow each other without gaps. The module keeps one stack of
// open chunks shared by all file handles: writers open a chunk, write its
// payload through the gated writes and close it (the size is patched in);
// readers find a chunk by tag (ignoring case) inside the chunk they are in,
// read inside it and close it. Each operation works on the topmost record of
// its handle.
//
// Calls: qx_file, qx_crunch (data blocks), qx_mem, qx_sys (half floats).
#pragma once

#include <cstdint>

#include "qx_file.h"

struct qx_tfilechunck {
  uint32_t flags;  // bit 0 opened for reading, bit 1 opened for writing
  int32_t start;   // absolute file position of the chunk's tag
  int32_t end;     // read chunks: first byte after the chunk
  int32_t size;    // write chunks: bytes written so far, header included
  int32_t handle;  // qx_file handle
};

// Finds the chunk of the tag inside the innermost open chunk of the handle,
// from position (relative to that chunk's payload; absolute with no chunk
// open, searching up to limit, the file size). Returns the chunk's absolute
// start and leaves the file at its payload, or -1 (stack unchanged).
int32_t qx_filechunck_openread(int32_t handle, int32_t limit, const char* tag, int32_t position);
// Starts a chunk at the current position.
void qx_filechunck_openwrite(int32_t handle, const char* tag);
// Closes the innermost open chunk of the handle. Write chunk: patches and
// returns its size. Read chunk: returns the position after it, relative to
// the enclosing payload (absolute at the top level), for the next search.
// None open: 0.
int32_t qx_filechunck_close(int32_t handle);
// How many chunks the handle has open; qx_filechunck_closeto forgets those
// opened above that depth, so that a reader that catches a shortage part-way
// leaves the handle's chunks as it found them. Not script operations.
int32_t qx_filechunck_getdepth(int32_t handle);
void qx_filechunck_closeto(int32_t handle, int32_t depth);
// qx_file_seek in file positions, while a read chunk is open.
void qx_filechunck_seek(int32_t handle, int32_t offset, int32_t whence);
// Reads act only while the handle has an open read chunk, writes only while
// it has an open write chunk; otherwise they do nothing and return 0.
int32_t qx_filechunck_read(int32_t handle, void* destination, int32_t count);
int32_t qx_filechunck_readcpu(int32_t handle, void* destination, int32_t count);
int32_t qx_filechunck_write(int32_t handle, const void* source, int32_t count);
int32_t qx_filechunck_writecpu(int32_t handle, const void* source, int32_t count);
// Reads a data block of stored bytes and unpacks it (method 0..5) into the
// destination, which holds the unpacked size. 0, or -1 when the block cannot
// be read or does not unpack to exactly that size.
int32_t qx_filechunck_readdata(int32_t handle, int32_t stored, int32_t unpacked, void* destination, int32_t method);
// Packs size bytes with the method and writes them; returns the stored size
// (0 with no write chunk open).
int32_t qx_filechunck_writedata(int32_t handle, int32_t size, const void* source, int32_t method);
// Adds count to the size of every open write chunk of the handle.
void qx_filechunck_update(int32_t handle, int32_t count);
// Start / end of the innermost open read chunk of the handle, 0 when none.
int32_t qx_filechunck_getcurrentstart(int32_t handle);
int32_t qx_filechunck_getcurrentend(int32_t handle);
// Outermost open chunk of the handle: write chunk its size so far, read
// chunk its stored size + 1; 0 when none.
int32_t qx_filechunck_getsize(int32_t handle);

// ---- Typed reads and writes through the gated operations ----
// The 64-bit names move 4 bytes; strings move a whole 512-byte text.

int32_t qx_filechunck_readint8(int32_t handle, int32_t* value);
int32_t qx_filechunck_readuint8(int32_t handle, int32_t* value);
int32_t qx_filechunck_writeint8(int32_t handle, int32_t value);
int32_t qx_filechunck_readint16(int32_t handle, int32_t* value);
int32_t qx_filechunck_readuint16(int32_t handle, int32_t* value);
int32_t qx_filechunck_writeint16(int32_t handle, int32_t value);
int32_t qx_filechunck_readint32(int32_t handle, int32_t* value);
int32_t qx_filechunck_readuint32(int32_t handle, uint32_t* value);
int32_t qx_filechunck_writeint32(int32_t handle, int32_t value);
int32_t qx_filechunck_readint64(int32_t handle, int32_t* value);
int32_t qx_filechunck_readuint64(int32_t handle, uint32_t* value);
int32_t qx_filechunck_writeint64(int32_t handle, int32_t value);
int32_t qx_filechunck_readint(int32_t handle, int32_t* value);
int32_t qx_filechunck_writeint(int32_t handle, int32_t value);
int32_t qx_filechunck_readfloat(int32_t handle, float* value);
int32_t qx_filechunck_writefloat(int32_t handle, float value);
int32_t qx_filechunck_readfloat32(int32_t handle, float* value);
int32_t qx_filechunck_writefloat32(int32_t handle, float value);
int32_t qx_filechunck_readfloat16(int32_t handle, float* value);
int32_t qx_filechunck_writefloat16(int32_t handle, float value);
int32_t qx_filechunck_readfloat64(int32_t handle, float* value);
int32_t qx_filechunck_writefloat64(int32_t handle, float value);
int32_t qx_filechunck_readvoid(int32_t handle, uint32_t* value);
int32_t qx_filechunck_writevoid(int32_t handle, uint32_t value);
int32_t qx_filechunck_readstring(int32_t handle, char* text);
int32_t qx_filechunck_writestring(int32_t handle, const char* text);

// ---- Scoped reads ----

// A chunk found and opened for reading (qx_filechunck_openread) that is
// closed again when the scope ends, whatever the read decided: a reader that
// refuses its input leaves the chunk stack as it found it.
class qx_filechunckscope {
 public:
  qx_filechunckscope(int32_t handle, int32_t limit, const char* tag, int32_t position)
      : handle_(handle), start_(qx_filechunck_openread(handle, limit, tag, position)) {}
  ~qx_filechunckscope() { close(); }
  qx_filechunckscope(const qx_filechunckscope&) = delete;
  qx_filechunckscope& operator=(const qx_filechunckscope&) = delete;
  bool found() const { return start_ >= 0; }
  // The chunk's absolute start (its tag); -1 when not found or closed.
  int32_t start() const { return start_; }
  // Bytes of payload from the file position to the chunk's end.
  int64_t left() const { return static_cast<int64_t>(qx_filechunck_getcurrentend(handle_)) - qx_file_getpos(handle_); }
  // Bytes of payload of the whole chunk (its tag and size word left out).
  int64_t size() const {
    return static_cast<int64_t>(qx_filechunck_getcurrentend(handle_)) - qx_filechunck_getcurrentstart(handle_) - 8;
  }
  // Closes the chunk now; the position after it for the next search (0 when
  // it was not open).
  int32_t close() {
    if (start_ < 0) return 0;
    start_ = -1;
    return qx_filechunck_close(handle_);
  }

 private:
  int32_t handle_;
  int32_t start_;
};

// ---- Whole files ----

// A record read from a whole file by its module's chunk reader: the file
// opened for reading, the reader given the handle, the file's size as the
// search limit and position 0, the file closed again. Null for a missing or
// empty file, one that does not open, or what the reader refuses.
template <class T>
T* qx_filechunck_loadfile(const char* filename, T* (*loadchunck)(int32_t handle, int32_t limit, int32_t position)) {
  int32_t size = qx_file_getsize(filename);
  if (size <= 0) return nullptr;
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return nullptr;
  T* record = loadchunck(handle, size, 0);
  qx_file_close(handle);
  return record;
}

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_filechunck_ginstall(qx_tkesclass* c);

// The 26 typed reads and writes, in registration order.
#define QX_FILECHUNCK_TYPED(X) \
  X(qx_filechunck_readint8) X(qx_filechunck_readuint8) X(qx_filechunck_writeint8) X(qx_filechunck_readint16)   \
  X(qx_filechunck_readuint16) X(qx_filechunck_writeint16) X(qx_filechunck_readint32)                           \
  X(qx_filechunck_readuint32) X(qx_filechunck_writeint32) X(qx_filechunck_readint64)                           \
  X(qx_filechunck_readuint64) X(qx_filechunck_writeint64) X(qx_filechunck_readint) X(qx_filechunck_writeint)   \
  X(qx_filechunck_readvoid) X(qx_filechunck_writevoid) X(qx_filechunck_readfloat) X(qx_filechunck_writefloat)  \
  X(qx_filechunck_readfloat32) X(qx_filechunck_writefloat32) X(qx_filechunck_readfloat16)                      \
  X(qx_filechunck_writefloat16) X(qx_filechunck_readfloat64) X(qx_filechunck_writefloat64)                     \
  X(qx_filechunck_readstring) X(qx_filechunck_writestring)                                                    
// Registered by qx_filechunck_ginstall in this order, all as int functions.
#define QX_FILECHUNCK_GFUNCS(X) \
  X(qx_filechunck_ginstall) X(qx_filechunck_openread) X(qx_filechunck_openwrite) X(qx_filechunck_seek)  \
  X(qx_filechunck_read) X(qx_filechunck_readcpu) X(qx_filechunck_readdata) X(qx_filechunck_write)       \
  X(qx_filechunck_writecpu) X(qx_filechunck_writedata) QX_FILECHUNCK_TYPED(X) X(qx_filechunck_update)   \
  X(qx_filechunck_close) X(qx_filechunck_getcurrentstart) X(qx_filechunck_getcurrentend)                \
  X(qx_filechunck_getsize)                                                                             

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a read or write its count; a data block read its
// unpacked size, one written its size; readstring a whole text of 512 bytes.
#define QX_FILECHUNCK_TOUCHES(X)                                                                                  \
  X(qx_filechunck_read, 1, qx_kes_count(2).writes()) X(qx_filechunck_readcpu, 1, qx_kes_count(2).writes())        \
  X(qx_filechunck_readdata, 3, qx_kes_count(2).writes()) X(qx_filechunck_write, 1, qx_kes_count(2))              \
  X(qx_filechunck_writecpu, 1, qx_kes_count(2)) X(qx_filechunck_writedata, 2, qx_kes_count(1))                   \
  X(qx_filechunck_readstring, 1, qx_kes_fixed(512).writes())
QX_FILECHUNCK_TOUCHES(QX_KES_TOUCH)
