// The image editor probe, for qx_limnar_window.py: the editor opened at
// 1024 x 768 on a fixture picture (64 x 48, 24 bits, a gradient, opaque
// palette entries to take a brush colour from), whose
// save asks for a name (the picture has none): the file selector is
// answered with <folder>/drawn.tga and the quit question with Ok, as a
// plug-in answers them. When the editor ends the probe prints "saved <size
// of drawn.tga>".
//
// "qx_limnar_probe place" (headless) prints the screen centres of the
// gadgets the walk clicks ("gadget <name> x y") once the editor's window is
// up, and ends there.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_keyboard.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace {

std::string saveto;

int32_t fileselect() {
  qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), saveto.c_str());
  return 0;
}
int32_t request() { return 0; }

const char* const kWalked[] = {"Color200", "Draw line", "Draw box", "Save", "Quit"};

// At the first poll with the editor's window up: where its gadgets are.
void place(void*) {
  qx_twbwindow* w = qx_limnar_state.window;
  if (!w) return;
  for (const char* name : kWalked)
    std::printf("gadget %s %d %d\n", name,
                qx_winbox_windowgetrealposxressource(w, name) + qx_winbox_windowgetsizexressource(w, name) / 2,
                qx_winbox_windowgetrealposyressource(w, name) + qx_winbox_windowgetsizeyressource(w, name) / 2);
  std::fflush(stdout);
  std::_Exit(0);
}

qx_tbitmap* fixture() {
  qx_tbitmap* b = qx_bitmap_create("fixture", 64, 48, 24);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) qx_bitmap_drawpixel(b, x, y, 255, 4 * x, 5 * y, 128, 0, 255, 255, 255, 255);
  // Opaque swatches: the walk takes its brush colour from entry 200.
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(b, i, 255, i, 255 - i, 64);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  void* host = qx_driver_start(0, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_screen_install();
  qx_mouse_install();
  qx_keyboard_install();
  qx_screen_setmode(1024, 768, 16, -1, "");
  qx_filevirtual_install();
  qx_bitmap_install();
  qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize());
  qx_tfilevirtual* image = qx_filevirtual_insert("morvatin_filebuffer.dat", 0);
  const int32_t installed = qx_winbox_install();
  qx_filevirtual_delete(image);
  qx_filememory_uninstall("morvatin_filebuffer.dat");
  qx_plugin_callbackinsert("qx_winbox_fileselectcb", reinterpret_cast<void (*)()>(&fileselect));
  qx_plugin_callbackinsert("qx_winbox_requestcb", reinterpret_cast<void (*)()>(&request));
  if (mode == "place") qx_lowdriver_headless_setpollobserver(place, nullptr);
  saveto = std::string(mode) + "/drawn.tga";

  qx_bitmap_free(qx_limnar_main(fixture()));
  std::printf("saved %d\n", qx_file_getsize(saveto.c_str()));

  qx_winbox_uninstall();
  qx_filevirtual_uninstall();
  qx_keyboard_uninstall();
  qx_mouse_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  return installed == 0 ? 0 : 1;
}
