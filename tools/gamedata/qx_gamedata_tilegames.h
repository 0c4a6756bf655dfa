// The data-set generator's drawings of the tile and stamp minigames, each
// drawn from what the manifest says it is:
//
//   estampescene  the stamps' scene: nine numbered spots at the points
//                 shape="X,Y X,Y ..." (design units) on a calm ground; a
//                 point written "X,Y:SIGN" is a stamp's own spot, the
//                 stamp's sign (an icon) in a badge above it
//   estampeprint  a stamp's print: a faint sheet, opaque at its rim, with
//                 a ring at its own spot, shape="X,Y" in the picture, or
//                 "X,Y:SIGN" with the stamp's badge above the ring
//   estampedot    a marker: a gold disc with a dark rim
//   incatile      a floor tile of kind 1 to 4 (its pattern), shape="KIND
//                 stone|marked": grey stone, or lit gold once marked
//   incamap       the map of the stone floor: 11 x 8 cells of 88 units in
//                 the middle, the path's cells shape="ROW,COLUMN ..." lit,
//                 the first of them marked as the start
//   taquinpicture the sliding puzzle's whole picture (the torn parchment: a
//                 map of the world in brown ink)
//   taquintile    cell N (1 to 8, shape="N") of that picture's 3 x 3 grid
//                 of 288 x 160 units in the middle, with its number
#pragma once

#include <string>

#include "qx_gamedata_art.h"

bool qx_gamedata_istilegamerole(const std::string& role);
// 1 when the role's picture has a transparent surround.
bool qx_gamedata_tilegamesurround(const std::string& role);
// Empty when the description can be drawn, else what is wrong.
std::string qx_gamedata_tilegamecheck(const qx_gamedata_art& art);
void qx_gamedata_drawtilegame(qx_gamedata_canvas& c, const qx_gamedata_art& art);
// A floor tile of the Inca maze, kind 1 to 4, in the square of side side at
// (x, y): grey stone, or lit gold once marked.
void qx_gamedata_incatile(qx_gamedata_canvas& c, double x, double y, double side, int32_t kind, bool marked);
