// qx_eng3d: 3 x 3 and 4 x 4 matrices, the three angle orders, products,
// inversion, projections and the camera helpers.
#include <cstring>
#include <utility>

#include "qx_eng3d.h"
#include "qx_liveset.h"
#include "qx_mem.h"

namespace {

constexpr char ksource[] = "sources/qx_eng3d";

struct trig {
  float c, s;
};
// Angles are whole units, 8192 to the turn, and the mask wraps them: 2048 is a quarter turn and -1
// reads entry 8191.
trig angle(int32_t a) { return {qx_eng3d_costable[a & 0x1FFF], qx_eng3d_sintable[a & 0x1FFF]}; }

// The elementary rotations, row-major.
void rx(float* r, int32_t t) {
  trig a = angle(t);
  const float m[9] = {1, 0, 0, 0, a.c, a.s, 0, -a.s, a.c};
  std::memcpy(r, m, sizeof m);
}
void ry(float* r, int32_t t) {
  trig a = angle(t);
  const float m[9] = {a.c, 0, -a.s, 0, 1, 0, a.s, 0, a.c};
  std::memcpy(r, m, sizeof m);
}
void rz(float* r, int32_t t) {
  trig a = angle(t);
  const float m[9] = {a.c, a.s, 0, -a.s, a.c, 0, 0, 0, 1};
  std::memcpy(r, m, sizeof m);
}

using qx_eng3dinline::product3;
using qx_eng3dinline::product4;

// The three angle orders into a 3 x 3 block whose rows are `pitch` apart.
void xzy(float* m, int pitch, int32_t ax, int32_t ay, int32_t az) {
  trig x = angle(ax), y = angle(ay), z = angle(az);
  float* r0 = m;
  float* r1 = m + pitch;
  float* r2 = m + 2 * pitch;
  // This is rx x rz x ry with 4096 - ay as the y angle, multiplied out, so three zero angles give
  // the diagonal -1, 1, -1 and not the identity. anglesxzy counts on these signs.
  r0[0] = -y.c * z.c;
  r0[1] = z.s;
  r0[2] = -y.s * z.c;
  r1[0] = x.c * y.c * z.s + x.s * y.s;
  r1[1] = x.c * z.c;
  r1[2] = x.c * y.s * z.s - x.s * y.c;
  r2[0] = x.c * y.s - x.s * y.c * z.s;
  r2[1] = -x.s * z.c;
  r2[2] = -x.c * y.c - x.s * y.s * z.s;
}
void yzx(float* m, int pitch, int32_t ax, int32_t ay, int32_t az) {
  trig x = angle(ax), y = angle(ay), z = angle(az);
  float* r0 = m;
  float* r1 = m + pitch;
  float* r2 = m + 2 * pitch;
  // Multiplied out from ry x rz x rx: a point is turned about x first, then z, then y. Three zero
  // angles give the identity.
  r0[0] = y.c * z.c;
  r0[1] = x.s * y.s + x.c * y.c * z.s;
  r0[2] = x.s * y.c * z.s - x.c * y.s;
  r1[0] = -z.s;
  r1[1] = x.c * z.c;
  r1[2] = x.s * z.c;
  r2[0] = y.s * z.c;
  r2[1] = x.c * y.s * z.s - x.s * y.c;
  r2[2] = x.c * y.c + x.s * y.s * z.s;
}
void zxy(float* m, int pitch, int32_t ax, int32_t ay, int32_t az) {
  trig x = angle(ax), y = angle(ay), z = angle(az);
  float* r0 = m;
  float* r1 = m + pitch;
  float* r2 = m + 2 * pitch;
  // Multiplied out from ry x rx x rz, so z turns the point first and y last.
  r0[0] = y.c * z.c - x.s * y.s * z.s;
  r0[1] = y.c * z.s + x.s * y.s * z.c;
  r0[2] = -x.c * y.s;
  r1[0] = -x.c * z.s;
  r1[1] = x.c * z.c;
  r1[2] = x.s;
  r2[0] = y.s * z.c + x.s * y.c * z.s;
  r2[1] = y.s * z.s - x.s * y.c * z.c;
  r2[2] = x.c * y.c;
}

// The nine cells of a 3 x 3 block whose rows are `pitch` apart.
struct block {
  float m0, m1, m2, m3, m4, m5, m6, m7, m8;
};
block read(const float* m, int pitch) {
  return {m[0], m[1], m[2], m[pitch], m[pitch + 1], m[pitch + 2], m[2 * pitch], m[2 * pitch + 1], m[2 * pitch + 2]};
}

void anglesxzy(const block& m, int32_t* ax, int32_t* ay, int32_t* az) {
  // Cell m1 is the sine of z alone, so z comes first; the other two angles come from ratios in
  // which the cosine of z cancels.
  int32_t z = qx_eng3d_fastarcsin(m.m1), x, y;
  // The arc-sine ends at 2048, a quarter turn. There the cosine of z is zero, the usual ratios
  // would be 0 / 0, and x and y turn about the same axis: only x - y can be recovered, and x takes
  // all of it.
  if (z > 2047) {
    x = -qx_eng3d_getarctan(-m.m6 / m.m8);
    y = 0;
  } else if (z < -2047) {
    // At the other end the matrix holds only x + y: x = 100 and y = 50 come back as about x = 150
    // and y = 0.
    x = qx_eng3d_getarctan(-m.m6 / m.m8);
    y = 0;
  } else {
    x = -qx_eng3d_getarctan(m.m7 / m.m4);
    y = qx_eng3d_getarctan(m.m2 / m.m0);
  }
  *ax = x, *ay = y, *az = z;
}
void anglesyzx(const block& m, int32_t* ax, int32_t* ay, int32_t* az) {
  int32_t z = -qx_eng3d_fastarcsin(m.m3), x, y;
  if (z > 2047) {
    x = -qx_eng3d_getarctan(m.m7 / m.m8);
    y = 0;
  } else if (z < -2047) {
    // At this end the sum x + y goes to y, unlike the branch above, which gives x - y to x.
    x = 0;
    y = -qx_eng3d_getarctan(m.m7 / m.m8);
  } else {
    x = -qx_eng3d_getarctan(-m.m5 / m.m4);
    y = -qx_eng3d_getarctan(-m.m6 / m.m0);
  }
  *ax = x, *ay = y, *az = z;
}
void angleszxy(const block& m, int32_t* ax, int32_t* ay, int32_t* az) {
  int32_t x = qx_eng3d_fastarcsin(m.m5), y, z;
  if (x > 2047) {
    // With x at a quarter turn only y + z is left in the matrix, and y takes it; at the opposite
    // end, below, y takes y - z.
    y = -qx_eng3d_getarctan(-m.m1 / m.m0);
    z = 0;
  } else if (x < -2047) {
    y = qx_eng3d_getarctan(-m.m1 / m.m0);
    z = 0;
  } else {
    y = -qx_eng3d_getarctan(m.m2 / m.m8);
    z = -qx_eng3d_getarctan(m.m3 / m.m4);
  }
  *ax = x, *ay = y, *az = z;
}
using anglesfn = void (*)(const block&, int32_t*, int32_t*, int32_t*);
// The extraction writes to locals, so each output may be null; a null matrix gives three zero
// angles.
void toangles(const float* m, int pitch, int32_t* ax, int32_t* ay, int32_t* az, anglesfn f) {
  int32_t x = 0, y = 0, z = 0;
  if (m) f(read(m, pitch), &x, &y, &z);
  if (ax) *ax = x;
  if (ay) *ay = y;
  if (az) *az = z;
}

// Inverts the 3 x 3 block in place; false (block untouched) when singular.
bool invertblock(float* m, int pitch) {
  block a = read(m, pitch);
  const float terms[6] = {a.m0 * a.m4 * a.m8,  a.m3 * a.m7 * a.m2,  a.m6 * a.m1 * a.m5,
                          -a.m6 * a.m4 * a.m2, -a.m3 * a.m1 * a.m8, -a.m0 * a.m7 * a.m5};
  // Positive and negative terms are summed apart, so pos - neg is the sum of their sizes, against
  // which the determinant is measured.
  float pos = 0.0f, neg = 0.0f;
  for (float t : terms) (t > 0.0f ? pos : neg) += t;
  float det = pos + neg;
  // The zero test comes first: with six zero terms the quotient would be 0 / 0, a NaN, which
  // compares unequal to zero.
  if (det == 0.0f || det / (pos - neg) == 0.0f) return false;
  float* r0 = m;
  float* r1 = m + pitch;
  float* r2 = m + 2 * pitch;
  // Each cell is a cofactor, already transposed, over the determinant. For the diagonal 2, 4, 5
  // the determinant is 40 and this cell is 20 / 40 = 0.5.
  r0[0] = (a.m4 * a.m8 - a.m5 * a.m7) / det;
  r0[1] = (a.m2 * a.m7 - a.m1 * a.m8) / det;
  r0[2] = (a.m1 * a.m5 - a.m2 * a.m4) / det;
  r1[0] = (a.m5 * a.m6 - a.m3 * a.m8) / det;
  r1[1] = (a.m0 * a.m8 - a.m2 * a.m6) / det;
  r1[2] = (a.m2 * a.m3 - a.m0 * a.m5) / det;
  r2[0] = (a.m3 * a.m7 - a.m4 * a.m6) / det;
  r2[1] = (a.m1 * a.m6 - a.m0 * a.m7) / det;
  r2[2] = (a.m0 * a.m4 - a.m1 * a.m3) / det;
  return true;
}

void setblockidentity(float* m, int pitch) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r * pitch + c] = r == c ? 1.0f : 0.0f;
}

// A 4 x 4 matrix with a 3 x 3 block and no position: 0 0 0 1 around it.
void frame4(float* m) {
  m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
  m[15] = 1.0f;
}

// out = m x E4, E4 the elementary rotation in the upper-left block.
void rotate4(qx_tmatrix4* m, qx_tmatrix4* out, void (*elementary)(float*, int32_t), int32_t t) {
  if (!m || !out) return;
  float r[9], e[16] = {};
  elementary(r, t);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) e[row * 4 + col] = r[row * 3 + col];
  e[15] = 1.0f;
  // The rotation goes in as the first factor and m as the second. The bottom row of m passes
  // through the product too, so the position turns as well: (1, 0, 0) with rz at 2048 becomes
  // about (0, 1, 0). out may be m, since product4 works aside.
  product4(e, m->m, out->m);
}

void rotate3(qx_tmatrix* m, qx_tmatrix* out, void (*elementary)(float*, int32_t), int32_t t) {
  if (!m || !out) return;
  float r[9];
  elementary(r, t);
  product3(r, m->m, out->m);
}

// Transform and perspective divide: w = max(z, 1) x factor.
void divide(float tx, float ty, float tz, float* sx, float* sy, float* sz, float* w) {
  // A depth below 1 counts as 1, which keeps zero and negative depths out of the divisor; sz still
  // gets the true depth. With a factor of 1 / 240, x = 100 at depth 200 gives d = 0.833 and sx =
  // 120.
  float d = (tz < 1.0f ? 1.0f : tz) * qx_eng3d_state.factor;
  if (sx) *sx = tx / d;
  if (sy) *sy = ty / d;
  if (sz) *sz = tz;
  if (w) *w = d;
}

// The matrices made and not yet freed, of each size: the records a script
// may free.
QX_LIVESET(livematrices, "qx_eng3d")
QX_LIVESET(livematrices4, "qx_eng3d")

}  // namespace

// ---- 3 x 3 ----

qx_tmatrix* qx_eng3d_newmatrix() {
  auto* m = static_cast<qx_tmatrix*>(qx_mem_clearalloc(sizeof(qx_tmatrix), ksource, __LINE__));
  // A matrix that cannot be listed is given back at once, since the live set would not know it.
  if (m && !livematrices().add(m)) {
    qx_mem_dealloc(m, ksource, __LINE__);
    return nullptr;
  }
  return m;
}
void qx_eng3d_freematrix(qx_tmatrix* m) {
  if (!m) return;
  // Off the list before the memory goes, so the set does not hold an address that has been
  // released.
  livematrices().remove(m);
  qx_mem_dealloc(m, ksource, __LINE__);
}
bool qx_eng3d_ismatrix(const void* address) {
  // Two kinds of address pass: a matrix made by newmatrix and still live, or a script memory block
  // checked against the matrix size.
  return livematrices().has(address) || qx_mem_isscriptblock(address, sizeof(qx_tmatrix));
}
void qx_eng3d_scriptfreematrix(void* m) { qx_eng3d_freematrix(static_cast<qx_tmatrix*>(m)); }
void qx_eng3d_matrixsetidentity(qx_tmatrix* m) {
  if (m) setblockidentity(m->m, 3);
}
float qx_eng3d_matrixgetcell(qx_tmatrix* m, int32_t index) {
  return m && index >= 0 && index <= 8 ? m->m[index] : 0.0f;
}
void qx_eng3d_matrixsetcell(qx_tmatrix* m, int32_t index, float value) {
  if (m && index >= 0 && index <= 8) m->m[index] = value;
}
void qx_eng3d_matrixcopy(qx_tmatrix* source, qx_tmatrix* destination) {
  if (source && destination) std::memmove(destination, source, sizeof(qx_tmatrix));
}
void qx_eng3d_rotatexmatrix(qx_tmatrix* m, qx_tmatrix* out, int32_t t) { rotate3(m, out, rx, t); }
void qx_eng3d_rotateymatrix(qx_tmatrix* m, qx_tmatrix* out, int32_t t) { rotate3(m, out, ry, t); }
void qx_eng3d_rotatezmatrix(qx_tmatrix* m, qx_tmatrix* out, int32_t t) { rotate3(m, out, rz, t); }

void qx_eng3d_angletomatrixxzy(qx_tmatrix* m, int32_t ax, int32_t ay, int32_t az) {
  if (m) xzy(m->m, 3, ax, ay, az);
}
void qx_eng3d_angletomatrixyzx(qx_tmatrix* m, int32_t ax, int32_t ay, int32_t az) {
  if (m) yzx(m->m, 3, ax, ay, az);
}
void qx_eng3d_angletomatrixzxy(qx_tmatrix* m, int32_t ax, int32_t ay, int32_t az) {
  if (m) zxy(m->m, 3, ax, ay, az);
}
void qx_eng3d_matrixtoanglexzy(qx_tmatrix* m, int32_t* ax, int32_t* ay, int32_t* az) {
  toangles(m ? m->m : nullptr, 3, ax, ay, az, anglesxzy);
}
void qx_eng3d_matrixtoangleyzx(qx_tmatrix* m, int32_t* ax, int32_t* ay, int32_t* az) {
  toangles(m ? m->m : nullptr, 3, ax, ay, az, anglesyzx);
}
void qx_eng3d_matrixtoanglezxy(qx_tmatrix* m, int32_t* ax, int32_t* ay, int32_t* az) {
  toangles(m ? m->m : nullptr, 3, ax, ay, az, angleszxy);
}

void qx_eng3d_setmatrixscale(qx_tmatrix* m, float sx, float sy, float sz) {
  if (!m) return;
  *m = qx_tmatrix{};
  m->m[0] = sx, m->m[4] = sy, m->m[8] = sz;
}
void qx_eng3d_transposmatrix(qx_tmatrix* m) {
  if (!m) return;
  std::swap(m->m[1], m->m[3]);
  std::swap(m->m[2], m->m[6]);
  std::swap(m->m[5], m->m[7]);
}
void qx_eng3d_invertmatrix(qx_tmatrix* m) {
  // A singular matrix becomes the identity, as invertblock leaves it untouched and reports false.
  if (m && !invertblock(m->m, 3)) setblockidentity(m->m, 3);
}

void qx_eng3d_transform3d(qx_tmatrix* m, float x, float y, float z, float* ox, float* oy, float* oz) {
  if (!m) return;
  const float* a = m->m;
  float tx = a[0] * x + a[1] * y + a[2] * z, ty = a[3] * x + a[4] * y + a[5] * z, tz = a[6] * x + a[7] * y + a[8] * z;
  if (ox) *ox = tx;
  if (oy) *oy = ty;
  if (oz) *oz = tz;
}
void qx_eng3d_transform2d(qx_tmatrix* m, float x, float y, float z, float* sx, float* sy, float* sz, float* w) {
  if (!m) return;
  float tx, ty, tz;
  qx_eng3d_transform3d(m, x, y, z, &tx, &ty, &tz);
  divide(tx, ty, tz, sx, sy, sz, w);
}
void qx_eng3d_convert2d(float* x, float* y, float z) {
  float d = (z < 1.0f ? 1.0f : z) * qx_eng3d_state.factor;
  if (x) *x /= d;
  if (y) *y /= d;
}
void qx_eng3d_invertconvert2d(float* x, float* y, float z) {
  // No clamp here, so this undoes convert2d only for z of 1 or more.
  float d = z * qx_eng3d_state.factor;
  if (x) *x *= d;
  if (y) *y *= d;
}
void qx_eng3d_convert3dtoscreen2d(float cx, float cy, float cz, qx_tmatrix* m, float* x, float* y, float* z) {
  if (!m || !x || !y || !z) return;
  float sx, sy, sz;
  qx_eng3d_transform2d(m, *x - cx, *y - cy, *z - cz, &sx, &sy, &sz, nullptr);
  // Only points at depth 1 or more are shifted by half the size of the clip box; for nearer ones x
  // and y stay unshifted, and the returned z tells the two apart. For clip columns 0 to 639 the
  // shift is 319.5.
  if (sz >= 1.0f) {
    sx += static_cast<float>(qx_eng3d_state.clipxmax - qx_eng3d_state.clipxmin) * 0.5f;
    sy += static_cast<float>(qx_eng3d_state.clipymax - qx_eng3d_state.clipymin) * 0.5f;
  }
  *x = sx, *y = sy, *z = sz;
}

void qx_eng3d_rotatepoint3d(float x, float y, float z, int32_t ax, int32_t ay, int32_t az, float* ox, float* oy,
                            float* oz) {
  // The point turns about x, then y, then z, which is none of the three matrix orders above, so
  // the results do not match theirs for general angles.
  trig a = angle(ax), b = angle(ay), c = angle(az);
  float y1 = a.c * y + a.s * z, z1 = -a.s * y + a.c * z;  // Rx
  float x2 = b.c * x - b.s * z1, z2 = b.s * x + b.c * z1;  // Ry
  float x3 = c.c * x2 + c.s * y1, y3 = -c.s * x2 + c.c * y1;  // Rz
  if (ox) *ox = x3;
  if (oy) *oy = y3;
  if (oz) *oz = z2;
}
void qx_eng3d_fitpos(float x, float y, float z, int32_t ax, int32_t ay, int32_t, float d, float* ox, float* oy,
                     float* oz) {
  // Steps d along the third column of the zxy matrix, the direction into which that matrix turns
  // +z. The z angle does not enter that column, so it is not used.
  trig a = angle(ax), b = angle(ay);
  if (ox) *ox = x - d * a.c * b.s;
  if (oy) *oy = y + d * a.s;
  if (oz) *oz = z + d * a.c * b.c;
}
void qx_eng3d_invertcamera2d(float cx, float cy, float cz, int32_t ax, int32_t ay, int32_t az, float* sx, float* sy,
                             float* distance) {
  if (!sx || !sy || !distance) return;
  const qx_teng3d& s = qx_eng3d_state;
  float d = *distance, f = s.factor;
  float centrex = static_cast<float>(s.clipxmin + s.clipxmax) / 2.0f;
  float centrey = static_cast<float>(s.clipymin + s.clipymax) / 2.0f;
  trig a = angle(ax), b = angle(ay);
  // The camera position moved by d against the direction that fitpos steps along: the same as
  // fitpos with -d.
  float px = cx + d * b.s * a.c, py = cy - d * a.s, pz = cz - d * b.c * a.c;
  float rx1, ry1, rz1, rx2, ry2, rz2;
  // The pixel offset from the centre times d * f undoes the perspective divide. The two screen
  // axes are turned separately and summed below, where sx, sy and distance are overwritten with
  // the resulting x, y and z.
  qx_eng3d_rotatepoint3d(-d * f * (*sx - centrex), 0.0f, 0.0f, ax, ay, az, &rx1, &ry1, &rz1);
  qx_eng3d_rotatepoint3d(0.0f, d * f * (*sy - centrey), 0.0f, ax, ay, az, &rx2, &ry2, &rz2);
  *sx = px + rx1 + rx2;
  *sy = py + ry1 + ry2;
  *distance = pz + rz1 + rz2;
}

// ---- 4 x 4 ----

qx_tmatrix4* qx_eng3d_newmatrix4() {
  auto* m = static_cast<qx_tmatrix4*>(qx_mem_clearalloc(sizeof(qx_tmatrix4), ksource, __LINE__));
  if (m && !livematrices4().add(m)) {
    qx_mem_dealloc(m, ksource, __LINE__);
    return nullptr;
  }
  return m;
}
void qx_eng3d_freematrix4(qx_tmatrix4* m) {
  if (!m) return;
  livematrices4().remove(m);
  qx_mem_dealloc(m, ksource, __LINE__);
}
bool qx_eng3d_ismatrix4(const void* address) {
  return livematrices4().has(address) || qx_mem_isscriptblock(address, sizeof(qx_tmatrix4));
}
void qx_eng3d_scriptfreematrix4(void* m) { qx_eng3d_freematrix4(static_cast<qx_tmatrix4*>(m)); }
void qx_eng3d_matrix4setidentity(qx_tmatrix4* m) {
  if (!m) return;
  *m = qx_tmatrix4{};
  m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}
float qx_eng3d_matrix4getcell(qx_tmatrix4* m, int32_t index) {
  return m && index >= 0 && index <= 15 ? m->m[index] : 0.0f;
}
void qx_eng3d_matrix4setcell(qx_tmatrix4* m, int32_t index, float value) {
  if (m && index >= 0 && index <= 15) m->m[index] = value;
}
void qx_eng3d_matrix4copy(qx_tmatrix4* source, qx_tmatrix4* destination) {
  if (source && destination) std::memmove(destination, source, sizeof(qx_tmatrix4));
}
void qx_eng3d_rotatexmatrix4(qx_tmatrix4* m, qx_tmatrix4* out, int32_t t) { rotate4(m, out, rx, t); }
void qx_eng3d_rotateymatrix4(qx_tmatrix4* m, qx_tmatrix4* out, int32_t t) { rotate4(m, out, ry, t); }
void qx_eng3d_rotatezmatrix4(qx_tmatrix4* m, qx_tmatrix4* out, int32_t t) { rotate4(m, out, rz, t); }
void qx_eng3d_translatematrix4(qx_tmatrix4* m, qx_tmatrix4* out, float x, float y, float z) {
  if (!m || !out) return;
  float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  // The product adds the offset to the bottom row of m: with m[15] = 1, position (5, 0, 0) and
  // offset (1, 2, 3) give (6, 2, 3), whatever rotation m holds.
  product4(t, m->m, out->m);
}
void qx_eng3d_setmatrix4pos(qx_tmatrix4* m, float x, float y, float z) {
  if (m) m->m[12] = x, m->m[13] = y, m->m[14] = z;
}
void qx_eng3d_getmatrix4pos(qx_tmatrix4* m, float* x, float* y, float* z) {
  // A null matrix reads as position zero; unlike in transform3d, the outputs are then still
  // written.
  if (x) *x = m ? m->m[12] : 0.0f;
  if (y) *y = m ? m->m[13] : 0.0f;
  if (z) *z = m ? m->m[14] : 0.0f;
}
void qx_eng3d_angletomatrix4xzy(qx_tmatrix4* m, int32_t ax, int32_t ay, int32_t az) {
  if (m) xzy(m->m, 4, ax, ay, az), frame4(m->m);
}
void qx_eng3d_angletomatrix4yzx(qx_tmatrix4* m, int32_t ax, int32_t ay, int32_t az) {
  if (m) yzx(m->m, 4, ax, ay, az), frame4(m->m);
}
void qx_eng3d_angletomatrix4zxy(qx_tmatrix4* m, int32_t ax, int32_t ay, int32_t az) {
  if (m) zxy(m->m, 4, ax, ay, az), frame4(m->m);
}
void qx_eng3d_matrix4toanglexzy(qx_tmatrix4* m, int32_t* ax, int32_t* ay, int32_t* az) {
  toangles(m ? m->m : nullptr, 4, ax, ay, az, anglesxzy);
}
void qx_eng3d_matrix4toangleyzx(qx_tmatrix4* m, int32_t* ax, int32_t* ay, int32_t* az) {
  toangles(m ? m->m : nullptr, 4, ax, ay, az, anglesyzx);
}
void qx_eng3d_matrix4toanglezxy(qx_tmatrix4* m, int32_t* ax, int32_t* ay, int32_t* az) {
  toangles(m ? m->m : nullptr, 4, ax, ay, az, angleszxy);
}
void qx_eng3d_setmatrix4scale(qx_tmatrix4* m, float sx, float sy, float sz) {
  if (!m) return;
  *m = qx_tmatrix4{};
  m->m[0] = sx, m->m[5] = sy, m->m[10] = sz, m->m[15] = 1.0f;
}
void qx_eng3d_matrix4transform3d(qx_tmatrix4* m, float x, float y, float z, float* ox, float* oy, float* oz) {
  if (!m) return;
  const float* a = m->m;
  float tx = a[0] * x + a[1] * y + a[2] * z + a[12];
  float ty = a[4] * x + a[5] * y + a[6] * z + a[13];
  float tz = a[8] * x + a[9] * y + a[10] * z + a[14];
  if (ox) *ox = tx;
  if (oy) *oy = ty;
  if (oz) *oz = tz;
}
void qx_eng3d_matrix4transform2d(qx_tmatrix4* m, float x, float y, float z, float* sx, float* sy, float* sz,
                                 float* w) {
  if (!m) return;
  float tx, ty, tz;
  qx_eng3d_matrix4transform3d(m, x, y, z, &tx, &ty, &tz);
  divide(tx, ty, tz, sx, sy, sz, w);
}
void qx_eng3d_transposmatrix4(qx_tmatrix4* m) {
  if (!m) return;
  // c starts past r so that each pair is swapped once; starting at 0 would swap everything back.
  // The position moves to cells 3, 7 and 11.
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(m->m[r * 4 + c], m->m[c * 4 + r]);
}
void qx_eng3d_invertmatrix4(qx_tmatrix4* m) {
  if (!m) return;
  float* a = m->m;
  if (!invertblock(a, 4)) {
    // The singular case resets the block and the last column, while the position cells 12 to 14
    // keep their values.
    setblockidentity(a, 4);
    a[3] = a[7] = a[11] = 0.0f;
    a[15] = 1.0f;
    return;
  }
  // The old position is saved because the loop overwrites it, and the block must already be
  // inverted: the new position is minus the old one times the inverse block. A scale of 2 with x
  // position 6 gives -(6 * 0.5) = -3.
  float p0 = a[12], p1 = a[13], p2 = a[14];
  for (int c = 0; c < 3; ++c) a[12 + c] = -(p0 * a[c] + p1 * a[4 + c] + p2 * a[8 + c]);
}
void qx_eng3d_matrix4tomatrix(qx_tmatrix4* m4, float* x, float* y, float* z, qx_tmatrix* m) {
  if (!m4 || !m) return;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m->m[r * 3 + c] = m4->m[r * 4 + c];
  if (x) *x = m4->m[12];
  if (y) *y = m4->m[13];
  if (z) *z = m4->m[14];
}
void qx_eng3d_matrixtomatrix4(float x, float y, float z, qx_tmatrix* m, qx_tmatrix4* m4) {
  if (!m || !m4) return;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m4->m[r * 4 + c] = m->m[r * 3 + c];
  m4->m[3] = m4->m[7] = m4->m[11] = 0.0f;
  m4->m[12] = x, m4->m[13] = y, m4->m[14] = z, m4->m[15] = 1.0f;
}
