// Path-finding graphs against the libraries a game programmer would reach
// for instead.
//
// Way tables: qx_pathfind_buildway on random sparse digraphs of 50, 100 and
// 200 nodes (four links out of every node, fixed seed) against Boost.Graph's
// dijkstra_shortest_paths run from every node, which gives the same
// all-pairs answer exactly. Before timing, every pair is checked: the table
// has a way exactly where Dijkstra reaches, and the mean of (length of the
// table's path / shortest length) is printed (goal at most 1.25).
//
// Node searches: qx_pathfind_findnode3d without a world, 1,000,000 queries on
// 10,000 nodes, against nanoflann's kd-tree nearest-neighbour query on the
// same points. The graph's node octree is made as the way build makes it
// (its build callback, without building a table of 10,000² ways), and
// both sides are checked to find nodes at the same distance (within the
// approximate square root) before timing.
//
// The summary prints medians of interleaved repetitions: the build's time
// against Boost's (goal: n = 200 within 2 s and at most 1,000 times Boost's
// time) and findnode3d's queries a second as a share of nanoflann's (goal at
// least 0.3).
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <nanoflann.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_octree.h"
#include "qx_pathfind.h"
#include "qx_sys.h"

namespace {

// ---- Way tables ----

using digraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                      boost::property<boost::edge_weight_t, float>>;

struct sparse {
  int32_t n;
  qx_tpathfind* graph;
  digraph boostgraph;
};

float gap(const qx_tpathfindnode& a, const qx_tpathfindnode& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

sparse makesparse(int32_t n) {
  std::mt19937 rng(static_cast<uint32_t>(n) * 7919u);
  std::uniform_real_distribution<float> at(-1000.0f, 1000.0f);
  std::uniform_int_distribution<int32_t> pick(0, n - 1);
  sparse s{n, qx_pathfind_new(), digraph(static_cast<size_t>(n))};
  for (int32_t i = 0; i < n; ++i) {
    qx_pathfind_insertnode(s.graph);
    qx_pathfind_setnodepos(s.graph, i, at(rng), at(rng) * 0.1f, at(rng));
    qx_pathfind_setnoderadius(s.graph, i, 16.0f);
  }
  for (int32_t i = 0; i < n; ++i) {
    while (qx_pathfind_getnodenblink(s.graph, i) < 4) {
      const int32_t t = pick(rng), before = qx_pathfind_getnodenblink(s.graph, i);
      if (t == i) continue;
      qx_pathfind_linknode(s.graph, i, t, 1.0f);
      if (qx_pathfind_getnodenblink(s.graph, i) > before)
        boost::add_edge(static_cast<size_t>(i), static_cast<size_t>(t), gap(s.graph->node[i], s.graph->node[t]),
                        s.boostgraph);
    }
  }
  return s;
}

std::vector<sparse>& graphs() {
  static std::vector<sparse> g = [] {
    std::vector<sparse> out;
    for (int32_t n : {50, 100, 200}) out.push_back(makesparse(n));
    return out;
  }();
  return g;
}

void build(qx_tpathfind* g) {
  qx_sys_initrandom(1);
  qx_pathfind_buildway(g);
}

// Every node's distances, from Dijkstra run from each.
std::vector<std::vector<float>> allpairs(const sparse& s) {
  std::vector<std::vector<float>> d(static_cast<size_t>(s.n), std::vector<float>(static_cast<size_t>(s.n)));
  for (int32_t i = 0; i < s.n; ++i)
    boost::dijkstra_shortest_paths(s.boostgraph, static_cast<size_t>(i), boost::distance_map(d[static_cast<size_t>(i)].data()));
  return d;
}

// The table has a way exactly where Dijkstra reaches; the mean ratio of the
// table's path length to the shortest.
double checktable(sparse& s) {
  build(s.graph);
  const std::vector<std::vector<float>> d = allpairs(s);
  double sum = 0;
  int64_t pairs = 0;
  for (int32_t i = 0; i < s.n; ++i)
    for (int32_t j = 0; j < s.n; ++j) {
      if (i == j) continue;
      const bool reached = d[static_cast<size_t>(i)][static_cast<size_t>(j)] < std::numeric_limits<float>::max();
      int32_t next = -1;
      float radius = 0, length = 0;
      qx_pathfind_getnodeway(s.graph, i, j, &next, &radius, &length);
      if ((next >= 0) != reached) {
        std::printf("n = %d: pair %d -> %d: table %d, Dijkstra %s\n", s.n, i, j, next, reached ? "reaches" : "does not");
        std::exit(1);
      }
      if (!reached) continue;
      double walked = 0;
      for (int32_t at = i, steps = 0; at != j; ++steps) {
        qx_pathfind_getnodeway(s.graph, at, j, &next, &radius, &length);
        if (next < 0 || steps > s.n) {
          std::printf("n = %d: the way %d -> %d breaks off\n", s.n, i, j);
          std::exit(1);
        }
        walked += gap(s.graph->node[at], s.graph->node[next]);
        at = next;
      }
      sum += walked / d[static_cast<size_t>(i)][static_cast<size_t>(j)];
      ++pairs;
    }
  return pairs ? sum / static_cast<double>(pairs) : 0.0;
}

void BM_buildway(benchmark::State& state, size_t which) {
  qx_tpathfind* g = graphs()[which].graph;
  for (auto _ : state) build(g);
  benchmark::DoNotOptimize(g->node[0].way);
}

void BM_boost(benchmark::State& state, size_t which) {
  const sparse& s = graphs()[which];
  std::vector<float> d(static_cast<size_t>(s.n));
  float total = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < s.n; ++i) {
      boost::dijkstra_shortest_paths(s.boostgraph, static_cast<size_t>(i), boost::distance_map(d.data()));
      total += d[0];
    }
  }
  benchmark::DoNotOptimize(total);
}

// ---- Node searches ----

constexpr int32_t kNodes = 10000;
constexpr int32_t kQueries = 1000000;

struct cloud {
  std::vector<float> xyz;  // the nodes' positions, for nanoflann
  size_t kdtree_get_point_count() const { return xyz.size() / 3; }
  float kdtree_get_pt(size_t i, size_t dim) const { return xyz[3 * i + dim]; }
  template <class B>
  bool kdtree_get_bbox(B&) const {
    return false;
  }
};
using kdtree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, cloud>, cloud, 3>;

struct searches {
  qx_tpathfind* graph = qx_pathfind_new();
  cloud points;
  kdtree* tree = nullptr;
  std::vector<float> queries;
  searches() {
    std::mt19937 rng(4321);
    std::uniform_real_distribution<float> at(-4000.0f, 4000.0f), size(4.0f, 24.0f);
    for (int32_t i = 0; i < kNodes; ++i) {
      qx_pathfind_insertnode(graph);
      const float x = at(rng), y = at(rng) * 0.05f, z = at(rng);
      qx_pathfind_setnodepos(graph, i, x, y, z);
      qx_pathfind_setnoderadius(graph, i, size(rng));
      points.xyz.insert(points.xyz.end(), {x, y, z});
    }
    qx_toctree* t = qx_octree_new(0.0f, 0.0f, 0.0f, 4030.0f, 32.0f, qx_pathfind_octreebuildcb, graph);
    if (t) {
      graph->octree = *t;
      qx_octree_freeshell(t);
    }
    tree = new kdtree(3, points, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree->buildIndex();
    for (int32_t q = 0; q < kQueries; ++q) queries.insert(queries.end(), {at(rng), at(rng) * 0.05f, at(rng)});
  }
  float exact(int32_t i, const float* p) const {
    const float dx = points.xyz[3 * static_cast<size_t>(i)] - p[0], dy = points.xyz[3 * static_cast<size_t>(i) + 1] - p[1],
                dz = points.xyz[3 * static_cast<size_t>(i) + 2] - p[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
};

searches& search() {
  static searches s;
  return s;
}

int32_t nearestkd(const float* p) {
  uint32_t index = 0;
  float d2 = 0;
  search().tree->knnSearch(p, 1, &index, &d2);
  return static_cast<int32_t>(index);
}

int32_t nearestgraph(const float* p) {
  float radius = 0, distance = 0;
  return qx_pathfind_findnode3d(search().graph, nullptr, p[0], p[1], p[2], 0, &radius, &distance);
}

// Both sides find nodes at the same distance on the first 20,000 queries,
// within what the engine's approximate square root (up to 6% over) lets
// pass for nearest; the count of queries answered with the very node.
int32_t samenodes() {
  const searches& s = search();
  int32_t same = 0;
  for (int32_t q = 0; q < 20000; ++q) {
    const float* p = &s.queries[3 * static_cast<size_t>(q)];
    const int32_t i = nearestgraph(p), k = nearestkd(p);
    same += i == k;
    const float a = s.exact(i, p), b = s.exact(k, p);
    if (a > b * 1.07f + 1e-3f) {
      std::printf("query %d: findnode3d at %g, nanoflann at %g\n", q, a, b);
      std::exit(1);
    }
  }
  return same;
}

void BM_find(benchmark::State& state, bool engine) {
  const std::vector<float>& qs = search().queries;
  int64_t found = 0;
  for (auto _ : state)
    for (int32_t q = 0; q < kQueries; ++q)
      found += engine ? nearestgraph(&qs[3 * static_cast<size_t>(q)]) : nearestkd(&qs[3 * static_cast<size_t>(q)]);
  benchmark::DoNotOptimize(found);
  state.counters["queries_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kQueries, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (size_t k = 0; k < graphs().size(); ++k) {
    sparse& s = graphs()[k];
    std::printf("n = %d, 4 links a node: mean table / shortest path length %.4f (goal at most 1.25)\n", s.n,
                checktable(s));
    const std::string n = std::to_string(s.n);
    benchmark::RegisterBenchmark(("buildway_" + n).c_str(), BM_buildway, k)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("boost_dijkstra_all_" + n).c_str(), BM_boost, k)->Unit(benchmark::kMillisecond);
  }
  if (search().graph->octree.nbnode < 2) {
    std::printf("the node octree was not built\n");
    return 1;
  }
  const int32_t same = samenodes();
  std::printf("%d nodes, octree of %d cells; %d queries a run; the same node for %d of 20000 checked\n", kNodes,
              search().graph->octree.nbnode, kQueries, same);
  benchmark::RegisterBenchmark("findnode3d", BM_find, true)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("nanoflann_knn1", BM_find, false)->Unit(benchmark::kMillisecond)->Iterations(1);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\n");
  for (const sparse& s : graphs()) {
    const std::string n = std::to_string(s.n);
    const double e = rep.time["buildway_" + n], p = rep.time["boost_dijkstra_all_" + n];
    if (e > 0 && p > 0)
      std::printf("n = %d: qx_pathfind_buildway %.1f ms, %.0f times Boost's all-sources Dijkstra (goal at most 1000%s)\n",
                  s.n, e, e / p, s.n == 200 ? ", and within 2 s" : "");
  }
  const double e = rep.time["findnode3d/iterations:1"], p = rep.time["nanoflann_knn1/iterations:1"];
  if (e > 0 && p > 0)
    std::printf("qx_pathfind_findnode3d queries a second as a share of nanoflann's, medians: %.2f (goal at least 0.3)\n",
                p / e);
  for (sparse& s : graphs()) qx_pathfind_free(s.graph);
  qx_pathfind_free(search().graph);
  delete search().tree;
  qx_driver_stop(host, 0);
  return 0;
}
