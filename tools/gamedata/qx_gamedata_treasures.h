// The data-set generator's drawings of the eight treasures of the game,
// each drawn from what the manifest says:
//
//   treasure       the treasure in its slot of the treasure screen: a card
//                  with the treasure (shape=scarab|statuette|egg|diamond|
//                  amulet|coin|fan|sun) large in its middle
//   treasurephoto  the treasure's photo: the same drawing on a lit plinth
//                  over a dark night-blue room
//
// A host tool only.
#pragma once

#include <string>
#include <vector>

#include "qx_gamedata_art.h"

// 1 for the roles drawn here.
bool qx_gamedata_istreasurerole(const std::string& role);
// Empty when the description can be drawn, else what is wrong.
std::string qx_gamedata_treasurecheck(const qx_gamedata_art& art);
qx_gamedata_canvas qx_gamedata_drawtreasure(const qx_gamedata_art& art);
// The treasures a card or a photo can show.
std::vector<std::string> qx_gamedata_treasurekinds();
// The treasure of that kind in the square of side s whose top-left corner
// is at (x, y).
void qx_gamedata_drawtreasureshape(qx_gamedata_canvas& c, const std::string& kind, double x, double y, double s);
// The same treasure standing: the lowest row of its drawing on y = floor,
// centred on x = cx.
void qx_gamedata_standtreasure(qx_gamedata_canvas& c, const std::string& kind, double cx, double floor, double s);
