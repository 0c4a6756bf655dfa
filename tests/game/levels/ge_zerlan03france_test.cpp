// Level 3 played headless to its end through the real input path, as the
// flow starts it (story byte 5, travelling): the curator's question that
// opens the showcase, the fingerprint game, the first visit of the hall
// (the curator's question, the statuette taken), the statuette handed
// over, the second visit and the closing call built in place; then the
// quit in the first scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_minigameempreintes.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"
#include "qx_lowdriver_headless.h"

namespace {

class ge_zerlan03france_f : public ge_test_levelfixture {
 protected:
  // The lines of the call built in place, counted when it shows.
  int32_t calllines = -1;
};

}  // namespace

// The best run: 300 points after the fingerprints, the medal kept (the
// statuette given back), five mails, the five-line call.
TEST_F(ge_zerlan03france_f, played_to_its_end_it_scores_300_and_keeps_the_medal) {
  start(5);
  ge_test_levelplayer& p = play();
  ge_test_levelwalk03(p, &calllines);
  run(3);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(story(), 6);
  EXPECT_EQ(gained(), 300);
  EXPECT_EQ(items(), std::vector<int32_t>{6});
  EXPECT_EQ(mails(), 5);
  EXPECT_EQ(calllines, 5);
  EXPECT_EQ(ge_game_callscene, 0) << "the level sets no phone scene";
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_FALSE(engine()->isquit());
}

// Quitting in the curator's office ends the level there: the profile on
// disk keeps its story byte.
TEST_F(ge_zerlan03france_f, a_quit_in_the_office_leaves_the_saved_story_byte) {
  start(5);
  ge_test_levelplayer& p = play();
  p.click(kOffice, "n03_de01_zc01");
  p.quit(kOffice);
  run(3);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(savedstory(), 5);
  EXPECT_EQ(ge_test_player::findpage(kOffice), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0) << "the office's modal level lowered";
  afterlevel();
  EXPECT_EQ(story(), 5);
  EXPECT_EQ(gained(), 0);
}
