#include "qx_arena.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "qx_types.h"

namespace {

// Every chunk starts with this 16-byte header; the payload follows. Sizes
// count the header and are multiples of 16. A free chunk keeps its bin links
// (offsets from the arena base, 0 for none) in the first 8 payload bytes.
struct chunk {
  uint32_t size;      // bytes of this chunk, header included
  uint32_t prevsize;  // bytes of the chunk just below, 0 for the first chunk
  uint32_t used;      // 1 handed out, 0 free
  uint32_t magic;     // guards against foreign pointers in free/realloc
  uint32_t next;      // free chunks only: next in bin
  uint32_t prev;      // free chunks only: previous in bin
  uint32_t resident;  // free chunks only: at most this many of its bytes are resident
};

constexpr uint32_t kHeader = 16;
constexpr uint32_t kMinChunk = 32;
constexpr uint32_t kMagic = 0x51584152;  // "RAXQ"
constexpr int kSmallBins = 64;           // exact bins of 16 bytes below 1 KiB
constexpr int kBins = kSmallBins + 22 * 4;
constexpr size_t kDefaultSize = size_t(1) << 30;
constexpr uint32_t kReleaseAbove = 1u << 20;  // only stretches this large give pages back
constexpr size_t kKeepFree = size_t(64) << 20;  // free bytes below the top kept resident

struct arena {
  std::mutex lock;
  uint8_t* base = nullptr;
  size_t size = 0;
  uint32_t top = 0;       // offset of the wilderness (everything above is unused)
  uint32_t lastsize = 0;  // size of the chunk just below top (0: none)
  uint32_t bins[kBins] = {};
  uint64_t bitmap[(kBins + 63) / 64] = {};
  size_t inuse = 0;
  size_t kept = 0;      // resident bytes of large free chunks (an upper bound)
  size_t wildkept = 0;  // resident bytes just above top, kept when chunks folded back
  bool ready = false;
};

arena A;

int binof(uint32_t size) {
  if (size < 1024) return static_cast<int>(size / 16);
  int lg = 31 - __builtin_clz(size);
  int sub = static_cast<int>((size >> (lg - 2)) & 3);
  return kSmallBins + (lg - 10) * 4 + sub;
}

chunk* at(uint32_t off) { return off ? reinterpret_cast<chunk*>(A.base + off) : nullptr; }
uint32_t offof(const chunk* c) { return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(c) - A.base); }

// Large free chunks count toward the resident budget while in a bin.
inline size_t counted(const chunk* c) { return c->size >= kReleaseAbove ? c->resident : 0; }

void binpush(chunk* c) {
  A.kept += counted(c);
  int b = binof(c->size);
  c->used = 0;
  c->prev = 0;
  c->next = A.bins[b];
  if (c->next) at(c->next)->prev = offof(c);
  A.bins[b] = offof(c);
  A.bitmap[b / 64] |= uint64_t(1) << (b % 64);
}

void binremove(chunk* c) {
  A.kept -= counted(c);
  int b = binof(c->size);
  if (c->prev) at(c->prev)->next = c->next; else A.bins[b] = c->next;
  if (c->next) at(c->next)->prev = c->prev;
  if (!A.bins[b]) A.bitmap[b / 64] &= ~(uint64_t(1) << (b % 64));
}

chunk* nextof(chunk* c) {
  uint32_t off = offof(c) + c->size;
  return off < A.top ? at(off) : nullptr;
}

// Reserves the region: MAP_32BIT first, then fixed hints below 4 GiB.
void reserve() {
  size_t size = kDefaultSize;
  if (const char* mb = std::getenv("QX_ARENA_MB")) {
    long v = std::strtol(mb, nullptr, 10);
    if (v >= 16 && v <= 3072) size = static_cast<size_t>(v) << 20;
  }
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED || reinterpret_cast<uintptr_t>(p) + size > (uintptr_t(1) << 32)) {
    if (p != MAP_FAILED) munmap(p, size);
    p = MAP_FAILED;
    for (uintptr_t hint = uintptr_t(1) << 28; hint + size <= (uintptr_t(1) << 32); hint += uintptr_t(1) << 28) {
      p = mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE, flags | MAP_FIXED_NOREPLACE, -1, 0);
      if (p != MAP_FAILED && p == reinterpret_cast<void*>(hint)) break;
      if (p != MAP_FAILED) munmap(p, size);
      p = MAP_FAILED;
    }
  }
  if (p == MAP_FAILED) {
    std::fputs("qx_arena: cannot reserve script address space below 4 GiB\n", stderr);
    std::abort();
  }
  // Large pages where the system allows them: a heap of tens of megabytes
  // then faults in and misses the address cache hundreds of times less
  // often. Freed stretches still go back past the budget below, a whole
  // large page at a time where they hold one.
  madvise(p, size, MADV_HUGEPAGE);
  A.base = static_cast<uint8_t*>(p);
  A.size = size;
  A.top = kHeader;  // offset 0 stays unused so that no chunk has offset 0
  A.ready = true;
}

void ensure() {
  if (!A.ready) reserve();
}

// Splits c to keep `need` bytes when the rest makes a chunk of its own, free,
// with at most `resident` of its bytes resident.
void split(chunk* c, uint32_t need, uint32_t resident) {
  uint32_t rest = c->size - need;
  if (rest < kMinChunk) return;
  c->size = need;
  chunk* r = at(offof(c) + need);
  r->size = rest;
  r->prevsize = need;
  r->magic = kMagic;
  r->resident = resident < rest ? resident : rest;
  chunk* n = nextof(r);
  if (n) n->prevsize = rest; else A.lastsize = rest;
  binpush(r);
}

chunk* take(uint32_t need) {
  int b = binof(need);
  // Same bin first: exact for small sizes, first fit for large ones.
  for (uint32_t off = A.bins[b]; off; off = at(off)->next) {
    chunk* c = at(off);
    if (c->size >= need) { binremove(c); return c; }
  }
  for (int w = (b + 1) / 64; w < static_cast<int>(sizeof A.bitmap / 8); ++w) {
    uint64_t bits = A.bitmap[w];
    if (w == (b + 1) / 64) bits &= ~uint64_t(0) << ((b + 1) % 64);
    if (!bits) continue;
    int nb = w * 64 + __builtin_ctzll(bits);
    chunk* c = at(A.bins[nb]);
    binremove(c);
    return c;
  }
  if (static_cast<size_t>(A.top) + need > A.size) return nullptr;
  chunk* c = at(A.top);
  c->size = need;
  c->prevsize = A.lastsize;
  c->magic = kMagic;
  c->resident = 0;
  A.top += need;
  A.wildkept = A.wildkept > need ? A.wildkept - need : 0;
  A.lastsize = need;
  return c;
}

uint32_t needof(size_t size) {
  if (size > 0xFFFFFF00u - kHeader) return 0;
  uint32_t need = static_cast<uint32_t>((size + kHeader + 15) & ~size_t(15));
  return need < kMinChunk ? kMinChunk : need;
}

chunk* headerof(void* p) {
  uint8_t* b = static_cast<uint8_t*>(p);
  chunk* c = reinterpret_cast<chunk*>(b - kHeader);
  if (b < A.base + kHeader * 2 || b >= A.base + A.top || c->magic != kMagic || !c->used) {
    std::fprintf(stderr, "qx_arena: release of a block it does not own: %p\n", p);
    std::abort();
  }
  return c;
}

// Pages given back fault in again on reuse, one by one, which costs far more
// than the work of most allocations. So a large freed stretch keeps its pages
// while the resident free memory the arena holds (in large free chunks and
// just above the top) stays within kKeepFree, which covers the heaps a
// program takes and gives back as its load changes; beyond that the whole
// stretch goes back to the system. Resident bytes are counted from above:
// a freed chunk is resident whole, a split keeps at most what it had.
bool keeppages(uint32_t resident) { return A.kept + A.wildkept + resident <= kKeepFree; }

// Gives back the pages of [from, to): whole large pages where the stretch
// holds one, every page otherwise (or every page when `whole` says so). A
// large page given back in part is split for good, and its range then faults
// in 4 KiB at a time, hundreds of times slower than one large page. The bytes
// left resident, at most.
size_t givepages(uintptr_t from, uintptr_t to, bool whole = false) {
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  uintptr_t lo = (from + kLarge - 1) & ~(kLarge - 1), hi = to & ~(kLarge - 1);
  if (hi <= lo || whole) {
    lo = (from + 4095) & ~uintptr_t(4095);
    hi = to & ~uintptr_t(4095);
  }
  if (hi <= lo) return to - from;
  madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
  return (lo - from) + (to - hi);
}

void release(chunk* c) {
  A.inuse -= c->size;
  c->used = 0;
  c->resident = c->size;  // it was handed out: taken as resident whole
  chunk* n = nextof(c);
  if (n && !n->used) {
    binremove(n);
    c->size += n->size;
    c->resident += n->resident;
  }
  if (c->prevsize) {
    chunk* p = at(offof(c) - c->prevsize);
    if (!p->used) {
      binremove(p);
      p->size += c->size;
      p->resident += c->resident;
      c = p;
    }
  }
  n = nextof(c);
  uintptr_t start = reinterpret_cast<uintptr_t>(c);
  if (!n) {
    // The chunk touches the wilderness: fold it back in.
    A.top = offof(c);
    A.lastsize = c->prevsize;
    if (keeppages(c->resident)) {
      A.wildkept += c->resident;
    } else {
      // The ends of partly covered large pages go back too where keeping
      // them would pass the budget.
      const uintptr_t end = start + c->size + A.wildkept;
      A.wildkept = 0;
      size_t left = givepages(start, end);
      if (!keeppages(left)) left = givepages(start, end, true);
      A.wildkept = left;
    }
    return;
  }
  n->prevsize = c->size;
  if (c->size >= kReleaseAbove && !keeppages(c->resident)) {
    // The header and bin links stay.
    const uintptr_t from = start + kHeader + 16, to = start + c->size;
    size_t left = kHeader + 16 + givepages(from, to);
    if (!keeppages(left)) left = kHeader + 16 + givepages(from, to, true);
    c->resident = static_cast<uint32_t>(left > 4096 ? left : 4096);
  }
  binpush(c);
}

}  // namespace

void* qx_arena_alloc(size_t size) {
  if (size == 0) return nullptr;
  std::lock_guard<std::mutex> g(A.lock);
  ensure();
  uint32_t need = needof(size);
  if (!need) return nullptr;
  chunk* c = take(need);
  if (!c) return nullptr;
  split(c, need, c->resident);
  c->used = 1;
  A.inuse += c->size;
  return reinterpret_cast<uint8_t*>(c) + kHeader;
}

void qx_arena_free(void* p) {
  if (!p) return;
  std::lock_guard<std::mutex> g(A.lock);
  ensure();
  release(headerof(p));
}

void* qx_arena_realloc(void* p, size_t size) {
  if (!p) return qx_arena_alloc(size);
  if (size == 0) {
    qx_arena_free(p);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> g(A.lock);
    chunk* c = headerof(p);
    uint32_t need = needof(size);
    if (!need) return nullptr;
    if (need <= c->size) {
      A.inuse -= c->size;
      split(c, need, ~0u);
      A.inuse += c->size;
      return p;
    }
    chunk* n = nextof(c);
    if (n && !n->used && c->size + n->size >= need) {
      uint32_t resident = n->resident;
      binremove(n);
      A.inuse -= c->size;
      c->size += n->size;
      chunk* nn = nextof(c);
      if (nn) nn->prevsize = c->size; else A.lastsize = c->size;
      split(c, need, resident);
      A.inuse += c->size;
      return p;
    }
    if (!n && static_cast<size_t>(offof(c)) + need <= A.size) {
      // Last chunk: grow into the wilderness.
      A.wildkept = A.wildkept > need - c->size ? A.wildkept - (need - c->size) : 0;
      A.inuse += need - c->size;
      c->size = need;
      A.top = offof(c) + need;
      A.lastsize = need;
      return p;
    }
  }
  void* q = qx_arena_alloc(size);
  if (!q) return nullptr;
  std::memcpy(q, p, qx_arena_blocksize(p));
  qx_arena_free(p);
  return q;
}

size_t qx_arena_blocksize(const void* p) {
  if (!p) return 0;
  std::lock_guard<std::mutex> g(A.lock);
  return headerof(const_cast<void*>(p))->size - kHeader;
}

uintptr_t qx_arena_base() {
  std::lock_guard<std::mutex> g(A.lock);
  ensure();
  return reinterpret_cast<uintptr_t>(A.base);
}

uintptr_t qx_arena_end() {
  std::lock_guard<std::mutex> g(A.lock);
  ensure();
  return reinterpret_cast<uintptr_t>(A.base) + A.size;
}

size_t qx_arena_inuse() {
  std::lock_guard<std::mutex> g(A.lock);
  return A.inuse;
}

size_t qx_arena_kept() {
  std::lock_guard<std::mutex> g(A.lock);
  return A.kept + A.wildkept;
}

void qx_arena_trim() {
  std::lock_guard<std::mutex> g(A.lock);
  if (!A.ready) return;
  for (uint32_t head : A.bins)
    for (uint32_t off = head; off; off = at(off)->next) {
      chunk* c = at(off);
      if (c->size < kReleaseAbove) continue;
      // The header and bin links stay, as when a release passes the budget.
      const uintptr_t start = reinterpret_cast<uintptr_t>(c);
      const size_t left = kHeader + 16 + givepages(start + kHeader + 16, start + c->size, true);
      A.kept -= c->resident;
      c->resident = static_cast<uint32_t>(left > 4096 ? left : 4096);
      A.kept += c->resident;
    }
  // The resident pages above the top lie anywhere below the highest point
  // the top reached: the whole wilderness goes back.
  const uintptr_t top = reinterpret_cast<uintptr_t>(A.base) + A.top;
  A.wildkept = givepages(top, reinterpret_cast<uintptr_t>(A.base) + A.size, true);
}

// The conversions of qx_types.h live beside the arena that bounds them.

int32_t qx_is32(const void* p) {
  static const uintptr_t lo = qx_arena_base(), hi = qx_arena_end();
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return a >= lo && a < hi ? 1 : 0;
}

int32_t qx_is32range(qx_addr32 a, uint32_t size) {
  static const uintptr_t lo = qx_arena_base(), hi = qx_arena_end();
  return a >= lo && static_cast<uint64_t>(a) + size <= hi ? 1 : 0;
}

uint64_t qx_32space() {
  static const uint64_t size = qx_arena_end() - qx_arena_base();
  return size;
}

qx_addr32 qx_to32(const void* p) {
  if (!p) return 0;
  if (!qx_is32(p)) {
    std::fprintf(stderr, "qx_to32: pointer %p lies outside the script address space\n", p);
    std::abort();
  }
  return static_cast<qx_addr32>(reinterpret_cast<uintptr_t>(p));
}
