// The world demo: builds the eight-room world of qx_worlddemo.h, saves it as
// a world file and flies the camera route through the world read back, one
// frame per tick on a forced timer, each frame presented on the back end
// QX_DRIVER names (headless, or a real window with sdl). Prints each
// frame's CRC-32 over the back buffer's words.
//
//   qx_worlddemo FOLDER [FRAMES]   the world file goes to FOLDER/demo.wrld
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qx_driver.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_worlddemo.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: qx_worlddemo FOLDER [FRAMES]\n");
    return 2;
  }
  const int32_t frames = argc == 3 ? std::atoi(argv[2]) : qx_worlddemo_frames;
  qx_twindowparams start = {nullptr, nullptr, "", 1, "qx_worlddemo"};
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_sys_forcetimer(1000.0f / 30);
  qx_screen_install();
  qx_screen_setmode(640, 480, 16, -1, "");
  qx_eng3d_install(0x10, 0);
  qx_eng3d_setclipping(0, 639, 0, 479, 32767);
  qx_eng3d_setbackgroundcolor(0, 0, 0);

  const std::string path = std::string(argv[1]) + "/demo.wrld";
  qx_tworld3d* built = qx_worlddemo_build();
  const int32_t saved = qx_world3d_save(built, path.c_str(), nullptr);
  qx_world3d_free(built);
  qx_tworld3d* world = saved == 0 ? qx_world3d_load(path.c_str(), nullptr) : nullptr;
  if (!world) {
    std::fprintf(stderr, "qx_worlddemo: the world did not go through %s\n", path.c_str());
    return 1;
  }
  qx_worlddemo_lock(world);
  qx_world3d_install(world);
  qx_world3d_installmaterial3d(world);
  for (int32_t k = 0; k < frames; ++k) {
    qx_worlddemo_frame(world, k);
    std::printf("frame %d crc %08x\n", k, qx_worlddemo_crc());
    qx_eng3d_flush();
  }
  std::fflush(stdout);
  qx_world3d_uninstallmaterial3d(world);
  qx_world3d_uninstall(world);
  qx_world3d_free(world);
  qx_eng3d_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  return 0;
}
