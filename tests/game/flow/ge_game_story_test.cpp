// The story sequences on the generated data set, clicked through by a
// clocked player that clicks only once the screen has stood still longer
// than any timed wait: the clicks the opening sequence asks for, its
// console transcript, its first and last pictures and what it leaves
// behind, a quit in the middle, and the caption sequence's skipped pairs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "ge_test_story.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

class ge_game_story_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    engine()->setlanguage("fr");
    bar.setname("inventory");
    engine()->addmodule(&bar);
    bar.setgroup(0x7FFFFFFF);
    flow = ge_game::getinstance();
    setframetime(ge_test_storyframe);
    qx_winbox_consolinstall();
  }
  void TearDown() override {
    qx_winbox_consoluninstall();
    ge_effect::deleteinstance();
    ge_game::deleteinstance();
    engine()->removemodule(&bar);
    ge_test_frontfixture::TearDown();
  }
  // The story's clicker (ge_test_story.h): clicks once the frame stands
  // still, at most max times, calling look(click number) first.
  void storyclicker(ge_test_player& player, int32_t max, std::function<void(int32_t)> look = nullptr) {
    ge_test_storyclicks(player, max, look);
  }
  ge_game* flow = nullptr;
  ge_gameenginemodule bar;
};

}  // namespace

TEST_F(ge_game_story_f, the_opening_sequence_asks_for_its_clicks_and_leaves_the_game_ready) {
  ge_test_player player(true);
  uint16_t titlecorner = 0, titlebox = 0, photo = 0, photobox = 0;
  storyclicker(player, 40, [&](int32_t click) {
    if (click == 9) {
      // The map, the diary and the treasure's photo on the desk.
      saveframe(framepath("opening-photo"));
      photo = shown(725, 550);
      photobox = shown(20, 740);
    }
    if (click != 1) return;
    saveframe(framepath("opening"));
    titlecorner = shown(1000, 700);
    titlebox = shown(40, 40);
  });
  const std::vector<std::string> transcript = qx_test_console([&] { flow->openingsequence(); });
  saveframe(framepath("arrival"));
  // Every caption, every wait for a click and the title card: 27 clicks;
  // the timed waits pass by themselves.
  int32_t clicks = 0;
  for (const std::string& s : player.done()) clicks += s == "click";
  EXPECT_EQ(clicks, 27);
  // The treasure's photo does not wait for its click unannounced: the
  // director's words naming it are typed in their box beside it.
  EXPECT_NE(photo, picturepixel("bitmaps/n00_vgs010a.lmd", 725, 550));
  EXPECT_NE(photobox, picturepixel("bitmaps/n00_vgs010a.lmd", 20, 740));
  EXPECT_FALSE(player.stalled());
  // Nothing missing: no picture, sound or text reported.
  std::string lines;
  for (const std::string& l : transcript) lines += l + "\n";
  EXPECT_TRUE(transcript.empty()) << lines;
  // The title card typed over the first picture, in its box at the top left.
  EXPECT_EQ(titlecorner, picturepixel("bitmaps/n00_bg001a.lmd", 1000, 700));
  EXPECT_NE(titlebox, picturepixel("bitmaps/n00_bg001a.lmd", 40, 40));
  // The last picture is the first country's (on its drawing, where the one
  // before differs).
  int32_t tx = -1, ty = -1;
  for (int32_t y = 200; y < 568 && tx < 0; y += 8)
    for (int32_t x = 300; x < 724 && tx < 0; x += 8)
      if (picturepixel("bitmaps/n01_de01d.lmd", x, y) != picturepixel("bitmaps/n00_vgs034b.lmd", x, y)) tx = x, ty = y;
  ASSERT_GE(tx, 0);
  EXPECT_EQ(shown(tx, ty), picturepixel("bitmaps/n01_de01d.lmd", tx, ty));
  EXPECT_EQ(ge_cursor::getinstance()->isshown(), 1);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 1);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
  EXPECT_EQ(ge_audio::getinstance()->getplaylistcount(), 0);
}

TEST_F(ge_game_story_f, a_quit_in_the_middle_runs_through_and_still_restores_the_game) {
  ge_test_player player(true);
  int32_t hiddenduring = -1;
  player.add("look", ge_test_player::after(0), [&] {
    hiddenduring = engine()->getmoduleflagdisplay("inventory") == 0 && ge_cursor::getinstance()->isshown() == 0;
  });
  storyclicker(player, 5, [&](int32_t click) {
    if (click == 5) engine()->quit();
  });
  const int32_t before = presented();
  flow->openingsequence();
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(hiddenduring, 1);
  // The rest took no frame.
  EXPECT_LT(presented() - before, 5 * (ge_test_storystill + 60));
  EXPECT_EQ(ge_cursor::getinstance()->isshown(), 1);
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 1);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
  EXPECT_EQ(ge_audio::getinstance()->getplaylistcount(), 0);
  engine()->resetquit();
  engine()->resetexit();
}

TEST_F(ge_game_story_f, a_caption_sequence_skips_the_pairs_without_a_picture) {
  ge_test_player player(true);
  std::vector<uint16_t> seen;
  const char* first = "bitmaps/n00_vgs005b.lmd";
  const char* fourth = "bitmaps/n00_vgs008b.lmd";
  storyclicker(player, 4, [&](int32_t) { seen.push_back(shown(1000, 80)); });
  const std::vector<std::string> transcript = qx_test_console([&] {
    flow->showcaptionsequence("bitmaps/n00_bg016a.lmd", first, "4j6zh1r2", "", "j0u61ggv", "", "u8f93h1u", fourth,
                              "4y0fe38h");
  });
  EXPECT_TRUE(transcript.empty());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], picturepixel(first, 1000, 80));
  EXPECT_EQ(seen[1], picturepixel(fourth, 1000, 80));
}
