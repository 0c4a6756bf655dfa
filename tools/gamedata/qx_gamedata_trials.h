// The data-set generator's drawings of the amulet, dark-maze and climbing
// minigames, each drawn from what the manifest says it is:
//
//   amuletrelief  a gold relief of rings on warm stone, opaque: what the
//                 brushing of the amulet uncovers in its target rectangle
//   amuletbrush   a soft brush: alpha 255 inside, fading out to the rim
//   climbwall     a rock face, opaque, as tall as it is given
//   climbhold     a hold (a knob of rock), the rest transparent
//   climber       the person of the table shape= names, climbing, seen
//                 from behind, the rest transparent
//   climbrock     a falling rock, the rest transparent
//   climbwarning  a warning triangle, the rest transparent
//   darkwalker    the person of the table shape= names, a lamp held up,
//                 the rest transparent
//   darkgoal      a glowing goal ring, the rest transparent
//   darkbridge    planks across a street (shape=vertical|horizontal: the
//                 way the street runs)
//   darkmarker    a way marker: an arrow (shape=up|down|left|right)
//   darktimer     the time bar's frame (shape=frame) or filling (shape=bar)
#pragma once

#include <string>

#include "qx_gamedata_art.h"

bool qx_gamedata_istrialrole(const std::string& role);
// 1 when the role's picture has a transparent surround.
bool qx_gamedata_trialsurround(const std::string& role);
// Empty when the description can be drawn, else what is wrong.
std::string qx_gamedata_trialcheck(const qx_gamedata_art& art);
void qx_gamedata_drawtrial(qx_gamedata_canvas& c, const qx_gamedata_art& art);
