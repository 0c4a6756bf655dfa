// What the benchmarks of the toolkit share: the engine started headless in
// the current folder, a screen of the size given at 16 bits, the mouse,
// and the toolkit installed from the file image linked into the program.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace qx_bench {

inline void installtoolkit(int32_t heapbytes, int32_t width, int32_t height) {
  setenv("QX_DRIVER", "headless", 1);
  char cwd[4096];
  const std::string folder = getcwd(cwd, sizeof cwd) ? cwd : ".";
  qx_driver_start(-1, "", heapbytes, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (chdir(folder.c_str()) != 0) std::perror("chdir");
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_screen_install();
  qx_mouse_install();
  qx_screen_setmode(width, height, 16, -1, "");
  qx_filevirtual_install();
  qx_bitmap_install();
  qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize());
  qx_tfilevirtual* image = qx_filevirtual_insert("morvatin_filebuffer.dat", 0);
  if (qx_winbox_install() != 0) std::fprintf(stderr, "the toolkit did not install\n");
  qx_filevirtual_delete(image);
  qx_filememory_uninstall("morvatin_filebuffer.dat");
}

}  // namespace qx_bench
