// The QXVD reader on arbitrary bytes, from a memory file: open, then every
// frame read twice over (the second pass starts again from frame 0 against a
// cleared reference), and close.
//
// Frames larger than 4096 x 4096 or sounds of more than a million samples
// are skipped before the reader sees them: their buffers are legal (the
// reader takes any size whose buffers fit 32-bit sizes) but only make the
// run slow.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qx_filememory.h"
#include "qx_types.h"
#include "qx_videostream.h"

namespace {

// The value of every chunk of the tag (any case) as the reader would find it.
bool anyabove(const uint8_t* data, size_t size, const char* tag, int32_t limit) {
  for (size_t i = 0; i + 12 <= size; ++i) {
    bool same = true;
    for (int k = 0; k < 4 && same; ++k) same = (data[i + k] | 0x20) == (tag[k] | 0x20);
    if (same && static_cast<int32_t>(qx_rd32(data + i + 8)) > limit) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  if (anyabove(data, size, "sizx", 4096) || anyabove(data, size, "sizy", 4096) ||
      anyabove(data, size, "samp", 1 << 20))
    return 0;
  qx_filememory_directinstall("fuzz.vid", data, static_cast<int32_t>(size));
  qx_tvideostream* s = qx_videostream_new();
  if (qx_videostream_open(s, "fuzz.vid", 1)) {
    int32_t frames = qx_videostream_getnbframe(s);
    int32_t reads = 2 * (frames < 64 ? frames : 64) + 1;
    for (int32_t i = 0; i < reads; ++i) qx_videostream_read(s);
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
  qx_filememory_uninstall("fuzz.vid");
  return 0;
}
