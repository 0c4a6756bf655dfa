// ge_option: the options screen.
//
// A background with three sliders whose knobs the player drags: the music
// volume, the sound-effects volume and the third option value of the
// current profile slot; a back button leaves the screen and a credits
// button runs the credits over it. The two volumes are written into the
// profile while a knob moves and heard at once; the third value is only
// read back by the flow when the screen closes. Only the first two knobs
// are drawn; the third slider's knob is invisible but can be grabbed.
//
// Knob positions are the knobs' left edges in design units, 360 to 855,
// kept program-wide between two openings of the screen (607 at start). A
// value v (0..255) puts a knob at 360 + v * 495 / 256, and a position
// reads back as the exact inverse, so opening and closing the screen
// without touching it keeps every value.
//
// Calls: the module manager, ge_button, ge_mouse, ge_zerlan (profile,
// scaling), ge_audio, ge_game (credits), qx_bitmap, qx_mouse, qx_screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"
#include "qx_mem.h"
#include "qx_singleton.hpp"

class ge_button;

enum : int32_t {
  GE_OPTION_KNOBS = 3,
  GE_OPTION_KNOBMIN = 360,
  GE_OPTION_KNOBMAX = 855,
};

// The knob position of a value (clamped to 0..255).
int32_t ge_option_knobposition(int32_t value);
// The value 0..255 of a knob position (clamped to the track).
int32_t ge_option_knobvalue(int32_t position);
// The program-wide knob positions (design units).
int32_t ge_option_getknob(int32_t index);

class ge_option : public qx_singleton<ge_option>, public ge_gameenginemodule {
 public:
  // Named "ge_option".
  ge_option();
  ~ge_option() override;
  ge_option(const ge_option&) = delete;
  ge_option& operator=(const ge_option&) = delete;
  // Zero-filled, tagged with this header.
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 13); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 13); }

  // Loads the pictures and makes the two buttons; no knob is dragged.
  void init();
  // Knob index (0..2) put at the position of value (0..255).
  void setknob(int32_t index, int32_t value);
  void update() override;
  void display() override;

  int32_t getdragged() const { return dragged; }
  ge_button* getbackbutton() const { return backbutton; }
  ge_button* getcreditsbutton() const { return creditsbutton; }

 private:
  static constexpr const char* kFile = "ge_option_hpp";

  qx_bitmap* background = nullptr;
  ge_button* backbutton = nullptr;
  ge_button* creditsbutton = nullptr;
  qx_bitmap* knob = nullptr;
  int32_t dragged = -1;  // the slider being dragged, -1 none
};
