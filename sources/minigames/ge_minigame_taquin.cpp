/*
 * Keeps a 3 by 3 sliding puzzle as nine cell values plus a prepared board picture with the resting
 * tiles already painted on it. A press changes the cells at once and wipes the tile off the board.
 * The update then only counts the slide down, while the display draws the moving tile on top, and
 * the end of the slide either paints the tile back in or declares the win. Drop, slide and winning
 * zoom are phases that each return early from the update, so the mouse is read only when none of
 * them is running.
 */
#include "ge_minigame_taquin.hpp"

#include <cstdio>

#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"

const int32_t ge_minigame_taquin_layout[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

namespace {

constexpr char kName[] = "ge_minigame_taquin";
constexpr int32_t kEmpty = 8;
constexpr int32_t kSlide = 200;
// Left, up, right, down.
constexpr int32_t kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

}  // namespace

ge_minigame_taquin::ge_minigame_taquin() { setname(kName); }

ge_minigame_taquin::~ge_minigame_taquin() { freepictures(); }

// On the solved layout, cell (1, 2) tests index 6, then 4, then 8, which holds the empty marker,
// so 8 is returned. The column and row are checked separately because index arithmetic alone would
// make the end of one row a neighbour of the start of the next.
int32_t ge_minigame_taquin::emptyneighbour(int32_t c, int32_t r) const {
  for (const auto& step : kSteps) {
    const int32_t nc = c + step[0], nr = r + step[1];
    if (nc < 0 || nc > 2 || nr < 0 || nr > 2) continue;
    if (cells[nr * 3 + nc] == kEmpty) return nr * 3 + nc;
  }
  return -1;
}

// Works on the board picture, not the screen. Cell 5 gives column 5 % 3 = 2 and row 5 / 3 = 1. The
// empty cell and a tile without a picture paint nothing, so the background stays visible there.
void ge_minigame_taquin::painttile(int32_t cell) {
  const int32_t tile = cells[cell];
  if (!board || tile < 0 || tile >= kEmpty || !tiles[tile]) return;
  board->drawbitmap(cell % 3 * cellwidth + gridx, cell / 3 * cellheight + gridy, tiles[tile], 8, 255, 255, 255, 255);
}

void ge_minigame_taquin::setup() {
  background = ge_minigame_loadbitmap("bitmaps/n12_mg01_fe00.lmd");
  if (background && background->getbitpixel() == 8) background->convert(16);
  char file[40];
  for (int32_t k = 0; k < kEmpty; ++k) {
    std::snprintf(file, sizeof file, "bitmaps/n12_mg01_fe%02d.lmd", k + 1);
    tiles[k] = ge_minigame_loadbitmap(file);
  }
  // Copied after the depth conversion and before any tile is painted. The background itself stays
  // free of tiles because press() later takes clean patches from it.
  board = background ? background->copy() : nullptr;
  slidetime = -1;
  slidex = slidey = 0;
  cellwidth = ge_zerlan_scalex(288);
  cellheight = ge_zerlan_scaley(160);
  // Centres the grid: on a screen 1024 wide with cells of 288, (1024 - 864) / 2 leaves 80 pixels
  // on either side.
  gridx = (qx_screen_getsizex() - 3 * cellwidth) / 2;
  gridy = (qx_screen_getsizey() - 3 * cellheight) / 2;
  won = 0;
  drop = qx_screen_getsizey();
  for (int32_t i = 0; i < 9; ++i) cells[i] = ge_minigame_taquin_layout[i];
  // Starts from the solved layout and only swaps a tile with the empty cell beside it, so the
  // puzzle can be solved whatever the random numbers are. An attempt that picks the empty cell, or
  // a tile not next to it, is spent without a move.
  for (int32_t attempt = 0; attempt < 100; ++attempt) {
    const int32_t c = qx_sys_getsegmentrandom(0, 2);
    const int32_t r = qx_sys_getsegmentrandom(0, 2);
    if (cells[r * 3 + c] == kEmpty) continue;
    const int32_t to = emptyneighbour(c, r);
    if (to < 0) continue;
    cells[to] = cells[r * 3 + c];
    cells[r * 3 + c] = kEmpty;
  }
  for (int32_t i = 0; i < 9; ++i) painttile(i);
}

void ge_minigame_taquin::close() {
  ge_minigame_freebitmap(background);
  ge_minigame_freebitmap(board);
  for (qx_bitmap*& tile : tiles) ge_minigame_freebitmap(tile);
}

void ge_minigame_taquin::endslide() {
  slidex = slidey = 0;
  bool solved = true;
  // The empty cell must be back at index 8 as well, since its marker is part of the layout
  // compared here.
  for (int32_t i = 0; i < 9; ++i) solved = solved && cells[i] == ge_minigame_taquin_layout[i];
  if (!solved) {
    // The tile becomes part of the board only now; during the slide it was drawn separately by
    // display().
    painttile(torow * 3 + tocolumn);
    return;
  }
  ge_minigame_sound("sounds/n00_sf06a.snd");
  result = GE_MINIGAME_WON;
  won = 1;
  zoom = 0;
  ge_minigame_freebitmap(background);
  background = ge_minigame_loadbitmap("bitmaps/n12_mg01_fe09.lmd");
}

void ge_minigame_taquin::press(int32_t px, int32_t py) {
  if (cellwidth < 1 || cellheight < 1) return;
  const int32_t c = px / cellwidth, r = py / cellheight;
  if (c < 0 || c > 2 || r < 0 || r > 2) return;
  ge_minigame_sound("sounds/n12_sf31.snd");
  // The sound has already played by now, so a press on the empty cell or on a blocked tile is
  // heard but moves nothing.
  if (cells[r * 3 + c] == kEmpty) return;
  const int32_t to = emptyneighbour(c, r);
  if (to < 0) return;
  // The cells take their final values before the animation starts. display() relies on this and
  // finds the moving tile under its destination cell.
  cells[to] = cells[r * 3 + c];
  tocolumn = to % 3;
  torow = to / 3;
  fromcolumn = c;
  fromrow = r;
  slidetime = kSlide;
  cells[r * 3 + c] = kEmpty;
  slidex = (c - tocolumn) * cellwidth;
  slidey = (r - torow) * cellheight;
  const int32_t x = c * cellwidth + gridx, y = r * cellheight + gridy;
  // Covers the tile's old cell with the same rectangle of the background. Without this the tile
  // would still be seen there while its copy slides away.
  if (board && background) board->drawbitmapblock(x, y, x, y, cellwidth, cellheight, background, 0, 255, 255, 255, 255);
}

void ge_minigame_taquin::update() {
  const int32_t t = qx_driver_gettimer();
  qx_mouse_resetpower();
  if (won) {
    zoom += ge_zerlan_scaley(t);
    if (zoom > 1200) ge_gameengine::getinstance()->exitloop();
    return;
  }
  if (drop > 0) {
    drop = drop - ge_zerlan_scaley(t) > 0 ? drop - ge_zerlan_scaley(t) : 0;
    return;
  }
  if (slidetime > 0) {
    slidetime -= t;
    if (slidetime > 0) {
      // The offset from the destination shrinks to zero with the time left: one column to the left
      // with cells of 288 and 100 ms remaining gives 1 * 288 * 100 / 200 = 144 pixels to the right
      // of the target.
      slidex = (fromcolumn - tocolumn) * cellwidth * slidetime / kSlide;
      slidey = (fromrow - torow) * cellheight * slidetime / kSlide;
    } else {
      endslide();
    }
    return;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  if (mouse->getleftstate() != GE_MOUSE_PRESSED) return;
  const ge_vec2d p = mouse->getposition();
  press(p.x - gridx, p.y - gridy);
}

void ge_minigame_taquin::display() {
  if (!won) {
    ge_minigame_draw(board, 0, -drop, 0, 255, 255);
    if (slidetime > 0)
      ge_minigame_draw(tiles[cells[torow * 3 + tocolumn]], cellwidth * tocolumn + slidex + gridx,
                       cellheight * torow + slidey + gridy, 8, 255, 255);
    return;
  }
  if (!background) return;
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  // Cuts an equal margin from opposite sides of the source and stretches the rest over the screen.
  // At width 1024 and zoom 625 the margin is 512 * 625 / 1250 = 256, so the middle 512 pixels fill
  // the width, a magnification of two.
  const int32_t zx = w / 2 * zoom / 1250, zy = h / 2 * zoom / 1250;
  qx_screen_drawbitmapzoom(0, 0, w, h, zx, zy, w - 2 * zx, h - 2 * zy, background->getbitmap(), 0, 255, 255, 255,
                           255);
}

int32_t ge_minigame_n12_mg01_taquin_play() {
  ge_minigame_lockandpush();
  ge_minigame_portraitintro("bitmaps/n12_bg005a.lmd", "bitmaps/n00_pe04_dg_xp06.lmd", "f2h2te1v");
  ge_minigame_usescreen(1);
  ge_minigame_hidebar();
  ge_minigame_taquin* game = ge_minigame_taquin::getinstance();
  if (game) ge_minigame_runmodule(game, kName);
  ge_minigame_restore();
  // Read before the instance is deleted; without an instance the result stays at running.
  const int32_t result = game ? game->result : GE_MINIGAME_RUNNING;
  ge_minigame_taquin::deleteinstance();
  ge_minigame_pop();
  return result;
}
