// qx_eng3d: a segment against the faces of an object, for collisions and
// picking: the first face, in face order, whose plane the segment crosses
// inside the face's edges.
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eng3dvec.h"
#include "qx_obj3drec.h"

namespace {

using namespace qx_eng3dvec;
float distance(vec3 a, vec3 b) { return qx_driver_fastsqrt(dot(a - b, a - b)); }
vec3 normalised(vec3 a) {
  const float len = qx_driver_fastsqrt(dot(a, a));
  return len != 0.0f ? a * (1.0f / len) : a;
}

}  // namespace

// Returns 1 or 2, by the winding of the hit face as seen from a, and then leaves x, y and z
// unwritten. On 0 they receive the last plane crossing met, or a itself when there was none.
int32_t qx_eng3d_projectlinetoface(float ax, float ay, float az, float bx, float by, float bz, float* x, float* y,
                                   float* z, qx_tobj3d* object, int32_t) {
  const vec3 a{ax, ay, az}, b{bx, by, bz};
  vec3 candidate = a;
  const float weld = qx_eng3d_state.weldingsize;
  if (object && object->faces && object->corners && object->points) {
    const vec3 position{object->x, object->y, object->z};
    for (int32_t f = 0; f < object->facecount; ++f) {
      const qx_tobj3dface& face = object->faces[f];
      const int32_t n = face.cornercount;
      if (n < 3 || face.first < 0 || static_cast<int64_t>(face.first) + n > object->cornercount) continue;
      const qx_tobj3dcorner* c = object->corners + face.first;
      bool inside = true;
      for (int32_t k = 0; k < n; ++k) inside = inside && c[k].point >= 0 && c[k].point < object->pointcount;
      if (!inside) continue;
      auto corner = [&](int32_t k) {
        // The modulo makes corner(n) the first corner again, which closes the last edge.
        const float* p = object->points + 3 * static_cast<int64_t>(c[k % n].point);
        return vec3{p[0], p[1], p[2]} + position;
      };
      const vec3 p0 = corner(0), p1 = corner(1), p2 = corner(2);
      const vec3 normal = normalised(cross(p1 - p0, p2 - p1));
      const float d = dot(b - a, normal);
      if (d == 0.0f) continue;
      // With a at z = 0, b at z = 10 and the face in the plane z = 4, its normal along +z, d is 10
      // and t is 0.4.
      const float t = -dot(a - p0, normal) / d;
      if (!(t >= 0.0f && t <= 1.0f)) continue;
      const vec3 hit = a + (b - a) * t;
      candidate = hit;
      // A face is passed over when b lies within the welding size of the crossing or of a corner.
      bool nearend = distance(b, hit) < weld;
      for (int32_t k = 0; k < n && !nearend; ++k) nearend = distance(corner(k), b) < weld;
      if (nearend) continue;
      int32_t side = 0;
      for (int32_t k = 0; k < n; ++k) {
        const vec3 ck = corner(k);
        // e is the normal of the plane through a and this edge. The hit is inside when it lies on
        // one side of all these planes, so both bits set means outside; a zero, on the edge
        // itself, sets neither.
        const vec3 e = normalised(cross(ck - a, corner(k + 1) - ck));
        const float s = dot(hit - a, e);
        if (s > 0.0f) side |= 1;
        if (s < 0.0f) side |= 2;
      }
      if (side == 1 || side == 2) return side;
    }
  }
  if (x) *x = candidate.x;
  if (y) *y = candidate.y;
  if (z) *z = candidate.z;
  return 0;
}
