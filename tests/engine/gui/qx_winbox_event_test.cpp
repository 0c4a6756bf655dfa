// The window event step under scripted mouse and key input: the title bar
// (close box, system menu, dragging over the save-under), the menu bar,
// the gadget pass and the built-in behaviours, for the blocking and the
// non-blocking step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qx_test_gui.h"
#include "qx_test_kes.h"

namespace {

}  // namespace

class qx_winbox_event : public qx_test_gui {
 protected:
  qx_twbwindow* w = nullptr;
  // Bound variables of the gadgets of make().
  int32_t check = 0, number = 5, minimum = 0, maximum = 10, position = 0, value = 5;
  char text[512] = "abc";

  void TearDown() override {
    if (w) qx_winbox_windowkill(w);
    qx_test_gui::TearDown();
  }
  // A window of 400 x 300 content pixels at (100, 60), with two
  // overlapping boxes, a check box, a number input and a scroller.
  void make(int32_t flags = 0, qx_twinboxmenu* menu = nullptr) {
    qx_tbitmap* content = qx_winbox_windowcreatebitmap("Test", 199, 149, menu != nullptr, qx_winbox_getcolor1(),
                                                       qx_winbox_getcolor2(), qx_winbox_getcolor3());
    w = qx_winbox_windowcreate("Events", content, menu, flags, 100, 60);
    ASSERT_NE(w, nullptr);
    qx_winbox_windowcreateboxressource(w, "A", "", 10, 10, 20, 20, 0);        // 20..64
    qx_winbox_windowcreateboxressource(w, "B", "", 25, 25, 20, 20, 0);        // 50..94
    qx_winbox_windowcreatecheckboxressource(w, "Check", "c", 10, 60, 0, 7, &check, 0);
    qx_winbox_windowcreateintinputressource(w, "Number", "n", 10, 80, 10, 1, 100, &number, 0);
    qx_winbox_windowcreatehscrollerressource(w, "Scroll", "", 10, 100, &minimum, &maximum, 3, &position, &value, 0);
    qx_winbox_windowdisplay(w);
  }
  // Screen position of a content point.
  int32_t sx(int32_t x) const { return w->x + w->border + x; }
  int32_t sy(int32_t y) const { return w->y + w->titleheight + y; }
  int32_t half() const { return qx_test_skinx(QX_WB_SKIN_WINBUTTON) / 2; }
  int32_t framew() const { return qx_winbox_windowgetframesizex(w); }
  std::vector<int32_t> flags() const {
    std::vector<int32_t> f;
    for (int32_t i = 0; i < w->count; ++i) f.push_back(w->gadgets[i].activated);
    return f;
  }
  int32_t blocking(int32_t* ox, int32_t* oy) {
    play();
    int32_t r = qx_winbox_windowtest(w, ox, oy);
    stop();
    return r;
  }
  // A left click at (x, y), answered by the step of either kind.
  int32_t hit(int32_t x, int32_t y, bool dynamic) {
    int32_t ox = 0, oy = 0;
    if (dynamic) {
      qx_test_setmouse(x, y, 1);
      return qx_winbox_windowtestdynamic(w, &ox, &oy);
    }
    click(x, y);
    return blocking(&ox, &oy);
  }
};

// One click, one answer: the blocking step on scripted input.
TEST_F(qx_winbox_event, blocking_step_table) {
  make();
  struct {
    const char* name;
    int32_t x, y;  // screen
    int32_t button;
    int32_t result, ox, oy;
    std::vector<int32_t> activated;
  } cases[] = {
      {"a box", sx(30), sy(30), QX_INPUT_LEFT, 0, 30, 30, {1, 0, 0, 0, 0}},
      {"two overlapping boxes", sx(60), sy(60), QX_INPUT_LEFT, 0, 60, 60, {1, 1, 0, 0, 0}},
      {"the gadgets' edges are inside", sx(64), sy(64), QX_INPUT_LEFT, 0, 64, 64, {1, 1, 0, 0, 0}},
      {"empty content clears the flags", sx(300), sy(250), QX_INPUT_LEFT, 0, 300, 250, {0, 0, 0, 0, 0}},
      {"below the frame: the flags stay", 300, 470, QX_INPUT_LEFT, 0, -1, -1, {1, 1, 1, 1, 1}},
      {"the title bar's last row: the flags stay", 300, w->y + w->titleheight - 1, QX_INPUT_LEFT, 0, -1, -1,
       {1, 1, 1, 1, 1}},
      {"a right press outside the content waits on", 300, 470, QX_INPUT_RIGHT, -100, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 0; i < w->count; ++i) w->gadgets[i].activated = 1;
    click(c.x, c.y, c.button);
    int32_t ox = 7, oy = 7;
    if (c.result == -100) {
      play(20);
      EXPECT_THROW(qx_winbox_windowtest(w, &ox, &oy), qx_test_gui_stuck);
      stop();
      continue;
    }
    EXPECT_EQ(blocking(&ox, &oy), c.result);
    EXPECT_EQ(ox, c.ox);
    EXPECT_EQ(oy, c.oy);
    EXPECT_EQ(flags(), c.activated);
  }
  qx_test_setmouse(sx(30), sy(30), 1);
  int32_t ox = 0, oy = 0;
  EXPECT_EQ(qx_winbox_windowtestdynamic(w, &ox, &oy), 0);
  EXPECT_EQ(qx_winbox_windowtestressource(w, "a"), 1) << "names compared without case";
  EXPECT_EQ(qx_winbox_windowtestressource(w, "A"), 0) << "cleared by the read";
  EXPECT_EQ(qx_winbox_windowtestressource(w, "none"), 0);
  EXPECT_EQ(qx_winbox_windowtestressource(nullptr, "A"), 0);
}

// The close box closes and takes the press: the next step waits for a new
// one.
TEST_F(qx_winbox_event, close_box_takes_the_press) {
  make();
  click(w->x + framew() - 2, w->y + 2);
  idle(3);
  click(sx(30), sy(30));
  play();
  int32_t ox = 5, oy = 5;
  EXPECT_EQ(qx_winbox_windowtest(w, &ox, &oy), -1);
  EXPECT_EQ(ox, 5) << "out values untouched";
  EXPECT_EQ(qx_mouse_getleftbutton(), 2);
  EXPECT_EQ(qx_winbox_windowtest(w, &ox, &oy), 0);
  EXPECT_EQ(ox, 30);
  EXPECT_EQ(remaining(), 1) << "the second step ended on the new click";
}

// The non-blocking step on one mouse state each.
TEST_F(qx_winbox_event, dynamic_step_table) {
  struct {
    const char* name;
    int32_t flags;
    int32_t dx, dy;  // from the frame's corner; -1000: the close box
    int32_t left, right;
    int32_t result, ox, oy;
  } cases[] = {
      {"nothing pressed", 0, 60, 60, 0, 0, 0, -1, -1},
      {"held, not pressed", 0, 60, 60, 2, 0, 0, -1, -1},
      {"the close box", 0, -1000, 2, 1, 0, -1, 9, 9},
      {"no title bar: the close box is nothing", 1, -1000, 2, 1, 0, 0, -1, -1},
      {"right press outside the content is nothing", 0, -10, 60, 0, 1, 0, -1, -1},
      {"a click in the content", 1, 60, 60, 1, 0, 0, -2, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.flags);
    int32_t x = c.dx == -1000 ? w->x + framew() - 2 : w->x + c.dx, y = w->y + c.dy;
    qx_test_setmouse(x, y, c.left, c.right);
    int32_t ox = 9, oy = 9;
    EXPECT_EQ(qx_winbox_windowtestdynamic(w, &ox, &oy), c.result);
    if (c.ox == -2) {
      EXPECT_EQ(ox, x - w->x - w->border);
      EXPECT_EQ(oy, y - w->y - w->titleheight);
    } else {
      EXPECT_EQ(ox, c.ox);
      EXPECT_EQ(oy, c.oy);
    }
    qx_winbox_windowkill(w);
    w = nullptr;
  }
  EXPECT_EQ(qx_winbox_windowtestdynamic(nullptr, nullptr, nullptr), -1);
}

// Dragging by the title bar over a random background: the background comes
// back exactly, also after the frame went partly off the left edge.
TEST_F(qx_winbox_event, drag_restores_the_background) {
  std::mt19937 random(5);
  for (int32_t i = 0; i < 640 * 480; ++i) buffer()[i] = static_cast<uint16_t>(random());
  std::vector<uint16_t> before(buffer(), buffer() + 640 * 480);
  make();
  int32_t gx = w->x + 40, gy = w->y + 5;
  press(gx, gy);
  moveto(gx - 140, gy + 20);  // the frame 40 pixels off the left edge
  moveto(gx - 130, gy + 30);
  release(gx - 130, gy + 30);
  int32_t ox = 0, oy = 0;
  EXPECT_EQ(blocking(&ox, &oy), 0);
  EXPECT_EQ(ox, -2);
  EXPECT_EQ(oy, -2);
  EXPECT_EQ(w->x, -30);
  EXPECT_EQ(w->y, 90);
  press(gx - 130, gy + 30);
  moveto(gx, gy);
  release(gx, gy);
  EXPECT_EQ(blocking(&ox, &oy), 0);
  EXPECT_EQ(w->x, 100);
  qx_winbox_windowkill(w);
  w = nullptr;
  EXPECT_TRUE(std::vector<uint16_t>(buffer(), buffer() + 640 * 480) == before);
}

// Flags: bit 0 keeps the mouse off the title bar but not the right button
// in the content; bits 1 and 2 pin the window.
TEST_F(qx_winbox_event, drag_flags) {
  struct {
    const char* name;
    int32_t flags;
    bool title;  // grab the title bar (else right button in the content)
    bool dynamic;
    int32_t result, ox, x, y;
  } cases[] = {
      {"title bar", 0, true, false, 0, -2, 150, 100},
      {"right button in the content, no title bar", 1, false, false, 0, -2, 150, 100},
      {"x kept", 2, true, false, 0, -2, 100, 100},
      {"y kept", 4, true, false, 0, -2, 150, 60},
      {"pinned: dragged in place", 6, true, false, 0, -2, 100, 60},
      {"dynamic, title bar", 0, true, true, 0, -2, 150, 100},
      {"dynamic, pinned: no drag", 6, false, true, 0, 50, 100, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.flags);
    int32_t x = c.title ? w->x + 40 : sx(50), y = c.title ? w->y + 5 : sy(50);
    int32_t button = c.title ? QX_INPUT_LEFT : QX_INPUT_RIGHT;
    int32_t ox = 0, oy = 0, r = 0;
    press(x, y, button);
    moveto(x + 50, y + 40);
    release(x + 50, y + 40, button);
    if (c.dynamic) {
      play();
      poll();  // the move
      poll();  // the press
      r = qx_winbox_windowtestdynamic(w, &ox, &oy);
      stop();
    } else {
      r = blocking(&ox, &oy);
    }
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(ox, c.ox);
    EXPECT_EQ(w->x, c.x);
    EXPECT_EQ(w->y, c.y);
    qx_winbox_windowkill(w);
    w = nullptr;
  }
}

// Check boxes: a mask toggles its bits, mask 0 toggles between 0 and the
// value.
TEST_F(qx_winbox_event, check_boxes) {
  make();
  int32_t bits = 0x10;
  qx_winbox_windowcreatecheckboxressource(w, "Bits", "", 100, 60, 0x3, 0, &bits, 0);
  int32_t cx = w->gadgets[2].x + 2, cy = w->gadgets[2].y + 2;
  int32_t bx = w->gadgets[5].x + 2, by = w->gadgets[5].y + 2;
  for (int32_t expected : {7, 0, 7}) {
    hit(sx(cx), sy(cy), true);
    EXPECT_EQ(check, expected);
  }
  check = 3;
  hit(sx(cx), sy(cy), true);
  EXPECT_EQ(check, 7) << "any other value becomes the value";
  for (int32_t expected : {0x13, 0x10}) {
    hit(sx(bx), sy(by), false);
    EXPECT_EQ(bits, expected);
  }
}

// A number input with limits 1 to 100 edited to 250: clamped by the
// blocking step, kept by the non-blocking one.
TEST_F(qx_winbox_event, number_input_clamps_only_when_blocking) {
  for (bool dynamic : {false, true}) {
    SCOPED_TRACE(dynamic ? "dynamic" : "blocking");
    make();
    number = 5;
    const qx_twbressource& g = w->gadgets[3];
    int32_t x = sx(g.x + 5), y = sy(g.y + 5);
    int32_t ox = 0, oy = 0;
    if (dynamic) {
      qx_test_setmouse(x, y, 1);
    } else {
      click(x, y);
    }
    key(0x0E, 8);
    type("250");
    play();
    EXPECT_EQ(dynamic ? qx_winbox_windowtestdynamic(w, &ox, &oy) : qx_winbox_windowtest(w, &ox, &oy), 0);
    stop();
    EXPECT_EQ(number, dynamic ? 250 : 100);
    EXPECT_EQ(qx_winbox_windowtestressource(w, "Number"), 1);
    qx_winbox_windowkill(w);
    w = nullptr;
  }
}

// The scroller's zones, with minimum 0, maximum 10 (exclusive) and step 3.
TEST_F(qx_winbox_event, scroller_zones) {
  struct {
    const char* name;
    int32_t along, across;  // from the gadget's corner
    int32_t start, expected;
  } cases[] = {
      {"minus one", 10, 10, 5, 4},        {"minus step", 30, 10, 5, 2},     {"plus step", 130, 10, 5, 8},
      {"plus one", 150, 10, 5, 6},        {"plus one at 9 stays 9", 164, 18, 9, 9},
      {"minus step at 1 gives 0", 46, 2, 1, 0},
      {"thumb at its left end", 52, 10, 5, 0},  // (52 - 58) * 10 / 50 is -1, clamped
      {"thumb in the middle", 83, 10, 0, 5},
      {"thumb at its far right end", 114, 10, 0, 9},
      {"between the zones: only clamped", 24, 10, 12, 9},
      {"above the zones", 30, 20, 5, 5},
  };
  make();
  const qx_twbressource& g = w->gadgets[4];
  for (bool dynamic : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dynamic ? ", dynamic" : ", blocking"));
      value = c.start;
      position = -7;
      hit(sx(g.x + c.along), sy(g.y + c.across), dynamic);
      EXPECT_EQ(value, c.expected);
      EXPECT_EQ(position, dynamic ? -7 : c.expected) << "the blocking step shows the value at once";
    }
  }
}

// The thumb follows a held button: in one blocking step, and one
// non-blocking step per call.
TEST_F(qx_winbox_event, thumb_follows_the_held_button) {
  make();
  const qx_twbressource& g = w->gadgets[4];
  value = 0;
  press(sx(g.x + 58), sy(g.y + 10));
  moveto(sx(g.x + 88), sy(g.y + 10));
  moveto(sx(g.x + 78), sy(g.y + 40));  // off the gadget: still followed
  release(sx(g.x + 78), sy(g.y + 40));
  int32_t ox = 0, oy = 0;
  EXPECT_EQ(blocking(&ox, &oy), 0);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(position, 4);
  // Non-blocking: a held button inside the thumb zone moves it, without a
  // click and without touching the flags.
  for (int32_t i = 0; i < w->count; ++i) w->gadgets[i].activated = 0;
  qx_test_setmouse(sx(g.x + 98), sy(g.y + 10), 2);
  EXPECT_EQ(qx_winbox_windowtestdynamic(w, &ox, &oy), 0);
  EXPECT_EQ(ox, -1);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(qx_winbox_windowtestressource(w, "Scroll"), 0);
  qx_test_setmouse(sx(g.x + 140), sy(g.y + 10), 2);
  qx_winbox_windowtestdynamic(w, &ox, &oy);
  EXPECT_EQ(value, 8) << "outside the thumb zone nothing moves";
}

// The vertical scroller's zones differ between the two steps by a pixel.
TEST_F(qx_winbox_event, vertical_scroller_edges) {
  make();
  qx_winbox_windowcreatevscrollerressource(w, "V", "", 150, 10, &minimum, &maximum, 3, &position, &value, 0);
  const qx_twbressource& g = w->gadgets[5];
  struct {
    int32_t across, along;
    bool dynamic;
    int32_t expected;
  } cases[] = {
      {10, 1, false, 6}, {10, 1, true, 7},  // minus one from y + 1 only when blocking
      {1, 83, true, 5},  {1, 83, false, 7}, // the thumb from x + 1 only when non-blocking
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.across << "," << c.along << (c.dynamic ? " dynamic" : " blocking"));
    value = 7;
    hit(sx(g.x + c.across), sy(g.y + c.along), c.dynamic);
    EXPECT_EQ(value, c.expected);
  }
}

// The system menu drops down at the mouse: "Close" closes, a right click
// chooses nothing and the step waits for the next click.
TEST_F(qx_winbox_event, system_menu) {
  make();
  int32_t ch = qx_winbox_getfontsizey(2);
  int32_t mx = w->x + 2, my = w->y + 2;
  click(mx, my);
  click(mx + 20, my + 10 + 4 * ch + 2);  // row 5: "Close"
  int32_t ox = 3, oy = 3;
  play();
  EXPECT_EQ(qx_winbox_windowtest(w, &ox, &oy), -1);
  EXPECT_EQ(qx_mouse_getleftbutton(), 2) << "the press taken";
  stop();
  EXPECT_EQ(ox, 3);
  click(mx, my);
  click(mx + 20, my + 10 + 3 * ch + 2, QX_INPUT_RIGHT);  // closed by the right button
  click(sx(30), sy(30));
  EXPECT_EQ(blocking(&ox, &oy), 0);
  EXPECT_EQ(ox, 30) << "the step waited for the next click";
  click(mx, my);
  click(mx + 20, my + 10 + 3 * ch + 2);  // the separator: nothing
  click(sx(31), sy(30));
  EXPECT_EQ(blocking(&ox, &oy), 0);
  EXPECT_EQ(ox, 31);
  // Without title-bar controls the corner is only the title bar.
  qx_winbox_windowkill(w);
  make(1);
  qx_test_setmouse(mx, my, 1);
  EXPECT_EQ(qx_winbox_windowtestdynamic(w, &ox, &oy), 0);
  EXPECT_EQ(ox, -1);
}

// The window's menu bar starts at the shared page's first title; a chosen
// item gives its code, a click beside every title nothing.
TEST_F(qx_winbox_event, window_menu_bar_follows_the_page) {
  qx_twinboxmenu* m = qx_winbox_createmenu();
  qx_winbox_addmenu(m, "File", "New");
  qx_winbox_addmenu(m, "File", "Open");
  qx_winbox_addmenu(m, "Edit", "Copy");
  qx_winbox_addmenu(m, "View", "Zoom");
  qx_winbox_addmenu(m, "View", "Grid");
  make(0, m);
  qx_winbox_setmenutitlesperpage(2);
  qx_winbox_setmenupage(1);
  int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2);
  int32_t x0 = w->x + w->border + 5, bary = w->y + w->titleheight + 4;
  int32_t listy = w->y + w->titleheight + ch + 4;
  click(x0 + 3, bary);
  click(x0 + 20, listy + 10 + ch + 2);  // row 2 of "View"
  int32_t ox = 0, oy = 0;
  EXPECT_EQ(blocking(&ox, &oy), 2 * 256 + 2);
  EXPECT_EQ(ox, -1);
  EXPECT_EQ(oy, -1);
  // Beside the titles: the blocking step waits on, the other returns 0.
  click(x0 + 7 * cw + 2 + 200, bary);
  click(sx(30), sy(60));
  EXPECT_EQ(blocking(&ox, &oy), 0);
  EXPECT_EQ(ox, 30);
  qx_test_setmouse(x0 + 7 * cw + 2 + 200, bary, 1);
  ox = 5;
  EXPECT_EQ(qx_winbox_windowtestdynamic(w, &ox, &oy), 0);
  EXPECT_EQ(ox, -1);
  // On page 0 the second slot holds "Edit".
  qx_winbox_setmenupage(0);
  click(x0 + 7 * cw + 3 + 3, bary);
  click(x0 + 7 * cw + 3 + 20, listy + 10 + 2);
  EXPECT_EQ(blocking(&ox, &oy), 1 * 256 + 1) << "page 0: Edit in the second slot";
}

// The script face: the step writes the position back into the script's
// variables; a null window is reported and gives 0.
TEST_F(qx_winbox_event, script_face_writes_the_position_back) {
  make();
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Step",
                                   "dim x, int\n"
                                   "dim y, int\n"
                                   "dim r, int\n"
                                   "dim n, int\n"
                                   "callcfunction qx_winbox_windowtestdynamic, $a0, x, y\n"
                                   "mov r, $d0\n"
                                   "callcfunction qx_winbox_windowtestdynamic, 0, x, y\n"
                                   "mov n, $d0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_winbox_ginstall(c);
  qx_test_setmouse(sx(33), sy(44), 1);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(w)), 0); });
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "r")), 0);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "x")), 33);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "y")), 44);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "n")), 0);
  EXPECT_FALSE(lines.empty()) << "the null window reported";
  EXPECT_EQ(qx_winbox_windowtestressource(w, "A"), 1);
}

// A text field typed into and left by one click, as a person does it: the
// keys at 20 ms apart (three polls), at a human pace (60 to 200 ms, 9 to 29
// polls, drawn at random), or three within one poll; each key let go
// within its poll or a poll later; the click that ends the editing on the
// Ok button or the close box, pressed and released within one poll or in
// two, some time after the last key or with it. Every key lands in the
// field and that one click does what it points at, for a dialog on the
// blocking step and for a loop of non-blocking steps. A lost key or click
// fails: the field's text differs, or the dialog waits on after its input
// ran out.
TEST_F(qx_winbox_event, every_key_typed_and_the_click_that_ends_the_editing) {
  enum target { okbutton, closebox };
  struct typing {
    const char* what;
    int32_t apart;     // polls between two keys; -1 at random, 9 to 29; 0 three keys a poll
    bool keywithin;    // a key let go within the poll it went down in
    int32_t clickgap;  // polls from the last key to the click
    bool clickwithin;  // the click pressed and released within one poll
    target to;
    bool dynamic;
  };
  const typing cases[] = {
      {"20 ms a key, Ok clicked within a poll", 3, true, 5, true, okbutton, false},
      {"20 ms a key held a poll, Ok clicked over two", 3, false, 5, false, okbutton, false},
      {"a human pace, Ok clicked within a poll", -1, true, 12, true, okbutton, false},
      {"a human pace, keys held a poll, the close box", -1, false, 12, true, closebox, false},
      {"three keys a poll, Ok", 0, true, 2, true, okbutton, false},
      {"the last key with the click on Ok", 3, true, 0, false, okbutton, false},
      {"the last key with a quick click on the close box", 3, false, 0, true, closebox, false},
      {"non-blocking steps: 20 ms a key, Ok", 3, true, 5, true, okbutton, true},
      {"non-blocking steps: a human pace, the close box", -1, false, 12, true, closebox, true},
      {"non-blocking steps: the last key with the click on Ok", 0, true, 0, false, okbutton, true},
  };
  const std::string line = "label Ok 1234";
  std::mt19937 random(2024);
  for (const typing& c : cases) {
    SCOPED_TRACE(c.what);
    char name[512] = "";
    qx_tbitmap* content = qx_winbox_windowcreatebitmap("Typing", 150, 60, 0, qx_winbox_getcolor1(),
                                                       qx_winbox_getcolor2(), qx_winbox_getcolor3());
    w = qx_winbox_windowcreate("Typing", content, nullptr, 0, 100, 60);
    ASSERT_NE(w, nullptr);
    qx_winbox_windowcreatecharinputressource(w, "Name", "", 10, 10, 40, name, 0);
    qx_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 10, 40, 0, 0, 0);
    qx_winbox_windowdisplay(w);
    const qx_twbressource &field = w->gadgets[0], &ok = w->gadgets[1];
    const int32_t tox = c.to == okbutton ? sx(ok.x + ok.width / 2) : w->x + framew() - 2;
    const int32_t toy = c.to == okbutton ? sy(ok.y + ok.height / 2) : w->y + 2;
    // The events by poll, from the poll after the click on the field.
    std::vector<std::vector<qx_tinputevent>> polls(1);
    auto at = [&polls](size_t poll, qx_tinputevent e) {
      if (polls.size() <= poll) polls.resize(poll + 1);
      polls[poll].push_back(e);
    };
    size_t poll = 2;
    for (size_t i = 0; i < line.size(); ++i) {
      if (i > 0 && (c.apart != 0 || i % 3 == 0))
        poll += c.apart > 0 ? c.apart : c.apart < 0 ? std::uniform_int_distribution<int32_t>(9, 29)(random) : 1;
      at(poll, {QX_INPUT_KEYDOWN, 0x1E, 0, 0});
      at(poll, {QX_INPUT_CHAR, static_cast<unsigned char>(line[i]), 0, 0});
      at(poll + (c.keywithin ? 0 : 1), {QX_INPUT_KEYUP, 0x1E, 0, 0});
    }
    const size_t clickpoll = poll + c.clickgap;
    at(clickpoll, {QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT, 0, 0});
    at(clickpoll + (c.clickwithin ? 0 : 1), {QX_INPUT_BUTTONUP, QX_INPUT_LEFT, 0, 0});
    click(sx(field.x + 5), sy(field.y + 5));
    for (size_t p = 0; p < polls.size(); ++p) events(polls[p], p == clickpoll, tox, toy);
    play(30);
    int32_t result = 0, ox = 0, oy = 0, steps = 0;
    bool okclicked = false;
    try {
      for (; steps < 1000 && result != -1 && !okclicked; ++steps) {
        if (c.dynamic) qx_mouse_displaydynamic();
        result = c.dynamic ? qx_winbox_windowtestdynamic(w, &ox, &oy) : qx_winbox_windowtest(w, &ox, &oy);
        okclicked = qx_winbox_windowtestressource(w, "Ok") == 1;
      }
    } catch (const qx_test_gui_stuck&) {
      ADD_FAILURE() << "the dialog waited on: a click was lost";
    }
    stop();
    EXPECT_EQ(std::string(name), line) << "every key in the field";
    EXPECT_EQ(okclicked, c.to == okbutton);
    EXPECT_EQ(result == -1, c.to == closebox);
    if (!c.dynamic) {
      EXPECT_EQ(steps, 2) << "one step for the field, one for the click that ended it";
    }
    qx_winbox_windowkill(w);
    w = nullptr;
  }
}
