// A scripted player for tests that run the game's own loops (the flows, a
// modal box): the module manager's frame callback runs the game flow's
// frame hook, then the player's script, so input can be given while a loop
// the test cannot return from is running.
//
// The script is a list of steps, each a condition and an action, taken in
// order: in every frame the next step acts when its condition holds.
// Actions queue input for the next frame's poll (a click is a press in one
// frame and a release in the next, with the pointer moved there first).
// The front-end steps (clickon, clickat, drag, escape, wait) wait until a
// module has been listed for a number of frames (so the buttons have slid
// in), then act on it.
//
// A clocked player makes every frame of the flow last the harness's frame
// time, for loops no harness frame drives. A script that stalls (no step
// taken for kStall frames) fails the test and asks the module manager to
// quit, so the flow unwinds.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_page.hpp"
#include "ge_zerlan.hpp"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_test_game.h"

// The story byte of the first slot as saved on disk.
inline int32_t ge_test_savedstory() {
  ge_zerlan saved;
  ge_profiles_reset(saved.getprofiles());
  saved.loadprofiles();
  return saved.getprofiles()->slot[0].story;
}

// A front-end step as a value, for scripts written as lists: the module
// waited for (settled that many frames), then a click on a zone of that
// page or on a point, a drag across a zone, Escape, or nothing.
struct ge_test_step {
  enum kind { kClick, kDrag, kEscape, kWait };
  kind action = kClick;
  std::string module;
  std::string zone = "";  // empty: the point
  int32_t x = 0, y = 0;
  int32_t frames = 40;
};
inline ge_test_step ge_test_click(const std::string& page, const std::string& zone) {
  return {ge_test_step::kClick, page, zone};
}
inline ge_test_step ge_test_clickat(const std::string& module, int32_t x, int32_t y) {
  return {ge_test_step::kClick, module, "", x, y};
}
inline ge_test_step ge_test_drag(const std::string& page, const std::string& zone) {
  return {ge_test_step::kDrag, page, zone};
}
inline ge_test_step ge_test_escape(const std::string& module) { return {ge_test_step::kEscape, module}; }
inline ge_test_step ge_test_wait(const std::string& module, int32_t frames) {
  return {ge_test_step::kWait, module, "", 0, 0, frames};
}

// The question box's buttons (the right one confirms, the left one
// declines) and the quit button of the profile page and the main menu, at
// their centres on the screen; the set-1 scan code of Escape.
inline constexpr int32_t ge_test_confirmx = 606 + 40, ge_test_declinex = 225 + 40, ge_test_boxy = 540 + 30;
inline constexpr int32_t ge_test_quitx = 922 + 35, ge_test_quity = 33 + 35;
inline constexpr int32_t ge_test_escapescan = 1;

class ge_test_player {
 public:
  static constexpr int32_t kStall = 3000;
  static constexpr int32_t kSettle = 40;
  // The frame counts of the conditions are written for frames of the
  // harness's 16 ms; a run of shorter frames (the driver's own pace of
  // about 7 ms) multiplies them by this.
  static inline int32_t stretch = 1;

  struct step {
    std::string name;
    std::function<bool()> when;
    std::function<void()> act;
  };

  // Takes the manager's frame callback (the flow's hook runs first when a
  // flow exists) until destroyed; the flow's hook alone is left then. A
  // flow made later registers its own hook over it: make the flow first.
  explicit ge_test_player(bool clocked = false) : clocked(clocked) {
    current = this;
    ge_gameengine::getinstance()->setframecallback(hook);
  }
  ~ge_test_player() {
    if (ge_gameengine* e = ge_gameengine::peekinstance())
      e->setframecallback(ge_game::peekinstance() ? ge_game::framehook : nullptr);
    current = nullptr;
  }
  ge_test_player(const ge_test_player&) = delete;
  ge_test_player& operator=(const ge_test_player&) = delete;

  void add(const std::string& name, std::function<bool()> when, std::function<void()> act) {
    steps.push_back({name, std::move(when), std::move(act)});
  }
  // The steps done so far, by name; the steps not taken.
  const std::vector<std::string>& done() const { return names; }
  size_t left() const { return steps.size() - names.size(); }
  int32_t frames() const { return count; }
  bool stalled() const { return stuck; }
  // Counts the frames in which the module newly appears in the list.
  void watch(const std::string& module) { watched = module; }
  int32_t appearances() const { return appeared; }

  // ---- Conditions ----

  // Holds once the module has been listed for that many calls in a row.
  static std::function<bool()> listed(const std::string& module, int32_t frames = kSettle) {
    auto seen = std::make_shared<int32_t>(0);
    return [module, frames = frames * stretch, seen] {
      *seen = ge_gameengine::getinstance()->findmodule(module.c_str()) ? *seen + 1 : 0;
      return *seen > frames;
    };
  }
  // Holds from the call after that many.
  static std::function<bool()> after(int32_t frames) {
    auto n = std::make_shared<int32_t>(0);
    return [frames = frames * stretch, n] { return ++*n > frames; };
  }

  // ---- Front-end steps ----

  // Clicks the middle of a zone of a page once it has settled.
  void clickon(const std::string& page, const std::string& zone) {
    add(zone, listed(page), [this, page, zone] { clickzone(page.c_str(), zone.c_str()); });
  }
  // Clicks a point once the module has settled.
  void clickat(const std::string& module, int32_t x, int32_t y) {
    add(module, listed(module), [this, x, y] { click(x, y); });
  }
  // Drags across a zone of a settled page, from its left third to its
  // right third in eight frames, a pixel up and down on the way.
  void drag(const std::string& page, const std::string& zone) {
    constexpr int32_t kSteps = 8;
    auto from = std::make_shared<std::array<int32_t, 3>>();  // x, y, width
    add(zone, listed(page), [this, page, zone, from] {
      ge_page* p = findpage(page.c_str());
      const int32_t i = p ? p->findevent(zone.c_str()) : -1;
      if (i < 0) {
        ADD_FAILURE() << "no zone " << zone << " on " << page;
        return;
      }
      const int32_t width = p->geteventx2(i) - p->geteventx1(i);
      *from = {p->getoffsetx() + p->geteventx1(i) + width / 3,
               p->getoffsety() + (p->geteventy1(i) + p->geteventy2(i)) / 2, width};
      press((*from)[0], (*from)[1]);
    });
    for (int32_t i = 1; i <= kSteps; ++i)
      add(zone, after(0), [this, from, i] {
        const auto& [x, y, width] = *from;
        moveto(x + (2 * width / 3 - width / 3) * i / kSteps, y + i % 3 - 1);
      });
    add(zone, after(0), [this] { letgo(); });
  }
  // Presses Escape once the module has settled.
  void escape(const std::string& module) {
    add("escape", listed(module), [this] { key(kEscape, 27); });
  }
  // Waits until the module has been listed for that many frames.
  void wait(const std::string& module, int32_t frames) {
    add(module, listed(module, frames), [] {});
  }
  void add(const ge_test_step& s) {
    switch (s.action) {
      case ge_test_step::kClick:
        if (s.zone.empty()) clickat(s.module, s.x, s.y);
        else clickon(s.module, s.zone);
        break;
      case ge_test_step::kDrag:
        drag(s.module, s.zone);
        break;
      case ge_test_step::kEscape:
        escape(s.module);
        break;
      case ge_test_step::kWait:
        wait(s.module, s.frames);
        break;
    }
  }

  // ---- Input queued for the next frame ----

  // A left click at (x, y), screen pixels: the pointer moves and the button
  // goes down now, and up in the frame after.
  void click(int32_t x, int32_t y) {
    moveto(x, y);
    qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
    releasepending = 1;
  }
  // A left click pressed and let go before the next poll, as a touchpad's
  // tap sends it: the press and the release fall between the same two
  // frames.
  void quickclick(int32_t x, int32_t y) {
    moveto(x, y);
    qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
    qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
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
    // The poll halves the relative motion, as the system's mouse counts.
    int32_t dx = x - qx_mouse_getposx(), dy = y - qx_mouse_getposy();
    if (dx || dy) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * dx, 2 * dy);
  }

  static ge_page* findpage(const char* file) {
    return dynamic_cast<ge_page*>(ge_gameengine::getinstance()->findmodule(file));
  }
  // A button that has arrived where it slides to.
  static bool settled(const ge_button* b) { return b && !b->issliding(); }

 private:
  static constexpr int32_t kEscape = 1;  // set-1 scan code

  static void hook(ge_gameengine* engine) {
    if (current && current->clocked) qx_test_game::advance(qx_test_game::getframetime());
    if (ge_game::peekinstance()) ge_game::framehook(engine);
    if (current) current->run(engine);
  }
  void run(ge_gameengine* engine) {
    ++count;
    if (!watched.empty()) {
      const bool listed = engine->findmodule(watched.c_str()) != nullptr;
      if (listed && !waslisted) ++appeared;
      waslisted = listed;
    }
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
    if (names.size() == steps.size()) return;
    if (++idle > kStall * stretch) {
      // A script that never ends its loop: the game is asked to quit.
      if (!stuck) ADD_FAILURE() << "the script is stuck after " << names.size() << " steps";
      stuck = true;
      engine->quit();
      return;
    }
    step& next = steps[names.size()];
    if (!next.when()) return;
    names.push_back(next.name);
    idle = 0;
    next.act();
  }

  static inline ge_test_player* current = nullptr;
  bool clocked = false;
  std::vector<step> steps;
  std::vector<std::string> names;
  int32_t count = 0;
  int32_t idle = 0;
  bool stuck = false;
  std::string watched;
  bool waslisted = false;
  int32_t appeared = 0;
  int32_t releasepending = 0;
  int32_t keyuppending = 0;
  int32_t padadded = 0;
};
