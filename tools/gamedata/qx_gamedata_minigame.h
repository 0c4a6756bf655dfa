// The data-set generator's drawings of the minigames' working pictures,
// each drawn from what the manifest says it is:
//
//   print   a fingerprint: ridges in an oval in the middle, opaque, the
//           rest transparent (32 bits)
//   powder  fine light dust over the whole picture, opaque (32 bits)
//   path    a path piece of a board tile: a stroke from the tile's middle
//           to one side (shape="top|right|bottom|left lit|unlit"), the
//           rest transparent
//   mark    a board mark: a badge printed with its type (show="3"), in the
//           look of its state (shape="off|on|end"), the rest transparent
#pragma once

#include <string>

#include "qx_gamedata_art.h"

// 1 for the roles drawn here.
bool qx_gamedata_isminigamerole(const std::string& role);
// 1 when the role's picture has a transparent surround.
bool qx_gamedata_minigamesurround(const std::string& role);
// Empty when the description can be drawn, else what is wrong.
std::string qx_gamedata_minigamecheck(const qx_gamedata_art& art);
void qx_gamedata_drawminigame(qx_gamedata_canvas& c, const qx_gamedata_art& art);
