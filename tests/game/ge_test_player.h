// A scripted player for tests that run the game's own loops (the flow, a
// modal box): the frame callback runs the game flow's frame hook, then the
// player's script, so input can be given while a loop the test cannot
// return from is running.
//
// The script is a list of steps, each a condition and an action, taken in
// order: in every frame the next step acts when its condition holds.
// Actions queue input for the next frame's poll (a click is a press in one
// frame and a release in the next, with the pointer moved there first).
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_page.hpp"
#include "ge_zerlan.hpp"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"

class ge_test_player {
 public:
  struct step {
    std::string name;
    std::function<bool()> when;
    std::function<void()> act;
  };

  // Takes the manager's frame callback (the flow's hook runs first when a
  // flow exists) until destroyed. A flow made later registers its own hook
  // over it: make the flow first.
  ge_test_player() {
    current = this;
    ge_gameengine::getinstance()->setframecallback(hook);
  }
  ~ge_test_player() {
    if (ge_gameengine* e = ge_gameengine::peekinstance()) e->setframecallback(nullptr);
    current = nullptr;
  }

  void add(const std::string& name, std::function<bool()> when, std::function<void()> act) {
    steps.push_back({name, std::move(when), std::move(act)});
  }
  // The steps done so far, by name.
  const std::vector<std::string>& done() const { return names; }
  int32_t frames() const { return count; }

  // ---- Input queued for the next frame ----

  // A left click at (x, y), screen pixels: the pointer moves and the button
  // goes down now, and up in the frame after.
  void click(int32_t x, int32_t y) {
    moveto(x, y);
    qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
    releasepending = 1;
  }
  // A click in the middle of a zone of a loaded page (the page module's
  // name is its file name).
  void clickzone(const char* page, const char* zone) {
    int32_t x = 0, y = 0;
    if (zonecentre(page, zone, &x, &y)) click(x, y);
    else ADD_FAILURE() << "no zone " << zone << " on " << page;
  }
  // The left button held down at (x, y) / let go where the pointer is.
  void press(int32_t x, int32_t y) {
    moveto(x, y);
    qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
  }
  void letgo() { qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT); }
  // The middle of a zone of a loaded page, screen pixels; false when the
  // page or the zone is not there.
  static bool zonecentre(const char* page, const char* zone, int32_t* x, int32_t* y, int32_t* width = nullptr) {
    ge_page* p = findpage(page);
    int32_t i = p ? p->findevent(zone) : -1;
    if (i < 0) return false;
    *x = p->getoffsetx() + (p->geteventx1(i) + p->geteventx2(i)) / 2;
    *y = p->getoffsety() + (p->geteventy1(i) + p->geteventy2(i)) / 2;
    if (width) *width = p->geteventx2(i) - p->geteventx1(i);
    return true;
  }
  void clickbutton(const ge_button* b) {
    click(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  }
  void key(int32_t scancode, int32_t character) {
    qx_lowdriver_headless_push(QX_INPUT_KEYDOWN, scancode);
    if (character) qx_lowdriver_headless_push(QX_INPUT_CHAR, character);
    keyuppending = scancode;
  }
  // Pad 0's button (QX_PAD_*) goes down or up; the first use connects the
  // pad.
  void pad(int32_t button, int32_t down) {
    if (!padadded) qx_lowdriver_headless_push(QX_INPUT_PADADD, 0);
    padadded = 1;
    qx_lowdriver_headless_push(QX_INPUT_PADBUTTON, 0, button, down);
  }
  void moveto(int32_t x, int32_t y) {
    int32_t dx = x - qx_mouse_getposx(), dy = y - qx_mouse_getposy();
    if (dx || dy) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * dx, 2 * dy);
  }

  static ge_page* findpage(const char* file) {
    return static_cast<ge_page*>(ge_gameengine::getinstance()->findmodule(file));
  }
  // A button that has arrived where it slides to.
  static bool settled(const ge_button* b) { return b && !b->issliding(); }

 private:
  static void hook(ge_gameengine* engine) {
    if (ge_game::peekinstance()) ge_game::framehook(engine);
    if (current) current->run();
  }
  void run() {
    ++count;
    if (releasepending) {
      qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
      releasepending = 0;
      return;
    }
    if (keyuppending) {
      qx_lowdriver_headless_push(QX_INPUT_KEYUP, keyuppending);
      keyuppending = 0;
      return;
    }
    if (count > 20000) {
      // A script that never ends its loop: the game is asked to quit.
      ADD_FAILURE() << "the script is stuck after " << names.size() << " steps";
      ge_gameengine::getinstance()->quit();
      return;
    }
    for (size_t i = names.size(); i < steps.size(); ++i) {
      if (!steps[i].when()) return;
      names.push_back(steps[i].name);
      steps[i].act();
      return;
    }
  }

  static inline ge_test_player* current = nullptr;
  std::vector<step> steps;
  std::vector<std::string> names;
  int32_t count = 0;
  int32_t releasepending = 0;
  int32_t keyuppending = 0;
  int32_t padadded = 0;
};
