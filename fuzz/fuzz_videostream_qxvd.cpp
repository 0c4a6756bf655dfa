// The QXVD reader on arbitrary bytes, from a memory file: open, then every
// frame read twice over (the second pass starts again from frame 0 against a
// cleared reference), and close.
//
// Every header reaches the reader, whatever sizes it declares: the reader
// must refuse those its file cannot stand for, and fail softly, at once,
// those the heap cannot give. Frames are read only from streams of at most
// 4096 x 4096 pictures and a million samples a frame: larger ones are legal
// but only make the run slow.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_videostream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("videostream_qxvd")) return 0;
  qx_filememory_directinstall("fuzz.vid", data, static_cast<int32_t>(size));
  qx_tvideostream* s = qx_videostream_new();
  if (qx_videostream_open(s, "fuzz.vid", 1) && qx_videostream_getsizex(s) <= 4096 &&
      qx_videostream_getsizey(s) <= 4096 && qx_videostream_getsampleperframe(s) <= (1 << 20)) {
    int32_t frames = qx_videostream_getnbframe(s);
    int32_t reads = 2 * (frames < 64 ? frames : 64) + 1;
    for (int32_t i = 0; i < reads; ++i) qx_videostream_read(s);
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
  qx_filememory_uninstall("fuzz.vid");
  return 0;
}
