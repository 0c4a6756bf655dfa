// The data-set generator's objects of levels 4 to 6's places as their
// lines name them (the Moscow library and its square, the collector's
// study, the palace of India), each drawn into the rectangle (x1, y1)-(x2,
// y2) without words; listed among the level objects of
// qx_gamedata_levels.cpp. A ground fills the picture in place of the room
// a scene stands in.
#pragma once

#include "qx_gamedata_draw.h"

// Level 4: a window on the snowy square and the old station across it, the
// square under snow (a ground), the library's front, the library's walls
// of books (a ground), the mechanism's gears, the jewelled egg of the
// tsars.
void qx_gamedata_sites0406_squarewindow(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_snowsquare(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_librarybuilding(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_librarywall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_gears(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_icon(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_egg(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);

// Level 5: the collector's hall (a ground) and the passage its wall opens
// on, his study (a ground), the study's chest open on the music box and
// the score, the score, his golden scarab with its engraved number, the
// manor from outside.
void qx_gamedata_sites0406_manorhall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_wallpassage(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_collectorstudy(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_musicchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_score(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_numberedscarab(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_manor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);

// Level 6: the palace garden by day and by night (grounds), the old
// king's statue, the princess's room (a ground), the queen's diamond.
void qx_gamedata_sites0406_palacegarden(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_nightgarden(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_kingstatue(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_princessroom(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0406_diamond(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
