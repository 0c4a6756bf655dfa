// qx_scn3dwork: what the scene's long editing passes share: the progress
// window they show while they run, the optimisation level that switches the
// costly ones on, the test that tells a lightmap slot, and the release of a
// slot's bitmap.
#pragma once

#include <cstdint>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_hold.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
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

// The weld's second step (qx_scn3dsnap.cpp): qx_obj3d_snapobj3d on every
// pair of objects j < k, in that order, with the progress of j (128 to 256)
// when a window is given. Pairs far apart are skipped and large pairs snap
// through a grid: the result is the plain loop's.
void qx_scn3d_snapall(qx_tscn3d* scene, qx_scn3dprogress* bar);
// For tests: the object count of a scene and the product of two objects'
// point counts above which the grids are used (-1 restores each default),
// so that both sides of either threshold can be compared.
void qx_scn3d_setsnapgrid(int32_t objects, int64_t pairpoints);

// The transformed move test (qx_scn3d_testcol3dcylinderdst, every object)
// looking only at the listed objects, whose indices ascend: the same answer
// whenever every object left out is farther from the move than its radius
// plus the move's (qx_scn3dcollide.cpp). With an object given, every object
// is looked at as usual.
int32_t qx_scn3d_testcol3dcylinderdstamong(qx_tscn3d* scene, const int32_t* objects, int32_t count, int32_t mask,
                                           float sx, float sy, float sz, float r, float* ex, float* ey, float* ez,
                                           int32_t* object, int32_t* face, float* nx, float* ny, float* nz,
                                           qx_tscn3dfacefilter filter, void* user);

// True when a plug-in took over the driver's fast square root: the distance
// bounds that let the indexes leave far objects and faces out hold for the
// engine's own (at most 6.1 % above the true root, never below it by more
// than a rounding), so with another one every object and face is looked at.
inline bool qx_scn3dwork_fastsqrthooked() {
  enum {
#define QX_SCN3DWORK_OP(ret, name, params, args, form, ...) kop_##name,
    QX_DRIVER_OPS(QX_SCN3DWORK_OP)
#undef QX_SCN3DWORK_OP
  };
  return qx_plugin_gethook(static_cast<int32_t>(QX_HOOK_DRIVER) + static_cast<int32_t>(kop_fastsqrt)) != nullptr;
}

// Frees the bitmap a slot lets go of, unless another record holds it too: a
// sector scene's (or a skin scene's) slots show its world's bitmaps, which
// the world's material list frees.
inline void qx_scn3dwork_freeslotbitmap(const qx_tscn3d* scene, qx_tbitmap* bitmap) {
  if (bitmap && !qx_hold_findbeside(bitmap, scene).kind) qx_bitmap_free(bitmap);
}
