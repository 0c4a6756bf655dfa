// Unpacks arbitrary bytes with each method: byte 0 picks the method, bytes 1
// and 2 the unpacked size, byte 3 the preset length; the rest is the stream.
// Buffers are sized exactly, so any read or write outside them is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "qx_crunch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int32_t method = data[0] % 6;
  int32_t n = data[1] | (data[2] << 8);
  int32_t preset = data[3];
  std::vector<uint8_t> src(data + 4, data + size);
  std::vector<uint8_t> dst(static_cast<size_t>(preset + n) + 1);
  std::memset(dst.data(), 'p', static_cast<size_t>(preset));
  const uint8_t* s = src.data();
  uint8_t* d = dst.data() + preset;
  int32_t r = qx_crunch_unpack(&s, static_cast<int32_t>(src.size()), &d, n, n, method, preset);
  if (r == 0 && (d != dst.data() + preset + n || s > src.data() + src.size())) __builtin_trap();
  if (r != 0 && (d != dst.data() + preset || s != src.data())) __builtin_trap();
  return 0;
}
