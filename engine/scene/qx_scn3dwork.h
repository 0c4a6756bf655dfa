// qx_scn3dwork: what the scene's long editing passes share: the progress
// window they show while they run.
#pragma once

#include <cstdint>

#include "qx_winboxgui.h"

// The progress window of a pass: it redraws only when the value moves, as
// each redraw presents a frame, and shows 256 and closes when the pass ends.
struct qx_scn3dprogress {
  qx_twbwindow* window;
  const char* text;
  int32_t last = -1;
  explicit qx_scn3dprogress(const char* t) : window(qx_winbox_installprogress(-1, -1)), text(t) {}
  qx_scn3dprogress(const qx_scn3dprogress&) = delete;
  qx_scn3dprogress& operator=(const qx_scn3dprogress&) = delete;
  void show(int32_t value) {
    if (value == last) return;
    last = value;
    if (window) qx_winbox_progress(window, text, 0, value);
  }
  // part / whole of the scale, 0 for an empty whole.
  void share(int64_t part, int64_t whole, int32_t scale, int32_t offset = 0) {
    show(whole > 0 ? static_cast<int32_t>(part * scale / whole) + offset : offset);
  }
  ~qx_scn3dprogress() {
    show(256);
    if (window) qx_winbox_uninstallprogress(window);
  }
};
