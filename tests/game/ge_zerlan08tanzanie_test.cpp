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
#include "ge_test_player.h"
#include "ge_zerlan08tanzanie.hpp"
#include "qx_test_files.h"

namespace {

constexpr char kVillage[] = "pages/tanzanie01.pge";

bool tanzaniezoneon(const char* zone) {
  ge_page* p = ge_test_player::findpage(kVillage);
  return p && p->iseventenabled(p->findevent(zone));
}

// A speaker of the two-speaker question picked (his portrait), then his
// answer line.
void tanzaniespeaker(ge_test_levelplayer& p, bool second, int32_t line) {
  p.raw().add("speaker", p.shown("ge_question", 30),
              [&p, second] { p.raw().click(second ? 1024 - 250 - 110 : 250 + 110, 200); });
  p.answer(line);
}

// The amulet's target brushed in rows until the game ends.
void tanzaniebrush(ge_test_gestures& g) {
  constexpr int32_t kX = 760, kY = 284, kW = 135, kH = 338;
  bool first = true;
  for (int32_t y = kY + 12; y < kY + kH; y += 32)
    for (int32_t x = kX + 12; x < kX + kW; x += 32) {
      const int32_t px = std::min(x, kX + kW - 3), py = std::min(y, kY + kH - 3);
      if (first) g.press(px, py);
      else g.move(px, py);
      first = false;
    }
  g.until("amulet over", [] { return ge_gameengine::getinstance()->findmodule("ge_minigame_amulette") == nullptr; });
  g.release();
}

struct tanzaniepoint {
  int32_t x, y;
};

// The maze of level 8 followed along the winning route the manifest
// proves walkable ("route n08 win X,Y ...").
void tanzaniemazewin(ge_test_gestures& g) {
  std::ifstream in(qx_test_gamedatamanifest());
  std::vector<tanzaniepoint> route;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, maze, name;
    words >> kind >> maze >> name;
    if (kind != "route" || maze != "n08" || name != "win") continue;
    for (std::string p; words >> p;) {
      const size_t comma = p.find(',');
      route.push_back({std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
    }
  }
  ASSERT_GE(route.size(), 2u);
  for (size_t i = 1; i < route.size(); ++i) {
    const tanzaniepoint p = route[i];
    if (i == 1) g.press(p.x, p.y);
    else g.move(p.x, p.y);
    g.until("corner", [p] {
      const ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::peekinstance();
      return !m || (m->x == p.x && m->y == p.y) || m->winning == 1;
    });
  }
  g.until("maze over", [] { return ge_gameengine::getinstance()->findmodule("labyrinthe") == nullptr; });
  g.release();
}

// Left alone, the maze's clock runs out.
void tanzaniemazelose(ge_test_gestures& g) {
  g.until("maze lost", [] { return ge_gameengine::getinstance()->findmodule("labyrinthe") == nullptr; });
}

class ge_zerlan08tanzanie_f : public ge_test_levelfixture {
 protected:
  // The maze is kept after its play for a later level; the test deletes it.
  void TearDown() override {
    ge_minigamelabyrinthe::deleteinstance();
    ge_test_levelfixture::TearDown();
  }
  // The questions passed: a first answer and the second speaker's
  // compliment asked again, then the three right answers.
  static void conversation(ge_test_levelplayer& p) {
    p.click(kVillage, "n08_de01_zc05a");
    tanzaniespeaker(p, false, 0);
    tanzaniespeaker(p, true, 0);
    tanzaniespeaker(p, false, 1);
    tanzaniespeaker(p, false, 0);
    tanzaniespeaker(p, false, 0);
  }
  // The amulet, item 9 given, the maze entered (its call first).
  static void tothemaze(ge_test_levelplayer& p) {
    p.click(kVillage, "n08_de01_zc06");
    p.minigame("ge_minigame_amulette", tanzaniebrush);
    p.drop(kVillage, "n08_de01_zc05a", 9);
    p.click(kVillage, "n08_de01_zc07");
    p.hangup();
  }
};

}  // namespace

// The best run: 300 for the amulet, 500 for the maze; the staff kept, four
// mails and the amulet's, the scene ended by the call of scene 3.
TEST_F(ge_zerlan08tanzanie_f, played_to_its_end_it_scores_800_and_keeps_the_staff) {
  start(15);
  ge_test_levelplayer& p = play();
  // Before the questions the carved stone and the cave answer and close.
  p.click(kVillage, "n08_de01_zc06");
  p.click(kVillage, "n08_de01_zc07");
  p.at(kVillage, "stone and cave closed", [] {
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc06"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc07"));
  });
  conversation(p);
  p.at(kVillage, "won over", [] {
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc06"));
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc01"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc05a"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc05b"));
  });
  p.click(kVillage, "n08_de01_zc06");
  p.minigame("ge_minigame_amulette", tanzaniebrush);
  p.at(kVillage, "the amulet", [this] {
    EXPECT_EQ(gained(), 300);
    EXPECT_EQ(items(), std::vector<int32_t>{9});
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc05a"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc07"));
  });
  p.drop(kVillage, "n08_de01_zc05a", 9);
  p.at(kVillage, "item 9 given", [this] {
    EXPECT_EQ(items(), std::vector<int32_t>{});
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc07"));
    EXPECT_EQ(mails(), 5);
  });
  p.click(kVillage, "n08_de01_zc07");
  p.hangup();
  p.minigame("labyrinthe", tanzaniemazewin);
  p.at(kVillage, "the maze won", [this] {
    EXPECT_EQ(gained(), 800);
    EXPECT_EQ(items(), std::vector<int32_t>{11});
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc07"));
  });
  // The elder asks for the feather until it is given.
  p.click(kVillage, "n08_de01_zc05a");
  p.drop(kVillage, "n08_de01_zc05b", 11);
  p.at(kVillage, "the staff", [this] {
    EXPECT_EQ(items(), std::vector<int32_t>{10});
    EXPECT_EQ(ge_game_callscene, 3);
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc05a"));
  });
  // The staff does not end the scene: the hut still answers.
  p.click(kVillage, "n08_de01_zc01");
  p.at(kVillage, "still in the village", [] {
    EXPECT_EQ(ge_zerlan08tanzanie::phonecalldone, 0);
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc01"));
  });
  p.takecall(kVillage);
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
  conversation(p);
  tothemaze(p);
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
