// The data-set generator's drawings of the two search minigames, hide and
// seek and picture restoring, each drawn from what the manifest says:
//
//   hidescenery   a hedge in front of one depth of the hide-and-seek scene
//                 (shape=near|middle|far), the rest transparent
//   hidefigure    the one hiding: a person of the table, whole, in the
//                 pose shape= gives (shape="anjali:waveleft"),
//                 transparent surround
//   restorehidden the hidden version of a picture to restore: the old
//                 painting in cold colours holding one pure-red 9 x 9 mark,
//                 its top-left corner at shape="X,Y" (design units);
//                 nothing else in it is red
//   restoresoot   the same painting as the player first sees it, darkened
//                 by soot, the mark lost under it
//   restorebrush  the lens: white, alpha 255 in the middle fading out to 0
//                 at the rim
#pragma once

#include <string>
#include <vector>

#include "qx_gamedata_art.h"

// 1 for the roles drawn here.
bool qx_gamedata_issearchrole(const std::string& role);
// Empty when the description can be drawn, else what is wrong.
std::string qx_gamedata_searchcheck(const qx_gamedata_art& art);
qx_gamedata_canvas qx_gamedata_drawsearch(const qx_gamedata_art& art);

// The red test of the picture-restoring puzzle (red above 127, green and
// blue below 100).
bool qx_gamedata_restorered(qx_gamedata_rgb colour);
// What is wrong with a hidden picture as drawn: red pixels outside its
// mark, or a mark not wholly red. Empty when its only red is the mark.
std::vector<std::string> qx_gamedata_restorefaults(const qx_gamedata_art& art, const qx_gamedata_canvas& hidden);

// The cloister's old painting drawn into the box (x1, y1)-(x2, y2): as it
// was painted, or under its soot. The restoring puzzle's pictures are it
// at full size; the crypt's wall and the story show it in their boxes.
void qx_gamedata_cloisterpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, bool soot);
