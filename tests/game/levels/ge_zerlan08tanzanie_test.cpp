// Level 8 played headless to its end through the real input path, as the
// flow starts it (story byte 15): the elder's questions, the amulet with
// the real minigame, item 9 given, the maze won (item 11 traded for the
// staff) or lost (the staff given all the same), and the call of scene 3
// taken from the pocket device, which alone ends the scene; then a quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ge_game.hpp"
#include "ge_minigame_amulette.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"
#include "ge_zerlan08tanzanie.hpp"
#include "qx_test_files.h"

namespace {

class ge_zerlan08tanzanie_f : public ge_test_levelfixture {
 protected:
  // The maze is kept after its play for a later level; the test deletes it.
  void TearDown() override {
    ge_minigamelabyrinthe::deleteinstance();
    ge_test_levelfixture::TearDown();
  }
};

}  // namespace

// The best run: 300 for the amulet, 500 for the maze; the staff kept, four
// mails and the amulet's, the scene ended by the call of scene 3.
TEST_F(ge_zerlan08tanzanie_f, played_to_its_end_it_scores_800_and_keeps_the_staff) {
  start(15);
  ge_test_levelplayer& p = play();
  ge_test_levelwalk08(p);
  run(8);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(ge_zerlan08tanzanie::phonecalldone, 1);
  EXPECT_EQ(story(), 17);
  EXPECT_EQ(gained(), 800);
  EXPECT_EQ(items(), std::vector<int32_t>{10});
  EXPECT_EQ(mails(), 5);
  EXPECT_EQ(ge_test_player::findpage(kVillage), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_FALSE(engine()->isquit());
}

// A goodbye before the questions are passed sends the helper's mail; a
// lost maze scores 100 and the elder gives the staff at the next click.
TEST_F(ge_zerlan08tanzanie_f, a_lost_maze_scores_100_and_the_staff_comes_all_the_same) {
  start(15);
  ge_test_levelplayer& p = play();
  p.click(kVillage, "n08_de01_zc05a");
  tanzaniespeaker(p, true, 1);
  p.at(kVillage, "left early", [] {
    EXPECT_EQ(mails(), 5);
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc05a"));
  });
  tanzanieconversation(p);
  tanzanietothemaze(p);
  p.minigame("labyrinthe", tanzaniemazelose);
  p.at(kVillage, "the maze lost", [this] {
    EXPECT_EQ(gained(), 400);
    EXPECT_EQ(items(), std::vector<int32_t>{});
  });
  p.click(kVillage, "n08_de01_zc05a");
  p.at(kVillage, "the staff", [this] {
    EXPECT_EQ(items(), std::vector<int32_t>{10});
    EXPECT_EQ(ge_game_callscene, 3);
  });
  p.takecall(kVillage);
  run(8);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(story(), 17);
  EXPECT_EQ(gained(), 400);
  EXPECT_EQ(items(), std::vector<int32_t>{10});
  EXPECT_EQ(mails(), 6);
  EXPECT_TRUE(missing.empty()) << missing.front();
}

// The amulet and the maze left by their way back: nothing given or
// scored, the zone that starts each stays on, and the next click plays it
// again (the maze after its call again) to its end.
TEST_F(ge_zerlan08tanzanie_f, the_amulet_and_the_maze_left_by_their_way_back_wait_for_another_go) {
  start(15);
  ge_test_levelplayer& p = play();
  tanzanieconversation(p);
  p.click(kVillage, "n08_de01_zc06");
  p.minigame("ge_minigame_amulette", [](ge_test_gestures& g) { g.quickclick(120, 720); });
  p.at(kVillage, "the amulet left", [this] {
    EXPECT_EQ(gained(), 0);
    EXPECT_EQ(items(), std::vector<int32_t>{});
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc06"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc05a")) << "the elder waits for the amulet";
  });
  tanzanietothemaze(p);
  p.minigame("labyrinthe", [](ge_test_gestures& g) { g.quickclick(900, 60); });
  p.at(kVillage, "the maze left", [this] {
    EXPECT_EQ(gained(), 300);
    EXPECT_EQ(items(), std::vector<int32_t>{});
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc07"));
  });
  p.click(kVillage, "n08_de01_zc07");
  p.hangup();
  p.minigame("labyrinthe", tanzaniemazewin);
  p.at(kVillage, "the maze won", [this] {
    EXPECT_EQ(gained(), 800);
    EXPECT_EQ(items(), std::vector<int32_t>{11});
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc07"));
  });
  p.quit(kVillage);
  run(8);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
}

// A quit in the village: the story byte is written all the same into the
// profile in memory, and the profile on disk keeps its own.
TEST_F(ge_zerlan08tanzanie_f, a_quit_in_the_village_leaves_the_saved_story_byte) {
  start(15);
  ge_test_levelplayer& p = play();
  p.click(kVillage, "n08_de01_zc04a");
  p.quit(kVillage);
  run(8);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(story(), 17);
  EXPECT_EQ(savedstory(), 15);
  EXPECT_EQ(ge_test_player::findpage(kVillage), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  afterlevel();
  EXPECT_EQ(story(), 15);
  EXPECT_EQ(gained(), 0);
}

// The amulet brushed to its end with the button held, the stroke carried
// over the cave and let go there: the press began in the minigame, so the
// village takes no click from it (the cave, still open, says nothing and
// stays open).
TEST_F(ge_zerlan08tanzanie_f, a_stroke_held_out_of_the_amulet_is_no_click_on_the_cave) {
  start(15);
  ge_test_levelplayer& p = play();
  tanzanieconversation(p);
  p.at(kVillage, "the cave open", [] { EXPECT_TRUE(tanzaniezoneon("n08_de01_zc07")); });
  p.click(kVillage, "n08_de01_zc06");
  p.minigame("ge_minigame_amulette", [](ge_test_gestures& g) {
    constexpr int32_t kX = 760, kY = 284, kW = 135, kH = 338;
    g.press(kX + 12, kY + 12);
    for (int32_t y = kY + 12; y < kY + kH; y += 32)
      for (int32_t x = kX + 12; x < kX + kW; x += 32) g.move(std::min(x, kX + kW - 3), std::min(y, kY + kH - 3));
    g.until("amulet over", [] { return ge_gameengine::getinstance()->findmodule("ge_minigame_amulette") == nullptr; });
    // Over the cave, the button still down, then let go.
    g.move(940, 400);
    g.move(944, 404);
    g.release();
  });
  p.at(kVillage, "the cave still open", [] { EXPECT_TRUE(tanzaniezoneon("n08_de01_zc07")); });
  p.quit(kVillage);
  run(8);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(gained(), 300);
}
