// The world map left alone against a level's scene left alone, on the
// headless driver at 1024 x 768 x 16 with the data set's pictures and a
// pointer picture (so that frames wait for input as the game's do): each
// iteration runs 10 seconds of the virtual clock with no input. The scene
// is a level page; the map has the pointer resting over it (its strip
// stands still) or off it (its strip scrolls by itself, every frame). The
// time is the work of those 10 seconds; the frames presented in them are
// counted. The summary prints both for each case and the map's time over
// the scene's. Medians of interleaved repetitions (qx_bench_median.h), the
// machine's load printed before and after.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ge_cursor.hpp"
#include "ge_gameengine.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_level.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_screen.h"

namespace {

constexpr int32_t kW = 1024, kH = 768, kLookedms = 10000;
constexpr char kScene[] = "pages/france02.pge";

// Frames until 10 seconds of the virtual clock have passed; the frames
// presented meanwhile.
int32_t lookat() {
  const int64_t end = qx_lowdriver_headless_getclock() + kLookedms;
  const int32_t before = qx_lowdriver_headless_getsurface()->presented;
  while (qx_lowdriver_headless_getclock() < end) ge_gameengine::getinstance()->frame();
  return qx_lowdriver_headless_getsurface()->presented - before;
}

// The pointer placed where the desktop's would be.
void pointat(int32_t x, int32_t y) {
  qx_mouse_setposx(x);
  qx_mouse_setposy(y);
}

void countframes(benchmark::State& state, int64_t frames) {
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()), benchmark::Counter::kDefaults);
}

void BM_scene(benchmark::State& state) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->pushlevel();
  engine->loadpage(kScene);
  pointat(512, 400);
  int64_t frames = 0;
  for (auto _ : state) frames += lookat();
  countframes(state, frames);
  engine->unloadpage(kScene);
  engine->poplevel();
}

void map(benchmark::State& state, int32_t x, int32_t y) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->pushlevel();
  ge_interfaceearth::resetselection();
  ge_interfaceearth* earth = ge_interfaceearth::getinstance();
  earth->init(GE_EARTH_TRAVEL, 182, 52, 6000, 8000);
  engine->addmodule(earth);
  pointat(x, y);
  // The buttons slid in, the idle delay passed.
  for (int32_t i = 0; i < 2; ++i) lookat();
  int64_t frames = 0;
  for (auto _ : state) frames += lookat();
  countframes(state, frames);
  ge_interfaceearth::deleteinstance();
  engine->poplevel();
}

void BM_map_pointer_over(benchmark::State& state) { map(state, 512, 600); }
void BM_map_pointer_off(benchmark::State& state) { map(state, 60, 600); }

BENCHMARK(BM_scene)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_map_pointer_over)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_map_pointer_off)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  // The game's files by their names, from the data set's folder.
  if (chdir(QX_GAMEDATA_DIR) != 0) {
    std::fprintf(stderr, "no data set in %s\n", QX_GAMEDATA_DIR);
    return 1;
  }
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_mouse_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  qx_driver_settimer();
  if (chdir(QX_GAMEDATA_DIR) != 0) return 1;
  // The pointer manager first, as in the game: made later, by the scene's
  // page, it would take the pointer picture away.
  ge_cursor::getinstance();
  qx_tbitmap* pointer = qx_bitmap_create("pointer", 8, 8, 32);
  qx_mouse_setcursorbitmap(pointer, 8);
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(1);
  ge_mouse* mouse = ge_mouse::getinstance();
  engine->addmodule(mouse);
  mouse->setgroup(0x7FFFFFFF);
  ge_zerlan::getinstance()->setcurrentprofile(0);
  ge_level::getinstance()->buildtable();

  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const double scene = rep.time["BM_scene/iterations:3/real_time"];
  std::printf("\n10 s left alone      time (ms)  frames presented  time / scene's\n");
  for (const char* name : {"BM_scene", "BM_map_pointer_over", "BM_map_pointer_off"}) {
    const std::string key = std::string(name) + "/iterations:3/real_time";
    const double t = rep.time[key];
    std::printf("%-19s  %9.1f  %16.0f  %.2f\n", name + 3, t, rep.counter(key, "frames"), scene > 0 ? t / scene : 0.0);
  }
  ge_level::deleteinstance();
  ge_zerlan::deleteinstance();
  ge_cursor::deleteinstance();
  ge_mouse::deleteinstance();
  ge_gameengine::deleteinstance();
  qx_mouse_setcursorbitmap(nullptr, 8);
  qx_bitmap_free(pointer);
  qx_mouse_uninstall();
  qx_driver_stop(host, 0);
  qx_screen_uninstall();
  return 0;
}
