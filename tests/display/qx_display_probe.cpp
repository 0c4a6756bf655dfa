// The display probe: runs the engine on the sdl back end in a real window
// (or SDL's offscreen driver), shows a test pattern and reports what the
// engine's key and mouse state read, one line per change, so that
// qx_display_check.py can compare a screenshot taken from the X server with
// the pattern and drive the window with xdotool.
//
//   qx_display_probe window     pattern, then report input until Escape or a close
//   qx_display_probe keyboard   the same with the keyboard installed: U uninstalls
//                               it, I installs it again ("keyboard installed",
//                               "keyboard uninstalled"); the console's lines
//                               are reported too ("console <line>")
//   qx_display_probe offscreen  pattern read back from the renderer, and SDL
//                               events pushed in, checked here; exit 0 when all hold
//   qx_display_probe replay     the same with an input recording named: the run
//                               on the recording's time, checked here
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx_driver.h"
#include "qx_driverframe.h"
#include "qx_keyboard.h"
#include "qx_lowdriver.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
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

// The wall clock's milliseconds.
int64_t wallms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Without a recording the back end keeps the wall clock's time: a sleep
// waits, and the clock and the fast timer move with the time waited.
void walltime() {
  const uint32_t clock = qx_driver_getbackend()->getclock();
  const int32_t fast = qx_driver_getfasttimer();
  const int64_t before = wallms();
  qx_driver_sleep(40);
  const int64_t waited = wallms() - before;
  const uint32_t moved = qx_driver_getbackend()->getclock() - clock;
  check(waited >= 35, "the sleep waited on the wall clock");
  check(moved >= 35 && moved <= waited + 5, "the clock moved by the time waited");
  check(qx_driver_getfasttimer() != fast, "the fast timer moved");
}

// Presents the screen count times straight through the back end (no input
// read, no frame timer); the wall milliseconds they took, and the shortest
// time from the end of one present to the end of the next.
struct presenttimes {
  double total = 0, shortest = 0;
};
presenttimes presents(int32_t count) {
  using clock = std::chrono::steady_clock;
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  const qx_tlowdriverframe frame = {w, h, 16, qx_screen_getbuffer(), w * 2};
  const clock::time_point before = clock::now();
  clock::time_point last = before;
  double shortest = 1e9;
  for (int32_t i = 0; i < count; ++i) {
    qx_driver_getbackend()->displaypresent(&frame);
    const clock::time_point now = clock::now();
    if (i > 0) shortest = std::min(shortest, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  return {std::chrono::duration<double, std::milli>(last - before).count(), shortest};
}

// The refresh period of the window's display in milliseconds (60 Hz when
// the display does not say), less the eighth a vsync'd present may leave.
double pacedms() {
  SDL_DisplayMode mode{};
  SDL_Window* window = SDL_GetWindowFromID(1);
  const int display = window ? SDL_GetWindowDisplayIndex(window) : -1;
  const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                     ? mode.refresh_rate
                     : 60;
  return 1000.0 / hz * 7 / 8;
}

// The recording the replay mode plays: A pressed in frame 3, released in
// frame 5.
constexpr char kRecording[] = "3 keydown 30 0 0\n5 keyup 30 0 0\n";

// Keys held other than A (engine key 66).
int32_t otherkeys() {
  int32_t n = 0;
  for (int32_t k = 0; k < 256; ++k)
    if (k != 66 && qx_keyboard_getkey(k)) ++n;
  return n;
}

// With a recording named the back end keeps the recording's time: a sleep
// moves the clock by its length at once, the fast timer follows the clock,
// the frames last what the headless back end's last, the sound device
// opens on that clock, and the recording, not the window, gives the input;
// once it has run out, the wall clock.
int replay() {
  check(std::strcmp(qx_driver_getbackendname(), "sdl") == 0, "the sdl back end");
  check(qx_driver_isreplaying() == 1, "the recording is played");
  const uint32_t clock = qx_driver_getbackend()->getclock();
  const uint32_t fast = static_cast<uint32_t>(qx_driver_getfasttimer());
  const int64_t before = wallms();
  qx_driver_sleep(60000);
  check(wallms() - before < 30000, "a minute's sleep did not wait");
  check(qx_driver_getbackend()->getclock() - clock == 60000, "the clock moved by the sleep, exactly");
  check(static_cast<uint32_t>(qx_driver_getfasttimer()) - fast == 60000u * 1000u,
        "the fast timer moved a thousand ticks a millisecond of the clock");
  check(qx_driver_soundinit() == 0, "the sound device opened on the recording's clock");
  // A paced present is never shown sooner than the period after the one
  // before; a loaded machine can make any present slow, not every one.
  check(presents(600).shortest < pacedms() / 2, "the frames did not wait for the display");
  qx_driver_settimer();
  qx_screen_flush();  // frame 1: the timer's first reading
  // Frames: the timer's 7 ms pace; the window's key is not taken, the
  // recording's is, in its frame.
  struct frame {
    int32_t number;   // frames read since the start
    bool pushwindow;  // a key of the window's pushed before the frame
    int32_t a;        // A's state in the key table after it
  };
  const frame frames[] = {{2, true, 0}, {3, false, 1}, {4, false, 1}, {5, false, 0}};
  for (const frame& f : frames) {
    if (f.pushwindow) pushkey(SDL_SCANCODE_B, true);
    const uint32_t at = qx_driver_getbackend()->getclock();
    qx_screen_flush();
    char what[96];
    std::snprintf(what, sizeof what, "frame %d: 7 ms of the clock, A %s, no other key", f.number,
                  f.a ? "held" : "up");
    check(qx_driver_getbackend()->getclock() - at == 7 && qx_driver_gettimer() == 7 &&
              (qx_keyboard_getkey(66) != 0) == (f.a != 0) && otherkeys() == 0,
          what);
  }
  // Its last event played without a close: from the next frame the
  // window's run goes on, on the wall clock again.
  check(qx_driver_isreplaying() == 0, "the recording ran out");
  qx_screen_flush();
  walltime();
  qx_driver_soundreset();
  return failures == 0 ? 0 : 1;
}

int offscreen() {
  walltime();
  // On the wall clock the frames are shown no faster than the display
  // refreshes (the first present waits for the one before).
  check(presents(31).total >= 30 * pacedms() - 1, "the frames shown at the display's rate at most");
  // The pattern as the window holds it after the present: in its renderer,
  // or in its own surface where the only renderer would draw in software.
  SDL_Window* window = SDL_GetWindowFromID(1);
  SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
  SDL_Surface* drawn = window && !renderer ? SDL_GetWindowSurface(window) : nullptr;
  check(renderer != nullptr || drawn != nullptr, "a window and its renderer or surface");
  if (renderer || drawn) {
    int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
    std::string pixels(static_cast<size_t>(w) * h * 4, '\0');
    bool read = renderer ? SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0
                         : drawn->w == w && drawn->h == h &&
                               SDL_ConvertPixels(w, h, drawn->format->format, drawn->pixels, drawn->pitch,
                                                 SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
    check(read, "the window's pixels read back");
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
  // The surface the frame was written into, handed out for scripts.
  const auto* surface = static_cast<const uint16_t*>(qx_screen_getbuffer1());
  const size_t words = static_cast<size_t>(qx_screen_getsizex()) * qx_screen_getsizey();
  check(surface && qx_screen_getbuffer2() == surface &&
            std::memcmp(surface, qx_screen_getbuffer(), words * 2) == 0,
        "the frame's surface handed out as buffer1 and buffer2, the pattern in it");
  // Frames that change a part of the picture, or nothing, leave the whole
  // frame in the surface.
  auto* back = static_cast<uint16_t*>(qx_screen_getbuffer());
  const int32_t pw = qx_screen_getsizex();
  for (int32_t y = 100; y < 140; ++y)
    for (int32_t x = 300; x < 420; ++x) back[x + y * pw] = static_cast<uint16_t>(0x1234 + x + y);
  qx_screen_flush();
  const auto* again = static_cast<const uint16_t*>(qx_screen_getbuffer1());
  check(again && std::memcmp(again, qx_screen_getbuffer(), words * 2) == 0, "a frame changed in a part of it, whole");
  qx_screen_flush();
  again = static_cast<const uint16_t*>(qx_screen_getbuffer1());
  check(again && std::memcmp(again, qx_screen_getbuffer(), words * 2) == 0, "a frame the same as the last, whole");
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
  char recording[] = "/tmp/qx_display_probe-XXXXXX";
  if (std::strcmp(how, "replay") == 0) {
    const int fd = mkstemp(recording);
    if (fd < 0 || write(fd, kRecording, sizeof kRecording - 1) != static_cast<ssize_t>(sizeof kRecording - 1)) {
      std::printf("FAILED: the recording written\n");
      return 1;
    }
    close(fd);
    setenv("QX_INPUT_REPLAY", recording, 1);
  }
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
  } else if (std::strcmp(how, "replay") == 0) {
    result = replay();
    unlink(recording);
  } else {
    const bool keyboard = std::strcmp(how, "keyboard") == 0;
    auto install = [](bool on) {
      if (on) qx_keyboard_install();
      else qx_keyboard_uninstall();
      std::printf("keyboard %s\n", on ? "installed" : "uninstalled");
    };
    if (keyboard) {
      auto console = +[]() -> int32_t {
        std::printf("console %s\n", static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
        return 0;
      };
      qx_plugin_callbackinsert("qx_driver_printconsolcb", reinterpret_cast<void (*)()>(console));
      install(true);
    }
    qx_mouse_setposx(320);
    qx_mouse_setposy(240);
    seen last{};
    report(last);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
      drawpattern();
      qx_screen_flush();
      const int8_t u = last.keys[0x16], i = last.keys[0x17];
      report(last);
      if (qx_keyboard_getkey(0)) break;  // Escape
      if (keyboard && !u && last.keys[0x16] && qx_keyboard_isinstalled()) install(false);
      if (keyboard && !i && last.keys[0x17] && !qx_keyboard_isinstalled()) install(true);
      std::fflush(stdout);
    }
  }
  qx_mouse_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  std::printf("stopped\n");
  return result;
}
