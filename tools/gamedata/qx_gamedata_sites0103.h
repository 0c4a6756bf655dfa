// The data-set generator's objects of the first levels' places as their
// lines name them (the New York hotel room and laboratory, the lake of the
// temples, the museum and the agency's screens), each drawn into the
// rectangle (x1, y1)-(x2, y2) without words; listed among the level objects
// of qx_gamedata_levels.cpp. A ground fills the picture in place of the
// room a scene stands in.
#pragma once

#include "qx_gamedata_draw.h"

// Level 1: the hotel room (a ground), its windows over the city, its
// television showing the news, the laboratory by day and by night (grounds)
// and what fills it.
void qx_gamedata_sites0103_hotelroom(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_citywindow(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_newstv(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_laboratory(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_darklaboratory(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_fileshelves(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_machines(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_workbench(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_noteshelf(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_notes(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);

// Level 2: the lake of the temples at dawn and by day, and at dawn with
// the far shore across it, its stone door half under the water (grounds);
// the cliff, the great temple (its front, its seated giants, or whole) and
// the small one, the water at the near shore, the papyrus reeds, the
// hidden chamber (a ground), its hieroglyph panels (a scarab, a papyrus and
// an ankh cut in each) and the dais its chest stands on.
void qx_gamedata_sites0103_lakeshore(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_daylake(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_cliffface(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_greattemplefront(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_colossi(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_colossileft(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_greattemple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_smalltemple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_shorewater(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_papyrus(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_crossing(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_dais(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_stonechamber(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_chamberglyphs(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);

// Level 3: the curator's office and a hall of the museum (grounds), the
// agency's screen showing the art thief's file, that file open on the
// table, the statuette's hollow base open on its engraved words, the
// curator's key.
void qx_gamedata_sites0103_museumoffice(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_museumhall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_filescreen(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_thieffile(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_hollowbase(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_sites0103_oldkey(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
