// The item bar on the generated data set: the slide, the slots' hit
// rectangles, moving and swapping items, the band under the bar kept, the
// pocket-device looks, the items into and out of the profile, and the bar
// with its pictures missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_inventory.hpp"
#include "ge_itemlist.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_gamefixture.h"
#include "ge_zerlan.hpp"
#include "qx_screen.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

class ge_inventory_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    qx_winbox_consolinstall();
    ge_zerlan::getinstance()->setcurrentprofile(0);
    ge_game::prepareitembar();
    bar = ge_inventory::peekinstance();
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    ge_game::deleteitembar();
    qx_winbox_consoluninstall();
    ge_test_frontfixture::TearDown();
  }
  // Opened and settled.
  void openbar() {
    bar->open();
    runframes(6);
    ASSERT_EQ(bar->getoffset(), 0);
  }
  // The slot's middle, screen pixels.
  ge_vec2d slotmiddle(int32_t i) const {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bar->getslotrect(i, &x1, &y1, &x2, &y2);
    return ge_vec2d((x1 + x2) / 2, (y1 + y2) / 2);
  }
  // Pressed at from, moved to to in four frames, let go there; the frames
  // of the drop state then run out.
  static void itembardrag(ge_vec2d from, ge_vec2d to) {
    press(from.x, from.y);
    runframes(1);
    for (int32_t step = 1; step <= 4; ++step) {
      moveto(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
      runframes(1);
    }
    release(to.x, to.y);
    runframes(5);
  }
  std::vector<int32_t> slotitems() const {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < bar->getslotcount(); ++i) ids.push_back(bar->getslotitem(i));
    return ids;
  }
  ge_inventory* bar = nullptr;
};

constexpr int32_t kE = -1;  // an empty slot

TEST_F(ge_inventory_f, the_bar_slides_thirty_pixels_a_frame_and_closes_at_once) {
  runframes(1);
  EXPECT_EQ(bar->getoffset(), -144);
  EXPECT_EQ(bar->getslotcount(), 7);
  EXPECT_EQ(bar->isopenedonce(), 0);
  std::vector<int32_t> offsets;
  bar->open();
  EXPECT_EQ(bar->isopenedonce(), 1);
  for (int32_t i = 0; i < 6; ++i) {
    runframes(1);
    offsets.push_back(bar->getoffset());
  }
  EXPECT_EQ(offsets, (std::vector<int32_t>{-114, -84, -54, -24, 0, 0}));
  // The tabs travel with the bar: the close tab hangs under it.
  EXPECT_EQ(bar->getclosetab()->getposition().y, 144);

  // Its close tab: five frames back up.
  const ge_button* tab = bar->getclosetab();
  const ge_vec2d middle(tab->getposition().x + tab->getsize().x / 2, tab->getposition().y + tab->getsize().y / 2);
  press(middle.x, middle.y);
  runframes(1);
  release(middle.x, middle.y);
  offsets.clear();
  for (int32_t i = 0; i < 7; ++i) {
    runframes(1);
    offsets.push_back(bar->getoffset());
  }
  EXPECT_EQ(offsets, (std::vector<int32_t>{-30, -60, -90, -120, -144, -144, -144}));
  EXPECT_EQ(bar->getopentab()->getposition().y, 0);

  bar->open();
  runframes(2);
  bar->closenow();
  EXPECT_EQ(bar->getoffset(), -144);
  EXPECT_EQ(bar->getopentab()->getposition().y, 0);
}

TEST_F(ge_inventory_f, slot_rectangles_include_both_edges_and_a_sliding_bar_picks_nothing) {
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bar->getslotrect(i, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 30 + 120 * i);
    EXPECT_EQ(x2, 142 + 120 * i);
    EXPECT_EQ(y1, 32);
    EXPECT_EQ(y2, 120);
  }
  bar->additem(3);
  openbar();
  // A press picks the item up (the drop state follows the release) only
  // inside the rectangle, its edges included.
  struct point {
    int32_t x, y, picked;
  } points[] = {{30, 32, 1}, {142, 120, 1}, {30, 120, 1}, {29, 76, 0}, {86, 31, 0}, {86, 121, 0}, {143, 76, 0}};
  for (const point& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    press(p.x, p.y);
    runframes(1);
    EXPECT_EQ(ge_cursor::getinstance()->isshown(), p.picked ? 0 : 1);
    release(p.x, p.y);
    runframes(1);
    EXPECT_EQ(bar->getdropstate(), p.picked);
    runframes(4);
    EXPECT_EQ(bar->getdropstate(), 0);
    EXPECT_EQ(ge_cursor::getinstance()->isshown(), 1);
    EXPECT_EQ(bar->getslotitem(0), 3);
  }
  // While the bar slides a press on a slot picks nothing up.
  bar->close();
  runframes(3);
  bar->open();
  runframes(1);
  ASSERT_EQ(bar->getoffset(), -60);
  press(86, 76 + bar->getoffset());
  runframes(1);
  EXPECT_EQ(ge_cursor::getinstance()->isshown(), 1);
  release(86, 76 + bar->getoffset());
  runframes(1);
  EXPECT_EQ(bar->getdropstate(), 0);
}

TEST_F(ge_inventory_f, letting_an_item_go_over_the_bar_moves_or_swaps_it) {
  struct move {
    const char* what;
    int32_t from, to;  // slots; to -1: the bar outside the slots
    std::vector<int32_t> after;
  } moves[] = {
      {"onto an empty slot", 0, 4, {kE, 7, kE, kE, 3, kE, kE}},
      {"onto an occupied slot", 4, 1, {kE, 3, kE, kE, 7, kE, kE}},
      {"onto its own slot", 1, 1, {kE, 3, kE, kE, 7, kE, kE}},
      {"over the bar between slots", 4, -1, {kE, 3, kE, kE, 7, kE, kE}},
  };
  bar->additem(3);
  bar->additem(7);
  openbar();
  for (const move& m : moves) {
    SCOPED_TRACE(m.what);
    const ge_vec2d to = m.to >= 0 ? slotmiddle(m.to) : ge_vec2d(slotmiddle(2).x + 60, 130);
    itembardrag(slotmiddle(m.from), to);
    EXPECT_EQ(slotitems(), m.after);
    EXPECT_EQ(ge_cursor::getinstance()->isshown(), 1);
  }
}

TEST_F(ge_inventory_f, items_fill_the_first_empty_slots_a_used_one_closes_up_and_unknown_ids_are_ignored) {
  struct step {
    int32_t add, remove;
    std::vector<int32_t> after;
  } steps[] = {
      {3, kE, {3, kE, kE, kE, kE, kE, kE}},
      {7, kE, {3, 7, kE, kE, kE, kE, kE}},
      {28, kE, {3, 7, 28, kE, kE, kE, kE}},
      {7, kE, {3, 7, 28, kE, kE, kE, kE}},    // held already: no second copy
      {kE, 7, {3, 28, kE, kE, kE, kE, kE}},   // the items after it move up
      {kE, 7, {3, 28, kE, kE, kE, kE, kE}},   // not held: nothing
      {9, kE, {3, 28, 9, kE, kE, kE, kE}},    // the first empty slot
      {7, kE, {3, 28, 9, 7, kE, kE, kE}},     // back again
      {30, kE, {3, 28, 9, 7, kE, kE, kE}},    // no such item
      {255, kE, {3, 28, 9, 7, kE, kE, kE}},
      {kE, 30, {3, 28, 9, 7, kE, kE, kE}},
      {0, kE, {3, 28, 9, 7, 0, kE, kE}},
      {1, kE, {3, 28, 9, 7, 0, 1, kE}},
      {2, kE, {3, 28, 9, 7, 0, 1, 2}},
      {kE, 3, {28, 9, 7, 0, 1, 2, kE}},       // the first: all move up
      {4, kE, {28, 9, 7, 0, 1, 2, 4}},
      {5, kE, {28, 9, 7, 0, 1, 2, 4}},        // full: nothing placed
  };
  for (const step& s : steps) {
    SCOPED_TRACE(std::to_string(s.add) + "/" + std::to_string(s.remove));
    if (s.add != kE) bar->additem(s.add);
    if (s.remove != kE) bar->removeitem(s.remove);
    EXPECT_EQ(slotitems(), s.after);
  }
  // One record a name, however often an item came and went.
  EXPECT_EQ(ge_itemlist::getinstance()->getnbitem(), 9);
}

TEST_F(ge_inventory_f, held_items_go_into_the_profile_and_come_back_in_order) {
  for (int32_t id : {3, 7, 28, 9}) bar->additem(id);
  bar->removeitem(7);
  bar->removeitem(28);
  ge_zerlan* game = ge_zerlan::getinstance();
  bar->savetoprofile();
  const uint8_t* bytes = game->getitems();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 7), (std::vector<uint8_t>{3, 9, 255, 255, 255, 255, 255}));

  ge_game::deleteitembar();
  ge_game::prepareitembar();
  bar = ge_inventory::peekinstance();
  bar->restorefromprofile();
  EXPECT_EQ(slotitems(), (std::vector<int32_t>{3, 9, kE, kE, kE, kE, kE}));
  bar->savetoprofile();
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 7), (std::vector<uint8_t>{3, 9, 255, 255, 255, 255, 255}));
}

TEST_F(ge_inventory_f, a_profile_byte_naming_no_item_is_skipped_with_one_line) {
  const uint8_t bytes[7] = {77, 4, 255, 30, 255, 255, 5};
  ge_zerlan::getinstance()->setitems(bytes);
  std::vector<std::string> lines = qx_test_console([&] { bar->restorefromprofile(); });
  EXPECT_EQ(slotitems(), (std::vector<int32_t>{4, 5, kE, kE, kE, kE, kE}));
  std::vector<std::string> skipped;
  for (const std::string& l : lines)
    if (l.find("ge_inventory::restorefromprofile()") != std::string::npos) skipped.push_back(l);
  EXPECT_EQ(skipped, (std::vector<std::string>{"ge_inventory::restorefromprofile() error: no such item, skipped: 77",
                                               "ge_inventory::restorefromprofile() error: no such item, skipped: 30"}));
}

TEST_F(ge_inventory_f, the_band_under_the_bar_is_put_back_after_every_frame_once_opened) {
  // Screen 1 holds a scene the bar must not change.
  auto paint = [] {
    engine()->setscreen(1);
    auto* p = static_cast<uint16_t*>(qx_screen_getbuffer());
    for (int32_t i = 0; i < qx_screen_getsizex() * qx_screen_getsizey(); ++i) p[i] = static_cast<uint16_t>(i * 13 + 5);
    return std::vector<uint16_t>(p, p + qx_screen_getsizex() * qx_screen_getsizey());
  };
  auto screen1 = [] {
    engine()->setscreen(1);
    auto* p = static_cast<uint16_t*>(qx_screen_getbuffer());
    return std::vector<uint16_t>(p, p + qx_screen_getsizex() * qx_screen_getsizey());
  };
  // Before the first opening nothing is saved: the tab stays drawn.
  std::vector<uint16_t> scene = paint();
  runframes(1);
  EXPECT_NE(screen1(), scene);
  bar->additem(5);
  for (int32_t frames : {1, 3, 6}) {
    SCOPED_TRACE(frames);
    bar->open();
    scene = paint();
    runframes(frames);
    EXPECT_TRUE(screen1() == scene);
    // The bar was shown all the same.
    EXPECT_EQ(shown(452 + 60, bar->getoffset() + 144 + 20), picturepixel("bitmaps/n00_fg_fe04.lmd", 60, 20));
  }
}

TEST_F(ge_inventory_f, pocket_device_looks_change_the_picture_once) {
  openbar();
  ge_button* button = bar->getipocketbutton();
  ASSERT_NE(button, nullptr);
  struct look {
    void (ge_inventory::*set)();
    int32_t value;
    const char* file;
    bool samepicture;  // the picture of the look before is kept
  } looks[] = {
      {&ge_inventory::setipocketiconidle, GE_IPOCKET_IDLE, "bitmaps/n00_fg_fe05.lmd", false},
      {&ge_inventory::setipocketiconidle, GE_IPOCKET_IDLE, "bitmaps/n00_fg_fe05.lmd", true},
      {&ge_inventory::setipocketiconmail, GE_IPOCKET_MAIL, "bitmaps/n00_fg_fe06.lmd", false},
      {&ge_inventory::setipocketiconcall, GE_IPOCKET_CALL, "bitmaps/n00_fg_fe08.lmd", false},
      {&ge_inventory::setipocketiconcall, GE_IPOCKET_CALL, "bitmaps/n00_fg_fe08.lmd", true},
  };
  // Look 0: the button is not drawn; the bar's own picture is there.
  runframes(1);
  EXPECT_EQ(bar->getipocketicon(), GE_IPOCKET_NONE);
  EXPECT_EQ(shown(935, 70), picturepixel("bitmaps/n00_fg_fe02.lmd", 935, 70));
  for (const look& l : looks) {
    SCOPED_TRACE(l.file);
    const qx_bitmap* before = button->getnormalbitmap();
    (bar->*l.set)();
    EXPECT_EQ(bar->getipocketicon(), l.value);
    EXPECT_EQ(button->getnormalbitmap() == before, l.samepicture);
    EXPECT_EQ(button->getpressedbitmap(), button->getnormalbitmap());
    runframes(1);
    EXPECT_EQ(shown(935, 70), picturepixel(l.file, 55, 55));
  }
}

TEST_F(ge_inventory_f, the_open_bar_shows_its_picture_items_tabs_and_device_at_their_places) {
  bar->additem(3);
  bar->additem(7);
  bar->setipocketiconidle();
  openbar();
  EXPECT_TRUE(saveframe(framepath("open")));
  EXPECT_EQ(shown(5, 5), picturepixel("bitmaps/n00_fg_fe02.lmd", 5, 5));
  EXPECT_EQ(shown(30 + 43, 32 + 10), picturepixel("bitmaps/n02_de02_fg_cn03.lmd", 43, 10));
  EXPECT_EQ(shown(150 + 43, 32 + 10), picturepixel("bitmaps/n04_de02_fg_cn01.lmd", 43, 10));
  EXPECT_EQ(shown(270 + 43, 32 + 10), picturepixel("bitmaps/n00_fg_fe02.lmd", 270 + 43, 32 + 10));
  EXPECT_EQ(shown(880 + 55, 15 + 55), picturepixel("bitmaps/n00_fg_fe05.lmd", 55, 55));
  EXPECT_EQ(shown(452 + 60, 144 + 20), picturepixel("bitmaps/n00_fg_fe04.lmd", 60, 20));
}

// The bar with no data set mounted: every picture missing.
class ge_inventory_bare_f : public ge_test_gamefixture {
 protected:
  void TearDown() override {
    ge_game::deleteitembar();
    ge_cursor::deleteinstance();
    ge_zerlan::deleteinstance();
    ge_test_gamefixture::TearDown();
  }
};

TEST_F(ge_inventory_bare_f, without_its_pictures_the_bar_still_works) {
  ge_game::prepareitembar();
  ge_inventory* bar = ge_inventory::peekinstance();
  ASSERT_NE(bar, nullptr);
  bar->additem(5);
  bar->additem(6);
  bar->setipocketiconmail();
  bar->open();
  runframes(6);
  EXPECT_EQ(bar->getoffset(), 0);
  press(86, 76);
  runframes(1);
  moveto(400, 400);
  runframes(2);
  release(400, 400);
  runframes(1);
  EXPECT_EQ(bar->getdropstate(), 1);
  EXPECT_EQ(bar->getdroppeditem(), 5);
  runframes(4);
  EXPECT_EQ(bar->getslotitem(0), 5);
  bar->closenow();
  EXPECT_EQ(bar->getoffset(), -144);
}

}  // namespace
