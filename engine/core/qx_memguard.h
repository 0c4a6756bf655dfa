// qx_memguard: owners of what an operation is still making.
//
// A record or block an operation has made and not yet handed on is held by
// an owner that frees it when the operation fails or a shortage unwinds
// through it (a request the heap refused inside a throwing scope throws
// std::bad_alloc). Handing it on is release(). No lock: one thread at a time.
#pragma once

#include <memory>

#include "qx_mem.h"
#include "qx_types.h"

// The deleter calling a module's own free function.
template <auto Free>
struct qx_tfreeby {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

// A record of a module, freed by Free unless released.
template <class T, auto Free>
using qx_towned = std::unique_ptr<T, qx_tfreeby<Free>>;

// A heap block (qx_mem), freed unless released.
struct qx_tmemfree {
  void operator()(void* p) const { qx_mem_dealloc(p, QX_SOURCE(qx_memguard), __LINE__); }
};
template <class T>
using qx_townedblock = std::unique_ptr<T, qx_tmemfree>;
