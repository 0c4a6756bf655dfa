// The data-set generator's pictures of a level's places. Each place of a
// level is described once, by its page (qx_gamedata_levels.h): the ground
// its shape names (or the room), the things its shape places, the objects
// of its zones, all in screen units. Every other picture of the place is a
// view of that page, drawn from the same description:
//
//   role=view shape="PAGE [+OVERLAY ...] [KIND=OTHER ...] [-KIND ...]
//                    [THING@X1,Y1,X2,Y2 ...] [zoom=X1,Y1,X2,Y2]"
//
//   PAGE            the page whose place it shows, by its name
//   +OVERLAY        a page the level lays over the place at that moment
//                   (a person waiting, a thing not yet taken, a door
//                   drawn open), by its name: its picture where the game
//                   shows it, centred on the screen and moved by its
//                   offset
//   KIND=OTHER      the things of the place drawn as KIND drawn as OTHER
//                   (their state: door=opendoor), in the same boxes
//   -KIND           the things drawn as KIND left out (gone, taken)
//   THING@...       a thing the story brings, placed in screen units
//   zoom=...        the part of the screen the picture shows, a close-up:
//                   scaled to fill the picture, so of the picture's
//                   shape (the place's own ground and wall around what
//                   it shows)
//
// A page may be a close-up of another place in the same way (page ...
// view="PAGE ... zoom=..."): its zones then name what the place shows
// under them, and only an object the place does not hold there (the way
// back, a find that only shows when looked at close) is drawn over it.
#pragma once

#include <string>
#include <vector>

#include "qx_gamedata_art.h"

// A view as its shape words give it.
struct qx_gamedata_viewspec {
  std::string page;
  std::vector<std::string> overlays;
  std::vector<std::pair<std::string, std::string>> swaps;
  std::vector<std::string> without;
  std::vector<std::pair<std::string, qx_gamedata_area>> added;
  qx_gamedata_area zoom{0, 0, 1024, 768};
};

// One thing of a place as a view draws it: a drawing into its box, or a
// picture laid there (an overlay page's, with its zones).
struct qx_gamedata_viewpart {
  std::string kind;  // a level object, a person, a story thing; empty for a laid picture
  qx_gamedata_area box{0, 0, 0, 0};  // screen units
  const qx_gamedata_art* laid = nullptr;
  std::vector<qx_gamedata_spot> spots;  // the laid picture's zones, in its own units
  bool placed = false;  // placed as a story picture places things (else a zone's object)
};

// A place as a view holds it: its ground (empty: the room), its things in
// the order they are drawn, the part of the screen shown.
struct qx_gamedata_viewplace {
  std::string ground;
  std::vector<qx_gamedata_viewpart> parts;
  qx_gamedata_area extent{0, 0, 1024, 768};  // the place's page, which its ground fills
  qx_gamedata_area zoom{0, 0, 1024, 768};
};

bool qx_gamedata_isviewrole(const std::string& role);
// Empty when the words read, else what is wrong with them.
std::string qx_gamedata_readview(const std::string& shape, qx_gamedata_viewspec* out);
// Empty when a picture of w x h can show the zoomed part of the screen
// (the same shape), else what is wrong.
std::string qx_gamedata_viewfits(const qx_gamedata_area& zoom, int32_t w, int32_t h);

// A page's place: its shape (ground first when it has one, then things
// placed or filling the page) and the objects of its zones, w x h units.
qx_gamedata_viewplace qx_gamedata_pageplace(const std::string& shape, const std::vector<qx_gamedata_spot>& spots,
                                            int32_t w, int32_t h);
// The place as the view's words change it; overlays are laid by the
// caller, who knows the pages. Empty when every word applies, else what
// is wrong (a kind the place does not hold).
std::string qx_gamedata_changeplace(qx_gamedata_viewplace& place, const qx_gamedata_viewspec& desc);

// The place drawn into the canvas, its zoomed part filling it; a picture
// laid is drawn at its scaled size and laid in with what it records.
void qx_gamedata_drawview(qx_gamedata_canvas& c, const qx_gamedata_viewplace& place);
// The place's ground alone, as the view shows it.
void qx_gamedata_drawviewground(qx_gamedata_canvas& c, const qx_gamedata_viewplace& place);
// What the view shows, as the lines name it (qx_gamedata_shows.h): the
// wall of the room, the ground's, each part's; parts outside the zoomed
// part of the screen are not seen.
std::vector<std::string> qx_gamedata_viewshows(const qx_gamedata_viewplace& place);
// The box of a part in the picture's pixels (w x h).
qx_gamedata_area qx_gamedata_viewbox(const qx_gamedata_viewplace& place, const qx_gamedata_area& box, int32_t w,
                                     int32_t h);
