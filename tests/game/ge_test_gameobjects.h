// The game's objects made as the main game object makes them, and its
// screens and singletons deleted in its tear-down order, for the tests that
// run the whole flow.
#pragma once

#include <utility>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_interfacedata.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_level.hpp"
#include "ge_menu.hpp"
#include "ge_mouse.hpp"
#include "ge_profil.hpp"
#include "ge_tresor.hpp"
#include "ge_zerlan.hpp"

// The profiles read back from the folder, the mouse module listed for every
// group and the game flow made: the game and the flow.
inline std::pair<ge_zerlan*, ge_game*> ge_test_makegameobjects() {
  ge_zerlan* game = ge_zerlan::getinstance();
  ge_profiles_reset(game->getprofiles());
  game->loadprofiles();
  ge_mouse* mouse = ge_mouse::getinstance();
  ge_gameengine::getinstance()->addmodule(mouse);
  mouse->setgroup(0x7FFFFFFF);
  return {game, ge_game::getinstance()};
}

inline void ge_test_deletegameobjects() {
  ge_interfaceearth::deleteinstance();
  ge_level::deleteinstance();
  ge_cursor::deleteinstance();
  ge_cursor_global::deleteinstance();
  ge_profilchosed::deleteinstance();
  ge_mainmenu::deleteinstance();
  ge_choselanguage::deleteinstance();
  ge_effect::deleteinstance();
  ge_tresor::deleteinstance();
  ge_mouse::deleteinstance();
  ge_interfacedata::deleteinstance();
  ge_loadprofil::deleteinstance();
  ge_newprofil::deleteinstance();
  ge_game::deleteinstance();
  ge_audio::deleteinstance();
  ge_zerlan::deleteinstance();
}
