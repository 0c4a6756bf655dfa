#include "qx_mem.h"
#include "qx_kesbind.h"

#include <cstdio>
#include <cstring>

#include "qx_dsp.h"
#include "qx_hold.h"
#include "qx_lowmem.h"
#include "qx_owner.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_mem);
constexpr uint32_t kClassWord = 4;
constexpr uint32_t kLargestCell = 512;
constexpr int32_t kHeapBlock = -1;  // class word of a block of the heap manager
constexpr int32_t kClasses = 4;
// Beside a cell's class in its class word: marks of its owners lie in the
// cell (qx_owner), which its free drops.
constexpr int32_t kOwnedCell = 0x100;

struct memstate {
  uint32_t flags;              // bit 0: free lists switched off
  qx_txarray* lists[kClasses];  // cells of 128 * (class + 1) bytes, made on first use
};

memstate M;

inline bool heapready() { return qx_lowmem_getnbheap() != 0; }

// The class word in front of a block, as stored.
inline int32_t wordof(const void* block) {
  int32_t c;
  std::memcpy(&c, static_cast<const uint8_t*>(block) - kClassWord, 4);
  return c;
}
// Its class: kHeapBlock, or a free list's (what else the word holds aside).
inline int32_t classof(const void* block) {
  const int32_t w = wordof(block);
  return w == kHeapBlock ? w : w & ~kOwnedCell;
}

inline void* stamp(void* cell, int32_t c) {
  std::memcpy(cell, &c, 4);
  return static_cast<uint8_t*>(cell) + kClassWord;
}

// The heap's refusal of a free: the end of the program, or the script's
// error while a script's call runs.
void refuse(const void* block, const char* file, int32_t line) {
  char text[80];
  std::snprintf(text, sizeof text, "Could not deallocate unknow block: 0x%08llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)));
  qx_lowmem_refuse(text, block, file, line);
}

}  // namespace

void qx_mem_install() {
  for (auto& list : M.lists) list = nullptr;
}

void qx_mem_uninstall() {
  for (auto& list : M.lists)
    if (list && qx_xarray_getnbcell(list) == 0) {
      qx_xarray_free(list, kSource, __LINE__);
      list = nullptr;
    }
}

void qx_mem_usefreelist() { M.flags &= ~1u; }

void qx_mem_nofreelist() { M.flags |= 1u; }

int32_t qx_mem_isfreelistused() { return (M.flags & 1u) ? 0 : 1; }

void* qx_mem_alloc(uint32_t size, const char* file, int32_t line) {
  if (size == 0) return nullptr;
  if (!heapready()) return qx_lowmem_alloc(size, file, line);
  if (!(M.flags & 1u) && size <= kLargestCell - kClassWord) {
    int32_t c = static_cast<int32_t>((size + 3) / 128);
    if (!M.lists[c]) {
      M.lists[c] = qx_xarray_newdynamicfreelist(128 * (c + 1), kSource, __LINE__);
      if (!M.lists[c]) return nullptr;
    }
    void* cell = qx_xarray_insertcell(M.lists[c], 0, kSource, __LINE__);
    return cell ? stamp(cell, c) : nullptr;
  }
  if (size > 0xFFFFFFFFu - kClassWord) {
    qx_lowmem_outofmemory(file, line, size);
    return nullptr;
  }
  void* block = qx_lowmem_alloc(size + kClassWord, file, line);
  if (!block) return nullptr;
  // Marked in the heap's index, a check of a script's buffer knows it is one
  // of ours without reading its class word.
  qx_lowmem_markblock(block);
  return stamp(block, kHeapBlock);
}

void* qx_mem_clearalloc(uint32_t size, const char* file, int32_t line) {
  if (!heapready()) return qx_lowmem_clearalloc(size, file, line);
  void* p = qx_mem_alloc(size, file, line);
  if (p) std::memset(p, 0, size);
  return p;
}

void* qx_mem_copyalloc(const void* source, uint32_t size, const char* file, int32_t line) {
  if (!source || size == 0) return nullptr;
  if (!heapready()) return qx_lowmem_copyalloc(source, size, file, line);
  void* p = qx_mem_alloc(size, file, line);
  if (p) std::memcpy(p, source, size);
  return p;
}

namespace {

// The class of the block starting at block when it is the start of a block
// in use, else -2. A pointer into a block, past it or to a freed one (a
// script hands any address over) finds a class word and a header that are
// not a block's. Every block lies in the script arena, so the class word is
// read only there.
constexpr int32_t kNoBlock = -2;
int32_t liveclass(const void* block) {
  const void* start = static_cast<const uint8_t*>(block) - kClassWord;
  const uintptr_t at = reinterpret_cast<uintptr_t>(start);
  const bool inarena = at <= 0xFFFFFFFFu && qx_is32range(static_cast<qx_addr32>(at), kClassWord);
  const int32_t c = inarena ? classof(block) : kHeapBlock;
  if (c != kHeapBlock && !(c >= 0 && c < kClasses && M.lists[c])) return kNoBlock;
  const bool live = c == kHeapBlock ? qx_lowmem_isblock(start) : qx_xarray_ispoolcell(M.lists[c], start);
  return live ? c : kNoBlock;
}

}  // namespace

void* qx_mem_realloc(void* block, uint32_t size, const char* file, int32_t line) {
  if (!heapready()) return qx_lowmem_realloc(block, size, file, line);
  if (size == 0) {
    qx_mem_dealloc(block, file, line);
    return nullptr;
  }
  // Only the start of a block in use moves: its class word says how to free
  // it, and anything else (a pointer into a block, a freed one) has none.
  if (block && liveclass(block) == kNoBlock) {
    refuse(block, file, line);
    return nullptr;
  }
  void* p = qx_mem_alloc(size, file, line);
  if (!block || !p) return p;
  uint32_t old = qx_mem_getblocksize(block);
  qx_dsp_move(block, p, static_cast<int32_t>(old < size ? old : size));
  qx_mem_dealloc(block, file, line);
  return p;
}

int32_t qx_mem_isblock(const void* block) {
  if (!block) return 0;
  if (!heapready()) return qx_lowmem_isblock(block);
  return liveclass(block) != kNoBlock ? 1 : 0;
}

uint32_t qx_mem_getextent(const void* address) {
  uint32_t size = 0, marked = 0;
  const auto* memory = static_cast<const uint8_t*>(qx_lowmem_getblockat(address, &size, &marked));
  if (!memory) return 0;
  const auto* at = static_cast<const uint8_t*>(address);
  const uint8_t* end = memory + size;
  if (heapready()) {
    // One of our heap blocks, a block in use found by the heap's own index:
    // marked there when we made it, and its class word says so (a free
    // list's block starts with a cell's header, an address); its data
    // follow the word.
    if (size >= kClassWord && (marked || classof(memory + kClassWord) == kHeapBlock)) {
      if (at < memory + kClassWord) return 0;
      qx_lowmem_rememberroom(memory + kClassWord, end);
      return static_cast<uint32_t>(end - at);
    }
    // A free list's block holds cells side by side: only the cell counts.
    for (int32_t c = 0; c < kClasses; ++c) {
      const auto* cell = static_cast<const uint8_t*>(qx_xarray_getpoolcellat(M.lists[c], memory, address));
      if (!cell) continue;
      return at >= cell + kClassWord ? static_cast<uint32_t>(cell + 128 * (c + 1) - at) : 0;
    }
  }
  // Another pooled container's block (the script machine's texts): only the
  // cell in use counts, the headers between cells being the pool's links.
  uint32_t extent = 0;
  if (qx_xarray_getpoolextent(memory, size, address, &extent)) return extent;
  // A block of the heap manager itself.
  return static_cast<uint32_t>(end - at);
}

void qx_mem_dealloc(void* block, const char* file, int32_t line) {
  if (!block) return;
  if (!heapready()) {
    qx_lowmem_dealloc(block, file, line);
    return;
  }
  // Only the start of a block in use is freed: writing through the header of
  // anything else would damage the heap. It gets the heap's refusal instead.
  void* start = static_cast<uint8_t*>(block) - kClassWord;
  const int32_t c = liveclass(block);
  if (c == kNoBlock) {
    refuse(block, file, line);
    return;
  }
  if (c == kHeapBlock) {
    qx_lowmem_dealloc(start, file, line);
    return;
  }
  if (wordof(block) & kOwnedCell) qx_owner_dropin(start, 128u * static_cast<uint32_t>(c + 1));
  qx_xarray_deletecurrentcell(M.lists[c], start, kSource, __LINE__);
}

namespace {

// The block in use holding the address as the heap frees it: a free list's
// cell (its class in *cell), whose block holds the cells the allocation
// interface hands out side by side, each freed alone; or the heap's block
// (*cell kHeapBlock). Null when none holds it.
const uint8_t* unitat(const void* address, uint32_t* size, int32_t* cell) {
  *size = 0;
  *cell = kHeapBlock;
  uint32_t bytes = 0, marked = 0;
  const auto* memory = static_cast<const uint8_t*>(qx_lowmem_getblockat(address, &bytes, &marked));
  if (!memory) return nullptr;
  if (heapready() && !(bytes >= kClassWord && (marked || classof(memory + kClassWord) == kHeapBlock)))
    for (int32_t c = 0; c < kClasses; ++c)
      if (const void* found = qx_xarray_getpoolcellat(M.lists[c], memory, address)) {
        *size = 128u * static_cast<uint32_t>(c + 1);
        *cell = c;
        return static_cast<const uint8_t*>(found);
      }
  *size = bytes;
  return memory;
}

}  // namespace

const void* qx_mem_getunit(const void* address, uint32_t* size) {
  int32_t cell;
  return unitat(address, size, &cell);
}

void qx_mem_noteowned(const void* address) {
  uint32_t size = 0;
  int32_t cell;
  const uint8_t* unit = unitat(address, &size, &cell);
  if (unit && cell != kHeapBlock) stamp(const_cast<uint8_t*>(unit), cell | kOwnedCell);
}

qx_tmemsoftscope::qx_tmemsoftscope() { qx_lowmem_softbegin(); }
qx_tmemsoftscope::~qx_tmemsoftscope() { qx_lowmem_softend(); }
qx_tmemthrowscope::qx_tmemthrowscope() { qx_lowmem_throwbegin(); }
qx_tmemthrowscope::~qx_tmemthrowscope() { qx_lowmem_throwend(); }

void* qx_mem_tryalloc(uint32_t size, const char* file, int32_t line) {
  qx_lowmem_softbegin();
  void* p = qx_mem_alloc(size, file, line);
  qx_lowmem_softend();
  return p;
}

void* qx_mem_tryclearalloc(uint32_t size, const char* file, int32_t line) {
  qx_lowmem_softbegin();
  void* p = qx_mem_clearalloc(size, file, line);
  qx_lowmem_softend();
  return p;
}

uint32_t qx_mem_getblocksize(const void* block) {
  if (!block) return 0;
  if (!heapready()) return qx_lowmem_getblocksize(block);
  int32_t c = classof(block);
  if (c >= 0 && c < kClasses) return 128u * static_cast<uint32_t>(c) + 124u;
  uint32_t size = qx_lowmem_getblocksize(static_cast<const uint8_t*>(block) - kClassWord);
  return size >= kClassWord ? size - kClassWord : 0;
}

bool qx_mem_isscriptblock(const void* block, uint32_t size) {
  return block && qx_mem_isblock(block) && qx_mem_getblocksize(block) >= size &&
         qx_owner_ofblock(block).kind == QX_OWNER_NONE && !qx_hold_find(block).kind;
}

// ---- Script operations ----

void qx_mem_scriptinstall() { qx_lowmem_refusefromscript("qx_mem_install", kSource, __LINE__); }

uint32_t qx_mem_scriptgetblocksize(const void* block) {
  if (!block) return 0;
  if (!qx_mem_isblock(block)) {
    qx_lowmem_scriptrefuseat("qx_mem_getblocksize", "not a block in use", block, kSource, __LINE__);
    return 0;
  }
  return qx_mem_getblocksize(block);
}

void qx_mem_scriptdealloc(void* block, const char* file, int32_t line) {
  if (qx_lowmem_scriptreleasable("qx_mem_dealloc", block, kSource, __LINE__)) qx_mem_dealloc(block, file, line);
}

void* qx_mem_scriptrealloc(void* block, uint32_t size, const char* file, int32_t line) {
  if (!qx_lowmem_scriptreleasable("qx_mem_realloc", block, kSource, __LINE__)) return nullptr;
  return qx_mem_realloc(block, size, file, line);
}


int32_t qx_mem_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_MEM_GFUNCS);
  return 0;
}
