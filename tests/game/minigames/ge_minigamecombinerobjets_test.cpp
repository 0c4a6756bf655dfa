// Combining objects, played by real input: the four objects gathered piece
// by piece through the level-5 prologue's launcher, and a mixed gathering
// thrown back.
#include <gtest/gtest.h>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_minigamecombinerobjets.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_test_minigame.h"

namespace {

class ge_minigamecombinerobjets_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_gamedoubles_set(nullptr);
    ge_game::deleteinstance();
    ge_minigamecombinerobjets::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

// The pieces' places in the order added (groups 1 to 4, three each).
constexpr int32_t kCombinerPieces[12][2] = {{275, 285}, {795, 154}, {350, 687}, {218, 280}, {516, 346}, {362, 484},
                                            {392, 199}, {740, 178}, {218, 552}, {447, 589}, {810, 301}, {218, 178}};
constexpr int32_t kCombinerAreaX = 833, kCombinerAreaY = 606;

void combiner_gather(ge_test_gestures& script, int32_t piece) {
  script.press(kCombinerPieces[piece][0], kCombinerPieces[piece][1]);
  script.move(kCombinerAreaX, kCombinerAreaY);
  script.release();
  script.idle(1);
}

}  // namespace

// A closed instance (its close called once, nothing run) is played again:
// each group gathered flashes, is shown until a click, and the last one wins
// after the end delay, with no error.
TEST_F(ge_minigamecombinerobjets_f, every_group_gathered_wins_without_an_error) {
  ge_minigamecombinerobjets::getinstance()->close();
  EXPECT_EQ(ge_minigamecombinerobjets::getinstance()->enddelay, 1500);
  ge_test_soundlog sounds;
  ge_game* flow = ge_game::getinstance();
  // The launcher's phone call first: its one line closed.
  ge_test_gestures script("combinerobjets", false, ge_test_closephonecall);
  script.shoot("first");
  // The gathering area (400 x 200 about its centre) is rimmed in gold on
  // the table: its left, top and bottom sides on the screen.
  script.act("area shown", [] {
    EXPECT_TRUE(ge_test_isgold(shown(kCombinerAreaX - 200 + 2, kCombinerAreaY)));
    EXPECT_TRUE(ge_test_isgold(shown(kCombinerAreaX, kCombinerAreaY - 100 + 2)));
    EXPECT_TRUE(ge_test_isgold(shown(kCombinerAreaX, kCombinerAreaY + 100 - 3)));
    EXPECT_FALSE(ge_test_isgold(shown(kCombinerAreaX - 200 - 4, kCombinerAreaY)));
    EXPECT_FALSE(ge_test_isgold(shown(kCombinerAreaX, kCombinerAreaY - 100 - 4)));
  });
  const int32_t errors = ge_minigamecombinerobjets_errors;
  for (int32_t group = 0; group < 4; ++group) {
    for (int32_t i = 0; i < 3; ++i) combiner_gather(script, 3 * group + i);
    script.until("shown", [] { return ge_minigamecombinerobjets::getinstance()->getblinktime() == -1; });
    if (group < 3) script.click(1000, 20);
  }
  script.click(1000, 20);
  script.idle(400);
  script.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_EQ(flow->playcombinerobjets(), 1);
  EXPECT_EQ(ge_minigamecombinerobjets::peekinstance(), nullptr);
  EXPECT_EQ(script.left(), 2u);
  EXPECT_EQ(ge_minigamecombinerobjets_errors, errors);
  EXPECT_EQ(sounds.count("sounds/n05_sf04.snd"), 4) << "one completion sound a group";
  EXPECT_EQ(sounds.count("sounds/n00_sf04b.snd"), 8) << "the other drops";
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n05_sf03.snd"), 0);
}

// A piece of group 2 dropped beside a piece of group 1 in the area: both
// go back to random places on the board and one error is counted.
TEST_F(ge_minigamecombinerobjets_f, mixing_groups_scatters_and_counts_an_error) {
  ge_test_soundlog sounds;
  ge_minigamecombinerobjets* game = ge_minigamecombinerobjets::getinstance();
  engine()->addmodule(game);
  game->reset();
  ge_minigamecombinerobjets_level5(game);
  const int32_t errors = ge_minigamecombinerobjets_errors;
  for (int32_t piece : {0, 3}) {
    press(kCombinerPieces[piece][0], kCombinerPieces[piece][1]);
    runframes(1);
    moveto(kCombinerAreaX, kCombinerAreaY);
    runframes(1);
    release(kCombinerAreaX, kCombinerAreaY);
    runframes(1);
    if (piece == 0) {
      EXPECT_EQ(game->getpiecestate(0), 2) << "alone in the area: no error";
      EXPECT_EQ(ge_minigamecombinerobjets_errors, errors);
    }
  }
  EXPECT_EQ(ge_minigamecombinerobjets_errors, errors + 1);
  EXPECT_EQ(sounds.count("sounds/n05_sf03.snd"), 1);
  for (int32_t piece : {0, 3}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(game->getpiecestate(piece), 1);
    const ge_vec2d c = game->getpiececentre(piece);
    EXPECT_GE(c.x, 1024 / 6);
    EXPECT_LE(c.x, 1024 * 5 / 6);
    EXPECT_GE(c.y, 768 / 6);
    EXPECT_LE(c.y, 768 * 5 / 6);
  }
  game->close();
}
