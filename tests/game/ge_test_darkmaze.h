// The dark maze walked by a test: the winning way through the town's
// streets as pointer jumps of at most 200 units, each taken once the walker
// stands where the last one put him (and the view has slid to the next
// screen).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ge_gameengine.hpp"
#include "ge_minigame_n09_mg01.hpp"
#include "ge_test_minigame.h"
#include "ge_test_player.h"

struct ge_test_darkleg {
  int32_t screen;
  std::vector<std::array<int32_t, 2>> corners;  // the first is where the walker stands
};

// The winning way: stage 0 to the goal on screen 1, stage 1 to screen 3,
// stage 2 to screen 2; each screen entered at its exit's arrival point.
inline const ge_test_darkleg ge_test_darkway[] = {
    {0, {{110, 670}, {110, 685}, {685, 685}, {685, 10}}},
    {1, {{685, 685}, {685, 510}, {120, 510}, {120, 170}}},
    {1, {{120, 170}, {120, 510}, {1010, 510}}},
    {2, {{50, 500}, {770, 500}, {770, 762}}},
    {3, {{770, 40}, {770, 685}, {120, 685}, {120, 160}}},
    {3, {{120, 160}, {120, 685}, {770, 685}, {770, 10}}},
    {2, {{770, 720}, {770, 140}, {910, 140}}},
};

struct ge_test_darkstep {
  int32_t screen, x, y;
};

// The way as jumps of at most 200 units along each street.
inline std::vector<ge_test_darkstep> ge_test_darkjumps() {
  std::vector<ge_test_darkstep> out;
  for (const ge_test_darkleg& leg : ge_test_darkway) {
    out.push_back({leg.screen, leg.corners[0][0], leg.corners[0][1]});
    for (size_t i = 1; i < leg.corners.size(); ++i) {
      const auto a = leg.corners[i - 1], b = leg.corners[i];
      const int32_t length = std::max(std::abs(b[0] - a[0]), std::abs(b[1] - a[1]));
      const int32_t parts = (length + 199) / 200;
      for (int32_t k = 1; k <= parts; ++k)
        out.push_back({leg.screen, a[0] + (b[0] - a[0]) * k / parts, a[1] + (b[1] - a[1]) * k / parts});
    }
  }
  return out;
}

struct ge_test_darktrace {
  size_t next = 1;  // the jump the pointer goes to next
  int32_t stage = 0;
  bool moved = false;
};

// Moves the pointer to the next jump once the walker stands where the last
// one (or the arrival on a new screen) put him; never true.
inline bool ge_test_darkwalk(ge_test_player& player, const std::vector<ge_test_darkstep>& jumps,
                             ge_test_darktrace& t) {
  ge_minigame_n09_mg01* game = ge_minigame_n09_mg01::peekinstance();
  if (!game || game->getscrolling() || t.next >= jumps.size()) return false;
  t.stage = game->getstage();
  auto standson = [game](const ge_test_darkstep& s) {
    return game->getscreen() == s.screen && game->getwalkerx() == s.x && game->getwalkery() == s.y;
  };
  const ge_test_darkstep& at = jumps[t.next - 1];
  const ge_test_darkstep& to = jumps[t.next];
  // A step onto another screen is the arrival there: the exit was taken in
  // the frame of the jump into it, so the walker is found there at once.
  if (to.screen != at.screen) {
    if (standson(to)) ++t.next;
    return false;
  }
  if (!standson(at)) return false;
  ++t.next;
  player.moveto(to.x, to.y);
  return false;
}

// The way walked with the button held, as gestures of a script that goes
// on after the maze: the walk ends when the maze's module has left the
// list, and the button is let go. The trace tells how far it went.
inline void ge_test_darkwalkgestures(ge_test_gestures& g, const std::shared_ptr<ge_test_darktrace>& trace) {
  auto jumps = std::make_shared<const std::vector<ge_test_darkstep>>(ge_test_darkjumps());
  ge_test_player* player = &g.raw();
  g.press(jumps->front().x, jumps->front().y);
  g.until("walk", [player, jumps, trace] {
    if (!ge_gameengine::getinstance()->findmodule("ge_minigame_n09_mg01")) return true;
    ge_test_darkwalk(*player, *jumps, *trace);
    return false;
  });
  g.release();
}
