// Plain text into a text document and out again: a document made from the
// bytes, converted back to a buffer and saved as a text file (a memory file).
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_mem.h"
#include "qx_winboxgui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every byte may start a line of 512 bytes.
  if (size > qx_fuzzcap("texteditor_text")) return 0;
  qx_ttexteditor* d = qx_winbox_texteditorcreatefrombuffer(reinterpret_cast<const char*>(data),
                                                           static_cast<int32_t>(size));
  char* buffer = nullptr;
  int32_t n = 0;
  qx_winbox_texteditorconverttobuffer(d, &buffer, &n);
  qx_mem_dealloc(buffer, "fuzz", __LINE__);
  qx_filememory_directinstall("out.txt", nullptr, 0);
  qx_winbox_texteditorsavetxt(d, "out.txt");
  qx_filememory_uninstall("out.txt");
  qx_winbox_texteditorfree(d);
  return 0;
}
