// ge_minigame_n07_mg01: picture restoring, the search puzzle of level 7.
//
// A picture fills the screen; around the pointer a soft-edged lens (the
// brush's alpha above 62) shows the hidden version of the same picture.
// When the pointer stands exactly on a red pixel of the hidden picture
// inside the lens, the picture is found: its restored version slides in,
// and the next of four pictures follows. No click is needed. A band at the
// top left counts the marks found ("Marks found: 1 / 4"); the way back at
// the bottom left ends the run unfinished. A looping
// sound plays from set-up until the fourth find or the deletion. All the
// work is in the display pass; there is no result: the game flow's
// launcher (ge_game::playn07mg01) creates, runs and deletes it, and the
// run ends at the fourth find or when the player quits.
//
// Calls: ge_gameengine, ge_mouse, ge_effect (the restored picture),
// ge_audio, ge_game (the sound-effects volume), qx_screen (the back
// buffer), qx_bitmap.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"

// The restored pictures, by the index of the picture in play.
extern const char* const ge_minigame_n07_mg01_restored[4];

class ge_minigame_n07_mg01 : public qx_singleton<ge_minigame_n07_mg01>, public ge_gameenginemodule {
 public:
  static constexpr int32_t kPictures = 4;

  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 30); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 30); }

  ge_minigame_n07_mg01();
  ~ge_minigame_n07_mg01() override;
  ge_minigame_n07_mg01(const ge_minigame_n07_mg01&) = delete;
  ge_minigame_n07_mg01& operator=(const ge_minigame_n07_mg01&) = delete;

  // Loads the pictures and the brush, starts the looping sound.
  void setup();
  void update() override {}
  void display() override;

  // The picture in play, 0 to 4 (4: all found); the looping sound's
  // channel, -1 when none.
  int32_t getcurrent() const { return current; }
  // 1 once the player took the way back.
  int32_t isleft() const { return left; }
  int32_t getloopchannel() const { return loopchannel; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_n07_mg01.hpp";

  // Runs the find of the picture in play; true when it was the last.
  bool found();
  void drawleave();

  qx_bitmap* pictures[kPictures] = {};
  qx_bitmap* hiddenpictures[kPictures] = {};
  qx_bitmap* brush = nullptr;
  qx_bitmap* leavenormal = nullptr;
  qx_bitmap* leavepressed = nullptr;
  int32_t current = 0;
  int32_t left = 0;
  int32_t loopchannel = -1;
};
