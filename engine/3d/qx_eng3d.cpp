// qx_eng3d: the script bindings, from the module's one list. The script
// forms of the records (whole in the arena, or live) are declared with the
// records in qx_eng3d.h and qx_obj3drec.h, so that every module binding them
// reads them alike.
#include "qx_eng3d.h"
#include "qx_kesbind.h"
#include "qx_kestools.h"
#include "qx_obj3drec.h"

void qx_eng3d_scriptgetspline(int32_t count, qx_addr32 keys, qx_addr32 values, int32_t length, qx_addr32 out) {
  const int32_t* k = qx_eng3d_scriptarray<int32_t>(keys, count);
  const float* v = qx_eng3d_scriptarray<float>(values, count);
  float* o = qx_eng3d_scriptarray<float>(out, length);
  if (k && v && o) qx_eng3d_getspline(count, k, v, length, o);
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

void qx_eng3d_scriptinsertrenderface(float x, float y, float z, float r, float g, float b, qx_addr32 u, qx_addr32 v) {
  const float* uu = qx_eng3d_scriptarray<float>(u, 4);
  const float* vv = qx_eng3d_scriptarray<float>(v, 4);
  if (!uu || !vv) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_eng3d_insertrenderface3d(x, y, z, r, g, b, uu, vv);
}

namespace {

// The six per-channel arrays of a render face, each of count cells.
struct scriptchannels {
  const int32_t* a[6];
  bool read(int32_t count, const qx_addr32 (&at)[6]) {
    for (int32_t i = 0; i < 6; ++i)
      if (!(a[i] = qx_eng3d_scriptarray<int32_t>(at[i], count))) return false;
    return true;
  }
};

}  // namespace

void qx_eng3d_scriptrenderface3d(int32_t count, float cx, float cy, float cz, qx_tmatrix* m, qx_addr32 materials,
                                 qx_addr32 alphas, qx_addr32 reds, qx_addr32 greens, qx_addr32 blues,
                                 qx_addr32 shaders, int32_t flags) {
  count = count > 4 ? 4 : count;
  scriptchannels c;
  if (!m || !c.read(count, {materials, alphas, reds, greens, blues, shaders})) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_eng3d_renderface3d(count, cx, cy, cz, m, c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], flags);
}

void qx_eng3d_scriptrenderface2d(int32_t count, qx_addr32 materials, qx_addr32 alphas, qx_addr32 reds,
                                 qx_addr32 greens, qx_addr32 blues, qx_addr32 shaders) {
  count = count > 4 ? 4 : count;
  scriptchannels c;
  if (!c.read(count, {materials, alphas, reds, greens, blues, shaders})) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_eng3d_renderface2d(count, c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]);
}

int32_t qx_eng3d_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_ENG3D_GFUNCS);
  return 0;
}
