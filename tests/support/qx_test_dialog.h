// qx_test_dialog: the toolkit's stock dialogs under scripted input, on a
// screen large enough for the biggest of them.
//
// The dialogs make their windows themselves, centred; the helpers give the
// screen places of a centred window of w x h units (its content corner, its
// close box) and of its gadgets from their places in units, so a test can
// click where a user would.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "qx_lowdriver_headless.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_test_gui.h"

class qx_test_dialog : public qx_test_gui {
 protected:
  void SetUp() override {
    qx_test_gui::SetUp();
    setmode(1024, 768, 16);
    qx_mouse_resetclipping();
  }
  static int32_t skinx(int32_t skin) { return qx_bitmap_getsizex(qx_winbox_getskin(skin)); }
  static int32_t skiny(int32_t skin) { return qx_bitmap_getsizey(qx_winbox_getskin(skin)); }

  // A window of the given content size in pixels, centred or at (x, y).
  struct place {
    int32_t x, y;    // the frame's corner
    int32_t cx, cy;  // the content's corner
    int32_t closex, closey;
    // A point inside the gadget at (ux, uy) units of the content.
    int32_t gx(int32_t ux, int32_t dx = 4) const { return cx + 2 * ux + dx; }
    int32_t gy(int32_t uy, int32_t dy = 4) const { return cy + 2 * uy + dy; }
  };
  static place window(int32_t width, int32_t height, int32_t x = -1, int32_t y = -1) {
    int32_t th = skiny(QX_WB_SKIN_WINBUTTON), border = skinx(QX_WB_SKIN_BORDERLEFT);
    if (x == -1 && y == -1) {
      x = (qx_screen_getsizex() - width) >> 1;
      y = (qx_screen_getsizey() - height - th) >> 1;
    }
    return {x, y, x + border, y + th, x + width + 2 * border - 2, y + 2};
  }
  // A window made by qx_winbox_windowcreatebitmap of w x h units.
  static place unitwindow(int32_t w, int32_t h, int32_t x = -1, int32_t y = -1) {
    return window(2 * w + 2, 2 * h + 2, x, y);
  }
  // The pixels of the presented frame, row by row.
  using pixels = std::vector<uint16_t>;
  static pixels grab() {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    pixels f(static_cast<size_t>(s->sizex) * s->sizey);
    for (int32_t y = 0; y < s->sizey; ++y)
      for (int32_t x = 0; x < s->sizex; ++x)
        f[static_cast<size_t>(y) * s->sizex + x] =
            static_cast<uint16_t>(s->pixels[y * s->pitch + 2 * x] | s->pixels[y * s->pitch + 2 * x + 1] << 8);
    return f;
  }
  // Ink: every channel below half, so that white boxes and their light
  // bands count as paper.
  static bool inks(uint16_t p) { return (p >> 11) < 16 && ((p >> 5) & 63) < 32 && (p & 31) < 16; }
  // What a text line shows, read without knowing how it was drawn: the
  // pixels of the width x font height strip at (x0, y0) whose ink differs
  // between the frame and the text printed there in the font on a blank
  // screen.
  static int32_t textdiffers(const pixels& f, int32_t x0, int32_t y0, int32_t width, int32_t font,
                             const std::string& text) {
    const int32_t w = qx_screen_getsizex(), h = qx_winbox_getfontsizey(font);
    qx_screen_drawbox(0, 0, w, qx_screen_getsizey(), 255, 255, 255, 255, 0, 255, 255, 255, 255);
    qx_winbox_printfont(text.c_str(), x0, y0, font, 0);
    const auto* expected = static_cast<const uint16_t*>(qx_screen_getbuffer());
    int32_t wrong = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + width; ++x)
        wrong += inks(expected[y * w + x]) != inks(f[static_cast<size_t>(y) * w + x]);
    return wrong;
  }
  // Clicks the close box of the window.
  void close(const place& p) { click(p.closex, p.closey); }
  // A click at the gadget at (ux, uy) units of the window, erase
  // backspaces, then the text typed with Enter.
  void typeinto(const place& p, int32_t ux, int32_t uy, int32_t erase, const char* text) {
    click(p.gx(ux), p.gy(uy));
    idle(2);
    for (int32_t i = 0; i < erase; ++i) key(14, 8);
    type(text);
    idle(2);
  }
};

// The texts of the global select list, as a chooser shows them.
inline std::vector<std::string> qx_test_selectrows() {
  std::vector<std::string> rows;
  for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
    char text[512];
    int32_t value = 0, colour = 0;
    qx_winbox_getselect(i, &value, text, &colour);
    rows.emplace_back(text);
  }
  return rows;
}

// A plug-in callback registered under a name while the object lives.
struct qx_test_hook {
  qx_tcallback* entry;
  qx_test_hook(const char* name, void (*function)()) : entry(qx_plugin_callbackinsert(name, function)) {}
  ~qx_test_hook() { qx_plugin_callbackdelete(entry); }
  template <class F>
  qx_test_hook(const char* name, F* function) : qx_test_hook(name, reinterpret_cast<void (*)()>(function)) {}
};

// The file selector answered as a plug-in would: the paths queued, in turn
// ("" once they run out, a closed selector), and the title and filter of
// each selector asked. Register answer under "qx_winbox_fileselectcb".
struct qx_test_filehook {
  static inline std::deque<std::string> paths;
  static inline std::vector<std::string> asked;
  static void clear() { paths.clear(), asked.clear(); }
  static int32_t answer() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)));
    std::string path = paths.empty() ? "" : paths.front();
    if (!paths.empty()) paths.pop_front();
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), path.c_str());
    return 0;
  }
};

// Every dialog and chooser the toolkit opens answered at once, through the
// hooks a plug-in would register, while the object lives: the file
// selector closed (qx_test_filehook, emptied), the list choosers and the
// value, text, password, id and colour dialogs cancelled with the value
// left as it was, the console window closed, a question answered with its
// first button. For the sweeps that call every operation from a script.
struct qx_test_dialogsclosed {
  static int32_t cancelled() { return -1; }
  static int32_t shut() { return 0; }
  static int32_t noselection() {
    qx_plugin_callbacksetintparameter(1, -1);
    return -1;
  }
  static int32_t nolistselection() {
    qx_plugin_callbacksetintparameter(0, -1);
    return -1;
  }
  qx_test_hook files{"qx_winbox_fileselectcb", (qx_test_filehook::clear(), qx_test_filehook::answer)};
  qx_test_hook lists{"qx_winbox_selectcb", noselection};
  qx_test_hook others{"qx_winbox_listselectcb", nolistselection};
  qx_test_hook ints{"qx_winbox_modifycb", cancelled};
  qx_test_hook floats{"qx_winbox_floatmodifycb", cancelled};
  qx_test_hook texts{"qx_winbox_stringmodifycb", cancelled};
  qx_test_hook passwords{"qx_winbox_passwordmodifycb", cancelled};
  qx_test_hook ids{"qx_winbox_idmodifycb", cancelled};
  qx_test_hook colours{"qx_winbox_selectcolorcb", cancelled};
  qx_test_hook shown{"qx_winbox_showconsolcb", shut};
  qx_test_hook consol{"qx_winbox_consolcb", shut};
  qx_test_hook request{"qx_winbox_requestcb", shut};
};
