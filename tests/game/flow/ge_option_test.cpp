// The options screen through the flow's launcher, played frame by frame on
// the generated data set: the knob conversion both ways for every value,
// the values kept by a visit that touches nothing, the drag rules (only a
// press on a knob grabs it, the track clamps it, the volumes follow at
// once, the invisible third knob), the credits run from it, and its first
// frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_credits.hpp"
#include "ge_game.hpp"
#include "ge_option.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"

namespace {

// Design rows of the knobs' tops, the knob's size, the back and credits
// buttons' middles (the screen is the design screen here).
constexpr int32_t kKnobw = 56, kKnobh = 120;
int32_t optionknobtop(int32_t i) { return 58 + 180 * i; }
constexpr int32_t kOptionbackx = 40 + 130, kOptionbacky = 620 + 35;

class ge_option_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    flow = ge_game::getinstance();
    slot = ge_zerlan::getinstance()->getcurrentprofile();
  }
  void TearDown() override {
    ge_game::deleteinstance();
    ge_test_frontfixture::TearDown();
  }
  // The profile's three values set, the screen run with the player's
  // steps, then left by the back button.
  void runoptions(ge_test_player& player, uint8_t music, uint8_t sound, uint8_t third) {
    slot->musicvolume = music;
    slot->soundvolume = sound;
    slot->option3 = third;
    player.clickat("ge_option", kOptionbackx, kOptionbacky);
    flow->showoptions();
    EXPECT_FALSE(player.stalled());
    EXPECT_EQ(player.left(), 0u);
    EXPECT_EQ(ge_option::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("ge_option"), nullptr);
  }
  ge_game* flow = nullptr;
  ge_profileslot* slot = nullptr;
};

}  // namespace

TEST(ge_option, every_value_reads_back_from_its_knob_position) {
  for (int32_t v = 0; v < 256; ++v) {
    const int32_t p = ge_option_knobposition(v);
    EXPECT_GE(p, GE_OPTION_KNOBMIN) << v;
    EXPECT_LE(p, GE_OPTION_KNOBMAX) << v;
    EXPECT_EQ(ge_option_knobvalue(p), v) << "value " << v << " at " << p;
  }
  struct row {
    int32_t position, value;
  } rows[] = {{360, 0}, {855, 255}, {607, 128}, {0, 0}, {-5000, 0}, {2000, 255}, {853, 255}, {361, 1}};
  for (const row& r : rows) EXPECT_EQ(ge_option_knobvalue(r.position), r.value) << r.position;
  EXPECT_EQ(ge_option_knobposition(128), 607);
  EXPECT_EQ(ge_option_knobposition(-1), 360);
  EXPECT_EQ(ge_option_knobposition(300), ge_option_knobposition(255));
}

TEST_F(ge_option_f, a_visit_that_touches_nothing_keeps_the_three_values) {
  struct row {
    uint8_t music, sound, third;
  } rows[] = {{0, 128, 255}, {255, 1, 254}, {77, 200, 3}, {255, 255, 255}};
  for (const row& r : rows) {
    ge_test_player player(true);
    runoptions(player, r.music, r.sound, r.third);
    EXPECT_EQ(slot->musicvolume, r.music);
    EXPECT_EQ(slot->soundvolume, r.sound);
    EXPECT_EQ(slot->option3, r.third);
    EXPECT_EQ(ge_option_getknob(0), ge_option_knobposition(r.music));
  }
}

TEST_F(ge_option_f, the_first_frame_shows_the_background_the_buttons_and_two_knobs) {
  ge_test_player player(true);
  uint16_t corner = 0, knob0 = 0, knob1 = 0, knob2 = 0, track2 = 0;
  player.add("look", ge_test_player::listed("ge_option"), [&] {
    saveframe(framepath("options"));
    corner = shown(2, 2);
    knob0 = shown(607 + kKnobw / 2, optionknobtop(0) + kKnobh / 2);
    knob1 = shown(ge_option_knobposition(10) + kKnobw / 2, optionknobtop(1) + kKnobh / 2);
    knob2 = shown(607 + kKnobw / 2, optionknobtop(2) + kKnobh / 2);
    track2 = picturepixel("bitmaps/n00_fm09_fe01.lmd", 607 + kKnobw / 2, optionknobtop(2) + kKnobh / 2);
  });
  slot->musicvolume = 128;
  slot->soundvolume = 10;
  slot->option3 = 128;
  player.clickat("ge_option", kOptionbackx, kOptionbacky);
  flow->showoptions();
  EXPECT_EQ(player.left(), 0u);
  const uint16_t knobpixel = picturepixel("bitmaps/n00_fm09_fe02.lmd", kKnobw / 2, kKnobh / 2);
  EXPECT_EQ(corner, picturepixel("bitmaps/n00_fm09_fe01.lmd", 2, 2));
  EXPECT_EQ(knob0, knobpixel);
  EXPECT_EQ(knob1, knobpixel);
  // The third knob is not drawn.
  EXPECT_EQ(knob2, track2);
  EXPECT_NE(knob2, knobpixel);
}

TEST_F(ge_option_f, only_a_press_on_a_knob_drags_it_and_the_track_clamps_it) {
  struct row {
    std::string name;
    int32_t slider;      // the knob pressed (-1: beside every knob)
    int32_t tox;         // where the pointer goes while held
    int32_t music, sound, third;  // the values after the screen
  } rows[] = {
      {"music fully left", 0, 10, 0, 128, 128},
      {"music fully right", 0, 1020, 255, 128, 128},
      {"sound effects to the middle", 1, 607, 128, 128, 128},
      {"sound effects to the left end", 1, 360, 128, 0, 128},
      {"the invisible third knob", 2, 1000, 128, 128, 255},
      {"a press on the track beside the knob", -1, 100, 128, 128, 128},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ge_test_player player(true);
    const int32_t i = r.slider < 0 ? 0 : r.slider;
    const int32_t y = optionknobtop(i) + kKnobh / 2;
    const int32_t x = r.slider < 0 ? 800 : 607 + kKnobw / 2;
    std::vector<int32_t> during;
    player.add("press", ge_test_player::listed("ge_option"), [&player, x, y] { player.press(x, y); });
    // Onto the knob while held: a press beside it grabbed nothing.
    player.add("over", ge_test_player::after(1), [&player, x, y, &r] { player.moveto(r.slider < 0 ? 607 + 20 : x, y); });
    player.add("move", ge_test_player::after(1), [&player, &r, y] { player.moveto(r.tox, y); });
    player.add("read", ge_test_player::after(1), [&] {
      during = {ge_option::peekinstance()->getdragged(), slot->musicvolume, slot->soundvolume, slot->option3};
      player.letgo();
    });
    player.add("after", ge_test_player::after(1), [&] {
      EXPECT_EQ(ge_option::peekinstance()->getdragged(), -1);
      // Let go anywhere: the knob stays.
      player.moveto(500, 700);
    });
    runoptions(player, 128, 128, 128);
    ASSERT_EQ(during.size(), 4u);
    EXPECT_EQ(during[0], r.slider);
    // The volumes follow the knob while it moves; the third value waits for
    // the screen to close.
    EXPECT_EQ(during[1], r.music);
    EXPECT_EQ(during[2], r.sound);
    EXPECT_EQ(during[3], 128);
    EXPECT_EQ(slot->musicvolume, r.music);
    EXPECT_EQ(slot->soundvolume, r.sound);
    EXPECT_EQ(slot->option3, r.third);
  }
}

TEST_F(ge_option_f, the_credits_button_runs_the_credits_and_comes_back) {
  ge_test_player player(true);
  int32_t creditsseen = 0;
  player.clickat("ge_option", 820 + 90, 620 + 35);
  player.add("credits", ge_test_player::listed("ge_credits"), [&] {
    creditsseen = ge_credits::peekinstance() != nullptr && ge_option::peekinstance() != nullptr;
    ge_button* back = ge_credits::peekinstance()->getbutton();
    player.clickbutton(back);
  });
  player.add("options again", ge_test_player::after(2), [&] { EXPECT_EQ(ge_credits::peekinstance(), nullptr); });
  runoptions(player, 40, 50, 60);
  EXPECT_EQ(creditsseen, 1);
  EXPECT_EQ(slot->musicvolume, 40);
}
