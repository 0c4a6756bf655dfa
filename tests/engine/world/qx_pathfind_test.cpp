// Path-finding graphs: node and link edits with their edge cases, the
// editing tools, way tables checked by a Python reference (BFS and heapq
// Dijkstra on the same graph), the node searches against brute force, PATH
// chunks both ways with the Python writer and reader (current and older
// versions, malformed files), the script operations, and a room with a
// pillar that hides nodes from the searches and blocks links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "qx_array.h"
#include "qx_driver.h"
#include "qx_kesbind.h"
#include "qx_octree.h"
#include "qx_pathfind.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_test_fastsqrt.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_test_world3d.h"
#include "qx_types.h"

namespace {

struct pfnode {
  float x, y, z, r;
};

// A graph of the nodes with the links {from, to, radius}.
qx_tpathfind* pfgraph(const std::vector<pfnode>& nodes, const std::vector<std::tuple<int, int, float>>& links = {}) {
  qx_tpathfind* g = qx_pathfind_new();
  for (size_t i = 0; i < nodes.size(); ++i) {
    qx_pathfind_insertnode(g);
    const int32_t k = static_cast<int32_t>(i);
    qx_pathfind_setnodepos(g, k, nodes[i].x, nodes[i].y, nodes[i].z);
    qx_pathfind_setnoderadius(g, k, nodes[i].r);
  }
  for (const auto& [a, b, r] : links) qx_pathfind_linknode(g, a, b, r);
  return g;
}

std::vector<int32_t> pflinks(qx_tpathfind* g, int32_t i) {
  std::vector<int32_t> out;
  for (int32_t k = 0; k < qx_pathfind_getnodenblink(g, i); ++k) out.push_back(qx_pathfind_getnodelink(g, i, k));
  return out;
}

int32_t pfnext(qx_tpathfind* g, int32_t i, int32_t j) {
  int32_t next = 7;
  float radius = 7.0f, length = 7.0f;
  qx_pathfind_getnodeway(g, i, j, &next, &radius, &length);
  return next;
}

std::string pfsupport(const std::string& call) {
  return "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") + "')\nimport qx_chunks3d\n" + call +
         "\n";
}

std::string pfchunks(const std::string& arguments, bool* ok) {
  return qx_test_python(pfsupport("qx_chunks3d.main(['qx_chunks3d.py'] + " + arguments + ")"), "", ok);
}

std::string pfhex(float f) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", qx_fbits(f));
  return text;
}

// The graph as the Python reader prints it (without its octree).
std::string pfgraphlines(qx_tpathfind* g) {
  std::string out = std::string("path ") + g->name + " " + std::to_string(g->flags) + " " +
                    std::to_string(g->nbnode) + "\n";
  for (int32_t i = 0; i < g->nbnode; ++i) {
    const qx_tpathfindnode& n = g->node[i];
    out += std::string("node ") + n.name + " " + std::to_string(n.index) + " " + std::to_string(n.id) + " " +
           pfhex(n.x) + " " + pfhex(n.y) + " " + pfhex(n.z) + " " + pfhex(n.radius) + " " +
           std::to_string(n.sector) + " | ";
    for (int32_t k = 0; k < n.nblink; ++k)
      out += (k ? " " : "") + std::to_string(n.link[k].target) + ":" + pfhex(n.link[k].radius);
    out += " | ";
    for (int32_t k = 0; k < n.nbway; ++k)
      out += (k ? " " : "") + std::to_string(n.way[k].next) + ":" + pfhex(n.way[k].radius) + ":" +
             pfhex(n.way[k].length);
    out += "\n";
  }
  return out;
}

std::vector<uint8_t> pfsaved(qx_tpathfind* g) {
  qx_pathfind_save(g, "saved.path");
  return qx_test_readfile("saved.path");
}

}  // namespace

// ---- Nodes and links ----

TEST(qx_pathfind, node_and_link_edits) {
  // The first node of an empty graph: id 1 and radius 200; later nodes take
  // the id and radius of the last node before them.
  qx_tpathfind* g = qx_pathfind_new();
  qx_pathfind_insertnode(g);
  EXPECT_EQ(qx_pathfind_getnodeid(g, 0), 1);
  EXPECT_EQ(qx_pathfind_getnoderadius(g, 0), 200.0f);
  EXPECT_STREQ(qx_pathfind_getnodename(g, 0), "node0");
  qx_pathfind_setnodeid(g, 0, 9);
  qx_pathfind_setnoderadius(g, 0, 3.5f);
  qx_pathfind_insertnode(g);
  EXPECT_EQ(qx_pathfind_getnodeid(g, 1), 9);
  EXPECT_EQ(qx_pathfind_getnoderadius(g, 1), 3.5f);
  // Generated names are compared without case: with "node0" and "NODE1"
  // taken, the next is "node2".
  qx_pathfind_setnodename(g, 1, "NODE1");
  qx_pathfind_insertnode(g);
  EXPECT_STREQ(qx_pathfind_getnodename(g, 2), "node2");
  EXPECT_EQ(qx_pathfind_getnamednode(g, "Node1"), 1);
  EXPECT_EQ(qx_pathfind_getnamednode(g, "node7"), -1);
  // A name handed back to its own node stays.
  qx_pathfind_setnodename(g, 2, qx_pathfind_getnodename(g, 2));
  EXPECT_STREQ(qx_pathfind_getnodename(g, 2), "node2");
  // Out of range and null: nothing done, zeros given.
  float x = 5, y = 5, z = 5;
  for (int32_t bad : {-1, 3, 1 << 30}) {
    qx_pathfind_setnodeid(g, bad, 4);
    qx_pathfind_linknode(g, bad, 0, 1.0f);
    EXPECT_EQ(qx_pathfind_getnodeid(g, bad), 0);
    EXPECT_EQ(qx_pathfind_getnodename(g, bad), nullptr);
    qx_pathfind_getnodepos(g, bad, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_EQ(qx_pathfind_getnodelink(g, 0, bad), 0);
    EXPECT_EQ(qx_pathfind_getnodelinkradius(g, 0, bad), 0.0f);
  }
  qx_pathfind_deletenode(g, 3);
  EXPECT_EQ(qx_pathfind_getnbnode(g), 3);
  EXPECT_EQ(qx_pathfind_getnbnode(nullptr), 0);
  EXPECT_EQ(qx_pathfind_getnamednode(nullptr, "node0"), -1);
  qx_pathfind_insertnode(nullptr);
  qx_pathfind_free(nullptr);

  // Linking twice keeps one link with the first radius.
  qx_pathfind_linknode(g, 0, 1, 2.0f);
  qx_pathfind_linknode(g, 0, 1, 9.0f);
  EXPECT_EQ(qx_pathfind_getnodenblink(g, 0), 1);
  EXPECT_EQ(qx_pathfind_getnodelinkradius(g, 0, 0), 2.0f);
  qx_pathfind_unlinknode(g, 0, 1);
  EXPECT_EQ(qx_pathfind_getnodenblink(g, 0), 0);
  qx_pathfind_free(g);

  // Deleting node 2 of a graph with links 0 -> 3 and 1 -> 2 leaves 0 -> 2;
  // a target past the graph moves down with the others.
  g = pfgraph({{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}}, {{0, 3, 1.0f}, {1, 2, 1.0f}, {3, 99, 1.0f}});
  qx_pathfind_deletenode(g, 2);
  EXPECT_EQ(pflinks(g, 0), std::vector<int32_t>{2});
  EXPECT_TRUE(pflinks(g, 1).empty());
  EXPECT_EQ(pflinks(g, 2), std::vector<int32_t>{98});
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(g->node[i].index, i);
  qx_pathfind_unlinkall(g);
  EXPECT_EQ(qx_pathfind_getnodenblink(g, 2), 0);

  // Move shifts every node.
  qx_pathfind_move(g, 1.0f, -2.0f, 0.5f);
  const float moved[] = {1.0f, 2.0f, 4.0f};
  for (int32_t i = 0; i < 3; ++i) {
    qx_pathfind_getnodepos(g, i, &x, &y, &z);
    EXPECT_EQ(x, moved[i]);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 0.5f);
  }
  qx_pathfind_free(g);
}

TEST(qx_pathfind, names_run_out_at_65536) {
  // Every generated name taken (written in capitals, as names compare
  // without case): the nodes are made at once, not one insert each.
  qx_tpathfind* g = qx_pathfind_new();
  qx_array_create(&g->nbnode, reinterpret_cast<void**>(&g->node), sizeof(qx_tpathfindnode), 65536, "test", 1);
  ASSERT_EQ(g->nbnode, 65536);
  for (int32_t i = 0; i < 65536; ++i) std::snprintf(g->node[i].name, 512, "NODE%d", 65535 - i);
  qx_pathfind_setnodeid(g, 65535, 40);
  qx_pathfind_insertnode(g);
  EXPECT_STREQ(qx_pathfind_getnodename(g, 65536), "Null_node");
  EXPECT_EQ(qx_pathfind_getnodeid(g, 65536), 1);
  EXPECT_EQ(qx_pathfind_getnoderadius(g, 65536), 200.0f);
  qx_pathfind_free(g);
}

TEST(qx_pathfind, edits_drop_the_way_table_and_field_setters_keep_it) {
  struct row {
    const char* what;
    void (*edit)(qx_tpathfind*);
    bool kept;
  };
  const row rows[] = {
      {"setnodepos", [](qx_tpathfind* g) { qx_pathfind_setnodepos(g, 0, 5, 5, 5); }, true},
      {"setnodename", [](qx_tpathfind* g) { qx_pathfind_setnodename(g, 0, "hall"); }, true},
      {"setnoderadius", [](qx_tpathfind* g) { qx_pathfind_setnoderadius(g, 0, 2.0f); }, true},
      {"setnodeid, sector", [](qx_tpathfind* g) { qx_pathfind_setnodeid(g, 0, 2), qx_pathfind_setnodesector(g, 0, 3); }, true},
      {"insertnode", [](qx_tpathfind* g) { qx_pathfind_insertnode(g); }, false},
      {"deletenode", [](qx_tpathfind* g) { qx_pathfind_deletenode(g, 1); }, false},
      {"linknode", [](qx_tpathfind* g) { qx_pathfind_linknode(g, 0, 1, 1.0f); }, false},
      {"unlinknode", [](qx_tpathfind* g) { qx_pathfind_unlinknode(g, 2, 0); }, false},
      {"unlinkall", [](qx_tpathfind* g) { qx_pathfind_unlinkall(g); }, false},
      {"move", [](qx_tpathfind* g) { qx_pathfind_move(g, 0, 0, 0); }, false},
      {"cleanup", [](qx_tpathfind* g) { qx_pathfind_cleanup(g); }, false},
      {"deleteway", [](qx_tpathfind* g) { qx_pathfind_deleteway(g); }, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_tpathfind* g = pfgraph({{0, 0, 0, 1}, {100, 0, 0, 1}, {200, 0, 0, 1}}, {{0, 1, 1.0f}, {1, 2, 1.0f}, {2, 0, 1.0f}});
    qx_pathfind_buildway(g);
    ASSERT_EQ(qx_pathfind_getwaypresent(g), 1);
    r.edit(g);
    EXPECT_EQ(qx_pathfind_getwaypresent(g), r.kept ? 1 : 0);
    int32_t next = 5;
    float radius = 5, length = 5;
    EXPECT_EQ(qx_pathfind_getnodeway(g, 0, 2, &next, &radius, &length), r.kept ? 0 : -1);
    if (!r.kept) {
      EXPECT_EQ(next, -1);
      EXPECT_EQ(radius, 0.0f);
      EXPECT_EQ(length, 0.0f);
      EXPECT_EQ(g->octree.nbnode, 0);
    }
    qx_pathfind_free(g);
  }
}

// ---- Tools ----

TEST(qx_pathfind, tessellate_splits_long_links) {
  struct row {
    float apart;
    bool twoway;
    int32_t nodes, links;
  };
  // Radius 10 each: forward links split past 4 x 20, one-way links back
  // toward a node at least two below past 1.5 x 20. Node 1 stands far off.
  const row rows[] = {{100, true, 4, 4}, {60, true, 3, 2}, {100, false, 4, 2}, {25, false, 3, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.apart);
    qx_tpathfind* g = pfgraph({{0, 0, 0, 10}, {0, 0, 5000, 10}, {r.apart, 0, 0, 10}});
    qx_pathfind_setnodeid(g, 0, 66);
    qx_pathfind_setnodeid(g, 2, 77);
    if (r.twoway) {
      qx_pathfind_linknode(g, 0, 2, 3.0f);
      qx_pathfind_linknode(g, 2, 0, 4.0f);
    } else {
      qx_pathfind_linknode(g, 2, 0, 3.0f);
    }
    qx_pathfind_tessellate(g, nullptr, 0);
    int32_t links = 0;
    for (int32_t i = 0; i < qx_pathfind_getnbnode(g); ++i) links += qx_pathfind_getnodenblink(g, i);
    EXPECT_EQ(qx_pathfind_getnbnode(g), r.nodes);
    EXPECT_EQ(links, r.links);
    if (r.nodes == 4) {
      float x, y, z;
      qx_pathfind_getnodepos(g, 3, &x, &y, &z);
      EXPECT_EQ(x, r.apart / 2);
      EXPECT_EQ(qx_pathfind_getnoderadius(g, 3), 10.0f);
      if (r.twoway) {
        EXPECT_EQ(pflinks(g, 0), std::vector<int32_t>{3});
        EXPECT_EQ(pflinks(g, 2), std::vector<int32_t>{3});
        EXPECT_EQ(pflinks(g, 3), (std::vector<int32_t>{2, 0}));
        EXPECT_EQ(qx_pathfind_getnodelinkradius(g, 0, 0), 3.0f);
        EXPECT_EQ(qx_pathfind_getnodelinkradius(g, 2, 0), 4.0f);
        EXPECT_EQ(qx_pathfind_getnodeid(g, 3), 66) << "the id of the lower node";
      } else {
        EXPECT_EQ(pflinks(g, 2), std::vector<int32_t>{3});
        EXPECT_EQ(pflinks(g, 3), std::vector<int32_t>{0});
        EXPECT_EQ(qx_pathfind_getnodeid(g, 3), 77) << "the id of the node the link leaves";
      }
    }
    qx_pathfind_free(g);
  }
}

TEST(qx_pathfind, autolink_and_cleanup) {
  // Without a world every pair is in sight; node 1 stands on the segment
  // 0-2, so 0 and 2 are not linked past it.
  qx_tpathfind* g = pfgraph({{0, 0, 0, 2}, {50, 0, 0, 2}, {100, 0, 0, 2}, {50, 0, 80, 2}});
  qx_pathfind_autolink(g, nullptr, 1.5f, 0);
  EXPECT_EQ(pflinks(g, 0), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(pflinks(g, 1), (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(pflinks(g, 2), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(qx_pathfind_getnodelinkradius(g, 3, 0), 1.5f);
  qx_pathfind_free(g);

  // Two crossing passages with no node where they cross: the longer goes,
  // both ways.
  g = pfgraph({{0, 0, 0, 2}, {100, 0, 0, 2}, {50, 0, -30, 2}, {50, 0, 30, 2}},
              {{0, 1, 1.0f}, {1, 0, 1.0f}, {2, 3, 1.0f}, {3, 2, 1.0f}});
  qx_pathfind_cleanup(g);
  EXPECT_TRUE(pflinks(g, 0).empty());
  EXPECT_TRUE(pflinks(g, 1).empty());
  EXPECT_EQ(pflinks(g, 2), std::vector<int32_t>{3});
  qx_pathfind_free(g);

  // A passage through a node is led through it; a link to a node past the
  // graph is passed over and kept.
  g = pfgraph({{0, 0, 0, 2}, {100, 0, 0, 2}, {50, 0, 1, 5}}, {{0, 1, 1.5f}, {1, 0, 1.5f}, {2, 99, 1.0f}});
  qx_pathfind_cleanup(g);
  EXPECT_EQ(pflinks(g, 0), std::vector<int32_t>{2});
  EXPECT_EQ(pflinks(g, 1), std::vector<int32_t>{2});
  EXPECT_EQ(pflinks(g, 2), (std::vector<int32_t>{99, 0, 1}));
  EXPECT_EQ(qx_pathfind_getnodelinkradius(g, 2, 1), 1.5f);
  qx_pathfind_free(g);
}

// ---- Way tables ----

TEST(qx_pathfind, way_table_cases) {
  qx_sys_initrandom(3);
  // A forward chain: each step with its link's radius and length.
  qx_tpathfind* g = pfgraph({{0, 0, 0, 1}, {30, 40, 0, 1}, {30, 40, 10, 1}}, {{0, 1, 2.5f}, {1, 2, 1.5f}});
  qx_pathfind_buildway(g);
  int32_t next = 0;
  float radius = 0, length = 0;
  EXPECT_EQ(qx_pathfind_getnodeway(g, 0, 2, &next, &radius, &length), 0);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(radius, 2.5f);
  EXPECT_EQ(length, qx_driver_fastsqrt(2500.0f));
  EXPECT_EQ(pfnext(g, 1, 2), 2);
  EXPECT_EQ(qx_pathfind_getnodeway(g, 2, 0, &next, &radius, &length), -1);
  EXPECT_EQ(next, -1);
  EXPECT_EQ(pfnext(g, 0, 0), -1);
  EXPECT_EQ(pfnext(g, 0, 3), -1);
  EXPECT_EQ(pfnext(g, -1, 0), -1);
  EXPECT_EQ(pfnext(nullptr, 0, 1), -1);
  qx_pathfind_free(g);

  // Two nodes linked both ways; self-links and links past the graph are
  // passed over.
  g = pfgraph({{0, 0, 0, 1}, {10, 0, 0, 1}}, {{0, 1, 1.0f}, {1, 0, 1.0f}, {0, 0, 1.0f}, {1, 99, 1.0f}, {1, -4, 1.0f}});
  qx_pathfind_buildway(g);
  EXPECT_EQ(pfnext(g, 0, 1), 1);
  EXPECT_EQ(pfnext(g, 1, 0), 0);
  EXPECT_EQ(pfnext(g, 0, 0), -1);
  EXPECT_EQ(pfnext(g, 1, 1), -1);
  EXPECT_EQ(pflinks(g, 1), (std::vector<int32_t>{0, 99, -4})) << "kept as made";
  qx_pathfind_free(g);

  // One node: one way entry -1, the table present. None: nothing.
  g = pfgraph({{0, 0, 0, 1}});
  qx_pathfind_buildway(g);
  EXPECT_EQ(qx_pathfind_getwaypresent(g), 1);
  ASSERT_EQ(g->node[0].nbway, 1);
  EXPECT_EQ(g->node[0].way[0].next, -1);
  qx_pathfind_deletenode(g, 0);
  qx_pathfind_buildway(g);
  EXPECT_EQ(qx_pathfind_getwaypresent(g), 0);
  qx_pathfind_buildway(nullptr);
  qx_pathfind_free(g);
}

namespace {

// Checks the tables against BFS and Dijkstra on the same graphs. Input, per
// graph: "graph N", N lines "x y z" then the links "a b" (one line, pairs),
// then N lines of the table's next values. Prints "ok MEANRATIO" or the
// first fault.
const char kWayCheck[] = R"PY(
import heapq, math, sys
from collections import deque

def check(n, pos, links, table):
    adj = [[b for b in links[a] if 0 <= b < n and b != a] for a in range(n)]
    ratios = []
    for i in range(n):
        seen = {i}
        q = deque([i])
        while q:
            a = q.popleft()
            for b in adj[a]:
                if b not in seen:
                    seen.add(b)
                    q.append(b)
        dist = [math.inf] * n
        dist[i] = 0.0
        h = [(0.0, i)]
        while h:
            d, a = heapq.heappop(h)
            if d > dist[a]:
                continue
            for b in adj[a]:
                nd = d + math.dist(pos[a], pos[b])
                if nd < dist[b]:
                    dist[b] = nd
                    heapq.heappush(h, (nd, b))
        for j in range(n):
            nx = table[i][j]
            if i == j or j not in seen:
                if nx != -1:
                    return "way %d->%d without a path (next %d)" % (i, j, nx)
                continue
            if nx == -1:
                if n <= 30:
                    return "no way %d->%d though BFS reaches it" % (i, j)
                continue
            at, walked, steps = i, 0.0, 0
            while at != j:
                nx = table[at][j]
                if nx not in adj[at]:
                    return "step %d->%d toward %d is no link" % (at, nx, j)
                walked += math.dist(pos[at], pos[nx])
                at, steps = nx, steps + 1
                if steps > n:
                    return "way %d->%d longer than %d steps" % (i, j, n)
            if walked < dist[j] * (1 - 1e-4):
                return "way %d->%d shorter than Dijkstra" % (i, j)
            if dist[j] > 0:
                ratios.append(walked / dist[j])
    return ratios

lines = sys.stdin.read().split("\n")
at, all_ratios = 0, []
while at < len(lines) and lines[at].startswith("graph"):
    n = int(lines[at].split()[1]); at += 1
    pos = [tuple(map(float, lines[at + k].split())) for k in range(n)]; at += n
    pairs = list(map(int, lines[at].split())); at += 1
    links = [[] for _ in range(n)]
    for k in range(0, len(pairs), 2):
        links[pairs[k]].append(pairs[k + 1])
    table = [list(map(int, lines[at + k].split())) for k in range(n)]; at += n
    r = check(n, pos, links, table)
    if isinstance(r, str):
        print("fault: " + r)
        sys.exit(0)
    all_ratios += r
print("ok %.4f" % (sum(all_ratios) / max(len(all_ratios), 1)))
)PY";

// A random digraph: n nodes, each with up to `degree` links to random
// targets, now and then one to itself or past the graph.
qx_tpathfind* pfrandom(std::mt19937& rng, int32_t n, int32_t degree) {
  std::uniform_real_distribution<float> coord(-500.0f, 500.0f);
  std::uniform_int_distribution<int32_t> pick(0, n - 1), count(0, degree), odd(0, 19);
  std::vector<pfnode> nodes;
  for (int32_t i = 0; i < n; ++i) nodes.push_back({coord(rng), coord(rng) * 0.1f, coord(rng), 8.0f});
  qx_tpathfind* g = pfgraph(nodes);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t k = count(rng); k > 0; --k) qx_pathfind_linknode(g, i, pick(rng), 1.0f);
    if (odd(rng) == 0) qx_pathfind_linknode(g, i, i, 1.0f);
    if (odd(rng) == 1) qx_pathfind_linknode(g, i, n + 5, 1.0f);
  }
  return g;
}

std::string pfdescribe(qx_tpathfind* g) {
  std::string out = "graph " + std::to_string(g->nbnode) + "\n";
  char text[96];
  for (int32_t i = 0; i < g->nbnode; ++i) {
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g\n", g->node[i].x, g->node[i].y, g->node[i].z);
    out += text;
  }
  for (int32_t i = 0; i < g->nbnode; ++i)
    for (int32_t t : pflinks(g, i)) out += std::to_string(i) + " " + std::to_string(t) + " ";
  out += "\n";
  for (int32_t i = 0; i < g->nbnode; ++i) {
    for (int32_t j = 0; j < g->nbnode; ++j) out += std::to_string(pfnext(g, i, j)) + " ";
    out += "\n";
  }
  return out;
}

}  // namespace

TEST(qx_pathfind, way_tables_against_bfs_and_dijkstra) {
  std::mt19937 rng(1234);
  std::string input;
  const int32_t sizes[] = {2, 3, 5, 8, 12, 17, 23, 30, 30, 30, 45, 70};
  for (int32_t n : sizes) {
    for (int32_t degree : {1, 2, 4}) {
      qx_tpathfind* g = pfrandom(rng, n, degree);
      qx_sys_initrandom(n * 7 + degree);
      qx_pathfind_buildway(g);
      input += pfdescribe(g);
      // Every step of the table is a link of the node, with its radius and
      // the approximate length of the step.
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
          const qx_tpathfindway& w = g->node[i].way[j];
          if (w.next < 0) continue;
          const qx_tpathfindnode &a = g->node[i], &b = g->node[w.next];
          const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
          EXPECT_EQ(w.length, qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz));
          EXPECT_EQ(w.radius, 1.0f);
        }
      qx_pathfind_free(g);
    }
  }
  bool ok = false;
  const std::string out = qx_test_python(kWayCheck, input, &ok);
  ASSERT_TRUE(ok) << out;
  ASSERT_EQ(out.substr(0, 3), "ok ") << out;
  std::printf("mean table / shortest path length: %s", out.substr(3).c_str());
}

TEST(qx_pathfind, same_seed_same_table) {
  std::mt19937 rng(99);
  qx_tpathfind* g = pfrandom(rng, 40, 3);
  qx_tpathfind* h = qx_pathfind_copy(g);
  qx_sys_initrandom(17);
  qx_pathfind_buildway(g);
  qx_sys_initrandom(17);
  qx_pathfind_buildway(h);
  EXPECT_EQ(pfgraphlines(g), pfgraphlines(h));
  qx_pathfind_free(g);
  qx_pathfind_free(h);
}

// ---- Node searches ----

TEST(qx_pathfind, findnode_cases) {
  float radius = 5, distance = 5;
  EXPECT_EQ(qx_pathfind_findnode3d(nullptr, nullptr, 0, 0, 0, 0, &radius, &distance), -1);
  qx_tpathfind* g = qx_pathfind_new();
  EXPECT_EQ(qx_pathfind_findnode2d(g, nullptr, 0, 0, 0, 0, &radius, &distance), -1);
  EXPECT_EQ(radius + distance, 0.0f);
  qx_pathfind_free(g);

  // From a point 10 above A and 6 beside B (both of radius 1), the 2D
  // search picks B (36 against 400); with A only 4 above, the 3D search
  // takes A (16 against 36) and the 2D one still B (64 against 36).
  struct row {
    float ay;
    int32_t want3d, want2d;
  };
  for (const row& r : {row{10, 1, 1}, row{4, 0, 1}}) {
    SCOPED_TRACE(r.ay);
    g = pfgraph({{0, r.ay, 0, 1}, {6, 0, 0, 1}});
    EXPECT_EQ(qx_pathfind_findnode3d(g, nullptr, 0, 0, 0, 0, &radius, &distance), r.want3d);
    EXPECT_EQ(qx_pathfind_findnode2d(g, nullptr, 0, 0, 0, 0, &radius, &distance), r.want2d);
    EXPECT_EQ(radius, 1.0f);
    EXPECT_EQ(distance, qx_driver_fastsqrt(36.0f));
    qx_pathfind_free(g);
  }

  // Without an octree a point inside a node's sphere stops the search at it
  // even when a later node is nearer.
  g = pfgraph({{0, 0, 0, 10}, {3, 0, 0, 1}});
  EXPECT_EQ(qx_pathfind_findnode3d(g, nullptr, 2, 0, 0, 0, &radius, &distance), 0);
  EXPECT_EQ(distance, qx_driver_fastsqrt(4.0f));
  EXPECT_EQ(qx_pathfind_findnode2d(g, nullptr, 2, 0, 0, 0, &radius, &distance), 0);
  qx_pathfind_setnoderadius(g, 0, 1.0f);
  EXPECT_EQ(qx_pathfind_findnode3d(g, nullptr, 2, 0, 0, 0, &radius, &distance), 1);
  qx_pathfind_free(g);
}

TEST(qx_pathfind, findnode_against_brute_force) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(-2000.0f, 2000.0f), size(2.0f, 30.0f);
  std::vector<pfnode> nodes;
  for (int32_t i = 0; i < 500; ++i) nodes.push_back({coord(rng), coord(rng) * 0.25f, coord(rng), size(rng)});
  qx_tpathfind* g = pfgraph(nodes);
  // Without an octree: the nearest, or a node whose sphere holds the point
  // met before it.
  auto nearest = [&](float x, float y, float z, bool weighted, float* best) {
    int32_t at = -1;
    for (int32_t i = 0; i < g->nbnode; ++i) {
      const float dx = g->node[i].x - x, dy = g->node[i].y - y, dz = g->node[i].z - z;
      const float v = weighted ? dx * dx + dz * dz + 4 * dy * dy : dx * dx + dy * dy + dz * dz;
      if (at < 0 || v < *best) at = i, *best = v;
    }
    return at;
  };
  auto exact = [&](int32_t i, float x, float y, float z) {
    const float dx = g->node[i].x - x, dy = g->node[i].y - y, dz = g->node[i].z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  for (bool built : {false, true}) {
    if (built) {
      qx_pathfind_buildway(g);
      ASSERT_GT(g->octree.nbnode, 1);
    }
    for (int32_t q = 0; q < 400; ++q) {
      const float x = coord(rng), y = coord(rng) * 0.25f, z = coord(rng);
      float radius = 0, distance = 0, best = 0;
      const int32_t want = nearest(x, y, z, false, &best);
      const int32_t got = qx_pathfind_findnode3d(g, nullptr, x, y, z, 0, &radius, &distance);
      ASSERT_GE(got, 0);
      EXPECT_EQ(radius, g->node[got].radius);
      if (built || got == want) {
        // The approximate root (up to 6% over) may swap near-equal nodes,
        // nothing more.
        EXPECT_LE(exact(got, x, y, z), std::sqrt(best) * 1.07f + 1e-3f) << q;
      } else {
        EXPECT_LT(got, want);
        EXPECT_GT(g->node[got].radius, exact(got, x, y, z) * 0.99f);
      }
      if (!built) {
        float q2 = 0;
        const int32_t want2 = nearest(x, y, z, true, &q2);
        const int32_t got2 = qx_pathfind_findnode2d(g, nullptr, x, y, z, 0, &radius, &distance);
        if (got2 != want2) {
          EXPECT_LT(got2, want2);
          EXPECT_GT(g->node[got2].radius, exact(got2, x, y, z) * 0.99f);
        }
      }
    }
  }
  qx_pathfind_free(g);
}

// ---- PATH ----

TEST(qx_pathfind, path_both_ways_with_the_python_writer_and_reader) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  bool ok = false;
  // The Python writer's files, all made by one run: current ones for seeds
  // 1 to 8, older versions for seeds 1 to 4; and their graphs as Python
  // reads them, one block each.
  const std::string made = qx_test_python(pfsupport(R"PY(
for seed in range(1, 9):
    for version in (5977, 2051, 257, 256):
        if version != 5977 and seed > 4:
            continue
        name = "python_%d_%d.path" % (seed, version)
        with open(name, "wb") as f:
            f.write(qx_chunks3d.path_write(qx_chunks3d.path_random(seed, version), version))
        print("\n".join(qx_chunks3d.path_lines(qx_chunks3d.path_read(open(name, "rb").read()))))
        print("=====")
)PY"), "", &ok);
  ASSERT_TRUE(ok) << made;
  size_t block = 0;
  auto nextblock = [&] {
    const size_t end = made.find("=====\n", block);
    std::string out = made.substr(block, end - block);
    block = end + 6;
    return out;
  };
  for (int seed = 1; seed <= 8; ++seed) {
    for (int version : {5977, 2051, 257, 256}) {
      if (version != 5977 && seed > 4) continue;
      SCOPED_TRACE(std::to_string(seed) + " " + std::to_string(version));
      const std::string file = "python_" + std::to_string(seed) + "_" + std::to_string(version) + ".path";
      const std::string theirs = nextblock();
      qx_tpathfind* g = qx_pathfind_load(file.c_str());
      ASSERT_NE(g, nullptr);
      if (version == 5977) {
        // Current files: read and written again, the same bytes.
        EXPECT_EQ(pfsaved(g), qx_test_readfile(file));
        if (seed == 2) qx_test_fuzzseed("level_entities", "path_python", qx_test_readfile(file));
        qx_pathfind_free(g);
        continue;
      }
      // Older versions: 2051 with 256-byte names, 257 renumbered (no index
      // field), 256 without octree, whose built table is built again.
      for (int32_t i = 0; i < g->nbnode; ++i) EXPECT_EQ(g->node[i].index, i);
      if (version == 256 && (g->flags & 1)) {
        // The table is the engine's own now: whole, every step a link.
        for (int32_t i = 0; i < g->nbnode; ++i) {
          ASSERT_EQ(g->node[i].nbway, g->nbnode);
          const std::vector<int32_t> out = pflinks(g, i);
          for (int32_t j = 0; j < g->nbnode; ++j) {
            const int32_t n = g->node[i].way[j].next;
            if (n >= 0) {
              EXPECT_NE(std::find(out.begin(), out.end(), n), out.end());
            }
          }
        }
      } else {
        // The same graph as Python reads it, with the positions as indices.
        std::string want = theirs.substr(0, theirs.find("\n") + 1);
        size_t at = want.size();
        for (int32_t i = 0; i < g->nbnode; ++i) {
          size_t end = theirs.find("\n", at);
          std::string line = theirs.substr(at, end + 1 - at);
          if (version < 258) line.replace(line.find(" -1 "), 4, " " + std::to_string(i) + " ");
          want += line;
          at = end + 1;
        }
        EXPECT_EQ(pfgraphlines(g), want);
      }
      qx_pathfind_free(g);
    }
  }
  // A graph the engine built, read by Python: the same graph.
  std::mt19937 rng(8);
  qx_tpathfind* g = pfrandom(rng, 25, 3);
  qx_pathfind_setname(g, "built");
  qx_pathfind_buildway(g);
  qx_pathfind_save(g, "built.path");
  qx_test_fuzzseed("level_entities", "path_built", qx_test_readfile("built.path"));
  std::string theirs = pfchunks("['path-read', 'built.path']", &ok);
  ASSERT_TRUE(ok) << theirs;
  EXPECT_EQ(theirs.substr(0, theirs.find("otre ")), pfgraphlines(g));
  // Saved and loaded: the table and octree stay, and are used as loaded.
  qx_tpathfind* back = qx_pathfind_load("built.path");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qx_pathfind_getwaypresent(back), 1);
  EXPECT_EQ(back->octree.nbnode, g->octree.nbnode);
  EXPECT_EQ(pfgraphlines(back), pfgraphlines(g));
  for (float x : {-300.0f, 0.0f, 250.0f}) {
    float r1, d1, r2, d2;
    EXPECT_EQ(qx_pathfind_findnode3d(back, nullptr, x, 0, x, 0, &r1, &d1),
              qx_pathfind_findnode3d(g, nullptr, x, 0, x, 0, &r2, &d2));
  }
  // A copy holds its own arrays and octree.
  qx_tpathfind* copy = qx_pathfind_copy(back);
  qx_pathfind_free(back);
  EXPECT_EQ(pfgraphlines(copy), pfgraphlines(g));
  EXPECT_EQ(pfsaved(copy), qx_test_readfile("built.path"));
  qx_pathfind_free(copy);
  qx_pathfind_free(g);

  // The null graph: an empty PATH, read back as null with no word; a
  // missing PATH says so.
  qx_pathfind_save(nullptr, "null.path");
  EXPECT_EQ(qx_test_readfile("null.path"), (std::vector<uint8_t>{'P', 'A', 'T', 'H', 8, 0, 0, 0}));
  EXPECT_TRUE(qx_test_console([] { EXPECT_EQ(qx_pathfind_load("null.path"), nullptr); }).empty());
  EXPECT_EQ(qx_pathfind_load("missing.path"), nullptr);
}

TEST(qx_pathfind, malformed_path_files) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  bool ok = false;
  const std::string count = pfchunks("['path-cases', '.']", &ok);
  ASSERT_TRUE(ok) << count;
  const std::string notfound = "qx_pathfind_loadchunck() error: [NODE] not found in [PATH]!";
  const std::string corrupt = "qx_pathfind_loadchunck() error: [NODE] corrupt!";
  struct row {
    const char* name;
    int outcome;  // 0 null, 1 table dropped, 2 read whole
    std::vector<std::string> said;
  };
  const std::vector<row> rows = {
      {"way_count_short", 1, {}},
      {"way_count_long", 1, {}},
      {"way_next_past_graph", 1, {}},
      {"way_next_below", 1, {}},
      {"link_past_graph", 2, {}},
      {"link_negative", 2, {}},
      {"octree_ids_past_graph", 2, {}},
      {"name_without_terminator", 2, {}},
      {"old_name_without_terminator", 2, {}},
      {"node_count_past_chunk", 0, {corrupt}},
      {"node_count_huge", 0, {corrupt}},
      {"node_count_negative", 0, {corrupt}},
      {"link_count_past_chunk", 0, {corrupt}},
      {"link_count_huge", 0, {corrupt}},
      {"way_count_past_chunk", 0, {corrupt}},
      {"way_count_negative", 0, {corrupt}},
      {"no_name", 0, {}},
      {"no_vers", 0, {}},
      {"no_node", 0, {notfound}},
      {"no_path", 0, {"qx_pathfind_loadchunck() error: [PATH] not found!"}},
  };
  EXPECT_EQ(std::stoi(count), static_cast<int>(rows.size()) + 1) << "every case of the generator in the table";
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = std::string("bad_") + r.name + ".path";
    qx_test_fuzzseed("level_entities", std::string("path_") + r.name, qx_test_readfile(file));
    qx_tpathfind* g = nullptr;
    EXPECT_EQ(qx_test_console([&] { g = qx_pathfind_load(file.c_str()); }), r.said);
    EXPECT_EQ(g != nullptr, r.outcome != 0);
    if (!g) continue;
    EXPECT_EQ(qx_pathfind_getwaypresent(g), r.outcome == 2 ? 1 : 0);
    if (r.outcome == 1) {
      EXPECT_EQ(g->octree.nbnode, 0);
      for (int32_t i = 0; i < g->nbnode; ++i) EXPECT_EQ(g->node[i].nbway, 0);
      EXPECT_EQ(pfnext(g, 0, 1), -1);
    }
    for (int32_t i = 0; i < g->nbnode; ++i) EXPECT_LT(std::strlen(g->node[i].name), 512u);
    // Every operation that follows links or ways runs on what was read.
    float radius, distance;
    qx_pathfind_findnode3d(g, nullptr, 0, 0, 0, 0, &radius, &distance);
    qx_pathfind_buildway(g);
    qx_pathfind_cleanup(g);
    qx_pathfind_deletenode(g, 0);
    qx_pathfind_free(g);
  }
  qx_test_fuzzseed("level_entities", "path_good", qx_test_readfile("good.path"));
  qx_tpathfind* g = qx_pathfind_load("good.path");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(pfsaved(g), qx_test_readfile("good.path"));
  qx_pathfind_free(g);
}

// ---- Script operations ----

namespace {

#define QX_TEST_NAME(fn) #fn,
const char* const kPathfindListed[] = {QX_PATHFIND_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kPathfindKinds[] = {QX_PATHFIND_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

std::vector<std::string> pfcall(const std::string& call, qx_addr32 a5) {
  qx_test_kesfresh fresh;
  const std::string source = "callcfunction " + call + "\nmov $d7, $d0\nend 0\n";
  qx_tkesclass* c = fresh.assemble("Graphs", source.c_str());
  if (!c) return {"not assembled"};
  qx_pathfind_ginstall(c);
  qx_kes_setvariablevoid(3 * 5 + 2, a5);
  return qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
}

}  // namespace

TEST(qx_pathfind_script, operations_registered_with_their_kinds) {
  const std::vector<std::string> floats = {"getnoderadius", "getnodelinkradius"};
  const std::vector<std::string> voids = {"getparentclass", "new", "load", "loadchunck", "copy", "getname",
                                          "getnodename"};
  ASSERT_EQ(std::size(kPathfindListed), 43u);
  size_t nfloat = 0, nvoid = 0;
  for (size_t i = 0; i < std::size(kPathfindListed); ++i) {
    const std::string name = std::string(kPathfindListed[i]).substr(12);
    const bool f = std::find(floats.begin(), floats.end(), name) != floats.end();
    const bool v = std::find(voids.begin(), voids.end(), name) != voids.end();
    nfloat += f;
    nvoid += v;
    EXPECT_EQ(kPathfindKinds[i], f ? QX_KES_FLOAT : v ? QX_KES_VOID : QX_KES_INT) << name;
  }
  EXPECT_EQ(nfloat, floats.size());
  EXPECT_EQ(nvoid, voids.size());
}

TEST(qx_pathfind_script, graphs_from_a_script_and_handles_checked) {
  qx_test_folder dir;
  qx_tpathfind* g = pfgraph({{0, 0, 0, 1}, {10, 20, 30, 2}}, {{0, 1, 1.25f}});
  qx_pathfind_buildway(g);
  // Outputs by reference: the position, the way's step, the search's radius
  // and distance.
  {
    qx_test_kesfresh fresh;
    qx_tkesclass* c = fresh.assemble("Graphs",
                                     "callcfunction qx_pathfind_getnodepos, $a5, 1, $f6, $f7, $f8\n"
                                     "callcfunction qx_pathfind_getnodeway, $a5, 0, 1, $d9, $f10, $f11\n"
                                     "mov $d12, $d0\n"
                                     "callcfunction qx_pathfind_findnode3d, $a5, 0, 10.0, 21.0, 30.0, 0, $f13, $f14\n"
                                     "mov $d15, $d0\n"
                                     "callcfunction qx_pathfind_getnodelinkradius, $a5, 0, 0\n"
                                     "mov $f16, $f0\n"
                                     "callcfunction qx_pathfind_save, 0, string::empty.path\n"
                                     "end 0\n");
    ASSERT_NE(c, nullptr);
    qx_pathfind_ginstall(c);
    qx_kes_setvariablevoid(3 * 5 + 2, qx_to32(g));
    EXPECT_TRUE(qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); }).empty());
    EXPECT_EQ(qx_kes_getvariablefloat(3 * 6 + 1), 10.0f);
    EXPECT_EQ(qx_kes_getvariablefloat(3 * 7 + 1), 20.0f);
    EXPECT_EQ(qx_kes_getvariablefloat(3 * 8 + 1), 30.0f);
    EXPECT_EQ(qx_kes_getvariableint(3 * 9), 1);
    EXPECT_EQ(qx_kes_getvariablefloat(3 * 10 + 1), 1.25f);
    EXPECT_EQ(qx_kes_getvariablefloat(3 * 11 + 1), qx_driver_fastsqrt(1400.0f));
    EXPECT_EQ(qx_kes_getvariableint(3 * 12), 0);
    EXPECT_EQ(qx_kes_getvariableint(3 * 15), 1);
    EXPECT_EQ(qx_kes_getvariablefloat(3 * 13 + 1), 2.0f);
    EXPECT_EQ(qx_kes_getvariablefloat(3 * 14 + 1), qx_driver_fastsqrt(1.0f));
    EXPECT_EQ(qx_kes_getvariablefloat(3 * 16 + 1), 1.25f);
    EXPECT_EQ(qx_test_readfile("empty.path"), (std::vector<uint8_t>{'P', 'A', 'T', 'H', 8, 0, 0, 0}));
  }
  // A freed graph, an address inside a live one and null: reported, the
  // live graph untouched; a null world where the tool needs one, too.
  qx_tpathfind* gone = qx_pathfind_new();
  const qx_addr32 freed = qx_to32(gone);
  qx_pathfind_free(gone);
  for (qx_addr32 h : {freed, qx_to32(g) + 4, qx_addr32{0}}) {
    SCOPED_TRACE(h);
    const std::vector<std::string> lines =
        qx_test_afterrefusal(pfcall("qx_pathfind_setnodeid, $a5, 0, 55", h), "qx_pathfind");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_pathfind.cpp\"");
  }
  EXPECT_EQ(qx_pathfind_getnodeid(g, 0), 1);
  EXPECT_TRUE(pfcall("qx_pathfind_setnodeid, $a5, 0, 55", qx_to32(g)).empty());
  EXPECT_EQ(qx_pathfind_getnodeid(g, 0), 55);
  EXPECT_EQ(pfcall("qx_pathfind_autolink, $a5, 0, 1.0, 0", qx_to32(g)).size(), 5u);
  EXPECT_EQ(pfcall("qx_pathfind_recaletofloor, $a5, 0, 1.0, 0", qx_to32(g)).size(), 5u);
  EXPECT_TRUE(pfcall("qx_pathfind_findnode2d, $a5, 0, 1.0, 1.0, 1.0, 0, $f6, $f7", qx_to32(g)).empty())
      << "the searches look without a world";
  EXPECT_EQ(qx_pathfind_getwaypresent(g), 1);
  qx_pathfind_free(g);
}

// ---- Against a world ----

namespace {

// One room (a box of half-size 100 around the origin, its inside the room)
// with a pillar of half-size 10 at (50, 0, 0).
qx_tworld3d* pfworld() {
  qx_tworld3d* w = qx_world3d_new("graphs");
  qx_world3d_insertsector(w, qx_test_world3dscene("room", {{"room", 0, 0, 0, 100}, {"pillar", 50, 0, 0, 10}}));
  qx_world3d_insertoctree(w);
  return w;
}

}  // namespace

TEST(qx_pathfind, the_world_hides_and_blocks) {
  qx_tworld3d* w = pfworld();
  // From the origin: A behind the pillar is nearer than B, which is in
  // sight. With a world A is passed over, unless its sphere reaches back
  // past the pillar to where the line stops.
  for (bool built : {false, true}) {
    qx_tpathfind* g = pfgraph({{80, 0, 0, 2}, {0, 0, 90, 2}, {-10, 0, -95, 3}});
    if (built) qx_pathfind_buildway(g);
    float radius = 0, distance = 0;
    EXPECT_EQ(qx_pathfind_findnode3d(g, nullptr, 0, 0, 0, 0, &radius, &distance), 0);
    EXPECT_EQ(qx_pathfind_findnode3d(g, w, 0, 0, 0, 0, &radius, &distance), 1) << built;
    EXPECT_EQ(radius, 2.0f);
    EXPECT_EQ(distance, qx_driver_fastsqrt(8100.0f));
    EXPECT_EQ(qx_pathfind_findnode2d(g, w, 0, 0, 0, 0, &radius, &distance), 1) << built;
    qx_pathfind_setnoderadius(g, 0, 50.0f);
    EXPECT_EQ(qx_pathfind_findnode3d(g, w, 0, 0, 0, 0, &radius, &distance), 0) << built;
    qx_pathfind_free(g);
  }

  // Autolink: no passage through the pillar.
  qx_tpathfind* g = pfgraph({{20, 0, 0, 2}, {80, 0, 0, 2}, {20, 0, 60, 2}});
  qx_pathfind_autolink(g, w, 1.0f, 0);
  EXPECT_EQ(pflinks(g, 0), std::vector<int32_t>{2});
  EXPECT_EQ(pflinks(g, 1), std::vector<int32_t>{2});
  EXPECT_EQ(pflinks(g, 2), (std::vector<int32_t>{0, 1}));
  qx_pathfind_free(g);

  // On the floor: the room's floor is y = 100 (y grows downward); the
  // middle node of a split link lands there too.
  g = pfgraph({{-60, 0, -60, 5}, {-60, 40, 60, 5}});
  qx_pathfind_recaletofloor(g, w, 0.0f, 0);
  float x, y, z;
  for (int32_t i = 0; i < 2; ++i) {
    qx_pathfind_getnodepos(g, i, &x, &y, &z);
    EXPECT_GT(y, 95.0f);
    EXPECT_LE(y, 100.0f);
  }
  qx_pathfind_setnodepos(g, 1, -60, 0, 60);
  qx_pathfind_linknode(g, 0, 1, 1.0f);
  qx_pathfind_tessellate(g, w, 0);
  ASSERT_EQ(qx_pathfind_getnbnode(g), 3);
  qx_pathfind_getnodepos(g, 2, &x, &y, &z);
  EXPECT_EQ(z, 0.0f);
  EXPECT_GT(y, 95.0f);
  EXPECT_LE(y, 100.0f);
  qx_pathfind_free(g);
  qx_world3d_free(w);
}


// The nearest node through the index beside the octree is the one the walk
// ends on, with the same distance, bit for bit: clustered nodes, nodes given
// twice at the same place (the walk keeps the first of equals), points on
// nodes and halfway between them, and after nodes moved under the tree
// (which their setters leave as it was).
TEST(qx_pathfind, findnode_through_the_index_as_the_walk) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f), near(-40.0f, 40.0f), size(2.0f, 30.0f);
  std::vector<pfnode> nodes;
  for (int32_t i = 0; i < 3000; ++i) {
    if (i % 7 == 3) {
      nodes.push_back(nodes.back());  // the same place again
      continue;
    }
    const pfnode& base = nodes.empty() || i % 3 ? pfnode{coord(rng), coord(rng) * 0.1f, coord(rng), 0} : nodes.back();
    nodes.push_back({base.x + near(rng), base.y + near(rng) * 0.1f, base.z + near(rng), size(rng)});
  }
  qx_tpathfind* g = pfgraph(nodes);
  qx_toctree* tree = qx_octree_new(0.0f, 0.0f, 0.0f, 3100.0f, 32.0f, qx_pathfind_octreebuildcb, g);
  ASSERT_NE(tree, nullptr);
  g->octree = *tree;
  qx_octree_freeshell(tree);
  struct answer {
    int32_t index;
    float radius, distance;
  };
  auto ask = [&](const float* p, bool plain) {
    // With a plug-in's square root the node searches walk the octree themselves.
    qx_test_fastsqrtplugin plugin(plain);
    answer a{};
    a.index = qx_pathfind_findnode3d(g, nullptr, p[0], p[1], p[2], 0, &a.radius, &a.distance);
    return a;
  };
  int32_t twins = 0;
  for (int32_t round = 0; round < 2; ++round) {
    for (int32_t q = 0; q < 3000; ++q) {
      float p[3] = {coord(rng), coord(rng) * 0.1f, coord(rng)};
      const qx_tpathfindnode& n = g->node[rng() % static_cast<uint32_t>(g->nbnode)];
      const qx_tpathfindnode& m = g->node[rng() % static_cast<uint32_t>(g->nbnode)];
      if (q % 3 == 1) p[0] = n.x, p[1] = n.y, p[2] = n.z;
      if (q % 3 == 2) p[0] = (n.x + m.x) / 2, p[1] = (n.y + m.y) / 2, p[2] = (n.z + m.z) / 2;
      const answer a = ask(p, true), b = ask(p, false);
      EXPECT_EQ(a.index, b.index) << "round " << round << ", query " << q;
      EXPECT_EQ(std::memcmp(&a.radius, &b.radius, 4), 0);
      EXPECT_EQ(std::memcmp(&a.distance, &b.distance, 4), 0);
      twins += a.index >= 1 && a.index % 7 == 3;
    }
    // Nodes moved: the tree stays as it was built, the positions do not.
    for (int32_t i = 0; i < g->nbnode; i += 5)
      qx_pathfind_setnodepos(g, i, g->node[i].x + 300.0f, g->node[i].y, g->node[i].z - 200.0f);
  }
  EXPECT_GT(twins, 50) << "queries meet nodes given twice";
  qx_pathfind_free(g);
}
