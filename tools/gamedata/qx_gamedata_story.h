// The data-set generator's story pictures: the moments the opening and the
// briefings tell in their captions, drawn without words (a caption's
// picture serves every language). A story picture is laid out in the
// manifest as
//
//   role=story shape="GROUND THING@X1,Y1,X2,Y2 THING@X1,Y1,X2,Y2 ..."
//
// GROUND the sky or room behind (night, dawn, day, dusk, rain, room,
// office, none for a transparent surround), then each THING drawn in that
// order into its rectangle of picture pixels: one of the story's things
// (qx_gamedata_story.cpp), a person of the table (qx_gamedata_people.h),
// from the waist up unless a word after the name frames or poses them
// otherwise, else one of the levels' objects.
#pragma once

#include <string>
#include <vector>

#include "qx_gamedata_art.h"

bool qx_gamedata_isstoryrole(const std::string& role);
// Empty when the layout can be drawn, else what is wrong with it.
std::string qx_gamedata_storycheck(const qx_gamedata_art& art);
void qx_gamedata_drawstory(qx_gamedata_canvas& c, const qx_gamedata_art& art);
// The things a story picture's layout places, in the order they are drawn
// (none when it cannot be read); every name a layout can place.
std::vector<std::string> qx_gamedata_storythings(const qx_gamedata_art& art);
std::vector<std::string> qx_gamedata_storynames();
// True when the layout's ground is the hall, the room a level's scenes
// stand in.
bool qx_gamedata_storyhall(const qx_gamedata_art& art);
// A thing a story layout can place (one of the story's things, a person of
// the table, framed or posed by a word after its name, or one of the
// levels' objects), and its drawing into the rectangle, as a layout draws
// it; a level's scene places things the same way (qx_gamedata_levels.h).
bool qx_gamedata_storyplaceable(const std::string& name);
// A word of a layout, THING@X1,Y1,X2,Y2: the thing's name and its
// rectangle of the picture's pixels. Empty when it reads, else what is
// wrong with it.
std::string qx_gamedata_readplaced(const std::string& word, std::string* name, qx_gamedata_area* where);
void qx_gamedata_drawstoryplaced(qx_gamedata_canvas& c, const std::string& name, double x1, double y1, double x2,
                                 double y2);

// A portrait's person from the waist up: the robot, or a person of the
// table (qx_gamedata_people.h) whose name is the portrait's words (show).
// Empty when so, else what is wrong; drawn into the rectangle.
std::string qx_gamedata_portraitcheck(const std::string& kind, const std::string& show);
void qx_gamedata_drawportrait(qx_gamedata_canvas& c, const std::string& kind, double x1, double y1, double x2,
                              double y2);

// The agency's robot standing whole, of its own build whatever the
// rectangle's, on the rectangle's bottom edge.
void qx_gamedata_story_robot(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The street itself on a snowy winter evening, filling the rectangle: the
// sky darkening, the old city's domes far off between two houses, the
// houses' fronts with snow on their roofs and sills, lit windows upstairs,
// a street lamp alight, the pavement deep in snow and the snow falling.
void qx_gamedata_story_snowystreet(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
