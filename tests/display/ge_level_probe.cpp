// The level probe: level 1 played on the engine and the game's framework as
// the program runs them (1024 x 768, the game archive, fonts, pointers and
// English texts), from a new game's first profile as the flow starts the
// level, in the window "Zerlan" or headless from an input recording. Prints
// "story N" with the profile's story byte when the level ends; a closed
// window ends the program at once.
//
//   ge_level_probe ARCHIVE
#include <cstdio>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_level.hpp"
#include "ge_levelkit.hpp"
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
  if (argc != 2) {
    std::fprintf(stderr, "usage: ge_level_probe ARCHIVE\n");
    return 2;
  }
  qx_twindowparams start = {nullptr, nullptr, "", 1, GE_ZERLAN_TITLE};
  qx_tpluginhosttable* host = qx_driver_start(-1, "", 0x400000, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
  int32_t story = -1;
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
    // A new game in the first slot, as the flow leaves it before level 1.
    ge_zerlan* game = ge_zerlan::getinstance();
    game->setcurrentprofile(0);
    game->getcurrentprofile()->used = 1;
    game->setstory(0);
    ge_level::getinstance()->buildtable();
    ge_game_quitallowed = 1;
    ge_game::prepareitembar();
    ge_game_runlevel(1);
    story = game->getcurrentprofile()->story;
    std::printf("story %d\n", story);
    std::fflush(stdout);
    ge_game::deleteitembar();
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
  return story >= 0 ? 0 : 1;
}
