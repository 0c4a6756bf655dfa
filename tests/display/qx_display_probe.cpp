// The display probe: runs the engine on the sdl back end in a real window
// (or SDL's offscreen driver), shows a test pattern and reports what the
// engine's key and mouse state read, one line per change, so that
// qx_display_check.py can compare a screenshot taken from the X server with
// the pattern and drive the window with xdotool.
//
//   qx_display_probe window     pattern, then report input until Escape or a close
//   qx_display_probe offscreen  pattern read back from the renderer, and SDL
//                               events pushed in, checked here; exit 0 when all hold
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"

namespace {

// Eight vertical bars: black, red, green, blue, yellow, cyan, magenta, white.
constexpr uint16_t kBars[8] = {0x0000, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F, 0xFFFF};

void drawpattern() {
  auto* b = static_cast<uint16_t*>(qx_screen_getbuffer());
  int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b[x + y * w] = kBars[x * 8 / w];
}

struct seen {
  int8_t keys[256];
  int32_t x, y, left, right, middle;
};

void report(seen& last) {
  for (int32_t k = 0; k < 256; ++k) {
    int32_t v = qx_keyboard_gettablevalue(k);
    if (v != last.keys[k]) std::printf("key %d %d\n", k, v);
    last.keys[k] = static_cast<int8_t>(v);
  }
  seen now = last;
  now.x = qx_mouse_getposx(), now.y = qx_mouse_getposy();
  now.left = qx_mouse_getleftbutton(), now.right = qx_mouse_getrightbutton(), now.middle = qx_mouse_getmiddlebutton();
  if (now.x != last.x || now.y != last.y || now.left != last.left || now.right != last.right ||
      now.middle != last.middle)
    std::printf("mouse %d %d %d %d %d\n", now.x, now.y, now.left, now.right, now.middle);
  last = now;
  std::fflush(stdout);
}

int failures = 0;
int hiddenbeforeframe = -1;  // the window's state once the modes were set, before the first frame
void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

void pushkey(SDL_Scancode s, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = s;
  SDL_PushEvent(&e);
}

int offscreen() {
  // The pattern as the renderer holds it after the present.
  SDL_Window* window = SDL_GetWindowFromID(1);
  SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
  check(renderer != nullptr, "a window and its renderer");
  if (renderer) {
    int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
    std::string pixels(static_cast<size_t>(w) * h * 4, '\0');
    bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
    check(read, "the renderer's pixels read back");
    int32_t bad = 0;
    for (int32_t i = 0; read && i < 8; ++i) {
      uint32_t v;
      std::memcpy(&v, pixels.data() + 4 * (static_cast<size_t>(h / 2) * w + (2 * i + 1) * w / 16), 4);
      uint32_t c = kBars[i];
      uint32_t want = ((c >> 11) * 255 / 31) << 16 | ((c >> 5 & 63) * 255 / 63) << 8 | (c & 31) * 255 / 31;
      for (int s = 0; s < 24; s += 8) {
        int32_t d = static_cast<int32_t>(v >> s & 255) - static_cast<int32_t>(want >> s & 255);
        if (d > 8 || d < -8) ++bad;
      }
    }
    check(read && bad == 0, "the pattern shown");
  }
  // The window: hidden while two modes were set, shown at the first frame
  // at the last mode's size, with the title the start gave.
  check(hiddenbeforeframe == 1, "the window hidden until the first frame");
  int w = 0, h = 0;
  if (window) SDL_GetWindowSize(window, &w, &h);
  check(window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) && w == 640 && h == 480,
        "shown at the last mode's size, 640 x 480");
  check(window && std::strcmp(SDL_GetWindowTitle(window), "qx_display_probe window") == 0, "the title given at start");
  check(SDL_GetRelativeMouseMode() == SDL_FALSE, "the desktop's pointer is not captured");
  // Keys and the mouse through SDL's event queue: the pointer's place in
  // the window is the game's.
  qx_mouse_setposx(100);
  qx_mouse_setposy(100);
  pushkey(SDL_SCANCODE_A, true);
  pushkey(SDL_SCANCODE_LEFT, true);
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.windowID = window ? SDL_GetWindowID(window) : 0;
  m.motion.x = 140;
  m.motion.y = 90;
  m.motion.xrel = 40;
  m.motion.yrel = -10;
  SDL_PushEvent(&m);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_LEFT;
  b.button.state = SDL_PRESSED;
  SDL_PushEvent(&b);
  qx_screen_flush();
  check(qx_keyboard_getkey(66) != 0, "A held (engine key 66, scan code 0x1E)");
  check(qx_keyboard_getkey(11) != 0, "Left held (engine key 11)");
  check(qx_driver_inkey() == 19, "Left typed as 19");
  check(qx_mouse_getposx() == 140 && qx_mouse_getposy() == 90, "the pointer where the window's pointer is");
  check(qx_mouse_getleftbutton() == 1, "left pressed");
  pushkey(SDL_SCANCODE_A, false);
  qx_screen_flush();
  check(qx_keyboard_getkey(66) == 0, "A released");
  check(qx_mouse_getleftbutton() == 2, "left held");
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* how = argc > 1 ? argv[1] : "window";
  qx_twindowparams start = {nullptr, nullptr, "", 1, "qx_display_probe window"};
  void* host = qx_driver_start(0, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_screen_install();
  qx_mouse_install();
  // A first mode, then the one used: the window opens once, at the last.
  qx_screen_setmode(320, 240, 16, -1, "");
  qx_screen_setmode(640, 480, 16, -1, "");
  if (SDL_Window* window = SDL_GetWindowFromID(1)) hiddenbeforeframe = (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) != 0;
  std::printf("backend %s\nmode %d %d %d\n", qx_driver_getbackendname(), qx_screen_getsizex(), qx_screen_getsizey(),
              qx_screen_getbitpixel());
  drawpattern();
  qx_screen_flush();
  int result = 0;
  if (std::strcmp(how, "offscreen") == 0) {
    result = offscreen();
  } else {
    qx_mouse_setposx(320);
    qx_mouse_setposy(240);
    seen last{};
    report(last);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
      drawpattern();
      qx_screen_flush();
      report(last);
      if (qx_keyboard_getkey(0)) break;  // Escape
    }
  }
  qx_mouse_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  std::printf("stopped\n");
  return result;
}
