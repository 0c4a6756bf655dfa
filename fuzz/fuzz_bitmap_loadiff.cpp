// The IFF reader on arbitrary bytes.
#include "fuzz_bitmap_foreign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_bitmap_foreign(qx_fuzzcap("bitmap_loadiff"), qx_bitmap_loadiff, fuzz_peekiff, "fuzz.iff", data, size);
}
