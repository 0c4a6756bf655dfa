// The dossier screen on the generated data set: pages of up to ten texts,
// the page buttons (hidden for one page, disabled at either end), the
// leave buttons of each style and the result they leave, a photo shown
// alone until a click (saying so), the photo small under the texts,
// missing files said on the console, the item bar
// given back, and the first frame at its pixels.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ge_button.hpp"
#include "ge_font.h"
#include "ge_interfacedata.hpp"
#include "ge_subtitle.h"
#include "ge_test_dossier.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

std::pair<int32_t, int32_t> xy(ge_vec2d v) { return {v.x, v.y}; }
std::pair<int32_t, int32_t> xy(int32_t x, int32_t y) { return {x, y}; }

// A stand-in for the item bar: a listed module named "inventory".
class itembar : public ge_gameenginemodule {
 public:
  itembar() { setname("inventory"); }
};

class ge_interfacedata_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    qx_winbox_consolinstall();
    engine()->addmodule(&bar);
    ge_interfacedata::result = -1;
  }
  void TearDown() override {
    delete player;
    ge_interfacedata::deleteinstance();
    engine()->removemodule("inventory");
    engine()->resetexit();
    engine()->resetquit();
    engine()->setdisplayscreen(1);
    qx_winbox_consoluninstall();
    ge_test_frontfixture::TearDown();
  }
  // A screen of n pages of k texts each on the photo of Egypt's dossier,
  // added to the module list.
  static ge_interfacedata* build(int32_t back, int32_t onward, int32_t photofirst, int32_t pages, int32_t texts) {
    ge_interfacedata* d = ge_interfacedata::getinstance();
    d->init("3le277t0", back, onward, photofirst);
    for (int32_t p = 0; p < pages; ++p) {
      d->addpage("bitmaps/n02_ph01a.lmd");
      for (int32_t t = 0; t < texts; ++t) d->addtext("nol1u2v3");
    }
    engine()->addmodule(d);
    return d;
  }
  static void clickon(const ge_button* b) {
    const ge_vec2d c(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
    press(c.x, c.y);
    runframes(1);
    release(c.x, c.y);
    runframes(1);
  }
  itembar bar;
  ge_test_player* player = nullptr;
};

TEST_F(ge_interfacedata_f, pages_hold_ten_texts_and_refuse_an_eleventh) {
  ge_interfacedata* d = ge_interfacedata::getinstance();
  // Texts before any page are dropped.
  d->init("3le277t0", 1, 0, 0);
  d->addtext("l31g9lp3");
  EXPECT_EQ(d->getnbpage(), 0);
  d->addpage("bitmaps/n02_ph01a.lmd");
  const char* keys[11] = {"l31g9lp3", "nol1u2v3", "6yw65m80", "10l0bi8e", "el51pmw4",
                          "042a8h63", "8g40ls6i", "a4ie4rvk", "r8hm1v9w", "nokey000", "5op3it45"};
  std::vector<std::string> lines = qx_test_console([&] {
    for (const char* k : keys) d->addtext(k);
  });
  const ge_interfacedatapage* page = d->getpage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->count, 10);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(page->texts[i], ge_subtitle_find(keys[i])) << keys[i];
  // A key missing from the table keeps its place with -1.
  EXPECT_EQ(page->texts[9], -1);
  EXPECT_EQ(lines, (std::vector<std::string>{"ge_interfacedata::addtext() error: the page is full:", "5op3it45"}));
  EXPECT_EQ(d->gettitle(), ge_subtitle_find("3le277t0"));
  // A long photo name is cut at 511 characters.
  d->addpage(std::string(600, 'x').c_str());
  EXPECT_EQ(std::string(d->getpage(1)->photofile), std::string(511, 'x'));
}

TEST_F(ge_interfacedata_f, the_leave_buttons_by_style_and_the_result_they_leave) {
  struct row {
    int32_t back, onward;
    const char* backpicture;    // null: no back button
    const char* onwardpicture;  // null: no onward button
  } rows[] = {
      {0, 0, "bitmaps/n00_fp_ms01_fe04a.lmd", "bitmaps/n00_fp_fe03a.lmd"},
      {1, 1, "bitmaps/n00_fp_ms01_fe05a.lmd", nullptr},
      {2, 2, "bitmaps/n00_fp_fe04a.lmd", "bitmaps/n00_fp_bd01_fe03a.lmd"},
      {3, 3, nullptr, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.back);
    for (int32_t leave = 0; leave < 2; ++leave) {
      ge_interfacedata* d = build(r.back, r.onward, 0, 1, 1);
      runframes(2);
      EXPECT_EQ(d->getbackbutton() != nullptr, r.backpicture != nullptr);
      EXPECT_EQ(d->getonwardbutton() != nullptr, r.onwardpicture != nullptr);
      const char* picture = leave == 0 ? r.backpicture : r.onwardpicture;
      ge_button* b = leave == 0 ? d->getbackbutton() : d->getonwardbutton();
      ge_interfacedata::result = 7;
      if (picture) {
        // At its place with its picture's size, scaled by the horizontal
        // factor; a click leaves the result and the next frame the loop.
        const qx_bitmap* p = b->getnormalbitmap();
        EXPECT_EQ(xy(b->getposition()), xy(leave == 0 ? 20 : 896, 670));
        EXPECT_EQ(xy(b->getsize()), xy(p->getsizex(), p->getsizey()));
        EXPECT_EQ(shown(b->getposition().x + 10, b->getposition().y + 10), picturepixel(picture, 10, 10));
        clickon(b);
        EXPECT_EQ(ge_interfacedata::result, leave);
        EXPECT_EQ(engine()->isexit(), 0);
        EXPECT_EQ(runframes(1), 1);
      } else {
        EXPECT_EQ(b, nullptr);
      }
      engine()->resetexit();
      ge_interfacedata::deleteinstance();
    }
  }
}

TEST_F(ge_interfacedata_f, the_page_buttons_turn_pages_and_keep_one_photo_loaded) {
  ge_interfacedata* d = build(1, 1, 0, 3, 2);
  runframes(2);
  ge_button* previous = d->getpreviousbutton();
  ge_button* next = d->getnextbutton();
  // The previous button's right edge 50 units left of the centre, the next
  // one's left edge 50 right of it.
  EXPECT_EQ(xy(previous->getposition()), xy(512 - 50 - previous->getsize().x, 650));
  EXPECT_EQ(xy(next->getposition()), xy(512 + 50, 650));
  auto photos = [d] {
    std::vector<int32_t> loaded;
    for (int32_t i = 0; i < d->getnbpage(); ++i) loaded.push_back(d->getpage(i)->photo != nullptr);
    return loaded;
  };
  EXPECT_EQ(photos(), (std::vector<int32_t>{1, 0, 0}));
  // At the first page the previous button is disabled: its picture shows
  // and a click does nothing.
  EXPECT_EQ(shown(previous->getposition().x + 10, previous->getposition().y + 10),
            picturepixel("bitmaps/n00_fp_bd01_fe05d.lmd", 10, 10));
  clickon(previous);
  EXPECT_EQ(d->getcurrentpage(), 0);
  clickon(next);
  EXPECT_EQ(d->getcurrentpage(), 1);
  EXPECT_EQ(photos(), (std::vector<int32_t>{0, 1, 0}));
  clickon(next);
  clickon(next);
  EXPECT_EQ(d->getcurrentpage(), 2);
  EXPECT_EQ(photos(), (std::vector<int32_t>{0, 0, 1}));
  runframes(1);
  EXPECT_EQ(shown(next->getposition().x + 10, next->getposition().y + 10),
            picturepixel("bitmaps/n00_fp_bd01_fe06d.lmd", 10, 10));
  clickon(previous);
  EXPECT_EQ(d->getcurrentpage(), 1);
  // With onward style 1 the only way out is back.
  EXPECT_EQ(d->getonwardbutton(), nullptr);
  clickon(d->getbackbutton());
  EXPECT_EQ(ge_interfacedata::result, 0);
}

TEST_F(ge_interfacedata_f, one_page_or_none_shows_only_the_leave_buttons) {
  for (int32_t pages : {1, 0}) {
    SCOPED_TRACE(pages);
    ge_interfacedata* d = build(0, 0, 0, pages, 1);
    runframes(2);
    // Where the page buttons would be, the frame shows.
    const ge_vec2d p = d->getnextbutton()->getposition();
    EXPECT_EQ(shown(p.x + 10, p.y + 10), picturepixel("bitmaps/n00_fp_bd01_fe02.lmd", p.x + 10, p.y + 10));
    clickon(d->getnextbutton());
    EXPECT_EQ(d->getcurrentpage(), 0);
    clickon(d->getonwardbutton());
    EXPECT_EQ(ge_interfacedata::result, 1);
    ge_interfacedata::deleteinstance();
  }
}

TEST_F(ge_interfacedata_f, the_first_frame_shows_the_frame_the_texts_and_the_buttons) {
  ge_interfacedata* d = build(1, 2, 0, 2, 2);
  runframes(2);
  // The frame at a corner, the back and onward buttons, the previous
  // button disabled.
  EXPECT_EQ(shown(2, 2), picturepixel("bitmaps/n00_fp_bd01_fe02.lmd", 2, 2));
  EXPECT_EQ(shown(20 + 30, 670 + 30), picturepixel("bitmaps/n00_fp_ms01_fe05a.lmd", 30, 30));
  EXPECT_EQ(shown(896 + 30, 670 + 30), picturepixel("bitmaps/n00_fp_bd01_fe03a.lmd", 30, 30));
  const ge_vec2d next = d->getnextbutton()->getposition();
  EXPECT_EQ(shown(next.x + 30, next.y + 30), picturepixel("bitmaps/n00_fp_bd01_fe06a.lmd", 30, 30));
  // The texts in black from x 105: the first line at y 80, the second text
  // at three line heights, 16 units below the end of the first (one line
  // each), nothing below it.
  const int32_t h = ge_font_getheight(0);
  auto inked = [](int32_t top, int32_t height) {
    int32_t dark = 0;
    for (int32_t y = top; y < top + height; ++y)
      for (int32_t x = 105; x < 105 + 400; ++x) dark += shown(x, y) == 0;
    return dark;
  };
  ASSERT_EQ(h, 48);
  EXPECT_GT(inked(80, h), 0);
  EXPECT_EQ(inked(80 + h, 3 * h - 80 - h), 0);
  EXPECT_GT(inked(3 * h, h), 0);
  EXPECT_EQ(inked(4 * h, 2 * h), 0);
  if (HasFailure()) saveframe(framepath("first"));
}

TEST_F(ge_interfacedata_f, a_photo_first_page_waits_for_a_click_inside_its_frame) {
  ge_interfacedata* d = build(2, 0, 1, 1, 1);
  player = new ge_test_player(true);
  uint16_t photo = 0, textpage = 0;
  // Screen 0 is shown: the photo alone, until a click.
  int32_t hint = 0;
  ge_test_dossierclick(*player, "photo", ge_test_dossiershown(0), [&] {
    photo = shown(300, 300);
    // Under the photo, at the bottom, the words that a click goes on: dark
    // on a light box.
    for (int32_t y = 680; y < 720; ++y)
      for (int32_t x = 312; x < 712; ++x) hint += shown(x, y) == 0;
    saveframe(framepath("photo"));
    return ge_vec2d(512, 384);
  });
  ge_test_dossierclick(*player, "text page", ge_test_dossiershown(1), [&] {
    textpage = shown(950, 300);
    const ge_button* b = d->getbackbutton();
    return ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  });
  engine()->resetexit();
  engine()->run();
  EXPECT_EQ(player->left(), 0u);
  EXPECT_EQ(photo, picturepixel("bitmaps/n02_ph01a.lmd", 300, 300));
  EXPECT_GT(hint, 100) << "the click's words";
  EXPECT_EQ(textpage, picturepixel("bitmaps/n00_fp_bd01_fe02.lmd", 950, 300));
  EXPECT_EQ(ge_interfacedata::result, 0);
  EXPECT_EQ(engine()->getdisplayscreen(), 1);
}

// A page shows its photo small in the card under its texts, as large as
// the room left above the page buttons allows; a page whose texts fill the
// card shows none. Turning the page shows the next page's photo.
TEST_F(ge_interfacedata_f, a_page_shows_its_photo_small_under_its_texts_where_the_card_has_room) {
  // The pixels of the card between the rows that differ from the bare
  // card (the frame picture).
  int32_t width = 0;
  const std::vector<uint16_t> card = picturerows("bitmaps/n00_fp_bd01_fe02.lmd", &width);
  ASSERT_GE(card.size(), static_cast<size_t>(width) * 648u);
  ASSERT_GE(width, 824);
  auto changed = [&](int32_t top, int32_t bottom) {
    int32_t n = 0;
    for (int32_t y = top; y < bottom; y += 2)
      for (int32_t x = 200; x < 824; x += 2) n += shown(x, y) != card[static_cast<size_t>(y) * width + x];
    return n;
  };
  struct row {
    int32_t texts;
    bool photo;
  } rows[] = {{1, true}, {10, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.texts);
    ge_interfacedata* d = build(1, 1, 0, 2, r.texts);
    runframes(3);
    if (r.photo) {
      // One line of text from 80: the photo from 152 down to 632.
      EXPECT_GT(changed(160, 620), 312 * 230 * 9 / 10);
      EXPECT_EQ(changed(640, 648), 0) << "above the page buttons";
      saveframe(framepath("photo"));
    } else {
      EXPECT_LT(changed(160, 620), 312 * 230 / 2) << "only texts";
    }
    // The next page, its photo as the first's.
    const int32_t before = changed(160, 620);
    clickon(d->getnextbutton());
    runframes(2);
    EXPECT_EQ(d->getcurrentpage(), 1);
    EXPECT_EQ(changed(160, 620), before);
    ge_interfacedata::deleteinstance();
  }
}

TEST_F(ge_interfacedata_f, missing_files_are_said_once_and_the_item_bar_comes_back) {
  engine()->exec_resetmoduleflagdisplay("inventory");
  engine()->exec_resetmoduleflagenabled("inventory");
  ge_interfacedata* d = ge_interfacedata::getinstance();
  std::vector<std::string> lines = qx_test_console([&] {
    d->init("3le277t0", 1, 0, 0);
    d->addpage("bitmaps/nothere.lmd");
    d->addtext("l31g9lp3");
    d->loadbitmap(0);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"ge_interfacedata::loadbitmap() error: file not found:",
                                             "bitmaps/nothere.lmd"}));
  EXPECT_EQ(d->getpage(0)->photo, nullptr);
  // Hidden and disabled while it is built; afterwards displayed as before
  // (hidden) and enabled.
  engine()->exec_setmoduleflagenabled("inventory");
  ge_interfacedata::deleteinstance();
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 0);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
  engine()->exec_setmoduleflagdisplay("inventory");
  d = ge_interfacedata::getinstance();
  d->init("3le277t0", 1, 0, 0);
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 0);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 0);
  ge_interfacedata::deleteinstance();
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 1);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
}

}  // namespace
