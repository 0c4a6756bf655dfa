// Climbing played through the real input path: the phone call closed, then
// each next hold clicked (found by a breadth-first search over the holds of
// the current section) whenever the climber stands still, under the virtual
// clock with the random generator seeded; the result, the hits and the
// sounds heard.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "ge_minigame_escalade.hpp"
#include "ge_test_escalade.h"
#include "ge_test_minigame.h"
#include "qx_sys.h"
#include "qx_test_game.h"

namespace {

class ge_minigame_escalade_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_minigame_escalade::deleteinstance();
    ge_game::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};


struct escaladetrace {
  int32_t clicks = 0;
  int32_t waiting = 0;  // frames since the last click
  int32_t phase = 0;
  int32_t hits = 0;
};

// Clicks the next hold whenever the view stands and the climber is idle;
// never true (the game ends the script).
bool escaladeclimb(ge_test_player& player, escaladetrace& t) {
  ge_minigame_escalade* game = ge_minigame_escalade::peekinstance();
  if (!game) return false;
  t.phase = game->getphase();
  t.hits = game->gethits();
  if (++t.waiting < 3 || game->getscroll() > 0 || game->getmovetime() >= 1 || game->getstun() > 0) return false;
  const std::array<int32_t, 2> next = ge_test_escaladenext(game->getphase(), game->getcolumn(), game->getrow());
  EXPECT_NE(next[0], -1) << "every hold of a section leads to its top";
  if (next[0] == -1) return false;
  player.click(game->getgridx() + next[0] * game->getcellwidth() + game->getcellwidth() / 2,
               game->getgridy() + next[1] * game->getcellheight() + game->getcellheight() / 2);
  ++t.clicks;
  t.waiting = 0;
  return false;
}

struct escaladerun {
  int32_t seed;
  bool climb;  // climbs, else stands at the foot
  int32_t result;
  int32_t hits;
};

}  // namespace

TEST_F(ge_minigame_escalade_f, climbing_past_the_rocks_wins_and_three_hits_lose) {
  const escaladerun runs[] = {
      {7, true, 1, 1},  // one hit on the way sends him back; he still wins
      {3, false, 0, 3},
  };
  for (const escaladerun& run : runs) {
    SCOPED_TRACE(run.seed);
    ASSERT_NE(ge_game::getinstance(), nullptr);
    qx_sys_initrandom(run.seed);
    ge_test_soundlog sounds;
    auto trace = std::make_shared<escaladetrace>();
    ge_test_gestures g("ge_minigame_escalade", true, ge_test_closephonecall);
    g.shoot(run.climb ? "escalade_first" : "escalade_standing");
    uint16_t first[2] = {};
    int32_t firstscroll = -1;
    g.act("first", [&first, &firstscroll] {
      first[0] = shown(5, 5);
      first[1] = shown(1000, 700);
      firstscroll = ge_minigame_escalade::peekinstance()->getscroll();
    });
    ge_test_player* player = &g.raw();
    if (run.climb) {
      g.until("climb", [player, trace] { return escaladeclimb(*player, *trace); });
    } else {
      for (int32_t i = 0; i < 12; ++i) g.idle(1000);
      g.act("hits", [trace] { trace->hits = ge_minigame_escalade::peekinstance()->gethits(); });
    }
    EXPECT_EQ(ge_minigame_n10_mg02_escalade_play(), run.result);
    EXPECT_GT(g.left(), 0u) << "the game ended the script";
    ge_minigame_escalade* game = ge_minigame_escalade::peekinstance();
    ASSERT_NE(game, nullptr) << "the object is kept for the next play";
    EXPECT_EQ(game->result, run.result ? GE_MINIGAME_WON : GE_MINIGAME_LOST);
    EXPECT_EQ(game->gethits(), run.hits);
    EXPECT_EQ(sounds.count("sounds/n10_sf27.snd"), run.hits);
    EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), run.result);
    EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), 1 - run.result);
    if (run.climb) {
      EXPECT_EQ(trace->phase, 1) << "the second section was reached";
      EXPECT_EQ(sounds.count("sounds/n10_sf28.snd"), trace->clicks) << "one move sound a click on a hold";
    }
    // The first frames: the view rising from the foot of the wall (its
    // lower screen) toward the holds.
    EXPECT_GT(firstscroll, 600);
    EXPECT_EQ(first[0], picturepixel("bitmaps/n10_mg02_fe01a.lmd", 5, firstscroll + 5));
    EXPECT_EQ(first[1], picturepixel("bitmaps/n10_mg02_fe01a.lmd", 1000, firstscroll + 700));
    EXPECT_EQ(engine()->findmodule("ge_minigame_escalade"), nullptr);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  }
}
