// ge_effect: screen transitions and text effects (see ge_effect.hpp).
#include "ge_effect.hpp"

#include <cstring>

#include "ge_cursor.hpp"
#include "ge_effectdraw.h"
#include "ge_font.h"
#include "ge_page.hpp"
#include "ge_scale.h"
#include "ge_subtitle.h"
#include "ge_textboxes.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_unicode.h"

namespace {

enum : int32_t { kCopy = 0, kKeyed = 6, kAlpha = 8, kModulatedAlpha = 9 };
constexpr int32_t kUnits = 512;

// Sizes are design units until here: the picture is resized to the real screen, so callers measure
// it in screen pixels afterwards. The caller frees it; null means the file did not load.
qx_tbitmap* loadscaled(const char* file) {
  qx_tbitmap* b = qx_bitmap_load(file);
  if (b) qx_bitmap_changesize(b, ge_scalex(qx_bitmap_getsizex(b)), ge_scaley(qx_bitmap_getsizey(b)));
  return b;
}

// Pictures drawn "flat" (as they are) or slid in: a picture with a
// transparent surround is blended, so that the surround shows what lies
// under it instead of a dark box; any other is copied.
int32_t flatmode(qx_tbitmap* picture) { return qx_bitmap_isalphapresentfast(picture) ? kAlpha : kCopy; }

// The back buffer's bytes in a new 16-bit picture of the screen's size.
qx_tbitmap* copyscreen(const char* name) {
  qx_tbitmap* b = qx_bitmap_create(name, qx_screen_getsizex(), qx_screen_getsizey(), 16);
  const void* pixels = qx_screen_getbuffer();
  // The byte count is the new picture's, so the copy relies on the back buffer having the same
  // 16-bit layout and row length. Callers must take the copy before they draw over the screen.
  if (b && pixels) std::memcpy(b->picture, pixels, static_cast<size_t>(b->size));
  return b;
}

void report(const char* message, const char* name) {
  ge_gameengine::print(message);
  ge_gameengine::print(name ? name : "");
}

// Loads every file scaled; when one is missing, reports it, frees those
// loaded and answers false.
bool loadall(qx_tbitmap** out, const char* const* files, int32_t count, const char* const* messages) {
  // Each message belongs to the file of the same index. After a failure the array still holds
  // pointers to freed pictures, so a caller must return without touching or freeing them.
  for (int32_t i = 0; i < count; ++i) out[i] = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    out[i] = loadscaled(files[i]);
    if (!out[i]) {
      report(messages[i], files[i]);
      for (int32_t j = 0; j < i; ++j) qx_bitmap_free(out[j]);
      return false;
    }
  }
  return true;
}

int32_t playsound(const char* name, int32_t volume, int32_t flags) {
  // A null or empty name means a silent effect. The -1 stands for no channel, and typeloop tests
  // for it before it stops the sound.
  if (!name || !name[0]) return -1;
  const int32_t channel = qx_sound_play2d(name, volume, 256, 0, flags);
  qx_sound_uncache(name);
  return channel;
}

void draw(qx_tbitmap* b, int32_t x, int32_t y, int32_t mode, int32_t alpha = 255) {
  qx_screen_drawbitmap(x, y, b, mode, alpha, 255, 255, 255);
}

// The first pair is the place on the screen and the second the place in the picture; w and h apply
// to both, as nothing is stretched.
void block(qx_tbitmap* b, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t mode) {
  qx_screen_drawbitmapblock(x, y, sx, sy, w, h, b, mode, 255, 255, 255, 255);
}

// Here w and h are the size on the screen, and the source is always the whole picture.
void zoom(qx_tbitmap* b, int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode) {
  qx_screen_drawbitmapzoom(x, y, w, h, 0, 0, qx_bitmap_getsizex(b), qx_bitmap_getsizey(b), b, mode, 255, 255, 255,
                           255);
}

// A white box's width for a text wrapped to cells of font 0: the text
// stands 30 design units in from its left edge and keeps 15 clear of its
// right one.
int32_t boxwidth(int32_t cells) { return ge_font_getwidth(0) * cells + ge_scalex(45); }

void whitebox(int32_t x, int32_t y, int32_t w, int32_t h) {
  qx_screen_drawbox(x, y, w, h, 192, 255, 255, 255, kAlpha, 255, 255, 255, 255);
  ge_textboxes_add(x, y, w, h);
}

// The frames of a looping effect: the input pending from before is dropped
// at the start; each frame resets the mouse idle time, presents through the
// module manager and takes the frame time; a click released since the
// previous frame ends a skippable loop.
// The click that ended the last looping effect: where it was let go
// (screen pixels); x is -1 when the effect was not ended by a click.
struct endingclick {
  int32_t x = -1, y = -1;
};
// One record serves all effect objects: building a frames object clears it, and getendingclick
// reads it later. typeloop builds none, so a typed text leaves the previous effect's answer in
// place.
endingclick lastending;

struct frames {
  ge_gameengine* engine;
  bool skippable;
  int32_t previous = 0;  // the left button at the previous frame
  int32_t time = 0;      // the last frame's time in ms

  frames(ge_gameengine* e, bool skip) : engine(e), skippable(skip) {
    lastending = endingclick();
    qx_driver_readinput();
    qx_driver_readinput();
    qx_mouse_takebuttons();
  }
  bool quit() const { return engine->isquit() != 0; }
  // Presents what was drawn; false when the loop ends here (quit or click).
  bool present() {
    qx_mouse_resetpower();
    engine->present();
    // The time is read after presenting, so a caller's elapsed time grows by the frame just shown.
    // It is set before the early returns, so f.time is current even when the loop ends.
    time = qx_driver_gettimer();
    if (quit()) return false;
    const int32_t button = engine->getleftbutton();
    // A click is a release: the button must have been down at the previous frame and be up now. As
    // previous starts at 0, a button already held when the effect starts counts once it has been
    // seen down for a frame.
    const bool click = skippable && previous != 0 && button == 0;
    previous = button;
    if (click) lastending = {qx_mouse_getposx(), qx_mouse_getposy()};
    return !click;
  }
  // The last state, presented, unless quit is requested.
  template <typename Draw>
  void finish(Draw drawfinal) {
    // A click still leads here, so skipping an effect jumps to its end state. After a quit request
    // nothing more is drawn.
    if (quit()) return;
    drawfinal();
    engine->present();
  }
};

// Linear motion in 16.16 fixed point: from a to b over total, at t.
int32_t between(int32_t a, int32_t b, int32_t t, int32_t total) {
  // Without a duration the motion is already at its end, which also avoids a division by zero.
  if (total <= 0) return b;
  // From 100 to 300 over 800 ms the rate is 16384, and at 400 ms the result is 100 + 100 = 200. A
  // t beyond total is not clamped but runs on past b, which slidebitmap uses. The 64-bit product
  // leaves room for the 16 fraction bits.
  const int64_t rate = (static_cast<int64_t>(b - a) << 16) / total;
  return a + static_cast<int32_t>((rate * t) >> 16);
}

// ---- Curtains ----

// The opening at d pixels: the middle of B between A's halves.
void drawopening(qx_tbitmap* a, qx_tbitmap* b, int32_t d, int32_t mode) {
  // On a screen 640 wide with d = 80, B shows in columns 240 to 399, A's left half starts at -80
  // and its right half at 400. The three pieces meet without overlapping, so their order does not
  // matter.
  const int32_t half = qx_screen_getsizex() / 2;
  block(b, half - d, 0, half - d, 0, 2 * d, qx_bitmap_getsizey(b), mode);
  block(a, -d, 0, 0, 0, half, qx_bitmap_getsizey(a), mode);
  // The right piece takes the picture's width less half, so an odd last column is not lost.
  block(a, half + d, 0, half, 0, qx_bitmap_getsizex(a) - half, qx_bitmap_getsizey(a), mode);
}

// The closing at d pixels: the halves entering from both sides.
void drawclosing(qx_tbitmap* p, int32_t d, int32_t mode) {
  // On a screen 640 wide with d = 80, the left half starts at -240, showing its last 80 columns,
  // and the right half starts at 560. At d = 320 they would stand at 0 and 320 and meet.
  const int32_t half = qx_screen_getsizex() / 2;
  block(p, d - half, 0, 0, 0, half, qx_bitmap_getsizey(p), mode);
  block(p, 2 * half - d, 0, half, 0, qx_bitmap_getsizex(p) - half, qx_bitmap_getsizey(p), mode);
}

// The curtain's distance d in 8.8 fixed point: screen width x frame time / 8
// per frame (/ 2 in the keyed forms after the first frame); the loop runs
// while d / 256 is less than half the screen width.
template <typename Draw>
void curtain(ge_gameengine* engine, bool keyed, Draw drawframe) {
  const int32_t width = qx_screen_getsizex(), half = width / 2;
  frames f(engine, true);
  // At 640 pixels a 16 ms frame adds 1280, which is 5 pixels. Half the width is then reached after
  // about 1024 ms at whatever screen width, or about 256 ms at the keyed rate.
  int32_t d = width * qx_driver_gettimer() / 8;
  // The loop stops before d reaches half the width, so the fully open or closed state is never
  // drawn here; callers draw it themselves afterwards.
  for (bool first = true; d / 256 < half && !f.quit(); first = false) {
    drawframe(d / 256);
    if (!f.present()) break;
    d += width * f.time / (keyed && !first ? 2 : 8);
  }
}

}  // namespace

ge_effect::ge_effect() : engine(ge_gameengine::getinstance()) {}

// Returns 0 and leaves both outputs untouched when the last looping effect ran out or was quit.
// Either pointer may be null.
int32_t ge_effect::getendingclick(int32_t* x, int32_t* y) const {
  if (lastending.x < 0) return 0;
  if (x) *x = lastending.x;
  if (y) *y = lastending.y;
  return 1;
}

// ---- Drawn at once ----

void ge_effect::drawalphasprite(const char* file, int32_t x, int32_t y) {
  qx_tbitmap* p = loadscaled(file);
  if (!p) return report("ge_effect::drawalphasprite() error: file not found:", file);
  draw(p, ge_scalex(x), ge_scaley(y), kAlpha);
  qx_bitmap_free(p);
}

void ge_effect::drawflatsprite(const char* file, int32_t x, int32_t y) {
  // The mode is chosen after loading, because it depends on whether this picture has transparency;
  // drawalphasprite blends without asking.
  qx_tbitmap* p = loadscaled(file);
  if (!p) return report("ge_effect::drawflatsprite() error: file not found:", file);
  draw(p, ge_scalex(x), ge_scaley(y), flatmode(p));
  qx_bitmap_free(p);
}

void ge_effect::drawtext(const char* key, int32_t x, int32_t y, int32_t width, int32_t alignment, int32_t font,
                         int32_t grey) {
  const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(key));
  if (!text) return report("ge_effect::drawtext() error: localeid not found:", key);
  // With alignment 1, x is the centre of the words and gets no inset; the other alignments stand
  // 30 design units in.
  const int32_t left = ge_scalex(x) + (alignment != 1 ? ge_scalex(30) : 0);
  const int32_t top = ge_scaley(y) + ge_scaley(15);
  ge_font_drawtext(font, text, static_cast<float>(left), static_cast<float>(top), grey, grey, grey, width, alignment);
  // The words' box: the wrap's width (or the text's, unwrapped) by its lines.
  const int32_t w = width > 0 ? width * ge_font_getwidth(font) : ge_font_gettextwidth(font, text);
  // The box must start at the words' real left edge. With left at 400 and w at 100 it starts at
  // 350 when centred, at 300 for alignment 2 and at 400 otherwise.
  const int32_t from = alignment == 1 ? left - w / 2 : alignment == 2 ? left - w : left;
  ge_textboxes_add(from, top, w, ge_font_getnblines(font, text, width > 0 ? width : 512) * ge_font_getheight(font));
  qx_screen_flush();
}

void ge_effect::drawtext(const char* key, int32_t x, int32_t y, int32_t width) {
  const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(key));
  if (!text) return report("ge_effect::drawtext() error: localeid not found:", key);
  // The lines are counted first because the box's height depends on them: their height plus 30
  // design units, 15 above and 15 below. The box is drawn before the words so that they lie on top
  // of it.
  const int32_t lines = ge_font_getnblines(0, text, width);
  whitebox(ge_scalex(x), ge_scaley(y), boxwidth(width),
           ge_font_getheight(0) * lines + ge_scaley(30));
  ge_font_drawtext(0, text, static_cast<float>(ge_scalex(x) + ge_scalex(30)),
                   static_cast<float>(ge_scaley(y) + ge_scaley(15)), 0, 0, 0, width, 0);
}

void ge_effect::drawstring(const char* text, int32_t x, int32_t y, int32_t width, int32_t alignment, int32_t font,
                           int32_t grey) {
  // The text is shown as given, not looked up as a key, and a null one counts as empty. The 30
  // unit inset applies here at every alignment, unlike in drawtext.
  char16_t wide[kUnits] = {};
  qx_str_convertunicode(wide, text ? text : "");
  ge_font_drawtext(font, wide, static_cast<float>(ge_scalex(x) + ge_scalex(30)),
                   static_cast<float>(ge_scaley(y) + ge_scaley(15)), grey, grey, grey, width, alignment);
}

// ---- Curtains ----

namespace {
// There is one entry for each file because loadall picks the message by the file's index; closing
// loads a single file and uses the first.
const char* const kStrandin[] = {"ge_effect::strandin() error: file not found:",
                                        "ge_effect::strandin() error: file not found:"};
}  // namespace

namespace {

// The opening of A over B, plain (mode 0) or keyed (mode 6, faster).
void opening(ge_gameengine* engine, const char* filea, const char* fileb, bool keyed) {
  qx_tbitmap* p[2];
  const char* files[] = {filea, fileb};
  if (!loadall(p, files, 2, kStrandin)) return;
  const int32_t mode = keyed ? kKeyed : kCopy;
  curtain(engine, keyed, [&](int32_t d) { drawopening(p[0], p[1], d, mode); });
  // This runs after a click too, so a skipped opening still ends on the whole of B. Both pictures
  // are freed even after a quit.
  if (!engine->isquit()) {
    draw(p[1], 0, 0, mode);
    engine->present();
  }
  qx_bitmap_free(p[0]);
  qx_bitmap_free(p[1]);
}

// The closing of the picture over the screen; keyed, over a copy of it.
void closing(ge_gameengine* engine, const char* file, bool keyed) {
  qx_tbitmap* p = loadscaled(file);
  if (!p) return report(kStrandin[0], file);
  // Plain halves move inwards and cover their own earlier position, so they need no backdrop.
  // Keyed ones let the screen through, and without redrawing the copy their earlier positions
  // would show behind them.
  qx_tbitmap* background = keyed ? copyscreen("background") : nullptr;
  const int32_t mode = keyed ? kKeyed : kCopy;
  curtain(engine, keyed, [&](int32_t d) {
    if (background) draw(background, 0, 0, kCopy);
    drawclosing(p, d, mode);
  });
  if (!engine->isquit()) {
    if (background) draw(background, 0, 0, kCopy);
    draw(p, 0, 0, mode);
    engine->present();
  }
  qx_bitmap_free(background);
  qx_bitmap_free(p);
}

}  // namespace

void ge_effect::strandin(const char* filea, const char* fileb) { opening(engine, filea, fileb, false); }
void ge_effect::strandinkeyed(const char* filea, const char* fileb) { opening(engine, filea, fileb, true); }
void ge_effect::strandinclosing(const char* file) { closing(engine, file, false); }
void ge_effect::strandinkeyedclosing(const char* file) { closing(engine, file, true); }

void ge_effect::doublestrandin(const char* filea0, const char* fileb0, const char* filea1, const char* fileb1) {
  qx_tbitmap* p[4];
  const char* files[] = {filea0, fileb0, filea1, fileb1};
  static const char* const messages[] = {"ge_effect::doublestrandin) error: file not found:",
                                         "ge_effect::doublestrandin() error: file not found:",
                                         "ge_effect::doublestrandin() error: file not found:",
                                         "ge_effect::doublestrandin() error: file not found:"};
  // Files 0 and 1 are the opening pair of screen 0, files 2 and 3 that of screen 1. Both screens
  // are drawn before the single present in each frame, so the two curtains move together.
  if (!loadall(p, files, 4, messages)) return;
  curtain(engine, false, [&](int32_t d) {
    engine->setscreen(0);
    drawopening(p[0], p[1], d, kCopy);
    engine->setscreen(1);
    drawopening(p[2], p[3], d, kCopy);
  });
  if (!engine->isquit()) {
    engine->setscreen(0);
    draw(p[1], 0, 0, kCopy);
    engine->setscreen(1);
    draw(p[3], 0, 0, kCopy);
    engine->present();
  }
  // Screen 1 is left selected whatever was selected before, even after a quit, so later drawing
  // goes there.
  engine->setscreen(1);
  for (qx_tbitmap* b : p) qx_bitmap_free(b);
}

void ge_effect::doublestrandout(const char* filea, const char* fileb) {
  qx_tbitmap* p[2];
  const char* files[] = {filea, fileb};
  static const char* const messages[] = {"ge_effect::doublestrandout() error: file not found:",
                                         "ge_effect::doublestrandout() error: file not found:"};
  if (!loadall(p, files, 2, messages)) return;
  // Both closings share one distance and one present for each frame. As nothing is keyed, no copy
  // of either screen is needed.
  curtain(engine, false, [&](int32_t d) {
    engine->setscreen(0);
    drawclosing(p[0], d, kCopy);
    engine->setscreen(1);
    drawclosing(p[1], d, kCopy);
  });
  if (!engine->isquit()) {
    engine->setscreen(0);
    draw(p[0], 0, 0, kCopy);
    engine->setscreen(1);
    draw(p[1], 0, 0, kCopy);
    engine->present();
  }
  // As in doublestrandin, screen 1 stays selected on return; the earlier selection is not
  // restored.
  engine->setscreen(1);
  qx_bitmap_free(p[0]);
  qx_bitmap_free(p[1]);
}

// ---- Slides ----

void ge_effect::slidebitmap(qx_tbitmap* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms,
                            int32_t mode, const char* sound, int32_t volume, int32_t option) {
  if (!picture) return;
  const int32_t sx0 = ge_scalex(x0), sy0 = ge_scaley(y0), sx1 = ge_scalex(x1), sy1 = ge_scaley(y1);
  // The picture covers the way in 80 % of the time and spends the rest overshooting and coming
  // back. For ms = 1000, main is 800 and rest 200.
  const int32_t main = ms * 8 / 10, rest = ms - main;
  // The copy is taken before the first draw and redrawn in every frame, which wipes the picture's
  // last position.
  qx_tbitmap* background = copyscreen("background");
  playsound(sound, volume, 0);
  // Bit 0 of option makes the slide ignore clicks.
  frames f(engine, (option & 1) == 0);
  // The position runs on past the end point with the same speed.
  auto drawat = [&](int32_t t) {
    draw(background, 0, 0, kCopy);
    draw(picture, between(sx0, sx1, t, main), between(sy0, sy1, t, main), mode);
  };
  if (main > 0) {
    int32_t elapsed = 0;
    bool ended = false;
    // With main 800 and rest 200 the way out lasts until 900 ms. A slide of 400 pixels is then
    // some 50 pixels past its end point.
    while (elapsed < main + rest / 2 && !f.quit()) {
      drawat(elapsed);
      if (!f.present()) {
        ended = true;
        break;
      }
      elapsed += f.time;
    }
    // Coming back, the elapsed time is counted down to main, so the same line is followed in
    // reverse. The ended mark keeps a click on the way out from starting the way back.
    while (!ended && elapsed > main && !f.quit()) {
      drawat(elapsed);
      if (!f.present()) break;
      elapsed -= f.time;
    }
  }
  // Frame times seldom land exactly on main, so the picture is placed on its end point here. This
  // is also the whole effect when the duration is too short for main to be above 0.
  f.finish([&] {
    draw(background, 0, 0, kCopy);
    draw(picture, sx1, sy1, mode);
  });
  qx_bitmap_free(background);
}

void ge_effect::slide(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms,
                      const char* sound, int32_t volume, int32_t option) {
  qx_tbitmap* p = loadscaled(file);
  if (!p) return report("ge_effect::slide() error: file not found:", file);
  slidebitmap(p, x0, y0, x1, y1, ms, flatmode(p), sound, volume, option);
  qx_bitmap_free(p);
}

void ge_effect::slidemode(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms,
                          const char* sound, int32_t volume, int32_t mode) {
  qx_tbitmap* p = loadscaled(file);
  if (!p) return report("ge_effect::slide() error: file not found:", file);
  // The caller chooses the mode here instead of flatmode, and option 0 means that a click can
  // always end the slide.
  slidebitmap(p, x0, y0, x1, y1, ms, mode, sound, volume, 0);
  qx_bitmap_free(p);
}

void ge_effect::doubleslide(const char* filea, const char* fileb, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            int32_t ms, const char* sound, int32_t volume) {
  qx_tbitmap* p[2];
  const char* files[] = {filea, fileb};
  static const char* const messages[] = {"ge_effect::doubleslide() error: file not found:",
                                         "ge_effect::doubleslide() error: file not found:"};
  if (!loadall(p, files, 2, messages)) return;
  const int32_t screen = engine->getscreen();
  qx_tbitmap* background[2];
  // copyscreen reads the selected screen's buffer, so each screen must be selected before its copy
  // is taken.
  for (int32_t s = 0; s < 2; ++s) {
    engine->setscreen(s);
    background[s] = copyscreen("background");
  }
  const int32_t sx0 = ge_scalex(x0), sy0 = ge_scaley(y0), sx1 = ge_scalex(x1), sy1 = ge_scaley(y1);
  auto drawat = [&](int32_t x, int32_t y) {
    for (int32_t s = 0; s < 2; ++s) {
      engine->setscreen(s);
      draw(background[s], 0, 0, kCopy);
      draw(p[s], x, y, flatmode(p[s]));
    }
  };
  playsound(sound, volume, 0);
  frames f(engine, true);
  // Both pictures follow one straight line over the full ms, without the overshoot of slidebitmap.
  // With ms at 0 or below the loop is skipped and only the end position is shown.
  for (int32_t elapsed = 0; elapsed < ms && !f.quit(); elapsed += f.time) {
    drawat(between(sx0, sx1, elapsed, ms), between(sy0, sy1, elapsed, ms));
    if (!f.present()) break;
  }
  f.finish([&] { drawat(sx1, sy1); });
  // The drawing above switches screens constantly, so the caller's selection is put back.
  engine->setscreen(screen);
  for (int32_t s = 0; s < 2; ++s) {
    qx_bitmap_free(background[s]);
    qx_bitmap_free(p[s]);
  }
}

// ---- Growing, shrinking and fading ----

namespace {

// The picture grows (or shrinks) about the centre (cx, cy); it ends drawn
// whole at (left, top), or, shrinking, with the saved screen drawn back.
void growth(ge_gameengine* engine, const char* file, int32_t cx, int32_t cy, int32_t left, int32_t top, bool corner,
            int32_t ms, const char* sound, int32_t volume, bool shrink) {
  qx_tbitmap* p = loadscaled(file);
  if (!p) return report("ge_effect::slidealpha() error: file not found:", file);
  const int32_t w = qx_bitmap_getsizex(p), h = qx_bitmap_getsizey(p);
  // Only one of the two positions is given and the other follows from the picture's scaled size. A
  // picture of 200 x 100 centred on (320, 240) has its corner at (220, 190).
  if (corner) {
    cx = left + w / 2;
    cy = top + h / 2;
  } else {
    left = cx - w / 2;
    top = cy - h / 2;
  }
  qx_tbitmap* background = shrink ? copyscreen("background") : nullptr;
  playsound(sound, volume, 0);
  frames f(engine, false);
  for (int32_t elapsed = 0; elapsed < ms && !f.quit(); elapsed += f.time) {
    // The modules are drawn first so that the picture lies over them.
    engine->displaymodules();
    // For a picture 200 wide and ms = 500, the width at 125 ms is 50 when growing and 200 - 50 =
    // 150 when shrinking. The product is taken in 64 bits so that a long effect does not overflow
    // it.
    int32_t sw = static_cast<int32_t>(static_cast<int64_t>(w) * elapsed / ms);
    int32_t sh = static_cast<int32_t>(static_cast<int64_t>(h) * elapsed / ms);
    if (shrink) {
      // The full-size rectangle is restored before each smaller picture, or the rim of the larger
      // one before it would remain.
      block(background, left, top, left, top, w, h, kCopy);
      sw = w - sw;
      sh = h - sh;
    }
    zoom(p, cx - sw / 2, cy - sh / 2, sw, sh, kCopy);
    if (!f.present()) break;
  }
  f.finish([&] {
    if (shrink) draw(background, 0, 0, kCopy);
    else draw(p, left, top, kCopy);
  });
  qx_bitmap_free(background);
  qx_bitmap_free(p);
}

// A rectangle zoom from (x0, y0, w0, h0) to (x1, y1, w1, h1); the screen
// under it is restored after every present from the saved copy.
void rectzoom(ge_gameengine* engine, qx_tbitmap* p, int32_t x0, int32_t y0, int32_t w0, int32_t h0, int32_t x1,
              int32_t y1, int32_t w1, int32_t h1, int32_t ms, const char* sound, int32_t volume, int32_t mode,
              bool in) {
  qx_tbitmap* saved = copyscreen("background_save");
  playsound(sound, volume, 0);
  // Clicks do not end this zoom; only time or a quit request does.
  frames f(engine, false);
  for (int32_t elapsed = 0; elapsed < ms && !f.quit(); elapsed += f.time) {
    const int32_t x = between(x0, x1, elapsed, ms), y = between(y0, y1, elapsed, ms);
    const int32_t w = between(w0, w1, elapsed, ms), h = between(h0, h1, elapsed, ms);
    zoom(p, x, y, w, h, mode);
    // The result is kept instead of breaking at once, so that the screen under the picture is
    // restored on the last frame too. The restoring must follow the present, or the picture would
    // be wiped before it was seen.
    const bool going = f.present();
    block(saved, x, y, x, y, w, h, kCopy);
    if (!going) break;
  }
  // Zooming in ends with the picture at its own size at (x1, y1); zooming out ends with the saved
  // screen and no picture.
  f.finish([&] {
    if (in) draw(p, x1, y1, mode);
    else draw(saved, 0, 0, kCopy);
  });
  qx_bitmap_free(saved);
}

}  // namespace

// Here x and y are the centre, and the zeros passed for the corner are replaced inside growth. The
// corner forms do the reverse.
void ge_effect::slidealpha(const char* file, int32_t x, int32_t y, int32_t ms, const char* sound, int32_t volume) {
  growth(engine, file, ge_scalex(x), ge_scaley(y), 0, 0, false, ms, sound, volume, false);
}

void ge_effect::slidealphacorner(const char* file, int32_t x, int32_t y, int32_t ms, const char* sound,
                                 int32_t volume) {
  growth(engine, file, 0, 0, ge_scalex(x), ge_scaley(y), true, ms, sound, volume, false);
}

void ge_effect::slidealphashrink(const char* file, int32_t x, int32_t y, int32_t ms, const char* sound,
                                 int32_t volume) {
  growth(engine, file, ge_scalex(x), ge_scaley(y), 0, 0, false, ms, sound, volume, true);
}

void ge_effect::slidealphashrinkcorner(const char* file, int32_t x, int32_t y, int32_t ms, const char* sound,
                                       int32_t volume) {
  growth(engine, file, 0, 0, ge_scalex(x), ge_scaley(y), true, ms, sound, volume, true);
}

void ge_effect::zoomin(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w0, int32_t h0,
                       int32_t ms, const char* sound, int32_t volume, int32_t mode) {
  qx_tbitmap* p = loadscaled(file);
  if (!p) return;
  // w0 and h0 are the starting size in design units; the end size is the loaded picture's own, so
  // the last step is unstretched. A missing file ends the call without a message or a sound.
  rectzoom(engine, p, ge_scalex(x0), ge_scaley(y0), ge_scalex(w0), ge_scaley(h0), ge_scalex(x1), ge_scaley(y1),
           qx_bitmap_getsizex(p), qx_bitmap_getsizey(p), ms, sound, volume, mode, true);
  qx_bitmap_free(p);
}

void ge_effect::zoomout(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w1, int32_t h1,
                        int32_t ms, const char* sound, int32_t volume, int32_t mode) {
  qx_tbitmap* p = loadscaled(file);
  if (!p) return;
  // The reverse of zoomin: the picture starts at its own size and ends at w1 x h1.
  rectzoom(engine, p, ge_scalex(x0), ge_scaley(y0), qx_bitmap_getsizex(p), qx_bitmap_getsizey(p), ge_scalex(x1),
           ge_scaley(y1), ge_scalex(w1), ge_scaley(h1), ms, sound, volume, mode, false);
  qx_bitmap_free(p);
}

void ge_effect::showsprite(const char* file, int32_t x, int32_t y, int32_t ms) {
  qx_tbitmap* p = loadscaled(file);
  if (!p) return;
  const int32_t w = qx_bitmap_getsizex(p), h = qx_bitmap_getsizey(p);
  // The position given is the sprite's centre, in design units.
  const int32_t left = ge_scalex(x) - w / 2, top = ge_scaley(y) - h / 2;
  qx_tbitmap* background = copyscreen("background");
  frames f(engine, true);
  for (int32_t elapsed = 0; elapsed < ms && !f.quit(); elapsed += f.time) {
    engine->displaymodules();
    // The old background goes back before each blend; otherwise the half-transparent copies would
    // pile up and the sprite would appear too quickly.
    block(background, left, top, left, top, w, h, kCopy);
    // The opacity rises with time: halfway through 500 ms it is 250 * 255 / 500 = 127.
    draw(p, left, top, kModulatedAlpha, static_cast<int32_t>(static_cast<int64_t>(elapsed) * 255 / ms));
    if (!f.present()) break;
  }
  f.finish([&] { draw(p, left, top, kAlpha); });
  qx_bitmap_free(background);
  qx_bitmap_free(p);
}

void ge_effect::hidesprite(const char* sprite, const char* under, int32_t x, int32_t y, int32_t ux, int32_t uy,
                           int32_t ms) {
  qx_tbitmap* s = loadscaled(sprite);
  // The second picture is loaded only if the first was, so the single test of u below covers both
  // failures and the sprite is freed when only the second is missing.
  qx_tbitmap* u = s ? loadscaled(under) : nullptr;
  if (!u) {
    qx_bitmap_free(s);
    return;
  }
  const int32_t w = qx_bitmap_getsizex(s), h = qx_bitmap_getsizey(s);
  const int32_t left = ge_scalex(x) - w / 2, top = ge_scaley(y) - h / 2;
  const int32_t uleft = ge_scalex(ux) - qx_bitmap_getsizex(u) / 2, utop = ge_scaley(uy) - qx_bitmap_getsizey(u) / 2;
  draw(u, uleft, utop, kCopy);
  frames f(engine, true);
  for (int32_t elapsed = 0; elapsed < ms && !f.quit(); elapsed += f.time) {
    engine->displaymodules();
    // The area under the sprite comes from the second picture, not from a copy of the screen, so
    // the corner is turned into that picture's coordinates: a sprite at 300 over a picture at 200
    // reads from column 100.
    block(u, left, top, left - uleft, top - utop, w, h, kCopy);
    // The opacity falls with the time left: 125 ms into 500 it is 375 * 255 / 500 = 191.
    draw(s, left, top, kModulatedAlpha, static_cast<int32_t>(static_cast<int64_t>(ms - elapsed) * 255 / ms));
    if (!f.present()) break;
  }
  f.finish([&] { draw(u, uleft, utop, kCopy); });
  qx_bitmap_free(u);
  qx_bitmap_free(s);
}

void ge_effect::fadeout(int32_t ms) {
  qx_tbitmap* background = copyscreen("background");
  frames f(engine, true);
  // The level in 16.16 fixed point, down by 255 / ms per ms.
  const int32_t step = ms > 0 ? (255 << 16) / ms : 0;
  // For ms = 1000 the step is 16711, so after a 16 ms frame the level passed on is 250. The
  // fraction bits keep the slow fall that whole levels would round away.
  int32_t level = 255 << 16;
  for (int32_t elapsed = 0; elapsed < ms && !f.quit(); elapsed += f.time) {
    const int32_t l = level >> 16;
    ge_effectdraw_darken(background, l);
    if (!f.present()) break;
    // The level is held at 0, as a long last frame could carry it below.
    level = level - step * f.time > 0 ? level - step * f.time : 0;
  }
  f.finish([&] { ge_effectdraw_darken(background, 0); });
  qx_bitmap_free(background);
}

void ge_effect::irisclose(int32_t ms) {
  const int32_t half = qx_screen_getsizex() / 2;
  frames f(engine, false);
  for (int32_t elapsed = 0; elapsed < ms && !f.quit(); elapsed += f.time) {
    // The value shrinks in proportion to the time left: on a screen 640 wide, 250 ms into 1000, it
    // is 0.75 * 320 = 240. The division is in float because whole numbers would give 0 after the
    // first frame.
    ge_effectdraw_iris(
        static_cast<int32_t>(static_cast<float>(ms - elapsed) / static_cast<float>(ms) * static_cast<float>(half)));
    if (!f.present()) break;
  }
  f.finish([&] { ge_effectdraw_iris(0); });
}

// ---- Texts that type themselves ----

namespace {

// Everything drawtyped needs for one text, worked out once by the caller. x, y and the box are
// already in screen pixels, while width stays in cells for the font's own wrapping. The struct
// only borrows the text and the speaker picture.
struct typing {
  const char16_t* text;
  int32_t x, y;        // the text's top-left corner
  int32_t width;       // wrap width in cells of font 0
  bool box;
  int32_t boxx, boxy, boxw, boxh;
  qx_tbitmap* speaker; // drawn on top of every frame, or null
  int32_t px, py;
};

void drawtyped(const typing& t, qx_tbitmap* background, const char16_t* shown) {
  // The whole screen is rebuilt for each unit. The box is blended, so drawing it again over itself
  // would make it denser with every unit.
  draw(background, 0, 0, kCopy);
  if (t.box) whitebox(t.boxx, t.boxy, t.boxw, t.boxh);
  ge_font_drawtext(0, shown, static_cast<float>(t.x), static_cast<float>(t.y), 0, 0, 0, t.width, 0);
  if (t.speaker) draw(t.speaker, t.px, t.py, kAlpha);
}

// The text appears one unit at a time, at least 10 ms of frame time each;
// a click released during a unit's wait or right after it ends the loop.
void typeloop(ge_gameengine* engine, const typing& t, const char* sound, int32_t volume) {
  // The copy is taken before any of the text or box is drawn, so it can wipe them in each frame.
  qx_tbitmap* background = copyscreen("background");
  const int32_t length = qx_unicode_getsize(t.text);
  const int32_t channel = playsound(sound, volume, 4);
  engine->wait(20, 0);
  // Input from before the text is dropped, as the frames constructor does for the other effects;
  // otherwise an old click could end the typing at once.
  qx_driver_readinput();
  qx_driver_readinput();
  qx_mouse_takebuttons();
  char16_t shown[kUnits] = {};
  // The button's state is carried from unit to unit, so a press during one and the release during
  // a later one still make a click.
  int32_t previous = 0;
  bool clicked = false;
  // The loop shows at most length - 1 units; the complete text comes from the draw after it.
  for (int32_t i = 1; i < length && !clicked && !engine->isquit(); ++i) {
    qx_unicode_appendchar(shown, t.text[i - 1]);
    drawtyped(t, background, shown);
    qx_mouse_resetpower();
    engine->present();
    // The wait starts with the time of the frame just presented. If that took 16 ms the next unit
    // follows at once; if it took 4 ms the loop sleeps and reads input again. The button is
    // checked before the limit, so at least one check is made for each unit.
    for (int32_t waited = qx_driver_gettimer();; waited += qx_driver_gettimer()) {
      const int32_t button = engine->getleftbutton();
      if (previous != 0 && button == 0) clicked = true;
      previous = button;
      if (clicked || waited >= 10 || engine->isquit()) break;
      qx_driver_sleep(10);
      qx_driver_readinput();
    }
  }
  // The sound is stopped as soon as the typing ends, by whichever way, and before the full text is
  // drawn.
  if (channel >= 0) qx_sound_stop(channel);
  if (!engine->isquit()) {
    // A click ends the typing, not the text: the whole of it is drawn in either case and stays on
    // the screen for the caller.
    drawtyped(t, background, t.text);
    qx_screen_flush();
  }
  qx_bitmap_free(background);
}

}  // namespace

void ge_effect::progressivetext(const char* key, int32_t x, int32_t y, int32_t width, const char* sound,
                                int32_t volume, int32_t box) {
  const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(key));
  if (!text) return report("ge_effect::progressivetext() error: localeid not found:", key);
  // The line count is needed before the position, because the block grows upwards: three lines
  // start two font heights above the place asked for.
  const int32_t lines = ge_font_getnblines(0, text, width);
  // The last line stands where the top line was asked for; 500 and 400 mean 680.
  const int32_t top = ge_scaley(y == 500 || y == 400 ? 680 : y) - (lines - 1) * ge_font_getheight(0);
  // Only box == 1 draws the white box; the words keep the same inset without it.
  typing t{text, ge_scalex(x) + ge_scalex(30), top + ge_scaley(15), width, box == 1, ge_scalex(x), top,
           boxwidth(width), ge_font_getheight(0) * lines + ge_scaley(30), nullptr, 0, 0};
  typeloop(engine, t, sound, volume);
}

void ge_effect::textmonologue(const char* key, int32_t x, int32_t y, int32_t width, const char* speaker, int32_t px,
                              int32_t py, const char* sound, int32_t volume) {
  qx_tbitmap* picture = loadscaled(speaker);
  if (!picture) return report("ge_effect::textmonologue() error: file not found:", speaker);
  const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(key));
  if (!text) {
    // The picture was loaded before the key was looked up, so it must be freed on this way out
    // too.
    qx_bitmap_free(picture);
    return report("ge_effect::textmonologue() error: localeid not found:", key);
  }
  // Unlike in progressivetext the first line stays at y and further lines go downwards. The box is
  // always drawn.
  const int32_t lines = ge_font_getnblines(0, text, width);
  typing t{text, ge_scalex(x) + ge_scalex(30), ge_scaley(y) + ge_scaley(15), width, true, ge_scalex(x), ge_scaley(y),
           boxwidth(width), ge_font_getheight(0) * lines + ge_scaley(30), picture, px, py};
  typeloop(engine, t, sound, volume);
  qx_bitmap_free(picture);
}

// ---- Modal close-up ----

void ge_effect::showzoompage(ge_page* restore, const char* background, const char* zoompage,
                             const char* const* extra, int32_t count) {
  // Pairs with poplevel at the end; the loop leaves by break or by its condition, so both ways out
  // run the clean-up below.
  engine->pushlevel();
  ge_page::loadpage(background);
  for (int32_t i = 0; extra && i < count; ++i)
    if (extra[i] && extra[i][0]) ge_page::loadpage(extra[i]);
  ge_page* zoom = ge_page::loadpage(zoompage);
  ge_cursor* cursors = ge_cursor::getinstance();
  // The pointer's shape must follow the close-up's zones while it is open, not those of the page
  // beneath.
  cursors->setpage(zoom);
  engine->resetexit();
  while (!engine->isquit()) {
    engine->frame();
    // If the close-up page did not load, there is no zone to click, and only the engine's quit
    // state ends the loop.
    if (zoom && zoom->iseventclicked(zoom->findevent("quit1"))) {
      engine->exitloop();
      // One more frame runs after the exit request while the pages are still loaded.
      engine->frame();
      break;
    }
  }
  // The exit request was meant for this loop alone, so it is reset before the caller's loop goes
  // on.
  engine->resetexit();
  // The cursor keeps a bare pointer to its page and reads the zones in update, so it is moved to
  // the caller's page before the close-up is unloaded.
  cursors->setpage(restore);
  // The same test for null and empty names as when loading, so that exactly the pages asked for
  // above are unloaded.
  for (int32_t i = 0; extra && i < count; ++i)
    if (extra[i] && extra[i][0]) ge_page::unloadpage(extra[i]);
  ge_page::unloadpage(zoompage);
  ge_page::unloadpage(background);
  engine->poplevel();
}
