// The data-set generator's story pictures: the moments the opening and the
// briefings tell in their captions, drawn without words (a caption's
// picture serves every language). A story picture is laid out in the
// manifest as
//
//   role=story shape="GROUND THING@X1,Y1,X2,Y2 THING@X1,Y1,X2,Y2 ..."
//
// GROUND the sky or room behind (night, dawn, day, dusk, rain, room,
// office, none for a transparent surround), then each THING drawn in that
// order into its rectangle of picture pixels: one of the story's people or
// things (qx_gamedata_story.cpp), else one of the levels' objects (a name
// of the story's comes first: "woman" is the story's woman from the waist
// up, the levels' woman stands whole in her scene).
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

// A portrait's person (director, leader, archivist, professor, robot,
// traveller, woman, man, guide, hostess, villageelder, swordsman) from the waist up: empty when known, else what is
// wrong; drawn into the rectangle.
std::string qx_gamedata_portraitcheck(const std::string& kind);
void qx_gamedata_drawportrait(qx_gamedata_canvas& c, const std::string& kind, double x1, double y1, double x2,
                              double y2);

// People of the story, drawn into a rectangle: a woman in a jacket (long
// hair, no tie) and a scientist in her lab coat, used by the levels' scenes.
void qx_gamedata_story_woman(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_story_scientist(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// People of the street of the snowy city, each standing whole with the
// shape of a person whatever the rectangle's: the contact (the story's
// woman in her jacket) and the guide in his winter coat, fur hat and scarf,
// dressed as his portrait.
void qx_gamedata_story_contact(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_story_guide(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The street itself on a snowy winter evening, filling the rectangle: the
// sky darkening, the old city's domes far off between two houses, the
// houses' fronts with snow on their roofs and sills, lit windows upstairs,
// a street lamp alight, the pavement deep in snow and the snow falling.
void qx_gamedata_story_snowystreet(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
