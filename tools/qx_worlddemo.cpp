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

#include "qx_worlddemo.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: qx_worlddemo FOLDER [FRAMES]\n");
    return 2;
  }
  const int32_t frames = argc == 3 ? std::atoi(argv[2]) : qx_worlddemo_frames;
  qx_worlddemo_startengine("qx_worlddemo");
  const std::string path = std::string(argv[1]) + "/demo.wrld";
  qx_tworld3d* world = qx_worlddemo_open(path.c_str());
  if (!world) {
    std::fprintf(stderr, "qx_worlddemo: the world did not go through %s\n", path.c_str());
    qx_worlddemo_stopengine();
    return 1;
  }
  for (int32_t k = 0; k < frames; ++k) {
    qx_worlddemo_frame(world, k);
    std::printf("frame %d crc %08x\n", k, qx_worlddemo_crc());
    qx_eng3d_flush();
  }
  std::fflush(stdout);
  qx_worlddemo_close(world);
  qx_worlddemo_stopengine();
  return 0;
}
