// Take and move, played through its level-2 play function by real input:
// the intro clicked away, the objects carried to their places.
#include <gtest/gtest.h>

#include "ge_minigameprendredeplacer.hpp"
#include "ge_test_minigame.h"

namespace {

class ge_minigameprendredeplacer_f : public ge_test_minigamefixture {};

struct takemovedrag {
  int32_t fromx, fromy, tox, toy;
};

}  // namespace

// Object 1 is first let go on an empty spot (it goes back to its place),
// then the three are carried to places 1, 2 and 3. Every release of a
// carried object sounds once, landed or not; the solving drop wins after
// the end delay of 2000 ms.
TEST_F(ge_minigameprendredeplacer_f, carried_to_their_places_it_wins_after_the_end_delay) {
  ge_test_soundlog sounds;
  ge_test_gestures script("prendredeplacer", true);
  ge_test_player& player = script.raw();
  player.add("first frame", ge_test_player::after(0), [] {
    EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("first")));
    // Each target place shows its slot, rimmed in gold, the size of the
    // carried picture (130) centred where the game takes the object.
    for (const int32_t y : {145, 312, 474}) {
      SCOPED_TRACE(y);
      EXPECT_TRUE(ge_test_isgold(shown(648 - 65 + 1, y)));
      EXPECT_TRUE(ge_test_isgold(shown(648 + 65 - 2, y)));
      EXPECT_TRUE(ge_test_isgold(shown(648, y - 65 + 1)));
      EXPECT_FALSE(ge_test_isgold(shown(648 - 65 - 4, y)));
      EXPECT_FALSE(ge_test_isgold(shown(648 + 65 + 3, y)));
    }
  });
  const takemovedrag drags[] = {
      {520, 680, 400, 420}, {520, 680, 648, 145}, {230, 680, 648, 312}, {790, 680, 648, 474}};
  int32_t solvedat = -1;
  for (const takemovedrag& d : drags) {
    player.add("press", ge_test_player::after(0), [&player, d] { player.press(d.fromx, d.fromy); });
    player.add("carry", ge_test_player::after(0), [&player, d] { player.moveto(d.tox, d.toy); });
    player.add("release", ge_test_player::after(0), [&player] { player.letgo(); });
    player.add("landed", ge_test_player::after(1), [&, d] {
      ge_minigameprendredeplacer* game = ge_minigameprendredeplacer::peekinstance();
      ASSERT_NE(game, nullptr);
      EXPECT_EQ(game->getdragged(), -1);
      if (game->winning && solvedat < 0) solvedat = presented();
    });
  }
  player.add("end", ge_test_player::after(1000), [] {});
  EXPECT_TRUE(ge_minigame_prendredeplacer_play());
  EXPECT_EQ(ge_minigameprendredeplacer::peekinstance(), nullptr) << "the play function deletes its instance";
  EXPECT_EQ(player.left(), 1u) << "the game ended before the last wait";
  ASSERT_GT(solvedat, 0);
  // 2000 ms of 16 ms frames: the 126th frame after the solving one ends it
  // (one more frame counted before the probe saw the solved state).
  const int32_t after = presented() - solvedat;
  EXPECT_GE(after, 125);
  EXPECT_LE(after, 127);
  EXPECT_EQ(sounds.count("sounds/n02_sf01.snd"), 4) << "one pick-up sound a press on an object";
  EXPECT_EQ(sounds.count("sounds/n02_sf02.snd"), 4) << "one drop sound a release";
  EXPECT_EQ(sounds.count("sounds/n02_sf04.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
}

// The drop rules on the module itself: a free place takes the object and
// its picture kind; an occupied place (its own included) and empty ground
// leave it where it was.
TEST_F(ge_minigameprendredeplacer_f, a_drop_lands_only_on_a_free_place) {
  ge_test_soundlog sounds;
  ge_minigameprendredeplacer* game = ge_minigameprendredeplacer::getinstance();
  engine()->addmodule(game);
  game->reset();
  game->addobject(1, "bitmaps/n02_mg02_fe02a.lmd", "bitmaps/n02_mg02_fe02b.lmd", "bitmaps/n02_mg02_fe02c.lmd", 200, 600);
  game->addobject(2, "bitmaps/n02_mg02_fe03a.lmd", "bitmaps/n02_mg02_fe03b.lmd", "bitmaps/n02_mg02_fe03c.lmd", 600, 600);
  game->setplace(1, 400, 200, 2);
  game->setplace(2, 800, 200, 2);
  game->setplace(3, 200, 600, 0);
  game->setplace(4, 600, 600, 0);
  struct row {
    int32_t fromx, fromy, tox, toy;
    int32_t object, x, y, state;
  };
  const row rows[] = {
      {200, 600, 600, 600, 0, 200, 600, 0},  // onto object 2: refused
      {200, 600, 205, 603, 0, 200, 600, 0},  // back onto its own place: refused
      {200, 600, 500, 400, 0, 200, 600, 0},  // empty ground
      {200, 600, 410, 190, 0, 400, 200, 2},  // a free target place
      {400, 200, 195, 610, 0, 200, 600, 0},  // back to a starting place, rest picture again
      {64, 600, 400, 200, 0, 200, 600, 0},   // a press beside every object carries nothing
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.fromx << "," << r.fromy << " -> " << r.tox << "," << r.toy);
    press(r.fromx, r.fromy);
    runframes(1);
    moveto(r.tox, r.toy);
    runframes(1);
    release(r.tox, r.toy);
    runframes(1);
    EXPECT_EQ(game->getobjectposition(r.object).x, r.x);
    EXPECT_EQ(game->getobjectposition(r.object).y, r.y);
    EXPECT_EQ(game->getobjectstate(r.object), r.state);
  }
  EXPECT_EQ(sounds.count("sounds/n02_sf02.snd"), 5) << "one drop sound a release of a carried object";
  EXPECT_EQ(game->winning, 0);
  game->close();
  EXPECT_EQ(engine()->findmodule("prendredeplacer"), nullptr);
  ge_minigameprendredeplacer::deleteinstance();
}
