// The door, played by real input: pieces dragged along the lanes of its
// mask into the lock, in order and out of order, the leave button, and more
// placements than the old order record held.
#include <gtest/gtest.h>

#include <vector>

#include "ge_game.hpp"
#include "ge_minigameporte.hpp"
#include "ge_test_minigame.h"

namespace {

class ge_minigameporte_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_game::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

struct porteway {
  int32_t piece;                     // index, in the order added
  std::vector<ge_vec2d> waypoints;   // the pointer's way, the piece following
};

// Each piece's way from its place to the lock along the door's lanes.
ge_vec2d porte_start(int32_t piece) {
  static const ge_vec2d kStarts[] = {{115, 115}, {905, 115}, {115, 550}, {905, 550}};
  return kStarts[piece];
}
porteway porte_tolock(int32_t piece) {
  const int32_t y = piece < 2 ? 115 : 550;
  return {piece, {{512, y}, {512, 335}}};
}

// Presses on each piece, moves the pointer from waypoint to waypoint (each
// reached by the piece before the next) and lets go.
void porte_drag(ge_test_gestures& script, const porteway& way, ge_vec2d start) {
  script.press(start.x, start.y);
  for (const ge_vec2d& w : way.waypoints) {
    script.move(w.x, w.y);
    const int32_t piece = way.piece;
    script.until("follow", [piece, w] {
      const ge_vec2d c = ge_minigameporte::getinstance()->getpiececentre(piece);
      return c.x == w.x && c.y == w.y;
    });
  }
  script.release();
  script.idle(2);
}

// The script's end: waits longer than any end delay, then quits the game,
// so a minigame that does not end by itself ends with result 0.
void porte_end(ge_test_gestures& script) {
  script.idle(400);
  script.act("quit", [] { ge_gameengine::getinstance()->quit(); });
}

// The launcher's run of the module: reset, the configuration, frames until
// it ends, close; the result.
int32_t porte_run(void (*configure)(ge_minigameporte*)) {
  ge_minigameporte* game = ge_minigameporte::getinstance();
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_minigame_begin();
  engine->addmodule(game);
  game->reset();
  configure(game);
  engine->run();
  engine->resetquit();
  game->close();
  ge_minigame_restore();
  const int32_t result = game->result;
  ge_minigameporte::deleteinstance();
  ge_minigame_pop();
  return result;
}

}  // namespace

// Through the level-5 launcher: placing 1, 2, 3, 4 wins (1); 2, 1, 3, 4
// loses at the fourth placement (0).
TEST_F(ge_minigameporte_f, placed_in_order_it_wins_and_out_of_order_it_loses) {
  struct row {
    int32_t order[4];
    int32_t result;
    int32_t won, lost;
  };
  const row rows[] = {{{0, 1, 2, 3}, 1, 1, 0}, {{1, 0, 2, 3}, 0, 0, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.result);
    ge_test_soundlog sounds;
    // The flow first: its frame hook runs before the script's.
    ge_game* flow = ge_game::getinstance();
    ge_test_gestures script("porte", true);
    if (r.won) script.shoot("first");
    for (int32_t piece : r.order) porte_drag(script, porte_tolock(piece), porte_start(piece));
    porte_end(script);
    EXPECT_EQ(flow->playporte(), r.result);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_EQ(ge_minigameporte::peekinstance(), nullptr);
    EXPECT_EQ(script.left(), 2u) << "every piece reached the lock";
    EXPECT_EQ(sounds.count("sounds/n05_sf09.snd"), 4) << "one grab sound a piece";
    EXPECT_EQ(sounds.count("sounds/n05_sf10.snd"), 4) << "one lock sound a placement";
    EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), r.won);
    EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), r.lost);
  }
}

// Pressing the leave button and releasing it over the button leaves (the
// launcher answers 2); a press released elsewhere does not.
TEST_F(ge_minigameporte_f, the_leave_button_leaves) {
  ge_test_soundlog sounds;
  ge_game* flow = ge_game::getinstance();
  ge_test_gestures script("porte", true);
  script.press(525, 710);
  script.move(700, 500);
  script.release();
  script.idle(3);
  script.until("still there", [] { return ge_minigameporte::getinstance()->leaving == 0; });
  script.click(525, 710);
  porte_end(script);
  EXPECT_EQ(flow->playporte(), 2);
  EXPECT_EQ(script.left(), 2u);
  EXPECT_EQ(sounds.count("sounds/n00_sf04.snd"), 1);
}

// Twelve pieces, no mask (free everywhere): every placement is kept and the
// order judged over all of them, so the 11th and 12th out of order lose.
TEST_F(ge_minigameporte_f, the_order_is_judged_over_every_placement) {
  struct row {
    int32_t last[2];
    int32_t result;
  };
  const row rows[] = {{{10, 11}, GE_MINIGAME_WON}, {{11, 10}, GE_MINIGAME_LOST}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.result);
    ge_test_gestures script("porte");
    std::vector<int32_t> order;
    for (int32_t i = 0; i < 10; ++i) order.push_back(i);
    order.push_back(r.last[0]);
    order.push_back(r.last[1]);
    for (int32_t piece : order) porte_drag(script, {piece, {{512, 384}}}, {70 + 125 * (piece % 8), piece < 8 ? 70 : 700});
    porte_end(script);
    EXPECT_EQ(porte_run([](ge_minigameporte* game) {
                for (int32_t i = 0; i < 12; ++i)
                  game->addpiece(70 + 125 * (i % 8), i < 8 ? 70 : 700, i + 1, "bitmaps/n05_mg02_fe04a.lmd",
                                 "bitmaps/n05_mg02_fe04b.lmd", "bitmaps/n05_mg02_fe04c.lmd");
                game->settargetarea(512, 384, 300, 300);
              }),
              r.result);
    EXPECT_EQ(script.left(), 2u);
  }
}
