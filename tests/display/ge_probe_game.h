// The start and end the window probes of the game share: the engine and the
// game's framework as the program runs them (1024 x 768 in the window
// "Zerlan", the game archive, pointers and English texts), and every
// instance the play made released again in the program's order.
#pragma once

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_level.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_fileimage.h"
#include "qx_filevirtual.h"
#include "qx_morvatin.h"
#include "qx_screen.h"

struct ge_probe_game {
  bool installed = false;
  qx_tfilevirtual* archive = nullptr;
};

// Starts the driver and the engine, opens the archive and loads the game's
// resources and English texts; `installed` is false when the engine did
// not install (the driver is still to be stopped by ge_probe_game_stop).
inline ge_probe_game ge_probe_game_start(const char* archive) {
  qx_twindowparams start = {nullptr, nullptr, "", 1, GE_ZERLAN_TITLE};
  qx_tpluginhosttable* host = qx_driver_start(-1, "", 0x400000, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
  ge_probe_game probe;
  if (!qx_morvatin_install(QX_MORVATIN_NOSPLASH)) return probe;
  probe.installed = true;
  qx_screen_setmode(1024, 768, 16, -1, "");
  probe.archive = qx_filevirtual_insert(archive, 0);
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_mouse* mouse = ge_mouse::getinstance();
  engine->addmodule(mouse);
  mouse->setgroup(0x7FFFFFFF);
  engine->setlanguage("uk");
  ge_game* flow = ge_game::getinstance();
  flow->loadresources();
  flow->loadlocales();
  return probe;
}

template <class T>
void ge_probe_game_release() {
  if (T::peekinstance()) T::deleteinstance();
}

// Releases what the play left, closes the archive, and stops the engine
// and the driver.
inline void ge_probe_game_stop(const ge_probe_game& probe) {
  if (probe.installed) {
    ge_probe_game_release<ge_level>();
    ge_probe_game_release<ge_cursor>();
    ge_probe_game_release<ge_cursor_global>();
    ge_probe_game_release<ge_effect>();
    ge_probe_game_release<ge_mouse>();
    ge_probe_game_release<ge_gameengine>();
    ge_probe_game_release<ge_game>();
    ge_probe_game_release<ge_audio>();
    ge_probe_game_release<ge_zerlan>();
    if (probe.archive) qx_filevirtual_delete(probe.archive);
  }
  qx_morvatin_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
}
