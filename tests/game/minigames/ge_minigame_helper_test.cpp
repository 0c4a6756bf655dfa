// The minigame base: its pictures (absent ones included), the picture shown
// once, and the end-of-game steps under the virtual clock; the harness's
// random seed and sound log.
#include <gtest/gtest.h>

#include "ge_minigame_helper.hpp"
#include "ge_test_minigame.h"
#include "qx_sys.h"
#include "qx_test_kes.h"

namespace {

class ge_minigame_helper_f : public ge_test_minigamefixture {};

constexpr char kHelperLogo[] = "bitmaps/n00_fm00_fe03.lmd";   // 1024 x 768
constexpr char kHelperButton[] = "bitmaps/n00_fm08_fe01a.lmd";  // 260 x 70

}  // namespace

TEST_F(ge_minigame_helper_f, pictures_replace_their_slot_and_an_absent_one_is_empty_and_silent) {
  ge_minigame_helper h;
  qx_winbox_consolinstall();
  std::vector<std::string> lines = qx_test_console([&] {
    h.setsprite(kHelperLogo);
    h.setsprite(kHelperButton);
    h.setpicture("bitmaps/no_such_picture.lmd");
  });
  qx_winbox_consoluninstall();
  EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
  ASSERT_NE(h.sprite, nullptr);
  EXPECT_EQ(h.sprite->getsizex(), 260);
  EXPECT_EQ(h.sprite->getbitpixel(), 16);
  EXPECT_EQ(h.picture, nullptr);
  EXPECT_EQ(ge_minigame_sizex(h.picture), 0);
  EXPECT_EQ(ge_minigame_contains(h.picture, 0, 0, 0, 0), 0) << "an absent picture holds no point";
  EXPECT_EQ(ge_minigame_contains(h.sprite, 10, 10, 269, 79), 1);
  EXPECT_EQ(ge_minigame_contains(h.sprite, 10, 10, 270, 79), 0);
  // Drawing an absent picture and showing none do nothing.
  ge_minigame_draw(h.picture, 0, 0, 0, 255, 255);
  const int32_t before = presented();
  h.showpicture();
  EXPECT_EQ(presented(), before);
  EXPECT_EQ(h.pictureshown, 0);
  h.freepictures();
  EXPECT_EQ(h.sprite, nullptr);
}

TEST_F(ge_minigame_helper_f, the_picture_is_shown_once_per_instance) {
  ge_minigame_helper h;
  h.setpicture(kHelperLogo);
  const int32_t before = presented();
  h.showpicture();
  EXPECT_EQ(presented(), before + 1);
  EXPECT_EQ(h.pictureshown, 1);
  EXPECT_EQ(engine()->getscreen(), 1) << "drawing goes back to screen 1";
  h.showpicture();
  EXPECT_EQ(presented(), before + 1);
  h.freepictures();
}

// The end delay counts the frame times down and ends the loop once below 0;
// losing and leaving end it at once with their results.
TEST_F(ge_minigame_helper_f, end_of_game_steps) {
  struct row {
    int32_t winning, losing, leaving, enddelay, frames, result;
  };
  // 16 ms frames: 2000 ms go below 0 in the 126th frame, 1500 in the 94th.
  const row rows[] = {
      {1, 0, 0, 2000, 125, GE_MINIGAME_RUNNING}, {1, 0, 0, 2000, 126, GE_MINIGAME_WON},
      {1, 0, 0, 1500, 94, GE_MINIGAME_WON},      {1, 0, 0, 1500, 93, GE_MINIGAME_RUNNING},
      {0, 1, 0, 2000, 1, GE_MINIGAME_LOST},      {0, 0, 1, 2000, 1, GE_MINIGAME_LEFT},
      {1, 1, 1, 2000, 1, GE_MINIGAME_RUNNING},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.winning << r.losing << r.leaving << " " << r.enddelay << " " << r.frames);
    ge_minigame_helper h;
    h.winning = r.winning;
    h.losing = r.losing;
    h.leaving = r.leaving;
    h.enddelay = r.enddelay;
    engine()->resetexit();
    int32_t stopped = 0;
    for (int32_t i = 0; i < r.frames; ++i) {
      runframes(1);
      stopped += h.runendofgame();
    }
    EXPECT_EQ(stopped, r.frames) << "the update stops at its end step";
    EXPECT_EQ(h.result, r.result);
    EXPECT_EQ(engine()->isexit(), r.result != GE_MINIGAME_RUNNING ? 1 : 0);
  }
  ge_minigame_helper idle;
  EXPECT_EQ(idle.runendofgame(), 0) << "a running game goes on to its rules";
}

TEST_F(ge_minigame_helper_f, every_test_starts_from_the_same_random_numbers) {
  const uint32_t first = qx_sys_getrandom();
  qx_sys_initrandom(kRandomSeed);
  EXPECT_EQ(qx_sys_getrandom(), first);
}

TEST_F(ge_minigame_helper_f, the_sound_log_names_each_sound_started) {
  ge_test_soundlog log;
  ge_minigame_sound("sounds/n00_sf01.snd");
  ge_minigame_sound("sounds/n00_sf01.snd");
  EXPECT_EQ(log.count("sounds/n00_sf01.snd"), 2) << ::testing::PrintToString(log.names());
  EXPECT_EQ(log.names().size(), 2u) << ::testing::PrintToString(log.names());
}
