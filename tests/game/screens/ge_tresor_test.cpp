// The treasure screen and the flow's treasure pages on the generated data
// set: the found treasures from the done levels, the grid and its choice
// on the press, the back and close buttons, the first frame at its pixels,
// and the treasure pages played by clicks (from the pocket device and from
// the world map).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_interfacedata.hpp"
#include "ge_level.hpp"
#include "ge_mouse.hpp"
#include "ge_test_dossier.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "ge_tresor.hpp"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

// Tests the treasure grid on its own and within the game flow. A test marks levels done, builds
// the grid or lets the flow build it, then plays presses or a queued player script and checks the
// choice, the result and the pixels. The levels, the grid and the engine's exit and quit flags are
// shared by the whole process, so SetUp builds the level table anew and TearDown drops or resets
// them before the next test.
class ge_tresor_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    qx_winbox_consolinstall();
    ge_level::getinstance()->buildtable();
  }
  void TearDown() override {
    // Tests that script no player leave this null, and deleting null does nothing.
    delete player;
    ge_tresor::deleteinstance();
    ge_interfacedata::deleteinstance();
    ge_game::deleteitembar();
    ge_game::deleteinstance();
    ge_level::deleteinstance();
    engine()->resetexit();
    engine()->resetquit();
    engine()->setdisplayscreen(1);
    qx_winbox_consoluninstall();
    ge_test_frontfixture::TearDown();
  }
  // Gives one entry per treasure, so a comparison also catches a wrong mark on a neighbouring
  // cell.
  static std::vector<int32_t> found(const ge_tresor* t) {
    std::vector<int32_t> f;
    for (int32_t i = 0; i < ge_tresor::kTreasures; ++i) f.push_back(t->isfound(i));
    return f;
  }
  // A built grid shown for a few frames.
  static ge_tresor* newgrid() {
    // Levels must be marked done before this runs: the callers expect their treasures found
    // without calling updatefromlevels themselves.
    ge_tresor* t = ge_tresor::getinstance();
    t->init();
    // The wait lets the close button finish sliding in, which the pixel check on it needs.
    runframes(30);
    return t;
  }
  static void cellcentre(const ge_tresor* t, int32_t cell, int32_t* x, int32_t* y) {
    int32_t w = 0, h = 0;
    t->getcell(cell, x, y, &w, &h);
    *x += w / 2;
    *y += h / 2;
  }
  ge_test_player* player = nullptr;
};

TEST_F(ge_tresor_f, the_treasures_are_found_by_the_levels_that_hold_them) {
  // Treasure k is found by level: 2, 3, 4, 6, 8, 9, 10, 11; levels 1, 5, 7
  // and 12 hold none.
  const int32_t levels[ge_tresor::kTreasures] = {2, 3, 4, 6, 8, 9, 10, 11};
  ge_tresor* t = ge_tresor::getinstance();
  for (int32_t level = 1; level <= 12; ++level) {
    SCOPED_TRACE(level);
    // A fresh table leaves only this pass's level done; otherwise level 3's pass would still find
    // level 2's treasure. The grid itself is kept, so updatefromlevels must also clear old marks:
    // level 5, coming after 4, expects all zeros.
    ge_level::deleteinstance();
    ge_level::getinstance()->buildtable();
    ge_level::getinstance()->setdone(level);
    t->updatefromlevels();
    std::vector<int32_t> expected(ge_tresor::kTreasures, 0);
    // Level 6 matches levels[3], so only entry 3 becomes 1.
    for (int32_t k = 0; k < ge_tresor::kTreasures; ++k) expected[k] = levels[k] == level;
    EXPECT_EQ(found(t), expected);
  }
  // setfound marks the cell of that treasure; other values do nothing.
  t->clearfound();
  // -1 and 8 lie just outside the valid 0 to 7; only 3 may leave a mark.
  for (int32_t v : {-1, 8, 3, 100}) t->setfound(v);
  EXPECT_EQ(found(t), (std::vector<int32_t>{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(ge_tresor::getphoto(7), std::string("bitmaps/n11_ph01.lmd"));
  EXPECT_EQ(ge_tresor::gettitlekey(0), std::string("2vr2h7f4"));
  EXPECT_EQ(ge_tresor::gettextkey(3), std::string("3mq3t234"));
}

TEST_F(ge_tresor_f, only_shown_treasures_are_chosen_on_the_press) {
  // Levels 2 and 6 hold treasures 0 and 3, so cells 0 and 3 can be chosen while 1 and 7 are empty
  // slots.
  ge_level::getinstance()->setdone(2);
  ge_level::getinstance()->setdone(6);
  struct row {
    int32_t cell;
    int32_t choice;
  } rows[] = {{0, 0}, {3, 3}, {1, ge_tresor::kNone}, {7, ge_tresor::kNone}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.cell);
    ge_tresor* t = newgrid();
    EXPECT_EQ(found(t), (std::vector<int32_t>{1, 0, 0, 1, 0, 0, 0, 0}));
    int32_t x = 0, y = 0;
    cellcentre(t, r.cell, &x, &y);
    // Pressed on the cell, released far from it.
    press(x, y);
    // The choice is checked with the button still down, which proves that the press makes it and
    // not the release.
    runframes(1);
    EXPECT_EQ(ge_tresor::choice, r.choice);
    release(5, 5);
    runframes(1);
    EXPECT_EQ(ge_tresor::choice, r.choice);
    // A choice also ends the engine's loop, while a press on an empty slot leaves it running.
    EXPECT_EQ(engine()->isexit(), r.choice != ge_tresor::kNone);
    // The exit asked for by a chosen cell must not carry over into the next row's grid.
    engine()->resetexit();
    ge_tresor::deleteinstance();
    EXPECT_EQ(engine()->findmodule("ge_tresor"), nullptr);
  }
}

TEST_F(ge_tresor_f, the_first_frame_and_the_back_and_close_buttons) {
  // Level 3 holds treasure 1, the second cell, drawn at 340, 300; the slots checked at 160, 300
  // and 520, 480 stay empty.
  ge_level::getinstance()->setdone(3);
  ge_tresor* t = newgrid();
  // The background, the heading, an empty slot, the found treasure, the
  // back button and the close button once slid in.
  EXPECT_EQ(shown(5, 5), picturepixel("bitmaps/n00_fp_ms01_fe02.lmd", 5, 5));
  // Each check adds an offset to the picture's corner on screen: the heading stands at 192, 40, so
  // screen pixel 196, 44 must be its own pixel 4, 4.
  EXPECT_EQ(shown(192 + 4, 40 + 4), picturepixel("bitmaps/n00_fp_bd01_fe07.lmd", 4, 4));
  EXPECT_EQ(shown(160 + 70, 300 + 70), picturepixel("bitmaps/n00_fp_fe04.lmd", 70, 70));
  EXPECT_EQ(shown(340 + 70, 300 + 70), picturepixel("bitmaps/n00_fp_bd01_cn02.lmd", 70, 70));
  EXPECT_EQ(shown(520 + 70, 480 + 70), picturepixel("bitmaps/n00_fp_fe04.lmd", 70, 70));
  EXPECT_EQ(shown(20 + 30, 670 + 30), picturepixel("bitmaps/n00_fp_ms01_fe04a.lmd", 30, 30));
  EXPECT_EQ(shown(896 + 30, 670 + 30), picturepixel("bitmaps/n00_fp_fe03a.lmd", 30, 30));
  if (HasFailure()) saveframe(framepath("grid"));
  struct row {
    ge_button* (ge_tresor::*button)() const;
    int32_t choice;
  } rows[] = {{&ge_tresor::getbackbutton, ge_tresor::kBack}, {&ge_tresor::getclosebutton, ge_tresor::kClose}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.choice);
    // The first row uses the grid whose pixels were just checked; the second needs a new one, as
    // each pass deletes its grid.
    t = ge_tresor::peekinstance() ? ge_tresor::peekinstance() : newgrid();
    const ge_button* b = (t->*r.button)();
    const int32_t x = b->getposition().x + b->getsize().x / 2, y = b->getposition().y + b->getsize().y / 2;
    press(x, y);
    runframes(1);
    release(x, y);
    runframes(1);
    EXPECT_EQ(ge_tresor::choice, r.choice);
    EXPECT_EQ(runframes(1), 1);
    engine()->resetexit();
    ge_tresor::deleteinstance();
  }
}

TEST_F(ge_tresor_f, from_the_pocket_device_a_page_goes_back_to_a_new_grid_or_ends_it) {
  ge_level::getinstance()->setdone(4);
  ge_cursor::getinstance()->setlock(0);
  ge_game* flow = ge_game::getinstance();
  // Kept to check that the flow puts the engine's level back after the pages.
  const int32_t level = engine()->getlevel();
  player = new ge_test_player(true);
  std::vector<std::string> seen;
  auto choose = [this](const std::string& name) {
    // The step is only queued here and runs inside showtreasures, so it looks the grid up when it
    // runs: none exists yet, and the second choice meets a new one.
    player->add(name, ge_test_player::listed("ge_tresor", 30), [this] {
      int32_t x = 0, y = 0;
      cellcentre(ge_tresor::peekinstance(), 2, &x, &y);
      player->click(x, y);
    });
  };
  choose("choose");
  ge_test_leavedossier(*player, "back", false, true, &seen);
  choose("again");
  ge_test_leavedossier(*player, "close", true, true, &seen);
  // The whole script plays within this call: back from the first page leads to a new grid, close
  // on the second ends the flow with 0.
  EXPECT_EQ(flow->showtreasures(), 0);
  EXPECT_EQ(player->done(), (std::vector<std::string>{"choose", "back photo", "back", "again", "close photo", "close"}));
  // Russia's treasure both times: its photo, one page; the back button is
  // the treasure button's picture, the onward one the close picture.
  EXPECT_EQ(seen, (std::vector<std::string>{"bitmaps/n04_ph01.lmd 1 onward", "bitmaps/n04_ph01.lmd 1 onward"}));
  EXPECT_EQ(ge_tresor::peekinstance(), nullptr);
  EXPECT_EQ(engine()->getlevel(), level);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  // The grid's own buttons: back -1, close -2; a quit -3.
  struct row {
    const char* name;
    int32_t result;
  } rows[] = {{"back", -1}, {"close", -2}, {"quit", -3}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    delete player;
    // A new player per row starts with an empty script, holding just the one step that leaves the
    // grid.
    player = new ge_test_player(true);
    const std::string name = r.name;
    player->add(name, ge_test_player::listed("ge_tresor", 30), [this, name] {
      ge_tresor* t = ge_tresor::peekinstance();
      if (name == "quit") engine()->quit();
      else player->clickbutton(name == "back" ? t->getbackbutton() : t->getclosebutton());
    });
    EXPECT_EQ(flow->showtreasures(), r.result);
    engine()->resetquit();
  }
}

TEST_F(ge_tresor_f, from_the_world_map_a_page_says_its_index_and_has_a_way_on_only_when_consulting) {
  ge_game* flow = ge_game::getinstance();
  ge_game::prepareitembar();
  // Travelling gives a page without the onward button and result 0; consulting gives one with it
  // and result 1.
  for (uint8_t travelling : {1, 0}) {
    SCOPED_TRACE(travelling);
    delete player;
    player = new ge_test_player(true);
    std::vector<std::string> seen;
    ge_test_leavedossier(*player, "leave", !travelling, true, &seen);
    // Neither expected result is -5, so a value never assigned would show.
    int32_t result = -5;
    // Treasure 5 belongs to level 9, hence the n09 photo, and the console must receive just its
    // index.
    std::vector<std::string> lines = qx_test_console([&] { result = flow->showtreasure(travelling, 5); });
    EXPECT_EQ(result, travelling ? 0 : 1);
    EXPECT_EQ(seen, std::vector<std::string>{travelling ? "bitmaps/n09_ph01.lmd 1" : "bitmaps/n09_ph01.lmd 1 onward"});
    EXPECT_EQ(lines, std::vector<std::string>{"5"});
    EXPECT_EQ(ge_interfacedata::peekinstance(), nullptr);
  }
}

}  // namespace
