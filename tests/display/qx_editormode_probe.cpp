// The editor mode probe, for qx_editormode_window.py: the engine installed
// in the current folder (its options file made there), the screen at
// 1024 x 768, a fixture level (a model with a skin, an actor) made the level
// editor's level, and the editor mode run until Exit, whose questions are
// answered Ok as a plug-in answers them: the offer to save the level opens
// the file selector, which a person closes (or, headless, which ends when
// the recording has been played, as nothing can answer it then) and
// nothing is written. The mode saves the options as "morvatin.fld" in the
// current folder; the probe prints "result <n>".
//
//   qx_editormode_probe OUT          the mode; on the headless back end the
//                                    frames presented at the polls listed
//                                    in QX_PROBE_POLLS (n,n,...) are
//                                    written as OUT/poll-<n>.raw (RGB565)
//   qx_editormode_probe OUT place    (headless) prints the tree box's first
//                                    row ("place tree x y"), the menu
//                                    font's cell ("place font w h") and the
//                                    file selector's close box ("place
//                                    close x y") once the mode is up, and
//                                    ends there
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_baseed.h"
#include "qx_driver.h"
#include "qx_fileimage.h"
#include "qx_lowdriver_headless.h"
#include "qx_model.h"
#include "qx_morvatin.h"
#include "qx_morvatinedit.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_probe_toolkit.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace {

int32_t request() { return 0; }

bool place = false;

// The middle of the close box of a window the size of the file selector's
// (centred, 319 x 205 units).
void printselectorclose() {
  qx_twbwindow* w = qx_winbox_toolwindow("Selector", 319, 205, -1, -1);
  if (!w) return;
  qx_tbitmap* button = qx_winbox_getskin(QX_WB_SKIN_WINBUTTON);
  const int32_t half = qx_bitmap_getsizex(button) / 2, height = qx_bitmap_getsizey(button);
  std::printf("place close %d %d\n", w->x + qx_winbox_windowgetframesizex(w) - half / 2 - 1, w->y + height / 2);
  qx_winbox_windowkill(w);
}

// At every poll: the place mode's answer once the tree is up, or the frame
// last presented when the poll is one asked for. Once the recording has
// been played and the last frame asked for is written, the probe stops
// watching the polls: the back end then has nothing that could bring
// input, as after a person's last click, and a dialog still waiting ends.
void observe(void*) {
  qx_tmorvatinedit* s = qx_morvatin_geteditstate();
  if (place && s->tree) {
    std::printf("place tree %d %d\n", qx_winbox_windowgetrealposxressource(s->tree, "Tree") + 8,
                qx_winbox_windowgetrealposyressource(s->tree, "Tree") + 8);
    std::printf("place font %d %d\n", qx_winbox_getfontsizex(2), qx_winbox_getfontsizey(2));
    printselectorclose();
    std::fflush(stdout);
    std::_Exit(0);
  }
  qx_probe_countpoll();
  const qx_probe_polldump& polls = qx_probe_polls();
  if (!place && !qx_driver_isreplaying() && (polls.polls.empty() || polls.count >= *polls.polls.rbegin()))
    qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
}

// A level with a skinned model and an actor of it.
qx_tbase* fixture() {
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_base_setname(level, "castle");
  qx_base_insertmodel(level, "crate");
  qx_tscn3d* box = qx_scn3d_new();
  qx_scn3d_createbox(box, "body", 0, -40, 0, 40, 40, 40, 0, 2, 255, 200, 120, 60);
  qx_model_insertskin(level, qx_base_getindexedmodel(level, 0), box);
  qx_base_insertactor(level, "box1", 0, 0, 0, -200, 0, 0, 0);
  return level;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qx_editormode_probe OUT [place]\n");
    return 2;
  }
  qx_probe_readpolls(argv[1]);
  place = argc > 2 && std::string_view(argv[2]) == "place";
  // Starting makes the program's folder current; the engine's start-up
  // folder, where the options are saved, is the one the probe started in.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  void* host = qx_driver_start(0, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (chdir(cwd) != 0) return 1;
  qx_driver_setexternplugin(host);
  qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
  const int32_t ready = qx_morvatin_install(QX_MORVATIN_NOSPLASH);
  qx_sys_setdebugmode(0);
  qx_sys_forcetimer(20.0f);
  qx_screen_setmode(1024, 768, 16, -1, "");
  qx_mouse_resetclipping();
  qx_plugin_callbackinsert("qx_winbox_requestcb", reinterpret_cast<void (*)()>(&request));
  qx_baseed_setptrbase(fixture());
  if (std::string_view(qx_driver_getbackendname()) == "headless") qx_lowdriver_headless_setpollobserver(observe, nullptr);

  const int32_t result = qx_morvatin_main();
  std::printf("result %d\n", result);
  std::fflush(stdout);

  qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
  qx_morvatin_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  return ready == 1 && result == 0 ? 0 : 1;
}
