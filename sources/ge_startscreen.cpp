// ge_startscreen: the start screen module.
#include "ge_startscreen.hpp"

#include <cstdio>

#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_morvatin.h"
#include "qx_screen.h"

namespace {

// 5 x 7 glyphs of the few characters the start screen writes, one row per
// byte, bit 4 the leftmost column.
struct glyph {
  char c;
  uint8_t rows[7];
};
constexpr glyph kGlyphs[] = {
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
};

// Each glyph cell is six columns wide at the given scale, five drawn and one blank. A character
// without a glyph draws nothing but still advances x, leaving a gap. Clipping covers the right and
// bottom edges; x and y are expected to be non-negative.
void text(uint16_t* b, int32_t w, int32_t h, int32_t x, int32_t y, int32_t scale, const char* s, uint16_t colour) {
  for (; *s; ++s, x += 6 * scale) {
    for (const glyph& g : kGlyphs) {
      if (g.c != *s) continue;
      // Dividing r and c by scale maps screen pixels back to glyph cells: at scale 16, r 50 is row
      // 3 and c 40 is column 2, tested as bit 2.
      for (int32_t r = 0; r < 7 * scale; ++r)
        for (int32_t c = 0; c < 5 * scale; ++c)
          if ((g.rows[r / scale] >> (4 - c / scale) & 1) && x + c < w && y + r < h) b[x + c + (y + r) * w] = colour;
    }
  }
}

}  // namespace

ge_startscreen::ge_startscreen(int32_t count) : frames(count) { setname("startscreen"); }

void ge_startscreen::update() {
  // 27 is the Escape key code.
  if (qx_keyboard_inkey() == 27) ge_gameengine::getinstance()->exitloop();
  // The last counted frame waits while a replayed input recording still plays.
  if (frames > 1) {
    // A count of 3 drops to 2, then 1, and the third update leaves.
    --frames;
  } else if (frames == 1 && !qx_driver_isreplaying()) {
    // Zero turns the countdown off, so a further update does not ask to leave again.
    frames = 0;
    ge_gameengine::getinstance()->exitloop();
  }
}

void ge_startscreen::display() {
  // Drawn on the screen the manager presents.
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(engine->getdisplayscreen());
  auto* b = static_cast<uint16_t*>(qx_screen_getbuffer());
  int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  // Also keeps the divisions by h and w below from dividing by zero.
  if (!b || w <= 0 || h <= 0) return;
  for (int32_t y = 0; y < h; ++y) {
    // Blue sits in the low five bits of a 5-6-5 pixel. At h 768 the shade runs from 31 in the top
    // row through 17 at y 384 to 4 at the bottom.
    auto shade = static_cast<uint16_t>(31 - 28 * y / h);
    for (int32_t x = 0; x < w; ++x) b[x + y * w] = shade;
  }
  static constexpr uint16_t kBars[8] = {0x0000, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F, 0xFFFF};
  // The bars fill the bottom eighth. Since x stays below w, the index stays within 0 to 7; at w
  // 1024 each bar is 128 pixels wide.
  for (int32_t y = h - h / 8; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b[x + y * w] = kBars[x * 8 / w];
  int32_t scale = w / 64 > 1 ? w / 64 : 1;
  // 35 columns are six 5-wide letters and five gaps. At w 1024 the scale is 16 and the name starts
  // at x 232.
  text(b, w, h, (w - 35 * scale) / 2, h / 4, scale, "ZERLAN", 0xFFFF);
  char version[16];
  std::snprintf(version, sizeof version, "%d", static_cast<int>(qx_morvatin_getversion()));
  int32_t small = scale / 2 > 1 ? scale / 2 : 1;
  // 23 columns centre a four-character version; other lengths sit off centre. Ten name-scale rows
  // down leaves three blank rows under the 7-row name.
  text(b, w, h, (w - 23 * small) / 2, h / 4 + 10 * scale, small, version, 0xBDF7);
}

void ge_startscreen_play(int32_t frames) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  auto* screen = new ge_startscreen(frames);
  if (!screen) return;
  engine->addmodule(screen);
  engine->run();
  // Removed before the delete, so the manager does not keep a pointer to a freed module.
  engine->removemodule(screen);
  delete screen;
}
