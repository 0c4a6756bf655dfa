// The locale text loader on arbitrary bytes, through a memory file: every
// entry it makes is looked up by its key and its text measured.
#include <cstddef>
#include <cstdint>

#include "ge_subtitle.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("ge_subtitle")) return 0;
  ge_subtitle_install();
  qx_filememory_directinstall("fuzz.txt", data, static_cast<int32_t>(size));
  ge_subtitle_load("fuzz.txt");
  qx_filememory_uninstall("fuzz.txt");
  for (int32_t i = 0; i < ge_subtitle_getnbentry(); ++i) {
    if (ge_subtitle_find(ge_subtitle_getentry(i)->key) > i) __builtin_trap();
    qx_unicode_getsize(ge_subtitle_gettext(i));
  }
  ge_subtitle_freeall();
  ge_subtitle_uninstall();
  return 0;
}
