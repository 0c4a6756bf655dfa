// What the data-set generator draws for a picture: its role in the game
// (a logo, a page backdrop, a button, a pointer, a rank badge, a portrait,
// an item ...), the drawing it carries and the words it shows, as the
// manifest gives them. Pictures are drawn from these only, never from
// their file names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qx_gamedata_draw.h"
#include "qx_gamedata_layout.h"

struct qx_gamedata_art {
  std::string role;    // one of the roles of qx_gamedata_artcheck
  std::string icon;    // a drawing (back, onward, cross, check, gear, ...), or empty
  std::string show;    // the words shown, '|' between lines, or empty
  char variant = 'a';  // buttons: a normal, b hover, c pressed, d disabled
  int32_t frame = 0;   // pointers: the animation frame, from 0
  int32_t w = 0, h = 0;
  bool alpha = false;  // drawn with a transparent surround
  std::string tone;    // answer lines: the rim (cream, gold, go, grey)
  std::string shape = "";  // minigame pictures: what qx_gamedata_minigame reads
  bool mark = true;        // backdrops: the game's name in the corner (off where the game lays a control)
  std::string surround = "";  // alpha: "R,G,B" under the transparent surround (night blue when empty)
};

// A zone of a page whose backdrop is drawn: a button covers it, a frame
// surrounds it (a place the game draws into), or it is an object of the
// scene, drawn and named.
struct qx_gamedata_spot {
  std::string show;  // the object's name, or empty
  std::string icon;  // a framed zone: the drawing left of its frame (what to do there), or empty
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool button = false, frame = false;
  std::string object;  // an object of a level's scene (qx_gamedata_levels), or empty
};

// Empty when the description can be drawn, else what is wrong with it (an
// unknown role or drawing, words missing where the role needs them).
std::string qx_gamedata_artcheck(const qx_gamedata_art& art);

// What a backdrop draws of a zone: a button's picture and its shadow, a
// frame with the drawing left of it, an object's card (the zone itself).
qx_gamedata_box qx_gamedata_spotbox(const qx_gamedata_spot& spot);

// Empty when the drawing exists, else what is wrong.
std::string qx_gamedata_iconcheck(const std::string& icon);

// The picture; a backdrop takes the zones of its page.
qx_gamedata_canvas qx_gamedata_drawart(const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots);

// A backdrop as it is under its zones: what the check compares a zone's
// area with, to find a zone with nothing drawn in it.
qx_gamedata_canvas qx_gamedata_drawground(const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots);

// One of the drawings (an icon= name) in the square of that side whose
// top-left corner is (x, y), over the colour under it.
void qx_gamedata_drawicon(qx_gamedata_canvas& c, const std::string& name, double x, double y, double side,
                          qx_gamedata_rgb colour, qx_gamedata_rgb under);
