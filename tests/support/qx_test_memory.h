// Out-of-memory walks for tests, over the heap's injected failure: an
// operation is run with its first, second, ... allocation failing until it
// runs through without meeting the failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>

#include "qx_lowmem.h"
#include "qx_mem.h"

// While it lives: a 1 MB low-level heap, installed around a fresh machine so
// that every class and block lives in it.
struct qx_test_smallheap {
  qx_test_smallheap() { qx_lowmem_init(1 << 20); }
  ~qx_test_smallheap() { qx_lowmem_reset(); }
};

// A heap report hook that prints "report: <message>" on standard error.
inline void qx_test_reporttostderr(const char* message, qx_tlowmemblock*) {
  std::fprintf(stderr, "report: %s\n", message);
}

// While it lives: the low-level heap installed (4 MB) with the small-block
// free lists off, so that every allocation goes through the failing heap.
struct qx_test_failingheap {
  qx_test_failingheap() {
    qx_lowmem_init(1 << 22);
    qx_mem_nofreelist();
  }
  ~qx_test_failingheap() {
    qx_lowmem_setfailure(0, 0);
    qx_lowmem_reset();
  }
};

// Runs op with the n-th allocation failing, for n = 1, 2, ... until op
// answers true (it met no failure); check sees each failed run.
inline void qx_test_eachfailure(const std::function<bool()>& op, const std::function<void(int32_t n)>& check) {
  for (int32_t n = 1; n < 5000; ++n) {
    qx_lowmem_setfailure(n, 0);
    bool ok = op();
    qx_lowmem_setfailure(0, 0);
    if (ok) return;
    check(n);
  }
  ADD_FAILURE() << "never succeeded";
}

// The same walk with op run as a script call runs it: inside a throwing
// scope, where the failing allocation throws std::bad_alloc through op's
// code (op then counts as failed).
inline void qx_test_eachshortage(const std::function<bool()>& op, const std::function<void(int32_t n)>& check) {
  qx_test_eachfailure(
      [&] {
        qx_tmemthrowscope scope;
        try {
          return op();
        } catch (const std::bad_alloc&) {
          return false;
        }
      },
      check);
}
