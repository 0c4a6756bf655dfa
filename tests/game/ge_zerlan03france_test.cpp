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
#include "ge_test_player.h"
#include "qx_lowdriver_headless.h"

namespace {

constexpr char kOffice[] = "pages/france01.pge";
constexpr char kHall[] = "pages/france02.pge";
constexpr char kStatuette[] = "pages/france02vgnstatuettea.pge";

// The showcase's glass dusted all over, then the print measured with the
// right button.
void francedust(ge_test_gestures& g) {
  g.press(340, 180);
  for (int32_t y = 180; y <= 590; y += 30)
    for (int32_t x = 340; x <= 690; x += 30) g.move(y % 60 ? 1030 - x : x, y);
  g.release();
  g.idle(2);
  g.act("right down", [] { qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_RIGHT); });
  g.act("right up", [] { qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_RIGHT); });
  g.until("game over", [] { return ge_minigameempreintes::peekinstance() == nullptr; });
}

bool francezoneon(const char* page, const char* zone) {
  ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

// The first speaker of a two-speaker question picked (his portrait), then
// his answer line.
void francefirstspeaker(ge_test_levelplayer& p, int32_t line) {
  p.raw().add("first speaker", p.shown("ge_question", 30), [&p] { p.raw().click(250 + 110, 200); });
  p.answer(line);
}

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
  // The door says its line and closes itself before the fingerprints.
  p.click(kOffice, "n03_de01_zc07");
  p.at(kOffice, "door closed", [] { EXPECT_FALSE(francezoneon(kOffice, "n03_de01_zc07")); });
  p.click(kOffice, "n03_de01_zc09");
  p.answer(0);
  p.answer(1);
  p.at(kOffice, "spot open", [] {
    EXPECT_TRUE(francezoneon(kOffice, "n03_de01_zc08"));
    EXPECT_FALSE(francezoneon(kOffice, "n03_de01_zc09"));
  });
  p.click(kOffice, "n03_de01_zc08");
  p.answer(1);
  p.minigame("empreintes", francedust);
  p.at(kOffice, "door open", [this] {
    EXPECT_TRUE(francezoneon(kOffice, "n03_de01_zc07"));
    EXPECT_EQ(gained(), 300);
  });
  p.click(kOffice, "n03_de01_zc07");
  // The hall: before the curator's question is closed the showcase only
  // greets; the question's second answer closes it without effect.
  p.click(kHall, "n03_de02_zc08");
  p.click(kHall, "n03_de02_zc07");
  francefirstspeaker(p, 1);
  p.at(kHall, "the curator still waits", [] {
    EXPECT_TRUE(francezoneon(kHall, "n03_de02_zc07"));
    EXPECT_NE(ge_test_player::findpage("pages/france02conservateur.pge"), nullptr);
    EXPECT_FALSE(francezoneon(kHall, "n03_de02_zc03"));
  });
  p.click(kHall, "n03_de02_zc07");
  francefirstspeaker(p, 0);
  p.answer(0);
  p.at(kHall, "the curator gone", [] {
    EXPECT_EQ(ge_test_player::findpage("pages/france02conservateur.pge"), nullptr);
    EXPECT_TRUE(francezoneon(kHall, "n03_de02_zc05"));
  });
  // The close-up left by its way back, then opened again and the statuette
  // taken.
  p.click(kHall, "n03_de02_zc08");
  p.click(kStatuette, "quit1");
  p.raw().add("the close-up shrunk back (500 ms)", ge_test_player::after(40), [] {});
  p.click(kHall, "n03_de02_zc08");
  p.click(kStatuette, "clic");
  p.until("the statuette in the bar", [this] { return items() == std::vector<int32_t>{5}; });
  p.click(kHall, "n03_de02_zc03");
  p.drop(kOffice, "n03_de01_zc09", 5);
  p.at(kOffice, "the statuette handed over", [this] {
    EXPECT_EQ(items(), std::vector<int32_t>{});
    EXPECT_TRUE(francezoneon(kOffice, "n03_de01_zc07"));
  });
  p.click(kOffice, "n03_de01_zc07");
  p.at(kHall, "the second visit", [] {
    EXPECT_EQ(ge_test_player::findpage("pages/france02conservateur.pge"), nullptr);
    EXPECT_EQ(ge_test_player::findpage("pages/france02statuette.pge"), nullptr);
    EXPECT_TRUE(francezoneon(kHall, "n03_de02_zc08"));
    for (const char* z : {"n03_de02_zc03", "n03_de02_zc07", "n03_de02_zc05", "n03_de02_zc01", "n03_de02_zc04"})
      EXPECT_FALSE(francezoneon(kHall, z)) << z;
  });
  p.click(kHall, "n03_de02_zc08");
  p.raw().add("call", p.shown("ge_cellular", 1), [this] { calllines = ge_cellular::peekinstance()->getcount(); });
  p.hangup();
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
