#include "qx_test_gui.h"

#include <gtest/gtest.h>

#include <utility>

#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_test_layout.h"
#include "qx_wbeditorstate.h"

namespace {

qx_tinputevent event(int32_t kind, int32_t a = 0, int32_t b = 0) {
  qx_tinputevent e{};
  e.kind = kind;
  e.a = a;
  e.b = b;
  return e;
}

}  // namespace

void qx_test_gui::SetUp() {
  qx_test_winbox::SetUp();
  qx_mouse_resetclipping();
}

void qx_test_gui::TearDown() {
  stop();
  qx_test_winbox::TearDown();
}

void qx_test_gui::moveto(int32_t x, int32_t y) {
  qx_test_guiframe f;
  f.move = true;
  f.x = x;
  f.y = y;
  script.push_back(f);
}

void qx_test_gui::press(int32_t x, int32_t y, int32_t button) {
  // A frame of its own first: a button state a test set by hand is read
  // again from the device before the press comes.
  moveto(x, y);
  script.emplace_back();
  script.back().events.push_back(event(QX_INPUT_BUTTONDOWN, button));
}

void qx_test_gui::release(int32_t x, int32_t y, int32_t button) {
  moveto(x, y);
  script.back().events.push_back(event(QX_INPUT_BUTTONUP, button));
}

void qx_test_gui::click(int32_t x, int32_t y, int32_t button) {
  press(x, y, button);
  release(x, y, button);
}

void qx_test_gui::clickat(std::function<void(int32_t* x, int32_t* y)> where, int32_t button) {
  whenpolled([where] {
    int32_t x = 0, y = 0;
    where(&x, &y);
    // The poll halves relative motion: twice the distance lands exactly.
    int32_t dx = x - qx_mouse_getposx(), dy = y - qx_mouse_getposy();
    if (dx || dy) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * dx, 2 * dy);
  });
  script.emplace_back();
  script.back().events.push_back(event(QX_INPUT_BUTTONDOWN, button));
  script.emplace_back();
  script.back().events.push_back(event(QX_INPUT_BUTTONUP, button));
}

void qx_test_gui::key(int32_t scancode, int32_t character) {
  qx_test_guiframe down, up;
  down.events.push_back(event(QX_INPUT_KEYDOWN, scancode));
  if (character) down.events.push_back(event(QX_INPUT_CHAR, character));
  up.events.push_back(event(QX_INPUT_KEYUP, scancode));
  script.push_back(down);
  script.push_back(up);
}

void qx_test_gui::type(const char* text) {
  for (const char* c = text; *c; ++c) key(0x1E, static_cast<unsigned char>(*c));
  key(0x1C, 13);
}

void qx_test_gui::events(std::vector<qx_tinputevent> events, bool move, int32_t x, int32_t y) {
  qx_test_guiframe f;
  f.move = move;
  f.x = x;
  f.y = y;
  f.events = std::move(events);
  script.push_back(std::move(f));
}

void qx_test_gui::idle(int32_t n) {
  for (int32_t i = 0; i < n; ++i) script.emplace_back();
}

void qx_test_gui::wheel(int32_t n) {
  qx_test_guiframe f;
  for (int32_t i = 0; i < (n < 0 ? -n : n); ++i) f.events.push_back(event(QX_INPUT_WHEEL, n < 0 ? -1 : 1));
  script.push_back(f);
}

void qx_test_gui::whenpolled(std::function<void()> f) {
  script.emplace_back();
  script.back().call = std::move(f);
}

void qx_test_gui::play(int32_t idlelimit) {
  limit = idlelimit;
  idles = 0;
  playing = true;
  qx_lowdriver_headless_setpollobserver(&qx_test_gui::observe, this);
}

void qx_test_gui::stop() {
  // The rest of the script is played out, so that the buttons end as it
  // leaves them (a click's release taken).
  limit = 0;
  while (playing && next < script.size()) poll();
  qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
  playing = false;
  script.clear();
  next = 0;
}

void qx_test_gui::lookover() {
  const qx_twbwindow* w = qx_winbox_getshownwindow();
  // The window editor's preview is the user's design, laid out as the
  // user placed it.
  if (!w || w == qx_winbox_wbeditorstate.preview) return;
  const std::string key =
      std::to_string(reinterpret_cast<uintptr_t>(w)) + " " + std::to_string(w->count) + " " + w->title;
  if (!looked.insert(key).second) return;
  for (const std::string& fault : qx_test_labelfaults(w)) ADD_FAILURE() << fault;
}

void qx_test_gui::observe(void* self) {
  auto* t = static_cast<qx_test_gui*>(self);
  t->lookover();
  if (t->next >= t->script.size()) {
    if (++t->idles > t->limit) {
      // Stop first: the unwinding and the fixture's tear-down poll again.
      t->stop();
      throw qx_test_gui_stuck();
    }
    return;
  }
  const qx_test_guiframe& f = t->script[t->next++];
  if (f.call) f.call();
  if (f.move) {
    // The poll halves relative motion: twice the distance lands exactly.
    int32_t dx = f.x - qx_mouse_getposx(), dy = f.y - qx_mouse_getposy();
    if (dx || dy) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * dx, 2 * dy);
  }
  for (const qx_tinputevent& e : f.events) qx_lowdriver_headless_pushevent(&e);
}
