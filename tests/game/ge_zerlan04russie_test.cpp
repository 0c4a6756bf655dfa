// Level 4 played headless from the street to the closing calls through the
// real input path: the best run, the runs the labyrinth's errors score
// lower (and a lost labyrinth's hint), a quit in the street, and a replay
// after a quit that scores as a first play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_minigamelabycode.hpp"
#include "ge_test_level.h"
#include "ge_zerlan04russie.hpp"

namespace {

constexpr char kRustreet[] = "pages/russie01.pge";
constexpr char kRuroom[] = "pages/russie02.pge";
constexpr char kRulibrary[] = "pages/russie02bibliotheque.pge";
constexpr char kRulibraryopen[] = "pages/russie02bibliothequeb.pge";

struct rutile {
  int32_t column, row;
};
// The labyrinth's winning path: by the marks in the order 3, 1, 1, 1, 3, 1.
const std::vector<rutile> kRuwin = {{4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {1, 3}, {2, 3}, {3, 3},
                                    {4, 3}, {4, 2}, {3, 2}, {2, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
// A 1 passed where the first 3 is due: one error, the path cleared.
const std::vector<rutile> kRuwrong = {{0, 4}, {1, 4}};

// Whether the zone of the loaded page is enabled.
bool ruenabled(const char* page, const char* zone) {
  const ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

class ge_zerlan04russie_f : public ge_test_levelfixture {
 protected:
  // The game in French, as the flow sets it from the profile: the key's
  // documents are the French pictures.
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    engine()->setlanguage("fr");
  }
  // A labyrinth go: the paths drawn in turn (a tile a frame, the button let
  // go after each), then the leave button when it is not won.
  struct rugo {
    std::vector<std::vector<rutile>> paths;
    bool leave;
  };

  // Picks the speaker of a two-speaker question by its portrait, then the
  // answer line.
  static void ruanswer2(ge_test_levelplayer& p, int32_t speaker, int32_t line) {
    p.raw().add("speaker " + std::to_string(speaker), p.shown("ge_question", 30),
                [&p, speaker] { p.raw().click(speaker == 0 ? 360 : 664, 200); });
    p.answer(line);
  }
  // The street: the contact met, the call taken, the way on.
  static void rustreet(ge_test_levelplayer& p) {
    p.click(kRustreet, "n04_de01_zc03");
    p.takecall(kRustreet);
    p.click(kRustreet, "n04_de01_zc02");
  }
  // The reading room up to the labyrinth unlocked: the first question, the
  // library's button, the second question, the drawer, the key handed over.
  static void ruroom(ge_test_levelplayer& p) {
    p.click(kRuroom, "n04_de02_zc06");
    ruanswer2(p, 0, 0);
    p.answer(0);
    p.click(kRuroom, "n04_de02_zc04");
    p.click(kRulibrary, "bouton");
    p.click(kRuroom, "n04_de02_zc06");
    ruanswer2(p, 1, 1);
    p.click(kRuroom, "n04_de02_zc04");
    p.click(kRulibrary, "tiroir");
    p.click(kRulibraryopen, "tiroir");
    p.drop(kRuroom, "n04_de02_zc06", 7);
  }
  // A visit to the library ending with a go at the labyrinth.
  static void rulabyrinth(ge_test_levelplayer& p, const rugo& go) {
    p.click(kRuroom, "n04_de02_zc04");
    p.click(kRulibrary, "bouton");
    p.minigame("labycode", [go](ge_test_gestures& g) {
      for (const std::vector<rutile>& path : go.paths) {
        g.press(80 + 96 * path.front().column + 48, 72 + 96 * path.front().row + 48);
        for (size_t i = 1; i < path.size(); ++i) g.move(80 + 96 * path[i].column + 48, 72 + 96 * path[i].row + 48);
        g.release();
        g.idle(2);
      }
      if (go.leave) g.click(512, 700);
    });
  }
  // The closing calls heard to their end.
  static void ruclosing(ge_test_levelplayer& p) {
    p.hangup();
    p.hangup();
  }
};

}  // namespace

TEST_F(ge_zerlan04russie_f, the_best_run_ends_with_story_byte_eight_item_eight_and_five_hundred_points) {
  start(6, {4, 6});
  ge_test_levelplayer& p = play();
  p.at(kRustreet, "street", [] { EXPECT_TRUE(saveframe(framepath("street"))); });
  // Before the call the way on only talks, twice, then closes.
  p.click(kRustreet, "n04_de01_zc02");
  p.click(kRustreet, "n04_de01_zc02");
  p.at(kRustreet, "way on closed", [] {
    EXPECT_FALSE(ruenabled(kRustreet, "n04_de01_zc02"));
    EXPECT_EQ(ge_zerlan04russie::callstate, 0);
  });
  p.click(kRustreet, "n04_de01_zc03");
  p.at(kRustreet, "call asked", [] { EXPECT_EQ(ge_game_callscene, 2); });
  p.takecall(kRustreet);
  p.at(kRustreet, "after the call", [] {
    EXPECT_EQ(ge_zerlan04russie::callstate, 2);
    EXPECT_TRUE(ruenabled(kRustreet, "n04_de01_zc02"));
    EXPECT_TRUE(ruenabled(kRustreet, "n04_de01_zc04a"));
    EXPECT_NE(engine()->findmodule("pages/russie01porte.pge"), nullptr);
    EXPECT_NE(engine()->findmodule("pages/russie01ilona.pge"), nullptr);
  });
  p.click(kRustreet, "n04_de01_zc04a");
  p.click(kRustreet, "n04_de01_zc02");
  // The library's door before the first question: the desk's line, and
  // both the door and the desk closed.
  p.at(kRuroom, "room", [] { EXPECT_TRUE(saveframe(framepath("room"))); });
  p.click(kRuroom, "n04_de02_zc04");
  p.at(kRuroom, "door closed", [] {
    EXPECT_FALSE(ruenabled(kRuroom, "n04_de02_zc04"));
    EXPECT_FALSE(ruenabled(kRuroom, "n04_de02_zc03"));
  });
  p.click(kRuroom, "n04_de02_zc06");
  ruanswer2(p, 0, 0);
  p.answer(0);
  p.at(kRuroom, "first question closed", [] {
    EXPECT_TRUE(ruenabled(kRuroom, "n04_de02_zc04"));
    EXPECT_FALSE(ruenabled(kRuroom, "n04_de02_zc03"));
    EXPECT_FALSE(ruenabled(kRuroom, "n04_de02_zc06"));
  });
  p.click(kRuroom, "n04_de02_zc04");
  p.at(kRulibrary, "library", [] {
    EXPECT_TRUE(saveframe(framepath("library")));
    EXPECT_FALSE(ruenabled(kRulibrary, "tiroir"));
    EXPECT_FALSE(ruenabled(kRulibrary, "livre"));
  });
  p.click(kRulibrary, "bouton");
  p.at(kRuroom, "second question open", [] { EXPECT_TRUE(ruenabled(kRuroom, "n04_de02_zc06")); });
  p.click(kRuroom, "n04_de02_zc06");
  ruanswer2(p, 1, 1);
  p.click(kRuroom, "n04_de02_zc04");
  p.at(kRulibrary, "drawer open", [] {
    EXPECT_TRUE(ruenabled(kRulibrary, "tiroir"));
    EXPECT_TRUE(ruenabled(kRulibrary, "livre"));
  });
  p.click(kRulibrary, "livre");
  p.click(kRulibrary, "tiroir");
  p.at(kRulibraryopen, "the book read", [] { EXPECT_FALSE(ruenabled(kRulibraryopen, "livre")); });
  p.click(kRulibraryopen, "tiroir");
  p.at(kRuroom, "key taken", [this] { EXPECT_EQ(items(), (std::vector<int32_t>{4, 6, 7})); });
  p.drop(kRuroom, "n04_de02_zc06", 7);
  rulabyrinth(p, {{kRuwin}, false});
  ruclosing(p);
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
