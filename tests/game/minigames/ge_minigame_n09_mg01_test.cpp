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
#include "ge_test_darkmaze.h"
#include "ge_test_minigame.h"
#include "qx_mouse.h"
#include "qx_sys.h"

namespace {

class ge_minigame_n09_mg01_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_game::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

}  // namespace

TEST_F(ge_minigame_n09_mg01_f, walking_the_streets_wins_and_idling_in_stage_0_loses) {
  const std::vector<ge_test_darkstep> jumps = ge_test_darkjumps();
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
    auto trace = std::make_shared<ge_test_darktrace>();
    ge_test_gestures g("ge_minigame_n09_mg01", true);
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
      g.until("walk", [player, &jumps, trace] { return ge_test_darkwalk(*player, jumps, *trace); });
    } else {
      g.idle(2600);  // 41.6 s
    }
    EXPECT_EQ(ge_minigame_n09_mg01_play(), walking ? 1 : 0);
    EXPECT_GT(g.left(), 0u) << "the game ended the script";
    // The walker's button let go before the next game's card is clicked.
    release(qx_mouse_getposx(), qx_mouse_getposy());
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

// The cellar as a player meets it: what to do and the whole seconds left
// in a band in the dark, the seconds counting down; on the goal's screen
// the gold ring centred where the goal is reached; a walk let go over the
// way back at the top right goes on playing; a click on it, pressed and
// let go in one frame, leaves the maze unfinished (the play answers 2),
// neither won nor lost.
TEST_F(ge_minigame_n09_mg01_f, the_band_says_what_to_do_the_goal_shows_where_it_is_reached_and_the_way_back_leaves) {
  ASSERT_NE(ge_game::getinstance(), nullptr);
  qx_sys_initrandom(5);
  ge_test_soundlog sounds;
  // The band's part of the screen, as one number.
  auto bandhash = [] {
    uint32_t h = 2166136261u;
    for (int32_t y = 20; y < 420; ++y)
      for (int32_t x = 170; x < 630; ++x) h = (h ^ shown(x, y)) * 16777619u;
    return h;
  };
  auto game = [] { return ge_minigame_n09_mg01::peekinstance(); };
  const std::vector<ge_test_darkstep> jumps = ge_test_darkjumps();
  auto trace = std::make_shared<ge_test_darktrace>();
  ge_test_gestures g("ge_minigame_n09_mg01", true);
  uint16_t band = 0;
  uint32_t words[2] = {};
  g.act("first", [&] {
    band = shown(180, 30);
    words[0] = bandhash();
  });
  g.until("a second on", [&] { return game() && game()->getelapsed() >= 1100; });
  g.act("later", [&] { words[1] = bandhash(); });
  // Walked to the goal's screen, stopped there far from the goal.
  ge_test_player* player = &g.raw();
  g.press(jumps.front().x, jumps.front().y);
  g.until("to the goal's screen", [player, &jumps, trace, game] {
    ge_test_darkwalk(*player, jumps, *trace);
    return game() && game()->getscreen() == game()->getgoalscreen() && !game()->getscrolling();
  });
  g.move(925, 45);
  g.release();
  g.idle(2);
  ge_vec2d goal(-1, -1);
  uint16_t centre = 0;
  bool playing = false;
  g.act("goal", [&] {
    goal = game()->getgoal();
    centre = shown(goal.x, goal.y);
    playing = engine()->findmodule("ge_minigame_n09_mg01") != nullptr;
  });
  g.quickclick(925, 45);
  EXPECT_EQ(ge_minigame_n09_mg01_play(), 2);
  EXPECT_EQ(g.left(), 0u);
  EXPECT_TRUE(playing) << "a walk let go over the way back does not leave";
  EXPECT_GE(band >> 11, 20) << "the band is light in the dark";
  EXPECT_NE(words[0], words[1]) << "the seconds left count down";
  EXPECT_EQ(goal.x, 120);
  EXPECT_EQ(goal.y, 170);
  EXPECT_LE(ge_test_distance565(centre, picturepixel("bitmaps/n09_mg01_fe06.lmd", 40, 40)), 4)
      << "the ring's middle on the goal";
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 0);
  EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), 0);
  EXPECT_EQ(sounds.count("sounds/n00_sf04.snd"), 1) << "the way back's click";
  EXPECT_EQ(ge_minigame_n09_mg01::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("ge_minigame_n09_mg01"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
}
