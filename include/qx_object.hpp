// The root of every object the framework and the game create with new.
//
// Its class-level allocation operators take every such object from the
// engine's memory manager, zero-filled and tagged with the platform
// wrapper's file and line, so that each block shows up in the heap's reports
// and leak checks. The root is empty and the only class declaring them:
// qx_singleton<T>, ge_gameenginemodule and every plain class of the
// framework and the game derive from it, so a class with two such bases
// still finds one set of operators (a static member found through several
// bases of the same type is not ambiguous). The global operators stay the
// standard ones: the C++ runtime allocates before the engine's heap opens
// and after it closes.
//
// The operators do not throw: an allocation the heap refuses gives null and
// no constructor runs, so `new` answers null as the engine's allocators do.
// Members are still given default initialisers; nothing relies on the fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qx_mem.h"

class qx_object {
 public:
  static void* operator new(std::size_t size) noexcept { return allocate(size); }
  static void* operator new[](std::size_t size) noexcept { return allocate(size); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, kLine); }
  static void operator delete[](void* block) noexcept { qx_mem_dealloc(block, kFile, kLine); }
  // Placement forms, hidden by the declarations above otherwise.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

 protected:
  // For a class with an allocation of its own: zero-filled, tagged with the
  // class's own file and line.
  static void* allocatetagged(std::size_t size, const char* file, int32_t line) noexcept {
    if (size == 0 || size > 0xFFFFFFFFu) return nullptr;
    return qx_mem_clearalloc(static_cast<uint32_t>(size), file, line);
  }

 private:
  static constexpr const char* kFile = "sources/ge_morvatinwrapper_cpp";
  static constexpr int32_t kLine = 9;

  static void* allocate(std::size_t size) noexcept { return allocatetagged(size, kFile, kLine); }
};
