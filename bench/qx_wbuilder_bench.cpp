// World generation from the world builder's grid (qx_wbuilder_generate)
// at 32 x 32, 45 x 45, 64 x 64, 90 x 90 and 128 x 128 blocks (each size
// about twice the blocks of the one before), with the engine's default
// importer options (welding, polygon merging, octrees, light baking on).
// The grid is a level as the builder makes them: rooms of 8 x 8 blocks,
// each its own sector, joined by portals; floors and ceilings at varied
// heights with walls between them, some prim halves, a small model on
// every 16th block and two lights. No library does this job, so the
// figures are the time of each size and the growth: doubling the blocks
// should cost at most 2.5 times the time (the ratio is printed per doubling,
// from the exact block counts); the goal for 128 x 128 is under 60 s.
//
// The summary prints medians of interleaved repetitions (3 unless the
// command line says otherwise: one repetition of the largest size takes
// a good part of a minute).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_light.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_options.h"
#include "qx_wbuilder.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// The engine's options as a fresh installation writes them.
void defaultoptions() {
  qx_sys_setfield(qx_test_defaultoptions());
  qx_morvatin_updateoption();
  qx_sys_setdebugmode(0);
}

// A small model: a box of 0.5 blocks with a lid, two objects.
qx_tscn3d* makemodel() {
  qx_tscn3d* s = qx_scn3d_new();
  const float h = 64;
  const float sides[6][4][3] = {
      {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}},          {{-h, -h, -h}, {-h, -h, h}, {h, -h, h}, {h, -h, -h}},
      {{-h, 0, -h}, {-h, -h, -h}, {h, -h, -h}, {h, 0, -h}},      {{-h, 0, h}, {h, 0, h}, {h, -h, h}, {-h, -h, h}},
      {{-h, 0, -h}, {-h, 0, h}, {-h, -h, h}, {-h, -h, -h}},      {{h, 0, -h}, {h, -h, -h}, {h, -h, h}, {h, 0, h}}};
  const int32_t zero[4] = {0, 0, 0, 0}, grey[4] = {200, 200, 200, 200}, shader[4] = {2, 0, 0, 0};
  for (int32_t o = 0; o < 2; ++o) {
    qx_scn3d_insertobj3d(s, o == 0 ? "crate" : "lid", 0, o == 0 ? 0.0f : -h, 0);
    for (int32_t f = o == 0 ? 0 : 1; f < (o == 0 ? 6 : 2); ++f) {
      qx_eng3d_resetrenderface();
      for (const auto& p : sides[f]) {
        const float uv[4] = {0, 0, 0, 0};
        qx_eng3d_insertrenderface3d(p[0], p[1], p[2], 255, 255, 255, uv, uv);
      }
      qx_scn3d_insertobj3dface(s, o, 1, zero, grey, grey, grey, grey, shader, 0);
    }
  }
  return s;
}

// The grid of n x n blocks described above, in the builder's state.
void makegrid(int32_t n) {
  qx_wbuilder_free();
  qx_twbuilder* s = qx_wbuilder_getstate();
  s->flags = QX_WBUILDER_EDITION;
  s->nbblockx = s->nbblocky = n;
  s->blocksize = 256;
  s->posx = -n * 128, s->posy = 0, s->posz = -n * 128;
  s->block = static_cast<qx_twbuilderblock*>(
      qx_mem_clearalloc(sizeof(qx_twbuilderblock) * static_cast<size_t>(n) * n, "bench", 0));
  s->instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), "bench", 0);
  auto** bitmap = static_cast<qx_tbitmap**>(
      qx_array_insertcellend(&s->nbbitmap, reinterpret_cast<void**>(&s->bitmap), sizeof(qx_tbitmap*), "bench", 0));
  *bitmap = qx_bitmap_create("stone", 64, 64, 24);
  for (int32_t i = 0; i < (*bitmap)->size; ++i) (*bitmap)->picture[i] = static_cast<uint8_t>(i * 37 % 251);
  auto** model = static_cast<qx_tscn3d**>(
      qx_array_insertcellend(&s->nbmodel, reinterpret_cast<void**>(&s->model), sizeof(qx_tscn3d*), "bench", 0));
  *model = makemodel();
  std::mt19937 rng(90);
  std::uniform_int_distribution<int32_t> height(0, 4), prim(0, 12);
  const int32_t rooms = (n + 7) / 8;
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      qx_twbuilderblock& b = *qx_wbuilder_getblock(x, y);
      b.flags = 0x1003;
      b.floorheight = height(rng);
      b.ceilheight = 16 + height(rng);
      b.floorprim = std::max(0, prim(rng) - 8);
      b.sector = (y / 8) * rooms + x / 8;
      // The first row and column of a room open towards the previous room.
      if (x % 8 == 0 && x > 0 && y % 8 == 3) b.portal = 3, b.portalsize = 1;
      if (y % 8 == 0 && y > 0 && x % 8 == 3) b.portal = 1, b.portalsize = 1;
      for (int32_t k = 0; k < 4; ++k) b.modelindex[k] = -1;
      if ((x * 7 + y * 3) % 16 == 0) b.modelindex[0] = 0, b.modelangy[0] = (x * 512) & 8191;
      for (qx_twbuildersurface* f : {&b.ceil, &b.ceilwall, &b.floor, &b.floorwall}) {
        f->nbchannel = 1;
        f->texture[0] = 0;
        f->shader[0] = 19;
        f->color[0] = 0xFFFFFFFFu;
      }
    }
  s->light = static_cast<qx_tlight*>(qx_mem_clearalloc(sizeof(qx_tlight) * 2, "bench", 0));
  s->nblight = 2;
  for (int32_t i = 0; i < 2; ++i) {
    qx_tlight& l = s->light[i];
    std::snprintf(l.name, sizeof l.name, "lamp%d", i);
    l.firstx = (i ? 1.0f : -1.0f) * n * 64, l.firsty = -512, l.firstz = 0;
    l.radius = 2048;
    l.red = 255, l.green = 230, l.blue = 200;
  }
}

void BM_generate(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    makegrid(n);
    qx_tbase* level = qx_base_new();
    state.ResumeTiming();
    qx_wbuilder_generate(level);
    state.PauseTiming();
    benchmark::DoNotOptimize(qx_base_getworld3d(level));
    qx_base_free(level);
    state.ResumeTiming();
  }
  state.counters["blocks"] = static_cast<double>(n) * n;
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_winbox_consolinstall();
  qx_wbuilder_install();
  defaultoptions();
  const std::vector<int32_t> sizes = {32, 45, 64, 90, 128};
  for (int32_t n : sizes)
    benchmark::RegisterBenchmark(("generate_" + std::to_string(n)).c_str(), BM_generate)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  std::vector<char*> args(argv, argv + argc);
  static char reps[] = "--benchmark_repetitions=3";
  args.insert(args.begin() + 1, reps);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(static_cast<int>(args.size()), args.data(), rep);
  qx_bench::printload("after");
  std::printf("\n");
  double previous = 0;
  int32_t last = 0;
  for (int32_t n : sizes) {
    const double t = rep.time["generate_" + std::to_string(n) + "/" + std::to_string(n) + "/iterations:1"];
    if (t <= 0) continue;
    std::printf("world generation of %d x %d blocks: %.2f s", n, n, t / 1e3);
    if (previous > 0) {
      // The time's growth scaled to one doubling of the blocks.
      const double doublings = std::log2(static_cast<double>(n) * n / (static_cast<double>(last) * last));
      std::printf(", %.2f times the previous size's: %.2f per doubling of the blocks (goal at most 2.5)", t / previous,
                  std::pow(t / previous, 1.0 / doublings));
    }
    if (n == 128) std::printf(" (goal under 60 s)");
    std::printf("\n");
    previous = t;
    last = n;
  }
  qx_wbuilder_free();
  qx_wbuilder_uninstall();
  qx_driver_stop(host, 0);
  return 0;
}
