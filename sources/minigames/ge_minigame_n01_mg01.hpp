// ge_minigame_n01_mg01: the keypad of levels 1 and 7.
//
// A panel of ten symbol buttons, a row showing up to five entered symbols,
// a validate and a leave button. Five symbols are entered and validated;
// only the fixed code is accepted. A rejected code plays the refusal,
// counts one failure in ge_minigame_n01_mg01_failures (the calling level
// reads it for its score and clears it) and clears the row, whose places
// show the refusal's red crosses and its words for a moment (or until the
// next symbol); no button erases a single symbol. The row's places are
// those of ge_minigame_places. The module drives its own buttons (they are not
// listed with the module manager) and removes itself from the manager when
// deleted. ge_minigame_n01_mg01_play runs it modally and returns 1 when the
// code was accepted, 0 when the player left (or quit the game).
//
// Calls: ge_gameengine, ge_button, ge_mouse, ge_audio (through the
// minigame base), ge_effect (the intro card), qx_screen.
#pragma once

#include <cstdint>

#include "ge_button.hpp"
#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"

// The accepted code, as symbol indices in order.
extern const int32_t ge_minigame_n01_mg01_code[5];
// Rejected codes since the calling level last cleared it.
extern int32_t ge_minigame_n01_mg01_failures;

class ge_minigame_n01_mg01 : public qx_singleton<ge_minigame_n01_mg01>, public ge_gameenginemodule {
 public:
  static constexpr int32_t kSymbols = 10;
  static constexpr int32_t kEntries = 5;

  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 30); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 30); }

  ge_minigame_n01_mg01();
  ~ge_minigame_n01_mg01() override;
  ge_minigame_n01_mg01(const ge_minigame_n01_mg01&) = delete;
  ge_minigame_n01_mg01& operator=(const ge_minigame_n01_mg01&) = delete;

  // Loads the pictures and builds the buttons; once after construction.
  void setup();
  // 1 when the five entries equal the code in order.
  bool checkcode() const;
  void update() override;
  void display() override;

  int32_t getresult() const { return result; }
  int32_t getentrycount() const { return entrycount; }
  int32_t getentry(int32_t i) const { return i >= 0 && i < kEntries ? entries[i] : -1; }
  // Milliseconds the refusal of the last rejected code is still shown.
  int32_t getrefusaltime() const { return refusaltime; }
  // The buttons, for the tests' gestures; null before setup.
  const ge_button* getsymbolbutton(int32_t symbol) const {
    return symbol >= 0 && symbol < kSymbols ? symbolbuttons[symbol] : nullptr;
  }
  const ge_button* getvalidatebutton() const { return validatebutton; }
  const ge_button* getleavebutton() const { return leavebutton; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_n01_mg01_hpp";

  void clearentries();

  qx_bitmap* background = nullptr;
  ge_button* leavebutton = nullptr;
  qx_bitmap* leavenormal = nullptr;
  qx_bitmap* leavepressed = nullptr;
  qx_bitmap* leavehover = nullptr;
  ge_button* validatebutton = nullptr;
  qx_bitmap* validatenormal = nullptr;
  qx_bitmap* validatepressed = nullptr;
  qx_bitmap* validatehover = nullptr;
  ge_button* symbolbuttons[kSymbols] = {};
  qx_bitmap* symbolnormal[kSymbols] = {};
  qx_bitmap* symbolpressed[kSymbols] = {};
  qx_bitmap* symbolhover[kSymbols] = {};
  qx_bitmap* symbolentry[kSymbols] = {};
  int32_t entrycount = 0;
  int32_t entries[kEntries] = {-1, -1, -1, -1, -1};
  qx_bitmap* refusal = nullptr;  // a place of the row refusing a code
  int32_t refusaltime = 0;       // ms the refusal is still shown
  int32_t result = 0;  // 0 left, 1 accepted
  int32_t entryx = 0;  // the entry row's drawing position between passes
};

// Runs the keypad modally: 1 when the code was accepted, 0 otherwise.
int32_t ge_minigame_n01_mg01_play();
