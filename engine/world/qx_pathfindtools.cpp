// qx_pathfind: the editing tools that link, split and clean a graph against
// the world, and move it.
//
// The tools insert and link nodes through the public operations, which may
// move the node array: they hold node indices, never node addresses, across
// those calls.
#include <cmath>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_pathfind.h"
#include "qx_pathfindwork.h"

using namespace qx_pathfindwork;

namespace {

// The radius of node i's link to j (0 when it has none).
float linkradius(const qx_tpathfind* g, int32_t i, int32_t j) {
  // A link of radius 0 also reads as 0 here, so callers test links() first when they must tell the
  // two cases apart.
  const int32_t k = findlink(g->node[i], j);
  return k >= 0 ? g->node[i].link[k].radius : 0.0f;
}

bool links(const qx_tpathfind* g, int32_t i, int32_t j) { return findlink(g->node[i], j) >= 0; }

float distance(const qx_tpathfindnode& a, const qx_tpathfindnode& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return qx_driver_sqrt(dx * dx + dy * dy + dz * dz);
}

// A new node halfway between i and j, with the id and sector of `from`,
// put on the floor below; its index.
int32_t middle(qx_tpathfind* g, qx_tworld3d* world, int32_t collisionid, int32_t i, int32_t j, int32_t from) {
  // The insertion may move the node array, so the references to a, b and the new node are taken
  // only after it.
  qx_pathfind_insertnode(g);
  const int32_t m = g->nbnode - 1;
  qx_tpathfindnode& n = g->node[m];
  const qx_tpathfindnode& a = g->node[i];
  const qx_tpathfindnode& b = g->node[j];
  n.id = g->node[from].id;
  n.sector = g->node[from].sector;
  n.x = (a.x + b.x) * 0.5f;
  n.y = (a.y + b.y) * 0.5f;
  n.z = (a.z + b.z) * 0.5f;
  n.radius = (a.radius + b.radius) * 0.5f;
  // Y grows downward, so adding 32768 aims the sweep far below the midpoint. The sweep writes its
  // stopping point into dx, dy and dz, but only the height is kept, so the node stays midway in x
  // and z. With no hit, or a null world, it keeps the averaged height.
  float dx = n.x, dy = n.y + 32768.0f, dz = n.z;
  if (sweep(world, collisionid, n.x, n.y, n.z, 1.0f, &dx, &dy, &dz)) n.y = dy;
  return m;
}

}  // namespace

void qx_pathfind_autolink(qx_tpathfind* graph, qx_tworld3d* world, float radius, int32_t collisionid) {
  if (!graph) return;
  progress bar("Pathfind autolink...");
  // Way tables are derived from the links, so they are dropped before any link changes and have to
  // be built again afterwards.
  qx_pathfind_deleteway(graph);
  const int32_t count = graph->nbnode;
  for (int32_t i = 0; i + 1 < count; ++i) {
    bar.step(i, count - 1, "Autolinking...");
    for (int32_t j = i + 1; j < count; ++j) {
      const qx_tpathfindnode& a = graph->node[i];
      const qx_tpathfindnode& b = graph->node[j];
      float x = b.x, y = b.y - a.radius, z = b.z;
      if (sweep(world, collisionid, a.x, a.y - a.radius, a.z, radius, &x, &y, &z)) continue;
      // The first sweep may have overwritten x, y and z, so the destination is set afresh for the
      // way back. Both directions must be clear before either link is made.
      x = a.x, y = a.y - a.radius * 0.5f, z = a.z;
      if (sweep(world, collisionid, b.x, b.y - a.radius, b.z, radius, &x, &y, &z)) continue;
      bool blocked = false;
      // A third node blocks the pair when its sphere reaches the segment widened by the smaller of
      // the two end radii. With radii 10 and 30 at the ends and 5 for c, it blocks up to a
      // distance of 15. This scan over all nodes comes last because it runs only for pairs that
      // passed both sweeps.
      for (int32_t k = 0; k < count && !blocked; ++k) {
        if (k == i || k == j) continue;
        const qx_tpathfindnode& c = graph->node[k];
        const float d = qx_eng3d_getdistpointsegment(c.x, c.y, c.z, a.x, a.y, a.z, b.x, b.y, b.z);
        blocked = d <= c.radius + b.radius && d <= c.radius + a.radius;
      }
      if (blocked) continue;
      // The links carry the radius of the cylinder that was swept, so their width is the one
      // tested against the world.
      qx_pathfind_linknode(graph, i, j, radius);
      qx_pathfind_linknode(graph, j, i, radius);
    }
  }
}

void qx_pathfind_tessellate(qx_tpathfind* graph, qx_tworld3d* world, int32_t collisionid) {
  movednodes();
  if (!graph) return;
  progress bar("Tesselating...");
  qx_pathfind_deleteway(graph);
  // The count is fixed before any insertion. Middle nodes get indices from n upward and are not
  // visited, so a half is not split again in this call.
  const int32_t n = graph->nbnode;
  for (int32_t i = 0; i + 1 < n; ++i) {
    bar.step(i, n, "Tesselating...");
    for (int32_t j = i + 1; j < n; ++j) {
      if (!links(graph, i, j)) continue;
      // With radii of 10 at both ends the limit is 80: a link of exactly 80 stays whole and a
      // longer one is split.
      if (!(distance(graph->node[i], graph->node[j]) > 4.0f * (graph->node[i].radius + graph->node[j].radius)))
        continue;
      // Both radii are copied before the old links are removed, since each direction passes its
      // own radius on to its two halves.
      const float there = linkradius(graph, i, j);
      const bool both = links(graph, j, i);
      const float back = both ? linkradius(graph, j, i) : 0.0f;
      const int32_t m = middle(graph, world, collisionid, i, j, i);
      qx_pathfind_linknode(graph, i, m, there);
      qx_pathfind_linknode(graph, m, j, there);
      if (both) {
        qx_pathfind_linknode(graph, j, m, back);
        qx_pathfind_linknode(graph, m, i, back);
      }
      qx_pathfind_unlinknode(graph, i, j);
      qx_pathfind_unlinknode(graph, j, i);
    }
  }
  // One-way links back toward lower nodes, split at a shorter length.
  for (int32_t i = 1; i < n; ++i) {
    for (int32_t j = 0; j + 2 <= i; ++j) {
      // Two-way links are left to the first loop and its longer limit. With radii of 10 and 10, a
      // one-way link is split here beyond 30.
      if (!links(graph, i, j) || links(graph, j, i)) continue;
      if (!(distance(graph->node[i], graph->node[j]) > 1.5f * (graph->node[i].radius + graph->node[j].radius)))
        continue;
      const float there = linkradius(graph, i, j);
      const int32_t m = middle(graph, world, collisionid, i, j, i);
      qx_pathfind_linknode(graph, i, m, there);
      qx_pathfind_linknode(graph, m, j, there);
      qx_pathfind_unlinknode(graph, i, j);
    }
  }
  // The searches return a node's stored index, so it has to match its position once nodes have
  // been added.
  renumber(graph);
}

void qx_pathfind_cleanup(qx_tpathfind* graph) {
  movednodes();
  if (!graph) return;
  progress bar("Cleanup...");
  qx_pathfind_deleteway(graph);
  const int32_t count = graph->nbnode;
  qx_tpathfindnode* nodes = graph->node;  // links change below, the node array does not
  // Links against links: of two links passing close to each other with no
  // node where they meet, the longer goes, both ways.
  for (int32_t a = 0; a + 1 < count; ++a) {
    bar.step(a, count - 1, "Check crossed links-links...");
  again:
    for (int32_t la = 0; la < nodes[a].nblink; ++la) {
      const int32_t t1 = nodes[a].link[la].target;
      if (!inside(graph, t1)) continue;
      for (int32_t b = a + 1; b < count; ++b) {
        // Links that share an end node already meet at a node, so they are not treated as
        // crossing.
        if (b == t1) continue;
        for (int32_t lb = 0; lb < nodes[b].nblink; ++lb) {
          const int32_t t2 = nodes[b].link[lb].target;
          if (t2 == a || t2 == t1 || !inside(graph, t2)) continue;
          const qx_tpathfindnode &A = nodes[a], &T1 = nodes[t1], &B = nodes[b], &T2 = nodes[t2];
          const float d = qx_eng3d_getdistsegment(A.x, A.y, A.z, T1.x, T1.y, T1.z, B.x, B.y, B.z, T2.x, T2.y, T2.z);
          // This is the mean of the four radii. The height difference along each link is then
          // added to the limit, so with radii of 10 and one link dropping by 5, links closer than
          // 15 are candidates.
          const float s = 0.25f * (A.radius + T1.radius + B.radius + T2.radius);
          if (!(d < s + std::fabs(A.y - T1.y) + std::fabs(B.y - T2.y))) continue;
          // The closest points of the two passages and the place between them.
          float p1x = T1.x, p1y = T1.y, p1z = T1.z, p2x = T2.x, p2y = T2.y, p2z = T2.z;
          qx_eng3d_projectsegmenttosegment(A.x, A.y, A.z, &p1x, &p1y, &p1z, B.x, B.y, B.z, &p2x, &p2y, &p2z);
          const float mx = (p1x + p2x) * 0.5f, my = (p1y + p2y) * 0.5f, mz = (p1z + p2z) * 0.5f;
          bool met = false;
          // The four end nodes are searched too, so links that come close near one of their own
          // ends are kept.
          for (int32_t k = 0; k < count && !met; ++k) {
            const float dx = nodes[k].x - mx, dy = nodes[k].y - my, dz = nodes[k].z - mz;
            met = qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) < s + nodes[k].radius;
          }
          if (met) continue;
          // Despite the 2 in their names, la2 and lb2 hold plain lengths. On a tie the link
          // leaving a is removed.
          const float la2 = qx_driver_fastsqrt((T1.x - A.x) * (T1.x - A.x) + (T1.y - A.y) * (T1.y - A.y) +
                                               (T1.z - A.z) * (T1.z - A.z));
          const float lb2 = qx_driver_fastsqrt((T2.x - B.x) * (T2.x - B.x) + (T2.y - B.y) * (T2.y - B.y) +
                                               (T2.z - B.z) * (T2.z - B.z));
          if (lb2 > la2) {
            qx_pathfind_unlinknode(graph, b, t2);
            qx_pathfind_unlinknode(graph, t2, b);
          } else {
            qx_pathfind_unlinknode(graph, a, t1);
            qx_pathfind_unlinknode(graph, t1, a);
          }
          // Unlinking changes the lists being walked, so the scan of a's links restarts from the
          // first. It ends because each restart has removed at least one link.
          goto again;
        }
      }
    }
  }
  // Nodes against links: a link passing through a node is led through it.
  for (int32_t a = 0; a < count; ++a) {
    bar.step(a, count, "Check crossed nodes-links...");
    for (int32_t la = 0; la < nodes[a].nblink; ++la) {
      // A detour changes a's link list, so the bound on la is checked again and the target reread
      // for every k.
      for (int32_t k = 0; k < count && la < nodes[a].nblink; ++k) {
        const int32_t t = nodes[a].link[la].target;
        if (!inside(graph, t) || k == a || k == t) continue;
        const qx_tpathfindnode &A = nodes[a], &T = nodes[t], &K = nodes[k];
        if (!(qx_eng3d_getdistpointsegment(K.x, K.y, K.z, A.x, A.y, A.z, T.x, T.y, T.z) < K.radius)) continue;
        const float r = nodes[a].link[la].radius;
        qx_pathfind_unlinknode(graph, a, t);
        qx_pathfind_unlinknode(graph, t, a);
        qx_pathfind_linknode(graph, a, k, r);
        qx_pathfind_linknode(graph, k, a, r);
        qx_pathfind_linknode(graph, k, t, r);
        qx_pathfind_linknode(graph, t, k, r);
      }
    }
  }
}

void qx_pathfind_move(qx_tpathfind* graph, float dx, float dy, float dz) {
  // Moving nodes in place changes neither the array's address nor its count, so this counter is
  // what tells the nearest-node index that its stored positions are stale.
  movednodes();
  if (!graph) return;
  qx_pathfind_deleteway(graph);
  for (int32_t i = 0; i < graph->nbnode; ++i) {
    graph->node[i].x += dx;
    graph->node[i].y += dy;
    graph->node[i].z += dz;
  }
}

void qx_pathfind_recaletofloor(qx_tpathfind* graph, qx_tworld3d* world, float value, int32_t collisionid) {
  movednodes();
  (void)value;
  if (!graph) return;
  qx_pathfind_deleteway(graph);
  for (int32_t i = 0; i < graph->nbnode; ++i) {
    qx_tpathfindnode& n = graph->node[i];
    // The sweep starts one radius above the node, so a node sunk slightly into the floor can still
    // find it. Only the height is taken from the result, and a node with nothing below it stays
    // where it is.
    float x = n.x, y = n.y + 32768.0f, z = n.z;
    if (sweep(world, collisionid, n.x, n.y - n.radius, n.z, 1.0f, &x, &y, &z)) n.y = y;
  }
}
