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
#include <vector>

#include "qx_array.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_octree.h"
#include "qx_pathfind.h"
#include "qx_pathfindwork.h"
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

int32_t find(qx_tpathfind* g, qx_tworld3d* world, float x, float y, float z, int32_t collisionid, bool weighted,
             float* radius, float* distance) {
  if (radius) *radius = 0.0f;
  if (distance) *distance = 0.0f;
  if (!g || g->nbnode <= 0) return -1;
  S = {world, collisionid, x, y, z, weighted, nullptr, 0.0f, 0.0f};
  if (g->octree.nbnode > 0) {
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
