// Program entry. The engine's install and the game flow are not built yet:
// the entry starts the driver as the game does (4 MB heap, the command line
// with every blank turned into a comma), installs system services as the
// engine install begins, attaches the screen and the mouse, sets the game's
// 1024 x 768 mode and shows the engine's start screen with the mouse cursor
// until the window is closed or Escape is pressed. Without a display it runs
// a few frames on the headless back end and says so, or as many as a replayed
// input recording (QX_INPUT_REPLAY) lasts.
#include <cstdio>
#include <cstring>

#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winbox.h"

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

void text(uint16_t* b, int32_t w, int32_t h, int32_t x, int32_t y, int32_t scale, const char* s, uint16_t colour) {
  for (; *s; ++s, x += 6 * scale) {
    for (const glyph& g : kGlyphs) {
      if (g.c != *s) continue;
      for (int32_t r = 0; r < 7 * scale; ++r)
        for (int32_t c = 0; c < 5 * scale; ++c)
          if ((g.rows[r / scale] >> (4 - c / scale) & 1) && x + c < w && y + r < h) b[x + c + (y + r) * w] = colour;
    }
  }
}

// The start screen: a blue gradient, the name and the engine version, and
// the eight colour bars of the display test.
void drawstart() {
  auto* b = static_cast<uint16_t*>(qx_screen_getbuffer());
  int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  if (!b) return;
  for (int32_t y = 0; y < h; ++y) {
    auto shade = static_cast<uint16_t>(31 - 28 * y / h);
    for (int32_t x = 0; x < w; ++x) b[x + y * w] = shade;
  }
  static constexpr uint16_t kBars[8] = {0x0000, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F, 0xFFFF};
  for (int32_t y = h - h / 8; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b[x + y * w] = kBars[x * 8 / w];
  int32_t scale = w / 64 > 1 ? w / 64 : 1;
  text(b, w, h, (w - 35 * scale) / 2, h / 4, scale, "ZERLAN", 0xFFFF);
  char version[16];
  std::snprintf(version, sizeof version, "%d", static_cast<int>(qx_morvatin_getversion()));
  int32_t small = scale / 2 > 1 ? scale / 2 : 1;
  text(b, w, h, (w - 23 * small) / 2, h / 4 + 10 * scale, small, version, 0xBDF7);
}

}  // namespace

int main(int argc, char** argv) {
  // The command line as one 512-byte text; quotes are not special.
  char commandline[512] = {0};
  size_t used = 0;
  for (int i = 1; i < argc && used < sizeof commandline - 1; ++i) {
    if (i > 1) commandline[used++] = ' ';
    size_t n = std::strlen(argv[i]);
    if (n > sizeof commandline - 1 - used) n = sizeof commandline - 1 - used;
    std::memcpy(commandline + used, argv[i], n);
    used += n;
  }
  for (size_t i = 0; i < used; ++i)
    if (commandline[i] == ' ') commandline[i] = ',';

  qx_twindowparams wp = {nullptr, nullptr, commandline, 1};
  void* host = qx_driver_start(0, commandline, 4 * 1024 * 1024, nullptr, nullptr, nullptr, nullptr, &wp);
  qx_driver_setexternplugin(host);
  // The first step of the engine install: system services (debug mode 1).
  qx_sys_install();
  char line[128];
  std::snprintf(line, sizeof line, "zerlan: engine version %d; the game itself is not built yet",
                static_cast<int>(qx_morvatin_getversion()));
  qx_winbox_printconsol(line);
  bool window = std::strcmp(qx_driver_getbackendname(), "headless") != 0;
  if (!window)
    qx_winbox_printconsol("zerlan: no display found, running headless (a window opens when one is available)");

  // The screen floor, the game's mode and the start screen with the cursor.
  qx_screen_install();
  qx_mouse_install();
  qx_screen_setmode(1024, 768, 16, -1, "");
  qx_mouse_setposx(qx_screen_getsizex() / 2);
  qx_mouse_setposy(qx_screen_getsizey() / 2);
  // The start screen is drawn every frame: a restore after the program was
  // in the background (minimised) gives the screen a new, black back buffer.
  // The window's close button ends the process from the frame's input;
  // Escape leaves the loop and stops the driver.
  for (int32_t frames = 0;; ++frames) {
    drawstart();
    qx_mouse_displaydynamic();
    if (qx_keyboard_inkey() == 27) break;
    if (!window && frames >= 2 && !qx_driver_isreplaying()) break;
  }
  // The driver's stop frees the back buffer and the mode list through the
  // screen's link: the screen is detached after it.
  qx_mouse_uninstall();
  int32_t stopped = qx_driver_stop(qx_driver_getexternplugin(), 0);
  qx_screen_uninstall();
  return stopped < 0 ? 1 : 0;
}
