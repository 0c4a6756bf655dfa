// The amulet played through the real input path: its intro clicked away,
// then the target rectangle brushed with the left button held, row by row,
// under the virtual clock; the match counts, the win, the end one second
// later and the sounds heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ge_minigame_amulette.hpp"
#include "ge_test_minigame.h"
#include "qx_test_game.h"

namespace {

class ge_minigame_amulette_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_game::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

struct amulettevariant {
  int32_t variant;
  int32_t x, y, w, h;      // the target rectangle at 1024 x 768
  int32_t targetcount;     // matches needed
  const char* cover;       // the picture shown first
  const char* reveal;      // the uncovered picture
};

constexpr amulettevariant kAmuletteVariants[] = {
    {0, 760, 284, 135, 338, 2217, "bitmaps/n08_mg01_fe02.lmd", "bitmaps/n08_mg01_fe01.lmd"},
    {1, 195, 450, 172, 181, 1548, "bitmaps/n11_mg01_fe02.lmd", "bitmaps/n11_mg01_fe01.lmd"},
};

// What a brushing run saw, frame by frame.
struct amulettetrace {
  int32_t targetcount = -1;
  int32_t lastbelow = -1;   // the last match count before the win
  int32_t atwin = -1;       // the match count in the winning frame
  int32_t winframe = -1;
  int32_t soundafterrelease = -1;
};

// Reads the counts once a frame: the last count before the win, the
// count and the frame of the win. True once won.
bool amuletteprobe(amulettetrace& t, int32_t frame) {
  ge_minigame_amulette* game = ge_minigame_amulette::peekinstance();
  if (!game) return false;
  t.targetcount = game->gettargetcount();
  if (game->result != GE_MINIGAME_WON) {
    t.lastbelow = game->getmatchcount();
    return false;
  }
  if (t.winframe < 0) {
    t.atwin = game->getmatchcount();
    t.winframe = frame;
  }
  return true;
}

// Brushes the rectangle: pressed at its first row, moved over it in rows
// 32 pixels apart (the brush's full-strength core covers the gaps), held;
// the counts probed in every frame.
void amulettebrush(ge_test_gestures& g, const amulettevariant& v, const std::shared_ptr<amulettetrace>& t) {
  bool first = true;
  for (int32_t y = v.y + 12; y < v.y + v.h; y += 32)
    for (int32_t x = v.x + 12; x < v.x + v.w; x += 32) {
      const int32_t px = std::min(x, v.x + v.w - 3), py = std::min(y, v.y + v.h - 3);
      ge_test_player* player = &g.raw();
      const bool press = first;
      g.act("brush", [player, px, py, press, t] {
        amuletteprobe(*t, player->frames());
        if (press) player->press(px, py);
        else player->moveto(px, py);
      });
      first = false;
    }
  ge_test_player* player = &g.raw();
  g.until("won", [player, t] { return amuletteprobe(*t, player->frames()); });
}

// The summed channel difference of two RGB565 pixels, in 565 steps.
int32_t amulettedistance(uint16_t a, uint16_t b) {
  const int32_t dr = (a >> 11) - (b >> 11), dg = ((a >> 5) & 63) - ((b >> 5) & 63), db = (a & 31) - (b & 31);
  return std::abs(dr) + std::abs(dg) + std::abs(db);
}

}  // namespace

TEST_F(ge_minigame_amulette_f, brushing_the_target_wins_at_the_match_count_and_ends_a_second_later) {
  for (const amulettevariant& v : kAmuletteVariants) {
    SCOPED_TRACE(v.variant);
    ge_test_soundlog sounds;
    // The flow first: the level-8 intro waits for its click through it.
    ASSERT_NE(ge_game::getinstance(), nullptr);
    auto trace = std::make_shared<amulettetrace>();
    ge_test_gestures g("ge_minigame_amulette", true);
    g.shoot(v.variant == 0 ? "amulette_first_0" : "amulette_first_1");
    uint16_t first[3] = {};
    g.act("first", [&first] {
      first[0] = shown(40, 40);
      first[1] = shown(600, 500);
      first[2] = shown(1000, 700);
    });
    amulettebrush(g, v, trace);
    g.release();
    g.idle(2);
    g.act("sound", [trace] { trace->soundafterrelease = ge_minigame_amulette::peekinstance()->getbrushsoundon(); });
    EXPECT_EQ(ge_minigame_n08_mg01_amulette_play(v.variant), 1);
    ASSERT_GE(trace->winframe, 0) << "won";
    EXPECT_EQ(g.left(), 0u);
    // The module leaves the loop once more than 999 ms passed since the win.
    const int32_t after = (g.frames() - trace->winframe) * qx_test_game::getframetime();
    EXPECT_GE(after, 1000 - qx_test_game::getframetime());
    EXPECT_LE(after, 1000 + 2 * qx_test_game::getframetime());
    EXPECT_EQ(trace->targetcount, v.targetcount);
    EXPECT_LT(trace->lastbelow, v.targetcount) << "not won before the count was reached";
    EXPECT_GE(trace->atwin, v.targetcount);
    EXPECT_EQ(trace->soundafterrelease, 0) << "releasing stops the brushing sound";
    EXPECT_EQ(sounds.count("sounds/n08_sf19.snd"), 1);
    EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
    EXPECT_EQ(sounds.count("sounds/n03_sf07.snd"), 1) << "one press, one brushing sound";
    // The first frame shows the cover, not the uncovered picture.
    EXPECT_EQ(first[0], picturepixel(v.cover, 40, 40));
    EXPECT_EQ(first[1], picturepixel(v.cover, 600, 500));
    EXPECT_EQ(first[2], picturepixel(v.cover, 1000, 700));
    EXPECT_NE(first[1], picturepixel(v.reveal, 600, 500));
    EXPECT_EQ(ge_minigame_amulette::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("ge_minigame_amulette"), nullptr);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  }
}

// Brushing with the pointer outside the target rectangle, or on its edge,
// paints the uncovered picture into it but never counts; quitting then ends
// the run, and the play still cleans up.
TEST_F(ge_minigame_amulette_f, brushing_outside_the_target_paints_without_counting_and_quitting_ends) {
  ASSERT_NE(ge_game::getinstance(), nullptr);
  ge_test_soundlog sounds;
  ge_test_gestures g("ge_minigame_amulette", true);
  // Variant 1's rectangle is 195..367 x 450..631: the brush (its full
  // core 24 pixels around the pointer) runs down just left of it and then
  // down its left edge, far above it last.
  g.press(185, 455);
  for (int32_t y = 455; y <= 625; y += 20) g.move(185, y);
  for (int32_t y = 455; y <= 625; y += 20) g.move(195, y);
  for (int32_t x = 600; x <= 840; x += 30) g.move(x, 150);
  g.idle(3);
  int32_t counted = -1;
  uint16_t painted = 0, inside = 0;
  g.act("read", [&counted, &painted, &inside] {
    counted = ge_minigame_amulette::peekinstance()->getmatchcount();
    painted = shown(720, 150);
    inside = shown(203, 540);
  });
  g.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_EQ(ge_minigame_n08_mg01_amulette_play(1), 0);
  EXPECT_EQ(counted, 0);
  // The relief pasted into the uncovered picture, blended in twice (paste
  // and stroke), so within a step of each channel.
  EXPECT_LE(amulettedistance(inside, picturepixel("bitmaps/n11_mg01_fe03.lmd", 203, 540)), 2)
      << "painted inside the rectangle";
  EXPECT_GT(amulettedistance(inside, picturepixel("bitmaps/n11_mg01_fe02.lmd", 203, 540)), 8);
  EXPECT_EQ(painted, picturepixel("bitmaps/n11_mg01_fe01.lmd", 720, 150)) << "the brush uncovered the picture";
  EXPECT_NE(painted, picturepixel("bitmaps/n11_mg01_fe02.lmd", 720, 150));
  EXPECT_EQ(sounds.count("sounds/n08_sf19.snd"), 0);
  EXPECT_EQ(ge_minigame_amulette::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("ge_minigame_amulette"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  engine()->resetquit();
}

// The way back at the bottom left (centre 120, 720 on the design screen):
// a press on it let go over it leaves the amulet unfinished (the play
// answers 0), however short the click, and brushes nothing around it; a
// stroke begun on the picture and let go over it does not leave.
TEST_F(ge_minigame_amulette_f, the_way_back_leaves_unbrushed_and_a_stroke_let_go_over_it_stays) {
  enum class gesture { quick, held, stroke };
  struct wayback {
    const char* name;
    gesture how;
    bool leaves;
  };
  const wayback cases[] = {
      {"a click pressed and let go in one frame", gesture::quick, true},
      {"a press held, then let go over it", gesture::held, true},
      {"a stroke from the picture let go over it", gesture::stroke, false},
  };
  ASSERT_NE(ge_game::getinstance(), nullptr);
  for (const amulettevariant& v : kAmuletteVariants)
    for (const wayback& c : cases) {
      SCOPED_TRACE(std::to_string(v.variant) + " " + c.name);
      ge_test_gestures g("ge_minigame_amulette", true);
      g.move(400, 100);
      g.idle(2);
      uint16_t button = 0, above = 0;
      int32_t running = -1;
      g.act("button", [&button] { button = shown(120, 720); });
      switch (c.how) {
        case gesture::quick:
          g.quickclick(120, 720);
          break;
        case gesture::held:
          g.press(120, 720);
          g.idle(4);
          // Within the brush's reach of the pointer, just above the button.
          g.act("above", [&above] { above = shown(120, 684); });
          g.release();
          break;
        case gesture::stroke:
          g.press(400, 500);
          for (int32_t y = 540; y <= 720; y += 60) g.move(120 + (720 - y), y);
          g.release();
          g.idle(3);
          g.act("running", [&running] {
            const ge_minigame_amulette* game = ge_minigame_amulette::peekinstance();
            running = game && game->result == GE_MINIGAME_RUNNING ? 1 : 0;
          });
          g.act("quit", [] { ge_gameengine::getinstance()->quit(); });
          break;
      }
      EXPECT_EQ(ge_minigame_n08_mg01_amulette_play(v.variant), 0);
      EXPECT_EQ(g.left(), 0u) << "ended by the gestures";
      EXPECT_EQ(engine()->isquit(), !c.leaves);
      engine()->resetquit();
      EXPECT_NE(button, picturepixel(v.cover, 120, 720)) << "the way back is drawn";
      if (c.how == gesture::held) {
        EXPECT_EQ(above, picturepixel(v.cover, 120, 684)) << "a press on the way back brushes nothing";
      }
      if (c.how == gesture::stroke) {
        EXPECT_EQ(running, 1) << "still played after the stroke";
      }
      EXPECT_EQ(ge_minigame_amulette::peekinstance(), nullptr);
      EXPECT_EQ(engine()->findmodule("ge_minigame_amulette"), nullptr);
      EXPECT_EQ(engine()->getlevel(), 0);
      EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
    }
}
