// The GRPH reader on arbitrary bytes (lists, links, nested sheets and their
// graphs, pictures), through a memory file; whatever it returns is also
// copied, templated, searched, saved and freed.
#include <cstddef>
#include <cstdint>

#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_grapheditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("grapheditor")) return 0;
  qx_filememory_directinstall("fuzz.grp", data, static_cast<int32_t>(size));
  qx_tgrapheditor* g = qx_grapheditor_load("fuzz.grp");
  qx_filememory_uninstall("fuzz.grp");
  if (g) {
    qx_tgrapheditor* c = qx_grapheditor_copy(g);
    qx_grapheditor_applyrefs(c);
    if (qx_grapheditor_getnbnode(c) > 1)
      qx_grapheditor_nodeisparent(c, qx_grapheditor_getindexednode(c, 0), qx_grapheditor_getindexednode(c, 1));
    qx_grapheditor_deletenode(c, 0);
    qx_grapheditor_deletebitmap(c, 0);
    qx_filememory_directinstall("out.grp", nullptr, 0);
    int32_t h = -1;
    qx_file_open("out.grp", &h, QX_FILE_WRITE);
    if (h >= 0) {
      qx_grapheditor_savechunck(c, h);
      qx_file_close(h);
    }
    qx_filememory_uninstall("out.grp");
    qx_grapheditor_free(c);
  }
  qx_grapheditor_free(g);
  return 0;
}
