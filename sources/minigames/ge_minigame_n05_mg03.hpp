// ge_minigame_n05_mg03: the symbol codes of level 5.
//
// Ten symbol tiles stand on a board (drawing screen 1); a press on a tile
// enters its digit, two at most, with no way to erase. Leave and validate
// act on a click (let go over the button it was pressed on). Validate compares
// the two digits with the four codes of the level's puzzle: a code not yet
// accepted in this level run is accepted (its part flag set), anything
// else is refused; either way the run ends, and so does leave. A button
// at the top left shows a second view (drawing screen 0) with a return
// button. The board's hit tests run in the display pass on the engine's
// raw button state (a press shows until read, so a click within one frame
// counts); the update only switches the views. The module removes itself
// from the manager when deleted, after the press that ended it was
// released.
//
// Calls: ge_gameengine, ge_button, ge_mouse, ge_font, ge_effect (the intro
// card), ge_audio (through the minigame base), qx_mouse, qx_screen.
#pragma once

#include <cstdint>

#include "ge_button.hpp"
#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"

// The code of each part of the level's puzzle.
extern const char* const ge_minigame_n05_mg03_codes[4];
// 1 for each part whose code was accepted in this level run.
extern uint8_t ge_minigame_n05_mg03_partsdone[4];

class ge_minigame_n05_mg03 : public qx_singleton<ge_minigame_n05_mg03>, public ge_gameenginemodule {
 public:
  static constexpr int32_t kTiles = 10;

  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 30); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 30); }

  ge_minigame_n05_mg03();
  ~ge_minigame_n05_mg03() override;
  ge_minigame_n05_mg03(const ge_minigame_n05_mg03&) = delete;
  ge_minigame_n05_mg03& operator=(const ge_minigame_n05_mg03&) = delete;

  // Loads the pictures, builds the view buttons and draws both views'
  // backgrounds; once after construction. Drawing screen 1 stays selected.
  void setup();
  void update() override;
  void display() override;

  int32_t getresult() const { return result; }
  const char* getcode() const { return codetext; }
  // The view buttons, for the tests' gestures; null when absent.
  const ge_button* getviewbutton() const { return viewbutton; }
  const ge_button* getreturnbutton() const { return returnbutton; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_n05_mg03.hpp";

  void validate();
  ge_button* screenbutton(int32_t screen) const { return screen == 0 ? returnbutton : viewbutton; }

  qx_bitmap* background = nullptr;
  qx_bitmap* secondpicture = nullptr;
  qx_bitmap* symbolnormal[kTiles] = {};
  qx_bitmap* symbolpressed[kTiles] = {};
  int32_t codelength = 0;
  char codetext[4] = {};
  int32_t result = 0;
  qx_bitmap* leavenormal = nullptr;
  qx_bitmap* leavepressed = nullptr;
  qx_bitmap* validatenormal = nullptr;
  qx_bitmap* validatepressed = nullptr;
  qx_bitmap* returnnormal = nullptr;
  qx_bitmap* returnpressed = nullptr;
  ge_button* returnbutton = nullptr;
  qx_bitmap* viewnormal = nullptr;
  qx_bitmap* viewpressed = nullptr;
  ge_button* viewbutton = nullptr;
  int32_t heldsymbol = 0;  // tile held + 1; -1 none; 0 not armed yet
  // Where the press being held started; a press held when the board
  // starts is taken as one elsewhere.
  enum : int32_t { kNobutton, kLeave, kValidate, kElsewhere };
  int32_t pressedbutton = kElsewhere;
};

// Runs the board modally: 1 when a code not accepted before was
// validated, else 0.
int32_t ge_minigame_n05_mg03_play();
// Clears the four part flags (the level's start).
void ge_minigame_n05_mg03_resetparts();
// True when all four parts are done.
bool ge_minigame_n05_mg03_allpartsdone();
