// qx_test_limnar: the image editor under scripted input and answered
// dialogs.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qx_limnarstate.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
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
    add("qx_winbox_fileselectcb", file);
    add("qx_winbox_requestcb", request);
    add("qx_winbox_selectcolorcb", colour);
  }
  ~qx_test_limnardialogs() { current() = nullptr; }
  std::vector<std::string> titles() const {
    std::vector<std::string> t;
    for (const asked& a : log) t.push_back(a.title);
    return t;
  }

 private:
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
