// ge_clickhint: what a screen that waits for a click says (see ge_clickhint.hpp).
#include "ge_clickhint.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ge_font.h"
#include "ge_gameengine.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_screen.h"

namespace {

constexpr char kClickkey[] = "dsclick1";
// The band's usual middle, design units from the top, and its distance
// from the text it steps aside for.
constexpr int32_t kClicky = 700;
constexpr int32_t kGap = 8;

void (*observer)(const ge_clickhintlayout&) = nullptr;

bool clear(const ge_textbox& band, const ge_clickhintlayout& layout) {
  if (band.y < 0 || band.y + band.h > qx_screen_getsizey()) return false;
  for (int32_t i = 0; i < layout.count; ++i)
    if (ge_textboxes_overlap(band, layout.boxes[i])) return false;
  return true;
}

// The band for the text on the given screen: at its usual place when that
// is clear, else the clear place above or below a text box nearest to it.
ge_clickhintlayout place(const char16_t* text, int32_t screen) {
  ge_clickhintlayout layout;
  for (int32_t i = 0, n = ge_textboxes_count(); i < n; ++i) {
    const ge_textbox* box = ge_textboxes_get(i);
    if (box->screen == screen) layout.boxes[layout.count++] = *box;
  }
  ge_textbox& band = layout.band;
  band.screen = screen;
  band.w = ge_font_gettextwidth(0, text) + 2 * ge_zerlan_scalex(24);
  band.h = ge_font_getheight(0) + ge_zerlan_scaley(12);
  band.x = (qx_screen_getsizex() - band.w) / 2;
  const int32_t usual = ge_zerlan_scaley(kClicky) - band.h / 2;
  band.y = usual;
  if (clear(band, layout)) return layout;
  const int32_t gap = ge_zerlan_scaley(kGap);
  int32_t best = -1;
  for (int32_t i = 0; i < layout.count; ++i) {
    const ge_textbox& box = layout.boxes[i];
    for (const int32_t y : {box.y - gap - band.h, box.y + box.h + gap}) {
      ge_textbox tried = band;
      tried.y = y;
      if (clear(tried, layout) && (best < 0 || std::abs(y - usual) < std::abs(best - usual))) best = y;
    }
  }
  if (best >= 0) band.y = best;
  else layout.crowded = 1;
  return layout;
}

const char16_t* hinttext() { return ge_subtitle_gettext(ge_subtitle_find(kClickkey)); }

// The band drawn into the current drawing screen at its place.
ge_textbox drawband(const char16_t* text) {
  const ge_clickhintlayout layout = place(text, ge_gameengine::getinstance()->getscreen());
  const ge_textbox& b = layout.band;
  qx_screen_drawbox(b.x, b.y, b.w, b.h, 192, 255, 255, 255, 8, 255, 255, 255, 255);
  ge_font_drawtext(0, text, static_cast<float>(qx_screen_getsizex() / 2), static_cast<float>(b.y + ge_zerlan_scaley(6)),
                   0, 0, 0, 0, 1);
  if (observer) observer(layout);
  return b;
}

}  // namespace

void ge_clickhint_setobserver(void (*function)(const ge_clickhintlayout&)) { observer = function; }

void ge_clickhint_draw() {
  if (const char16_t* text = hinttext()) drawband(text);
}

int32_t ge_clickhint_wait() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  const char16_t* text = hinttext();
  const int32_t drawing = engine->getscreen();
  engine->setscreen(engine->getdisplayscreen());
  // The rows under the band, kept to be put back.
  std::vector<uint8_t> under;
  int32_t first = 0, rows = 0, stride = 0;
  auto* pixels = static_cast<uint8_t*>(qx_screen_getbuffer());
  if (text && pixels && qx_screen_getsizey() > 0) {
    const ge_textbox b = place(text, engine->getscreen()).band;
    stride = qx_screen_getsize() / qx_screen_getsizey();
    first = b.y < 0 ? 0 : b.y;
    rows = b.y + b.h > qx_screen_getsizey() ? qx_screen_getsizey() - first : b.y + b.h - first;
    if (rows > 0) under.assign(pixels + first * stride, pixels + (first + rows) * stride);
    drawband(text);
  }
  engine->setscreen(drawing);
  const int32_t answer = engine->wait(0, 1);
  engine->setscreen(engine->getdisplayscreen());
  pixels = static_cast<uint8_t*>(qx_screen_getbuffer());
  if (pixels && !under.empty() && (first + rows) * stride <= qx_screen_getsize())
    std::memcpy(pixels + first * stride, under.data(), under.size());
  engine->setscreen(drawing);
  // The stop is over: the next one draws its own words.
  ge_textboxes_clear();
  return answer;
}
