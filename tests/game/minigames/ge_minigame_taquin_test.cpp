// The sliding puzzle played through the real input path: the intro card
// clicked away, the shuffled board read once it has dropped in, a shortest
// solution found by a breadth-first search here and clicked tile by tile
// under the virtual clock; won after the zoom. The board's first frame as
// PNG, each tile showing its own picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "ge_minigame_taquin.hpp"
#include "ge_test_minigame.h"
#include "qx_sys.h"

namespace {

class ge_minigame_taquin_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_minigame_taquin::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

using taquinboard = std::array<int32_t, 9>;

// The cells to click, in order, that take the board to the solved layout
// by the fewest slides.
std::vector<int32_t> taquinsolve(const taquinboard& start) {
  taquinboard goal;
  for (int32_t i = 0; i < 9; ++i) goal[i] = ge_minigame_taquin_layout[i];
  std::map<taquinboard, std::pair<taquinboard, int32_t>> from;  // board: previous board, clicked cell
  std::queue<taquinboard> open;
  from[start] = {start, -1};
  open.push(start);
  while (!open.empty() && !from.count(goal)) {
    const taquinboard b = open.front();
    open.pop();
    const int32_t empty = static_cast<int32_t>(std::find(b.begin(), b.end(), 8) - b.begin());
    for (int32_t cell = 0; cell < 9; ++cell) {
      if (std::abs(cell % 3 - empty % 3) + std::abs(cell / 3 - empty / 3) != 1) continue;
      taquinboard n = b;
      std::swap(n[cell], n[empty]);
      if (from.count(n)) continue;
      from[n] = {b, cell};
      open.push(n);
    }
  }
  std::vector<int32_t> clicks;
  for (taquinboard b = goal; b != start; b = from.at(b).first) clicks.push_back(from.at(b).second);
  std::reverse(clicks.begin(), clicks.end());
  return clicks;
}

struct taquinpoint {
  int32_t x, y;
};
// Points of a tile: its number's corner and its picture.
constexpr std::array<taquinpoint, 6> kTaquinPoints{{{30, 30}, {150, 100}, {60, 140}, {250, 20}, {200, 80}, {100, 60}}};

bool taquinready() {
  const ge_minigame_taquin* t = ge_minigame_taquin::peekinstance();
  return t && t->isready();
}

}  // namespace

TEST_F(ge_minigame_taquin_f, the_shuffled_board_solved_by_a_search_wins_after_the_zoom) {
  qx_sys_initrandom(kRandomSeed);
  ge_test_soundlog sounds;
  ge_test_gestures g("ge_minigame_taquin", true);
  g.until("dropped", taquinready);
  g.idle(1);
  g.shoot("taquin_first");
  taquinboard start{};
  std::vector<int32_t> clicks;
  // Each cell's pixels at a few points of its tile.
  std::array<std::vector<uint16_t>, 9> shownpixels{};
  g.act("search", [&] {
    const ge_minigame_taquin* t = ge_minigame_taquin::peekinstance();
    for (int32_t i = 0; i < 9; ++i) {
      start[i] = t->getcell(i);
      for (const taquinpoint& p : kTaquinPoints) shownpixels[i].push_back(shown(80 + i % 3 * 288 + p.x, 144 + i / 3 * 160 + p.y));
    }
    clicks = taquinsolve(start);
    // A board the shuffle left solved is noticed only after a slide: one
    // tile out and back.
    if (clicks.empty()) clicks = {5, 8};
  });
  // Every slide of the longest solution of the 3 x 3 puzzle (31), each
  // taken once the board is still.
  auto next = std::make_shared<size_t>(0);
  for (int32_t k = 0; k < 32; ++k) {
    g.until("still", [] { return taquinready() || !ge_minigame_taquin::peekinstance(); });
    g.act("slide", [&g, &clicks, next] {
      if (*next >= clicks.size()) return;
      const int32_t cell = clicks[(*next)++];
      g.raw().press(80 + cell % 3 * 288 + 144, 144 + cell / 3 * 160 + 80);
    });
    g.release();
  }
  EXPECT_EQ(ge_minigame_n12_mg01_taquin_play(), GE_MINIGAME_WON);
  EXPECT_FALSE(clicks.empty());
  EXPECT_EQ(*next, clicks.size()) << "won on the last slide of the solution";
  EXPECT_NE(start, (taquinboard{0, 1, 2, 3, 4, 5, 6, 7, 8})) << "the seeded shuffle moves tiles";
  // Each cell shows the tile it holds: of the eight pictures, its own is
  // the nearest at every point.
  std::array<std::vector<uint16_t>, 8> tilepixels{};
  for (int32_t t = 0; t < 8; ++t) {
    const std::string file = "bitmaps/n12_mg01_fe0" + std::to_string(t + 1) + ".lmd";
    for (const taquinpoint& p : kTaquinPoints) tilepixels[t].push_back(picturepixel(file.c_str(), p.x, p.y));
  }
  for (int32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    if (start[i] == 8) continue;
    int32_t nearest = -1, best = 1 << 30;
    for (int32_t t = 0; t < 8; ++t) {
      int32_t d = 0;
      for (size_t k = 0; k < shownpixels[i].size(); ++k) d += ge_test_distance565(shownpixels[i][k], tilepixels[t][k]);
      if (d < best) best = d, nearest = t;
    }
    EXPECT_EQ(nearest, start[i]);
    EXPECT_LE(best, 3 * static_cast<int32_t>(kTaquinPoints.size()));
  }
  EXPECT_EQ(sounds.count("sounds/n12_sf31.snd"), static_cast<int32_t>(clicks.size()));
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
  EXPECT_EQ(ge_minigame_taquin::peekinstance(), nullptr) << "deleted by the play";
  EXPECT_EQ(engine()->findmodule("ge_minigame_taquin"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
}
