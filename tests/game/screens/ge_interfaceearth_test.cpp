// The world map on the generated data set: its first frame, the automatic
// scrolling and its wrap at both ends, the drag, the markers converted from
// map units once, the selection and its disc, the plate kept whole inside
// the porthole, the five actions, the line that says what to do until a
// country is chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_level.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_test_frontfixture.h"
#include "ge_test_gamefixture.h"
#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

constexpr int32_t kEarthmapwidth = 1080;
constexpr int32_t kEarthgeneric = 36;  // the generic marker's side in the data set
constexpr int32_t kEarthplategap = 8;  // between a marker and its plate
constexpr int32_t kEarthrim = 10;      // the porthole's gold rim, outside its circle

class ge_interfaceearth_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    qx_winbox_consolinstall();
    ge_zerlan::getinstance()->setcurrentprofile(0);
    ge_level::getinstance()->buildtable();
    ge_interfaceearth::resetselection();
  }
  void TearDown() override {
    ge_interfaceearth::deleteinstance();
    ge_level::deleteinstance();
    engine()->resetexit();
    qx_winbox_consoluninstall();
    ge_test_frontfixture::TearDown();
  }
  // A new map of that mode, shown for a frame.
  static ge_interfaceearth* earthopen(int32_t mode, int32_t speed = 6000, int32_t delay = 8000) {
    ge_interfaceearth* earth = ge_interfaceearth::getinstance();
    earth->init(mode, 182, 52, speed, delay);
    engine()->addmodule(earth);
    runframes(1);
    return earth;
  }
  static ge_vec2d earthcentre(const ge_button* b) {
    return ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  }
  // A click on the button; the frames that ended the loop.
  static int32_t earthclick(const ge_button* b) {
    const ge_vec2d p = earthcentre(b);
    press(p.x, p.y);
    int32_t left = runframes(1);
    release(p.x, p.y);
    left += runframes(1);
    return left;
  }
  // The index of the marker of that level, -1 when it is not listed.
  static int32_t earthmarkerof(int32_t level) {
    ge_levellist* list = ge_level::getinstance()->getreachablelevels();
    for (int32_t i = 0; list && i < list->getnbcell(); ++i)
      if ((*list->get(i))->number == level) return i;
    return -1;
  }
  // Presses the marker of the country and lets go.
  static void earthselect(int32_t level) {
    ge_interfaceearth* earth = ge_interfaceearth::peekinstance();
    const int32_t i = earthmarkerof(level);
    ASSERT_GE(i, 0) << level;
    const ge_vec2d p = earthcentre(earth->getmarker(i));
    press(p.x, p.y);
    runframes(1);
    release(p.x, p.y);
    runframes(1);
  }
  // The levels of the countries listed, in the list's order.
  static std::vector<int32_t> earthlevels() {
    std::vector<int32_t> levels;
    ge_levellist* list = ge_level::getinstance()->getreachablelevels();
    for (int32_t i = 0; list && i < list->getnbcell(); ++i) levels.push_back((*list->get(i))->number);
    return levels;
  }
  // The strip rolled until the country's marker stands near the middle and
  // stopped there, the country selected: the map that shows it.
  static ge_interfaceearth* earthselectmiddle(int32_t level) {
    ge_interfaceearth::resetselection();
    ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL, 60000, 0);
    for (int32_t f = 0; f < 200; ++f) {
      const ge_vec2d m = earthcentre(earth->getmarker(earthmarkerof(level)));
      if (std::abs(m.x - ge_zerlan_scalex(512)) < 40) break;
      runframes(1);
    }
    ge_interfaceearth::deleteinstance();
    earth = earthopen(GE_EARTH_TRAVEL, 0, 0);
    earthselect(level);
    return earth;
  }
  // Levels 1..n done: the countries of the next steps listed.
  static void earthopento(int32_t n) {
    for (int32_t level = 1; level <= n; ++level) ge_level::getinstance()->setdone(level);
  }
};

TEST_F(ge_interfaceearth_f, the_first_frame_shows_the_map_from_column_200_under_its_frame) {
  earthopen(GE_EARTH_TRAVEL);
  EXPECT_TRUE(saveframe(framepath("first")));
  EXPECT_EQ(ge_interfaceearth::getscrolloffset(), -200);
  // The window shows the strip from column 200; the frame stands around it.
  struct probe {
    int32_t x, y;
  } inside[] = {{100, 328}, {300, 300}, {600, 300}, {328, 600}};
  for (const probe& p : inside) {
    SCOPED_TRACE(p.x);
    EXPECT_EQ(shown(182 + p.x, 52 + p.y), picturepixel("bitmaps/n00_fp_bd01_fe11.lmd", 200 + p.x, p.y));
  }
  EXPECT_EQ(shown(900, 300), picturepixel("bitmaps/n00_fp_bd01_fe10.lmd", 900, 300));
  EXPECT_EQ(shown(100, 300), picturepixel("bitmaps/n00_fp_bd01_fe10.lmd", 100, 300));
  EXPECT_EQ(shown(200, 70), picturepixel("bitmaps/n00_fp_bd01_fe10.lmd", 200, 70));
  // The first country's marker, converted and scrolled: (182 + 320 - 18
  // - 200, 52 + 175 - 18).
  EXPECT_EQ(shown(284 + 18, 209 + 18), picturepixel("bitmaps/n00_fp_bd01_fe08.lmd", 18, 18));
  // The dossier and treasure buttons (disabled) and travel, after their
  // slide-in.
  runframes(40);
  EXPECT_TRUE(saveframe(framepath("buttons")));
  EXPECT_EQ(shown(20 + 10, 20 + 35), picturepixel("bitmaps/n00_fp_bd01_fe04d.lmd", 10, 35));
  EXPECT_EQ(shown(20 + 10, 110 + 35), picturepixel("bitmaps/n00_fp_bd01_fe03d.lmd", 10, 35));
  EXPECT_EQ(shown(140 + 10, 20 + 40), picturepixel("bitmaps/n00_fp_fe04d.lmd", 10, 40));
}

TEST_F(ge_interfaceearth_f, it_scrolls_right_about_60_pixels_a_second_once_idle) {
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
  EXPECT_EQ(earth->getdirection(), 1);
  EXPECT_EQ(earth->getidletime(), 8000);
  runframes(1000 / getframetime());
  const int32_t second = ge_interfaceearth::getscrolloffset() + 200;
  EXPECT_GE(second, 58);
  EXPECT_LE(second, 61);
  runframes(4000 / getframetime());
  const int32_t five = ge_interfaceearth::getscrolloffset() + 200;
  EXPECT_GE(five, 297);
  EXPECT_LE(five, 301);
}

TEST_F(ge_interfaceearth_f, a_fast_strip_wraps_at_both_ends_and_a_full_turn_shows_the_same_view) {
  // 96 pixels a frame, first to the right, then (after a drag to the left
  // with no idle delay) to the left: the offset stays within one map width
  // of the window, keeps moving one way, and every marker lands in (0, W].
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL, 600000, 0);
  ASSERT_EQ(earth->getmapwidth(), kEarthmapwidth);
  ge_levellist* list = ge_level::getinstance()->getreachablelevels();
  auto expectmarkers = [&] {
    for (int32_t i = 0; i < earth->getnbmarker(); ++i) {
      const int32_t x = earth->getmarker(i)->getposition().x;
      EXPECT_GT(x, 0);
      EXPECT_LE(x, kEarthmapwidth);
      EXPECT_EQ(((x - ge_interfaceearth::getscrolloffset() - (*list->get(i))->x2) % kEarthmapwidth + kEarthmapwidth) %
                    kEarthmapwidth,
                0);
    }
  };
  int32_t previous = ge_interfaceearth::getscrolloffset(), wraps = 0;
  for (int32_t i = 0; i < 30; ++i) {
    runframes(1);
    const int32_t now = ge_interfaceearth::getscrolloffset();
    EXPECT_LT(now, kEarthmapwidth);
    EXPECT_GT(now, -kEarthmapwidth);
    EXPECT_EQ(((now - previous) % kEarthmapwidth + kEarthmapwidth) % kEarthmapwidth, 96);
    wraps += now < previous;
    previous = now;
    expectmarkers();
  }
  EXPECT_GE(wraps, 1);

  // A drag to the left inside the window turns the strip round.
  drag(700, 400, 600, 400, 4);
  release(600, 400);
  runframes(1);
  EXPECT_EQ(earth->getdirection(), -1);
  previous = ge_interfaceearth::getscrolloffset();
  wraps = 0;
  for (int32_t i = 0; i < 30; ++i) {
    runframes(1);
    const int32_t now = ge_interfaceearth::getscrolloffset();
    EXPECT_LT(now, kEarthmapwidth);
    EXPECT_GT(now, -kEarthmapwidth);
    EXPECT_EQ(((previous - now) % kEarthmapwidth + kEarthmapwidth) % kEarthmapwidth, 96);
    wraps += now > previous;
    previous = now;
    expectmarkers();
  }
  EXPECT_GE(wraps, 1);
}

TEST_F(ge_interfaceearth_f, views_a_map_width_apart_are_the_same) {
  // At 45 pixels a frame 24 frames are one map width: the window shows
  // the same strip again (markers included), wherever the wrap fell.
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL, 281250, 0);
  ASSERT_EQ(earth->getwindowsize().x / 65 * (getframetime() * 281250 / 1000), 45000);
  // The buttons slide in first.
  runframes(30);
  for (int32_t turn = 0; turn < 3; ++turn) {
    runframes(1);
    const int32_t offset = ge_interfaceearth::getscrolloffset();
    const uint32_t crc = framecrc();
    runframes(24);
    EXPECT_EQ(((ge_interfaceearth::getscrolloffset() - offset) % kEarthmapwidth + kEarthmapwidth) % kEarthmapwidth, 0);
    EXPECT_EQ(framecrc(), crc) << turn;
  }
}

TEST_F(ge_interfaceearth_f, a_drag_moves_the_strip_blocks_the_mouse_and_holds_it_for_the_idle_delay) {
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
  runframes(30);
  const int32_t before = ge_interfaceearth::getscrolloffset();
  press(600, 400);
  runframes(1);
  int32_t x = 600;
  for (int32_t i = 0; i < 10; ++i) {
    x -= 15;
    moveto(x, 400);
    runframes(1);
    EXPECT_EQ(ge_mouse::isinputblocked(), 1) << i;
  }
  release(x, 400);
  runframes(1);
  // The pointer leaves the map (over it the strip would stay).
  moveto(100, 400);
  runframes(1);
  const int32_t dragged = ge_interfaceearth::getscrolloffset() - before;
  // The strip followed the pointer to the left.
  EXPECT_LT(dragged, -100);
  EXPECT_GE(dragged, -150);
  EXPECT_EQ(earth->getdirection(), -1);
  // Still for the idle delay, then on to the left.
  const int32_t still = ge_interfaceearth::getscrolloffset();
  runframes(7900 / getframetime());
  EXPECT_EQ(ge_interfaceearth::getscrolloffset(), still);
  runframes(1100 / getframetime());
  EXPECT_LT(ge_interfaceearth::getscrolloffset(), still - 50);
  // Outside the window a held button moves nothing.
  const int32_t outside = ge_interfaceearth::getscrolloffset();
  drag(100, 400, 20, 400, 4);
  release(20, 400);
  EXPECT_EQ(earth->getdirection(), -1);
  EXPECT_LE(ge_interfaceearth::getscrolloffset(), outside);
}

TEST_F(ge_interfaceearth_f, the_markers_are_converted_from_map_units_once_per_run) {
  // Window (182, 52), map 1080 x 656 pixels, generic marker 36 x 36: x =
  // 182 + x - 18, y = 52 + y - 18.
  struct row {
    int32_t record, x1, y1, x2, y2;
  } rows[] = {{0, 799, 279, 799, 279}, {1, 709, 184, 624, 154}, {3, 724, 189, 710, 101}, {11, 484, 209, 484, 209}};
  ge_level* levels = ge_level::getinstance();
  EXPECT_EQ(levels->iscoordinatesscaled(), 0);
  for (int32_t opening = 0; opening < 2; ++opening) {
    earthopen(GE_EARTH_CONSULT);
    ge_interfaceearth::deleteinstance();
    EXPECT_EQ(levels->iscoordinatesscaled(), 1);
    for (const row& r : rows) {
      SCOPED_TRACE(r.record);
      const ge_levelrecord* c = levels->getrecord(r.record);
      EXPECT_EQ(c->x1, r.x1);
      EXPECT_EQ(c->y1, r.y1);
      EXPECT_EQ(c->x2, r.x2);
      EXPECT_EQ(c->y2, r.y2);
    }
  }
  // The markers' kinds: the generic picture's size, or their own.
  earthopento(4);
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
  struct kind {
    int32_t level, w, h;
  } kinds[] = {{2, kEarthgeneric, kEarthgeneric}, {3, 108, 62}, {5, 48, 112}};
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.level);
    const ge_button* m = earth->getmarker(earthmarkerof(k.level));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getsize().x, k.w);
    EXPECT_EQ(m->getsize().y, k.h);
  }
}

TEST_F(ge_interfaceearth_f, selecting_a_country_stops_the_strip_and_enables_its_buttons) {
  earthopento(1);
  // Level 3 holds a treasure and is not done; level 1 (listed) is done and
  // the finale's record holds no treasure.
  struct row {
    int32_t level, treasure, travel;
  } rows[] = {{3, 1, 1}, {12, 0, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.level);
    ge_interfaceearth::resetselection();
    ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
    runframes(40);
    // Selected on the press, before the button is let go.
    const ge_vec2d at = earthcentre(earth->getmarker(earthmarkerof(r.level)));
    press(at.x, at.y);
    runframes(1);
    EXPECT_EQ(ge_interfaceearth::getselectedlevel(), r.level);
    release(at.x, at.y);
    runframes(1);
    EXPECT_EQ(ge_interfaceearth::getselectedlevel(), r.level);
    EXPECT_EQ(ge_interfaceearth::getselectedindex(), earthmarkerof(r.level));
    EXPECT_LT(earth->getidletime(), 100);
    const ge_button* m = earth->getmarker(earthmarkerof(r.level));
    // The plate just under (or over) the marker's round face, the generic
    // marker's in the middle of every kind's picture.
    ASSERT_TRUE(earth->islabelshown());
    const ge_vec2d l = earth->getlabelposition(), ls = earth->getlabelsize();
    const int32_t face = m->getposition().y + (m->getsize().y - kEarthgeneric) / 2;
    EXPECT_TRUE(l.y - ls.y / 2 == face + kEarthgeneric + kEarthplategap ||
                l.y + (ls.y + 1) / 2 == face - kEarthplategap)
        << l.y << " marker's face " << face;
    runframes(1);
    EXPECT_TRUE(saveframe(framepath("selected" + std::to_string(r.level))));
    EXPECT_EQ(shown(l.x, l.y + 27), picturepixel("bitmaps/n00_fp_bd01_fe09.lmd", 200, 59));
    // Clicks on the buttons of a disabled action do nothing; the others
    // end the screen.
    EXPECT_EQ(earthclick(earth->gettreasurebutton()), r.treasure);
    if (!r.treasure) {
      EXPECT_EQ(earthclick(earth->gettravelbutton()), r.travel);
    }
    if (!r.treasure && !r.travel) {
      EXPECT_EQ(earthclick(earth->getdossierbutton()), 1);
    }
    engine()->resetexit();
    EXPECT_EQ(ge_interfaceearth::peekinstance(), nullptr);
    EXPECT_EQ(ge_interfaceearth::getaction(), r.treasure ? GE_EARTH_TREASURE : GE_EARTH_DOSSIER);
  }
}

// A pointer picture, as the game shows one: the frames then present through
// the mouse, whose idle wait holds a frame while no input comes. Clear, so
// that it shows nothing.
struct earthpointer {
  qx_tbitmap* picture = qx_bitmap_create("earthpointer", 8, 8, 32);
  earthpointer() { qx_mouse_setcursorbitmap(picture, 8); }
  ~earthpointer() {
    qx_mouse_setcursorbitmap(nullptr, 8);
    qx_bitmap_free(picture);
  }
};

// Frames until the virtual clock has reached that time.
void earthrununtil(int64_t clock) {
  while (qx_lowdriver_headless_getclock() < clock) qx_test_game::runframes(1);
}

TEST_F(ge_interfaceearth_f, a_still_strip_lets_the_frames_wait_for_input_and_moves_on_in_time) {
  earthpointer pointer;
  earthopento(1);
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
  runframes(40);
  const ge_vec2d at = earthcentre(earth->getmarker(earthmarkerof(3)));
  press(at.x, at.y);
  runframes(1);
  const int64_t selected = qx_lowdriver_headless_getclock();
  release(at.x, at.y);
  runframes(1);
  ASSERT_EQ(ge_interfaceearth::getselectedlevel(), 3);
  // The pointer off the map and its buttons.
  moveto(60, 600);
  runframes(1);

  // Paused on the country: the same picture, drawn on a few frames only
  // (every frame would be one per frame time).
  const uint32_t crc = framecrc();
  const int32_t still = ge_interfaceearth::getscrolloffset();
  int32_t drawn = presented();
  earthrununtil(selected + 7000);
  EXPECT_LE(presented() - drawn, 7000 / getframetime() / 4);
  EXPECT_EQ(framecrc(), crc);
  EXPECT_EQ(ge_interfaceearth::getscrolloffset(), still);

  // A move of the pointer is drawn by the next frame: the dossier button
  // hovered.
  const ge_vec2d dossier = earth->getdossierbutton()->getposition();
  moveto(dossier.x + 10, dossier.y + 35);
  runframes(1);
  EXPECT_EQ(shown(dossier.x + 10, dossier.y + 35), picturepixel("bitmaps/n00_fp_bd01_fe04b.lmd", 10, 35));

  // The strip moves on when the idle delay has passed, not later, and
  // takes every frame again.
  earthrununtil(selected + 7800);
  EXPECT_EQ(ge_interfaceearth::getscrolloffset(), still);
  earthrununtil(selected + 8300);
  EXPECT_NE(ge_interfaceearth::getscrolloffset(), still);
  drawn = presented();
  const int64_t moving = qx_lowdriver_headless_getclock();
  earthrununtil(moving + 1000);
  EXPECT_GE(presented() - drawn, 1000 / getframetime() - 1);
}

// The pointer over the map holds the strip: a country is pressed where it
// is drawn, also by a press in the very frame the pointer comes over it;
// once the pointer has left the map the strip moves on after the idle
// delay.
TEST_F(ge_interfaceearth_f, the_strip_stands_still_under_the_pointer_and_its_countries_are_hit_where_drawn) {
  earthpointer pointer;
  earthopento(1);
  moveto(60, 600);
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
  runframes(60);
  const int32_t moving = ge_interfaceearth::getscrolloffset();
  EXPECT_NE(moving, -200) << "the strip moves while the pointer is off the map";

  // Over the map, nowhere near a country: nothing moves for a long while.
  moveto(512, 600);
  runframes(1);
  const int32_t held = ge_interfaceearth::getscrolloffset();
  const ge_vec2d drawn = earth->getmarker(earthmarkerof(3))->getposition();
  earthrununtil(qx_lowdriver_headless_getclock() + 20000);
  EXPECT_EQ(ge_interfaceearth::getscrolloffset(), held);
  EXPECT_EQ(earth->getmarker(earthmarkerof(3))->getposition().x, drawn.x);
  EXPECT_EQ(ge_interfaceearth::getselectedlevel(), -1);

  // Off the map: the idle delay, then on.
  const int64_t left = qx_lowdriver_headless_getclock();
  moveto(60, 600);
  runframes(1);
  earthrununtil(left + 7800);
  EXPECT_EQ(ge_interfaceearth::getscrolloffset(), held);
  earthrununtil(left + 9000);
  EXPECT_NE(ge_interfaceearth::getscrolloffset(), held);

  // The pointer comes over a moving country and presses in the same frame:
  // it is pressed where the frame showed it.
  const ge_vec2d at = earthcentre(earth->getmarker(earthmarkerof(3)));
  moveto(at.x, at.y);
  press(at.x, at.y);
  runframes(1);
  EXPECT_EQ(ge_interfaceearth::getselectedlevel(), 3);
  release(at.x, at.y);
  runframes(1);
  EXPECT_EQ(ge_interfaceearth::getselectedlevel(), 3);
}

// Looked at and left alone (the pointer resting over it), the map costs
// what a level's scene costs: its frames wait for input as the scene's do,
// and show the same picture. Counted on the virtual clock, side by side:
// the frames presented in 20 seconds.
TEST_F(ge_interfaceearth_f, an_idle_map_presents_no_more_frames_than_an_idle_scene) {
  // The pointer manager first, as in the game: made later, by the scene's
  // page, it would take the pointer picture away.
  ge_cursor::getinstance();
  earthpointer pointer;
  constexpr int64_t kLooked = 20000;
  // A level's scene, the pointer resting over it.
  engine()->pushlevel();
  ASSERT_NE(engine()->loadpage("pages/france02.pge"), nullptr);
  moveto(512, 400);
  runframes(5);
  int32_t before = presented();
  earthrununtil(qx_lowdriver_headless_getclock() + kLooked);
  const int32_t scene = presented() - before;
  engine()->unloadpage("pages/france02.pge");
  engine()->poplevel();

  // The map, the pointer resting over it from the start, its buttons in
  // their places.
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
  runframes(40);
  const uint32_t crc = framecrc();
  const int32_t offset = ge_interfaceearth::getscrolloffset();
  before = presented();
  earthrununtil(qx_lowdriver_headless_getclock() + kLooked);
  const int32_t map = presented() - before;
  EXPECT_EQ(framecrc(), crc);
  EXPECT_EQ(ge_interfaceearth::getscrolloffset(), offset);
  EXPECT_LE(map, scene + 2) << "the scene presented " << scene << " frames";
  // Either waits between frames: far fewer than one a frame time.
  EXPECT_LE(scene, kLooked / getframetime() / 10);
  // Moving (the pointer off the map) it takes every frame.
  moveto(60, 600);
  earthrununtil(qx_lowdriver_headless_getclock() + 9000);
  before = presented();
  earthrununtil(qx_lowdriver_headless_getclock() + 1000);
  EXPECT_GE(presented() - before, 1000 / getframetime() - 1);
  EXPECT_NE(earth, nullptr);
}

TEST_F(ge_interfaceearth_f, a_marker_outside_the_disc_cannot_be_selected) {
  earthopento(1);
  // Level 4's marker moved to the bottom corner of the window: drawn, but
  // its centre lies outside the disc around the screen's centre.
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
  ge_levelrecord* record = ge_level::getinstance()->getrecord(2);
  ASSERT_EQ(record->number, 4);
  record->x2 = 1000;
  record->y2 = 660;
  runframes(1);
  const ge_button* m = earth->getmarker(earthmarkerof(4));
  const ge_vec2d centre = earthcentre(m);
  const int64_t dx = centre.x - 512, dy = centre.y - 384;
  EXPECT_LE(m->getposition().x, 838);
  ASSERT_GE(dx * dx + dy * dy, 384 * 384);
  earthselect(4);
  EXPECT_EQ(ge_interfaceearth::getselectedlevel(), -1);
  // Back inside, it selects.
  record->y2 = 300;
  runframes(1);
  earthselect(4);
  EXPECT_EQ(ge_interfaceearth::getselectedlevel(), 4);
}

// Every country's marker, all of them listed: no two drawn over each
// other (their opaque pixels, the strip's wrap counted), each picked by a
// press at its drawn centre when rolled to the middle of the window, and
// none by a press in its picture's clear corner.
TEST_F(ge_interfaceearth_f, the_markers_stand_apart_and_each_is_hit_where_it_is_drawn) {
  earthopento(11);
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL, 0, 0);
  const int32_t mapw = earth->getmapwidth();
  ASSERT_GT(mapw, 0);
  auto opaque = [](const ge_button* m, int32_t x, int32_t y) {
    qx_bitmap* b = m->getnormalbitmap();
    if (!b || x < 0 || y < 0 || x >= b->getsizex() || y >= b->getsizey()) return false;
    b->crunch(0);
    int32_t a = 0, r = 0, g = 0, bl = 0;
    b->getpixel(x, y, &a, &r, &g, &bl);
    return a > 0;
  };
  std::vector<int32_t> levels;
  ge_levellist* list = ge_level::getinstance()->getreachablelevels();
  for (int32_t i = 0; list && i < list->getnbcell(); ++i) levels.push_back((*list->get(i))->number);
  ASSERT_EQ(static_cast<int32_t>(levels.size()), earth->getnbmarker());
  ASSERT_GE(levels.size(), 10u);
  for (size_t i = 0; i < levels.size(); ++i)
    for (size_t j = i + 1; j < levels.size(); ++j) {
      // (The finale's country is listed twice, at one place.)
      if (levels[i] == levels[j]) continue;
      const ge_button *a = earth->getmarker(static_cast<int32_t>(i)), *b = earth->getmarker(static_cast<int32_t>(j));
      int32_t dx = (b->getposition().x - a->getposition().x) % mapw;
      if (dx > mapw / 2) dx -= mapw;
      if (dx < -mapw / 2) dx += mapw;
      const int32_t dy = b->getposition().y - a->getposition().y;
      int32_t shared = 0;
      for (int32_t y = 0; y < a->getsize().y; ++y)
        for (int32_t x = 0; x < a->getsize().x; ++x) shared += opaque(a, x, y) && opaque(b, x - dx, y - dy) ? 1 : 0;
      EXPECT_EQ(shared, 0) << "levels " << levels[i] << " and " << levels[j];
    }
  ge_interfaceearth::deleteinstance();
  for (const int32_t level : levels) {
    SCOPED_TRACE(level);
    ge_interfaceearth::resetselection();
    earth = earthopen(GE_EARTH_TRAVEL, 60000, 0);
    for (int32_t f = 0; f < 200; ++f) {
      if (std::abs(earthcentre(earth->getmarker(earthmarkerof(level))).x - 512) < 40) break;
      runframes(1);
    }
    ge_interfaceearth::deleteinstance();
    earth = earthopen(GE_EARTH_TRAVEL, 0, 0);
    const ge_button* m = earth->getmarker(earthmarkerof(level));
    ASSERT_TRUE(opaque(m, m->getsize().x / 2, m->getsize().y / 2)) << "drawn at its centre";
    ASSERT_FALSE(opaque(m, 0, 0)) << "its picture's corner is clear";
    const ge_vec2d corner = m->getposition();
    press(corner.x, corner.y);
    runframes(1);
    release(corner.x, corner.y);
    runframes(1);
    EXPECT_EQ(ge_interfaceearth::getselectedlevel(), -1) << "picked by its clear corner";
    earthselect(level);
    EXPECT_EQ(ge_interfaceearth::getselectedlevel(), level);
    ge_interfaceearth::deleteinstance();
  }
}

TEST_F(ge_interfaceearth_f, each_action_button_sets_its_action_and_ends_the_screen) {
  earthopento(1);
  struct row {
    int32_t mode;
    ge_button* (ge_interfaceearth::*button)() const;
    bool select;
    int32_t action;
  } rows[] = {
      {GE_EARTH_TRAVEL, &ge_interfaceearth::getdossierbutton, true, GE_EARTH_DOSSIER},
      {GE_EARTH_TRAVEL, &ge_interfaceearth::gettreasurebutton, true, GE_EARTH_TREASURE},
      {GE_EARTH_TRAVEL, &ge_interfaceearth::gettravelbutton, true, GE_EARTH_DEPART},
      {GE_EARTH_CONSULT, &ge_interfaceearth::getclosebutton, false, GE_EARTH_CLOSE},
      {GE_EARTH_CONSULT, &ge_interfaceearth::getbackbutton, false, GE_EARTH_BACK},
      {GE_EARTH_CONSULT, &ge_interfaceearth::getdossierbutton, true, GE_EARTH_DOSSIER},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.action);
    ge_interfaceearth::resetselection();
    ge_interfaceearth* earth = earthopen(r.mode);
    runframes(40);
    EXPECT_EQ(earth->gettravelbutton() != nullptr, r.mode == GE_EARTH_TRAVEL);
    EXPECT_EQ(earth->getclosebutton() != nullptr, r.mode == GE_EARTH_CONSULT);
    if (r.select) {
      // Before a country is chosen the button does nothing.
      EXPECT_EQ(earthclick((earth->*r.button)()), 0);
      earthselect(3);
    }
    EXPECT_EQ(earthclick((earth->*r.button)()), 1);
    engine()->resetexit();
    EXPECT_EQ(ge_interfaceearth::getaction(), r.action);
    EXPECT_EQ(ge_interfaceearth::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("earth"), nullptr);
  }
}

TEST_F(ge_interfaceearth_f, an_action_button_acts_only_on_a_release_inside_it) {
  ge_interfaceearth* earth = earthopen(GE_EARTH_CONSULT);
  runframes(40);
  const ge_button* back = earth->getbackbutton();
  const ge_vec2d at = earthcentre(back);
  press(at.x, at.y);
  EXPECT_EQ(runframes(3), 0);
  moveto(at.x + back->getsize().x, at.y);
  runframes(1);
  release(at.x + back->getsize().x, at.y);
  EXPECT_EQ(runframes(3), 0);
  EXPECT_EQ(ge_interfaceearth::peekinstance(), earth);
  EXPECT_EQ(earthclick(back), 1);
  engine()->resetexit();
  EXPECT_EQ(ge_interfaceearth::getaction(), GE_EARTH_BACK);
}

TEST_F(ge_interfaceearth_f, a_rebuilt_map_keeps_the_selection_and_the_scroll_position) {
  earthopento(1);
  ge_interfaceearth* earth = earthopen(GE_EARTH_TRAVEL);
  runframes(40);
  earthselect(2);
  const int32_t offset = ge_interfaceearth::getscrolloffset();
  ge_interfaceearth::deleteinstance();
  earth = earthopen(GE_EARTH_TRAVEL);
  EXPECT_EQ(ge_interfaceearth::getselectedlevel(), 2);
  EXPECT_EQ(ge_interfaceearth::getselectedindex(), earthmarkerof(2));
  // Selecting stopped the strip: the rebuilt one stands where it stood.
  EXPECT_EQ(ge_interfaceearth::getscrolloffset(), offset);
  runframes(40);
  EXPECT_EQ(earthclick(earth->gettravelbutton()), 1);
  engine()->resetexit();
  EXPECT_EQ(ge_interfaceearth::getaction(), GE_EARTH_DEPART);
}

// Wherever the strip carries its marker, the selected country's plate
// stands by it, under or over it (a plate moved in to a faraway place lands
// on another country), whole inside the frame's round porthole (centre
// 510, 380, radius 328), so the frame never cuts its name; while the
// marker is out of sight behind the frame there is no plate.
TEST_F(ge_interfaceearth_f, the_plate_of_every_country_stays_by_its_marker_inside_the_porthole) {
  earthopento(11);
  // (Each map asks the table again, which makes its list anew.)
  const std::vector<int32_t> levels = earthlevels();
  ASSERT_FALSE(levels.empty());
  const double cx = ge_zerlan_scalex(510), cy = ge_zerlan_scaley(380), r = ge_zerlan_scalex(328);
  int32_t shownframes = 0, hiddenframes = 0, widest = 0;
  for (const int32_t level : levels) {
    SCOPED_TRACE(level);
    ge_interfaceearth* earth = earthselectmiddle(level);
    // (The finale's country is listed twice, one marker over the other.)
    ASSERT_EQ(ge_interfaceearth::getselectedlevel(), level);
    // Then the strip rolls a whole turn with the country selected.
    ge_interfaceearth::deleteinstance();
    earth = earthopen(GE_EARTH_TRAVEL, 60000, 0);
    for (int32_t f = 0; f < 120; ++f) {
      runframes(1);
      const ge_button* m = earth->getmarker(ge_interfaceearth::getselectedindex());
      const ge_vec2d mp = m->getposition(), ms = m->getsize();
      const bool insight = std::hypot(mp.x + ms.x / 2.0 - cx, mp.y + ms.y / 2.0 - cy) <= r;
      ASSERT_EQ(earth->islabelshown(), insight ? 1 : 0) << "frame " << f;
      if (!insight) {
        ++hiddenframes;
        continue;
      }
      ++shownframes;
      const ge_vec2d l = earth->getlabelposition(), ls = earth->getlabelsize();
      const int32_t left = l.x - ls.x / 2, top = l.y - ls.y / 2;
      for (int32_t x : {left, left + ls.x})
        for (int32_t y : {top, top + ls.y})
          ASSERT_LE(std::hypot(x - cx, y - cy), r + 1.5) << "frame " << f << " plate at " << l.x << "," << l.y;
      // By its marker (which its stem points at): the gap between their
      // rectangles, across and down, no wider than the plate is high.
      const int32_t gapx = std::max({0, left - (mp.x + ms.x), mp.x - (left + ls.x)});
      const int32_t gapy = std::max({0, top - (mp.y + ms.y), mp.y - (top + ls.y)});
      EXPECT_LE(gapx, ls.y) << "frame " << f;
      EXPECT_LE(gapy, ls.y) << "frame " << f;
      widest = std::max({widest, gapx, gapy});
    }
    ge_interfaceearth::deleteinstance();
  }
  // The turns showed the plates, and hid them behind the frame.
  EXPECT_GT(shownframes, 0);
  EXPECT_GT(hiddenframes, 0);
  EXPECT_GT(widest, 0) << "some plate stood apart from its marker";
}

TEST_F(ge_interfaceearth_f, every_country_name_fits_its_plate_in_every_language) {
  qx_bitmap* plate = ge_frontend_load("bitmaps/n00_fp_bd01_fe09.lmd");
  ASSERT_NE(plate, nullptr);
  const int32_t room = plate->getsizex() - 2 * 12;  // the rounded ends
  const int32_t glyph = ge_font_getheight(0), height = plate->getsizey();
  plate->free();
  ge_game* flow = ge_game::getinstance();
  for (const char* language : {"fr", "uk", "es", "de"}) {
    SCOPED_TRACE(language);
    engine()->setlanguage(language);
    flow->loadlocales();
    for (int32_t r = 0; r < GE_LEVEL_NBRECORD; ++r) {
      const ge_levelrecord* c = ge_level::getinstance()->getrecord(r);
      const int32_t i = ge_subtitle_find(c->key);
      ASSERT_GE(i, 0) << c->key;
      EXPECT_LE(ge_font_gettextwidth(0, ge_subtitle_gettext(i)), room) << c->key;
    }
  }
  // The name's line (7 below the plate's top) ends inside the plate.
  EXPECT_LE(7 + glyph, height);
  ge_game::deleteinstance();
}

// Until a country is chosen (the action buttons grey) a line in the map's
// own words says to click a country's star: in either mode and every
// language it stands whole on the screen, clear of the porthole and of
// every button, and is drawn there; once a country is chosen it is gone.
TEST_F(ge_interfaceearth_f, until_a_country_is_chosen_a_line_says_to_click_its_star_clear_of_everything) {
  earthopento(1);
  ge_game* flow = ge_game::getinstance();
  const double cx = ge_zerlan_scalex(510), cy = ge_zerlan_scaley(380), r = ge_zerlan_scalex(328);
  for (const char* language : {"fr", "uk", "es", "de"}) {
    engine()->setlanguage(language);
    flow->loadlocales();
    for (const int32_t mode : {GE_EARTH_TRAVEL, GE_EARTH_CONSULT}) {
      SCOPED_TRACE(std::string(language) + (mode == GE_EARTH_TRAVEL ? " travel" : " consult"));
      ge_interfaceearth::resetselection();
      ge_interfaceearth* earth = earthopen(mode, 0, 0);
      runframes(40);  // the buttons slid in
      EXPECT_TRUE(saveframe(framepath(std::string("hint-") + language + std::to_string(mode))));
      int32_t x = 0, y = 0, w = 0, h = 0;
      ASSERT_EQ(earth->gethintbox(&x, &y, &w, &h), 1);
      EXPECT_GT(w, 0);
      EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= qx_screen_getsizex() && y + h <= qx_screen_getsizey())
          << x << "," << y << " " << w << "x" << h;
      // The box's point nearest the porthole's centre lies outside its
      // gold rim.
      const double nx = std::clamp<double>(cx, x, x + w), ny = std::clamp<double>(cy, y, y + h);
      EXPECT_GT(std::hypot(nx - cx, ny - cy), r + ge_zerlan_scalex(kEarthrim)) << "over the porthole";
      for (const ge_button* b : {earth->getdossierbutton(), earth->gettreasurebutton(), earth->gettravelbutton(),
                                 earth->getclosebutton(), earth->getbackbutton()}) {
        if (!b) continue;
        const ge_vec2d p = b->getposition(), s = b->getsize();
        EXPECT_TRUE(p.x >= x + w || p.x + s.x <= x || p.y >= y + h || p.y + s.y <= y)
            << "over the button at " << p.x << "," << p.y;
      }
      // Drawn: its light letters stand out of the frame's dark blue.
      int32_t light = 0;
      for (int32_t py = y; py < y + h; ++py)
        for (int32_t px = x; px < x + w; ++px) light += (shown(px, py) >> 11) > 24 ? 1 : 0;
      EXPECT_GT(light, w / 2) << "the line is not drawn";
      earthselect(3);
      ASSERT_EQ(ge_interfaceearth::getselectedlevel(), 3);
      EXPECT_EQ(earth->gethintbox(&x, &y, &w, &h), 0);
      runframes(1);
      int32_t after = 0;
      for (int32_t py = y; py < y + h; ++py)
        for (int32_t px = x; px < x + w; ++px) after += (shown(px, py) >> 11) > 24 ? 1 : 0;
      EXPECT_EQ(after, 0) << "the line stays once a country is chosen";
      ge_interfaceearth::deleteinstance();
    }
  }
  ge_game::deleteinstance();
}

// The map with no data set mounted: every picture missing.
class ge_interfaceearth_bare_f : public ge_test_gamefixture {
 protected:
  void SetUp() override {
    ge_test_gamefixture::SetUp();
    qx_winbox_consolinstall();
  }
  void TearDown() override {
    qx_winbox_consoluninstall();
    ge_interfaceearth::deleteinstance();
    ge_level::deleteinstance();
    ge_zerlan::deleteinstance();
    ge_test_gamefixture::TearDown();
  }
};

TEST_F(ge_interfaceearth_bare_f, without_its_pictures_the_map_says_so_and_runs) {
  ge_level::getinstance()->buildtable();
  const std::vector<std::string> lines = qx_test_console([] {
    ge_interfaceearth* earth = ge_interfaceearth::getinstance();
    earth->init(GE_EARTH_CONSULT, 182, 52, 6000, 8000);
    engine()->addmodule(earth);
    runframes(3);
  });
  int32_t missing = 0;
  for (const std::string& l : lines) missing += l == "ge_interfaceearth::init() error: file not found:";
  // Map, frame, dossier (2), treasure (2), close, back, marker, label.
  EXPECT_EQ(missing, 10);
  EXPECT_NE(engine()->findmodule("earth"), nullptr);
}

}  // namespace


// Outside the frame's round porthole the screen is the frame and its
// buttons, whatever the strip carries past the map window's edge: a
// marker drawn partly past it leaves nothing there, however many turns.
TEST_F(ge_interfaceearth_f, nothing_of_a_marker_stays_outside_the_porthole) {
  earthopento(11);
  earthopen(GE_EARTH_TRAVEL, 150000, 0);
  runframes(30);  // the action buttons slid in
  const double cx = ge_zerlan_scalex(510), cy = ge_zerlan_scaley(380), r = ge_zerlan_scalex(328);
  // Outside the porthole's rim, where a marker can spill (the largest is
  // 112 units), but for the action buttons at the top left.
  std::vector<std::pair<int32_t, int32_t>> ring;
  for (int32_t y = 0; y < 768; y += 2)
    for (int32_t x = 60; x < 960; x += 2)
      if (std::hypot(x - cx, y - cy) > r + 12 && !(x < 270 && y < 200)) ring.emplace_back(x, y);
  std::vector<uint16_t> before;
  for (const auto& [x, y] : ring) before.push_back(shown(x, y));
  int32_t differing = 0;
  for (int32_t f = 0; f < 60; ++f) {  // two and a half turns
    runframes(1);
    for (size_t i = 0; i < ring.size(); ++i) {
      const bool changed = shown(ring[i].first, ring[i].second) != before[i];
      if (changed && differing == 0) ADD_FAILURE() << "first at " << ring[i].first << "," << ring[i].second;
      differing += changed;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels outside the porthole changed while the strip turned";
}

// A selected country's plate leaves its neighbours' markers in sight (the
// names of Europe stood over one another's markers): for every country,
// stopped near the middle of the porthole, the plate covers no other
// marker.
TEST_F(ge_interfaceearth_f, a_plate_covers_no_other_marker) {
  earthopento(11);
  const std::vector<int32_t> levels = earthlevels();
  ASSERT_GT(levels.size(), 6u);
  ge_levellist* list = ge_level::getinstance()->getreachablelevels();
  for (const int32_t level : levels) {
    SCOPED_TRACE(level);
    ge_interfaceearth* earth = earthselectmiddle(level);
    ASSERT_EQ(earth->islabelshown(), 1);
    const ge_vec2d l = earth->getlabelposition(), ls = earth->getlabelsize();
    const int32_t left = l.x - ls.x / 2, top = l.y - ls.y / 2;
    const int32_t selected = ge_interfaceearth::getselectedindex();
    for (int32_t i = 0; i < earth->getnbmarker(); ++i) {
      const ge_button* m = earth->getmarker(i);
      const ge_vec2d own = earth->getmarker(selected)->getposition();
      if (i == selected || (m->getposition().x == own.x && m->getposition().y == own.y)) continue;
      const ge_vec2d p = m->getposition(), s = m->getsize();
      const bool apart = p.x >= left + ls.x || p.x + s.x <= left || p.y >= top + ls.y || p.y + s.y <= top;
      EXPECT_TRUE(apart) << "the plate at " << left << "," << top << " " << ls.x << "x" << ls.y << " over the marker of " << (*list->get(i))->number << " at " << p.x << "," << p.y << " " << s.x << "x" << s.y;
    }
    ge_interfaceearth::deleteinstance();
  }
}
