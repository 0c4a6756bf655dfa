// qx_eng3d: vector geometry: directions and angles, normalisation, the
// spline, gravity and rebound, distances, projections, products and the
// reflection-map coordinates of a face.
#include <algorithm>
#include <cstdint>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_mem.h"

namespace {

// Does small geometric calculations on loose floats, packed into a local vector type and written
// back through pointers. The line and segment functions share one solver for the closest points,
// and segments then pass through a step that picks ends or inner points. Several functions use
// pointers both as input and output: they load the values first and store last, so a point is
// replaced by its result. Lengths rely on the driver's fast root, which need not give 0 for 0, and
// angles count 8192 units to a full turn.
constexpr char ksource[] = "sources/qx_eng3d";

struct vec {
  float x, y, z;
};
vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec operator*(vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(vec a) { return qx_driver_fastsqrt(dot(a, a)); }
bool zero(vec a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
vec normalised(vec a) {
  float len = length(a);
  // A zero vector comes back as zero on either branch, even if the fast root gives a small
  // non-zero length for it.
  return len != 0.0f ? a * (1.0f / len) : a;
}
vec midpoint(vec a, vec b) { return (a + b) * 0.5f; }

void store(vec v, float* x, float* y, float* z) {
  // Each output may be null and is then skipped, so callers can ask for single components.
  if (x) *x = v.x;
  if (y) *y = v.y;
  if (z) *z = v.z;
}
// Reads all three pointers unchecked; the callers test them for null first.
vec load(const float* x, const float* y, const float* z) { return {*x, *y, *z}; }

// The parameters of the closest points of two lines a1 + t1 u and a2 + t2 v;
// false for parallel lines.
bool closest(vec a1, vec u, vec a2, vec v, float* t1, float* t2) {
  // The cross product is perpendicular to both lines and is zero when they are parallel or when
  // either has no length. For the x axis and a line through (2, 0, 5) along y, n is (0, 0, 1), t1
  // = 2 and t2 = 0.
  vec n = cross(u, v);
  if (zero(n)) return false;
  float nn = dot(n, n);
  *t1 = dot(cross(a2 - a1, v), n) / nn;
  *t2 = dot(cross(a2 - a1, u), n) / nn;
  return true;
}

// Which points two segments' closest pair uses: 0 the start, 1 the end,
// 2 the inner point at the parameter.
struct pick {
  int first, second;
};
// The parameters run from 0 at a start to 1 at an end, and exactly 0 or 1 counts as outside. As
// soon as one parameter is outside, both picks are end points and an inner one goes to its nearer
// end: t1 = 1.4 with t2 = 0.3 gives {1, 0}. The later tests rely on the earlier ones having
// returned.
pick segmentpair(float t1, float t2) {
  bool in1 = t1 > 0.0f && t1 < 1.0f, in2 = t2 > 0.0f && t2 < 1.0f;
  if (in1 && in2) return {2, 2};
  if (t1 >= 1.0f) return {1, t2 >= 0.5f ? 1 : 0};
  if (in1 && t2 >= 1.0f) return t1 >= 0.5f ? pick{1, 1} : pick{0, 1};
  if (in1 && t2 <= 0.0f) return t1 < 0.5f ? pick{0, 0} : pick{1, 0};
  if (t1 <= 0.0f) return {0, t2 < 0.5f ? 0 : 1};
  return {0, 0};  // parameters that are no numbers
}
vec choose(int which, vec a, vec b, vec u, float t) { return which == 0 ? a : which == 1 ? b : a + u * t; }

// Replaces a zero divisor by a tiny one so that the spline's divisions never divide by zero.
float nonzero(float p) { return p == 0.0f ? 1e-9f : p; }

}  // namespace

void qx_eng3d_getangdelta(float x1, float y1, float z1, float x2, float y2, float z2, int32_t* pitch,
                          int32_t* heading) {
  float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  float h = qx_driver_fastsqrt(dx * dx + dz * dz);
  if (pitch) *pitch = -qx_eng3d_getargument(h, dy);
  // The 2048 is a quarter turn. The sum is not brought back into 0..8191 here.
  if (heading) *heading = qx_eng3d_getargument(dx, dz) + 2048;
}

void qx_eng3d_vectortoangle(float x1, float y1, float z1, float x2, float y2, float z2, int32_t* pitch,
                            int32_t* heading) {
  float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  // The fast root of 0 is not 0: a vertical vector is told by its squares.
  float hh = dx * dx + dz * dz;
  float h = qx_driver_fastsqrt(hh);
  if (heading) *heading = qx_eng3d_getargument(dx, dz) + 2048;
  // With no horizontal part the pitch is a quarter turn chosen by the sign of dy: 2048 for a
  // positive dy, otherwise -2048. Two equal points also give -2048.
  if (pitch) *pitch = hh > 0.0f ? qx_eng3d_getargument(dy, h) - 2048 : dy > 0.0f ? 2048 : -2048;
}

void qx_eng3d_normaltoangle(float nx, float ny, float nz, int32_t* first, int32_t angle, int32_t* second) {
  float c = qx_eng3d_getfcos(angle), s = qx_eng3d_getfsin(angle);
  // Turns the normal about the y axis by the given angle, leaving ny as it is; both results are
  // then measured on the turned normal.
  float x = -(nx * c + nz * s), z = nx * s - nz * c;
  if (first) *first = qx_eng3d_getargument(ny, z) + 4096;
  if (second) *second = qx_eng3d_getargument(x, ny) + 2048;
}

void qx_eng3d_getangletovector(int32_t pitch, int32_t heading, float* x, float* y, float* z) {
  float ca = qx_eng3d_getfcos(pitch), sa = qx_eng3d_getfsin(pitch);
  float cb = qx_eng3d_getfcos(heading), sb = qx_eng3d_getfsin(heading);
  // The direction has unit length: pitch 0 and heading 0 give (0, 0, -1), and pitch 2048 gives (0,
  // -1, 0).
  store({ca * sb, -sa, -cb * ca}, x, y, z);
}

void qx_eng3d_normalizevector(float* x, float* y, float* z) {
  if (x && y && z) store(normalised(load(x, y, z)), x, y, z);
}

void qx_eng3d_getspline(int32_t count, const int32_t* keys, const float* values, int32_t length, float* out) {
  // The keys are sample positions in out and should ascend: a span that is empty or runs backwards
  // writes nothing. Unusable arguments leave out untouched.
  if (count < 1 || length < 1 || !keys || !values || !out) return;
  if (count == 1) {
    std::fill(out, out + length, values[0]);
    return;
  }
  // Three work arrays of count floats share one block. The size is computed in 64 bits because the
  // allocator takes 32, and a larger request is refused instead of wrapping.
  const uint64_t bytes = 3ull * static_cast<uint64_t>(count) * sizeof(float);
  if (bytes > 0xFFFFFFFFull) return;
  auto* work = static_cast<float*>(qx_mem_tryalloc(static_cast<uint32_t>(bytes), ksource, __LINE__));
  if (!work) return;
  float* P = work;
  float* Q = work + count;
  float* R = work + 2 * count;
  const float* v = values;
  const int32_t last = count - 1;
  // Second derivatives with unit spacing and zero end slopes.
  P[0] = 6.0f * (v[1] - v[0]);
  // Row i of the system reads 0.5 Q[i-1] + 2 Q[i] + 0.5 Q[i+1] = P[i], with Q the second
  // derivative at key i. The two end rows come from the zero slopes.
  for (int32_t i = 1; i < last; ++i) P[i] = 3.0f * (v[i + 1] - 2.0f * v[i] + v[i - 1]);
  P[last] = 6.0f * (v[count - 2] - v[last]);
  Q[0] = P[0] / 2.0f;
  P[1] = P[1] - P[0] / 4.0f;
  // The inverse of the second pivot after eliminating row 0: 1 / (2 - 0.25) = 0.5714286. The loop
  // carries c on as the inverse pivot of each following row.
  float c = 0.5714286f;
  Q[1] = P[1] * c;
  for (int32_t i = 2; i <= count - 2; ++i) {
    P[i] = P[i] - (c / 2.0f) * P[i - 1];
    c = 1.0f / (2.0f - c / 4.0f);
    Q[i] = P[i] * c;
  }
  P[last] = P[last] - c * P[count - 2];
  Q[last] = P[last] / (2.0f - c / 2.0f);
  // Back substitution from the last key to the first, so Q[i + 1] must already be final. Q[i]
  // holds P[i] * c, which is why the correction divides by P[i].
  for (int32_t i = count - 2; i >= 1; --i) Q[i] = Q[i] * (1.0f - 0.5f * Q[i + 1] / nonzero(P[i]));
  Q[0] = Q[0] * (1.0f - Q[1] / nonzero(P[0]));
  for (int32_t i = 1; i <= last; ++i) {
    P[i] = v[i] - v[i - 1] + (2.0f * Q[i] + Q[i - 1]) / 6.0f;
    R[i] = (Q[i] - Q[i - 1]) / 6.0f;
    Q[i] = Q[i] / 2.0f;
  }
  // Sampling; positions outside the output are skipped.
  const int64_t n = length;
  // Holds the last sample computed, which fills the output from the last key onwards. It starts as
  // the first value in case no span yields a sample.
  float previous = v[0];
  for (int64_t k = 0; k < std::min<int64_t>(keys[0], n); ++k) out[k] = v[0];
  for (int32_t i = 1; i <= last; ++i) {
    const int64_t start = keys[i - 1], span = static_cast<int64_t>(keys[i]) - start;
    // For a span that starts before the output, k begins at -start: a key at -3 begins with k = 3,
    // which writes out[0]. The 64-bit arithmetic keeps extreme key positions from overflowing.
    for (int64_t k = std::max<int64_t>(0, -start); k < span && start + k < n; ++k) {
      // g runs from -1 at the left key towards 0 at the right one, so the cubic is centred on
      // v[i]. Sample 5 of a span of 10 has g = -0.5.
      float g = -1.0f + static_cast<float>(k) / static_cast<float>(span);
      previous = ((R[i] * g + Q[i]) * g + P[i]) * g + v[i];
      out[start + k] = previous;
    }
  }
  for (int64_t k = std::max<int64_t>(keys[last], 0); k < n; ++k) out[k] = previous;
  qx_mem_dealloc(work, ksource, __LINE__);
}

float qx_eng3d_getgravity(float a, float b, int32_t* time, float c, int32_t step) {
  // The value is taken at the time before the step is added; without a time pointer t is 0 and the
  // result is a. With a = 10, b = 2, c = 1 and time 3 it is (3 - 2) * 3 + 10 = 13.
  float t = time ? static_cast<float>(*time) : 0.0f;
  // The unsigned addition makes the counter wrap at its limit, where a signed one would be
  // undefined.
  if (time) *time = static_cast<int32_t>(static_cast<uint32_t>(*time) + static_cast<uint32_t>(step));
  return (c * t - b) * t + a;
}

void qx_eng3d_getrebound(float* vx, float* vy, float* vz, float nx, float ny, float nz) {
  if (!vx || !vy || !vz) return;
  vec v = load(vx, vy, vz), n = {nx, ny, nz};
  // The formula mirrors v only if n has unit length, and n is not normalised here. v = (1, -1, 0)
  // with n = (0, 1, 0) gives k = -2 and the result (1, 1, 0).
  float k = 2.0f * dot(v, n);
  store(v - n * k, vx, vy, vz);
}

void qx_eng3d_facerefmap(float ex, float ey, float ez, float x1, float y1, float z1, float x2, float y2, float z2,
                         float x3, float y3, float z3, float* u1, float* v1, float* u2, float* v2, float* u3,
                         float* v3) {
  vec eye = {ex, ey, ez};
  const vec p[3] = {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
  vec n = cross(p[1] - p[0], p[2] - p[1]);
  float len = length(n);
  // For a triangle without area n stays zero, and the reflection below is simply the direction to
  // the eye.
  n = n * (1.0f / (len != 0.0f ? len : 1.0f));
  float ax = n.x < 0 ? -n.x : n.x, ay = n.y < 0 ? -n.y : n.y, az = n.z < 0 ? -n.z : n.z;
  // The axis along which the normal is largest is left out and the other two become the map axes.
  // A normal of (0, 1, 0) selects x and z.
  int axes = ay > ax && az < ay ? 0 : az < ax ? 1 : 2;  // (x, z), (z, y) or (x, y)
  float* u[3] = {u1, u2, u3};
  float* w[3] = {v1, v2, v3};
  for (int i = 0; i < 3; ++i) {
    vec d = normalised(eye - p[i]);
    vec r = d - n * (2.0f * dot(d, n));
    float a = axes == 1 ? r.z : r.x, b = axes == 0 ? r.z : r.y;
    // Components of about -1 to 1 become map coordinates of about 0 to 254, with 127 in the
    // middle.
    if (u[i]) *u[i] = a * 127.0f + 127.0f;
    if (w[i]) *w[i] = b * 127.0f + 127.0f;
  }
}

float qx_eng3d_getdistpoint(float x1, float y1, float z1, float x2, float y2, float z2) {
  return length(vec{x2, y2, z2} - vec{x1, y1, z1});
}

float qx_eng3d_getdistpointline(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                float bz) {
  vec p = {px, py, pz}, a = {ax, ay, az}, d = vec{bx, by, bz} - a;
  float dd = dot(d, d);
  if (dd == 0.0f) return length(p - a);
  // t is not clamped, so the nearest point may lie beyond a or b; the segment version below limits
  // it.
  float t = dot(p - a, d) / dd;
  return length(p - (a + d * t));
}

float qx_eng3d_getdistpointsegment(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                   float bz) {
  vec p = {px, py, pz}, a = {ax, ay, az}, b = {bx, by, bz}, d = b - a;
  float dd = dot(d, d);
  if (dd == 0.0f) return length(p - midpoint(a, b));
  float t = dot(p - a, d) / dd;
  // Beyond an end that end is the nearest point. On a segment from x = 0 to x = 10, a point at x =
  // 12 has t = 1.2 and is measured to b.
  vec q = t < 0.0f ? a : t > 1.0f ? b : a + d * t;
  return length(p - q);
}

float qx_eng3d_getdistline(float a1x, float a1y, float a1z, float b1x, float b1y, float b1z, float a2x, float a2y,
                           float a2z, float b2x, float b2y, float b2z) {
  vec a1 = {a1x, a1y, a1z}, a2 = {a2x, a2y, a2z};
  vec u = vec{b1x, b1y, b1z} - a1, v = vec{b2x, b2y, b2z} - a2;
  float t1, t2;
  if (!closest(a1, u, a2, v, &t1, &t2)) return length(a2 - a1);
  return length((a2 + v * t2) - (a1 + u * t1));
}

float qx_eng3d_getdistsegment(float a1x, float a1y, float a1z, float b1x, float b1y, float b1z, float a2x, float a2y,
                              float a2z, float b2x, float b2y, float b2z) {
  vec a1 = {a1x, a1y, a1z}, b1 = {b1x, b1y, b1z}, a2 = {a2x, a2y, a2z}, b2 = {b2x, b2y, b2z};
  vec u = b1 - a1, v = b2 - a2;
  float t1, t2;
  if (!closest(a1, u, a2, v, &t1, &t2)) return length(a2 - a1);
  pick k = segmentpair(t1, t2);
  return length(choose(k.second, a2, b2, v, t2) - choose(k.first, a1, b1, u, t1));
}

void qx_eng3d_projectpointtocamera3d(float cx, float cy, float cz, qx_tmatrix* m, float* x, float* y, float* z) {
  if (!m || !x || !y || !z) return;
  // The differences are passed by value, worked out before the call writes the results into the
  // same variables.
  qx_eng3d_transform3d(m, *x - cx, *y - cy, *z - cz, x, y, z);
}

void qx_eng3d_projectpointtocamera2d(float cx, float cy, float cz, qx_tmatrix* m, float* x, float* y, float* z) {
  if (!m || !x || !y || !z) return;
  qx_eng3d_transform3d(m, *x - cx, *y - cy, *z - cz, x, y, z);
  // The conversion needs the camera-space depth and so follows the transform. z is passed by value
  // and keeps that depth for the caller.
  qx_eng3d_convert2d(x, y, *z);
}

float qx_eng3d_projectpointtosegment(float* px, float* py, float* pz, float ax, float ay, float az, float bx,
                                     float by, float bz) {
  if (!px || !py || !pz) return 0.0f;
  vec p = load(px, py, pz), a = {ax, ay, az}, d = vec{bx, by, bz} - a;
  float dd = dot(d, d);
  float t = dd == 0.0f ? 0.5f : dot(p - a, d) / dd;
  // The returned value tells where on the segment the point landed: 0 at a, 1 at b. A segment
  // without length gives 0.5, and the point becomes a.
  t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  store(a + d * t, px, py, pz);
  return t;
}

float qx_eng3d_projectlinetoplane(float ax, float ay, float az, float* px, float* py, float* pz, float qx, float qy,
                                  float qz, float nx, float ny, float nz) {
  if (!px || !py || !pz) return 0.0f;
  vec a = {ax, ay, az}, p = load(px, py, pz), n = normalised({nx, ny, nz});
  float d = dot(p - a, n);
  // The line runs parallel to the plane, or the normal is zero: the point stays as it was and 0
  // reports that there is no hit.
  if (d == 0.0f) return 0.0f;
  // t is 0 at a and 1 at the incoming point, and is not limited to that range. With a at z = 10,
  // the point at z = 0 and the plane at z = 5, it is 0.5.
  float t = -dot(a - vec{qx, qy, qz}, n) / d;
  store(a + (p - a) * t, px, py, pz);
  // Since 0 means no hit, a hit exactly at a is reported as a tiny positive value; the stored
  // point uses the exact t.
  return t == 0.0f ? 0.00001f : t;
}

void qx_eng3d_projectpointtoplane(float* px, float* py, float* pz, float qx, float qy, float qz, float nx, float ny,
                                  float nz) {
  if (!px || !py || !pz) return;
  // Projects along the normal by running the line from one normal's length away through the point
  // itself. A zero normal leaves the point unchanged.
  qx_eng3d_projectlinetoplane(*px + nx, *py + ny, *pz + nz, px, py, pz, qx, qy, qz, nx, ny, nz);
}

void qx_eng3d_projectlinetoline(float a1x, float a1y, float a1z, float* b1x, float* b1y, float* b1z, float a2x,
                                float a2y, float a2z, float* b2x, float* b2y, float* b2z) {
  if (!b1x || !b1y || !b1z || !b2x || !b2y || !b2z) return;
  // The second point of each line comes in through the pointers and is replaced by the result on
  // that line, so all inputs are loaded before anything is stored.
  vec a1 = {a1x, a1y, a1z}, b1 = load(b1x, b1y, b1z), a2 = {a2x, a2y, a2z}, b2 = load(b2x, b2y, b2z);
  vec u = b1 - a1, v = b2 - a2;
  float t1, t2;
  if (!closest(a1, u, a2, v, &t1, &t2)) {
    store(midpoint(a1, b1), b1x, b1y, b1z);
    store(midpoint(a2, b2), b2x, b2y, b2z);
    return;
  }
  store(a1 + u * t1, b1x, b1y, b1z);
  store(a2 + v * t2, b2x, b2y, b2z);
}

void qx_eng3d_projectsegmenttosegment(float a1x, float a1y, float a1z, float* b1x, float* b1y, float* b1z,
                                      float a2x, float a2y, float a2z, float* b2x, float* b2y, float* b2z) {
  if (!b1x || !b1y || !b1z || !b2x || !b2y || !b2z) return;
  vec a1 = {a1x, a1y, a1z}, b1 = load(b1x, b1y, b1z), a2 = {a2x, a2y, a2z}, b2 = load(b2x, b2y, b2z);
  vec u = b1 - a1, v = b2 - a2;
  float t1, t2;
  if (!closest(a1, u, a2, v, &t1, &t2)) {
    store(midpoint(a1, b1), b1x, b1y, b1z);
    store(midpoint(a2, b2), b2x, b2y, b2z);
    return;
  }
  // Both picks come from a single call, since the choice on one segment depends on the parameter
  // of the other.
  pick k = segmentpair(t1, t2);
  store(choose(k.first, a1, b1, u, t1), b1x, b1y, b1z);
  store(choose(k.second, a2, b2, v, t2), b2x, b2y, b2z);
}

void qx_eng3d_getcrossproduct(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                              float z3, float* nx, float* ny, float* nz) {
  vec p1 = {x1, y1, z1}, p2 = {x2, y2, z2}, p3 = {x3, y3, z3};
  // The result is not normalised: its length is twice the area of the triangle, and reversing the
  // order of the points flips it. (0, 0, 0), (1, 0, 0), (1, 1, 0) give (0, 0, 1).
  store(cross(p2 - p1, p3 - p2), nx, ny, nz);
}

float qx_eng3d_getscalarproduct(float x1, float y1, float z1, float x2, float y2, float z2) {
  return dot({x1, y1, z1}, {x2, y2, z2});
}
