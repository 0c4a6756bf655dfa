// The data-set generator's drawings of things in the state a player leaves
// them in, or carrying what the lines say is on them, each drawn into the
// rectangle (x1, y1)-(x2, y2) without words; listed among the level
// objects of qx_gamedata_levels.cpp.
#pragma once

#include "qx_gamedata_draw.h"

// The laboratory's vault standing open: its round door swung aside, the
// shelves of files inside.
void qx_gamedata_states_openvault(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The crypt's heavy door with a map, a medal and an icon carved on it.
void qx_gamedata_states_carveddoor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The torn parchment made whole: the world in brown ink, as the sliding
// puzzle's picture shows it, between its two rods.
void qx_gamedata_states_wholescroll(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The same with the points the eight treasures were found at marked on it.
void qx_gamedata_states_markedscroll(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The showcase's plinth with its hidden drawer pulled out: the medal on red
// silk inside.
void qx_gamedata_states_plinthdrawer(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// An iron grille in a stone frame, both wings shut on their lock.
void qx_gamedata_states_shutgrille(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The cloister's arch with its grille shut in the passage.
void qx_gamedata_states_gatedarch(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The same arch with the grille swung open.
void qx_gamedata_states_openarch(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The palace garden's pointed gateway with its two wooden leaves swung
// open, the way through lit beyond.
void qx_gamedata_states_opengate(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// An old scroll unrolled down its whole length: the parchment, its curled
// edges.
void qx_gamedata_states_longscroll(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
