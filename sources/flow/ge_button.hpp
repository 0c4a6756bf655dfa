// ge_button: the push button of every game screen and minigame.
//
// Up to four pictures (normal, pressed, hover, disabled), a hit rectangle in
// screen pixels with an optional per-pixel alpha test on the normal picture,
// a click sound, visible and enabled switches, and a slide-in from the
// screen corner nearest to the button. A button is a module but never in the
// manager's list: its owner calls input with the mouse module from its own
// update, reads getstate (0 idle, 1 pressed, 2 clicked) and calls display
// from its own display, and deletes the buttons it made.
//
// Pictures handed in stay the caller's; pictures the button loads from a
// file are its own: freed when replaced, when the button is suspended
// (and reloaded by resume) and when it is destroyed.
//
// Calls: qx_bitmap (pictures, alpha), qx_filememory (files read whole),
// qx_screen (drawing), qx_mouse and qx_driver (idle time and frame time of
// the slide), ge_audio (the click), ge_zerlan (design-screen scaling).
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_vec2d.hpp"
#include "qx_bitmap.hpp"

enum : int32_t {
  GE_BUTTON_IDLE = 0,
  GE_BUTTON_PRESSED = 1,  // the left button is down over the button
  GE_BUTTON_CLICKED = 2,  // released over it after a press or hold on it
};

class ge_button : public ge_gameenginemodule {
 public:
  ge_button() {}
  // The normal picture is the given one (not owned); a size of 0, 0 takes
  // the picture's; the size is scaled from the design screen and the
  // picture resized to it. A click sound, when given, is set as setsound.
  ge_button(qx_bitmap* bitmap, ge_vec2d position, ge_vec2d size, int32_t alpha, const char* sound = nullptr);
  // The normal picture loaded from the file and owned; position as given,
  // size (or the picture's when both are 0) scaled, the picture resized.
  ge_button(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha, const char* sound);
  ~ge_button() override;
  ge_button(const ge_button&) = delete;
  ge_button& operator=(const ge_button&) = delete;

  // Handed-in pictures: a picture the button owned in that slot is freed;
  // the new one is resized to the button's size and stays the caller's.
  void setnormalbitmap(qx_bitmap* bitmap) { setslot(kNormal, bitmap); }
  void setpressedbitmap(qx_bitmap* bitmap) { setslot(kPressed, bitmap); }
  void sethoverbitmap(qx_bitmap* bitmap) { setslot(kHover, bitmap); }
  void setdisabledbitmap(qx_bitmap* bitmap) { setslot(kDisabled, bitmap); }
  // Pictures from files, owned; a slot that cannot be loaded stays empty.
  void loadnormalbitmap(const char* name) { loadslot(kNormal, name); }
  void loadpressedbitmap(const char* name) { loadslot(kPressed, name); }
  void loadhoverbitmap(const char* name) { loadslot(kHover, name); }
  void loaddisabledbitmap(const char* name) { loadslot(kDisabled, name); }
  qx_bitmap* getnormalbitmap() const { return slots[kNormal].bitmap; }
  qx_bitmap* getpressedbitmap() const { return slots[kPressed].bitmap; }
  qx_bitmap* gethoverbitmap() const { return slots[kHover].bitmap; }
  qx_bitmap* getdisabledbitmap() const { return slots[kDisabled].bitmap; }

  void setposition(int32_t x, int32_t y) { position = ge_vec2d(x, y); }
  void setposition(ge_vec2d p) { position = p; }
  ge_vec2d getposition() const { return position; }
  // The hit rectangle only: pictures are not resized.
  void setsize(int32_t width, int32_t height) { size = ge_vec2d(width, height); }
  void setsize(ge_vec2d s) { size = s; }
  ge_vec2d getsize() const { return size; }
  // -1 (no pixel test) to 255: a point hits where the normal picture's alpha
  // is greater than the threshold.
  void setalpha(int32_t value) { alpha = value < -1 ? -1 : value > 255 ? 255 : value; }
  int32_t getalpha() const { return alpha; }
  void show() { visible = 1; }
  void hide() { visible = 0; }
  void enable() { enabled = 1; }
  void disable() { enabled = 0; }
  // The pressed look, whatever the mouse does (the next input may change it).
  void setdown() { down = 1; }
  void resetdown() { down = 0; }
  int32_t isdown() const { return down; }
  int32_t getstate() const { return state; }
  void setsound(const char* name);
  int32_t ishover() const { return hover; }
  int32_t issliding() const { return sliding; }

  // 0 when the button took the mouse in this call (a press, a hold or a
  // click over it), 1 otherwise.
  int32_t input(ge_mouse* mouse) override;
  // Advances a running slide, then draws.
  void display() override;
  // Frees the pictures loaded from files; resume loads them again.
  void suspend() override;
  void resume() override;
  // Starts a slide into the current position from the nearest corner,
  // arriving after about 400 ms.
  void slidein();
  // The normal picture at (x, y) unless down, then the pressed one at the
  // button's position when down.
  void drawat(int32_t x, int32_t y);
  // The normal picture at p when not down or when there is no pressed one,
  // then the pressed one at the button's position when down.
  void drawat(ge_vec2d p);

 private:
  enum : int32_t { kNormal, kPressed, kHover, kDisabled, kSlots };
  struct slot {
    qx_bitmap* bitmap = nullptr;
    char name[512] = {};  // the file it was loaded from; empty when handed in
    int32_t owned = 0;    // 1 when the button loaded it and frees it
  };

  void setslot(int32_t which, qx_bitmap* bitmap);
  void loadslot(int32_t which, const char* name);
  void dropslot(int32_t which);
  static qx_bitmap* loadfile(const char* name);
  void draw(qx_bitmap* bitmap, int32_t x, int32_t y);

  slot slots[kSlots];
  ge_vec2d position;
  ge_vec2d slidetarget;
  int32_t slidespeedx = 0, slidespeedy = 0;  // pixels per second
  int32_t sliding = 0;
  ge_vec2d size;
  int32_t visible = 1;
  int32_t state = GE_BUTTON_IDLE;
  int32_t enabled = 1;
  int32_t down = 0;
  int32_t hover = 0;
  int32_t alpha = -1;
  char sound[512] = {};  // played when the button is pressed; empty for none
};
