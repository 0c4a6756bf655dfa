// The textured cube probe: spins the Gouraud-textured crate of the cube test
// through the 3D pipeline and the software rasteriser on whichever back end
// QX_DRIVER names, each frame presented, and stops at the fixed angle of the
// test. It writes that frame's back buffer (640 x 480 RGB565 words) to the
// file given and prints "ready"; in a window it then keeps presenting the
// frame until Escape or the file FILE.stop (or a minute), for qx_texcube_window.py to compare a
// screenshot with the headless run's file.
//
//   qx_texcube_probe FILE 0|16   palettised or 16-bit textures
#include <chrono>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/qx_test_texcube.h"
#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_render.h"
#include "qx_screen.h"
#include "qx_sys.h"

namespace {

constexpr int32_t kfixed = 5;  // the test's fixed angle

void drawframe(qx_test_texcubeblock* b, int32_t k, std::vector<qx_tmaterial3d>& slots) {
  qx_eng3d_clearscreen();
  qx_eng3d_begin3d();
  qx_test_texcube_queue(b, k, slots, [](int32_t, const qx_teng3dface*) {});
  qx_eng3d_end3d();
}

}  // namespace

int main(int argc, char** argv) {
  qx_morvatin_register();  // what the engine's install registers first
  if (argc != 3) {
    std::fprintf(stderr, "usage: qx_texcube_probe FILE 0|16\n");
    return 2;
  }
  // Titled by the textures, so that the two windows of a check are told apart.
  const std::string title = std::string("qx_texcube_probe ") + argv[2];
  qx_twindowparams start = {nullptr, nullptr, "", 1, title.c_str()};
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_screen_install();
  qx_screen_setmode(640, 480, 16, -1, "");
  qx_eng3d_install(std::strcmp(argv[2], "16") == 0 ? 0x10 : 0x0, 0);
  qx_eng3d_setclipping(0, 639, 0, 479, 32767);
  qx_eng3d_setbackgroundcolor(16, 40, 72);
  std::vector<qx_tmaterial3d> slots(2);
  slots[0].bitmap = qx_test_texcube_picture(false);
  slots[1].bitmap = qx_test_texcube_picture(true);
  qx_render_loadmaterials(2, slots.data());
  auto* b = static_cast<qx_test_texcubeblock*>(qx_mem_clearalloc(sizeof(qx_test_texcubeblock), "probe", 1));
  // The spin up to the fixed angle, every frame presented.
  for (int32_t k = 0; k <= kfixed; ++k) {
    drawframe(b, k, slots);
    if (k < kfixed) qx_eng3d_flush();
  }
  int result = 1;
  if (FILE* f = std::fopen(argv[1], "wb")) {
    result = std::fwrite(qx_screen_getbuffer(), 2, 640 * 480, f) == 640 * 480 ? 0 : 1;
    std::fclose(f);
  }
  qx_eng3d_flush();
  std::printf("backend %s\nready\n", qx_driver_getbackendname());
  std::fflush(stdout);
  if (std::strcmp(qx_driver_getbackendname(), "headless") != 0) {
    // Until Escape, the file FILE.stop, or a minute if nobody ends it.
    const std::string stop = std::string(argv[1]) + ".stop";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!qx_keyboard_getkey(0) && access(stop.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end) {
      drawframe(b, kfixed, slots);
      qx_eng3d_flush();
    }
  }
  qx_render_unloadmaterials(2, slots.data());
  for (qx_tmaterial3d& m : slots) qx_bitmap_free(m.bitmap);
  qx_mem_dealloc(b, "probe", 1);
  qx_eng3d_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  return result;
}
