// The shared steps of the levels, played on small pages of the test's own
// through the real input path: zone tables as a chain and each on its own
// (overlapping zones, conditions, an item released on a zone that only
// takes clicks, a handler that unloads its page), exit cursors and the
// frames a still scene takes under an animated one, a call built in place
// heard to its end, and attempt scoring.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "qx_test_files.h"
#include "qx_test_pages.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_screen.h"

namespace {

constexpr char kKitpage[] = "pages/levelkittoy.pge";

// Zones "a" and "b" overlap in 250..300 x 400..500; "gated" holds only
// with the level's flag; "done" ends the loop; "porte" is an exit.
void kitwritepage() {
  const std::vector<qx_test_zone> zones = {
      {"a", "", "", "", 100, 300, 300, 500},      {"b", "", "", "", 250, 450, 400, 600},
      {"gated", "", "", "", 600, 700, 300, 400},  {"done", "", "", "", 800, 900, 300, 400},
      {"porte", "", "", "", 600, 700, 600, 700},
  };
  std::filesystem::create_directories("pages");
  std::vector<uint8_t> payload = qx_test_pagechunk("NAME", qx_test_pagetext("levelkittoy"));
  const std::vector<uint8_t> z = qx_test_pagezones(zones);
  payload.insert(payload.end(), z.begin(), z.end());
  qx_test_writefile(kKitpage, qx_test_pagechunk("PAGE", payload));
}

// A scene of a level: its page member, flags and handlers.
struct kittoy {
  ge_page* page = nullptr;
  int32_t open = 0;      // the gate's flag
  int32_t unloads = 0;   // "a" unloads the page
  std::vector<std::string> ran;

  void ona() {
    ran.push_back("a");
    if (unloads) {
      ge_cursor::getinstance()->setpage(nullptr);
      ge_gameengine::getinstance()->unloadpage(kKitpage);
      page = nullptr;
    }
  }
  void onb() { ran.push_back("b"); }
  void ongated() { ran.push_back("gated"); }
  void ondropped() { ran.push_back("dropped"); }
  void ondone() {
    ran.push_back("done");
    ge_gameengine::getinstance()->exitloop();
  }

  static constexpr ge_levelkit_zone<kittoy> kZones[] = {
      {&kittoy::page, "a", GE_LEVELKIT_CLICK, nullptr, &kittoy::ona},
      {&kittoy::page, "b", GE_LEVELKIT_CLICK, nullptr, &kittoy::onb},
      {&kittoy::page, "gated", GE_LEVELKIT_CLICK, [](const kittoy& t) { return t.open != 0; }, &kittoy::ongated},
      {&kittoy::page, "done", GE_LEVELKIT_CLICK, nullptr, &kittoy::ondone},
  };
  // Item 3 taken by "gated", which takes no click.
  static constexpr ge_levelkit_zone<kittoy> kDropzones[] = {
      {&kittoy::page, "gated", 3, nullptr, &kittoy::ondropped},
      {&kittoy::page, "done", GE_LEVELKIT_CLICK, nullptr, &kittoy::ondone},
  };
};

class ge_levelkit_f : public ge_test_levelfixture {
 protected:
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    kitwritepage();
  }
  void TearDown() override {
    engine()->unloadpage(kKitpage);
    std::filesystem::remove(kKitpage);
    ge_test_levelfixture::TearDown();
  }
};

}  // namespace

TEST_F(ge_levelkit_f, zone_tables_run_as_a_chain_or_each_on_its_own) {
  struct row {
    const char* what;
    bool chained;
    int32_t open, unloads;
    // The player's gestures before "done": clicks at points, or the
    // bar's first item released at a point.
    std::vector<std::pair<int32_t, int32_t>> clicks;
    bool drop;
    std::vector<std::string> ran;
  } rows[] = {
      {"chained: the first of two overlapping zones alone", true, 0, 0, {{275, 450}}, false, {"a", "done"}},
      {"each on its own: both overlapping zones", false, 0, 0, {{275, 450}}, false, {"a", "b", "done"}},
      {"a closed gate holds nothing", true, 0, 0, {{650, 350}}, false, {"done"}},
      {"an open gate runs its handler", true, 1, 0, {{650, 350}}, false, {"gated", "done"}},
      {"an item released on a zone is no click", false, 0, 0, {{150, 350}}, true, {"done"}},
      {"a handler unloading the page ends the tests on it", false, 0, 1, {{275, 450}}, false, {"a"}},
  };
  ge_inventory::peekinstance()->additem(3);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    kittoy toy;
    toy.open = r.open;
    toy.unloads = r.unloads;
    toy.page = ge_levelkit_load({kKitpage});
    ASSERT_NE(toy.page, nullptr);
    ge_cursor::getinstance()->setpage(toy.page);
    ge_test_levelplayer& p = play();
    for (const auto& [x, y] : r.clicks) {
      if (r.drop) {
        // The item dropped where the click would go: the zone under it is
        // found by the point.
        p.at(kKitpage, "open", [] { ge_inventory::peekinstance()->open(); });
        p.raw().add("drag", ge_test_player::after(10), [&p] {
          int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
          ge_inventory::peekinstance()->getslotrect(0, &x1, &y1, &x2, &y2);
          p.raw().press((x1 + x2) / 2, (y1 + y2) / 2);
        });
        p.raw().add("move", ge_test_player::after(1), [&p, x = x, y = y] { p.raw().moveto(x, y); });
        p.raw().add("let go", ge_test_player::after(1), [&p] { p.raw().letgo(); });
        p.raw().add("dropped", [] { return ge_inventory::peekinstance()->getdropstate() == 1; }, [] {});
        p.raw().add("close", ge_test_player::after(6), [] { ge_inventory::peekinstance()->closenow(); });
      } else {
        p.at(kKitpage, "click", [&p, x = x, y = y] { p.raw().click(x, y); });
      }
    }
    if (!r.unloads) p.click(kKitpage, "done");
    else p.raw().add("quit", ge_test_player::after(30), [] { ge_gameengine::getinstance()->quit(); });
    ge_levelkit_loop([&] {
      if (r.chained) ge_levelkit_chained(&toy, kittoy::kZones);
      else ge_levelkit_eachown(&toy, kittoy::kZones);
    });
    EXPECT_EQ(toy.ran, r.ran);
    EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    ge_levelkit_unload({kKitpage});
    EXPECT_EQ(engine()->findmodule(kKitpage), nullptr);
    EXPECT_EQ(ge_cursor::getinstance()->getpage(), nullptr);
    engine()->resetquit();
  }
  // The released item went back to its slot.
  EXPECT_EQ(items(), std::vector<int32_t>{3});
}

TEST_F(ge_levelkit_f, an_exit_zone_takes_its_own_animated_cursor_until_the_set_is_reset) {
  ge_page* page = ge_levelkit_load({kKitpage});
  ASSERT_NE(page, nullptr);
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_cursor_global::getinstance()->init();
  const int32_t shapes = cursor->getnbshape();
  ge_levelkit_exit(page, "porte", 5);
  const int32_t shape = cursor->findshape("porte");
  ASSERT_GE(shape, 0);
  EXPECT_EQ(page->geteventcursor(page->findevent("porte")), shape);
  EXPECT_EQ(cursor->getshape("porte")->getnbframe(), 3);
  ge_levelkit_zonecursor(page, "a", "take");
  EXPECT_EQ(page->geteventcursor(page->findevent("a")), cursor->findshape("take"));
  ge_levelkit_unload({kKitpage});
  EXPECT_EQ(cursor->findshape("porte"), -1);
  EXPECT_EQ(cursor->getnbshape(), shapes);
}

// The pointer left over an exit on a still scene: its animation goes on
// every 200 ms, and between its frames the scene waits for input instead
// of taking every frame; a move is answered at the next frame.
TEST_F(ge_levelkit_f, a_still_scene_under_an_animated_pointer_waits_for_input_between_its_frames) {
  ge_page* page = ge_levelkit_load({kKitpage});
  ASSERT_NE(page, nullptr);
  ge_cursor_global::getinstance()->init();
  ge_levelkit_exit(page, "porte", 5);
  ge_cursor::getinstance()->setpage(page);
  moveto(650, 650);
  runframes(5);
  ASSERT_EQ(ge_cursor::getinstance()->getcurrent(), ge_cursor::getinstance()->findshape("porte"));
  // Past the mouse's idle time, then 4 s watched.
  const int64_t start = qx_lowdriver_headless_getclock();
  while (qx_lowdriver_headless_getclock() < start + 1000) runframes(1);
  const int32_t before = presented();
  const int64_t from = qx_lowdriver_headless_getclock();
  std::vector<int64_t> changes;
  const qx_tbitmap* shown = qx_mouse_getcursorbitmap();
  while (qx_lowdriver_headless_getclock() < from + 4000) {
    runframes(1);
    if (qx_mouse_getcursorbitmap() != shown) changes.push_back(qx_lowdriver_headless_getclock());
    shown = qx_mouse_getcursorbitmap();
  }
  const int32_t frames = presented() - before;
  EXPECT_LE(frames, 4000 / 200 + 3) << "every frame taken (one a frame time would be " << 4000 / getframetime() << ")";
  ASSERT_GE(changes.size(), 18u);
  for (size_t i = 1; i < changes.size(); ++i) {
    EXPECT_GE(changes[i] - changes[i - 1], 200) << "change " << i;
    EXPECT_LE(changes[i] - changes[i - 1], 200 + 2 * getframetime()) << "change " << i;
  }
  // A move off the exit: the default pointer at the next frame.
  moveto(500, 100);
  runframes(1);
  EXPECT_EQ(ge_cursor::getinstance()->getcurrent(), 0);
  ge_levelkit_unload({kKitpage});
}

TEST_F(ge_levelkit_f, a_call_built_in_place_is_heard_to_its_end) {
  static constexpr ge_levelkit_callline kLines[] = {
      {"77t0z5x9", "bitmaps/n00_pe03_vc_xp01.lmd", {"616m451c", "doz7a280", "83tkoqj0"}, 6},
      {"77t0z5x9", "bitmaps/n00_pe03_vc_xp01.lmd", {"616m451c", "doz7a280", "83tkoqj0"}, 6},
  };
  ge_cursor::getinstance()->setlock(0);
  const int32_t level = engine()->getlevel();
  ge_test_levelplayer& p = play();
  int32_t count = 0, mode = -1;
  p.raw().add("phone", ge_test_player::listed("ge_cellular", 2), [&] {
    count = ge_cellular::peekinstance()->getcount();
    mode = ge_cellular::peekinstance()->getmode();
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 1);
    EXPECT_EQ(engine()->getlevel(), level + 1);
  });
  p.hangup();
  ge_test_consolelog log;
  ge_levelkit_call(1, kLines);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(count, 2);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(ge_cellular::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("ge_cellular"), nullptr);
  EXPECT_EQ(engine()->getlevel(), level);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  EXPECT_EQ(ge_test_consolelog::missing(), std::vector<std::string>{});
}

TEST_F(ge_levelkit_f, attempts_score_by_the_tries_failed_in_this_play) {
  struct row {
    int32_t now, atstart, last300, points;
  } rows[] = {
      {0, 0, 2, 500}, {1, 0, 2, 300}, {2, 0, 2, 300}, {3, 0, 2, 100},
      // Tries failed before the level started (a play the player quit)
      // do not count.
      {4, 4, 2, 500}, {5, 3, 2, 300},
      // A counter set back below its start counts no failed try.
      {0, 3, 2, 500},
      // A level whose 300 band ends later.
      {4, 0, 4, 300}, {5, 0, 4, 100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int32_t>{r.now, r.atstart, r.last300}));
    EXPECT_EQ(ge_levelkit_attemptpoints(ge_levelkit_failedsince(r.now, r.atstart), r.last300), r.points);
  }
}

TEST_F(ge_levelkit_f, the_player_drops_items_and_takes_calls_from_the_pocket_device) {
  ge_inventory* bar = ge_inventory::peekinstance();
  bar->additem(2);
  bar->additem(3);
  ge_game_callscene = 7;
  bar->setipocketiconcall();
  kittoy toy;
  toy.page = ge_levelkit_load({kKitpage});
  ge_cursor::getinstance()->setpage(toy.page);
  ge_test_levelplayer& p = play();
  // The wrong item first: nothing; then the right one; then the call.
  p.drop(kKitpage, "gated", 2);
  p.drop(kKitpage, "gated", 3);
  ge_cellular::result = -1;
  p.takecall(kKitpage);
  p.click(kKitpage, "done");
  p.totheend();
  ge_levelkit_loop([&] { ge_levelkit_chained(&toy, kittoy::kDropzones); });
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(toy.ran, (std::vector<std::string>{"dropped", "done"}));
  // The call of the pending scene was heard to its end and hung up; the
  // screens it opened are gone.
  EXPECT_EQ(ge_cellular::result, 1);
  EXPECT_EQ(ge_cellular::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("ge_ipocket"), nullptr);
  EXPECT_EQ(items(), (std::vector<int32_t>{2, 3}));
  ge_levelkit_unload({kKitpage});
}

// A cut scene's wait for a click says so in a band low on the screen, and
// the picture under the band is whole again once clicked; a timed wait,
// which ends by itself, says nothing.
TEST_F(ge_levelkit_f, a_wait_for_a_click_says_so_and_leaves_its_picture_whole) {
  static constexpr const char* kPicture = "bitmaps/n04_bg011b.lmd";
  // The presented frame's pixel at the band's middle, as 5-6-5 channels.
  auto presented = [] {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    const uint8_t* p = s->pixels + static_cast<size_t>(700) * s->pitch + 2 * static_cast<size_t>(512);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  };
  auto light = [](uint16_t pixel) { return (pixel >> 11) > 20 && ((pixel >> 5) & 63) > 40 && (pixel & 31) > 20; };
  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "until a click" : "timed");
    const ge_levelkit_step steps[] = {ge_levelkit_display(1), ge_levelkit_view(1, kPicture), ge_levelkit_present(),
                                      click ? ge_levelkit_click() : ge_levelkit_wait(400, 1)};
    uint16_t during = 0;
    {
      ge_test_player p(true);
      p.add("look", ge_test_player::after(4), [&] {
        during = presented();
        p.click(300, 300);
      });
      ge_levelkit_cutscene(steps);
      EXPECT_EQ(p.left(), 0u);
    }
    EXPECT_EQ(light(during), click) << during;
    // The picture is whole again where the band stood.
    engine()->setscreen(1);
    qx_tbitmap* picture = qx_bitmap_load(kPicture);
    ASSERT_NE(picture, nullptr);
    const uint16_t under = ge_test_pixel565(picture, 512, 700);
    qx_bitmap_free(picture);
    EXPECT_LE(ge_test_distance565(static_cast<uint16_t*>(qx_screen_getbuffer())[700 * qx_screen_getsizex() + 512], under), 6);
  }
}
