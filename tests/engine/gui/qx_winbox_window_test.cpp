// Windows and gadgets on the headless back buffer: centring, the save-under
// at every screen edge, gadget records and queries, drawing inside a
// window, menus and the text document record.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qx_mem.h"
#include "qx_test_winbox.h"

// Checks windows by comparing whole copies of the 640 x 480 back buffer taken before and after an
// operation. The usual path is to fill the buffer with noise, copy it, make a window, display it,
// copy again and kill it, after which the first copy must be back. Creating a window hands it the
// content bitmap and any menu, and killing it releases them. Gadgets are added between creation
// and display, and they keep pointers to the test's own variables, which therefore have to outlive
// the window. The menu and document tests look mainly at records and need little or no drawing.
class qx_winbox_window : public qx_test_winbox {
 protected:
  // Returns a copy, so later drawing can't change it. Pixel x, y is at index y * 640 + x.
  std::vector<uint16_t> screen() { return std::vector<uint16_t>(buffer(), buffer() + 640 * 480); }
  // A fixed seed gives the same noise every time, which lets pictures from separate runs be
  // compared. Noise rather than a flat colour makes a background pixel restored to the wrong place
  // show up.
  void randomscreen(uint32_t seed) {
    std::mt19937 random(seed);
    for (int32_t i = 0; i < 640 * 480; ++i) buffer()[i] = static_cast<uint16_t>(random());
  }
  // A window with content 2w x 2h pixels, colours 1, 2, 3.
  static qx_twbwindow* make(int32_t w, int32_t h, int32_t x, int32_t y, bool menu = false, int32_t flags = 0) {
    qx_tbitmap* content = qx_winbox_windowcreatebitmap("Test", w, h, menu, qx_winbox_getcolor1(),
                                                       qx_winbox_getcolor2(), qx_winbox_getcolor3());
    return qx_winbox_windowcreate("Test window", content, nullptr, flags, x, y);
  }
};

TEST_F(qx_winbox_window, created_centred_with_the_skin_geometry) {
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("c", 99, 49, 0, 0x4208, 0x8410, 0xC618);
  ASSERT_NE(content, nullptr);
  // Sizes are given in half pixels plus a margin: 2 * 99 + 2 = 200 and 2 * 49 + 2 = 100.
  EXPECT_EQ(qx_bitmap_getsizex(content), 200);
  EXPECT_EQ(qx_bitmap_getsizey(content), 100);
  EXPECT_EQ(qx_bitmap_getcrunch(content), 2) << "kept packed until a window takes it";
  qx_twbwindow* w = qx_winbox_windowcreate("Centred", content, nullptr, 0, -1, -1);
  ASSERT_NE(w, nullptr);
  int32_t th = qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON));
  // A position of -1 asks for centring: (640 - 200) / 2 = 220. Across, only the content's width
  // counts; down, the title bar's height is added to the content's.
  EXPECT_EQ(qx_winbox_windowgetposx(w), 220);
  EXPECT_EQ(qx_winbox_windowgetposy(w), (480 - 100 - th) >> 1);
  EXPECT_EQ(qx_winbox_windowgetheadsizex(w), qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT)));
  EXPECT_EQ(qx_winbox_windowgetheadsizey(w), th);
  EXPECT_EQ(qx_winbox_windowgetuserposy(w), qx_winbox_windowgetposy(w) + th);
  // Creating the window unpacked the bitmap, which was at crunch 2 before.
  EXPECT_EQ(qx_bitmap_getcrunch(w->content), 0);
  qx_winbox_windowkill(w);
  EXPECT_EQ(qx_winbox_windowcreate("none", nullptr, nullptr, 0, 0, 0), nullptr);
  qx_tbitmap* menu = qx_winbox_windowcreatebitmap("m", 10, 10, 1, 0, 0, 0);
  // 2 * 10 + 2 = 22 rows of content and 18 for the menu give 40.
  EXPECT_EQ(qx_bitmap_getsizey(menu), 40) << "a menu adds 18 rows";
  // No window took this bitmap, so the test has to free it.
  qx_bitmap_free(menu);
}

// Create, display and kill over a random background, the frame at every
// edge of the screen: the background comes back byte for byte.
TEST_F(qx_winbox_window, kill_restores_the_background_at_every_edge) {
  struct {
    const char* name;
    int32_t x, y;
  } cases[] = {
      {"inside", 100, 100},   {"off the left", -60, 100}, {"off the right", 600, 100}, {"off the top", 100, -15},
      {"off the bottom", 100, 450}, {"top left corner", -30, -30}, {"bottom right corner", 610, 460},
      {"wholly off", 700, 100}, {"wholly above", 100, -400},
  };
  uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets noise of its own, so remains of the case before can't pass for a correct
    // background.
    randomscreen(seed++);
    std::vector<uint16_t> before = screen();
    qx_twbwindow* w = make(60, 40, c.x, c.y);
    ASSERT_NE(w, nullptr);
    qx_winbox_windowdisplay(w);
    // The frame overlaps the screen only if it starts before the right and bottom edges and ends
    // after the left and top ones. At x = 700 the first condition fails; at y = -400 the last
    // does, as the frame is far less than 400 high.
    bool visible = c.x < 640 && c.y < 480 && c.x + qx_winbox_windowgetframesizex(w) > 0 &&
                   c.y + qx_winbox_windowgetframesizey(w) > 0;
    // An equality, so it works both ways: a window wholly off the screen must not change a single
    // pixel.
    EXPECT_EQ(screen() != before, visible);
    std::vector<uint16_t> once = screen();
    // The second display finds the window's own picture on the screen. If that were saved as the
    // background, the kill below would bring back the window instead of the noise.
    qx_winbox_windowdisplay(w);
    EXPECT_TRUE(screen() == once) << "two displays give the picture of one";
    qx_winbox_windowkill(w);
    EXPECT_TRUE(screen() == before);
  }
}

TEST_F(qx_winbox_window, setpos_moves_without_a_trace) {
  randomscreen(7);
  std::vector<uint16_t> before = screen();
  qx_twbwindow* w = make(40, 30, 10, 10);
  qx_winbox_windowdisplay(w);
  qx_winbox_windowsetpos(w, 300, 200);
  qx_winbox_windowdisplay(w);
  std::vector<uint16_t> moved = screen();
  // The old place at 10, 10 lies in this corner and the new one at 300, 200 is clear of it, so
  // every pixel here must be background again before the window is killed.
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) ASSERT_EQ(moved[y * 640 + x], before[y * 640 + x]) << x << "," << y;
  qx_winbox_windowkill(w);
  EXPECT_TRUE(screen() == before);
}

TEST_F(qx_winbox_window, drawing_inside_the_content) {
  randomscreen(3);
  qx_twbwindow* w = make(50, 50, 100, 80);
  qx_winbox_windowdisplay(w);
  // The content's top left corner in screen coordinates; window drawing counts from here, the
  // buffer checks add it by hand.
  int32_t ux = qx_winbox_windowgetuserposx(w), uy = qx_winbox_windowgetuserposy(w);
  // The two sets start from different values, so a call that fails to write its outputs can't make
  // them agree.
  int32_t r = -1, g = -1, b = -1, sr = 0, sg = 0, sb = 0;
  qx_winbox_windowgetpixel(w, 0, 0, &r, &g, &b);
  qx_screen_getpixel(ux, uy, &sr, &sg, &sb);
  EXPECT_EQ((std::vector<int32_t>{r, g, b}), (std::vector<int32_t>{sr, sg, sb}));
  // Column 102 is the first past the content. The outputs still hold the pixel read before, so a
  // sum of 0 shows they were overwritten with black.
  qx_winbox_windowgetpixel(w, 102, 0, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0) << "outside the content";
  // A negative width reaches left of x; the box is clipped to the content.
  qx_winbox_windowdrawbox(w, 20, 10, -5, 3, 255, 255, 0, 0, 0, 255, 255, 255, 255);
  // Starting at 20 with width -5, the box covers 15 to 19 and leaves out 20 itself. The loop looks
  // one column further on the left and two on the right. 0xF800 is full red in 5-6-5.
  for (int32_t x = 14; x <= 21; ++x)
    EXPECT_EQ(buffer()[(uy + 10) * 640 + ux + x] == 0xF800, x >= 15 && x <= 19) << x;
  std::vector<uint16_t> before = screen();
  qx_winbox_windowdrawbox(w, 95, 95, 50, 50, 255, 0, 0, 255, 0, 255, 255, 255, 255);
  // Of the 50 x 50 box only columns and rows 95 to 101 remain, a 7 x 7 square of 0x001F, full
  // blue. The whole screen is compared, so a spill onto the frame or the background would be
  // caught.
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      bool in = x >= ux + 95 && x < ux + 102 && y >= uy + 95 && y < uy + 102;
      ASSERT_EQ(buffer()[y * 640 + x], in ? 0x001F : before[y * 640 + x]) << x << "," << y;
    }
  qx_winbox_windowdrawpixel(w, 102, 5, 255, 0, 255, 0, 0, 255, 255, 255, 255);
  EXPECT_EQ(buffer()[(uy + 5) * 640 + ux + 102], before[(uy + 5) * 640 + ux + 102]);
  qx_winbox_windowkill(w);
}

TEST_F(qx_winbox_window, gadget_records_and_queries) {
  qx_twbwindow* w = make(200, 150, -1, -1);
  int32_t flag = 0, number = 5, lo = 0, hi = 100, pos = 0, val = 0;
  char text[512] = "", secret[512] = "";
  // Two characters are too few for an input, because the field shows two fewer than it is given
  // and nothing would be left.
  qx_winbox_windowcreatecharinputressource(w, "short", "", 1, 1, 2, text, 0);
  qx_winbox_windowcreatelineressource(w, "noline", "", 1, 1, 0, 0);
  // A check box needs a flag to point at; null is refused.
  qx_winbox_windowcreatecheckboxressource(w, "nobox", "x", 1, 1, 0, 1, nullptr, 0);
  qx_winbox_windowcreatebuttonressource(w, "nobutton", nullptr, nullptr, 1, 1, 0, 0, 0);
  qx_winbox_windowcreateinvisiblebuttonressource(w, "noflat", "", nullptr, 1, 1, 0, 0, 0);
  qx_winbox_windowcreatecharpasswordinputressource(w, "nopass", "", 1, 1, 2, secret, 0);
  EXPECT_EQ(w->count, 0) << "constructors without what they need add nothing";

  qx_winbox_windowcreatetextressource(w, "Label", "Hello", 5, 6, 42);
  // Differs from the gadget before only in case. Both are kept, and lookups find the earlier one.
  qx_winbox_windowcreatetextressource(w, "LABEL", "Second", 50, 60, 0);
  qx_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 10, 20, 0, 0, 0);
  qx_winbox_windowcreatecharpasswordinputressource(w, "Pass", "Password", 10, 40, 10, secret, 0);
  qx_winbox_windowcreategroupboxressource(w, "Group", "G", 10, 60, 0, 0, 0);
  // The width of -3 counts as 0: the expected size below is 4, the same as for a zero width.
  qx_winbox_windowcreateboxressource(w, "Box", "", 10, 70, -3, 0, 0);
  qx_winbox_windowcreateblackboxressource(w, "Black", "", 10, 80, 5, 5, 0);
  qx_winbox_windowcreateintinputressource(w, "Number", "N", 10, 100, 4, 0, 99, &number, 0);
  qx_winbox_windowcreateinvcheckboxressource(w, "Inv", "I", 100, 10, 0, 1, &flag, 0);
  qx_winbox_windowcreatehscrollerressource(w, "H", "", 100, 30, &lo, &hi, 5, &pos, &val, 0);
  // Positions are doubled, so 5, 6 becomes 10, 12. Boxes measure twice the size plus 4, as in 2 *
  // 5 + 4 = 14 for the black one. Text takes 8 pixels a character, 40 for "Hello", and inputs add
  // 6: 10 * 8 + 6 = 86 for the password, 4 * 8 + 6 = 38 for the number.
  struct {
    const char* name;
    int32_t x, y, width, height, type;
  } cases[] = {
      {"label", 10, 12, 40, 12, QX_WB_TEXT},          {"Ok", 20, 40, 2 * 8 + 9 + 3, 12 + 8, QX_WB_BUTTON},
      {"pass", 20, 80, 86, 17, QX_WB_PASSWORD},        {"group", 20, 120, 4, 4, QX_WB_GROUPBOX},
      {"box", 20, 140, 4, 4, QX_WB_BOX},               {"black", 20, 160, 14, 14, QX_WB_BLACKBOX},
      {"number", 20, 200, 38, 17, QX_WB_INPUT},        {"inv", 200, 20, 14, 14, QX_WB_INVCHECKBOX},
      {"h", 200, 60, 168, 22, QX_WB_HSCROLLER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qx_twbressource* g = qx_winbox_windowgetressource(w, c.name);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, c.type);
    EXPECT_EQ(qx_winbox_windowgetposxressource(w, c.name), c.x);
    EXPECT_EQ(qx_winbox_windowgetposyressource(w, c.name), c.y);
    EXPECT_EQ(qx_winbox_windowgetsizexressource(w, c.name), c.width);
    EXPECT_EQ(qx_winbox_windowgetsizeyressource(w, c.name), c.height);
    // The plain position is relative to the content; the real one adds the window's position and
    // the left border, or the title height going down.
    EXPECT_EQ(qx_winbox_windowgetrealposxressource(w, c.name), c.x + w->x + w->border);
    EXPECT_EQ(qx_winbox_windowgetrealposyressource(w, c.name), c.y + w->y + w->titleheight);
  }
  EXPECT_STREQ(qx_winbox_windowgetressource(w, "LaBeL")->text, "Hello") << "the first of two names differing in case";
  EXPECT_EQ(qx_winbox_windowgetressource(w, "Label")->user, 42);
  EXPECT_EQ(qx_winbox_windowgetressource(w, "pass")->maximum, 8) << "shows characters - 2";
  // A missing name and a null window both answer 0, which a caller can't tell from a gadget that
  // really is at 0.
  EXPECT_EQ(qx_winbox_windowgetposxressource(w, "missing"), 0);
  EXPECT_EQ(qx_winbox_windowgetposxressource(nullptr, "label"), 0);
  // Sets the mark directly, as no input is simulated here.
  qx_winbox_windowgetressource(w, "Ok")->activated = 1;
  EXPECT_EQ(qx_winbox_windowtestressource(w, "ok"), 1);
  EXPECT_EQ(qx_winbox_windowtestressource(w, "ok"), 0) << "read and cleared";
  qx_winbox_windowkill(w);
}

// The knob follows the value inside minimum .. maximum - 1 only; the
// position shown eases toward the value.
TEST_F(qx_winbox_window, scroller_knob_and_easing) {
  std::vector<uint16_t> pictures[3];
  const int32_t values[3] = {100, -1, 0};
  for (int i = 0; i < 3; ++i) {
    randomscreen(11);
    qx_twbwindow* w = make(100, 40, 10, 10);
    // Position and value start equal, so no easing takes place and only the knob can make the
    // pictures differ.
    int32_t lo = 0, hi = 100, pos = values[i], val = values[i];
    qx_winbox_windowcreatehscrollerressource(w, "H", "", 5, 5, &lo, &hi, 5, &pos, &val, 0);
    qx_winbox_windowdisplay(w);
    pictures[i] = screen();
    qx_winbox_windowkill(w);
  }
  // 100 and -1 lie on either side of the accepted 0 to 99, so both pictures show the bare
  // scroller.
  EXPECT_TRUE(pictures[0] == pictures[1]) << "value 100 of 0..100 shows no knob";
  EXPECT_FALSE(pictures[0] == pictures[2]);
  qx_twbwindow* w = make(100, 40, 10, 10);
  int32_t lo = 0, hi = 100, pos = 0, val = 40;
  qx_winbox_windowcreatevscrollerressource(w, "V", "", 5, 5, &lo, &hi, 5, &pos, &val, 0);
  std::vector<int32_t> steps;
  for (int k = 0; k < 4; ++k) {
    // Each display moves the position one step and writes it through the pointer given at
    // creation; val stays the target.
    qx_winbox_windowdisplay(w);
    steps.push_back(pos);
  }
  // The steps fit a quarter of the remaining distance, rounded down, plus one: 40 / 4 + 1 = 11, 29
  // / 4 + 1 = 8, 21 / 4 + 1 = 6, 15 / 4 + 1 = 4.
  EXPECT_EQ(steps, (std::vector<int32_t>{11, 19, 25, 29}));
  qx_winbox_windowkill(w);
}

// A password input shows stars: the window looks exactly as one whose text
// input holds the stars.
TEST_F(qx_winbox_window, password_gadget_never_shows_its_text) {
  // Seven stars for seven letters; the length has to match, since it is visible on the screen.
  char secret[512] = "hunter2", stars[512] = "*******";
  std::vector<uint16_t> pictures[2];
  for (int i = 0; i < 2; ++i) {
    randomscreen(5);
    qx_twbwindow* w = make(100, 40, 20, 20);
    if (i == 0) qx_winbox_windowcreatecharpasswordinputressource(w, "P", "Key", 4, 4, 12, secret, 0);
    else qx_winbox_windowcreatecharinputressource(w, "P", "Key", 4, 4, 12, stars, 0);
    qx_winbox_windowdisplay(w);
    pictures[i] = screen();
    qx_winbox_windowkill(w);
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(qx_winbox_window, menu_records) {
  qx_twinboxmenu* m = qx_winbox_createmenu();
  qx_winbox_addmenu(m, "File", "New");
  qx_winbox_addmenu(m, "File", "Open");
  qx_winbox_addmenu(m, "File", "Open");
  qx_winbox_addmenu(m, "File", QX_WINBOX_MENUSEPARATOR);
  qx_winbox_addmenu(m, "File", QX_WINBOX_MENUSEPARATOR);
  qx_winbox_addmenu(m, "Edit", "Copy");
  qx_winbox_addmenu(m, "A title of twenty ch", "x");
  // Items are compared within their title: New, Open and the two separators make 4.
  EXPECT_EQ(m->titles[0].itemcount, 4) << "one Open, both separators";
  struct {
    const char *title, *item;
    int32_t code;
  } cases[] = {{"File", "Open", 2},        {"edit", "copy", 257},      {"Edit", "", 256},
               {"Edit", "Paste", -1},      {"A title of twe", "x", 513}, {"A title of twenty ch", "x", -1}};
  for (const auto& c : cases) EXPECT_EQ(qx_winbox_getmenu(m, c.title, c.item), c.code) << c.title << "/" << c.item;
  // A window owns its menu and frees it with itself.
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("m", 150, 50, 1, 0x4208, 0x8410, 0xC618);
  // From here the menu belongs to the window, so m must not be used or freed after the kill.
  qx_twbwindow* w = qx_winbox_windowcreate("Menu", content, m, 0, 10, 10);
  qx_winbox_windowdisplay(w);
  qx_winbox_windowkill(w);
  qx_winbox_freemenu(nullptr);
}

TEST_F(qx_winbox_window, text_document_record) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  EXPECT_EQ(qx_winbox_texteditorgetnbline(d), 0);
  EXPECT_EQ(qx_winbox_texteditorgetnbbitmap(d), 0);
  EXPECT_EQ(qx_winbox_texteditorgetnbline(nullptr), 0);
  EXPECT_EQ(qx_winbox_texteditorgetnbbitmap(nullptr), 0);
  // Two inline bitmaps, freed with the document (the heap checks at the
  // driver's stop that nothing is left).
  d->bitmaps = static_cast<qx_tbitmap**>(qx_mem_clearalloc(2 * sizeof(qx_tbitmap*), __FILE__, __LINE__));
  d->bitmaps[0] = qx_bitmap_create("a", 4, 4, 16);
  d->bitmaps[1] = qx_bitmap_create("b", 4, 4, 16);
  // The array is filled by hand, so the count has to be set to match it.
  d->bitmapcount = 2;
  qx_winbox_texteditorinsertline(d, "line", 7, -1, 0);
  EXPECT_EQ(qx_winbox_texteditorgetnbline(d), 1);
  EXPECT_EQ(qx_winbox_texteditorgetnbbitmap(d), 2);
  qx_winbox_texteditorfree(d);
  qx_winbox_texteditorfree(nullptr);
  // Needs no document: the one above is already freed.
  qx_winbox_texteditorsetstartupcursor(12, 3);
  int32_t a = 0, b = 0;
  qx_winbox_texteditorgetstartupcursor(&a, &b);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 3);
}
