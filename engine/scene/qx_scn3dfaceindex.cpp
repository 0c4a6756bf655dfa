// qx_scn3d: the finer index of an object's faces beside its face octree; see
// qx_scn3dfaceindex.h.
#include "qx_scn3dfaceindex.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "qx_octree.h"

// An index and what it was made from.
struct qx_tfaceindex {
  // The arrays, counts and position the index read; any other value means
  // the object changed under it.
  const void* nodes;
  int32_t nodecount;
  const void* excludes;
  int32_t excludecount;
  const void* faces;
  int32_t facecount;
  const void* corners;
  int32_t cornercount;
  const void* points;
  int32_t pointcount;
  float x, y, z;
  bool walk;  // lists the octree's walk (else every face in order)
  bool none;  // no index for this tree: too few items, or a walk too long to list

  std::vector<qx_tfaceindexitem> items;  // by rank
  std::vector<qx_toctreewalkvisit> visits;
  std::vector<int32_t> always;  // ranks every test takes: stopping items and faces of no finite box

  // A tree of boxes over the items that name a face: a node holds its
  // box, and either two children (count 0; the left one follows it) or
  // count items from first in `order`.
  struct box {
    float lo[3], hi[3];
  };
  struct node {
    box b;
    int32_t right;  // index of the right child; for a leaf, the first item in `order`
    int32_t count;  // items of a leaf, 0 for an inner node
  };
  std::vector<node> tree;
  std::vector<int32_t> order;  // item ranks, grouped by leaf
};

namespace {

// The fewest items for which an index pays: measured on a level of box
// rooms (six faces an object), a sphere test through the index of every box
// takes two thirds of the time the face loop takes; below four faces the
// lookup costs what it saves.
constexpr int32_t kthreshold = 4;
int32_t threshold = kthreshold;
constexpr int32_t kleaf = 4;

// Every index made, by the address of the octree of its object, its walk's
// (or in the face loop's) first.
struct indexes {
  std::unordered_map<const qx_toctree*, std::unique_ptr<qx_tfaceindex>> walk, loop;
};
indexes& made() {
  static indexes m;
  return m;
}

void forget(const qx_toctree* octree) {
  indexes& m = made();
  if (!m.walk.empty()) m.walk.erase(octree);
  if (!m.loop.empty()) m.loop.erase(octree);
}

bool current(const qx_tfaceindex& x, const qx_tobj3d* o) {
  const qx_toctree& t = o->octree;
  // The face loop reads no tree, but a tree emptied tells of its object's
  // geometry changing: it is kept to the same tree.
  return x.nodes == t.node && x.nodecount == t.nbnode && x.excludes == t.exclude && x.excludecount == t.nbexclude &&
         x.faces == o->faces && x.facecount == o->facecount && x.corners == o->corners &&
         x.cornercount == o->cornercount && x.points == o->points && x.pointcount == o->pointcount && x.x == o->x &&
         x.y == o->y && x.z == o->z;
}

// The face an item pointer names, as the collision callbacks read it.
int32_t faceof(const qx_tobj3d* o, const void* item) {
  const auto* f = static_cast<const qx_tobj3dface*>(item);
  if (f < o->faces || f >= o->faces + o->facecount) return -1;
  return static_cast<int32_t>(f - o->faces);
}

// The box of a face's corners as the tests read them (source points plus
// the position); false when the face has no corners the tests would read.
bool facebox(const qx_tobj3d* o, int32_t f, qx_tfaceindex::box* b) {
  const qx_tobj3dface& face = o->faces[f];
  if (!o->points || face.first < 0 || face.cornercount < 3 || face.first + face.cornercount > o->cornercount)
    return false;
  const float off[3] = {o->x, o->y, o->z};
  for (int32_t k = 0; k < face.cornercount; ++k) {
    const int32_t p = o->corners[face.first + k].point;
    if (p < 0 || p >= o->pointcount) return false;
    for (int32_t a = 0; a < 3; ++a) {
      const float v = o->points[3 * p + a] + off[a];
      if (k == 0 || v < b->lo[a]) b->lo[a] = v;
      if (k == 0 || v > b->hi[a]) b->hi[a] = v;
    }
  }
  return true;
}

struct entry {
  int32_t rank;
  qx_tfaceindex::box b;
  float centre(int32_t a) const { return 0.5f * (b.lo[a] + b.hi[a]); }
};

// Builds the subtree over entries [from, to) at tree index `at`.
void build(qx_tfaceindex* x, std::vector<entry>& e, int32_t from, int32_t to) {
  const size_t at = x->tree.size();
  x->tree.push_back({});
  qx_tfaceindex::box b = e[static_cast<size_t>(from)].b;
  for (int32_t i = from + 1; i < to; ++i)
    for (int32_t a = 0; a < 3; ++a) {
      b.lo[a] = std::min(b.lo[a], e[static_cast<size_t>(i)].b.lo[a]);
      b.hi[a] = std::max(b.hi[a], e[static_cast<size_t>(i)].b.hi[a]);
    }
  x->tree[at].b = b;
  if (to - from <= kleaf) {
    x->tree[at].right = static_cast<int32_t>(x->order.size());
    x->tree[at].count = to - from;
    for (int32_t i = from; i < to; ++i) x->order.push_back(e[static_cast<size_t>(i)].rank);
    return;
  }
  int32_t axis = 0;
  for (int32_t a = 1; a < 3; ++a)
    if (b.hi[a] - b.lo[a] > b.hi[axis] - b.lo[axis]) axis = a;
  const int32_t middle = from + (to - from) / 2;
  std::nth_element(e.begin() + from, e.begin() + middle, e.begin() + to,
                   [axis](const entry& p, const entry& q) { return p.centre(axis) < q.centre(axis); });
  build(x, e, from, middle);
  x->tree[at].right = static_cast<int32_t>(x->tree.size());
  x->tree[at].count = 0;
  build(x, e, middle, to);
}

std::unique_ptr<qx_tfaceindex> make(const qx_tobj3d* o, bool walk) {
  auto x = std::make_unique<qx_tfaceindex>();
  const qx_toctree& t = o->octree;
  x->nodes = t.node, x->nodecount = t.nbnode, x->excludes = t.exclude, x->excludecount = t.nbexclude;
  x->faces = o->faces, x->facecount = o->facecount, x->corners = o->corners, x->cornercount = o->cornercount;
  x->points = o->points, x->pointcount = o->pointcount, x->x = o->x, x->y = o->y, x->z = o->z;
  x->walk = walk;
  if (walk) {
    int64_t count = t.nbexclude;
    for (int32_t k = 0; k < t.nbnode; ++k) count += t.node[k].nbinclude;
    std::vector<qx_toctreewalkvisit> visits;
    std::vector<qx_toctreewalkitem> items;
    x->none = count < threshold || !qx_octree_listwalk(&t, 8 * t.nbnode + 64, &visits, &items);
    x->visits = std::move(visits);
    for (const qx_toctreewalkitem& i : items)
      x->items.push_back({i.visit, i.pointer ? faceof(o, i.pointer) : -1, i.pointer ? 0 : 1});
  } else {
    // The face loop: every face in order, none under a node.
    x->none = o->facecount < threshold;
    for (int32_t f = 0; !x->none && f < o->facecount; ++f) x->items.push_back({-1, f, 0});
  }
  if (x->none) {
    x->items.clear(), x->visits.clear();
    return x;
  }
  std::vector<entry> entries;
  for (size_t r = 0; r < x->items.size(); ++r) {
    const qx_tfaceindexitem& it = x->items[r];
    if (it.stop) {
      x->always.push_back(static_cast<int32_t>(r));
      continue;
    }
    entry en{static_cast<int32_t>(r), {}};
    if (it.face < 0 || !facebox(o, it.face, &en.b)) continue;  // never tested, or never hit
    bool finite = true;
    for (int32_t a = 0; a < 3; ++a) finite = finite && std::isfinite(en.b.lo[a]) && std::isfinite(en.b.hi[a]);
    if (finite)
      entries.push_back(en);
    else
      x->always.push_back(static_cast<int32_t>(r));
  }
  if (!entries.empty()) build(x.get(), entries, 0, static_cast<int32_t>(entries.size()));
  return x;
}

// Gathers the ranks of the leaves whose boxes `near` accepts, with the
// items every test takes, ascending.
template <typename Near>
void gather(const qx_tfaceindex* x, Near near, std::vector<int32_t>* ranks) {
  ranks->assign(x->always.begin(), x->always.end());
  if (x->tree.empty()) return;
  int32_t stack[64];
  int32_t depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const qx_tfaceindex::node& n = x->tree[static_cast<size_t>(stack[--depth])];
    if (!near(n.b)) continue;
    if (n.count > 0) {
      for (int32_t i = 0; i < n.count; ++i) ranks->push_back(x->order[static_cast<size_t>(n.right + i)]);
      continue;
    }
    const int32_t self = static_cast<int32_t>(&n - x->tree.data());
    stack[depth++] = n.right;
    stack[depth++] = self + 1;
  }
  std::sort(ranks->begin(), ranks->end());
}

}  // namespace

const qx_tfaceindex* qx_scn3d_getfaceindex(qx_tobj3d* object, bool walk) {
  if (!object || (walk && object->octree.nbnode <= 0)) return nullptr;
  auto& m = walk ? made().walk : made().loop;
  auto it = m.find(&object->octree);
  if (it == m.end() || !current(*it->second, object)) {
    // Without the hook nothing could tell a stale index: none is made.
    if (!qx_octree_addchangehook(forget)) return nullptr;
    it = m.insert_or_assign(&object->octree, make(object, walk)).first;
  }
  return it->second->none ? nullptr : it->second.get();
}

const std::vector<qx_tfaceindexitem>& qx_scn3d_faceindexitems(const qx_tfaceindex* index) { return index->items; }
const std::vector<qx_toctreewalkvisit>& qx_scn3d_faceindexvisits(const qx_tfaceindex* index) { return index->visits; }

void qx_scn3d_faceindexsegment(const qx_tfaceindex* index, const float* s, const float* e, double reach,
                               std::vector<int32_t>* ranks) {
  const double a[3] = {s[0], s[1], s[2]}, d[3] = {static_cast<double>(e[0]) - s[0],
                                                  static_cast<double>(e[1]) - s[1],
                                                  static_cast<double>(e[2]) - s[2]};
  // The segment against the box widened by the reach, slab by slab.
  gather(index,
         [&](const qx_tfaceindex::box& b) {
           double t0 = 0.0, t1 = 1.0;
           for (int32_t k = 0; k < 3; ++k) {
             const double lo = b.lo[k] - reach, hi = b.hi[k] + reach;
             if (d[k] == 0.0) {
               if (a[k] < lo || a[k] > hi) return false;
               continue;
             }
             double u = (lo - a[k]) / d[k], v = (hi - a[k]) / d[k];
             if (u > v) std::swap(u, v);
             t0 = std::max(t0, u), t1 = std::min(t1, v);
             if (t0 > t1) return false;
           }
           return true;
         },
         ranks);
}

void qx_scn3d_faceindexsphere(const qx_tfaceindex* index, const float* m, double reach, std::vector<int32_t>* ranks) {
  gather(index,
         [&](const qx_tfaceindex::box& b) {
           double d2 = 0.0;
           for (int32_t k = 0; k < 3; ++k) {
             const double v = m[k];
             const double d = v < b.lo[k] ? b.lo[k] - v : v > b.hi[k] ? v - b.hi[k] : 0.0;
             d2 += d * d;
           }
           return d2 <= reach * reach;
         },
         ranks);
}

void qx_scn3d_setfaceindexthreshold(int32_t items) {
  threshold = items < 0 ? kthreshold : items;
  made().walk.clear();
  made().loop.clear();
}
