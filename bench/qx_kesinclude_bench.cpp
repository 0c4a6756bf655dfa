// A script that includes a file which cannot be included, 2,000 times: the
// main file names "a.kes" on each of its lines, "a.kes" includes "b.kes",
// which names "a.kes" again, a cycle that is refused with a warning each
// time, and every warning (and every eighth "Including" line) asks for the
// console's tool window. Read as a build reads it (qx_kestools_readkes)
// into a 1024 x 768 screen with the toolkit installed, the headless clock
// moved on with the real time by a thread of its own (as a window's clock
// runs), three ways: as the toolkit shows its console window (made once,
// drawn again at most every 50 ms); with the window made, drawn and killed
// at every request, as it was before (its content packed and unpacked each
// time), through the plug-in hook the toolkit offers; and with the hook
// showing nothing, the floor of the read itself. Then one showing alone,
// the clock moved past the pace before each: the window drawn again against
// the window made and killed. Medians of interleaved repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "qx_bench_median.h"
#include "qx_bench_toolkit.h"
#include "qx_driver.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_lowdriver_headless.h"
#include "qx_mem.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kIncludes = 2000;

void install() {
  qx_bench::installtoolkit(64 << 20, 1024, 768);
  qx_kes_install();
}

// The three files in a folder of their own, made current.
bool writefiles() {
  char folder[] = "/tmp/qx_kesinclude_benchXXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) return false;
  std::ofstream("a.kes") << "include b.kes\n";
  std::ofstream("b.kes") << "include a.kes\n";
  std::ofstream main("main.kes");
  for (int32_t i = 0; i < kIncludes; ++i) main << "include a.kes\n";
  return true;
}

// The console window as it was shown before: made, drawn with the ring's
// last lines and killed at each showing.
void madeeachtime() {
  int32_t minimum = 0, maximum = 474, first = 473, value = 473;
  char command[512] = {};
  qx_twbwindow* w = qx_winbox_toolwindow("Winbox console", 298, 205, -1, -1);
  if (!w) return;
  qx_winbox_windowcreatewhiteboxressource(w, "Consol", "", 2, 2, 280, 168, 0);
  qx_winbox_windowcreatebuttonressource(w, "Clear", "Clear", nullptr, 2, 192, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Close", "Close", nullptr, 272, 192, 0, 0, 0);
  qx_winbox_windowcreatevscrollerressource(w, "Scroller", "", 287, 2, &minimum, &maximum, 8, &first, &value, 0);
  qx_winbox_windowcreatecharinputressource(w, "Command", "", 2, 175, 72, command, 0);
  qx_winbox_windowcreatelineressource(w, "Line00", "", 2, 187, 296, 0);
  qx_winbox_windowdisplay(w);
  const int32_t cx = qx_winbox_windowgetposxressource(w, "Consol") + 3;
  const int32_t cy = qx_winbox_windowgetposyressource(w, "Consol") + 3, ch = qx_winbox_getfontsizey(1);
  char text[QX_WINBOX_CONSOLNBCHAR + 1];
  for (int32_t i = 473; i < QX_WINBOX_CONSOLNBLINE; ++i) {
    int32_t colour = 0;
    qx_winbox_getconsolline(i, text, &colour);
    qx_winbox_windowprint(w, text, cx, cy + (i - 473) * ch, 1, colour);
  }
  qx_screen_flush();
  qx_winbox_windowkill(w);
}

void nothing() {}

int32_t showings = 0;
void counted() { ++showings; }

void readmain() {
  int32_t size = 0;
  char* text = nullptr;
  qx_kestools_readkes("main.kes", &size, &text);
  if (text) qx_mem_dealloc(text, __FILE__, __LINE__);
  benchmark::DoNotOptimize(size);
}

// The headless clock follows the real time while the benchmark runs.
std::atomic<bool> ticking{true};
void tick() {
  auto last = std::chrono::steady_clock::now();
  while (ticking) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
    if (ms > 0) {
      qx_lowdriver_headless_advance(static_cast<int32_t>(ms));
      last += std::chrono::milliseconds(ms);
    }
  }
}

enum way { MADEONCE, MADEEACHTIME, FLOOR };

void BM_include(benchmark::State& state, way w) {
  qx_tcallback* hook = nullptr;
  if (w == MADEEACHTIME) hook = qx_plugin_callbackinsert("qx_winbox_showconsolcb", madeeachtime);
  if (w == FLOOR) hook = qx_plugin_callbackinsert("qx_winbox_showconsolcb", nothing);
  for (auto _ : state) readmain();
  if (hook) qx_plugin_callbackdelete(hook);
}

// One showing, the clock past the pace first so that it is drawn.
void BM_showing(benchmark::State& state, way w) {
  for (auto _ : state) {
    state.PauseTiming();
    qx_lowdriver_headless_advance(60);
    state.ResumeTiming();
    if (w == MADEONCE)
      qx_winbox_showconsol(-1, -1);
    else
      madeeachtime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  install();
  if (!writefiles()) {
    std::fprintf(stderr, "the script files could not be written\n");
    return 1;
  }
  qx_tcallback* hook = qx_plugin_callbackinsert("qx_winbox_showconsolcb", counted);
  readmain();
  qx_plugin_callbackdelete(hook);
  std::printf("one read of main.kes: %d refusals asked for, the console window shown %d times\n", kIncludes, showings);
  std::thread ticker(tick);
  benchmark::RegisterBenchmark("include/window_shown", BM_include, MADEONCE)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("include/window_made_each_time", BM_include, MADEEACHTIME)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("include/no_window", BM_include, FLOOR)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("showing/drawn_again", BM_showing, MADEONCE)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("showing/made_each_time", BM_showing, MADEEACHTIME)->Unit(benchmark::kMicrosecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  ticking = false;
  ticker.join();
  const double shown = rep.time["include/window_shown"], each = rep.time["include/window_made_each_time"];
  const double floor = rep.time["include/no_window"];
  std::printf("\nmedian milliseconds for the %d refusals\n", kIncludes);
  std::printf("window shown          %9.1f\nwindow made each time %9.1f\nno window             %9.1f\n", shown, each,
              floor);
  if (shown > 0 && each > 0) std::printf("shown against made each time: %.3f\n", shown / each);
  const double again = rep.time["showing/drawn_again"], made = rep.time["showing/made_each_time"];
  if (again > 0 && made > 0)
    std::printf("one showing: drawn again %.0f us, made each time %.0f us (%.2f)\n", again, made, again / made);
  qx_winbox_uninstall();
  benchmark::Shutdown();
  return 0;
}
