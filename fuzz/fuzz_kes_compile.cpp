// The compiler on arbitrary source text: the input's lines become a text
// document, which is compiled, finished (linked, or freed on an error) and
// freed. Errors go through the machine's error report to the console.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_winbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool installed = false;
  if (!installed) {
    qx_winbox_consolinstall();
    qx_kes_install();
    installed = true;
  }
  qx_ttexteditor* document = qx_winbox_texteditornew();
  std::string line;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      // Document lines are 512-byte texts: longer lines are cut there.
      if (line.size() > 511) line.resize(511);
      qx_winbox_texteditorinsertline(document, line.c_str(), 0, 0, qx_winbox_texteditorgetnbline(document));
      line.clear();
    } else if (data[i]) {
      line += static_cast<char>(data[i]);
    }
  }
  qx_kes_precompile(document);
  qx_kes_finishprecompilation();
  qx_winbox_texteditorfree(document);
  qx_kes_freeall();
  return 0;
}
