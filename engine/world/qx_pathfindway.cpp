// qx_pathfind: way tables and the nearest-node searches.
//
// The table is found by randomised greedy walks, not by a shortest-path
// search. For each pair (i, j) without a step yet, up to 16 walks leave i;
// each step takes the link whose target was visited least (nearest to j
// among equals), never back to i nor to a node already on the walk, and
// ends on j or on a node that already knows its way to j. The shortest of
// the completed walks gives i its step, and every node along it that has no
// step toward j yet takes the walk's next step: most pairs are filled by
// earlier walks and never walked themselves. After each completed walk the
// visit counts become random bits, so that the next walk tries other turns.
//
// The searches look for the nearest node in sight of a point; with an octree
// they skip the cells that cannot hold a nearer node, without one they stop
// at the first node whose sphere holds the point.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qx_array.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_octree.h"
#include "qx_pathfind.h"
#include "qx_pathfindwork.h"
#include "qx_scn3dwork.h"
#include "qx_sys.h"

using namespace qx_pathfindwork;

namespace {

constexpr int32_t kway = sizeof(qx_tpathfindway);
constexpr int32_t kattempts = 16;
constexpr float ksmallestcell = 32.0f;

float dist2(const qx_tpathfindnode& a, const qx_tpathfindnode& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return dx * dx + dy * dy + dz * dz;
}

void buildoctree(qx_tpathfind* g) {
  float lo[3], hi[3];
  for (int32_t i = 0; i < g->nbnode; ++i) {
    const qx_tpathfindnode& n = g->node[i];
    const float p[3] = {n.x, n.y, n.z};
    for (int a = 0; a < 3; ++a) {
      if (i == 0 || p[a] - n.radius < lo[a]) lo[a] = p[a] - n.radius;
      if (i == 0 || p[a] + n.radius > hi[a]) hi[a] = p[a] + n.radius;
    }
  }
  float size = 0.0f;
  for (int a = 0; a < 3; ++a) {
    const float extent = qx_eng3d_fabsolute(hi[a] - lo[a]);
    if (extent > size) size = extent;
  }
  qx_toctree* t = qx_octree_new((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, size * 0.5f,
                                ksmallestcell, qx_pathfind_octreebuildcb, g);
  if (t) adoptoctree(g, t);
}

// One entry of a walk: the node reached, the link's radius, the step's length.
using walk = std::vector<qx_tpathfindway>;

struct builder {
  qx_tpathfind* g;
  int32_t n;
  std::vector<int32_t> visits;
  std::vector<int32_t> onwalk;  // stamp of the walk a node was last reached by
  int32_t stamp = 0;

  bool known(int32_t t, int32_t j) const { return g->node[t].way[j].next != -1; }

  // The next node from cur toward j, -1 when no link leads anywhere new.
  int32_t choose(int32_t i, int32_t cur, int32_t j, int32_t* link) const {
    const qx_tpathfindnode& c = g->node[cur];
    int32_t best = -1;
    float near = 0.0f;
    for (int32_t k = 0; k < c.nblink; ++k) {
      const int32_t t = c.link[k].target;
      if (!inside(g, t) || t == i || onwalk[t] == stamp) continue;
      const float d = dist2(g->node[t], g->node[j]);
      if (best < 0 || visits[t] < visits[best] || (visits[t] == visits[best] && d < near)) {
        best = t;
        near = d;
        *link = k;
      }
    }
    return best;
  }

  // One attempt from i toward j: true with the walk when it completed.
  bool attempt(int32_t i, int32_t j, walk* w) {
    w->clear();
    ++stamp;
    int32_t cur = i;
    for (int32_t s = 0; s < 2 * n; ++s) {
      int32_t k = 0;
      const int32_t t = choose(i, cur, j, &k);
      // No way out of i itself: whether a node may be taken does not hang
      // on the visit counts, so every further step would end here too.
      if (t < 0 && cur == i) return false;
      if (t < 0) {
        // A dead end: the walk starts again from i within the same steps.
        w->clear();
        ++stamp;
        cur = i;
        continue;
      }
      const qx_tpathfindnode& c = g->node[cur];
      const float length = qx_driver_fastsqrt(dist2(c, g->node[t]));
      w->push_back({t, c.link[k].radius, length});
      onwalk[t] = stamp;
      ++visits[t];
      if (t == j || known(t, j)) return true;
      cur = t;
    }
    return false;
  }

  void pair(int32_t i, int32_t j) {
    std::fill(visits.begin(), visits.end(), 0);
    if (i == j || known(i, j)) return;
    walk best, w;
    float bestsum = 0.0f;
    bool found = false;
    for (int32_t a = 0; a < kattempts; ++a) {
      if (!attempt(i, j, &w)) continue;
      float sum = 0.0f;
      for (const qx_tpathfindway& e : w) sum += e.length;
      if (!found || sum < bestsum) {
        best.swap(w);
        bestsum = sum;
        found = true;
      }
      for (int32_t k = 0; k < n; ++k) visits[k] = static_cast<int32_t>(qx_sys_getrandom() & 1);
    }
    if (!found) return;
    g->node[i].way[j] = best[0];
    for (size_t e = 0; e + 1 < best.size(); ++e) {
      qx_tpathfindway& step = g->node[best[e].next].way[j];
      if (step.next == -1) step = best[e + 1];
    }
  }
};

// ---- Searches ----

// The state of one search while the octree walk runs (not re-entrant).
struct search {
  qx_tworld3d* world;
  int32_t collisionid;
  float x, y, z;
  bool weighted;    // the 2D measure
  const qx_tpathfindnode* best;
  float bestvalue;  // |node − p| (3D) or dx² + dz² + 4dy² (2D)
  float bestdist;   // |node − p|
};
search S;

float measure(const search& s, const qx_tpathfindnode& n) {
  const float dx = n.x - s.x, dy = n.y - s.y, dz = n.z - s.z;
  return s.weighted ? dx * dx + dz * dz + 4.0f * dy * dy : dx * dx + dy * dy + dz * dz;
}

float reach(const search& s, const qx_tpathfindnode& n) {
  const float dx = n.x - s.x, dy = n.y - s.y, dz = n.z - s.z;
  return qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz);
}

// The node is in sight: the line from the point stops, if at all, within
// the node's radius of it.
bool insight(const search& s, const qx_tpathfindnode& n) {
  if (!s.world) return true;
  float x = n.x, y = n.y, z = n.z;
  if (!sweep(s.world, s.collisionid, s.x, s.y, s.z, 0.0f, &x, &y, &z)) return true;
  const float dx = x - n.x, dy = y - n.y, dz = z - n.z;
  return !(qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) > n.radius);
}

int32_t visit(float x, float y, float z, float radius, void* item, void*) {
  if (!item) {
    // A cell: skipped once it lies wholly farther than the best node.
    if (!S.best) return 0;
    const float dx = x - S.x, dy = y - S.y, dz = z - S.z;
    return S.bestdist <= qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) - radius ? 2 : 0;
  }
  const auto* n = static_cast<const qx_tpathfindnode*>(item);
  const float d = reach(S, *n);
  const float value = S.weighted ? measure(S, *n) : d;
  if (S.best && S.bestvalue <= value) return 0;
  if (!insight(S, *n)) return 0;
  S.best = n;
  S.bestvalue = value;
  S.bestdist = d;
  return 0;
}

// ---- The nearest node without a world, through an index beside the tree ----
//
// Without a world every node of the tree is in sight, so the walk ends on the
// first node, in its order, of the least distance (a later node replaces the
// best only when strictly nearer) unless a cell holding that node was skipped
// on its way: a cell is skipped when the best distance at the time is at most
// its centre's distance less its radius, and the best distance at any time is
// at least the least one. So when every cell above that first nearest node
// reads a bound below the least distance, the walk ends on it; the index
// finds it through a tree of the nodes' positions, with the walk's order for
// the ties. Otherwise, and for whatever the index cannot vouch for (a pointer
// that is no node, a cell switched off, a plug-in's square root), the walk
// runs. The positions are those of the index's making: any call that moves,
// adds or removes a node makes it again.

struct nearindex {
  // What it was made from.
  const void* nodes;
  int32_t nodecount;
  const void* cells;
  int32_t cellcount;
  const void* excludes;
  int32_t excludecount;
  int64_t edits;
  bool usable;

  std::vector<qx_toctreewalkvisit> visits;
  // The items of the walk that name a node, by rank: a tree of their
  // positions split on alternate axes (each subtree's box kept).
  struct point {
    float p[3];
    int32_t rank, node, visit;
  };
  std::vector<point> points;
  struct box {
    float lo[3], hi[3];
  };
  std::vector<box> boxes;  // per subtree [from, to) of points, heap order
};

std::unordered_map<const qx_toctree*, std::unique_ptr<nearindex>>& nearindexes() {
  static std::unordered_map<const qx_toctree*, std::unique_ptr<nearindex>> m;
  return m;
}

// A graph's tree emptied or freed takes its index along.
void forgetnear(const qx_toctree* octree) {
  auto& m = nearindexes();
  if (!m.empty()) m.erase(octree);
}

void splitnear(nearindex* x, size_t at, int32_t from, int32_t to, int32_t axis) {
  if (at >= x->boxes.size()) x->boxes.resize(at + 1);
  nearindex::box& b = x->boxes[at];
  for (int32_t a = 0; a < 3; ++a) b.lo[a] = b.hi[a] = x->points[static_cast<size_t>(from)].p[a];
  for (int32_t i = from; i < to; ++i)
    for (int32_t a = 0; a < 3; ++a) {
      b.lo[a] = std::min(b.lo[a], x->points[static_cast<size_t>(i)].p[a]);
      b.hi[a] = std::max(b.hi[a], x->points[static_cast<size_t>(i)].p[a]);
    }
  if (to - from <= 8) return;
  const int32_t middle = from + (to - from) / 2;
  std::nth_element(x->points.begin() + from, x->points.begin() + middle, x->points.begin() + to,
                   [axis](const nearindex::point& a, const nearindex::point& b) { return a.p[axis] < b.p[axis]; });
  splitnear(x, 2 * at + 1, from, middle, (axis + 1) % 3);
  splitnear(x, 2 * at + 2, middle, to, (axis + 1) % 3);
}

std::unique_ptr<nearindex> makenear(qx_tpathfind* g) {
  auto x = std::make_unique<nearindex>();
  const qx_toctree& t = g->octree;
  x->nodes = g->node, x->nodecount = g->nbnode, x->cells = t.node, x->cellcount = t.nbnode;
  x->excludes = t.exclude, x->excludecount = t.nbexclude, x->edits = nodeedits();
  std::vector<qx_toctreewalkitem> items;
  x->usable = qx_octree_listwalk(&t, 8 * t.nbnode + 64, &x->visits, &items);
  for (size_t r = 0; x->usable && r < items.size(); ++r) {
    const auto* n = static_cast<const qx_tpathfindnode*>(items[r].pointer);
    x->usable = n >= g->node && n < g->node + g->nbnode;
    if (x->usable)
      x->points.push_back({{n->x, n->y, n->z}, static_cast<int32_t>(r), static_cast<int32_t>(n - g->node), items[r].visit});
  }
  if (x->usable && !x->points.empty()) splitnear(x.get(), 0, 0, static_cast<int32_t>(x->points.size()), 0);
  return x;
}

const nearindex* getnear(qx_tpathfind* g) {
  auto& m = nearindexes();
  auto it = m.find(&g->octree);
  const qx_toctree& t = g->octree;
  if (it == m.end() || it->second->nodes != g->node || it->second->nodecount != g->nbnode ||
      it->second->cells != t.node || it->second->cellcount != t.nbnode || it->second->excludes != t.exclude ||
      it->second->excludecount != t.nbexclude || it->second->edits != nodeedits()) {
    // Without the hook nothing could tell a stale index: none is made.
    if (!qx_octree_addchangehook(forgetnear)) return nullptr;
    it = m.insert_or_assign(&g->octree, makenear(g)).first;
  }
  return it->second->usable ? it->second.get() : nullptr;
}

// The distance of the walk's visit callback.
float neardistance(const float* p, float x, float y, float z) {
  const float dx = p[0] - x, dy = p[1] - y, dz = p[2] - z;
  return qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz);
}

// The squared distance from q to a subtree's box.
double boxdistance2(const nearindex::box& b, const float* q) {
  double d2 = 0;
  for (int32_t a = 0; a < 3; ++a) {
    const double v = q[a], e = v < b.lo[a] ? b.lo[a] - v : v > b.hi[a] ? v - b.hi[a] : 0.0;
    d2 += e * e;
  }
  return d2;
}

// The first point of least distance in the subtree (the least rank among
// equal distances), against the best so far; the nearer half first.
void nearest(const nearindex& x, size_t at, int32_t from, int32_t to, const float* q, float* best, int32_t* which) {
  // Every distance here reads at least the box's (the fast root never
  // reads short by more than a rounding): nothing nearer, nor as near.
  if (*which >= 0 && boxdistance2(x.boxes[at], q) * (1.0 - 2e-6) > static_cast<double>(*best) * *best + 1e-60)
    return;
  if (to - from <= 8) {
    for (int32_t i = from; i < to; ++i) {
      const nearindex::point& n = x.points[static_cast<size_t>(i)];
      const float d = neardistance(n.p, q[0], q[1], q[2]);
      if (*which < 0 || d < *best || (d == *best && n.rank < x.points[static_cast<size_t>(*which)].rank))
        *best = d, *which = i;
    }
    return;
  }
  const int32_t middle = from + (to - from) / 2;
  if (boxdistance2(x.boxes[2 * at + 1], q) <= boxdistance2(x.boxes[2 * at + 2], q)) {
    nearest(x, 2 * at + 1, from, middle, q, best, which);
    nearest(x, 2 * at + 2, middle, to, q, best, which);
  } else {
    nearest(x, 2 * at + 2, middle, to, q, best, which);
    nearest(x, 2 * at + 1, from, middle, q, best, which);
  }
}

// The node the walk ends on, or false when the index cannot tell.
bool nearwithout(qx_tpathfind* g, const float* q, const qx_tpathfindnode** found, float* distance) {
  if (qx_scn3dwork_fastsqrthooked()) return false;
  const nearindex* x = getnear(g);
  if (!x || x->points.empty()) return false;
  float best = 0.0f;
  int32_t which = -1;
  nearest(*x, 0, 0, static_cast<int32_t>(x->points.size()), q, &best, &which);
  const nearindex::point& n = x->points[static_cast<size_t>(which)];
  for (int32_t v = n.visit; v >= 0 && x->visits[static_cast<size_t>(v)].parent >= 0;
       v = x->visits[static_cast<size_t>(v)].parent) {
    const qx_toctreenode& c = g->octree.node[x->visits[static_cast<size_t>(v)].node];
    // The cell question of the walk (centre less point, as it computes it).
    const float dx = c.x - q[0], dy = c.y - q[1], dz = c.z - q[2];
    if ((c.flags & 1) || !(qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) - c.sphere < best)) return false;
  }
  *found = &g->node[n.node];
  *distance = best;
  return true;
}

int32_t find(qx_tpathfind* g, qx_tworld3d* world, float x, float y, float z, int32_t collisionid, bool weighted,
             float* radius, float* distance) {
  if (radius) *radius = 0.0f;
  if (distance) *distance = 0.0f;
  if (!g || g->nbnode <= 0) return -1;
  S = {world, collisionid, x, y, z, weighted, nullptr, 0.0f, 0.0f};
  const float q[3] = {x, y, z};
  if (g->octree.nbnode > 0 && !world && !weighted && nearwithout(g, q, &S.best, &S.bestdist)) {
  } else if (g->octree.nbnode > 0) {
    qx_octree_test(&g->octree, visit, nullptr);
  } else {
    float bestvalue = 0.0f;
    for (int32_t i = 0; i < g->nbnode; ++i) {
      const qx_tpathfindnode& n = g->node[i];
      const float value = measure(S, n);
      if (S.best && !(value < bestvalue)) continue;
      if (!insight(S, n)) continue;
      S.best = &n;
      bestvalue = value;
      // The point inside this node's sphere: no need to look further.
      if (n.radius > reach(S, n)) break;
    }
    if (S.best) S.bestdist = reach(S, *S.best);
  }
  if (!S.best) return -1;
  if (radius) *radius = S.best->radius;
  if (distance) *distance = S.bestdist;
  return S.best->index;
}

}  // namespace

int32_t qx_pathfindwork::sweep(qx_tworld3d* world, int32_t collisionid, float x, float y, float z, float radius,
                               float* dx, float* dy, float* dz) {
  if (!world) return 0;
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;
  return qx_world3d_testcol3dcylinder(world, collisionid, x, y, z, radius, dx, dy, dz, &nx, &ny, &nz);
}

void* qx_pathfind_octreebuildcb(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* graph) {
  if (!dist || !graph) return nullptr;  // graphs keep no node outside their tree
  auto* g = static_cast<qx_tpathfind*>(graph);
  const float reach = 3.0f * extent * extent;
  for (int32_t k = *iterator < 0 ? 0 : *iterator; k < g->nbnode; ++k) {
    const qx_tpathfindnode& n = g->node[k];
    const float dx = n.x - x, dy = n.y - y, dz = n.z - z;
    const float far = dx * dx + dy * dy + dz * dz + 3.0f * n.radius * n.radius;
    if (!(far <= reach)) continue;
    *iterator = k;
    *dist = qx_driver_fastsqrt(far);
    return &g->node[k];
  }
  return nullptr;
}

void qx_pathfind_deleteway(qx_tpathfind* graph) {
  if (!graph) return;
  for (int32_t i = 0; i < graph->nbnode; ++i)
    qx_array_free(&graph->node[i].nbway, cells(&graph->node[i].way), kSource, __LINE__);
  qx_octree_deleteall(&graph->octree);
  graph->flags &= ~QX_PATHFIND_WAYPRESENT;
}

int32_t qx_pathfind_getwaypresent(qx_tpathfind* graph) {
  return graph && (graph->flags & QX_PATHFIND_WAYPRESENT) ? 1 : 0;
}

void qx_pathfind_buildway(qx_tpathfind* graph) {
  if (!graph || graph->nbnode <= 0) return;
  progress bar("Building way...");
  qx_pathfind_deleteway(graph);
  renumber(graph);
  const int32_t n = graph->nbnode;
  for (int32_t i = 0; i < n; ++i) {
    qx_tpathfindnode& node = graph->node[i];
    qx_array_create(&node.nbway, cells(&node.way), kway, n, kSource, __LINE__);
    if (node.nbway != n) {
      // Out of memory: no table rather than one that indexes past its ways.
      qx_pathfind_deleteway(graph);
      return;
    }
    for (int32_t j = 0; j < n; ++j) node.way[j] = {-1, 0.0f, 0.0f};
  }
  builder b{graph, n, std::vector<int32_t>(static_cast<size_t>(n), 0), std::vector<int32_t>(static_cast<size_t>(n), 0)};
  for (int32_t i = 0; i < n; ++i) {
    bar.step(i, n, "Building way...");
    for (int32_t j = 0; j < n; ++j) b.pair(i, j);
  }
  buildoctree(graph);
  graph->flags |= QX_PATHFIND_WAYPRESENT;
}

int32_t qx_pathfind_getnodeway(qx_tpathfind* graph, int32_t i, int32_t j, int32_t* next, float* radius,
                               float* length) {
  const qx_tpathfindway* w = nullptr;
  if (qx_pathfind_getwaypresent(graph) && inside(graph, j)) {
    const qx_tpathfindnode* n = nodeat(graph, i);
    if (n && j < n->nbway && n->way[j].next != -1) w = &n->way[j];
  }
  if (next) *next = w ? w->next : -1;
  if (radius) *radius = w ? w->radius : 0.0f;
  if (length) *length = w ? w->length : 0.0f;
  return w ? 0 : -1;
}

int32_t qx_pathfind_findnode3d(qx_tpathfind* graph, qx_tworld3d* world, float x, float y, float z,
                               int32_t collisionid, float* radius, float* distance) {
  return find(graph, world, x, y, z, collisionid, false, radius, distance);
}

int32_t qx_pathfind_findnode2d(qx_tpathfind* graph, qx_tworld3d* world, float x, float y, float z,
                               int32_t collisionid, float* radius, float* distance) {
  return find(graph, world, x, y, z, collisionid, true, radius, distance);
}
