// The level-5 prologue played headless through the real input path, as
// the flow runs it between two levels: its calls heard, the treasures
// combined with or without wrong combinations, a quit during its first
// call, and a replay after a quit that scores as a first play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_minigamecombinerobjets.hpp"
#include "ge_test_level.h"
#include "ge_zerlan05allemagne.hpp"

namespace {

// Where the pieces are gathered.
constexpr int32_t kDeareax = 833, kDeareay = 606;

class ge_zerlan05allemagne_f : public ge_test_levelfixture {
 protected:
  // The prologue run as the flow runs it, its console lines logged.
  void prologue() {
    if (player) player->totheend();
    ge_test_consolelog log;
    ge_zerlan05allemagne_prologue();
    missing = ge_test_consolelog::missing();
  }

  // A piece pressed where it lies now (a wrong pair sends its pieces to
  // new places), dragged to the gathering place and let go.
  static void degather(ge_test_levelplayer& p, int32_t piece) {
    ge_test_player& raw = p.raw();
    raw.add("press", ge_test_player::after(0), [&raw, piece] {
      const ge_minigamecombinerobjets* game = ge_minigamecombinerobjets::peekinstance();
      if (!game) return;
      const ge_vec2d c = game->getpiececentre(piece);
      raw.press(c.x, c.y);
    });
    raw.add("move", ge_test_player::after(0), [&raw] { raw.moveto(kDeareax, kDeareay); });
    raw.add("release", ge_test_player::after(0), [&raw] { raw.letgo(); });
    raw.add("idle", ge_test_player::after(1), [] {});
  }
  // The first call; the combining (after its own call): wrong pairs first
  // (a piece of the first group with one of the second), then every group
  // gathered.
  static void decombine(ge_test_levelplayer& p, int32_t wrong) {
    p.hangup();
    p.hangup();
    p.minigame("combinerobjets", [&p, wrong](ge_test_gestures& g) {
      for (int32_t i = 0; i < wrong; ++i) {
        degather(p, 3);
        degather(p, 0);
        g.idle(60);
      }
      for (int32_t group = 0; group < 4; ++group) {
        for (int32_t i = 0; i < 3; ++i) degather(p, 3 * group + i);
        g.until("shown", [] {
          const ge_minigamecombinerobjets* game = ge_minigamecombinerobjets::peekinstance();
          return game && game->getblinktime() == -1;
        });
        g.click(1000, 20);
      }
    });
  }
};

}  // namespace

TEST_F(ge_zerlan05allemagne_f, the_prologue_scores_the_wrong_combinations_of_this_play_and_takes_the_three_treasures) {
  struct row {
    int32_t wrong;
    int32_t points;
  } rows[] = {{0, 500}, {1, 300}, {2, 300}, {3, 100}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.wrong);
    start(8, {2, 4, 6, 8});
    const int32_t before = ge_minigamecombinerobjets_errors;
    ge_test_levelplayer& p = play();
    decombine(p, r.wrong);
    p.hangup();
    prologue();
    EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    EXPECT_EQ(engine()->isquit(), 0);
    EXPECT_EQ(ge_minigamecombinerobjets_errors, before + r.wrong);
    EXPECT_EQ(story(), 10);
    EXPECT_EQ(gained(), r.points);
    // The three treasures leave the bar; what else it holds stays.
    EXPECT_EQ(items(), std::vector<int32_t>{2});
    EXPECT_EQ(mails(), 0);
    EXPECT_EQ(ge_cellular::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("ge_cellular"), nullptr);
    EXPECT_EQ(missing, std::vector<std::string>{});
    afterlevel();
    ge_inventory::peekinstance()->removeitem(2);
  }
}

TEST_F(ge_zerlan05allemagne_f, a_quit_during_the_first_call_leaves_the_story_byte_on_disk_as_it_was) {
  start(8, {4, 6, 8});
  ge_test_levelplayer& p = play();
  p.raw().add("quit", p.shown("ge_cellular", 4), [] { ge_gameengine::getinstance()->quit(); });
  prologue();
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 1);
  EXPECT_EQ(missing, std::vector<std::string>{});
  // What the prologue wrote after the quit is dropped with the profile.
  afterlevel();
  EXPECT_EQ(savedstory(), 8);
  EXPECT_EQ(story(), 8);
  EXPECT_EQ(gained(), 0);
}

TEST_F(ge_zerlan05allemagne_f, a_replay_after_a_quit_scores_as_a_first_play) {
  start(8, {4, 6, 8});
  // Two wrong combinations, then the player quits before the end.
  ge_test_levelplayer& first = play();
  first.hangup();
  first.hangup();
  first.minigame("combinerobjets", [&first](ge_test_gestures& g) {
    for (int32_t i = 0; i < 2; ++i) {
      degather(first, 0);
      degather(first, 3);
    }
    g.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  });
  prologue();
  EXPECT_EQ(first.left(), 0u) << ::testing::PrintToString(first.done());
  afterlevel();
  EXPECT_EQ(story(), 8);
  // The replay: no wrong combination.
  ge_test_levelplayer& replay = play();
  decombine(replay, 0);
  replay.hangup();
  prologue();
  EXPECT_EQ(replay.left(), 0u) << ::testing::PrintToString(replay.done());
  EXPECT_EQ(story(), 10);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(missing, std::vector<std::string>{});
}
