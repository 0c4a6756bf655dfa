// The console ring's views: the full-screen view, the one-shot console
// window and the interactive console window. The ring itself is kept in the driver's floor (qx_winbox.cpp).
#include <algorithm>

#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_kestools.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

constexpr int32_t kviewfirst = 473;  // the views show ring lines 473 to 499
constexpr int32_t kviewlines = 28;   // the frame encloses one line more than it shows
constexpr uint32_t kpace = 50;       // ms from the end of a one-shot showing to the next

void whitebox(int32_t x, int32_t y, int32_t w, int32_t h) { qx_screen_drawbox(x, y, w, h, 255, 255, 255, 255, 0, 255, 255, 255, 255); }

}  // namespace

int32_t qx_winbox_getconsolfirstline() { return qx_winbox_state().consolfirstline; }
void qx_winbox_setconsolfirstline(int32_t line) { qx_winbox_state().consolfirstline = line; }

void qx_winbox_showdirectconsol() {
  auto* buffer = static_cast<uint16_t*>(qx_screen_getbuffer());
  int32_t sx = qx_screen_getsizex(), sy = qx_screen_getsizey();
  if (!qx_winbox_installed() || !buffer) return;
  for (int64_t i = 0, n = int64_t{sx} * sy; i < n; ++i) buffer[i] = 0x0008;
  int32_t font = sx > 639 ? 1 : 0, margin = font ? 4 : 2;
  int32_t cw = qx_winbox_getfontsizex(font), ch = qx_winbox_getfontsizey(font);
  int32_t x0 = (sx - QX_WINBOX_CONSOLNBCHAR * cw) >> 1, y0 = (sy - kviewlines * ch) >> 1;
  int32_t least = font ? 4 : 2;
  if (x0 < least) x0 = least;
  if (y0 < least) y0 = least;
  int32_t w = QX_WINBOX_CONSOLNBCHAR * cw, h = kviewlines * ch;
  whitebox(x0 - margin, y0 - margin, 1, h + 2 * margin);
  whitebox(x0 + w + margin, y0 - margin, 1, h + 2 * margin);
  whitebox(x0 - margin, y0 - margin, w + 2 * margin, 1);
  whitebox(x0 - margin, y0 + h + margin, w + 2 * margin, 1);
  qx_winbox_setconsolfirstline(kviewfirst);
  char text[QX_WINBOX_CONSOLNBCHAR + 1];
  for (int32_t i = kviewfirst; i < QX_WINBOX_CONSOLNBLINE; ++i) {
    qx_winbox_getconsolline(i, text, nullptr);
    qx_winbox_printfont(text, x0, y0 + (i - kviewfirst) * ch, font, qx_winbox_getcolor4());
  }
  qx_screen_flush();
}

void qx_winbox_directconsol() {
  qx_winbox_showdirectconsol();
  if (qx_winbox_installed()) qx_mouse_display();
}

void qx_winbox_showconsol(int32_t x, int32_t y) {
  if (!qx_winbox_installed()) return;
  if (qx_tcallback* hook = qx_plugin_callbackgetnamedfunction("qx_winbox_showconsolcb")) {
    qx_plugin_callbacksetintparameter(0, x);
    qx_plugin_callbacksetintparameter(1, y);
    qx_plugin_callbackrunvoidfunction(hook);
    return;
  }
  // Each showing presents a frame, which in a window waits for the
  // display: the first showing is at once, the next ones at most every
  // kpace milliseconds of the driver's clock from the end of the last, so
  // that a build printing thousands of lines (an include refused on every
  // pass) spends a bounded share of its time showing them. A showing left
  // out loses nothing: the window goes again at once, and the lines stay in
  // the ring for the next one. Headless the clock stands still while the
  // work runs: a job shows its first showing alone.
  qx_twinboxstate::consolwindow& c = qx_winbox_state().consol;
  if (c.shown && qx_driver_readclock() - c.at < kpace) return;
  // Made once: later showings only draw it again. Its scroller shows the
  // first visible line, its value starting there on each showing.
  if (!c.window) {
    c.minimum = 0;
    c.maximum = 474;
    qx_twbwindow* w = qx_winbox_toolwindow("Winbox console", 298, 205, -1, -1);
    if (!w) return;
    qx_winbox_windowcreatewhiteboxressource(w, "Consol", "", 2, 2, 280, 168, 0);
    qx_winbox_windowcreatebuttonressource(w, "Clear", "Clear", nullptr, 2, 192, 0, 0, 0);
    qx_winbox_windowcreatebuttonressource(w, "Close", "Close", nullptr, 272, 192, 0, 0, 0);
    qx_winbox_windowcreatevscrollerressource(w, "Scroller", "", 287, 2, &c.minimum, &c.maximum, 8,
                                             &qx_winbox_state().consolfirstline, &c.value, 0);
    qx_winbox_windowcreatecharinputressource(w, "Command", "", 2, 175, 72, c.command, 0);
    qx_winbox_windowcreatelineressource(w, "Line00", "", 2, 187, 296, 0);
    c.window = w;
  }
  qx_twbwindow* w = c.window;
  // Centred on the screen as it is now, over what it shows now.
  w->x = (qx_screen_getsizex() - w->width) >> 1;
  w->y = (qx_screen_getsizey() - w->height - w->titleheight) >> 1;
  c.value = qx_winbox_getconsolfirstline();
  qx_winbox_windowrefresh(w);
  qx_winbox_windowdisplay(w);
  qx_winbox_setconsolfirstline(kviewfirst);
  int32_t cx = qx_winbox_windowgetposxressource(w, "Consol") + 3, cy = qx_winbox_windowgetposyressource(w, "Consol") + 3;
  int32_t ch = qx_winbox_getfontsizey(1);
  char text[QX_WINBOX_CONSOLNBCHAR + 1];
  for (int32_t i = kviewfirst; i < QX_WINBOX_CONSOLNBLINE; ++i) {
    int32_t colour = 0;
    qx_winbox_getconsolline(i, text, &colour);
    qx_winbox_windowprint(w, text, cx, cy + (i - kviewfirst) * ch, 1, colour);
  }
  qx_screen_flush();
  qx_winbox_windowhide(w);
  c.shown = 1;
  c.at = qx_driver_readclock();
}

// The interactive console: the ring in a scrolled box and a command line
// whose entries go to the command shell. It stays until the user closes it,
// so it does not open, and closes, when no input can come to close it.
void qx_winbox_consol(int32_t x, int32_t y) {
  if (!qx_winbox_installed() || qx_driver_isconsolemode()) return;
  if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_winbox_consol)) {
    qx_plugin_callbacksetintparameter(0, x);
    qx_plugin_callbacksetintparameter(1, y);
    qx_plugin_callbackrunintfunction(hook);
    return;
  }
  if (!qx_driver_isinputpossible()) return;
  // The scroller shows the first visible line and moves its own value;
  // the display eases the line toward the value.
  int32_t minimum = 0, maximum = 474, value = kviewfirst;
  int32_t& first = qx_winbox_state().consolfirstline;
  qx_twbwindow* w = qx_winbox_toolwindow("Winbox console", 298, 195, -1, -1);
  if (!w) return;
  qx_winbox_windowcreatewhiteboxressource(w, "Consol", "", 2, 2, 280, 170, 0);
  qx_winbox_windowcreatebuttonressource(w, "Clear", "Clear", nullptr, 2, 183, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Close", "Close", nullptr, 272, 183, 0, 0, 0);
  qx_winbox_windowcreatevscrollerressource(w, "Scroller", "", 287, 2, &minimum, &maximum, 8, &first, &value, 0);
  qx_winbox_windowcreatelineressource(w, "Line00", "", 2, 178, 296, 0);
  first = kviewfirst;
  char command[512] = {};
  int32_t ch = qx_winbox_getfontsizey(1), cw = qx_winbox_getfontsizex(1);
  char text[QX_WINBOX_CONSOLNBCHAR + 1];
  for (;;) {
    qx_winbox_windowdisplay(w);
    first = std::max(first, 0);
    int32_t bx = qx_winbox_windowgetposxressource(w, "Consol"), by = qx_winbox_windowgetposyressource(w, "Consol");
    for (int32_t i = first; i < std::min(first + kviewlines, int32_t{QX_WINBOX_CONSOLNBLINE}); ++i) {
      int32_t colour = 0;
      qx_winbox_getconsolline(i, text, &colour);
      qx_winbox_windowprint(w, text, bx + 3, by + 3 + (i - first) * ch, 1, colour);
    }
    if (qx_winbox_windowtestressource(w, "Close")) break;
    if (qx_winbox_windowtestressource(w, "Clear")) {
      qx_winbox_consolclear();
      qx_keyboard_setlastkey(0);
      qx_winbox_windowdisplay(w);
      continue;
    }
    int32_t px = qx_winbox_windowgetrealposxressource(w, "Consol") + 6;
    int32_t py = qx_winbox_windowgetrealposyressource(w, "Consol") + 6 + 27 * ch;
    qx_winbox_printfont(">", px, py, 1, qx_winbox_getcolor0());
    if (qx_winbox_inputfontdynamic(command, 65, px + 2 * cw, py, qx_winbox_getcolor4(), 1, qx_winbox_getcolor0()) &&
        command[0]) {
      char echo[520] = "> ";
      qx_str_append(echo, command);
      qx_winbox_printconsol(echo);
      qx_kestools_command(command);
      command[0] = 0;
    }
    qx_mouse_displaydynamic();
    int32_t ox = 0, oy = 0;
    if (qx_winbox_windowtestdynamic(w, &ox, &oy) == -1 || !qx_driver_isinputpossible()) break;
  }
  qx_winbox_windowkill(w);
}
