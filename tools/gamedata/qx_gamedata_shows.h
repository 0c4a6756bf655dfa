// What a picture of the data set shows, as the game's lines name it: the
// things its drawing description puts in it (a level's objects, a story
// picture's things, the objects of a scene page's zones), each with the
// state it is drawn in where it has one (a door open or shut, a painting
// sooty or restored). Read from the same description the generator draws
// from, so that no picture is said to show what it does not draw.
//
// The manifest names the things the lines speak of:
//
//   thing NAME fr="WORDS" uk="WORDS" es="WORDS" de="WORDS"
//       a thing a picture can show (NAME one of qx_gamedata_isthing's),
//       with the words that name it in each language: '|' between
//       alternatives, each matched whole, case aside, as a regular
//       expression (fr="portes?|portail")
//   state NAME fr="WORDS" uk="WORDS" es="WORDS" de="WORDS"
//       a state the lines' words give a thing (a colour), NAME one of
//       qx_gamedata_isstate's
//   says KEY THING[:STATE] ... [aside=THING[:STATE],...] [gone=THING,...]
//       the things the line of that locale key names: each THING is on
//       the picture the line stands over, in STATE when one is given; an
//       aside is named without being there (told of, elsewhere, to come),
//       in the state its words give it; a thing gone is said not to be
//       there, and the picture leaves it out
#pragma once

#include <string>
#include <vector>

#include "qx_gamedata_art.h"

// The things the picture shows, "THING" or "THING:STATE" each, in the
// order they are drawn (a page background takes the objects of its zones).
std::vector<std::string> qx_gamedata_shows(const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots);

// The things one drawing shows, as a picture's list gives them (people
// drawn together each, a person in a pose as the person).
std::vector<std::string> qx_gamedata_kindshows(const std::string& kind);

// True when some drawing shows the thing; true for the state when some
// drawing shows a thing in it.
bool qx_gamedata_isthing(const std::string& name);
bool qx_gamedata_isstate(const std::string& name);
