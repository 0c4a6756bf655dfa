// Level 12 played headless to its end through the real input path, as the
// flow starts it (story byte 23, travelling, items 10, 22 and 27 held): the
// opening story, the four optional lines at headquarters, the sliding
// puzzle at the scanner solved by a search, the closing story with the
// video call 12, the ending (its alternating pictures ended by a click)
// and the credits left by their button. Then the finished game's ending
// alone, and quits in the opening and in the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_credits.hpp"
#include "ge_game.hpp"
#include "ge_level.hpp"
#include "ge_minigame_taquin.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"

namespace {

class ge_zerlan12usa_f : public ge_test_levelfixture {
 protected:
  void TearDown() override {
    ge_minigame_taquin::deleteinstance();
    ge_credits::deleteinstance();
    ge_test_levelfixture::TearDown();
  }

  void credits(ge_test_levelplayer& p) { usacredits(p, &sawcredits); }
  void closeafterwin(bool incredits);

  int32_t calls = 0;
  int32_t calllines = -1;
  bool sawcredits = false;
};

}  // namespace

// The best run: the four lines heard (the computer's second screen keeps
// its line), the puzzle solved for 300 points, the video call 12, the
// ending and the credits; story byte 25.
TEST_F(ge_zerlan12usa_f, played_to_its_end_it_scores_300_writes_story_byte_25_and_shows_the_credits) {
  start(23, kUsaheld);
  ge_test_levelplayer& p = play();
  ge_test_levelwalk12(p, &calls, &calllines, &sawcredits);
  run(12);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_TRUE(sawcredits);
  EXPECT_EQ(story(), 25);
  EXPECT_EQ(gained(), 300);
  EXPECT_EQ(items(), kUsaheld);
  EXPECT_EQ(mails(), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_GT(calllines, 0);
  EXPECT_EQ(ge_test_player::findpage(kUsaoffice), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_FALSE(engine()->isquit());
}

// The scanner first, without a word to anyone: the puzzle and 300 points
// end the scene.
TEST_F(ge_zerlan12usa_f, the_scanner_first_ends_the_scene_with_300) {
  start(23, kUsaheld);
  ge_test_levelplayer& p = play();
  p.click(kUsaoffice, "scanner");
  p.minigame("ge_minigame_taquin", usataquin);
  p.hangup();
  credits(p);
  run(12);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(story(), 25);
  EXPECT_EQ(gained(), 300);
  EXPECT_TRUE(missing.empty()) << missing.front();
}

// A finished game made again: the ending and the credits only; the
// profile keeps its story byte and score, the scene never shows.
TEST_F(ge_zerlan12usa_f, with_story_byte_25_only_the_ending_and_the_credits_play) {
  start(25, kUsaheld);
  ge_test_levelplayer& p = play();
  auto sceneseen = std::make_shared<bool>(false);
  p.until("the credits", [sceneseen] {
    if (ge_test_player::findpage(kUsaoffice)) *sceneseen = true;
    return ge_credits::peekinstance() != nullptr;
  });
  credits(p);
  run(12);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(sawcredits);
  EXPECT_FALSE(*sceneseen);
  EXPECT_EQ(story(), 25);
  EXPECT_EQ(gained(), 0);
  EXPECT_EQ(savedstory(), 25);
  EXPECT_TRUE(missing.empty()) << missing.front();
}

// Quitting in the scene skips the closing story, the story byte, the
// ending and the credits: the profile on disk keeps 23.
TEST_F(ge_zerlan12usa_f, a_quit_at_headquarters_leaves_the_saved_story_byte) {
  start(23, kUsaheld);
  ge_test_levelplayer& p = play();
  p.click(kUsaoffice, "matt");
  p.quit(kUsaoffice);
  run(12);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(story(), 23);
  EXPECT_EQ(savedstory(), 23);
  EXPECT_EQ(ge_credits::peekinstance(), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  afterlevel();
  EXPECT_EQ(story(), 23);
  EXPECT_EQ(gained(), 0);
}

// Quitting during the opening story skips the scene, the ending and the
// credits; the story byte stays as it was.
TEST_F(ge_zerlan12usa_f, a_quit_in_the_opening_skips_everything_after_it) {
  start(23, kUsaheld);
  ge_test_levelplayer& p = play();
  auto sceneseen = std::make_shared<bool>(false);
  p.raw().add("quit in the opening", ge_test_player::after(40), [sceneseen] {
    *sceneseen = ge_test_player::findpage(kUsaoffice) != nullptr;
    ge_gameengine::getinstance()->quit();
  });
  run(12);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_FALSE(*sceneseen) << "still in the opening when quitting";
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(story(), 23);
  EXPECT_EQ(gained(), 0);
  EXPECT_EQ(ge_test_player::findpage(kUsaoffice), nullptr);
  EXPECT_EQ(ge_credits::peekinstance(), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
}

// The game is won when the puzzle is solved: a window closed at any later
// point (the closing story, the credits) finds the finished game on disk,
// level 12 done with its 300 points and the finished story byte, as the
// credits left by their button do.
void ge_zerlan12usa_f::closeafterwin(bool incredits) {
  start(23, kUsaheld);
  ge_test_levelplayer& p = play();
  p.click(kUsaoffice, "scanner");
  p.minigame("ge_minigame_taquin", usataquin);
  const auto close = [] { ge_gameengine::getinstance()->quit(); };
  if (incredits) {
    p.hangup();
    p.raw().add("close in the credits", p.shown("ge_credits", 4), close);
  } else {
    p.raw().add("close in the closing story", p.shown("ge_cellular", 1), close);
  }
  run(12);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_TRUE(engine()->isquit());
  ge_zerlan saved;
  ge_profiles_reset(saved.getprofiles());
  saved.loadprofiles();
  const ge_profileslot& slot = saved.getprofiles()->slot[0];
  EXPECT_EQ(slot.story, 25);
  EXPECT_EQ(slot.score, startscore + 300);
  // The level table read back from the saved bits.
  ge_level* levels = ge_level::getinstance();
  levels->setdone(12);
  levels->saveprogress();
  const uint16_t withtwelve = game->getlevelbits();
  EXPECT_EQ(slot.levelbits, withtwelve);
}

TEST_F(ge_zerlan12usa_f, a_close_in_the_closing_story_keeps_the_finished_game) { closeafterwin(false); }

TEST_F(ge_zerlan12usa_f, a_close_in_the_credits_keeps_the_finished_game) { closeafterwin(true); }
