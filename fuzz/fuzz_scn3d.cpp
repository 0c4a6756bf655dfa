// The SCEN reader on arbitrary bytes, through a memory file: the first byte
// picks where the search starts inside an enclosing chunk, so the reader is
// also driven from inside another chunk as the world and skin files do. A
// scene it takes is written back, read again and freed; the chunk stack
// must be empty afterwards whatever happened.
#include <cstddef>
#include <cstdint>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_scn3d.h"

namespace {

void roundtrip(qx_tscn3d* scene) {
  qx_filememory_directinstall("out.scn", nullptr, 0);
  int32_t h = -1;
  qx_file_open("out.scn", &h, QX_FILE_WRITE);
  if (h >= 0) {
    qx_scn3d_savechunck(scene, h);
    qx_file_close(h);
  }
  qx_scn3d_free(qx_scn3d_load("out.scn"));
  qx_filememory_uninstall("out.scn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > qx_fuzzcap("scn3d")) return 0;
  const bool nested = data[0] & 1;
  qx_filememory_directinstall("fuzz.scn", data + 1, static_cast<int32_t>(size - 1));
  qx_tscn3d* scene = nullptr;
  if (!nested) {
    scene = qx_scn3d_load("fuzz.scn");
  } else {
    // Inside the first chunk of the file, whatever its tag.
    int32_t h = -1;
    qx_file_open("fuzz.scn", &h, QX_FILE_READ);
    if (h >= 0) {
      const int32_t end = qx_file_getsize("fuzz.scn");
      char tag[5] = {};
      if (end >= 8 && qx_file_read(h, tag, 4) == 4 && qx_filechunck_openread(h, end, tag, 0) >= 0) {
        scene = qx_scn3d_loadchunck(h, end, data[0] >> 1);
        // The read left the enclosing chunk open and nothing else.
        if (qx_filechunck_getcurrentstart(h) != 0) __builtin_trap();
        qx_filechunck_close(h);
      }
      qx_file_close(h);
    }
  }
  qx_filememory_uninstall("fuzz.scn");
  if (scene) roundtrip(scene);
  qx_scn3d_free(scene);
  return 0;
}
