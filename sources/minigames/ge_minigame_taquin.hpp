// ge_minigame_taquin: the sliding puzzle of level 12.
//
// A 3 x 3 board of eight picture tiles and one empty cell drops in from
// above, shuffled by 100 random attempts at legal moves. A click on a tile
// next to the empty cell slides it there in 200 ms. When a slide leaves
// every tile in its place, the finished picture replaces the board and the
// view zooms into its centre; then the game ends won (result 3). There is
// no way to lose.
//
// Calls: ge_minigame_helper, ge_gameengine, ge_mouse, ge_audio, ge_effect
// (the intro), ge_cursor, qx_sys (the shuffle), qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "qx_singleton.hpp"

// The solved layout: cell i holds tile i; 8 marks the empty cell.
extern const int32_t ge_minigame_taquin_layout[9];

class ge_minigame_taquin : public ge_minigame_helper,
                           public qx_singleton<ge_minigame_taquin>,
                           public ge_gameenginemodule {
 public:
  ge_minigame_taquin();
  ~ge_minigame_taquin() override;
  ge_minigame_taquin(const ge_minigame_taquin&) = delete;
  ge_minigame_taquin& operator=(const ge_minigame_taquin&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 30); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 30); }

  void setup();
  void close();
  void update() override;
  void display() override;

  // For the tests' gestures: the tile in a cell (8 empty), the grid in
  // screen pixels, and whether a press would be taken now.
  int32_t getcell(int32_t i) const { return i >= 0 && i < 9 ? cells[i] : -1; }
  int32_t getgridx() const { return gridx; }
  int32_t getgridy() const { return gridy; }
  int32_t getcellwidth() const { return cellwidth; }
  int32_t getcellheight() const { return cellheight; }
  bool isready() const { return !won && drop <= 0 && slidetime <= 0; }
  bool iswon() const { return won != 0; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_taquin.hpp";
  // The empty neighbour of cell (c, r), tested left, up, right, down; -1
  // when none.
  int32_t emptyneighbour(int32_t c, int32_t r) const;
  void painttile(int32_t cell);
  void press(int32_t px, int32_t py);
  void endslide();

  qx_bitmap* background = nullptr;
  qx_bitmap* board = nullptr;
  qx_bitmap* tiles[8] = {};
  int32_t cellwidth = 0, cellheight = 0;
  int32_t gridx = 0, gridy = 0;
  int32_t cells[9] = {};
  int32_t drop = 0;
  int32_t won = 0;
  int32_t zoom = 0;
  int32_t slidetime = -1;
  int32_t tocolumn = 0, fromcolumn = 0;
  int32_t torow = 0, fromrow = 0;
  int32_t slidex = 0, slidey = 0;
};

// Runs the level-12 sliding puzzle after its intro: 3 when solved.
int32_t ge_minigame_n12_mg01_taquin_play();
