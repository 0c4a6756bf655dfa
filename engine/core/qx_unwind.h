// qx_unwind: what puts back what an operation took when it fails or an
// exception (a heap shortage inside a throwing scope, qx_mem.h) unwinds
// through it. One way per job:
//
//  - qx_towned<T, Free>: the owner of a record the operation has made and
//    not handed on yet. It frees the record with the module's own free when
//    the operation leaves, by a failure return or an unwind; release()
//    hands the record on. qx_townedblock<T> is the owner of a heap block.
//
//      qx_towned<qx_tfield, qx_field_free> field(qx_field_new());
//      if (!fill(field.get())) return nullptr;  // the field is freed
//      return field.release();
//
//  - qx_tonunwind: an action run only when an exception unwinds through the
//    scope, inside a soft scope of the heap; on a normal end it does
//    nothing, so an operation written as a plain sequence keeps its own
//    order of closing, freeing and handing on, and its own failure paths.
//
//      qx_tscn3d* scene = qx_scn3d_new();
//      qx_tonunwind drop([&] { qx_scn3d_free(scene); });
//      ... fill the scene; a shortage unwinds and frees it ...
//      return scene;
//
//    The owner of an open file handle (qx_tfileowner, qx_file.h) is one:
//    it abandons the handle on unwind.
//
//  - qx_tshortagewatch: whether the heap refused any request (soft or
//    thrown) since it was made. A reader whose soft scope turned a refusal
//    into a short list uses it to fail whole instead of handing back half a
//    record.
//
// No lock: one thread at a time.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_types.h"

// ---- Owners of made records ----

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

// The free of a heap block (qx_mem) an owner holds.
inline void qx_unwind_freeblock(void* block) { qx_mem_dealloc(block, QX_SOURCE(qx_unwind), __LINE__); }

// A heap block (qx_mem), freed unless released.
template <class T>
using qx_townedblock = qx_towned<T, qx_unwind_freeblock>;

// ---- Actions on unwind ----

// Runs its action when the scope it lives in is left by an exception, and
// never otherwise. The action runs inside a soft scope of the heap: a block
// a free moves into (an array shrinking) that the heap cannot give answers
// null, where the freeing code keeps the larger block, instead of throwing
// a second exception out of the unwind.
template <class F>
class qx_tonunwind {
 public:
  explicit qx_tonunwind(F action) : action_(std::move(action)), depth_(std::uncaught_exceptions()) {}
  ~qx_tonunwind() {
    if (std::uncaught_exceptions() <= depth_) return;
    qx_lowmem_softbegin();
    action_();
    qx_lowmem_softend();
  }
  qx_tonunwind(const qx_tonunwind&) = delete;
  qx_tonunwind& operator=(const qx_tonunwind&) = delete;

 private:
  F action_;
  int depth_;
};

// ---- The shortage watch ----

// Whether the heap refused a request, or an operation noted a shortage,
// while it lived.
class qx_tshortagewatch {
 public:
  qx_tshortagewatch() : start_(qx_lowmem_getnbshortage()) {}
  bool ranshort() const { return qx_lowmem_getnbshortage() != start_; }

 private:
  uint32_t start_;
};
