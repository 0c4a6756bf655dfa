// The keyboard, mouse and joystick state, fed by
// the headless back end's scripted input through the driver's frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_joystick.h"
#include "qx_test_screen.h"

class qx_input : public qx_test_screen {
 protected:
  void SetUp() override {
    qx_test_screen::SetUp();
    for (int32_t j = 0; j < 4; ++j) {
      for (int32_t c = 0; c < QX_JOYSTICK_NBCHANNEL; ++c) qx_joystick_setbutton(j, c, 0);
    }
    setmode(1024, 768, 16);
  }
};

TEST_F(qx_input, the_82_key_translation) {
  const int32_t expected[82] = {
      0x01, 0x1C, 0x1C, 0x0F, 0x39, 0x0E, 0x52, 0x53, 0x48, 0x4D, 0x50, 0x4B, 0x49, 0x51, 0x47, 0x4F, 0x2A,
      0x36, 0x38, 0x38, 0x1D, 0x1D, 0,    0,    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
      0x57, 0x58, 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x52, 0x4F, 0x50, 0x51, 0x4B,
      0x4C, 0x4D, 0x47, 0x48, 0x49, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F,
      0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  for (int32_t k = 0; k < 82; ++k) EXPECT_EQ(qx_keyboard_gettranslation(k), expected[k]) << k;
  // Key events land in the table by scan code; engine keys read through it.
  push(QX_INPUT_KEYDOWN, 0x1E);  // A, engine key 66
  push(QX_INPUT_KEYDOWN, 0x4B, 1);  // Left, engine key 11 (the extended flag is not part of the index)
  frame();
  EXPECT_EQ(qx_keyboard_getkey(66), -1) << "255 read sign-extended";
  EXPECT_EQ(qx_keyboard_gettablevalue(0x1E), -1);
  EXPECT_NE(qx_keyboard_getkey(11), 0);
  push(QX_INPUT_KEYUP, 0x1E);
  frame();
  EXPECT_EQ(qx_keyboard_getkey(66), 0);
}

// Indexes outside the tables are ignored, never written.
TEST_F(qx_input, keyboard_edges) {
  qx_mouse_setbutton(6, 0);
  EXPECT_EQ(qx_keyboard_getkey(82), 0);
  EXPECT_EQ(qx_keyboard_getkey(-1), 0);
  qx_keyboard_setkey(82, 5);
  qx_keyboard_settablevalue(256, 7);
  qx_keyboard_settablevalue(-1, 7);
  qx_keyboard_settranslation(82, 3);
  EXPECT_EQ(qx_keyboard_gettablevalue(256), 0);
  EXPECT_EQ(qx_keyboard_gettranslation(82), 0);
  qx_keyboard_outkey('a');
  EXPECT_EQ(qx_keyboard_inkey(), 'a');
  EXPECT_EQ(qx_keyboard_inkey(), 0);
  EXPECT_EQ(qx_keyboard_getlastkey(), 0);
  qx_keyboard_outkey('b');
  push(QX_INPUT_CHAR, 'c');
  frame();
  EXPECT_EQ(qx_keyboard_inkey(), 'c');
  EXPECT_EQ(qx_keyboard_inkey(), 0) << "the pushed-back key is lost";
  qx_keyboard_install();
  qx_keyboard_install();
  EXPECT_EQ(qx_keyboard_isinstalled(), 1);
  EXPECT_EQ(qx_driver_iskeyboardinstalled(), 1);
  qx_keyboard_uninstall();
  EXPECT_EQ(qx_keyboard_isinstalled(), 0);
  EXPECT_EQ(qx_driver_iskeyboardinstalled(), 0);
  qx_keyboard_settablevalue(10, 255);
  qx_keyboard_install();
  EXPECT_EQ(qx_keyboard_gettablevalue(10), 0) << "the hook's install clears the table";
}

// Motion is halved with the odd pixel carried over: slow motion moves the
// cursor half as far either way, a single motion keeps its halving (5
// gives 2, -5 gives -3), and the carried pixel joins the next motion.
TEST_F(qx_input, slow_motion_moves_the_cursor_both_ways) {
  struct motion {
    std::vector<int32_t> steps;  // one motion a frame: (step, -step)
    int32_t x, y;                // where the cursor ends, from (500, 500)
  };
  const motion cases[] = {
      {std::vector<int32_t>(20, -1), 490, 510}, {std::vector<int32_t>(20, 1), 510, 490},
      {{1, 1, -1, -1}, 500, 500}, {{-1, 1}, 500, 500}, {{5}, 502, 497}, {{-5}, 497, 502}, {{5, 5}, 505, 495},
      {{-5, -5}, 495, 505}, {{40, -40}, 500, 500}, {{-40, 7, 7}, 487, 513},
  };
  for (const motion& m : cases) {
    qx_mouse_install();
    qx_mouse_resetclipping();
    qx_mouse_setposx(500);
    qx_mouse_setposy(500);
    for (int32_t step : m.steps) {
      push(QX_INPUT_MOTION, step, -step);
      frame();
    }
    EXPECT_EQ(qx_mouse_getposx(), m.x) << ::testing::PrintToString(m.steps);
    EXPECT_EQ(qx_mouse_getposy(), m.y) << ::testing::PrintToString(m.steps);
  }
}

// A window's pointer is where the desktop's is: a position puts the cursor
// there whole (no halving), drops the motion before it in the frame and
// the odd pixel carried, lets the motion after it count from there, and is
// held inside the clipping like any move.
TEST_F(qx_input, a_window_position_puts_the_cursor_where_the_pointer_is) {
  struct event {
    int32_t kind, a, b;
  };
  struct placing {
    const char* what;
    std::vector<std::vector<event>> frames;  // the events of each frame, from (500, 500)
    int32_t x, y, deltax, deltay;            // where the cursor ends, and the last frame's deltas
  };
  const int32_t P = QX_INPUT_POSITION, M = QX_INPUT_MOTION;
  const placing cases[] = {
      {"a position alone", {{{P, 10, 700}}}, 10, 700, -490, 200},
      {"the last position of a frame", {{{P, 10, 20}, {P, 1000, 30}}}, 1000, 30, 500, -470},
      {"motion before it dropped", {{{M, 40, 40}, {P, 100, 100}}}, 100, 100, -400, -400},
      {"motion after it halved from there", {{{P, 100, 100}, {M, 6, -6}}}, 103, 97, -397, -403},
      {"the odd pixel carried no further", {{{M, 1, 1}}, {{P, 300, 300}}, {{M, 1, 1}}}, 300, 300, 0, 0},
      {"clipped to the screen (the deltas as moved)", {{{P, -50, 5000}}}, 0, 767, -550, 4500},
      {"the same place again", {{{P, 500, 500}}}, 500, 500, 0, 0},
  };
  for (const placing& c : cases) {
    qx_mouse_install();
    qx_mouse_resetclipping();
    qx_mouse_setposx(500);
    qx_mouse_setposy(500);
    frame();
    for (const std::vector<event>& events : c.frames) {
      for (const event& e : events) push(e.kind, e.a, e.b);
      frame();
    }
    EXPECT_EQ(qx_mouse_getposx(), c.x) << c.what;
    EXPECT_EQ(qx_mouse_getposy(), c.y) << c.what;
    EXPECT_EQ(qx_mouse_getdeltax(), c.deltax) << c.what;
    EXPECT_EQ(qx_mouse_getdeltay(), c.deltay) << c.what;
  }
}

TEST_F(qx_input, mouse_deltas_buttons_and_the_chord) {
  qx_mouse_setposx(500);
  qx_mouse_setposy(500);
  push(QX_INPUT_MOTION, 5, -5);
  push(QX_INPUT_WHEEL, 3);
  push(QX_INPUT_WHEEL, 1);
  frame();
  EXPECT_EQ(qx_mouse_getdeltax(), 2) << "5 pixels give 2";
  EXPECT_EQ(qx_mouse_getdeltay(), -3) << "shifted arithmetically";
  EXPECT_EQ(qx_mouse_getdeltaz(), 2) << "one per wheel event";
  EXPECT_EQ(qx_mouse_getposx(), 502);
  EXPECT_EQ(qx_mouse_getposy(), 497);
  EXPECT_EQ(qx_mouse_getbutton(0), 3);
  EXPECT_EQ(qx_mouse_getbutton(1), 0);
  push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 1);
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 2);
  push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
  push(QX_INPUT_BUTTONDOWN, QX_INPUT_MIDDLE);
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 0);
  EXPECT_EQ(qx_mouse_getmiddlebutton(), 1);
  frame();
  EXPECT_EQ(qx_mouse_getmiddlebutton(), 1) << "1 in every frame it is down";
  push(QX_INPUT_BUTTONUP, QX_INPUT_MIDDLE);
  // A click within one frame still counts.
  push(QX_INPUT_BUTTONDOWN, QX_INPUT_RIGHT);
  push(QX_INPUT_BUTTONUP, QX_INPUT_RIGHT);
  frame();
  EXPECT_EQ(qx_mouse_getrightbutton(), 1);
  frame();
  EXPECT_EQ(qx_mouse_getrightbutton(), 0);
  // Left and right together: the middle button, every frame of the chord.
  push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
  push(QX_INPUT_BUTTONDOWN, QX_INPUT_RIGHT);
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_EQ(qx_mouse_getleftbutton(), 0);
    EXPECT_EQ(qx_mouse_getrightbutton(), 0);
    EXPECT_EQ(qx_mouse_getmiddlebutton(), 1);
  }
  qx_keyboard_install();
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 1) << "no chord while the keyboard hook is on (the chord kept them at 0)";
  EXPECT_EQ(qx_mouse_getrightbutton(), 1);
  // Inactive: buttons read 0.
  push(QX_INPUT_DEACTIVATE);
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 0);
  push(QX_INPUT_ACTIVATE);
  frame();
}

TEST_F(qx_input, mouse_clipping_and_channels) {
  qx_mouse_setclipping(500, 100, -5, 900, 40000, 10);
  EXPECT_EQ(qx_mouse_getclippingxmin(), 100);
  EXPECT_EQ(qx_mouse_getclippingxmax(), 500);
  EXPECT_EQ(qx_mouse_getclippingymin(), 0);
  EXPECT_EQ(qx_mouse_getclippingymax(), 767);
  EXPECT_EQ(qx_mouse_getclippingzmin(), 10);
  EXPECT_EQ(qx_mouse_getclippingzmax(), 32767);
  qx_mouse_setposx(900);
  EXPECT_EQ(qx_mouse_getposx(), 500);
  qx_mouse_setposx(-3);
  EXPECT_EQ(qx_mouse_getposx(), 100);
  push(QX_INPUT_MOTION, -1000, 4000);
  frame();
  EXPECT_EQ(qx_mouse_getposx(), 100);
  EXPECT_EQ(qx_mouse_getposy(), 767);
  qx_mouse_setdeltay(-7);
  EXPECT_EQ(qx_mouse_getbutton(1), 0);
  EXPECT_EQ(qx_mouse_getbutton(0), 7);
  qx_mouse_setleftbutton(0);
  qx_mouse_setbutton(6, 0);
  EXPECT_EQ(qx_mouse_getleftbutton(), 1);
  qx_mouse_setbutton(6, 0);
  EXPECT_EQ(qx_mouse_getleftbutton(), 2);
  EXPECT_EQ(qx_mouse_getbutton(6), 255);
  EXPECT_EQ(qx_mouse_getbutton(9), 0);
  qx_mouse_resetclipping();
  EXPECT_EQ(qx_mouse_getclippingxmax(), 1023);
  EXPECT_EQ(qx_mouse_getleftbutton(), 0);
}

// The built-in arrow is drawn into the frame and never stays in the buffer;
// at the screen's edge only the visible cells are drawn and restored.
TEST_F(qx_input, arrow_cursor_clipped_at_the_edge) {
  qx_lowdriver_headless_setsurfacedepth(16);
  setmode(1024, 768, 16);
  for (int32_t i = 0; i < 1024 * 768; ++i) buffer()[i] = 0x1234;
  qx_mouse_setposx(1020);
  qx_mouse_setposy(760);
  qx_mouse_displaydynamic();
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  auto shown = [&](int32_t x, int32_t y) {
    const uint8_t* p = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * x;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  };
  int32_t drawn = 0;
  for (int32_t y = 752; y < 768; ++y)
    for (int32_t x = 1012; x < 1024; ++x) drawn += shown(x, y) != 0x1234;
  // Arrow cells drawn within columns 0-3 and rows 0-7 of the arrow.
  int32_t cells = 0;
  const char* arrow[8] = {"K...", "KK..", "KWK.", "KWWK", "KWWW", "KWWW", "KWWW", "KWWW"};
  for (auto row : arrow)
    for (int32_t i = 0; i < 4; ++i) cells += row[i] != '.';
  EXPECT_EQ(drawn, cells);
  EXPECT_EQ(shown(1020, 760), 0x0001);
  EXPECT_EQ(shown(1021, 762), 0xFFFF);
  for (int32_t i = 0; i < 1024 * 768; ++i) ASSERT_EQ(buffer()[i], 0x1234) << "restored at " << i;
}

TEST_F(qx_input, cursor_bitmap_and_idle_wait) {
  qx_tbitmap* cursor = qx_bitmap_create("cursor", 3, 3, 16);
  qx_mouse_setcursorbitmap(cursor, 0);
  EXPECT_EQ(qx_mouse_getcursorbitmap(), cursor);
  qx_mouse_setcursoroffset(1, 2);
  int32_t x = 0, y = 0;
  qx_mouse_getcursoroffset(&x, &y);
  EXPECT_EQ(x + 10 * y, 21);
  qx_mouse_setposx(100);
  qx_mouse_setposy(100);
  buffer()[99 + 98 * 1024] = 0x5555;
  qx_mouse_displaydynamic();
  EXPECT_EQ(buffer()[99 + 98 * 1024], 0x5555) << "the save-under put back";
  qx_mouse_setcursorbitmap(nullptr, 0);
  EXPECT_EQ(qx_mouse_getcursorbitmap(), nullptr);
  qx_bitmap_free(cursor);
  // Idle above 499 ms: up to 70 polls, stopping when the mouse moves.
  qx_mouse_resetpower();
  for (int i = 0; i < 20; ++i) qx_mouse_displaydynamic();  // 30 ms frames
  EXPECT_GT(qx_mouse_getidletime(), 499);
  int64_t before = qx_lowdriver_headless_getclock();
  qx_mouse_displaydynamic();
  int64_t waited = qx_lowdriver_headless_getclock() - before;
  EXPECT_GE(waited, 70 * 7) << "70 polls of at least 7 ms";
  EXPECT_LT(waited, 72 * 7);
  // push() events arrive with the next poll: one move ends the wait at once.
  push(QX_INPUT_MOTION, 4, 0);
  before = qx_lowdriver_headless_getclock();
  qx_mouse_displaydynamic();
  EXPECT_LT(qx_lowdriver_headless_getclock() - before, 3 * 7);
}

// A picture due (an animated pointer's next frame) ends the idle wait at
// its time, for that one wait only; the earliest of two asked wins.
TEST_F(qx_input, an_idle_wait_ends_when_a_picture_is_due) {
  qx_mouse_resetpower();
  for (int i = 0; i < 20; ++i) qx_mouse_displaydynamic();
  ASSERT_GT(qx_mouse_getidletime(), 499);
  struct row {
    int32_t first, second;  // the times asked (-1: not asked)
    int64_t least, most;    // what the wait lasts
  } rows[] = {{100, -1, 100, 100 + 2 * 7}, {300, 150, 150, 150 + 2 * 7}, {-1, -1, 70 * 7, 72 * 7}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.first);
    if (r.first >= 0) qx_mouse_wakein(r.first);
    if (r.second >= 0) qx_mouse_wakein(r.second);
    const int64_t before = qx_lowdriver_headless_getclock();
    qx_mouse_displaydynamic();
    const int64_t waited = qx_lowdriver_headless_getclock() - before;
    EXPECT_GE(waited, r.least);
    EXPECT_LT(waited, r.most);
  }
}

TEST_F(qx_input, joystick_channels_and_limits) {
  qx_joystick_setdeltax(0, 1, 1000);
  EXPECT_EQ(qx_joystick_getdeltax(0, 1), 255);
  qx_joystick_setdeltax(0, 1, -1000);
  EXPECT_EQ(qx_joystick_getdeltax(0, 1), -255);
  qx_joystick_setdeltax(4, 0, 5);
  EXPECT_EQ(qx_joystick_getdeltax(4, 0), 0);
  qx_joystick_setdeltay(0, 0, -40);
  EXPECT_EQ(qx_joystick_getbutton(0, 64), 40);
  EXPECT_EQ(qx_joystick_getbutton(0, 65), 0);
  EXPECT_EQ(qx_joystick_getbutton(0, 66), 0);
  EXPECT_EQ(qx_joystick_getbutton(0, 67), 0);
  qx_joystick_setbutton(0, 5, 9);
  EXPECT_EQ(qx_joystick_getbutton(0, 5), 1);
  qx_joystick_setbutton(0, 5, -2);
  EXPECT_EQ(qx_joystick_getbutton(0, 5), 0);
  qx_joystick_setbutton(0, 66, 30);
  EXPECT_EQ(qx_joystick_getdeltax(0, 0), -30);
  qx_joystick_setbutton(2, 87, 300);
  EXPECT_EQ(qx_joystick_getdeltaz(2, 3), 255);
  EXPECT_EQ(qx_joystick_getbutton(2, 87), 255);
  EXPECT_EQ(qx_joystick_getbutton(2, 86), 0);
  EXPECT_EQ(qx_joystick_getbutton(0, 88), 0);
  EXPECT_EQ(qx_joystick_getbutton(4, 0), 0);
}

// Pads map onto joysticks: the first connected slot is joystick
// 0, buttons press then hold, the left stick has its dead zone.
TEST_F(qx_input, pads_map_to_joysticks) {
  push(QX_INPUT_PADADD, 2);
  push(QX_INPUT_PADBUTTON, 2, QX_PAD_A, 1);
  push(QX_INPUT_PADAXIS, 2, QX_PAD_LEFTX, 16383);
  push(QX_INPUT_PADAXIS, 2, QX_PAD_LEFTY, 16384);
  push(QX_INPUT_PADAXIS, 2, QX_PAD_RIGHTTRIGGER, 128);
  push(QX_INPUT_PADAXIS, 2, QX_PAD_RIGHTX, -16384);
  push(QX_INPUT_PADBUTTON, 2, QX_PAD_DOWN, 1);
  frame();
  EXPECT_EQ(qx_joystick_getbutton(0, 1), 1) << "A";
  EXPECT_EQ(qx_joystick_getdeltax(0, 0), 0) << "16383 is inside the dead zone";
  EXPECT_EQ(qx_joystick_getdeltay(0, 0), -128) << "up is negative";
  EXPECT_EQ(qx_joystick_getbutton(0, 7), 1);
  EXPECT_EQ(qx_joystick_getbutton(0, 12), 1);
  EXPECT_EQ(qx_joystick_getbutton(0, 19), 1);
  push(QX_INPUT_PADAXIS, 2, QX_PAD_LEFTX, 16384);
  frame();
  EXPECT_EQ(qx_joystick_getbutton(0, 1), 2) << "held";
  EXPECT_EQ(qx_joystick_getdeltax(0, 0), 128);
  // Joystick 0 moves the mouse while the keyboard hook is off.
  int32_t x = qx_mouse_getposx();
  frame();
  EXPECT_EQ(qx_mouse_getposx(), x + 1);
  // Removed with A held and the stick pushed: the joystick is cleared. (The
  // mouse polls before the joystick, so it sees the change a frame later.)
  push(QX_INPUT_PADREMOVE, 2);
  frame();
  EXPECT_EQ(qx_joystick_getbutton(0, 1), 0) << "nothing stays held";
  EXPECT_EQ(qx_joystick_getdeltax(0, 0), 0);
  EXPECT_EQ(qx_joystick_getdeltay(0, 0), 0);
  for (int32_t channel : {7, 12, 19}) EXPECT_EQ(qx_joystick_getbutton(0, channel), 0) << channel;
  x = qx_mouse_getposx();
  push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
  frame();
  EXPECT_EQ(qx_mouse_getposx(), x) << "no drift";
  EXPECT_EQ(qx_mouse_getleftbutton(), 1) << "a click, not a chord with a stale A";
  EXPECT_EQ(qx_mouse_getmiddlebutton(), 0);
  push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
  // Two pads: slots 0 and 3 drive joysticks 0 and 1. A release that comes
  // with the removal of the second is not lost; the first keeps its state.
  push(QX_INPUT_PADADD, 0);
  push(QX_INPUT_PADADD, 3);
  push(QX_INPUT_PADBUTTON, 0, QX_PAD_X, 1);
  push(QX_INPUT_PADBUTTON, 3, QX_PAD_A, 1);
  frame();
  EXPECT_EQ(qx_joystick_getbutton(0, 2), 1);
  EXPECT_EQ(qx_joystick_getbutton(1, 1), 1);
  push(QX_INPUT_PADBUTTON, 3, QX_PAD_A, 0);
  push(QX_INPUT_PADREMOVE, 3);
  frame();
  EXPECT_EQ(qx_joystick_getbutton(1, 1), 0);
  EXPECT_EQ(qx_joystick_getbutton(0, 2), 2);
  // Removing the first moves the second up: joystick 1 is then cleared.
  push(QX_INPUT_PADADD, 3);
  push(QX_INPUT_PADBUTTON, 3, QX_PAD_B, 1);
  frame();
  EXPECT_EQ(qx_joystick_getbutton(1, 3), 1);
  push(QX_INPUT_PADREMOVE, 0);
  frame();
  EXPECT_EQ(qx_joystick_getbutton(0, 2), 0) << "X was the removed pad's";
  EXPECT_EQ(qx_joystick_getbutton(0, 3), 1) << "B of the pad now joystick 0";
  EXPECT_EQ(qx_joystick_getbutton(1, 3), 0);
  push(QX_INPUT_PADREMOVE, 3);
  frame();
  EXPECT_EQ(qx_joystick_getbutton(0, 3), 0);
}

// No press is lost to the frame: each poll's button events ("D" down, "U"
// up) against what a reader finds after the poll ('.' no read). A press
// reads 1 until read, every press and release shows once, one a poll.
TEST_F(qx_input, no_press_or_release_is_lost_whatever_its_length) {
  struct poll {
    const char* events;
    char read;  // '0', '1', '2', or '.' for no read after this poll
  };
  struct buttoncase {
    const char* what;
    int32_t button;
    std::vector<poll> polls;
  };
  const int32_t L = QX_INPUT_LEFT, R = QX_INPUT_RIGHT, M = QX_INPUT_MIDDLE;
  const buttoncase cases[] = {
      {"a press and release in one poll", L, {{"DU", '1'}, {"", '0'}}},
      {"the same, two polls before a look", L, {{"DU", '.'}, {"", '1'}, {"", '0'}}},
      {"the same, many polls before a look", L, {{"DU", '.'}, {"", '.'}, {"", '.'}, {"", '1'}, {"", '0'}}},
      {"two clicks in one poll", L, {{"DUDU", '1'}, {"", '0'}, {"", '1'}, {"", '0'}, {"", '0'}}},
      {"a held press", L, {{"D", '1'}, {"", '2'}, {"", '2'}, {"U", '0'}, {"", '0'}}},
      {"a held press not looked at", L, {{"D", '.'}, {"", '.'}, {"", '1'}, {"", '2'}}},
      {"let go and pressed again in one poll", L, {{"D", '1'}, {"", '2'}, {"UD", '0'}, {"", '1'}, {"", '2'}}},
      {"the right button alike", R, {{"DU", '.'}, {"", '1'}, {"", '0'}}},
      {"the middle button, 1 while down", M, {{"D", '1'}, {"", '1'}, {"U", '0'}, {"DU", '.'}, {"", '1'}, {"", '0'}}},
  };
  auto read = [](int32_t button) {
    return button == L ? qx_mouse_getleftbutton() : button == R ? qx_mouse_getrightbutton() : qx_mouse_getmiddlebutton();
  };
  qx_keyboard_install();  // no chord, no joystick standing in
  for (const buttoncase& c : cases) {
    qx_mouse_install();
    qx_mouse_resetclipping();
    frame();
    std::string seen, wanted;
    for (const poll& p : c.polls) {
      for (const char* e = p.events; *e; ++e) push(*e == 'D' ? QX_INPUT_BUTTONDOWN : QX_INPUT_BUTTONUP, c.button);
      frame();
      wanted += p.read;
      seen += p.read == '.' ? '.' : static_cast<char>('0' + read(c.button));
    }
    EXPECT_EQ(seen, wanted) << c.what;
  }
  // A press handed back after it was read stays for the next reader; one
  // taken stays taken (held: 2); taking drops what the buttons did since.
  qx_mouse_install();
  qx_mouse_resetclipping();
  push(QX_INPUT_BUTTONDOWN, L);
  push(QX_INPUT_BUTTONUP, L);
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 1);
  qx_mouse_keepleftbutton();
  frame();
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 1) << "kept for the next look";
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 0);
  push(QX_INPUT_BUTTONDOWN, L);
  frame();
  qx_mouse_setleftbutton(2);
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 2) << "a press taken by a store";
  qx_mouse_setleftbutton(0);
  EXPECT_EQ(qx_mouse_isleftdown(), 1) << "a store does not let go of the device's button";
  push(QX_INPUT_BUTTONUP, L);
  push(QX_INPUT_BUTTONDOWN, L);
  push(QX_INPUT_BUTTONUP, L);
  push(QX_INPUT_BUTTONDOWN, R);
  frame();
  qx_mouse_takebuttons();
  EXPECT_EQ(qx_mouse_getleftbutton(), 0) << "taken: up, as the device is";
  EXPECT_EQ(qx_mouse_isleftdown(), 0);
  EXPECT_EQ(qx_mouse_getrightbutton(), 2) << "taken: held";
  frame();
  EXPECT_EQ(qx_mouse_getleftbutton(), 0) << "the click before the take is gone";
  EXPECT_EQ(qx_mouse_getrightbutton(), 2);
  qx_keyboard_uninstall();
}

// Keys: each change of a key shows for a poll (a key down and up within
// one poll reads down, then up); typed characters wait in order for the
// reader, looked at without being taken; those nothing took for 16 polls
// are dropped.
TEST_F(qx_input, no_key_is_lost_whatever_its_length) {
  struct keycase {
    const char* what;
    std::vector<std::vector<int32_t>> polls;  // key events of each poll: +scan down, -scan up
    std::vector<std::vector<int32_t>> table;  // after each poll, the states of A (0x1E) and S (0x1F)
  };
  const keycase cases[] = {
      {"down and up in one poll", {{0x1E, -0x1E}, {}, {}}, {{-1, 0}, {0, 0}, {0, 0}}},
      {"twice in one poll", {{0x1E, -0x1E, 0x1E, -0x1E}, {}, {}, {}}, {{-1, 0}, {0, 0}, {-1, 0}, {0, 0}}},
      {"repeats of a held key", {{0x1E}, {0x1E, 0x1E, -0x1E}, {}}, {{-1, 0}, {0, 0}, {0, 0}}},
      {"two keys, each its own", {{0x1E, 0x1F, -0x1E, -0x1F}, {}}, {{-1, -1}, {0, 0}}},
      {"a key held back keeps its place", {{0x1E, -0x1E}, {0x1E}, {}}, {{-1, 0}, {0, 0}, {-1, 0}}},
  };
  for (const keycase& c : cases) {
    qx_keyboard_cleartable();
    for (size_t i = 0; i < c.polls.size(); ++i) {
      for (int32_t e : c.polls[i]) push(e > 0 ? QX_INPUT_KEYDOWN : QX_INPUT_KEYUP, e > 0 ? e : -e);
      frame();
      EXPECT_EQ((std::vector<int32_t>{qx_keyboard_gettablevalue(0x1E), qx_keyboard_gettablevalue(0x1F)}), c.table[i])
          << c.what << ", poll " << i;
    }
  }
  // Characters typed within one poll, with an editing key among them.
  while (qx_keyboard_inkey() != 0) {
  }
  for (int32_t ch : {'l', 'a'}) push(QX_INPUT_CHAR, ch);
  push(QX_INPUT_KEYDOWN, 0x53, 1);  // Delete: typed code 4
  for (int32_t ch : {'b', 'e', 'l'}) push(QX_INPUT_CHAR, ch);
  frame();
  EXPECT_EQ(qx_keyboard_iskeywaiting(), 1);
  EXPECT_EQ(qx_driver_getnbtyped(), 6) << "looking took nothing";
  std::string typed;
  for (int32_t k; (k = qx_keyboard_inkey()) != 0;) typed += static_cast<char>(k);
  EXPECT_EQ(typed, std::string("la\x04" "bel"));
  EXPECT_EQ(qx_keyboard_iskeywaiting(), 0);
  // Nothing takes characters: after 16 polls they are dropped, but for
  // those that came since.
  push(QX_INPUT_CHAR, 'x');
  for (int32_t i = 0; i < 16; ++i) frame();
  push(QX_INPUT_CHAR, 'y');
  frame();
  EXPECT_EQ(qx_keyboard_inkey(), 'y');
  EXPECT_EQ(qx_keyboard_inkey(), 0);
  // A reader that takes one a poll gets a burst whole, however long it takes.
  for (const char* c = "a burst typed within one poll"; *c; ++c) push(QX_INPUT_CHAR, *c);
  typed.clear();
  for (int32_t i = 0; i < 40; ++i) {
    frame();
    if (int32_t k = qx_keyboard_inkey()) typed += static_cast<char>(k);
  }
  EXPECT_EQ(typed, "a burst typed within one poll");
}
