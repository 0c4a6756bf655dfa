// The WAV readers on arbitrary bytes (chunk search, header, samples),
// through a memory file; a sound read is converted and freed.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_mem.h"
#include "qx_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("wav")) return 0;
  qx_filememory_directinstall("fuzz.wav", data, static_cast<int32_t>(size));
  qx_twavheader* h = qx_sound_readwavheader("fuzz.wav");
  qx_mem_dealloc(h, "fuzz", __LINE__);
  qx_tsound* s = qx_sound_loadwav("fuzz.wav");
  qx_filememory_uninstall("fuzz.wav");
  if (s) qx_sound_convert(s, qx_sound_getfreq(s) / 2, !qx_sound_getstereo(s));
  qx_sound_free(s);
  return 0;
}
