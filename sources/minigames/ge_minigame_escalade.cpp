/*
 * Runs a climb over a grid of 8 rows and 11 columns. setup loads the first section and places the
 * climber and one rock. update then advances everything by the time passed, in a fixed order: the
 * section sliding in, the end of a stun, the rocks, the climber's move and last the hits, which
 * are thus tested against this frame's positions. display reads that state and changes none of it.
 * phase selects the section throughout: the row of the hold table, the start and top columns and
 * how many rocks are in play.
 */
#include "ge_minigame_escalade.hpp"

#include <initializer_list>

#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_inventory.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_sys.h"

// Row 0 is empty in both sections, so a climb ends in row 1. The start and top cells named below
// must be holds here: section 0 goes from row 7, column 4 to row 1, column 8.
const uint8_t ge_minigame_escalade_holds[2][8][11] = {
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0},
     {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0},
     {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
     {0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0},
     {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0},
     {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
     {0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0},
     {0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0},
     {0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1},
     {1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0},
     {0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0},
     {0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
};

namespace {

constexpr char kName[] = "ge_minigame_escalade";
// Per section: the start column (row 7) and the top hold's column (row 1).
constexpr int32_t kEscaladeStart[2] = {4, 9};
constexpr int32_t kEscaladeTop[2] = {8, 2};

qx_bitmap* escaladewall(const char* file) {
  qx_bitmap* b = ge_minigame_loadbitmap(file);
  if (b && b->getbitpixel() == 8) b->convert(16);
  return b;
}

}  // namespace

void ge_minigame_escalade::loadsection(const char* wallfile, const char* holdfile) {
  ge_minigame_freebitmap(wall);
  ge_minigame_freebitmap(hold);
  wall = escaladewall(wallfile);
  hold = ge_minigame_loadbitmap(holdfile);
}

// Draws the holds into the wall picture itself, so display needs only the wall. It must run once
// after each loadsection, with phase already set to the matching section.
void ge_minigame_escalade::paintholds() {
  if (!wall || !hold) return;
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kColumns; ++c)
      if (ge_minigame_escalade_holds[phase][r][c])
        wall->drawbitmap(c * cellwidth + holdx + gridx, r * cellheight + holdy + gridy, hold, 8, 255, 255, 255, 255);
}

void ge_minigame_escalade::setup() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  engine->viewpicture("bitmaps/n10_mg02_fe04.lmd");
  engine->present();
  engine->setscreen(1);
  // The object outlives a play, so pictures left from an earlier one are freed before their
  // pointers are overwritten.
  close();
  loadsection("bitmaps/n10_mg02_fe01a.lmd", "bitmaps/n10_mg02_fe05a.lmd");
  climber = ge_minigame_loadbitmap("bitmaps/n10_mg02_fe03.lmd");
  rock = ge_minigame_loadbitmap("bitmaps/n10_mg02_fe06.lmd");
  warning = ge_minigame_loadbitmap("bitmaps/n10_mg02_fe02.lmd");
  hits = 0;
  phase = 0;
  column = kEscaladeStart[0];
  row = 7;
  movetime = -1;
  movex = movey = 0;
  stun = 0;
  fallsound = 0;
  clock = 0;
  cellwidth = ge_zerlan_scalex(88);
  cellheight = ge_zerlan_scaley(88);
  // Centres the grid: with cells 88 wide on a screen of 1024, 11 cells take 968 and leave 28 on
  // each side.
  gridx = (qx_screen_getsizex() - kColumns * cellwidth) / 2;
  gridy = (qx_screen_getsizey() - kRows * cellheight) / 2;
  holdx = (cellwidth - ge_minigame_sizex(hold)) / 2;
  holdy = (cellheight - ge_minigame_sizey(hold) / 2) / 2;
  warningtime[0] = 2000;
  warningtime[1] = 1000;
  scroll = qx_screen_getsizey();
  droprock(0);
  paintholds();
}

void ge_minigame_escalade::close() {
  for (qx_bitmap** b : {&wall, &rock, &climber, &warning, &hold}) ge_minigame_freebitmap(*b);
}

// The delay is a random part plus the warning time: 2000 to 3000 for rock 0 in section 0, 1000 to
// 1500 for rock 1 in section 1. A running stun is added on top. phase, warningtime and the grid
// must be set before the call.
void ge_minigame_escalade::droprock(int32_t i) {
  if (i < 0 || i > 1) return;
  rockdelay[i] = qx_sys_getsegmentrandom(0, 1000 - 500 * phase) + warningtime[i] + stun;
  rockx[i] = qx_sys_getsegmentrandom(0, 10) * cellwidth + gridx + cellwidth / 2;
  rocky[i] = gridy - ge_zerlan_scaley(140);
  fallsound = 0;
}

void ge_minigame_escalade::rocks(int32_t t) {
  for (int32_t i = 0; i <= phase && !ended; ++i) {
    rockdelay[i] -= t;
    if (rockdelay[i] >= 0) continue;
    // The flag keeps the sound from starting again on each frame of a fall; droprock clears it.
    if (fallsound == 0) {
      ge_minigame_sound("sounds/n10_sf26.snd");
      fallsound = 1;
    }
    rocky[i] += ge_zerlan_scaley(t);
    if (rocky[i] < qx_screen_getsizey()) continue;
    droprock(i);
    // The third hit does not end the game by itself: the loss comes when a rock next leaves the
    // screen. ended then makes update skip moves, so a win cannot replace the loss in the same
    // frame.
    if (hits > 2) {
      ge_minigame_sound("sounds/n00_sf06b.snd");
      result = GE_MINIGAME_LOST;
      ge_gameengine::getinstance()->exitloop();
      ended = 1;
    }
  }
}

// Clicks count only while no move is running. The climber's cell changes at once, and movex and
// movey hold the shrinking distance back to the old cell, so the drawn climber glides over.
void ge_minigame_escalade::moves(int32_t t) {
  ge_mouse* mouse = ge_mouse::getinstance();
  if (movetime < 1 && mouse->getleftstate() == GE_MOUSE_PRESSED) {
    const ge_vec2d p = mouse->getposition();
    const int32_t c = cellwidth > 0 ? (p.x - gridx) / cellwidth : -1;
    const int32_t r = cellheight > 0 ? (p.y - gridy) / cellheight : -1;
    // Diagonal neighbours and the climber's own cell pass too; the hold table decides the rest.
    const bool near = c >= 0 && c < kColumns && r >= 0 && r < kRows && c - column <= 1 && column - c <= 1 &&
                      r - row <= 1 && row - r <= 1;
    if (near && ge_minigame_escalade_holds[phase][r][c]) {
      fromcolumn = column;
      fromrow = row;
      movex = (column - c) * cellwidth;
      movey = (row - r) * cellheight;
      column = c;
      row = r;
      movetime = 500;
      ge_minigame_sound("sounds/n10_sf28.snd");
    }
    return;
  }
  if (movetime < 1) return;
  movetime -= t;
  if (movetime >= 1) {
    // Multiplying before dividing keeps the precision of whole numbers: one column to the right
    // with cells of 88 and 250 left gives -88 * 250 / 500 = -44, half way.
    movex = (fromcolumn - column) * cellwidth * movetime / 500;
    movey = (fromrow - row) * cellheight * movetime / 500;
    return;
  }
  movex = movey = 0;
  if (row != 1) return;
  if (phase == 1 && column == kEscaladeTop[1]) {
    ge_minigame_sound("sounds/n00_sf06a.snd");
    result = GE_MINIGAME_WON;
    ge_gameengine::getinstance()->exitloop();
  } else if (phase == 0 && column == kEscaladeTop[0]) {
    loadsection("bitmaps/n10_mg02_fe01b.lmd", "bitmaps/n10_mg02_fe05b.lmd");
    // phase has to change before droprock and paintholds, which both read it, and after it rock 1
    // takes part as well.
    phase = 1;
    column = kEscaladeStart[1];
    row = 7;
    movetime = -1;
    droprock(0);
    droprock(1);
    scroll = qx_screen_getsizey();
    paintholds();
  }
}

void ge_minigame_escalade::hitsbyrocks() {
  const int32_t w = ge_minigame_sizex(rock), h = ge_minigame_sizey(rock);
  const int32_t x0 = cellwidth * column + holdx + movex + gridx;
  const int32_t y0 = cellheight * row + holdy + movey + gridy;
  const int32_t x1 = x0 + ge_minigame_sizex(climber), y1 = y0 + ge_minigame_sizey(climber);
  for (int32_t i = 0; i <= phase; ++i) {
    // A stunned climber cannot be hit again, so two rocks striking in one frame count as one hit.
    if (rockdelay[i] >= 0 || stun >= 1) continue;
    const int32_t rx = rockx[i], ry = rocky[i];
    // rockx is the rock's middle and rocky its top. Across, the whole rock counts; downwards only
    // its lower half does, so a rock whose lower half has passed the climber no longer hits.
    if (x0 < rx + w / 2 && rx - w / 2 < x1 && y0 < ry + h && ry + h / 2 < y1) {
      stun = 1200;
      ++hits;
      ge_minigame_sound("sounds/n10_sf27.snd");
    }
  }
}

void ge_minigame_escalade::update() {
  const int32_t t = static_cast<int32_t>(qx_driver_gettimer());
  clock += t;
  qx_mouse_resetpower();
  ended = 0;
  // While the section slides in, rocks, stun and clicks all stand still.
  if (scroll >= 1) {
    scroll -= ge_zerlan_scaley(t);
    if (scroll < 0) scroll = 0;
    return;
  }
  // Rocks and moves go on during a stun. Its end drops any move under way and puts the climber at
  // the foot, with the section sliding in again.
  if (stun > 0) {
    stun -= t;
    if (stun <= 0) {
      stun = 0;
      row = 7;
      column = kEscaladeStart[phase];
      movetime = 0;
      movex = movey = 0;
      scroll = qx_screen_getsizey();
    }
  }
  rocks(t);
  if (ended) return;
  moves(t);
  hitsbyrocks();
}

void ge_minigame_escalade::display() {
  ge_minigame_draw(wall, 0, -scroll, 0, 255, 255);
  // A stunned climber blinks, drawn for 128 of every 256 milliseconds of clock.
  if (stun <= 0 || (clock & 128))
    ge_minigame_draw(climber, cellwidth * column + holdx + movex + gridx,
                     cellheight * row + holdy + movey + gridy - scroll, 8, 255, 255);
  for (int32_t i = 0; i <= phase; ++i) {
    if (rockdelay[i] < 0) {
      ge_minigame_draw(rock, rockx[i] - ge_minigame_sizex(rock) / 2, rocky[i] - scroll, 8, 255, 255);
    } else if (rockdelay[i] < warningtime[i] && !(clock & 256)) {
      // A waiting rock sits 140 design units above the grid; adding them back puts the warning at
      // the grid's top edge, in the rock's column.
      ge_minigame_draw(warning, rockx[i] - ge_minigame_sizex(warning) / 2,
                       rocky[i] + ge_zerlan_scaley(140) - scroll, 8, 255, 255);
    }
  }
}

int32_t ge_minigame_n10_mg02_escalade_play() {
  ge_minigame_begin();
  ge_minigame_call(13);
  // What to do and that rocks fall, on a card clicked away before the climb.
  ge_minigame_intro("bitmaps/n10_mg02_fe04.lmd", "n10climb", 255);
  ge_gameengine::getinstance()->viewpicture("bitmaps/n10_mg02_fe01a.lmd");
  ge_minigame_hidebar();
  ge_minigame_escalade* game = ge_minigame_escalade::getinstance();
  if (game) ge_minigame_runmodule(game, kName);
  ge_minigame_showbar();
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->closenow();
  ge_cursor::getinstance()->setlock(0);
  ge_minigame_pop();
  return game && game->result == GE_MINIGAME_WON ? 1 : 0;
}
