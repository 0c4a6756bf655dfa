// The block coder's decoders on arbitrary bytes: byte 0 is the width, byte 1
// the height, byte 2 picks the plain stream (even) or the packed form (odd);
// the rest is the stream. The stream, the reference and the picture are
// buffers of exactly their sizes, so any read or write outside them is
// caught; a decoded picture is coded again and must decode.
#include <cstdint>
#include <cstring>
#include <vector>

#include "qx_crunchimage.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > qx_fuzzcap("crunch_decodeblocks")) return 0;
  const int32_t width = data[0], height = data[1], n = width * height * 2;
  std::vector<uint8_t> stream(data + 3, data + size), reference(static_cast<size_t>(n)), picture(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) reference[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
  const uint8_t* s = stream.data();
  uint8_t* d = picture.data();
  const int32_t length = static_cast<int32_t>(stream.size());
  const int32_t r = data[2] & 1 ? qx_crunch_unpackblocks(&s, length, reference.data(), &d, width, height, 1)
                                : qx_crunch_decodeblocks(&s, length, reference.data(), &d, width, height);
  if (r < 0) {
    if (s != stream.data() || d != picture.data()) __builtin_trap();
    return 0;
  }
  if (r != width * height || s > stream.data() + length || d != picture.data() + n) __builtin_trap();
  std::vector<uint8_t> coded(static_cast<size_t>(qx_crunch_getsize(n)));
  int32_t codedsize = 0;
  if (qx_crunch_encodeblocks(picture.data(), reference.data(), coded.data(), width, height, &codedsize, data[2] >> 1) != 0)
    __builtin_trap();
  coded.resize(static_cast<size_t>(codedsize));
  s = coded.data(), d = picture.data();
  if (qx_crunch_decodeblocks(&s, codedsize, reference.data(), &d, width, height) != width * height) __builtin_trap();
  return 0;
}
