// qx_shadow3d: planar shadows of scene objects as render faces.
#include "qx_shadow3d.h"

#include <algorithm>

#include "qx_driver.h"
#include "qx_eng3dvec.h"
#include "qx_kesbind.h"
#include "qx_obj3drec.h"
#include "qx_profile.h"

namespace {

// Profile elements: the time of the projections, the faces looked at.
constexpr int32_t ktime = 12, kfaces = 13;

// One set for the whole module: the setters below write it, and object() reads it while it emits
// faces, so a change affects later projections and none already submitted.
struct appearance {
  float precision = 0.0f;
  int32_t alpha = 0, red = 0, green = 0, blue = 0;
  int32_t material = 0;
  int32_t shader = 0;
} A;

using namespace qx_eng3dvec;

// What one projection call shares: the camera, the plane, the light, and the
// texture base that carries over from face to face.
struct projection {
  // Camera position and matrix are only passed on to the visibility test and the renderer; the
  // matrix stays the caller's.
  float cx, cy, cz;
  qx_tmatrix* m;
  // begin() brings the normal to unit length, which makes every dot product with it a distance in
  // world units.
  vec3 plane, normal, light;
  float range;
  float baseu = 0.0f, basev = 0.0f;
};

// The two world coordinates that map the texture, by the normal's
// dominant axis.
void texel(const vec3& n, const vec3& p, float* u, float* v) {
  // Both tests are strict, so a tie falls through to the last case: the normal (1, 1, 0) maps by x
  // and z, like a floor.
  const float ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
  if (ay < ax && az < ax) *u = p.z, *v = p.y;
  else if (ax < az && ay < az) *u = p.x, *v = p.y;
  else *u = p.x, *v = p.z;
}

// Subtracting this base leaves the low eight bits of the whole part. For 300.25 the base is
// 256.25, so the first corner gets 44 and a corner at 310.25 gets 54; texture coordinates stay
// small far from the origin.
float base(float value) { return value - static_cast<float>(qx_ftoi(value) & 0xFF); }

// One object; `world` gives corner point i in world coordinates.
template <class World>
void object(projection& j, const qx_tobj3d* o, vec3 centre, World world) {
  const vec3 p0 = j.light, q = j.plane, d = j.normal;
  const float r = o->radius;
  const vec3 toobject = centre - p0;
  // Squared lengths avoid a root, and the negated comparison also rejects NaN. The object's sphere
  // must touch the light's range.
  if (!(dot(toobject, toobject) < (j.range + r) * (j.range + r))) return;
  // This measures to the point given for the plane, not to the nearest point of the plane, so the
  // caller's choice of that point matters.
  if (!(dot(q - p0, q - p0) < j.range * j.range)) return;
  const float along = dot(toobject, d);
  if (along == 0.0f) return;
  // Signed distance from light to plane along the normal. With the light at height 10 over a floor
  // at 0 and the centre at height 4, along is -6, reach is -10 and t is about 1.67; t above 1
  // means the centre lies between light and plane.
  const float reach = -dot(p0 - q, d);
  const float t = reach / along;
  if (!(t > 1.0f)) return;
  const vec3 onplane = p0 + toobject * t;
  // The shadow grows with t, so the sphere tested around the projected centre has radius 2 * r *
  // t.
  if (!(qx_eng3d_checkspherevisibility(j.cx, j.cy, j.cz, j.m, onplane.x, onplane.y, onplane.z, 2.0f * r * t) &
        0x2000))
    return;
  if (!o->faces || !o->corners) return;
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    if (face.flags & 0x2) continue;
    qx_profile_addelementcount(kfaces, 1);
    const int32_t n = face.cornercount;
    // The sum is taken in 64 bits so that a large first corner cannot wrap round and pass the
    // check.
    if (face.first < 0 || static_cast<int64_t>(face.first) + n > o->cornercount) continue;
    const qx_tobj3dcorner* c = o->corners + face.first;
    bool valid = true;
    // Every point index is checked before world() uses it to read the point array.
    for (int32_t k = 0; k < n; ++k) valid = valid && c[k].point >= 0 && c[k].point < o->pointcount;
    if (!valid) continue;
    // Flag 0x1 makes a face cast whichever way it is turned; the others need at least one triangle
    // of their corner fan turned to the light.
    bool casts = (face.flags & 0x1) != 0;
    if (!casts && n >= 3) {
      const vec3 v0 = world(c[0].point);
      for (int32_t k = 1; k + 1 < n && !casts; ++k) {
        const vec3 vk = world(c[k].point), vk1 = world(c[k + 1].point);
        // The cross product is the triangle's normal by its winding; a positive dot puts the light
        // on that side. A zero-area triangle gives 0, and the search goes on to the next.
        casts = dot(p0 - v0, cross(vk - v0, vk1 - vk)) > 0.0f;
      }
    }
    if (!casts) continue;
    qx_profile_addelementcount(kfaces, 1);
    qx_eng3d_resetrenderface();
    for (int32_t k = 0; k < n; ++k) {
      const vec3 a = world(c[k].point) - p0;
      const float dd = dot(a, d);
      // The ray from the light runs parallel to the plane and never meets it.
      if (dd == 0.0f) continue;
      const float s = reach / dd;
      // Below 1 the corner lies beyond the plane or the plane is behind the light, so the corner
      // gets no vertex.
      if (s < 1.0f) continue;
      const vec3 vertex = p0 + a * s + d * A.precision;
      float u, v;
      texel(d, vertex, &u, &v);
      if (k == 0) j.baseu = base(u), j.basev = base(v);
      qx_eng3d_insertrendersimpleface3d(vertex.x, vertex.y, vertex.z, 255.0f, 255.0f, 255.0f, u - j.baseu,
                                        v - j.basev);
    }
    // The timer is stopped around the render call, so that ktime holds projection work only, and
    // restarted for the next face.
    qx_profile_endelementtime(ktime);
    qx_eng3d_rendersimpleface3d(j.cx, j.cy, j.cz, j.m, A.material, A.alpha, A.red, A.green, A.blue, A.shader, 0);
    qx_profile_beginelementtime(ktime);
  }
}

// Leaves the ktime timer running; each caller must end it on its way out.
projection begin(float cx, float cy, float cz, qx_tmatrix* m, float px, float py, float pz, float nx, float ny,
                 float nz, float lx, float ly, float lz, float range) {
  qx_profile_beginelementtime(ktime);
  projection j{cx, cy, cz, m, {px, py, pz}, {nx, ny, nz}, {lx, ly, lz}, range};
  const float len = qx_driver_fastsqrt(dot(j.normal, j.normal));
  // A zero normal stays zero; object() then finds along equal to 0 and draws nothing.
  if (len != 0.0f) j.normal = j.normal * (1.0f / len);
  return j;
}

}  // namespace

float qx_shadow3d_getprecision() { return A.precision; }
void qx_shadow3d_setprecision(float precision) {
  // NaN fails both comparisons and is ignored as well.
  if (precision >= 0.0f && precision < 32768.0f) A.precision = precision;
}
int32_t qx_shadow3d_getmaterial() { return A.material; }
void qx_shadow3d_setmaterial(int32_t material) { A.material = material; }
int32_t qx_shadow3d_getrender() { return A.shader; }
void qx_shadow3d_setrender(int32_t shader) { A.shader = shader; }
void qx_shadow3d_getcolor(int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
  if (alpha) *alpha = A.alpha;
  if (red) *red = A.red;
  if (green) *green = A.green;
  if (blue) *blue = A.blue;
}
void qx_shadow3d_setcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  A.alpha = std::clamp(alpha, 0, 255), A.red = std::clamp(red, 0, 255);
  A.green = std::clamp(green, 0, 255), A.blue = std::clamp(blue, 0, 255);
}

void qx_shadow3d_projectsrc(float cx, float cy, float cz, qx_tmatrix* m, int32_t index, qx_tscn3d* scene, float px,
                            float py, float pz, float nx, float ny, float nz, float lx, float ly, float lz,
                            float range) {
  projection j = begin(cx, cy, cz, m, px, py, pz, nx, ny, nz, lx, ly, lz, range);
  const qx_tobj3d* o =
      scene && scene->objects && index >= 0 && index < scene->objectcount ? scene->objects[index] : nullptr;
  if (o && o->points) {
    const vec3 position{o->x, o->y, o->z};
    const vec3 centre = position + vec3{o->centre[0], o->centre[1], o->centre[2]};
    object(j, o, centre, [&](int32_t i) {
      // Source points are relative to the object, so only its position is added; no rotation is
      // applied here.
      const float* p = o->points + 3 * static_cast<int64_t>(i);
      return vec3{p[0], p[1], p[2]} + position;
    });
  }
  qx_profile_endelementtime(ktime);
}

void qx_shadow3d_projectdst(float cx, float cy, float cz, qx_tmatrix* m, qx_tscn3d* scene, float px, float py,
                            float pz, float nx, float ny, float nz, float lx, float ly, float lz, float range) {
  projection j = begin(cx, cy, cz, m, px, py, pz, nx, ny, nz, lx, ly, lz, range);
  for (int32_t i = 0; scene && scene->objects && i < scene->objectcount; ++i) {
    const qx_tobj3d* o = scene->objects[i];
    if (!o || (o->flags & 0x2) || !o->transformed) continue;
    // Transformed points and centre are used as they stand, without adding the position.
    object(j, o, vec3{o->tcentre[0], o->tcentre[1], o->tcentre[2]}, [&](int32_t k) {
      const float* p = o->transformed + 3 * static_cast<int64_t>(k);
      return vec3{p[0], p[1], p[2]};
    });
  }
  qx_profile_endelementtime(ktime);
}

int32_t qx_shadow3d_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_SHADOW3D_GFUNCS);
  return 0;
}
