// The script editor probe, for qx_texteditor_window.py: the editor of 60 x
// 20 cells opened at (100, 100) of a 1024 x 768 screen on two lines, "hello
// world" and "second line". Its save asks for a name (the document has
// none): the file selector is answered with <folder>/saved.txt and the quit
// question with Ok, as a plug-in answers them. When the editor ends the
// probe prints "saved <size of saved.txt>".
//
// "qx_texteditor_probe place" prints where the text's first cell and the
// close box are on the screen ("text x y", "close x y") and ends.
#include <cstdio>
#include <string>
#include <string_view>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_keyboard.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kX = 100, kY = 100, kColumns = 60, kRows = 20;

std::string saveto;

int32_t fileselect() {
  qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), saveto.c_str());
  return 0;
}
int32_t request() { return 0; }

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
  if (mode == "place") {
    // The window's frame at (kX, kY): the content inside the left border
    // and the title bar, the text 3 pixels inside the box at (4, 20).
    int32_t border = qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT));
    int32_t title = qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON));
    int32_t width = 2 * (4 * kColumns + 23) + 2;
    std::printf("text %d %d\n", kX + border + 4 + 3, kY + title + 20 + 3);
    std::printf("close %d %d\n", kX + width + 2 * border - 2, kY + 2);
    return installed == 0 ? 0 : 1;
  }
  qx_plugin_callbackinsert("qx_winbox_fileselectcb", reinterpret_cast<void (*)()>(&fileselect));
  qx_plugin_callbackinsert("qx_winbox_requestcb", reinterpret_cast<void (*)()>(&request));
  saveto = std::string(mode) + "/saved.txt";

  qx_ttexteditor* d = qx_winbox_texteditornew();
  qx_winbox_texteditorinsertline(d, "hello world", -1, -1, 0);
  qx_winbox_texteditorinsertline(d, "second line", -1, -1, 1);
  qx_winbox_texteditor("Probe", &d, kX, kY, kColumns, kRows, 0);
  qx_winbox_texteditorfree(d);
  std::printf("saved %d\n", qx_file_getsize(saveto.c_str()));

  qx_winbox_uninstall();
  qx_filevirtual_uninstall();
  qx_keyboard_uninstall();
  qx_mouse_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  return installed == 0 ? 0 : 1;
}
