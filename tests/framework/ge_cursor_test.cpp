// The pointer: shapes chosen by the page zone under the mouse, the lock,
// hiding and showing, the animation timer, and the game's shape set from
// the data set.
#include "ge_cursor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_cursor_global.hpp"
#include "ge_page.hpp"
#include "qx_bitmap.h"
#include "qx_mouse.h"
#include "qx_test_files.h"
#include "qx_test_pages.h"

namespace {

using bytes = std::vector<uint8_t>;

// A picture standing for one frame, told apart by its width.
qx_tbitmap* picture(int32_t width) { return qx_bitmap_create("frame", width, 8, 32); }

class ge_cursor_f : public qx_test_pages {
 protected:
  qx_test_folder dir;
  ge_cursor* cursors = nullptr;
  ge_page* page = nullptr;
  void SetUp() override {
    qx_test_pages::SetUp();
    cursors = ge_cursor::getinstance();
  }
  void TearDown() override {
    delete page;
    ge_cursor_global::deleteinstance();
    ge_cursor::deleteinstance();
    qx_test_pages::TearDown();
  }
  // Shapes 0 .. count - 1 named s0, s1 ..., one frame each of width 10 + index.
  void shapes(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      ge_cursorshape* s = new ge_cursorshape(("s" + std::to_string(i)).c_str());
      s->addframe(picture(10 + i));
      cursors->addshape(s);
    }
  }
  // A page of zones (each x1, x2, y1, y2 and a shape name) set as the
  // manager's page.
  void zones(const std::vector<qx_test_zone>& z) {
    qx_test_writefile("p.pge", qx_test_pagechunk("PAGE", qx_test_pagezones(z)));
    delete page;
    page = new ge_page();
    page->load("p.pge");
    cursors->setpage(page);
  }
  int32_t shownwidth() const {
    qx_tbitmap* b = qx_mouse_getcursorbitmap();
    return b ? qx_bitmap_getsizex(b) : -1;
  }
  void at(int32_t x, int32_t y) {
    qx_mouse_setposx(x);
    qx_mouse_setposy(y);
    cursors->update();
  }
};

}  // namespace

TEST_F(ge_cursor_f, the_zone_under_the_mouse_picks_the_shape) {
  shapes(4);
  zones({{"a", "", "", "s2", 0, 100, 0, 100},
         {"b", "", "", "s3", 50, 150, 50, 150},
         {"c", "", "", "none", 200, 300, 0, 100},
         {"d", "", "", "s1", 200, 300, 0, 100}});
  struct {
    int32_t x, y, shape, width;
  } cases[] = {
      {75, 75, 2, 12},    // two zones: the lower index decides
      {120, 120, 3, 13},  // the second zone alone
      {250, 50, 1, 11},   // a zone without a shape is passed over
      {500, 500, 0, 10},  // no zone: the default
  };
  for (const auto& c : cases) {
    at(c.x, c.y);
    EXPECT_EQ(cursors->getcurrent(), c.shape) << c.x << "," << c.y;
    EXPECT_EQ(shownwidth(), c.width);
  }
  EXPECT_EQ(engine()->getcursorhidden(), 0);
  // A disabled zone does not count.
  page->disableevent(0);
  at(75, 75);
  EXPECT_EQ(cursors->getcurrent(), 3);
  // Locked, the default stays; unlocked, the next update switches.
  cursors->setlock(5);
  EXPECT_EQ(cursors->getlock(), 1);
  at(120, 120);
  EXPECT_EQ(cursors->getcurrent(), 0);
  cursors->setlock(0);
  at(120, 120);
  EXPECT_EQ(cursors->getcurrent(), 3);
}

TEST_F(ge_cursor_f, a_zone_index_out_of_range_and_shapes_without_frames) {
  shapes(2);
  cursors->addshape(new ge_cursorshape("empty"));
  EXPECT_EQ(cursors->findshape("empty"), -1);
  EXPECT_EQ(cursors->findshape("s1"), 1);
  EXPECT_EQ(cursors->findshape("S1"), -1);  // case counts
  zones({{"a", "", "", "s1", 0, 100, 0, 100}});
  page->seteventcursor(0, 7);
  at(10, 10);
  EXPECT_EQ(cursors->getcurrent(), 0);
  // The current shape has no frame: hidden mark, the picture in place stays.
  page->seteventcursor(0, 2);
  at(10, 10);
  EXPECT_EQ(cursors->getcurrent(), 2);
  EXPECT_EQ(engine()->getcursorhidden(), 1);
  EXPECT_EQ(shownwidth(), 10);
}

TEST_F(ge_cursor_f, moving_between_zones_of_one_shape_keeps_the_picture_installed) {
  shapes(2);
  zones({{"a", "", "", "s1", 0, 100, 0, 100}, {"b", "", "", "s1", 101, 200, 0, 100}});
  at(50, 50);
  ASSERT_EQ(shownwidth(), 11);
  // Something else took the pointer picture; the same shape does not put it back.
  qx_mouse_setcursorbitmap(nullptr, 8);
  at(150, 50);
  EXPECT_EQ(shownwidth(), -1);
  at(500, 500);
  at(150, 50);
  EXPECT_EQ(shownwidth(), 11);
}

TEST_F(ge_cursor_f, hide_show_and_default) {
  shapes(2);
  zones({{"a", "", "", "s1", 0, 100, 0, 100}});
  at(10, 10);
  cursors->hide();
  EXPECT_EQ(cursors->isshown(), 0);
  EXPECT_EQ(engine()->getcursorhidden(), 1);
  EXPECT_EQ(shownwidth(), -1);
  at(10, 10);  // hidden: nothing changes
  EXPECT_EQ(shownwidth(), -1);
  cursors->show();
  EXPECT_EQ(engine()->getcursorhidden(), 0);
  EXPECT_EQ(shownwidth(), 10);  // the default installed at once
  EXPECT_EQ(cursors->getcurrent(), 1);  // the current shape is kept
  cursors->setdefault();
  EXPECT_EQ(cursors->getcurrent(), 0);
  EXPECT_EQ(shownwidth(), 10);
  // Deleting the current shape removes the pointer picture.
  cursors->deleteshape(0);
  EXPECT_EQ(shownwidth(), -1);
  EXPECT_EQ(cursors->getnbshape(), 1);
  cursors->deleteshape(5);
  EXPECT_EQ(cursors->getnbshape(), 1);
}

TEST_F(ge_cursor_f, an_animated_shape_steps_every_200_ms_of_frame_time) {
  ge_cursorshape* s = new ge_cursorshape("anim");
  for (int32_t w : {20, 21, 22}) s->addframe(picture(w));
  cursors->addshape(s);
  ge_cursorshape* other = new ge_cursorshape("other");
  other->addframe(picture(30));
  cursors->addshape(other);
  zones({{"a", "", "", "other", 0, 100, 0, 100}});
  // Frame time 50 ms: frame 0 at once, then a new frame every fourth update.
  setframetime(50);
  poll();
  std::vector<int32_t> widths;
  for (int32_t i = 0; i < 9; ++i) {
    at(500, 500);
    widths.push_back(shownwidth());
  }
  EXPECT_EQ(widths, (std::vector<int32_t>{20, 20, 20, 20, 21, 21, 21, 21, 22}));
  // The timer keeps running while another shape is current: back on the
  // animated shape, its next frame comes when its time is up, not at once.
  at(50, 50);
  EXPECT_EQ(shownwidth(), 30);
  for (int32_t i = 0; i < 3; ++i) {
    at(500, 500);
    EXPECT_EQ(shownwidth(), 30);
  }
  at(500, 500);
  EXPECT_EQ(shownwidth(), 20);
}

TEST_F(ge_cursor_f, shape_names_and_frames) {
  ge_cursorshape s;
  EXPECT_STREQ(s.getname(), "unknown");
  s.setname("averyverylongname");
  EXPECT_STREQ(s.getname(), "averyveryl" "o");
  for (int32_t i = 0; i < 5; ++i) s.addframe(picture(i + 1));
  qx_tbitmap* sixth = picture(6);
  s.addframe(sixth);
  EXPECT_EQ(s.getnbframe(), 5);
  qx_bitmap_free(sixth);  // ignored: still the caller's
  s.setinstalled(9);
  EXPECT_EQ(s.getinstalled(), 1);
}

TEST_F(ge_cursor_f, the_game_shape_set) {
  ge_cursor_global* g = ge_cursor_global::getinstance();
  g->init();
  g->init();
  ASSERT_EQ(cursors->getnbshape(), 5);
  const char* names[] = {"default", "interaction", "zoom", "take", "talk"};
  const int32_t frames[] = {1, 3, 1, 3, 3};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(cursors->findshape(names[i]), i);
    EXPECT_EQ(cursors->getindexedshape(i)->getnbframe(), frames[i]);
  }
  // The default pointer is installed; the others take the centre as hot spot.
  EXPECT_EQ(qx_mouse_getcursorbitmap(), cursors->getindexedshape(0)->getframepicture(0));
  EXPECT_EQ(cursors->getindexedshape(0)->gethotspotx(), 0);
  EXPECT_EQ(cursors->getindexedshape(1)->gethotspotx(), 24);
  EXPECT_EQ(cursors->getindexedshape(1)->gethotspoty(), 24);
  EXPECT_EQ(g->getlastbuiltin(), 4);

  struct {
    const char* name;
    int32_t direction, hotx, hoty;
  } exits[] = {
      {"north", 0, 8, 0}, {"west", 1, 0, 8}, {"south", 2, 8, 32}, {"east", 3, 32, 8}, {"far", 9, 32, 8},
      {"nw", 4, 0, 0},    {"ne", 5, 24, 0},  {"sw", 6, 0, 24},    {"se", 7, 24, 24},
  };
  for (const auto& e : exits) {
    g->addexitcursor(e.name, e.direction);
    ge_cursorshape* s = cursors->getshape(e.name);
    ASSERT_NE(s, nullptr) << e.name;
    EXPECT_EQ(s->getnbframe(), 3);
    EXPECT_EQ(s->gethotspotx(), e.hotx) << e.name;
    EXPECT_EQ(s->gethotspoty(), e.hoty) << e.name;
  }
  // A name added again moves to the end, once.
  g->addexitcursor("north", 2);
  EXPECT_EQ(cursors->findshape("north"), cursors->getnbshape() - 1);
  EXPECT_EQ(cursors->getnbshape(), 5 + 9);
  g->reset();
  EXPECT_EQ(cursors->getnbshape(), 5);
  EXPECT_EQ(cursors->findshape("north"), -1);
}
