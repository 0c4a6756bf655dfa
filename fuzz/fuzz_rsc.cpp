// The window editor's resource file reader on arbitrary bytes, through a
// memory file: every resource it reads is normalised, and the window is
// written again with its generated source.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_winboxgui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("rsc")) return 0;
  qx_filememory_directinstall("fuzz.rsc", data, static_cast<int32_t>(size));
  qx_twbeditorwindow w{};
  qx_winbox_wbeditorreset(&w);
  qx_winbox_wbeditorload(&w, "fuzz.rsc");
  qx_filememory_uninstall("fuzz.rsc");
  for (int32_t i = 0; i < w.count; ++i) qx_winbox_wbeditornormalise(&w.resources[i]);
  qx_filememory_directinstall("out.rsc", nullptr, 0);
  qx_winbox_wbeditorsave(&w, "out.rsc", 0);
  qx_filememory_uninstall("out.rsc");
  qx_winbox_wbeditorfree(&w);
  return 0;
}
