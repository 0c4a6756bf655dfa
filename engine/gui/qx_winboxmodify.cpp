// The value dialogs: one int within limits, one float within limits, a
// text, a password and a 32-bit id as 32 check boxes.
//
// Each edits a local copy of the caller's variable and writes the copy back
// when it ends, whichever way it ends: "Cancel" puts the value passed in
// back into the copy first (and the text and id dialogs stay open then), the
// close box keeps the edit. Every window is centred; x and y only reach a
// plug-in's hook.
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

void button(qx_twbwindow* w, const char* name, int32_t x, int32_t y) {
  qx_winbox_windowcreatebuttonressource(w, name, name, nullptr, x, y, 0, 0, 0);
}

// One blocking event step: true when the window is to close.
bool step(qx_twbwindow* w) {
  int32_t x = 0, y = 0;
  return qx_winbox_windowtest(w, &x, &y) == -1;
}

qx_tcallback* hook(const char* name) { return qx_plugin_callbackgetnamedfunction(name); }

// The parameter words of a number dialog's hook, by the value's kind.
void setparameter(int32_t index, int32_t value) { qx_plugin_callbacksetintparameter(index, value); }
void setparameter(int32_t index, float value) { qx_plugin_callbacksetfloatparameter(index, value); }
void getparameter(int32_t index, int32_t* value) { *value = qx_plugin_callbackgetintparameter(index); }
void getparameter(int32_t index, float* value) { *value = qx_plugin_callbackgetfloatparameter(index); }

// Hands a number dialog to the plug-in registered under the hook name:
// title, value, limits, x and y in parameters 0 to 5, the value read back
// from parameter 1; the hook's result, the button (0 "Ok", -1 "Cancel"), in
// *button. False when no plug-in took it.
template <class T>
bool handedover(const char* hookname, const char* title, T* value, T minimum, T maximum, int32_t x, int32_t y,
                int32_t* button = nullptr) {
  qx_tcallback* h = hook(hookname);
  if (!h) return false;
  qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(title));
  setparameter(1, *value);
  setparameter(2, minimum);
  setparameter(3, maximum);
  qx_plugin_callbacksetintparameter(4, x);
  qx_plugin_callbacksetintparameter(5, y);
  int32_t pressed = qx_plugin_callbackrunintfunction(h);
  if (button) *button = pressed == -1 ? -1 : 0;
  getparameter(1, value);
  return true;
}

// The loop of a number dialog over its local copy: "Ok" ends, "Cancel"
// puts the value passed in back and ends, else read() looks at the field
// and one event step runs, until the window closes. 0 after "Ok", -1 after
// "Cancel" or the window closed.
template <class T, class Read>
int32_t numberloop(qx_twbwindow* w, T& local, T passed, Read read) {
  for (;;) {
    if (qx_winbox_windowtestressource(w, "Ok")) return 0;
    if (qx_winbox_windowtestressource(w, "Cancel")) {
      local = passed;
      qx_winbox_windowdisplay(w);
      return -1;
    }
    read();
    qx_winbox_windowdisplay(w);
    if (step(w)) return -1;
  }
}

// The text and password dialogs: 0 after "Ok", -1 when the window closed
// without it (the hook's -1 likewise).
int32_t modifytext(const char* hookname, bool password, const char* title, char* text, int32_t x, int32_t y) {
  if (!text) return -1;
  if (qx_tcallback* h = hook(hookname)) {
    qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(title));
    qx_plugin_callbacksetvoidparameter(1, text);
    qx_plugin_callbacksetintparameter(2, x);
    qx_plugin_callbacksetintparameter(3, y);
    return qx_plugin_callbackrunintfunction(h) == -1 ? -1 : 0;
  }
  char local[512];
  qx_str_copy(local, text);
  qx_twbwindow* w = qx_winbox_toolwindow(title, 264, 26, -1, -1);
  if (!w) return -1;
  if (password) qx_winbox_windowcreatecharpasswordinputressource(w, "Name", "", 2, 2, 64, local, 0);
  else qx_winbox_windowcreatecharinputressource(w, "Name", "", 2, 2, 64, local, 0);
  button(w, "Ok", 2, 14);
  button(w, "Cancel", 234, 14);
  int32_t pressed = -1;
  for (;;) {
    qx_winbox_windowdisplay(w);
    qx_winbox_windowtestressource(w, "Name");
    if (qx_winbox_windowtestressource(w, "Ok")) {
      pressed = 0;
      break;
    }
    if (qx_winbox_windowtestressource(w, "Cancel")) {
      qx_str_copy(local, text);
      qx_winbox_windowdisplay(w);
    }
    if (step(w)) break;
  }
  qx_str_copy(text, local);
  qx_winbox_windowkill(w);
  return pressed;
}

}  // namespace

void qx_winbox_modify(const char* title, int32_t* value, int32_t minimum, int32_t maximum, int32_t x, int32_t y) {
  qx_winbox_modifyclosed(title, value, minimum, maximum, x, y);
}

int32_t qx_winbox_modifyclosed(const char* title, int32_t* value, int32_t minimum, int32_t maximum, int32_t x,
                               int32_t y) {
  if (!value) return -1;
  int32_t pressed = -1;
  if (!handedover("qx_winbox_modifycb", title, value, minimum, maximum, x, y, &pressed)) {
    int32_t local = *value;
    if (qx_twbwindow* w = qx_winbox_toolwindow(title, 136, 26, -1, -1)) {
      qx_winbox_windowcreateintinputressource(w, "Value", "", 2, 2, 32, minimum, maximum, &local, 0);
      button(w, "Ok", 3, 14);
      button(w, "Cancel", 106, 14);
      // The number input holds the local to the limits by itself.
      pressed = numberloop(w, local, *value, [] {});
      qx_winbox_windowkill(w);
    }
    *value = local;
  }
  return pressed;
}

void qx_winbox_floatmodify(const char* title, float* value, float minimum, float maximum, int32_t x, int32_t y) {
  if (!value) return;
  if (!handedover("qx_winbox_floatmodifycb", title, value, minimum, maximum, x, y)) {
    float local = *value;
    char text[512] = {};
    qx_str_floattodec(text, local);
    // The caller's title only reaches the hook.
    if (qx_twbwindow* w = qx_winbox_toolwindow("Float modifier", 136, 26, -1, -1)) {
      button(w, "Ok", 3, 14);
      button(w, "Cancel", 106, 14);
      qx_winbox_windowcreatecharinputressource(w, "Value", "", 2, 1, 32, text, 0);
      // A field just edited is read back, held to the limits and shown as
      // the value it now holds.
      numberloop(w, local, *value, [&] {
        if (!qx_winbox_windowtestressource(w, "Value")) return;
        local = qx_str_dectofloat(text);
        if (local < minimum) local = minimum;
        if (local > maximum) local = maximum;
        qx_str_floattodec(text, local);
      });
      qx_winbox_windowkill(w);
    }
    *value = local;
  }
}

void qx_winbox_stringmodify(const char* title, char* text, int32_t x, int32_t y) {
  modifytext("qx_winbox_stringmodifycb", false, title, text, x, y);
}

int32_t qx_winbox_stringmodifyclosed(const char* title, char* text, int32_t x, int32_t y) {
  return modifytext("qx_winbox_stringmodifycb", false, title, text, x, y);
}

void qx_winbox_passwordmodify(const char* title, char* text, int32_t x, int32_t y) {
  modifytext("qx_winbox_passwordmodifycb", true, title, text, x, y);
}

void qx_winbox_idmodify(const char* title, int32_t* id, int32_t x, int32_t y) {
  if (!id) return;
  if (qx_tcallback* h = hook("qx_winbox_idmodifycb")) {
    qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(title));
    qx_plugin_callbacksetintparameter(1, *id);
    qx_plugin_callbacksetintparameter(2, x);
    qx_plugin_callbacksetintparameter(3, y);
    qx_plugin_callbackrunintfunction(h);
    *id = qx_plugin_callbackgetintparameter(1);
    return;
  }
  int32_t local = *id;
  if (qx_twbwindow* w = qx_winbox_toolwindow(title, 130, 101, -1, -1)) {
    // Box n toggles bit n: four to a row, named and labelled "00" to "31".
    for (int32_t n = 0; n < 32; ++n) {
      char name[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
      auto mask = static_cast<int32_t>(1u << n);
      qx_winbox_windowcreatecheckboxressource(w, name, name, 2 + 32 * (n % 4), 2 + 10 * (n / 4), mask, mask, &local,
                                              0);
    }
    qx_winbox_windowcreatelineressource(w, "Name", "", 2, 83, 128, 0);
    button(w, "Ok", 1, 89);
    button(w, "None", 22, 89);
    button(w, "All", 45, 89);
    button(w, "Invert", 64, 89);
    button(w, "Cancel", 100, 89);
    for (;;) {
      qx_winbox_windowdisplay(w);
      if (qx_winbox_windowtestressource(w, "Ok")) break;
      bool redraw = false;
      if (qx_winbox_windowtestressource(w, "Cancel")) local = *id, redraw = true;
      if (qx_winbox_windowtestressource(w, "None")) local = 0, redraw = true;
      if (qx_winbox_windowtestressource(w, "All")) local = -1, redraw = true;
      if (qx_winbox_windowtestressource(w, "Invert")) local = ~local, redraw = true;
      if (redraw) qx_winbox_windowdisplay(w);
      if (step(w)) break;
    }
    qx_winbox_windowkill(w);
  }
  *id = local;
}
