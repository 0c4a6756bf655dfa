/*
 * Plays a game of finding a fixed path over a tiled floor, one click per tile. The play function
 * runs the module: setup loads the pictures and paints the floor into the board bitmap, update
 * moves the game on, display copies the board to the screen, and close frees the pictures. Clicks
 * repaint single cells of the board instead of the whole floor. The cells, the progress and the
 * started flag are globals, so they survive close and let the next setup resume. Progress doubles
 * as the index of the next path tile, which is why it must stay below the path's length while
 * clicks are accepted.
 */
#include "ge_minigame_lab_inca.hpp"

#include <cstdio>
#include <cstdlib>

#include "ge_game.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"

uint8_t ge_minigame_lab_inca_cells[GE_INCA_ROWS][GE_INCA_COLUMNS] = {};
int32_t ge_minigame_lab_inca_progress = 4;
int32_t ge_minigame_lab_inca_started = 0;

// Consecutive entries have to be side by side, because click accepts only neighbours of the last
// marked tile. The path also never runs beside itself, so a wrong neighbour is never a later path
// tile; paintboard relies on this when it rewrites the path cells.
const int8_t ge_minigame_lab_inca_path[GE_INCA_PATH][2] = {
    {0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {3, 2},  {3, 1}, {4, 1}, {4, 0},  {5, 0},  {6, 0},
    {6, 1}, {6, 2}, {7, 2}, {7, 3}, {7, 4}, {6, 4},  {5, 4}, {5, 5}, {4, 5},  {3, 5},  {3, 4},
    {2, 4}, {1, 4}, {1, 5}, {0, 5}, {0, 6}, {0, 7},  {0, 8}, {1, 8}, {1, 9},  {2, 9},  {2, 10},
    {3, 10}, {4, 10}, {4, 9}, {4, 8}, {4, 7}, {5, 7}, {6, 7}, {6, 8}, {7, 8}, {7, 9}, {7, 10},
};

// Values must stay within 1 to 4: the code subtracts 1 and uses the rest as an index into the four
// tile pictures.
const int8_t ge_minigame_lab_inca_kinds[GE_INCA_ROWS][GE_INCA_COLUMNS] = {
    {1, 3, 2, 4, 2, 2, 3, 4, 1, 3, 4}, {2, 3, 4, 2, 4, 1, 3, 2, 2, 3, 1}, {4, 1, 1, 3, 3, 3, 1, 1, 4, 4, 1},
    {1, 3, 2, 4, 2, 1, 3, 4, 3, 2, 2}, {1, 4, 4, 1, 4, 4, 2, 2, 1, 4, 3}, {2, 2, 4, 4, 2, 3, 1, 3, 3, 2, 1},
    {3, 4, 1, 3, 1, 3, 2, 4, 1, 3, 2}, {1, 2, 2, 3, 4, 2, 1, 2, 2, 3, 4},
};

namespace {

// Set as the module's name in the constructor and used again to remove it, so both must stay the
// same string.
constexpr char kName[] = "ge_minigame_lab_inca";

}  // namespace

ge_minigame_lab_inca::ge_minigame_lab_inca() {
  setname(kName);
  // A newly made object starts afresh at its first setup; resuming works because the same object
  // is kept between plays.
  ge_minigame_lab_inca_started = 0;
}

ge_minigame_lab_inca::~ge_minigame_lab_inca() { freepictures(); }

void ge_minigame_lab_inca::setup() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  engine->viewpicture("bitmaps/n11_mg02_fe05.lmd");
  engine->present();
  engine->setscreen(1);
  background = ge_minigame_loadbitmap("bitmaps/n11_mg02_fe00.lmd");
  // Done before the board is copied from it, so both have the same pixel format.
  if (background && background->getbitpixel() == 8) background->convert(16);
  char file[40];
  for (int32_t k = 0; k < 4; ++k) {
    // k 0 loads fe01b as the marked and fe01a as the plain picture of kind 1.
    std::snprintf(file, sizeof file, "bitmaps/n11_mg02_fe%02db.lmd", k + 1);
    markedtiles[k] = ge_minigame_loadbitmap(file);
    std::snprintf(file, sizeof file, "bitmaps/n11_mg02_fe%02da.lmd", k + 1);
    stonetiles[k] = ge_minigame_loadbitmap(file);
  }
  // Tiles are painted on this copy, which keeps the background free of them for uncovering holes
  // later.
  board = background ? background->copy() : nullptr;
  // A game left in its last half second after the winning tile has no tile
  // left to find: it starts afresh, as the win would have.
  if (ge_minigame_lab_inca_started == 0 || ge_minigame_lab_inca_progress < 4 ||
      ge_minigame_lab_inca_progress >= GE_INCA_PATH) {
    ge_minigame_lab_inca_started = 1;
    ge_minigame_lab_inca_progress = 4;
    // All cells are cleared here because paintboard rewrites only those on the path; old holes
    // beside it would stay.
    for (auto& row : ge_minigame_lab_inca_cells)
      for (uint8_t& cell : row) cell = 0;
  }
  fally = -1;
  endtime = -1;
  cellwidth = ge_zerlan_scalex(88);
  cellheight = ge_zerlan_scaley(88);
  // Centres the grid: on a 1024 x 768 screen 11 cells of 88 take 968 pixels, leaving 28 at each
  // side, and 8 take 704, leaving 32 above and below.
  gridx = (qx_screen_getsizex() - GE_INCA_COLUMNS * cellwidth) / 2;
  gridy = (qx_screen_getsizey() - GE_INCA_ROWS * cellheight) / 2;
  paintboard();
  opening = qx_screen_getsizey() / 2;
}

void ge_minigame_lab_inca::close() {
  ge_minigame_freebitmap(background);
  ge_minigame_freebitmap(board);
  for (int32_t k = 0; k < 4; ++k) {
    ge_minigame_freebitmap(markedtiles[k]);
    ge_minigame_freebitmap(stonetiles[k]);
  }
}

void ge_minigame_lab_inca::paintcell(int32_t row, int32_t column, qx_bitmap* tile, int32_t mode) {
  if (!board || !tile) return;
  board->drawbitmap(column * cellwidth + gridx, row * cellheight + gridy, tile, mode, 255, 255, 255, 255);
}

void ge_minigame_lab_inca::paintboard() {
  // Path cells follow from the progress alone, while the holes off the path keep their state 2.
  for (int32_t i = 0; i < GE_INCA_PATH; ++i)
    ge_minigame_lab_inca_cells[ge_minigame_lab_inca_path[i][0]][ge_minigame_lab_inca_path[i][1]] =
        i < ge_minigame_lab_inca_progress ? 1 : 0;
  if (board && background) board->drawbitmap(0, 0, background, 0, 255, 255, 255, 255);
  for (int32_t column = 0; column < GE_INCA_COLUMNS; ++column)
    for (int32_t row = 0; row < GE_INCA_ROWS; ++row) {
      const int32_t kind = ge_minigame_lab_inca_kinds[row][column] - 1;
      const uint8_t state = ge_minigame_lab_inca_cells[row][column];
      // A cell in state 2 gets no tile, so the background shows through as a hole.
      if (state == 0) paintcell(row, column, stonetiles[kind], 8);
      if (state == 1) paintcell(row, column, markedtiles[kind], 8);
    }
}

void ge_minigame_lab_inca::click(int32_t px, int32_t py) {
  // Guards the divisions below; the cell size is 0 until setup has run.
  if (cellwidth < 1 || cellheight < 1) return;
  const int32_t c = px / cellwidth, r = py / cellheight;
  const int32_t last = ge_minigame_lab_inca_progress - 1;
  const int32_t lr = ge_minigame_lab_inca_path[last][0], lc = ge_minigame_lab_inca_path[last][1];
  if (c < 0 || c >= GE_INCA_COLUMNS || r < 0 || r >= GE_INCA_ROWS) return;
  // Lets through the last marked tile and its four direct neighbours, no diagonals. After the
  // first four tiles the last one is row 1, column 2, so (0,2), (2,2), (1,1) and (1,3) can be
  // tried.
  if (!((c == lc && std::abs(r - lr) <= 1) || (r == lr && std::abs(c - lc) <= 1))) return;
  const int32_t kind = ge_minigame_lab_inca_kinds[r][c] - 1;
  const int8_t* next = ge_minigame_lab_inca_path[ge_minigame_lab_inca_progress];
  if (r == next[0] && c == next[1]) {
    ge_minigame_lab_inca_cells[r][c] = 1;
    paintcell(r, c, markedtiles[kind], 8);
    // At 44 there is no next tile to read; the end delay set here keeps update from calling click
    // again.
    if (++ge_minigame_lab_inca_progress == GE_INCA_PATH) {
      ge_minigame_sound("sounds/n00_sf06a.snd");
      result = GE_MINIGAME_WON;
      endtime = 500;
    }
    ge_minigame_sound("sounds/n11_sf29.snd");
    return;
  }
  // Clicks on marked tiles and on holes cost nothing.
  if (ge_minigame_lab_inca_cells[r][c] != 0) return;
  // Recorded at the click, not at the loss, so the hole is there even if the player quits during
  // the fall.
  ge_minigame_lab_inca_cells[r][c] = 2;
  fallkind = kind;
  fallx = c * cellwidth + gridx;
  // From here on fally 0 or more means that a tile is falling, which blocks further clicks.
  fally = r * cellheight + gridy;
  // Covers the tile on the board with background; display draws the falling one separately.
  if (board && background)
    board->drawbitmapblock(fallx, fally, fallx, fally, cellwidth, cellheight, background, 0, 255, 255, 255, 255);
  ge_minigame_sound("sounds/n11_sf30.snd");
}

void ge_minigame_lab_inca::update() {
  const int32_t t = qx_driver_gettimer();
  qx_mouse_resetpower();
  ge_gameengine* engine = ge_gameengine::getinstance();
  // The phases exclude each other in this order: opening, end delay, falling tile, then clicks.
  if (opening >= 1) {
    // Moves one design pixel per millisecond: at 768 lines it starts at 384 and needs 24 frames of
    // 16 ms.
    opening = opening - ge_zerlan_scaley(t) > 0 ? opening - ge_zerlan_scaley(t) : 0;
    return;
  }
  if (endtime >= 1) {
    endtime -= t;
    if (endtime < 1) {
      engine->exitloop();
      // Makes the next setup start a new game; the loss below leaves the flag alone, so that game
      // resumes.
      ge_minigame_lab_inca_started = 0;
    }
    return;
  }
  if (fally >= 0) {
    fally += ge_zerlan_scaley(t);
    if (fally >= qx_screen_getsizey()) {
      fally = -1;
      ge_minigame_sound("sounds/n00_sf06b.snd");
      result = GE_MINIGAME_LOST;
      engine->exitloop();
    }
    return;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  // Only the fresh press counts, so holding the button does not try a tile on each frame.
  if (mouse->getleftstate() != GE_MOUSE_PRESSED) return;
  const ge_vec2d p = mouse->getposition();
  click(p.x - gridx, p.y - gridy);
}

void ge_minigame_lab_inca::display() {
  if (board && opening >= 1) {
    // The board is cut into four quarters, each pushed d pixels outward on both axes; as opening
    // falls to 0 they slide in from the corners and join.
    const int32_t d = opening, w = qx_screen_getsizex(), h = qx_screen_getsizey();
    qx_tbitmap* b = board->getbitmap();
    qx_screen_drawbitmapblock(-d, -d, 0, 0, w / 2, h / 2, b, 0, 255, 255, 255, 255);
    qx_screen_drawbitmapblock(w / 2 + d, -d, w / 2, 0, w / 2, h / 2, b, 0, 255, 255, 255, 255);
    qx_screen_drawbitmapblock(-d, h / 2 + d, 0, h / 2, w / 2, h / 2, b, 0, 255, 255, 255, 255);
    qx_screen_drawbitmapblock(w / 2 + d, h / 2 + d, w / 2, h / 2, w / 2, h / 2, b, 0, 255, 255, 255, 255);
  } else {
    ge_minigame_draw(board, 0, 0, 0, 255, 255);
  }
  if (fally >= 0) ge_minigame_draw(stonetiles[fallkind], fallx, fally, 8, 255, 255);
}

int32_t ge_minigame_n11_mg02_lab_inca_play() {
  ge_gameengine::getinstance()->pushlevel();
  ge_minigame_call(14);
  ge_minigame_hidebar();
  ge_minigame_lab_inca* maze = ge_minigame_lab_inca::getinstance();
  if (maze) ge_minigame_runmodule(maze, kName);
  ge_minigame_showbar();
  // Read after the module has been closed, which works because close does not touch the result.
  const int32_t result = maze ? maze->result : GE_MINIGAME_RUNNING;
  ge_minigame_pop();
  return result;
}
