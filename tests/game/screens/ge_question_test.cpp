// The question screen over the generated data set: the answer history and
// its wrap, the entrance by speakers and by newquestion, the layout at its
// pixels, answers chosen by presses and releases through the real input
// path (one and two speakers, a release on another line or outside every
// line), the answer frames (pressed, under the pointer), scrolling a long
// answer, the cursor lock, the
// flow's launchers, missing pictures and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_question.hpp"
#include "ge_subtitle.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_filevirtual.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

constexpr char kQbackground[] = "n00_bg001a";
constexpr char kQportrait0[] = "n00_fg_fe17a";
constexpr char kQportrait1[] = "n00_fg_fe18a";
// Answers of the first country: three short ones.
constexpr char kQa[] = "y4u3l1z1", kQb[] = "ajr1l51a", kQc[] = "fn3ky6ij";
constexpr int32_t kQpanelx = 48, kQpanely = 475, kQlines = 94;
// Frames enough for the portraits, the panel and the tail to arrive.
constexpr int32_t kQsettle = 30;

// A point as a pair, to compare and print.
std::pair<int32_t, int32_t> questionat(ge_vec2d v) { return {v.x, v.y}; }
std::pair<int32_t, int32_t> questionpt(int32_t x, int32_t y) { return {x, y}; }

// The middle of answer line j on a settled panel.
int32_t questionlinex() { return kQpanelx + 200; }
int32_t questionliney(int32_t j) { return kQpanely + kQlines * j + 32; }

class ge_question_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    ge_question::clearhistory();
    ge_question::newquestion();
  }
  void TearDown() override {
    ge_question::deleteinstance();
    ge_game::deleteinstance();
    ge_question::clearhistory();
    ge_question::isnew = 0;
    ge_question::lastspeaker = -1;
    ge_test_frontfixture::TearDown();
  }
  // A screen built as ask builds it, listed and run frame by frame here.
  ge_question* screen(std::vector<std::vector<const char*>> answers) {
    ge_question* q = ge_question::getinstance();
    q->setbackground(kQbackground);
    const char* portraits[2] = {kQportrait0, kQportrait1};
    for (size_t s = 0; s < answers.size() && s < 2; ++s) {
      q->addspeaker(portraits[s]);
      for (const char* key : answers[s]) q->addanswer(static_cast<int32_t>(s), key);
    }
    engine()->addmodule(q);
    return q;
  }
  static int32_t questionstate(const ge_question* q, int32_t s, int32_t j) {
    return q->getspeaker(s).answers[j].state;
  }
};

// A player that waits for the screen to settle, then clicks each point in
// turn, a few frames apart.
void questionclicks(ge_test_player& p, const std::vector<std::pair<int32_t, int32_t>>& points) {
  for (size_t i = 0; i < points.size(); ++i) {
    const auto [x, y] = points[i];
    p.add("click " + std::to_string(i), i == 0 ? ge_test_player::listed("ge_question", kQsettle)
                                               : ge_test_player::after(kQsettle),
          [&p, x, y] { p.click(x, y); });
  }
}

}  // namespace

// ---- History ----

TEST_F(ge_question_f, the_history_keeps_thirty_answers_and_replaces_the_oldest_in_turn) {
  for (int32_t i = 100; i < 130; ++i) ge_question::addhistory(i);
  EXPECT_EQ(ge_question::historycount, 30);
  // Already there, or no text at all: nothing changes.
  ge_question::addhistory(115);
  ge_question::addhistory(-1);
  EXPECT_EQ(ge_question::historycount, 30);
  // The 31st distinct answer goes to entry 0, the count restarts at 1.
  ge_question::addhistory(130);
  EXPECT_EQ(ge_question::history[0], 130);
  EXPECT_EQ(ge_question::historycount, 1);
  EXPECT_EQ(ge_question::inhistory(100), 0);
  EXPECT_EQ(ge_question::inhistory(101), 1);
  ge_question::addhistory(131);
  EXPECT_EQ(ge_question::history[1], 131);
  EXPECT_EQ(ge_question::inhistory(101), 0);
  ge_question::clearhistory();
  EXPECT_EQ(ge_question::historycount, 0);
  EXPECT_TRUE(std::all_of(ge_question::history.begin(), ge_question::history.end(), [](int32_t e) { return e == -1; }));
}

TEST_F(ge_question_f, newquestion_asks_for_the_entrance_and_forgets_the_speaker) {
  ge_question::isnew = 0;
  ge_question::lastspeaker = 1;
  ge_question::newquestion();
  EXPECT_EQ(ge_question::isnew, 1);
  EXPECT_EQ(ge_question::lastspeaker, -1);
}

// ---- Entrance and layout ----

TEST_F(ge_question_f, one_speaker_enters_and_the_settled_screen_is_at_its_places) {
  ge_question* q = screen({{kQa, kQb}});
  runframes(1);
  saveframe(framepath("first"));
  // The first frame: the background whole, the portrait sliding in from
  // its off-screen spot.
  EXPECT_EQ(shown(1000, 20), picturepixel("bitmaps/n00_bg001a.lmd", 1000, 20));
  EXPECT_LT(q->getspeaker(0).position.x, 250);
  EXPECT_EQ(q->getspeaker(0).moving, 1);
  runframes(kQsettle);
  saveframe(framepath("settled"));
  EXPECT_EQ(questionat(q->getspeaker(0).position), questionpt(250, 75));
  EXPECT_EQ(questionat(q->getpanel()), questionpt(kQpanelx, kQpanely));
  EXPECT_EQ(questionat(q->gettail()), questionpt(300, 347));
  // Portrait inside the highlight's rim; the tail; the short answers'
  // frames and the frame of the line without an answer.
  EXPECT_EQ(shown(250 + 110, 75 + 40), picturepixel("bitmaps/n00_fg_fe17a.lmd", 110, 40));
  EXPECT_EQ(shown(300 + 60, 347 + 120), picturepixel("bitmaps/n00_fg_fe16.lmd", 60, 120));
  EXPECT_EQ(shown(kQpanelx + 2, kQpanely + 32), picturepixel("bitmaps/n00_fg_fe15e.lmd", 2, 32));
  // The line without an answer: its frame is an empty place, the
  // background shows through it.
  EXPECT_EQ(shown(kQpanelx + 2, kQpanely + 2 * kQlines + 32),
            picturepixel("bitmaps/n00_bg001a.lmd", kQpanelx + 2, kQpanely + 2 * kQlines + 32));
  // Between the lines only the background: no trace of the panel's rise.
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t y = kQpanely + kQlines * j + 66; y < kQpanely + kQlines * (j + 1) - 2; y += 4)
      EXPECT_EQ(shown(470, y), picturepixel("bitmaps/n00_bg001a.lmd", 470, y)) << "y " << y;
  // The answers written in black from (88, line + 5).
  for (int32_t j = 0; j < 2; ++j) {
    int32_t dark = 0;
    for (int32_t y = kQpanely + kQlines * j + 5; y < kQpanely + kQlines * j + 53; ++y)
      for (int32_t x = kQpanelx + 40; x < kQpanelx + 600; ++x) dark += shown(x, y) == 0x0000;
    EXPECT_GT(dark, 0) << "line " << j;
  }
}

TEST_F(ge_question_f, the_entrance_follows_the_speakers_and_newquestion) {
  struct entrancecase {
    const char* what;
    int32_t speakers, isnew, lastspeaker;
    int32_t panelrises;          // the panel leaves the bottom edge
    int32_t stands0, stands1;    // already at its spot after the first frame
    int32_t active0, active1;
  };
  const entrancecase cases[] = {
      {"one, new", 1, 1, -1, 1, 0, 0, 1, 0},
      {"one, asked again", 1, 0, 0, 1, 1, 0, 1, 0},
      {"two, new", 2, 1, -1, 0, 0, 0, 0, 0},
      {"two, asked again after speaker 1", 2, 0, 1, 1, 0, 1, 0, 1},
  };
  for (const entrancecase& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case's screen leaves the module list before it is deleted.
    engine()->removemodule("ge_question");
    ge_question::deleteinstance();
    ge_question::isnew = c.isnew;
    ge_question::lastspeaker = c.lastspeaker;
    ge_question* q = c.speakers == 1 ? screen({{kQa, kQb}}) : screen({{kQa}, {kQb, kQc}});
    runframes(1);
    EXPECT_EQ(questionat(q->getspeaker(0).position) == questionpt(250, 75), c.stands0 == 1);
    if (c.speakers == 2) {
      EXPECT_EQ(questionat(q->getspeaker(1).position) == questionpt(1024 - 250 - 220, 75), c.stands1 == 1);
    }
    EXPECT_EQ(q->getspeaker(0).active, c.active0);
    if (c.speakers == 2) {
      EXPECT_EQ(q->getspeaker(1).active, c.active1);
    }
    runframes(kQsettle);
    EXPECT_EQ(q->getpanel().y, c.panelrises ? kQpanely : 768);
    // Asked again with two speakers: the other one comes in once the panel
    // has arrived.
    if (c.speakers == 2 && c.isnew == 0) {
      EXPECT_EQ(questionat(q->getspeaker(0).position), questionpt(250, 75));
    }
  }
}

// ---- Choosing ----

TEST_F(ge_question_f, ask_returns_the_line_released_on_among_the_given_keys) {
  struct askcase {
    const char* what;
    const char *key1, *key2, *key3;
    std::vector<std::pair<int32_t, int32_t>> clicks;
    int32_t answer;
  };
  const askcase cases[] = {
      {"first of three", kQa, kQb, kQc, {{questionlinex(), questionliney(0)}}, 0},
      {"an empty first key moves the others up", "", kQb, kQc, {{questionlinex(), questionliney(1)}}, 1},
      {"a line without an answer chooses nothing", kQa, "", "",
       {{questionlinex(), questionliney(1)}, {questionlinex(), questionliney(0)}}, 0},
      {"outside the lines chooses nothing", kQa, kQb, "",
       {{1000, questionliney(0)}, {questionlinex(), questionliney(1)}}, 1},
  };
  ge_game* game = ge_game::getinstance();
  for (const askcase& c : cases) {
    SCOPED_TRACE(c.what);
    ge_question::newquestion();
    ge_test_player p(true);
    questionclicks(p, c.clicks);
    EXPECT_EQ(game->askquestion(kQbackground, kQportrait0, c.key1, c.key2, c.key3), c.answer);
    EXPECT_EQ(p.left(), 0u);
    EXPECT_EQ(ge_question::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("ge_question"), nullptr);
    EXPECT_EQ(ge_question::isnew, 0);
    EXPECT_EQ(ge_question::lastspeaker, 0);
  }
}

TEST_F(ge_question_f, a_press_on_one_line_released_on_another_chooses_the_second) {
  ge_test_player p(true);
  p.add("press", ge_test_player::listed("ge_question", kQsettle),
        [&p] { p.press(questionlinex(), questionliney(0)); });
  p.add("move", ge_test_player::after(3), [&p] { p.moveto(questionlinex(), questionliney(2)); });
  p.add("pressed over", ge_test_player::after(3), [&p] {
    const ge_question* q = ge_question::peekinstance();
    EXPECT_EQ(q->getspeaker(0).answers[2].pressed, 1);
    EXPECT_EQ(q->getspeaker(0).answers[0].pressed, 0);
    EXPECT_EQ(q->framefor(0, 2), ge_question::kFrameD);
    EXPECT_EQ(questionstate(q, 0, 2), ge_question::kGreen);
    p.letgo();
  });
  EXPECT_EQ(ge_question::ask(kQbackground, kQportrait0, kQa, kQb, kQc), 2);
  EXPECT_EQ(p.left(), 0u);
}

TEST_F(ge_question_f, ask2_combines_the_speaker_and_the_answer) {
  struct ask2case {
    int32_t speaker, line;
    int32_t answer;
  };
  // Speaker 0 with two answers, speaker 1 with three.
  const ask2case cases[] = {{1, 0, 2}, {0, 1, 1}, {1, 2, 4}};
  for (const ask2case& c : cases) {
    SCOPED_TRACE(c.answer);
    ge_question::newquestion();
    ge_test_player p(true);
    const int32_t portraitx = c.speaker == 0 ? 250 + 110 : 1024 - 250 - 110;
    p.add("panel hidden", ge_test_player::listed("ge_question", kQsettle), [&p, portraitx] {
      EXPECT_EQ(ge_question::peekinstance()->getpanel().y, 768);
      p.click(portraitx, 200);
    });
    p.add("answer", ge_test_player::after(kQsettle), [&p, &c] {
      const ge_question* q = ge_question::peekinstance();
      EXPECT_EQ(q->getpanel().y, kQpanely);
      EXPECT_EQ(q->gettail().x, c.speaker == 0 ? 300 : 600);
      p.click(questionlinex(), questionliney(c.line));
    });
    EXPECT_EQ(ge_question::ask2(kQbackground, kQportrait0, kQa, "", kQb, kQportrait1, kQc, "9c895hi0", "e4vj3fi8"),
              c.answer);
    EXPECT_EQ(p.left(), 0u);
    EXPECT_EQ(ge_question::lastspeaker, c.speaker);
  }
}

// The tail is drawn where it points from: at the speaker pressed, and
// wiped where it stood for the other one.
TEST_F(ge_question_f, pressing_the_other_portrait_raises_the_panel_again_for_that_speaker) {
  ge_question* q = screen({{kQa}, {kQb, kQc}});
  auto tailshown = [this](int32_t x) {
    return shown(x + 60, 347 + 120) == picturepixel("bitmaps/n00_fg_fe16.lmd", 60, 120) &&
           shown(x + 60, 347 + 120) != picturepixel("bitmaps/n00_bg001a.lmd", x + 60, 347 + 120);
  };
  runframes(kQsettle);
  press(1024 - 250 - 110, 200);
  runframes(1);
  release(1024 - 250 - 110, 200);
  runframes(kQsettle);
  EXPECT_EQ(q->getspeaker(1).active, 1);
  EXPECT_EQ(q->getpanel().y, kQpanely);
  EXPECT_TRUE(tailshown(600)) << "the tail at the right speaker";
  EXPECT_FALSE(tailshown(300));
  press(250 + 110, 200);
  runframes(2);
  EXPECT_EQ(q->getspeaker(0).active, 1);
  EXPECT_EQ(q->getspeaker(1).active, 0);
  EXPECT_GT(q->getpanel().y, kQpanely);
  EXPECT_EQ(q->gettail().x, 300);
  release(250 + 110, 200);
  runframes(kQsettle);
  EXPECT_EQ(q->getpanel().y, kQpanely);
  EXPECT_EQ(ge_question::lastspeaker, 0);
  EXPECT_EQ(questionat(q->gettail()), questionpt(300, 347));
  saveframe(framepath("tail_left"));
  EXPECT_TRUE(tailshown(300)) << "the tail at the left speaker";
  EXPECT_FALSE(tailshown(600)) << "nothing left of the tail at the right speaker";
}

TEST_F(ge_question_f, a_chosen_answer_is_grey_in_later_questions_until_the_history_is_cleared) {
  ge_test_player p(true);
  questionclicks(p, {{questionlinex(), questionliney(1)}});
  ASSERT_EQ(ge_question::ask(kQbackground, kQportrait0, kQa, kQb, ""), 1);
  EXPECT_EQ(ge_question::historycount, 1);
  EXPECT_EQ(ge_question::history[0], ge_subtitle_find(kQb));

  ge_question* q = screen({{kQb, kQa}});
  EXPECT_EQ(questionstate(q, 0, 0), ge_question::kGrey);
  EXPECT_EQ(questionstate(q, 0, 1), ge_question::kBlack);
  runframes(kQsettle);
  int32_t grey = 0;
  for (int32_t y = kQpanely + 5; y < kQpanely + 53; ++y)
    for (int32_t x = kQpanelx + 40; x < kQpanelx + 600; ++x) grey += shown(x, y) == 0x8410;
  EXPECT_GT(grey, 0);
  ge_question::deleteinstance();
  ge_question::clearhistory();
  q = screen({{kQb, kQa}});
  EXPECT_EQ(questionstate(q, 0, 0), ge_question::kBlack);
}

// ---- Frames and scrolling ----

TEST_F(ge_question_f, the_answer_frames_follow_length_press_scroll_and_blink) {
  // Answer 0 long, answer 1 short, line 2 empty.
  const int32_t index = ge_subtitle_find(kQa);
  ASSERT_GE(index, 0);
  ge_subtitle_settext(index, u"Une réponse bien trop longue pour tenir sur la ligne du panneau");
  ge_question* q = screen({{kQa, kQb}});
  runframes(kQsettle);
  ASSERT_EQ(q->getspeaker(0).answers[0].islong, 1);
  EXPECT_EQ(q->framefor(0, 1), ge_question::kFrameE);
  EXPECT_EQ(q->framefor(0, 2), ge_question::kFrameB);
  // Resting, the long line blinks between c and f.
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 20; ++i) {
    runframes(1);
    seen.push_back(q->framefor(0, 0));
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), ge_question::kFrameC), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), ge_question::kFrameF), seen.end());
  // Under the pointer, the button up, a line shows that it can be chosen:
  // the short one g, the long one lit (c) for as long as it stays there;
  // left, each goes back to its resting look.
  moveto(questionlinex(), questionliney(1));
  runframes(1);
  EXPECT_EQ(q->framefor(0, 1), ge_question::kFrameG);
  EXPECT_TRUE(saveframe(framepath("hover")));
  moveto(questionlinex(), questionliney(0));
  for (int32_t i = 0; i < 10; ++i) {
    runframes(1);
    EXPECT_EQ(q->framefor(0, 0), ge_question::kFrameC) << i;
    EXPECT_EQ(q->framefor(0, 1), ge_question::kFrameE) << i;
  }
  moveto(questionlinex(), 200);
  runframes(1);
  EXPECT_EQ(q->framefor(0, 1), ge_question::kFrameE);
  EXPECT_EQ(q->getspeaker(0).answers[0].hover, 0);
  // Held on the long line: a; on the short one: d.
  press(questionlinex(), questionliney(0));
  runframes(2);
  EXPECT_EQ(q->framefor(0, 0), ge_question::kFrameA);
  moveto(questionlinex(), questionliney(1));
  runframes(1);
  EXPECT_EQ(q->framefor(0, 1), ge_question::kFrameD);
  // Held on the long line's handle: it scrolls (f) while held there.
  moveto(940, questionliney(0));
  runframes(5);
  EXPECT_EQ(q->getspeaker(0).answers[0].scrolling, 1);
  EXPECT_EQ(q->framefor(0, 0), ge_question::kFrameF);
  EXPECT_GT(q->getwindowstart(), 0.0f);
  // Off the handle: back to its start.
  moveto(940, questionliney(1));
  runframes(1);
  EXPECT_EQ(q->getspeaker(0).answers[0].scrolling, 0);
  EXPECT_EQ(q->getwindowstart(), 0.0f);
  // Back on the handle it scrolls again; letting go resets it.
  moveto(940, questionliney(0));
  runframes(3);
  EXPECT_GT(q->getwindowstart(), 0.0f);
  release(1000, 20);
  runframes(2);
  EXPECT_EQ(q->getwindowstart(), 0.0f);
  EXPECT_EQ(q->getspeaker(0).answers[0].scrolling, 0);
  EXPECT_EQ(q->isanswered(), 0);
}

// ---- The lock, the launchers ----

// The data set's check measures every answer against its place "answer";
// the screen's own measure, with the game's glyphs, must find each of them
// short in every language, and the place must be the screen's window.
TEST_F(ge_question_f, every_answer_of_the_data_set_fits_its_line_in_every_language) {
  std::ifstream manifest(qx_test_gamedatamanifest());
  ASSERT_TRUE(manifest) << "data/gamedata.txt";
  std::vector<std::string> keys;
  bool placed = false;
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() == 7 && w[0] == "place" && w[1] == "answer") {
      placed = true;
      EXPECT_EQ(w[4], "0") << line;
      EXPECT_EQ(w[5], std::to_string(ge_question::kAnswercells)) << line;
      EXPECT_EQ(w[6], "1") << line;
    }
    if (w.empty() || w[0] != "key" || w.back() != "fit=answer") continue;
    keys.insert(keys.end(), w.begin() + 1, w.end() - 1);
  }
  ASSERT_TRUE(placed) << "no place answer";
  // The answers of the first country and of India, the ones once cut.
  for (const char* key : {kQa, "2l27ep54", "b9n30889", "79gvc5c0"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  for (const char* language : {"fr", "uk", "es", "de"}) {
    ge_subtitle_load((std::string("locales/locales_") + language + ".txt").c_str());
    for (const std::string& key : keys) {
      ge_question* q = ge_question::getinstance();
      q->addspeaker(kQportrait0);
      q->addanswer(0, key.c_str());
      const ge_question::answer& a = q->getspeaker(0).answers[0];
      EXPECT_GE(a.index, 0) << language << " " << key;
      EXPECT_EQ(a.islong, 0) << language << " " << key << " is cut at its line's edge";
      ge_question::deleteinstance();
    }
  }
  ge_subtitle_load("locales/locales_fr.txt");
}

TEST_F(ge_question_f, ask_leaves_the_cursor_unlocked_and_ask2_restores_the_lock) {
  // The flow first: the players take its frame hook.
  ge_game* game = ge_game::getinstance();
  for (int32_t before : {0, 1}) {
    SCOPED_TRACE(before);
    ge_cursor::getinstance()->setlock(before);
    ge_question::newquestion();
    {
      ge_test_player p(true);
      questionclicks(p, {{questionlinex(), questionliney(0)}});
      EXPECT_EQ(ge_question::ask(kQbackground, kQportrait0, kQa, "", ""), 0);
    }
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
    ge_cursor::getinstance()->setlock(before);
    ge_question::newquestion();
    {
      ge_test_player p(true);
      questionclicks(p, {{250 + 110, 200}, {questionlinex(), questionliney(0)}});
      EXPECT_EQ(game->askquestion2(kQbackground, kQportrait0, kQa, "", "", kQportrait1, kQb, "", ""),
                0);
    }
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), before);
  }
}

TEST_F(ge_question_f, quitting_during_a_question_returns_no_answer) {
  {
    ge_test_player p(true);
    p.add("quit", ge_test_player::listed("ge_question", kQsettle), [] { engine()->quit(); });
    EXPECT_EQ(ge_question::ask(kQbackground, kQportrait0, kQa, kQb, ""), -1);
  }
  engine()->resetquit();
  // Speaker 1 picked, then quit: no answer, not speaker 0's last one.
  {
    ge_test_player p(true);
    p.add("pick", ge_test_player::listed("ge_question", kQsettle), [&p] { p.click(1024 - 250 - 110, 200); });
    p.add("quit", ge_test_player::after(kQsettle), [] {
      EXPECT_EQ(ge_question::peekinstance()->getspeaker(1).active, 1);
      engine()->quit();
    });
    EXPECT_EQ(ge_question::ask2(kQbackground, kQportrait0, kQa, kQb, "", kQportrait1, kQc, "", ""), -1);
  }
  engine()->resetquit();
  EXPECT_EQ(ge_question::historycount, 0);
}

// ---- Missing pictures and keys ----

TEST_F(ge_question_f, a_missing_picture_is_said_once_and_a_missing_key_keeps_its_line) {
  qx_winbox_consolinstall();
  std::vector<std::string> lines;
  int32_t answer = -2;
  {
    ge_test_player p(true);
    questionclicks(p, {{questionlinex(), questionliney(1)}});
    lines = qx_test_console(
        [&] { answer = ge_question::ask(kQbackground, "n00_fg_fe99z", kQa, "zzzzzzzz", ""); });
  }
  qx_winbox_consoluninstall();
  // The line of the key the table lacks can still be chosen.
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "bitmaps/n00_fg_fe99z.lmd"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ge_question::loadbitmap() error: file not found:"), 1);
  // Nothing of the history for an answer without a text.
  EXPECT_EQ(ge_question::historycount, 0);
}

TEST_F(ge_question_f, the_screen_runs_without_any_of_its_pictures) {
  qx_filevirtual_delete(archive);
  archive = nullptr;
  qx_winbox_consolinstall();
  std::vector<std::string> lines;
  {
    ge_test_player p(true);
    // The lines keep their places without their frames.
    questionclicks(p, {{questionlinex(), questionliney(0)}});
    lines = qx_test_console([&] { EXPECT_EQ(ge_question::ask(kQbackground, kQportrait0, kQa, kQb, ""), 0); });
  }
  qx_winbox_consoluninstall();
  // Every picture said once: seven frames, tail, highlight, background and
  // portrait.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ge_question::loadbitmap() error: file not found:"), 11);
  archive = qx_filevirtual_insert(qx_test_gamedataarchive().c_str(), 0);
}
