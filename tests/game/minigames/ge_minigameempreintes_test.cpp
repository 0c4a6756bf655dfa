// Fingerprints, played by real input: the print dusted all over, developed
// and measured through the level-3 launcher; the winning threshold pinned
// on a print of the test's own.
#include <gtest/gtest.h>

#include "ge_game.hpp"
#include "ge_minigameempreintes.hpp"
#include "ge_test_minigame.h"
#include "qx_lowdriver_headless.h"

namespace {

class ge_minigameempreintes_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_game::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

// The right button pressed in one frame and released in the next.
void empreintes_rightclick(ge_test_gestures& script) {
  script.act("right down", [] { qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_RIGHT); });
  script.act("right up", [] { qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_RIGHT); });
}

}  // namespace

// Dusting the middle of the surface row by row covers the whole print; the
// release develops it, the right click measures it: won after the end delay.
TEST_F(ge_minigameempreintes_f, the_print_dusted_all_over_wins) {
  ge_test_soundlog sounds;
  ge_game* flow = ge_game::getinstance();
  ge_test_gestures script("empreintes", true);
  script.shoot("first");
  script.press(340, 180);
  for (int32_t y = 180; y <= 590; y += 30)
    for (int32_t x = 340; x <= 690; x += 30) script.move(y % 60 ? 1030 - x : x, y);
  script.release();
  script.idle(2);
  script.shoot("dusted");
  empreintes_rightclick(script);
  script.idle(2);
  script.until("won", [] { return ge_minigameempreintes::getinstance()->winning == 1; });
  script.idle(400);
  script.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_EQ(flow->playempreintes(), 1);
  EXPECT_EQ(script.left(), 2u) << "won at the measurement";
  EXPECT_EQ(sounds.count("sounds/n03_sf07.snd"), 1) << "the spray sound starts once a press";
  EXPECT_EQ(sounds.count("sounds/n03_sf08.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
}

// A print of 100 x 100 opaque pixels developed but for a block of 3,431
// pixels wins at the measurement; 3,432 undeveloped pixels do not.
TEST_F(ge_minigameempreintes_f, the_measurement_wins_below_3432_undeveloped_pixels) {
  struct row {
    int32_t w, h;  // the undeveloped block (w x h pixels)
    int32_t winning;
  };
  const row rows[] = {{47, 73, 1}, {52, 66, 0}, {0, 0, 1}, {100, 100, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.w * r.h);
    ge_minigameempreintes* game = ge_minigameempreintes::getinstance();
    engine()->addmodule(game);
    game->reset();
    game->setprint("bitmaps/n03_mg01_fe03.lmd");
    qx_bitmap* print = game->getprint();
    qx_bitmap* developed = game->getresult();
    ASSERT_NE(print, nullptr);
    ASSERT_NE(developed, nullptr);
    print->drawbox(0, 0, print->getsizex(), print->getsizey(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    print->drawbox(400, 300, 100, 100, 255, 40, 40, 40, 0, 0, 0, 0, 0);
    developed->drawbox(400, 300, 100, 100, 255, 40, 40, 40, 0, 0, 0, 0, 0);
    developed->drawbox(400, 300, r.w, r.h, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    press(700, 600, 1);
    runframes(1);
    release(700, 600, 1);
    runframes(2);
    EXPECT_FLOAT_EQ(game->getcoverage(), 786432.0f - static_cast<float>(r.w * r.h));
    EXPECT_EQ(game->winning, r.winning);
    game->close();
    ge_minigameempreintes::deleteinstance();
  }
}
