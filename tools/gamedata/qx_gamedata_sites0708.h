// The data-set generator's objects of the Spanish and Tanzanian levels'
// places (a cloister and its crypt, a village at the foot of a mountain),
// each drawn into the rectangle (x1, y1)-(x2, y2) without words; listed
// among the level objects of qx_gamedata_levels.cpp.
#pragma once

#include "qx_gamedata_draw.h"

void qx_gamedata_sites0708_arch(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_fountain(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_tiles(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_hut(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_fire(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_mountain(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_acacia(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_cave(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_herd(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_grille(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_stairs(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_sootpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_cloisterpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_altar(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// A cloister's courtyard and the monastery seen from outside; the crypt
// under it (places: each fills its rectangle as a scene's ground); the
// reliquary with the three relics set in it, and the relics laid out; the
// keypad's panel slid aside, then the recess with the small crested chest
// behind it; that chest open on its parchment.
void qx_gamedata_sites0708_cloister(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_monastery(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_crypt(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_relicchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_relics(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_openpanel(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_crestrecess(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_crestchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The village on the savannah (a place), three huts of a village side by
// side; inside the cave (a place), a ray of light from its roof, the
// feather lying on its ledge, three alike corridors; the elder's staff
// laid down with the caravans' way carved along it.
void qx_gamedata_sites0708_savannah(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_huts(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_caveinside(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_lightray(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_feather(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_corridors(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0708_carvedstaff(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
