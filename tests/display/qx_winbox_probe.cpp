// The toolkit probe: a window with gadgets drawn by the toolkit over a
// background, presented at 640 x 480. On the headless back end (with
// QX_HEADLESS_DUMP) it presents one frame and ends; on the sdl back end it
// prints "ready" and presents until Escape, so that qx_winbox_check.py can
// compare a screenshot from the X server with the headless frame.
//
// "qx_winbox_probe place" prints where the file selector's content corner
// lies at 1024 x 768 ("selector x y"); "qx_winbox_probe fileselect folder"
// runs the file selector there on the folder with the filter "lmd" and
// prints "path <chosen>" when it ends, so that the input of a recording or
// of xdotool can walk it.
#include <cstdio>
#include <string_view>

#include "qx_driver.h"
#include "qx_file.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_keyboard.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace {

void background() {
  auto* b = static_cast<uint16_t*>(qx_screen_getbuffer());
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b[y * w + x] = static_cast<uint16_t>((x / 40 + y / 40) % 2 ? 0x2945 : 0x18C3);
}

// The file selector's window content corner, as the toolkit centres its
// 640 x 412 pixel frame (319 x 205 units).
void place() {
  const int32_t border = qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT));
  const int32_t title = qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON));
  const int32_t x = (qx_screen_getsizex() - (2 * 319 + 2)) >> 1, y = (qx_screen_getsizey() - (2 * 205 + 2) - title) >> 1;
  std::printf("selector %d %d\n", x + border, y + title);
}

}  // namespace

int main(int argc, char** argv) {
  qx_morvatin_register();  // what the engine's install registers first
  const std::string_view mode = argc > 1 ? argv[1] : "";
  void* host = qx_driver_start(0, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_screen_install();
  qx_mouse_install();
  if (mode.empty()) qx_screen_setmode(640, 480, 16, -1, "");
  else qx_screen_setmode(1024, 768, 16, -1, "");
  qx_filevirtual_install();
  qx_bitmap_install();
  qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize());
  qx_tfilevirtual* image = qx_filevirtual_insert("morvatin_filebuffer.dat", 0);
  int32_t installed = qx_winbox_install();
  qx_filevirtual_delete(image);
  qx_filememory_uninstall("morvatin_filebuffer.dat");
  std::printf("backend %s\ninstall %d\n", qx_driver_getbackendname(), installed);

  if (!mode.empty()) {
    if (mode == "place") {
      place();
    } else {
      background();
      char path[512] = "";
      // The driver starts in the program's own folder.
      if (argc < 3 || qx_file_setcurrentdirectory(argv[2]) != 0) std::printf("no folder\n");
      qx_winbox_fileselect("Open", "lmd", path, -1, -1);
      std::printf("path %s\n", path);
    }
    qx_winbox_uninstall();
    qx_filevirtual_uninstall();
    qx_mouse_uninstall();
    qx_screen_uninstall();
    qx_driver_stop(qx_driver_getexternplugin(), 0);
    return installed == 0 ? 0 : 1;
  }
  background();
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("Probe", 200, 120, 0, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate("Toolkit probe", content, nullptr, 0, -1, -1);
  int32_t check = 1, number = 7, lo = 0, hi = 100, pos = 60, val = 60, a = 255, r = 40, g = 160, b = 220;
  char text[512] = "Hello", secret[512] = "secret";
  qx_winbox_windowcreatetextressource(w, "T", "The toolkit, drawn by the program", 4, 4, 0);
  qx_winbox_windowcreatecheckboxressource(w, "C", "Check box", 4, 14, 0, 1, &check, 0);
  qx_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 4, 26, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 30, 26, 0, 0, 0);
  qx_winbox_windowcreatecharinputressource(w, "S", "Name", 4, 42, 16, text, 0);
  qx_winbox_windowcreatecharpasswordinputressource(w, "P", "Password", 4, 54, 16, secret, 0);
  qx_winbox_windowcreateintinputressource(w, "N", "Number", 4, 66, 5, 0, 99, &number, 0);
  qx_winbox_windowcreatecolorressource(w, "K", "Colour", 4, 78, &a, &r, &g, &b, 0);
  qx_winbox_windowcreatelineressource(w, "L", "", 4, 90, 190, 0);
  qx_winbox_windowcreategroupboxressource(w, "G", "Group", 4, 94, 90, 20, 0);
  qx_winbox_windowcreatehscrollerressource(w, "H", "", 110, 4, &lo, &hi, 5, &pos, &val, 0);
  qx_winbox_windowcreatevscrollerressource(w, "V", "", 180, 20, &lo, &hi, 5, &pos, &val, 0);
  qx_winbox_windowcreatewhiteboxressource(w, "W", "", 110, 40, 30, 30, 0);
  qx_winbox_windowcreateblackboxressource(w, "B", "", 110, 74, 30, 12, 0);
  qx_winbox_windowdisplay(w);
  qx_winbox_windowprint(w, "Inside the window", 226, 90, 1, 0xF800);
  qx_screen_flush();
  if (std::string_view(qx_driver_getbackendname()) != "headless") {
    std::printf("ready\n");
    std::fflush(stdout);
    for (int32_t frame = 0; frame < 6000 && !qx_keyboard_getkey(0); ++frame) qx_screen_flush();
  }
  qx_winbox_windowkill(w);
  qx_winbox_uninstall();
  qx_filevirtual_uninstall();
  qx_mouse_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  std::printf("stopped\n");
  return installed == 0 ? 0 : 1;
}
