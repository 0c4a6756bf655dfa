// Steps of a scripted player (ge_test_player.h) on the dossier screen: a
// page read and left by a click on its back or onward button, a photo
// shown alone clicked away first, and the captions typed out after a
// briefing clicked through.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_game.hpp"
#include "ge_interfacedata.hpp"
#include "ge_test_player.h"

// The shown dossier screen in a few words: its first page's photo, its
// page count and whether it has an onward button ("bitmaps/n03_ph01a.lmd 5
// onward"); empty without a screen.
inline std::string ge_test_dossierseen() {
  const ge_interfacedata* d = ge_interfacedata::peekinstance();
  if (!d) return "";
  const ge_interfacedatapage* first = d->getpage(0);
  return std::string(first ? first->photofile : "-") + " " + std::to_string(d->getnbpage()) +
         (d->getonwardbutton() ? " onward" : "");
}

// Holds once the dossier screen has been listed for four calls in a row
// with that drawing screen shown (0: its photo alone, 1: its page).
inline std::function<bool()> ge_test_dossiershown(int32_t screen) {
  auto seen = std::make_shared<int32_t>(0);
  return [screen, seen] {
    const bool on = ge_interfacedata::peekinstance() &&
                    ge_gameengine::getinstance()->findmodule("ge_interfacedata") &&
                    ge_gameengine::getinstance()->getdisplayscreen() == screen;
    *seen = on ? *seen + 1 : 0;
    return *seen > 4;
  };
}

// A step that, once when holds, presses the left button at the point where
// returns, and lets it go two frame presents later (the dossier screen
// presents twice a frame: the press lasts a whole frame, the pace the
// whole-game recording keeps).
inline void ge_test_dossierclick(ge_test_player& p, const std::string& name, std::function<bool()> when,
                                 std::function<ge_vec2d()> where) {
  auto held = std::make_shared<int32_t>(-1);
  p.add(
      name,
      [&p, held, when, where] {
        if (*held < 0) {
          if (!when()) return false;
          const ge_vec2d at = where();
          p.press(at.x, at.y);
          *held = 0;
          return false;
        }
        return ++*held >= 2;
      },
      [&p] { p.letgo(); });
}

// Once the dossier screen has been shown a few frames: what it shows goes
// into seen, then its back (onward false) or onward button is clicked. A
// photo shown first is clicked away before.
inline void ge_test_leavedossier(ge_test_player& p, const std::string& name, bool onward, bool photofirst,
                                 std::vector<std::string>* seen) {
  if (photofirst)
    ge_test_dossierclick(p, name + " photo", ge_test_dossiershown(0), [] { return ge_vec2d(512, 384); });
  ge_test_dossierclick(p, name, ge_test_dossiershown(1), [name, onward, seen] {
    const ge_interfacedata* d = ge_interfacedata::peekinstance();
    if (seen) seen->push_back(ge_test_dossierseen());
    const ge_button* b = d ? (onward ? d->getonwardbutton() : d->getbackbutton()) : nullptr;
    if (!b) {
      ADD_FAILURE() << name << ": no such button";
      return ge_vec2d();
    }
    return ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  });
}

// After a briefing gone on from: a click every 20 frames while its
// captions play (the story part set, no dossier screen), until over holds.
inline void ge_test_captions(ge_test_player& p, const std::string& name, std::function<bool()> over) {
  auto frames = std::make_shared<int32_t>(0);
  p.add(
      name,
      [&p, frames, over] {
        if (over()) return true;
        if (ge_game_storypart != 1 || ge_interfacedata::peekinstance()) return false;
        ++*frames;
        if (*frames % 20 == 0) p.press(512, 384);
        if (*frames % 20 == 3) p.letgo();
        return false;
      },
      [] {});
}
