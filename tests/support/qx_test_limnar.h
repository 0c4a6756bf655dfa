// qx_test_limnar: the image editor under scripted input and answered
// dialogs.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_draw.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_winboxgui.h"

// The screen place of the middle of a gadget of the image editor's window
// that is open now (0, 0 when none is).
inline void qx_test_limnargadget(const char* name, int32_t* x, int32_t* y) {
  qx_twbwindow* w = qx_limnar_state.window;
  *x = w ? qx_winbox_windowgetrealposxressource(w, name) + qx_winbox_windowgetsizexressource(w, name) / 2 : 0;
  *y = w ? qx_winbox_windowgetrealposyressource(w, name) + qx_winbox_windowgetsizeyressource(w, name) / 2 : 0;
}

// The editor's dialogs answered by plug-in hooks, as a plug-in would answer
// them: what each was asked is kept, and the next answer of its queue is
// given (a number dialog, a text dialog or a file selector with nothing
// queued answers as cancelled; a chooser -1; a request Ok).
struct qx_test_limnardialogs {
  struct asked {
    std::string title;
    std::vector<std::string> rows;  // the choosers' lists
  };
  std::deque<int32_t> numbers, rows, requests;
  std::deque<std::string> texts, paths;
  std::deque<std::vector<int32_t>> colours;
  std::vector<asked> log;
  std::function<void()> onfile;  // run by the file selector before it answers
  // Names typed into the toolkit's own file selector (see typednames): each
  // selector pass takes the next one, "Select" pressed on it.
  std::deque<std::string> typed;

  static qx_test_limnardialogs*& current() {
    static qx_test_limnardialogs* d = nullptr;
    return d;
  }
  qx_test_limnardialogs() {
    current() = this;
    add("qx_winbox_modifycb", modify);
    add("qx_winbox_stringmodifycb", text);
    add("qx_winbox_selectcb", select);
    add("qx_winbox_listselectcb", listselect);
    add("qx_winbox_fileselectcb", file);  // kfilehook
    add("qx_winbox_requestcb", request);
    add("qx_winbox_selectcolorcb", colour);
  }
  ~qx_test_limnardialogs() { current() = nullptr; }
  // The toolkit's own file selector from now on, no longer the plug-in's:
  // its passes are answered by the selector's hook, with the names typed.
  void typednames() { hooks.erase(hooks.begin() + kfilehook); }
  std::vector<std::string> titles() const {
    std::vector<std::string> t;
    for (const asked& a : log) t.push_back(a.title);
    return t;
  }

 private:
  static constexpr size_t kfilehook = 4;
  std::vector<std::unique_ptr<qx_test_hook>> hooks;
  template <class F>
  void add(const char* name, F* f) {
    hooks.push_back(std::make_unique<qx_test_hook>(name, f));
  }
  static std::string param(int32_t n) {
    const char* p = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(n));
    return p ? p : "";
  }
  template <class T>
  static T next(std::deque<T>& q, T none) {
    if (q.empty()) return none;
    T v = q.front();
    q.pop_front();
    return v;
  }
  static std::vector<std::string> listed() {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
      int32_t value = 0, colour = 0;
      char text[512] = {};
      qx_winbox_getselect(i, &value, text, &colour);
      rows.emplace_back(text);
    }
    qx_winbox_freeselect();
    return rows;
  }
  static int32_t modify() {
    qx_test_limnardialogs* d = current();
    d->log.push_back({param(0), {}});
    if (!d->numbers.empty()) qx_plugin_callbacksetintparameter(1, next(d->numbers, 0));
    return 0;
  }
  static int32_t text() {
    qx_test_limnardialogs* d = current();
    d->log.push_back({param(0), {}});
    if (!d->texts.empty())
      qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), next(d->texts, std::string()).c_str());
    return 0;
  }
  static int32_t select() {
    qx_test_limnardialogs* d = current();
    d->log.push_back({param(0), listed()});
    if (!d->typed.empty()) {
      qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), next(d->typed, std::string()).c_str());
      return -1;
    }
    return next(d->rows, -1);
  }
  static int32_t listselect() {
    qx_test_limnardialogs* d = current();
    d->log.push_back({"", listed()});
    return next(d->rows, -1);
  }
  static int32_t file() {
    qx_test_limnardialogs* d = current();
    d->log.push_back({param(0), {param(1)}});
    // Taken first: what onfile runs hands other words to other hooks.
    char* path = static_cast<char*>(qx_plugin_callbackgetvoidparameter(2));
    if (d->onfile) d->onfile();
    qx_str_copy(path, next(d->paths, std::string()).c_str());
    return 0;
  }
  static int32_t request() {
    qx_test_limnardialogs* d = current();
    d->log.push_back({param(0), {}});
    return next(d->requests, 0);
  }
  static int32_t colour() {
    qx_test_limnardialogs* d = current();
    d->log.push_back({"colour", {}});
    std::vector<int32_t> c = next(d->colours, std::vector<int32_t>());
    for (size_t k = 0; k < c.size() && k < 4; ++k)
      *static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(static_cast<int32_t>(k))) = c[k];
    return 0;
  }
};

// A picture as the Python reference reads it.
inline std::string qx_test_limnarpicture(const qx_tbitmap* b) {
  std::ostringstream s;
  s << "{\"w\":" << b->sizex << ",\"h\":" << b->sizey << ",\"bpp\":" << b->bitpixel << ",\"pix\":\""
    << qx_test_picturehex(b) << "\",\"pal\":\"" << qx_test_hex(b->palette, QX_BITMAP_PALETTESIZE) << "\"}";
  return s.str();
}

// Runs tests/support/qx_limnar_reference.py over the cases (one JSON line
// each): its answer lines.
inline std::vector<std::string> qx_test_limnarreference(const std::string& input) {
  bool ok = false;
  const std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                             "')\nimport qx_limnar_reference as lr\nlr.main()\n";
  std::string out = qx_test_python(script, input, &ok);
  EXPECT_TRUE(ok) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The editor's state from its start values (all four channels, mode 8,
// precision 255) with no picture; the dialogs answered. What a test leaves
// in the state is freed.
class qx_test_limnar : public qx_test_dialog {
 protected:
  // Made once the driver is up: its start empties the plug-in registry.
  std::unique_ptr<qx_test_limnardialogs> dialogs;
  void SetUp() override {
    qx_test_dialog::SetUp();
    std::memset(&qx_limnar_state, 0, sizeof qx_limnar_state);
    qx_limnar_state.flags = QX_LIMNAR_CHANNELS;
    qx_limnar_state.brushmode = 8;
    qx_limnar_state.precision = 255;
    dialogs = std::make_unique<qx_test_limnardialogs>();
  }
  void TearDown() override {
    stop();
    dialogs.reset();
    qx_limnar_setbitmap(nullptr);
    qx_limnar_setbrush(nullptr);
    qx_bitmap_free(qx_limnar_state.undobitmap);
    std::memset(&qx_limnar_state, 0, sizeof qx_limnar_state);
    qx_test_dialog::TearDown();
  }
  // Plays the script, then a right click, into the tool, which must end at
  // that click.
  void runtool(void (*tool)()) {
    click(900, 700, QX_INPUT_RIGHT);
    play();
    tool();
    EXPECT_EQ(remaining(), 1) << "the tool ended before its right click";
    stop();
  }
};
