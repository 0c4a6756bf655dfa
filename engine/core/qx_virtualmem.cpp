#include "qx_virtualmem.h"
#include "qx_liveset.h"


#include "qx_kesbind.h"
#include "qx_lowmem.h"
#include "qx_mem.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_virtualmem);

// The ranges scripts made and have not freed.
QX_LIVESET(scriptranges, "qx_virtualmem")

// Takes a descriptor out of whichever list (used or free) starts at head.
void unlinklist(qx_tvirtualmemblock** head, qx_tvirtualmemblock* b) {
  if (b->listlast) b->listlast->listnext = b->listnext;
  else *head = b->listnext;
  if (b->listnext) b->listnext->listlast = b->listlast;
  b->listlast = b->listnext = nullptr;
}

// Links b into the free list right after p (p null: at the head).
void linkfreeafter(qx_tvirtualmem* range, qx_tvirtualmemblock* p, qx_tvirtualmemblock* b) {
  b->listlast = p;
  b->listnext = p ? p->listnext : range->freehead;
  if (b->listnext) b->listnext->listlast = b;
  if (p) p->listnext = b;
  else range->freehead = b;
}

// a absorbs b, its address successor: a grows and b's descriptor goes back
// to the pool. b must already be out of every list.
void absorb(qx_tvirtualmem* range, qx_tvirtualmemblock* a, qx_tvirtualmemblock* b) {
  a->size += b->size;
  a->addrnext = b->addrnext;
  if (b->addrnext) b->addrnext->addrlast = a;
  qx_memarray_dealloc(range->descriptors, b);
}

}  // namespace

qx_tvirtualmem* qx_virtualmem_new(uint32_t base, uint32_t size, int32_t count) {
  auto* range = static_cast<qx_tvirtualmem*>(qx_mem_clearalloc(sizeof(qx_tvirtualmem), kSource, __LINE__));
  if (!range) return nullptr;
  range->descriptors = qx_memarray_new(sizeof(qx_tvirtualmemblock), count);
  if (!range->descriptors) {
    qx_mem_dealloc(range, kSource, __LINE__);
    return nullptr;
  }
  range->base = base;
  range->size = size;
  // A pool without a single descriptor leaves a range where nothing fits.
  auto* whole = static_cast<qx_tvirtualmemblock*>(qx_memarray_clearalloc(range->descriptors));
  if (whole) {
    whole->address = base;
    whole->size = size;
    range->freehead = whole;
  }
  return range;
}

void qx_virtualmem_free(qx_tvirtualmem* range) {
  if (!range) return;
  scriptranges().remove(range);
  qx_memarray_free(range->descriptors);
  qx_mem_dealloc(range, kSource, __LINE__);
}

uint32_t qx_virtualmem_alloc(qx_tvirtualmem* range, qx_tvirtualmemblock** block, uint32_t size, const char*,
                             int32_t) {
  if (block) *block = nullptr;
  if (!range || size == 0 || size > 0xFFFFFFFCu) return 0;
  uint32_t need = (size + 3) & ~3u;
  // Best fit: the smallest free block that holds need; the lowest on a tie.
  qx_tvirtualmemblock* best = nullptr;
  for (qx_tvirtualmemblock* f = range->freehead; f; f = f->listnext) {
    if (f->size >= need && (!best || f->size < best->size)) best = f;
  }
  if (!best) return 0;
  if (best->size > need) {
    // The remainder takes the block's place in the free list and follows it
    // in address order.
    auto* rest = static_cast<qx_tvirtualmemblock*>(qx_memarray_clearalloc(range->descriptors));
    if (!rest) return 0;
    rest->address = best->address + need;
    rest->size = best->size - need;
    rest->listlast = best->listlast;
    rest->listnext = best->listnext;
    if (rest->listlast) rest->listlast->listnext = rest;
    else range->freehead = rest;
    if (rest->listnext) rest->listnext->listlast = rest;
    rest->addrlast = best;
    rest->addrnext = best->addrnext;
    if (best->addrnext) best->addrnext->addrlast = rest;
    best->addrnext = rest;
    best->listlast = best->listnext = nullptr;
    best->size = need;
  } else {
    unlinklist(&range->freehead, best);
  }
  best->state = 1;
  best->listlast = nullptr;
  best->listnext = range->usedhead;
  if (range->usedhead) range->usedhead->listlast = best;
  range->usedhead = best;
  if (best->address > range->usedmax) range->usedmax = best->address;
  if (block) *block = best;
  return best->address;
}

uint32_t qx_virtualmem_allocalign(qx_tvirtualmem* range, qx_tvirtualmemblock** block, uint32_t size,
                                  uint32_t alignment, const char* file, int32_t line) {
  if (block) *block = nullptr;
  if (static_cast<uint64_t>(size) + alignment > UINT32_MAX) return 0;
  qx_tvirtualmemblock* whole = nullptr;
  uint32_t address = qx_virtualmem_alloc(range, &whole, size + alignment, file, line);
  if (!whole) return 0;
  if (block) *block = whole;
  if (alignment > 1 && address % alignment) address += alignment - address % alignment;
  return address;
}

void qx_virtualmem_dealloc(qx_tvirtualmem* range, qx_tvirtualmemblock* block, const char*, int32_t) {
  // A descriptor that is not in use (released twice, or merged away) is
  // ignored: relinking it would corrupt both lists.
  if (!range || !block || block->state != 1) return;
  unlinklist(&range->usedhead, block);
  block->state = 0;

  // Into the free list in address order, merging with a free block that ends
  // where this one starts.
  qx_tvirtualmemblock* merged = block;
  qx_tvirtualmemblock* below = nullptr;
  if (range->freehead && range->freehead->address < block->address) {
    below = block->addrlast;
    while (below && below->state != 0) below = below->addrlast;
  }
  if (!below) {
    linkfreeafter(range, nullptr, block);
  } else if (below->address + below->size == block->address) {
    absorb(range, below, block);
    merged = below;
  } else {
    linkfreeafter(range, below, block);
  }
  // Then with its free-list successor when that one starts where it ends.
  qx_tvirtualmemblock* next = merged->listnext;
  if (next && next->address == merged->address + merged->size) {
    unlinklist(&range->freehead, next);
    absorb(range, merged, next);
  }
}

void qx_virtualmem_deallocalign(qx_tvirtualmem* range, qx_tvirtualmemblock* block, const char* file, int32_t line) {
  qx_virtualmem_dealloc(range, block, file, line);
}

uint32_t qx_virtualmem_getsize(const qx_tvirtualmem*, const qx_tvirtualmemblock*) { return 0; }

uint32_t qx_virtualmem_gettotal(const qx_tvirtualmem* range) { return range ? range->size : 0; }

uint32_t qx_virtualmem_getused(const qx_tvirtualmem* range) { return range ? range->usedmax : 0; }

uint32_t qx_virtualmem_getfree(const qx_tvirtualmem* range) {
  uint32_t sum = 0;
  for (auto* f = range ? range->freehead : nullptr; f; f = f->listnext) sum += f->size;
  return sum;
}

uint32_t qx_virtualmem_getmax(const qx_tvirtualmem* range) {
  uint32_t largest = 0;
  for (auto* f = range ? range->freehead : nullptr; f; f = f->listnext) {
    if (f->size > largest) largest = f->size;
  }
  return largest;
}

uint32_t qx_virtualmem_getblock(const qx_tvirtualmem* range) {
  uint32_t sum = 0;
  for (auto* u = range ? range->usedhead : nullptr; u; u = u->listnext) sum += u->size;
  return sum;
}

int32_t qx_virtualmem_getnumblock(const qx_tvirtualmem* range) {
  int32_t n = 0;
  for (auto* u = range ? range->usedhead : nullptr; u; u = u->listnext) ++n;
  return n;
}

int32_t qx_virtualmem_getnumfreeblock(const qx_tvirtualmem* range) {
  int32_t n = 0;
  for (auto* f = range ? range->freehead : nullptr; f; f = f->listnext) ++n;
  return n;
}

int32_t qx_virtualmem_getid(const qx_tvirtualmem*, int32_t) { return -1; }

int32_t qx_virtualmem_getfile(const qx_tvirtualmem*, char* text, int32_t) {
  if (text) text[0] = 0;
  return -1;
}

int32_t qx_virtualmem_getline(const qx_tvirtualmem*, int32_t) { return -1; }

qx_tvirtualmem* qx_virtualmem_find(const void* address) {
  const auto* range = static_cast<const qx_tvirtualmem*>(address);
  return address && scriptranges().has(range) ? const_cast<qx_tvirtualmem*>(range) : nullptr;
}

// ---- Script operations ----

qx_tvirtualmem* qx_virtualmem_scriptnew(uint32_t base, uint32_t size, int32_t count) {
  qx_tvirtualmem* range = qx_virtualmem_new(base, size, count);
  if (range && !scriptranges().add(range)) {
    qx_virtualmem_free(range);
    return nullptr;
  }
  return range;
}

namespace {

// A descriptor a script releases: one of the range's, in use. Anything
// else would be relinked into the range's lists.
bool scriptinuse(const char* operation, const qx_tvirtualmem* range, const qx_tvirtualmemblock* block) {
  if (qx_memarray_iscell(range->descriptors, block) && block->state == 1) return true;
  qx_lowmem_scriptrefuseat(operation, "not a block of the range in use", block, kSource, __LINE__);
  return false;
}

}  // namespace

void qx_virtualmem_scriptdealloc(qx_tvirtualmem* range, qx_tvirtualmemblock* block, const char* file, int32_t line) {
  if (scriptinuse("qx_virtualmem_dealloc", range, block)) qx_virtualmem_dealloc(range, block, file, line);
}

void qx_virtualmem_scriptdeallocalign(qx_tvirtualmem* range, qx_tvirtualmemblock* block, const char* file,
                                      int32_t line) {
  if (scriptinuse("qx_virtualmem_deallocalign", range, block)) qx_virtualmem_deallocalign(range, block, file, line);
}


int32_t qx_virtualmem_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_VIRTUALMEM_GFUNCS);
  return 0;
}
