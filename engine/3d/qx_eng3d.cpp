// qx_eng3d: the script bindings, from the module's one list. The script
// forms of the records (whole in the arena, or live) are declared with the
// records in qx_eng3d.h and qx_obj3drec.h, so that every module binding them
// reads them alike.
#include "qx_eng3d.h"
#include "qx_kesbind.h"
#include "qx_kestools.h"
#include "qx_obj3drec.h"

void qx_eng3d_scriptgetspline(int32_t count, const int32_t* keys, const float* values, int32_t length, float* out) {
  if (keys && values && out) qx_eng3d_getspline(count, keys, values, length, out);
}

qx_addr32 qx_eng3d_scriptgetrenderfunction() { return qx_eng3d_state.scriptshadertable; }

void qx_eng3d_scriptdraw3d(qx_teng3dface* face, int32_t channel) {
  // The fillers read the face's shader, colour and material of the channel.
  if (channel < 0 || channel >= face->channelcount || channel > 3) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_eng3d_draw3d(face, channel);
}

void qx_eng3d_scriptinsertrenderface(float x, float y, float z, float r, float g, float b, const float* u,
                                     const float* v) {
  qx_eng3d_insertrenderface3d(x, y, z, r, g, b, u, v);
}

namespace {

// A render face's six channel arrays are all there.
bool channels(const int32_t* const (&a)[6]) {
  for (const int32_t* p : a)
    if (!p) return false;
  return true;
}

}  // namespace

void qx_eng3d_scriptrenderface3d(int32_t count, float cx, float cy, float cz, qx_tmatrix* m,
                                 const int32_t* materials, const int32_t* alphas, const int32_t* reds,
                                 const int32_t* greens, const int32_t* blues, const int32_t* shaders, int32_t flags) {
  if (!m || !channels({materials, alphas, reds, greens, blues, shaders})) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_eng3d_renderface3d(count > 4 ? 4 : count, cx, cy, cz, m, materials, alphas, reds, greens, blues, shaders, flags);
}

void qx_eng3d_scriptrenderface2d(int32_t count, const int32_t* materials, const int32_t* alphas,
                                 const int32_t* reds, const int32_t* greens, const int32_t* blues,
                                 const int32_t* shaders) {
  if (!channels({materials, alphas, reds, greens, blues, shaders})) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_eng3d_renderface2d(count > 4 ? 4 : count, materials, alphas, reds, greens, blues, shaders);
}

int32_t qx_eng3d_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_ENG3D_GFUNCS);
  return 0;
}
