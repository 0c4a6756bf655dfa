/*
 * Lets the player drag loose pieces into one drop area until each group has been assembled there.
 * A piece is in state 1 while loose, 2 while held in the area and 0 once its group is finished.
 * update() moves the dragged piece and calls gather() when the button is up; gather() snaps pieces
 * into the area, scatters a mixture, or retires a complete group and starts its blinking.
 * display() shares the blink time and finished group with them and resets both when it has shown
 * them. Groups must be registered before their done pictures.
 */
#include "ge_minigamecombinerobjets.hpp"

#include "ge_clickhint.hpp"
#include "ge_minigame_places.hpp"
#include "ge_minigameboard.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"

int32_t ge_minigamecombinerobjets_errors = 0;

ge_minigamecombinerobjets::ge_minigamecombinerobjets() { setname("combinerobjets"); }

ge_minigamecombinerobjets::~ge_minigamecombinerobjets() { close(); }

ge_vec2d ge_minigamecombinerobjets::getpiececentre(int32_t i) const {
  return i >= 0 && i < piececount ? ge_vec2d(piecex[i], piecey[i]) : ge_vec2d();
}
int32_t ge_minigamecombinerobjets::getpiecestate(int32_t i) const {
  return i >= 0 && i < piececount ? piecestates[i] : 0;
}
int32_t ge_minigamecombinerobjets::getpiecegroup(int32_t i) const {
  return i >= 0 && i < piececount ? piecegroups[i] : 0;
}

// The position is the centre of the piece in design units, converted to screen pixels here. Pieces
// beyond the array's size are ignored.
void ge_minigamecombinerobjets::addpiece(int32_t px, int32_t py, int32_t group, const char* file) {
  if (piececount >= GE_COMBINER_PIECES) return;
  const int32_t i = piececount++;
  piecepictures[i] = ge_minigame_loadbitmap(file);
  piecex[i] = ge_zerlan_scalex(px);
  piecey[i] = ge_zerlan_scaley(py);
  piecegroups[i] = group;
  piecestates[i] = 1;
}

void ge_minigamecombinerobjets::setgroupbitmap(int32_t group, const char* file) {
  if (groupcount >= GE_COMBINER_GROUPS) return;
  grouppictures[groupcount] = ge_minigame_loadbitmap(file);
  groupnumbers[groupcount++] = group;
}

// Searches by group number, so the group must already have been added with setgroupbitmap(); for
// an unknown number nothing is loaded.
void ge_minigamecombinerobjets::setgroupdonebitmap(int32_t group, const char* file) {
  for (int32_t g = 0; g < groupcount; ++g) {
    if (groupnumbers[g] != group) continue;
    ge_minigame_freebitmap(groupdonepictures[g]);
    groupdonepictures[g] = ge_minigame_loadbitmap(file);
    return;
  }
}

// The point is the centre of the area, as the box test in gather() expects, and the sizes are full
// widths, not halves.
void ge_minigamecombinerobjets::setdroparea(int32_t px, int32_t py, int32_t width, int32_t height) {
  areax = ge_zerlan_scalex(px);
  areay = ge_zerlan_scaley(py);
  areawidth = ge_zerlan_scalex(width);
  areaheight = ge_zerlan_scaley(height);
}

void ge_minigamecombinerobjets::reset() { initialised = 1; }

void ge_minigamecombinerobjets::scatter(int32_t all) {
  const int32_t width = ge_zerlan_scalex(1024), height = ge_zerlan_scaley(768);
  for (int32_t i = 0; i < piececount; ++i) {
    // Pieces held in the area are always released, loose ones move only when all is 1, and
    // finished ones stay out of play.
    if (piecestates[i] != 2 && !(all == 1 && piecestates[i] == 1)) continue;
    piecestates[i] = 1;
    // Keeps centres within the middle two thirds: for a width of 1024 they fall between 170 and
    // 853.
    piecex[i] = qx_sys_getsegmentrandom(width / 6, width * 5 / 6);
    piecey[i] = qx_sys_getsegmentrandom(height / 6, height * 5 / 6);
  }
}

void ge_minigamecombinerobjets::close() {
  for (qx_bitmap*& picture : piecepictures) ge_minigame_freebitmap(picture);
  piececount = 0;
  for (int32_t g = 0; g < GE_COMBINER_GROUPS; ++g) {
    ge_minigame_freebitmap(grouppictures[g]);
    ge_minigame_freebitmap(groupdonepictures[g]);
  }
  groupcount = 0;
  blinktime = 0;
  initialised = 0;
  winning = 0;
  enddelay = 1500;
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("combinerobjets");
  freepictures();
}

// Tests the cheap box first and then the alpha of the pixel under the pointer, so a press on a
// transparent corner can reach another piece below. With the centre at 100, a width of 40 and the
// pointer at 85, the column read is 85 - (100 - 20) = 5.
bool ge_minigamecombinerobjets::inpiece(int32_t i, ge_vec2d p) const {
  qx_bitmap* picture = piecepictures[i];
  const int32_t w = ge_minigame_sizex(picture), h = ge_minigame_sizey(picture);
  if (!ge_minigame_incentredbox(p, ge_vec2d(piecex[i], piecey[i]), w, h)) return false;
  // The picture's own pixel under the pointer: its top-left corner lies
  // half a size before the centre.
  const int32_t px = p.x - (piecex[i] - w / 2), py = p.y - (piecey[i] - h / 2);
  if (px < 0 || py < 0 || px >= w || py >= h) return false;
  int32_t a = 0, r = 0, g = 0, b = 0;
  picture->getpixel(px, py, &a, &r, &g, &b);
  return a > 0;
}

void ge_minigamecombinerobjets::gather(bool dropped) {
  int32_t areagroup = 0;
  bool held = false, mixed = false;
  // The first piece found in the area decides the group and a second group ends the search. Pieces
  // already held are found again on each call because they sit exactly at the centre.
  for (int32_t i = 0; i < piececount && !mixed; ++i) {
    if (piecestates[i] == 0) continue;
    if (!ge_minigame_incentredbox(ge_vec2d(piecex[i], piecey[i]), ge_vec2d(areax, areay), areawidth, areaheight)) continue;
    piecestates[i] = 2;
    piecex[i] = areax;
    piecey[i] = areay;
    if (!held) areagroup = piecegroups[i], held = true;
    else if (piecegroups[i] != areagroup) mixed = true;
  }
  if (mixed) {
    // Only the held pieces are thrown back; loose pieces elsewhere keep their places. The whole
    // mixture costs one error, however many pieces it had.
    scatter(0);
    ge_minigame_sound("sounds/n05_sf03.snd");
    ++ge_minigamecombinerobjets_errors;
    return;
  }
  // An empty area is never complete. Otherwise one loose piece of the group is enough to prevent
  // it: with two of three pieces held, the third is still in state 1.
  bool complete = held;
  for (int32_t i = 0; i < piececount && complete; ++i)
    if (piecegroups[i] == areagroup && piecestates[i] == 1) complete = false;
  if (complete) {
    ge_minigame_sound("sounds/n05_sf04.snd");
    blinkgroup = finishedgroup = areagroup;
    blinktime = 1000;
    bool left = false;
    for (int32_t i = 0; i < piececount; ++i) {
      // The group is retired before the check for remaining pieces, so its own pieces don't count
      // as left over and the last group wins the game.
      if (piecegroups[i] == areagroup) piecestates[i] = 0;
      if (piecestates[i] != 0) left = true;
    }
    if (!left) {
      winning = 1;
      ge_minigame_sound("sounds/n00_sf06a.snd");
    }
    return;
  }
  if (dropped) ge_minigame_sound("sounds/n00_sf04b.snd");
}

void ge_minigamecombinerobjets::update() {
  if (!initialised) reset();
  // A positive value is blinking time left, -1 tells display() that the blinking has just ended,
  // and 0 is idle. It is counted before the winning check so that the last group still blinks.
  if (blinktime > 0) {
    blinktime -= qx_driver_gettimer();
    if (blinktime <= 0) blinktime = -1;
  }
  if (winning) {
    runenddelay();
    return;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  switch (mouse->getleftstate()) {
    case GE_MOUSE_PRESSED:
      // The lowest index wins, which is the piece seen on top, because display() draws from the
      // last index to the first. Pieces held in the area are in state 2 and can't be picked up
      // again.
      for (int32_t i = 0; i < piececount; ++i) {
        if (piecestates[i] != 1 || !inpiece(i, p)) continue;
        x = p.x;
        y = p.y;
        dragged = i;
        // Remembers where the piece was grabbed so it doesn't jump to the pointer. A centre at 300
        // pressed at 310 gives -10, and with the pointer at 400 the centre goes to 390.
        dragoffsetx = piecex[i] - p.x;
        dragoffsety = piecey[i] - p.y;
        break;
      }
      break;
    case GE_MOUSE_HELD:
      x = p.x;
      y = p.y;
      if (dragged >= 0) {
        piecex[dragged] = p.x + dragoffsetx;
        piecey[dragged] = p.y + dragoffsety;
      }
      break;
    case GE_MOUSE_UP: {
      const bool dropped = dragged >= 0;
      dragged = -1;
      // Runs even when nothing was dragged; the argument only decides whether the plain drop sound
      // is played.
      gather(dropped);
      break;
    }
    default:
      break;
  }
}

// Ignores the piece states on purpose: a finished group is already in state 0, yet its pieces
// still lie at the area's centre, where gather() put them.
void ge_minigamecombinerobjets::drawgroup(int32_t group) {
  for (int32_t i = piececount - 1; i >= 0; --i)
    if (piecegroups[i] == group) ge_minigame_drawcentred(piecepictures[i], piecex[i], piecey[i]);
}

void ge_minigamecombinerobjets::display() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  if (sprite) qx_screen_drawbitmap(0, 0, sprite->getbitmap(), 0, 0, 0, 0, 0);
  // Happens once per finished group. The done picture is prepared on screen 0 while the game goes
  // on drawing to screen 1, and it is ready there when the blinking ends.
  if (finishedgroup != -1) {
    for (int32_t g = 0; g < groupcount; ++g) {
      if (groupnumbers[g] != finishedgroup || !groupdonepictures[g]) continue;
      engine->setscreen(0);
      qx_screen_drawbitmap(0, 0, groupdonepictures[g]->getbitmap(), 0, 0, 0, 0, 0);
      engine->setscreen(1);
      engine->present();
      break;
    }
    finishedgroup = -1;
  }
  for (int32_t i = piececount - 1; i >= 0; --i)
    if (piecestates[i] == 1 || piecestates[i] == 2) ge_minigame_drawcentred(piecepictures[i], piecex[i], piecey[i]);
  // Switches to screen 0 with the done picture, waits there, and returns to the game. Setting the
  // time to 0 keeps this from repeating in the next frame.
  if (blinktime == -1) {
    engine->setdisplayscreen(0);
    ge_clickhint_wait();
    engine->setdisplayscreen(1);
    blinktime = 0;
  } else if (blinktime > 0) {
    qx_mouse_resetpower();
    // Alternates every 100 ms: at 950 left the remainder is 150 and the group is drawn, at 850 it
    // is 50 and the group is hidden.
    if (blinktime % 200 > 100) {
      for (int32_t g = 0; g < groupcount; ++g)
        if (groupnumbers[g] == blinkgroup) ge_minigame_drawcentred(grouppictures[g], areax, areay);
      drawgroup(blinkgroup);
    }
  }
}

void ge_minigamecombinerobjets_level5(ge_minigamecombinerobjets* game) {
  struct piece {
    int32_t x, y, group;
    const char* file;
  };
  static constexpr piece kPieces[] = {
      {275, 285, 1, "bitmaps/n05_mg01_fe02b.lmd"}, {795, 154, 1, "bitmaps/n05_mg01_fe02c.lmd"},
      {350, 687, 1, "bitmaps/n05_mg01_fe02d.lmd"}, {218, 280, 2, "bitmaps/n05_mg01_fe03b.lmd"},
      {516, 346, 2, "bitmaps/n05_mg01_fe03c.lmd"}, {362, 484, 2, "bitmaps/n05_mg01_fe03d.lmd"},
      {392, 199, 3, "bitmaps/n05_mg01_fe05b.lmd"}, {740, 178, 3, "bitmaps/n05_mg01_fe05c.lmd"},
      {218, 552, 3, "bitmaps/n05_mg01_fe05d.lmd"}, {447, 589, 4, "bitmaps/n05_mg01_fe06b.lmd"},
      {810, 301, 4, "bitmaps/n05_mg01_fe06c.lmd"}, {218, 178, 4, "bitmaps/n05_mg01_fe06d.lmd"},
  };
  // Group n's assembled picture ends in "a", its done picture in "e".
  static constexpr const char* kGroups[][2] = {
      {"bitmaps/n05_mg01_fe02a.lmd", "bitmaps/n05_mg01_fe02e.lmd"},
      {"bitmaps/n05_mg01_fe03a.lmd", "bitmaps/n05_mg01_fe03e.lmd"},
      {"bitmaps/n05_mg01_fe05a.lmd", "bitmaps/n05_mg01_fe05e.lmd"},
      {"bitmaps/n05_mg01_fe06a.lmd", "bitmaps/n05_mg01_fe06e.lmd"},
  };
  game->setsprite(GE_COMBINE_TABLE);
  game->setpicture("bitmaps/n00_fg_fe40a.lmd");
  for (const piece& p : kPieces) game->addpiece(p.x, p.y, p.group, p.file);
  // Counting up before each call numbers the groups 1 to 4, matching the third column of the piece
  // table. The numbers in the file names skip 04, so they can't serve as group numbers.
  int32_t group = 0;
  for (const auto& g : kGroups) game->setgroupbitmap(++group, g[0]);
  group = 0;
  for (const auto& g : kGroups) game->setgroupdonebitmap(++group, g[1]);
  game->setdroparea(GE_COMBINE_AREA.x, GE_COMBINE_AREA.y, GE_COMBINE_AREA.width, GE_COMBINE_AREA.height);
}
