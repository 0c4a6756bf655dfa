// The content tools' hot paths.
//
// Occluder thinning: qx_groundgenerator_thinoccluders on 200,000 candidate
// spheres (random centres over a 256 x 256 terrain, radii 500 to 3060)
// against the same rule run over nanoflann's kd-tree radius search on the
// same centres: each sphere in order meets the later ones within reach, the
// smaller of two nearer than 2/3 of their radii's sum (fast square root)
// goes. Both keep the same spheres, checked before timing. Goal: at most 2
// times nanoflann's time.
//
// Printed besides: faces a second of the world builder's view of a 256 x 256
// grid (every block a floor, a ceiling and walls toward higher neighbours,
// faces built and handed on uncounted by the pipeline), and the time of a
// 256 x 256 terrain generation.
//
// The summary prints medians of interleaved repetitions.
#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_groundgenerator.h"
#include "qx_mem.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_wbuilder.h"
#include "qx_winbox.h"
#include "qx_xarray.h"

namespace {

constexpr int32_t kSpheres = 200000;

std::vector<qx_tgroundsphere> candidates() {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> at(0.0f, 65536.0f), height(-3000.0f, 0.0f);
  std::uniform_int_distribution<int32_t> radius(50, 306);
  std::vector<qx_tgroundsphere> list(kSpheres);
  for (qx_tgroundsphere& s : list) s = {at(rng), height(rng), at(rng), 10.0f * radius(rng)};
  return list;
}

const std::vector<qx_tgroundsphere>& spheres() {
  static const std::vector<qx_tgroundsphere> list = candidates();
  return list;
}

struct cloud {
  const std::vector<qx_tgroundsphere>* list;
  size_t kdtree_get_point_count() const { return list->size(); }
  float kdtree_get_pt(size_t i, size_t dim) const {
    const qx_tgroundsphere& s = (*list)[i];
    return dim == 0 ? s.x : dim == 1 ? s.y : s.z;
  }
  template <class B>
  bool kdtree_get_bbox(B&) const {
    return false;
  }
};
using kdtree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, cloud>, cloud, 3>;

// The same thinning over a kd-tree: the tree built, then every sphere's
// neighbours within the largest reach (with the fast square root's margin)
// walked in index order.
std::vector<qx_tgroundsphere> thinkd(const std::vector<qx_tgroundsphere>& in) {
  cloud c{&in};
  kdtree tree(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(16));
  tree.buildIndex();
  float largest = 0;
  for (const qx_tgroundsphere& s : in) largest = std::max(largest, s.r);
  const float reach = 1.1f * 4.0f * largest / 3.0f;
  std::vector<uint8_t> gone(in.size());
  std::vector<std::pair<uint32_t, float>> found;
  std::vector<uint32_t> later;
  nanoflann::SearchParams params;
  params.sorted = false;
  for (size_t i = 0; i < in.size(); ++i) {
    if (gone[i]) continue;
    const qx_tgroundsphere& a = in[i];
    const float p[3] = {a.x, a.y, a.z};
    found.clear();
    tree.radiusSearch(p, reach * reach, found, params);
    later.clear();
    for (const auto& f : found)
      if (f.first > i) later.push_back(f.first);
    std::sort(later.begin(), later.end());
    for (uint32_t j : later) {
      if (gone[j]) continue;
      const qx_tgroundsphere& b = in[j];
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      if (!(qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) < 2.0f * (a.r + b.r) / 3.0f)) continue;
      if (a.r < b.r) {
        gone[i] = 1;
        break;
      }
      gone[j] = 1;
    }
  }
  std::vector<qx_tgroundsphere> out;
  for (size_t i = 0; i < in.size(); ++i)
    if (!gone[i]) out.push_back(in[i]);
  return out;
}

std::vector<qx_tgroundsphere> thinengine(std::vector<qx_tgroundsphere> list) {
  list.resize(qx_groundgenerator_thinoccluders(list.data(), static_cast<int32_t>(list.size())));
  return list;
}

void BM_thin(benchmark::State& state, bool engine) {
  size_t kept = 0;
  for (auto _ : state) kept = engine ? thinengine(spheres()).size() : thinkd(spheres()).size();
  benchmark::DoNotOptimize(kept);
}

// ---- The world builder's view ----

int64_t viewfaces = 0;

void countface(int32_t, float, float, float, qx_tmatrix*, const int32_t*, const int32_t*, const int32_t*,
               const int32_t*, const int32_t*, const int32_t*, int32_t) {
  ++viewfaces;
}

void makegrid() {
  qx_wbuilder_install();
  qx_twbuilder* s = qx_wbuilder_getstate();
  s->flags = QX_WBUILDER_EDITION;
  s->nbblockx = s->nbblocky = 256;
  s->blocksize = 256;
  s->block = static_cast<qx_twbuilderblock*>(qx_mem_clearalloc(sizeof(qx_twbuilderblock) * 256 * 256, "bench", 0));
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> height(0, 24), prim(0, 6);
  for (int32_t i = 0; i < 256 * 256; ++i) {
    qx_twbuilderblock& b = s->block[i];
    b.flags = 0x1003;
    b.floorheight = height(rng);
    b.ceilheight = 16 + height(rng);
    b.floorprim = std::max(0, prim(rng) - 2);
    for (qx_twbuildersurface* f : {&b.ceil, &b.ceilwall, &b.floor, &b.floorwall}) {
      f->nbchannel = 1;
      f->shader[0] = 19;
      f->color[0] = 0xFFFFFFFFu;
    }
  }
}

void BM_view(benchmark::State& state) {
  qx_tmatrix m{};
  int64_t faces = 0;
  for (auto _ : state) {
    viewfaces = 0;
    qx_wbuilder_drawgrid(0, 0, 0, &m, countface);
    faces += viewfaces;
  }
  state.counters["faces_per_second"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsRate);
}

// ---- A 256 x 256 terrain ----

void BM_terrain(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    qx_groundgenerator_install();
    qx_tbitmap* height = qx_bitmap_create("height", 256, 256, 24);
    for (int32_t i = 0; i < height->size; ++i) height->picture[i] = static_cast<uint8_t>((i * 7 / 3) % 97);
    qx_groundgenerator_setbitmapheight(height);
    state.ResumeTiming();
    qx_tscn3d* scene = qx_groundgenerator_generatescn3d();
    state.PauseTiming();
    benchmark::DoNotOptimize(scene);
    qx_scn3d_free(scene);
    qx_groundgenerator_free();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_winbox_consolinstall();
  const std::vector<qx_tgroundsphere> engine = thinengine(spheres()), kd = thinkd(spheres());
  bool same = engine.size() == kd.size();
  for (size_t i = 0; same && i < engine.size(); ++i)
    same = engine[i].x == kd[i].x && engine[i].z == kd[i].z && engine[i].r == kd[i].r;
  std::printf("%d candidate spheres: %zu kept by the engine, %zu by the kd-tree walk: %s\n", kSpheres, engine.size(),
              kd.size(), same ? "the same spheres" : "DIFFERENT");
  if (!same) return 1;
  makegrid();
  benchmark::RegisterBenchmark("thinoccluders", BM_thin, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("nanoflann_radius", BM_thin, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("wbuilder_view_256", BM_view)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("terrain_256", BM_terrain)->Unit(benchmark::kMillisecond)->Iterations(1);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\n");
  const double e = rep.time["thinoccluders"], p = rep.time["nanoflann_radius"];
  if (e > 0 && p > 0)
    std::printf("occluder thinning of %d spheres: %.1f ms, %.2f times nanoflann's radius search walk (goal at most 2)\n",
                kSpheres, e, e / p);
  std::printf("world builder view of 256 x 256 blocks: %.0f faces a second\n",
              rep.counter("wbuilder_view_256", "faces_per_second"));
  std::printf("terrain generation of a 256 x 256 height picture: %.0f ms\n", rep.time["terrain_256/iterations:1"]);
  qx_wbuilder_uninstall();
  qx_driver_stop(host, 0);
  return 0;
}
