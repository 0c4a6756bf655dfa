// What showing its progress costs a long job: the ground generator on a
// 64 x 64 value-noise height picture (the editor mode's options), with the
// toolkit installed on a 1024 x 768 screen so that its progress window is
// drawn and presented, beside the same generation whose progress a hook
// takes and drops. The back end is the one QX_DRIVER names: run it
// headless, then in a window (QX_DRIVER=sdl, under xvfb-run on a machine
// without a display), and compare the shown medians of the two runs; each
// run prints its own shown / dropped ratio.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_groundgenerator.h"
#include "qx_keyboard.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_heightmap.h"
#include "qx_test_options.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

int32_t dropped() { return 0; }

void BM_generate(benchmark::State& state, bool shown) {
  qx_tcallback* hook = shown ? nullptr : qx_plugin_callbackinsert("qx_winbox_progresscb",
                                                                  reinterpret_cast<void (*)()>(dropped));
  for (auto _ : state) {
    qx_groundgenerator_install();
    qx_groundgenerator_setbitmapheight(qx_test_heightmap("height", 64, 32, 0));
    qx_groundgenerator_getstate()->lights = 1;
    qx_groundgenerator_getstate()->occluders = 1;
    qx_tscn3d* scene = qx_groundgenerator_generatescn3d();
    state.PauseTiming();
    qx_groundgenerator_free();
    qx_scn3d_free(scene);
    state.ResumeTiming();
  }
  if (hook) qx_plugin_callbackdelete(hook);
}

bool toolkit() {
  qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize());
  qx_tfilevirtual* image = qx_filevirtual_insert("morvatin_filebuffer.dat", 0);
  const bool installed = qx_winbox_install() == 0;
  qx_filevirtual_delete(image);
  qx_filememory_uninstall("morvatin_filebuffer.dat");
  return installed;
}

}  // namespace

int main(int argc, char** argv) {
  void* host = qx_driver_start(-1, "", 256 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_screen_install();
  qx_mouse_install();
  qx_keyboard_install();
  qx_screen_setmode(1024, 768, 16, -1, "");
  qx_filevirtual_install();
  qx_bitmap_install();
  if (!toolkit()) {
    std::printf("the toolkit did not install\n");
    return 1;
  }
  qx_tfield* options = qx_test_defaultoptions();
  qx_sys_setfield(options);
  // The screen behind the progress window, as a frame of the editor shows.
  qx_screen_clear();
  qx_screen_flush();

  benchmark::RegisterBenchmark("progress_shown", BM_generate, true)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("progress_dropped", BM_generate, false)->Unit(benchmark::kMillisecond)->Iterations(1);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const double shown = rep.time["progress_shown/iterations:1"], hidden = rep.time["progress_dropped/iterations:1"];
  std::printf("\n64 x 64 ground generation on the %s back end: progress shown %.0f ms, dropped %.0f ms", 
              qx_driver_getmachinename(), shown, hidden);
  if (hidden > 0) std::printf(": %.2f times", shown / hidden);
  std::printf("\n");
  qx_sys_setfield(nullptr);
  qx_field_free(options);
  qx_winbox_uninstall();
  qx_filevirtual_uninstall();
  qx_keyboard_uninstall();
  qx_mouse_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(host, 0);
  return 0;
}
