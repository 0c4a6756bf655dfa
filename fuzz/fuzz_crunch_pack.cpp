// Packs arbitrary bytes with each method (byte 0 picks it, byte 1 the share
// of the input that serves as the start preset) and checks that unpacking
// gives them back and that the packed size stays within the packing buffer;
// method 1 also packed and unpacked with the first byte kept apart.
#include <cstdint>
#include <cstring>
#include <vector>

#include "qx_crunch.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > qx_fuzzcap("crunch_pack")) return 0;
  int32_t method = data[0] % 6;
  int32_t n = static_cast<int32_t>(size - 2);
  const uint8_t* in = data + 2;
  int32_t start = (method == 3 || method == 5) ? static_cast<int32_t>(static_cast<int64_t>(n) * data[1] / 256) : 0;
  std::vector<uint8_t> packed(static_cast<size_t>(qx_crunch_getsize(n)));
  int32_t psize = n - start;
  if (qx_crunch_pack(in, nullptr, packed.data(), start, &psize, method) != 0) __builtin_trap();
  if (psize < 0 || psize > qx_crunch_getsize(n)) __builtin_trap();
  std::vector<uint8_t> out(in, in + start);
  out.resize(static_cast<size_t>(n));
  const uint8_t* s = packed.data();
  uint8_t* d = out.data() + start;
  if (qx_crunch_unpack(&s, psize, &d, n - start, n - start, method, start) != 0) __builtin_trap();
  if (n > 0 && std::memcmp(out.data(), in, static_cast<size_t>(n)) != 0) __builtin_trap();
  // Method 1 with the first byte kept apart: the same stream, and back.
  if (method == 1 && n > 0) {
    std::vector<uint8_t> led(static_cast<size_t>(qx_crunch_getsize(n)));
    if (qx_crunch_packrlewithlead(in[0], in + 1, n - 1, led.data()) != psize) __builtin_trap();
    if (std::memcmp(led.data(), packed.data(), static_cast<size_t>(psize)) != 0) __builtin_trap();
    uint8_t lead = 0;
    std::vector<uint8_t> rest(static_cast<size_t>(n - 1));
    if (qx_crunch_unpackrlewithlead(led.data(), psize, &lead, rest.data(), n - 1) != 0 || lead != in[0]) __builtin_trap();
    if (n > 1 && std::memcmp(rest.data(), in + 1, static_cast<size_t>(n - 1)) != 0) __builtin_trap();
  }
  return 0;
}
