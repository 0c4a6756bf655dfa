// ge_effect: screen transitions and text effects.
//
// Blocking visual effects played between and inside scenes: pictures drawn
// once, pictures that slide in with a bounce, curtains that open or close,
// pictures that grow from a point or shrink into it, rectangles that zoom,
// a fade, an iris, texts that type themselves, and a modal close-up page.
// Every looping effect runs its own presents (no module update runs), ends
// early on a released click where it says so, returns at once when quit is
// requested (then without its final state) and otherwise leaves its last
// picture on the screen.
//
// Pictures drawn flat and slid in are copied, but one with a transparent
// surround is blended over what lies under it.
//
// Coordinates and sizes are design units of the 1024 x 768 screen unless
// said otherwise; pictures are loaded by file name and resized by the same
// rule, and freed before the effect returns. Sound arguments name a sound
// played once at the start (an empty name plays nothing). A duration of 0
// or less runs no frame: the effect goes straight to its final state.
//
// Calls: ge_gameengine (present, display pass, wait, pages, modal levels),
// ge_cursor, ge_page, ge_font, ge_subtitle, qx_screen, qx_bitmap, qx_sound,
// qx_mouse, qx_driver.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_singleton.hpp"
#include "qx_types.h"

class ge_page;
struct qx_tbitmap;

class ge_effect : public qx_singleton<ge_effect> {
 public:
  ge_effect();
  ~ge_effect() override {}

  // 1 when the last looping effect was ended by a click, with where the
  // button was let go (screen pixels); 0, and nothing written, otherwise.
  int32_t getendingclick(int32_t* x, int32_t* y) const;

  // ---- Drawn at once ----

  void drawalphasprite(const char* file, int32_t x, int32_t y);
  void drawflatsprite(const char* file, int32_t x, int32_t y);
  // The locale text of the key in the font and grey level, wrapped to width
  // glyph cells, then presented at once.
  void drawtext(const char* key, int32_t x, int32_t y, int32_t width, int32_t alignment, int32_t font, int32_t grey);
  // Black text of font 0 on a white box of alpha 192; not presented.
  void drawtext(const char* key, int32_t x, int32_t y, int32_t width);
  void drawstring(const char* text, int32_t x, int32_t y, int32_t width, int32_t alignment, int32_t font,
                  int32_t grey);

  // ---- Curtains (the picture splits at the vertical centre line) ----

  // A opens from the middle and shows B.
  void strandin(const char* filea, const char* fileb);
  // The same with keyed drawing (mode 6), four times as fast after the
  // first frame.
  void strandinkeyed(const char* filea, const char* fileb);
  // The picture's halves close over the screen from both sides.
  void strandinclosing(const char* file);
  // The same keyed, over a copy of the screen, four times as fast.
  void strandinkeyedclosing(const char* file);
  // The opening on both drawing screens in step; the drawing screen is 1 at
  // the end.
  void doublestrandin(const char* filea0, const char* fileb0, const char* filea1, const char* fileb1);
  void doublestrandout(const char* filea, const char* fileb);

  // ---- Slides ----

  // The bounce slide of a loaded picture from (x0, y0) to (x1, y1): it
  // reaches the end at 8/10 of ms, passes it, and comes back by ms. Option
  // bit 0 set: a click does not end it.
  void slidebitmap(qx_tbitmap* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms, int32_t mode,
                   const char* sound, int32_t volume, int32_t option);
  void slide(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms, const char* sound,
             int32_t volume, int32_t option);
  void slidemode(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms, const char* sound,
                 int32_t volume, int32_t mode);
  // A on screen 0 and B on screen 1 in a straight line; a click ends it;
  // the drawing screen is left as it was.
  void doubleslide(const char* filea, const char* fileb, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms,
                   const char* sound, int32_t volume);

  // ---- Growing, shrinking and fading ----

  // Grows from nothing to full size, centred on (x, y).
  void slidealpha(const char* file, int32_t x, int32_t y, int32_t ms, const char* sound, int32_t volume);
  // The same with (x, y) the top-left corner of the full picture.
  void slidealphacorner(const char* file, int32_t x, int32_t y, int32_t ms, const char* sound, int32_t volume);
  // Shrinks from full size to nothing, centred on (x, y) / from the
  // rectangle whose top-left corner is (x, y).
  void slidealphashrink(const char* file, int32_t x, int32_t y, int32_t ms, const char* sound, int32_t volume);
  void slidealphashrinkcorner(const char* file, int32_t x, int32_t y, int32_t ms, const char* sound, int32_t volume);
  // The picture's rectangle moves from (x0, y0, w0, h0) to (x1, y1, its full
  // size) / from (x0, y0, full size) to (x1, y1, w1, h1).
  void zoomin(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w0, int32_t h0, int32_t ms,
              const char* sound, int32_t volume, int32_t mode);
  void zoomout(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t ms,
               const char* sound, int32_t volume, int32_t mode);
  // Fades the picture in over the screen, centred on (x, y); a click ends it.
  void showsprite(const char* file, int32_t x, int32_t y, int32_t ms);
  // Fades the sprite out over the under-picture; a click ends it.
  void hidesprite(const char* sprite, const char* under, int32_t x, int32_t y, int32_t ux, int32_t uy, int32_t ms);
  // Darkens the screen to black; a click ends it.
  void fadeout(int32_t ms);
  // A black iris closes on the screen's centre.
  void irisclose(int32_t ms);

  // ---- Texts that type themselves ----

  void progressivetext(const char* key, int32_t x, int32_t y, int32_t width, const char* sound, int32_t volume,
                       int32_t box);
  void textmonologue(const char* key, int32_t x, int32_t y, int32_t width, const char* speaker, int32_t px,
                     int32_t py, const char* sound, int32_t volume);

  // ---- Modal close-up ----

  // Runs the zoom page over the background page (and the extra pages) at a
  // new modal level until its zone "quit1" is clicked or quit is requested,
  // then unloads them and gives the cursor manager the page to restore.
  void showzoompage(ge_page* restore, const char* background, const char* zoom, const char* const* extra,
                    int32_t count);

 private:
  ge_gameengine* engine = nullptr;
};
