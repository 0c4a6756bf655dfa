// qx_eventbox: the trigger test and the two collision tests.
//
// Boxes are tested in their own frame: a point q goes in as c + R(q - c),
// R rotating by the negated angles, and comes back as c + R'(q - c), R'
// rotating by the angles themselves (normals as R' n). In that frame the box
// spans c - s to c + s on each axis.
#include <cstdint>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_profile.h"

namespace {

// Profiler elements.
constexpr int32_t ktriggers = 9;
constexpr int32_t kcollisions = 10;
constexpr int32_t ktime = 11;

struct v3 {
  float x, y, z;
};

v3 operator+(v3 a, v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
v3 operator-(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 operator*(v3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float length(v3 a) { return qx_driver_fastsqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The unit direction of d, or (1, 0, 0) when d has no length: a mover
// exactly at a centre is pushed along x rather than to NaN. (The
// approximate root of 0 is not 0: the length is told by its square.)
v3 direction(v3 d) {
  const float square = d.x * d.x + d.y * d.y + d.z * d.z;
  return square == 0.0f ? v3{1.0f, 0.0f, 0.0f} : d * (1.0f / qx_driver_fastsqrt(square));
}

struct frame {
  v3 c, s;
  int32_t ax, ay, az;

  explicit frame(const qx_teventbox* b)
      : c{b->x, b->y, b->z}, s{b->sizex, b->sizey, b->sizez}, ax(b->ax), ay(b->ay), az(b->az) {}
  v3 in(v3 q) const {
    v3 r;
    const v3 d = q - c;
    qx_eng3d_rotatepoint3d(d.x, d.y, d.z, -ax, -ay, -az, &r.x, &r.y, &r.z);
    return c + r;
  }
  v3 out(v3 q) const { return c + turn(q - c); }
  v3 turn(v3 n) const {
    v3 r;
    qx_eng3d_rotatepoint3d(n.x, n.y, n.z, ax, ay, az, &r.x, &r.y, &r.z);
    return r;
  }
  // Bounds included.
  bool inside(v3 p) const {
    return p.x >= c.x - s.x && p.x <= c.x + s.x && p.y >= c.y - s.y && p.y <= c.y + s.y && p.z >= c.z - s.z &&
           p.z <= c.z + s.z;
  }
  v3 corner(int32_t sx, int32_t sy, int32_t sz) const {
    return {c.x + static_cast<float>(sx) * s.x, c.y + static_cast<float>(sy) * s.y, c.z + static_cast<float>(sz) * s.z};
  }
};

// A face: its outward axis (0 x, 1 y, 2 z) and side (-1, +1).
struct face {
  int32_t axis, side;
};
// The order both collision tests try the faces in.
constexpr face kfaces[6] = {{0, -1}, {0, 1}, {2, -1}, {2, 1}, {1, -1}, {1, 1}};

float& at(v3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float get(v3 v, int32_t axis) { return at(v, axis); }

v3 facenormal(face f) {
  v3 n{0.0f, 0.0f, 0.0f};
  at(n, f.axis) = static_cast<float>(f.side);
  return n;
}

v3 facecentre(const frame& b, face f) {
  v3 q = b.c;
  at(q, f.axis) += static_cast<float>(f.side) * get(b.s, f.axis);
  return q;
}

// Strictly inside the face's rectangle on the two other axes.
bool onface(const frame& b, face f, v3 q) {
  for (int32_t a = 0; a < 3; ++a) {
    if (a == f.axis) continue;
    const float lo = get(b.c, a) - get(b.s, a), hi = get(b.c, a) + get(b.s, a);
    if (!(get(q, a) > lo && get(q, a) < hi)) return false;
  }
  return true;
}

// Pushes a sphere of radius r at P (box frame) out of the box's edges, then
// its faces, each step seeing what the previous ones left; true on a hit,
// with P and the normal (box frame) updated.
bool pushout(const frame& b, float r, v3* p, v3* normal) {
  // Edges as corner pairs: the -z face's four, the +z face's four, then the
  // four along z.
  static constexpr int32_t ring[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  bool hit = false;
  for (int32_t e = 0; e < 12; ++e) {
    v3 a, z;
    if (e < 8) {
      const int32_t side = e < 4 ? -1 : 1, k = e % 4;
      a = b.corner(ring[k][0], ring[k][1], side);
      z = b.corner(ring[(k + 1) % 4][0], ring[(k + 1) % 4][1], side);
    } else {
      const int32_t k = e - 8;
      a = b.corner(ring[k][0], ring[k][1], -1);
      z = b.corner(ring[k][0], ring[k][1], 1);
    }
    v3 k = *p;
    qx_eng3d_projectpointtosegment(&k.x, &k.y, &k.z, a.x, a.y, a.z, z.x, z.y, z.z);
    if (length(*p - k) < r) {
      const v3 n = direction(*p - k);
      *p = k + n * r;
      *normal = n;
      hit = true;
    }
  }
  for (const face f : kfaces) {
    const v3 q0 = facecentre(b, f), n = facenormal(f);
    v3 q = *p;
    qx_eng3d_projectpointtoplane(&q.x, &q.y, &q.z, q0.x, q0.y, q0.z, n.x, n.y, n.z);
    if (length(q - *p) < r && onface(b, f, q)) {
      *p = q + n * r;
      *normal = n;
      hit = true;
    }
  }
  return hit;
}

bool solid(const qx_teventbox* box, int32_t mask) {
  return box && (box->flags & QX_EVENTBOX_ENABLED) && (box->collisionid & mask) != 0;
}

// The six outputs of a collision test: a point and a normal, each word a
// caller's variable or, where the caller gave none, a word of its own (the
// point's starting at start).
struct outputs {
  float own[6];
  float* word[6];
  outputs(v3 start, float* px, float* py, float* pz, float* nx, float* ny, float* nz)
      : own{start.x, start.y, start.z, 0.0f, 0.0f, 0.0f}, word{px, py, pz, nx, ny, nz} {
    for (int32_t k = 0; k < 6; ++k)
      if (!word[k]) word[k] = &own[k];
  }
  v3 point() const { return {*word[0], *word[1], *word[2]}; }
  void point(v3 v) { *word[0] = v.x, *word[1] = v.y, *word[2] = v.z; }
  void normal(v3 v) { *word[3] = v.x, *word[4] = v.y, *word[5] = v.z; }
};

// Times the trigger test in its element from start to every return.
struct timed {
  timed() { qx_profile_beginelementtime(ktime); }
  ~timed() { qx_profile_endelementtime(ktime); }
};

}  // namespace

int32_t qx_eventbox_test(qx_teventbox* box, float x1, float y1, float z1, float x2, float y2, float z2, float,
                         int32_t steps) {
  if (!box || !(box->flags & QX_EVENTBOX_ENABLED) || box->collisionid != 0) return 0;
  qx_profile_addelementcount(ktriggers, 1);
  timed clock;
  const float d = qx_eng3d_getdistpointsegment(box->x, box->y, box->z, x1, y1, z1, x2, y2, z2);
  if (d > box->radius) return 0;
  if (box->type == QX_EVENTBOX_SPHERE) return 1;
  if (box->type != QX_EVENTBOX_BOX) return 0;
  const frame b(box);
  const v3 p1{x1, y1, z1}, p2{x2, y2, z2};
  bool a = b.inside(b.in(p1));
  const bool e = b.inside(b.in(p2));
  bool samples = e;
  if (steps >= 1) {
    // The samples cut the move into steps + 1 equal parts.
    const v3 part = (p2 - p1) * (1.0f / (static_cast<float>(steps) + 1.0f));
    samples = true;
    for (int32_t k = 1; k <= steps && samples; ++k) samples = b.inside(b.in(p1 + part * static_cast<float>(k)));
  }
  if (steps == -1) a = e;
  return a || e || samples ? 1 : 0;
}

bool qx_eventbox_surelyapart(const qx_teventbox* box, float x, float y, float z, float r) {
  if (!box) return false;
  // The test's own distance check in double, with room for the rounding of
  // its float squares; squares a float cannot hold are left to the test.
  const float reach = r + box->radius;
  const double dx = x - box->x, dy = y - box->y, dz = z - box->z, R = reach;
  const double d2 = dx * dx + dy * dy + dz * dz;
  return d2 < 1e37 && d2 > R * R * (1.0 + 1e-5);
}

int32_t qx_eventbox_testcol3dsphere(qx_teventbox* box, int32_t mask, float x, float y, float z, float r, float* ox,
                                    float* oy, float* oz, float* nx, float* ny, float* nz) {
  outputs out({x, y, z}, ox, oy, oz, nx, ny, nz);
  out.point({x, y, z});
  out.normal({0.0f, -1.0f, 0.0f});
  if (!solid(box, mask)) return 0;
  const v3 p{x, y, z}, c{box->x, box->y, box->z};
  if (length(p - c) >= r + box->radius) return 0;
  if (box->type != QX_EVENTBOX_BOX) {
    qx_profile_addelementcount(kcollisions, 1);
    const v3 n = direction(p - c);
    out.point(c + n * (r + box->radius));
    out.normal(n);
    return 1;
  }
  qx_profile_addelementcount(kcollisions, 6);
  const frame b(box);
  v3 q = b.in(p), n{0.0f, -1.0f, 0.0f};
  if (!pushout(b, r, &q, &n)) return 0;
  out.point(b.out(q));
  out.normal(b.turn(n));
  return 1;
}

int32_t qx_eventbox_testcol3dcylinder(qx_teventbox* box, int32_t mask, float x, float y, float z, float r, float* dx,
                                      float* dy, float* dz, float* nx, float* ny, float* nz) {
  outputs out({x, y, z}, dx, dy, dz, nx, ny, nz);
  out.normal({0.0f, -1.0f, 0.0f});
  if (!solid(box, mask)) return 0;
  const v3 p{x, y, z}, c{box->x, box->y, box->z};
  v3 e = out.point();
  if (qx_eng3d_getdistpointsegment(c.x, c.y, c.z, p.x, p.y, p.z, e.x, e.y, e.z) >= r + box->radius) return 0;
  if (box->type != QX_EVENTBOX_BOX) {
    qx_profile_addelementcount(kcollisions, 1);
    v3 k = c;
    qx_eng3d_projectpointtosegment(&k.x, &k.y, &k.z, p.x, p.y, p.z, e.x, e.y, e.z);
    const v3 n = direction(k - c);
    out.point(c + n * (r + box->radius));
    out.normal(n);
    return 1;
  }
  qx_profile_addelementcount(kcollisions, 6);
  const frame b(box);
  const v3 from = b.in(p);
  v3 to = b.in(e), n{0.0f, -1.0f, 0.0f};
  int32_t hit = 0;
  for (const face f : kfaces) {
    const v3 q0 = facecentre(b, f), fn = facenormal(f);
    v3 i = to;
    const float t = qx_eng3d_projectlinetoplane(from.x, from.y, from.z, &i.x, &i.y, &i.z, q0.x, q0.y, q0.z, fn.x,
                                                fn.y, fn.z);
    if (t > 0.0f && t < 1.0f && onface(b, f, i)) {
      to = i;
      n = fn;
      hit = 1;
    }
  }
  if (hit) {
    e = b.out(to);
    out.point(e);
    out.normal(b.turn(n));
  }
  // Wherever the body ends, it ends clear of the box's edges and faces.
  v3 q = b.in(e), unused = n;
  if (pushout(b, r, &q, &unused)) out.point(b.out(q));
  return hit;
}
