// Level 5 and its prologue played headless through the real input path.
// The prologue as the flow runs it between two levels: its calls heard,
// the treasures combined with or without wrong combinations, a quit during
// its first call, a replay after a quit that scores as a first play. The
// level from the hall to the chest: the best run, the runs the failed codes
// score lower (and a lost door's hint), a quit in the hall, a replay after
// a quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_minigame_n05_mg03.hpp"
#include "ge_minigamecombinerobjets.hpp"
#include "ge_minigameporte.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_zerlan05allemagne.hpp"
#include "qx_sys.h"

namespace {

class ge_zerlan05allemagne_f : public ge_test_levelfixture {
 protected:
  // The places a wrong pair scatters its pieces to are drawn at random:
  // the same draw every run.
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    qx_sys_initrandom(5);
  }

  // The prologue run as the flow runs it, its console lines logged.
  void prologue() {
    if (player) player->totheend();
    ge_test_consolelog log;
    ge_zerlan05allemagne_prologue();
    missing = ge_test_consolelog::missing();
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

// ---- The level ----

namespace {

class ge_zerlan05level_f : public ge_zerlan05allemagne_f {
 protected:
  void SetUp() override {
    ge_zerlan05allemagne_f::SetUp();
    ge_minigame_n05_mg03_resetparts();
  }
  void TearDown() override {
    ge_minigame_n05_mg03_resetparts();
    ge_zerlan05allemagne_f::TearDown();
  }

};

}  // namespace

TEST_F(ge_zerlan05level_f, the_best_run_ends_with_story_byte_eleven_and_a_thousand_points) {
  start(10);
  ge_test_levelplayer& p = play();
  ge_test_levelwalk05(p);
  run(5);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 0);
  EXPECT_EQ(story(), 11);
  EXPECT_EQ(gained(), 1000);
  EXPECT_EQ(items(), std::vector<int32_t>{});
  EXPECT_EQ(mails(), 5);
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(ge_zerlan05allemagne::peekinstance(), nullptr);
  EXPECT_EQ(ge_cellular::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule(kDestudy), nullptr);
  EXPECT_EQ(engine()->findmodule("pages/allemagne02_pp_coffre_b.pge"), nullptr);
}

TEST_F(ge_zerlan05level_f, failed_codes_score_lower_and_a_lost_door_brings_one_hint) {
  const std::vector<int32_t> &c1 = kDecodes[0], &c2 = kDecodes[1], &c3 = kDecodes[2], &c4 = kDecodes[3];
  struct row {
    const char* what;
    std::vector<std::vector<int32_t>> doors;  // lost door orders before the winning one
    std::vector<std::vector<int32_t>> panel;  // the goes at the panel, in turn
    int32_t points;                           // for the codes
    int32_t mails;
  } rows[] = {
      {"one wrong code", {}, {kDewrong, c1, c2, c3, c4}, 300, 5},
      {"the panel left once", {}, {c1, kDeleft, c2, c3, c4}, 300, 5},
      {"a code found before, entered again", {}, {c1, c2, c2, c3, kDewrong, c4}, 300, 5},
      {"three failed goes", {}, {kDewrong, c1, kDeleft, c2, c3, c1, c4}, 100, 5},
      // The door's points do not depend on its tries; the hint comes once.
      {"the door lost twice", {{1, 0, 2, 3}, {1, 0, 2, 3}}, {c1, c2, c3, c4}, 500, 6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ge_minigame_n05_mg03_resetparts();
    start(10);
    ge_test_levelplayer& p = play();
    dehallready(p);
    for (const std::vector<int32_t>& order : r.doors) dedoor(p, order);
    dedoor(p, {0, 1, 2, 3});
    for (const std::vector<int32_t>& go : r.panel) depanel(p, go);
    dechest(p);
    run(5);
    EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    EXPECT_EQ(story(), 11);
    EXPECT_EQ(gained(), 500 + r.points);
    EXPECT_EQ(mails(), r.mails);
    EXPECT_EQ(missing, std::vector<std::string>{});
    afterlevel();
  }
}

TEST_F(ge_zerlan05level_f, a_quit_in_the_hall_leaves_the_story_byte_as_it_was) {
  start(10);
  ge_test_levelplayer& p = play();
  p.click(kDehall, "n05_de01_zc04");
  p.quit(kDehall);
  run(5);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 1);
  // The study never started: only the hall's two mails.
  EXPECT_EQ(story(), 10);
  EXPECT_EQ(mails(), 2);
  EXPECT_EQ(missing, std::vector<std::string>{});
  afterlevel();
  EXPECT_EQ(savedstory(), 10);
  EXPECT_EQ(story(), 10);
}

TEST_F(ge_zerlan05level_f, a_replay_after_a_quit_finds_every_code_again_and_scores_as_a_first_play) {
  start(10);
  // The first play: two codes found, a wrong one, then the player quits.
  ge_test_levelplayer& first = play();
  dehallready(first);
  dedoor(first, {0, 1, 2, 3});
  depanel(first, kDecodes[0]);
  depanel(first, kDecodes[1]);
  depanel(first, kDewrong);
  first.quit(kDestudy);
  run(5);
  EXPECT_EQ(first.left(), 0u) << ::testing::PrintToString(first.done());
  afterlevel();
  EXPECT_EQ(story(), 10);
  // The replay: the same codes count again, no failed try.
  ge_test_levelplayer& replay = play();
  dehallready(replay);
  dedoor(replay, {0, 1, 2, 3});
  for (const std::vector<int32_t>& code : kDecodes) depanel(replay, code);
  dechest(replay);
  run(5);
  EXPECT_EQ(replay.left(), 0u) << ::testing::PrintToString(replay.done());
  EXPECT_EQ(story(), 11);
  EXPECT_EQ(gained(), 1000);
  EXPECT_EQ(missing, std::vector<std::string>{});
}
