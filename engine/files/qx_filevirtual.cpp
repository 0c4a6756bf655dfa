#include "qx_filevirtual.h"

#include <cstring>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filememory.h"
#include "qx_filereplace.h"
#include "qx_kesbind.h"
#include "qx_liveset.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

constexpr char kSource[] = QX_SOURCE(qx_filevirtual);

namespace {

constexpr int32_t kblock = 65536;         // copy block of the builder, extract and attach
constexpr int32_t kerrorcolour = 0x8000;  // builder errors, RGB565
constexpr int32_t kflattable = 80;        // bytes before the flat form's member table
constexpr int32_t kfirstmember = 28;      // FVRT, VERS and FILE headers before the first member

// Mounted containers in mount order. Cells hold pointers so that a
// container keeps its address while others are mounted and unmounted.
struct filevirtualstate {
  qx_tfilevirtual** cells = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
filevirtualstate g;
// The mounted containers: the records a script may name.
QX_LIVESET(live, "qx_filevirtual")

// The one builder: member table, output handle, offset of the next member.
struct builderstate {
  qx_tstringarray* files = nullptr;
  int32_t handle = -1;
  int32_t next = 0;
  char output[512] = {};  // the container's name, for the console
};
builderstate b;

bool append(qx_tfilevirtual* c) {
  if (!live().add(c)) return false;
  if (g.count == g.capacity) {
    int32_t capacity = g.capacity ? g.capacity * 2 : 8;
    void* cells = qx_mem_realloc(g.cells, static_cast<uint32_t>(capacity) * sizeof(qx_tfilevirtual*), kSource, __LINE__);
    if (!cells) {
      live().remove(c);
      return false;
    }
    g.cells = static_cast<qx_tfilevirtual**>(cells);
    g.capacity = capacity;
  }
  g.cells[g.count++] = c;
  return true;
}

// Frees a container that is not (or no longer) in the mounted list.
void release(qx_tfilevirtual* c) {
  live().remove(c);
  if (c->handle >= 0) qx_file_close(c->handle);
  qx_stringarray_free(c->files);
  if (c->name) qx_mem_dealloc(c->name, kSource, __LINE__);
  qx_mem_dealloc(c, kSource, __LINE__);
}

// Current form: FVRT { VERS, FILE, SARR } at start. The member table's
// offsets become absolute.
bool readfvrt(qx_tfilevirtual* c, int32_t size, int32_t start) {
  int32_t h = c->handle;
  if (qx_filechunck_openread(h, size, "VERS", 0) < 0) return false;
  int32_t version = 0;
  qx_filechunck_readint(h, &version);
  qx_filechunck_close(h);
  if (qx_filechunck_openread(h, size, "FILE", 0) < 0) return false;
  qx_filechunck_close(h);
  c->files = qx_stringarray_loadchunck(h, size, 0);
  if (!c->files) return false;
  for (int32_t i = 0; i < qx_stringarray_getnbstring(c->files); ++i)
    qx_stringarray_setuserid(c->files, i, qx_stringarray_getuserid(c->files, i) + start);
  return true;
}

// Older flat form: from start + 80, entries of a zero-ended name, a 32-bit
// size and a 32-bit offset, up to a zero byte where a name would start. The
// member bytes follow the table.
bool readflat(qx_tfilevirtual* c, const char* path, int32_t start) {
  int32_t h = c->handle;
  c->files = qx_stringarray_new();
  if (!c->files) return false;
  qx_file_seek(h, start + kflattable, 0);
  int64_t length = kflattable;
  int32_t ch = 0;
  if (qx_file_readuint8(h, &ch) != 1) return false;
  ++length;
  while (ch != 0) {
    char name[512];
    int32_t n = 0;
    name[n++] = static_cast<char>(ch);
    // A name holds at most 510 characters: one that reaches 511 has lost
    // its terminator.
    for (;;) {
      if (n == 511) {
        qx_winbox_printconsol("qx_filevirtual_insert() error: Terminal character not found:");
        qx_winbox_printconsol(path);
        return false;
      }
      if (qx_file_readuint8(h, &ch) != 1) return false;
      ++length;
      if (ch == 0) break;
      name[n++] = static_cast<char>(ch);
    }
    name[n] = 0;
    int32_t membersize = 0, offset = 0;
    if (qx_file_readint32(h, &membersize) != 4 || qx_file_readint32(h, &offset) != 4) return false;
    length += 8;
    int32_t i = qx_stringarray_insertstring(c->files, name);
    qx_stringarray_setuservalue(c->files, i, membersize);
    qx_stringarray_setuserid(c->files, i, static_cast<int32_t>(start + static_cast<int64_t>(offset)));
    if (qx_file_readuint8(h, &ch) != 1) return false;
    ++length;
  }
  for (int32_t i = 0; i < qx_stringarray_getnbstring(c->files); ++i)
    qx_stringarray_setuserid(c->files, i, static_cast<int32_t>(qx_stringarray_getuserid(c->files, i) + length));
  return true;
}

// Every member must lie inside the container file, so that no member read
// reaches outside it.
bool membersinside(qx_tfilevirtual* c, int32_t size) {
  for (int32_t i = 0; i < qx_stringarray_getnbstring(c->files); ++i) {
    int64_t offset = qx_stringarray_getuserid(c->files, i);
    int64_t length = qx_stringarray_getuservalue(c->files, i);
    if (offset < 0 || length < 0 || offset + length > size) return false;
  }
  return true;
}

// Moves length bytes from one handle to another in 64 KB blocks; the count
// actually moved.
int32_t copyblocks(int32_t from, int32_t to, int32_t length, uint8_t* block) {
  int32_t moved = 0;
  while (moved < length) {
    int32_t n = length - moved < kblock ? length - moved : kblock;
    int32_t got = qx_file_read(from, block, n);
    if (got <= 0) break;
    if (to >= 0) qx_file_write(to, block, got);
    moved += got;
  }
  return moved;
}

void showconsol() { qx_winbox_showconsol(-1, -1); }

void printerror(const char* text) {
  qx_winbox_printcolorconsol(text, kerrorcolour);
  showconsol();
}

// A member name that stays under the output folder once backslashes are
// slashes: not absolute, no drive letter, no ".." component.
bool safemember(const char* name, char* out) {
  qx_str_copy(out, name);
  int32_t n = qx_str_getsize(out);
  for (int32_t i = 0; i < n; ++i)
    if (out[i] == '\\') out[i] = '/';
  if (n == 0 || out[0] == '/' || (n >= 2 && out[1] == ':')) return false;
  for (int32_t i = 0; i < n;) {
    int32_t j = i;
    while (j < n && out[j] != '/') ++j;
    if (j - i == 2 && out[i] == '.' && out[i + 1] == '.') return false;
    i = j + 1;
  }
  return true;
}

// The shared body of the directory adders: files first .. first + count - 1
// of the directory, each added as one member (packed when method >= 0).
int32_t adddirectory(const char* directory, const char* prefix, int32_t first, int32_t count, int32_t method) {
  int64_t end = count == 0 ? INT32_MAX : static_cast<int64_t>(first) + count;
  char previous[512], name[512];
  qx_file_getcurrentdirectory(previous);
  char* kept = nullptr;  // 512-byte names
  int32_t nbkept = 0;
  int32_t result = 0;
  bool any = false;
  if (qx_file_setcurrentdirectory(directory) == 0) {
    qx_file_getfirstfile(name);
    for (int64_t i = 0; name[0]; ++i) {
      any = true;
      if (i >= first && i < end) {
        void* p = qx_mem_realloc(kept, static_cast<uint32_t>(nbkept + 1) * 512, kSource, __LINE__);
        if (!p) break;
        kept = static_cast<char*>(p);
        std::memcpy(kept + static_cast<size_t>(nbkept++) * 512, name, 512);
      }
      if (i + 1 >= end) {
        result = 1;
        break;
      }
      qx_file_getnextfile(name);
    }
    qx_file_closegetfile();
    qx_file_setcurrentdirectory(previous);
  }
  if (!any) {
    if (kept) qx_mem_dealloc(kept, kSource, __LINE__);
    printerror("Error: Directory error found!");
    return -1;
  }
  char line[512] = "Adding ";
  qx_str_append(line, directory);
  qx_winbox_printconsol(line);
  for (int32_t k = 0; k < nbkept && result >= 0; ++k) {
    char source[512], member[512];
    qx_str_copy(source, directory);
    qx_str_append(source, kept + static_cast<size_t>(k) * 512);
    qx_str_copy(member, prefix);
    qx_str_append(member, kept + static_cast<size_t>(k) * 512);
    int32_t added = method < 0 ? qx_filevirtual_createaddfile(source, member)
                               : qx_filevirtual_createaddpackfile(source, member, method);
    if (added < 0) result = -1;
  }
  if (kept) qx_mem_dealloc(kept, kSource, __LINE__);
  return result;
}

}  // namespace

void qx_filevirtual_install() {}

void qx_filevirtual_uninstall() {
  // Containers still mounted are closed and freed with the list.
  while (g.count > 0) qx_filevirtual_delete(g.cells[g.count - 1]);
}

qx_tfilevirtual* qx_filevirtual_insert(const char* path, int32_t start) {
  int32_t size = qx_file_getsize(path);
  if (size <= 0) return nullptr;
  int32_t handle = -1;
  qx_file_open(path, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (qx_file_lasterror() != 0 || handle < 0) return nullptr;
  auto* c = static_cast<qx_tfilevirtual*>(qx_mem_clearalloc(sizeof(qx_tfilevirtual), kSource, __LINE__));
  if (!c) {
    qx_file_close(handle);
    return nullptr;
  }
  c->handle = handle;
  // A shortage that unwinds through the read frees the container (its
  // handle goes with the file's owner above); one the heap only refused
  // (a soft scope: a member left out of the table) fails the read whole.
  qx_tonunwind drop([&] {
    c->handle = -1;
    release(c);
  });
  const qx_tshortagewatch shortage;
  int32_t limit = size;
  if (start == -1) {
    // Appended form: the last four bytes give the container's start, and
    // the container ends where they begin.
    qx_file_seek(handle, -4, 2);
    if (size < 4 || qx_file_readint32(handle, &start) != 4) start = -1;
    limit = size - 4;
    qx_file_seek(handle, 0, 0);
  }
  bool ok = start >= 0 && start < limit;
  if (ok) {
    c->name = static_cast<char*>(qx_mem_alloc(static_cast<uint32_t>(qx_str_getsize(path)) + 1, kSource, __LINE__));
    ok = c->name != nullptr;
    if (ok) qx_str_copy(c->name, path);
  }
  if (ok) {
    if (qx_filechunck_openread(handle, limit, "FVRT", start) >= 0) {
      ok = readfvrt(c, limit, start);
      qx_filechunck_close(handle);
    } else {
      ok = readflat(c, path, start);
    }
  }
  ok = ok && !shortage.ranshort() && membersinside(c, limit) && append(c);
  if (!ok) {
    release(c);
    return nullptr;
  }
  return c;
}

void qx_filevirtual_delete(qx_tfilevirtual* container) {
  if (!container) return;
  if (container->owner && container->destroy) container->destroy(container->owner);
  for (int32_t i = 0; i < g.count; ++i)
    if (g.cells[i] == container) {
      std::memmove(&g.cells[i], &g.cells[i + 1], static_cast<size_t>(g.count - i - 1) * sizeof(qx_tfilevirtual*));
      --g.count;
      break;
    }
  if (g.count == 0 && g.cells) {
    qx_mem_dealloc(g.cells, kSource, __LINE__);
    g.cells = nullptr;
    g.capacity = 0;
  }
  release(container);
}

const char* qx_filevirtual_getname(qx_tfilevirtual* container) { return container ? container->name : nullptr; }

int32_t qx_filevirtual_gethandle(qx_tfilevirtual* container) { return container ? container->handle : 0; }

void qx_filevirtual_sethandle(qx_tfilevirtual* container, int32_t handle) {
  if (container) container->handle = handle;
}

void* qx_filevirtual_getparentclass(qx_tfilevirtual* container) { return container ? container->owner : nullptr; }

void qx_filevirtual_setparentclass(qx_tfilevirtual* container, void* owner, qx_tdestroycallback destroy) {
  if (!container) return;
  container->owner = owner;
  container->destroy = destroy;
}

int32_t qx_filevirtual_getnbfilevirtual() { return g.count; }

qx_tfilevirtual* qx_filevirtual_find(const void* address) {
  return live().has(address) ? static_cast<qx_tfilevirtual*>(const_cast<void*>(address)) : nullptr;
}

qx_tfilevirtual* qx_filevirtual_getindexedfilevirtual(int32_t index) {
  return index >= 0 && index < g.count ? g.cells[index] : nullptr;
}

qx_tfilevirtual* qx_filevirtual_getnamedfilevirtual(const char* path) {
  for (int32_t i = 0; path && i < g.count; ++i)
    if (qx_str_cmpcase(g.cells[i]->name, path) == 0) return g.cells[i];
  return nullptr;
}

int32_t qx_filevirtual_getnbfile(qx_tfilevirtual* container) {
  return container ? qx_stringarray_getnbstring(container->files) : 0;
}

const char* qx_filevirtual_getfilename(qx_tfilevirtual* container, int32_t index) {
  return container ? qx_stringarray_getstring(container->files, index) : nullptr;
}

int32_t qx_filevirtual_getnamedfile(qx_tfilevirtual* container, const char* name) {
  return container ? qx_stringarray_getstringindex(container->files, name) : -1;
}

int32_t qx_filevirtual_getfileoffset(qx_tfilevirtual* container, int32_t index) {
  return container ? qx_stringarray_getuserid(container->files, index) : 0;
}

int32_t qx_filevirtual_getfilesize(qx_tfilevirtual* container, int32_t index) {
  return container ? qx_stringarray_getuservalue(container->files, index) : 0;
}

qx_tfilevirtual* qx_filevirtual_findfile(const char* name, int32_t* index) {
  if (index) *index = 0;
  for (int32_t i = 0; name && i < g.count; ++i) {
    int32_t k = qx_stringarray_getstringindex(g.cells[i]->files, name);
    if (k >= 0) {
      if (index) *index = k;
      return g.cells[i];
    }
  }
  return nullptr;
}

// ---- Builder ----

void qx_filevirtual_createopen(const char* output) {
  if (b.files) qx_filevirtual_createclose();
  qx_winbox_printconsol("Filevirtual builder started.");
  showconsol();
  qx_str_copy(b.output, output ? output : "");
  b.handle = qx_filereplace_begin("qx_filevirtual_createopen", output);
  if (b.handle < 0) {
    printerror("Error: File error found!");
    return;
  }
  b.files = qx_stringarray_new();
  qx_filechunck_openwrite(b.handle, "FVRT");
  qx_filechunck_openwrite(b.handle, "VERS");
  qx_filechunck_writeint(b.handle, QX_ENGINE_VERSION);
  qx_filechunck_close(b.handle);
  qx_filechunck_openwrite(b.handle, "FILE");
  b.next = kfirstmember;
}

int32_t qx_filevirtual_createaddfile(const char* source, const char* member) {
  char line[512] = "Adding ";
  qx_str_append(line, source);
  qx_winbox_printconsol(line);
  int32_t size = qx_file_getsize(source);
  if (size <= 0 || !b.files) {
    printerror("Error: File error found!");
    return -1;
  }
  showconsol();
  int32_t from = -1;
  qx_file_open(source, &from, QX_FILE_READ);
  uint8_t* block = static_cast<uint8_t*>(qx_mem_alloc(kblock, kSource, __LINE__));
  if (from < 0 || !block) {
    qx_file_close(from);
    if (block) qx_mem_dealloc(block, kSource, __LINE__);
    printerror("Error: File error found!");
    return -1;
  }
  int32_t i = qx_stringarray_insertstring(b.files, member);
  qx_stringarray_setuservalue(b.files, i, size);
  qx_stringarray_setuserid(b.files, i, b.next);
  b.next += size;
  int32_t moved = 0;
  while (moved < size) {
    int32_t n = size - moved < kblock ? size - moved : kblock;
    int32_t got = qx_file_read(from, block, n);
    if (got <= 0) break;
    qx_filechunck_write(b.handle, block, got);
    moved += got;
  }
  // A source that delivers less than its size is padded, so that the
  // offsets of the members after it stay true.
  int32_t result = 0;
  if (moved < size) {
    std::memset(block, 0, kblock);
    for (; moved < size; moved += kblock) qx_filechunck_write(b.handle, block, size - moved < kblock ? size - moved : kblock);
    printerror("Error: File error found!");
    result = -1;
  }
  qx_file_close(from);
  qx_mem_dealloc(block, kSource, __LINE__);
  return result;
}

int32_t qx_filevirtual_createadddirectory(const char* directory, const char* prefix, int32_t first, int32_t count) {
  return adddirectory(directory, prefix, first, count, -1);
}

int32_t qx_filevirtual_createaddpackfile(const char* source, const char* member, int32_t method) {
  int32_t size = qx_file_getsize(source);
  if (size <= 0 || method < 0 || method > 5) {
    printerror("Error: File error found!");
    return -1;
  }
  showconsol();
  uint8_t* block = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(size), kSource, __LINE__));
  int32_t from = -1;
  qx_file_open(source, &from, QX_FILE_READ);
  bool ok = block && from >= 0 && qx_file_read(from, block, size) == size;
  qx_file_close(from);
  char temporary[512];
  qx_sys_getfiletmp(temporary);
  ok = ok && qx_filememory_directcreate(temporary) != nullptr;
  ok = ok && qx_packfile_save(temporary, source, block, method, size) == 0;
  if (block) qx_mem_dealloc(block, kSource, __LINE__);
  int32_t result = -1;
  if (ok) {
    int32_t packed = qx_file_getsize(temporary);
    char line[512] = "Adding file";
    qx_str_append(line, " - Compression: ");
    qx_str_appenddec(line, packed);
    qx_str_append(line, " / ");
    qx_str_appenddec(line, size);
    qx_str_append(line, " - ");
    qx_str_appendfloat(line, static_cast<float>(packed) * 100.0f / static_cast<float>(size));
    qx_str_append(line, " per cent");
    qx_winbox_printconsol(line);
    showconsol();
    result = qx_filevirtual_createaddfile(temporary, member);
  } else {
    printerror("Error: File error found!");
  }
  qx_filememory_uninstall(temporary);
  return result;
}

int32_t qx_filevirtual_createaddpackdirectory(const char* directory, const char* prefix, int32_t first, int32_t count,
                                              int32_t method) {
  return adddirectory(directory, prefix, first, count, method);
}

void qx_filevirtual_createclose() {
  if (!b.files) return;
  qx_filechunck_close(b.handle);
  qx_stringarray_savechunck(b.files, b.handle);
  qx_filechunck_close(b.handle);
  // The container replaces an older file of its name only when complete.
  if (qx_filereplace_end("qx_filevirtual_createclose", b.output, b.handle, true) != 0)
    printerror("Error: File error found!");
  qx_stringarray_free(b.files);
  b = builderstate();
  qx_winbox_printconsol("Filevirtual builder terminated.");
  showconsol();
}

// ---- Extract and attach ----

namespace {

// Copies length bytes of the file from its start to the open handle; true
// when every byte was read and written.
bool copyfrom(const char* name, int32_t length, int32_t to, uint8_t* block) {
  int32_t from = -1;
  qx_file_open(name, &from, QX_FILE_READ);
  qx_tfileowner owned(from);
  const bool ok = from >= 0 && copyblocks(from, to, length, block) == length;
  qx_file_close(from);
  return ok;
}

}  // namespace

void qx_filevirtual_extract(const char* path) {
  if (!path) return;
  char extension[512];
  qx_str_getfileextension(extension, path);
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tfilevirtual* c = qx_filevirtual_insert(path, qx_str_cmpcase(extension, "dat") == 0 ? 0 : -1);
  if (!c) {
    // Nothing extracted: which container, and why.
    qx_file_reportread("qx_filevirtual_extract", path, 1, 0, "damaged or not a container", shortages);
    return;
  }
  uint8_t* block = static_cast<uint8_t*>(qx_mem_alloc(kblock, kSource, __LINE__));
  for (int32_t i = 0; block && i < qx_filevirtual_getnbfile(c); ++i) {
    const char* member = qx_filevirtual_getfilename(c, i);
    char target[512], line[512];
    if (!safemember(member, target)) {
      qx_str_copy(line, "qx_filevirtual_extract() error: Unsafe member name refused: ");
      qx_str_append(line, member);
      qx_winbox_printcolorconsol(line, kerrorcolour);
      continue;
    }
    qx_str_copy(line, "Extracting ");
    qx_str_append(line, target);
    qx_winbox_printconsol(line);
    showconsol();
    // The member is read by its name through the file API, so a memory
    // file or an earlier container holding that name is what is extracted;
    // the copy replaces the disk file of the confined name once whole.
    const int32_t size = qx_file_getsize(member);
    qx_filereplace_write(
        "qx_filevirtual_extract", target, [&](int32_t to) { return copyfrom(member, size, to, block); }, true);
  }
  if (block) qx_mem_dealloc(block, kSource, __LINE__);
  qx_filevirtual_delete(c);
}

namespace {

// Whether a file attach reads holds bytes; one that does not (missing, a
// folder, unreadable, empty) is said with why.
bool attachable(const char* path, int32_t size) {
  if (size > 0) return true;
  const char* why = qx_file_getreadproblem(path, 0);
  qx_file_saynotread("qx_filevirtual_attach", path, why ? why : "empty file");
  return false;
}

}  // namespace

void qx_filevirtual_attach(const char* container, const char* host) {
  int32_t csize = qx_file_getsize(container), hsize = qx_file_getsize(host);
  // Both are said when both fail.
  const bool readable = attachable(container, csize);
  if (!attachable(host, hsize) || !readable) return;
  uint8_t* block = static_cast<uint8_t*>(qx_mem_alloc(kblock, kSource, __LINE__));
  if (!block) return;
  // The host's bytes, the container's and the host's size make the new
  // host, which replaces the old one once whole; a stream of the process
  // holds its bytes already and takes the container and the size alone.
  const int32_t kept = qx_file_getkeptsize(host);
  qx_filereplace_write("qx_filevirtual_attach", host, [&](int32_t to) {
    return (kept == 0 || copyfrom(host, kept, to, block)) && copyfrom(container, csize, to, block) &&
           qx_file_writeint32(to, hsize) == 4;
  });
  qx_mem_dealloc(block, kSource, __LINE__);
}

// ---- Script operations ----

int32_t qx_filevirtual_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_FILEVIRTUAL_GFUNCS);
  return 0;
}
