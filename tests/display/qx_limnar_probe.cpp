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

#include "qx_file.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_probe_toolkit.h"

namespace {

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
  qx_probe_start();
  const int32_t installed = qx_probe_toolkit();
  if (mode == "place") qx_lowdriver_headless_setpollobserver(place, nullptr);
  const std::string saveto = std::string(mode) + "/drawn.tga";
  qx_probe_answerdialogs(saveto);

  qx_bitmap_free(qx_limnar_main(fixture()));
  std::printf("saved %d\n", qx_file_getsize(saveto.c_str()));

  qx_probe_stop();
  return installed == 0 ? 0 : 1;
}
