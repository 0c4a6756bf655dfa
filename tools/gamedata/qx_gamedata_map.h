// The world map's pictures for the data-set generator: the map strip (seas,
// the continents where the countries of the game lie, a graticule), the
// frame laid over it (opaque, with a round see-through porthole in the
// window where the strip shows), and the plate under the selected country's name. A host tool
// only.
#pragma once

#include "qx_gamedata_draw.h"

// The strip, laid out for 1080 x 656 units whatever the canvas's size.
void qx_gamedata_drawworldmap(qx_gamedata_canvas& c);
// The frame over a 1024 x 768 screen: transparent inside the circle that
// the window of 656 x 656 units at (182, 52) holds.
void qx_gamedata_drawmapframe(qx_gamedata_canvas& c);
// The old parchment of the last level: the world in brown ink on a worn
// sheet, in units of 1024 x 768 scaled by scale and shifted by (dx, dy).
void qx_gamedata_drawparchmentmap(qx_gamedata_canvas& c, double scale, double dx, double dy);
// A light plate with a gold rim and a transparent surround.
void qx_gamedata_drawmaplabel(qx_gamedata_canvas& c);
