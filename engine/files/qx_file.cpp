#include "qx_file.h"
#include "qx_kesbind.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_driverreplace.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_keshook.h"
#include "qx_liveset.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_owner.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_types.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

constexpr char kSource[] = QX_SOURCE(qx_file);

namespace {

constexpr int32_t kblock = 65536;  // block size of whole-file copies
constexpr int32_t kTextSize = 512;

// Module state: the handle table (grows and shrinks only at its end), the
// window size given to disk files opened from now on, and the last error.
struct filestate {
  qx_tfilehandle* cells = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t cachesize = 0;
  int32_t lasterror = 0;
  int writeerror = 0;            // errno of the last operation on a handle that failed
  char replaceproblem[160] = {};  // why the last replacement failed
  int replaceerror = 0;           // errno of the driver's refusal of the last replacement, 0 for others
  char openproblem[160] = {};     // why the last qx_file_open failed
  void (*closehook)(int32_t handle) = nullptr;
  qx_tfilefailed notwritten = {};  // the last save said not written
  qx_tfilefailed notread = {};     // the last read said not read
};
filestate g;

// The name each handle of qx_file_open was opened by, by handle, said with
// a write of it that fails. Kept out of the engine's heap, so that an open
// takes no block of it, and never destroyed, so that a handle closed while
// the process ends finds it.
std::vector<std::string>& names() {
  static auto* kept = new std::vector<std::string>;
  return *kept;
}

qx_tfilehandle* record(int32_t handle) {
  if (handle < 0 || handle >= g.count) return nullptr;
  return &g.cells[handle];
}

// Record of a usable handle, or null with the last error set to -1; a usable
// handle also resets the last error to 0.
qx_tfilehandle* usable(int32_t handle) {
  qx_tfilehandle* h = record(handle);
  if (!h || h->state != 0) {
    g.lasterror = -1;
    return nullptr;
  }
  g.lasterror = 0;
  return h;
}

void setproblem(const char* why) { std::snprintf(g.replaceproblem, sizeof g.replaceproblem, "%s", why); }

void setopenproblem(const char* why) { std::snprintf(g.openproblem, sizeof g.openproblem, "%s", why); }

// The system's reason for error, or otherwise when there is none.
void seterror(int error, const char* otherwise) { setproblem(error ? std::strerror(error) : otherwise); }

// The same for the driver's temporary and replace, which refuse a target
// that is not a regular file.
void setreplaceerror(int error, const char* otherwise) {
  const char* why = qx_driver_filereplaceproblem(error);
  setproblem(why ? why : otherwise);
}

// The system's reason stays for a replacement's report: callers clear errno
// before the driver call that failed.
void fail(qx_tfilehandle* h) {
  g.writeerror = errno;
  h->state = -1;
  g.lasterror = -1;
}

// A write of a handle of qx_file_open that failed, said once for the
// handle with the system's reason (otherwise when there is none).
// Replacements are said by their writer when they end.
void saywrite(qx_tfilehandle* h, const char* operation, int error, const char* otherwise) {
  const size_t index = static_cast<size_t>(h - g.cells);
  if (index >= names().size() || names()[index].empty() || h->replacing || h->said) return;
  h->said = 1;
  qx_file_saynotwritten(operation, names()[index].c_str(), error ? std::strerror(error) : otherwise);
}

// Appends a zeroed record and gives its index, -1 when memory runs out.
int32_t pushrecord() {
  if (g.count == g.capacity) {
    int32_t capacity = g.capacity ? g.capacity * 2 : 32;
    void* cells = qx_mem_realloc(g.cells, static_cast<uint32_t>(capacity) * sizeof(qx_tfilehandle), kSource, __LINE__);
    if (!cells) return -1;
    g.cells = static_cast<qx_tfilehandle*>(cells);
    g.capacity = capacity;
  }
  std::memset(&g.cells[g.count], 0, sizeof(qx_tfilehandle));
  return g.count++;
}

// Removes every closed record at the end of the table.
void trimtable() {
  while (g.count > 0 && g.cells[g.count - 1].kind == QX_FILE_KINDCLOSED) --g.count;
  if (g.count == 0 && g.cells) {
    qx_mem_dealloc(g.cells, kSource, __LINE__);
    g.cells = nullptr;
    g.capacity = 0;
  }
  if (names().size() > static_cast<size_t>(g.count)) names().resize(static_cast<size_t>(g.count));
}

// The memory-file entry behind a memory handle, or null when it was
// uninstalled meanwhile. Entries move down when an earlier one is removed,
// so the handle keeps the entry itself and refreshes its index.
qx_tfilememory* memoryentry(qx_tfilehandle* h) {
  auto* entry = static_cast<qx_tfilememory*>(h->stream);
  int32_t n = qx_filememory_getnbentry();
  if (h->index >= 0 && h->index < n && qx_filememory_getentry(h->index) == entry) return entry;
  for (int32_t i = 0; i < n; ++i)
    if (qx_filememory_getentry(i) == entry) {
      h->index = i;
      return entry;
    }
  return nullptr;
}

// Container record of a member handle. A container file is always opened
// before its members, so its index lies below the member's; anything else
// (a handle replaced by a caller) is refused rather than followed.
bool containerok(int32_t member, const qx_tfilehandle* h) {
  return h->container >= 0 && h->container < member && record(h->container) != nullptr;
}

int32_t clampi(int64_t v, int64_t lo, int64_t hi) {
  return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Slides the window once its first half or three quarters are used: the
// used part is dropped and the freed room refilled from the driver.
void slidecache(qx_tfilehandle* h) {
  int32_t cs = h->cachesize;
  int32_t used = h->cachepos - h->cachestart;
  int32_t shift;
  if (static_cast<int64_t>(used) * 4 >= static_cast<int64_t>(cs) * 3) shift = cs / 2;
  else if (used * 2 >= cs) shift = cs / 4;
  else return;
  int32_t keep = h->cacheend - h->cachestart - shift;
  if (keep < 0) keep = 0;
  std::memmove(h->cache, h->cache + shift, static_cast<size_t>(keep));
  h->cachestart += shift;
  int32_t want = cs - keep;
  if (want > h->size - h->cacheend) want = h->size - h->cacheend;
  if (want > 0) {
    int32_t got = qx_driver_fileread(h->stream, h->cache + keep, want);
    if (got > 0) h->cacheend += got;
  }
}

// Disk read of n bytes (n already cut to what the file holds). Reports the
// bytes actually delivered, also when the driver reads short.
int32_t readdisk(qx_tfilehandle* h, uint8_t* dst, int32_t n) {
  if (h->cachepos < 0) {
    if (n >= h->cachesize / 4) {
      int32_t got = n > 0 ? qx_driver_fileread(h->stream, dst, n) : 0;
      if (got < 0) got = 0;
      h->position += got;
      return got;
    }
    if (!h->cache) {
      h->cache = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(h->cachesize), kSource, __LINE__));
      if (!h->cache) {
        g.lasterror = -1;
        return 0;
      }
    }
    h->cachestart = h->position;
    if (h->position >= h->size || n <= 0) return 0;
    int32_t want = h->size - h->position;
    if (want > h->cachesize) want = h->cachesize;
    int32_t got = qx_driver_fileread(h->stream, h->cache, want);
    if (got <= 0) return 0;
    h->cacheend = h->position + got;
    if (n > got) n = got;
    std::memcpy(dst, h->cache, static_cast<size_t>(n));
    h->cachepos = h->position + n;
    h->position += n;
    return n;
  }
  int32_t avail = h->cacheend - h->cachepos;
  if (n < avail) {
    std::memcpy(dst, h->cache + (h->cachepos - h->cachestart), static_cast<size_t>(n));
    h->cachepos += n;
    h->position += n;
    slidecache(h);
    return n;
  }
  // The read reaches the window's end: take what it holds, the rest
  // straight from the driver, which stands right after the window.
  std::memcpy(dst, h->cache + (h->cachepos - h->cachestart), static_cast<size_t>(avail));
  int32_t got = n > avail ? qx_driver_fileread(h->stream, dst + avail, n - avail) : 0;
  if (got < 0) got = 0;
  h->cachepos = -1;
  h->position += avail + got;
  return avail + got;
}

// Moves a disk handle to the target position (already inside 0..size).
void seekdisk(qx_tfilehandle* h, int32_t target) {
  if (h->cachepos < 0) {
    if (qx_driver_fileseek(h->stream, target, 0) != 0) {
      fail(h);
      return;
    }
  } else if (target != h->cachepos) {
    if (target <= h->cachestart || target >= h->cacheend) {
      h->cachepos = -1;
      if (qx_driver_fileseek(h->stream, target, 0) != 0) {
        fail(h);
        return;
      }
    } else {
      h->cachepos = target;
    }
  }
  h->position = target;
}

// Moves size bytes from one open handle to another in 64 KB blocks.
// The bytes copied (less than size when the source ends early).
int32_t copyblocks(int32_t from, int32_t to, int32_t size, uint8_t* block) {
  int32_t moved = 0;
  while (moved < size) {
    int32_t n = size - moved < kblock ? size - moved : kblock;
    int32_t got = qx_file_read(from, block, n);
    if (got <= 0) break;
    qx_file_write(to, block, got);
    moved += got;
  }
  return moved;
}

}  // namespace

int32_t qx_file_lasterror() { return g.lasterror; }

namespace {

// qx_file_open without a word said.
void openfile(const char* path, int32_t* handle, int32_t mode) {
  if (handle) *handle = -1;
  if (!path || !path[0] || !handle) {
    setproblem("no file named");
    setopenproblem("no file named");
    g.lasterror = -1;
    return;
  }
  int32_t index = pushrecord();
  if (index < 0) {
    setopenproblem("not enough memory");
    g.lasterror = -1;
    return;
  }
  qx_tfilehandle* h = &g.cells[index];
  h->cachesize = g.cachesize;
  h->cachepos = -1;
  g.lasterror = 0;
  bool ok = true;
  if (mode == QX_FILE_READ || mode == QX_FILE_WRITE) {
    int32_t entry = qx_filememory_find(path);
    int32_t member = 0;
    qx_tfilevirtual* container = nullptr;
    if (entry >= 0) {
      qx_tfilememory* m = qx_filememory_getentry(entry);
      h->kind = QX_FILE_KINDMEMORY;
      h->index = entry;
      h->stream = m;
      h->size = m->size;
    } else if (mode == QX_FILE_READ && (container = qx_filevirtual_findfile(path, &member)) != nullptr) {
      h->kind = QX_FILE_KINDMEMBER;
      h->container = qx_filevirtual_gethandle(container);
      h->index = member;
      h->size = qx_filevirtual_getfilesize(container, member);
      h->memberstart = qx_filevirtual_getfileoffset(container, member);
      ok = containerok(index, h) && h->size >= 0 && h->memberstart >= 0;
      if (ok) {
        qx_file_seek(index, 0, 0);
        h = &g.cells[index];
        ok = g.lasterror == 0;
      }
      if (!ok) setopenproblem("its container cannot be read");
    } else {
      int32_t size = 0;
      errno = 0;
      h->stream = qx_driver_fileopen(path, mode == QX_FILE_READ ? 1 : 0, &size);
      const int error = errno;
      h->kind = QX_FILE_KINDDISK;
      h->size = size < 0 ? 0 : size;
      ok = h->stream != nullptr;
      // The system's reason ("No such file or directory", "Is a directory",
      // "Permission denied"), or "not a regular file" for a device, FIFO
      // or socket in the name's place, as the writers say it.
      if (!ok) {
        const char* why = qx_driver_filereplaceproblem(error);
        setopenproblem(why ? why : "cannot be opened");
      }
      if (ok && mode == QX_FILE_WRITE) ok = qx_driver_fileseek(h->stream, 0, 0) == 0;
      if (!ok && h->stream) qx_driver_fileclose(h->stream);
    }
  }
  if (!ok) {
    --g.count;
    trimtable();
    g.lasterror = -1;
    return;
  }
  // The name goes with the handle, said with a write that fails.
  if (names().size() <= static_cast<size_t>(index)) names().resize(static_cast<size_t>(index) + 1);
  names()[static_cast<size_t>(index)] = path;
  *handle = index;
}

}  // namespace

void qx_file_open(const char* path, int32_t* handle, int32_t mode) {
  openfile(path, handle, mode);
  if (mode == QX_FILE_WRITE && handle && *handle < 0) qx_file_saynotwritten("qx_file_open", path, g.openproblem);
}

void qx_file_close(int32_t handle) {
  if (handle < 0) return;
  qx_tfilehandle* h = record(handle);
  if (!h) {
    g.lasterror = 0;
    return;
  }
  if (h->replacing) {
    qx_file_closereplace(handle, 1);
    return;
  }
  g.lasterror = h->state != 0 ? -1 : 0;
  if (h->kind == QX_FILE_KINDDISK && h->stream) {
    // What the stream still holds is written out now: a close that cannot
    // (a full disk, the file-size limit) loses bytes the writes answered.
    errno = 0;
    if (qx_driver_fileclose(h->stream) != 0) {
      saywrite(h, "qx_file_close", errno, "what was written could not be written out");
      g.lasterror = -1;
    }
  }
  if (h->cache) qx_mem_dealloc(h->cache, kSource, __LINE__);
  if (static_cast<size_t>(handle) < names().size()) names()[static_cast<size_t>(handle)].clear();
  std::memset(h, 0, sizeof(*h));
  h->kind = QX_FILE_KINDCLOSED;
  trimtable();
}

namespace {

// A memory file's replacement: a memory file of a name of its own (no
// script names a file so) takes the new bytes, and takes the target's
// place once whole. The handle is that memory file's, opened for writing.
int32_t openmemoryreplace(char* names) {
  static uint32_t counter = 0;
  char* temporary = names + kTextSize;
  std::snprintf(temporary, kTextSize, "\x01replacement %u", ++counter);
  if (!qx_filememory_directcreate(temporary)) {
    setproblem("not enough memory");
    return -1;
  }
  int32_t handle = -1;
  {
    qx_tonunwind drop([&] { qx_filememory_uninstall(temporary); });
    openfile(temporary, &handle, QX_FILE_WRITE);
  }
  if (handle < 0) {
    qx_filememory_uninstall(temporary);
    setproblem("not enough memory");
  }
  return handle;
}

// Ends a memory file's replacement: with good, the target's memory file
// takes the new bytes (one that was uninstalled meanwhile fails it); the
// temporary memory file goes. Whether it took them.
bool closememoryreplace(const char* target, const char* temporary, bool good) {
  const int32_t from = qx_filememory_find(temporary);
  const int32_t to = qx_filememory_find(target);
  if (good && to < 0) {
    setproblem("the memory file was removed while it was written");
    good = false;
  }
  if (good && from < 0) {
    setproblem("its content was removed while it was written");
    good = false;
  }
  if (good) qx_filememory_takecontent(qx_filememory_getentry(to), qx_filememory_getentry(from));
  if (from >= 0) qx_filememory_uninstall(temporary);
  return good;
}

}  // namespace

void qx_file_openreplace(const char* path, int32_t* handle, int32_t mode) {
  if (handle) *handle = -1;
  g.replaceerror = 0;
  if (!path || !path[0] || !handle) {
    g.lasterror = -1;
    return;
  }
  // The target's name and the temporary's share one block of two texts.
  if (qx_str_getsize(path) >= kTextSize) {
    setproblem(std::strerror(ENAMETOOLONG));
    g.lasterror = -1;
    return;
  }
  const bool memory = mode == QX_FILE_REPLACE && qx_filememory_find(path) >= 0;
  auto* names = static_cast<char*>(qx_mem_clearalloc(2 * kTextSize, kSource, __LINE__));
  if (!names) {
    setproblem("not enough memory");
    g.lasterror = -1;
    return;
  }
  qx_str_copy(names, path);
  if (memory) {
    int32_t index;
    {
      qx_tonunwind drop([&] { qx_mem_dealloc(names, kSource, __LINE__); });
      index = openmemoryreplace(names);
    }
    if (index < 0) {
      qx_mem_dealloc(names, kSource, __LINE__);
      g.lasterror = -1;
      return;
    }
    g.cells[index].replacing = names;
    g.cells[index].replacemode = mode;
    g.lasterror = 0;
    *handle = index;
    return;
  }
  int32_t index;
  {
    qx_tonunwind drop([&] { qx_mem_dealloc(names, kSource, __LINE__); });
    index = pushrecord();
  }
  errno = 0;
  char* temporary = names + kTextSize;
  void* stream = index < 0                    ? nullptr
                 : mode == QX_FILE_REPLACENEW ? qx_driver_filecreatenew(path, temporary)
                                              : qx_driver_filecreatetemporary(path, temporary);
  if (!stream) {
    g.replaceerror = index >= 0 ? errno : 0;
    setreplaceerror(g.replaceerror, index >= 0 ? "no file can be made beside it" : "not enough memory");
    if (index >= 0) {
      --g.count;
      trimtable();
    }
    qx_mem_dealloc(names, kSource, __LINE__);
    g.lasterror = -1;
    return;
  }
  qx_tfilehandle* h = &g.cells[index];
  h->kind = QX_FILE_KINDDISK;
  h->stream = stream;
  h->cachesize = g.cachesize;
  h->cachepos = -1;
  h->replacing = names;
  h->replacemode = mode;
  g.lasterror = 0;
  *handle = index;
}

int32_t qx_file_closereplace(int32_t handle, int32_t ok) {
  qx_tfilehandle* h = record(handle);
  if (!h || h->kind == QX_FILE_KINDCLOSED) {
    g.lasterror = -1;
    return -1;
  }
  g.replaceerror = 0;
  if (!h->replacing) {  // a handle of qx_file_open: closed as it is
    if (h->state != 0) seterror(g.writeerror, "a write failed");
    else if (!ok) setproblem("its content was not made whole");
    bool good = ok && h->state == 0;
    qx_file_close(handle);
    return good && g.lasterror == 0 ? 0 : -1;
  }
  char* names = h->replacing;
  const char* temporary = names + kTextSize;
  const int32_t mode = h->replacemode;
  bool good = ok && h->state == 0;
  // A write that failed says why the content is not whole.
  if (h->state != 0) seterror(g.writeerror, "a write failed");
  else if (!ok) setproblem("its content was not made whole");
  if (h->kind == QX_FILE_KINDMEMORY) {
    h->replacing = nullptr;
    qx_file_close(handle);
    good = closememoryreplace(names, temporary, good);
    qx_mem_dealloc(names, kSource, __LINE__);
    g.lasterror = good ? 0 : -1;
    return good ? 0 : -1;
  }
  errno = 0;
  const bool closed = qx_driver_fileclose(h->stream) == 0;
  if (!closed && good) seterror(errno, "it could not be closed");
  good = closed && good;
  if (good) {
    errno = 0;
    good = (mode == QX_FILE_REPLACENEW ? qx_driver_fileputnew(temporary, names)
                                       : qx_driver_filereplace(temporary, names)) == 0;
    if (!good) {
      g.replaceerror = errno;
      setreplaceerror(errno, "it could not take the old file's place");
    }
  }
  if (!good) qx_driver_filekill(temporary);
  if (h->cache) qx_mem_dealloc(h->cache, kSource, __LINE__);
  std::memset(h, 0, sizeof(*h));
  h->kind = QX_FILE_KINDCLOSED;
  trimtable();
  qx_mem_dealloc(names, kSource, __LINE__);
  g.lasterror = good ? 0 : -1;
  return good ? 0 : -1;
}

int32_t qx_file_replacetaken() { return g.replaceerror == EEXIST ? 1 : 0; }

const char* qx_file_getreplaceproblem() { return g.replaceproblem; }

void qx_file_abandon(int32_t handle) {
  qx_tfilehandle* h = record(handle);
  if (!h || h->kind == QX_FILE_KINDCLOSED) return;
  if (g.closehook) g.closehook(handle);
  if (h->replacing) qx_file_closereplace(handle, 0);
  else qx_file_close(handle);
}

void qx_file_setclosehook(void (*hook)(int32_t handle)) { g.closehook = hook; }

namespace {

// One failure more in the record: the file whole from the root (the folder
// current at the time may not be current when the screen shows it) and why.
void note(qx_tfilefailed& n, const char* path, const char* why) {
  ++n.count;
  if (path && path[0]) qx_file_getfullname(n.path, path);
  else n.path[0] = 0;
  std::snprintf(n.reason, sizeof n.reason, "%s", n.path[0] ? (why ? why : "") : "no file named");
}

}  // namespace

void qx_file_notenotwritten(const char* path, const char* why) { note(g.notwritten, path, why); }

const qx_tfilefailed* qx_file_getnotwritten() { return &g.notwritten; }

const qx_tfilefailed* qx_file_getnotread() { return &g.notread; }

void qx_file_saynotwritten(const char* operation, const char* path, const char* why) {
  if (!why || !why[0]) why = "it could not be written";
  char text[kTextSize + 200];
  std::snprintf(text, sizeof text, "%s() error: file not written:", operation ? operation : "");
  qx_winbox_printerrorconsol(text);
  if (path && path[0]) std::snprintf(text, sizeof text, "%s: %s", path, why);
  else std::snprintf(text, sizeof text, "no file named");
  qx_winbox_printerrorconsol(text);
  // Kept for the screen: the editor mode shows the file and why in a box.
  qx_file_notenotwritten(path, why);
  qx_keshook_adderror();
}

const char* qx_file_getreadproblem(const char* path, int32_t emptyok) {
  if (!path || !path[0]) return "no file named";
  const int32_t last = g.lasterror;
  int32_t handle = -1;
  qx_file_open(path, &handle, QX_FILE_READ);
  if (handle < 0) {
    g.lasterror = last;
    return g.openproblem;
  }
  const int32_t size = g.cells[handle].size;
  qx_file_close(handle);
  g.lasterror = last;
  return size > 0 || emptyok ? nullptr : "empty file";
}

void qx_file_saynotread(const char* operation, const char* path, const char* why) {
  char text[kTextSize + 400];
  if (path && path[0])
    std::snprintf(text, sizeof text, "%s() error: file not read: %s: %s", operation ? operation : "", path,
                  why ? why : "");
  else
    std::snprintf(text, sizeof text, "%s() error: file not read: no file named", operation ? operation : "");
  qx_winbox_printerrorconsol(text);
  qx_keshook_adderror();
  note(g.notread, path, why);
}

void qx_file_reportread(const char* operation, const char* path, int32_t failed, int32_t emptyok,
                        const char* content, uint32_t shortages) {
  // A read that ran short of memory was said as such; the file is not
  // looked at again while memory is short.
  if (qx_lowmem_getnbshortage() != shortages) return;
  const char* why = qx_file_getreadproblem(path, emptyok);
  if (!why && failed) why = content;
  if (why) qx_file_saynotread(operation, path, why);
}

int32_t qx_file_read(int32_t handle, void* destination, int32_t count) {
  if (count == 0) return 0;
  qx_tfilehandle* h = usable(handle);
  if (!h) return 0;
  if (!destination) {
    g.lasterror = -1;
    return 0;
  }
  auto* dst = static_cast<uint8_t*>(destination);
  int32_t n = count < 0 ? 0 : count;
  int32_t left = h->size - h->position;
  if (n > left) n = left;
  switch (h->kind) {
    case QX_FILE_KINDMEMORY: {
      qx_tfilememory* m = memoryentry(h);
      if (!m) {
        fail(h);
        return 0;
      }
      // The entry may have shrunk (killed) since the open.
      if (n > m->size - h->position) n = m->size - h->position;
      if (n <= 0) return 0;
      std::memcpy(dst, m->buffer + h->position, static_cast<size_t>(n));
      h->position += n;
      return n;
    }
    case QX_FILE_KINDMEMBER: {
      if (n < 0) {
        h->position = h->size;
        return 0;
      }
      if (n == 0 || !containerok(handle, h)) {
        fail(h);
        return 0;
      }
      // Members of one container share its handle: place it at this member's
      // position before reading, so interleaved members read their own bytes.
      int32_t container = h->container;
      int32_t at = h->memberstart + h->position;
      if (qx_file_getpos(container) != at) qx_file_seek(container, at, 0);
      int32_t got = g.lasterror == 0 ? qx_file_read(container, dst, n) : 0;
      h = &g.cells[handle];
      if (got <= 0) {
        fail(h);
        return 0;
      }
      g.lasterror = 0;
      h->position += got;
      return got;
    }
    case QX_FILE_KINDDISK:
      return readdisk(h, dst, n < 0 ? 0 : n);
    default:
      return 0;
  }
}

int32_t qx_file_readcpu(int32_t handle, void* destination, int32_t count) {
  return qx_file_read(handle, destination, count);
}

int32_t qx_file_write(int32_t handle, const void* source, int32_t count) {
  if (count == 0) return 0;
  qx_tfilehandle* h = usable(handle);
  if (!h) return 0;
  if (!source || count < 0) {
    g.lasterror = -1;
    return 0;
  }
  if (h->kind == QX_FILE_KINDMEMBER) {
    saywrite(h, "qx_file_write", 0, "a member of a container is not written");
    g.lasterror = -1;
    return 0;
  }
  if (h->kind == QX_FILE_KINDDISK) {
    errno = 0;
    if (h->cachepos >= 0) {
      h->cachepos = -1;
      if (qx_driver_fileseek(h->stream, h->position, 0) != 0) {
        fail(h);
        saywrite(h, "qx_file_write", g.writeerror, "the file could not be positioned");
        return 0;
      }
    }
    int32_t written = qx_driver_filewrite(h->stream, source, count);
    if (written < 0) written = 0;
    h->position += written;
    if (h->position > h->size) h->size = h->position;
    if (written != count) {
      fail(h);
      saywrite(h, "qx_file_write", g.writeerror, "a write failed");
    }
    return written;
  }
  if (h->kind == QX_FILE_KINDMEMORY) {
    qx_tfilememory* m = memoryentry(h);
    if (!m || count > INT32_MAX - h->position) {
      saywrite(h, "qx_file_write", 0, m ? "larger than a memory file holds" : "the memory file was removed");
      g.lasterror = -1;
      return 0;
    }
    int32_t end = h->position + count;
    if (end > m->size && qx_filememory_resize(m, end) != 0) {
      saywrite(h, "qx_file_write", 0, "not enough memory");
      g.lasterror = -1;
      return 0;
    }
    std::memcpy(m->buffer + h->position, source, static_cast<size_t>(count));
    h->position = end;
    if (h->position > h->size) h->size = h->position;
    return count;
  }
  return 0;
}

int32_t qx_file_writecpu(int32_t handle, const void* source, int32_t count) {
  return qx_file_write(handle, source, count);
}

void qx_file_seek(int32_t handle, int32_t offset, int32_t whence) {
  qx_tfilehandle* h = usable(handle);
  if (!h) return;
  int64_t size = h->size, pos = h->position, off = offset;
  int64_t target;
  switch (whence) {
    case 0: target = clampi(off, 0, size); break;
    case 1: target = pos + clampi(off, -pos, size - pos); break;
    case 2: target = size + clampi(off, -size, 0); break;
    default:
      // Only the driver knows other origins; they reach it for a plain disk file.
      if (h->kind == QX_FILE_KINDDISK && h->cachepos < 0 && qx_driver_fileseek(h->stream, offset, whence) != 0)
        fail(h);
      return;
  }
  switch (h->kind) {
    case QX_FILE_KINDMEMORY: {
      qx_tfilememory* m = memoryentry(h);
      if (whence == 2 && m) target = m->size + clampi(off, -size, 0);
      h->position = target < 0 ? 0 : static_cast<int32_t>(target);
      break;
    }
    case QX_FILE_KINDMEMBER: {
      h->position = static_cast<int32_t>(target);
      if (!containerok(handle, h)) {
        fail(h);
        return;
      }
      int32_t container = h->container;
      qx_file_seek(container, h->memberstart + static_cast<int32_t>(target), 0);
      break;
    }
    case QX_FILE_KINDDISK:
      seekdisk(h, static_cast<int32_t>(target));
      break;
    default:
      break;
  }
}

int32_t qx_file_getpos(int32_t handle) {
  qx_tfilehandle* h = usable(handle);
  return h ? h->position : 0;
}

int32_t qx_file_getendpos(int32_t handle) {
  qx_tfilehandle* h = usable(handle);
  if (!h) return 0;
  switch (h->kind) {
    case QX_FILE_KINDMEMORY: {
      const qx_tfilememory* m = memoryentry(h);
      return m ? m->size : h->size;
    }
    case QX_FILE_KINDMEMBER:
    case QX_FILE_KINDDISK:
      return h->size;
    default:
      return h->position;
  }
}

int32_t qx_file_getcachesize() { return g.cachesize; }

int32_t qx_file_setcachesize(int32_t size) {
  g.cachesize = size < 0 ? 0 : (size & ~3);
  return g.cachesize;
}

// ---- Typed reads and writes ----

namespace {

int32_t readbytes(int32_t handle, uint8_t* b, int32_t n) { return qx_file_read(handle, b, n); }

}  // namespace

int32_t qx_file_readint8(int32_t handle, int32_t* value) {
  uint8_t b[1];
  int32_t n = readbytes(handle, b, 1);
  if (n == 1 && value) *value = static_cast<int8_t>(b[0]);
  return n;
}
int32_t qx_file_readuint8(int32_t handle, int32_t* value) {
  uint8_t b[1];
  int32_t n = readbytes(handle, b, 1);
  if (n == 1 && value) *value = b[0];
  return n;
}
int32_t qx_file_writeint8(int32_t handle, int32_t value) {
  uint8_t b = static_cast<uint8_t>(value);
  return qx_file_write(handle, &b, 1);
}
int32_t qx_file_readint16(int32_t handle, int32_t* value) {
  uint8_t b[2];
  int32_t n = readbytes(handle, b, 2);
  if (n == 2 && value) *value = static_cast<int16_t>(qx_rd16(b));
  return n;
}
int32_t qx_file_readuint16(int32_t handle, int32_t* value) {
  uint8_t b[2];
  int32_t n = readbytes(handle, b, 2);
  if (n == 2 && value) *value = qx_rd16(b);
  return n;
}
int32_t qx_file_writeint16(int32_t handle, int32_t value) {
  uint8_t b[2];
  qx_wr16(b, static_cast<uint32_t>(value));
  return qx_file_write(handle, b, 2);
}
int32_t qx_file_readint32(int32_t handle, int32_t* value) {
  uint8_t b[4];
  int32_t n = readbytes(handle, b, 4);
  if (n == 4 && value) *value = static_cast<int32_t>(qx_rd32(b));
  return n;
}
int32_t qx_file_readuint32(int32_t handle, uint32_t* value) {
  uint8_t b[4];
  int32_t n = readbytes(handle, b, 4);
  if (n == 4 && value) *value = qx_rd32(b);
  return n;
}
int32_t qx_file_writeint32(int32_t handle, int32_t value) {
  uint8_t b[4];
  qx_wr32(b, static_cast<uint32_t>(value));
  return qx_file_write(handle, b, 4);
}
int32_t qx_file_readint64(int32_t handle, int32_t* value) { return qx_file_readint32(handle, value); }
int32_t qx_file_readuint64(int32_t handle, uint32_t* value) { return qx_file_readuint32(handle, value); }
int32_t qx_file_writeint64(int32_t handle, int32_t value) { return qx_file_writeint32(handle, value); }
int32_t qx_file_readint(int32_t handle, int32_t* value) { return qx_file_readint32(handle, value); }
int32_t qx_file_writeint(int32_t handle, int32_t value) { return qx_file_writeint32(handle, value); }
int32_t qx_file_readvoid(int32_t handle, uint32_t* value) { return qx_file_readuint32(handle, value); }
int32_t qx_file_writevoid(int32_t handle, uint32_t value) {
  return qx_file_writeint32(handle, static_cast<int32_t>(value));
}
int32_t qx_file_readfloat(int32_t handle, float* value) {
  uint8_t b[4];
  int32_t n = readbytes(handle, b, 4);
  if (n == 4 && value) *value = qx_rdf32(b);
  return n;
}
int32_t qx_file_writefloat(int32_t handle, float value) {
  uint8_t b[4];
  qx_wrf32(b, value);
  return qx_file_write(handle, b, 4);
}
int32_t qx_file_readfloat32(int32_t handle, float* value) { return qx_file_readfloat(handle, value); }
int32_t qx_file_writefloat32(int32_t handle, float value) { return qx_file_writefloat(handle, value); }
int32_t qx_file_readfloat16(int32_t handle, float* value) {
  uint8_t b[2];
  int32_t n = readbytes(handle, b, 2);
  if (n == 2 && value) *value = qx_sys_float16tofloat32(qx_rd16(b));
  return n;
}
int32_t qx_file_writefloat16(int32_t handle, float value) {
  uint8_t b[2];
  qx_wr16(b, static_cast<uint32_t>(qx_sys_float32tofloat16(value)));
  return qx_file_write(handle, b, 2);
}
int32_t qx_file_readfloat64(int32_t handle, float* value) {
  uint8_t b[8];
  int32_t n = readbytes(handle, b, 8);
  if (n == 8 && value) {
    uint64_t bits = qx_rd32(b) | (static_cast<uint64_t>(qx_rd32(b + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, 8);
    *value = static_cast<float>(d);
  }
  return n;
}
int32_t qx_file_writefloat64(int32_t handle, float value) {
  double d = value;
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  uint8_t b[8];
  qx_wr32(b, static_cast<uint32_t>(bits));
  qx_wr32(b + 4, static_cast<uint32_t>(bits >> 32));
  return qx_file_write(handle, b, 8);
}
int32_t qx_file_readstring(int32_t handle, char* text) { return qx_file_read(handle, text, 512); }
int32_t qx_file_writestring(int32_t handle, const char* text) { return qx_file_write(handle, text, 512); }

// ---- Whole files by name ----

int32_t qx_file_getsize(const char* path) {
  if (!path || !path[0]) return 0;
  int32_t entry = qx_filememory_find(path);
  if (entry >= 0) return qx_filememory_getentry(entry)->size;
  int32_t member = 0;
  if (qx_tfilevirtual* c = qx_filevirtual_findfile(path, &member)) return qx_filevirtual_getfilesize(c, member);
  int32_t handle = -1;
  qx_file_open(path, &handle, QX_FILE_READ);
  if (handle < 0) return 0;
  qx_file_seek(handle, 0, 2);
  int32_t size = qx_file_getpos(handle);
  qx_file_close(handle);
  return size;
}

int32_t qx_file_getkeptsize(const char* path) {
  if (!path || !path[0]) return 0;
  // A memory file of the name is what a replacement replaces, whatever the
  // system makes of the name.
  if (qx_filememory_find(path) < 0 && qx_driver_fileownstream(path)) return 0;
  return qx_file_getsize(path);
}

void qx_file_kill(const char* path) {
  if (!path || !path[0]) return;
  int32_t entry = qx_filememory_find(path);
  if (entry >= 0) {
    qx_filememory_clear(qx_filememory_getentry(entry));
    return;
  }
  qx_driver_filekill(path);
}

namespace {

// Moves length bytes of a file from start to an open destination; true when
// every byte was read and written.
bool copyfile(const char* path, int32_t start, int32_t length, int32_t to, uint8_t* block) {
  int32_t from = -1;
  qx_file_open(path, &from, QX_FILE_READ);
  bool ok = from >= 0;
  if (ok && start) {
    qx_file_seek(from, start, 0);
    ok = g.lasterror == 0;
  }
  ok = ok && copyblocks(from, to, length, block) == length;
  qx_file_close(from);
  return ok;
}

// The shared body of copy, append and middle: length bytes of the source
// from start become the destination's content, or follow its bytes (append).
// The destination, a memory file as a disk file, is written whole beside it,
// its old bytes first when appending, and takes its place only once
// complete, so that a failure (a full disk) leaves it as it was; a stream
// of the process appended to takes the source's bytes alone. The last
// error tells the outcome.
void transfer(const char* source, const char* destination, int32_t start, int32_t length, bool append) {
  int32_t kept = append ? qx_file_getkeptsize(destination) : 0;
  uint8_t* block = kept <= INT32_MAX - length ? static_cast<uint8_t*>(qx_mem_alloc(kblock, kSource, __LINE__)) : nullptr;
  if (!block) {
    g.lasterror = -1;
    return;
  }
  int32_t to = -1;
  qx_file_openreplace(destination, &to);
  bool ok = to >= 0;
  if (ok && kept > 0) ok = copyfile(destination, 0, kept, to, block);
  ok = ok && copyfile(source, start, length, to, block);
  bool good = to >= 0 && qx_file_closereplace(to, ok) == 0 && ok;
  qx_mem_dealloc(block, kSource, __LINE__);
  g.lasterror = good ? 0 : -1;
}

}  // namespace

void qx_file_copy(const char* source, const char* destination) {
  if (!source || !destination || !destination[0]) return;
  int32_t size = qx_file_getsize(source);
  if (size > 0) transfer(source, destination, 0, size, false);
}

void qx_file_append(const char* source, const char* destination) {
  if (!source || !destination || !destination[0]) return;
  int32_t size = qx_file_getsize(source);
  if (size > 0) transfer(source, destination, 0, size, true);
}

void qx_file_middle(const char* source, const char* destination, int32_t start, int32_t length) {
  if (!source || !destination || !destination[0]) return;
  int32_t size = qx_file_getsize(source);
  if (size <= 0 || start < 0 || length < 0 || static_cast<int64_t>(start) + length > size) return;
  if (length > 0) transfer(source, destination, start, length, false);
}

void qx_file_backup(const char* path) {
  if (!path || qx_file_getsize(path) <= 0) return;
  char target[512];
  qx_str_copy(target, path);
  qx_str_append(target, ".bak");
  qx_file_copy(path, target);
}

// ---- Stepwise read ----

namespace {
// The stepwise reads started and not yet done or stopped.
QX_LIVESET(asyncreads, "qx_file")

// A read keeps its destination from its start to its end: the block is
// marked kept by the read, so that a script cannot free it meanwhile, and
// a read whose destination went all the same (freed with the record that
// held it) writes nothing more.
void letgo(qx_tfileasyncread* r) {
  qx_owner_unmark(r->destination, QX_OWNER_KEPT, r);
  asyncreads().remove(r);
  qx_mem_dealloc(r, kSource, __LINE__);
}
}  // namespace

bool qx_file_isasyncread(const void* record) { return asyncreads().has(record); }

qx_tfileasyncread* qx_file_asyncstart(int32_t handle, int32_t total, void* destination, int32_t step) {
  auto* r = static_cast<qx_tfileasyncread*>(qx_mem_clearalloc(sizeof(qx_tfileasyncread), kSource, __LINE__));
  if (!r) return nullptr;
  if (!asyncreads().add(r)) {
    qx_mem_dealloc(r, kSource, __LINE__);
    return nullptr;
  }
  if (!qx_owner_mark(destination, qx_towner{QX_OWNER_KEPT, "qx_file", r})) {
    asyncreads().remove(r);
    qx_mem_dealloc(r, kSource, __LINE__);
    return nullptr;
  }
  r->handle = handle;
  r->total = total;
  r->destination = static_cast<uint8_t*>(destination);
  r->step = step;
  return r;
}

int32_t qx_file_asyncread(qx_tfileasyncread* record) {
  if (!record) return 0;
  // Bytes are read only for a positive count, so a step or total of 0 or
  // less never writes outside the destination.
  int32_t n = record->total - record->done;
  if (record->step < n) n = record->step;
  if (n > 0 && record->destination && !qx_owner_has(record->destination, QX_OWNER_KEPT, record)) {
    // Its block was freed: the read ends there.
    qx_lowmem_scriptrefuseat("qx_file_asyncread", "its destination was freed", record->destination, kSource,
                             __LINE__);
    letgo(record);
    return 0;
  }
  if (n > 0) qx_file_read(record->handle, record->destination + record->done, n);
  int64_t done = static_cast<int64_t>(record->done) + record->step;
  record->done = done > record->total ? record->total : static_cast<int32_t>(done);
  if (record->done != record->total) return 1;
  letgo(record);
  return 0;
}

void qx_file_asyncstop(qx_tfileasyncread* record) {
  if (record) letgo(record);
}

// ---- Directories and volumes ----

void qx_file_createdirectoryrecursive(const char* path) {
  if (!path) return;
  char part[512];
  int32_t n = qx_str_getsize(path);
  for (int32_t i = 0; i < n; ++i)
    if (path[i] == '/') {
      std::memcpy(part, path, static_cast<size_t>(i + 1));
      part[i + 1] = 0;
      qx_driver_createdirectory(part);
    }
}

void qx_file_deletedirectoryrecursive(const char* path) {
  if (!path) return;
  char part[512];
  for (int32_t i = qx_str_getsize(path) - 1; i >= 0; --i)
    if (path[i] == '/') {
      std::memcpy(part, path, static_cast<size_t>(i + 1));
      part[i + 1] = 0;
      qx_driver_deletedirectory(part);
    }
}

int32_t qx_file_getfirstfile(char* name) { return qx_driver_getfirstfile(name); }
int32_t qx_file_getnextfile(char* name) { return qx_driver_getnextfile(name); }
int32_t qx_file_closegetfile() { return qx_driver_closegetfile(); }
int32_t qx_file_getfirstdirectory(char* name) { return qx_driver_getfirstdirectory(name); }
int32_t qx_file_getnextdirectory(char* name) { return qx_driver_getnextdirectory(name); }
int32_t qx_file_closegetdirectory() { return qx_driver_closegetdirectory(); }
int32_t qx_file_getfirstvolume(char* name) { return qx_driver_getfirstvolume(name); }
int32_t qx_file_getnextvolume(char* name) { return qx_driver_getnextvolume(name); }
int32_t qx_file_closegetvolume() { return qx_driver_closegetvolume(); }
int32_t qx_file_getcurrentdirectory(char* name) { return qx_driver_getcurrentdirectory(name); }
void qx_file_getfullname(char* out, const char* name) {
  if (!out) return;
  char given[512] = {};
  if (name) qx_str_copy(given, name);
  out[0] = 0;
  if (given[0] && given[0] != '/' && given[0] != '\\') qx_file_getcurrentdirectory(out);
  qx_str_append(out, given);
}
int32_t qx_file_setcurrentdirectory(const char* name) { return qx_driver_setcurrentdirectory(name); }
int32_t qx_file_setrootdirectory() { return qx_driver_setrootdirectory(); }
int32_t qx_file_setparentdirectory() { return qx_driver_setparentdirectory(); }
int32_t qx_file_createdirectory(const char* name) { return qx_driver_createdirectory(name); }
int32_t qx_file_deletedirectory(const char* name) { return qx_driver_deletedirectory(name); }
int32_t qx_file_getcurrentvolume(char* name) { return qx_driver_getcurrentvolume(name); }
int32_t qx_file_setcurrentvolume(const char* name) { return qx_driver_setcurrentvolume(name); }

// ---- Script operations ----

int32_t qx_file_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_FILE_GFUNCS);
  return 0;
}
