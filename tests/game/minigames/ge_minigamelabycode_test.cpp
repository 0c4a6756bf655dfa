// The code labyrinth, played by real input: the level-4 board solved
// through its launcher, and the moves that clear the path with or without
// an error.
#include <gtest/gtest.h>

#include <vector>

#include "ge_game.hpp"
#include "ge_minigamelabycode.hpp"
#include "ge_test_minigame.h"

namespace {

class ge_minigamelabycode_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_game::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

struct labycodetile {
  int32_t column, row;
};

// The middle of a tile of the board at 1024 x 768 (tiles of 96 from 80, 72).
ge_vec2d labycode_middle(labycodetile t) { return {80 + 96 * t.column + 48, 72 + 96 * t.row + 48}; }

// Presses on the first tile, then moves the pointer a tile a frame.
void labycode_draw(ge_test_gestures& script, const std::vector<labycodetile>& path) {
  const ge_vec2d start = labycode_middle(path.front());
  script.press(start.x, start.y);
  for (size_t i = 1; i < path.size(); ++i) {
    const ge_vec2d m = labycode_middle(path[i]);
    script.move(m.x, m.y);
  }
}

}  // namespace

// From the 3 at (4,4) by the 1s at (0,4), (2,3) and (4,2) and the 3 at
// (2,1) into the final 1 at (6,1): solved on entering it, before the button
// is released, with no error counted.
TEST_F(ge_minigamelabycode_f, the_order_passed_it_is_solved_on_entering_the_last_mark) {
  ge_test_soundlog sounds;
  ge_game* flow = ge_game::getinstance();
  ge_test_gestures script("labycode", true);
  script.shoot("first");
  // The order to pass (six marks) stands between the board and the leave
  // button: six light badges, two rim crossings each on a row through
  // their lower half, and nothing light on that row beside them.
  script.act("order shown", [] {
    int32_t crossings = 0;
    bool inside = false;
    for (int32_t x = 0; x < 1024; ++x) {
      const uint16_t p = shown(x, 627);
      const bool light = (p >> 11) >= 28 && (p >> 5 & 63) >= 56 && (p & 31) >= 26;
      if (light && !inside) ++crossings;
      inside = light;
    }
    EXPECT_EQ(crossings, 12);
  });
  const int32_t errors = ge_minigamelabycode_errors;
  labycode_draw(script, {{4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2},
                         {3, 2}, {2, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}});
  script.idle(1);
  script.until("solved", [] { return ge_minigamelabycode::getinstance()->winning == 1; });
  script.idle(400);
  script.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_EQ(flow->playlabycode(), 1);
  EXPECT_EQ(script.left(), 2u) << "solved with the button still held";
  EXPECT_EQ(ge_minigamelabycode_errors, errors);
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n00_sf03.snd"), 0) << "the path was never cleared";
}

// Moves that fail clear the path (with the clearing sound); only a mark
// passed out of order counts an error. A tile that is not a neighbour
// (two tiles away, or diagonal) is refused like a closed side.
TEST_F(ge_minigamelabycode_f, a_refused_move_clears_the_path_and_only_a_mark_out_of_order_counts) {
  struct row {
    const char* name;
    std::vector<labycodetile> path;
    int32_t errors;
  };
  const std::vector<row> rows = {
      {"two tiles away", {{4, 4}, {2, 4}}, 0},
      {"diagonal", {{4, 4}, {3, 4}, {2, 3}}, 0},
      {"one column and two rows away", {{2, 1}, {1, 3}}, 0},
      {"side not open", {{4, 4}, {4, 3}}, 0},
      {"a tile already on the path", {{4, 4}, {3, 4}, {4, 4}}, 0},
      {"a 2 left where a 1 is due", {{4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2}, {0, 1}}, 1},
  };
  ge_minigamelabycode* game = ge_minigamelabycode::getinstance();
  engine()->addmodule(game);
  game->reset();
  ge_minigamelabycode_level4(game);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ge_test_soundlog sounds;
    const int32_t errors = ge_minigamelabycode_errors;
    const ge_vec2d start = labycode_middle(r.path.front());
    press(start.x, start.y);
    runframes(1);
    for (size_t i = 1; i < r.path.size(); ++i) {
      EXPECT_EQ(game->ispathstarted(), 1) << "step " << i;
      const ge_vec2d m = labycode_middle(r.path[i]);
      moveto(m.x, m.y);
      runframes(1);
    }
    EXPECT_EQ(game->ispathstarted(), 0);
    EXPECT_EQ(sounds.count("sounds/n00_sf03.snd"), 1);
    for (int32_t c = 0; c < GE_LABYCODE_COLUMNS; ++c)
      for (int32_t rr = 0; rr < GE_LABYCODE_ROWS; ++rr) EXPECT_EQ(game->getcell(c, rr) & 0xF0, 0) << c << "," << rr;
    EXPECT_EQ(ge_minigamelabycode_errors, errors + r.errors);
    const ge_vec2d last = labycode_middle(r.path.back());
    release(last.x, last.y);
    runframes(1);
  }
  EXPECT_EQ(game->winning, 0);
  game->close();
  ge_minigamelabycode::deleteinstance();
}

// The path starts from the code's first sign (a 3): a press on another
// sign or on a tile without one starts nothing and shows, above the board,
// the words that say so for a moment (a press on another sign counts an
// error); a press beside the board shows nothing; a press on a 3 starts
// the path and takes the words away.
TEST_F(ge_minigamelabycode_f, a_path_started_elsewhere_than_from_the_first_sign_is_told) {
  ge_minigamelabycode* game = ge_minigamelabycode::getinstance();
  engine()->addmodule(game);
  game->reset();
  ge_minigamelabycode_level4(game);
  runframes(1);
  // The words' band above the board: how many pixels of the text's white.
  auto wordspixels = [] {
    int32_t n = 0;
    for (int32_t y = 12; y < 64; ++y)
      for (int32_t x = 0; x < 1024; ++x) n += shown(x, y) == 0xFFFF ? 1 : 0;
    return n;
  };
  EXPECT_EQ(wordspixels(), 0) << "no words before a press";
  struct row {
    const char* name;
    ge_vec2d at;
    int32_t started, told, errors;
  };
  const row rows[] = {
      {"a 1", labycode_middle({0, 4}), 0, 1, 1},
      {"a 2", labycode_middle({4, 0}), 0, 1, 1},
      {"a tile without a sign", labycode_middle({1, 4}), 0, 1, 0},
      {"beside the board", {40, 300}, 0, 0, 0},
      {"a 3", labycode_middle({4, 4}), 1, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ge_test_soundlog sounds;
    const int32_t errors = ge_minigamelabycode_errors;
    // Each press once the words of the one before have gone.
    runframes(200);
    press(r.at.x, r.at.y);
    runframes(2);
    EXPECT_EQ(game->ispathstarted(), r.started);
    EXPECT_EQ(game->gethinttime() > 0, r.told != 0);
    EXPECT_EQ(wordspixels() > 200, r.told != 0);
    EXPECT_EQ(ge_minigamelabycode_errors, errors + r.errors);
    EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), r.told);
    release(r.at.x, r.at.y);
    runframes(1);
  }
  // The words go on their own after a moment, the frames running.
  press(labycode_middle({0, 4}).x, labycode_middle({0, 4}).y);
  runframes(1);
  release(labycode_middle({0, 4}).x, labycode_middle({0, 4}).y);
  runframes(2);
  EXPECT_GT(wordspixels(), 200);
  runframes(2600 / getframetime());
  EXPECT_EQ(game->gethinttime(), 0);
  EXPECT_EQ(wordspixels(), 0);
  game->close();
  ge_minigamelabycode::deleteinstance();
}
