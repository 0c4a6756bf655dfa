// qx_fog: fog layers as render faces.
#include "qx_fog.h"

#include <cstdint>

#include "qx_kesbind.h"

namespace {

constexpr int32_t kshader = 3;  // flattrans

// One layer: the staged vertices rendered as a two-sided 3D face.
void layer3d(qx_tmatrix* m, float cx, float cy, float cz, int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  const int32_t material = 0, shader = kshader;
  qx_eng3d_renderface3d(1, cx, cy, cz, m, &material, &alpha, &red, &green, &blue, &shader, 1);
}

void stage(float x, float y, float z) {
  static constexpr float zero[4] = {};
  qx_eng3d_insertrenderface3d(x, y, z, 255.0f, 255.0f, 255.0f, zero, zero);
}

// The box's layers along one axis: corner k of a layer at L is the point
// whose coordinate on the axis is L and whose other two are given per corner.
void box(qx_tmatrix* m, float cx, float cy, float cz, const float h[3], int32_t axis, const float corners[4][2],
         int32_t layers, int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  if (!m || layers <= 0 || alpha <= 0) return;
  const float step = 2.0f * h[axis] / static_cast<float>(layers);
  float at = -h[axis];
  const int32_t first = axis == 0 ? 1 : 0, second = axis == 2 ? 1 : 2;
  for (int32_t k = 0; k < layers; ++k) {
    if (!qx_eng3d_canrenderface(4)) return;
    qx_eng3d_resetrenderface();
    for (int32_t c = 0; c < 4; ++c) {
      float p[3];
      p[axis] = at;
      p[first] = corners[c][0] * h[first];
      p[second] = corners[c][1] * h[second];
      stage(p[0], p[1], p[2]);
    }
    layer3d(m, cx, cy, cz, alpha, red, green, blue);
    at += step;
  }
}

}  // namespace

void qx_fog_display(int32_t layers, int32_t alpha, int32_t alphastep, int32_t depth, int32_t depthstep, int32_t red,
                    int32_t green, int32_t blue) {
  if (layers <= 0 || alpha <= 0) return;
  int64_t a = alpha;
  // The layer count is the script's, up to two billion: the stack ends where
  // the frame can take no more faces, since every later layer would be
  // dropped.
  for (int32_t k = 0; k < layers && qx_eng3d_canrenderface(4); ++k) {
    a += alphastep;
    const bool last = a > 255;
    if (last) a = 255;
    const float z = static_cast<float>(static_cast<int64_t>(depth) + static_cast<int64_t>(k) * depthstep);
    static constexpr float zero[4] = {};
    qx_eng3d_resetrenderface();
    qx_eng3d_insertrenderface2d(0.0f, 0.0f, z, 255.0f, 255.0f, 255.0f, zero, zero);
    qx_eng3d_insertrenderface2d(0.0f, 256.0f, z, 255.0f, 255.0f, 255.0f, zero, zero);
    qx_eng3d_insertrenderface2d(256.0f, 256.0f, z, 255.0f, 255.0f, 255.0f, zero, zero);
    qx_eng3d_insertrenderface2d(256.0f, 0.0f, z, 255.0f, 255.0f, 255.0f, zero, zero);
    const int32_t material = 0, shader = kshader, layeralpha = static_cast<int32_t>(a);
    qx_eng3d_renderface2d(1, &material, &layeralpha, &red, &green, &blue, &shader);
    if (last) return;
  }
}

void qx_fog_displayboxx(qx_tmatrix* m, float cx, float cy, float cz, float hx, float hy, float hz, int32_t layers,
                        int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  // (L, -hy, -hz), (L, hy, -hz), (L, hy, hz), (L, -hy, hz)
  static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float h[3] = {hx, hy, hz};
  box(m, cx, cy, cz, h, 0, corners, layers, alpha, red, green, blue);
}

void qx_fog_displayboxy(qx_tmatrix* m, float cx, float cy, float cz, float hx, float hy, float hz, int32_t layers,
                        int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  // (-hx, L, -hz), (hx, L, -hz), (hx, L, hz), (-hx, L, hz)
  static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float h[3] = {hx, hy, hz};
  box(m, cx, cy, cz, h, 1, corners, layers, alpha, red, green, blue);
}

void qx_fog_displayboxz(qx_tmatrix* m, float cx, float cy, float cz, float hx, float hy, float hz, int32_t layers,
                        int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  // (-hx, -hy, L), (-hx, hy, L), (hx, hy, L), (hx, -hy, L)
  static constexpr float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  const float h[3] = {hx, hy, hz};
  box(m, cx, cy, cz, h, 2, corners, layers, alpha, red, green, blue);
}

void qx_fog_displaysphere(qx_tmatrix* m, float cx, float cy, float cz, float radius, int32_t shells, int32_t alpha,
                          int32_t bands, int32_t red, int32_t green, int32_t blue) {
  if (!m || shells <= 0 || alpha <= 0 || bands <= 0) return;
  const float b = static_cast<float>(bands);
  float r = radius;
  auto put = [&](int32_t i, int32_t j) {
    const int32_t lat = qx_ftoi(static_cast<float>(i) / b * 4096.0f) & 0x1FFF;
    const int32_t lon = qx_ftoi(static_cast<float>(j) / b * 8192.0f) & 0x1FFF;
    const float sl = qx_eng3d_getfsin(lat);
    stage(r * (qx_eng3d_getfcos(lon) * sl), r * qx_eng3d_getfcos(lat), r * (qx_eng3d_getfsin(lon) * sl));
  };
  for (int32_t shell = 0; shell < shells && r > 1.0f; ++shell) {
    for (int32_t i = 1; i < bands; ++i) {
      for (int32_t j = 0; j < bands; ++j) {
        if (!qx_eng3d_canrenderface(4)) return;
        qx_eng3d_resetrenderface();
        put(i, j), put(i, j - 1), put(i - 1, j - 1);
        if (i > 1) put(i - 1, j);
        layer3d(m, cx, cy, cz, alpha, red, green, blue);
      }
    }
    for (int32_t j = 0; j < bands; ++j) {
      if (!qx_eng3d_canrenderface(3)) return;
      qx_eng3d_resetrenderface();
      put(bands - 1, j), put(bands - 1, j + 1), put(bands, j + 1);
      layer3d(m, cx, cy, cz, alpha, red, green, blue);
    }
    r -= radius / static_cast<float>(shells);
  }
}

int32_t qx_fog_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_FOG_GFUNCS);
  return 0;
}
