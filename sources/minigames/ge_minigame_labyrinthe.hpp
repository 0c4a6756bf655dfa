// ge_minigamelabyrinthe: the maze seen through a light window.
//
// The screen is black but for a window around the pointer, where the maze
// picture (the sprite) shows through under a light picture. The player
// drags the pointer with the left button; a wall mask (walkable where the
// red of a pixel is above 0; every pixel of an absent mask is walkable)
// decides where it may go. Named hotspots are reached by coming within 100
// design units; the one named "sortie" is the exit and wins after the end
// delay. An optional clock of six pictures loses the game at once when it
// runs out. Optionally (the level-8 maze): the exit's picture drawn centred
// on the exit, where it is reached, in the dark too; what to do and the
// time left in bands over the dark; a way back, whose click leaves the
// maze unfinished (result "left") and drags nothing. A minigame of layout
// A, module name "labyrinthe".
//
// ge_minigame_labyrinthe_play runs the level-2 maze and shows the vignette
// of each hotspot reached; the game flow runs the level-8 maze itself and
// keeps the instance for a later run (ge_game::playlabyrinthe).
//
// Calls: the minigame base, ge_gameengine, ge_mouse, qx_screen, qx_mouse,
// qx_driver (the frame time), qx_str (names).
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_minigameleave.hpp"
#include "ge_vec2d.hpp"
#include "qx_singleton.hpp"

class ge_minigamelabyrinthe : public ge_gameenginemodule,
                              public qx_singleton<ge_minigamelabyrinthe>,
                              public ge_minigame_helper {
 public:
  static constexpr int32_t kHotspots = 10;
  static constexpr int32_t kClockFrames = 6;

  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 30); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 30); }

  ge_minigamelabyrinthe();
  ~ge_minigamelabyrinthe() override;
  ge_minigamelabyrinthe(const ge_minigamelabyrinthe&) = delete;
  ge_minigamelabyrinthe& operator=(const ge_minigamelabyrinthe&) = delete;

  // ---- Set-up, design units ----

  // At most 10; the name cut at 9 characters.
  void addhotspot(int32_t x, int32_t y, const char* name);
  void setwallmask(const char* file);
  void setlightbitmap(const char* file);
  void settimer(int32_t seconds, int32_t x, int32_t y, const char* file1, const char* file2, const char* file3,
                const char* file4, const char* file5, const char* file6);
  void setstart(int32_t x, int32_t y);
  // The picture drawn centred on the hotspot named "sortie".
  void setexitbitmap(const char* file);
  // The words of the key wrapped to cells glyph widths in a band at (x, y),
  // with the time left under it when there is a clock. A maze that says what
  // to do starts its clock at the player's first drag, not while the words
  // are read.
  void sethint(const char* key, int32_t x, int32_t y, int32_t cells);
  // The way back centred at (x, y): its normal and pressed pictures.
  void setleavebutton(int32_t x, int32_t y, const char* normal, const char* pressed);
  void reset();
  // The name of a hotspot newly come within reach since it was last handed
  // out; null otherwise.
  const char* getreachedhotspot();
  void close();

  void update() override;
  void display() override;

  // ---- Read by tests ----
  int32_t gethotspotcount() const { return hotspotcount; }
  int32_t getnearesthotspot() const { return nearesthotspot; }
  int32_t gettimeleft() const { return timeleft; }
  // The clock picture the display draws, 0..5; -1 without a clock.
  int32_t getclockframe() const;
  // The exit's centre, screen pixels; (-1, -1) without one.
  ge_vec2d getexit() const;
  const ge_minigameleave& getleavebutton() const { return leavebutton; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_labyrinthe_hpp";

  // Walkable: the red of the mask pixel (the nearest edge pixel outside)
  // above 0; everywhere without a mask.
  bool walkable(int32_t px, int32_t py);
  void freeclock();

  int32_t hotspotcount = 0;
  ge_vec2d hotspots[kHotspots];
  char hotspotnames[kHotspots][10] = {};
  int32_t lasthotspot = -1;
  int32_t nearesthotspot = -1;
  qx_bitmap* light = nullptr;
  qx_bitmap* wallmask = nullptr;
  qx_bitmap* timerframes[kClockFrames] = {};
  int32_t timeron = 0;
  int32_t timeleft = 0;
  int32_t timetotal = 0;
  int32_t timerx = 0;
  int32_t timery = 0;
  qx_bitmap* exitpicture = nullptr;
  char hintkey[16] = {};
  int32_t hintx = 0, hinty = 0, hintcells = 0;
  ge_minigameleave leavebutton;
  int32_t dragging = 0;  // 1 while a drag begun away from the way back is held
  int32_t started = 0;   // 1 once the first drag has begun (the clock runs)
};

// The level-2 maze: true when its exit was reached.
bool ge_minigame_labyrinthe_play();
