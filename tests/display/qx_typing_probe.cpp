// The typing probe, for qx_input_window.py: a toolkit dialog at (kX, kY) of
// a 1024 x 768 screen with a text field of 60 characters, an Ok button and
// its close box, run on the blocking window step as the tools' dialogs
// run. It prints "ready" once shown, and when the dialog ends "text
// <the field>", "ended ok" or "ended close", and "steps <window steps>"
// (one for the click into the field, one for the click that ended it).
//
// "qx_typing_probe place" prints where the field, the Ok button and the
// close box are on the screen ("place field x y", ...) and ends.
#include <cstdio>
#include <string_view>

#include "qx_probe_toolkit.h"

namespace {

constexpr int32_t kX = 200, kY = 200;

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  qx_probe_start("qx_typing_probe");
  const int32_t installed = qx_probe_toolkit();
  char text[512] = "";
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("Typing", 260, 60, 0, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate("Typing", content, nullptr, 0, kX, kY);
  qx_winbox_windowcreatecharinputressource(w, "Name", "", 10, 10, 60, text, 0);
  qx_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 10, 40, 0, 0, 0);
  const qx_twbressource &field = w->gadgets[0], &ok = w->gadgets[1];
  const int32_t cx = w->x + w->border, cy = w->y + w->titleheight;
  if (mode == "place") {
    std::printf("place field %d %d\n", cx + field.x + 8, cy + field.y + field.height / 2);
    std::printf("place ok %d %d\n", cx + ok.x + ok.width / 2, cy + ok.y + ok.height / 2);
    std::printf("place close %d %d\n", w->x + qx_winbox_windowgetframesizex(w) - 3, w->y + 3);
  } else {
    qx_winbox_windowdisplay(w);
    qx_screen_flush();
    std::printf("ready\n");
    std::fflush(stdout);
    int32_t result = 0, steps = 0, x = 0, y = 0;
    bool clicked = false;
    while (result != -1 && !clicked) {
      result = qx_winbox_windowtest(w, &x, &y);
      clicked = qx_winbox_windowtestressource(w, "Ok") == 1;
      ++steps;
    }
    std::printf("text %s\nended %s\nsteps %d\n", text, clicked ? "ok" : "close", steps);
  }
  qx_winbox_windowkill(w);
  qx_probe_stop();
  return installed == 0 ? 0 : 1;
}
