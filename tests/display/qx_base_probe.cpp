// The level probe: runs the demo level (tools/qx_basedemo.h) to tick 12 on
// whichever back end QX_DRIVER names, each frame presented, and writes the
// last frame the level drew (640 x 480 RGB565 words) to the file given and
// prints "ready"; in a window it then keeps running that tick until Escape
// or the file FILE.stop (or a minute), for qx_base_window.py to compare a
// screenshot with the headless run's file.
//
//   qx_base_probe FILE
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "../../tools/qx_basedemo.h"
#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_keyboard.h"
#include "qx_morvatin.h"
#include "qx_winbox.h"

namespace {

constexpr int32_t kfixed = 12;

}  // namespace

int main(int argc, char** argv) {
  qx_morvatin_register();  // what the engine's install registers first
  if (argc != 2) {
    std::fprintf(stderr, "usage: qx_base_probe FILE\n");
    return 2;
  }
  qx_worlddemo_startengine("qx_base_probe");
  qx_winbox_consolinstall();
  qx_kes_install();
  qx_tfield* settings = qx_basedemo_settings();
  qx_sys_setfield(settings);
  const std::string path = std::string(argv[1]) + ".wrld";
  qx_tbase* level = qx_basedemo_open(path.c_str());
  if (!level) {
    std::fprintf(stderr, "qx_base_probe: the level did not go through %s\n", path.c_str());
    qx_worlddemo_stopengine();
    return 1;
  }
  for (int32_t k = 0; k <= kfixed; ++k) qx_basedemo_frame(level, k);
  int result = 1;
  if (FILE* f = std::fopen(argv[1], "wb")) {
    result = std::fwrite(qx_basedemo_shown().data(), 2, 640 * 480, f) == 640 * 480 ? 0 : 1;
    std::fclose(f);
  }
  std::printf("backend %s\ncrc %08x\nready\n", qx_driver_getbackendname(), qx_basedemo_crc());
  std::fflush(stdout);
  if (std::strcmp(qx_driver_getbackendname(), "headless") != 0) {
    // Until Escape, the file FILE.stop, or a minute if nobody ends it: the
    // same tick again, the walkers where they were.
    const std::string stop = std::string(argv[1]) + ".stop";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    qx_sys_forcetimer(0.0f);
    while (!qx_keyboard_getkey(0) && access(stop.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
      qx_basedemo_frame(level, kfixed);
  }
  qx_basedemo_close(level);
  qx_sys_setfield(nullptr);
  qx_field_free(settings);
  qx_worlddemo_stopengine();
  return result;
}
