// The data-set generator's objects of the Peruvian ruins and the agency's
// headquarters (the last two levels), each drawn into the rectangle
// (x1, y1)-(x2, y2) without words; listed among the level objects of
// qx_gamedata_levels.cpp.
#pragma once

#include "qx_gamedata_draw.h"

// Fitted many-sided stones of an Inca wall.
void qx_gamedata_ruins_incawall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// A carved stone key with a sun on its head.
void qx_gamedata_ruins_stonekey(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// A golden idol on a plinth.
void qx_gamedata_ruins_idol(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// A flatbed scanner with its lid raised and its light bar.
void qx_gamedata_ruins_scanner(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// An old map of the world on parchment, its points marked.
void qx_gamedata_ruins_worldmap(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The ruins high in the Andes with the huts by them, and inside the hall
// behind their door (places, each filling its rectangle); a torch in its
// bracket; the Incas' golden sun; the door open on the dark hall.
void qx_gamedata_ruins_ground(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_ruins_hall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_ruins_torch(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_ruins_sundisc(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_ruins_darkhall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The ruins' sealed door in its trapezoid doorway, shut and open.
void qx_gamedata_ruins_incadoor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_ruins_incadooropen(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The agency's hall at headquarters (a place); the eight treasures side by
// side, and each in its showcase at the exhibition; iron bars; a camera's
// flash going off; a stack of new files.
void qx_gamedata_hq_hall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_hq_treasures(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_hq_showcases(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_hq_bars(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_hq_flash(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_hq_files(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
