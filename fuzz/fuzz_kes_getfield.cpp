// Splits arbitrary lines into fields: every field of every line must come
// back terminated inside the 512-byte output.
#include <cstdint>
#include <cstring>

#include "qx_kescompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char line[512];
  size_t n = size < 511 ? size : 511;
  std::memcpy(line, data, n);
  line[n] = 0;
  char out[512];
  for (int32_t field = 0; field < 64; ++field) {
    std::memset(out, 0x55, sizeof out);
    int32_t r = qx_kes_getfield(out, line, field);
    if (std::memchr(out, 0, sizeof out) == nullptr) __builtin_trap();
    if (r < -1 || r > (44 | 128)) __builtin_trap();
  }
  return 0;
}
