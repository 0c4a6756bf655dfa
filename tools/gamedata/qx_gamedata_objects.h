// The data-set generator's drawings of the items a player carries in the
// item bar: a card, and on it the object itself, drawn large and without
// words (the same picture serves every language). shape= names the object,
// with a number where several of a kind must be told apart:
//
//   photo, map, statuette, medal, icon, amulet, staff, feather, locket,
//   brush, ink, paper, print, sword, idol, key N (N 1 to 5: the bow and
//   bit differ), mask N (N 1 to 10: outline, colour and ornament differ)
#pragma once

#include <string>

#include "qx_gamedata_art.h"

bool qx_gamedata_isobjectrole(const std::string& role);
// Empty when the description can be drawn, else what is wrong.
std::string qx_gamedata_objectcheck(const qx_gamedata_art& art);
void qx_gamedata_drawobject(qx_gamedata_canvas& c, const qx_gamedata_art& art);
// The icon of the items, across the square of side SIDE from (X, Y), on
// what lies under it (the scenes show the icon the player then carries).
void qx_gamedata_drawitemicon(qx_gamedata_canvas& c, double x, double y, double side);
// Key N of the items, across the square of side SIDE from (X, Y), on what
// lies under it (a scene shows the key the player then carries).
void qx_gamedata_drawkey(qx_gamedata_canvas& c, double x, double y, double side, int32_t n);
