// ge_minigame_escalade: climbing, one of the two minigames of level 10.
//
// The player makes a climber go up a wall from hold to hold by clicking a
// neighbouring hold, while rocks fall from the top of the wall at random
// columns, each announced by a blinking warning. Reaching the top hold of
// the first section brings the second, with two rocks at a time. A rock
// that hits the climber stuns him and sends him back to the foot of the
// section; the game is won at the top of the second section and lost when
// a rock leaves the screen after the third hit. The object is kept between
// plays: setup starts a new game but keeps the last result.
//
// Calls: ge_minigame_helper, ge_mouse, ge_audio, ge_game (the phone call),
// ge_inventory, qx_sys (random numbers), qx_bitmap, qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "qx_singleton.hpp"

// 1 where a hold is: section, row (from the top), column.
extern const uint8_t ge_minigame_escalade_holds[2][8][11];

class ge_minigame_escalade : public ge_minigame_helper,
                             public qx_singleton<ge_minigame_escalade>,
                             public ge_gameenginemodule {
 public:
  static constexpr int32_t kColumns = 11;
  static constexpr int32_t kRows = 8;

  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 41); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 41); }

  ge_minigame_escalade() { setname("ge_minigame_escalade"); }
  ~ge_minigame_escalade() override { freepictures(); }
  ge_minigame_escalade(const ge_minigame_escalade&) = delete;
  ge_minigame_escalade& operator=(const ge_minigame_escalade&) = delete;

  // A new game on the first section.
  void setup();
  // Frees the game's pictures.
  void close();
  // Places rock i for its next fall.
  void droprock(int32_t i);
  void update() override;
  void display() override;

  // The state the tests read.
  int32_t getphase() const { return phase; }
  int32_t gethits() const { return hits; }
  int32_t getcolumn() const { return column; }
  int32_t getrow() const { return row; }
  int32_t getmovetime() const { return movetime; }
  int32_t getscroll() const { return scroll; }
  int32_t getstun() const { return stun; }
  int32_t getcellwidth() const { return cellwidth; }
  int32_t getcellheight() const { return cellheight; }
  int32_t getgridx() const { return gridx; }
  int32_t getgridy() const { return gridy; }
  // Rock i (0 or 1): its middle across, its top, and the milliseconds
  // before it falls (negative while it falls).
  int32_t getrockx(int32_t i) const { return i == 1 ? rockx[1] : rockx[0]; }
  int32_t getrocky(int32_t i) const { return i == 1 ? rocky[1] : rocky[0]; }
  int32_t getrockdelay(int32_t i) const { return i == 1 ? rockdelay[1] : rockdelay[0]; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_escalade.hpp";
  void loadsection(const char* wallfile, const char* holdfile);
  void paintholds();
  void rocks(int32_t t);
  void moves(int32_t t);
  void hitsbyrocks();

  qx_bitmap* wall = nullptr;
  qx_bitmap* climber = nullptr;
  qx_bitmap* hold = nullptr;
  qx_bitmap* warning = nullptr;
  qx_bitmap* rock = nullptr;
  int32_t phase = 0;
  int32_t hits = 0;
  int32_t clock = 0;
  int32_t cellwidth = 0, cellheight = 0;
  int32_t gridx = 0, gridy = 0;
  int32_t scroll = 0;
  int32_t stun = 0;
  int32_t rockdelay[2] = {};
  int32_t warningtime[2] = {};
  int32_t rockx[2] = {}, rocky[2] = {};
  int32_t column = 0, row = 0;
  int32_t fromcolumn = 0, fromrow = 0;
  int32_t holdx = 0, holdy = 0;
  int32_t movetime = 0;
  int32_t movex = 0, movey = 0;
  int32_t fallsound = 0;
  int32_t ended = 0;  // the loop was asked to end in this frame
};

// The phone call, then the game: 1 when won, else 0.
int32_t ge_minigame_n10_mg02_escalade_play();
