// The data-set generator's backdrops of four minigames, drawn with the
// places the game uses (sources/ge_minigame_places.hpp, the one table both
// read):
//
//   takemoveshelf   the shelf of take and move: each object's target place,
//                   a slot of the carried picture's size with the object's
//                   drawing and number, faint
//   combinetable    the table of combining objects: the gathering area, a
//                   mat with a hand on it
//   labycodeboard   the code labyrinth's board: the order of the marks to
//                   pass, badges of their types joined by arrows, below the
//                   tiles
//   labycodenote    the scholar's note that gives that order, one picture
//                   per language (640 x 480): its words, the order under
//                   them
//   keypadpanel     the keypad's panel: the empty places of the entered
//                   symbols' row
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qx_gamedata_art.h"

// What the manifest says of a picture by its file name; null when absent.
using qx_gamedata_findart = std::function<const qx_gamedata_art*(const std::string& file)>;

bool qx_gamedata_isplacesrole(const std::string& role);
// Empty when the description can be drawn, else what is wrong.
std::string qx_gamedata_placescheck(const qx_gamedata_art& art);
qx_gamedata_canvas qx_gamedata_drawplaces(const qx_gamedata_art& art, const qx_gamedata_findart& find);
// The faults of a picture against the table: a role on another file than
// the one the game shows it on, the game's file drawn without its places,
// an object's picture missing from the manifest.
std::vector<std::string> qx_gamedata_placesfaults(const std::string& file, const qx_gamedata_art& art,
                                                  const qx_gamedata_findart& find);
