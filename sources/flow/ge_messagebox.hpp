// ge_messagebox: the game's modal question.
//
// A box picture with a localized text and one or two buttons that slide in
// from the screen corners, run as a module at a modal level of its own over
// whatever was on the screen, and answered with a number. One call does
// everything: it saves both screens and the state it disturbs (leave and
// quit requests, cursor, displayed and drawing screens, the item bar's
// flags), runs the box until it is answered, restores everything and
// returns the answer.
//
// Forms and answers:
//   0 one button                     1 when clicked
//   1 two buttons                    1 the right one, 0 the left one
//   2 two buttons, Esc and joystick  3 the right one; 2 the left one, Esc,
//                                    or joystick button 9 let go
//   3 no button                      4 one frame after the text is shown
//   any                              -1 when a box is already open, or the
//                                    player quit while it ran
//
// Calls: the module manager, ge_cursor, ge_button, ge_mouse, ge_font,
// ge_subtitle, qx_bitmap, qx_screen, qx_keyboard, qx_joystick,
// qx_filememory.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"

class ge_button;

enum : int32_t {
  GE_MESSAGEBOX_NOTICE = 0,
  GE_MESSAGEBOX_YESNO = 1,
  GE_MESSAGEBOX_QUIT = 2,
  GE_MESSAGEBOX_TEXT = 3,
};

class ge_messagebox : public qx_singleton<ge_messagebox>, public ge_gameenginemodule {
 public:
  // Named "ge_messagebox", priority 20.
  ge_messagebox();
  // Puts both saved screens back and frees the pictures and buttons when
  // the box was built.
  ~ge_messagebox() override;
  ge_messagebox(const ge_messagebox&) = delete;
  ge_messagebox& operator=(const ge_messagebox&) = delete;
  // Zero-filled, tagged with this header.
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 69); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 69); }

  void update() override;
  void display() override;
  // Saves both screens, loads the pictures of the form and makes its
  // buttons; the first update calls it.
  void build();
  // The saved screens drawn back, everything owned freed.
  void free();

  int32_t getresult() const { return result; }
  int32_t getform() const { return form; }
  void setform(int32_t value) { form = value; }
  void setoverlay(int32_t value) { overlay = value; }
  // Copies at most 11 characters.
  void setkey(const char* key);
  // The right-hand (first) and left-hand (second) buttons; null before the
  // build and for forms without them.
  ge_button* getfirstbutton() const { return firstbutton; }
  ge_button* getsecondbutton() const { return secondbutton; }

 private:
  int32_t built = 0;
  int32_t result = -1;
  int32_t form = -1;
  int32_t textdrawn = 0;
  int32_t previousjoystick = 0;  // button 9 in the previous frame (form 2)
  char key[12] = {};
  qx_bitmap* box = nullptr;         // drawn on screen 1; restores the pixels under the buttons
  qx_bitmap* overlaypicture = nullptr;  // drawn on screen 0 when the overlay flag is set
  qx_bitmap* savedscene = nullptr;  // screen 1 as it was when the box was built
  qx_bitmap* savedoverlay = nullptr;  // screen 0 likewise
  qx_bitmap* first[3] = {};         // normal, hover, pressed
  qx_bitmap* second[3] = {};
  ge_button* firstbutton = nullptr;
  ge_button* secondbutton = nullptr;
  int32_t overlay = 0;

  static constexpr const char* kFile = "sources/ge_messagebox_hpp";
};

// The question (text key of the locale table, form, overlay flag); the
// answer as above. Asked while the locale table is empty, the box takes its
// words from the locale of the engine's language, else the host's.
int32_t ge_messagebox_ask(const char* key, int32_t form, int32_t overlay);
// 1 while a box runs.
int32_t ge_messagebox_isopen();
