#include "qx_filememory.h"
#include "qx_kesbind.h"

#include <cstring>

#include "qx_file.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_unwind.h"

constexpr char kSource[] = QX_SOURCE(qx_filememory);

namespace {

// The table holds pointers, so an entry a caller got from directcreate stays
// where it is while other entries come and go.
struct filememorystate {
  qx_tfilememory** cells = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
filememorystate g;

qx_tfilememory* append(const char* name) {
  if (!name) return nullptr;
  // The entry first, the table's growth last: an entry that cannot be made
  // leaves no table grown for it.
  auto* e = static_cast<qx_tfilememory*>(qx_mem_clearalloc(sizeof(qx_tfilememory), kSource, __LINE__));
  if (!e) return nullptr;
  auto drop = [&] {
    qx_mem_dealloc(e->name, kSource, __LINE__);
    qx_mem_dealloc(e, kSource, __LINE__);
  };
  qx_tonunwind unwinding(drop);
  int32_t length = qx_str_getsize(name);
  e->name = static_cast<char*>(qx_mem_alloc(static_cast<uint32_t>(length + 1), kSource, __LINE__));
  if (!e->name) {
    drop();
    return nullptr;
  }
  qx_str_copy(e->name, name);
  if (g.count == g.capacity) {
    int32_t capacity = g.capacity ? g.capacity * 2 : 16;
    void* cells = qx_mem_realloc(g.cells, static_cast<uint32_t>(capacity) * sizeof(qx_tfilememory*), kSource, __LINE__);
    if (!cells) {
      drop();
      return nullptr;
    }
    g.cells = static_cast<qx_tfilememory**>(cells);
    g.capacity = capacity;
  }
  g.cells[g.count++] = e;
  return e;
}

void release(qx_tfilememory* e) {
  qx_filememory_clear(e);
  qx_mem_dealloc(e->name, kSource, __LINE__);
  qx_mem_dealloc(e, kSource, __LINE__);
}

// Takes the entry out of the table and frees it: an install that failed
// leaves no entry of the name behind, so the name reaches the disk again.
void remove(qx_tfilememory* e) {
  for (int32_t i = g.count - 1; i >= 0; --i) {
    if (g.cells[i] != e) continue;
    release(e);
    std::memmove(&g.cells[i], &g.cells[i + 1], static_cast<size_t>(g.count - i - 1) * sizeof(qx_tfilememory*));
    if (--g.count == 0) {
      qx_mem_dealloc(g.cells, kSource, __LINE__);
      g.cells = nullptr;
      g.capacity = 0;
    }
    return;
  }
}

}  // namespace

int32_t qx_filememory_install(const char* path) {
  int32_t size = qx_file_getsize(path);
  if (size <= 0) return 0;
  int32_t handle = -1;
  qx_file_open(path, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (qx_file_lasterror() != 0) return -1;
  // The bytes come from whatever the name resolves to now (an older memory
  // file, a member or the disk); the entry is added only after the open.
  qx_tfilememory* e = append(path);
  qx_tonunwind drop([&] { remove(e); });
  if (!e || qx_filememory_resize(e, size) != 0) {
    qx_file_close(handle);
    if (e) remove(e);
    return -1;
  }
  int32_t got = qx_file_read(handle, e->buffer, size);
  if (got < size) e->size = got < 0 ? 0 : got;
  qx_file_close(handle);
  return 0;
}

int32_t qx_filememory_directinstall(const char* name, const void* source, int32_t size) {
  qx_tfilememory* e = append(name);
  if (!e) return -1;
  qx_tonunwind drop([&] { remove(e); });
  if (size > 0 && source) {
    if (qx_filememory_resize(e, size) != 0) {
      remove(e);
      return -1;
    }
    std::memcpy(e->buffer, source, static_cast<size_t>(size));
  }
  return 0;
}

qx_tfilememory* qx_filememory_directcreate(const char* name) { return append(name); }

int32_t qx_filememory_getbuffer(const char* name, void** buffer, int32_t* size) {
  int32_t i = qx_filememory_find(name);
  qx_tfilememory* e = i >= 0 ? g.cells[i] : nullptr;
  if (buffer) *buffer = e ? e->buffer : nullptr;
  if (size) *size = e ? e->size : 0;
  return e ? 0 : -1;
}

int32_t qx_filememory_uninstall(const char* name) {
  int32_t i = qx_filememory_find(name);
  if (i < 0) return -1;
  remove(g.cells[i]);
  return 0;
}

int32_t qx_filememory_getnbentry() { return g.count; }

qx_tfilememory* qx_filememory_getentry(int32_t index) {
  return index >= 0 && index < g.count ? g.cells[index] : nullptr;
}

int32_t qx_filememory_find(const char* name) {
  if (!name) return -1;
  for (int32_t i = g.count - 1; i >= 0; --i)
    if (qx_str_cmpcase(g.cells[i]->name, name) == 0) return i;
  return -1;
}

int32_t qx_filememory_resize(qx_tfilememory* entry, int32_t size) {
  if (!entry || size < 0) return -1;
  int32_t capacity = entry->capacity > entry->size ? entry->capacity : entry->size;
  if (size > capacity || !entry->buffer) {
    // Grow by half again so that a file written in small pieces is not
    // copied on every write.
    int64_t grown = static_cast<int64_t>(capacity) + capacity / 2;
    int64_t want = (size > grown ? size : grown) | 31;
    if (want > INT32_MAX) want = INT32_MAX;
    void* buffer = qx_mem_realloc(entry->buffer, static_cast<uint32_t>(want), kSource, __LINE__);
    if (!buffer) return -1;
    entry->buffer = static_cast<uint8_t*>(buffer);
    entry->capacity = static_cast<int32_t>(want);
  }
  if (size > entry->size) std::memset(entry->buffer + entry->size, 0, static_cast<size_t>(size - entry->size));
  entry->size = size;
  return 0;
}

void qx_filememory_clear(qx_tfilememory* entry) {
  if (!entry) return;
  if (entry->buffer) qx_mem_dealloc(entry->buffer, kSource, __LINE__);
  entry->buffer = nullptr;
  entry->size = 0;
  entry->capacity = 0;
}

void qx_filememory_takecontent(qx_tfilememory* entry, qx_tfilememory* from) {
  if (!entry || !from || entry == from) return;
  qx_filememory_clear(entry);
  entry->buffer = from->buffer;
  entry->size = from->size;
  entry->capacity = from->capacity;
  from->buffer = nullptr;
  from->size = 0;
  from->capacity = 0;
}

// ---- Script operations ----

int32_t qx_filememory_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_FILEMEMORY_GFUNCS);
  return 0;
}
