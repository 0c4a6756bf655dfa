/*
 * Plays the labyrinth on one bit mask per tile, whose low bits are the open sides and whose high
 * bits are the sides the path has used. The update turns the pointer into a tile, starts a path on
 * a press, passes each change of tile to move() and drops the path on release. The used bits both
 * forbid entering a tile again and choose the lit pictures. The step counts the signs already left
 * behind in order, and drawing happens only after something has asked for a redraw.
 */
#include "ge_minigamelabycode.hpp"

#include <algorithm>

#include "ge_font.h"
#include "ge_minigame_places.hpp"
#include "ge_minigameboard.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"

int32_t ge_minigamelabycode_errors = 0;

namespace {
enum : int32_t { kTop = 1, kRight = 2, kBottom = 4, kLeft = 8, kPassed = 0xF0 };
// The passed bit of an open side: the side's bit shifted up by four.
constexpr int32_t labycodepassed(int32_t side) { return side << 4; }
bool labycodeinside(int32_t column, int32_t row) {
  return column >= 0 && column < GE_LABYCODE_COLUMNS && row >= 0 && row < GE_LABYCODE_ROWS;
}
int32_t labycodelimit(int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; }
// How long the words for a path started elsewhere than from the code's
// first sign stay above the board, and their key (font 0, centred, wrapped
// to this many glyph cells).
constexpr int32_t kHintms = 2500;
constexpr char kHintkey[] = "lbstart1";
constexpr int32_t kHintcells = 21;
constexpr int32_t kHinty = 12;
}  // namespace

ge_minigamelabycode::ge_minigamelabycode() { setname("labycode"); }

ge_minigamelabycode::~ge_minigamelabycode() {
  close();
  ge_minigameleave_free(&button);
}

int32_t ge_minigamelabycode::tilewidth() { return ge_zerlan_scalex(96); }
int32_t ge_minigamelabycode::tileheight() { return ge_zerlan_scaley(96); }
// Computed from the scaled tile width, so tiles meet without gaps; at 1024 wide this is (1024 -
// 864) / 2 = 80.
int32_t ge_minigamelabycode::left() { return (ge_zerlan_scalex(1024) - GE_LABYCODE_COLUMNS * tilewidth()) / 2; }
// A quarter of the spare height goes above the board: at 768 high, (768 - 480) / 4 = 72, leaving
// 216 below.
int32_t ge_minigamelabycode::top() { return (ge_zerlan_scaley(768) - GE_LABYCODE_ROWS * tileheight()) / 4; }

void ge_minigamelabycode::setcell(int32_t column, int32_t row, int32_t value) {
  if (labycodeinside(column, row)) cells[column][row] = value;
}

void ge_minigamelabycode::setmark(int32_t column, int32_t row, int32_t value) {
  if (labycodeinside(column, row)) marks[column][row] = value;
}

int32_t ge_minigamelabycode::getcell(int32_t column, int32_t row) const {
  return labycodeinside(column, row) ? cells[column][row] : 0;
}

void ge_minigamelabycode::addmarktype(int32_t value, const char* offpath, const char* onpath, const char* end) {
  // Types beyond the tenth are ignored before anything is loaded.
  if (marktypecount >= GE_LABYCODE_MAX) return;
  const int32_t t = marktypecount++;
  marktypepictures[t][0] = ge_minigame_loadbitmap(offpath);
  marktypepictures[t][1] = ge_minigame_loadbitmap(onpath);
  marktypepictures[t][2] = ge_minigame_loadbitmap(end);
  marktypevalues[t] = value;
}

void ge_minigamelabycode::setbitmaps(const char* topunlit, const char* toplit, const char* rightunlit,
                                     const char* rightlit, const char* bottomunlit, const char* bottomlit,
                                     const char* leftunlit, const char* leftlit) {
  // Each side takes a pair, unlit then lit, in the order top, right, bottom, left. drawtile()
  // finds them at 2 * s and 2 * s + 1, so bottom (s = 2) uses 4 and 5.
  const char* files[8] = {topunlit, toplit, rightunlit, rightlit, bottomunlit, bottomlit, leftunlit, leftlit};
  for (int32_t i = 0; i < 8; ++i) {
    ge_minigame_freebitmap(boardpictures[i]);
    boardpictures[i] = ge_minigame_loadbitmap(files[i]);
  }
}

void ge_minigamelabycode::addsequence(int32_t value) {
  if (sequencecount < GE_LABYCODE_MAX) sequence[sequencecount++] = value;
}

void ge_minigamelabycode::setbutton(int32_t px, int32_t py, const char* normal, const char* over, const char* pressed,
                                    const char* name) {
  ge_minigameleave_set(&button, px, py, normal, over, pressed, name, 1);
}

// Resets the play state only. The cells, signs and order filled in beforehand survive, which lets
// the first update call this after a level is set up.
void ge_minigamelabycode::reset() {
  leaving = 0;
  pathstarted = 0;
  step = 0;
  result = 0;
  initialised = 1;
  redraw = 1;
  hinttime = 0;
}

// Empties the board, the signs and the order as well as the pictures, so a level has to be set up
// again before the next game.
void ge_minigamelabycode::close() {
  for (auto& type : marktypepictures)
    for (qx_bitmap*& picture : type) ge_minigame_freebitmap(picture);
  marktypecount = 0;
  ge_minigameleave_free(&button);
  for (qx_bitmap*& picture : boardpictures) ge_minigame_freebitmap(picture);
  for (auto& column : cells)
    for (int32_t& cell : column) cell = 0;
  for (auto& column : marks)
    for (int32_t& mark : column) mark = 0;
  sequencecount = 0;
  initialised = 0;
  winning = 0;
  enddelay = 1500;
  hinttime = 0;
  freepictures();
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("labycode");
}

void ge_minigamelabycode::clearpath() {
  // This also runs on frames with the button simply up, so the sound is tied to a path that really
  // existed.
  if (pathstarted) ge_minigame_sound("sounds/n00_sf03.snd");
  pathstarted = 0;
  step = 0;
  currentcol = 0;
  currentrow = 0;
  for (auto& column : cells)
    for (int32_t& cell : column) cell &= ~kPassed;
}

void ge_minigamelabycode::solve() {
  winning = 1;
  ge_minigame_sound("sounds/n00_sf06a.snd");
}

// Extends the path by one tile or clears it. A sign is checked when its tile is left, not when it
// is entered, so the starting sign counts with the first step away from it.
void ge_minigamelabycode::move(int32_t column, int32_t row) {
  int32_t& from = cells[currentcol][currentrow];
  int32_t& to = cells[column][row];
  const int32_t dc = column - currentcol, dr = row - currentrow;
  // The side left on the current tile and the side entered on the target;
  // 0 for a tile that is not a neighbour, which is refused.
  int32_t leaveside = 0, enterside = 0;
  if (dr == 0 && dc == 1) leaveside = kRight, enterside = kLeft;
  else if (dr == 0 && dc == -1) leaveside = kLeft, enterside = kRight;
  else if (dc == 0 && dr == 1) leaveside = kBottom, enterside = kTop;
  else if (dc == 0 && dr == -1) leaveside = kTop, enterside = kBottom;
  // A diagonal step, or a pointer that jumped over a tile between two frames, has no leaving side
  // and is refused like a wall.
  if ((to & kPassed) || !leaveside || !(from & leaveside) || !(to & enterside)) {
    clearpath();
    redraw = 1;
    return;
  }
  from |= labycodepassed(leaveside);
  to |= labycodepassed(enterside);
  redraw = 1;
  const int32_t mark = marks[currentcol][currentrow];
  // The step is tested before it is used as an index, so the order is not read past its end.
  if (mark != 0 && step < sequencecount && mark == sequence[step]) {
    ++step;
    currentcol = column;
    currentrow = row;
    ge_minigame_sound("sounds/n00_sf01.snd");
    if (step == sequencecount) solve();
  } else if (mark == 0) {
    ge_minigame_sound("sounds/n00_sf01.snd");
    currentcol = column;
    currentrow = row;
  } else {
    // The sides were marked above already; clearing the path takes those bits off again.
    clearpath();
    ++ge_minigamelabycode_errors;
  }
  // The last sign need not be left: with the order 3, 1, 1, 1, 3, 1, five signs are behind at step
  // 5, and entering a tile marked 1 solves the puzzle.
  if (pathstarted && !winning && step == sequencecount - 1 && marks[currentcol][currentrow] == sequence[step]) solve();
}

void ge_minigamelabycode::update() {
  if (!initialised) reset();
  if (winning) {
    runenddelay();
    return;
  }
  // The button sets this flag at the end of an update, so the loop is left on the following one.
  if (leaving) {
    result = 1;
    ge_gameengine::getinstance()->exitloop();
    return;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  const int32_t state = mouse->getleftstate();
  const int32_t tw = tilewidth(), th = tileheight();
  // Off the board the nearest edge tile is taken, so a drag may stray outside. With left 80 and
  // width 96, x = 300 gives 220 / 96 = column 2.
  const int32_t column = labycodelimit(tw > 0 ? (p.x - left()) / tw : 0, GE_LABYCODE_COLUMNS - 1);
  const int32_t row = labycodelimit(th > 0 ? (p.y - top()) / th : 0, GE_LABYCODE_ROWS - 1);
  if (hinttime > 0) {
    // The words run their time on every frame (none waits for input
    // meanwhile), so that they go when they should.
    hinttime = std::max(0, hinttime - std::max(0, qx_driver_gettimer()));
    // The words lie over the background, so removing them takes one more full drawing.
    if (hinttime == 0) redraw = 1;
    qx_mouse_resetpower();
  }
  // Tested on the unclamped pointer; otherwise a press beside the board would count for an edge
  // tile.
  const bool onboard = p.x >= left() && p.x < left() + GE_LABYCODE_COLUMNS * tw && p.y >= top() &&
                       p.y < top() + GE_LABYCODE_ROWS * th;
  if (state == GE_MOUSE_PRESSED && onboard) {
    const int32_t mark = marks[column][row];
    if (sequencecount > 0 && mark == sequence[0]) {
      currentcol = column;
      currentrow = row;
      pathstarted = 1;
      hinttime = 0;
      ge_minigame_sound("sounds/n00_sf01.snd");
    } else {
      // The path starts from the code's first sign: a press elsewhere on
      // the board says so; one on another sign is a mark out of order.
      if (mark != 0) ++ge_minigamelabycode_errors;
      hinttime = kHintms;
      ge_minigame_sound("sounds/n00_sf06b.snd");
    }
    redraw = 1;
  } else if (state == GE_MOUSE_HELD) {
    // Holding still inside the current tile is no move; without this test the tile would be
    // refused as already used.
    if (pathstarted && (column != currentcol || row != currentrow)) move(column, row);
  } else if (state == GE_MOUSE_UP) {
    redraw = 1;
    if (step == sequencecount) solve();
    else clearpath();
  }
  if (ge_minigameleave_update(&button, p, state, &leaving)) redraw = 1;
}

void ge_minigamelabycode::drawtile(int32_t column, int32_t row) {
  const int32_t tx = left() + column * tilewidth(), ty = top() + row * tileheight();
  const int32_t cell = cells[column][row];
  static constexpr int32_t kSides[4] = {kTop, kRight, kBottom, kLeft};
  auto draw = [tx, ty](qx_bitmap* picture) {
    if (picture) qx_screen_drawbitmap(tx, ty, picture->getbitmap(), 8, 255, 0, 0, 0);
  };
  // Unlit sides go first and lit ones over them. Cell 0x2A, open right and left with right used,
  // draws picture 6 and then picture 3.
  for (int32_t s = 0; s < 4; ++s)
    if ((cell & kSides[s]) && !(cell & labycodepassed(kSides[s]))) draw(boardpictures[2 * s]);
  for (int32_t s = 0; s < 4; ++s)
    if ((cell & kSides[s]) && (cell & labycodepassed(kSides[s]))) draw(boardpictures[2 * s + 1]);
  const bool current = pathstarted && column == currentcol && row == currentrow;
  // The path's end lights all its open sides, used or not.
  if (current)
    for (int32_t s = 0; s < 4; ++s)
      if (cell & kSides[s]) draw(boardpictures[2 * s + 1]);
  const int32_t mark = marks[column][row];
  if (mark == 0) return;
  // The path's end takes precedence over a used tile, since it normally carries used bits too.
  const int32_t look = current ? 2 : (cell & kPassed) ? 1 : 0;
  for (int32_t t = 0; t < marktypecount; ++t)
    if (marktypevalues[t] == mark) draw(marktypepictures[t][look]);
}

void ge_minigamelabycode::display() {
  // Anything that changes the look of the board has to set redraw, or it stays unseen.
  if (!redraw) return;
  redraw = 0;
  if (sprite) qx_screen_drawbitmap(0, 0, sprite->getbitmap(), 0, 0, 0, 0, 0);
  for (int32_t column = 0; column < GE_LABYCODE_COLUMNS; ++column)
    for (int32_t row = 0; row < GE_LABYCODE_ROWS; ++row) drawtile(column, row);
  if (hinttime > 0)
    if (const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(kHintkey)))
      ge_font_drawtext(0, text, static_cast<float>(ge_zerlan_scalex(512)), static_cast<float>(ge_zerlan_scaley(kHinty)),
                       255, 255, 255, kHintcells, 1);
  ge_minigameleave_draw(&button);
}

void ge_minigamelabycode_level4(ge_minigamelabycode* game) {
  // Written row by row as seen on the screen. Each value adds up its open sides: 6 is right and
  // bottom, the top-left corner; 15 is open all round; 0 is closed.
  static constexpr int32_t kCells[GE_LABYCODE_ROWS][GE_LABYCODE_COLUMNS] = {
      {6, 10, 10, 10, 10, 10, 10, 10, 12}, {7, 10, 14, 10, 14, 10, 14, 10, 13}, {5, 0, 7, 10, 15, 10, 13, 0, 5},
      {7, 10, 11, 10, 11, 10, 11, 10, 13}, {3, 10, 10, 10, 10, 10, 10, 10, 9},
  };
  struct mark {
    int32_t column, row, type;
  };
  static constexpr mark kMarks[] = {{0, 0, 3}, {4, 0, 2}, {8, 0, 1}, {2, 1, 3}, {6, 1, 1}, {0, 2, 2}, {4, 2, 1},
                                    {8, 2, 3}, {2, 3, 1}, {6, 3, 2}, {0, 4, 1}, {4, 4, 3}, {8, 4, 2}};
  game->setsprite(GE_LABYCODE_BOARD);
  game->setbitmaps("bitmaps/n04_mg01_fe07a.lmd", "bitmaps/n04_mg01_fe07b.lmd", "bitmaps/n04_mg01_fe06a.lmd",
                   "bitmaps/n04_mg01_fe06b.lmd", "bitmaps/n04_mg01_fe05a.lmd", "bitmaps/n04_mg01_fe05b.lmd",
                   "bitmaps/n04_mg01_fe08a.lmd", "bitmaps/n04_mg01_fe08b.lmd");
  game->addmarktype(1, "bitmaps/n04_mg01_fe02a.lmd", "bitmaps/n04_mg01_fe02b.lmd", "bitmaps/n04_mg01_fe02c.lmd");
  game->addmarktype(2, "bitmaps/n04_mg01_fe03a.lmd", "bitmaps/n04_mg01_fe03b.lmd", "bitmaps/n04_mg01_fe03c.lmd");
  game->addmarktype(3, "bitmaps/n04_mg01_fe04a.lmd", "bitmaps/n04_mg01_fe04b.lmd", "bitmaps/n04_mg01_fe04c.lmd");
  game->setbutton(512, 700, "bitmaps/n04_mg01_fe09a.lmd", "bitmaps/n04_mg01_fe09a.lmd", "bitmaps/n04_mg01_fe09b.lmd",
                  "retour");
  // The table is indexed by row first, the board by column first, so the indices are swapped here.
  for (int32_t row = 0; row < GE_LABYCODE_ROWS; ++row)
    for (int32_t column = 0; column < GE_LABYCODE_COLUMNS; ++column) game->setcell(column, row, kCells[row][column]);
  for (const mark& m : kMarks) game->setmark(m.column, m.row, m.type);
  for (int32_t value : GE_LABYCODE_ORDER) game->addsequence(value);
}
