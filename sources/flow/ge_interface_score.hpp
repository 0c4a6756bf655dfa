// ge_interface_score: the score screen and the ranks of the score.
//
// Five ranks by the profile's total score: 0 up to 999, 1 up to 2,499, 2 up
// to 4,499, 3 up to 6,999, 4 from 7,000 on. Each has a title in the locale
// table (the main menu shows its profile's) and a lighting colour.
//
// The screen, shown after a level when the game is saved with its score,
// lays a panel with one row per rank over the current picture (lowest at
// the bottom): the emblems bounce in from the left and the titles rise from
// below, then the ranks light up one after the other, faster and faster, up
// to the player's; that rank's emblem zooms in, a comment chosen by the
// points won in the level is written, the profile is saved and an arrow
// button slides in. Clicking it closes the screen, and both drawing screens
// show again what they showed before. The whole animation runs inside the
// screen's first display; a click shortens its waits and effects.
//
// Calls: the module manager, ge_effect, ge_button, ge_mouse, ge_cursor,
// ge_font, ge_subtitle, ge_zerlan (profile, scaling), ge_audio, ge_frontend,
// qx_bitmap, qx_screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_vec2d.hpp"
#include "qx_bitmap.hpp"
#include "qx_mem.h"
#include "qx_singleton.hpp"

class ge_button;

// Runs the whole screen over the current picture; returns when it closes.
void ge_interface_score_show();

class ge_interface_score : public ge_gameenginemodule, public qx_singleton<ge_interface_score> {
 public:
  enum : int32_t { NBRANK = 5 };

  // Named "ge_interface_score", priority 20.
  ge_interface_score();
  // Frees what init made (the saved screens drawn back first).
  ~ge_interface_score() override;
  ge_interface_score(const ge_interface_score&) = delete;
  ge_interface_score& operator=(const ge_interface_score&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 81); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 81); }

  // The rank 0 to 4 of a score.
  static int32_t getrank(int32_t score);
  // The locale text of the rank's title; empty for another rank or a title
  // missing from the table. Valid until the table changes.
  static const char16_t* gettitle(int32_t rank);
  // The comment key for the points won in a level.
  static const char* getcomment(int32_t gain);
  // The waits before each lit rank and the last one before the zoom, in
  // ms: 500, then two thirds of the previous one each time.
  static int32_t getdelay(int32_t step);

  // The colour of a rank (another value leaves it unchanged).
  void setcolour(int32_t rank);
  // Both screens saved, the pictures loaded, the button and titles made.
  void init();
  void update() override;
  void display() override;

  void setscore(int32_t value) { score = value; }
  int32_t getscore() const { return score; }
  void setcommentkey(const char* key);
  const char* getcommentkey() const { return commentkey; }
  const uint8_t* getcolour() const { return colour; }
  ge_button* getbutton() const { return button; }
  // 1 once the first display has played the animation through.
  int32_t isshown() const { return shown; }
  // 1 while the animation plays.
  static int32_t isanimating();

 private:
  static constexpr const char* kFile = "ge_interface_score_hpp";

  void maketitles();
  void animate();
  void free();

  int32_t built = 0;
  int32_t shown = 0;
  int32_t score = 0;
  uint8_t colour[3] = {255, 255, 255};
  char commentkey[12] = {};
  qx_bitmap* titles[NBRANK] = {};
  qx_bitmap* panel = nullptr;
  qx_bitmap* overlay = nullptr;
  qx_bitmap* savedscene = nullptr;
  qx_bitmap* savedoverlay = nullptr;
  qx_bitmap* arrow[3] = {};  // normal, hover, pressed
  ge_button* button = nullptr;
};
