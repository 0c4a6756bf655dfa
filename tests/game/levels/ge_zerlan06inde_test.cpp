// Level 6 played headless from the palace garden to the closing call
// through the real input path: the best run, the hide and seek's score
// bands, a quit in the garden, and a replay after a quit whose earlier
// misses no longer count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_minigamecachecache.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_zerlan06inde.hpp"
#include "qx_sys.h"

namespace {

class ge_zerlan06inde_f : public ge_test_levelfixture {
 protected:
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    qx_sys_initrandom(6);
    ge_minigamecachecache_misses = 0;
  }
  void TearDown() override {
    ge_minigamecachecache_misses = 0;
    ge_test_levelfixture::TearDown();
  }
  int32_t calllines = 0;
};

}  // namespace

TEST_F(ge_zerlan06inde_f, the_best_run_ends_with_story_byte_thirteen_and_five_hundred_points) {
  start(12);
  ge_test_levelplayer& p = play();
  ge_test_levelwalk06(p, &calllines);
  run(6);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 0);
  EXPECT_EQ(story(), 13);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(items(), std::vector<int32_t>{});
  EXPECT_EQ(mails(), 2);
  EXPECT_EQ(calllines, 3);
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(ge_zerlan06inde::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule(kIndiagarden), nullptr);
  EXPECT_EQ(engine()->findmodule(kIndiaroom), nullptr);
}

TEST_F(ge_zerlan06inde_f, misses_and_lost_plays_of_the_hide_and_seek_score_lower) {
  struct row {
    const char* what;
    std::vector<std::string> plays;
    int32_t points;
  } rows[] = {
      {"won at the first play after a miss", {"hhhm" + std::string(kIndiaten)}, 300},
      {"won after a lost play", {"mmm", kIndiaten}, 100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start(12);
    ge_test_levelplayer& p = play();
    indiafirstvisit(p);
    indiaprincess(p, r.plays);
    indiaending(p, &calllines);
    run(6);
    EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    EXPECT_EQ(story(), 13);
    EXPECT_EQ(gained(), r.points);
    EXPECT_EQ(missing, std::vector<std::string>{});
    afterlevel();
  }
}

TEST_F(ge_zerlan06inde_f, a_quit_in_the_garden_leaves_the_story_byte_on_disk_as_it_was) {
  start(12);
  ge_test_levelplayer& p = play();
  p.click(kIndiagarden, "n06_de01_zc03");
  p.quit(kIndiagarden);
  run(6);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  // The level writes its byte whatever ended it; the flow drops it.
  EXPECT_EQ(story(), 13);
  EXPECT_EQ(mails(), 0);
  EXPECT_EQ(missing, std::vector<std::string>{});
  afterlevel();
  EXPECT_EQ(story(), 12);
  EXPECT_EQ(savedstory(), 12);
}

TEST_F(ge_zerlan06inde_f, a_replay_after_a_quit_scores_as_a_first_play) {
  start(12);
  // The first play: a lost hide and seek, then the player quits.
  ge_test_levelplayer& first = play();
  indiafirstvisit(first);
  indiaprincess(first, {"mmm"});
  first.raw().add("quit", first.through([] { return ge_minigamecachecache::peekinstance() == nullptr; }),
                  [] { ge_gameengine::getinstance()->quit(); });
  run(6);
  EXPECT_EQ(ge_minigamecachecache_misses, 3);
  afterlevel();
  // The replay: every figure found at once.
  ge_test_levelplayer& replay = play();
  indiafirstvisit(replay);
  indiaprincess(replay, {kIndiaten});
  indiaending(replay, &calllines);
  run(6);
  EXPECT_EQ(replay.left(), 0u) << ::testing::PrintToString(replay.done());
  EXPECT_EQ(story(), 13);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(missing, std::vector<std::string>{});
}
