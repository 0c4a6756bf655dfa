// The precompiled-header reader on arbitrary bytes: a header either loads
// whole or changes nothing; loaded tables answer name lookups without
// reading outside their records.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_kescompiler.h"
#include "qx_str.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("kes_pch")) return 0;
  qx_filememory_directinstall("fuzz.kph", data, static_cast<int32_t>(size));
  if (qx_kes_loadprecompiledheader("fuzz.kph") == 1) {
    // Names the hand-written seeds use, through every table.
    const char* names[] = {"A", "C", "t", "t.m", "sizeof::t", "m1", "k_x", "c1", "twice", "draw", "o1->run(1)"};
    char text[512];
    for (const char* n : names) {
      qx_str_copy(text, n);
      qx_kes_expandoperand(nullptr, text);
      qx_kes_getsymboltype(nullptr, n, 1);
      qx_kes_getoperandtype(nullptr, n);
      qx_str_copy(text, n);
      qx_kes_expandmethodcall(text);
    }
  }
  qx_filememory_uninstall("fuzz.kph");
  qx_kes_freecompiler();
  return 0;
}
