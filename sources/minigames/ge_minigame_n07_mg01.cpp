/*
 * Runs a search through a row of pictures: a brush-shaped lens follows the pointer and shows the
 * hidden picture in place of the normal one, and putting the pointer on a red enough spot finds
 * the mark. display does all of it, input included; found plays the reveal and moves current on,
 * and drawleave ends the run early. current indexes the pictures and is also the count shown, and
 * loopchannel holds the looping sound, set to -1 once it is stopped.
 */
#include "ge_minigame_n07_mg01.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ge_audio.hpp"
#include "ge_effect.hpp"
#include "ge_font.h"
#include "ge_game.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_mouse.h"
#include "qx_screen.h"

// Indexed by current, like the other two sets: picture 0 is fe03a, its hidden one fe03b and this
// one fe03c.
const char* const ge_minigame_n07_mg01_restored[4] = {
    "bitmaps/n07_mg01_fe03c.lmd", "bitmaps/n07_mg01_fe04c.lmd", "bitmaps/n07_mg01_fe05c.lmd",
    "bitmaps/n07_mg01_fe06c.lmd"};

namespace {

constexpr char kName[] = "ge_minigame_n07_mg01";
// The way back at the bottom left, design units.
constexpr int32_t kLeavex = 20, kLeavey = 680;
// The words before the count of the marks found.
constexpr char kCountkey[] = "n07marks";

// "Marks found: n / 4" in a white band at the top left.
void drawcount(int32_t found) {
  const char16_t* words = ge_subtitle_gettext(ge_subtitle_find(kCountkey));
  if (!words) return;
  std::u16string text = words;
  text += u' ';
  text += static_cast<char16_t>(u'0' + found);
  text += u" / ";
  text += static_cast<char16_t>(u'0' + ge_minigame_n07_mg01::kPictures);
  const int32_t pad = ge_zerlan_scalex(16);
  const int32_t w = ge_font_gettextwidth(0, text.c_str()) + 2 * pad, h = ge_font_getheight(0) + ge_zerlan_scaley(12);
  const int32_t x = ge_zerlan_scalex(20), y = ge_zerlan_scaley(20);
  qx_screen_drawbox(x, y, w, h, 192, 255, 255, 255, 8, 255, 255, 255, 255);
  ge_font_printunicode(0, text.c_str(), static_cast<float>(x + pad), static_cast<float>(y + ge_zerlan_scaley(6)), 0, 0,
                       0);
}

// The pixel's channels; false outside the picture or without one.
bool restorepixel(qx_bitmap* b, int32_t x, int32_t y, int32_t* a, int32_t* r, int32_t* g, int32_t* bl) {
  if (!b || x < 0 || y < 0 || x >= b->getsizex() || y >= b->getsizey()) return false;
  b->getpixel(x, y, a, r, g, bl);
  return true;
}

}  // namespace

ge_minigame_n07_mg01::ge_minigame_n07_mg01() { setname(kName); }

ge_minigame_n07_mg01::~ge_minigame_n07_mg01() {
  for (int32_t i = 0; i < kPictures; ++i) {
    ge_minigame_freebitmap(pictures[i]);
    ge_minigame_freebitmap(hiddenpictures[i]);
  }
  ge_minigame_freebitmap(brush);
  ge_minigame_freebitmap(leavenormal);
  ge_minigame_freebitmap(leavepressed);
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(kName);
  // -1 means no loop is playing, as after found or drawleave has stopped it. A run ended in
  // another way still has the looping sound, which would go on without this.
  if (loopchannel != -1) {
    if (ge_audio* audio = ge_audio::peekinstance()) audio->stop(loopchannel);
    loopchannel = -1;
  }
}

void ge_minigame_n07_mg01::setup() {
  char file[64];
  for (int32_t i = 0; i < kPictures; ++i) {
    std::snprintf(file, sizeof file, "bitmaps/n07_mg01_fe%02da.lmd", i + 3);
    pictures[i] = ge_minigame_loadbitmap(file);
  }
  for (int32_t i = 0; i < kPictures; ++i) {
    std::snprintf(file, sizeof file, "bitmaps/n07_mg01_fe%02db.lmd", i + 3);
    hiddenpictures[i] = ge_minigame_loadbitmap(file);
  }
  brush = ge_minigame_loadbitmap("bitmaps/alphabrush.lmd");
  leavenormal = ge_minigame_loadbitmap("bitmaps/n07_mg01_fe07a.lmd");
  leavepressed = ge_minigame_loadbitmap("bitmaps/n07_mg01_fe07b.lmd");
  current = 0;
  left = 0;
  loopchannel = ge_audio::getinstance()->play("sounds/n07_sf17.snd", GE_AUDIO_SOUND, GE_AUDIO_LOOP, 255, 256, 0);
}

bool ge_minigame_n07_mg01::found() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->pushlevel();
  // current must still name the picture just solved, so it moves on only after the reveal and the
  // wait.
  ge_effect::getinstance()->slidealpha(ge_minigame_n07_mg01_restored[current], 0, 0, 250, "sounds/n00_sf08a.snd",
                                       ge_game::getsoundvolume());
  engine->poplevel();
  engine->wait(1000, 1);
  ++current;
  ge_minigame_sound("sounds/n07_sf16.snd");
  // True tells display to stop at once, since current is then past the last hidden picture; false
  // lets the same pass go on.
  if (current < kPictures) return false;
  engine->exitloop();
  if (loopchannel != -1) ge_audio::getinstance()->stop(loopchannel);
  loopchannel = -1;
  return true;
}

void ge_minigame_n07_mg01::display() {
  // After the last find a further pass would read past the picture arrays.
  if (current >= kPictures) return;
  ge_minigame_draw(pictures[current], 0, 0, 0, 255, 255);
  auto* backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  if (!brush || !backbuffer || sw <= 0 || sh <= 0) return;
  const ge_vec2d m = ge_mouse::getinstance()->getposition();
  // Cutting the lens to the screen keeps sw - w and sh - h at 0 or more, which std::clamp needs.
  // On a screen 1024 wide with a lens 200 wide, pointer x 50 gives -50, moved to 0.
  const int32_t w = std::min(brush->getsizex(), sw), h = std::min(brush->getsizey(), sh);
  // The lens centred on the pointer, moved as little as needed onto the
  // screen.
  const int32_t x0 = std::clamp(m.x - w / 2, 0, sw - w), y0 = std::clamp(m.y - h / 2, 0, sh - h);
  // found can move current on in the middle of the loop; this copy lets the end of the pass see
  // that, and the count and way back then wait for the next pass.
  const int32_t shown = current;
  for (int32_t dy = 0; dy < h; ++dy)
    for (int32_t dx = 0; dx < w; ++dx) {
      int32_t a = 0, r = 0, g = 0, b = 0;
      brush->getpixel(dx, dy, &a, &r, &g, &b);
      // The brush's alpha is a yes or no test, not a blend: 62 leaves the normal picture, 63 shows
      // the hidden one.
      if (a <= 62) continue;
      const int32_t x = x0 + dx, y = y0 + dy;
      if (!restorepixel(hiddenpictures[current], x, y, &a, &r, &g, &b)) continue;
      // Packed as 5 bits red, 6 green, 5 blue: (255, 128, 0) gives 63488 + 1024 + 0 = 64512.
      backbuffer[static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x)] =
          static_cast<uint16_t>(((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3));
      // Only the pixel under the pointer can be a find, and no click is needed: red from 128,
      // green and blue below 100, so (200, 40, 40) counts and (200, 120, 40) doesn't.
      if (r <= 127 || g >= 100 || b >= 100 || x != m.x || y != m.y) continue;
      // Found: the pass goes on over the next hidden picture.
      if (found()) return;
      // The reveal and the wait ran in between, so the buffer is asked for again rather than
      // relying on the old pointer.
      backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
      if (!backbuffer) return;
    }
  // The count and the way back over the lens, so that the lens never hides
  // them.
  if (shown != current) return;
  drawcount(current);
  drawleave();
}

// The way back: a press on it (however short) ends the run unfinished.
void ge_minigame_n07_mg01::drawleave() {
  const int32_t x = ge_zerlan_scalex(kLeavex), y = ge_zerlan_scaley(kLeavey);
  const int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
  const bool over = leavenormal && mx >= x && mx < x + leavenormal->getsizex() && my >= y &&
                    my < y + leavenormal->getsizey();
  // Any nonzero button state counts, without waiting for release, so a press begun elsewhere and
  // moved onto the button leaves too.
  if (over && qx_mouse_getleftbutton() != 0) {
    ge_minigame_draw(leavepressed, x, y, 0, 255, 255);
    ge_minigame_sound("sounds/n00_sf04.snd");
    left = 1;
    ge_gameengine::getinstance()->exitloop();
    if (loopchannel != -1) ge_audio::getinstance()->stop(loopchannel);
    loopchannel = -1;
    return;
  }
  ge_minigame_draw(leavenormal, x, y, 0, 255, 255);
}
