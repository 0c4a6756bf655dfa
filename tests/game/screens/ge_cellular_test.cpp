// The video phone driven frame by frame with clicks through the mouse
// module: the layout of its first frame, stepping through the lines, the
// back and close buttons in both call modes, the close-only message, the
// line and badge limits, the item bar around a call, and a phone whose
// pictures are missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_cellular.hpp"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_subtitle.h"
#include "ge_test_frontfixture.h"
#include "qx_filevirtual.h"
#include "qx_screen.h"
#include "qx_test_engine.h"

namespace {

constexpr const char* kPhoneportrait = "bitmaps/n00_pe02_vc_xp04.lmd";
constexpr const char* kPhoneframe = "bitmaps/n00_fp_vc01_fe02.lmd";

// A line of speaker 1 with the given text key.
void phoneaddline(ge_cellular* phone, const char* key, const char* portrait = kPhoneportrait, int32_t badge = 4) {
  phone->addline(key, portrait, "e897y53a", "b0an3kys", "94p01a5p", badge);
}

class ge_cellular_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    bar.setname("inventory");
    engine()->addmodule(&bar);
    ge_game_callmessage = 0;
  }
  void TearDown() override {
    ge_cellular::deleteinstance();
    engine()->removemodule(&bar);
    ge_game_callmessage = 0;
    ge_test_frontfixture::TearDown();
  }
  // The phone filled with n lines (the text keys of scene 3), built in
  // the mode and added at a modal level of its own.
  ge_cellular* phonestart(int32_t lines, int32_t mode) {
    static constexpr const char* kKeys[] = {"2e4h0ed8", "r2lnrqm8", "z6541g46", "mc59p6i9", "4u4t5t97",
                                            "31nx5o6t", "k3u71722", "02z39477", "da07d9i9", "6984370m"};
    ge_cellular* phone = ge_cellular::getinstance();
    for (int32_t i = 0; i < lines; ++i) phoneaddline(phone, kKeys[i % 10]);
    phone->init(mode);
    engine()->pushlevel();
    engine()->addmodule(phone);
    runframes(2);
    return phone;
  }
  // A click in the middle of the button; the frames that asked to leave.
  static int32_t phonepress(const ge_button* b) {
    return click(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  }
  // As the frame loop ends: the leave request cleared.
  void phoneend() {
    engine()->resetexit();
    engine()->removemodule("ge_cellular");
    ge_cellular::deleteinstance();
    engine()->poplevel();
  }
  // Dark ink (the texts are drawn black) anywhere in the rectangle of the
  // presented frame.
  static bool phoneink(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    for (int32_t y = y1; y <= y2; ++y)
      for (int32_t x = x1; x <= x2; ++x)
        if ((shown(x, y) >> 11) < 8) return true;
    return false;
  }
  // A pixel of drawing screen 0, which is not presented.
  static uint16_t phoneoverlay(int32_t x, int32_t y) {
    engine()->setscreen(0);
    const uint16_t pixel = static_cast<const uint16_t*>(qx_screen_getbuffer())[y * qx_screen_getsizex() + x];
    engine()->setscreen(1);
    return pixel;
  }
  ge_gameenginemodule bar;
};

TEST_F(ge_cellular_f, the_first_frame_shows_frame_portrait_texts_and_buttons_in_their_places) {
  ge_cellular* phone = phonestart(3, 1);
  ASSERT_TRUE(saveframe(framepath("first")));
  // The frame, and the portrait laid over it at (80, 85).
  EXPECT_EQ(shown(10, 400), picturepixel(kPhoneframe, 10, 400));
  EXPECT_EQ(shown(512, 600), picturepixel(kPhoneframe, 512, 600));
  for (auto [x, y] : {std::pair{20, 15}, std::pair{100, 135}, std::pair{199, 269}})
    EXPECT_EQ(shown(80 + x, 85 + y), picturepixel(kPhoneportrait, x, y)) << x << "," << y;
  // Title from x 530, line text from x 105, captions from x 300 at 150,
  // 200 and 250, each one line of font 0 (48 high); nothing just left of
  // them.
  struct place {
    int32_t x, y;
  };
  for (place p : {place{530, 30}, place{105, 370}, place{300, 150}, place{300, 200}, place{300, 250}}) {
    EXPECT_TRUE(phoneink(p.x, p.y, p.x + 200, p.y + 47)) << p.x << "," << p.y;
    EXPECT_FALSE(phoneink(p.x - 10, p.y, p.x - 1, p.y + 47)) << p.x << "," << p.y;
  }
  // Buttons at y 670: the back button and the previous-line button
  // disabled (mode 1), the next-line button normal.
  struct look {
    const ge_button* button;
    int32_t x;
    const char* picture;
  };
  for (look l : {look{phone->getbackbutton(), 20, "bitmaps/n00_fp_ms01_fe04d.lmd"},
                 look{phone->getpreviousbutton(), 300, "bitmaps/n00_fp_bd01_fe05d.lmd"},
                 look{phone->getnextbutton(), 600, "bitmaps/n00_fp_bd01_fe06a.lmd"}}) {
    EXPECT_EQ(l.button->getposition().x, l.x);
    EXPECT_EQ(l.button->getposition().y, 670);
    EXPECT_EQ(l.button->getsize().x, 200);
    EXPECT_EQ(l.button->getsize().y, 70);
    EXPECT_EQ(shown(l.x + 100, 670 + 20), picturepixel(l.picture, 100, 20)) << l.picture;
  }
  EXPECT_EQ(phone->getclosebutton()->getposition().x, 896);
  EXPECT_EQ(phone->getclosebutton()->getsize().x, 100);
  // The badge is on the other drawing screen.
  EXPECT_EQ(phoneoverlay(120, 120), picturepixel("bitmaps/n00_fp_vc01_fe12.lmd", 120, 120));
  phoneend();
}

TEST_F(ge_cellular_f, on_a_smaller_screen_the_layout_is_scaled_and_buttons_by_the_horizontal_factor) {
  setmode(800, 600, 16);
  ASSERT_EQ(qx_screen_getsizex(), 800);
  ge_cellular* phone = phonestart(2, 0);
  // Positions x * 800 / 1024 and y * 600 / 768; sizes both by 800 / 1024.
  struct place {
    const ge_button* button;
    int32_t x, y, w, h;
  };
  for (place p : {place{phone->getbackbutton(), 15, 523, 156, 54}, place{phone->getpreviousbutton(), 234, 523, 156, 54},
                  place{phone->getnextbutton(), 468, 523, 156, 54}, place{phone->getclosebutton(), 700, 523, 78, 54}}) {
    EXPECT_EQ(p.button->getposition().x, p.x);
    EXPECT_EQ(p.button->getposition().y, p.y);
    EXPECT_EQ(p.button->getsize().x, p.w);
    EXPECT_EQ(p.button->getsize().y, p.h);
  }
  // The portrait, scaled to 156 x 210, from (62, 66).
  qx_bitmap* portrait = ge_frontend_loadscaled(kPhoneportrait);
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->getsizex(), 156);
  for (auto [x, y] : {std::pair{78, 105}, std::pair{10, 200}, std::pair{150, 5}}) {
    int32_t a = 0, r = 0, g = 0, b = 0;
    portrait->getpixel(x, y, &a, &r, &g, &b);
    EXPECT_EQ(shown(62 + x, 66 + y), static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)) << x << "," << y;
  }
  portrait->free();
  EXPECT_TRUE(phoneink(234, 117, 600, 150));
  EXPECT_FALSE(phoneink(220, 117, 233, 150));
  EXPECT_EQ(phonepress(phone->getnextbutton()), 0);
  EXPECT_EQ(phone->getcurrent(), 1);
  EXPECT_EQ(phonepress(phone->getclosebutton()), 1);
  phoneend();
}

TEST_F(ge_cellular_f, lines_are_stepped_through_and_the_call_closes_on_the_last) {
  // Three lines: close does nothing until next was clicked twice; the
  // previous-line button never steps back; the badge is drawn again only
  // when the line changes.
  ge_cellular* phone = phonestart(3, 1);
  const uint16_t badge = picturepixel("bitmaps/n00_fp_vc01_fe12.lmd", 120, 120);
  engine()->clearscreen(0);
  EXPECT_EQ(phonepress(phone->getclosebutton()), 0);
  EXPECT_EQ(phone->getcurrent(), 0);
  EXPECT_EQ(phoneoverlay(120, 120), 0);
  EXPECT_EQ(phonepress(phone->getnextbutton()), 0);
  EXPECT_EQ(phone->getcurrent(), 1);
  EXPECT_EQ(phoneoverlay(120, 120), badge);
  EXPECT_EQ(phonepress(phone->getpreviousbutton()), 0);
  EXPECT_EQ(phone->getcurrent(), 1);
  EXPECT_EQ(phonepress(phone->getclosebutton()), 0);
  EXPECT_EQ(phonepress(phone->getnextbutton()), 0);
  EXPECT_EQ(phone->getcurrent(), 2);
  EXPECT_EQ(phonepress(phone->getnextbutton()), 0);
  EXPECT_EQ(phone->getcurrent(), 2);
  EXPECT_EQ(ge_cellular::result, -1);
  EXPECT_EQ(phonepress(phone->getclosebutton()), 1);
  EXPECT_EQ(ge_cellular::result, 1);
  phoneend();
}

TEST_F(ge_cellular_f, the_back_button_leaves_only_in_mode_0) {
  struct row {
    int32_t mode, lines, leaves, result;
  };
  for (row r : {row{0, 1, 1, 0}, row{0, 3, 1, 0}, row{1, 1, 0, -1}, row{1, 3, 0, -1}}) {
    ge_cellular* phone = phonestart(r.lines, r.mode);
    EXPECT_EQ(phonepress(phone->getbackbutton()), r.leaves) << r.mode << " " << r.lines;
    EXPECT_EQ(ge_cellular::result, r.result) << r.mode << " " << r.lines;
    phoneend();
  }
  // A call of one line can be closed at once.
  ge_cellular* phone = phonestart(1, 1);
  EXPECT_EQ(phonepress(phone->getclosebutton()), 1);
  EXPECT_EQ(ge_cellular::result, 1);
  phoneend();
}

TEST_F(ge_cellular_f, a_close_only_message_draws_and_takes_only_the_close_button) {
  ge_game_callmessage = 1;
  EXPECT_EQ(ge_game_callcloseonly, 1);
  ge_cellular* phone = phonestart(1, 1);
  // Drawn on screen 0: the presented screen 1 shows neither the frame nor
  // the other buttons.
  EXPECT_EQ(phoneoverlay(10, 400), picturepixel(kPhoneframe, 10, 400));
  EXPECT_EQ(phoneoverlay(946, 690), picturepixel("bitmaps/n00_fp_fe03a.lmd", 50, 20));
  EXPECT_EQ(phoneoverlay(700, 690), picturepixel(kPhoneframe, 700, 690));
  EXPECT_EQ(phonepress(phone->getclosebutton()), 1);
  EXPECT_EQ(ge_cellular::result, -1);
  phoneend();
}

TEST_F(ge_cellular_f, an_eleventh_line_is_refused_and_a_badge_outside_draws_none) {
  ge_cellular* phone = ge_cellular::getinstance();
  std::vector<std::string> printed = qx_test_printed([&] {
    for (int32_t i = 0; i < 11; ++i) phoneaddline(phone, "2e4h0ed8");
  });
  EXPECT_EQ(phone->getcount(), 10);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], "Error, phone line overflow!");
  ge_cellular::deleteinstance();
  for (int32_t badge : {-1, 12, 1000}) {
    engine()->clearscreen(0);
    phone = ge_cellular::getinstance();
    phoneaddline(phone, "2e4h0ed8", kPhoneportrait, badge);
    EXPECT_EQ(phone->getline(0).badge, nullptr);
    phone->init(1);
    engine()->pushlevel();
    engine()->addmodule(phone);
    runframes(2);
    EXPECT_EQ(phoneoverlay(10, 10), 0) << badge;
    phoneend();
  }
}

TEST_F(ge_cellular_f, a_line_without_portrait_or_known_keys_draws_nothing_of_them) {
  ge_cellular* phone = ge_cellular::getinstance();
  phone->addline("zzzz0000", "", "zzzz0001", "zzzz0002", "zzzz0003", 4);
  EXPECT_EQ(phone->getline(0).portrait, nullptr);
  EXPECT_EQ(phone->getline(0).text, -1);
  phone->init(1);
  engine()->pushlevel();
  engine()->addmodule(phone);
  runframes(2);
  EXPECT_EQ(shown(180, 220), picturepixel(kPhoneframe, 180, 220));
  EXPECT_FALSE(phoneink(105, 370, 900, 600));
  EXPECT_FALSE(phoneink(300, 150, 900, 298));
  EXPECT_TRUE(phoneink(530, 30, 900, 77));
  phoneend();
}

TEST_F(ge_cellular_f, a_phone_without_lines_leaves_only_by_the_back_button) {
  ge_cellular* phone = phonestart(0, 0);
  EXPECT_EQ(phonepress(phone->getnextbutton()), 0);
  EXPECT_EQ(phonepress(phone->getclosebutton()), 0);
  EXPECT_EQ(phone->getcurrent(), 0);
  EXPECT_EQ(shown(180, 220), picturepixel(kPhoneframe, 180, 220));
  EXPECT_FALSE(phoneink(105, 370, 900, 600));
  EXPECT_EQ(phonepress(phone->getbackbutton()), 1);
  EXPECT_EQ(ge_cellular::result, 0);
  phoneend();
}

TEST_F(ge_cellular_f, the_item_bar_is_hidden_during_the_call_and_back_after_it) {
  ge_cellular* phone = ge_cellular::getinstance();
  phoneaddline(phone, "2e4h0ed8");
  phone->init(1);
  EXPECT_EQ(bar.getflags(), 0);
  // Hidden whatever happened meanwhile: deleting the phone shows it.
  bar.setflags(GE_MODULE_DISPLAYED);
  ge_cellular::deleteinstance();
  EXPECT_EQ(ge_cellular::peekinstance(), nullptr);
  EXPECT_EQ(bar.getflags(), GE_MODULE_ENABLED | GE_MODULE_DISPLAYED);
  // A new phone starts again at -1.
  ge_cellular::result = 1;
  ge_cellular::getinstance();
  EXPECT_EQ(ge_cellular::result, -1);
}

// The archive unmounted once the fonts and texts are read: no picture loads.
class ge_cellular_bare_f : public ge_cellular_f {
 protected:
  void SetUp() override {
    ge_cellular_f::SetUp();
    qx_filevirtual_delete(archive);
    archive = nullptr;
  }
};

TEST_F(ge_cellular_bare_f, a_phone_without_its_pictures_runs_and_its_buttons_take_no_click) {
  ge_cellular* phone = phonestart(3, 0);
  EXPECT_EQ(phone->getline(0).portrait, nullptr);
  EXPECT_EQ(phone->getline(0).badge, nullptr);
  EXPECT_EQ(phone->getbackbutton()->getsize().x, 0);
  qx_screen_clear();
  runframes(3);
  EXPECT_TRUE(saveframe(framepath("bare")));
  phonepress(phone->getnextbutton());
  EXPECT_EQ(phone->getcurrent(), 0);
  phoneend();
}

}  // namespace
