// ge_minigame_amulette: the amulet, the brushing puzzle of levels 8
// (variant 0) and 11 (variant 1).
//
// A covered picture fills the screen. While the left button is down a soft
// brush under the pointer paints the uncovered picture into it, once a
// frame, so soft edges fill in over repeated strokes. With the pointer
// strictly inside the target rectangle the rectangle is sampled on a
// 4-pixel grid; when enough samples match the uncovered picture the
// puzzle is won and the module leaves the frame loop one second later.
// The way back at the bottom left leaves the puzzle unfinished (a click on
// it brushes nothing); there is no way to lose.
//
// Calls: ge_minigame_helper, ge_mouse, ge_audio (the looping brushing
// sound), ge_effect and ge_game (the intro), qx_bitmap, qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_minigameleave.hpp"
#include "qx_singleton.hpp"

class ge_minigame_amulette : public ge_minigame_helper,
                             public qx_singleton<ge_minigame_amulette>,
                             public ge_gameenginemodule {
 public:
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 40); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 40); }

  ge_minigame_amulette();
  ~ge_minigame_amulette() override;
  ge_minigame_amulette(const ge_minigame_amulette&) = delete;
  ge_minigame_amulette& operator=(const ge_minigame_amulette&) = delete;

  // Loads the variant's content (0 or 1; another variant loads nothing).
  void setup();
  // Frees the pictures and stops the brushing sound; the module stays.
  void close();
  void update() override;
  void display() override;

  int32_t variant = 0;

  int32_t getmatchcount() const { return matchcount; }
  int32_t gettargetcount() const { return targetcount; }
  int32_t gettargetx() const { return targetx; }
  int32_t gettargety() const { return targety; }
  int32_t gettargetwidth() const { return targetwidth; }
  int32_t gettargetheight() const { return targetheight; }
  int32_t getbrushsoundon() const { return brushsoundon; }
  // The way back's centre, screen pixels.
  int32_t getleavex() const { return leavebutton.x; }
  int32_t getleavey() const { return leavebutton.y; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_amulette.hpp";
  void stroke();
  void count();

  qx_bitmap* revealpicture = nullptr;  // 16 bits: what brushing uncovers
  qx_bitmap* insetpicture = nullptr;   // source of the target rectangle
  qx_bitmap* shownpicture = nullptr;   // 32 bits: shown and painted into
  qx_bitmap* brush = nullptr;          // 32 bits: its alpha shapes a stroke
  qx_bitmap* brushstamp = nullptr;     // the stroke buffer
  int32_t matchcount = 0;
  int32_t targetcount = 0;
  int32_t wontime = 0;
  int32_t targetx = 0, targety = 0, targetwidth = 0, targetheight = 0;
  int32_t brushx = 0, brushy = 0;
  int32_t brushing = 0;
  int32_t stroking = 0;  // 1 while a stroke begun away from the way back is held
  int32_t brushchannel = 0;
  int32_t brushsoundon = 0;
  ge_minigameleave leavebutton;
};

// Runs the amulet of that variant modally (its intro first): 1 when the
// amulet was uncovered, 0 when the player took the way back (or quit).
int32_t ge_minigame_n08_mg01_amulette_play(int32_t variant);
