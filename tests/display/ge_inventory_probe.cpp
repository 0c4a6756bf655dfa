// The game-screen probe: the game's item bar over a backdrop at 1024 x 768,
// holding three items, with its pocket-device button shown, or (with the
// argument "earth") the world map between levels with the first countries
// open and no automatic scrolling, so that only the player's drags move
// it; run frame by frame by the module manager until the window closes
// (the close event of an input recording on the headless back end). With QX_HEADLESS_DUMP the
// headless frames are written, so that ge_inventory_check.py can compare
// the window's screenshots with them step by step. Prints "ready" once the
// first frame was shown.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_inventory.hpp"
#include "ge_level.hpp"
#include "ge_mouse.hpp"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_fileimage.h"
#include "qx_filevirtual.h"
#include "qx_morvatin.h"
#include "qx_screen.h"
#include "qx_sys.h"

int main(int argc, char** argv) {
  // The game archive, by its full path: the driver starts in the
  // program's own folder.
  const char* archive = argc > 1 ? argv[1] : "morvatin.dat";
  qx_twindowparams start = {nullptr, nullptr, "", 1, "ge_inventory_probe"};
  qx_tpluginhosttable* host = qx_driver_start(-1, "", 0x400000, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
  if (!qx_morvatin_install(QX_MORVATIN_NOSPLASH)) return 1;
  qx_sys_setdebugmode(0);
  qx_screen_setmode(1024, 768, 16, -1, "");
  if (qx_file_getsize(archive) == 0 || !qx_filevirtual_insert(archive, 0)) {
    std::printf("no archive\n");
    return 1;
  }
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_mouse* mouse = ge_mouse::getinstance();
  engine->addmodule(mouse);
  mouse->setgroup(0x7FFFFFFF);
  engine->setscreen(1);
  if (argc > 2 && std::strcmp(argv[2], "earth") == 0) {
    ge_level* levels = ge_level::getinstance();
    levels->buildtable();
    levels->setdone(1);
    ge_interfaceearth* earth = ge_interfaceearth::getinstance();
    earth->init(GE_EARTH_TRAVEL, 182, 52, 0, 8000);
    engine->addmodule(earth);
  } else {
    engine->viewpicture("bitmaps/n00_fg_fe40a.lmd");
    ge_game::prepareitembar();
    ge_inventory* bar = ge_inventory::peekinstance();
    for (int32_t id : {3, 7, 28}) bar->additem(id);
    bar->setipocketiconidle();
  }
  engine->frame();
  std::printf("ready\n");
  std::fflush(stdout);
  // The close event ends the program.
  for (;;) engine->frame();
}
