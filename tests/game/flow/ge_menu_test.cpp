// The language choice, the title picture and the main menu over the pages
// of the generated data set, driven frame by frame: buttons laid over the
// zones and the zones cut to their pictures, the clicks the pages report,
// the title's click anywhere, the main menu's quit button, signature, rank
// picture and title, and the modules gone once a screen is deleted.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ge_button.hpp"
#include "ge_interface_score.hpp"
#include "ge_menu.hpp"
#include "ge_page.hpp"
#include "ge_subtitle.h"
#include "ge_test_frontfixture.h"
#include "qx_test_pages.h"
#include "qx_test_texts.h"

namespace {

struct rect {
  int32_t x1, y1, x2, y2;
  bool operator==(const rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const rect& r) {
  return out << "(" << r.x1 << ", " << r.y1 << ") - (" << r.x2 << ", " << r.y2 << ")";
}

rect zoneof(ge_page* page, const char* name) {
  const int32_t i = page->findevent(name);
  return {page->geteventx1(i), page->geteventy1(i), page->geteventx2(i), page->geteventy2(i)};
}

// Points as pairs, to compare and print.
std::pair<int32_t, int32_t> at(ge_vec2d v) { return {v.x, v.y}; }
std::pair<int32_t, int32_t> pt(int32_t x, int32_t y) { return {x, y}; }

int32_t clicked(ge_page* page, const char* name) { return page->iseventclicked(page->findevent(name)); }

// Frames enough for every slide-in (400 ms) to end.
constexpr int32_t kSettle = 30;

class ge_menu_f : public ge_test_frontfixture {
 protected:
  void TearDown() override {
    ge_choselanguage::deleteinstance();
    ge_titlescreen::deleteinstance();
    ge_mainmenu::deleteinstance();
    for (const std::string& name : pages) engine()->unloadpage(name.c_str());
    ge_test_frontfixture::TearDown();
  }
  ge_page* loadpage(const std::string& name) {
    pages.push_back(name);
    return engine()->loadpage(name.c_str());
  }
  // A page of the given zones over the language page's background, under
  // the module name of another page.
  ge_page* custompage(const std::string& name, const std::vector<qx_test_zone>& zones) {
    std::vector<uint8_t> children = qx_test_pagechunk("BITM", qx_test_pagetext("n00_bg001a.lmd"));
    std::vector<uint8_t> z = qx_test_pagezones(zones);
    children.insert(children.end(), z.begin(), z.end());
    qx_test_writefile("custom.pge", qx_test_pagechunk("PAGE", children));
    auto* page = new ge_page();
    page->setname(name.c_str());
    page->load("custom.pge");
    engine()->addmodule(page);
    pages.push_back(name);
    return page;
  }
  std::vector<std::string> pages;
};

}  // namespace

// ---- The language choice ----

TEST_F(ge_menu_f, language_zones_take_the_size_of_their_pictures) {
  // Zones of another size than the 300 x 90 pictures.
  ge_page* page = custompage("pages/langue.pge", {{"francais", "", "", "", 200, 260, 500, 520},
                                                  {"anglais", "", "", "", 560, 1000, 450, 700}});
  engine()->addmodule(ge_choselanguage::getinstance());
  runframes(kSettle);
  EXPECT_EQ(zoneof(page, "francais"), (rect{200, 500, 500, 590}));
  EXPECT_EQ(zoneof(page, "anglais"), (rect{560, 450, 860, 540}));
  ge_button* fr = ge_choselanguage::getinstance()->getfrenchbutton();
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(at(fr->getposition()), pt(200, 500));
  EXPECT_EQ(fr->issliding(), 0);

  // The right edge belongs to the zone; one pixel further does not.
  click(501, 540);
  EXPECT_EQ(clicked(page, "francais"), 0);
  click(500, 540);
  EXPECT_EQ(clicked(page, "francais"), 1);
  EXPECT_EQ(clicked(page, "anglais"), 0);
  click(700, 541);
  EXPECT_EQ(clicked(page, "anglais"), 0);
}

TEST_F(ge_menu_f, language_buttons_slide_in_and_show_hover_and_pressed_pictures) {
  ge_page* page = loadpage("pages/langue.pge");
  engine()->addmodule(ge_choselanguage::getinstance());
  runframes(1);
  ge_choselanguage* screen = ge_choselanguage::getinstance();
  ASSERT_NE(screen->getenglishbutton(), nullptr);
  // Both start off screen, toward the nearest corner (the French one left
  // and below, the English one right and below) and arrive together.
  EXPECT_EQ(screen->getfrenchbutton()->issliding(), 1);
  EXPECT_LT(screen->getfrenchbutton()->getposition().x, 200);
  EXPECT_GT(screen->getenglishbutton()->getposition().x, 560);
  EXPECT_GT(screen->getenglishbutton()->getposition().y, 500);
  runframes(kSettle);
  const rect fr = zoneof(page, "francais"), uk = zoneof(page, "anglais");
  EXPECT_EQ(at(screen->getenglishbutton()->getposition()), pt(uk.x1, uk.y1));

  struct step {
    const char* what;
    void (*act)(int32_t, int32_t);
    const char* frenchpicture;
  } steps[] = {
      {"normal", [](int32_t, int32_t) { moveto(100, 100); }, "bitmaps/n00_fm01_fe02a_fr.lmd"},
      {"hover", [](int32_t x, int32_t y) { moveto(x, y); }, "bitmaps/n00_fm01_fe02b_fr.lmd"},
      {"pressed", [](int32_t x, int32_t y) { press(x, y); }, "bitmaps/n00_fm01_fe02c_fr.lmd"},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(fr.x1 + 150, fr.y1 + 45);
    runframes(2);
    EXPECT_EQ(shown(fr.x1 + 3, fr.y1 + 3), picturepixel(s.frenchpicture, 3, 3));
    EXPECT_EQ(shown(uk.x1 + 3, uk.y1 + 3), picturepixel("bitmaps/n00_fm01_fe02a_uk.lmd", 3, 3));
  }
  // The release is a click of the page's zone; the screen itself never
  // ends the loop.
  release(fr.x1 + 150, fr.y1 + 45);
  EXPECT_EQ(runframes(1), 0);
  EXPECT_EQ(clicked(page, "francais"), 1);
}

// ---- The title picture ----

TEST_F(ge_menu_f, title_waits_for_one_click_anywhere) {
  engine()->setlanguage("uk");
  ge_page* page = loadpage("pages/mainmenupicture_uk.pge");
  runframes(1);
  const uint32_t background = framecrc();
  ge_titlescreen* title = ge_titlescreen::getinstance();
  title->init();
  engine()->addmodule(title);
  EXPECT_EQ(zoneof(page, "suite"), (rect{0, 0, 1024, 768}));
  // Its pressed picture is the b picture and its hover picture the c one.
  ASSERT_NE(title->getbutton(), nullptr);
  EXPECT_STREQ(title->getbutton()->getpressedbitmap()->getbitmap()->name, "n00_fg_fe30b");
  EXPECT_STREQ(title->getbutton()->gethoverbitmap()->getbitmap()->name, "n00_fg_fe30c");

  // Moving, pressing and holding change nothing on the screen and do not
  // end the loop.
  moveto(300, 300);
  EXPECT_EQ(runframes(2), 0);
  EXPECT_EQ(framecrc(), background);
  press(1020, 760);
  EXPECT_EQ(runframes(3), 0);
  EXPECT_EQ(title->getbutton()->getstate(), GE_BUTTON_PRESSED);
  release(1020, 760);
  EXPECT_EQ(runframes(1), 1);
  EXPECT_EQ(clicked(page, "suite"), 1);
}

// ---- The main menu ----

namespace {

struct menucase {
  int32_t slot;
  const char* page;
  int32_t score;
  const char* rankpicture;
  int32_t rank;
};

}  // namespace

TEST_F(ge_menu_f, main_menu_shows_the_slot_signature_rank_picture_and_title) {
  const menucase cases[] = {
      {0, "pages/mainmenu.pge", 999, "bitmaps/n00_fm03_fe06a.lmd", 0},
      {1, "pages/mainmenu2.pge", 1000, "bitmaps/n00_fm03_fe06b.lmd", 1},
      {0, "pages/mainmenu.pge", 7000, "bitmaps/n00_fm03_fe06e.lmd", 4},
  };
  for (const menucase& c : cases) {
    SCOPED_TRACE(c.page + std::to_string(c.score));
    ge_profiles* profiles = ge_zerlan::getinstance()->getprofiles();
    ge_profiles_reset(profiles);
    // The shown slot signs with its left half inked, the other slot with
    // its right half.
    for (int32_t s = 0; s < 2; ++s)
      for (int32_t i = 0; i < GE_PROFILE_SIGNATURESIZE; ++i)
        profiles->slot[s].signature[i] = (i % 6 < 3) == (s == c.slot) ? 0xFF : 0x00;
    profiles->slot[c.slot].score = static_cast<uint16_t>(c.score);
    profiles->slot[1 - c.slot].score = 5000;

    ge_page* page = loadpage(c.page);
    ge_mainmenu* menu = ge_mainmenu::getinstance();
    menu->setprofileslot(c.slot);
    engine()->addmodule(menu);
    runframes(kSettle);

    // Buttons over their zones, each zone cut to its picture.
    const char* zones[] = {"startgame", "return", "option"};
    ge_button* buttons[] = {menu->getstartbutton(), menu->getreturnbutton(), menu->getoptionbutton()};
    for (int32_t i = 0; i < 3; ++i) {
      const rect z = zoneof(page, zones[i]);
      EXPECT_EQ(z.x2 - z.x1, 260) << zones[i];
      EXPECT_EQ(z.y2 - z.y1, 70) << zones[i];
      ASSERT_NE(buttons[i], nullptr);
      EXPECT_EQ(at(buttons[i]->getposition()), pt(z.x1, z.y1)) << zones[i];
    }
    ASSERT_NE(menu->getquitbutton(), nullptr);
    EXPECT_EQ(at(menu->getquitbutton()->getposition()), pt(922, 33));

    // The signature enlarged into the zone "picture": ink on the left.
    const rect p = zoneof(page, "picture");
    EXPECT_EQ(shown(p.x1 + 2, p.y1 + 2), 0x0000);
    EXPECT_EQ(shown(p.x2 - 3, p.y2 - 3), 0xFFFF);

    // The rank picture centred on x 512 at y 414, the title starting at its
    // right edge on y 489.
    qx_tbitmap* rank = qx_bitmap_load(c.rankpicture);
    ASSERT_NE(rank, nullptr);
    const int32_t w = rank->sizex;
    qx_bitmap_free(rank);
    // (The badge keeps a transparent margin: a pixel of the badge itself.)
    EXPECT_EQ(shown(512, 414 + 20), picturepixel(c.rankpicture, w / 2, 20));
    EXPECT_EQ(ge_interface_score::getrank(c.score), c.rank);
    // The leftmost white of the title's band, whichever letter reaches it.
    int32_t firstwhite = 1024;
    for (int32_t y = 489; y < 489 + 68; ++y)
      for (int32_t x = 512 + w / 2; x < firstwhite; ++x)
        if (shown(x, y) == 0xFFFF) firstwhite = x;
    EXPECT_GE(firstwhite, 512 + w / 2);
    EXPECT_LT(firstwhite, 512 + w / 2 + 68);

    ge_mainmenu::deleteinstance();
    engine()->unloadpage(c.page);
    pages.clear();
  }
}

TEST_F(ge_menu_f, main_menu_quit_button_ends_the_loop_and_zone_buttons_do_not) {
  ge_page* page = loadpage("pages/mainmenu.pge");
  ge_mainmenu* menu = ge_mainmenu::getinstance();
  engine()->addmodule(menu);
  runframes(kSettle);
  const rect start = zoneof(page, "startgame"), back = zoneof(page, "return"), option = zoneof(page, "option");
  for (const rect& z : {start, back, option}) {
    EXPECT_EQ(click(z.x1 + 10, z.y1 + 10), 0);
    EXPECT_EQ(menu->isquitrequested(), 0);
  }
  EXPECT_EQ(clicked(page, "option"), 1);
  // The quit button: its click ends the loop in the release frame.
  press(922 + 35, 33 + 35);
  EXPECT_EQ(runframes(1), 0);
  release(922 + 35, 33 + 35);
  EXPECT_EQ(runframes(1), 1);
  EXPECT_EQ(menu->isquitrequested(), 1);
}

TEST_F(ge_menu_f, rank_titles_come_from_the_locale_table) {
  struct row {
    int32_t score, rank;
    const char* key;
  } rows[] = {
      {-5, 0, "50k3dzt8"},   {999, 0, "50k3dzt8"},  {1000, 1, "jm64w6kk"}, {2499, 1, "jm64w6kk"}, {2500, 2, "1fjhu3ei"},
      {4500, 3, "ixjuffad"}, {6999, 3, "ixjuffad"}, {7000, 4, "xpzw0eak"}, {65535, 4, "xpzw0eak"},
  };
  qx_test_gametexts french = qx_test_readgametexts("fr");
  for (const row& r : rows) {
    EXPECT_EQ(ge_interface_score::getrank(r.score), r.rank) << r.score;
    EXPECT_EQ(std::u16string(ge_interface_score::gettitle(r.rank)), french.texts[r.key]) << r.score;
  }
  EXPECT_EQ(std::u16string(ge_interface_score::gettitle(5)), u"");
  EXPECT_EQ(std::u16string(ge_interface_score::gettitle(-1)), u"");
  ge_subtitle_freeall();
  EXPECT_EQ(std::u16string(ge_interface_score::gettitle(0)), u"");
}

// ---- Deleting a screen ----

TEST_F(ge_menu_f, deleting_a_screen_removes_its_module) {
  engine()->setlanguage("fr");
  loadpage("pages/langue.pge");
  loadpage("pages/mainmenu.pge");
  loadpage("pages/mainmenupicture_fr.pge");
  struct row {
    const char* name;
    ge_gameenginemodule* (*make)();
    void (*drop)();
  } rows[] = {
      {"ge_choselanguage", [] { return static_cast<ge_gameenginemodule*>(ge_choselanguage::getinstance()); },
       [] { ge_choselanguage::deleteinstance(); }},
      {"ge_titlescreen",
       [] {
         ge_titlescreen::getinstance()->init();
         return static_cast<ge_gameenginemodule*>(ge_titlescreen::getinstance());
       },
       [] { ge_titlescreen::deleteinstance(); }},
      {"ge_mainmenu", [] { return static_cast<ge_gameenginemodule*>(ge_mainmenu::getinstance()); },
       [] { ge_mainmenu::deleteinstance(); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const int32_t before = engine()->getnbmodule();
    engine()->addmodule(r.make());
    runframes(2);
    EXPECT_NE(engine()->findmodule(r.name), nullptr);
    r.drop();
    EXPECT_EQ(engine()->findmodule(r.name), nullptr);
    EXPECT_EQ(engine()->getnbmodule(), before);
    runframes(1);
  }
}
