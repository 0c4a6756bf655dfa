// The minigame probe: a minigame played on the engine and the game's
// framework as the program runs them (1024 x 768, the game archive, fonts,
// pointers and English texts), in the window "Zerlan" or headless from an
// input recording: the keypad, or the symbol codes of level 5. Prints
// "result N" when the minigame ends.
//
//   ge_minigame_probe ARCHIVE [keypad|symbols]
#include <cstdio>
#include <cstring>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_level.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_minigame_n05_mg03.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_fileimage.h"
#include "qx_filevirtual.h"
#include "qx_morvatin.h"
#include "qx_screen.h"

namespace {

template <class T>
void release() {
  if (T::peekinstance()) T::deleteinstance();
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc == 3 ? argv[2] : "keypad";
  int32_t (*play)() = std::strcmp(name, "keypad") == 0    ? ge_minigame_n01_mg01_play
                      : std::strcmp(name, "symbols") == 0 ? ge_minigame_n05_mg03_play
                                                          : nullptr;
  if (argc < 2 || argc > 3 || !play) {
    std::fprintf(stderr, "usage: ge_minigame_probe ARCHIVE [keypad|symbols]\n");
    return 2;
  }
  qx_twindowparams start = {nullptr, nullptr, "", 1, GE_ZERLAN_TITLE};
  qx_tpluginhosttable* host = qx_driver_start(-1, "", 0x400000, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
  int32_t result = -1;
  if (qx_morvatin_install(QX_MORVATIN_NOSPLASH)) {
    qx_screen_setmode(1024, 768, 16, -1, "");
    qx_tfilevirtual* archive = qx_filevirtual_insert(argv[1], 0);
    ge_gameengine* engine = ge_gameengine::getinstance();
    ge_mouse* mouse = ge_mouse::getinstance();
    engine->addmodule(mouse);
    mouse->setgroup(0x7FFFFFFF);
    engine->setlanguage("uk");
    ge_game* flow = ge_game::getinstance();
    flow->loadresources();
    flow->loadlocales();
    result = play();
    std::printf("result %d\n", result);
    std::fflush(stdout);
    release<ge_level>();
    release<ge_cursor>();
    release<ge_cursor_global>();
    release<ge_effect>();
    release<ge_mouse>();
    release<ge_gameengine>();
    release<ge_game>();
    release<ge_audio>();
    release<ge_zerlan>();
    if (archive) qx_filevirtual_delete(archive);
  }
  qx_morvatin_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  return result >= 0 ? 0 : 1;
}
