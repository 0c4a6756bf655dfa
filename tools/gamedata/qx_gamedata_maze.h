// Mazes of the data set: corridors in design units, from which the game's
// wall mask (walkable red 255, walls red 0) and the visible maze are both
// drawn, so the two always agree; the scripted routes through a maze, which
// the check proves stay on walkable mask pixels; the light window and the
// clock pictures of the labyrinth. A host tool only.
//
// Manifest lines:
//   corridor MAZE WIDTH X,Y X,Y ...   a corridor WIDTH units wide along the
//                                     points (horizontal and vertical legs)
//   route MAZE NAME X,Y X,Y ...       a way through the maze, leg by leg
// and the picture roles mask, maze (maze=MAZE), light and clock (step=N of 6).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qx_gamedata_draw.h"

struct qx_gamedata_point {
  int32_t x = 0, y = 0;
};
struct qx_gamedata_leg {
  std::vector<qx_gamedata_point> points;
  int32_t width = 0;  // corridors only
  std::string name;   // routes only
};
struct qx_gamedata_maze {
  std::string name;
  std::vector<qx_gamedata_leg> corridors;
  std::vector<qx_gamedata_leg> routes;
};

// "X,Y" words from the first on as points; an empty string when they read,
// else what is wrong.
std::string qx_gamedata_points(const std::vector<std::string>& words, size_t first,
                               std::vector<qx_gamedata_point>* out);
// 1 when the pixel centre (x + 0.5, y + 0.5) lies in a corridor.
bool qx_gamedata_inmaze(const qx_gamedata_maze& maze, int32_t x, int32_t y);
// The mask (red 255 in the corridors, 0 elsewhere; no soft edges) or the
// visible maze: stone walls, a lit floor, both from the corridors.
qx_gamedata_canvas qx_gamedata_drawmask(const qx_gamedata_maze& maze, int32_t w, int32_t h);
qx_gamedata_canvas qx_gamedata_drawmaze(const qx_gamedata_maze& maze, int32_t w, int32_t h);
// The light window: a warm disc fading out to the edge, in the alpha.
qx_gamedata_canvas qx_gamedata_drawlight(int32_t w, int32_t h);
// A clock face with step sixths of it gone (0 full, 5 nearly empty).
qx_gamedata_canvas qx_gamedata_drawclock(int32_t w, int32_t h, int32_t step);
// Every pixel a route passes (legs walked a pixel at a time) that is not
// walkable on the drawn mask, as "maze route: x,y" lines.
std::vector<std::string> qx_gamedata_routefaults(const qx_gamedata_maze& maze, const qx_gamedata_canvas& mask);
