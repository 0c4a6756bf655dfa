// The keypad played through the real input path: its intro card clicked
// away, symbols and buttons clicked frame by frame under the virtual clock;
// the result, the failure counter, the entry row, a refused code's sign and
// the sounds heard.
#include <gtest/gtest.h>

#include <vector>

#include "ge_minigame_n01_mg01.hpp"
#include "ge_test_minigame.h"
#include "qx_screen.h"

namespace {

class ge_minigame_n01_mg01_f : public ge_test_minigamefixture {};

constexpr int32_t kKeypadValidate = -1;
constexpr int32_t kKeypadLeave = -2;

const ge_button* keypadbutton(int32_t which) {
  ge_minigame_n01_mg01* k = ge_minigame_n01_mg01::peekinstance();
  if (!k) return nullptr;
  if (which == kKeypadValidate) return k->getvalidatebutton();
  if (which == kKeypadLeave) return k->getleavebutton();
  return k->getsymbolbutton(which);
}

struct keypadrun {
  std::vector<int32_t> presses;  // symbols, validate, leave, in order
  int32_t result;
  int32_t failures;  // added to the counter
  int32_t symbolsounds;
  int32_t refused;  // refusal sounds heard
};

// Plays the presses; records the entry count after each validate that
// does not end the keypad.
int32_t keypadplay(const keypadrun& run, std::vector<int32_t>* rowsaftervalidate, const std::string& shot = "") {
  ge_test_gestures g("ge_minigame_n01_mg01", true);
  if (!shot.empty()) g.shoot(shot);
  for (size_t i = 0; i < run.presses.size(); ++i) {
    const int32_t press = run.presses[i];
    g.clickbutton([press] { return keypadbutton(press); });
    if (press == kKeypadValidate && i + 1 < run.presses.size()) {
      // The click is seen by the keypad in the frame after the release.
      g.idle(2);
      g.act("row", [rowsaftervalidate] {
        if (ge_minigame_n01_mg01* k = ge_minigame_n01_mg01::peekinstance())
          rowsaftervalidate->push_back(k->getentrycount());
      });
    }
  }
  const int32_t result = ge_minigame_n01_mg01_play();
  EXPECT_EQ(g.left(), 0u) << "every gesture was played before the keypad ended";
  return result;
}

}  // namespace

TEST_F(ge_minigame_n01_mg01_f, codes_entered_validated_and_left) {
  const keypadrun runs[] = {
      // The code in order is accepted; failures unchanged.
      {{5, 5, 7, 8, 0, kKeypadValidate}, 1, 0, 5, 0},
      // The same symbols in another order are refused, counted, the row
      // cleared; then the player leaves.
      {{5, 7, 5, 8, 0, kKeypadValidate, kKeypadLeave}, 0, 1, 5, 1},
      // A sixth symbol changes nothing but is heard.
      {{5, 5, 7, 8, 0, 3, kKeypadValidate}, 1, 0, 6, 0},
      // Fewer than five symbols are a refused code.
      {{5, 5, 7, kKeypadValidate, kKeypadLeave}, 0, 1, 3, 1},
      // A refused code, then the right one.
      {{1, kKeypadValidate, 5, 5, 7, 8, 0, kKeypadValidate}, 1, 1, 6, 1},
      // Leaving at once.
      {{kKeypadLeave}, 0, 0, 0, 0},
  };
  for (const keypadrun& run : runs) {
    SCOPED_TRACE(::testing::PrintToString(run.presses));
    ge_minigame_n01_mg01_failures = 7;
    ge_test_soundlog sounds;
    std::vector<int32_t> rows;
    EXPECT_EQ(keypadplay(run, &rows), run.result);
    EXPECT_EQ(ge_minigame_n01_mg01_failures, 7 + run.failures);
    EXPECT_EQ(rows, std::vector<int32_t>(static_cast<size_t>(run.refused), 0)) << "each refusal clears the row";
    EXPECT_EQ(sounds.count("sounds/n00_sf01.snd"), run.symbolsounds);
    EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), run.refused);
    EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), run.result);
    EXPECT_EQ(sounds.count("sounds/n00_sf04.snd"), run.result == 0 ? 1 : 0);
    // The play cleans up after itself.
    EXPECT_EQ(ge_minigame_n01_mg01::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("ge_minigame_n01_mg01"), nullptr);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  }
  ge_minigame_n01_mg01_failures = 0;
}

TEST_F(ge_minigame_n01_mg01_f, entered_symbols_are_drawn_left_to_right_in_the_row) {
  ge_test_gestures g("ge_minigame_n01_mg01", true);
  g.shoot("first");
  for (int32_t s : {5, 5, 7}) g.clickbutton([s] { return keypadbutton(s); });
  g.idle(2);
  g.shoot("three");
  uint32_t row[3] = {};
  g.act("read", [&row] {
    // Each place of the row shows its symbol's entry picture, a step of 87
    // to the right of the last, from 260 at the height 52.
    for (int32_t i = 0; i < 3; ++i) row[i] = static_cast<uint32_t>(shown(260 + 87 * i + 40, 52 + 40));
  });
  g.clickbutton([] { return keypadbutton(kKeypadLeave); });
  EXPECT_EQ(ge_minigame_n01_mg01_play(), 0);
  EXPECT_EQ(row[0], row[1]) << "the same symbol twice";
  EXPECT_NE(row[0], row[2]) << "5 and 7 differ";
  EXPECT_EQ(row[0], picturepixel("bitmaps/n01_mg01_fe06d.lmd", 40, 40));
  EXPECT_EQ(row[2], picturepixel("bitmaps/n01_mg01_fe08d.lmd", 40, 40));
}

// A refused code shows in the row: each place a red cross, the words under
// them, for a moment; then the empty places again. A symbol entered
// meanwhile ends the refusal at once and takes the row's first place.
TEST_F(ge_minigame_n01_mg01_f, a_refused_code_shows_in_the_row_for_a_moment_or_until_the_next_symbol) {
  // Pure white pixels under the row, where the refusal's words go.
  auto words = [] {
    int32_t white = 0;
    for (int32_t y = 140; y < 250; ++y)
      for (int32_t x = 100; x < 924; ++x) white += shown(x, y) == 0xFFFF;
    return white;
  };
  auto refusalat = [](int32_t place) {
    return shown(260 + 87 * place + 10, 52 + 40) == picturepixel("bitmaps/n01_mg01_fe14.lmd", 10, 40);
  };
  auto emptyat = [](int32_t place) {
    const int32_t x = 260 + 87 * place + 10, y = 52 + 40;
    return shown(x, y) == picturepixel("bitmaps/n01_mg01_fe01.lmd", x, y);
  };
  ge_test_gestures g("ge_minigame_n01_mg01", true);
  int32_t before = -1, during = -1, after = -1, shownplaces = 0, emptyplaces = 0, time = -1;
  bool emptybefore = false;
  g.act("before", [&] {
    before = words();
    emptybefore = emptyat(0) && emptyat(4);
  });
  g.clickbutton([] { return keypadbutton(1); });
  g.clickbutton([] { return keypadbutton(kKeypadValidate); });
  g.idle(2);
  g.shoot("refused");
  g.act("refused", [&] {
    during = words();
    for (int32_t i = 0; i < 5; ++i) shownplaces += refusalat(i);
    time = ge_minigame_n01_mg01::peekinstance()->getrefusaltime();
  });
  // 1.5 s of 16 ms frames, and a few more.
  g.idle(100);
  g.act("gone", [&] {
    after = words();
    for (int32_t i = 0; i < 5; ++i) emptyplaces += emptyat(i);
  });
  // Refused again, then a symbol at once.
  g.clickbutton([] { return keypadbutton(kKeypadValidate); });
  g.idle(2);
  g.clickbutton([] { return keypadbutton(7); });
  g.idle(2);
  int32_t timeafter = -1;
  bool symbol = false, restempty = false;
  g.act("symbol", [&] {
    timeafter = ge_minigame_n01_mg01::peekinstance()->getrefusaltime();
    symbol = shown(260 + 40, 52 + 40) == picturepixel("bitmaps/n01_mg01_fe08d.lmd", 40, 40);
    restempty = emptyat(1) && emptyat(4);
  });
  g.clickbutton([] { return keypadbutton(kKeypadLeave); });
  ge_minigame_n01_mg01_failures = 0;
  EXPECT_EQ(ge_minigame_n01_mg01_play(), 0);
  EXPECT_EQ(g.left(), 0u);
  EXPECT_TRUE(emptybefore) << "the row's places drawn on the panel";
  EXPECT_EQ(before, 0);
  EXPECT_GT(during, 200) << "the refusal's words";
  EXPECT_EQ(shownplaces, 5);
  EXPECT_GT(time, 0);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(emptyplaces, 5);
  EXPECT_EQ(timeafter, 0);
  EXPECT_TRUE(symbol);
  EXPECT_TRUE(restempty);
  EXPECT_EQ(ge_minigame_n01_mg01_failures, 2);
  ge_minigame_n01_mg01_failures = 0;
}

// At 800 x 600 every place and picture is scaled from design units: the
// code is entered on the scaled buttons and accepted.
TEST_F(ge_minigame_n01_mg01_f, the_keypad_plays_scaled_at_800_x_600) {
  qx_screen_setmode(800, 600, 16, -1, "");
  std::vector<int32_t> rows;
  ge_minigame_n01_mg01_failures = 0;
  EXPECT_EQ(keypadplay({{5, 5, 7, 8, 0, kKeypadValidate}, 1, 0, 5, 0}, &rows, "800x600"), 1);
  EXPECT_EQ(ge_minigame_n01_mg01_failures, 0);
}

TEST_F(ge_minigame_n01_mg01_f, quitting_returns_0_and_cleans_up) {
  ge_test_gestures g("ge_minigame_n01_mg01", true);
  for (int32_t s : {5, 5, 7, 8, 0}) g.clickbutton([s] { return keypadbutton(s); });
  g.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_EQ(ge_minigame_n01_mg01_play(), 0);
  EXPECT_EQ(ge_minigame_n01_mg01::peekinstance(), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  engine()->resetquit();
}
