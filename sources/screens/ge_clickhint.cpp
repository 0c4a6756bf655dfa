// ge_clickhint: what a screen that waits for a click says (see ge_clickhint.hpp).
#include "ge_clickhint.hpp"

#include <cstring>
#include <vector>

#include "ge_font.h"
#include "ge_gameengine.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_screen.h"

namespace {

constexpr char kClickkey[] = "dsclick1";
// The band's middle, design units from the top.
constexpr int32_t kClicky = 700;

struct band {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

band place(const char16_t* text) {
  const int32_t pad = ge_zerlan_scalex(24);
  band b;
  b.w = ge_font_gettextwidth(0, text) + 2 * pad;
  b.h = ge_font_getheight(0) + ge_zerlan_scaley(12);
  b.x = (qx_screen_getsizex() - b.w) / 2;
  b.y = ge_zerlan_scaley(kClicky) - b.h / 2;
  return b;
}

const char16_t* hinttext() { return ge_subtitle_gettext(ge_subtitle_find(kClickkey)); }

}  // namespace

void ge_clickhint_draw() {
  const char16_t* text = hinttext();
  if (!text) return;
  const band b = place(text);
  qx_screen_drawbox(b.x, b.y, b.w, b.h, 192, 255, 255, 255, 8, 255, 255, 255, 255);
  ge_font_drawtext(0, text, static_cast<float>(qx_screen_getsizex() / 2), static_cast<float>(b.y + ge_zerlan_scaley(6)),
                   0, 0, 0, 0, 1);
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
    const band b = place(text);
    stride = qx_screen_getsize() / qx_screen_getsizey();
    first = b.y < 0 ? 0 : b.y;
    rows = b.y + b.h > qx_screen_getsizey() ? qx_screen_getsizey() - first : b.y + b.h - first;
    if (rows > 0) under.assign(pixels + first * stride, pixels + (first + rows) * stride);
    ge_clickhint_draw();
  }
  engine->setscreen(drawing);
  const int32_t answer = engine->wait(0, 1);
  engine->setscreen(engine->getdisplayscreen());
  pixels = static_cast<uint8_t*>(qx_screen_getbuffer());
  if (pixels && !under.empty() && (first + rows) * stride <= qx_screen_getsize())
    std::memcpy(pixels + first * stride, under.data(), under.size());
  engine->setscreen(drawing);
  return answer;
}
