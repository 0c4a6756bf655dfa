// qx_liveset: the records a module made and has not freed yet.
//
// A module whose records scripts hold (containers, sounds, windows,
// connections, ...) notes each record it makes and forgets it when it frees
// it; the script bindings take from a script only an address the set holds
// (qx_kestraits.h: a live record of the module), so that a record freed
// already, a record of another kind or an address inside one is refused
// naming the module instead of being followed.
//
// The set is no list beside the record: noting a record marks its block as
// a live record of the module (qx_owner), and whether an address is one is
// that mark. So the heap's frees a script asks for refuse the record naming
// its module, whichever module it is, and a record whose block went, by
// whatever free, is no longer live. One set per kind of record (a module
// with several kinds keeps one for each), constant-initialised where the
// module keeps it: nothing runs to fill it before main. Records may be made
// on any thread: the marks lock.
#pragma once

#include <vector>

#include "qx_owner.h"

class qx_tliveset {
 public:
  constexpr explicit qx_tliveset(const char* module) : module_(module) {}
  qx_tliveset(const qx_tliveset&) = delete;
  qx_tliveset& operator=(const qx_tliveset&) = delete;

  // Notes a record made; false, nothing noted, when memory is short (the
  // maker then frees the record and fails as for any shortage).
  bool add(const void* record) const {
    return qx_owner_mark(record, qx_towner{QX_OWNER_RECORD, module_, this});
  }
  void remove(const void* record) const { qx_owner_unmark(record, QX_OWNER_RECORD, this); }
  bool has(const void* record) const { return record && qx_owner_has(record, QX_OWNER_RECORD, this); }
  // The live records, in the order of their addresses (a walk of a module's
  // records, such as a holder's query).
  template <class T>
  std::vector<T*> records() const {
    std::vector<T*> out;
    for (const void* r : qx_owner_records(this)) out.push_back(static_cast<T*>(const_cast<void*>(r)));
    return out;
  }
  const char* module() const { return module_; }

 private:
  const char* module_;  // the module that frees the records ("qx_bitmap")
};

// The set of one module's kind of record, named by a function as the
// module reads it.
#define QX_LIVESET(name, module)                   \
  const qx_tliveset& name() {                      \
    static constinit const qx_tliveset set{module}; \
    return set;                                    \
  }
