// qx_unwind: owners that put back what an operation took when an exception
// (a heap shortage inside a throwing scope, qx_mem.h) unwinds through it.
//
// The engine's operations are written as plain sequences that free what they
// made on their own failure paths; these owners cover the one path those
// sequences do not see: the unwind. On a normal end they do nothing, so a
// sequence keeps its own order of closing, freeing and handing on.
//
//   qx_tscn3d* scene = qx_scn3d_new();
//   qx_tonunwind drop([&] { qx_scn3d_free(scene); });
//   ... fill the scene; a shortage unwinds and frees it ...
//   return scene;
//
// qx_tshortagewatch tells whether the heap refused any request (soft or
// thrown) since it was made: a reader whose soft scope turned a refusal into
// a short list uses it to fail whole instead of handing back half a record.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "qx_lowmem.h"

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

// Whether the heap refused a request, or an operation noted a shortage,
// while it lived.
class qx_tshortagewatch {
 public:
  qx_tshortagewatch() : start_(qx_lowmem_getnbshortage()) {}
  bool ranshort() const { return qx_lowmem_getnbshortage() != start_; }

 private:
  uint32_t start_;
};
