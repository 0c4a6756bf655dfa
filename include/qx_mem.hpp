// Header class of the allocation interface: static forwarders to qx_mem.
// The allocating and freeing methods tag blocks with this header and a line.
#pragma once

#include "qx_mem.h"

class qx_mem {
 public:
  static void install() { qx_mem_install(); }
  static void uninstall() { qx_mem_uninstall(); }
  static void usefreelist() { qx_mem_usefreelist(); }
  static void nofreelist() { qx_mem_nofreelist(); }
  static int32_t isfreelistused() { return qx_mem_isfreelistused(); }
  static void* alloc(uint32_t size) { return qx_mem_alloc(size, kFile, __LINE__); }
  static void dealloc(void* block) { qx_mem_dealloc(block, kFile, __LINE__); }
  static void* clearalloc(uint32_t size) { return qx_mem_clearalloc(size, kFile, __LINE__); }
  static void* realloc(void* block, uint32_t size) { return qx_mem_realloc(block, size, kFile, __LINE__); }
  static void* copyalloc(const void* source, uint32_t size) { return qx_mem_copyalloc(source, size, kFile, __LINE__); }
  static uint32_t getblocksize(const void* block) { return qx_mem_getblocksize(block); }

 private:
  static constexpr const char* kFile = "sources/qx_mem_cpp";
};
