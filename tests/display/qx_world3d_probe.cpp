// The world probe: flies the demo world's route (tools/qx_worlddemo.h) up to
// tick 40 on whichever back end QX_DRIVER names, each frame presented, and
// writes that frame's back buffer (640 x 480 RGB565 words) to the file given
// and prints "ready"; in a window it then keeps presenting the frame until
// Escape or the file FILE.stop (or a minute), for qx_world3d_window.py to
// compare a screenshot with the headless run's file.
//
//   qx_world3d_probe FILE
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "../../tools/qx_worlddemo.h"
#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_morvatin.h"

namespace {

constexpr int32_t kfixed = 40;

}  // namespace

int main(int argc, char** argv) {
  qx_morvatin_register();  // what the engine's install registers first
  if (argc != 2) {
    std::fprintf(stderr, "usage: qx_world3d_probe FILE\n");
    return 2;
  }
  qx_worlddemo_startengine("qx_world3d_probe");
  const std::string path = std::string(argv[1]) + ".wrld";
  qx_tworld3d* world = qx_worlddemo_open(path.c_str());
  if (!world) {
    std::fprintf(stderr, "qx_world3d_probe: the world did not go through %s\n", path.c_str());
    qx_worlddemo_stopengine();
    return 1;
  }
  for (int32_t k = 0; k <= kfixed; ++k) {
    qx_worlddemo_frame(world, k);
    if (k < kfixed) qx_eng3d_flush();
  }
  int result = 1;
  if (FILE* f = std::fopen(argv[1], "wb")) {
    result = std::fwrite(qx_screen_getbuffer(), 2, 640 * 480, f) == 640 * 480 ? 0 : 1;
    std::fclose(f);
  }
  const uint32_t crc = qx_worlddemo_crc();
  qx_eng3d_flush();
  std::printf("backend %s\ncrc %08x\nready\n", qx_driver_getbackendname(), crc);
  std::fflush(stdout);
  if (std::strcmp(qx_driver_getbackendname(), "headless") != 0) {
    // Until Escape, the file FILE.stop, or a minute if nobody ends it.
    const std::string stop = std::string(argv[1]) + ".stop";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!qx_keyboard_getkey(0) && access(stop.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end) {
      qx_worlddemo_frame(world, kfixed);
      qx_eng3d_flush();
    }
  }
  qx_worlddemo_close(world);
  qx_worlddemo_stopengine();
  return result;
}
