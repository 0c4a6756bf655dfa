// Operations run with the heap short of memory, as a script meets it: the
// heap cannot grow (the script address space is taken), a few bytes are
// left in it, and the operation runs inside a throwing scope, where a
// request the heap cannot give throws std::bad_alloc.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "qx_arena.h"
#include "qx_lowmem.h"
#include "qx_mem.h"

// While it lives: a heap of size bytes installed with the free lists off, so
// that every block of an operation is one block of the heap and counted.
struct qx_test_shortheap {
  explicit qx_test_shortheap(uint32_t size = 8u << 20) {
    qx_lowmem_init(size);
    qx_mem_nofreelist();
  }
  ~qx_test_shortheap() {
    qx_mem_usefreelist();
    qx_lowmem_reset();
  }
  qx_test_shortheap(const qx_test_shortheap&) = delete;
  qx_test_shortheap& operator=(const qx_test_shortheap&) = delete;

  // Runs op with at most left bytes free in the heap and nothing to grow it
  // with; true when op threw the shortage (which the script's binding makes
  // its error). The heap gets back all the space it had before op returns.
  static bool runshort(uint32_t left, const std::function<void()>& op) {
    std::vector<void*> space = takespace();
    std::vector<void*> fillers;
    qx_lowmem_softbegin();
    for (;;) {
      const uint32_t free = qx_lowmem_getfree();
      const uint32_t largest = qx_lowmem_getmax();
      if (free <= left + 64 || largest == 0) break;
      uint32_t want = largest;
      if (free - largest < left) want = largest > left ? largest - left : 0;
      if (want < 4) break;
      void* p = qx_lowmem_alloc(want, "qx_test_shortheap", __LINE__);
      if (!p) break;
      fillers.push_back(p);
    }
    qx_lowmem_softend();
    bool thrown = false;
    {
      qx_tmemthrowscope scope;
      try {
        op();
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
    }
    for (void* p : fillers) qx_lowmem_dealloc(p, "qx_test_shortheap", __LINE__);
    for (void* p : space) qx_arena_free(p);
    return thrown;
  }

  // The heap's blocks in use.
  static int32_t blocks() { return qx_lowmem_getnumblock(); }
  // Blocks in use whose source tag ends with the text: "qx_file" counts the
  // open file handles' table, which goes with the last handle.
  static int32_t blocksof(const char* tag) {
    int32_t n = 0;
    const size_t length = std::strlen(tag);
    for (int32_t k = 0; k < qx_lowmem_getnumblock(); ++k) {
      char file[64] = {};
      qx_lowmem_getfile(file, k);
      const size_t at = std::strlen(file);
      n += at >= length && std::strcmp(file + at - length, tag) == 0;
    }
    return n;
  }

 private:
  // Takes every stretch of the script address space the heap could grow
  // into, largest first.
  static std::vector<void*> takespace() {
    std::vector<void*> taken;
    for (size_t size = size_t(1) << 31; size >= 64; size /= 2)
      while (void* p = qx_arena_alloc(size)) taken.push_back(p);
    return taken;
  }
};

// The byte counts left free that a sweep tries: none, then every few
// hundred bytes, then ever larger steps up to most (inclusive).
inline std::vector<uint32_t> qx_test_shortsteps(uint32_t most, uint32_t count) {
  std::vector<uint32_t> steps;
  for (uint32_t i = 0; i <= count; ++i) {
    const uint64_t at = static_cast<uint64_t>(most) * i * i / (static_cast<uint64_t>(count) * count);
    if (steps.empty() || steps.back() != at) steps.push_back(static_cast<uint32_t>(at));
  }
  return steps;
}
