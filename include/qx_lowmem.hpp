// Header class of the low-level heap manager: static forwarders to qx_lowmem.
// The allocating and freeing methods tag blocks with this header and a line.
#pragma once

#include "qx_lowmem.h"

// Puts the heap manager's functions under one class name without adding state: what the calls
// share lives behind qx_lowmem. The methods that need a tag supply it themselves, so callers pass
// only the block, size, heap or alignment.
class qx_lowmem {
 public:
  static void init(uint32_t size) { qx_lowmem_init(size); }
  static void reset() { qx_lowmem_reset(); }
  static void addcustomheap(void* memory, int32_t size) { qx_lowmem_addcustomheap(memory, size); }
  static qx_tlowmemheap* getprimaryheap() { return qx_lowmem_getprimaryheap(); }
  static void setprimaryheap(qx_tlowmemheap* heap) { qx_lowmem_setprimaryheap(heap); }
  // Passes a tag although it handles no block; the place given is this header's, whoever calls.
  static void checkall() { qx_lowmem_checkall(kFile, __LINE__); }
  // __LINE__ expands here, not at the call, so all blocks taken through this method carry the same
  // tag. Code that wants its own place recorded calls qx_lowmem_alloc directly. Sizes are 32-bit:
  // a 64-bit 0x100000010 would arrive as 0x10, 16 bytes.
  static void* alloc(uint32_t size) { return qx_lowmem_alloc(size, kFile, __LINE__); }
  // Aligned blocks have their own freeing and size calls, deallocalign and getblocksizealign; keep
  // the two families apart.
  static void* allocalign(uint32_t size, int32_t alignment) { return qx_lowmem_allocalign(size, alignment, kFile, __LINE__); }
  static void* allocheap(qx_tlowmemheap* heap, uint32_t size) { return qx_lowmem_allocheap(heap, size, kFile, __LINE__); }
  static void dealloc(void* block) { qx_lowmem_dealloc(block, kFile, __LINE__); }
  static void deallocalign(void* block) { qx_lowmem_deallocalign(block, kFile, __LINE__); }
  static void* clearalloc(uint32_t size) { return qx_lowmem_clearalloc(size, kFile, __LINE__); }
  static void* clearallocalign(uint32_t size, int32_t alignment) {
    return qx_lowmem_clearallocalign(size, alignment, kFile, __LINE__);
  }
  // Carry on with the returned pointer, not with the one passed in.
  static void* realloc(void* block, uint32_t size) { return qx_lowmem_realloc(block, size, kFile, __LINE__); }
  static void* copyalloc(const void* source, uint32_t size) { return qx_lowmem_copyalloc(source, size, kFile, __LINE__); }
  static uint32_t getblocksize(const void* block) { return qx_lowmem_getblocksize(block); }
  static uint32_t getblocksizealign(const void* block) { return qx_lowmem_getblocksizealign(block); }
  static int32_t getnbheap() { return qx_lowmem_getnbheap(); }
  static void getheap(int32_t index, qx_tlowmemheap** heap, uint32_t* size) { qx_lowmem_getheap(index, heap, size); }
  static uint32_t gettotal() { return qx_lowmem_gettotal(); }
  static uint32_t gettotalmax() { return qx_lowmem_gettotalmax(); }
  static uint32_t getused() { return qx_lowmem_getused(); }
  static uint32_t getfree() { return qx_lowmem_getfree(); }
  static uint32_t getmax() { return qx_lowmem_getmax(); }
  static uint32_t getblock() { return qx_lowmem_getblock(); }
  static int32_t getnumblock() { return qx_lowmem_getnumblock(); }
  static int32_t getnumfreeblock() { return qx_lowmem_getnumfreeblock(); }
  static int32_t getid(int32_t n) { return qx_lowmem_getid(n); }
  // No capacity goes with the buffer, so the caller must provide enough room.
  static int32_t getfile(char* text, int32_t n) { return qx_lowmem_getfile(text, n); }
  static int32_t getline(int32_t n) { return qx_lowmem_getline(n); }
  static void setidcallback(qx_tlowmemidcallback callback, int32_t id) { qx_lowmem_setidcallback(callback, id); }
  static void idcallback(qx_tlowmemblock* block) { qx_lowmem_idcallback(block); }
  static void setcrccallback(qx_tlowmemcrccallback hook) { qx_lowmem_setcrccallback(hook); }
  static void printstatus() { qx_lowmem_printstatus(); }
  static void getvalidaddress(const void* address, int32_t* offset, int32_t* length) {
    qx_lowmem_getvalidaddress(address, offset, length);
  }

 private:
  // Paired with line numbers taken from this header, so moving a method changes the line recorded
  // for it.
  static constexpr const char* kFile = "sources/qx_lowmem_cpp";
};
