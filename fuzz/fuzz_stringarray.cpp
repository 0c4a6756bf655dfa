// The SARR reader on arbitrary bytes (both layouts); a loaded array must
// answer lookups and take edits without reading outside its buffers.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_stringarray.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("stringarray")) return 0;
  qx_filememory_directinstall("fuzz.sarr", data, static_cast<int32_t>(size));
  qx_tstringarray* a = qx_stringarray_load("fuzz.sarr");
  qx_filememory_uninstall("fuzz.sarr");
  if (!a) return 0;
  int32_t n = qx_stringarray_getnbstring(a);
  for (int32_t i = 0; i < n && i < 256; ++i) {
    const char* t = qx_stringarray_getstring(a, i);
    for (int32_t k = qx_stringarray_getstringindex(a, t), steps = 0; k >= 0 && steps <= n; ++steps)
      k = qx_stringarray_getnextstringindex(a, k);
  }
  qx_stringarray_insertstring(a, "fuzz");
  if (n > 0) {
    qx_stringarray_replacestring(a, 0, "other");
    qx_stringarray_deletestring(a, n / 2);
  }
  // Emptying a small array removes every stored text in turn, moving the
  // offsets of all that follow each time.
  for (int32_t left = qx_stringarray_getnbstring(a); left > 0 && left <= 512; --left)
    qx_stringarray_deletestring(a, left / 2);
  qx_stringarray_free(a);
  return 0;
}
