// Container mounts on arbitrary bytes (current, flat and appended forms) and
// reads of every member through the file API.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("filevirtual")) return 0;
  qx_filememory_directinstall("fuzz.dat", data, static_cast<int32_t>(size));
  std::vector<uint8_t> buffer(4096);
  // The same bytes are mounted twice, with start 0 and then -1; the first container is deleted
  // before the second is made.
  for (int32_t start : {0, -1}) {
    qx_tfilevirtual* c = qx_filevirtual_insert("fuzz.dat", start);
    if (!c) continue;
    for (int32_t i = 0; i < qx_filevirtual_getnbfile(c) && i < 64; ++i) {
      const char* name = qx_filevirtual_getfilename(c, i);
      int32_t h = -1;
      qx_file_open(name, &h, QX_FILE_READ);
      if (h < 0) continue;
      // Reads in steps of 1000 until a call returns zero or less, which covers end and error
      // alike.
      while (qx_file_read(h, buffer.data(), 1000) > 0) {
      }
      // With the member read through, moves by -7 and asks for the full 4096 bytes the buffer
      // holds.
      qx_file_seek(h, -7, 2);
      qx_file_read(h, buffer.data(), 4096);
      qx_file_close(h);
    }
    // Deleted while the memory file beneath it is still installed.
    qx_filevirtual_delete(c);
  }
  qx_filememory_uninstall("fuzz.dat");
  return 0;
}
