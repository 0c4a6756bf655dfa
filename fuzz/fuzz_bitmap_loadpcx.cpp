// The PCX reader on arbitrary bytes.
#include "fuzz_bitmap_foreign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_bitmap_foreign(qx_fuzzcap("bitmap_loadpcx"), qx_bitmap_loadpcx, fuzz_peekpcx, "fuzz.pcx", data, size);
}
