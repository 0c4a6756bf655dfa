// qx_owner: the marks in an ordered index of their addresses, for the exact
// question (a live record at this address?) and the range one (any mark in
// the block a free would take?), and a second index of the records by their
// set, for a module's walk over its live records. The marks themselves sit
// in slots of one vector, reused. Addresses in the script address space
// (every heap and the driver's memory a script sees) go into the indexes as
// 32-bit keys; the rare address above it (a record made from the system's
// memory before the heap is installed) goes to a plain list.
#include "qx_owner.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "qx_keyset.h"
#include "qx_lowmem.h"
#include "qx_mem.h"

namespace {

struct mark {
  qx_towner owner;
  uintptr_t address = 0;
  uint32_t set = 0;     // the set's number, for a record; 0 otherwise
  bool inheap = false;  // laid in a heap: goes when the heaps go
  bool used = false;    // the slot holds a mark
};

struct ownerindex {
  std::mutex lock;
  qx_keyset<uint64_t> byaddress;     // address << 32 | slot
  qx_keyset<uint64_t> byset;         // set number << 32 | address, records only
  std::vector<mark> marks;           // by slot
  std::vector<uint32_t> spare;       // slots free for reuse
  std::vector<const void*> sets;     // set number - 1: the set
  std::vector<uint32_t> wide;        // slots of the marks above the script address space
  int32_t count = 0;
};

// Set up before any dynamic initialisation and never destroyed: records are
// marked and unmarked by statics of other files, in any order.
union immortal {
  ownerindex x;
  constexpr immortal() : x() {}
  ~immortal() {}
};
constinit immortal XO;

inline ownerindex& O() { return XO.x; }

inline bool narrow(uintptr_t a) { return a <= 0xFFFFFFFFu; }
inline uint64_t addresskey(uintptr_t a, uint32_t slot) { return static_cast<uint64_t>(a) << 32 | slot; }

// The number of a set (a module's kind of record), given on its first mark.
uint32_t setnumber(ownerindex& o, const void* set) {
  auto at = std::find(o.sets.begin(), o.sets.end(), set);
  if (at != o.sets.end()) return static_cast<uint32_t>(at - o.sets.begin()) + 1;
  o.sets.push_back(set);
  return static_cast<uint32_t>(o.sets.size());
}

bool same(const mark& m, int32_t kind, const void* of) { return m.used && m.owner.kind == kind && m.owner.of == of; }

// Visits the slots of the marks at address until visit answers true; the
// slot visit stopped at, or UINT32_MAX.
template <class F>
uint32_t findat(const ownerindex& o, uintptr_t address, F visit) {
  if (!narrow(address)) {
    for (uint32_t s : o.wide)
      if (o.marks[s].address == address && visit(s)) return s;
    return UINT32_MAX;
  }
  for (auto p = o.byaddress.lowerbound(addresskey(address, 0)); !o.byaddress.atend(p); p = o.byaddress.after(p)) {
    const uint64_t k = o.byaddress.at(p);
    if (k >> 32 != address) break;
    if (visit(static_cast<uint32_t>(k))) return static_cast<uint32_t>(k);
  }
  return UINT32_MAX;
}

void erase(ownerindex& o, uint32_t slot) {
  mark& m = o.marks[slot];
  if (narrow(m.address)) {
    o.byaddress.erase(addresskey(m.address, slot));
    if (m.set) o.byset.erase(static_cast<uint64_t>(m.set) << 32 | m.address);
  } else {
    o.wide.erase(std::find(o.wide.begin(), o.wide.end(), slot));
  }
  m = mark{};
  o.spare.push_back(slot);
  --o.count;
}

// Ranks marks for the answer about a block: a record, then a held block,
// then a kept one.
int32_t rank(int32_t kind) { return kind == QX_OWNER_RECORD ? 0 : kind == QX_OWNER_HELD ? 1 : 2; }

}  // namespace

bool qx_owner_mark(const void* address, const qx_towner& owner) {
  if (!address || owner.kind == QX_OWNER_NONE) return true;
  const auto a = reinterpret_cast<uintptr_t>(address);
  // The heap's block (and a free list's cell) holding it learns first that
  // its free is to drop marks: a flag without a mark costs that free one
  // search, a mark without its flag would outlive its block.
  const bool inheap = qx_lowmem_noteowned(address);
  if (inheap) qx_mem_noteowned(address);
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  if (findat(o, a, [&](uint32_t s) { return same(o.marks[s], owner.kind, owner.of); }) != UINT32_MAX) return true;
  // Every container grows before anything is written: a shortage leaves the
  // index as it was (and the list of spare slots never grows in erase).
  const bool fresh = o.spare.empty();
  try {
    const uint32_t set = owner.kind == QX_OWNER_RECORD ? setnumber(o, owner.of) : 0;
    o.spare.reserve(o.marks.size() + 1);
    if (fresh) o.marks.emplace_back();
    const uint32_t slot = fresh ? static_cast<uint32_t>(o.marks.size() - 1) : o.spare.back();
    try {
      if (narrow(a)) {
        o.byaddress.insert(addresskey(a, slot));
        try {
          if (set) o.byset.insert(static_cast<uint64_t>(set) << 32 | a);
        } catch (const std::bad_alloc&) {
          o.byaddress.erase(addresskey(a, slot));
          throw;
        }
      } else {
        o.wide.push_back(slot);
      }
    } catch (const std::bad_alloc&) {
      if (fresh) o.marks.pop_back();
      throw;
    }
    if (!fresh) o.spare.pop_back();
    o.marks[slot] = mark{owner, a, set, inheap, true};
    ++o.count;
  } catch (const std::bad_alloc&) {
    qx_lowmem_noteshortage();
    return false;
  }
  return true;
}

bool qx_owner_markblock(const void* address, const qx_towner& owner) {
  uint32_t size = 0;
  const void* start = qx_mem_getunit(address, &size);
  return !start || qx_owner_mark(start, owner);
}

void qx_owner_unmarkblock(const void* address, int32_t kind, const void* of) {
  uint32_t size = 0;
  if (const void* start = qx_mem_getunit(address, &size)) qx_owner_unmark(start, kind, of);
}

void qx_owner_unmark(const void* address, int32_t kind, const void* of) {
  if (!address) return;
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  const uint32_t slot =
      findat(o, reinterpret_cast<uintptr_t>(address), [&](uint32_t s) { return same(o.marks[s], kind, of); });
  if (slot != UINT32_MAX) erase(o, slot);
}

void qx_owner_unmarkall(int32_t kind, const void* of) {
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  for (uint32_t s = 0; s < o.marks.size(); ++s)
    if (same(o.marks[s], kind, of)) erase(o, s);
}

bool qx_owner_has(const void* address, int32_t kind, const void* of) {
  if (!address) return false;
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  return findat(o, reinterpret_cast<uintptr_t>(address), [&](uint32_t s) { return same(o.marks[s], kind, of); }) !=
         UINT32_MAX;
}

qx_towner qx_owner_ofblock(const void* address) {
  uint32_t size = 0;
  const void* start = qx_mem_getunit(address, &size);
  return start ? qx_owner_findin(start, size) : qx_towner{};
}

qx_towner qx_owner_findin(const void* start, uint64_t size) {
  qx_towner best;
  const auto first = reinterpret_cast<uintptr_t>(start);
  if (!start || !narrow(first)) return best;
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  const uint64_t end = static_cast<uint64_t>(first) + size;
  for (auto p = o.byaddress.lowerbound(addresskey(first, 0)); !o.byaddress.atend(p); p = o.byaddress.after(p)) {
    const uint64_t k = o.byaddress.at(p);
    if ((k >> 32) >= end) break;
    const qx_towner& m = o.marks[static_cast<uint32_t>(k)].owner;
    if (best.kind == QX_OWNER_NONE || rank(m.kind) < rank(best.kind)) best = m;
  }
  return best;
}

std::vector<const void*> qx_owner_records(const void* set) {
  std::vector<const void*> records;
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  auto at = std::find(o.sets.begin(), o.sets.end(), set);
  if (at == o.sets.end()) return records;
  const uint64_t n = static_cast<uint64_t>(at - o.sets.begin()) + 1;
  for (auto p = o.byset.lowerbound(n << 32); !o.byset.atend(p) && o.byset.at(p) >> 32 == n; p = o.byset.after(p))
    records.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(o.byset.at(p) & 0xFFFFFFFFu)));
  for (uint32_t s : o.wide)
    if (o.marks[s].set == n) records.push_back(reinterpret_cast<const void*>(o.marks[s].address));
  return records;
}

void qx_owner_dropin(const void* first, uint64_t size) {
  const auto a = reinterpret_cast<uintptr_t>(first);
  if (!narrow(a) || size == 0) return;
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  const uint64_t end = static_cast<uint64_t>(a) + size;
  for (;;) {
    auto p = o.byaddress.lowerbound(addresskey(a, 0));
    if (o.byaddress.atend(p) || (o.byaddress.at(p) >> 32) >= end) return;
    erase(o, static_cast<uint32_t>(o.byaddress.at(p)));
  }
}

void qx_owner_dropheaps() {
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  for (uint32_t s = 0; s < o.marks.size(); ++s)
    if (o.marks[s].used && o.marks[s].inheap) erase(o, s);
}

int32_t qx_owner_count() {
  ownerindex& o = O();
  std::lock_guard<std::mutex> g(o.lock);
  return o.count;
}
