// The Inca maze played through the real input path after its phone call:
// the path's tiles clicked one by one under the virtual clock wins; a wrong
// neighbour falls into the pit and loses, and the next run resumes from the
// progress with the hole kept; the board's first frame as PNG.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ge_cursor_global.hpp"
#include "ge_game.hpp"
#include "ge_level.hpp"
#include "ge_minigame_lab_inca.hpp"
#include "ge_test_minigame.h"

namespace {

class ge_minigame_lab_inca_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_minigame_lab_inca::deleteinstance();
    ge_game::deleteinstance();
    ge_cursor_global::deleteinstance();
    ge_level::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

struct incacell {
  int32_t row, column;
};

// The middle of a cell on screen (the grid is centred: 28, 32 at 1024 x 768).
void incaclick(ge_test_gestures& g, incacell cell) {
  g.until("playing", [] {
    const ge_minigame_lab_inca* m = ge_minigame_lab_inca::peekinstance();
    return m && m->isplaying();
  });
  g.click(28 + cell.column * 88 + 44, 32 + cell.row * 88 + 44);
}

// Path tiles first to last - 1 clicked in order.
void incafollow(ge_test_gestures& g, int32_t first, int32_t last) {
  for (int32_t i = first; i < last; ++i)
    incaclick(g, {ge_minigame_lab_inca_path[i][0], ge_minigame_lab_inca_path[i][1]});
}


}  // namespace

TEST_F(ge_minigame_lab_inca_f, the_path_clicked_tile_by_tile_wins_500_ms_after_the_last) {
  ge_game::getinstance();
  ge_test_soundlog sounds;
  ge_test_gestures g("ge_minigame_lab_inca", false, ge_test_closephonecall);
  g.until("opened", [] {
    const ge_minigame_lab_inca* m = ge_minigame_lab_inca::peekinstance();
    return m && m->isplaying();
  });
  g.idle(1);
  g.shoot("lab_inca_first");
  uint16_t marked = 0, stone = 0, markedtile = 0, stonetile = 0;
  g.act("read", [&] {
    // Cell (0, 0), kind 1, starts marked; cell (0, 1), kind 3, is stone.
    marked = shown(28 + 40, 32 + 40);
    stone = shown(28 + 88 + 40, 32 + 40);
  });
  incafollow(g, 4, GE_INCA_PATH);
  EXPECT_EQ(ge_minigame_n11_mg02_lab_inca_play(), GE_MINIGAME_WON);
  EXPECT_EQ(g.left(), 0u);
  markedtile = picturepixel("bitmaps/n11_mg02_fe01b.lmd", 40, 40);
  stonetile = picturepixel("bitmaps/n11_mg02_fe03a.lmd", 40, 40);
  EXPECT_LE(ge_test_distance565(marked, markedtile), 3);
  EXPECT_LE(ge_test_distance565(stone, stonetile), 3);
  EXPECT_GT(ge_test_distance565(markedtile, stonetile), 20) << "marked and stone tiles differ clearly";
  EXPECT_EQ(sounds.count("sounds/n11_sf29.snd"), GE_INCA_PATH - 4);
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n11_sf30.snd"), 0);
  EXPECT_EQ(sounds.count("sounds/n01_sf01.snd"), 1);
  EXPECT_EQ(ge_minigame_lab_inca_started, 0) << "a win starts the next game afresh";
  EXPECT_EQ(ge_game_callscene, 14);
  EXPECT_NE(ge_minigame_lab_inca::peekinstance(), nullptr) << "kept";
  EXPECT_EQ(engine()->findmodule("ge_minigame_lab_inca"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
}

TEST_F(ge_minigame_lab_inca_f, a_wrong_neighbour_falls_and_loses_and_the_next_run_resumes_with_the_hole) {
  ge_game::getinstance();
  ge_test_soundlog sounds;
  {
    ge_test_gestures g("ge_minigame_lab_inca", false, ge_test_closephonecall);
    incafollow(g, 4, 6);  // the last marked tile is now (3, 2)
    // Ignored: the last marked tile itself, a marked neighbour, a diagonal,
    // a tile two cells away.
    for (incacell c : {incacell{3, 2}, incacell{2, 2}, incacell{4, 3}, incacell{3, 4}}) incaclick(g, c);
    incaclick(g, {4, 2});  // a stone neighbour off the path
    EXPECT_EQ(ge_minigame_n11_mg02_lab_inca_play(), GE_MINIGAME_LOST);
    EXPECT_EQ(g.left(), 0u);
  }
  EXPECT_EQ(sounds.count("sounds/n11_sf29.snd"), 2);
  EXPECT_EQ(sounds.count("sounds/n11_sf30.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), 1);
  EXPECT_EQ(ge_minigame_lab_inca_progress, 6);
  EXPECT_EQ(ge_minigame_lab_inca_cells[4][2], 2);
  EXPECT_EQ(ge_minigame_lab_inca_started, 1);

  // The next run goes on from (3, 2); the hole is still there.
  uint16_t hole = 0;
  {
    ge_test_gestures g("ge_minigame_lab_inca", false, ge_test_closephonecall);
    g.until("opened", [] {
      const ge_minigame_lab_inca* m = ge_minigame_lab_inca::peekinstance();
      return m && m->isplaying();
    });
    g.idle(1);
    g.act("read", [&hole] { hole = shown(28 + 2 * 88 + 40, 32 + 4 * 88 + 40); });
    incaclick(g, {4, 2});  // a fallen cell: nothing
    incafollow(g, 6, GE_INCA_PATH);
    EXPECT_EQ(ge_minigame_n11_mg02_lab_inca_play(), GE_MINIGAME_WON);
    EXPECT_EQ(g.left(), 0u);
  }
  EXPECT_EQ(hole, picturepixel("bitmaps/n11_mg02_fe00.lmd", 2 * 88 + 28 + 40, 4 * 88 + 32 + 40));
  EXPECT_EQ(sounds.count("sounds/n11_sf29.snd"), GE_INCA_PATH - 4);
  EXPECT_EQ(sounds.count("sounds/n11_sf30.snd"), 1);
  EXPECT_EQ(ge_minigame_lab_inca_started, 0);
}

// The map the player is shown first draws the path the game checks.
TEST_F(ge_minigame_lab_inca_f, the_map_of_the_data_set_draws_the_games_path) {
  std::ifstream in(qx_test_gamedatamanifest());
  std::string shape;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("picture bitmaps/n11_mg02_fe05.lmd ", 0) == 0) shape = line.substr(line.find("shape=\"") + 7);
  std::istringstream words(shape.substr(0, shape.find('"')));
  std::vector<std::pair<int32_t, int32_t>> mapped, path;
  for (std::string w; words >> w;) mapped.emplace_back(std::stoi(w), std::stoi(w.substr(w.find(',') + 1)));
  for (const auto& cell : ge_minigame_lab_inca_path) path.emplace_back(cell[0], cell[1]);
  EXPECT_EQ(mapped, path);
}

// Quitting in the half second after the winning tile leaves a game with its
// whole path marked and no tile to find: the next run starts afresh.
TEST_F(ge_minigame_lab_inca_f, a_game_quit_after_its_winning_tile_starts_afresh) {
  ge_game::getinstance();
  ge_minigame_lab_inca::getinstance();
  ge_minigame_lab_inca_started = 1;
  ge_minigame_lab_inca_progress = GE_INCA_PATH;
  ge_test_gestures g("ge_minigame_lab_inca", false, ge_test_closephonecall);
  incafollow(g, 4, GE_INCA_PATH);
  EXPECT_EQ(ge_minigame_n11_mg02_lab_inca_play(), GE_MINIGAME_WON);
  EXPECT_EQ(g.left(), 0u);
  EXPECT_EQ(ge_minigame_lab_inca_started, 0);
}

// The object is kept with its result: a run the player quits returns the
// result of the run before, and keeps the progress for the next.
TEST_F(ge_minigame_lab_inca_f, a_quit_run_returns_the_result_before_and_keeps_the_progress) {
  ge_game::getinstance();
  {
    ge_test_gestures g("ge_minigame_lab_inca", false, ge_test_closephonecall);
    incafollow(g, 4, 5);
    incaclick(g, {1, 1});  // (2, 2) was marked last; (1, 1) is diagonal: nothing
    incaclick(g, {2, 3});  // a stone neighbour off the path
    EXPECT_EQ(ge_minigame_n11_mg02_lab_inca_play(), GE_MINIGAME_LOST);
  }
  ge_test_gestures g("ge_minigame_lab_inca", false, ge_test_closephonecall);
  incafollow(g, 5, 7);
  g.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_EQ(ge_minigame_n11_mg02_lab_inca_play(), GE_MINIGAME_LOST);
  engine()->resetquit();
  EXPECT_EQ(ge_minigame_lab_inca_progress, 7);
  EXPECT_EQ(ge_minigame_lab_inca_cells[2][3], 2);
  EXPECT_EQ(ge_minigame_lab_inca_started, 1);
  EXPECT_EQ(engine()->findmodule("ge_minigame_lab_inca"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
}
