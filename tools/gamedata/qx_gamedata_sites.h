// The data-set generator's objects of the Egyptian and French levels' places
// (a temple site by a lake, a buried chamber, a museum), each drawn into the
// rectangle (x1, y1)-(x2, y2) without words; listed among the level objects
// of qx_gamedata_levels.cpp.
#pragma once

#include "qx_gamedata_draw.h"

// Draws the single objects of these places onto a canvas that the caller passes in by reference
// and that is changed in place. The functions share one signature, so a single function pointer
// type can hold any of them, and a new object should keep that shape. The rectangle is given as
// two corners, not as a corner with a size: an object 40 wide whose left edge is at 100 takes x1 =
// 100 and x2 = 140. Nothing is returned, so a caller gets no result to test.
void qx_gamedata_site_palm(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_temple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// Separate from the helper lake behind qx_gamedata_sites0103_lakeshore, daylake and crossing,
// which sits in an unnamed namespace, takes dawn and farshore flags and can be reached from other
// files only through those functions.
void qx_gamedata_site_lake(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_plants(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_stall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The signature has no argument for a subject, so the choice between this and the three photo
// functions below is made by which one is called.
void qx_gamedata_site_photo(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_photogreattemple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_photoboat(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_photopalm(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_glasspane(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_composerpipe(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_composerfork(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_composerharp(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_composerbow(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// There is no open or shut flag: the state is picked by calling this function or the next, and the
// same holds for the chest pair below.
void qx_gamedata_site_puzzlebox(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_openpuzzlebox(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_plinth(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_chest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_openchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_statue(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_glyphs(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_rubble(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_niche(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_sensor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_scarab(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_scroll(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_ankh(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_bookcase(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_painting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_vase(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_showcase(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// qx_gamedata_sites0103_hollowbase draws the statuette lying on its side with its own coordinates
// and its own bronze (168, 112, 56), so a new shape or colour here has to be matched there by
// hand.
void qx_gamedata_site_statuette(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_medal(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_paper(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_incanote(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_boat(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_site_returnarrow(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
