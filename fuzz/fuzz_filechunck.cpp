// The chunk reader on arbitrary bytes: nested searches by tag, sibling walks
// through the close results, typed reads and data blocks inside chunks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"

namespace {

const char* const ktags[] = {"ROOT", "DATA", "VERS", "SARR", "FILE", "TEXT"};

// Tries each tag in turn at this level and recurses to depth 3, so chunks are opened at most four
// deep. The limit stays the whole input size at every depth.
void walk(int32_t h, int32_t limit, int depth) {
  if (depth > 3) return;
  for (const char* tag : ktags) {
    int32_t from = 0;
    // A search starts at 0, then resumes from the value the last close returned. The cap of 64
    // ends a walk whose chunks keep leading back to each other.
    for (int n = 0; n < 64 && qx_filechunck_openread(h, limit, tag, from) >= 0; ++n) {
      int32_t method = 0, stored = 0, unpacked = 0;
      qx_filechunck_readint(h, &method);
      qx_filechunck_readint(h, &stored);
      qx_filechunck_readint(h, &unpacked);
      if (unpacked >= 0 && unpacked <= (1 << 20)) {
        // The extra byte gives the vector storage even when unpacked is 0.
        std::vector<uint8_t> out(static_cast<size_t>(unpacked) + 1);
        qx_filechunck_readdata(h, stored, unpacked, out.data(), method & 7);
      }
      // Recursion comes before the close, while this chunk is still open.
      walk(h, limit, depth + 1);
      from = qx_filechunck_close(h);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("filechunck")) return 0;
  qx_filememory_directinstall("fuzz.bin", data, static_cast<int32_t>(size));
  int32_t h = -1;
  qx_file_open("fuzz.bin", &h, QX_FILE_READ);
  if (h >= 0) walk(h, static_cast<int32_t>(size), 0);
  qx_file_close(h);
  qx_filememory_uninstall("fuzz.bin");
  return 0;
}
