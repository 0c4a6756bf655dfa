// The octree's test walk against Bullet's dynamic AABB tree (btDbvt), as a
// physics or game programmer would index static objects: 50,000 item
// spheres, each also given as its bounding box, and 1,000 query spheres
// whose bounding boxes are asked for the items whose boxes they meet.
//
// Both sides answer the same question and collect the same item sets
// (checked for every query before timing): the octree's owner takes an item
// into a candidate node when the item's box lies inside the node's cube and
// measures its farthest distance to the corners of its box, so node spheres
// bound the boxes; its test callback skips nodes whose sphere misses the
// query box, enters without further questions those whose sphere's box
// lies inside it, and keeps the items whose boxes meet the query box. Bullet's
// tree is built by insertion and then optimised top-down, as a static set
// is; collideTV walks it with a leaf policy. The summary prints the
// octree's queries a second as a share of Bullet's (medians of interleaved
// repetitions).
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_octree.h"

namespace {

constexpr int kItems = 50000;
constexpr int kQueries = 1000;
constexpr float kWorld = 1024.0f;  // half-size of the indexed cube

struct box {
  float lo[3], hi[3];
};
struct item {
  float c[3], r;
  box b;
};

bool meets(const box& a, const box& b) {
  return a.lo[0] <= b.hi[0] && b.lo[0] <= a.hi[0] && a.lo[1] <= b.hi[1] && b.lo[1] <= a.hi[1] &&
         a.lo[2] <= b.hi[2] && b.lo[2] <= a.hi[2];
}

box around(const float c[3], float r) { return {{c[0] - r, c[1] - r, c[2] - r}, {c[0] + r, c[1] + r, c[2] + r}}; }

struct scene {
  std::vector<item> items;
  std::vector<box> queries;
  qx_toctree* octree = nullptr;
  btDbvt dbvt;
  scene() {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> at(-kWorld + 8.0f, kWorld - 8.0f), small(0.5f, 4.0f), large(4.0f, 20.0f);
    items.resize(kItems);
    for (item& i : items) {
      for (float& v : i.c) v = at(rng);
      i.r = rng() % 20 ? small(rng) : large(rng);
      i.b = around(i.c, i.r);
    }
    std::uniform_real_distribution<float> reach(5.0f, 60.0f);
    for (int q = 0; q < kQueries; ++q) {
      float c[3] = {at(rng), at(rng), at(rng)};
      queries.push_back(around(c, reach(rng)));
    }
    fillgrid();
    octree = qx_octree_new(0.0f, 0.0f, 0.0f, kWorld, 32.0f, build, this);
    for (int k = 0; k < kItems; ++k) {
      const item& i = items[static_cast<size_t>(k)];
      dbvt.insert(btDbvtVolume::FromMM(btVector3(i.b.lo[0], i.b.lo[1], i.b.lo[2]),
                                       btVector3(i.b.hi[0], i.b.hi[1], i.b.hi[2])),
                  const_cast<item*>(&i));
    }
    dbvt.optimizeTopDown();
  }

  // The owner's build callback. An item counts as inside the sphere of a
  // candidate of half-size e when its box lies inside the candidate's cube
  // (and its farthest distance, that of its box's corners, within the
  // cube's corner sphere): the loose octree's usual rule, under which an
  // item goes down to the smallest cube that holds it whole. Items are
  // found through a grid of their centres for small cubes; large cubes hold
  // so many items that the next one from the iterator is near.
  static constexpr float kCell = 32.0f;
  static constexpr int kCells = static_cast<int>(2 * kWorld / kCell);
  std::vector<std::vector<int32_t>> grid{static_cast<size_t>(kCells) * kCells * kCells};

  void fillgrid() {
    for (int32_t k = 0; k < kItems; ++k) grid[cellof(items[static_cast<size_t>(k)].c)].push_back(k);
  }
  static int axis(float v) { return std::clamp(static_cast<int>((v + kWorld) / kCell), 0, kCells - 1); }
  static size_t cellof(const float c[3]) {
    return (static_cast<size_t>(axis(c[0])) * kCells + static_cast<size_t>(axis(c[1]))) * kCells +
           static_cast<size_t>(axis(c[2]));
  }
  bool inside(int32_t k, float x, float y, float z, float extent, float reach, float* dist) const {
    const item& i = items[static_cast<size_t>(k)];
    const float dx = i.c[0] - x, dy = i.c[1] - y, dz = i.c[2] - z;
    const float room = extent - i.r;
    if (!(std::fabs(dx) <= room && std::fabs(dy) <= room && std::fabs(dz) <= room)) return false;
    *dist = qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) + i.r * 1.7320509f;
    return *dist <= reach;
  }
  static void* build(float x, float y, float z, float extent, float* dist, int32_t* it, void* user) {
    auto* s = static_cast<scene*>(user);
    if (!dist) return nullptr;
    const float reach = qx_driver_fastsqrt(3.0f * extent * extent);
    const int32_t from = std::max(*it, 0);
    float d = 0.0f;
    int32_t found = -1;
    if (extent >= 256.0f) {
      for (int32_t k = from; k < kItems && found < 0; ++k)
        if (s->inside(k, x, y, z, extent, reach, &d)) found = k;
    } else {
      const float lo[3] = {x - extent, y - extent, z - extent}, hi[3] = {x + extent, y + extent, z + extent};
      for (int a = axis(lo[0]); a <= axis(hi[0]); ++a)
        for (int b = axis(lo[1]); b <= axis(hi[1]); ++b)
          for (int c = axis(lo[2]); c <= axis(hi[2]); ++c)
            for (int32_t k : s->grid[(static_cast<size_t>(a) * kCells + static_cast<size_t>(b)) * kCells +
                                     static_cast<size_t>(c)]) {
              float dk = 0.0f;
              if (k >= from && (found < 0 || k < found) && s->inside(k, x, y, z, extent, reach, &dk)) {
                found = k;
                d = dk;
              }
            }
    }
    if (found < 0) return nullptr;
    *it = found;
    *dist = d;
    return &s->items[static_cast<size_t>(found)];
  }
};

scene& world() {
  static scene s;
  return s;
}

struct octreequery {
  box q;
  std::vector<const item*>* out;
  static int32_t test(float x, float y, float z, float radius, void* it, void* user) {
    auto* w = static_cast<octreequery*>(user);
    if (it) {
      const item* i = static_cast<const item*>(it);
      if (meets(i->b, w->q)) w->out->push_back(i);
      return 0;
    }
    // Outside when the sphere misses the query box; wholly inside when the
    // sphere's own box lies inside it.
    const float c[3] = {x, y, z};
    float d2 = 0.0f;
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
      const float lo = w->q.lo[a], hi = w->q.hi[a];
      const float v = c[a] < lo ? lo - c[a] : c[a] > hi ? c[a] - hi : 0.0f;
      d2 += v * v;
      inside = inside && c[a] - radius >= lo && c[a] + radius <= hi;
    }
    if (d2 > radius * radius) return 2;
    return inside ? 1 : 0;
  }
};

struct dbvtquery : btDbvt::ICollide {
  std::vector<const item*>* out;
  void Process(const btDbvtNode* leaf) override { out->push_back(static_cast<const item*>(leaf->data)); }
};

void octreeask(const box& q, std::vector<const item*>& out) {
  out.clear();
  octreequery w{q, &out};
  qx_octree_test(world().octree, octreequery::test, &w);
}

void dbvtask(const box& q, std::vector<const item*>& out) {
  out.clear();
  dbvtquery p;
  p.out = &out;
  world().dbvt.collideTV(world().dbvt.m_root,
                         btDbvtVolume::FromMM(btVector3(q.lo[0], q.lo[1], q.lo[2]), btVector3(q.hi[0], q.hi[1], q.hi[2])),
                         p);
}

void BM_queries(benchmark::State& state, bool engine) {
  std::vector<const item*> out;
  out.reserve(4096);
  size_t found = 0;
  for (auto _ : state) {
    for (const box& q : world().queries) {
      if (engine) octreeask(q, out);
      else dbvtask(q, out);
      found += out.size();
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["queries_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kQueries, benchmark::Counter::kIsRate);
}

// Every query answers the same items on both sides; the total found.
size_t sameanswers() {
  std::vector<const item*> a, b;
  size_t total = 0;
  for (size_t q = 0; q < world().queries.size(); ++q) {
    octreeask(world().queries[q], a);
    dbvtask(world().queries[q], b);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) {
      std::printf("query %zu: the octree found %zu items, Bullet %zu\n", q, a.size(), b.size());
      std::exit(1);
    }
    total += a.size();
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!world().octree) {
    std::printf("the octree was not built\n");
    return 1;
  }
  std::printf("%d items, %d queries: octree of %d levels, %d nodes; %zu items found by each side\n", kItems, kQueries,
              qx_octree_getnblevel(world().octree), qx_octree_getnbnode(world().octree), sameanswers());
  benchmark::RegisterBenchmark("octree_test", BM_queries, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bullet_dbvt_collideTV", BM_queries, false)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const double e = rep.time["octree_test"], p = rep.time["bullet_dbvt_collideTV"];
  if (e > 0 && p > 0)
    std::printf("\nqx_octree_test queries a second as a share of btDbvt::collideTV's, medians: %.2f (goal 0.70)\n",
                p / e);
  qx_octree_free(world().octree);
  qx_driver_stop(host, 0);
  return 0;
}
