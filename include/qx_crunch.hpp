// Header class of the compressor: static forwarders to qx_crunch.
#pragma once

#include "qx_crunch.h"
#include "qx_kes.hpp"

// Exposes the packing and unpacking functions as static calls without any state of its own;
// whatever lasts between calls sits in the Huffman context that the caller creates, passes in and
// frees.
class qx_crunch {
 public:
  static int32_t ginstall(qx_kes* k) { return qx_crunch_ginstall(k ? k->gethandle() : nullptr); }
  static int32_t getsize(int32_t n) { return qx_crunch_getsize(n); }
  // The unused pointer is still passed on to keep the argument positions. size is a pointer,
  // unlike the plain size of unpack.
  static int32_t pack(const void* source, const void* unused, void* destination, int32_t start, int32_t* size,
                      int32_t method) {
    return qx_crunch_pack(source, unused, destination, start, size, method);
  }
  // Source and destination are pointers to the caller's pointers, so the module can move them;
  // keep a copy of the start. Leaving out preset passes 0.
  static int32_t unpack(const uint8_t** source, int32_t sourcesize, uint8_t** destination, int32_t capacity,
                        int32_t size, int32_t method, int32_t preset = 0) {
    return qx_crunch_unpack(source, sourcesize, destination, capacity, size, method, preset);
  }
  static qx_tcrunchhuffmancontext* newhuffmancontext() { return qx_crunch_newhuffmancontext(); }
  static void freehuffmancontext(qx_tcrunchhuffmancontext* context) { qx_crunch_freehuffmancontext(context); }
  static int32_t unpackhuffman(qx_tcrunchhuffmancontext* context, const uint8_t** source, int32_t sourcesize,
                               uint8_t** destination, int32_t capacity, int32_t count) {
    return qx_crunch_unpackhuffman(context, source, sourcesize, destination, capacity, count);
  }
  static int32_t unpackhuffmanlz(qx_tcrunchhuffmancontext* context, const uint8_t** source, int32_t sourcesize,
                                 uint8_t** destination, int32_t capacity, int32_t size, int32_t preset = 0) {
    return qx_crunch_unpackhuffmanlz(context, source, sourcesize, destination, capacity, size, preset);
  }
};
