// The script editor probe, for qx_texteditor_window.py: the editor of 60 x
// 20 cells opened at (100, 100) of a 1024 x 768 screen on two lines, "hello
// world" and "second line". Its save asks for a name (the document has
// none): the file selector is answered with <folder>/saved.txt and the quit
// question with Ok, as a plug-in answers them. When the editor ends the
// probe prints "saved <size of saved.txt>".
//
// "qx_texteditor_probe place" prints where the text's first cell and the
// close box are on the screen ("place text x y", "place close x y") and
// ends.
#include <cstdio>
#include <string>
#include <string_view>

#include "qx_file.h"
#include "qx_probe_toolkit.h"

namespace {

constexpr int32_t kX = 100, kY = 100, kColumns = 60, kRows = 20;

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  qx_probe_start();
  const int32_t installed = qx_probe_toolkit();
  if (mode == "place") {
    // The window's frame at (kX, kY): the content inside the left border
    // and the title bar, the text 3 pixels inside the box at (4, 20).
    int32_t border = qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT));
    int32_t title = qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON));
    int32_t width = 2 * (4 * kColumns + 23) + 2;
    std::printf("place text %d %d\n", kX + border + 4 + 3, kY + title + 20 + 3);
    std::printf("place close %d %d\n", kX + width + 2 * border - 2, kY + 2);
    qx_probe_stop();
    return installed == 0 ? 0 : 1;
  }
  const std::string saveto = std::string(mode) + "/saved.txt";
  qx_probe_answerdialogs(saveto);

  qx_ttexteditor* d = qx_winbox_texteditornew();
  qx_winbox_texteditorinsertline(d, "hello world", -1, -1, 0);
  qx_winbox_texteditorinsertline(d, "second line", -1, -1, 1);
  qx_winbox_texteditor("Probe", &d, kX, kY, kColumns, kRows, 0);
  qx_winbox_texteditorfree(d);
  std::printf("saved %d\n", qx_file_getsize(saveto.c_str()));

  qx_probe_stop();
  return installed == 0 ? 0 : 1;
}
