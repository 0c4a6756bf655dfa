// The data-set generator's people: one table of everyone the game shows
// (the agency's team, the player, the people met in the twelve countries,
// the crowds of the finale), each with one description (skin, hair, what
// is worn on the head, the face, the build, the clothes and their
// colours, what is always carried), and one routine that draws any of
// them from it, so that a person's portrait, figure and close-up always
// wear the same clothes.
//
// A picture names a person by the table's key, with a word after a colon
// for the framing or the pose the picture needs:
//
//   lina            the framing the picture's kind takes by default
//   lina:bust       from the waist up (portraits, the story's pictures)
//   lina:closeup    head, face, neck and shoulders, the shoulders running
//                   off the bottom edge of the picture (a dialogue's
//                   close-up)
//   lina:figure     standing whole, feet on the rectangle's bottom edge
//                   (the levels' scenes)
//   elder:seated    sitting whole on a low stool
//   thief:running, agent:climbing (seen from behind), agent:lamp (a lamp
//   held up), anjali:waveleft, anjali:waveright, anjali:armsup (an arm
//   or both raised), elder:staff (a long carved staff in hand),
//   elder:pointright (an arm stretched out to the picture's right,
//   pointing at what the words say he shows),
//   agent:pyjamas (from the waist up, woken at night), agent:feather and
//   elder:feather (a feather held up by the head), kenji:sword (a sword
//   carried upright in both hands), dancer4:locket (her locket held out
//   on its chain), agent:gloves (gloved hands raised before the chest)
//
// A person keeps the shape of a person whatever the rectangle's: a wide
// rectangle gives a person of the same build in its middle, never a wider
// one. People joined by '+' stand side by side, each in an equal share of
// the rectangle (a couple, "livia+marco"; a pair of dancers,
// "waltzer1:waveright+partner1:waveleft").
#pragma once

#include <string>
#include <vector>

#include "qx_gamedata_draw.h"

// How a picture's kind frames a person named without a word after it:
// portraits and the story's pictures from the waist up, the levels'
// scenes standing whole.
enum class qx_gamedata_framing { bust, figure };

// Empty when each person of KIND is one of the table, with a known word
// after its colon, else what is wrong.
std::string qx_gamedata_personcheck(const std::string& kind);
// True when KIND names people of the table only, whatever follows their
// colons.
bool qx_gamedata_isperson(const std::string& kind);

// The keys of everyone in the table.
std::vector<std::string> qx_gamedata_people();

// The words a person's kind may take after its colon: its framings and
// poses ("figure", "running", ...).
std::vector<std::string> qx_gamedata_personwords();

// What the people of KIND show besides themselves, as the lines name it:
// a mask over the eyes, a locket worn or held out, a sword at the side or
// in hand, a lamp, a feather held up, gloves on the hands.
std::vector<std::string> qx_gamedata_personthings(const std::string& kind);

// The name a portrait of the person KEY shows ("Lina Soro"), empty for
// the people who have no portrait or for an unknown key.
std::string qx_gamedata_personname(const std::string& key);

// The people of KIND drawn into the rectangle; nothing for a kind the
// check refuses.
void qx_gamedata_drawperson(qx_gamedata_canvas& c, const std::string& kind, qx_gamedata_framing fallback, double x1,
                            double y1, double x2, double y2);
