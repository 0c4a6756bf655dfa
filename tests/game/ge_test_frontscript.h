// A player's hand for the game flows, which run their own loops of frames:
// steps played from the module manager's per-frame callback (after the
// game flow's own hook), each waiting until its module is listed and has
// been for a number of presented frames (so the buttons have slid in), then
// clicking a zone of that page or a point, dragging across a zone, or
// typing a key. Every frame of the flow lasts the harness's frame time.
// Pages the flows load are traced from the console lines,
// which go to standard error in debug mode.
//
// A script that stalls (no step taken for kStall presented frames) asks the
// module manager to quit, so the flow unwinds and the test fails on the
// steps left.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_page.hpp"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_test_game.h"

struct ge_test_step {
  enum kind { kClick, kDrag, kKey, kNothing };
  kind action = kClick;
  std::string module;  // waited for in the module list
  std::string zone;    // a zone of that page; empty: the point
  int32_t x = 0, y = 0;
  int32_t settle = 40;
};

// Steps: click a zone of a page, click a point once a module is listed,
// drag across a zone from its left third to its right third, press Escape,
// or only wait for the module (and settle frames more).
inline ge_test_step ge_test_makestep(ge_test_step::kind action, const std::string& module, const std::string& zone,
                                     int32_t x = 0, int32_t y = 0) {
  ge_test_step s;
  s.action = action;
  s.module = module;
  s.zone = zone;
  s.x = x;
  s.y = y;
  return s;
}
inline ge_test_step ge_test_click(const std::string& page, const std::string& zone) {
  return ge_test_makestep(ge_test_step::kClick, page, zone);
}
inline ge_test_step ge_test_clickat(const std::string& module, int32_t x, int32_t y) {
  return ge_test_makestep(ge_test_step::kClick, module, "", x, y);
}
inline ge_test_step ge_test_drag(const std::string& page, const std::string& zone) {
  return ge_test_makestep(ge_test_step::kDrag, page, zone);
}
inline ge_test_step ge_test_escape(const std::string& module) {
  return ge_test_makestep(ge_test_step::kKey, module, "");
}
inline ge_test_step ge_test_wait(const std::string& module, int32_t frames) {
  ge_test_step s = ge_test_makestep(ge_test_step::kNothing, module, "");
  s.settle = frames;
  return s;
}

struct ge_test_scriptstate {
  std::vector<ge_test_step> steps;
  size_t next = 0;
  int32_t seen = 0;   // presented frames the step's module has been listed
  int32_t phase = 0;  // frames into the step's action
  int32_t idle = 0;
  bool stalled = false;
  bool capturing = false;
  std::string watch;
  bool watched = false;  // the watched module was listed at the last callback
  int32_t appearances = 0;
};

class ge_test_frontscript {
 public:
  static constexpr int32_t kStall = 3000;

  // Plays the steps from now on, through the engine's frame callback;
  // counts the presented frames in which the watched module newly appears.
  static void start(std::vector<ge_test_step> script, const std::string& watch = "ge_messagebox") {
    S = ge_test_scriptstate{};
    S.steps = std::move(script);
    S.watch = watch;
    ge_gameengine::getinstance()->setframecallback(hook);
    testing::internal::CaptureStderr();
    S.capturing = true;
  }
  // Stops playing; the steps not taken and the pages loaded meanwhile (in
  // order, one per load).
  static size_t stop(std::vector<std::string>* pages = nullptr) {
    ge_gameengine::getinstance()->setframecallback(ge_game::framehook);
    std::string err = S.capturing ? testing::internal::GetCapturedStderr() : "";
    S.capturing = false;
    if (pages) {
      std::istringstream lines(err);
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("pages/", 0) == 0) pages->push_back(line);
    }
    return S.steps.size() - S.next;
  }
  static bool stalled() { return S.stalled; }
  static int32_t appearances() { return S.appearances; }

 private:
  static inline ge_test_scriptstate S;

  static void moveto(int32_t x, int32_t y) {
    const int32_t dx = x - qx_mouse_getposx(), dy = y - qx_mouse_getposy();
    // The poll halves the relative motion, as the system's mouse counts.
    if (dx || dy) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * dx, 2 * dy);
  }

  static void hook(ge_gameengine* engine) {
    // Every frame of a flow lasts the harness's frame time, as the frames
    // the harness runs itself do.
    qx_test_game::advance(qx_test_game::getframetime());
    ge_game::framehook(engine);
    const bool listed = engine->findmodule(S.watch.c_str()) != nullptr;
    if (listed && !S.watched) ++S.appearances;
    S.watched = listed;
    if (S.next >= S.steps.size()) return;
    if (++S.idle > kStall) {
      S.stalled = true;
      engine->quit();
      return;
    }
    const ge_test_step& s = S.steps[S.next];
    if (S.phase == 0) {
      if (!engine->findmodule(s.module.c_str())) {
        S.seen = 0;
        return;
      }
      if (++S.seen < s.settle) return;
    }
    // The target: the zone's centre, or for a drag its left and right thirds.
    int32_t x = s.x, y = s.y, x2 = s.x;
    if (!s.zone.empty()) {
      const auto* page = dynamic_cast<ge_page*>(engine->findmodule(s.module.c_str()));
      const int32_t i = page ? page->findevent(s.zone.c_str()) : -1;
      ASSERT_GE(i, 0) << s.module << " " << s.zone;
      const int32_t x1 = page->geteventx1(i), w = page->geteventx2(i) - x1;
      x = x1 + w / 2;
      y = (page->geteventy1(i) + page->geteventy2(i)) / 2;
      if (s.action == ge_test_step::kDrag) {
        x = x1 + w / 3;
        x2 = x1 + 2 * w / 3;
      }
    }
    switch (s.action) {
      case ge_test_step::kClick:
        if (S.phase == 0) {
          moveto(x, y);
          qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, 0);
          S.phase = 1;
          return;
        }
        qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, 0);
        break;
      case ge_test_step::kDrag: {
        constexpr int32_t kSteps = 8;
        if (S.phase == 0) {
          moveto(x, y);
          qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, 0);
        } else if (S.phase <= kSteps) {
          moveto(x + (x2 - x) * S.phase / kSteps, y + (S.phase % 3) - 1);
        }
        if (S.phase++ <= kSteps) return;
        qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, 0);
        break;
      }
      case ge_test_step::kKey:
        if (S.phase == 0) {
          qx_lowdriver_headless_push(QX_INPUT_KEYDOWN, 0x01);
          qx_lowdriver_headless_push(QX_INPUT_CHAR, 27);
          S.phase = 1;
          return;
        }
        qx_lowdriver_headless_push(QX_INPUT_KEYUP, 0x01);
        break;
      case ge_test_step::kNothing:
        break;
    }
    S.phase = 0;
    S.seen = 0;
    S.idle = 0;
    ++S.next;
  }
};
