// Level 2 played headless to its end through the real input path, as the
// flow starts it (story byte 3, travelling): the agent's answer, the
// vendor's question, the right photo found and handed over, the lake, the
// maze followed along its corridors (or lost to its clock first), the
// chest's close-up and the three hiding places, the take-and-place game,
// the calls heard; then the quit in the first scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigameprendredeplacer.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"
#include "qx_test_files.h"

namespace {

class ge_zerlan02egypte_f : public ge_test_levelfixture {
 protected:
  // The phone scenes heard, in order, and the player's script up to the
  // maze (the vendor first refusing, a wrong photo first).
  std::vector<int32_t> calls;

  void lakesite(ge_test_levelplayer& p) { egyptelakesite(p, &calls); }
  void chamberandend(ge_test_levelplayer& p) { egyptechamberandend(p, &calls); }
};

}  // namespace

// The best run: the maze won at the first try (500) and the take-and-place
// game (500); the map kept, the four mails, the calls of the lake (9) and
// of the end (6).
TEST_F(ge_zerlan02egypte_f, played_to_its_end_it_scores_1000_and_keeps_the_map) {
  start(3);
  ge_test_levelplayer& p = play();
  ge_test_levelwalk02(p, &calls);
  run(2);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(story(), 4);
  EXPECT_EQ(gained(), 1000);
  EXPECT_EQ(items(), std::vector<int32_t>{4});
  EXPECT_EQ(mails(), 4);
  EXPECT_EQ(calls, (std::vector<int32_t>{9, 6}));
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_FALSE(engine()->isquit());
}

// Lost mazes lower the maze's points: 300 after one or two, 100 from the
// third; the take-and-place game still adds its 500. Each loss goes back to
// the site's music and on to the chamber's again.
TEST_F(ge_zerlan02egypte_f, lost_mazes_score_by_the_tries_lost) {
  struct lostcase {
    int32_t lost;
    int32_t gained;
  };
  const lostcase cases[] = {{1, 800}, {2, 800}, {3, 600}};
  for (const lostcase& c : cases) {
    SCOPED_TRACE(c.lost);
    calls.clear();
    ge_test_soundlog sounds;
    game->getcurrentprofile()->score = 0;
    start(3);
    ge_test_levelplayer& p = play();
    lakesite(p);
    for (int32_t i = 0; i < c.lost; ++i) p.minigame("labyrinthe", egyptemazelose);
    p.minigame("labyrinthe", egyptemazewin);
    chamberandend(p);
    run(2);
    EXPECT_EQ(p.left(), 0u);
    EXPECT_EQ(story(), 4);
    EXPECT_EQ(gained(), c.gained);
    EXPECT_EQ(sounds.count("sounds/n02_sab01.snd"), 2 + c.lost) << "the site's music: set-up, losses, end";
    EXPECT_EQ(sounds.count("sounds/n02_sab02.snd"), 1 + c.lost) << "the chamber's music: the lake, losses";
    EXPECT_TRUE(missing.empty()) << missing.front();
    afterlevel();
    if (ge_inventory* bar = ge_inventory::peekinstance()) bar->removeitem(4);
  }
}

// The right photo taken leaves the stall's board: the line said over the
// close-up before it is taken shows it pinned, the lines said after it
// show the board without it (the points where the two pictures differ).
TEST_F(ge_zerlan02egypte_f, the_photo_taken_is_gone_from_its_close_up) {
  const ge_test_picturesample pinned =
      ge_test_samplepicture("bitmaps/n02_vg003.lmd", 0, 0, {"bitmaps/n02_vg003b.lmd"});
  const ge_test_picturesample bare = ge_test_samplepicture("bitmaps/n02_vg003b.lmd", 0, 0, {"bitmaps/n02_vg003.lmd"});
  ASSERT_GE(pinned.points.size(), 10u);
  ASSERT_GE(bare.points.size(), 10u);
  start(3);
  ge_test_levelplayer& p = play();
  p.click(kLake, "vendeur");
  p.click(kLake, "vendeur");
  p.click(kLake, "agent");
  p.answer(1);
  for (int32_t i = 0; i < 3; ++i) p.answer(0);
  p.click(kLake, "vendeur");
  egyptesecondspeaker(p, 1);
  // The most of each picture shown while the close-up is open (its page
  // and the lines over it), before the photo is in the bar and after.
  struct most {
    double pinned = 0.0, bare = 0.0;
  };
  auto before = std::make_shared<most>(), after = std::make_shared<most>();
  p.click(kPhotos, "bonnephoto");
  auto back = p.playing(kLake);
  p.raw().add("the lines of the photo found", [pinned, bare, before, after, back] {
    if (ge_test_player::findpage(kPhotos)) {
      const std::vector<int32_t> held = ge_test_helditems();
      most* m = std::find(held.begin(), held.end(), 0) == held.end() ? before.get() : after.get();
      m->pinned = std::max(m->pinned, ge_test_showing(pinned));
      m->bare = std::max(m->bare, ge_test_showing(bare));
    }
    return back();
  },
              [] {});
  p.quit(kLake);
  run(2);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_GT(before->pinned, 0.6) << "the photo pinned while the player is told to take it";
  EXPECT_GT(after->bare, 0.6) << "the board without the photo once it is taken";
  EXPECT_LT(after->pinned, 0.2) << "the photo taken still pinned";
  afterlevel();
}

// Quitting on the temple site ends the level there: the profile on disk
// keeps its story byte and no points are added.
TEST_F(ge_zerlan02egypte_f, a_quit_on_the_site_leaves_the_saved_story_byte) {
  start(3);
  ge_test_levelplayer& p = play();
  p.click(kLake, "dattier");
  p.quit(kLake);
  run(2);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(savedstory(), 3);
  EXPECT_EQ(ge_test_player::findpage(kLake), nullptr) << "the site unloaded";
  EXPECT_EQ(ge_test_player::findpage(kChamber), nullptr) << "the chamber never loaded";
  afterlevel();
  EXPECT_EQ(story(), 3);
  EXPECT_EQ(gained(), 0);
}
