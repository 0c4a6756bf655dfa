/*
 * Reads and writes nested, tagged chunks through qx_file handles. A chunk is a four-byte tag, a
 * four-byte size that counts these 8 header bytes as well, and then its content, which may hold
 * further chunks. One stack shared by all handles records the open chunks; a close takes the
 * newest record of its handle, so nested chunks must be closed innermost first. Reading walks
 * sibling headers until a tag matches, bounded by the enclosing chunk. Writing puts a provisional
 * header down, adds every counted byte to all open write chunks of the handle, and patches the
 * size at the close.
 */
#include "qx_filechunck.h"
#include "qx_kesbind.h"

#include <cstring>

#include "qx_crunch.h"
#include "qx_file.h"
#include "qx_mem.h"
#include "qx_types.h"
#include "qx_unwind.h"

constexpr char kSource[] = QX_SOURCE(qx_filechunck);

namespace {

constexpr uint32_t kread = 1;
constexpr uint32_t kwrite = 2;

// The open-chunk stack of every handle; newer records stand higher.
struct filechunckstate {
  // Null whenever count is 0: the first push allocates it and the last removal frees it. A push
  // may move the array and a removal shifts it, so a pointer into it holds only until the next of
  // either.
  qx_tfilechunck* cells = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
filechunckstate g;

// Index of the topmost record of the handle below index `below`, or -1.
int32_t topmost(int32_t handle, int32_t below) {
  for (int32_t i = below - 1; i >= 0; --i)
    if (g.cells[i].handle == handle) return i;
  return -1;
}

bool hasopen(int32_t handle, uint32_t flag) {
  // A record at any depth opens the gate, not only the innermost one.
  for (int32_t i = 0; i < g.count; ++i)
    if (g.cells[i].handle == handle && (g.cells[i].flags & flag)) return true;
  return false;
}

void removeat(int32_t index);

// A handle abandoned by an operation a shortage unwound takes the chunks
// it left open with it.
void forget(int32_t handle) {
  // Going downwards is what makes removal safe here: removeat shifts down only records already
  // visited.
  for (int32_t i = g.count - 1; i >= 0; --i)
    if (g.cells[i].handle == handle) removeat(i);
}

qx_tfilechunck* push(int32_t handle, uint32_t flags, int32_t start) {
  // The static initialiser runs once, so the hook is set by the first push, before any record
  // exists that it could have to forget.
  static const bool hooked = (qx_file_setclosehook(forget), true);
  (void)hooked;
  if (g.count == g.capacity) {
    int32_t capacity = g.capacity ? g.capacity * 2 : 32;
    void* cells = qx_mem_realloc(g.cells, static_cast<uint32_t>(capacity) * sizeof(qx_tfilechunck), kSource, __LINE__);
    // A failed growth leaves the old array, count and capacity as they were, so the chunks already
    // open stay usable.
    if (!cells) return nullptr;
    g.cells = static_cast<qx_tfilechunck*>(cells);
    g.capacity = capacity;
  }
  qx_tfilechunck* r = &g.cells[g.count++];
  std::memset(r, 0, sizeof(*r));
  r->flags = flags;
  r->start = start;
  r->handle = handle;
  return r;
}

void removeat(int32_t index) {
  std::memmove(&g.cells[index], &g.cells[index + 1], static_cast<size_t>(g.count - index - 1) * sizeof(qx_tfilechunck));
  if (--g.count == 0) {
    qx_mem_dealloc(g.cells, kSource, __LINE__);
    g.cells = nullptr;
    g.capacity = 0;
  }
}

int32_t foldtag(int32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Tags compare ignoring the case of A-Z, over four bytes or up to a shorter
// tag's terminator.
bool sametag(const uint8_t* found, const char* tag) {
  for (int32_t i = 0; i < 4; ++i) {
    int32_t want = static_cast<uint8_t>(tag[i]);
    if (foldtag(found[i]) != foldtag(want)) return false;
    // A tag shorter than four characters must meet a zero byte in the file where it ends, which is
    // how openwrite pads it; the bytes after that are not compared.
    if (!want) return true;
  }
  return true;
}

}  // namespace

// Returns the absolute offset of the found chunk's header, or -1, and leaves the file just after
// that header. position counts from the parent's content, or from the start of the file when the
// handle has no open chunk. The record is pushed only after a match, so a failed search leaves the
// stack alone but may have moved the file position.
int32_t qx_filechunck_openread(int32_t handle, int32_t limit, const char* tag, int32_t position) {
  if (!tag) return -1;
  int64_t from, end;
  int32_t parent = topmost(handle, g.count);
  if (parent >= 0) {
    from = static_cast<int64_t>(g.cells[parent].start) + 8 + position;
    end = g.cells[parent].end;
  } else {
    from = position;
    end = limit;
  }
  if (from < 0 || from >= end || end > limit) return -1;
  qx_file_seek(handle, static_cast<int32_t>(from), 0);
  // qx_file_seek clamps to the file, so a start beyond its end shows only as a position that
  // differs from the one asked for.
  if (qx_file_lasterror() != 0 || qx_file_getpos(handle) != from) return -1;
  int64_t at = from;
  uint8_t header[8];
  for (;;) {
    // Every header lies inside the search range and every size is at least
    // a header, so the walk always moves forward and stays in the range.
    if (at + 8 > end || qx_file_read(handle, header, 8) != 8) return -1;
    int32_t size = static_cast<int32_t>(qx_rd32(header + 4));
    // A stored size of 2^31 or more reads as negative and fails the first test; at is 64 bits
    // wide, so the sum cannot overflow.
    if (size < 8 || at + size > end) return -1;
    if (sametag(header, tag)) break;
    at += size;
    // A sibling reached by skipping must start a header's length before the
    // end: an empty chunk that closes its parent is not found this way.
    if (at + 8 >= end) return -1;
    qx_file_seek(handle, static_cast<int32_t>(at), 0);
    if (qx_file_lasterror() != 0) return -1;
  }
  int32_t start = static_cast<int32_t>(at);
  qx_tfilechunck* r = push(handle, kread, start);
  if (!r) return -1;
  r->end = start + static_cast<int32_t>(qx_rd32(header + 4));
  return start;
}

int32_t qx_filechunck_getdepth(int32_t handle) {
  int32_t depth = 0;
  for (int32_t i = 0; i < g.count; ++i) depth += g.cells[i].handle == handle;
  return depth;
}

// Drops records only: the file is neither written nor moved, so sizes of write chunks dropped here
// are not patched as qx_filechunck_close would do.
void qx_filechunck_closeto(int32_t handle, int32_t depth) {
  for (int32_t i = g.count - 1; i >= 0 && qx_filechunck_getdepth(handle) > depth; --i)
    if (g.cells[i].handle == handle) removeat(i);
}

void qx_filechunck_openwrite(int32_t handle, const char* tag) {
  if (!tag) return;
  qx_tfilechunck* r = push(handle, kwrite, qx_file_getpos(handle));
  if (!r) return;
  uint8_t header[8] = {};
  for (int32_t i = 0; i < 4 && tag[i]; ++i) header[i] = static_cast<uint8_t>(tag[i]);
  // The tag stands in the size field until qx_filechunck_close overwrites it.
  std::memcpy(header + 4, header, 4);
  qx_file_write(handle, header, 8);
  // The new record is counted too. An empty chunk inside a fresh one thus gives sizes 8 and 16,
  // and 8 is the least that openread accepts.
  for (int32_t i = 0; i < g.count; ++i)
    if (g.cells[i].handle == handle) g.cells[i].size += 8;
}

// For a write chunk the result is its whole size; for a read chunk it is the position to hand to
// the next openread to go on behind it.
int32_t qx_filechunck_close(int32_t handle) {
  int32_t top = topmost(handle, g.count);
  if (top < 0) return 0;
  qx_tfilechunck r = g.cells[top];
  if (r.flags & kwrite) {
    int32_t back = qx_file_getpos(handle);
    // With start 100 and size 24, the size goes to offset 104 and writing resumes where it stood.
    qx_file_seek(handle, r.start + 4, 0);
    qx_file_writeint32(handle, r.size);
    qx_file_seek(handle, back, 0);
    removeat(top);
    return r.size;
  }
  removeat(top);
  int32_t below = topmost(handle, top);
  // A parent at 100 and a chunk ending at 150 give 42, which openread turns back into 100 + 8 + 42
  // = 150. Without a parent, -8 cancels the header and the result is the absolute end.
  int64_t base = below >= 0 ? g.cells[below].start : -8;
  int64_t after = r.end - base - 8;
  return after < 0 ? 0 : static_cast<int32_t>(after);
}

void qx_filechunck_seek(int32_t handle, int32_t offset, int32_t whence) {
  // Offsets are the file's own, not relative to the chunk.
  if (hasopen(handle, kread)) qx_file_seek(handle, offset, whence);
}

int32_t qx_filechunck_read(int32_t handle, void* destination, int32_t count) {
  if (!hasopen(handle, kread)) return 0;
  return qx_file_read(handle, destination, count);
}

int32_t qx_filechunck_readcpu(int32_t handle, void* destination, int32_t count) {
  return qx_filechunck_read(handle, destination, count);
}

int32_t qx_filechunck_write(int32_t handle, const void* source, int32_t count) {
  if (!hasopen(handle, kwrite)) return 0;
  qx_file_write(handle, source, count);
  qx_filechunck_update(handle, count);
  return count;
}

int32_t qx_filechunck_writecpu(int32_t handle, const void* source, int32_t count) {
  return qx_filechunck_write(handle, source, count);
}

// Returns 0 when exactly unpacked bytes were produced, else -1. Method 0 means the bytes are
// stored as they are.
int32_t qx_filechunck_readdata(int32_t handle, int32_t stored, int32_t unpacked, void* destination, int32_t method) {
  if (!hasopen(handle, kread) || !destination || stored < 0 || unpacked < 0) return -1;
  if (method == 0) {
    // A stored block must fill the destination exactly.
    if (stored != unpacked) return -1;
    return qx_filechunck_read(handle, destination, stored) == stored ? 0 : -1;
  }
  if (unpacked == 0) return 0;
  // Never allocate more than the file can still hold.
  int32_t pos = qx_file_getpos(handle);
  int32_t at = qx_filechunck_getcurrentend(handle);
  if (stored == 0 || (at > 0 && stored > at - pos)) return -1;
  auto* packed = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(stored), kSource, __LINE__));
  if (!packed) return -1;
  // Frees the buffer only when an exception passes through; the normal path frees it below.
  qx_tonunwind drop([&] { qx_mem_dealloc(packed, kSource, __LINE__); });
  int32_t result = -1;
  if (qx_file_read(handle, packed, stored) == stored) {
    const uint8_t* src = packed;
    auto* dst = static_cast<uint8_t*>(destination);
    result = qx_crunch_unpack(&src, stored, &dst, unpacked, unpacked, method);
    if (result == 0 && dst != static_cast<uint8_t*>(destination) + unpacked) result = -1;
  }
  qx_mem_dealloc(packed, kSource, __LINE__);
  return result;
}

// Returns the bytes written after packing, not size; readdata needs that number as stored.
int32_t qx_filechunck_writedata(int32_t handle, int32_t size, const void* source, int32_t method) {
  if (!hasopen(handle, kwrite) || size < 0 || (size > 0 && !source)) return 0;
  if (method == 0) return qx_filechunck_write(handle, source, size);
  int32_t room = qx_crunch_getsize(size);
  auto* packed = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(room), kSource, __LINE__));
  if (!packed) return 0;
  qx_tonunwind drop([&] { qx_mem_dealloc(packed, kSource, __LINE__); });
  int32_t n = size;
  int32_t written = 0;
  if (qx_crunch_pack(source, nullptr, packed, 0, &n, method) == 0) written = qx_filechunck_write(handle, packed, n);
  qx_mem_dealloc(packed, kSource, __LINE__);
  return written;
}

// Code that writes content with qx_file_write directly must report its count here, or the
// enclosing sizes come out short.
void qx_filechunck_update(int32_t handle, int32_t count) {
  for (int32_t i = 0; i < g.count; ++i)
    if (g.cells[i].handle == handle && (g.cells[i].flags & kwrite)) g.cells[i].size += count;
}

int32_t qx_filechunck_getcurrentstart(int32_t handle) {
  // The innermost read chunk answers. 0 means none is open, but also a chunk at the very start of
  // the file.
  for (int32_t i = g.count - 1; i >= 0; --i)
    if (g.cells[i].handle == handle && (g.cells[i].flags & kread)) return g.cells[i].start;
  return 0;
}

int32_t qx_filechunck_getcurrentend(int32_t handle) {
  for (int32_t i = g.count - 1; i >= 0; --i)
    if (g.cells[i].handle == handle && (g.cells[i].flags & kread)) return g.cells[i].end;
  return 0;
}

int32_t qx_filechunck_getsize(int32_t handle) {
  for (int32_t i = 0; i < g.count; ++i) {
    const qx_tfilechunck& r = g.cells[i];
    if (r.handle != handle) continue;
    return (r.flags & kwrite) ? r.size : r.end - r.start + 1;
  }
  return 0;
}

// ---- Typed reads and writes: the file API's conversions behind the gates ----

#define QX_FILECHUNCK_READS(X) \
  X(readint8, int32_t)         \
  X(readuint8, int32_t)        \
  X(readint16, int32_t)        \
  X(readuint16, int32_t)       \
  X(readint32, int32_t)        \
  X(readuint32, uint32_t)      \
  X(readint64, int32_t)        \
  X(readuint64, uint32_t)      \
  X(readint, int32_t)          \
  X(readfloat, float)          \
  X(readfloat32, float)        \
  X(readfloat16, float)        \
  X(readfloat64, float)        \
  X(readvoid, uint32_t)

// The last column is what each write adds to the open chunks' sizes, so it must equal the bytes
// the qx_file function of that name moves.
#define QX_FILECHUNCK_WRITES(X) \
  X(writeint8, int32_t, 1)      \
  X(writeint16, int32_t, 2)     \
  X(writeint32, int32_t, 4)     \
  X(writeint64, int32_t, 4)     \
  X(writeint, int32_t, 4)       \
  X(writefloat, float, 4)       \
  X(writefloat32, float, 4)     \
  X(writefloat16, float, 2)     \
  X(writefloat64, float, 8)     \
  X(writevoid, uint32_t, 4)

#define QX_FILECHUNCK_DEFREAD(op, type)                           \
  int32_t qx_filechunck_##op(int32_t handle, type* value) {       \
    return hasopen(handle, kread) ? qx_file_##op(handle, value) : 0; \
  }
#define QX_FILECHUNCK_DEFWRITE(op, type, bytes)              \
  int32_t qx_filechunck_##op(int32_t handle, type value) {   \
    if (!hasopen(handle, kwrite)) return 0;                  \
    qx_file_##op(handle, value);                             \
    qx_filechunck_update(handle, bytes);                     \
    return bytes;                                            \
  }

QX_FILECHUNCK_READS(QX_FILECHUNCK_DEFREAD)
QX_FILECHUNCK_WRITES(QX_FILECHUNCK_DEFWRITE)

int32_t qx_filechunck_readstring(int32_t handle, char* text) { return qx_filechunck_read(handle, text, 512); }
// Always takes 512 bytes from text, whatever its length, so the buffer must be that large.
int32_t qx_filechunck_writestring(int32_t handle, const char* text) { return qx_filechunck_write(handle, text, 512); }

// ---- Script operations ----

int32_t qx_filechunck_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_FILECHUNCK_GFUNCS);
  return 0;
}
