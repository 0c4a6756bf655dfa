// qx_scn3d: the mesh tools the importers, the world builder and the level
// editor clean scene geometry with: a face from the pipeline's staging
// buffer, welding, merging triangles into polygons, splitting polygons into
// triangles, face reduction and the split of an object into separate parts.
//
// None of them runs per frame. They share the pipeline's staging buffer
// (nothing else may stage vertices meanwhile) and the welding size as their
// tolerance; every tool that changes faces empties the objects' octrees,
// which only qx_scn3d_insertoctree builds again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qx_array.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_pointgrid.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_scn3dwork.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_scn3d);

// Faces are merged or split in batches: points that no corner uses any more
// are collected after this many inserted faces rather than after each.
constexpr int32_t kcleanupbatch = 8191;
// The collapse's "no candidate" size, larger than any squared edge.
constexpr double kunsettled = 322122547200.0;

struct vec3 {
  float x, y, z;
};

vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float norm2(vec3 a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

int32_t optimizationlevel() { return qx_scn3dwork_optimizationlevel(); }

// The merge of faces into polygons (qx_scn3d_ngonify) works on a mesh: the
// object itself (its arrays, faces inserted through the scene and deleted
// at once), or a copy of it (workmesh, below) in which faces are only
// marked gone and the object's arrays are written once at the end. Both
// answer the same questions, so one text of the merge serves both.
struct objectmesh {
  qx_tobj3d* o;
  const qx_tobj3dface& face(int32_t f) const { return o->faces[f]; }
  const qx_tobj3dcorner& corner(int32_t f, int32_t k) const { return o->corners[o->faces[f].first + k]; }
  vec3 point(int32_t p) const { return {o->points[3 * p], o->points[3 * p + 1], o->points[3 * p + 2]}; }
  vec3 origin() const { return {o->x, o->y, o->z}; }
  // Read afresh for every pair, as the merge is defined (the read also sets
  // the pipeline's welding size from the settings).
  float weldingsize() const { return qx_eng3d_getweldingsize(); }
};

// A face's corner k and its point, in object space and in the scene.
template <class M>
vec3 cornerpoint(const M& m, int32_t f, int32_t k) {
  return m.point(m.corner(f, k).point);
}
template <class M>
vec3 worldof(const M& m, int32_t f, int32_t k) {
  const vec3 p = cornerpoint(m, f, k), o = m.origin();
  return {p.x + o.x, p.y + o.y, p.z + o.z};
}
qx_tobj3dcorner& cornerof(qx_tobj3d* o, int32_t f, int32_t k) { return o->corners[o->faces[f].first + k]; }
vec3 pointof(const qx_tobj3d* o, int32_t p) { return objectmesh{const_cast<qx_tobj3d*>(o)}.point(p); }
vec3 cornerpoint(qx_tobj3d* o, int32_t f, int32_t k) { return cornerpoint(objectmesh{o}, f, k); }

// The unit normal of corners a, b, c of a face, by the pipeline's rule.
template <class M>
vec3 unitnormal(const M& m, int32_t f, int32_t a, int32_t b, int32_t c) {
  const vec3 p = cornerpoint(m, f, a), q = cornerpoint(m, f, b), r = cornerpoint(m, f, c);
  vec3 n;
  qx_eng3d_getcrossproduct(p.x, p.y, p.z, q.x, q.y, q.z, r.x, r.y, r.z, &n.x, &n.y, &n.z);
  qx_eng3d_normalizevector(&n.x, &n.y, &n.z);
  return n;
}
vec3 unitnormal(qx_tobj3d* o, int32_t f, int32_t a, int32_t b, int32_t c) {
  return unitnormal(objectmesh{o}, f, a, b, c);
}

// Removes every point no corner refers to (the point that moves into its
// index is looked at next).
void cleanpoints(qx_tobj3d* o) {
  std::vector<uint8_t> used(static_cast<size_t>(o->pointcount), 0);
  for (int32_t c = 0; c < o->cornercount; ++c)
    if (o->corners[c].point >= 0 && o->corners[c].point < o->pointcount) used[static_cast<size_t>(o->corners[c].point)] = 1;
  for (int32_t p = o->pointcount - 1; p >= 0; --p)
    if (!used[static_cast<size_t>(p)]) qx_obj3d_deletepoint(o, p);
}

// The faces a tool inserts bring points without normals, and the point
// cleanup takes the old points' normals with them: an object that had
// normals gets them again for its new points (the final weld then keeps
// them up to date), rather than losing them.
void keepnormals(qx_tobj3d* o, bool had) {
  if (had && o->normalcount != o->pointcount) qx_obj3d_rebuildnormal(o);
}

// Stages corner k of face f: object-space point, source colour, the four
// channels' coordinates.
template <class M>
void stagecorner(const M& m, int32_t f, int32_t k) {
  const qx_tobj3dcorner& c = m.corner(f, k);
  const vec3 p = m.point(c.point);
  qx_eng3d_insertrenderface3d(p.x, p.y, p.z, c.sr, c.sg, c.sb, c.u, c.v);
}

// The arguments of a face insert that copy a face's attributes.
struct likeface {
  int32_t material[4], c0[4], c1[4], c2[4], c3[4], shader[4];
  explicit likeface(const qx_tobj3dface& face) {
    for (int32_t c = 0; c < 4; ++c) {
      material[c] = face.material[c];
      c0[c] = face.colour[c][0], c1[c] = face.colour[c][1], c2[c] = face.colour[c][2], c3[c] = face.colour[c][3];
      shader[c] = face.shader[c];
    }
  }
};

// Appends the staged polygon as a face with the attributes of face f.
void insertlike(qx_tscn3d* scene, int32_t object, int32_t f) {
  qx_tobj3d* o = scene->objects[object];
  const qx_tobj3dface face = o->faces[f];
  const likeface like(face);
  const int32_t before = o->facecount;
  qx_scn3d_insertobj3dface(scene, object, face.channelcount, like.material, like.c0, like.c1, like.c2, like.c3,
                           like.shader, static_cast<int32_t>(face.flags & 1u));
  if (o->facecount > before) o->faces[o->facecount - 1].flags = face.flags;
}

bool sameattributes(const qx_tobj3dface& a, const qx_tobj3dface& b) {
  if (a.channelcount != b.channelcount) return false;
  for (int32_t c = 0; c < a.channelcount && c < 4; ++c) {
    if (a.shader[c] != b.shader[c] || a.material[c] != b.material[c]) return false;
    if (std::memcmp(a.colour[c], b.colour[c], 4) != 0) return false;
  }
  return true;
}

// Corners a of face A and b of face B hold the same texture place on every
// channel (channels past the count read 0 on both sides).
template <class M>
bool samecoords(const M& m, int32_t fa, int32_t a, int32_t fb, int32_t b) {
  const qx_tobj3dcorner& p = m.corner(fa, a);
  const qx_tobj3dcorner& q = m.corner(fb, b);
  const int32_t ca = m.face(fa).channelcount, cb = m.face(fb).channelcount;
  for (int32_t c = 0; c < 4; ++c) {
    const float pu = c < ca ? p.u[c] : 0.0f, pv = c < ca ? p.v[c] : 0.0f;
    const float qu = c < cb ? q.u[c] : 0.0f, qv = c < cb ? q.v[c] : 0.0f;
    if (pu - qu > 4.0f || qu - pu > 4.0f || pv - qv > 4.0f || qv - pv > 4.0f) return false;
  }
  return true;
}

// The polygon of a merge passes when every fan triangle turns the way of the
// first (no normal differs from the first by more than 1 squared). A first
// triangle without area gives no way to compare with: every difference
// from a zero normal is 1, so any fold would pass; such a polygon is taken
// as bad (rotated when the merge allows it).
template <class M>
bool wellshaped(const M& m, int32_t f) {
  const int32_t n = m.face(f).cornercount;
  if (n < 3) return false;
  const vec3 ref = unitnormal(m, f, 0, 1, 2);
  if (norm2(ref) == 0.0f) return false;
  for (int32_t k = 1; k < n - 2; ++k)
    if (norm2(unitnormal(m, f, 0, k + 1, k + 2) - ref) > 1.0f) return false;
  return true;
}

// The first corner record of a run moves to its end.
void rotaterun(qx_tobj3dcorner* run, int32_t n) {
  if (n < 2) return;
  const qx_tobj3dcorner first = run[0];
  std::memmove(run, run + 1, sizeof(qx_tobj3dcorner) * static_cast<size_t>(n - 1));
  run[n - 1] = first;
}

// The merge on the object's own arrays; the points of deleted faces are
// collected in batches (the counter runs over the whole call).
struct mergeobject : objectmesh {
  qx_tscn3d* scene;
  int32_t object;
  int32_t* inserted;
  int32_t insertlike(int32_t f) {
    const int32_t before = o->facecount;
    ::insertlike(scene, object, f);
    return o->facecount > before ? o->facecount - 1 : -1;
  }
  void rotate(int32_t f) { rotaterun(o->corners + o->faces[f].first, o->faces[f].cornercount); }
  void erase(int32_t f) { qx_obj3d_deleteface(o, f); }
  void rejected() {
    if (++*inserted > kcleanupbatch) {
      cleanpoints(o);
      *inserted = 0;
    }
  }
  void accepted(int32_t i) {
    if (++*inserted > kcleanupbatch || i == o->facecount - 1) {
      cleanpoints(o);
      *inserted = 0;
    }
  }
};

// Tries to merge faces i and j of the mesh into one polygon appended at the
// end; true when it was kept (i and j are then deleted).
template <class M>
bool trymerge(M& m, int32_t i, int32_t j, int32_t mode) {
  const qx_tobj3dface A = m.face(i), B = m.face(j);
  const int32_t ca = A.cornercount, cb = B.cornercount;
  if (ca + cb - 2 > 256 || ca < 3 || cb < 3) return false;
  if (!sameattributes(A, B)) return false;
  auto rough = [&](int32_t f) {
    const vec3 p0 = cornerpoint(m, f, 0), p1 = cornerpoint(m, f, 1), p2 = cornerpoint(m, f, 2);
    const vec3 u = p1 - p0, v = p2 - p1;
    vec3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = qx_driver_fastsqrt(norm2(n));
    if (length != 0.0f) n = {n.x / length, n.y / length, n.z / length};
    return n;
  };
  const float d2 = norm2(rough(i) - rough(j));
  if (!(d2 < 1.0f)) return false;
  const bool restricted = !(mode == 1 && d2 < 0.01f);
  const float w = m.weldingsize();
  const float w2 = w * w;
  int32_t ea = -1, eb = -1;
  for (int32_t a = 0; a < ca && ea < 0; ++a) {
    if (restricted && a != 0 && a != ca - 1) continue;
    const int32_t a1 = (a + 1) % ca;
    for (int32_t b = 0; b < cb; ++b) {
      if (restricted && b != 0 && b != cb - 1) continue;
      const int32_t b1 = (b + 1) % cb;
      if (norm2(worldof(m, i, a) - worldof(m, j, b1)) > w2 || norm2(worldof(m, i, a1) - worldof(m, j, b)) > w2)
        continue;
      if (!samecoords(m, i, a, j, b1) || !samecoords(m, i, a1, j, b)) continue;
      ea = a, eb = b;
      break;
    }
  }
  if (ea < 0) return false;
  qx_eng3d_resetrenderface();
  for (int32_t k = 0; k < ea; ++k) stagecorner(m, i, k);
  for (int32_t k = eb + 1; k < cb; ++k) stagecorner(m, j, k);
  for (int32_t k = 0; k < eb; ++k) stagecorner(m, j, k);
  for (int32_t k = ea + 1; k < ca; ++k) stagecorner(m, i, k);
  const int32_t made = m.insertlike(i);
  if (made < 0) return false;
  bool good = wellshaped(m, made);
  for (int32_t turn = 0; !good && !restricted && turn < m.face(made).cornercount; ++turn) {
    m.rotate(made);
    good = wellshaped(m, made);
  }
  if (!good) {
    m.erase(made);
    m.rejected();
    return false;
  }
  m.erase(j);
  m.erase(i);
  m.accepted(i);
  return true;
}

// A copy of an object for the merge: faces by the order they were made (the
// object's, then each polygon appended), a face gone only marked so, the
// live ones linked in order; the corners of faces found through a grid of
// their places in the scene, so that the faces a face may merge with (those
// with a corner within the welding size of one of its own) are found
// without a walk over every face. The object's arrays are written once at
// the end: the faces left in order, their corners in runs in that order,
// the points they name in the order they were made.
struct workmesh {
  struct entry {
    qx_tobj3dface f;       // first: the run's start in corners
    int32_t prev, next;    // the live faces before and after, -1 none
    bool live;
  };
  qx_tscn3d* scene;
  qx_tobj3d* o;
  vec3 at;  // the object's position
  std::vector<entry> faces;
  std::vector<qx_tobj3dcorner> corners;
  std::vector<float> points;
  int32_t head = -1, tail = -1;
  float weld;  // the welding size, settled: every read would give it
  qx_pointgrid grid;
  std::vector<int32_t> owner;   // per corner filed: its face
  std::vector<uint32_t> seen;   // per face: the last search that met it
  uint32_t search = 0;

  workmesh(qx_tscn3d* s, qx_tobj3d* object, float reach)
      : scene(s), o(object), at{object->x, object->y, object->z}, weld(reach),
        grid(reach, static_cast<size_t>(object->cornercount)) {
    // Room for what the merge appends, taken once: a polygon it makes
    // brings new corners and as many new points, and a terrain's merge
    // about doubles its corners. Grown by doubling instead, every array
    // would be copied into a fresh block on the way.
    const size_t ncorners = static_cast<size_t>(o->cornercount), nfaces = static_cast<size_t>(o->facecount);
    points.reserve(3 * (static_cast<size_t>(o->pointcount) + ncorners));
    points.assign(o->points, o->points + 3 * static_cast<size_t>(o->pointcount));
    corners.reserve(2 * ncorners);
    corners.assign(o->corners, o->corners + o->cornercount);
    owner.reserve(2 * ncorners);
    faces.reserve(2 * nfaces);
    seen.reserve(2 * nfaces);
    for (int32_t f = 0; f < o->facecount; ++f) append(o->faces[f]);
  }

  const qx_tobj3dface& face(int32_t f) const { return faces[static_cast<size_t>(f)].f; }
  const qx_tobj3dcorner& corner(int32_t f, int32_t k) const {
    return corners[static_cast<size_t>(face(f).first + k)];
  }
  vec3 point(int32_t p) const {
    const float* q = &points[3 * static_cast<size_t>(p)];
    return {q[0], q[1], q[2]};
  }
  vec3 origin() const { return at; }
  float weldingsize() const { return weld; }

  // Links the face (its corners in place already) at the end, files them.
  int32_t append(const qx_tobj3dface& f) {
    const int32_t id = static_cast<int32_t>(faces.size());
    faces.push_back({f, tail, -1, true});
    if (tail >= 0) faces[static_cast<size_t>(tail)].next = id;
    if (head < 0) head = id;
    tail = id;
    for (int32_t k = 0; k < f.cornercount; ++k) {
      const vec3 p = worldof(*this, id, k);
      const float xyz[3] = {p.x, p.y, p.z};
      owner.push_back(id);
      grid.insert(static_cast<int32_t>(owner.size()) - 1, xyz);
    }
    seen.push_back(0);
    return id;
  }
  int32_t insertlike(int32_t f) {
    const int32_t n = qx_eng3d_state.staged;
    if (n < 3) return -1;
    const qx_tobj3dface& model = face(f);
    const likeface like(model);
    const qx_scn3dfacelook look{model.channelcount, like.material, {like.c0, like.c1, like.c2, like.c3}, like.shader,
                                static_cast<int32_t>(model.flags & 1u)};
    const uint32_t flags = model.flags;
    const int32_t p = static_cast<int32_t>(points.size() / 3), c = static_cast<int32_t>(corners.size());
    points.resize(points.size() + 3 * static_cast<size_t>(n));
    corners.resize(corners.size() + static_cast<size_t>(n));
    qx_tobj3dface made;
    qx_scn3dwork_fillstaged(&made, &corners[static_cast<size_t>(c)], &points[3 * static_cast<size_t>(p)], p, c, look);
    made.flags = flags;
    return append(made);
  }
  void rotate(int32_t f) { rotaterun(&corners[static_cast<size_t>(face(f).first)], face(f).cornercount); }
  void erase(int32_t f) {
    entry& x = faces[static_cast<size_t>(f)];
    x.live = false;
    if (x.prev >= 0) faces[static_cast<size_t>(x.prev)].next = x.next; else head = x.next;
    if (x.next >= 0) faces[static_cast<size_t>(x.next)].prev = x.prev; else tail = x.prev;
  }
  void rejected() {}
  void accepted(int32_t) {}

  // The live faces after f with a corner near one of f's, in order.
  void partners(int32_t f, std::vector<int32_t>* out) {
    out->clear();
    ++search;
    for (int32_t k = 0; k < face(f).cornercount; ++k) {
      const vec3 p = worldof(*this, f, k);
      const float xyz[3] = {p.x, p.y, p.z};
      // The corners of faces gone leave the grid as they are met: each
      // polygon a merge makes files all its corners again, so a place on
      // the edge of a growing polygon would keep one corner per step.
      grid.nearlive(
          xyz, [&](int32_t entry) { return !faces[static_cast<size_t>(owner[static_cast<size_t>(entry)])].live; },
          [&](int32_t entry) {
            const int32_t g = owner[static_cast<size_t>(entry)];
            if (g <= f || seen[static_cast<size_t>(g)] == search) return;
            seen[static_cast<size_t>(g)] = search;
            out->push_back(g);
          });
    }
    std::sort(out->begin(), out->end());
  }

  // The object's arrays from the live faces.
  void write() {
    std::vector<int32_t> to(points.size() / 3, -1);
    int32_t nfaces = 0, ncorners = 0, npoints = 0;
    for (int32_t f = head; f >= 0; f = faces[static_cast<size_t>(f)].next) {
      ++nfaces;
      ncorners += face(f).cornercount;
      for (int32_t k = 0; k < face(f).cornercount; ++k) {
        int32_t& t = to[static_cast<size_t>(corner(f, k).point)];
        if (t < 0) t = 0;
      }
    }
    for (int32_t& t : to)
      if (t == 0) t = npoints++;
    qx_array_free(&o->facecount, qx_obj3d_cells(&o->faces), kSource, __LINE__);
    qx_array_free(&o->cornercount, qx_obj3d_cells(&o->corners), kSource, __LINE__);
    qx_array_free(&o->pointcount, qx_obj3d_cells(&o->points), kSource, __LINE__);
    qx_array_free(&o->normalcount, qx_obj3d_cells(&o->normals), kSource, __LINE__);
    qx_array_create(&o->facecount, qx_obj3d_cells(&o->faces), sizeof(qx_tobj3dface), nfaces, kSource, __LINE__);
    qx_array_create(&o->cornercount, qx_obj3d_cells(&o->corners), sizeof(qx_tobj3dcorner), ncorners, kSource,
                    __LINE__);
    qx_array_create(&o->pointcount, qx_obj3d_cells(&o->points), 12, npoints, kSource, __LINE__);
    int32_t fo = 0, co = 0;
    for (int32_t f = head; f >= 0 && fo < o->facecount; f = faces[static_cast<size_t>(f)].next) {
      qx_tobj3dface out = face(f);
      for (int32_t k = 0; k < out.cornercount && co < o->cornercount; ++k) {
        o->corners[co + k] = corner(f, k);
        o->corners[co + k].point = to[static_cast<size_t>(corner(f, k).point)];
      }
      out.first = co;
      co += out.cornercount;
      o->faces[fo++] = out;
    }
    for (size_t p = 0; p < to.size(); ++p)
      if (to[p] >= 0 && to[p] < o->pointcount) std::memcpy(&o->points[3 * to[p]], &points[3 * p], 12);
  }
};

// Whether the merge may work on a copy of the object: faces whose runs of
// corners follow one another in face order from the first corner, corners
// that name points, every place in the scene a number (an edge test with no
// number in it never refuses, so such faces would merge with faces the grid
// does not find), and a welding size that is one.
bool copyable(const qx_tobj3d* o, float w) {
  if (!std::isfinite(w) || !std::isfinite(w * w)) return false;
  int32_t next = 0;
  for (int32_t f = 0; f < o->facecount; ++f) {
    if (o->faces[f].first != next) return false;
    next += o->faces[f].cornercount;
  }
  if (next != o->cornercount) return false;
  for (int32_t c = 0; c < o->cornercount; ++c) {
    const int32_t p = o->corners[c].point;
    if (p < 0 || p >= o->pointcount) return false;
    const float x = o->x + o->points[3 * p], y = o->y + o->points[3 * p + 1], z = o->z + o->points[3 * p + 2];
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  }
  return true;
}

// The welding size the merge's edge test reads (qx_eng3d_getweldingsize,
// which also sets the pipeline's from the settings), when reading it
// changes nothing: the copy runs that test on fewer pairs than the walk
// over every pair, so it may only when the reads are all alike.
bool settledweldingsize(float* w) {
  float v = static_cast<float>(qx_field_getnamedkeyint(qx_sys_getfield(), "importer_weldingsize", -1)) / 256.0f;
  if (v < 0.0f) v = 0.0f;
  if (v > 256.0f) v = 256.0f;
  *w = v;
  return qx_eng3d_state.weldingsize == v;
}

// The merge of one object on its copy: face i tries, in order, only the
// later faces with a corner near its own (any other fails the edge test,
// before the test has any effect); after a merge the walk goes back to the
// face before i, or to the first face, as the walk by index does.
void ngonifycopy(qx_tscn3d* scene, qx_tobj3d* o, int32_t mode, float w) {
  workmesh m(scene, o, w);
  std::vector<int32_t> partners;
  for (int32_t i = m.head; i >= 0;) {
    bool merged = false;
    m.partners(i, &partners);
    for (int32_t j : partners)
      if (m.faces[static_cast<size_t>(j)].live && trymerge(m, i, j, mode)) {
        merged = true;
        break;
      }
    const int32_t before = m.faces[static_cast<size_t>(i)].prev;
    i = merged ? (before >= 0 ? before : m.head) : m.faces[static_cast<size_t>(i)].next;
  }
  m.write();
  qx_obj3d_makepointer(o, scene);
}

// Edge k of face f as its two point indices.
void edgeof(qx_tobj3d* o, int32_t f, int32_t k, int32_t* p, int32_t* q) {
  const int32_t n = o->faces[f].cornercount;
  *p = cornerof(o, f, k).point;
  *q = cornerof(o, f, (k + 1) % n).point;
}

// Face g other than f has the edge (p, q) in either direction.
bool hasedge(qx_tobj3d* o, int32_t g, int32_t p, int32_t q) {
  const int32_t n = o->faces[g].cornercount;
  for (int32_t k = 0; k < n; ++k) {
    int32_t a, b;
    edgeof(o, g, k, &a, &b);
    if ((a == p && b == q) || (a == q && b == p)) return true;
  }
  return false;
}

bool validface(const qx_tscn3d* scene, int32_t object, int32_t face) {
  return scene && object >= 0 && object < scene->objectcount && face >= 0 &&
         face < scene->objects[object]->facecount;
}

int32_t totalfaces(const qx_tscn3d* scene) {
  int32_t total = 0;
  for (int32_t k = 0; k < scene->objectcount; ++k) total += scene->objects[k]->facecount;
  return total;
}

// The face of the scene whose collapse costs least: the shortest longest
// edge among faces whose every edge joins a closed face turned the same way.
bool choosecollapse(qx_tscn3d* scene, int32_t* object, int32_t* face) {
  double best = kunsettled;
  bool found = false;
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (o->facecount < 2) continue;
    for (int32_t f = 0; f < o->facecount; ++f) {
      const int32_t n = o->faces[f].cornercount;
      if (n < 3) continue;
      double size = 0.0;
      for (int32_t c = 0; c + 1 < n; ++c) {
        const double d = norm2(cornerpoint(o, f, c + 1) - cornerpoint(o, f, c));
        if (d > size) size = d;
      }
      if (!(size < best)) continue;
      const vec3 nf = unitnormal(o, f, 0, 1, 2);
      for (int32_t e = 0; e < n; ++e) {
        int32_t p, q;
        edgeof(o, f, e, &p, &q);
        bool settled = false;
        for (int32_t g = 0; g < o->facecount && !settled; ++g) {
          if (g == f || o->faces[g].cornercount < 3 || !hasedge(o, g, p, q)) continue;
          const vec3 ng = unitnormal(o, g, 0, 1, 2);
          settled = qx_eng3d_getscalarproduct(ng.x, ng.y, ng.z, nf.x, nf.y, nf.z) >= 0.5f &&
                    qx_scn3d_isfaceclosed(scene, k, g);
        }
        if (!settled) {
          size += kunsettled;
          break;
        }
      }
      if (size < best) {
        best = size;
        *object = k;
        *face = f;
        found = true;
      }
    }
  }
  return found;
}

void weldall(qx_tscn3d* scene) {
  for (int32_t k = 0; k < scene->objectcount; ++k) qx_obj3d_weld(scene->objects[k]);
  qx_scn3d_snapall(scene, nullptr);
}

// Every face of the object whose centre lies within distance of seed s.
void around(qx_tobj3d* o, int32_t s, float distance, std::vector<int32_t>* group) {
  group->clear();
  float sx, sy, sz;
  qx_obj3d_getfacecenter(o, s, &sx, &sy, &sz);
  for (int32_t g = 0; g < o->facecount; ++g) {
    float x, y, z;
    qx_obj3d_getfacecenter(o, g, &x, &y, &z);
    const float dx = x - sx, dy = y - sy, dz = z - sz;
    if (qx_driver_sqrt(dx * dx + dy * dy + dz * dz) <= distance) group->push_back(g);
  }
}

// The frame of the two face rewriters: every object but those with morph
// targets (their point arrays are tied to the targets), its octree emptied
// and its normals kept, then a weld of the duplicate points the new faces
// brought.
template <typename F>
void rewrite(qx_tscn3d* scene, const char* text, F faces) {
  {
    qx_scn3dprogress bar(text);
    bar.show(0);
    for (int32_t object = 0; object < scene->objectcount; ++object) {
      bar.share(object, scene->objectcount, 256);
      qx_tobj3d* o = scene->objects[object];
      qx_octree_deleteall(&o->octree);
      if (o->morphcount != 0) continue;
      const bool normals = o->normalcount > 0;
      faces(object, o);
      keepnormals(o, normals);
    }
  }
  qx_scn3d_weld(scene);
}

// The merge of the scene's objects: on copies where allowed (copy), else
// by the walk over every pair of faces.
void ngonify(qx_tscn3d* scene, int32_t mode, bool copy) {
  if (!scene || optimizationlevel() != 2) return;
  qx_winbox_printconsol("Ngonifying...");
  int32_t inserted = 0;
  rewrite(scene, "Ngonifying...", [&](int32_t object, qx_tobj3d* o) {
    float w = 0.0f;
    if (copy && settledweldingsize(&w) && copyable(o, w)) {
      ngonifycopy(scene, o, mode, w);
      return;
    }
    mergeobject m{{o}, scene, object, &inserted};
    int32_t i = 0;
    while (i < o->facecount) {
      bool merged = false;
      for (int32_t j = i + 1; j < o->facecount; ++j)
        if (trymerge(m, i, j, mode)) {
          merged = true;
          break;
        }
      i = merged ? (i > 0 ? i - 1 : 0) : i + 1;
    }
  });
}

}  // namespace

void qx_scn3d_weld(qx_tscn3d* scene) {
  if (!scene) return;
  qx_scn3dprogress bar("Welding...");
  const int32_t n = scene->objectcount;
  for (int32_t i = 0; i < n; ++i) {
    bar.share(i, n, 128);
    qx_obj3d_weld(scene->objects[i]);
  }
  qx_scn3d_snapall(scene, &bar);
}

void qx_scn3d_ngonify(qx_tscn3d* scene, int32_t mode) { ngonify(scene, mode, true); }

void qx_scn3d_ngonifyplain(qx_tscn3d* scene, int32_t mode) { ngonify(scene, mode, false); }

void qx_scn3d_trianglify(qx_tscn3d* scene) {
  if (!scene) return;
  int32_t inserted = 0;
  rewrite(scene, "Trianglifying...", [&](int32_t object, qx_tobj3d* o) {
    for (int32_t f = o->facecount - 1; f >= 0; --f) {
      const int32_t n = o->faces[f].cornercount;
      for (int32_t k = 0; k < n - 2; ++k) {
        qx_eng3d_resetrenderface();
        stagecorner(objectmesh{o}, f, 0);
        stagecorner(objectmesh{o}, f, k + 1);
        stagecorner(objectmesh{o}, f, k + 2);
        insertlike(scene, object, f);
      }
      qx_obj3d_deleteface(o, f);
      if (f == 0 || ++inserted > kcleanupbatch) {
        cleanpoints(o);
        inserted = 0;
      }
    }
  });
}

int32_t qx_scn3d_isfaceclosed(qx_tscn3d* scene, int32_t object, int32_t face) {
  if (!validface(scene, object, face)) return 0;
  qx_tobj3d* o = scene->objects[object];
  for (int32_t k = 0; k < o->faces[face].cornercount; ++k) {
    int32_t p, q;
    edgeof(o, face, k, &p, &q);
    bool partner = false;
    for (int32_t g = 0; g < o->facecount && !partner; ++g) partner = g != face && hasedge(o, g, p, q);
    if (!partner) return 0;
  }
  return 1;
}

void qx_scn3d_optimizeface(qx_tscn3d* scene, int32_t target) {
  if (!scene || target < 2) return;
  {
    qx_scn3dprogress bar("Optimizing scn3d...");
    bar.show(0);
    qx_scn3d_deleteoctree(scene);
    const int32_t start = totalfaces(scene);
    int32_t total = start;
    const float w = qx_eng3d_getweldingsize();
    while (total > target) {
      bar.share(start - total, start - target, 256);
      int32_t chosen = -1, f = -1;
      if (!choosecollapse(scene, &chosen, &f)) break;
      qx_tobj3d* O = scene->objects[chosen];
      const int32_t n = O->faces[f].cornercount;
      vec3 m = {0.0f, 0.0f, 0.0f};
      for (int32_t c = 0; c < n; ++c) {
        const vec3 p = cornerpoint(O, f, c);
        m.x += p.x, m.y += p.y, m.z += p.z;
      }
      m = {m.x / n, m.y / n, m.z / n};
      for (int32_t k = 0; k < scene->objectcount; ++k) {
        qx_tobj3d* P = scene->objects[k];
        for (int32_t q = 0; q < P->pointcount; ++q)
          for (int32_t c = 0; c < n; ++c) {
            const int32_t r = cornerof(O, f, c).point;
            if (P == O && q == r) continue;
            const vec3 pq = pointof(P, q), pr = pointof(O, r);
            const vec3 d = {P->x + pq.x - (O->x + pr.x), P->y + pq.y - (O->y + pr.y), P->z + pq.z - (O->z + pr.z)};
            if (!(norm2(d) < w * w)) continue;
            P->points[3 * q] = O->x + m.x - P->x;
            P->points[3 * q + 1] = O->y + m.y - P->y;
            P->points[3 * q + 2] = O->z + m.z - P->z;
          }
      }
      qx_obj3d_deleteface(O, f);
      weldall(scene);
      const int32_t now = totalfaces(scene);
      if (now == total) break;
      total = now;
    }
    qx_scn3d_weld(scene);
    qx_scn3d_rebuildnormal(scene);
    qx_scn3d_check(scene);
    char line[64];
    std::snprintf(line, sizeof line, "Total face: %d", totalfaces(scene));
    qx_winbox_printconsol(line);
  }
}

void qx_scn3d_explodeobj3d(qx_tscn3d* scene, int32_t object, float distance) {
  if (!scene || object < 0 || object >= scene->objectcount || !(distance > 1.0f)) return;
  const int32_t level = optimizationlevel();
  if (level == 0) return;
  qx_tobj3d* o = scene->objects[object];
  qx_octree_deleteall(&o->octree);
  qx_winbox_printconsol("Exploding object...");
  qx_winbox_printconsol(o->name);
  std::vector<int32_t> A, B;
  int32_t part = 0;
  {
    qx_scn3dprogress bar("Exploding object...");
    const int32_t start = o->facecount;
    for (;;) {
      bar.share(start - o->facecount, start, 256);
      A.clear();
      for (int32_t s = 0; s < o->facecount; ++s) {
        around(o, s, distance, &B);
        if (B.size() > A.size()) A.swap(B);
        B.clear();
        if (level != 2) break;
      }
      // A face whose centre is no number is near nothing, not even itself:
      // such an object is left whole rather than split forever.
      if (static_cast<int32_t>(A.size()) == o->facecount || A.empty()) {
        qx_obj3d_weld(o);
        qx_obj3d_centerpivot(o);
        break;
      }
      qx_scn3d_copyobj3d(scene, object);
      qx_tobj3d* copy = scene->objects[scene->objectcount - 1];
      char name[160];
      std::snprintf(name, sizeof name, "%s_exploded%d", o->name, part);
      qx_obj3d_setname(copy, name);
      for (size_t k = A.size(); k-- > 0;) qx_obj3d_deleteface(o, A[k]);
      size_t at = 0;
      B.clear();
      for (int32_t g = 0; g < copy->facecount; ++g) {
        while (at < A.size() && A[at] < g) ++at;
        if (at == A.size() || A[at] != g) B.push_back(g);
      }
      for (size_t k = B.size(); k-- > 0;) qx_obj3d_deleteface(copy, B[k]);
      qx_obj3d_weld(copy);
      qx_obj3d_centerpivot(copy);
      A.clear();
      B.clear();
      ++part;
    }
  }
  qx_scn3d_check(scene);
}
