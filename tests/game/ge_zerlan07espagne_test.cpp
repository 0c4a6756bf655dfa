// Level 7 played headless to its end through the real input path, as the
// flow starts it (story byte 13, the relics 4, 6 and 8 held): the cloister
// looked at, Lina's question answered wrong and then right, the way down,
// the picture restored with the real minigame, the relics leaving the bar,
// the keypad and the six-line call; the keypad's scores by failed tries;
// quits in the cloister and in the crypt.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_minigame_n07_mg01.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_player.h"
#include "qx_bitmap.h"

namespace {

constexpr char kCloister[] = "pages/espagne01.pge";
constexpr char kCrypt[] = "pages/espagne02.pge";

constexpr int32_t kValidate = -1;
constexpr int32_t kLeave = -2;

bool espagnezoneon(const char* page, const char* zone) {
  ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

// A speaker of the two-speaker question picked (his portrait), then his
// answer line.
void espagnespeaker(ge_test_levelplayer& p, bool second, int32_t line) {
  p.raw().add("speaker", p.shown("ge_question", 30),
              [&p, second] { p.raw().click(second ? 1024 - 250 - 110 : 250 + 110, 200); });
  p.answer(line);
}

// The lens moved onto each picture's mark in turn.
void espagnerestore(ge_test_gestures& g) {
  for (int32_t i = 0; i < 4; ++i) {
    const std::string file = "bitmaps/n07_mg01_fe0" + std::to_string(i + 3) + "b.lmd";
    ge_test_player* player = &g.raw();
    g.act("mark", [player, file] {
      const auto [x, y] = ge_test_redmark(file.c_str());
      ASSERT_GE(x, 0) << file;
      player->moveto(x, y + 4);
    });
    g.until("found", [i] {
      ge_minigame_n07_mg01* game = ge_minigame_n07_mg01::peekinstance();
      return !game || game->getcurrent() != i;
    });
  }
}

// One try at the keypad: its symbols and buttons in order.
std::function<void(ge_test_gestures&)> espagnekeypad(std::vector<int32_t> presses) {
  return [presses](ge_test_gestures& g) {
    for (int32_t press : presses) {
      g.clickbutton([press]() -> const ge_button* {
        ge_minigame_n01_mg01* k = ge_minigame_n01_mg01::peekinstance();
        if (!k) return nullptr;
        if (press == kValidate) return k->getvalidatebutton();
        if (press == kLeave) return k->getleavebutton();
        return k->getsymbolbutton(press);
      });
      if (press == kValidate) g.idle(3);
    }
    g.until("keypad closed", [] { return ge_minigame_n01_mg01::peekinstance() == nullptr; });
  };
}

constexpr char kToTheEnd[] = "to the end";

const std::vector<int32_t> kRightcode = {5, 5, 7, 8, 0, kValidate};

class ge_zerlan07espagne_f : public ge_test_levelfixture {
 protected:
  void TearDown() override {
    ge_minigame_n01_mg01_failures = 0;
    ge_test_levelfixture::TearDown();
  }
  // The shortest way through the cloister: the question passed at once,
  // the arch taken.
  void cloister(ge_test_levelplayer& p) {
    p.click(kCloister, "n07_de01_zc01");
    espagnespeaker(p, false, 1);
    p.click(kCloister, "n07_de01_zc05");
  }
  // The picture restored.
  void picture(ge_test_levelplayer& p) {
    p.click(kCrypt, "n07_de02_zc02");
    p.minigame("ge_minigame_n07_mg01", espagnerestore);
  }
  // The call built in place, its lines counted when it shows.
  void call(ge_test_levelplayer& p) {
    p.raw().add("call", p.shown("ge_cellular", 1), [this] { calllines = ge_cellular::peekinstance()->getcount(); });
    p.hangup();
    // The closing captions come after the call: clicked through to the
    // level's end, a step that stays open (the level ends under it).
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
  // Before the question the arch answers once and closes.
  p.click(kCloister, "n07_de01_zc05");
  p.at(kCloister, "arch closed", [] { EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc05")); });
  // The tiles seen close, then one remark that closes both panels.
  p.click(kCloister, "n07_de01_zc02");
  p.at(kCloister, "tiles seen", [] { EXPECT_TRUE(espagnezoneon(kCloister, "n07_de01_zc03")); });
  p.click(kCloister, "n07_de01_zc03");
  p.at(kCloister, "tiles done", [] {
    EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc02"));
    EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc03"));
  });
  // The fountain: two lines, then closed.
  p.click(kCloister, "n07_de01_zc04");
  p.at(kCloister, "fountain once", [] { EXPECT_TRUE(espagnezoneon(kCloister, "n07_de01_zc04")); });
  p.click(kCloister, "n07_de01_zc04");
  p.at(kCloister, "fountain done", [] { EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc04")); });
  // Lina's question: a wrong answer and the second speaker's are asked
  // again; the right one opens the arch.
  p.click(kCloister, "n07_de01_zc01");
  espagnespeaker(p, false, 0);
  espagnespeaker(p, true, 0);
  espagnespeaker(p, false, 1);
  p.at(kCloister, "arch open", [] {
    EXPECT_TRUE(espagnezoneon(kCloister, "n07_de01_zc05"));
    EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc01"));
  });
  p.click(kCloister, "n07_de01_zc05");
  // The crypt: the guide's zone waits for the picture, the keypad's wall
  // answers once and closes.
  p.at(kCrypt, "crypt", [this] {
    EXPECT_EQ(ge_test_player::findpage(kCloister), nullptr);
    EXPECT_FALSE(espagnezoneon(kCrypt, "n07_de02_zc01"));
    EXPECT_EQ(items(), (std::vector<int32_t>{4, 6, 8}));
  });
  p.click(kCrypt, "n07_de02_zc03");
  p.at(kCrypt, "wall closed", [] { EXPECT_FALSE(espagnezoneon(kCrypt, "n07_de02_zc03")); });
  picture(p);
  p.at(kCrypt, "picture restored", [this] {
    EXPECT_EQ(gained(), 300);
    EXPECT_EQ(items(), std::vector<int32_t>{});
    EXPECT_TRUE(espagnezoneon(kCrypt, "n07_de02_zc03"));
    EXPECT_TRUE(espagnezoneon(kCrypt, "n07_de02_zc01"));
  });
  p.click(kCrypt, "n07_de02_zc03");
  p.minigame("ge_minigame_n01_mg01", espagnekeypad(kRightcode));
  call(p);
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
    cloister(p);
    picture(p);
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
  cloister(q);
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
