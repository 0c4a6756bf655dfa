// qx_liveset: the records a module made and has not freed yet.
//
// A module whose records scripts hold (containers, sounds, windows,
// connections, ...) notes each record it makes and forgets it when it frees
// it; the script bindings take from a script only an address the set holds
// (qx_kestraits.h: a live record of the module), so that a record freed
// already, a record of another kind or an address inside one is refused
// naming the module instead of being followed. A module keeps its set for
// the life of the process (records freed by other statics' destructors
// still find it) and may make records on any thread: the set locks.
#pragma once

#include <mutex>
#include <new>
#include <unordered_set>

class qx_tliveset {
 public:
  // Notes a record made; false, nothing noted, when memory is short (the
  // maker then frees the record and fails as for any shortage).
  bool add(const void* record) {
    std::lock_guard<std::mutex> g(lock_);
    try {
      records_.insert(record);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  void remove(const void* record) {
    std::lock_guard<std::mutex> g(lock_);
    records_.erase(record);
  }
  bool has(const void* record) const {
    std::lock_guard<std::mutex> g(lock_);
    return record && records_.count(record) != 0;
  }

 private:
  mutable std::mutex lock_;
  std::unordered_set<const void*> records_;
};

// The set of one module, made on first use and never destroyed.
#define QX_LIVESET(name)                        \
  qx_tliveset& name() {                         \
    static auto* set = new qx_tliveset;         \
    return *set;                                \
  }
