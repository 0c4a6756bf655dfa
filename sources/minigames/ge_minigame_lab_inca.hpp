// ge_minigame_lab_inca: the Inca maze, the second minigame of level 11.
//
// A floor of 11 x 8 stone tiles lies over a pit; a hidden path of 44 tiles
// crosses it and its first four tiles are marked at the start. A click on
// the tile next to the last marked one that continues the path marks it; a
// click on another stone neighbour drops that tile into the pit, and the
// game is lost once it has fallen off the screen. The cells and the
// progress outlive the object: a lost or abandoned game resumes where it
// stopped, with its holes; a win starts the next game afresh. The object is
// made once and kept; its result is 2 lost, 3 won.
//
// Calls: ge_minigame_helper, ge_gameengine, ge_mouse, ge_audio, ge_game
// (the phone call of the play function), qx_screen, qx_sound.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "qx_singleton.hpp"

enum : int32_t { GE_INCA_ROWS = 8, GE_INCA_COLUMNS = 11, GE_INCA_PATH = 44 };

// Cell states: 0 stone, 1 marked, 2 fallen.
extern uint8_t ge_minigame_lab_inca_cells[GE_INCA_ROWS][GE_INCA_COLUMNS];
// Marked path tiles, 4 to 44.
extern int32_t ge_minigame_lab_inca_progress;
// 1 while a game is under way.
extern int32_t ge_minigame_lab_inca_started;
// The path tiles in order, as (row, column).
extern const int8_t ge_minigame_lab_inca_path[GE_INCA_PATH][2];
// The tile kind (1 to 4) of every cell.
extern const int8_t ge_minigame_lab_inca_kinds[GE_INCA_ROWS][GE_INCA_COLUMNS];

class ge_minigame_lab_inca : public ge_minigame_helper,
                             public qx_singleton<ge_minigame_lab_inca>,
                             public ge_gameenginemodule {
 public:
  ge_minigame_lab_inca();
  ~ge_minigame_lab_inca() override;
  ge_minigame_lab_inca(const ge_minigame_lab_inca&) = delete;
  ge_minigame_lab_inca& operator=(const ge_minigame_lab_inca&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 40); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 40); }

  void setup();
  void close();
  // The cells' states made from the progress, and the board painted anew.
  void paintboard();
  void update() override;
  void display() override;

  // Screen pixels of the grid, for the tests' gestures.
  int32_t getgridx() const { return gridx; }
  int32_t getgridy() const { return gridy; }
  int32_t getcellwidth() const { return cellwidth; }
  int32_t getcellheight() const { return cellheight; }
  bool isplaying() const { return opening < 1 && endtime < 1 && fally < 0; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_lab_inca.hpp";
  void click(int32_t px, int32_t py);
  void paintcell(int32_t row, int32_t column, qx_bitmap* tile, int32_t mode);

  qx_bitmap* background = nullptr;
  qx_bitmap* board = nullptr;
  qx_bitmap* markedtiles[4] = {};
  qx_bitmap* stonetiles[4] = {};
  int32_t gridx = 0, gridy = 0;
  int32_t opening = 0;
  int32_t fallx = 0, fally = -1;
  int32_t fallkind = 0;
  int32_t cellwidth = 0, cellheight = 0;
  int32_t endtime = -1;
};

// Plays the level-11 Inca maze after its phone call: 3 won, 2 lost, the
// result held before when the player quits.
int32_t ge_minigame_n11_mg02_lab_inca_play();
