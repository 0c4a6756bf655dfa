// Pages: the page file reader (hand-built files and the data set's), zones
// marked on the release of a click, centring, labels drawn from the locale
// table, and the module manager's page operations.
#include "ge_page.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "ge_cursor.hpp"
#include "ge_subtitle.h"
#include "qx_bitmap.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_test_bytes.h"
#include "qx_test_files.h"
#include "qx_test_pages.h"

namespace {

using bytes = std::vector<uint8_t>;

// Each zone's numbers run x1, x2, y1, y2. The first two zones overlap over x 150..200 and y
// 55..60, so (160, 58) hits both, while (120, 55) hits only zone 0 and (5, 5) only zone 2. The
// click tests depend on this geometry, and the lookup test on the repeated name "door" and the
// capital in "Window".
const std::vector<qx_test_zone> kZones = {
    {"door", "one", "two", "", 100, 200, 50, 60},
    {"Window", "", "", "", 150, 300, 55, 90},
    {"door", "", "", "", 0, 10, 0, 10},
};
// The second key has no entry in the locale table, which gives the tests a label whose text lookup
// fails.
const std::vector<qx_test_label> kLabels = {
    {"title", "0a6f4w36", 0, 512, 100, 255, 255, 0, 10, 1},
    {"missing", "zz9zz9zz", 0, 10, 10, 255, 255, 255, 5, 0},
};

bytes page(const bytes& children) { return qx_test_pagechunk("PAGE", children); }

class ge_page_f : public qx_test_pages {
 protected:
  qx_test_folder dir;
  ge_page* p = nullptr;
  // The page goes first, while the cursor singleton and the engine of the base fixture still exist
  // for its destructor.
  void TearDown() override {
    delete p;
    ge_cursor::deleteinstance();
    qx_test_pages::TearDown();
  }
  // The previous page is deleted at every call, so a test may load repeatedly but must not keep
  // pointers taken from the older page. The fixture owns the returned page.
  ge_page* load(const bytes& file) {
    qx_test_writefile("test.pge", file);
    delete p;
    p = new ge_page();
    p->load("test.pge");
    return p;
  }
  // One frame of the page's update with the mouse at (x, y) and the left
  // button reading the state.
  void update(int32_t x, int32_t y, int32_t button) {
    // The button takes the engine's three states: 1 for just pressed, 2 for held, 0 for up. The
    // mouse state is set directly and must be in place before the page's update reads it.
    qx_mouse_setposx(x);
    qx_mouse_setposy(y);
    qx_mouse_setleftbutton(button);
    p->update();
  }
  // One flag per zone in index order, so a page built from kZones is compared against three
  // values.
  std::vector<int32_t> clicked() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < p->getnbevent(); ++i) out.push_back(p->iseventclicked(i));
    return out;
  }
};

}  // namespace

TEST_F(ge_page_f, loader_reads_children_in_any_order_and_bounds_counts) {
  const bytes head = qx_test_pagechunk("VERS", qx_test_pageint(1)) + qx_test_pagechunk("NAME", qx_test_pagetext("hall"));
  // Kept whole so that the last case can cut it at 600 bytes. A PAGE chunk that runs past the end
  // of the file is expected to yield nothing rather than a partial page.
  const bytes whole = page(head + qx_test_pagezones(kZones));
  struct {
    const char* what;
    bytes file;
    int32_t zones, labels;
    const char* name;
  } cases[] = {
      {"zones before labels", page(head + qx_test_pagezones(kZones) + qx_test_pagelabels(kLabels)), 3, 2, "hall"},
      {"labels before zones, an unknown chunk between",
       page(qx_test_pagelabels(kLabels) + qx_test_pagechunk("JUNK", qx_test_pageint(7)) + qx_test_pagezones(kZones) +
            head),
       3, 2, "hall"},
      {"the first chunk of a tag counts",
       page(head + qx_test_pagezones(kZones) + qx_test_pagezones({kZones[0]}) + qx_test_pagechunk("NAME", qx_test_pagetext("x"))),
       3, 0, "hall"},
      {"counts past the chunk's bytes are cut", page(qx_test_pagezones(kZones, 1000) + qx_test_pagelabels(kLabels, 3)),
       3, 2, ""},
      {"negative counts read as none", page(qx_test_pagezones(kZones, -5) + qx_test_pagelabels(kLabels, -1)), 0, 0, ""},
      {"no PAGE chunk", qx_test_pagechunk("PAGX", head + qx_test_pagezones(kZones)), 0, 0, ""},
      {"a truncated file", bytes(whole.begin(), whole.begin() + 600), 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.file);
    EXPECT_EQ(p->getnbevent(), c.zones);
    EXPECT_EQ(p->getnblabel(), c.labels);
    EXPECT_STREQ(p->getpagename(), c.name);
    // Whatever the file, a page read from bytes has a background: the blank
    // "Page" picture of the screen's size when none loads.
    ASSERT_NE(p->getbackground(), nullptr);
    // None of these files has a BITM chunk, so the name is just the folder prefix that a picture's
    // file name would follow.
    EXPECT_STREQ(p->getbackgroundname(), "bitmaps/");
    EXPECT_STREQ(qx_bitmap_getname(p->getbackground()), "Page");
  }
  // What the zones and labels hold.
  load(page(qx_test_pagezones(kZones) + qx_test_pagelabels(kLabels)));
  EXPECT_STREQ(p->getevent(0)->name, "door");
  EXPECT_STREQ(p->geteventtext(0), "one");
  EXPECT_STREQ(p->geteventtext2(0), "two");
  // A zone that was given no value reads -1, whereas an index outside the table reads 0.
  EXPECT_EQ(p->geteventvalue(0), -1);
  EXPECT_EQ(p->geteventcursor(0), -1);  // no shape of that name
  EXPECT_EQ(std::vector<int32_t>({p->geteventx1(1), p->geteventx2(1), p->geteventy1(1), p->geteventy2(1)}),
            std::vector<int32_t>({150, 300, 55, 90}));
  EXPECT_EQ(p->iseventenabled(0), 1);
  EXPECT_EQ(p->findevent("DOOR"), 0);  // two zones share the name: the lower index
  EXPECT_EQ(p->findevent("window"), 1);
  EXPECT_EQ(p->findevent("none"), -1);
  // A label holds an index into the locale table, not the characters themselves.
  EXPECT_EQ(p->getlabeltext(0), ge_subtitle_find("0a6f4w36"));
  // Without this check the line above would also pass if the key were absent, since both sides
  // would then be -1.
  EXPECT_GE(p->getlabeltext(0), 0);
  EXPECT_EQ(p->getlabeltext(1), -1);
  EXPECT_EQ(p->findlabel("MISSING"), 1);
  EXPECT_EQ(p->getlabelx(0), 512);
  EXPECT_EQ(p->getlabely(0), 100);
}

TEST_F(ge_page_f, indexes_that_name_no_zone_or_label) {
  load(page(qx_test_pagezones(kZones) + qx_test_pagelabels(kLabels)));
  // One index below the range, the first one past the three zones, and one far beyond. With two
  // labels, all three are out of range for the labels too.
  for (int32_t bad : {-1, 3, 1 << 20}) {
    p->seteventx1(bad, 5);
    p->seteventcursor(bad, 2);
    p->enableevent(bad);
    p->disableevent(bad);
    p->setlabeltext(bad, 4);
    EXPECT_EQ(p->getevent(bad), nullptr);
    EXPECT_EQ(p->iseventclicked(bad), 0);
    EXPECT_EQ(p->iseventenabled(bad), 0);
    EXPECT_EQ(p->geteventx1(bad), 0);
    // The result is 0 here, while a real zone without a cursor shape gives -1. The same holds for
    // the label text below, where 0 is also a valid table index, so a caller cannot recognise a
    // bad index by the value.
    EXPECT_EQ(p->geteventcursor(bad), 0);
    EXPECT_EQ(p->geteventvalue(bad), 0);
    EXPECT_STREQ(p->geteventtext(bad), "");
    EXPECT_STREQ(p->geteventtext2(bad), "");
    // The point lies inside zones 0 and 1, so the 0 can only come from the index.
    EXPECT_EQ(p->isinevent(bad, 150, 55), 0);
    EXPECT_EQ(p->getlabel(bad), nullptr);
    EXPECT_EQ(p->getlabelx(bad), 0);
    EXPECT_EQ(p->getlabeltext(bad), 0);
  }
  // A name that matches no zone makes findevent give -1, and the calls by name must accept that
  // quietly.
  p->enablenamedevent("none");
  p->disablenamedevent("none");
  EXPECT_EQ(p->getnbevent(), 3);
}

TEST_F(ge_page_f, a_missing_or_empty_file_gives_a_page_without_background) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "missing");
    delete p;
    // The load helper always writes test.pge first, so the missing and empty files need a page
    // made by hand.
    p = new ge_page();
    if (empty) qx_test_writefile("empty.pge", {});
    p->load(empty ? "empty.pge" : "nothere.pge");
    EXPECT_EQ(p->getbackground(), nullptr);
    EXPECT_EQ(p->getnbevent(), 0);
    // A full press and release on a page without zones or picture must pass through update without
    // trouble.
    update(5, 5, 1);
    update(5, 5, 0);
    qx_screen_clear();
    p->display();
    // The cleared pixel is still 0 after display, so nothing was drawn, unlike a file with bytes,
    // which gets the blank picture.
    EXPECT_EQ(static_cast<uint16_t*>(qx_screen_getbuffer())[0], 0);
  }
}

TEST_F(ge_page_f, a_click_counts_on_release_over_every_enabled_zone) {
  load(page(qx_test_pagezones(kZones)));
  struct step {
    int32_t x, y, button;
    std::vector<int32_t> clicked;
    bool newscreen = false;  // another screen begins before this update
  };
  // Edges are inclusive: (200, 60) is the far corner of zone 0 and also inside zone 1, hence {1,
  // 1, 0}, while x = 201 leaves only zone 1. The flags last for one update, as the third step of
  // the first case shows. Only the position at the release matters, so a press at (5, 5) released
  // at (120, 55) clicks zone 0.
  struct {
    const char* what;
    std::vector<step> steps;
  } cases[] = {
      {"the corner belongs to the zone", {{200, 60, 1, {0, 0, 0}}, {200, 60, 0, {1, 1, 0}}, {200, 60, 0, {0, 0, 0}}}},
      {"one pixel past it does not", {{201, 60, 2, {0, 0, 0}}, {201, 60, 0, {0, 1, 0}}}},
      {"a release without a press at the first update", {{120, 55, 0, {0, 0, 0}}}},
      {"a press held, released later over the zone", {{5, 5, 1, {0, 0, 0}}, {5, 5, 2, {0, 0, 0}}, {120, 55, 0, {1, 0, 0}}}},
      {"the third zone", {{5, 5, 2, {0, 0, 0}}, {5, 5, 0, {0, 0, 1}}}},
      {"a press begun before another screen began",
       {{120, 55, 1, {0, 0, 0}}, {120, 55, 2, {0, 0, 0}, true}, {120, 55, 0, {0, 0, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh page for each case, so that a press remembered from the previous one cannot turn
    // into a click.
    load(page(qx_test_pagezones(kZones)));
    for (const step& s : c.steps) {
      // A held state of 2 normally counts as a press even if 1 was never seen, as in the case of
      // the third zone. After beginscreen the same state must not count, or a click that opened a
      // screen would also act on it.
      if (s.newscreen) engine()->beginscreen();
      update(s.x, s.y, s.button);
      EXPECT_EQ(clicked(), s.clicked) << s.x << "," << s.y << " button " << s.button;
    }
  }
  // A disabled zone is passed over; enabled again it counts at the next release.
  p->disablenamedevent("window");
  update(160, 58, 1);
  update(160, 58, 0);
  EXPECT_EQ(clicked(), (std::vector<int32_t>{1, 0, 0}));
  p->enableevent(1);
  update(160, 58, 1);
  update(160, 58, 0);
  EXPECT_EQ(clicked(), (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(ge_page_f, a_small_background_is_centred_and_offs_moves_it) {
  qx_tbitmap* bg = qx_bitmap_create("small", 800, 600, 16);
  // Every 16-bit pixel becomes 0xFFFF, which cannot be confused with the 0 of a cleared screen.
  std::memset(bg->picture, 0xFF, static_cast<size_t>(bg->size));
  // The page looks for its picture under this folder, although the BITM chunk names only the file.
  std::filesystem::create_directory("bitmaps");
  ASSERT_EQ(qx_bitmap_save(bg, "bitmaps/small.lmd"), 0);
  qx_bitmap_free(bg);
  struct {
    // Centring gives (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84, and OFFS is added to that:
    // 84 + 16 = 100 and 84 - 100 = -16. An offset may therefore be negative, with part of the
    // picture above the screen.
    int32_t offx, offy, x, y;
  } cases[] = {{0, 0, 112, 84}, {-112, 16, 0, 100}, {20, -100, 132, -16}};
  for (const auto& c : cases) {
    const bytes offs = qx_test_pagechunk("OFFS", qx_test_pageint(c.offx) + qx_test_pageint(c.offy));
    load(page(qx_test_pagechunk("BITM", qx_test_pagetext("small.lmd")) + offs + qx_test_pagezones({kZones[0]})));
    EXPECT_EQ(p->getoffsetx(), c.x);
    EXPECT_EQ(p->getoffsety(), c.y);
    // Zones are relative to the offset.
    EXPECT_EQ(p->isinevent(0, c.x + 100, c.y + 50), 1);
    EXPECT_EQ(p->isinevent(0, c.x + 99, c.y + 50), 0);
    qx_screen_clear();
    p->display();
    uint16_t* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
    // Twenty rows down is far enough to be visible even at y = -16, where it lands on row 4.
    EXPECT_EQ(screen[(c.y + 20) * 1024 + c.x + 10], 0xFFFF);
    // At x = 0 there is no column to the left, and the index would fall on the last pixel of the
    // row above.
    if (c.x > 0) {
      EXPECT_EQ(screen[(c.y + 20) * 1024 + c.x - 1], 0);
    }
  }
  // Suspended, the page holds no picture; resumed, the same one again.
  p->suspend();
  EXPECT_EQ(p->getbackground(), nullptr);
  p->resume();
  ASSERT_NE(p->getbackground(), nullptr);
  // The width tells the reloaded picture from the blank one, which would be 1024 wide.
  EXPECT_EQ(qx_bitmap_getsizex(p->getbackground()), 800);
}

TEST_F(ge_page_f, a_page_flagged_to_leave_returns_from_run_after_every_frame) {
  qx_test_writefile("leave.pge", page(qx_test_pagechunk("FLAG", qx_test_pageint(1))));
  ge_page* leave = ge_page::loadpage("leave.pge");
  // The page is registered as a module under its file name, and the lookup ignores case.
  ASSERT_EQ(engine()->findmodule("LEAVE.PGE"), leave);
  const int32_t before = presented();
  engine()->run();
  EXPECT_EQ(presented(), before);  // the frame that left read input instead of presenting
  EXPECT_EQ(runframes(3), 3);
  ge_page::unloadpage("leave.pge");
  EXPECT_EQ(engine()->findmodule("leave.pge"), nullptr);
  ge_page::unloadpage("leave.pge");  // gone: nothing
}

TEST_F(ge_page_f, the_data_set_page_over_its_background) {
  ge_page* menu = ge_page::loadpage("pages/mainmenu.pge");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->getnbevent(), 4);
  EXPECT_STREQ(menu->getpagename(), "mainmenu");
  EXPECT_STREQ(menu->getbackgroundname(), "bitmaps/n00_fm08_bg013.lmd");
  runframes(1);
  EXPECT_TRUE(saveframe(framepath("mainmenu")));
  // The zone outlines drawn into the background are where the zones are.
  const std::vector<int32_t> start = qx_test_manifestzone("pages/mainmenu.pge", "startgame");
  ASSERT_EQ(menu->findevent("startgame"), 0);
  // The manifest orders a rectangle x1, y1, x2, y2, unlike the zone tables above.
  EXPECT_EQ(std::vector<int32_t>({menu->geteventx1(0), menu->geteventy1(0), menu->geteventx2(0), menu->geteventy2(0)}),
            start);
  uint16_t* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
  const uint16_t inside = screen[(start[1] + 40) * 1024 + start[0] + 200];
  // The first pixel is on the zone's top edge and the second well inside it; they differ only if
  // an outline is drawn there.
  EXPECT_NE(screen[start[1] * 1024 + start[0] + 100], inside);
  // The title label: the French text of "1m2e9n0u" in font 1, white,
  // centred on x = 512.
  int32_t white = 0;
  // The box reaches 212 pixels to each side of x = 512, the label's centre.
  for (int32_t y = 100; y < 140; ++y)
    for (int32_t x = 300; x < 724; ++x) white += screen[y * 1024 + x] == 0xFFFF;
  EXPECT_GT(white, 200);
  // A click on the zone by its recorded rectangle.
  press(start[0] + 5, start[1] + 5);
  // A frame must run while the button is down, because the page counts a release only after it has
  // seen the press.
  runframes(1);
  release(start[0] + 5, start[1] + 5);
  runframes(1);
  EXPECT_EQ(menu->iseventclicked(menu->findevent("startgame")), 1);
  EXPECT_EQ(menu->iseventclicked(menu->findevent("option")), 0);
  // The fixture deletes only p, which this test leaves null, so the page has to be unloaded here.
  ge_page::unloadpage("pages/mainmenu.pge");
  qx_test_fuzzseed("ge_page", "mainmenu.pge", qx_test_readfile(qx_test_gamedatapath("pages/mainmenu.pge")));
  qx_test_fuzzseed("ge_page", "langue.pge", qx_test_readfile(qx_test_gamedatapath("pages/langue.pge")));
}
