/*
 * Runs a drag puzzle with numbered pieces: ge_minigameporte_level5 fills the object, then update
 * and display run per frame and the outcome is left in result. A press in update picks a piece,
 * drag moves it through the mask while the button is down, and letgo fixes it in the target area
 * and judges the order once the last piece is in. The index dragged links these steps, -1 meaning
 * no piece. Winning, losing and leaving are only flagged when they happen; the next update acts on
 * them.
 */
#include "ge_minigameporte.hpp"

#include "ge_minigameboard.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_screen.h"

ge_minigameporte::ge_minigameporte() { setname("porte"); }

ge_minigameporte::~ge_minigameporte() {
  close();
  ge_minigameleave_free(&button);
}

ge_vec2d ge_minigameporte::getpiececentre(int32_t i) const {
  return i >= 0 && i < piececount ? ge_vec2d(piecex[i], piecey[i]) : ge_vec2d();
}

int32_t ge_minigameporte::getpiecestate(int32_t i) const { return i >= 0 && i < piececount ? piecestates[i] : 0; }

void ge_minigameporte::addpiece(int32_t px, int32_t py, int32_t number, const char* rest, const char* held,
                                const char* target) {
  if (piececount >= GE_PORTE_MAX) return;
  // The slot is claimed before the pictures load, so a piece whose picture fails still counts and
  // still has to be placed to finish.
  const int32_t i = piececount++;
  restpictures[i] = ge_minigame_loadbitmap(rest);
  heldpictures[i] = ge_minigame_loadbitmap(held);
  targetpictures[i] = ge_minigame_loadbitmap(target);
  piecex[i] = ge_zerlan_scalex(px);
  piecey[i] = ge_zerlan_scaley(py);
  piecenumbers[i] = number;
  // 1 is a piece that can be picked up; letgo makes it 2, and update then passes over it.
  piecestates[i] = 1;
}

void ge_minigameporte::setmask(const char* file) {
  ge_minigame_freebitmap(mask);
  mask = ge_minigame_loadbitmap(file);
  if (mask) mask->convert(8);
}

void ge_minigameporte::settargetarea(int32_t px, int32_t py, int32_t width, int32_t height) {
  // The point is the centre of the area, not a corner: letgo tests around it and snaps pieces onto
  // it.
  areax = ge_zerlan_scalex(px);
  areay = ge_zerlan_scaley(py);
  areawidth = ge_zerlan_scalex(width);
  areaheight = ge_zerlan_scaley(height);
}

void ge_minigameporte::setbutton(int32_t px, int32_t py, const char* normal, const char* over, const char* pressed,
                                 const char* name) {
  ge_minigameleave_set(&button, px, py, normal, over, pressed, name, 0);
}

// Clears only the outcome and keeps pieces, mask and area, so it may run before or after they are
// set up.
void ge_minigameporte::reset() {
  result = 0;
  initialised = 1;
}

void ge_minigameporte::close() {
  for (int32_t i = 0; i < GE_PORTE_MAX; ++i) {
    ge_minigame_freebitmap(restpictures[i]);
    ge_minigame_freebitmap(heldpictures[i]);
    ge_minigame_freebitmap(targetpictures[i]);
  }
  ge_minigameleave_free(&button);
  placedcount = 0;
  initialised = 0;
  winning = 0;
  enddelay = 1500;
  freepictures();
  ge_minigame_freebitmap(mask);
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("porte");
}

bool ge_minigameporte::isfree(int32_t px, int32_t py) const { return ge_minigame_maskred(mask, px, py) > 127; }

// Walks the piece towards the pointer one pixel per axis and round, so it cannot jump across a
// wall wider than a pixel or two in a fast mouse move. The number of rounds, 20 design units, caps
// the speed per frame. From (100, 50) to a pointer at (103, 50) over free pixels, three rounds
// suffice and the loop breaks.
void ge_minigameporte::drag(int32_t i, ge_vec2d p) {
  int32_t cx = piecex[i], cy = piecey[i];
  bool moved = false;
  const int32_t rounds = ge_zerlan_scalex(20);
  for (int32_t round = 0; round < rounds; ++round) {
    const int32_t sx = p.x > cx ? cx + 1 : p.x < cx ? cx - 1 : cx;
    // A blocked step tries the pixels beside it, lower one first, without setting moved: going
    // right from 100 with 101 blocked, it tries 100, then 102.
    if (isfree(sx, cy)) cx = sx, moved = true;
    else if (isfree(sx - 1, cy)) cx = sx - 1;
    else if (isfree(sx + 1, cy)) cx = sx + 1;
    else cx = sx;
    // Tested at the new cx, so a diagonal move is two checked steps.
    const int32_t sy = p.y > cy ? cy + 1 : p.y < cy ? cy - 1 : cy;
    if (isfree(cx, sy)) cy = sy, moved = true;
    else if (isfree(cx, sy - 1)) cy = sy - 1;
    else if (isfree(cx, sy + 1)) cy = sy + 1;
    else cy = sy;
    if (cx == p.x && cy == p.y) break;
  }
  // Without one direct step onto a free pixel the walk is discarded and the stored position stays.
  if (!moved) return;
  piecex[i] = cx;
  piecey[i] = cy;
}

void ge_minigameporte::letgo() {
  const int32_t i = dragged;
  dragged = -1;
  // Outside the area the piece stays where it was let go, still in state 1, and can be picked up
  // again.
  if (!ge_minigame_incentredbox(ge_vec2d(piecex[i], piecey[i]), ge_vec2d(areax, areay), areawidth, areaheight)) return;
  piecex[i] = areax;
  piecey[i] = areay;
  piecestates[i] = 2;
  if (placedcount < GE_PORTE_MAX) placedorder[placedcount++] = piecenumbers[i];
  ge_minigame_sound("sounds/n05_sf10.snd");
  if (placedcount != piececount) return;
  // Only a drop between neighbours loses, so equal numbers may follow each other: 1, 2, 3, 4 wins,
  // 1, 3, 2, 4 loses because 2 comes after 3.
  bool increasing = true;
  for (int32_t k = 1; k < placedcount; ++k)
    if (placedorder[k] < placedorder[k - 1]) increasing = false;
  if (increasing) {
    winning = 1;
    ge_minigame_sound("sounds/n00_sf06a.snd");
  } else {
    losing = 1;
    ge_minigame_sound("sounds/n00_sf06b.snd");
  }
}

void ge_minigameporte::update() {
  if (!initialised) reset();
  if (winning) {
    runenddelay();
    return;
  }
  ge_gameengine* engine = ge_gameengine::getinstance();
  if (losing) {
    result = 2;
    engine->exitloop();
  }
  if (leaving) {
    result = 1;
    engine->exitloop();
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  const int32_t state = mouse->getleftstate();
  if (state == GE_MOUSE_PRESSED) {
    for (int32_t i = 0; i < piececount; ++i) {
      if (piecestates[i] != 1 || !ge_minigame_incentredbox(p, ge_vec2d(piecex[i], piecey[i]),
                                                    ge_minigame_sizex(restpictures[i]),
                                                    ge_minigame_sizey(restpictures[i])))
        continue;
      dragged = i;
      ge_minigame_sound("sounds/n05_sf09.snd");
      // The first match in order of addition is taken, so overlapping pieces are never carried
      // together.
      break;
    }
  } else if (state == GE_MOUSE_HELD) {
    if (!dragsoundplayed) {
      ge_minigame_sound("sounds/n05_sf11.snd");
      dragsoundplayed = 1;
    }
  } else if (state == GE_MOUSE_UP) {
    dragsoundplayed = 0;
    // Runs before drag and clears dragged, so the piece is judged where the previous frame left
    // it, not at the release point.
    if (dragged >= 0) letgo();
  }
  if (dragged >= 0) drag(dragged, p);
  ge_minigameleave_update(&button, p, state, &leaving);
}

void ge_minigameporte::display() {
  showpicture();
  if (sprite) qx_screen_drawbitmap(0, 0, sprite->getbitmap(), 0, 0, 0, 0, 0);
  for (int32_t i = 0; i < piececount; ++i) {
    // A dragged of -1 matches no index, so the held picture appears only during a drag.
    qx_bitmap* picture = i == dragged ? heldpictures[i] : piecestates[i] == 2 ? targetpictures[i] : restpictures[i];
    ge_minigame_drawcentred(picture, piecex[i], piecey[i]);
  }
  ge_minigameleave_draw(&button);
}

void ge_minigameporte_level5(ge_minigameporte* game) {
  struct piece {
    int32_t x, y, number;
    const char *rest, *held, *target;
  };
  static constexpr piece kPieces[] = {
      {115, 115, 1, "bitmaps/n05_mg02_fe04a.lmd", "bitmaps/n05_mg02_fe04b.lmd", "bitmaps/n05_mg02_fe04c.lmd"},
      {905, 115, 2, "bitmaps/n05_mg02_fe03a.lmd", "bitmaps/n05_mg02_fe03b.lmd", "bitmaps/n05_mg02_fe03c.lmd"},
      {115, 550, 3, "bitmaps/n05_mg02_fe05a.lmd", "bitmaps/n05_mg02_fe05b.lmd", "bitmaps/n05_mg02_fe05c.lmd"},
      {905, 550, 4, "bitmaps/n05_mg02_fe06a.lmd", "bitmaps/n05_mg02_fe06b.lmd", "bitmaps/n05_mg02_fe06c.lmd"},
  };
  game->setsprite("bitmaps/n05_mg02_fe01b.lmd");
  for (const piece& p : kPieces) game->addpiece(p.x, p.y, p.number, p.rest, p.held, p.target);
  game->setbutton(525, 710, "bitmaps/n05_mg02_fe07a.lmd", "bitmaps/n05_mg02_fe07a.lmd", "bitmaps/n05_mg02_fe07b.lmd",
                  "retour");
  game->setmask("bitmaps/n05_mg02_fe02.lmd");
  game->settargetarea(512, 335, 200, 200);
}
