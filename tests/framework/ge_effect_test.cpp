// Screen effects, timed in frames of a forced frame time (16 ms a present):
// the bounce slide's path, clicks and quit, the iris against the per-pixel
// rule, the typing loop, and every effect's last frame as a picture.
#include "ge_effect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ge_cursor.hpp"
#include "ge_subtitle.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_input.hpp"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_pages.h"

namespace {

constexpr uint16_t kBlack = 0, kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF;

// What each present of an effect does in a test: the probe of the test,
// given the present's number from 0.
std::function<void(int32_t)> probe;
int32_t presents = 0;
void onpresent(ge_gameengine*) {
  if (probe) probe(presents);
  ++presents;
}

uint16_t* screen() { return static_cast<uint16_t*>(qx_screen_getbuffer()); }
uint16_t pixel(int32_t x, int32_t y) { return screen()[y * 1024 + x]; }
void fillscreen(uint16_t colour) {
  for (int32_t i = 0; i < 1024 * 768; ++i) screen()[i] = colour;
}
// The first column of row y holding the colour, -1 when none does.
int32_t leftmost(int32_t y, uint16_t colour) {
  for (int32_t x = 0; x < 1024; ++x)
    if (pixel(x, y) == colour) return x;
  return -1;
}
bool all(uint16_t colour) {
  for (int32_t i = 0; i < 1024 * 768; ++i)
    if (screen()[i] != colour) return false;
  return true;
}

void solid(const char* name, int32_t w, int32_t h, uint16_t colour) {
  qx_tbitmap* b = qx_bitmap_create(name, w, h, 16);
  for (int32_t i = 0; i < w * h; ++i) reinterpret_cast<uint16_t*>(b->picture)[i] = colour;
  ASSERT_EQ(qx_bitmap_save(b, name), 0);
  qx_bitmap_free(b);
}

class ge_effect_f : public qx_test_pages {
 protected:
  qx_test_folder dir;
  ge_effect* fx = nullptr;
  void SetUp() override {
    qx_test_pages::SetUp();
    // Every frame takes 16 ms.
    qx_sys_forcetimer(16.0f);
    solid("red.lmd", 100, 50, kRed);
    solid("green.lmd", 1024, 768, kGreen);
    solid("blue.lmd", 1024, 768, kBlue);
    solid("white.lmd", 1024, 768, kWhite);
    fx = ge_effect::getinstance();
    probe = nullptr;
    presents = 0;
    engine()->setframecallback(onpresent);
    fillscreen(kBlack);
  }
  void TearDown() override {
    probe = nullptr;
    qx_sys_forcetimer(0.0f);
    ge_effect::deleteinstance();
    ge_cursor::deleteinstance();
    qx_test_pages::TearDown();
  }
  // The back buffer as the last frame left it, written for a look.
  void look(const std::string& tag) {
    qx_screen_flush();
    EXPECT_TRUE(saveframe(framepath(tag)));
  }
  // A click: pressed at this present, released two presents later.
  static void clickat(int32_t frame, int32_t now) {
    if (now == frame) qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, 0);
    if (now == frame + 2) qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, 0);
  }
};

}  // namespace

TEST_F(ge_effect_f, the_bounce_slide_reaches_its_end_at_800_ms_passes_it_and_comes_back) {
  std::vector<int32_t> xs;
  probe = [&](int32_t) { xs.push_back(leftmost(320, kRed)); };
  fx->slide("red.lmd", 0, 300, 500, 300, 1000, "", 0, 0);
  // Frame k is drawn at the elapsed time 16 k: on to 900 ms, back to 800,
  // then the end point. The path is 500 pixels in 800 ms: 5/8 of a pixel a ms.
  std::vector<int32_t> expected;
  int32_t t = 0;
  for (; t < 900; t += 16) expected.push_back(t * 5 / 8);
  for (; t > 800; t -= 16) expected.push_back(t * 5 / 8);
  expected.push_back(500);
  EXPECT_EQ(xs, expected);
  EXPECT_EQ(xs[50], 500);  // 800 ms
  EXPECT_EQ(leftmost(320, kRed), 500);
  look("slide");
}

// A picture with a transparent surround (a red disc's square, its corners
// clear) slid in, drawn flat and slid on both screens: its surround shows
// the screen under it, never a dark box; an opaque picture is copied whole.
TEST_F(ge_effect_f, a_slid_or_flat_picture_shows_the_screen_through_its_clear_surround) {
  qx_tbitmap* b = qx_bitmap_create("disc", 100, 100, 32);
  std::memset(b->picture, 0, static_cast<size_t>(b->size));
  qx_bitmap_drawbox(b, 25, 25, 50, 50, 255, 255, 0, 0, 0, 255, 255, 255, 255);
  ASSERT_EQ(qx_bitmap_save(b, "disc.lmd"), 0);
  qx_bitmap_free(b);
  const struct {
    const char* what;
    std::function<void()> draw;
  } cases[] = {
      {"slide", [&] { fx->slide("disc.lmd", 0, 300, 200, 300, 200, "", 0, 0); }},
      {"flat", [&] { fx->drawflatsprite("disc.lmd", 200, 300); }},
      {"doubleslide", [&] { fx->doubleslide("disc.lmd", "disc.lmd", 0, 300, 200, 300, 200, "", 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fillscreen(kGreen);
    c.draw();
    EXPECT_EQ(pixel(250, 350), kRed) << "the picture's middle";
    EXPECT_EQ(pixel(205, 305), kGreen) << "its clear corner";
    EXPECT_EQ(pixel(290, 390), kGreen) << "its clear corner";
  }
  look("clear-surround");
  // The opaque red block is copied as it is, over the green.
  fillscreen(kGreen);
  fx->drawflatsprite("red.lmd", 200, 300);
  EXPECT_EQ(pixel(201, 301), kRed);
  EXPECT_EQ(pixel(299, 349), kRed);
}

TEST_F(ge_effect_f, clicks_end_a_slide_unless_its_option_forbids_it) {
  struct {
    int32_t option, frames;
  } cases[] = {{0, 14 + 1}, {1, 65}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    fillscreen(kBlack);
    presents = 0;
    probe = [](int32_t n) { clickat(10, n); };
    fx->slide("red.lmd", 0, 300, 500, 300, 1000, "", 0, c.option);
    EXPECT_EQ(presents, c.frames);
    EXPECT_EQ(leftmost(320, kRed), 500);  // ended drawn at the end point
    qx_driver_readinput();
  }
}

TEST_F(ge_effect_f, quit_returns_at_once_without_the_final_state) {
  probe = [&](int32_t n) {
    if (n == 5) engine()->quit();
  };
  fx->slide("red.lmd", 0, 300, 500, 300, 1000, "", 0, 1);
  EXPECT_EQ(presents, 6);
  EXPECT_LT(leftmost(320, kRed), 500);
  // While quit is requested nothing presents.
  fx->fadeout(500);
  fx->irisclose(500);
  fx->strandin("blue.lmd", "green.lmd");
  EXPECT_EQ(presents, 6);
  EXPECT_NE(pixel(0, 0), kGreen);
  engine()->resetquit();
}

TEST_F(ge_effect_f, a_duration_of_zero_runs_no_frame_and_draws_the_final_state) {
  fx->slide("red.lmd", 0, 300, 500, 300, 0, "", 0, 0);
  EXPECT_EQ(presents, 1);
  EXPECT_EQ(leftmost(320, kRed), 500);
  fillscreen(kWhite);
  fx->fadeout(0);
  EXPECT_TRUE(all(kBlack));
  fillscreen(kWhite);
  fx->irisclose(-5);
  EXPECT_TRUE(all(kBlack));
  fx->slidealpha("red.lmd", 512, 384, 0, "", 0);
  EXPECT_EQ(pixel(512, 384), kRed);
  EXPECT_EQ(presents, 4);
}

TEST_F(ge_effect_f, the_iris_blackens_exactly_the_pixels_outside_its_circle) {
  fillscreen(kWhite);
  int32_t checked = 0;
  probe = [&](int32_t n) {
    if (n % 9 != 4) return;
    // The radius of frame n, drawn at the elapsed time 16 n.
    const int32_t r = static_cast<int32_t>(static_cast<float>(600 - 16 * n) / 600.0f * 512.0f);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 768; ++y)
      for (int32_t x = 0; x < 1024; ++x) {
        const int64_t d2 = static_cast<int64_t>(x - 512) * (x - 512) + static_cast<int64_t>(y - 384) * (y - 384);
        wrong += (pixel(x, y) == kBlack) != (d2 >= static_cast<int64_t>(r) * r);
      }
    EXPECT_EQ(wrong, 0) << "frame " << n << " radius " << r;
    ++checked;
  };
  fx->irisclose(600);
  EXPECT_GE(checked, 4);
  EXPECT_TRUE(all(kBlack));
}

TEST_F(ge_effect_f, fadeout_darkens_step_by_step_and_a_click_ends_it) {
  fillscreen(kWhite);
  std::vector<int32_t> greens;
  probe = [&](int32_t) { greens.push_back(pixel(10, 10) >> 5 & 63); };
  fx->fadeout(160);
  ASSERT_EQ(greens.size(), 10u + 1);  // ten frames, then the black one
  for (size_t i = 1; i < greens.size(); ++i) EXPECT_LT(greens[i], greens[i - 1]);
  EXPECT_TRUE(all(kBlack));
  fillscreen(kWhite);
  presents = 0;
  probe = [](int32_t n) { clickat(2, n); };
  fx->fadeout(10000);
  EXPECT_EQ(presents, 6 + 1);
  EXPECT_TRUE(all(kBlack));
}

TEST_F(ge_effect_f, last_frames_of_the_effects) {
  const std::string sprite = "bitmaps/n00_fm08_fe04a.lmd";  // 70 x 70 with an alpha disc
  struct {
    const char* name;
    std::function<void()> run;
    std::function<void()> check;
  } cases[] = {
      {"strandin", [&] { fx->strandin("blue.lmd", "green.lmd"); }, [] { EXPECT_TRUE(all(kGreen)); }},
      {"strandinkeyed", [&] { fx->strandinkeyed("blue.lmd", "green.lmd"); }, [] { EXPECT_TRUE(all(kGreen)); }},
      {"strandinclosing", [&] { fx->strandinclosing("green.lmd"); }, [] { EXPECT_TRUE(all(kGreen)); }},
      {"strandinkeyedclosing", [&] { fx->strandinkeyedclosing("green.lmd"); }, [] { EXPECT_TRUE(all(kGreen)); }},
      {"slidealpha", [&] { fx->slidealpha("red.lmd", 512, 384, 300, "", 0); },
       [] {
         EXPECT_EQ(leftmost(384, kRed), 462);
         EXPECT_EQ(pixel(462, 359), kRed);
         EXPECT_EQ(pixel(461, 384), kBlack);
       }},
      {"slidealphacorner", [&] { fx->slidealphacorner("red.lmd", 100, 200, 300, "", 0); },
       [] { EXPECT_EQ(leftmost(200, kRed), 100); }},
      {"slidealphashrink", [&] { fx->slidealphashrink("red.lmd", 512, 384, 300, "", 0); },
       [] { EXPECT_TRUE(all(kBlack)); }},
      {"zoomin", [&] { fx->zoomin("red.lmd", 0, 0, 300, 400, 10, 5, 300, "", 0, 0); },
       [] {
         EXPECT_EQ(leftmost(425, kRed), 300);
         EXPECT_EQ(pixel(399, 449), kRed);
         EXPECT_EQ(pixel(5, 2), kBlack);  // each frame's rectangle was restored
       }},
      {"zoomout", [&] { fx->zoomout("red.lmd", 300, 400, 0, 0, 10, 5, 300, "", 0, 0); },
       [] { EXPECT_TRUE(all(kBlack)); }},
      {"showsprite", [&] { fx->showsprite(sprite.c_str(), 512, 384, 300); },
       [] {
         EXPECT_NE(pixel(512, 384), kBlack);
         EXPECT_EQ(pixel(477, 349), kBlack);  // the transparent corner
       }},
      {"hidesprite", [&] { fx->hidesprite(sprite.c_str(), "white.lmd", 512, 384, 512, 384, 300); },
       [] { EXPECT_TRUE(all(kWhite)); }},
      {"fadeout", [&] { fx->fadeout(300); }, [] { EXPECT_TRUE(all(kBlack)); }},
      {"irisclose", [&] { fx->irisclose(300); }, [] { EXPECT_TRUE(all(kBlack)); }},
      {"drawflatsprite", [&] { fx->drawflatsprite("red.lmd", 10, 20); }, [] { EXPECT_EQ(leftmost(20, kRed), 10); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fillscreen(kBlack);
    if (std::string(c.name) == "fadeout" || std::string(c.name) == "irisclose") fillscreen(kWhite);
    c.run();
    c.check();
    look(c.name);
  }
}

TEST_F(ge_effect_f, the_two_screen_effects) {
  engine()->setscreen(0);
  fillscreen(kBlack);
  engine()->setscreen(1);
  fx->doublestrandin("blue.lmd", "green.lmd", "blue.lmd", "white.lmd");
  EXPECT_EQ(engine()->getscreen(), 1);
  EXPECT_TRUE(all(kWhite));
  engine()->setscreen(0);
  EXPECT_TRUE(all(kGreen));
  // The double slide leaves the drawing screen as it found it.
  fx->doubleslide("red.lmd", "red.lmd", 0, 0, 600, 300, 200, "", 0);
  EXPECT_EQ(engine()->getscreen(), 0);
  EXPECT_EQ(leftmost(310, kRed), 600);
  engine()->setscreen(1);
  EXPECT_EQ(leftmost(310, kRed), 600);
  EXPECT_EQ(pixel(0, 0), kWhite);
}

TEST_F(ge_effect_f, missing_pictures_and_keys_draw_nothing) {
  fillscreen(kBlue);
  fx->slide("nothere.lmd", 0, 0, 10, 10, 100, "", 0, 0);
  fx->zoomin("nothere.lmd", 0, 0, 10, 10, 5, 5, 100, "", 0, 0);
  fx->zoomout("nothere.lmd", 0, 0, 10, 10, 5, 5, 100, "", 0, 0);
  fx->showsprite("nothere.lmd", 10, 10, 100);
  fx->hidesprite("red.lmd", "nothere.lmd", 10, 10, 10, 10, 100);
  fx->doublestrandin("blue.lmd", "green.lmd", "nothere.lmd", "white.lmd");
  fx->progressivetext("zz9zz9zz", 10, 10, 10, "", 0, 1);
  fx->textmonologue("0a6f4w36", 10, 10, 10, "nothere.lmd", 0, 0, "", 0);
  fx->drawtext("zz9zz9zz", 10, 10, 10, 0, 0, 255);
  EXPECT_EQ(presents, 0);
  EXPECT_TRUE(all(kBlue));
}

TEST_F(ge_effect_f, the_typing_loop_shows_one_more_character_a_frame) {
  const int32_t key = ge_subtitle_find("0a6f4w36");
  ASSERT_GE(key, 0);
  ge_subtitle_settext(key, u"Hello there");
  // Frames showing ink in the text's place (black text on white).
  auto run = [&](int32_t y) {
    fillscreen(kWhite);
    int32_t inked = 0;
    probe = [&](int32_t) {
      for (int32_t i = 0; i < 1024 * 768; ++i)
        if (screen()[i] == kBlack) {
          ++inked;
          return;
        }
    };
    fx->progressivetext("0a6f4w36", 100, y, 20, "", 0, 0);
    return inked;
  };
  // "Hello there": 11 units, 10 frames typing, then the whole text.
  EXPECT_EQ(run(500), 10);
  // The last line stands at 680 (and the text's top 15 below it) for 500 and 400 alike.
  int32_t top = -1;
  for (int32_t y = 0; y < 768 && top < 0; ++y)
    if (leftmost(y, kBlack) >= 0) top = y;
  EXPECT_GE(top, 695);
  EXPECT_LT(top, 695 + 48);
  std::vector<uint16_t> at500(screen(), screen() + 1024 * 768);
  run(400);
  EXPECT_EQ(std::vector<uint16_t>(screen(), screen() + 1024 * 768), at500);
  look("progressivetext");
  // A text of one character shows only in the final frame.
  ge_subtitle_settext(key, u"A");
  EXPECT_EQ(run(300), 0);
  EXPECT_GE(leftmost(300 + 15 + 24, kBlack), 0);
  // A click during the typing ends it with the whole text.
  ge_subtitle_settext(key, u"a longer text to type");
  fillscreen(kWhite);
  presents = 0;
  probe = [](int32_t n) { clickat(4, n); };
  fx->textmonologue("0a6f4w36", 100, 100, 20, "red.lmd", 600, 500, "", 0);
  EXPECT_LT(presents, 12);
  EXPECT_EQ(leftmost(510, kRed), 600);
  look("textmonologue");
}

// A click pressed and let go within one input read (a touchpad's tap)
// ends every loop a click may end, as a longer click does: the effects, a
// skippable wait, the typing, and the held-back click of the module
// manager that keeps screen 0 shown until it is let go.
TEST_F(ge_effect_f, a_click_within_one_read_ends_every_loop_a_click_ends) {
  const int32_t key = ge_subtitle_find("0a6f4w36");
  ASSERT_GE(key, 0);
  ge_subtitle_settext(key, u"A line long enough to type for many more frames than the click needs");
  struct row {
    const char* name;
    std::function<void()> run;
    int32_t unclicked;  // presents without a click
  };
  const row rows[] = {
      {"a slide", [this] { fx->slide("red.lmd", 0, 300, 500, 300, 1000, "", 0, 0); }, 60},
      {"a fade-out", [this] { fx->fadeout(10000); }, 600},
      {"the typing", [this] { fx->progressivetext("0a6f4w36", 100, 500, 20, "", 0, 0); }, 60},
      {"a skippable wait", [] { EXPECT_EQ(engine()->wait(10000, 1), 1); }, 600},
      {"a held-back click",
       [] {
         engine()->holdbutton();
         for (int32_t i = 0; i < 100 && (i < 1 || engine()->getdisplayscreen() == 0); ++i) engine()->frame();
         EXPECT_EQ(engine()->getdisplayscreen(), 1);
       },
       100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    presents = 0;
    probe = [](int32_t n) {
      if (n != 3) return;
      qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, 0);
      qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, 0);
    };
    r.run();
    EXPECT_LE(presents, 8) << "of " << r.unclicked << " without the click";
    probe = nullptr;
    qx_driver_readinput();
    qx_driver_readinput();
  }
}
