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
#include "ge_minigame_taquin.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_player.h"

namespace {

constexpr char kUsaoffice[] = "pages/usa12.pge";
const std::vector<int32_t> kUsaheld = {10, 22, 27};

bool usazoneon(const char* zone) {
  ge_page* p = ge_test_player::findpage(kUsaoffice);
  return p && p->iseventenabled(p->findevent(zone));
}

using usaboard = std::array<int32_t, 9>;

// The cells to click, in order, that take the board to the solved layout
// by the fewest slides (a breadth-first search).
std::vector<int32_t> usasolve(const usaboard& start) {
  usaboard goal;
  for (int32_t i = 0; i < 9; ++i) goal[i] = ge_minigame_taquin_layout[i];
  std::map<usaboard, std::pair<usaboard, int32_t>> from;
  std::queue<usaboard> open;
  from[start] = {start, -1};
  open.push(start);
  while (!open.empty() && !from.count(goal)) {
    const usaboard b = open.front();
    open.pop();
    const int32_t empty = static_cast<int32_t>(std::find(b.begin(), b.end(), 8) - b.begin());
    for (int32_t cell = 0; cell < 9; ++cell) {
      if (std::abs(cell % 3 - empty % 3) + std::abs(cell / 3 - empty / 3) != 1) continue;
      usaboard n = b;
      std::swap(n[cell], n[empty]);
      if (from.count(n)) continue;
      from[n] = {b, cell};
      open.push(n);
    }
  }
  std::vector<int32_t> clicks;
  for (usaboard b = goal; b != start; b = from.at(b).first) clicks.push_back(from.at(b).second);
  std::reverse(clicks.begin(), clicks.end());
  return clicks;
}

bool usataquinready() {
  const ge_minigame_taquin* t = ge_minigame_taquin::peekinstance();
  return t && t->isready();
}

// The puzzle read once it has dropped in, then solved slide by slide.
void usataquin(ge_test_gestures& g) {
  auto clicks = std::make_shared<std::vector<int32_t>>();
  auto next = std::make_shared<size_t>(0);
  g.until("dropped", usataquinready);
  g.act("search", [clicks] {
    const ge_minigame_taquin* t = ge_minigame_taquin::peekinstance();
    usaboard start{};
    for (int32_t i = 0; i < 9; ++i) start[i] = t->getcell(i);
    *clicks = usasolve(start);
    // A board the shuffle left solved is noticed only after a slide.
    if (clicks->empty()) *clicks = {5, 8};
  });
  ge_test_player* player = &g.raw();
  for (int32_t k = 0; k < 32; ++k) {
    g.until("still", [] { return usataquinready() || !ge_minigame_taquin::peekinstance(); });
    g.act("slide", [player, clicks, next] {
      if (*next >= clicks->size() || !usataquinready()) return;
      const int32_t cell = (*clicks)[(*next)++];
      player->press(80 + cell % 3 * 288 + 144, 144 + cell / 3 * 160 + 80);
    });
    g.release();
  }
}

class ge_zerlan12usa_f : public ge_test_levelfixture {
 protected:
  void TearDown() override {
    ge_minigame_taquin::deleteinstance();
    ge_credits::deleteinstance();
    ge_test_levelfixture::TearDown();
  }

  // The credits, once shown, left by their back button.
  void credits(ge_test_levelplayer& p) {
    p.raw().add("credits", p.shown("ge_credits", 4), [this, &p] {
      sawcredits = true;
      p.raw().clickbutton(ge_credits::peekinstance()->getbutton());
    });
  }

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
  p.at(kUsaoffice, "the phone offers call 7", [] { EXPECT_EQ(ge_game_callscene, 7); });
  p.click(kUsaoffice, "ordi");
  p.at(kUsaoffice, "the computer heard", [] {
    EXPECT_FALSE(usazoneon("ordi"));
    EXPECT_TRUE(usazoneon("ordib"));
  });
  p.click(kUsaoffice, "ordib");
  p.at(kUsaoffice, "its second screen still speaks", [] { EXPECT_TRUE(usazoneon("ordib")); });
  for (const char* zone : {"chef", "matt", "updateipocket"}) {
    p.click(kUsaoffice, zone);
    p.at(kUsaoffice, std::string(zone) + " heard once", [zone] { EXPECT_FALSE(usazoneon(zone)); });
  }
  p.click(kUsaoffice, "scanner");
  p.minigame("ge_minigame_taquin", usataquin);
  p.raw().add("call 12", p.shown("ge_cellular", 1), [this] {
    ++calls;
    calllines = ge_cellular::peekinstance()->getcount();
    EXPECT_EQ(ge_game_callscene, 12);
  });
  p.hangup();
  credits(p);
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
