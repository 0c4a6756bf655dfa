// qx_fuzz_start: the engine started once on the headless back end with a
// 640 x 480 screen, for the fuzz targets that drive the pipeline.
#pragma once

#include <cstdlib>

#include <unistd.h>

#include "qx_driver.h"
#include "qx_screen.h"

inline void qx_fuzz_startheadless() {
  setenv("QX_DRIVER", "headless", 1);
  qx_screen_install();
  // Starting makes the program's folder current: the corpus folders given
  // relative to the one that was current must stay reachable.
  char cwd[4096];
  const bool kept = getcwd(cwd, sizeof cwd) != nullptr;
  qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (kept && chdir(cwd) != 0) abort();
  qx_screen_setmode(640, 480, 16, -1, "");
}
