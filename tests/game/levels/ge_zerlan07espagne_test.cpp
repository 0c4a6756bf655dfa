// Level 7 played headless to its end through the real input path, as the
// flow starts it (story byte 13, the relics 4, 6 and 8 held): the cloister
// looked at, Lina's question answered wrong and then right, the way down,
// the picture restored with the real minigame, the relics leaving the bar,
// the keypad and the six-line call; the keypad's scores by failed tries;
// quits in the cloister and in the crypt.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_minigame_n07_mg01.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"
#include "qx_bitmap.h"

namespace {

constexpr char kToTheEnd[] = "to the end";

class ge_zerlan07espagne_f : public ge_test_levelfixture {
 protected:
  void TearDown() override {
    ge_minigame_n01_mg01_failures = 0;
    ge_test_levelfixture::TearDown();
  }
  // The call built in place, its lines counted, and the closing captions
  // after it clicked through to the level's end, a step that stays open
  // (the level ends under it).
  void call(ge_test_levelplayer& p) {
    espagnecall(p, &calllines);
    p.until(kToTheEnd, [] { return false; });
  }
  // The script ran through to its closing step.
  static void ranthrough(const ge_test_levelplayer& p) {
    EXPECT_EQ(p.left(), 1u);
    EXPECT_EQ(p.done().empty() ? "" : p.done().back(), "phone lines");
  }
  int32_t calllines = -1;
};

}  // namespace

// The best run: 300 for the picture, 500 for a keypad solved at once; the
// relics gone, one mail, the six-line call, story byte 15.
TEST_F(ge_zerlan07espagne_f, played_to_its_end_it_scores_800_and_takes_the_three_relics) {
  start(13, {4, 6, 8});
  ge_test_levelplayer& p = play();
  ge_test_levelwalk07(p, &calllines);
  p.until(kToTheEnd, [] { return false; });
  run(7);
  ranthrough(p);
  EXPECT_EQ(story(), 15);
  EXPECT_EQ(gained(), 800);
  EXPECT_EQ(items(), std::vector<int32_t>{});
  EXPECT_EQ(mails(), 1);
  EXPECT_EQ(calllines, 6);
  EXPECT_EQ(ge_minigame_n01_mg01_failures, 0) << "set back after scoring";
  EXPECT_EQ(ge_game_callscene, 7) << "the level's phone scene, cleared by the flow afterwards";
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_FALSE(engine()->isquit());
  EXPECT_EQ(engine()->getlevel(), 0);
}

// The keypad stays hidden behind its panel (a bare slab in the wall) until
// the picture is restored and Lina has said the panel opened: on the crypt
// as the player enters it, under the entry line and the hint of the bare
// wall, no keypad; once "0mt7k3cx" is said, the keypad stands where the
// slab was.
TEST_F(ge_zerlan07espagne_f, the_keypad_shows_only_once_its_panel_has_opened) {
  static constexpr char kKeypadpage[] = "pages/espagne02_pp_clavier.pge";
  static constexpr char kOpened[] = "the keypad's page loaded";
  ge_test_keywatch watch({"0mt7k3cx"});
  start(13, {4, 6, 8});
  ge_test_levelplayer& p = play();
  espagnecloister(p);
  // The keypad's opaque points, where its page lays it over the slab (the
  // slab's zone, right of the lines' box).
  constexpr int32_t kSlabx = 914, kSlaby = 256;
  ge_test_picturesample keypad = ge_test_samplepicture("bitmaps/n07_de02_pp01.lmd", kSlabx, kSlaby);
  if (qx_tbitmap* b = qx_bitmap_load("bitmaps/n07_de02_pp01.lmd")) {
    std::erase_if(keypad.points, [b](const std::array<int32_t, 3>& point) {
      int32_t a = 0, r = 0, g = 0, bl = 0;
      qx_bitmap_getpixel(b, point[0] - kSlabx, point[1] - kSlaby, &a, &r, &g, &bl);
      return a < 250;
    });
    qx_bitmap_free(b);
  }
  ASSERT_GE(keypad.points.size(), 20u);
  // Every frame from the crypt's set-up (the entry line included) until
  // its loop runs.
  auto before = std::make_shared<double>(0.0);
  auto crypt = p.playing(kCrypt);
  p.raw().add("crypt entered", [before, keypad, crypt] {
    if (ge_test_player::findpage(kCrypt)) *before = std::max(*before, ge_test_showing(keypad));
    return crypt();
  },
              [] {});
  bool loadedatfirst = true;
  double wall = 1.0, shown = 0.0;
  p.at(kCrypt, "crypt", [&] {
    loadedatfirst = ge_test_player::findpage(kKeypadpage) != nullptr;
    wall = ge_test_showing(keypad);
  });
  p.click(kCrypt, "n07_de02_zc03");
  espagnepicture(p);
  p.until(kOpened, [] {
    if (!ge_test_player::findpage(kKeypadpage)) return false;
    ge_test_consolelog::lines().emplace_back(kOpened);
    return true;
  });
  p.at(kCrypt, "keypad shown", [&] {
    shown = ge_test_showing(keypad);
    EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("keypad")));
  });
  p.click(kCrypt, "n07_de02_zc03");
  p.minigame("ge_minigame_n01_mg01", espagnekeypad(kRightcode));
  call(p);
  run(7);
  ranthrough(p);
  EXPECT_FALSE(loadedatfirst);
  EXPECT_LT(*before, 0.2) << "no keypad on the crypt, nor under the entry line";
  EXPECT_LT(wall, 0.2) << "the bare wall in the keypad's place";
  EXPECT_GT(shown, 0.9) << "the keypad in the wall once the panel is open";
  const auto said = std::find(printed.begin(), printed.end(), "0mt7k3cx");
  const auto opened = std::find(printed.begin(), printed.end(), kOpened);
  ASSERT_NE(said, printed.end()) << "the line that the panel opened";
  ASSERT_NE(opened, printed.end());
  EXPECT_LT(said, opened) << "said first, then the keypad";
  EXPECT_EQ(ge_test_player::findpage(kKeypadpage), nullptr) << "unloaded with the crypt";
  EXPECT_EQ(story(), 15);
}

// The keypad scored by the tries that failed in this play: wrong codes
// counted by the keypad, keypads left unsolved counted by the level; a
// count left over from an earlier play does not lower the score.
TEST_F(ge_zerlan07espagne_f, the_keypad_scores_by_the_tries_that_failed) {
  struct keypadcase {
    const char* name;
    int32_t failuresbefore;
    std::vector<std::vector<int32_t>> tries;
    int32_t keypadpoints;
  };
  const keypadcase cases[] = {
      {"an earlier play's errors", 2, {kRightcode}, 500},
      {"two wrong codes in one try", 0, {{1, kValidate, 2, kValidate, 5, 5, 7, 8, 0, kValidate}}, 300},
      {"left once, then solved", 0, {{kLeave}, kRightcode}, 300},
      {"three failures in a mix", 0, {{3, kValidate, kLeave}, {kLeave}, kRightcode}, 100},
  };
  for (const keypadcase& c : cases) {
    SCOPED_TRACE(c.name);
    ge_minigame_n01_mg01_failures = c.failuresbefore;
    start(13, {4, 6, 8});
    ge_test_levelplayer& p = play();
    espagnecloister(p);
    espagnepicture(p);
    for (const std::vector<int32_t>& presses : c.tries) {
      p.click(kCrypt, "n07_de02_zc03");
      p.minigame("ge_minigame_n01_mg01", espagnekeypad(presses));
    }
    call(p);
    run(7);
    ranthrough(p);
    EXPECT_EQ(gained(), 300 + c.keypadpoints);
    EXPECT_EQ(story(), 15);
    EXPECT_EQ(ge_minigame_n01_mg01_failures, 0);
    EXPECT_TRUE(missing.empty()) << missing.front();
    afterlevel();
  }
}

// A quit in the cloister returns before the crypt: the profile on disk
// keeps its story byte. A quit in the crypt still writes 15 into the
// profile in memory, which the flow then drops.
TEST_F(ge_zerlan07espagne_f, quits_in_the_cloister_and_in_the_crypt) {
  start(13, {4, 6, 8});
  ge_test_levelplayer& p = play();
  p.click(kCloister, "n07_de01_zc04");
  p.quit(kCloister);
  run(7);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(story(), 13) << "no story byte after a quit in the cloister";
  EXPECT_EQ(savedstory(), 13);
  EXPECT_EQ(ge_test_player::findpage(kCloister), nullptr);
  EXPECT_EQ(ge_test_player::findpage(kCrypt), nullptr) << "the crypt never set up";
  EXPECT_EQ(engine()->getlevel(), 0);
  afterlevel();
  EXPECT_EQ(story(), 13);
  EXPECT_EQ(gained(), 0);

  start(13, {4, 6, 8});
  ge_test_levelplayer& q = play();
  espagnecloister(q);
  q.quit(kCrypt);
  run(7);
  EXPECT_EQ(q.left(), 0u);
  EXPECT_EQ(story(), 15) << "written after the crypt, quit or not";
  EXPECT_EQ(savedstory(), 13);
  EXPECT_EQ(ge_test_player::findpage(kCrypt), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  afterlevel();
  EXPECT_EQ(story(), 13);
}
