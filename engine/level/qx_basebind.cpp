// qx_basebind: the level's script operations, registered from the one list
// in the header, and the script form of the two collision tests.
#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_kesarg.h"
#include "qx_kesbind.h"
#include "qx_light.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Calls written to the operations' signature pass the no-world flag as
// argument 12; the first registered form read it from argument 9, where the
// normal's x goes, and ten-argument calls still give it there.
int32_t noworldflag() {
  int32_t flag = 0;
  if (qx_kes_getargumentint(12, &flag) != 0) qx_kes_getargumentint(9, &flag);
  return flag;
}

// The light at a script address: a live light record, or a cell of the
// level's own light array; null for anything else.
qx_tlight* scriptlight(const qx_tbase* base, const void* at) {
  if (!base || !at) return nullptr;
  if (qx_tlight* l = qx_light_find(at)) return l;
  for (int32_t i = 0; i < base->lightcount; ++i)
    if (&base->lights[i] == at) return &base->lights[i];
  return nullptr;
}

}  // namespace

bool qx_base_islight(const void* base, const void* light) {
  return scriptlight(static_cast<const qx_tbase*>(base), light) != nullptr;
}

void qx_base_scriptlaunchimmediatelight(qx_tbase* base, const void* light, int32_t sector, float x, float y, float z,
                                        int32_t red, int32_t green, int32_t blue, float radius, int32_t flags) {
  // A template that is no light launches none rather than a light of the
  // other arguments the script did not mean.
  qx_tlight* l = scriptlight(base, light);
  if (light && !l) return;
  qx_base_launchimmediatelight(base, l, sector, x, y, z, red, green, blue, radius, flags);
}

int32_t qx_base_scriptgetlightindex(qx_tbase* base, const void* light) {
  return qx_base_getlightindex(base, scriptlight(base, light));
}

int32_t qx_base_scripttestcol3dcylinder(qx_tbase* base, int32_t mask, float x, float y, float z, float radius,
                                        float* ex, float* ey, float* ez, float* nx, float* ny, float* nz) {
  return qx_base_testcol3dcylinder(base, mask, x, y, z, radius, ex, ey, ez, nx, ny, nz, noworldflag());
}

int32_t qx_base_scripttestcol3dsphere(qx_tbase* base, int32_t mask, float x, float y, float z, float radius,
                                      float* px, float* py, float* pz, float* nx, float* ny, float* nz) {
  return qx_base_testcol3dsphere(base, mask, x, y, z, radius, px, py, pz, nx, ny, nz, noworldflag());
}

// The error report of a binding names the level's one source file, as the
// engine's own build did, whichever of its sources holds the operation.
int32_t qx_base_ginstall(qx_tkesclass* c) {
  [](qx_tkesclass* qx_kes_bindclass_) {
    static constexpr char qx_kes_bindfile_[] = "../../sources/qx_base.cpp";
    int32_t qx_kes_bindresult_ = 0;
    QX_BASE_GFUNCS(QX_KES_BINDONE)
    return qx_kes_bindresult_;
  }(c);
  return 0;
}
