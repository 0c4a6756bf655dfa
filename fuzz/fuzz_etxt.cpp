// The ETXT reader on arbitrary bytes, through a memory file: a document it
// returns has every line read, is packed at level 5 and back, and is saved.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_winboxgui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A packed stream may stand for 1024 times its size: 64 KB of input is
  // already 64 MB of lines.
  if (size > qx_fuzzcap("etxt")) return 0;
  qx_filememory_directinstall("fuzz.etx", data, static_cast<int32_t>(size));
  qx_ttexteditor* d = qx_winbox_texteditorload("fuzz.etx");
  qx_filememory_uninstall("fuzz.etx");
  if (!d) return 0;
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(d); ++i) {
    char* text = nullptr;
    int32_t colour = 0, bitmap = 0;
    qx_winbox_texteditorgetline(d, &text, &colour, &bitmap, i);
    if (text) qx_winbox_texteditorgetptrbitmap(d, bitmap);
  }
  qx_winbox_texteditorcrunch(d, 5);
  qx_winbox_texteditorcrunch(d, 0);
  qx_filememory_directinstall("out.etx", nullptr, 0);
  qx_winbox_texteditorsave(d, "out.etx");
  qx_filememory_uninstall("out.etx");
  qx_winbox_texteditorfree(d);
  return 0;
}
