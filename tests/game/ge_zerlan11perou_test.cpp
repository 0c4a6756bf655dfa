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
#include "ge_test_player.h"

namespace {

constexpr char kPerouruins[] = "pages/perou01.pge";
constexpr char kPerounote[] = "pages/perou01notezoom.pge";
const std::vector<int32_t> kPerouheld = {10, 22, 27};

bool perouzoneon(const char* zone) {
  ge_page* p = ge_test_player::findpage(kPerouruins);
  return p && p->iseventenabled(p->findevent(zone));
}

// The amulet's target rectangle brushed row by row with the button held
// until the game is won.
void peroubrush(ge_test_gestures& g) {
  constexpr int32_t x0 = 195, y0 = 450, w = 172, h = 181;
  g.press(x0 + 12, y0 + 12);
  for (int32_t y = y0 + 12; y < y0 + h; y += 32)
    for (int32_t x = x0 + 12; x < x0 + w; x += 32) g.move(std::min(x, x0 + w - 3), std::min(y, y0 + h - 3));
  g.until("won", [] {
    const ge_minigame_amulette* a = ge_minigame_amulette::peekinstance();
    return !a || a->result == GE_MINIGAME_WON;
  });
  g.release();
}

// The maze while it is played, one click a step: the next tile of the
// path, or (lose) a stone neighbour of the last marked tile off the path,
// which drops into the pit; where earlier losses left no such neighbour,
// the path is followed a tile further first.
bool incaplaying() {
  const ge_minigame_lab_inca* m = ge_minigame_lab_inca::peekinstance();
  return m && m->isplaying();
}

void incarun(ge_test_gestures& g, bool lose) {
  ge_test_player* player = &g.raw();
  for (int32_t step = 0; step < GE_INCA_PATH; ++step) {
    g.until("the maze still", [] {
      return incaplaying() || !ge_gameengine::getinstance()->findmodule("ge_minigame_lab_inca");
    });
    g.act("a tile", [player, lose] {
      const int32_t at = ge_minigame_lab_inca_progress;
      if (!incaplaying() || at >= GE_INCA_PATH) return;
      int32_t row = ge_minigame_lab_inca_path[at][0], column = ge_minigame_lab_inca_path[at][1];
      const int32_t lr = ge_minigame_lab_inca_path[at - 1][0], lc = ge_minigame_lab_inca_path[at - 1][1];
      for (const auto& [dr, dc] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int32_t r = lr + dr, c = lc + dc;
        if (!lose || r < 0 || c < 0 || r >= GE_INCA_ROWS || c >= GE_INCA_COLUMNS) continue;
        if (ge_minigame_lab_inca_cells[r][c] != 0 || (r == row && c == column)) continue;
        row = r;
        column = c;
        break;
      }
      player->press(28 + column * 88 + 44, 32 + row * 88 + 44);
    });
    g.release();
  }
}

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

  // The phone's lines counted when it shows, then heard to the end.
  void call(ge_test_levelplayer& p) {
    p.raw().add("call", p.shown("ge_cellular", 1), [this] { calls.push_back(ge_cellular::peekinstance()->getcount()); });
    p.hangup();
  }

  // The level up to the open door: the opening call, the villager, the
  // door, the amulet, the key, the note.
  void totheopendoor(ge_test_levelplayer& p) {
    call(p);
    p.click(kPerouruins, "n11_de01_zc06");
    p.at(kPerouruins, "the villager heard", [] {
      EXPECT_FALSE(perouzoneon("n11_de01_zc05"));
      EXPECT_FALSE(perouzoneon("n11_de01_zc06"));
    });
    p.click(kPerouruins, "n11_de01_zc03");
    p.at(kPerouruins, "the door seen", [] {
      EXPECT_FALSE(perouzoneon("n11_de01_zc03"));
      EXPECT_TRUE(perouzoneon("n11_de01_zc05")) << "the keeper comes back";
      EXPECT_FALSE(perouzoneon("n11_de01_zc06"));
    });
    p.click(kPerouruins, "n11_de01_zc05");
    p.minigame("ge_minigame_amulette", peroubrush);
    p.until("the key in the bar", [this] { return items() == std::vector<int32_t>{10, 22, 27, 28}; });
    p.at(kPerouruins, "the amulet played", [this] {
      EXPECT_EQ(gained(), 300);
      EXPECT_FALSE(perouzoneon("n11_de01_zc05"));
      EXPECT_TRUE(perouzoneon("n11_de01_zc03"));
    });
    // The door without the key in it does nothing.
    p.click(kPerouruins, "n11_de01_zc03");
    p.at(kPerouruins, "nothing yet", [] { EXPECT_EQ(ge_test_player::findpage("pages/perou01cle.pge"), nullptr); });
    p.drop(kPerouruins, "n11_de01_zc03", 28);
    p.at(kPerouruins, "the key placed", [this] {
      EXPECT_EQ(items(), kPerouheld);
      EXPECT_NE(ge_test_player::findpage("pages/perou01cle.pge"), nullptr);
    });
    p.click(kPerouruins, "n11_de01_zc03");
    p.at(kPerouruins, "the note opened", [] {
      EXPECT_FALSE(perouzoneon("n11_de01_zc03"));
      EXPECT_TRUE(perouzoneon("n11_de01_zc01"));
    });
    p.click(kPerouruins, "n11_de01_zc01");
    p.click(kPerounote, "quit1");
    p.raw().add("the note zoomed back (250 ms)", ge_test_player::after(30), [] {});
    p.at(kPerouruins, "the note read", [] { EXPECT_TRUE(perouzoneon("n11_de01_zc03")); });
    // The note can be read again.
    p.click(kPerouruins, "n11_de01_zc01");
    p.click(kPerounote, "quit1");
    p.raw().add("the note zoomed back again", ge_test_player::after(30), [] {});
    p.click(kPerouruins, "n11_de01_zc03");
  }

  // Each run of the maze after its call: lost, or won.
  void maze(ge_test_levelplayer& p, bool won) {
    call(p);
    p.minigame("ge_minigame_lab_inca", [won](ge_test_gestures& g) { incarun(g, !won); });
  }

  std::vector<int32_t> calls;
};

}  // namespace

// The best run: 300 for the amulet, 500 for the maze crossed at the first
// run; the key given and used, two mails, the opening call, the maze's
// call and the six-line closing call.
TEST_F(ge_zerlan11perou_f, played_to_its_end_it_scores_800_and_writes_story_byte_23) {
  start(21, kPerouheld);
  ge_test_levelplayer& p = play();
  totheopendoor(p);
  maze(p, true);
  call(p);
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
