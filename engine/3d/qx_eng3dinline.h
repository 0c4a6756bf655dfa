// qx_eng3d: the small hot operations, defined here so that callers inline
// them; the script bindings take their addresses like any other function.
// Every includer builds without multiply-add contraction (the folder, its
// tests and its bench do): results are specified to the bit.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <utility>

namespace qx_eng3dinline {

// out = second x first (3 x 3), computed aside so out may alias an input.
inline void product3(const float* f, const float* s, float* out) {
  const float r[9] = {s[0] * f[0] + s[1] * f[3] + s[2] * f[6], s[0] * f[1] + s[1] * f[4] + s[2] * f[7],
                      s[0] * f[2] + s[1] * f[5] + s[2] * f[8], s[3] * f[0] + s[4] * f[3] + s[5] * f[6],
                      s[3] * f[1] + s[4] * f[4] + s[5] * f[7], s[3] * f[2] + s[4] * f[5] + s[5] * f[8],
                      s[6] * f[0] + s[7] * f[3] + s[8] * f[6], s[6] * f[1] + s[7] * f[4] + s[8] * f[7],
                      s[6] * f[2] + s[7] * f[5] + s[8] * f[8]};
  std::memcpy(out, r, sizeof r);
}

// out = second x first (4 x 4), computed aside likewise.
inline void product4(const float* f, const float* s, float* out) {
  float r[16];
  for (int row = 0; row < 4; ++row) {
    const float* a = s + 4 * row;
    for (int col = 0; col < 4; ++col)
      r[4 * row + col] = a[0] * f[col] + a[1] * f[4 + col] + a[2] * f[8 + col] + a[3] * f[12 + col];
  }
  std::memcpy(out, r, sizeof r);
}

// The rotation's nine cells into a block whose rows are `pitch` apart: the
// transpose of the usual column-vector matrix, as the engine's rotations.
inline void quaternrows(const qx_tquatern& q, float* m, int pitch) {
  float x = q.qx, y = q.qy, z = q.qz, w = q.qw;
  float* r0 = m;
  float* r1 = m + pitch;
  float* r2 = m + 2 * pitch;
  r0[0] = 1.0f - 2.0f * (y * y + z * z);
  r0[1] = 2.0f * (x * y + w * z);
  r0[2] = 2.0f * (x * z - w * y);
  r1[0] = 2.0f * (x * y - w * z);
  r1[1] = 1.0f - 2.0f * (x * x + z * z);
  r1[2] = 2.0f * (y * z + w * x);
  r2[0] = 2.0f * (x * z + w * y);
  r2[1] = 2.0f * (y * z - w * x);
  r2[2] = 1.0f - 2.0f * (x * x + y * y);
}

}  // namespace qx_eng3dinline

inline void qx_eng3d_mulmatrix(qx_tmatrix* first, qx_tmatrix* second, qx_tmatrix* out) {
  if (first && second && out) qx_eng3dinline::product3(first->m, second->m, out->m);
}
inline void qx_eng3d_mulmatrix4(qx_tmatrix4* first, qx_tmatrix4* second, qx_tmatrix4* out) {
  if (first && second && out) qx_eng3dinline::product4(first->m, second->m, out->m);
}

inline void qx_eng3d_mulquatern(qx_tquatern* a, qx_tquatern* b, qx_tquatern* out) {
  if (!a || !b || !out) return;
  float x = a->qw * b->qx + a->qx * b->qw + a->qy * b->qz - a->qz * b->qy;
  float y = a->qw * b->qy - a->qx * b->qz + a->qy * b->qw + a->qz * b->qx;
  float z = a->qw * b->qz + a->qx * b->qy - a->qy * b->qx + a->qz * b->qw;
  float w = a->qw * b->qw - a->qx * b->qx - a->qy * b->qy - a->qz * b->qz;
  out->qx = x, out->qy = y, out->qz = z, out->qw = w;
}
inline void qx_eng3d_quaterntomatrix(qx_tquatern* key, qx_tmatrix* m) {
  if (key && m) qx_eng3dinline::quaternrows(*key, m->m, 3);
}

inline int32_t qx_eng3d_walkedge(float va, int32_t ya, float vz, int32_t yz, int32_t stride, float* table) {
  if (yz < ya) std::swap(va, vz), std::swap(ya, yz);
  const int32_t n = yz - ya;
  if (n == 0 || !table) return 0;
  const float step = (vz - va) / static_cast<float>(n + 1);
  float v = va;
  float* at = table + static_cast<std::ptrdiff_t>(ya) * stride;
  for (int32_t k = 0; k < n; ++k, at += stride) {
    *at = v;
    v += step;
  }
  return n;
}
