// ge_credits: the credits screen.
//
// The lines of the language's credits file rise over a background picture,
// centred, below a back button; holding the left mouse button speeds them
// up (to one screen height a second), letting go slows them back to 0.09
// screen heights a second. When the last line has left the top of the
// screen they all start again from below. A line that begins with the digit
// 0, 1 or 2 is drawn in that font without the digit; any other line whole in
// font 0. Font 2 is the screen's own, loaded while it exists.
//
// Credits file "locales/credits_<language>.txt": UTF-16 text after a 2-byte
// byte-order mark, read line by line with the script reader's comment
// rules.
//
// Calls: the module manager (fonts, loop), ge_button, ge_mouse, ge_font,
// ge_zerlan (scaling), qx_kes (line reader), qx_file, qx_mouse, qx_driver,
// qx_screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"
#include "qx_mem.h"
#include "qx_singleton.hpp"

class ge_button;

struct ge_creditsline {
  std::u16string text;  // without its font digit
  float x = 0, y = 0;
  int32_t font = 0;     // 0, 1 or 2
};

class ge_credits : public qx_singleton<ge_credits>, public ge_gameenginemodule {
 public:
  // Named "ge_credits"; hides and disables the item bar and loads font 2.
  ge_credits();
  // Frees everything, deletes font 2 and shows and enables the item bar.
  ~ge_credits() override;
  ge_credits(const ge_credits&) = delete;
  ge_credits& operator=(const ge_credits&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 11); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 11); }

  // The background, the back button and the lines of the credits file.
  void init();
  void update() override;
  void display() override;

  float getspeed() const { return speed; }
  int32_t getstarty() const { return starty; }
  const std::vector<ge_creditsline>& getlines() const { return lines; }
  ge_button* getbutton() const { return button; }

 private:
  static constexpr const char* kFile = "ge_credits_hpp";

  void readlines(const char* path);
  void layout();
  // The engine font number of a line's font 0, 1 or 2.
  int32_t enginefont(int32_t font) const { return font == 2 ? font2 : font; }

  qx_bitmap* background = nullptr;
  ge_button* button = nullptr;
  float speed = 0.09f;  // screen heights per second
  std::vector<ge_creditsline> lines;
  int32_t starty = 0;   // lines are drawn only above this row
  int32_t font2 = -1;   // the engine's number of the credits font
};
