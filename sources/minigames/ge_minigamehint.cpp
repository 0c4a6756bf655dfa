// ge_minigamehint: what a minigame says while it is played (see
// ge_minigamehint.hpp).
#include "ge_minigamehint.hpp"

#include <string>

#include "ge_font.h"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_screen.h"

namespace {

constexpr char kTimekey[] = "mgtime01";

const char16_t* localtext(const char* key) { return ge_subtitle_gettext(ge_subtitle_find(key)); }

// A white band of that many lines of font 0 with its text at (x, y),
// screen pixels, wrapped to cells (0: one line); its height.
int32_t band(const char16_t* text, int32_t x, int32_t y, int32_t cells) {
  const int32_t pad = ge_zerlan_scalex(16), padtop = ge_zerlan_scaley(6);
  const int32_t width = ge_font_gettextwidth(0, text);
  // The wrap width is taken in cells of the font's width, while the text is measured by its real
  // width; a text that fits stays on one line and its band shrinks to it.
  const int32_t wrap = cells * ge_font_getwidth(0);
  const bool wraps = cells > 0 && width > wrap;
  const int32_t lines = wraps ? ge_font_getnblines(0, text, cells) : 1;
  const int32_t w = (wraps ? wrap : width) + 2 * pad;
  const int32_t h = lines * ge_font_getheight(0) + 2 * padtop;
  qx_screen_drawbox(x, y, w, h, 192, 255, 255, 255, 8, 255, 255, 255, 255);
  if (wraps) ge_font_drawtext(0, text, static_cast<float>(x + pad), static_cast<float>(y + padtop), 0, 0, 0, cells, 0);
  else ge_font_printunicode(0, text, static_cast<float>(x + pad), static_cast<float>(y + padtop), 0, 0, 0);
  return h;
}

}  // namespace

// Adding 999 before dividing rounds up: 1 and 1000 give 1, 1001 gives 2, so 0 appears only when
// the time is out.
int32_t ge_minigamehint_seconds(int32_t msleft) { return msleft <= 0 ? 0 : (msleft + 999) / 1000; }

void ge_minigamehint_draw(const char* key, int32_t x, int32_t y, int32_t cells, int32_t msleft) {
  const char16_t* words = localtext(key);
  if (!words) return;
  const int32_t sx = ge_zerlan_scalex(x);
  int32_t sy = ge_zerlan_scaley(y);
  // The first band's real height is used, so the time stays below it however many lines the words
  // took.
  sy += band(words, sx, sy, cells) + ge_zerlan_scaley(8);
  // A negative time means an untimed game; 0 still draws its band.
  if (msleft < 0) return;
  const char16_t* timewords = localtext(kTimekey);
  if (!timewords) return;
  std::u16string text = timewords;
  text += u' ';
  // Decimal digits have the same codes in UTF-16, so widening each char is enough.
  for (const char c : std::to_string(ge_minigamehint_seconds(msleft))) text += static_cast<char16_t>(c);
  text += u" s";
  band(text.c_str(), sx, sy, 0);
}
