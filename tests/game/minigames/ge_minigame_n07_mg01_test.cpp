// Picture restoring played through the real input path, by the level-7
// launcher: the pointer moved beside each hidden mark (nothing found),
// then onto it (found), frame by frame under the virtual clock; the
// looping sound and what the first frame shows.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ge_game.hpp"
#include "ge_minigame_n07_mg01.hpp"
#include "ge_test_minigame.h"
#include "qx_bitmap.h"
#include "qx_sys.h"

namespace {

class ge_minigame_n07_mg01_f : public ge_test_minigamefixture {
 protected:
  void SetUp() override {
    ge_test_minigamefixture::SetUp();
    qx_sys_initrandom(7);
  }
  void TearDown() override {
    ge_game::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

int32_t restorecurrent() {
  ge_minigame_n07_mg01* game = ge_minigame_n07_mg01::peekinstance();
  return game ? game->getcurrent() : -1;
}

}  // namespace

// Each picture's mark is found with the pointer on it and not a pixel
// beside it; after the fourth the looping sound stops and the launcher
// returns 1.
TEST_F(ge_minigame_n07_mg01_f, each_mark_is_found_under_the_pointer_and_not_beside_it) {
  ge_test_soundlog sounds;
  ge_game* flow = ge_game::getinstance();
  const char* hidden[4] = {"bitmaps/n07_mg01_fe03b.lmd", "bitmaps/n07_mg01_fe04b.lmd", "bitmaps/n07_mg01_fe05b.lmd",
                           "bitmaps/n07_mg01_fe06b.lmd"};
  ge_test_gestures g("ge_minigame_n07_mg01", true);
  int32_t loopchannel = -1, loopstate = -2;
  g.act("loop", [&] {
    loopchannel = ge_minigame_n07_mg01::getinstance()->getloopchannel();
    loopstate = qx_sound_getstate(loopchannel);
  });
  std::vector<int32_t> beside;
  for (int32_t i = 0; i < 4; ++i) {
    const auto [mx, my] = ge_test_redmark(hidden[i]);
    ASSERT_GE(mx, 1) << hidden[i];
    g.move(mx - 1, my + 4);
    g.idle(3);
    g.act("beside", [&beside] { beside.push_back(restorecurrent()); });
    g.move(mx, my + 4);
    // The fourth find ends the run in the frame it is made.
    if (i < 3) g.until("found", [i] { return restorecurrent() != i; });
  }
  EXPECT_EQ(flow->playn07mg01(), 1);
  EXPECT_EQ(g.left(), 0u);
  EXPECT_EQ(beside, (std::vector<int32_t>{0, 1, 2, 3})) << "a pixel beside the mark finds nothing";
  EXPECT_GE(loopchannel, 0);
  EXPECT_EQ(loopstate, 0) << "the loop plays while the pictures are searched";
  EXPECT_EQ(qx_sound_getstate(loopchannel), -1) << "the loop stops at the fourth find";
  EXPECT_EQ(sounds.count("sounds/n07_sf17.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n07_sf16.snd"), 4);
  EXPECT_EQ(ge_minigame_n07_mg01::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("ge_minigame_n07_mg01"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
}

// The first frame shows the first picture with the lens around the
// pointer; quitting then stops the loop when the object is deleted.
TEST_F(ge_minigame_n07_mg01_f, the_first_frame_shows_the_lens_and_a_quit_stops_the_loop) {
  ge_game* flow = ge_game::getinstance();
  ge_test_gestures g("ge_minigame_n07_mg01", true);
  g.move(600, 420);
  g.idle(2);
  g.shoot("n07_mg01_first");
  std::vector<uint16_t> pixels;
  int32_t loopchannel = -1;
  g.act("read", [&] {
    for (auto [x, y] : {std::pair{10, 10}, {1000, 700}, {600, 420}, {630, 400}}) pixels.push_back(shown(x, y));
    loopchannel = ge_minigame_n07_mg01::getinstance()->getloopchannel();
  });
  g.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_EQ(flow->playn07mg01(), 1);
  engine()->resetquit();
  const std::vector<uint16_t> expected = {
      picturepixel("bitmaps/n07_mg01_fe03a.lmd", 10, 10), picturepixel("bitmaps/n07_mg01_fe03a.lmd", 1000, 700),
      picturepixel("bitmaps/n07_mg01_fe03b.lmd", 600, 420), picturepixel("bitmaps/n07_mg01_fe03b.lmd", 630, 400)};
  EXPECT_EQ(pixels, expected);
  EXPECT_NE(pixels[0], pixels[2]) << "the lens shows the hidden picture";
  EXPECT_GE(loopchannel, 0);
  EXPECT_EQ(qx_sound_getstate(loopchannel), -1);
}

// The marks found are counted in a band at the top left; a press and
// release within one frame on the way back at the bottom left ends the run
// unfinished: the launcher returns 0 and the loop stops.
TEST_F(ge_minigame_n07_mg01_f, the_count_shows_and_a_quick_click_on_the_way_back_leaves_unfinished) {
  ge_game* flow = ge_game::getinstance();
  ge_test_gestures g("ge_minigame_n07_mg01", true);
  g.move(600, 420);
  g.idle(2);
  uint16_t band = 0;
  int32_t loopchannel = -1;
  g.act("read", [&] {
    band = shown(30, 30);
    loopchannel = ge_minigame_n07_mg01::getinstance()->getloopchannel();
  });
  g.act("leave", [&g] {
    g.raw().press(20 + 110, 680 + 35);
    g.raw().letgo();
  });
  EXPECT_EQ(flow->playn07mg01(), 0);
  EXPECT_EQ(g.left(), 0u);
  EXPECT_NE(band, picturepixel("bitmaps/n07_mg01_fe03a.lmd", 30, 30)) << "the count's band";
  EXPECT_GE(loopchannel, 0);
  EXPECT_EQ(qx_sound_getstate(loopchannel), -1);
  EXPECT_EQ(ge_minigame_n07_mg01::peekinstance(), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
}
