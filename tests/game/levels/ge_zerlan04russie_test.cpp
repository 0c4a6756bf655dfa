// Level 4 played headless from the street to the closing calls through the
// real input path: the best run, the runs the labyrinth's errors score
// lower (and a lost labyrinth's hint), a quit in the street, a replay
// after a quit that scores as a first play, and the library's door taking
// one click after the second question.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ge_clickhint.hpp"
#include "ge_minigamelabycode.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_zerlan04russie.hpp"

namespace {

// The click bands drawn: a line waiting for its click.
int32_t ge_zerlan04russie_hints = 0;

class ge_zerlan04russie_f : public ge_test_levelfixture {
 protected:
  // The game in French, as the flow sets it from the profile: the key's
  // documents are the French pictures.
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    engine()->setlanguage("fr");
  }
};

}  // namespace

TEST_F(ge_zerlan04russie_f, the_best_run_ends_with_story_byte_eight_item_eight_and_five_hundred_points) {
  start(6, {4, 6});
  ge_test_levelplayer& p = play();
  ge_test_levelwalk04(p);
  run(4);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 0);
  EXPECT_EQ(story(), 8);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(items(), (std::vector<int32_t>{4, 6, 8}));
  EXPECT_EQ(mails(), 5);
  EXPECT_EQ(ge_game_callscene, 0);
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(ge_zerlan04russie::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule(kRuroom), nullptr);
  EXPECT_EQ(engine()->findmodule(kRustreet), nullptr);
}

TEST_F(ge_zerlan04russie_f, the_labyrinths_errors_score_lower_and_a_lost_labyrinth_brings_one_hint) {
  struct row {
    const char* what;
    std::vector<rugo> goes;  // the last one wins
    int32_t points;
    int32_t mails;
  } rows[] = {
      {"one error", {{{kRuwrong, kRuwin}, false}}, 300, 5},
      {"three errors", {{{kRuwrong, kRuwrong, kRuwrong, kRuwin}, false}}, 300, 5},
      {"four errors", {{{kRuwrong, kRuwrong, kRuwrong, kRuwrong, kRuwin}, false}}, 100, 5},
      // Leaving costs nothing; the first loss brings the hint mail.
      {"left once, then won", {{{}, true}, {{kRuwin}, false}}, 500, 6},
      {"errors over two goes", {{{kRuwrong, kRuwrong}, true}, {{}, true}, {{kRuwrong, kRuwrong, kRuwin}, false}}, 100,
       6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start(6, {4, 6});
    ge_test_levelplayer& p = play();
    rustreet(p);
    ruroom(p);
    for (const rugo& go : r.goes) rulabyrinth(p, go);
    ruclosing(p);
    run(4);
    EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    EXPECT_EQ(story(), 8);
    EXPECT_EQ(gained(), r.points);
    EXPECT_EQ(mails(), r.mails);
    EXPECT_EQ(items(), (std::vector<int32_t>{4, 6, 8}));
    EXPECT_EQ(missing, std::vector<std::string>{});
    afterlevel();
    for (int32_t id : {4, 6, 8}) ge_inventory::peekinstance()->removeitem(id);
  }
}

TEST_F(ge_zerlan04russie_f, a_quit_in_the_street_leaves_the_story_byte_as_it_was) {
  start(6, {4, 6});
  ge_test_levelplayer& p = play();
  p.click(kRustreet, "n04_de01_zc03");
  p.quit(kRustreet);
  run(4);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 1);
  // The reading room never started: no fourth mail, no points.
  EXPECT_EQ(story(), 6);
  EXPECT_EQ(mails(), 3);
  EXPECT_EQ(gained(), 0);
  EXPECT_EQ(missing, std::vector<std::string>{});
  afterlevel();
  EXPECT_EQ(savedstory(), 6);
  EXPECT_EQ(story(), 6);
}

TEST_F(ge_zerlan04russie_f, a_replay_after_a_quit_scores_as_a_first_play) {
  start(6, {4, 6});
  // The first play: two errors and a lost labyrinth, then the player quits.
  ge_test_levelplayer& first = play();
  rustreet(first);
  ruroom(first);
  const int32_t before = ge_minigamelabycode_errors;
  rulabyrinth(first, {{kRuwrong, kRuwrong}, true});
  first.quit(kRuroom);
  run(4);
  EXPECT_EQ(first.left(), 0u) << ::testing::PrintToString(first.done());
  EXPECT_EQ(ge_minigamelabycode_errors, before + 2);
  afterlevel();
  EXPECT_EQ(story(), 6);
  EXPECT_EQ(items(), (std::vector<int32_t>{4, 6}));
  // The replay: the labyrinth won at once.
  ge_test_levelplayer& replay = play();
  rustreet(replay);
  ruroom(replay);
  rulabyrinth(replay, {{kRuwin}, false});
  ruclosing(replay);
  run(4);
  EXPECT_EQ(replay.left(), 0u) << ::testing::PrintToString(replay.done());
  EXPECT_EQ(story(), 8);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

// The second question answered, its lines end on the way back to the
// library; the player clicks that line away and the door once, at once
// (the last portrait still leaving) or when the room is back: the library
// opens, no second click asked.
TEST_F(ge_zerlan04russie_f, the_library_door_takes_one_click_after_the_second_question) {
  struct row {
    const char* what;
    bool atonce;
  } rows[] = {{"while the portrait leaves", true}, {"once the room is back", false}};
  ge_clickhint_setobserver([](const ge_clickhintlayout&) { ++ge_zerlan04russie_hints; });
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start(6, {4, 6});
    ge_test_levelplayer& p = play();
    rustreet(p);
    p.click(kRuroom, "n04_de02_zc06");
    ruanswer2(p, 0, 0);
    p.answer(0);
    p.click(kRuroom, "n04_de02_zc04");
    p.click(kRulibrary, "bouton");
    p.click(kRuroom, "n04_de02_zc06");
    ruanswer2(p, 1, 1);
    // The guide's two lines, the hero's two and the way back: five lines,
    // each waiting for its click.
    auto first = std::make_shared<int32_t>(0);
    p.raw().add("answered", ge_test_player::after(0), [first] { *first = ge_zerlan04russie_hints; });
    p.until("the way back said", [first] { return ge_zerlan04russie_hints >= *first + 5; });
    p.raw().add("line clicked away", ge_test_player::after(0), [&p] {
      const auto [x, y] = ge_test_levelplayer::freepoint();
      p.raw().click(x, y);
    });
    auto frames = std::make_shared<int32_t>(-1);
    p.raw().add(
        "door",
        [r, frames] {
          // At once: the third present after the click, the portrait on
          // its way out (300 ms); else the room's first frame.
          if (r.atonce) return ++*frames >= 2;
          const ge_page* room = ge_test_player::findpage(kRuroom);
          return ge_gameengine::getinstance()->getdisplayscreen() == 1 && room && room->getsuspendcount() == 0;
        },
        [&p] { p.raw().clickzone(kRuroom, "n04_de02_zc04"); });
    p.raw().add("library", [] { return ge_test_player::findpage(kRulibrary) != nullptr; }, [] {});
    p.quit(kRulibrary);
    run(4);
    EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    EXPECT_FALSE(p.raw().stalled());
    EXPECT_EQ(missing, std::vector<std::string>{});
    afterlevel();
  }
  ge_clickhint_setobserver(nullptr);
}
