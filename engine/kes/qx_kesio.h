// qx_kesio: bounded reading and plain writing of the script machine's chunk
// files (compiled classes, precompiled headers), private to the Kes folder.
//
// A chunk's payload is outside data: every field is read through a reader
// that knows where its chunk ends, and the first field that would pass the
// end marks the reader as failed, so that a caller checks once, after the
// chunk, and gives the file's failure result.
#pragma once

#include <cstdint>
#include <cstring>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_str.h"
#include "qx_types.h"

// A file opened for reading, closed when its reader is done, a shortage
// that unwinds through the reader included.
struct qx_tkesopenfile {
  int32_t handle = -1;
  explicit qx_tkesopenfile(const char* path) { qx_file_open(path, &handle, QX_FILE_READ); }
  qx_tkesopenfile(const qx_tkesopenfile&) = delete;
  qx_tkesopenfile& operator=(const qx_tkesopenfile&) = delete;
  ~qx_tkesopenfile() { close(); }
  void close() {
    if (handle >= 0) qx_file_close(handle);
    handle = -1;
  }
};

// The payload of the innermost open read chunk, read with bounds.
struct qx_tkeschunkreader {
  int32_t handle;
  int32_t end;  // absolute end of the chunk
  bool ok;      // false once anything was out of bounds
};

// Opens the child chunk of the tag inside the open parent chunk, which
// bounds the search; *found tells whether it exists (the reader then fails).
inline qx_tkeschunkreader qx_kesio_openchild(int32_t handle, const char* tag, int32_t position, bool* found) {
  int32_t start = qx_filechunck_openread(handle, INT32_MAX, tag, position);
  *found = start >= 0;
  return {handle, *found ? qx_filechunck_getcurrentend(handle) : 0, *found};
}

// Bytes of the chunk not read yet.
inline int32_t qx_kesio_left(const qx_tkeschunkreader& r) { return r.end - qx_file_getpos(r.handle); }

inline bool qx_kesio_readbytes(qx_tkeschunkreader& r, void* out, int32_t n) {
  if (!r.ok || n < 0 || n > qx_kesio_left(r) || qx_filechunck_read(r.handle, out, n) != n) return r.ok = false;
  return true;
}

inline bool qx_kesio_readword(qx_tkeschunkreader& r, int32_t* out) {
  uint8_t b[4];
  if (!qx_kesio_readbytes(r, b, 4)) return false;
  *out = static_cast<int32_t>(qx_rd32(b));
  return true;
}

// A count of entries of at least minsize bytes each that room bytes can hold.
inline bool qx_kesio_readcount(qx_tkeschunkreader& r, int32_t* out, int32_t minsize, int32_t room) {
  if (!qx_kesio_readword(r, out)) return false;
  if (*out < 0 || (minsize > 0 && *out > room / minsize)) return r.ok = false;
  return true;
}

// A text entry: its length n with the terminator (minimum..512), then n bytes
// whose last is the terminator. out holds 512 bytes; *length receives n.
inline bool qx_kesio_readtext(qx_tkeschunkreader& r, char* out, int32_t minimum, int32_t* length = nullptr) {
  int32_t n;
  if (!qx_kesio_readword(r, &n) || n < minimum || n > 512 || !qx_kesio_readbytes(r, out, n)) return r.ok = false;
  if (out[n - 1] != 0) return r.ok = false;
  if (length) *length = n;
  return true;
}

// A name entry: a text of 1 to 511 characters with no zero inside.
inline bool qx_kesio_readname(qx_tkeschunkreader& r, char* out) {
  int32_t n = 0;
  if (!qx_kesio_readtext(r, out, 2, &n)) return false;
  if (static_cast<int32_t>(std::strlen(out)) != n - 1) return r.ok = false;
  return true;
}

inline void qx_kesio_writeword(int32_t handle, int32_t v) {
  uint8_t b[4];
  qx_wr32(b, static_cast<uint32_t>(v));
  qx_filechunck_write(handle, b, 4);
}

// A text entry: its length with the terminator, then the text and a zero.
inline void qx_kesio_writetext(int32_t handle, const char* text) {
  if (!text) text = "";
  int32_t n = qx_str_getsize(text) + 1;
  qx_kesio_writeword(handle, n);
  qx_filechunck_write(handle, text, n - 1);
  qx_filechunck_write(handle, "", 1);
}

// Writes a file so that the old file is replaced only once the new one is
// complete; write gives the bytes it wrote. 0, or -1 when the new file could
// not be written (the old one is then left as it was, and the console told
// under the operation's name).
template <class F>
int32_t qx_kesio_writefile(const char* operation, const char* filename, F write) {
  return qx_filereplace_write(operation, filename, [&](int32_t handle) { return write(handle) > 0; });
}
