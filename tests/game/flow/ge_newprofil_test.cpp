// The new-profile screen on the generated data set, driven frame by frame
// with scripted mouse input and polled as the game flow polls it: the
// blank start, pointer offsets mapped into the 48 x 24 drawing, strokes
// (also from outside the zone), the enlarged drawing on screen, the erase
// protocol, "ok" writing the slot, "back", a zone too small to draw in and
// pictures that cannot be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "ge_button.hpp"
#include "ge_test_profilfixture.h"
#include "qx_bitmap.h"
#include "qx_filevirtual.h"
#include "qx_winbox.h"

namespace {

// Zone "namedraw" of the new-profile pages: 240 x 120 pixels, 5 screen
// pixels a drawing pixel.
constexpr int32_t kZoneX = 392, kZoneY = 300, kZoneW = 240, kZoneH = 120;
constexpr int32_t kRunning = -1;

using pixelset = std::set<std::pair<int32_t, int32_t>>;

class ge_newprofil_f : public ge_test_profilfixture {
 protected:
  // The flow's start: page of the slot, screen made, slot set, module added.
  ge_newprofil* open(int32_t slot) {
    drawpage = loadpage(slot == 0 ? "pages/newprofile.pge" : "pages/newprofile2.pge");
    ge_newprofil* screen = ge_newprofil::getinstance();
    screen->setprofileslot(slot);
    engine()->addmodule(screen);
    engine()->resetexit();
    return screen;
  }
  // The flow's answer to the zones clicked in the last frame: 1 profile
  // created, 0 back, kRunning otherwise.
  int32_t poll() {
    ge_newprofil* screen = ge_newprofil::peekinstance();
    if (!screen) return kRunning;
    if (clicked(drawpage, "namedraw")) {
      screen->clickdrawing();
    } else if (clicked(drawpage, "erase")) {
      screen->toggleerase();
    } else if (clicked(drawpage, "ok") && screen->blank == 0) {
      screen->createprofile();
      return 1;
    } else if (clicked(drawpage, "back")) {
      screen->release();
      return 0;
    }
    return kRunning;
  }
  // One frame of the flow's loop.
  int32_t step() {
    runframes(1);
    return poll();
  }
  int32_t clickat(int32_t x, int32_t y) {
    press(x, y);
    step();
    release(x, y);
    return step();
  }
  // A press held for one frame at the zone offset, then released.
  int32_t tap(int32_t dx, int32_t dy) {
    press(kZoneX + dx, kZoneY + dy);
    step();
    step();
    release(kZoneX + dx, kZoneY + dy);
    return step();
  }
  // A stroke through the zone offsets, one frame a point, released at the end.
  int32_t stroke(const std::vector<std::pair<int32_t, int32_t>>& points) {
    press(kZoneX + points[0].first, kZoneY + points[0].second);
    step();
    for (size_t i = 1; i < points.size(); ++i) {
      moveto(kZoneX + points[i].first, kZoneY + points[i].second);
      step();
    }
    release(kZoneX + points.back().first, kZoneY + points.back().second);
    return step();
  }
  // Black pixels of the 48 x 24 drawing; all others are white.
  static pixelset inked(ge_newprofil* screen) {
    pixelset ink;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const int32_t word = screen->getdrawing()->getrawpixel(x, y);
        if (word == 0x0000) ink.insert({x, y});
        else EXPECT_EQ(word, 0xFFFF) << x << "," << y;
      }
    return ink;
  }
  // The screen shows the drawing 5 times enlarged in the zone: the middle
  // of every block is black exactly where the ink is.
  void expectshown(const pixelset& ink) {
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        uint16_t expected = ink.count({x, y}) ? 0x0000 : 0xFFFF;
        ASSERT_EQ(pixelat(kZoneX + 5 * x + 2, kZoneY + 5 * y + 2), expected) << x << "," << y;
      }
  }
  // Whether the button draws its disabled picture.
  bool showsdisabled(ge_button* button, const char* disabledfile) {
    return shows(button->getposition().x, button->getposition().y, disabledfile);
  }

  ge_page* drawpage = nullptr;
};

}  // namespace

TEST_F(ge_newprofil_f, starts_blank_with_ok_and_erase_disabled_and_ignores_ok) {
  ge_newprofil* screen = open(0);
  EXPECT_EQ(screen->getpriority(), 5);
  EXPECT_STREQ(screen->getname(), "newprofil");
  settle();
  EXPECT_EQ(screen->blank, 1);
  EXPECT_EQ(screen->getzoneorigin().x, kZoneX);
  EXPECT_EQ(screen->getzonesize().x, kZoneW);
  EXPECT_EQ(screen->getzonesize().y, kZoneH);
  // The zones under the buttons now cover the buttons' pictures exactly;
  // "namedraw" keeps its size.
  struct {
    const char* zone;
    int32_t x1, y1, x2, y2;
  } zones[] = {{"erase", 300, 520, 520, 590}, {"ok", 560, 520, 780, 590}, {"back", 40, 660, 240, 730},
               {"namedraw", 392, 300, 632, 420}};
  for (auto& z : zones) {
    int32_t i = drawpage->findevent(z.zone);
    EXPECT_EQ(drawpage->geteventx1(i), z.x1) << z.zone;
    EXPECT_EQ(drawpage->geteventy1(i), z.y1) << z.zone;
    EXPECT_EQ(drawpage->geteventx2(i), z.x2) << z.zone;
    EXPECT_EQ(drawpage->geteventy2(i), z.y2) << z.zone;
  }
  // The buttons arrived on their zones.
  EXPECT_EQ(screen->getokbutton()->getposition().x, 560);
  EXPECT_EQ(screen->getokbutton()->getposition().y, 520);
  EXPECT_TRUE(showsdisabled(screen->getokbutton(), "bitmaps/n00_fm02_fe03d.lmd"));
  EXPECT_TRUE(showsdisabled(screen->geterasebutton(), "bitmaps/n00_fm03_fe05d.lmd"));
  expectshown({});
  // "ok" on the blank drawing falls through; "erase" does not arm.
  EXPECT_EQ(clickat(600, 540), kRunning);
  EXPECT_EQ(ge_newprofil::peekinstance(), screen);
  EXPECT_EQ(clickat(350, 540), kRunning);
  EXPECT_EQ(screen->iserasearmed(), 0);
  EXPECT_EQ(screen->geterasebutton()->isdown(), 0);
  EXPECT_EQ(game->getprofiles()->slot[0].used, 0);
}

// A press held for a frame marks the pixel under it; the drawing is
// 48 / 240 and 24 / 120 of the zone, truncated toward zero.
TEST_F(ge_newprofil_f, pointer_offsets_map_to_drawing_pixels) {
  ge_newprofil* screen = open(0);
  settle();
  // On the zone's edges: drawn where the drawing reaches (drawing is not
  // held to the zone), but not inside, so neither the blank flag nor the
  // buttons change (the flow is not asked here).
  struct {
    int32_t dx, dy;
  } edges[] = {{0, 0}, {0, 10}, {10, 0}, {240, 10}, {10, 120}};
  for (auto& e : edges) {
    press(kZoneX + e.dx, kZoneY + e.dy);
    runframes(2);
    release(kZoneX + e.dx, kZoneY + e.dy);
    runframes(1);
    EXPECT_EQ(screen->blank, 1) << e.dx << "," << e.dy;
  }
  pixelset expected{{0, 0}, {0, 2}, {2, 0}};
  EXPECT_EQ(inked(screen), expected);
  EXPECT_TRUE(showsdisabled(screen->getokbutton(), "bitmaps/n00_fm02_fe03d.lmd"));
  struct {
    int32_t dx, dy, x, y;
  } cases[] = {{7, 7, 1, 1}, {239, 119, 47, 23}, {4, 6, 0, 1}, {120, 60, 24, 12}, {238, 5, 47, 1}};
  for (auto& c : cases) {
    press(kZoneX + c.dx, kZoneY + c.dy);
    runframes(2);
    release(kZoneX + c.dx, kZoneY + c.dy);
    runframes(1);
    expected.insert({c.x, c.y});
    EXPECT_EQ(inked(screen), expected) << c.dx << "," << c.dy;
  }
  EXPECT_EQ(screen->blank, 0);
  EXPECT_FALSE(showsdisabled(screen->getokbutton(), "bitmaps/n00_fm02_fe03d.lmd"));
  EXPECT_FALSE(showsdisabled(screen->geterasebutton(), "bitmaps/n00_fm03_fe05d.lmd"));
  expectshown(expected);
}

// A click that lasts one poll draws nothing; the flow's answer to the
// zone's click makes the drawing count as signed.
TEST_F(ge_newprofil_f, a_quick_click_draws_nothing_but_is_not_blank) {
  ge_newprofil* screen = open(0);
  settle();
  EXPECT_EQ(clickat(kZoneX + 50, kZoneY + 50), kRunning);
  EXPECT_EQ(inked(screen), pixelset{});
  EXPECT_EQ(screen->blank, 0);
}

TEST_F(ge_newprofil_f, a_stroke_draws_a_line_shown_enlarged) {
  ge_newprofil* screen = open(0);
  settle();
  EXPECT_EQ(stroke({{10, 10}, {35, 22}, {60, 35}, {85, 47}, {110, 60}}), kRunning);
  // Every ink pixel lies on the segment from (2, 2) to (22, 12), and the
  // segment is marked without gaps from its start on.
  const pixelset ink = inked(screen);
  for (auto [x, y] : ink) {
    const double t = std::clamp((x - 2) * 20.0 + (y - 2) * 10.0, 0.0, 500.0) / 500.0;
    EXPECT_LE(std::hypot(x - (2 + 20 * t), y - (2 + 10 * t)), 1.0) << x << "," << y;
  }
  EXPECT_TRUE(ink.count({2, 2}));
  std::set<int32_t> columns;
  for (auto [x, y] : ink) columns.insert(x);
  for (int32_t x = 2; x <= 21; ++x) EXPECT_TRUE(columns.count(x)) << x;
  expectshown(ink);
  expectframe(0x3B5773F3, "stroke");
}

// Only what falls inside the 48 x 24 picture stays of a stroke that starts
// left of the zone.
TEST_F(ge_newprofil_f, a_stroke_from_outside_marks_only_inside) {
  ge_newprofil* screen = open(0);
  settle();
  stroke({{-100, 50}, {-40, 50}, {20, 50}, {50, 50}});
  const pixelset ink = inked(screen);
  EXPECT_TRUE(ink.count({0, 10}));
  EXPECT_TRUE(ink.count({9, 10}));
  for (auto [x, y] : ink) {
    EXPECT_EQ(y, 10);
    EXPECT_LE(x, 10);
  }
}

TEST_F(ge_newprofil_f, erase_arms_stops_drawing_and_wipes_on_the_next_zone_click) {
  ge_newprofil* screen = open(0);
  settle();
  tap(20, 20);
  const pixelset drawn = inked(screen);
  ASSERT_EQ(drawn.size(), 1u);
  // Armed by "erase", disarmed by a second click, armed again.
  for (int32_t armed : {1, 0, 1}) {
    EXPECT_EQ(clickat(350, 540), kRunning);
    runframes(1);
    EXPECT_EQ(screen->iserasearmed(), armed);
    EXPECT_EQ(screen->geterasebutton()->isdown(), armed);
  }
  // Armed: a drag across the zone draws nothing; its release over the zone
  // wipes the drawing.
  EXPECT_EQ(stroke({{30, 30}, {100, 60}, {200, 100}}), kRunning);
  EXPECT_EQ(inked(screen), pixelset{});
  EXPECT_EQ(screen->iserasearmed(), 0);
  EXPECT_EQ(screen->blank, 1);
  runframes(1);
  EXPECT_EQ(screen->geterasebutton()->isdown(), 0);
  EXPECT_TRUE(showsdisabled(screen->getokbutton(), "bitmaps/n00_fm02_fe03d.lmd"));
  EXPECT_TRUE(showsdisabled(screen->geterasebutton(), "bitmaps/n00_fm03_fe05d.lmd"));
  expectshown({});
  // Blank again: "ok" is refused.
  EXPECT_EQ(clickat(600, 540), kRunning);
}

TEST_F(ge_newprofil_f, ok_writes_the_new_slot_and_deletes_the_screen) {
  ge_profiles* profiles = game->getprofiles();
  profiles->language = GE_LANGUAGE_UK;
  // Slot 0 in use, slot 1 holding leftovers that "ok" must clear.
  profiles->slot[0].used = 1;
  profiles->slot[0].score = 2500;
  profiles->slot[0].story = 9;
  profiles->slot[0].language = GE_LANGUAGE_ES;
  std::memset(profiles->slot[0].signature, 0xA5, GE_PROFILE_SIGNATURESIZE);
  profiles->slot[1].score = 4321;
  profiles->slot[1].levelbits = 0x0F0F;
  profiles->slot[1].story = 22;
  profiles->slot[1].spare = 9;
  std::memset(profiles->slot[1].signature, 0xFF, GE_PROFILE_SIGNATURESIZE);
  uint8_t before[GE_PROFILE_SIZE];
  ge_profiles_write(*profiles, before);
  ge_question::history[0] = 17;
  ge_question::historycount = 1;

  open(1);
  settle();
  tap(7, 7);
  tap(239, 119);
  EXPECT_EQ(clickat(600, 540), 1);
  EXPECT_EQ(ge_newprofil::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("newprofil"), nullptr);
  // The frame that follows runs without the screen.
  runframes(1);

  uint8_t after[GE_PROFILE_SIZE];
  ge_profiles_write(*profiles, after);
  EXPECT_EQ(std::memcmp(before, after, GE_PROFILE_SLOTSIZE), 0) << "slot 0 untouched";
  EXPECT_EQ(after[324], GE_LANGUAGE_UK);
  // Slot 1 as saved: score 0, no level done, used, the signature with
  // pixels 49 (1, 1) and 1151 (47, 23), no item, volumes 128 and 128, 255,
  // story 0, the record's language, spare 0.
  uint8_t slot[GE_PROFILE_SLOTSIZE] = {};
  slot[4] = 1;
  slot[5 + 49 / 8] = 0x80 >> 49 % 8;
  slot[5 + 143] = 0x01;
  std::memset(slot + 149, 255, 7);
  slot[156] = 128;
  slot[157] = 128;
  slot[158] = 255;
  slot[160] = GE_LANGUAGE_UK;
  for (int32_t i = 0; i < GE_PROFILE_SLOTSIZE; ++i) EXPECT_EQ(after[GE_PROFILE_SLOTSIZE + i], slot[i]) << i;
  EXPECT_EQ(ge_question::historycount, 0);
  EXPECT_EQ(ge_question::history[0], -1);
  // Nothing is saved by the screen: the flow saves the record.
  EXPECT_TRUE(savedrecord().empty());
}

// A slot that is neither 0 nor 1 writes nothing; the history is still
// cleared and the screen deleted.
TEST_F(ge_newprofil_f, ok_on_another_slot_writes_nothing) {
  uint8_t before[GE_PROFILE_SIZE];
  ge_profiles_write(*game->getprofiles(), before);
  ge_question::historycount = 1;
  open(2);
  settle();
  tap(60, 60);
  EXPECT_EQ(clickat(600, 540), 1);
  EXPECT_EQ(ge_newprofil::peekinstance(), nullptr);
  EXPECT_EQ(ge_question::historycount, 0);
  uint8_t after[GE_PROFILE_SIZE];
  ge_profiles_write(*game->getprofiles(), after);
  EXPECT_EQ(std::memcmp(before, after, GE_PROFILE_SIZE), 0);
}

TEST_F(ge_newprofil_f, back_deletes_the_screen_and_writes_nothing) {
  uint8_t before[GE_PROFILE_SIZE];
  ge_profiles_write(*game->getprofiles(), before);
  open(0);
  settle();
  tap(40, 40);
  EXPECT_EQ(clickat(100, 680), 0);
  EXPECT_EQ(ge_newprofil::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("newprofil"), nullptr);
  uint8_t after[GE_PROFILE_SIZE];
  ge_profiles_write(*game->getprofiles(), after);
  EXPECT_EQ(std::memcmp(before, after, GE_PROFILE_SIZE), 0);
  runframes(1);
}

// A drawing zone narrower or lower than a pixel has no scale: nothing is
// drawn into the picture nor shown.
TEST_F(ge_newprofil_f, a_zone_without_width_or_height_draws_nothing) {
  for (int32_t axis = 0; axis < 2; ++axis) {
    ge_newprofil* screen = open(0);
    const int32_t zone = drawpage->findevent("namedraw");
    if (axis == 0) drawpage->seteventx2(zone, kZoneX);
    else drawpage->seteventy2(zone, kZoneY);
    settle();
    stroke({{-20, -20}, {0, 0}, {30, 30}});
    tap(0, 0);
    EXPECT_EQ(inked(screen), pixelset{}) << axis;
    // Nothing drawn at the zone's origin but the page's background.
    int32_t a = 0, r = 0, g = 0, b = 0;
    qx_bitmap_getpixel(drawpage->getbackground(), kZoneX + 2, kZoneY + 2, &a, &r, &g, &b);
    EXPECT_EQ(pixelat(kZoneX + 2, kZoneY + 2), (r >> 3) << 11 | (g >> 2) << 5 | b >> 3) << axis;
    screen->release();
    engine()->unloadpage("pages/newprofile.pge");
    pages.clear();
  }
}

// Without any of its pictures the screen still runs and prints nothing.
TEST_F(ge_newprofil_f, missing_pictures_print_nothing) {
  qx_winbox_consolinstall();
  ge_newprofil* screen = open(0);
  qx_filevirtual_delete(archive);
  archive = nullptr;
  const int32_t lines = qx_winbox_getconsolnbline();
  settle();
  tap(50, 50);
  EXPECT_EQ(screen->getokbutton()->getnormalbitmap(), nullptr);
  EXPECT_EQ(inked(screen).size(), 1u);
  // The zone "ok" shrank to its corner, the size of the missing picture.
  EXPECT_EQ(clickat(560, 520), 1);
  EXPECT_EQ(qx_winbox_getconsolnbline(), lines);
  EXPECT_EQ(game->getprofiles()->slot[0].used, 1);
  qx_winbox_consoluninstall();
}
