// qx_scn3d: the collision tests of a scene: moves that stop at the first
// face they meet, spheres pushed out of the faces they cut, in source or
// transformed geometry, through the objects' face octrees when they have
// them.
//
// The face steps run inside octree walks, which pass no query; they read
// the running query from module state, so a test never starts inside
// another.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eng3dvec.h"
#include "qx_profile.h"
#include "qx_scn3d.h"
#include "qx_scn3dfaceindex.h"
#include "qx_scn3dwork.h"

namespace {

using namespace qx_eng3dvec;

// Profile elements: tests, triangles looked at, the time spent.
constexpr int32_t kcount = 9, kprimitives = 10, ktime = 11;

// Which points a test reads: source points placed at the object's position,
// or the transformed points as the last transform left them.
enum class geometry { source, transformed };

struct cylinderquery {
  qx_tscn3d* scene;
  int32_t mask;
  vec3 s;
  float r;
  vec3* e;
  int32_t* object;
  int32_t* face;
  vec3* n;
  qx_tobj3d* current;
  int32_t currentindex;
  int32_t hit;
  qx_tscn3dfacefilter filter;  // the faces worth testing of each object; null: all
  void* user;
};

struct spherequery {
  qx_tscn3d* scene;
  int32_t mask;
  vec3 m;
  float r;
  vec3* out;
  int32_t* object;
  int32_t* face;
  vec3* n;
  qx_tobj3d* current;
  int32_t currentindex;
  geometry geom;
  int32_t hit;
  bool first;  // the first contact ends the test
};

cylinderquery C;
spherequery P;

float length(vec3 v) { return qx_driver_fastsqrt(dot(v, v)); }

// v divided by its length; v itself when that is 0.
vec3 unit(vec3 v) {
  float l = length(v);
  return l != 0.0f ? vec3{v.x / l, v.y / l, v.z / l} : v;
}

float distsegment(vec3 p, vec3 a, vec3 b) { return qx_eng3d_getdistpointsegment(p.x, p.y, p.z, a.x, a.y, a.z, b.x, b.y, b.z); }

const float* pointsof(const qx_tobj3d* o, geometry g) { return g == geometry::source ? o->points : o->transformed; }

vec3 offsetof3(const qx_tobj3d* o, geometry g) {
  return g == geometry::source ? vec3{o->x, o->y, o->z} : vec3{0.0f, 0.0f, 0.0f};
}

vec3 spherecentre(const qx_tobj3d* o, geometry g) {
  if (g == geometry::source) return vec3{o->x + o->centre[0], o->y + o->centre[1], o->z + o->centre[2]};
  return vec3{o->posdst[0] + o->tcentre[0], o->posdst[1] + o->tcentre[1], o->posdst[2] + o->tcentre[2]};
}

bool selected(const qx_tobj3d* o, int32_t mask) {
  return mask == 0 ? (o->flags & QX_OBJ3D_HIDDEN) == 0 : (o->collisionid & mask) != 0;
}

// A face's corners and points, read through its corner run: a run or a
// point outside the object's arrays leaves the face untested, as the
// pipeline drops such faces.
struct facepoints {
  const qx_tobj3d* o;
  const qx_tobj3dface* f;
  const float* pts;
  vec3 off;
  bool valid() const {
    if (!pts || f->first < 0 || f->cornercount < 3 || f->first + f->cornercount > o->cornercount) return false;
    for (int32_t k = 0; k < f->cornercount; ++k) {
      int32_t p = o->corners[f->first + k].point;
      if (p < 0 || p >= o->pointcount) return false;
    }
    return true;
  }
  vec3 at(int32_t k) const {
    const float* q = pts + 3 * o->corners[f->first + k].point;
    return vec3{q[0] + off.x, q[1] + off.y, q[2] + off.z};
  }
};

// Faces a test looks at: under mask 0 depth-sorted faces are left out.
bool facetested(const qx_tobj3dface* f, int32_t mask) { return mask != 0 || (f->flags & 0x2) == 0; }

// The inside test: the sign of (i - s) . ((a - s) x (b - a)) over the
// three edges, one kind of sign only; a zero counts for neither.
bool inside(vec3 s, vec3 i, vec3 p0, vec3 p1, vec3 p2) {
  vec3 d = i - s;
  int32_t plus = 0, minus = 0;
  const vec3 edges[3][2] = {{p0, p1}, {p1, p2}, {p2, p0}};
  for (int32_t k = 0; k < 3; ++k) {
    if (k == 2 && plus && minus) break;
    float v = dot(d, cross(edges[k][0] - s, edges[k][1] - edges[k][0]));
    if (v > 0.0f) ++plus;
    if (v < 0.0f) ++minus;
  }
  return (plus != 0) != (minus != 0);
}

// One face of the query's current object against the move S-E, E
// shortened to every contact found.
void cylinderface(const qx_tobj3d* o, int32_t index, geometry g) {
  const qx_tobj3dface* f = &o->faces[index];
  if (!facetested(f, C.mask)) return;
  facepoints fp{o, f, pointsof(o, g), offsetof3(o, g)};
  if (!fp.valid()) return;
  qx_profile_addelementcount(kprimitives, f->cornercount - 2);
  const bool onesided = (f->flags & 0x1) == 0;
  const vec3 s = C.s;
  for (int32_t k = 0; k + 2 < f->cornercount; ++k) {
    vec3 p0 = fp.at(0), p1 = fp.at(k + 1), p2 = fp.at(k + 2);
    vec3 n = cross(p1 - p0, p2 - p1);
    const float before = dot(s - p0, n);
    if (onesided && C.mask != 0 && !(before > 0.0f)) continue;
    vec3 e = *C.e;
    // Both ends strictly on one side: the move cannot cross the plane, so
    // the normalisation and the rest are not needed.
    const float after = dot(e - p0, n);
    if ((before > 0.0f && after > 0.0f) || (before < 0.0f && after < 0.0f)) continue;
    vec3 nh = unit(n);
    float q = dot(nh, e - s);
    if (q == 0.0f) continue;
    float t = -dot(nh, s - p0) / q;
    if (!(t >= 0.0f && t <= 1.0f)) continue;
    vec3 i = s + (e - s) * t;
    bool hit = false;
    if (C.r > 0.0f) {
      if (k == 0 && distsegment(i, p0, p1) < C.r) hit = true;
      if (!hit && distsegment(i, p1, p2) < C.r) hit = true;
      if (!hit && distsegment(i, p2, p0) < C.r) hit = true;
    }
    if (!hit) hit = inside(s, i, p0, p1, p2);
    if (!hit) continue;
    *C.e = i;
    *C.n = onesided ? nh : unit(s - i);
    *C.object = C.currentindex;
    *C.face = index;
    C.hit = 1;
  }
}

// One face against the query's current centre, which each push moves.
void sphereface(const qx_tobj3d* o, int32_t index) {
  const qx_tobj3dface* f = &o->faces[index];
  if (!facetested(f, P.mask)) return;
  facepoints fp{o, f, pointsof(o, P.geom), offsetof3(o, P.geom)};
  if (!fp.valid()) return;
  qx_profile_addelementcount(kprimitives, f->cornercount - 2);
  const bool onesided = (f->flags & 0x1) == 0;
  const float r = P.r;
  auto push = [&](vec3 x) {
    vec3 v = unit(P.m - x);
    P.m = x + v * r;
    *P.out = P.m;
    *P.n = v;
    *P.object = P.currentindex;
    *P.face = index;
    P.hit = 1;
  };
  for (int32_t k = 0; k + 2 < f->cornercount; ++k) {
    vec3 p0 = fp.at(0), p1 = fp.at(k + 1), p2 = fp.at(k + 2);
    vec3 n = cross(p1 - p0, p2 - p1);
    vec3 m0 = P.m;
    const float side = dot(m0 - p0, n);
    if (onesided && !(side > 0.0f)) continue;
    // A plane farther than 1.2 r is out of reach whatever the approximate
    // square root below makes of the distance (it errs by a few per cent).
    if (side * side > 1.44f * r * r * dot(n, n)) continue;
    vec3 nh = unit(n);
    vec3 qp = m0 - nh * r;
    float q = dot(nh, qp - m0);
    if (q == 0.0f) continue;
    float t = -dot(nh, m0 - p0) / q;
    if (!(t >= -1.0f && t <= 1.0f)) continue;
    const vec3 edges[3][2] = {{p0, p1}, {p1, p2}, {p2, p0}};
    for (int32_t e = k == 0 ? 0 : 1; e < 3; ++e) {
      vec3 a = edges[e][0], b = edges[e][1];
      if (!(distsegment(P.m, a, b) < r)) continue;
      vec3 x = P.m;
      qx_eng3d_projectpointtosegment(&x.x, &x.y, &x.z, a.x, a.y, a.z, b.x, b.y, b.z);
      push(x);
    }
    vec3 x = m0 + (qp - m0) * t;
    if (inside(m0, x, p0, p1, p2)) push(x);
  }
}

// The node question of every walk: enter while the node's sphere, widened
// by the radius, reaches the segment or the centre.
int32_t node(float d, float radius, float r) { return d < radius + r ? 0 : -1; }

int32_t faceindex(const qx_tobj3d* o, const void* item) {
  const auto* f = static_cast<const qx_tobj3dface*>(item);
  if (f < o->faces || f >= o->faces + o->facecount) return -1;
  return static_cast<int32_t>(f - o->faces);
}

bool hasoctree(const qx_tobj3d* o) { return o->octree.nbnode != 0; }

bool rangesok(qx_tscn3d* scene, int32_t object, int32_t face) {
  if (object < -1 || object >= scene->objectcount) return false;
  if (object >= 0 && face != -1 && (face < 0 || face >= scene->objects[object]->facecount)) return false;
  return true;
}

// The object indices a test runs over: all of them, or the given one.
void objectrange(qx_tscn3d* scene, int32_t object, int32_t* first, int32_t* last) {
  *first = object < 0 ? 0 : object;
  *last = object < 0 ? scene->objectcount : object + 1;
}

struct timed {
  timed() {
    qx_profile_addelementcount(kcount, 1);
    qx_profile_beginelementtime(ktime);
  }
  ~timed() { qx_profile_endelementtime(ktime); }
};

bool cylinderclose(const qx_tobj3d* o, geometry g) {
  vec3 c = spherecentre(o, g);
  return distsegment(c, C.s, *C.e) <= C.r + o->radius;
}

// ---- The face octree walk through the object's index ----
//
// qx_octree_test hands a test every item of the tree in a fixed order and
// asks about each child node as it comes to it. Only faces that come within
// reach of the move (or of the sphere's centre) can change anything: the
// move's plane crossing lies on the move and its edge contacts within the
// radius of it, a push needs the face within the radius of the centre, and
// the margin covers the fast square root (which never reads short by more
// than a rounding) and the rounding of far coordinates. So the walk is
// replayed over the items the index finds near, in the tree's order: a
// node's question is asked as the walk would ask it, with the move's end
// (or the centre) as it stood when the walk reached the node, which the
// history of contacts keeps; a node nothing near lies under is passed by,
// as its questions change nothing. A sphere pushed away from where its
// items were looked for looks again from where it is. Items whose pointer
// is null, which the callbacks read as node questions that may end the
// walk, are always taken.
//
// A plug-in's square root may read short: then the plain walk runs.

struct walkscratch {
  std::vector<int32_t> ranks;
  std::vector<uint32_t> asked;  // per visit: the walk that answered it
  std::vector<uint8_t> entered;
  uint32_t walk = 0;
  std::vector<std::pair<int32_t, vec3>> history;  // (rank, state after the contact there)
  std::vector<int32_t> chain;
};
walkscratch W;

// A margin for the rounding of coordinates as large as these.
double margin(vec3 a, vec3 b, float r) {
  const float m = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y),
                            std::fabs(b.z)});
  return 1e-3 + 1e-4 * (static_cast<double>(m) + std::fabs(static_cast<double>(r)));
}

// Walks o's face octree through its index with the test of one item (face,
// or null pointer with its node) and the node question at a state; false
// when o has no index (the caller walks the tree itself).
template <typename Item, typename Question, typename Near, typename State>
bool indexedwalk(qx_tobj3d* o, bool walk, Item item, Question question, Near near, State state, double slack) {
  if (qx_scn3dwork_fastsqrthooked()) return false;
  const qx_tfaceindex* index = qx_scn3d_getfaceindex(o, walk);
  if (!index) return false;
  const std::vector<qx_tfaceindexitem>& items = qx_scn3d_faceindexitems(index);
  const std::vector<qx_toctreewalkvisit>& visits = qx_scn3d_faceindexvisits(index);
  const qx_toctree& tree = o->octree;
  if (W.asked.size() < visits.size()) W.asked.resize(visits.size(), 0), W.entered.resize(visits.size(), 0);
  if (++W.walk == 0) std::fill(W.asked.begin(), W.asked.end(), 0), W.walk = 1;
  vec3 from = state();
  W.history.assign(1, {-1, from});
  near(index, from, &W.ranks);
  // The state when the walk reached rank: after the last contact before it.
  auto stateat = [](int32_t rank) {
    size_t k = W.history.size() - 1;
    while (W.history[k].first >= rank) --k;
    return W.history[k].second;
  };
  // Whether the walk entered visit v: its parent entered, its node not
  // switched off, and the question answered 0 when the walk reached it.
  // Answers are kept for the rest of the walk; the unanswered visits above
  // v are answered from the top down.
  auto entered = [&](int32_t v) {
    W.chain.clear();
    int32_t u = v;
    while (visits[static_cast<size_t>(u)].parent >= 0 && W.asked[static_cast<size_t>(u)] != W.walk) {
      W.chain.push_back(u);
      u = visits[static_cast<size_t>(u)].parent;
    }
    bool in = visits[static_cast<size_t>(u)].parent < 0 || W.entered[static_cast<size_t>(u)] != 0;
    for (auto c = W.chain.rbegin(); c != W.chain.rend(); ++c) {
      const qx_toctreewalkvisit& visit = visits[static_cast<size_t>(*c)];
      if (in) {
        const qx_toctreenode& n = tree.node[visit.node];
        in = !(n.flags & 1) && question(n.x, n.y, n.z, n.sphere, stateat(visit.first)) == 0;
      }
      W.asked[static_cast<size_t>(*c)] = W.walk;
      W.entered[static_cast<size_t>(*c)] = in ? 1 : 0;
    }
    return in;
  };
  int32_t done = -1;
  for (size_t next = 0; next < W.ranks.size(); ++next) {
    const int32_t rank = W.ranks[next];
    if (rank <= done) continue;
    done = rank;
    const qx_tfaceindexitem& it = items[static_cast<size_t>(rank)];
    if (it.visit >= 0 && !entered(it.visit)) continue;
    if (it.stop) {
      // A null item: its node's question (an exclusion's is asked about
      // the origin with radius -1); an answer other than 0 ends the walk.
      const qx_toctreenode* n = it.visit >= 0 ? &tree.node[visits[static_cast<size_t>(it.visit)].node] : nullptr;
      if (question(n ? n->x : 0.0f, n ? n->y : 0.0f, n ? n->z : 0.0f, n ? n->sphere : -1.0f, state()) != 0)
        return true;
      continue;
    }
    item(it.face);
    const vec3 now = state();
    if (std::memcmp(&now, &W.history.back().second, sizeof now) == 0) continue;
    W.history.push_back({rank, now});
    const double dx = static_cast<double>(now.x) - from.x, dy = static_cast<double>(now.y) - from.y,
                 dz = static_cast<double>(now.z) - from.z;
    if (!(dx * dx + dy * dy + dz * dz <= slack * slack)) {
      // Pushed away: the items near where it is now, from the next rank on.
      from = now;
      near(index, from, &W.ranks);
      next = static_cast<size_t>(std::upper_bound(W.ranks.begin(), W.ranks.end(), rank) - W.ranks.begin()) - 1;
    }
  }
  return true;
}

bool indexedcylinder(qx_tobj3d* o, bool walk) {
  const double reach = 1.001 * std::max(0.0f, C.r) + margin(C.s, *C.e, C.r);
  return indexedwalk(
      o, walk, [&](int32_t f) { cylinderface(o, f, geometry::source); },
      [](float x, float y, float z, float radius, vec3 e) { return node(distsegment(vec3{x, y, z}, C.s, e), radius, C.r); },
      [reach](const qx_tfaceindex* index, vec3, std::vector<int32_t>* ranks) {
        qx_scn3d_faceindexsegment(index, &C.s.x, &C.e->x, reach, ranks);
      },
      [] { return *C.e; }, INFINITY);
}

bool indexedsphere(qx_tobj3d* o, bool walk) {
  const double slack = std::max(1.0f, P.r);
  const double reach = 1.001 * P.r + margin(P.m, P.m, P.r) + slack;
  return indexedwalk(
      o, walk, [&](int32_t f) { sphereface(o, f); },
      [](float x, float y, float z, float radius, vec3 m) { return node(length(vec3{x, y, z} - m), radius, P.r); },
      [reach](const qx_tfaceindex* index, vec3 m, std::vector<int32_t>* ranks) {
        qx_scn3d_faceindexsphere(index, &m.x, reach, ranks);
      },
      [] { return P.m; }, slack);
}

// The faces of one selected, close object: its face octree when allowed and
// present, else every face (or the given one).
void cylinderobject(qx_tobj3d* o, int32_t index, int32_t face, geometry g, bool octrees) {
  C.current = o;
  C.currentindex = index;
  if (octrees && hasoctree(o)) {
    if (!indexedcylinder(o, true)) qx_octree_test(&o->octree, qx_scn3d_testcol3dcylinderface, nullptr);
    return;
  }
  if (C.filter) {
    const int32_t* faces = nullptr;
    const int32_t n = C.filter(index, &faces, C.user);
    for (int32_t k = 0; k < n; ++k)
      if (faces[k] >= 0 && faces[k] < o->facecount) cylinderface(o, faces[k], g);
    return;
  }
  if (face >= 0) {
    cylinderface(o, face, g);
    return;
  }
  if (g == geometry::source && indexedcylinder(o, false)) return;
  for (int32_t k = 0; k < o->facecount; ++k) cylinderface(o, k, g);
}

// The frame of every move test: the short-move rule, the query, the walk
// given, and the outputs (with r > 0 and pullback, the end pushed out after
// a hit or drawn back without one).
template <typename Walk>
int32_t movetest(qx_tscn3d* scene, int32_t mask, float sx, float sy, float sz, float r, float* ex, float* ey,
                 float* ez, int32_t* object, int32_t* face, float* nx, float* ny, float* nz, bool pullback,
                 Walk walk) {
  vec3 s{sx, sy, sz}, e{*ex, *ey, *ez}, n{*nx, *ny, *nz};
  vec3 d = s - e;
  if (dot(d, d) < 0.001f) {
    *ex = sx, *ey = sy, *ez = sz;
    return 0;
  }
  int32_t oi = *object, fi = *face;
  C = cylinderquery{scene, mask, s, r, &e, &oi, &fi, &n, nullptr, -1, 0, nullptr, nullptr};
  walk();
  const int32_t hit = C.hit;
  if (pullback && r > 0.0f) e = hit ? e + n * r : e + unit(d) * r;
  *ex = e.x, *ey = e.y, *ez = e.z;
  if (hit) {
    *object = oi, *face = fi;
    *nx = n.x, *ny = n.y, *nz = n.z;
  }
  return hit;
}

// The move test over every object (or the given one), or over the listed
// objects only (ascending indices, no object given).
int32_t cylinder(qx_tscn3d* scene, int32_t mask, float sx, float sy, float sz, float r, float* ex, float* ey,
                 float* ez, int32_t* object, int32_t* face, float* nx, float* ny, float* nz, geometry g,
                 qx_tscn3dfacefilter filter = nullptr, void* user = nullptr, const int32_t* among = nullptr,
                 int32_t count = 0) {
  timed clock;
  if (!rangesok(scene, *object, *face)) return 0;
  const int32_t given = *object, givenface = *face;
  return movetest(scene, mask, sx, sy, sz, r, ex, ey, ez, object, face, nx, ny, nz, true, [&] {
    C.filter = filter;
    C.user = user;
    const bool octrees = g == geometry::source && given < 0;
    auto visit = [&](int32_t k) {
      qx_tobj3d* o = scene->objects[k];
      if (!selected(o, mask) || !pointsof(o, g) || !cylinderclose(o, g)) return;
      cylinderobject(o, k, given < 0 ? -1 : givenface, g, octrees);
    };
    if (among) {
      for (int32_t i = 0; i < count; ++i) visit(among[i]);
      return;
    }
    int32_t first, last;
    objectrange(scene, given, &first, &last);
    for (int32_t k = first; k < last; ++k) visit(k);
  });
}

int32_t sphere(qx_tscn3d* scene, int32_t mask, float mx, float my, float mz, float r, float* ox, float* oy,
               float* oz, int32_t* object, int32_t* face, float* nx, float* ny, float* nz, geometry g,
               bool first = false) {
  timed clock;
  if (!rangesok(scene, *object, *face)) return 0;
  if (g == geometry::source && r < 1.0f) r = 1.0f;
  vec3 out{mx, my, mz}, n{*nx, *ny, *nz};
  int32_t oi = *object, fi = *face;
  P = spherequery{scene, mask, out, r, &out, &oi, &fi, &n, nullptr, -1, g, 0, first};
  int32_t from, to;
  objectrange(scene, *object, &from, &to);
  const bool octrees = g == geometry::source && *object < 0;
  for (int32_t k = from; k < to && !(first && P.hit); ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (!selected(o, mask) || !pointsof(o, g)) continue;
    vec3 c = spherecentre(o, g);
    if (!(length(c - P.m) <= r + o->radius)) continue;
    P.current = o;
    P.currentindex = k;
    if (octrees && hasoctree(o)) {
      if (!indexedsphere(o, true)) qx_octree_test(&o->octree, qx_scn3d_testcol3dsphereface, nullptr);
    } else if (*object >= 0 && *face >= 0) {
      sphereface(o, *face);
    } else if (g != geometry::source || !indexedsphere(o, false)) {
      for (int32_t f = 0; f < o->facecount && !(first && P.hit); ++f) sphereface(o, f);
    }
  }
  *ox = out.x, *oy = out.y, *oz = out.z;
  if (P.hit) {
    *object = oi, *face = fi;
    *nx = n.x, *ny = n.y, *nz = n.z;
  }
  return P.hit;
}

// ---- The touch memo ----

// The memo set to the face, with the octree nodes from the root down to the
// one that holds it: none for an object without a tree or a face the tree
// keeps outside (reported first by every walk). A face the walk would not
// find by its nodes is not remembered.
void remember(qx_tscn3d* scene, int32_t object, int32_t face, qx_tscn3dtouch* memo) {
  memo->object = object, memo->face = face, memo->depth = 0;
  const qx_toctree& t = scene->objects[object]->octree;
  const void* item = &scene->objects[object]->faces[face];
  if (t.nbnode == 0) return;
  for (int32_t e = 0; e < t.nbexclude; ++e)
    if (t.exclude[e].pointer == item) return;
  int32_t holder = -1;
  for (int32_t k = 0; k < t.nbnode && holder < 0; ++k)
    for (int32_t i = 0; i < t.node[k].nbinclude; ++i)
      if (t.node[k].include[i].pointer == item) holder = k;
  // Up from the holder: the parent whose child list names the node (the
  // walk enters children of higher index only).
  int32_t chain[32], n = 0;
  for (int32_t k = holder; k >= 0 && n < 32;) {
    chain[n++] = k;
    if (k == 0) break;
    int32_t parent = -1;
    for (int32_t p = 0; p < k && parent < 0; ++p)
      for (int32_t c = 0; c < t.node[p].nbchild; ++c)
        if (t.node[p].child[c].id == k) parent = p;
    k = parent;
  }
  if (n == 0 || chain[n - 1] != 0) {
    memo->object = -1;
    return;
  }
  memo->depth = n;
  for (int32_t i = 0; i < n; ++i) memo->path[i] = chain[n - 1 - i];
}

// True when the remembered face touches the sphere and the test's walk
// would reach it: its object selected and near, and every node on its
// path entered. The face is tested as the walk tests it, from the centre
// no earlier contact has moved; which face a contact comes from does not
// change the answer.
bool remembered(qx_tscn3d* scene, int32_t mask, vec3 m, float r, const qx_tscn3dtouch& memo) {
  if (memo.object < 0 || memo.object >= scene->objectcount) return false;
  qx_tobj3d* o = scene->objects[memo.object];
  if (memo.face < 0 || memo.face >= o->facecount || !selected(o, mask) || !o->points) return false;
  if (r < 1.0f) r = 1.0f;
  if (!(length(spherecentre(o, geometry::source) - m) <= r + o->radius)) return false;
  if (hasoctree(o)) {
    const qx_toctree& t = o->octree;
    if (memo.depth < 0 || memo.depth > 32 || (memo.depth > 0 && memo.path[0] != 0)) return false;
    for (int32_t i = 1; i < memo.depth; ++i) {
      const int32_t k = memo.path[i];
      if (k <= memo.path[i - 1] || k >= t.nbnode) return false;
      const qx_toctreenode& n = t.node[k];
      if ((n.flags & 1) || node(length(vec3{n.x, n.y, n.z} - m), n.sphere, r) != 0) return false;
    }
  }
  vec3 out = m, normal{0.0f, 0.0f, 0.0f};
  int32_t oi = -1, fi = -1;
  P = spherequery{scene, mask, m, r, &out, &oi, &fi, &normal, o, memo.object, geometry::source, 0, true};
  sphereface(o, memo.face);
  return P.hit != 0;
}

}  // namespace

int32_t qx_scn3d_testcol3dcylinderface(float x, float y, float z, float radius, void* item, void*) {
  if (!item) return node(distsegment(vec3{x, y, z}, C.s, *C.e), radius, C.r);
  int32_t f = faceindex(C.current, item);
  if (f >= 0) cylinderface(C.current, f, geometry::source);
  return 0;
}

int32_t qx_scn3d_testcol3dsphereface(float x, float y, float z, float radius, void* item, void*) {
  if (!item) return node(length(vec3{x, y, z} - P.m), radius, P.r);
  int32_t f = faceindex(P.current, item);
  if (f >= 0) sphereface(P.current, f);
  return P.first && P.hit ? 1 : 0;
}

int32_t qx_scn3d_testcol3dcylinderobj3d(float x, float y, float z, float radius, void* item, void*) {
  if (!item) return node(distsegment(vec3{x, y, z}, C.s, *C.e), radius, C.r);
  auto* o = static_cast<qx_tobj3d*>(item);
  int32_t index = -1;
  for (int32_t k = 0; k < C.scene->objectcount; ++k)
    if (C.scene->objects[k] == o) index = k;
  if (index < 0 || !selected(o, C.mask) || !cylinderclose(o, geometry::source)) return 0;
  const int32_t kept = C.hit;
  C.hit = 0;
  cylinderobject(o, index, -1, geometry::source, true);
  C.hit |= kept;
  return 0;
}

int32_t qx_scn3d_testcol3dcylindersrc(qx_tscn3d* scene, int32_t mask, float sx, float sy, float sz, float r,
                                      float* ex, float* ey, float* ez, int32_t* object, int32_t* face, float* nx,
                                      float* ny, float* nz) {
  return cylinder(scene, mask, sx, sy, sz, r, ex, ey, ez, object, face, nx, ny, nz, geometry::source);
}

int32_t qx_scn3d_testcol3dcylinderdst(qx_tscn3d* scene, int32_t mask, float sx, float sy, float sz, float r,
                                      float* ex, float* ey, float* ez, int32_t* object, int32_t* face, float* nx,
                                      float* ny, float* nz) {
  return cylinder(scene, mask, sx, sy, sz, r, ex, ey, ez, object, face, nx, ny, nz, geometry::transformed);
}

int32_t qx_scn3d_testcol3dcylinderdstamong(qx_tscn3d* scene, const int32_t* objects, int32_t count, int32_t mask,
                                           float sx, float sy, float sz, float r, float* ex, float* ey, float* ez,
                                           int32_t* object, int32_t* face, float* nx, float* ny, float* nz,
                                           qx_tscn3dfacefilter filter, void* user) {
  if (*object != -1)
    return cylinder(scene, mask, sx, sy, sz, r, ex, ey, ez, object, face, nx, ny, nz, geometry::transformed, filter,
                    user);
  return cylinder(scene, mask, sx, sy, sz, r, ex, ey, ez, object, face, nx, ny, nz, geometry::transformed, filter, user,
                  objects, count);
}

int32_t qx_scn3d_testcol3dcylinderoctree(qx_tscn3d* scene, qx_toctree* octree, int32_t mask, float sx, float sy,
                                         float sz, float r, float* ex, float* ey, float* ez, int32_t* object,
                                         int32_t* face, float* nx, float* ny, float* nz) {
  if (!octree || octree->nbnode == 0 || *object != -1)
    return qx_scn3d_testcol3dcylindersrc(scene, mask, sx, sy, sz, r, ex, ey, ez, object, face, nx, ny, nz);
  timed clock;
  return movetest(scene, mask, sx, sy, sz, r, ex, ey, ez, object, face, nx, ny, nz, false,
                  [&] { qx_octree_test(octree, qx_scn3d_testcol3dcylinderobj3d, nullptr); });
}

int32_t qx_scn3d_testcol3dspheresrc(qx_tscn3d* scene, int32_t mask, float mx, float my, float mz, float r,
                                    float* ox, float* oy, float* oz, int32_t* object, int32_t* face, float* nx,
                                    float* ny, float* nz) {
  return sphere(scene, mask, mx, my, mz, r, ox, oy, oz, object, face, nx, ny, nz, geometry::source);
}

int32_t qx_scn3d_touchsphere3dsrc(qx_tscn3d* scene, int32_t mask, float mx, float my, float mz, float r,
                                  qx_tscn3dtouch* memo) {
  if (memo && remembered(scene, mask, vec3{mx, my, mz}, r, *memo)) return 1;
  float ox = 0, oy = 0, oz = 0, nx = 0, ny = 0, nz = 0;
  int32_t object = -1, face = -1;
  const int32_t hit =
      sphere(scene, mask, mx, my, mz, r, &ox, &oy, &oz, &object, &face, &nx, &ny, &nz, geometry::source, true);
  if (memo && hit) remember(scene, object, face, memo);
  return hit;
}

int32_t qx_scn3d_testcol3dcylinderdstfaces(qx_tscn3d* scene, int32_t mask, float sx, float sy, float sz, float r,
                                           float* ex, float* ey, float* ez, int32_t* object, int32_t* face,
                                           float* nx, float* ny, float* nz, qx_tscn3dfacefilter filter, void* user) {
  return cylinder(scene, mask, sx, sy, sz, r, ex, ey, ez, object, face, nx, ny, nz, geometry::transformed, filter,
                  user);
}

int32_t qx_scn3d_testcol3dspheredst(qx_tscn3d* scene, int32_t mask, float mx, float my, float mz, float r,
                                    float* ox, float* oy, float* oz, int32_t* object, int32_t* face, float* nx,
                                    float* ny, float* nz) {
  return sphere(scene, mask, mx, my, mz, r, ox, oy, oz, object, face, nx, ny, nz, geometry::transformed);
}
