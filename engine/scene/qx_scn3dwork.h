// qx_scn3dwork: what the scene's long editing passes share: the progress
// window they show while they run, the optimisation level that switches the
// costly ones on, and the test that tells a lightmap slot.
#pragma once

#include <cstdint>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_obj3drec.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

// The settings key "importer_optimizationlevel" (0 when absent).
inline int32_t qx_scn3dwork_optimizationlevel() {
  return qx_field_getnamedkeyint(qx_sys_getfield(), "importer_optimizationlevel", 0);
}

// 1 when the name begins with the prefix (of lower-case letters), the case
// of A-Z ignored.
inline bool qx_scn3dwork_hasprefix(const char* name, const char* prefix) {
  for (; *prefix; ++name, ++prefix) {
    char c = *name;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *prefix) return false;
  }
  return true;
}

// 1 when the slot's bitmap is named "lightmap_...".
inline bool qx_scn3dwork_islightmap(const qx_tmaterial3d& m) {
  const char* name = m.bitmap ? qx_bitmap_getname(m.bitmap) : nullptr;
  return name && qx_scn3dwork_hasprefix(name, "lightmap_");
}

// What a face made from the pipeline's staging buffer takes besides its
// corners (qx_scn3d_insertobj3dface's arguments).
struct qx_scn3dfacelook {
  int32_t channels;
  const int32_t* material;
  const int32_t* bytes[4];  // the four colour bytes of each channel (alpha first)
  const int32_t* shader;
  int32_t doublesided;
};

// The staged polygon written into cells that exist already, as the face
// insert writes it: the face record (its corners from index first), the
// staged count of corners, and as many points (object space) whose
// indexes start at p.
void qx_scn3dwork_fillstaged(qx_tobj3dface* face, qx_tobj3dcorner* corners, float* points, int32_t p, int32_t first,
                             const qx_scn3dfacelook& look);

// The progress window of a pass: it redraws only when the value moves, as
// each redraw presents a frame, and shows 256 and closes when the pass ends.
struct qx_scn3dprogress {
  qx_twbwindow* window;
  const char* text;
  int32_t third;  // handed to the progress window: the bakers pass 2
  int32_t last = -1;
  explicit qx_scn3dprogress(const char* t, int32_t mode = 0)
      : window(qx_winbox_installprogress(-1, -1)), text(t), third(mode) {}
  qx_scn3dprogress(const qx_scn3dprogress&) = delete;
  qx_scn3dprogress& operator=(const qx_scn3dprogress&) = delete;
  void show(int32_t value) {
    if (value == last) return;
    last = value;
    if (window) qx_winbox_progress(window, text, third, value);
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
