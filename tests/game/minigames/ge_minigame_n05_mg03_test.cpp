// Symbol codes played through the real input path: the intro card clicked
// away, tiles held and let go frame by frame under the virtual clock; the
// result, the part flags, the entered code and the sounds heard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_minigame_n05_mg03.hpp"
#include "ge_test_minigame.h"
#include "qx_sys.h"

namespace {

class ge_minigame_n05_mg03_f : public ge_test_minigamefixture {
 protected:
  void SetUp() override {
    ge_test_minigamefixture::SetUp();
    qx_sys_initrandom(5);
    ge_minigame_n05_mg03_resetparts();
  }
  void TearDown() override {
    ge_minigame_n05_mg03_resetparts();
    ge_test_minigamefixture::TearDown();
  }
};

constexpr int32_t kSymbolValidate = -1;
constexpr int32_t kSymbolLeave = -2;

// Where a press lands: the middle of a tile, of validate or of leave.
void symbolspot(int32_t press, int32_t* x, int32_t* y) {
  if (press == kSymbolValidate || press == kSymbolLeave) {
    *x = press == kSymbolValidate ? 750 + 110 : 20 + 110;
    *y = 670 + 40;
    return;
  }
  *x = 24 + 200 * (press % 5) + 80;
  *y = 250 + 200 * (press / 5) + 80;
}

// The board reads the engine's raw button. A held press: the release is
// queued in the frame that sees it held, so that a press which ends the
// board is let go at that frame's poll.
void symbolhold(ge_test_gestures& g, int32_t x, int32_t y) {
  g.press(x, y);
  g.idle(1);
  g.release();
  g.idle(1);
}

// A click pressed and let go between two frames.
void symbolquick(ge_test_gestures& g, int32_t x, int32_t y) {
  g.quickclick(x, y);
  g.idle(2);
}

struct symbolrun {
  std::vector<int32_t> presses;  // tiles, then validate or leave
  int32_t result;
  std::vector<uint8_t> parts;  // the flags afterwards
  const char* code;            // entered when the board ended
};

int32_t symbolplay(const symbolrun& run, std::string* code, bool quick) {
  ge_test_gestures g("ge_minigame_n05_mg03", true);
  for (int32_t press : run.presses) {
    int32_t x = 0, y = 0;
    symbolspot(press, &x, &y);
    if (press == kSymbolValidate || press == kSymbolLeave)
      g.act("code", [code] { *code = ge_minigame_n05_mg03::getinstance()->getcode(); });
    quick ? symbolquick(g, x, y) : symbolhold(g, x, y);
  }
  // A board that missed its last press is ended, so that the test fails
  // rather than waits.
  g.idle(30);
  g.act("still open", [] {
    ADD_FAILURE() << "the board did not end";
    ge_gameengine::getinstance()->quit();
  });
  const int32_t result = ge_minigame_n05_mg03_play();
  ge_gameengine::getinstance()->resetquit();
  EXPECT_GE(g.left(), 2u) << "the board ended at the last press";
  return result;
}

}  // namespace

// The level's four codes, each once per level run, with refusals between:
// an accepted code returns 1 and sets its part; the same code again, a
// code of one digit and leaving return 0 and set nothing. Played with
// held presses, then again with clicks pressed and let go between two
// frames.
TEST_F(ge_minigame_n05_mg03_f, the_level_five_codes_are_each_accepted_once) {
  const symbolrun runs[] = {
      {{4, 8, kSymbolValidate}, 1, {1, 0, 0, 0}, "48"},
      {{4, 8, kSymbolValidate}, 0, {1, 0, 0, 0}, "48"},
      // A third tile is heard but changes nothing.
      {{6, 5, 1, kSymbolValidate}, 1, {1, 1, 0, 0}, "65"},
      {{9, kSymbolValidate}, 0, {1, 1, 0, 0}, "9"},
      {{9, 2, kSymbolLeave}, 0, {1, 1, 0, 0}, "92"},
      {{9, 2, kSymbolValidate}, 1, {1, 1, 1, 0}, "92"},
      {{3, 7, kSymbolValidate}, 1, {1, 1, 1, 1}, "37"},
      {{3, 7, kSymbolValidate}, 0, {1, 1, 1, 1}, "37"},
  };
  for (const bool quick : {false, true}) {
    ge_minigame_n05_mg03_resetparts();
    for (const symbolrun& run : runs) {
      SCOPED_TRACE(::testing::PrintToString(run.presses) + (quick ? " quick" : " held"));
      ge_test_soundlog sounds;
      std::string code;
      EXPECT_EQ(symbolplay(run, &code, quick), run.result);
      EXPECT_EQ(code, run.code);
      EXPECT_EQ(std::vector<uint8_t>(ge_minigame_n05_mg03_partsdone, ge_minigame_n05_mg03_partsdone + 4), run.parts);
      const bool left = run.presses.back() == kSymbolLeave;
      EXPECT_EQ(sounds.count("sounds/n00_sf01.snd"), static_cast<int32_t>(run.presses.size()) - 1);
      EXPECT_EQ(sounds.count("sounds/n00_sf04.snd"), left ? 1 : 0);
      EXPECT_EQ(sounds.count("sounds/n00_sf02.snd"), left ? 0 : 1);
      EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), run.result);
      EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), left || run.result ? 0 : 1);
      EXPECT_EQ(ge_minigame_n05_mg03::peekinstance(), nullptr);
      EXPECT_EQ(engine()->findmodule("ge_minigame_n05_mg03"), nullptr);
      EXPECT_EQ(engine()->getlevel(), 0);
      EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
    }
    EXPECT_TRUE(ge_minigame_n05_mg03_allpartsdone());
  }
}

// The second view takes no tile presses; its return button brings the
// board back. A press that starts beside the tiles and slides onto one
// enters that tile once, however long it is held. A press on leave let go
// beside it leaves nothing.
TEST_F(ge_minigame_n05_mg03_f, the_second_view_and_a_sliding_press) {
  ge_test_gestures g("ge_minigame_n05_mg03", true);
  int32_t shownscreen = -1;
  g.clickbutton([] { return ge_minigame_n05_mg03::getinstance()->getviewbutton(); });
  g.idle(2);
  g.act("view", [this, &shownscreen] { shownscreen = engine()->getdisplayscreen(); });
  symbolhold(g, 104, 330);
  g.clickbutton([] { return ge_minigame_n05_mg03::getinstance()->getreturnbutton(); });
  g.idle(2);
  g.press(500, 200);
  g.idle(2);
  g.move(4 * 200 + 104, 330);
  g.idle(3);
  g.move(3 * 200 + 104, 330);
  g.idle(3);
  g.release();
  g.idle(1);
  g.press(130, 710);
  g.idle(2);
  g.move(500, 200);
  g.idle(1);
  g.release();
  g.idle(2);
  symbolhold(g, 704, 530);
  std::string code;
  g.act("code", [&code] { code = ge_minigame_n05_mg03::getinstance()->getcode(); });
  symbolhold(g, 860, 710);
  EXPECT_EQ(ge_minigame_n05_mg03_play(), 1);
  EXPECT_EQ(shownscreen, 0);
  EXPECT_EQ(code, "48");
  EXPECT_EQ(ge_minigame_n05_mg03_partsdone[0], 1);
}

// The first frame: the board's tiles, leave, validate and the view button
// where the rules put them.
TEST_F(ge_minigame_n05_mg03_f, the_first_frame_shows_the_board) {
  ge_test_gestures g("ge_minigame_n05_mg03", true);
  g.shoot("n05_mg03_first");
  std::vector<uint16_t> pixels;
  g.act("read", [&pixels] {
    for (auto [x, y] : {std::pair{104, 330}, {24 + 200 * 4 + 80, 450 + 80}, {130, 710}, {860, 710}, {120, 45}})
      pixels.push_back(shown(x, y));
  });
  symbolhold(g, 130, 710);
  EXPECT_EQ(ge_minigame_n05_mg03_play(), 0);
  const std::vector<uint16_t> expected = {
      picturepixel("bitmaps/n05_mg03_fe011a.lmd", 80, 80), picturepixel("bitmaps/n05_mg03_fe010a.lmd", 80, 80),
      picturepixel("bitmaps/n05_mg03_fe12a.lmd", 110, 40), picturepixel("bitmaps/n05_mg03_fe13a.lmd", 110, 40),
      picturepixel("bitmaps/n05_mg03_fe15a.lmd", 110, 35)};
  EXPECT_EQ(pixels, expected);
}
