/*
 * Builds the developed print from per-pixel alpha tests between pictures that share screen
 * coordinates. Spraying stamps powder into the layer, a release of the left button merges layer
 * and print into the result, and a release of the right button compares the result with the print.
 * Powder therefore has to be in the layer before developing, and measuring empties the layer but
 * keeps the result, so progress adds up over several checks. Once the win is set, updates only run
 * the end delay.
 */
#include "ge_minigameempreintes.hpp"

#include "ge_audio.hpp"
#include "ge_minigameboard.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_screen.h"
#include "qx_sys.h"

ge_minigameempreintes::ge_minigameempreintes() { setname("empreintes"); }

ge_minigameempreintes::~ge_minigameempreintes() { close(); }

void ge_minigameempreintes::setpicture32(qx_bitmap** slot, const char* file) {
  ge_minigame_freebitmap(*slot);
  *slot = ge_minigame_loadbitmap(file, 32);
}

void ge_minigameempreintes::setprint(const char* file) { setpicture32(&printpicture, file); }
void ge_minigameempreintes::setpowder(const char* file) { setpicture32(&powderpicture, file); }

namespace {
qx_bitmap* empreintescreate(const char* name) {
  qx_bitmap* b = qx_bitmap::create(name, qx_screen_getsizex(), qx_screen_getsizey(), 32);
  // Alpha is read later as "something was drawn here", so a new picture is filled with zeros
  // before use.
  if (b) b->drawbox(0, 0, b->getsizex(), b->getsizey(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  return b;
}
// Alpha of a 32-bit picture at (x, y); 0 outside it or without a picture.
int32_t empreintesalpha(qx_bitmap* b, int32_t x, int32_t y) {
  if (!b || x < 0 || y < 0 || x >= b->getsizex() || y >= b->getsizey()) return 0;
  int32_t a = 0, r = 0, g = 0, bl = 0;
  b->getpixel(x, y, &a, &r, &g, &bl);
  return a;
}
}  // namespace

void ge_minigameempreintes::reset() {
  x = ge_zerlan_scalex(0);
  y = ge_zerlan_scaley(0);
  // The two work pictures are freed first, so a repeated reset starts clean; the print and the
  // powder stay loaded.
  ge_minigame_freebitmap(layer);
  ge_minigame_freebitmap(resultpicture);
  layer = empreintescreate("layer");
  resultpicture = empreintescreate("resultempreintes");
  checkrequested = 0;
  brushed = 0;
  result = 0;
  initialised = 1;
}

void ge_minigameempreintes::close() {
  // The spray sound loops, so it has to be stopped here or it would outlast the puzzle.
  if (brushchannel != -1) {
    ge_audio::getinstance()->stop(brushchannel);
    brushchannel = -1;
  }
  ge_minigame_freebitmap(printpicture);
  ge_minigame_freebitmap(powderpicture);
  ge_minigame_freebitmap(layer);
  ge_minigame_freebitmap(resultpicture);
  initialised = 0;
  winning = 0;
  enddelay = 1500;
  freepictures();
  coverage = 0;
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("empreintes");
}

void ge_minigameempreintes::spray(int32_t px, int32_t py) {
  x = px;
  y = py;
  brushed = 1;
  const int32_t r = ge_zerlan_scalex(60);
  const int32_t n = ge_zerlan_scalex(60) * ge_zerlan_scaley(60);
  // A zero radius would make the modulo below divide by zero.
  if (r <= 0) return;
  for (int32_t i = 0; i < n; ++i) {
    // With r = 60 the offsets run from -60 to 59; points of that square outside the circle are
    // dropped, so roughly 79% of the 3600 tries leave a grain.
    const int32_t dx = static_cast<int32_t>(qx_sys_getrandom() % static_cast<uint32_t>(2 * r)) - r;
    const int32_t dy = static_cast<int32_t>(qx_sys_getrandom() % static_cast<uint32_t>(2 * r)) - r;
    if (dx * dx + dy * dy >= r * r || !powderpicture) continue;
    // The step back by one centres the 3 by 3 grain on its point. Source and target coordinates
    // are equal, so overlapping grains show one continuous powder picture.
    const int32_t bx = x + dx - 1, by = y + dy - 1;
    qx_screen_drawbitmapblock(bx, by, bx, by, 3, 3, powderpicture->getbitmap(), 8, 255, 0, 0, 0);
    if (layer) layer->drawbitmapblock(bx, by, bx, by, 3, 3, powderpicture, 8, 255, 0, 0, 0);
  }
}

void ge_minigameempreintes::develop() {
  // Cleared so that one stroke is developed once, however many frames the button then stays up.
  brushed = 0;
  if (!resultpicture) return;
  const int32_t x1 = ge_zerlan_scalex(1024), y1 = ge_zerlan_scaley(768);
  for (int32_t py = ge_zerlan_scaley(0); py < y1; ++py)
    for (int32_t px = ge_zerlan_scalex(0); px < x1; ++px) {
      const int32_t printalpha = empreintesalpha(printpicture, px, py);
      if (printalpha <= 2 || empreintesalpha(layer, px, py) <= 2) continue;
      int32_t a = 0, r = 0, g = 0, b = 0;
      layer->getpixel(px, py, &a, &r, &g, &b);
      // The pixel takes its colour from the powder but its alpha from the print: print alpha 200
      // under powder gives 200, which is what measure() later looks for.
      resultpicture->drawpixel(px, py, printalpha, r, g, b, 0, 255, 0, 0, 0);
    }
}

void ge_minigameempreintes::measure() {
  coverage = 0;
  // Showing the background for the check has wiped the loose powder from the screen, so the layer
  // is emptied to match.
  if (layer) layer->drawbox(0, 0, ge_zerlan_scalex(1024), ge_zerlan_scaley(768), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const int32_t width = qx_screen_getsizex(), height = qx_screen_getsizey();
  if (width > 0 && height > 0) {
    // Scales the sum so that a full match is 786432 at any screen size: at 2048 x 1536 each pixel
    // counts 0.25.
    const float unit = 786432.0f / static_cast<float>(width * height);
    for (int32_t py = 0; py < height; ++py)
      for (int32_t px = 0; px < width; ++px) {
        const int32_t printalpha = empreintesalpha(printpicture, px, py);
        // Print alpha up to 20 is treated as background, although develop() already copies it from
        // 3 upward.
        const bool counts = printalpha <= 20 ? empreintesalpha(layer, px, py) <= 19
                                             : empreintesalpha(resultpicture, px, py) > 20;
        if (counts) coverage += unit;
      }
  }
  if (coverage > GE_EMPREINTES_WIN) {
    winning = 1;
    ge_minigame_sound("sounds/n00_sf06a.snd");
  }
  checkrequested = 0;
}

void ge_minigameempreintes::update() {
  if (!initialised) reset();
  if (firstframe) {
    if (sprite) qx_screen_drawbitmap(0, 0, sprite->getbitmap(), 0, 0, 0, 0, 0);
    firstframe = 0;
  }
  if (winning) {
    runenddelay();
    return;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  const int32_t left = mouse->getleftstate(), right = mouse->getrightstate();
  if (left == GE_MOUSE_PRESSED && brushchannel == -1)
    brushchannel = ge_audio::getinstance()->play("sounds/n03_sf07.snd", GE_AUDIO_SOUND, GE_AUDIO_LOOP, 255, 256, 0);
  if (left == GE_MOUSE_UP && brushchannel != -1) {
    ge_audio::getinstance()->stop(brushchannel);
    brushchannel = -1;
  }
  if (right == GE_MOUSE_PRESSED) ge_minigame_sound("sounds/n03_sf08.snd");
  if (left == GE_MOUSE_PRESSED || left == GE_MOUSE_HELD) spray(p.x, p.y);
  else if (left == GE_MOUSE_UP && brushed) develop();
  // The request is noted at the press, so only a release that follows a press seen here measures,
  // and only once.
  if (right == GE_MOUSE_PRESSED) {
    checkrequested = 1;
    coverage = 0;
  }
  if (right == GE_MOUSE_PRESSED || right == GE_MOUSE_HELD) {
    if (sprite) qx_screen_drawbitmap(0, 0, sprite->getbitmap(), 8, 255, 0, 0, 0);
    if (resultpicture) qx_screen_drawbitmap(0, 0, resultpicture->getbitmap(), 8, 255, 0, 0, 0);
    return;
  }
  if (right == GE_MOUSE_UP && checkrequested) measure();
}
