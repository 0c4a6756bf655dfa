#include "qx_lowmem.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_hold.h"
#include "qx_keyset.h"
#include "qx_sizeindex.h"
#include "qx_kesbind.h"
#include "qx_keshook.h"
#include "qx_mem.h"
#include "qx_owner.h"
#include "qx_sys.h"
#include "qx_winbox.h"

namespace {

constexpr uint32_t kHeap = sizeof(qx_tlowmemheap);    // 20
constexpr uint32_t kBlock = sizeof(qx_tlowmemblock);  // 52
static_assert(offsetof(qx_tlowmemblock, check) == 48, "the check covers the 48 header bytes above it");
constexpr uint32_t kNotInstalled = 8000000;           // what the sizes report without heaps
constexpr uint8_t kMarker = 0x88;                     // debug fill of fresh and freed data
constexpr char kSource[] = QX_SOURCE(qx_lowmem);

// The manager's state; all zero means not installed.
struct lowmemstate {
  uint32_t total;                  // bytes of all heaps held; non-zero when installed
  uint32_t totalmax;               // largest total ever
  uint32_t usedmax;                // largest sum ever of the heaps' high-water offsets
  int32_t nextid;                  // stamped into headers, then incremented
  qx_tlowmemcrccallback crchook;   // fatal-report hook
  int32_t watchid;                 // id that triggers the watch callback
  qx_tlowmemidcallback watch;      // watch callback
  uint32_t growth;                 // size of the first heap; default size of later ones
  int32_t nbheap;                  // heaps in the list
  qx_tlowmemheap** heaps;          // the list, from the driver's system memory
  qx_tlowmemheap* primary;         // searched first, or null
};

lowmemstate S;

// Injected failures (tests): the countdown to the allocation that fails, and
// whether every one after it fails too. Outside the state record, so that
// init and reset leave it alone.
struct failure {
  int32_t countdown;  // 0 off; n: the n-th allocation from now fails
  int32_t repeat;     // 1: once reached, every allocation fails
};
failure F;

// Open soft scopes (allocations sized by outside data); outside the state
// record for the same reason.
int32_t softdepth;
// Open script calls (qx_lowmem_scriptcallbegin).
int32_t scriptdepth;
// Open throwing scopes of this thread (qx_lowmem_throwbegin; a script call
// opens one), and a shortage reported in one that the allocation in
// progress is to throw once the heap is consistent again.
thread_local int32_t throwdepth;
thread_local bool throwpending;
// Requests refused for lack of memory without ending the program, and
// shortages operations noted (qx_lowmem_getnbshortage).
uint32_t shortages;

// True when this allocation is to fail as if memory had run out. Inside a
// soft or throwing scope it counts as a shortage, as a real one does; in a
// throwing scope (and no soft one) it is thrown as a real shortage is, once
// the caller hands its null on (handed).
bool injected() {
  if (F.countdown <= 0) return false;
  if (F.countdown > 1) {
    --F.countdown;
    return false;
  }
  if (!F.repeat) F.countdown = 0;
  if (softdepth > 0 || throwdepth > 0) ++shortages;
  if (throwdepth > 0 && softdepth == 0) throwpending = true;
  return true;
}

// ---- Free-block indexes ----
//
// The choice of a block is fixed: the smallest free block that fits, the
// lowest address among equal sizes, the first heap (primary first) that has
// any fit. The free list alone gives that only by walking every free block,
// and a freed block finds its free neighbour below only by walking the
// address links; on a fragmented heap both walks dominate, and even a short
// walk reads headers spread over the whole heap. So each heap keeps two
// indexes of its free blocks outside the headers (which stay as they are):
// by size then address, whose first key at or above the need is the block
// the rule chooses, and by address, whose key just below a freed block is
// its free neighbour below. Every change of the free list is mirrored in
// both. A third index holds the blocks in use by address, so that the
// block holding any address is one search away (qx_lowmem_getblockat, which
// every check of a script's buffer asks): the key at or below the address.
struct freeindex {
  qx_tlowmemheap* heap;
  size_t slot;                   // the heap's position in the heap list
  qx_sizeindex bysize;           // size << 32 | address
  qx_keyset<uint32_t> byaddr;    // addresses
  // The blocks in use: address << 32 | size (header and data), the mark of
  // qx_lowmem_markblock in the address's lowest bit and whether marks of
  // qx_owner lie in the block in the next (headers lie on 4 bytes), so that
  // the block holding an address is found with its size and marks without
  // reading its header or data, which a check of a script's buffer would
  // otherwise wait for.
  qx_keyset<uint64_t> used;
};

// The indexes by position in the heap list, rebuilt whenever the list
// changes, with what the searches read of every heap kept side by side.
struct lowmemindex {
  std::vector<freeindex*> slots;  // slots[i] indexes heap i of the list
  std::vector<uint32_t> largest;  // largest free block of heap i, 0 for none
  std::vector<std::pair<uintptr_t, size_t>> bases;  // (heap address, position), by address
  // By megabyte of the script address space: the position of the one heap
  // that meets it, kNone when none does, kSeveral when more than one do.
  std::vector<int32_t> regions;
};

constexpr int32_t kNone = -1, kSeveral = -2;
constexpr uint32_t kRegionShift = 20;

// Set up before any dynamic initialisation and never destroyed: heaps may
// outlive static destruction, and no access pays for a first-use guard.
union immortalindex {
  lowmemindex x;
  constexpr immortalindex() : x() {}
  ~immortalindex() {}
};
constinit immortalindex XI;

inline lowmemindex& X() { return XI.x; }

inline uint64_t sizekey(uint32_t size, uint32_t a) { return static_cast<uint64_t>(size) << 32 | a; }
inline uint64_t usedkey(uint32_t a, uint32_t size) { return static_cast<uint64_t>(a) << 32 | size; }
constexpr uint64_t kMarked = uint64_t(1) << 32;
constexpr uint64_t kOwned = uint64_t(2) << 32;  // marks of qx_owner lie in the block
constexpr uint32_t kFlags = 3;                  // the bits of the address part that are flags
// The place of the key of the block in use at a, or the end.
qx_keyset<uint64_t>::place usedplace(const qx_keyset<uint64_t>& used, uint32_t a) {
  const qx_keyset<uint64_t>::place p = used.lowerbound(usedkey(a, 0));
  return !used.atend(p) && (used.at(p) >> 32 & ~uint64_t(kFlags)) == a ? p : qx_keyset<uint64_t>::place{SIZE_MAX, 0};
}

}  // namespace

// Counts the changes that may end a block in use or move a heap: a free,
// a heap built, come or gone. A block found by address stays the answer for
// any address in it until the count moves (qx_lowmem_getblockat): a new
// block never overlaps a block in use.
constinit uint64_t qx_lowmem_blocksended = 0;
thread_local constinit qx_tlowmemroom qx_lowmem_roomfound;

namespace {

struct lastblock {
  uint64_t changes = ~0ull;
  uintptr_t first = 0, end = 0;  // the data of the block
  void* data = nullptr;
  uint32_t size = 0;
  uint32_t marked = 0;
};
thread_local lastblock lastfound;

// Follows the heap list after a heap came or went: indexes of heaps still
// listed stay, the others go, new heaps get empty ones.
void indexsync() {
  ++qx_lowmem_blocksended;
  lowmemindex& x = X();
  std::vector<freeindex*> old;
  old.swap(x.slots);
  x.slots.assign(static_cast<size_t>(S.nbheap), nullptr);
  x.largest.assign(static_cast<size_t>(S.nbheap), 0);
  x.bases.clear();
  for (size_t i = 0; i < x.slots.size(); ++i) {
    for (freeindex*& f : old)
      if (f && f->heap == S.heaps[i]) {
        x.slots[i] = f;
        f = nullptr;
        break;
      }
    if (!x.slots[i]) x.slots[i] = new freeindex{S.heaps[i], 0, {}, {}, {}};
    freeindex& f = *x.slots[i];
    f.slot = i;
    x.largest[i] = static_cast<uint32_t>(f.bysize.last() >> 32);
    x.bases.emplace_back(reinterpret_cast<uintptr_t>(S.heaps[i]), i);
  }
  x.regions.assign(size_t(1) << (32 - kRegionShift), kNone);
  for (size_t i = 0; i < x.slots.size(); ++i) {
    uint64_t base = reinterpret_cast<uintptr_t>(S.heaps[i]), end = base + S.heaps[i]->size - 1;
    for (uint64_t r = base >> kRegionShift; r <= end >> kRegionShift; ++r)
      x.regions[r] = x.regions[r] == kNone ? static_cast<int32_t>(i) : kSeveral;
  }
  for (freeindex* f : old) delete f;
  std::sort(x.bases.begin(), x.bases.end());
}

// Position in the heap list of the heap whose interior holds p, or -1.
// Heaps lie in the script address space, so the megabyte of p mostly
// names its heap; the bisection is for the megabytes that several meet.
inline int32_t heapslot(const void* p) {
  const lowmemindex& x = X();
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if ((a >> 32) || x.regions.empty()) return -1;
  int32_t i = x.regions[a >> kRegionShift];
  if (i == kNone) return -1;
  if (i == kSeveral) {
    auto at = std::upper_bound(x.bases.begin(), x.bases.end(), std::make_pair(a, SIZE_MAX));
    if (at == x.bases.begin()) return -1;
    i = static_cast<int32_t>((at - 1)->second);
  }
  uintptr_t base = reinterpret_cast<uintptr_t>(S.heaps[i]);
  return base < a && a < base + S.heaps[i]->size ? i : -1;
}

inline freeindex& indexat(int32_t slot) { return *X().slots[static_cast<size_t>(slot)]; }

freeindex& indexof(const qx_tlowmemheap* h) { return indexat(heapslot(reinterpret_cast<const uint8_t*>(h) + 1)); }

inline void notelargest(freeindex& f) {
  X().largest[f.slot] = static_cast<uint32_t>(f.bysize.last() >> 32);
}

// at: a's place in the address index.
inline void indexaddat(freeindex& f, qx_keyset<uint32_t>::place at, uint32_t a, uint32_t size) {
  f.bysize.insert(sizekey(size, a));
  f.byaddr.insertat(at, a);
  notelargest(f);
}

inline void indexadd(freeindex& f, uint32_t a, uint32_t size) {
  f.bysize.insert(sizekey(size, a));
  f.byaddr.insert(a);
  notelargest(f);
}

inline void indexdrop(freeindex& f, uint32_t a, uint32_t size) {
  f.bysize.erase(sizekey(size, a));
  f.byaddr.erase(a);
  notelargest(f);
}

inline void indexresize(freeindex& f, uint32_t a, uint32_t from, uint32_t to) {
  f.bysize.erase(sizekey(from, a));
  f.bysize.insert(sizekey(to, a));
  notelargest(f);
}

// The headers a change will touch are fetched together rather than one miss
// after another; the indexes know most of them before any header is read.
inline void prefetch(uint32_t a) {
  if (a) __builtin_prefetch(reinterpret_cast<const void*>(static_cast<uintptr_t>(a)), 1);
}

inline qx_tlowmemblock* blk(uint32_t a) { return reinterpret_cast<qx_tlowmemblock*>(static_cast<uintptr_t>(a)); }
inline uint32_t adr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
inline uint8_t* data(qx_tlowmemblock* b) { return reinterpret_cast<uint8_t*>(b) + kBlock; }
inline qx_tlowmemblock* header(const void* p) {
  return reinterpret_cast<qx_tlowmemblock*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(p)) - kBlock);
}
inline bool installed() { return S.total != 0; }
inline void seal(qx_tlowmemblock* b) { b->check = qx_dsp_getcrc48(b); }
// Sets one 32-bit field of a sealed header; the seal follows the change.
inline void setword(qx_tlowmemblock* b, uint32_t* field, uint32_t value) {
  int32_t offset = static_cast<int32_t>(reinterpret_cast<uint8_t*>(field) - reinterpret_cast<uint8_t*>(b));
  b->check ^= qx_dsp_getcrc48word(offset, *field ^ value);
  *field = value;
}

// Closes a used or free list over a place between prev and next (0: none):
// prev then leads to `after` (or the list starts there, head being the
// heap's head field of that list) and next goes back to `before`. A block
// leaves the list with after = next, before = prev; one takes the place with
// after = before = that block.
inline void relink(uint32_t* head, uint32_t prev, uint32_t next, uint32_t after, uint32_t before) {
  if (prev) {
    setword(blk(prev), &blk(prev)->listnext, after);
  } else {
    *head = after;
  }
  if (next) {
    setword(blk(next), &blk(next)->listprev, before);
  }
}

// Last 15 characters of a path (the path counted up to 511 characters);
// *n their count.
const char* tail(const char* path, size_t* n) {
  size_t length = path ? strnlen(path, 511) : 0;
  *n = length > 15 ? 15 : length;
  return path ? path + length - *n : "";
}

// A header's file field: the last 15 characters of the path, zero-filled.
struct filetag {
  char text[16];
};

filetag tagof(const char* file) {
  filetag t{};
  size_t n;
  const char* last = tail(file, &n);
  if (n) qx_dspsmall::move(reinterpret_cast<unsigned char*>(t.text), reinterpret_cast<const unsigned char*>(last), n);
  return t;
}

inline void settag(qx_tlowmemblock* b, const filetag& t, int32_t line) {
  std::memcpy(b->file, t.text, sizeof b->file);
  b->line = line;
}

// Fills count bytes that may exceed what one qx_dsp_fill takes.
void fillbytes(void* p, int32_t value, uint64_t count) {
  auto* d = static_cast<uint8_t*>(p);
  while (count) {
    uint32_t n = count > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(count);
    qx_dsp_fill(d, value, static_cast<int32_t>(n));
    d += n;
    count -= n;
  }
}

void printhex(char* out, size_t size, const char* lead, const void* p) {
  std::snprintf(out, size, "%s0x%08llx", lead, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
}

// The report: the hook when set, else the console lines; then the exit.
void fatal(const char* message, const void* crash, qx_tlowmemblock* block) {
  if (S.crchook) {
    S.crchook(message, block);
    qx_driver_fatalexit();
  }
  char text[512];
  qx_winbox_printdirectconsol("Quorin memory manager error:", 0);
  qx_winbox_printdirectconsol(message, 0);
  printhex(text, sizeof text, "Crash address:", crash);
  if (block) {
    char file[16];
    std::memcpy(file, block->file, 16);
    file[15] = 0;
    size_t n = std::strlen(text);
    std::snprintf(text + n, sizeof text - n, " Block id:%d File:%s Line:%d", block->id, file, block->line);
  }
  qx_winbox_printdirectconsol(text, 0);
  qx_driver_messagebox(text);
  qx_winbox_printdirectconsol("Memory status:", 0);
  std::snprintf(text, sizeof text, "Heap:    %d", S.nbheap);
  qx_winbox_printconsol(text);
  std::snprintf(text, sizeof text, "Total: %u", S.total);
  qx_winbox_printdirectconsol(text, 0);
  std::snprintf(text, sizeof text, "Used: %u", S.usedmax);
  qx_winbox_printdirectconsol(text, 0);
  if (!qx_driver_isconsolemode()) {
    qx_winbox_printdirectconsol("Click to quit program...", 0);
    qx_winbox_directconsol();
  }
  qx_driver_fatalexit();
}

// "Not enough memory" with the size asked for; install's own report has none.
// Inside a soft scope the same text is one console line and the caller
// answers null.
void outofmemory(const char* file, int32_t line, unsigned long long needed, bool withneed = true) {
  char text[600];
  int n = std::snprintf(text, sizeof text, "Not enough memory, file:%s, line:%d", file ? file : "", line);
  if (withneed) std::snprintf(text + n, sizeof text - n, ", needed:%llu", needed);
  if (softdepth > 0 || throwdepth > 0) {
    qx_winbox_printconsol(text);
    ++shortages;
    if (softdepth == 0) throwpending = true;
    return;
  }
  fatal(text, nullptr, nullptr);
}

// The result of a public allocation: a shortage reported in a throwing
// scope (and no soft one) becomes std::bad_alloc here, where nothing of the
// heap is half done.
void* handed(void* p) {
  const bool pending = throwpending;
  throwpending = false;
  if (!p && pending) throw std::bad_alloc();
  return p;
}

// Compares a header with its check; false (after the report) when damaged.
bool check(qx_tlowmemblock* b, const char* file, int32_t line) {
  if (qx_dsp_getcrc48(b) == b->check) return true;
  char text[600];
  size_t n;
  std::snprintf(text, sizeof text, "Crc check failled, file:%s, line:%d", tail(file, &n), line);
  fatal(text, b, b);
  return false;
}

bool checkeverything(const char* file, int32_t line) {
  for (int32_t i = 0; i < S.nbheap; ++i) {
    qx_tlowmemheap* h = S.heaps[i];
    for (uint32_t a = h->freehead; a; a = blk(a)->listnext)
      if (!check(blk(a), file, line)) return false;
    for (uint32_t a = h->usedhead; a; a = blk(a)->listnext)
      if (!check(blk(a), file, line)) return false;
  }
  return true;
}

// The heap whose interior holds p.
qx_tlowmemheap* heapof(const void* p) {
  int32_t i = heapslot(p);
  return i < 0 ? nullptr : S.heaps[i];
}

bool listed(const qx_tlowmemheap* heap) {
  for (int32_t i = 0; i < S.nbheap; ++i)
    if (S.heaps[i] == heap) return true;
  return false;
}

void noteused() {
  uint32_t sum = 0;
  for (int32_t i = 0; i < S.nbheap; ++i) sum += S.heaps[i]->highwater;
  if (sum > S.usedmax) S.usedmax = sum;
}

// Lays out a new heap: its header and one free block covering the rest.
void build(qx_tlowmemheap* h, uint32_t size, uint32_t flags) {
  qx_tlowmemblock* b = reinterpret_cast<qx_tlowmemblock*>(reinterpret_cast<uint8_t*>(h) + kHeap);
  h->flags = flags;
  h->size = size;
  h->highwater = kHeap + kBlock;
  h->usedhead = 0;
  h->freehead = adr(b);
  b->listprev = b->listnext = b->addrprev = b->addrnext = 0;
  b->state = 0;
  b->size = size - kHeap;
  b->id = S.nextid++;
  settag(b, tagof(kSource), 0);
  seal(b);
  indexsync();
  // Marks an earlier use of this memory left (records of the system's
  // memory before the heap came) are no owner's here.
  qx_owner_dropin(h, size);
  freeindex& f = indexof(h);
  ++qx_lowmem_blocksended;
  f.bysize.clear();
  f.byaddr.clear();
  f.used.clear();
  indexadd(f, adr(b), b->size);
}

// Whether [memory, memory + size) lies in the script address space: heap
// headers link by 32-bit addresses.
bool inspace(const void* memory, uint32_t size) {
  return qx_is32range(adr(memory), size) && reinterpret_cast<uintptr_t>(memory) == adr(memory);
}

// Memory for a heap from the driver. A block outside the script address
// space (a memory hook that hands out ordinary memory) is given back, and
// the back end's own memory, the arena, serves instead; flag bit 1 marks
// such a heap, which goes back the same way.
void* heapmemory(uint32_t size, uint32_t* flags) {
  *flags = 0;
  void* m = qx_driver_memalloc(size);
  if (!m || inspace(m, size)) return m;
  qx_driver_memdealloc(m);
  *flags |= 2;
  return qx_driver_backendmemalloc(size);
}

void heaprelease(void* m, uint32_t flags) {
  if (flags & 2) qx_driver_backendmemdealloc(m);
  else qx_driver_memdealloc(m);
}

void refused(uint32_t flags) {
  if (flags & 2) qx_winbox_printconsol("qx_lowmem error: system memory outside the script address space refused");
}

// Appends a heap to the list; false when the list cannot grow.
bool append(qx_tlowmemheap* h, uint32_t size, uint32_t flags, const char* file, int32_t line) {
  size_t bytes = sizeof(qx_tlowmemheap*) * static_cast<size_t>(S.nbheap + 1);
  auto** list = static_cast<qx_tlowmemheap**>(qx_driver_memrealloc(S.heaps, static_cast<uint32_t>(bytes)));
  if (!list) {
    outofmemory(file, line, bytes);
    return false;
  }
  S.heaps = list;
  S.heaps[S.nbheap++] = h;
  build(h, size, flags);
  S.total += size;
  if (S.total > S.totalmax) S.totalmax = S.total;
  noteused();
  return true;
}

// Adds a heap for a request of need bytes that fits nowhere. For a given-heap
// request the new heap is at least need + 65,556 bytes.
qx_tlowmemheap* grow(uint32_t need, bool forheap, const char* file, int32_t line) {
  uint64_t want = static_cast<uint64_t>(need) + kHeap;
  uint64_t size;
  if (forheap)
    size = S.growth > static_cast<uint64_t>(need) + 65556 ? S.growth : static_cast<uint64_t>(need) + 65556;
  else
    size = want <= S.growth ? S.growth : static_cast<uint64_t>(need) + need / 2 + 65556;
  uint32_t flags = 0;
  void* m = size <= 0xFFFFFFFFu ? heapmemory(static_cast<uint32_t>(size), &flags) : nullptr;
  if (!m && want < S.growth) {
    size = want;
    m = heapmemory(static_cast<uint32_t>(size), &flags);
  }
  if (!m) {
    outofmemory(file, line, size);
    return nullptr;
  }
  auto* h = static_cast<qx_tlowmemheap*>(m);
  if (!append(h, static_cast<uint32_t>(size), flags, file, line)) {
    heaprelease(m, flags);
    return nullptr;
  }
  refused(flags);
  return h;
}

// The smallest free block of at least need bytes, the lowest on equal
// sizes; b is null when none fits.
struct fit {
  qx_tlowmemblock* b;
  uint32_t size;  // b's size, as the index knows it
};

fit bestfit(const freeindex& f, uint32_t need) {
  uint64_t key = f.bysize.atleast(sizekey(need, 0));
  return {blk(static_cast<uint32_t>(key)), static_cast<uint32_t>(key >> 32)};
}

// Block bytes for a request, header included, or 0 when that overflows.
uint32_t needof(uint32_t size) {
  uint64_t need = (static_cast<uint64_t>(size) + kBlock + 3) & ~uint64_t(3);
  return need + kHeap > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(need);
}

// Hands out free block b of heap h for need bytes: split or whole, stamp, fill.
// Every decision comes from the indexes and the heap header, never from a
// header about to be rewritten: b's free-list neighbours are its neighbours
// by address among the free blocks, its size is in its size key and the
// block above it starts where it ends. So the headers' cache misses are only
// waited for by the stores and seals that need them, and overlap.
void* take(freeindex& f, fit found, uint32_t need, const char* file, int32_t line) {
  qx_tlowmemheap* h = f.heap;
  qx_tlowmemblock* b = found.b;
  const uint32_t size = found.size;
  // The block just above b, none when b ends the heap (which may end at 4 GiB).
  const uint64_t end = static_cast<uint64_t>(adr(b)) + size;
  const uint32_t above = end < static_cast<uint64_t>(adr(h)) + h->size ? static_cast<uint32_t>(end) : 0;
  // What the size alone tells is on its way before the address index is
  // searched for the rest.
  prefetch(adr(b));
  prefetch(adr(b) + need);  // where a remainder's header goes
  prefetch(above);
  const auto inaddr = f.byaddr.find(adr(b));  // b's place in the address index
  uint32_t low, high;                          // b's free-list neighbours
  f.byaddr.neighbours(inaddr, &low, &high);
  prefetch(low);
  prefetch(high);
  const filetag tag = tagof(file);
  int32_t mode = qx_sys_getdebugmode();
  if (mode >= 1 && !check(b, file, line)) return nullptr;
  const bool split = size > need + kBlock;
  // The indexes first: they read no header, so the headers below are on
  // their way meanwhile. A remainder keeps b's place in address order.
  f.bysize.erase(sizekey(size, adr(b)));
  if (split) {
    f.bysize.insert(sizekey(size - need, adr(b) + need));
    f.byaddr.rekeyat(inaddr, adr(b) + need);
  } else {
    f.byaddr.eraseat(inaddr);
  }
  notelargest(f);
  if (split) {
    // The upper part stays free and takes b's place in the free list.
    qx_tlowmemblock* r = blk(adr(b) + need);
    r->listprev = low;
    r->listnext = high;
    relink(&h->freehead, low, high, adr(r), adr(r));
    r->addrprev = adr(b);
    r->addrnext = above;
    if (above) {
      setword(blk(above), &blk(above)->addrprev, adr(r));
    }
    b->addrnext = adr(r);
    r->state = 0;
    r->size = size - need;
    r->id = S.nextid++;
    settag(r, tag, line);
    seal(r);
  } else {
    relink(&h->freehead, low, high, high, low);
    need = size;
  }
  if (mode >= 1 && h->usedhead && !check(blk(h->usedhead), file, line)) return nullptr;
  f.used.insert(usedkey(adr(b), need));
  b->state = 1;
  b->size = need;
  b->listprev = 0;
  b->listnext = h->usedhead;
  if (h->usedhead) {
    setword(blk(h->usedhead), &blk(h->usedhead)->listprev, adr(b));
  }
  h->usedhead = adr(b);
  b->id = S.nextid++;
  settag(b, tag, line);
  seal(b);
  uint32_t reach = adr(b) - adr(h) + need;
  if (reach > h->highwater) {  // the sum of the high-water offsets can grow only then
    h->highwater = reach;
    noteused();
  }
  if (S.watch && b->id == S.watchid) S.watch(b);
  if (mode >= 1) fillbytes(data(b), kMarker, need - kBlock);
  return data(b);
}

// Gives a heap back to the system when nothing in it is used any more.
void release(qx_tlowmemheap* h, const char* file, int32_t line) {
  if (h == S.heaps[0] || h->usedhead || (h->flags & 1)) return;
  if (S.primary == h) S.primary = nullptr;
  S.total -= h->size;
  qx_owner_dropin(h, h->size);
  int32_t i = 0;
  while (S.heaps[i] != h) ++i;
  for (; i + 1 < S.nbheap; ++i) S.heaps[i] = S.heaps[i + 1];
  --S.nbheap;
  indexsync();
  heaprelease(h, h->flags);
  auto** list = static_cast<qx_tlowmemheap**>(
      qx_driver_memrealloc(S.heaps, static_cast<uint32_t>(sizeof(qx_tlowmemheap*) * S.nbheap)));
  if (!list) {
    outofmemory(file, line, 0, false);
    return;
  }
  S.heaps = list;
}

// Puts used block b of heap h back into the free list, merging neighbours.
// below, above: the nearest free blocks below and above b, 0 for none;
// at: where b goes in the address index. As in take, the merges are decided
// from b's own header and the indexes, not from the headers of the blocks
// being rewritten: a free neighbour touches b exactly when it is the block
// next to b by address, and the one below then ends where b starts.
void freeblock(freeindex& f, qx_tlowmemblock* b, qx_keyset<uint32_t>::place at, uint32_t below, uint32_t above,
               int32_t mode, const char* file, int32_t line) {
  qx_tlowmemheap* h = f.heap;
  if (mode >= 1 && h->freehead) {
    qx_tlowmemblock* head = blk(h->freehead);
    if (!check(head, file, line)) return;
    if (head->listnext && !check(blk(head->listnext), file, line)) return;
  }
  const uint32_t usedprev = b->listprev, usednext = b->listnext;
  ++qx_lowmem_blocksended;
  {
    // By its address: the key holds the size the block was given, and
    // whether marks of its owners lie in it, which go with it.
    const qx_keyset<uint64_t>::place p = usedplace(f.used, adr(b));
    if (!f.used.atend(p)) {
      if (f.used.at(p) & kOwned) qx_owner_dropin(data(b), b->size - kBlock);
      f.used.eraseat(p);
    }
  }
  setword(b, &b->state, 0);
  const uint32_t size = b->size;
  const bool mergeabove = above && above == b->addrnext;
  qx_tlowmemblock* cur = b;
  if (below && below == b->addrprev) {
    // The free block below absorbs b; b's header, dropped, stays consistent
    // in memory.
    qx_tlowmemblock* p = blk(below);
    uint32_t psize = adr(b) - below;
    indexresize(f, below, psize, psize + size);
    setword(p, &p->size, psize + size);
    setword(p, &p->addrnext, b->addrnext);
    if (p->addrnext) {
      setword(blk(p->addrnext), &blk(p->addrnext)->addrprev, below);
    }
    cur = p;
  } else {
    // b goes between the free blocks around it (at the head when there is
    // none below).
    setword(b, &b->listprev, below);
    setword(b, &b->listnext, above);
    relink(&h->freehead, below, above, adr(b), adr(b));
    indexaddat(f, at, adr(b), size);
  }
  if (mergeabove) {
    // cur ends where b ended, right at the free block above.
    qx_tlowmemblock* s = blk(above);
    uint32_t cursize = adr(b) + size - adr(cur);
    indexdrop(f, above, s->size);
    indexresize(f, adr(cur), cursize, cursize + s->size);
    cur->size = cursize + s->size;
    cur->listnext = s->listnext;
    if (cur->listnext) {
      setword(blk(cur->listnext), &blk(cur->listnext)->listprev, adr(cur));
    }
    cur->addrnext = s->addrnext;
    if (cur->addrnext) {
      setword(blk(cur->addrnext), &blk(cur->addrnext)->addrprev, adr(cur));
    }
    seal(cur);
  }
  // b leaves the used list last: its neighbours there are the headers that
  // arrive last (their addresses came from b's header), and the work above
  // went on while they were fetched.
  relink(&h->usedhead, usedprev, usednext, usednext, usedprev);
  release(h, file, line);
}

// Visits the blocks of every heap's used (or free) list, heaps in list
// order, until visit answers false. Debug mode 2 checks everything first,
// mode 1 each header visited; false when a check reported damage.
template <typename F>
bool walk(bool used, F visit) {
  int32_t mode = qx_sys_getdebugmode();
  if (mode == 2 && !checkeverything(kSource, __LINE__)) return false;
  for (int32_t i = 0; i < S.nbheap; ++i)
    for (uint32_t a = used ? S.heaps[i]->usedhead : S.heaps[i]->freehead; a; a = blk(a)->listnext) {
      if (mode == 1 && !check(blk(a), kSource, __LINE__)) return false;
      if (!visit(blk(a))) return true;
    }
  return true;
}

// The n-th used block (heaps in list order, newest first), or null.
qx_tlowmemblock* usedat(int32_t n) {
  if (!installed() || n < 0) return nullptr;
  qx_tlowmemblock* found = nullptr;
  walk(true, [&](qx_tlowmemblock* b) {
    if (n-- == 0) found = b;
    return !found;
  });
  return found;
}

// Steps back from an aligned pointer over its 0xFF pad to the 0x00 byte.
void* alignstart(const void* p) {
  const uint8_t* s = static_cast<const uint8_t*>(p) - 1;
  while (*s == 0xFF) --s;
  return const_cast<uint8_t*>(s);
}

}  // namespace

void qx_lowmem_init(uint32_t size) {
  // Heaps an earlier install left are forgotten, and what was marked in them.
  qx_owner_dropheaps();
  S = lowmemstate{};
  indexsync();
  if (size == 0) return;
  if (size < kHeap + kBlock) size = kHeap + kBlock;
  void* m;
  uint32_t flags = 0;
  while (!(m = heapmemory(size, &flags))) {
    size -= size / 8;
    if (size <= 1024) {
      outofmemory(kSource, __LINE__, 0, false);
      return;
    }
  }
  S.heaps = static_cast<qx_tlowmemheap**>(qx_driver_memalloc(sizeof(qx_tlowmemheap*)));
  if (!S.heaps) {
    heaprelease(m, flags);
    outofmemory(kSource, __LINE__, 0, false);
    return;
  }
  auto* h = static_cast<qx_tlowmemheap*>(m);
  S.growth = size;
  S.heaps[0] = h;
  S.nbheap = 1;
  S.total = S.totalmax = size;
  build(h, size, flags);
  S.usedmax = kHeap + kBlock;
  qx_mem_install();
  refused(flags);
}

void qx_lowmem_reset() {
  qx_mem_uninstall();
  if (installed()) {
    for (int32_t i = 0; i < S.nbheap; ++i)
      if (!(S.heaps[i]->flags & 1)) heaprelease(S.heaps[i], S.heaps[i]->flags);
    qx_driver_memdealloc(S.heaps);
  }
  qx_owner_dropheaps();
  S = lowmemstate{};
  indexsync();
}

void qx_lowmem_addcustomheap(void* memory, int32_t size) {
  if (!installed() || !memory || size <= 0) return;
  if (static_cast<uint32_t>(size) < kHeap + kBlock || !inspace(memory, static_cast<uint32_t>(size)) ||
      (reinterpret_cast<uintptr_t>(memory) & 3) != 0) {
    // Headers link by 32-bit addresses, so a heap must lie in the script
    // address space and hold at least one block; its headers are words, on
    // 4 bytes.
    qx_winbox_printconsol("qx_lowmem_addcustomheap() error: memory unusable as a heap");
    return;
  }
  append(static_cast<qx_tlowmemheap*>(memory), static_cast<uint32_t>(size), 1, kSource, __LINE__);
}

qx_tlowmemheap* qx_lowmem_getprimaryheap() { return S.primary; }

void qx_lowmem_setprimaryheap(qx_tlowmemheap* heap) {
  S.primary = heap;
  if (!heap) return;
  if (!installed()) {
    fatal("Error found in qx_lowmem_setprimaryheap(), heap not initialized", nullptr, nullptr);
    S.primary = nullptr;
  } else if (!listed(heap)) {
    fatal("Error found in qx_lowmem_setprimaryheap(), unknow heap used", heap, nullptr);
    S.primary = nullptr;
  }
}

void qx_lowmem_checkall(const char* file, int32_t line) {
  if (installed()) checkeverything(file, line);
}

namespace {
void* allocnow(uint32_t size, const char* file, int32_t line) {
  if (size && injected()) return nullptr;
  if (!installed()) {
    if (size == 0) return nullptr;
    void* p = qx_driver_memalloc(size);
    if (!p) outofmemory(file, line, size);
    return p;
  }
  if (qx_sys_getdebugmode() == 2 && !checkeverything(file, line)) return nullptr;
  if (size == 0) return nullptr;
  uint32_t need = needof(size);
  if (!need) {
    outofmemory(file, line, size);
    return nullptr;
  }
  freeindex* f = S.primary ? &indexof(S.primary) : nullptr;
  fit found = f ? bestfit(*f, need) : fit{nullptr, 0};
  const uint32_t* largest = X().largest.data();
  for (int32_t i = 0; !found.b && i < S.nbheap; ++i) {
    if (largest[i] < need || S.heaps[i] == S.primary) continue;
    f = &indexat(i);
    found = bestfit(*f, need);
  }
  if (!found.b) {
    qx_tlowmemheap* h = grow(need, false, file, line);
    if (!h) return nullptr;
    f = &indexof(h);
    found = bestfit(*f, need);  // the new heap's one block
  }
  return take(*f, found, need, file, line);
}
}  // namespace

void* qx_lowmem_alloc(uint32_t size, const char* file, int32_t line) {
  throwpending = false;
  return handed(allocnow(size, file, line));
}

void* qx_lowmem_allocalign(uint32_t size, int32_t alignment, const char* file, int32_t line) {
  if (alignment <= 0) return nullptr;
  uint64_t total = static_cast<uint64_t>(size) + static_cast<uint32_t>(alignment);
  if (total > 0xFFFFFFFFu) {
    outofmemory(file, line, total);
    return nullptr;
  }
  auto* p = static_cast<uint8_t*>(qx_lowmem_alloc(static_cast<uint32_t>(total), file, line));
  if (!p) return nullptr;
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uintptr_t q = (a / static_cast<uint32_t>(alignment) + 1) * static_cast<uint32_t>(alignment);
  p[0] = 0x00;
  std::memset(p + 1, 0xFF, q - a - 1);
  return p + (q - a);
}

namespace {
void* allocheapnow(qx_tlowmemheap* heap, uint32_t size, const char* file, int32_t line) {
  if (size && injected()) return nullptr;
  char text[600];
  if (!installed()) {
    if (size == 0) return nullptr;
    std::snprintf(text, sizeof text, "Heap not initialized file:%s, line:%d, needed:%u", file ? file : "", line, size);
    fatal(text, nullptr, nullptr);
    return nullptr;
  }
  if (qx_sys_getdebugmode() == 2 && !checkeverything(file, line)) return nullptr;
  if (size == 0) return nullptr;
  uint32_t need = needof(size);
  if (!need) {
    outofmemory(file, line, size);
    return nullptr;
  }
  if (!listed(heap)) {
    std::snprintf(text, sizeof text, "Heap not found file:%s, line:%d, needed:%u", file ? file : "", line, need);
    fatal(text, heap, nullptr);
    return nullptr;
  }
  fit found = bestfit(indexof(heap), need);
  if (!found.b) {
    heap = grow(need, true, file, line);
    if (!heap) return nullptr;
    found = bestfit(indexof(heap), need);  // the new heap's one block
  }
  return take(indexof(heap), found, need, file, line);
}
}  // namespace

void* qx_lowmem_allocheap(qx_tlowmemheap* heap, uint32_t size, const char* file, int32_t line) {
  throwpending = false;
  return handed(allocheapnow(heap, size, file, line));
}

void qx_lowmem_dealloc(void* block, const char* file, int32_t line) {
  if (!installed()) {
    qx_driver_memdealloc(block);
    return;
  }
  int32_t mode = qx_sys_getdebugmode();
  if (mode == 2 && !checkeverything(file, line)) return;
  if (!block) return;
  char text[80];
  int32_t slot = heapslot(block);
  if (slot < 0 || (scriptdepth > 0 && !qx_lowmem_isblock(block))) {
    printhex(text, sizeof text, "Could not deallocate unknow block: ", block);
    qx_lowmem_refuse(text, block, file, line);
    return;
  }
  qx_tlowmemblock* b = header(block);
  prefetch(adr(b));
  freeindex& f = indexat(slot);
  // The free blocks around b by address (the one below may absorb it; the
  // one above follows it in the free list) come from the index, b's used-list
  // neighbours from its header. The block above b changes only when the free
  // block below absorbs b: it is not fetched for nothing.
  auto at = f.byaddr.lowerbound(adr(b));
  uint32_t below = f.byaddr.keybefore(at), above = f.byaddr.keyat(at);
  prefetch(below);
  prefetch(above);
  prefetch(b->listprev);
  prefetch(b->listnext);
  if (below && below == b->addrprev) prefetch(b->addrnext);
  if (mode == 2) {
    uint32_t a = f.heap->usedhead;
    while (a && a != adr(b)) a = blk(a)->listnext;
    if (!a) {
      printhex(text, sizeof text, "Could not deallocate unknow block: ", b);
      fatal(text, b, nullptr);
      return;
    }
  }
  if (mode >= 1) {
    // Checked before the fill: a damaged size must not steer a write.
    if (!check(b, file, line)) return;
    if (b->listprev && !check(blk(b->listprev), file, line)) return;
    if (b->listnext && !check(blk(b->listnext), file, line)) return;
    fillbytes(block, kMarker, b->size - kBlock);
  }
  freeblock(f, b, at, below, above, mode, file, line);
}

void qx_lowmem_deallocalign(void* block, const char* file, int32_t line) {
  if (!block) return;
  if (installed() && !heapof(block)) {
    qx_lowmem_refuse("Could not deallocate unknow block!", block, file, line);
    return;
  }
  qx_lowmem_dealloc(alignstart(block), file, line);
}

void* qx_lowmem_clearalloc(uint32_t size, const char* file, int32_t line) {
  void* p = qx_lowmem_alloc(size, file, line);
  if (p) fillbytes(p, 0, size);
  return p;
}

void* qx_lowmem_clearallocalign(uint32_t size, int32_t alignment, const char* file, int32_t line) {
  void* p = qx_lowmem_allocalign(size, alignment, file, line);
  if (p) fillbytes(p, 0, size);
  return p;
}

void* qx_lowmem_realloc(void* block, uint32_t size, const char* file, int32_t line) {
  if (!installed()) {
    if (size && injected()) return nullptr;
    throwpending = false;
    void* p = qx_driver_memrealloc(block, size);
    if (!p && size) outofmemory(file, line, 0, false);
    return handed(p);
  }
  if (size == 0) {
    qx_lowmem_dealloc(block, file, line);
    return nullptr;
  }
  if (block && (!heapof(block) || (scriptdepth > 0 && !qx_lowmem_isblock(block)))) {
    char text[80];
    printhex(text, sizeof text, "Could not reallocate unknow block: ", block);
    qx_lowmem_refuse(text, block, file, line);
    return nullptr;
  }
  void* p = qx_lowmem_alloc(size, file, line);
  if (!block || !p) return p;
  uint32_t old = header(block)->size - kBlock;
  qx_dsp_move(block, p, static_cast<int32_t>(old < size ? old : size));
  qx_lowmem_dealloc(block, file, line);
  return p;
}

void* qx_lowmem_copyalloc(const void* source, uint32_t size, const char* file, int32_t line) {
  void* p = qx_lowmem_alloc(size, file, line);
  if (p && source) std::memcpy(p, source, size);
  return p;
}

void qx_lowmem_setfailure(int32_t n, int32_t repeat) {
  F.countdown = n > 0 ? n : 0;
  F.repeat = repeat ? 1 : 0;
}

uint32_t qx_lowmem_getblocksize(const void* block) {
  if (!installed() || !block) return 0;
  if (qx_sys_getdebugmode() == 2 && !checkeverything(kSource, __LINE__)) return 0;
  if (!heapof(block)) return 0;
  return header(block)->size - kBlock;
}

int32_t qx_lowmem_isblock(const void* block) {
  if (!installed() || !block) return 0;
  const uintptr_t a = reinterpret_cast<uintptr_t>(block);
  const int32_t slot = heapslot(block);
  if (slot < 0 || (a & 3) != 0) return 0;
  // The header and every neighbour read lie in the same heap.
  const qx_tlowmemheap* h = S.heaps[slot];
  const uintptr_t first = reinterpret_cast<uintptr_t>(h) + sizeof(qx_tlowmemheap);
  const uintptr_t end = reinterpret_cast<uintptr_t>(h) + h->size;
  auto inside = [&](uintptr_t at) { return at >= first && at + kBlock <= end; };
  if (a < kBlock || !inside(a - kBlock)) return 0;
  const qx_tlowmemblock* b = header(block);
  if (b->state != 1 || b->size < kBlock || b->size > end - (a - kBlock)) return 0;
  if (b->addrnext && (!inside(b->addrnext) || blk(b->addrnext)->addrprev != adr(b))) return 0;
  if (b->addrprev && (!inside(b->addrprev) || blk(b->addrprev)->addrnext != adr(b))) return 0;
  return 1;
}

void* qx_lowmem_getblockat(const void* address, uint32_t* size, uint32_t* marked) {
  if (size) *size = 0;
  if (marked) *marked = 0;
  // The block found last, while no block has ended since: a script's calls
  // hand the same block over again and again.
  const uintptr_t p = reinterpret_cast<uintptr_t>(address);
  lastblock& last = lastfound;
  if (last.changes == qx_lowmem_blocksended && p >= last.first && p < last.end && installed()) {
    if (size) *size = last.size;
    if (marked) *marked = last.marked;
    return last.data;
  }
  const int32_t slot = installed() && address ? heapslot(address) : -1;
  if (slot < 0) return nullptr;
  // The last block in use starting below the address holds it when the
  // address lies in its data: the blocks of a heap follow one another, so
  // a free block or a header between them ends that block first.
  const uint32_t a = adr(address);
  const qx_keyset<uint64_t>& used = indexat(slot).used;
  const uint64_t key = used.keybefore(used.lowerbound(usedkey(a, 0xFFFFFFFFu)));
  const uint32_t found = static_cast<uint32_t>(key >> 32) & ~kFlags, blocksize = static_cast<uint32_t>(key);
  if (!found || a < found + kBlock || a - found >= blocksize) return nullptr;
  void* d = data(blk(found));
  const uint32_t bytes = blocksize - kBlock, mark = (key & kMarked) ? 1u : 0u;
  last = {qx_lowmem_blocksended, reinterpret_cast<uintptr_t>(d), reinterpret_cast<uintptr_t>(d) + bytes, d, bytes, mark};
  if (size) *size = bytes;
  if (marked) *marked = mark;
  return d;
}

void qx_lowmem_markblock(void* block) {
  const int32_t slot = installed() && block ? heapslot(block) : -1;
  if (slot < 0 || reinterpret_cast<uintptr_t>(block) < kBlock) return;
  const uint32_t a = adr(block) - kBlock;
  qx_keyset<uint64_t>& used = indexat(slot).used;
  const qx_keyset<uint64_t>::place p = usedplace(used, a);
  if ((a & 1) || used.atend(p)) return;
  used.rekeyat(p, used.at(p) | kMarked);
}

bool qx_lowmem_noteowned(const void* address) {
  const int32_t slot = installed() && address ? heapslot(address) : -1;
  if (slot < 0) return false;
  // The last block in use starting below the address, as getblockat finds it.
  const uint32_t a = adr(address);
  qx_keyset<uint64_t>& used = indexat(slot).used;
  const qx_keyset<uint64_t>::place after = used.lowerbound(usedkey(a, 0xFFFFFFFFu));
  if (after.c == 0 && after.i == 0) return true;
  const qx_keyset<uint64_t>::place p = used.before(after);
  const uint64_t key = used.at(p);
  const uint32_t found = static_cast<uint32_t>(key >> 32) & ~kFlags, blocksize = static_cast<uint32_t>(key);
  if (a >= found + kBlock && a - found < blocksize && !(key & kOwned)) used.rekeyat(p, key | kOwned);
  return true;
}

uint32_t qx_lowmem_getblocksizealign(const void* block) {
  if (!block) return 0;
  if (installed() && qx_sys_getdebugmode() == 2 && !checkeverything(kSource, __LINE__)) return 0;
  if (installed() && !heapof(block)) return 0;
  return qx_lowmem_getblocksize(alignstart(block));
}

int32_t qx_lowmem_getnbheap() { return installed() ? S.nbheap : 0; }

void qx_lowmem_getheap(int32_t index, qx_tlowmemheap** heap, uint32_t* size) {
  if (installed() && index >= 0 && index < S.nbheap) {
    if (heap) *heap = S.heaps[index];
    if (size) *size = S.heaps[index]->size;
  } else if (size) {
    *size = 0;
  }
}

uint32_t qx_lowmem_gettotal() { return installed() ? S.total : kNotInstalled; }

uint32_t qx_lowmem_gettotalmax() { return installed() ? S.totalmax : kNotInstalled; }

uint32_t qx_lowmem_getused() { return S.usedmax; }

uint32_t qx_lowmem_getfree() {
  if (!installed()) return kNotInstalled;
  uint32_t sum = 0;
  walk(false, [&](qx_tlowmemblock* b) {
    sum += b->size;
    return true;
  });
  return sum;
}

uint32_t qx_lowmem_getmax() {
  if (!installed()) return kNotInstalled;
  uint32_t best = 0;
  bool whole = walk(false, [&](qx_tlowmemblock* b) {
    best = std::max(best, b->size);
    return true;
  });
  if (!whole) return 0;
  return best > kBlock ? best - kBlock : 0;
}

uint32_t qx_lowmem_getblock() {
  if (!installed()) return 0;
  uint32_t sum = 0;
  walk(true, [&](qx_tlowmemblock* b) {
    sum += b->size + kBlock;
    return true;
  });
  return sum;
}

int32_t qx_lowmem_getnumblock() {
  if (!installed()) return 0;
  int32_t n = 0;
  walk(true, [&](qx_tlowmemblock*) {
    ++n;
    return true;
  });
  return n;
}

int32_t qx_lowmem_getnumfreeblock() {
  if (!installed()) return 0;
  int32_t n = 0;
  walk(false, [&](qx_tlowmemblock*) {
    ++n;
    return true;
  });
  return n;
}

int32_t qx_lowmem_getid(int32_t n) {
  qx_tlowmemblock* b = usedat(n);
  return b ? b->id : -1;
}

int32_t qx_lowmem_getfile(char* text, int32_t n) {
  if (!installed()) {
    if (text) text[0] = 0;
    return -1;
  }
  qx_tlowmemblock* b = usedat(n);
  if (!b) return -1;
  if (text) {
    std::memcpy(text, b->file, 16);
    text[15] = 0;
  }
  return 0;
}

int32_t qx_lowmem_getline(int32_t n) {
  qx_tlowmemblock* b = usedat(n);
  return b ? b->line : -1;
}

void qx_lowmem_printstatus() {
  char text[80];
  qx_winbox_printconsol("");
  qx_winbox_printconsol("Memory status");
  qx_winbox_printconsol("-------------");
  std::snprintf(text, sizeof text, "Heap:    %d", qx_lowmem_getnbheap());
  qx_winbox_printconsol(text);
  std::snprintf(text, sizeof text, "Total:   %u", S.total);
  qx_winbox_printconsol(text);
  std::snprintf(text, sizeof text, "Current: %u", S.total - qx_lowmem_getfree());
  qx_winbox_printconsol(text);
  std::snprintf(text, sizeof text, "Used:    %u", S.usedmax);
  qx_winbox_printconsol(text);
  std::snprintf(text, sizeof text, "Free:    %u", qx_lowmem_getfree());
  qx_winbox_printconsol(text);
  std::snprintf(text, sizeof text, "Max:     %u", qx_lowmem_getmax());
  qx_winbox_printconsol(text);
  std::snprintf(text, sizeof text, "Blocks:  %d", qx_lowmem_getnumblock());
  qx_winbox_printconsol(text);
}

void qx_lowmem_getvalidaddress(const void* address, int32_t* offset, int32_t* length) {
  if (!offset || !length) return;
  if (installed() && qx_sys_getdebugmode() == 2 && !checkeverything(kSource, __LINE__)) return;
  qx_tlowmemheap* h = installed() && address ? heapof(address) : nullptr;
  if (!h) {
    *offset = 0;
    *length = 0;
    return;
  }
  // The bytes from the address to its heap's end: an address inside the
  // heap has fewer readable bytes after it than the heap's whole size.
  int64_t size = reinterpret_cast<const char*>(h) + h->size - static_cast<const char*>(address);
  if (*offset > size) *offset = static_cast<int32_t>(size);
  if (static_cast<int64_t>(*offset) + *length > size) *length = static_cast<int32_t>(size - *offset);
}

void qx_lowmem_setidcallback(qx_tlowmemidcallback callback, int32_t id) {
  if (!installed()) return;
  S.watch = callback;
  S.watchid = id;
}

void qx_lowmem_idcallback(qx_tlowmemblock* block) {
  char text[120];
  qx_winbox_printconsol("Quorin memory manager id callback:");
  printhex(text, sizeof text, "Id address:", block);
  size_t n = std::strlen(text);
  std::snprintf(text + n, sizeof text - n, " Block id:%d", block ? block->id : 0);
  qx_winbox_printconsol(text);
  qx_winbox_printconsol("Press OK to continue...");
  qx_winbox_directconsol();
}

void qx_lowmem_setcrccallback(qx_tlowmemcrccallback hook) { S.crchook = hook; }

void qx_lowmem_error(const char* message, qx_tlowmemblock* block) { fatal(message, block, block); }

void qx_lowmem_scriptcallbegin() {
  ++scriptdepth;
  ++throwdepth;
}

void qx_lowmem_scriptcallend() {
  if (scriptdepth > 0) --scriptdepth;
  if (throwdepth > 0) --throwdepth;
}

void qx_lowmem_throwbegin() { ++throwdepth; }

void qx_lowmem_throwend() {
  if (throwdepth > 0) --throwdepth;
}

uint32_t qx_lowmem_getnbshortage() { return shortages; }

void qx_lowmem_noteshortage() { ++shortages; }

void qx_lowmem_refuse(const char* message, const void* block, const char* file, int32_t line) {
  if (scriptdepth > 0) {
    // Nothing was written: the heap is as it was, and the script goes on.
    qx_winbox_printerrorconsol(message);
    qx_keshook_reporterror(file ? file : kSource, line);
    return;
  }
  fatal(message, block, nullptr);
}

void qx_lowmem_softbegin() { ++softdepth; }

void qx_lowmem_softend() {
  if (softdepth > 0) --softdepth;
}

void qx_lowmem_outofmemory(const char* file, int32_t line, uint32_t needed) {
  throwpending = false;
  outofmemory(file, line, needed);
  handed(nullptr);
}

// ---- Script operations ----

void qx_lowmem_refusefromscript(const char* operation, const char* file, int32_t line) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%s() error: refused while a script runs: the script's own code and records are in the heap",
                operation);
  qx_winbox_printerrorconsol(text);
  qx_keshook_reporterror(file, line);
}

void qx_lowmem_scriptrefuse(const char* message, const char* file, int32_t line) {
  qx_winbox_printerrorconsol(message);
  qx_keshook_reporterror(file, line);
}

void qx_lowmem_scriptrefuseat(const char* operation, const char* reason, const void* address, const char* file,
                              int32_t line) {
  char text[300];
  std::snprintf(text, sizeof text, "%s() error: %s: 0x%08llx", operation, reason,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  qx_lowmem_scriptrefuse(text, file, line);
}

uint32_t qx_lowmem_scriptroom(const void* address) {
  if (!address) return 0;
  if (!installed()) {
    // Before the heap manager is installed the driver's memory has no
    // blocks to go by: the script address space bounds the access.
    const uint64_t a = reinterpret_cast<uintptr_t>(address);
    return a && a <= 0xFFFFFFFFu && qx_is32range(static_cast<qx_addr32>(a), 1)
               ? static_cast<uint32_t>(0x100000000ull - a > 0xFFFFFFFFu ? 0xFFFFFFFFu : 0x100000000ull - a)
               : 0;
  }
  const uint32_t room = qx_mem_getextent(address);
  return room ? room : qx_driver_getscriptextent(address);
}

void qx_lowmem_rememberroom(const void* first, const void* end) {
  qx_lowmem_roomfound = {qx_lowmem_blocksended, reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>(end)};
}

bool qx_lowmem_scripttouchfound(const char* operation, const void* address, uint64_t size, bool write,
                                const char* file, int32_t line) {
  if (address && size <= 0xFFFFFFFFu) {
    const uint32_t room = qx_lowmem_scriptroom(address);
    if (room >= size && (installed() || qx_is32range(qx_to32(address), static_cast<uint32_t>(size)))) return true;
  }
  const uint32_t bytes = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  char reason[100];
  if (write)
    std::snprintf(reason, sizeof reason, "no room for %u bytes in a block in use", bytes);
  else if (address && qx_is32(address) && qx_is32range(qx_to32(address), bytes))
    std::snprintf(reason, sizeof reason, "%u bytes to read lie outside a block in use", bytes);
  else
    std::snprintf(reason, sizeof reason, "%u bytes to read lie outside the script address space", bytes);
  qx_lowmem_scriptrefuseat(operation, reason, address, file, line);
  return false;
}

bool qx_lowmem_scripttext(const char* operation, const void* address, uint32_t unit, uint32_t most,
                          uint32_t* length, const char* file, int32_t line) {
  *length = 0;
  if (!address) return true;
  // The end is looked for where the script may read: in its block, and no
  // further than a whole text, which the text operations never pass.
  const uint32_t room = qx_lowmem_scriptroom(address) / unit;
  const uint32_t limit = most && most < room ? most : room;
  const auto* p = static_cast<const uint8_t*>(address);
  for (uint32_t i = 0; i < limit; ++i) {
    bool end = true;
    for (uint32_t b = 0; b < unit; ++b) end = end && p[i * unit + b] == 0;
    if (end) {
      *length = i;
      return true;
    }
  }
  if (most && limit == most) {
    // A whole text's room without an end: the operation reads a whole text.
    *length = most - 1;
    return true;
  }
  char reason[100];
  std::snprintf(reason, sizeof reason, "a text without its end in a block in use");
  qx_lowmem_scriptrefuseat(operation, reason, address, file, line);
  return false;
}

bool qx_lowmem_scriptreadable(const char* operation, const void* source, uint32_t size, const char* file,
                              int32_t line) {
  return !source || qx_lowmem_scripttouch(operation, source, size, false, file, line);
}

bool qx_lowmem_scriptwritable(const char* operation, void* destination, uint32_t size, const char* file,
                              int32_t line) {
  return qx_lowmem_scripttouch(operation, destination, size, true, file, line);
}

bool qx_lowmem_scriptreleasable(const char* operation, const void* block, const char* file, int32_t line) {
  if (!block) return true;
  // The free would take the whole block in use holding the address (which
  // may lie a class word or an alignment's pad into it): any mark of an
  // owner in it makes it another's than the script's.
  const qx_towner owner = qx_owner_ofblock(block);
  // A record another record holds, or a block lent to the screen.
  const qx_tholder held = owner.kind ? qx_tholder{nullptr, nullptr} : qx_hold_find(block);
  if (!owner.kind && !held.kind) return true;
  if (owner.kind) {
    qx_lowmem_scriptrefuseowner(operation, owner, block, file, line);
  } else {
    char reason[120];
    std::snprintf(reason, sizeof reason, "held by a %s", held.kind);
    qx_lowmem_scriptrefuseat(operation, reason, block, file, line);
  }
  return false;
}

void qx_lowmem_scriptrefuseowner(const char* operation, const qx_towner& owner, const void* block, const char* file,
                                 int32_t line) {
  char reason[120];
  if (owner.kind == QX_OWNER_RECORD)
    std::snprintf(reason, sizeof reason, "a live record of %s, which frees it", owner.module);
  else if (owner.kind == QX_OWNER_HELD)
    std::snprintf(reason, sizeof reason, "held by %s, which frees it", owner.module);
  else
    std::snprintf(reason, sizeof reason, "kept by %s until it lets go", owner.module);
  qx_lowmem_scriptrefuseat(operation, reason, block, file, line);
}

void qx_lowmem_scriptdealloc(void* block, const char* file, int32_t line) {
  if (qx_lowmem_scriptreleasable("qx_lowmem_dealloc", block, kSource, __LINE__)) qx_lowmem_dealloc(block, file, line);
}

void qx_lowmem_scriptdeallocalign(void* block, const char* file, int32_t line) {
  if (qx_lowmem_scriptreleasable("qx_lowmem_deallocalign", block, kSource, __LINE__))
    qx_lowmem_deallocalign(block, file, line);
}

void* qx_lowmem_scriptrealloc(void* block, uint32_t size, const char* file, int32_t line) {
  if (!qx_lowmem_scriptreleasable("qx_lowmem_realloc", block, kSource, __LINE__)) return nullptr;
  return qx_lowmem_realloc(block, size, file, line);
}

void qx_lowmem_scriptinit(uint32_t) { qx_lowmem_refusefromscript("qx_lowmem_init", kSource, __LINE__); }

void qx_lowmem_scriptreset() { qx_lowmem_refusefromscript("qx_lowmem_reset", kSource, __LINE__); }

void qx_lowmem_scriptaddcustomheap(void*, int32_t) {
  // A script's memory is the heap's own blocks, which it may free.
  qx_lowmem_refusefromscript("qx_lowmem_addcustomheap", kSource, __LINE__);
}

namespace {

// A heap a script names: one of the heaps, or the refusal with the
// message the heap's report gives a native caller.
bool scriptheap(const qx_tlowmemheap* heap, const char* notinstalled, const char* notfound) {
  if (installed() && listed(heap)) return true;
  qx_lowmem_scriptrefuse(installed() ? notfound : notinstalled, kSource, __LINE__);
  return false;
}

// A block a script names: a block in use, or the refusal.
bool scriptblock(const char* operation, const void* block) {
  if (!installed() || qx_lowmem_isblock(block)) return true;
  qx_lowmem_scriptrefuseat(operation, "not a block in use", block, kSource, __LINE__);
  return false;
}

}  // namespace

void qx_lowmem_scriptsetprimaryheap(qx_tlowmemheap* heap) {
  if (heap && !scriptheap(heap, "Error found in qx_lowmem_setprimaryheap(), heap not initialized",
                          "Error found in qx_lowmem_setprimaryheap(), unknow heap used"))
    return;
  qx_lowmem_setprimaryheap(heap);
}

void* qx_lowmem_scriptallocheap(qx_tlowmemheap* heap, uint32_t size, const char* file, int32_t line) {
  if (size == 0) return nullptr;
  char notinstalled[600], notfound[600];
  std::snprintf(notinstalled, sizeof notinstalled, "Heap not initialized file:%s, line:%d, needed:%u", file, line,
                size);
  std::snprintf(notfound, sizeof notfound, "Heap not found file:%s, line:%d, needed:%u", file, line, needof(size));
  if (!scriptheap(heap, notinstalled, notfound)) return nullptr;
  return qx_lowmem_allocheap(heap, size, file, line);
}

uint32_t qx_lowmem_scriptgetblocksize(const void* block) {
  if (!block || !scriptblock("qx_lowmem_getblocksize", block)) return 0;
  return qx_lowmem_getblocksize(block);
}

uint32_t qx_lowmem_scriptgetblocksizealign(const void* block) {
  if (!block) return 0;
  // The pad is read back only inside a heap, where it ends at a header.
  if (installed() && (!heapof(block) || !qx_lowmem_isblock(alignstart(block)))) {
    qx_lowmem_scriptrefuseat("qx_lowmem_getblocksizealign", "not an aligned pointer into a block in use", block,
                             kSource, __LINE__);
    return 0;
  }
  return qx_lowmem_getblocksizealign(block);
}

void qx_lowmem_scriptidcallback(qx_tlowmemblock* block) {
  if (!scriptblock("qx_lowmem_idcallback", reinterpret_cast<const uint8_t*>(block) + kBlock)) return;
  qx_lowmem_idcallback(block);
}

int32_t qx_lowmem_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_LOWMEM_GFUNCS);
  return 0;
}
