// qx_eng3d: polygon clipping against the depth planes and the clip box.
#include "qx_eng3dclip.h"

namespace {

// a + (b - a) t for every field of the point.
qx_teng3dpoint lerp(const qx_teng3dpoint& a, const qx_teng3dpoint& b, float t) {
  qx_teng3dpoint p;
  p.x = a.x + (b.x - a.x) * t;
  p.y = a.y + (b.y - a.y) * t;
  p.w = a.w + (b.w - a.w) * t;
  p.r = a.r + (b.r - a.r) * t;
  p.g = a.g + (b.g - a.g) * t;
  p.b = a.b + (b.b - a.b) * t;
  for (int32_t c = 0; c < 4; ++c) {
    p.u[c] = a.u[c] + (b.u[c] - a.u[c]) * t;
    p.v[c] = a.v[c] + (b.v[c] - a.v[c]) * t;
  }
  p.next = nullptr;
  return p;
}

float& axisof(qx_teng3dpoint& p, int32_t axis) { return axis == 0 ? p.x : p.y; }
float axisof(const qx_teng3dpoint& p, int32_t axis) { return axis == 0 ? p.x : p.y; }

}  // namespace

// Walks the closed polygon edge by edge, emitting each kept start point and then any crossing, so
// the winding order survives. The buffers in and out must differ, since in[0] is read again for
// the closing edge. Returns the new point count, 0 if nothing is kept, or -1 once out would exceed
// limit.
int32_t qx_eng3dclip_depth(const qx_teng3dpoint* in, int32_t n, qx_teng3dpoint* out, int32_t limit, float plane,
                           int32_t above) {
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    const qx_teng3dpoint& a = in[i];
    const qx_teng3dpoint& b = in[i + 1 < n ? i + 1 : 0];
    const bool ina = above ? a.w >= plane : a.w <= plane;
    const bool inb = above ? b.w >= plane : b.w <= plane;
    if (ina) {
      if (m >= limit) return -1;
      out[m++] = a;
    }
    // A point on the plane is kept as it is: no second copy of it.
    if (ina != inb && a.w != plane && b.w != plane) {
      if (m >= limit) return -1;
      // With plane 1, a.w 3 and b.w 0.5, t is -2 / -2.5 = 0.8. The ends lie strictly on opposite
      // sides, so the divisor is not zero.
      out[m] = lerp(a, b, (plane - a.w) / (b.w - a.w));
      // Overwrites the interpolated depth so that rounding cannot leave the point slightly off the
      // plane.
      out[m++].w = plane;
    }
  }
  return m;
}

// Clips to both boundaries in one pass. An edge can have both ends outside and still cross the
// slab, so it may yield two points and no kept end.
int32_t qx_eng3dclip_slab(const qx_teng3dpoint* in, int32_t n, qx_teng3dpoint* out, int32_t limit, int32_t axis,
                          float lo, float hi) {
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    const qx_teng3dpoint& a = in[i];
    const qx_teng3dpoint& b = in[i + 1 < n ? i + 1 : 0];
    const float va = axisof(a, axis), vb = axisof(b, axis);
    if (va >= lo && va <= hi) {
      if (m >= limit) return -1;
      out[m++] = a;
    }
    // The edge's crossings of the two boundaries, in their order from a to b.
    float bound[2];
    int32_t crossings = 0;
    const bool lofirst = va < vb;
    for (int32_t k = 0; k < 2; ++k) {
      // For lo 0 and hi 100, an edge from -50 to 150 meets 0 at t 0.25, then 100 at t 0.75; the
      // reverse edge must take hi first or the outline would fold over.
      const float v = (k == 0) == lofirst ? lo : hi;
      if ((va < v) != (vb < v) && va != v && vb != v) bound[crossings++] = v;
    }
    for (int32_t k = 0; k < crossings; ++k) {
      if (m >= limit) return -1;
      out[m] = lerp(a, b, (bound[k] - va) / (vb - va));
      axisof(out[m++], axis) = bound[k];
    }
  }
  return m;
}

// Works in place and replaces the depth in w by its reciprocal, so it must run once per polygon,
// on non-zero depths.
void qx_eng3dclip_toscreen(qx_teng3dpoint* p, int32_t n, int32_t project) {
  const qx_teng3d& s = qx_eng3d_state;
  for (int32_t i = 0; i < n; ++i) {
    qx_teng3dpoint& q = p[i];
    const float z = q.w;
    if (project) {
      q.x = q.x / (z * s.factor) + s.centrex;
      q.y = q.y / (z * s.factor) + s.centrey;
    }
    q.w = 1.0f / z;
    // Colours and texture coordinates are divided by depth, as 1/z is, because these quotients
    // vary linearly across the screen. At z 2, k is 32768.
    const float k = q.w * 65536.0f;
    q.r *= k, q.g *= k, q.b *= k;
    for (int32_t c = 0; c < 4; ++c) q.u[c] *= k, q.v[c] *= k;
  }
}

// Returns 0 when the bounds miss the box, otherwise 1, plus 2 if x needs clipping and 4 if y does.
int32_t qx_eng3dclip_box(const qx_teng3dpoint* p, int32_t n) {
  const qx_teng3d& s = qx_eng3d_state;
  if (n < 1) return 0;
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (int32_t i = 1; i < n; ++i) {
    if (p[i].x < x0) x0 = p[i].x;
    if (p[i].x > x1) x1 = p[i].x;
    if (p[i].y < y0) y0 = p[i].y;
    if (p[i].y > y1) y1 = p[i].y;
  }
  // NaN positions fail every comparison: such a polygon is outside.
  if (!(x1 >= s.fclipxmin && x0 <= s.fclipxmax1 && y1 >= s.fclipymin && y0 <= s.fclipymax1)) return 0;
  int32_t r = 1;
  if (x0 < s.fclipxmin || x1 > s.fclipxmax1) r |= 0x2;
  if (y0 < s.fclipymin || y1 > s.fclipymax1) r |= 0x4;
  return r;
}

// Both buffers need room for limit points, and a may be overwritten: clipping on both axes goes a
// to b and back to a, while one axis leaves the result in b. Read the points through *result.
int32_t qx_eng3dclip_tobox(qx_teng3dpoint* a, qx_teng3dpoint* b, int32_t n, int32_t limit, qx_teng3dpoint** result) {
  const qx_teng3d& s = qx_eng3d_state;
  const int32_t box = qx_eng3dclip_box(a, n);
  *result = a;
  if (!box) return 0;
  qx_teng3dpoint* from = a;
  qx_teng3dpoint* to = b;
  if (box & 0x2) {
    n = qx_eng3dclip_slab(from, n, to, limit, 0, s.fclipxmin, s.fclipxmax1);
    if (n < 0) return -1;
    qx_teng3dpoint* t = from;
    from = to, to = t;
  }
  if (box & 0x4) {
    n = qx_eng3dclip_slab(from, n, to, limit, 1, s.fclipymin, s.fclipymax1);
    if (n < 0) return -1;
    from = to;
  }
  *result = from;
  return n;
}

// Tests the triangles fanned out from p[0] and returns 1 at the first negative cross product;
// zero-area ones are passed over. Points (0,0), (0,10), (10,0) give -100, hence 1.
int32_t qx_eng3dclip_facing(const qx_teng3dpoint* p, int32_t n) {
  const float x0 = p[0].x, y0 = p[0].y;
  for (int32_t i = 1; i + 1 < n; ++i)
    if ((p[i].x - x0) * (p[i + 1].y - y0) - (p[i].y - y0) * (p[i + 1].x - x0) < 0.0f) return 1;
  return 0;
}

qx_teng3dface* qx_eng3dclip_newface(const qx_teng3dpoint* p, int32_t n) {
  qx_teng3d& s = qx_eng3d_state;
  if (qx_memarray_getnbfreecell(s.facepool) < 1) {
    s.faceoverflow = 1;
    return nullptr;
  }
  // Both pools are checked before anything is allocated, so a failure leaves no partly built face
  // to release.
  if (qx_memarray_getnbfreecell(s.pointpool) < n) {
    s.pointoverflow = 1;
    return nullptr;
  }
  auto* face = static_cast<qx_teng3dface*>(qx_memarray_clearalloc(s.facepool));
  qx_teng3dpoint** link = &face->first;
  for (int32_t i = 0; i < n; ++i) {
    auto* cell = static_cast<qx_teng3dpoint*>(qx_memarray_alloc(s.pointpool));
    *cell = p[i];
    // The copy brings along the source's link, which must not leak into this chain; the last
    // cell's null ends the list.
    cell->next = nullptr;
    *link = cell;
    link = &cell->next;
  }
  face->pointcount = static_cast<uint16_t>(n);
  return face;
}
