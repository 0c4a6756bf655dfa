// The e-mail inbox over the generated data set, driven frame by frame
// through the real input path: rows with their marks and subjects, the
// subject's wrap, the press-on-icon rule, the reader view and its buttons,
// the screen's results through the flow's launcher, the overflow, and the
// screen without its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_message.hpp"
#include "ge_subtitle.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_filevirtual.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

constexpr char kSender[] = "bitmaps/n00_fp_vc01_fe03.lmd";
constexpr char kUnread[] = "bitmaps/n00_fp_ms01_fe08a.lmd";
constexpr char kRead[] = "bitmaps/n00_fp_ms01_fe06a.lmd";
constexpr char kEmpty[] = "bitmaps/n00_fp_ms01_fe07.lmd";
constexpr char kMailview[] = "bitmaps/n00_fp_ms01_fe03.lmd";
constexpr int32_t kRowx = 112, kIconw = 36, kIconh = 80;
int32_t inboxrowy(int32_t i) { return 20 + 100 * i; }

class ge_message_f : public ge_test_frontfixture {
 protected:
  void TearDown() override {
    ge_message::deleteinstance();
    ge_game::deleteinstance();
    ge_test_frontfixture::TearDown();
  }
  // The inbox with n mails of the first country, its screen listed and
  // shown for two frames.
  ge_message* inboxwith(int32_t n) {
    ge_message* inbox = ge_message::getinstance();
    for (int32_t i = 0; i < n; ++i)
      inbox->addemail(kSender, i % 2 ? "9e20x0o2" : "7e3j72m9", "o40hz53e", "ip8qyjb6", "kp9w9p8b",
                      i % 2 ? "45f82z3z" : "5jfdo5yx");
    inbox->init();
    engine()->addmodule(inbox);
    runframes(2);
    return inbox;
  }
  // A point opaque in every picture where their colours all differ, so the
  // screen there tells which one is drawn.
  static std::pair<int32_t, int32_t> telling(const std::vector<const char*>& files) {
    std::vector<qx_tbitmap*> pictures;
    for (const char* f : files) pictures.push_back(qx_bitmap_load(f));
    std::pair<int32_t, int32_t> found{-1, -1};
    const bool loaded = std::find(pictures.begin(), pictures.end(), nullptr) == pictures.end();
    for (int32_t y = 0; loaded && y < pictures[0]->sizey && found.first < 0; ++y)
      for (int32_t x = 0; x < pictures[0]->sizex && found.first < 0; ++x) {
        std::vector<int32_t> colours;
        bool opaque = true;
        for (qx_tbitmap* b : pictures) {
          int32_t a, r, g, bl;
          qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
          opaque = opaque && a == 255;
          colours.push_back((r >> 3) << 11 | (g >> 2) << 5 | bl >> 3);
        }
        std::sort(colours.begin(), colours.end());
        if (opaque && std::adjacent_find(colours.begin(), colours.end()) == colours.end()) found = {x, y};
      }
    for (qx_tbitmap* b : pictures)
      if (b) qx_bitmap_free(b);
    EXPECT_GE(found.first, 0);
    return found;
  }
  // What row i shows: "unread", "read", "empty" or "other".
  static std::string rowmark(int32_t i) {
    const auto [x, y] = telling({kUnread, kRead, kEmpty});
    const uint16_t at = shown(kRowx + x, inboxrowy(i) + y);
    if (at == picturepixel(kUnread, x, y)) return "unread";
    if (at == picturepixel(kRead, x, y)) return "read";
    if (at == picturepixel(kEmpty, x, y)) return "empty";
    return "other";
  }
  // A press and release at (x, y), one frame each.
  static void inboxclick(int32_t x, int32_t y) {
    press(x, y);
    runframes(1);
    release(x, y);
    runframes(1);
  }
};

}  // namespace

TEST_F(ge_message_f, rows_show_their_marks_and_the_first_frame_is_the_list) {
  ge_message* inbox = inboxwith(3);
  EXPECT_EQ(inbox->getcount(), 3);
  EXPECT_EQ(ge_message::result, -1);
  EXPECT_EQ(inbox->getopenmail(), -1);
  saveframe(framepath("list"));
  const std::vector<std::string> expected = {"unread", "unread", "unread", "empty", "empty", "empty"};
  std::vector<std::string> rows;
  for (int32_t i = 0; i < 6; ++i) rows.push_back(rowmark(i));
  EXPECT_EQ(rows, expected);
  // The list background at the top left, the buttons at their places.
  EXPECT_EQ(shown(2, 2), picturepixel("bitmaps/n00_fp_ms01_fe02.lmd", 2, 2));
  ASSERT_NE(inbox->getbackbutton(), nullptr);
  ASSERT_NE(inbox->getclosebutton(), nullptr);
  EXPECT_EQ(inbox->getclosebutton()->getposition().x, 896);
  EXPECT_EQ(inbox->getclosebutton()->getposition().y, 670);
  EXPECT_EQ(inbox->getbackbutton()->getsize().x, 200);  // one back button picture with the phone
  // Each subject in white right of its mark, in the row's band.
  for (int32_t i = 0; i < 6; ++i) {
    int32_t white = 0;
    for (int32_t y = 40 + 100 * i; y < 40 + 100 * i + 48; ++y)
      for (int32_t x = 150; x < 600; ++x) white += shown(x, y) == 0xFFFF;
    EXPECT_EQ(white > 0, i < 3) << "row " << i;
  }
}

TEST_F(ge_message_f, a_long_subject_wraps_at_eighteen_glyph_widths) {
  // Row 0 a long subject, row 1 a short one.
  const int32_t index = ge_subtitle_find("7e3j72m9");
  ASSERT_GE(index, 0);
  ge_subtitle_settext(index, u"Un message beaucoup trop long pour une ligne");
  ge_message* inbox = inboxwith(2);
  ASSERT_EQ(inbox->getcount(), 2);
  auto whiteinband = [](int32_t y1, int32_t y2, int32_t x1, int32_t x2) {
    int32_t n = 0;
    for (int32_t y = y1; y < y2; ++y)
      for (int32_t x = x1; x < x2; ++x) n += shown(x, y) == 0xFFFF;
    return n;
  };
  // The second line of row 0 below its first; row 1 (short) has none.
  EXPECT_GT(whiteinband(40 + 48, 40 + 96, 150, 1024), 0);
  EXPECT_EQ(whiteinband(140 + 48, 140 + 96, 150, 1024), 0);
  // Nothing past the 18 glyph widths.
  EXPECT_EQ(whiteinband(40, 140, 150 + 18 * 48, 1024), 0);
}

TEST_F(ge_message_f, only_a_press_on_the_icon_of_a_row_with_a_mail_opens_it) {
  struct pressat {
    const char* what;
    int32_t row, dx, dy;  // from the row's icon corner
    int32_t opens;
  };
  const pressat cases[] = {
      {"inside", 2, 5, 5, 1},
      {"left edge", 2, 0, 1, 1},
      {"last column and row", 2, kIconw - 1, kIconh - 1, 1},
      {"top edge", 2, 5, 0, 0},
      {"left of it", 2, -1, 5, 0},
      {"right of it", 2, kIconw, 5, 0},
      {"below it", 2, 5, kIconh, 0},
      {"on the subject", 2, 150 - kRowx + 20, 30, 0},
      {"a row without a mail", 4, 5, 5, 0},
  };
  for (const pressat& c : cases) {
    SCOPED_TRACE(c.what);
    ge_message::deleteinstance();
    ge_message* inbox = inboxwith(3);
    inboxclick(kRowx + c.dx, inboxrowy(c.row) + c.dy);
    EXPECT_EQ(inbox->getopenmail(), c.opens ? c.row : -1);
    EXPECT_EQ(inbox->getmail(c.row).read, c.opens);
    for (int32_t i = 0; i < 3; ++i)
      if (i != c.row) {
        EXPECT_EQ(inbox->getmail(i).read, 0);
      }
    release(0, 0);
    runframes(1);
  }
}

TEST_F(ge_message_f, the_reader_view_shows_the_mail_and_goes_back_to_the_list_marked_read) {
  ge_message* inbox = inboxwith(3);
  inboxclick(kRowx + 5, inboxrowy(2) + 5);
  ASSERT_EQ(inbox->getopenmail(), 2);
  runframes(1);
  saveframe(framepath("mail"));
  // The sheet, the sender at (785, 81), dark text of the subject at (50, 35).
  EXPECT_EQ(shown(4, 4), picturepixel(kMailview, 4, 4));
  EXPECT_EQ(shown(785 + 100, 81 + 10), picturepixel(kSender, 100, 10));
  int32_t dark = 0;
  for (int32_t y = 35; y < 35 + 48; ++y)
    for (int32_t x = 50; x < 500; ++x) dark += shown(x, y) == 0x0000;
  EXPECT_GT(dark, 0);
  // The back button is not in this view: its place is the back-to-list
  // button, which only shows the list again.
  ASSERT_NE(inbox->getlistbutton(), nullptr);
  inboxclick(20 + 30, 670 + 30);
  runframes(1);
  EXPECT_EQ(inbox->getopenmail(), -1);
  EXPECT_EQ(ge_message::result, -1);
  EXPECT_EQ(engine()->isexit(), 0);
  runframes(1);
  EXPECT_EQ(rowmark(2), "read");
  EXPECT_EQ(rowmark(1), "unread");
}

TEST_F(ge_message_f, the_launcher_returns_the_button_s_result_and_keeps_the_mails) {
  struct leave {
    const char* what;
    bool openfirst;
    int32_t x, y;  // the button pressed
    int32_t result;
  };
  const leave cases[] = {
      {"back from the list", false, 20 + 30, 670 + 30, 0},
      {"close from the list", false, 896 + 30, 670 + 30, 1},
      {"close from a mail", true, 896 + 30, 670 + 30, 1},
  };
  ge_game* game = ge_game::getinstance();
  ge_message* inbox = ge_message::getinstance();
  inbox->addemail(kSender, "7e3j72m9", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "5jfdo5yx");
  for (const leave& c : cases) {
    SCOPED_TRACE(c.what);
    ge_test_player p(true);
    // The cursor is locked while the inbox runs, and given back.
    ge_cursor::getinstance()->setlock(0);
    p.add("locked", ge_test_player::after(0), [] { EXPECT_EQ(ge_cursor::getinstance()->getlock(), 1); });
    if (c.openfirst) p.clickat("ge_message", kRowx + 5, inboxrowy(0) + 5);
    p.clickat("ge_message", c.x, c.y);
    EXPECT_EQ(game->showmessages(), c.result);
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
    EXPECT_EQ(p.left(), 0u);
    EXPECT_EQ(engine()->findmodule("ge_message"), nullptr);
    EXPECT_EQ(ge_message::peekinstance(), inbox);
    EXPECT_EQ(inbox->getcount(), 1);
    EXPECT_EQ(inbox->getbackbutton(), nullptr);
  }
  EXPECT_EQ(inbox->getmail(0).read, 1);
}

TEST_F(ge_message_f, a_seventh_mail_is_refused_with_one_console_line) {
  ge_message* inbox = ge_message::getinstance();
  for (int32_t i = 0; i < 6; ++i) inbox->addemail(kSender, "7e3j72m9", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "5jfdo5yx");
  ASSERT_EQ(inbox->getcount(), 6);
  qx_winbox_consolinstall();
  const std::vector<std::string> lines =
      qx_test_console([&] { inbox->addemail(kSender, "9e20x0o2", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "45f82z3z"); });
  qx_winbox_consoluninstall();
  EXPECT_EQ(lines, std::vector<std::string>{"Error, email overflow!"});
  EXPECT_EQ(inbox->getcount(), 6);
  const int32_t first = ge_subtitle_find("7e3j72m9");
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(inbox->getmail(i).subject, first);
}

TEST_F(ge_message_f, the_screen_runs_without_its_pictures_or_texts) {
  ge_message* inbox = ge_message::getinstance();
  qx_filevirtual_delete(archive);
  archive = nullptr;
  // Neither the sender's picture nor the keys: the mail is kept without them.
  inbox->addemail(kSender, "zzzzzzzz", "o40hz53e", "zzzzzzzy", "kp9w9p8b", "zzzzzzzx");
  EXPECT_EQ(inbox->getmail(0).picture, nullptr);
  EXPECT_EQ(inbox->getmail(0).subject, -1);
  EXPECT_EQ(inbox->getmail(0).message, -1);
  inbox->init();
  engine()->addmodule(inbox);
  runframes(2);
  // No icon to press: nothing opens; the buttons have no size to press.
  inboxclick(kRowx + 5, inboxrowy(0) + 5);
  EXPECT_EQ(inbox->getopenmail(), -1);
  ASSERT_NE(inbox->getbackbutton(), nullptr);
  EXPECT_EQ(inbox->getbackbutton()->getsize().x, 0);
  // With the screen's pictures back, the mail opens and its view is drawn
  // without the sender's picture and texts.
  archive = qx_filevirtual_insert(qx_test_gamedataarchive().c_str(), 0);
  inbox->init();
  runframes(2);
  inboxclick(kRowx + 5, inboxrowy(0) + 5);
  runframes(2);
  EXPECT_EQ(inbox->getopenmail(), 0);
  EXPECT_EQ(shown(4, 4), picturepixel(kMailview, 4, 4));
}
