// The data-set generator's drawings of the country levels' places, without
// words (a level's pictures serve every language):
//
//   zone ... object=KIND   an object of a scene page, drawn into the zone's
//                          rectangle of the page's background, which then
//                          shows a room (wall and floor), or the place the
//                          page's shape names, instead of the plain
//                          backdrop
//   levelobject            a picture of objects alone (close-ups, props,
//                          story vignettes): shape="KIND KIND ..." drawn
//                          over each other, each filling the picture
//                          (alpha: a transparent surround); a first KIND
//                          that is a place of its own (snowystreet) is
//                          the ground, filling the whole picture in place
//                          of the room; KIND@X1,Y1,X2,Y2 is placed into
//                          that rectangle of the picture's pixels instead,
//                          and may be anything a story picture places
//                          (qx_gamedata_story.h)
//
// KIND is one of the objects listed by qx_gamedata_levelobjects.
#pragma once

#include <string>
#include <vector>

#include "qx_gamedata_art.h"

// The objects that can be drawn.
const std::vector<std::string>& qx_gamedata_levelobjects();
// Empty when KIND is one of them, else what is wrong.
std::string qx_gamedata_levelobjectcheck(const std::string& kind);
// The pointer shape a zone showing the object gets when the manifest names
// none: "talk" over people, "take" over the finds a player carries away,
// "interaction" over anything else.
std::string qx_gamedata_levelpointer(const std::string& kind);
// The object drawn into the rectangle.
void qx_gamedata_drawlevelobject(qx_gamedata_canvas& c, const std::string& kind, double x1, double y1, double x2,
                                 double y2);
// The room behind a scene's objects, filling the canvas or the area.
void qx_gamedata_drawroom(qx_gamedata_canvas& c);
void qx_gamedata_drawroomin(qx_gamedata_canvas& c, const qx_gamedata_area& a);
// True when KIND is a place of its own (a garden, a hall, a street) that
// fills a scene in place of the room; the ground KIND, or the room when it
// is none, drawn into the area.
bool qx_gamedata_levelisground(const std::string& kind);
void qx_gamedata_drawlevelground(qx_gamedata_canvas& c, const std::string& kind, const qx_gamedata_area& a);

bool qx_gamedata_islevelrole(const std::string& role);
std::string qx_gamedata_levelcheck(const qx_gamedata_art& art);
void qx_gamedata_drawlevel(qx_gamedata_canvas& c, const qx_gamedata_art& art);
// The kind a word of a shape draws, its placement aside.
std::string qx_gamedata_levelshapekind(const std::string& word);
// True when the picture of a level's objects, or a scene's background,
// stands in the room (no ground of its own, opaque).
bool qx_gamedata_levelroomdrawn(const qx_gamedata_art& art);
