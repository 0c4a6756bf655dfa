// Frames of the module manager with 0, 10 and 100 trivial modules on the
// headless driver at 1024 x 768 x 16, against a plain C++ loop calling the
// same virtual functions of the same modules in the same orders and
// presenting the same way (the back end's present and the sound mixer).
// The gap is the manager's own cost per frame: the list in the engine's
// cell container, the flags and groups tested, the button latch, the two
// screens. Medians of interleaved repetitions (qx_bench_median.h); the
// summary prints frames per second of both and the manager's ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ge_gameengine.hpp"
#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"

namespace {

int64_t work = 0;  // what the trivial modules touch, so no call is dropped

class trivial : public ge_gameenginemodule {
 public:
  void update() override { ++work; }
  void display() override { work += 2; }
  void postpresent() override { work += 3; }
};

std::vector<trivial*> modules;

void setmodules(int32_t n) {
  ge_gameengine* e = ge_gameengine::getinstance();
  while (e->getnbmodule() > 0) e->removemodule(e->getmodule(0));
  for (trivial* m : modules) delete m;
  modules.clear();
  for (int32_t i = 0; i < n; ++i) {
    auto* m = new trivial();
    m->setpriority(i % 7);
    modules.push_back(m);
    e->addmodule(m);
  }
}

void BM_manager(benchmark::State& state) {
  setmodules(static_cast<int32_t>(state.range(0)));
  ge_gameengine* e = ge_gameengine::getinstance();
  for (auto _ : state) e->frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The same passes written plainly over a vector in priority order.
void BM_plainloop(benchmark::State& state) {
  setmodules(static_cast<int32_t>(state.range(0)));
  ge_gameengine* e = ge_gameengine::getinstance();
  std::vector<ge_gameenginemodule*> list;
  for (int32_t i = 0; i < e->getnbmodule(); ++i) list.push_back(e->getmodule(i));
  const int32_t level = 0;
  for (auto _ : state) {
    for (size_t i = list.size(); i-- > 0;)
      if (list[i]->getflagenabled() && list[i]->getgroup() >= level) list[i]->update();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->getflagdisplay() && list[i]->getgroup() >= level) list[i]->display();
    qx_screen_flush();
    qx_sound_mixer();
    for (size_t i = list.size(); i-- > 0;)
      if (list[i]->getflagdisplay() && list[i]->getgroup() >= level) list[i]->postpresent();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_manager)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_plainloop)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_mouse_install();
  qx_screen_setmode(1024, 768, 16, -1, "");
  ge_gameengine::getinstance()->setdisplayscreen(0);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\nmodules  manager fps  plain loop fps  manager time / plain time\n");
  for (int n : {0, 10, 100}) {
    std::string a = "BM_manager/" + std::to_string(n) + "/real_time",
                b = "BM_plainloop/" + std::to_string(n) + "/real_time";
    double fa = rep.counter(a, "fps"), fb = rep.counter(b, "fps");
    std::printf("%7d  %11.0f  %14.0f  %.3f\n", n, fa, fb, fb > 0 && fa > 0 ? fb / fa : 0.0);
  }
  setmodules(0);
  ge_gameengine::deleteinstance();
  qx_mouse_uninstall();
  qx_driver_stop(host, 0);
  qx_screen_uninstall();
  return work < 0;
}
