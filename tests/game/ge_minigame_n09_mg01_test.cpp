// The dark maze played through the real input path: the left button held
// and the pointer moved along the town's streets, one jump at a time, each
// jump waiting for the walker to land (and for the view to slide to the
// next screen), under the virtual clock; the result, the stages and the
// sounds heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ge_minigame_n09_mg01.hpp"
#include "ge_test_minigame.h"
#include "qx_sys.h"

namespace {

class ge_minigame_n09_mg01_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_game::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

struct darkleg {
  int32_t screen;
  std::vector<std::array<int32_t, 2>> corners;  // the first is where the walker stands
};

// The winning way: stage 0 to the goal on screen 1, stage 1 to screen 3,
// stage 2 to screen 2; each screen entered at its exit's arrival point.
const darkleg kDarkWay[] = {
    {0, {{110, 670}, {110, 685}, {685, 685}, {685, 10}}},
    {1, {{685, 685}, {685, 510}, {120, 510}, {120, 170}}},
    {1, {{120, 170}, {120, 510}, {1010, 510}}},
    {2, {{50, 500}, {770, 500}, {770, 762}}},
    {3, {{770, 40}, {770, 685}, {120, 685}, {120, 160}}},
    {3, {{120, 160}, {120, 685}, {770, 685}, {770, 10}}},
    {2, {{770, 720}, {770, 140}, {910, 140}}},
};

struct darkstep {
  int32_t screen, x, y;
};

// The way as jumps of at most 200 units along each street.
std::vector<darkstep> darkjumps() {
  std::vector<darkstep> out;
  for (const darkleg& leg : kDarkWay) {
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

struct darktrace {
  size_t next = 1;  // the jump the pointer goes to next
  int32_t stage = 0;
  bool moved = false;
};

// Moves the pointer to the next jump once the walker stands where the last
// one (or the arrival on a new screen) put him; never true.
bool darkwalk(ge_test_player& player, const std::vector<darkstep>& jumps, darktrace& t) {
  ge_minigame_n09_mg01* game = ge_minigame_n09_mg01::peekinstance();
  if (!game || game->getscrolling() || t.next >= jumps.size()) return false;
  t.stage = game->getstage();
  auto standson = [game](const darkstep& s) {
    return game->getscreen() == s.screen && game->getwalkerx() == s.x && game->getwalkery() == s.y;
  };
  const darkstep& at = jumps[t.next - 1];
  const darkstep& to = jumps[t.next];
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

}  // namespace

TEST_F(ge_minigame_n09_mg01_f, walking_the_streets_wins_and_idling_in_stage_0_loses) {
  const std::vector<darkstep> jumps = darkjumps();
  for (size_t i = 1; i < jumps.size(); ++i) {
    if (jumps[i].screen != jumps[i - 1].screen) continue;
    const double d = std::hypot(jumps[i].x - jumps[i - 1].x, jumps[i].y - jumps[i - 1].y);
    EXPECT_LT(d, 300.0) << "jump " << i;
  }
  for (const bool walking : {true, false}) {
    SCOPED_TRACE(walking);
    ASSERT_NE(ge_game::getinstance(), nullptr);
    qx_sys_initrandom(5);
    ge_test_soundlog sounds;
    auto trace = std::make_shared<darktrace>();
    ge_test_gestures g("ge_minigame_n09_mg01");
    g.shoot(walking ? "darkmaze_first" : "darkmaze_idle");
    uint16_t first[3] = {};
    g.act("first", [&first] {
      // Beside the walker, in the clear middle of the light; far away, dark.
      first[0] = shown(170, 670);
      first[1] = shown(900, 100);
      first[2] = shown(110, 610);
    });
    ge_test_player* player = &g.raw();
    if (walking) {
      g.press(110, 670);
      g.until("walk", [player, &jumps, trace] { return darkwalk(*player, jumps, *trace); });
    } else {
      g.idle(2600);  // 41.6 s
    }
    EXPECT_EQ(ge_minigame_n09_mg01_play(), walking ? 1 : 0);
    EXPECT_GT(g.left(), 0u) << "the game ended the script";
    if (walking) {
      EXPECT_EQ(trace->next, jumps.size()) << "the way was walked to its end";
      EXPECT_EQ(trace->stage, 2);
    }
    EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), walking ? 1 : 0);
    EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), walking ? 0 : 1);
    EXPECT_EQ(sounds.count("sounds/n00_sf05.snd"), walking ? 2 : 0) << "two story pictures";
    // The first frame: the street under the light, black far from it.
    EXPECT_EQ(first[0], picturepixel("bitmaps/n09_mg01_fe02a.lmd", 170, 670));
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[2], picturepixel("bitmaps/n09_mg01_fe02a.lmd", 110, 610));
    EXPECT_EQ(ge_minigame_n09_mg01::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("ge_minigame_n09_mg01"), nullptr);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  }
}
