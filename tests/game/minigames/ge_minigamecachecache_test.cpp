// Hide and seek played through the real input path: each figure clicked
// in its box as it shows, or left to hide again, frame by frame under the
// virtual clock; the outcome, the miss counter and the sounds heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ge_minigamecachecache.hpp"
#include "ge_test_minigame.h"
#include "qx_sys.h"

namespace {

class ge_minigamecachecache_f : public ge_test_minigamefixture {
 protected:
  void SetUp() override {
    ge_test_minigamefixture::SetUp();
    qx_sys_initrandom(6);
  }
};

bool hideshown() {
  ge_minigamecachecache* game = ge_minigamecachecache::peekinstance();
  return game && game->getstate() == 1;
}

// A press in the middle of the shown figure's full-size box, kept on the
// screen (the box reaches below it at the lowest place and above it at the
// highest).
void hidepressfigure(ge_test_player& player) {
  ge_minigamecachecache* game = ge_minigamecachecache::peekinstance();
  ASSERT_NE(game, nullptr);
  const qx_bitmap* b = game->getcurrentbitmap();
  ASSERT_NE(b, nullptr);
  const ge_vec2d& p = game->getplace(game->getcurrentplace()).position;
  const int32_t x = p.x + b->getsizex() / 2;
  const int32_t y = std::clamp(p.y - b->getsizey() / 2, std::max(1, p.y - b->getsizey() + 1), std::min(766, p.y - 1));
  player.press(x, y);
}

// 'h' clicks the next figure, 'm' lets it hide again.
void hidescript(ge_test_gestures& g, const std::string& plays) {
  for (char c : plays) {
    g.until("shown", hideshown);
    if (c == 'h') {
      g.act("hit", [&g] { hidepressfigure(g.raw()); });
      g.release();
    } else {
      g.until("hidden", [] { return !hideshown(); });
    }
  }
}

}  // namespace

// Ten hits in a row win; a miss restarts the count. Three misses in a row
// lose; a hit between them restarts that count. Every miss is counted.
TEST_F(ge_minigamecachecache_f, runs_of_hits_win_and_runs_of_misses_lose) {
  struct row {
    const char* plays;
    bool won;
    int32_t misses;
  };
  const row rows[] = {
      {"hhhhhhhhhh", true, 0},
      {"hhhhhhhhhmhhhhhhhhhh", true, 1},
      {"mmm", false, 3},
      {"mmhmmm", false, 5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.plays);
    ge_test_soundlog sounds;
    ge_minigamecachecache_misses = 7;
    ge_test_gestures g("cachecache", true);
    hidescript(g, r.plays);
    EXPECT_EQ(ge_minigame_cachecache_play(), r.won);
    EXPECT_EQ(g.left(), 0u);
    EXPECT_EQ(ge_minigamecachecache_misses, 7 + r.misses);
    const int32_t hits = static_cast<int32_t>(std::count(r.plays, r.plays + std::string(r.plays).size(), 'h'));
    EXPECT_EQ(sounds.count("sounds/n06_sf16.snd"), hits);
    EXPECT_EQ(sounds.count("sounds/n06_sf14.snd") + sounds.count("sounds/n06_sf15.snd"), hits);
    EXPECT_EQ(sounds.count("sounds/n06_sf12.snd") + sounds.count("sounds/n06_sf13.snd"),
              static_cast<int32_t>(std::string(r.plays).size()));
    EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), r.won ? 1 : 0);
    EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), r.won ? 0 : 1);
    EXPECT_EQ(ge_minigamecachecache::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("cachecache"), nullptr);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  }
  ge_minigamecachecache_misses = 0;
}

// A place whose kind no figure has, or no place or no figure at all: no
// figure is ever shown and nothing is missed; the game waits on.
TEST_F(ge_minigamecachecache_f, a_place_without_a_figure_of_its_kind_shows_nothing) {
  struct row {
    std::vector<int32_t> placekinds, figurekinds;
  };
  const row rows[] = {{{1}, {0}}, {{2, 1}, {0, 0}}, {{}, {0}}, {{0}, {}}};
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.placekinds) + ::testing::PrintToString(r.figurekinds));
    ge_test_soundlog sounds;
    ge_minigamecachecache_misses = 0;
    ge_minigamecachecache* game = ge_minigamecachecache::getinstance();
    engine()->addmodule(game);
    game->reset();
    for (int32_t kind : r.placekinds) game->addplace(100, 700, kind, 0);
    for (int32_t kind : r.figurekinds) game->addfigure("bitmaps/n06_mg01_fe03a.lmd", kind);
    runframes(300);
    EXPECT_EQ(game->getstate(), 0);
    EXPECT_EQ(game->result, GE_MINIGAME_RUNNING);
    EXPECT_EQ(ge_minigamecachecache_misses, 0);
    EXPECT_EQ(sounds.count("sounds/n06_sf12.snd"), 0);
    game->close();
    ge_minigamecachecache::deleteinstance();
  }
}

// The first frame: the scene with the near hedge in front; the intro card
// before it carries its portrait in the top-left corner.
TEST_F(ge_minigamecachecache_f, the_first_frame_shows_the_scene) {
  ge_test_gestures g("cachecache", true);
  g.shoot("cachecache_first");
  std::vector<uint16_t> pixels;
  g.act("read", [&pixels] {
    for (auto [x, y] : {std::pair{10, 10}, {1000, 200}, {512, 750}, {10, 760}}) pixels.push_back(shown(x, y));
  });
  g.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_FALSE(ge_minigame_cachecache_play());
  engine()->resetquit();
  const std::vector<uint16_t> expected = {
      picturepixel("bitmaps/n06_mg01_fe01.lmd", 10, 10), picturepixel("bitmaps/n06_mg01_fe01.lmd", 1000, 200),
      picturepixel("bitmaps/n06_mg01_fe02a.lmd", 512, 750), picturepixel("bitmaps/n06_mg01_fe02a.lmd", 10, 760)};
  EXPECT_EQ(pixels, expected);
}
