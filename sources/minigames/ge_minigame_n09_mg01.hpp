// ge_minigame_n09_mg01: the dark maze of level 9.
//
// A walker crosses a dark town of four screens; only a square window of
// light around him shows the screen's picture. Holding the left button
// makes him jump to the pointer whenever the straight way there is open and
// short. Leaving a screen through an exit slides the view to the next
// screen. Three stages each have a goal on one screen and a time limit;
// a reached goal shows a story picture and starts the next stage, the third
// goal wins, a passed limit loses. Everything runs in the display; an
// intro card says how to walk before the first stage, and while it is
// played a band in the dark between the streets says it again with the
// time left. The goal is drawn centred where it is reached. A click on the
// way back at the top right leaves the maze unfinished (result 2); the
// walker does not walk toward it.
//
// Calls: ge_gameengine, ge_mouse, ge_audio (music and ambience), ge_effect
// (the story pictures), ge_cursor, qx_bitmap, qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigameleave.hpp"
#include "ge_vec2d.hpp"
#include "qx_singleton.hpp"

class qx_bitmap;

// The time limits of the three stages, ms.
extern const int32_t ge_minigame_n09_mg01_stagetimes[3];

// An exit of a screen, a bridge of a screen (screen pixels once loaded).
struct ge_minigame_n09_mg01_exit {
  int32_t x1, x2, y1, y2;  // the zone
  int32_t target;          // the screen it leads to
  int32_t arrivalx, arrivaly;
  int32_t direction;  // 0 down, 1 up, 2 right, 3 left
};
struct ge_minigame_n09_mg01_bridge {
  int32_t x, y;
  int32_t vertical;  // 1 the bridge across a vertical street
  int32_t save;      // its save picture, 1 or 2
};

class ge_minigame_n09_mg01 : public qx_singleton<ge_minigame_n09_mg01>, public ge_gameenginemodule {
 public:
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 42); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 42); }

  ge_minigame_n09_mg01();
  ~ge_minigame_n09_mg01() override;
  ge_minigame_n09_mg01(const ge_minigame_n09_mg01&) = delete;
  ge_minigame_n09_mg01& operator=(const ge_minigame_n09_mg01&) = delete;

  void setup();
  void loadbitmaps();
  void freebitmaps();
  void vignette(const char* name, int32_t duration);
  int32_t getresult() const { return result; }
  void update() override {}
  void display() override;

  // The state the tests read.
  int32_t getscreen() const { return screen; }
  int32_t getstage() const { return stage; }
  int32_t getwalkerx() const { return walkerx; }
  int32_t getwalkery() const { return walkery; }
  int32_t getscrolling() const { return scrolling; }
  int32_t getelapsed() const { return elapsed; }
  const ge_minigameleave& getleavebutton() const { return leavebutton; }
  // The goal of the stage in play, centre in screen pixels, and its screen.
  int32_t getgoalscreen() const;
  ge_vec2d getgoal() const;

 private:
  static constexpr const char* kFile = "sources/ge_minigame_n09_mg01.hpp";
  void walk();
  void drawframe(int32_t slidebegan);
  void drawslide();
  void drawhint();
  void timecheck();
  void goalcheck();
  void stopsounds();
  int32_t maskred(int32_t x, int32_t y) const;
  qx_bitmap* bridgepicture(const ge_minigame_n09_mg01_bridge& b) const;
  qx_bitmap* bridgesave(const ge_minigame_n09_mg01_bridge& b) const;

  qx_bitmap* masks[4] = {};
  qx_bitmap* pictures[4] = {};
  qx_bitmap* markers[4] = {};
  qx_bitmap* timerframe = nullptr;
  qx_bitmap* timerbar = nullptr;
  qx_bitmap* light = nullptr;
  qx_bitmap* walker = nullptr;
  qx_bitmap* goal = nullptr;
  int32_t screen = 0;
  int32_t stage = 0;
  int32_t elapsed = 0;
  int32_t walkerx = 0, walkery = 0;
  qx_bitmap* scrollfrom = nullptr;
  qx_bitmap* scrollto = nullptr;
  int32_t scrolling = 0;
  int32_t scrolltime = 0;
  int32_t scrolldirection = 0;
  qx_bitmap* vbridge = nullptr;
  qx_bitmap* hbridge = nullptr;
  qx_bitmap* vbridgesave1 = nullptr;
  qx_bitmap* vbridgesave2 = nullptr;
  qx_bitmap* hbridgesave1 = nullptr;
  qx_bitmap* hbridgesave2 = nullptr;
  int32_t result = 0;
  int32_t musicchannel = -1;
  ge_minigame_n09_mg01_exit exits[8] = {};          // two per screen
  ge_minigame_n09_mg01_bridge bridges[4][4] = {};   // per screen
  int32_t bridgecount[4] = {};
  ge_minigameleave leavebutton;
  int32_t leaving = 0;
  int32_t walking = 0;  // 1 while a walk begun away from the way back is held
};

// Runs the dark maze modally: 1 when won, 2 when left by the way back,
// else 0.
int32_t ge_minigame_n09_mg01_play();
