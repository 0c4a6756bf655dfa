// ge_minigamelabycode: the code labyrinth, the level-4 path puzzle.
//
// A board of 9 columns by 5 rows of tiles, each open toward some of its
// sides, some carrying a mark. From a press on a tile marked with the
// order's first sign the player draws a path with the left button held,
// tile to neighbouring tile along sides open on both, never entering a tile
// twice, passing the marks in the required order. A press anywhere else on
// the board starts nothing and says for a moment above the board that the
// path starts from the code's first sign (a press on another sign counts an
// error). A mark passed out of order clears the path and counts an error;
// any other refused move (a side not open, a tile on the path, a tile that
// is not a neighbour) clears the path silently. A leave button ends the
// puzzle unsolved; the module is "labycode".
//
// Cell values: low bits 1 top, 2 right, 4 bottom, 8 left open; 0x10, 0x20,
// 0x40, 0x80 the same sides passed by the path.
//
// Calls: ge_minigame_helper, ge_mouse, ge_audio, ge_font and ge_subtitle
// (the words), the module manager.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_minigameleave.hpp"

enum : int32_t {
  GE_LABYCODE_COLUMNS = 9,
  GE_LABYCODE_ROWS = 5,
  GE_LABYCODE_MAX = 10,  // mark types and marks of the order
};

// Marks passed out of order, over the whole program.
extern int32_t ge_minigamelabycode_errors;

class ge_minigamelabycode : public ge_gameenginemodule,
                            public qx_singleton<ge_minigamelabycode>,
                            public ge_minigame_helper {
 public:
  ge_minigamelabycode();
  ~ge_minigamelabycode() override;
  ge_minigamelabycode(const ge_minigamelabycode&) = delete;
  ge_minigamelabycode& operator=(const ge_minigamelabycode&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 40); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 40); }

  // Columns 0..8, rows 0..4; a place outside is ignored.
  void setcell(int32_t column, int32_t row, int32_t value);
  void setmark(int32_t column, int32_t row, int32_t value);
  void addmarktype(int32_t value, const char* offpath, const char* onpath, const char* end);
  void setbitmaps(const char* topunlit, const char* toplit, const char* rightunlit, const char* rightlit,
                  const char* bottomunlit, const char* bottomlit, const char* leftunlit, const char* leftlit);
  void addsequence(int32_t value);
  // Position in design units; the pictures resized to the screen.
  void setbutton(int32_t px, int32_t py, const char* normal, const char* over, const char* pressed, const char* name);
  void reset();
  void close();
  void update() override;
  void display() override;

  int32_t getcell(int32_t column, int32_t row) const;
  int32_t getstep() const { return step; }
  int32_t ispathstarted() const { return pathstarted; }
  // Milliseconds the words for a wrong start are still shown.
  int32_t gethinttime() const { return hinttime; }
  // The board's geometry in screen pixels.
  static int32_t tilewidth();
  static int32_t tileheight();
  static int32_t left();
  static int32_t top();

 private:
  static constexpr const char* kFile = "sources/ge_minigamelabycode.hpp";
  void clearpath();
  void solve();
  void move(int32_t column, int32_t row);
  void drawtile(int32_t column, int32_t row);

  int32_t cells[GE_LABYCODE_COLUMNS][GE_LABYCODE_ROWS] = {};
  int32_t marks[GE_LABYCODE_COLUMNS][GE_LABYCODE_ROWS] = {};
  int32_t currentcol = 0, currentrow = 0;
  int32_t pathstarted = 0;
  int32_t sequencecount = 0;
  int32_t sequence[GE_LABYCODE_MAX] = {};
  int32_t step = 0;
  int32_t marktypecount = 0;
  qx_bitmap* marktypepictures[GE_LABYCODE_MAX][3] = {};
  int32_t marktypevalues[GE_LABYCODE_MAX] = {};
  qx_bitmap* boardpictures[8] = {};
  ge_minigameleave button;
  int32_t redraw = 0;
  int32_t hinttime = 0;
};

// The level-4 board: background, path pieces, the three mark types, the
// leave button, the cells, the marks and the order 3, 1, 1, 1, 3, 1.
void ge_minigamelabycode_level4(ge_minigamelabycode* game);
