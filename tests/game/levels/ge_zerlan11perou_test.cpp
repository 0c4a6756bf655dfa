// Level 11 played headless to its end through the real input path, as the
// flow starts it (story byte 21, travelling, items 10, 22 and 27 held): the
// opening call; the villager before the door; the sealed door; the
// keeper's amulet and its key dropped on the door; the note read close;
// the door opened on the Inca maze, won or lost run by run; the closing
// call. Then the runs that lose tries of the maze, and the quit in the
// ruins.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_minigame_amulette.hpp"
#include "ge_minigame_lab_inca.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"

namespace {

class ge_zerlan11perou_f : public ge_test_levelfixture {
 protected:
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    ge_minigame_lab_inca_started = 0;
    ge_minigame_lab_inca_progress = 4;
  }
  void TearDown() override {
    ge_minigame_lab_inca::deleteinstance();
    ge_test_levelfixture::TearDown();
  }

  void call(ge_test_levelplayer& p) { peroucall(p, &calls); }
  void totheopendoor(ge_test_levelplayer& p) { perouopendoor(p, &calls, ge_test_levelgained(p)); }
  void maze(ge_test_levelplayer& p, bool won) { peroumaze(p, &calls, won); }

  std::vector<int32_t> calls;
};

}  // namespace

// The best run: 300 for the amulet, 500 for the maze crossed at the first
// run; the key given and used, two mails, the opening call, the maze's
// call and the six-line closing call.
TEST_F(ge_zerlan11perou_f, played_to_its_end_it_scores_800_and_writes_story_byte_23) {
  start(21, kPerouheld);
  ge_test_levelplayer& p = play();
  ge_test_levelwalk11(p, &calls);
  run(11);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(story(), 23);
  EXPECT_EQ(gained(), 800);
  EXPECT_EQ(items(), kPerouheld);
  EXPECT_EQ(mails(), 2);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls.front(), 2);
  EXPECT_EQ(calls.back(), 6);
  EXPECT_EQ(ge_minigame_lab_inca::peekinstance(), nullptr) << "the level deletes the maze";
  for (const char* page : {kPerouruins, "pages/perou01porte.pge", "pages/perou01cle.pge"})
    EXPECT_EQ(ge_test_player::findpage(page), nullptr) << page;
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_FALSE(engine()->isquit());
}

// Failed runs of the maze: one or two cost 200 points, three (a win at
// the fourth run) or four (the maze lost, the level ended all the same)
// cost 400.
TEST_F(ge_zerlan11perou_f, failed_maze_runs_lower_the_score_and_the_fourth_loss_ends_the_level) {
  struct band {
    int32_t failed;
    bool wonlast;
    int32_t gained;
  };
  for (const band& b : {band{1, true, 600}, band{2, true, 600}, band{3, true, 400}, band{4, false, 400}}) {
    SCOPED_TRACE(b.failed);
    calls.clear();
    ge_minigame_lab_inca_started = 0;
    ge_minigame_lab_inca_progress = 4;
    start(21, kPerouheld);
    ge_test_levelplayer& p = play();
    totheopendoor(p);
    for (int32_t i = 0; i < b.failed; ++i) maze(p, false);
    if (b.wonlast) maze(p, true);
    call(p);
    run(11);
    EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
    EXPECT_EQ(story(), 23);
    EXPECT_EQ(gained(), b.gained);
    EXPECT_EQ(calls.size(), 2u + (b.wonlast ? 1 : 0) + b.failed) << "one call before every run of the maze";
    EXPECT_TRUE(missing.empty()) << missing.front();
    afterlevel();
    for (int32_t id : kPerouheld) ge_inventory::peekinstance()->removeitem(id);
  }
}

// The keeper's amulet left by its way back: no key, no points, the keeper
// still there; clicked again, he asks again and the amulet is played.
TEST_F(ge_zerlan11perou_f, the_amulet_left_by_its_way_back_is_asked_again_by_the_keeper) {
  start(21, kPerouheld);
  ge_test_levelplayer& p = play();
  call(p);
  p.click(kPerouruins, "n11_de01_zc06");
  p.click(kPerouruins, "n11_de01_zc03");
  p.click(kPerouruins, "n11_de01_zc05");
  p.minigame("ge_minigame_amulette", [](ge_test_gestures& g) { g.quickclick(120, 720); });
  p.at(kPerouruins, "the amulet left", [this] {
    EXPECT_EQ(gained(), 0);
    EXPECT_EQ(items(), kPerouheld);
    EXPECT_TRUE(perouzoneon("n11_de01_zc05")) << "the keeper waits";
    EXPECT_FALSE(perouzoneon("n11_de01_zc03"));
  });
  p.click(kPerouruins, "n11_de01_zc05");
  p.minigame("ge_minigame_amulette", peroubrush);
  p.until("the key in the bar", [] { return ge_test_helditems() == std::vector<int32_t>{10, 22, 27, 28}; });
  p.at(kPerouruins, "the amulet played", [this] {
    EXPECT_EQ(gained(), 300);
    EXPECT_FALSE(perouzoneon("n11_de01_zc05"));
  });
  p.quit(kPerouruins);
  run(11);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  afterlevel();
  for (int32_t id : kPerouheld) ge_inventory::peekinstance()->removeitem(id);
}

// Quitting in the ruins: the level still writes its story byte, which the
// flow drops: the profile on disk keeps 21.
TEST_F(ge_zerlan11perou_f, a_quit_in_the_ruins_leaves_the_saved_story_byte) {
  start(21, kPerouheld);
  ge_test_levelplayer& p = play();
  call(p);
  p.click(kPerouruins, "n11_de01_zc04a");
  p.at(kPerouruins, "both wall zones off", [] {
    EXPECT_FALSE(perouzoneon("n11_de01_zc04a"));
    EXPECT_FALSE(perouzoneon("n11_de01_zc04b"));
  });
  p.quit(kPerouruins);
  run(11);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(story(), 23) << "written after the quit too";
  EXPECT_EQ(savedstory(), 21);
  EXPECT_EQ(engine()->getlevel(), 0);
  afterlevel();
  EXPECT_EQ(story(), 21);
  EXPECT_EQ(gained(), 0);
}
