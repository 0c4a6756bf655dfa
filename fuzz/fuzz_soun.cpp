// The SOUN reader on arbitrary bytes (every version rule, packed and raw
// code payloads), through a memory file; a sound it returns is unpacked,
// edited, written back as a chunk and freed.
#include <cstddef>
#include <cstdint>

#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("soun")) return 0;
  qx_filememory_directinstall("fuzz.snd", data, static_cast<int32_t>(size));
  qx_tsound* s = qx_sound_load("fuzz.snd");
  qx_filememory_uninstall("fuzz.snd");
  if (s) {
    // Sizes the reader accepted are bounded by what was read, but a packed
    // one may still claim a large unpacked size: keep runs quick.
    if (qx_sound_getsize(s) <= (8 << 20)) {
      int32_t l = 0, r = 0;
      qx_sound_getsample(s, qx_sound_getnbsample(s) - 1, &l, &r);
      qx_sound_smooth(s);
      qx_sound_crunch(s, 4);
    } else if (qx_sound_getsize(s) > (1 << 30)) {
      // More than the engine's whole memory: the unpack must fail softly,
      // leaving the sound packed.
      qx_sound_crunch(s, 0);
      if (qx_sound_getcrunch(s) == 0) __builtin_trap();
    }
    qx_filememory_directinstall("out.snd", nullptr, 0);
    int32_t h = -1;
    qx_file_open("out.snd", &h, QX_FILE_WRITE);
    if (h >= 0) {
      qx_sound_savechunck(s, h);
      qx_file_close(h);
    }
    qx_filememory_uninstall("out.snd");
  }
  qx_sound_free(s);
  return 0;
}
