// The progress window: a text, a bar of 0 to 256 (100 per cent) and the
// last eight console lines, so that messages printed during a long job stay
// in view. A plug-in may take over all three operations through hooks.
//
// Each redraw presents a frame, which in a window costs more than many
// steps of the work it follows: a job (from the first progress window
// opened to the last one closed, nested windows and windows opened one
// after another included) shows its first redraw at once, and after that
// redraws at most every kpace milliseconds of the driver's clock, counted
// from the end of the last redraw, whatever changed: a new text, a window
// of the next pass or the full bar wait like any other value, so that the
// redraws take a bounded share of the job however short its stages are.
// Headless the clock stands still while the work runs: a job shows its
// first redraw alone, the same frame every run.
#include <algorithm>
#include <cstring>
#include <memory>

#include "qx_driver.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_unwind.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"
#include "qx_winboxwrap.h"

namespace {

constexpr int32_t kfirst = 492;  // the eight newest ring lines
constexpr uint32_t kpace = 50;   // ms from the end of a redraw to the next one

// value x 100 / 256 in decimal.
void percent(char* text, int32_t value) { qx_str_inttodec(text, static_cast<int32_t>(int64_t{value} * 100 >> 8)); }

// Whether the window is redrawn for this text and value (already clamped),
// and if so, remembered as drawn.
bool due(const qx_twbwindow* w, const char* text, int32_t value) {
  qx_twinboxstate::progressdrawn& p = qx_winbox_state().progress;
  const bool sametext = std::strncmp(p.text, text, sizeof p.text - 1) == 0;
  if (p.window == w && sametext && value == p.value) return false;
  if (p.started && qx_driver_readclock() - p.at < kpace) return false;
  p.window = w;
  p.started = 1;
  p.value = value;
  std::strncpy(p.text, text, sizeof p.text - 1);
  p.text[sizeof p.text - 1] = 0;
  return true;
}

}  // namespace

qx_twbwindow* qx_winbox_installprogress(int32_t x, int32_t y) {
  if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_winbox_installprogress)) {
    qx_plugin_callbacksetintparameter(0, x);
    qx_plugin_callbacksetintparameter(1, y);
    return static_cast<qx_twbwindow*>(qx_plugin_callbackrunvoidfunction(hook));
  }
  qx_twbwindow* w = qx_winbox_toolwindow("Progress", 286, 102, -1, -1);
  if (!w) return nullptr;
  qx_twinboxstate::progressdrawn& p = qx_winbox_state().progress;
  p.window = nullptr;  // a window at the address of one closed is another
  if (p.open++ == 0) p.started = 0;
  // Closed again, and no longer counted, when a shortage ends its making.
  qx_towned<qx_twbwindow, qx_winbox_uninstallprogress> made(w);
  qx_winbox_windowcreatewhiteboxressource(w, "Consol", "", 2, 50, 280, 48, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 256, 30, 0, 0, 0);
  qx_winbox_windowcreateboxressource(w, "Progress", "", 12, 15, 256, 8, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 44, 284, 0);
  return made.release();
}

void qx_winbox_progress(qx_twbwindow* w, const char* text, int32_t third, int32_t value) {
  if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_winbox_progress)) {
    qx_plugin_callbacksetvoidparameter(0, w);
    qx_plugin_callbacksetvoidparameter(1, const_cast<char*>(text));
    qx_plugin_callbacksetintparameter(2, third);
    qx_plugin_callbacksetintparameter(3, value);
    qx_plugin_callbackrunintfunction(hook);
    return;
  }
  char line[600] = {};
  if (qx_driver_isconsolemode() == 1) {
    // The value before clamping: -256 prints -100.
    percent(line, value);
    qx_str_append(line, " per cent - ");
    qx_str_append(line, text ? text : "");
    qx_winbox_printconsol(line);
  }
  if (!qx_winbox_installed() || !w) return;
  if (!text) text = "";
  value = std::clamp(value, 0, 256);
  if (!due(w, text, value)) return;
  qx_winbox_windowdisplay(w);
  // A text wider than the window is cut at its edge, marked.
  qx_winbox_windowprint(w, qx_winbox_cuttext(text, 2, w->width - 16).c_str(), 8, 8, 2, qx_winbox_getcolor4());
  qx_tbitmap* bar = qx_winbox_getskin(QX_WB_SKIN_PROGRESSBAR);
  if (bar && value > 0) {
    qx_winbox_windowdrawbitmapblock(w, 26, 32, 0, 0, 1, 16, bar, 0, 255, 255, 255, 255);
    for (int32_t x = 27; x <= 26 + 2 * value - 2; ++x)
      qx_winbox_windowdrawbitmapblock(w, x, 32, 1, 0, 1, 16, bar, 0, 255, 255, 255, 255);
    if (value > 1) qx_winbox_windowdrawbitmapblock(w, 26 + 2 * value - 1, 32, 2, 0, 1, 16, bar, 0, 255, 255, 255, 255);
  }
  percent(line, value);
  qx_str_append(line, "%");
  qx_winbox_windowprint(w, line, 256, 36, 2, qx_winbox_getcolor0());
  qx_winbox_setconsolfirstline(kfirst);
  int32_t cx = qx_winbox_windowgetposxressource(w, "Consol") + 3, cy = qx_winbox_windowgetposyressource(w, "Consol") + 3;
  char ring[QX_WINBOX_CONSOLNBCHAR + 1];
  for (int32_t i = kfirst; i < QX_WINBOX_CONSOLNBLINE; ++i) {
    int32_t colour = 0;
    qx_winbox_getconsolline(i, ring, &colour);
    qx_winbox_windowprint(w, ring, cx, cy + (i - kfirst) * 12, 2, colour);
  }
  qx_screen_flush();
  qx_winbox_state().progress.at = qx_driver_readclock();
}

void qx_winbox_uninstallprogress(qx_twbwindow* w) {
  if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_winbox_uninstallprogress)) {
    qx_plugin_callbacksetvoidparameter(0, w);
    qx_plugin_callbackrunintfunction(hook);
    return;
  }
  qx_twinboxstate::progressdrawn& p = qx_winbox_state().progress;
  if (w && p.open > 0) --p.open;
  qx_winbox_windowkill(w);
}
