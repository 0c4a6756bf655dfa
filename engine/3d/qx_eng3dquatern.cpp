// qx_eng3d: animation keys (position and rotation quaternion, or three
// angles), their product, interpolation and conversions.
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_liveset.h"
#include "qx_mem.h"

namespace {

// Converts animation keys between quaternions, matrices and angles, and blends pairs of them. The
// rotation fields of a key hold either a quaternion or three angles; the functions do not check
// which, so the caller must pick the one that fits. Keys made here stay in a live set until they
// are freed, and the address check consults that set. Both matrix readers share one routine and
// differ only in the row pitch they pass.
constexpr char ksource[] = "sources/qx_eng3d";

// The trace method, with the usual column-vector formulas.
void fromblock(const float* a, int pitch, qx_tquatern* q) {
  // The pitch is the step from one row to the next, 3 for a plain matrix and 4 for a 4x4 one, so
  // the fourth column is skipped.
  float m0 = a[0], m1 = a[1], m2 = a[2];
  float m3 = a[pitch], m4 = a[pitch + 1], m5 = a[pitch + 2];
  float m6 = a[2 * pitch], m7 = a[2 * pitch + 1], m8 = a[2 * pitch + 2];
  float tr = m0 + m4 + m8;
  float x, y, z, w;
  // Here tr + 1 equals 4w², so s is 2w. The identity gives tr = 3, s = 2, w = 1 and x = y = z = 0.
  if (tr > 0.0f) {
    float s = qx_driver_fastsqrt(tr + 1.0f);
    w = s / 2.0f;
    float k = 0.5f / s;
    x = (m7 - m5) * k, y = (m2 - m6) * k, z = (m3 - m1) * k;
  } else {
    // With no positive trace w may be near zero and cannot be a divisor, so the largest diagonal
    // element picks the component to solve first. A diagonal of -1, 1, -1 picks 4: the root of 4
    // gives s = 2 and y = 1, the rest 0.
    int largest = m0 < m4 ? (m4 < m8 ? 8 : 4) : (m0 < m8 ? 8 : 0);
    if (largest == 0) {
      float s = qx_driver_fastsqrt(m0 - (m8 + m4) + 1.0f);
      x = s / 2.0f;
      float k = 0.5f / s;
      w = (m7 - m5) * k, y = (m1 + m3) * k, z = (m2 + m6) * k;
    } else if (largest == 4) {
      float s = qx_driver_fastsqrt(m4 - (m8 + m0) + 1.0f);
      y = s / 2.0f;
      float k = 0.5f / s;
      w = (m2 - m6) * k, z = (m5 + m7) * k, x = (m3 + m1) * k;
    } else {
      float s = qx_driver_fastsqrt(m8 - (m4 + m0) + 1.0f);
      z = s / 2.0f;
      float k = 0.5f / s;
      w = (m3 - m1) * k, x = (m6 + m2) * k, y = (m7 + m5) * k;
    }
  }
  q->qx = x, q->qy = y, q->qz = z, q->qw = w;
}

// The factor is not clamped: t outside 0..1 extrapolates beyond a or b.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The quaternions made and not yet freed: the records a script may free.
QX_LIVESET(livequaterns, "qx_eng3d")

}  // namespace

qx_tquatern* qx_eng3d_quaternnew() {
  auto* q = static_cast<qx_tquatern*>(qx_mem_clearalloc(sizeof(qx_tquatern), ksource, __LINE__));
  if (q && !livequaterns().add(q)) {
    // A key that cannot be registered is released again, so the caller gets either a registered
    // key or null.
    qx_mem_dealloc(q, ksource, __LINE__);
    return nullptr;
  }
  return q;
}
void qx_eng3d_quaternfree(qx_tquatern* key) {
  if (!key) return;
  // The address leaves the live set before its memory is released, so the set never names a freed
  // block.
  livequaterns().remove(key);
  qx_mem_dealloc(key, ksource, __LINE__);
}
bool qx_eng3d_isquatern(const void* address) {
  return livequaterns().has(address) || qx_mem_isscriptblock(address, sizeof(qx_tquatern));
}
void qx_eng3d_scriptquaternfree(void* key) { qx_eng3d_quaternfree(static_cast<qx_tquatern*>(key)); }
void qx_eng3d_quaterngetpos(qx_tquatern* key, float* x, float* y, float* z) {
  if (!key) return;
  if (x) *x = key->px;
  if (y) *y = key->py;
  if (z) *z = key->pz;
}
void qx_eng3d_quaternsetpos(qx_tquatern* key, float x, float y, float z) {
  if (key) key->px = x, key->py = y, key->pz = z;
}
void qx_eng3d_quaterngetang(qx_tquatern* key, float* x, float* y, float* z, float* w) {
  if (!key) return;
  if (x) *x = key->qx;
  if (y) *y = key->qy;
  if (z) *z = key->qz;
  if (w) *w = key->qw;
}
void qx_eng3d_quaternsetang(qx_tquatern* key, float x, float y, float z, float w) {
  if (key) key->qx = x, key->qy = y, key->qz = z, key->qw = w;
}

void qx_eng3d_interpolquatern(qx_tquatern* a, qx_tquatern* b, qx_tquatern* out, float t) {
  if (!a || !b || !out) return;
  // Starting from the old output keeps any field not blended below, and writing back at the end
  // lets out be the same key as a or b.
  qx_tquatern r = *out;
  r.px = lerp(a->px, b->px, t), r.py = lerp(a->py, b->py, t), r.pz = lerp(a->pz, b->pz, t);
  r.qx = lerp(a->qx, b->qx, t), r.qy = lerp(a->qy, b->qy, t), r.qz = lerp(a->qz, b->qz, t);
  r.qw = lerp(a->qw, b->qw, t);
  *out = r;
}

void qx_eng3d_interpolquaternposang(qx_tquatern* a, qx_tquatern* b, qx_tquatern* out, float t) {
  if (!a || !b || !out) return;
  float px = lerp(a->px, b->px, t), py = lerp(a->py, b->py, t), pz = lerp(a->pz, b->pz, t);
  float* fa[3] = {&a->qx, &a->qy, &a->qz};
  float* fb[3] = {&b->qx, &b->qy, &b->qz};
  float r[3];
  for (int i = 0; i < 3; ++i) {
    int32_t va = qx_ftoi(*fa[i]), vb = qx_ftoi(*fb[i]);
    // The helper adjusts both angles as integers, and the adjusted values are written back: this
    // call changes the rotation of a and b as well as out.
    qx_eng3d_prepinterpolang(&va, &vb);
    *fa[i] = static_cast<float>(va);
    *fb[i] = static_cast<float>(vb);
    r[i] = lerp(*fa[i], *fb[i], t);
  }
  out->px = px, out->py = py, out->pz = pz;
  // The fourth rotation field of out is left alone, since angles use only three.
  out->qx = r[0], out->qy = r[1], out->qz = r[2];
}

void qx_eng3d_matrixtoquatern(qx_tmatrix* m, qx_tquatern* key) {
  // Only the rotation is written; the key keeps its position.
  if (m && key) fromblock(m->m, 3, key);
}
void qx_eng3d_quaterntomatrix4(qx_tquatern* key, qx_tmatrix4* m) {
  if (!key || !m) return;
  qx_eng3dinline::quaternrows(*key, m->m, 4);
  // The position goes in elements 12 to 14, where qx_eng3d_matrix4toquatern reads it back.
  m->m[12] = key->px, m->m[13] = key->py, m->m[14] = key->pz, m->m[15] = 1.0f;
}
void qx_eng3d_matrix4toquatern(qx_tmatrix4* m, qx_tquatern* key) {
  if (!m || !key) return;
  fromblock(m->m, 4, key);
  key->px = m->m[12], key->py = m->m[13], key->pz = m->m[14];
}

void qx_eng3d_angletoquatern(qx_tquatern* key, int32_t ax, int32_t ay, int32_t az) {
  if (!key) return;
  // Quaternions are built from half angles. A half turn about x, 4096, is looked up at 2048,
  // giving qx = 1 and qw = 0 when the other angles are 0. The shift drops the lowest bit, so 4097
  // gives the same result.
  float cx = qx_eng3d_getfcos(ax >> 1), sx = qx_eng3d_getfsin(ax >> 1);
  float cy = qx_eng3d_getfcos(ay >> 1), sy = qx_eng3d_getfsin(ay >> 1);
  float cz = qx_eng3d_getfcos(az >> 1), sz = qx_eng3d_getfsin(az >> 1);
  key->qx = sx * cy * cz + cx * sy * sz;
  key->qy = cx * sy * cz - sx * cy * sz;
  key->qz = cx * cy * sz + sx * sy * cz;
  key->qw = cx * cy * cz - sx * sy * sz;
}
