// The credits screen on the generated data set: the lines and their fonts
// as the file's leading digits choose them, the layout from the start row,
// the scrolling speed with the left button held and let go, the restart
// after the last line has left, its first frame, and the back button
// through the flow's launcher.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_credits.hpp"
#include "ge_font.h"
#include "ge_game.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_filememory.h"
#include "qx_test_texts.h"

namespace {

class ge_credits_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    // The French texts are loaded: the French credits with them.
    engine()->setlanguage("fr");
    bar.setname("inventory");
    engine()->addmodule(&bar);
    bar.setgroup(0x7FFFFFFF);
  }
  void TearDown() override {
    ge_credits::deleteinstance();
    ge_game::deleteinstance();
    engine()->removemodule(&bar);
    qx_filememory_uninstall("locales/credits_fr.txt");
    ge_test_frontfixture::TearDown();
  }
  // The screen made, initialised and listed as the flow lists it.
  ge_credits* creditsopen() {
    ge_credits* c = ge_credits::getinstance();
    c->init();
    engine()->addmodule(c);
    return c;
  }
  // A credits file of these lines in memory, hiding the data set's.
  static void creditsfile(const std::u16string& text) {
    std::u16string file = u"\xFEFF" + text;
    qx_filememory_directinstall("locales/credits_fr.txt", file.data(), static_cast<int32_t>(file.size() * 2));
  }
  ge_gameenginemodule bar;
};

}  // namespace

TEST_F(ge_credits_f, a_leading_digit_chooses_the_font_and_lines_stack_from_the_start_row) {
  creditsfile(u"1The team\r\n3 rooms\r\n\r\n2Zerlan\r\n0small print\r\nplain\r\n");
  const int32_t fonts = ge_font_getnbfont();
  ge_credits* c = creditsopen();
  ASSERT_EQ(ge_font_getnbfont(), fonts + 1);
  struct row {
    std::u16string text;
    int32_t font;
  } rows[] = {{u"The team", 1}, {u"3 rooms", 0}, {u"", 0}, {u"Zerlan", 2}, {u"small print", 0}, {u"plain", 0}};
  const auto& lines = c->getlines();
  ASSERT_EQ(lines.size(), std::size(rows));
  // The back button comes to rest at 40, 620 and is 70 high: the lines
  // start two button heights above it, whatever its slide-in.
  EXPECT_EQ(c->getstarty(), 620 - 2 * 70);
  float y = static_cast<float>(c->getstarty());
  const int32_t heights[3] = {ge_font_getheight(0), ge_font_getheight(1), ge_font_getheight(fonts)};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(lines[i].text == rows[i].text);
    EXPECT_EQ(lines[i].font, rows[i].font);
    EXPECT_EQ(lines[i].x, 512.0f);
    EXPECT_EQ(lines[i].y, y);
    y += static_cast<float>(heights[rows[i].font]);
  }
  ge_credits::deleteinstance();
  EXPECT_EQ(ge_font_getnbfont(), fonts);
}

TEST_F(ge_credits_f, a_file_of_only_its_mark_or_none_shows_no_line) {
  creditsfile(u"");
  EXPECT_TRUE(creditsopen()->getlines().empty());
  ge_credits::deleteinstance();
  qx_filememory_uninstall("locales/credits_fr.txt");
  engine()->setlanguage("xx");
  EXPECT_TRUE(creditsopen()->getlines().empty());
  runframes(3);
}

TEST_F(ge_credits_f, holding_the_button_speeds_the_lines_up_and_letting_go_slows_them) {
  ge_credits* c = creditsopen();
  ASSERT_GT(c->getlines().size(), 10u);
  setframetime(16);
  // Frames of 16 ms: 0.09 screen heights a second is 1.106 pixels a frame.
  const float before = c->getlines()[0].y;
  runframes(100);
  EXPECT_NEAR(before - c->getlines()[0].y, 100 * 16 * 0.09f * 768 * 0.001f, 0.05f);
  EXPECT_FLOAT_EQ(c->getspeed(), 0.09f);
  // Held beside the button: +0.25 a second, at most 1.
  struct row {
    const char* name;
    bool held;
    int32_t frames;
    float low, high;
  } rows[] = {
      {"held 3.5 s", true, 219, 0.95f, 0.99f},
      {"held past 3.64 s", true, 10, 1.0f, 1.0f},
      {"held longer", true, 50, 1.0f, 1.0f},
      {"let go 1.7 s", false, 106, 0.10f, 0.16f},
      {"let go past 1.82 s", false, 10, 0.09f, 0.09f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.held) press(700, 300);
    else release(700, 300);
    runframes(r.frames);
    EXPECT_GE(c->getspeed(), r.low);
    EXPECT_LE(c->getspeed(), r.high);
  }
}

TEST_F(ge_credits_f, at_full_speed_a_line_rises_a_screen_height_a_second) {
  creditsfile(u"1One\r\ntwo\r\nthree\r\n");
  ge_credits* c = creditsopen();
  setframetime(16);
  press(700, 300);
  runframes(240);
  ASSERT_FLOAT_EQ(c->getspeed(), 1.0f);
  // Ten frames after the lines started again from the start row.
  for (int32_t i = 0; i < 200 && c->getlines()[0].y != static_cast<float>(c->getstarty()); ++i) runframes(1);
  ASSERT_EQ(c->getlines()[0].y, static_cast<float>(c->getstarty()));
  runframes(10);
  EXPECT_NEAR(c->getstarty() - c->getlines()[0].y, 10 * 16 * 768 * 0.001f, 0.05f);
  release(700, 300);
}

TEST_F(ge_credits_f, the_lines_start_again_once_the_last_has_left_the_top) {
  creditsfile(u"1One\r\ntwo\r\n");
  ge_credits* c = creditsopen();
  ASSERT_EQ(c->getlines().size(), 2u);
  const float start = c->getlines()[0].y;
  float lowest = start;
  int32_t restarts = 0;
  for (int32_t i = 0; i < 1200 && restarts == 0; ++i) {
    runframes(1);
    const float y = c->getlines()[0].y;
    if (y > lowest) ++restarts;
    lowest = y;
  }
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(c->getlines()[0].y, start);
  EXPECT_GE(c->getlines()[1].y, 0.0f);
}

TEST_F(ge_credits_f, the_first_frame_shows_lines_only_above_the_start_row) {
  ge_credits* c = creditsopen();
  runframes(120);
  saveframe(framepath("credits"));
  EXPECT_EQ(shown(2, 2), picturepixel("bitmaps/n00_fp_ms01_fe02.lmd", 2, 2));
  int32_t above = 0, below = 0;
  for (int32_t y = 0; y < 768; ++y)
    for (int32_t x = 300; x < 724; ++x) {
      const bool white = shown(x, y) == 0xFFFF;
      if (y < c->getstarty()) above += white;
      else if (y < 620) below += white;
    }
  EXPECT_GT(above, 0);
  EXPECT_EQ(below, 0);
}

TEST_F(ge_credits_f, the_back_button_leaves_and_the_item_bar_comes_back) {
  ge_game* flow = ge_game::getinstance();
  const int32_t fonts = ge_font_getnbfont();
  ge_test_player player(true);
  int32_t hidden = -1, level = -1;
  player.add("back", ge_test_player::listed("ge_credits"), [&] {
    hidden = engine()->getmoduleflagdisplay("inventory") == 0 && engine()->getmoduleflagenabled("inventory") == 0;
    level = engine()->getlevel();
    player.clickbutton(ge_credits::peekinstance()->getbutton());
  });
  const int32_t before = engine()->getlevel();
  flow->showcredits();
  EXPECT_EQ(player.left(), 0u);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(level, before + 1);
  EXPECT_EQ(engine()->getlevel(), before);
  EXPECT_EQ(ge_credits::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("ge_credits"), nullptr);
  EXPECT_EQ(ge_font_getnbfont(), fonts);
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 1);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
}

// The game's own credits, in every language, write its name as their title
// line does (the font-2 line), wherever a line names it.
TEST(ge_credits_texts, every_line_names_the_game_as_the_title_does) {
  for (const char* language : {"fr", "uk", "es", "de"}) {
    SCOPED_TRACE(language);
    const std::vector<std::u16string> lines = qx_test_readgametexts(language).credits;
    std::u16string name;
    for (const std::u16string& l : lines)
      if (!l.empty() && l[0] == u'2') name = l.substr(1);
    ASSERT_FALSE(name.empty()) << "no title line";
    std::u16string lower = name;
    for (char16_t& c : lower)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    int32_t named = 0;
    for (const std::u16string& l : lines) {
      std::u16string folded = l;
      for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      for (size_t at = folded.find(lower); at != std::u16string::npos; at = folded.find(lower, at + 1)) {
        EXPECT_EQ(l.substr(at, name.size()), name) << std::string(l.begin(), l.end());
        ++named;
      }
    }
    EXPECT_GT(named, 1) << "the name in lines besides the title";
  }
}
