// The stock dialogs' first frames: each dialog is opened under scripted
// input, the frame it presents first is taken at its first poll (written
// as a PNG beside the test program, <build>/tests/frames/) and checked at
// pixels the dialogs' layouts fix: white boxes, the fill colour of the
// content, check marks, the colour swatch, the file rows' colours. Then the
// dialog is closed by input. The menus: the bar along the top of the screen
// and a drop-down list over a plain screen, whose blends can be worked out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_lowdriver_headless.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_game.h"
#include "qx_winboxwrap.h"

namespace {

constexpr uint16_t kPicturewhite = 0xFFFF, kPictureblack = 0x0000;

uint16_t rgb565(int32_t r, int32_t g, int32_t b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

struct rgb {
  int32_t r, g, b;
};
rgb expand(uint16_t c) { return {(c >> 11) * 255 / 31, (c >> 5 & 63) * 255 / 63, (c & 31) * 255 / 31}; }
// A solid box of alpha a in mode 8 over d: each channel moves toward the
// colour by (a x 255 >> 8) / 256.
rgb blend(rgb d, rgb c, int32_t a) {
  const int32_t k = a * 255 >> 8;
  return {d.r + (c.r - d.r) * k / 256, d.g + (c.g - d.g) * k / 256, d.b + (c.b - d.b) * k / 256};
}
// Within a few steps of 16-bit rounding in every channel.
bool about(uint16_t c, rgb want) {
  const rgb got = expand(c);
  return std::abs(got.r - want.r) <= 12 && std::abs(got.g - want.g) <= 12 && std::abs(got.b - want.b) <= 12;
}
uint16_t skinpixel(qx_tbitmap* skin, int32_t x, int32_t y) {
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_bitmap_getpixel(skin, x, y, &a, &r, &g, &b);
  return rgb565(r, g, b);
}

class qx_winbox_picture : public qx_test_dialog {
 protected:
  // The first frame of the dialog, taken at its first poll.
  std::vector<uint16_t> first;
  int32_t width = 0;

  void takefirst(const std::string& tag) {
    whenpolled([this, tag] {
      const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
      ASSERT_EQ(s->bitpixel, 16);
      width = s->sizex;
      first.assign(static_cast<size_t>(s->sizex) * s->sizey, 0);
      for (int32_t y = 0; y < s->sizey; ++y)
        for (int32_t x = 0; x < s->sizex; ++x) {
          const uint8_t* p = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * static_cast<size_t>(x);
          first[static_cast<size_t>(y) * s->sizex + x] = static_cast<uint16_t>(p[0] | p[1] << 8);
        }
      EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath(tag)));
    });
  }
  uint16_t pixel(int32_t x, int32_t y) const {
    return first.empty() ? 0xDEAD : first[static_cast<size_t>(y) * width + x];
  }
  // The colours of the pixels of a rectangle.
  std::vector<uint16_t> colours(int32_t x, int32_t y, int32_t w, int32_t h) const {
    std::vector<uint16_t> seen;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i)
        if (std::find(seen.begin(), seen.end(), pixel(i, j)) == seen.end()) seen.push_back(pixel(i, j));
    return seen;
  }
};

TEST_F(qx_winbox_picture, request_box) {
  // "Request", 286 x 72 units: the white box "Consol" at (2, 2), 280 x 48;
  // the fill colour between it and the line at (2, 55); "Cancel" at
  // (256, 60) answers.
  const place p = unitwindow(286, 72);
  takefirst("request");
  click(p.gx(256, 8), p.gy(60, 6));
  play();
  EXPECT_EQ(qx_winbox_request("Sure?", -1, -1), -1);
  stop();
  EXPECT_EQ(pixel(p.gx(278, 0), p.gy(48, 0)), kPicturewhite) << "the white box's far corner";
  EXPECT_EQ(pixel(p.gx(150, 0), p.gy(53, 0)), qx_winbox_getcolor2()) << "the content's fill";
  EXPECT_EQ(pixel(p.gx(285, 0), p.gy(20, 0)), qx_winbox_getcolor2()) << "right of the white box";
}

// A text of more lines than the tallest box holds (the box grows to the
// screen's height less 120 pixels) is cut: its first lines show and its
// last row says "...", and nothing is drawn over the line and the buttons
// or outside the window. A line wider than the screen wraps the same way.
TEST_F(qx_winbox_picture, request_box_cuts_what_it_cannot_hold) {
  const int32_t ch = qx_winbox_getfontsizey(1), room = qx_screen_getsizey() / 2 - 60, rows = 2 * room / ch;
  std::string many, wide(static_cast<size_t>(10 * qx_screen_getsizex() / qx_winbox_getfontsizex(1)), 'w');
  for (int32_t i = 1; i <= 255; ++i) many += (i > 1 ? "\nline " : "line ") + std::to_string(i);
  const auto widelines = static_cast<int32_t>(qx_winbox_wraptext(wide.c_str(), 1, 2 * 280 - 6).size());
  ASSERT_GT(widelines, 8);
  ASSERT_LT(widelines, rows) << "the wide line's rows fit in the box";
  // Texts of as many rows, none cut: what the box shows below its text.
  auto rowsof = [](int32_t n) {
    std::string t = "x";
    for (int32_t i = 1; i < n; ++i) t += "\nx";
    return t;
  };
  struct {
    const char* name;
    std::string text, reference;
    int32_t extra;  // units the box is taller than eight lines need
  } cases[] = {
      {"255 short lines", many, rowsof(rows), room - 48},
      {"one line ten screens wide", wide, rowsof(widelines), (widelines * ch + 7) / 2 - 48},
  };
  // The frame the request shows first over a screen of noise (the noise
  // kept for the comparison), then answered Ok.
  std::vector<uint16_t> noise;
  auto shown = [&](const std::string& text, int32_t extra) {
    std::srand(4);
    uint16_t* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
    for (int32_t i = 0; i < qx_screen_getsizex() * qx_screen_getsizey(); ++i)
      screen[i] = static_cast<uint16_t>(std::rand());
    noise.assign(screen, screen + qx_screen_getsizex() * qx_screen_getsizey());
    pixels frame;
    const place p = unitwindow(286, 72 + extra);
    moveto(p.gx(2, 6), p.gy(60 + extra, 6));  // the pointer on Ok in every frame taken
    whenpolled([&] { frame = grab(); });
    click(p.gx(2, 6), p.gy(60 + extra, 6));
    play();
    EXPECT_EQ(qx_winbox_request(text.c_str(), -1, -1), 0);
    stop();
    return frame;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const place p = unitwindow(286, 72 + c.extra);
    const pixels reference = shown(c.reference, c.extra), frame = shown(c.text, c.extra);
    ASSERT_FALSE(frame.empty());
    const int32_t w = qx_screen_getsizex(), right = p.closex + 2, bottom = p.cy + 2 * (72 + c.extra) + 2;
    int32_t outside = 0, strip = 0;
    for (int32_t y = 0; y < qx_screen_getsizey(); ++y)
      for (int32_t x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        // The frame's bottom border lies below the content.
        if (y < p.y || y >= bottom + skiny(QX_WB_SKIN_BORDERBOTTOM) || x < p.x || x > right)
          outside += frame[i] != noise[i];
        else if (y >= p.gy(50 + c.extra, 4) && y < bottom && x >= p.cx && x < right)
          strip += frame[i] != reference[i];  // under the white box: the line and the buttons
      }
    EXPECT_EQ(outside, 0) << "pixels changed outside the window";
    EXPECT_EQ(strip, 0) << "pixels of the line and the buttons unlike those of a box whose text fits";
  }
  // The cut text: its first line on the top row, the mark on the last.
  const pixels frame = shown(many, room - 48);
  const place p = unitwindow(286, 72 + room - 48);
  const int32_t x = p.gx(2, 3), y = p.gy(2, 3);
  EXPECT_EQ(textdiffers(frame, x, y, 100, 1, "line 1"), 0);
  EXPECT_EQ(textdiffers(frame, x, y + (rows - 2) * ch, 100, 1, "line " + std::to_string(rows - 1)), 0);
  EXPECT_EQ(textdiffers(frame, x, y + (rows - 1) * ch, 100, 1, "..."), 0);
}

TEST_F(qx_winbox_picture, id_dialog_marks_the_set_bits) {
  // 130 x 101 units; the check box of bit n at (2 + 32 (n mod 4),
  // 2 + 10 (n div 4)), its mark five 2 x 2 black boxes from (6, 6) to
  // (10, 10) of the box's corner.
  const place p = unitwindow(130, 101);
  takefirst("id");
  close(p);
  play();
  int32_t id = static_cast<int32_t>(0x80000005);
  qx_winbox_idmodify("Id", &id, -1, -1);
  stop();
  for (int32_t n = 0; n < 32; ++n) {
    SCOPED_TRACE(n);
    const int32_t x = p.gx(2 + 32 * (n % 4), 0), y = p.gy(2 + 10 * (n / 4), 0);
    const bool set = n == 0 || n == 2 || n == 31;
    for (const auto& [dx, dy] : {std::pair{6, 6}, {10, 6}, {8, 8}, {6, 10}, {11, 11}})
      EXPECT_EQ(pixel(x + dx, y + dy) == kPictureblack, set) << dx << "," << dy;
  }
}

TEST_F(qx_winbox_picture, value_dialogs_fill_around_their_fields) {
  // int and float: 136 x 26 units, the field at (2, 2) (float at (2, 1)),
  // 8 x 32 + 6 pixels wide; string and password: 264 x 26, 8 x 64 + 6.
  // Each closed by its close box.
  struct row {
    const char* name;
    int32_t w, fieldy, fieldwidth;
  } rows[] = {{"int", 136, 2, 262}, {"float", 136, 1, 262}, {"string", 264, 2, 518}, {"password", 264, 2, 518}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const place p = unitwindow(r.w, 26);
    takefirst(r.name);
    close(p);
    play();
    int32_t value = 42;
    float real = 1.5f;
    char text[512] = "abc";
    const std::string name = r.name;
    if (name == "int") qx_winbox_modify("Number", &value, 0, 100, -1, -1);
    else if (name == "float") qx_winbox_floatmodify("Real", &real, 0.0f, 10.0f, -1, -1);
    else if (name == "string") qx_winbox_stringmodify("Name", text, -1, -1);
    else qx_winbox_passwordmodify("Secret", text, -1, -1);
    stop();
    // The field spans its width from the gadget's corner; the fill begins
    // past it and below it.
    const int32_t x = p.gx(2, 0), y = p.gy(r.fieldy, 0);
    EXPECT_NE(pixel(x + r.fieldwidth - 3, y + 6), qx_winbox_getcolor2()) << "inside the field's right end";
    EXPECT_EQ(pixel(x + r.fieldwidth + 2, y + 6), qx_winbox_getcolor2()) << "past the field";
    EXPECT_EQ(pixel(x + 40, p.gy(12, 0)), qx_winbox_getcolor2()) << "between the field and the buttons";
  }
}

TEST_F(qx_winbox_picture, colour_dialog_swatch_shows_the_callers_colour) {
  // The swatch at content (368, 262), 28 x 22 pixels, in the caller's red,
  // green and blue.
  qx_tbitmap* skin = qx_winbox_getskin(QX_WB_SKIN_COLORPCK);
  const place p = window(2 * qx_bitmap_getsizex(skin), 2 * qx_bitmap_getsizey(skin));
  takefirst("colour");
  close(p);
  play();
  int32_t a = 255, r = 200, g = 100, b = 48;
  qx_winbox_selectcolor(&a, &r, &g, &b);
  stop();
  EXPECT_EQ(colours(p.cx + 368, p.cy + 262, 28, 22), std::vector<uint16_t>{rgb565(200, 100, 48)});
  EXPECT_NE(pixel(p.cx + 368 + 30, p.cy + 262 + 11), rgb565(200, 100, 48)) << "the swatch ends";
}

TEST_F(qx_winbox_picture, file_selector_rows_in_their_colours) {
  // The white box at (2, 8) units; rows 12 pixels apart from box y + 3:
  // root and parent (0, 0, 0), the type (0, 128, 0), files (0, 0, 128),
  // directories (128, 128, 0), the volume (128, 0, 0), on white; each
  // within a step of the 16-bit colours.
  qx_test_folder folder;
  qx_test_writefile("a.lmd", std::vector<uint8_t>(1023, 'x'));
  ASSERT_EQ(mkdir("sub", 0755), 0);
  const place p = unitwindow(319, 205);
  takefirst("fileselect");
  close(p);
  play();
  char path[512] = "stale";
  qx_winbox_fileselect("Open", "lmd", path, -1, -1);
  stop();
  EXPECT_STREQ(path, "");
  const int32_t expected[6][3] = {{0, 0, 0}, {0, 0, 0}, {0, 128, 0}, {0, 0, 128}, {128, 128, 0}, {128, 0, 0}};
  auto near = [](uint16_t c, const int32_t* rgb) {
    const int32_t got[3] = {(c >> 11) * 255 / 31, (c >> 5 & 63) * 255 / 63, (c & 31) * 255 / 31};
    for (int32_t k = 0; k < 3; ++k)
      if (got[k] < rgb[k] - 8 || got[k] > rgb[k] + 8) return false;
    return true;
  };
  const int32_t x = p.gx(2, 3), y = p.gy(8, 3);
  for (int32_t r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    int32_t ink = 0, white = 0, other = 0;
    for (uint16_t c : colours(x, y + 12 * r, 200, 12)) {
      if (c == kPicturewhite) ++white;
      else if (near(c, expected[r])) ++ink;
      else ++other;
    }
    EXPECT_EQ(white, 1);
    EXPECT_EQ(ink, 1) << "the row's colour";
    EXPECT_EQ(other, 0) << "no other colour";
  }
  EXPECT_EQ(colours(x, y + 12 * 6, 200, 12), std::vector<uint16_t>{kPicturewhite}) << "no seventh row";
}

TEST_F(qx_winbox_picture, progress_bar_is_twice_the_value_long) {
  // "Progress", 286 x 102 units; the bar from content (26, 32), 16 pixels
  // high, 2 x value long: its middle columns one colour from the skin, the
  // white box "Consol" at (2, 50) below it. The update presents the frame
  // (each a pace of the clock after the last: the window redraws at most
  // every 50 ms).
  const place p = unitwindow(286, 102);
  qx_twbwindow* w = qx_winbox_installprogress(-1, -1);
  ASSERT_NE(w, nullptr);
  for (int32_t value : {64, 200}) {
    SCOPED_TRACE(value);
    qx_lowdriver_headless_advance(50);
    qx_winbox_progress(w, "Working", 2, value);
    takefirst("progress" + std::to_string(value));
    play();
    poll();
    stop();
    // Row 34 lies above the percentage printed at (256, 36).
    const std::vector<uint16_t> bar = colours(p.cx + 27, p.cy + 34, 2 * value - 2, 1);
    ASSERT_EQ(bar.size(), 1u) << "one colour along the bar";
    EXPECT_NE(pixel(p.cx + 26 + 2 * value + 2, p.cy + 34), bar[0]) << "the bar ends";
    for (int32_t y = 32; y < 48; ++y)
      EXPECT_EQ(pixel(p.cx + 27, p.cy + y), pixel(p.cx + 24 + 2 * value, p.cy + y)) << "the same column, row " << y;
    EXPECT_EQ(pixel(p.cx + 2 * 2 + 200, p.cy + 2 * 50 + 60), kPicturewhite) << "the console box";
  }
  qx_winbox_uninstallprogress(w);
}

TEST_F(qx_winbox_picture, menu_bar_titles_centred_in_their_slots) {
  // The bar skin painted at every x of row 0, so each row of the bar is
  // its first pixel column; title k printed at y = 4 in colour 4 with a
  // colour-0 shadow one pixel down and right, at x = 17 + k (7 cw + 3) +
  // 7 cw / 2 - length x cw / 2. A click below the bar ends the wait.
  qx_twinboxmenu* m = qx_winbox_createmenu();
  const char* titles[] = {"File", "Edit", "Options", "X"};
  for (const char* t : titles) qx_winbox_addmenu(m, t, "Item");
  qx_winbox_setmenupage(0);
  moveto(600, 400);
  takefirst("menubar");
  click(600, 400);
  play();
  EXPECT_EQ(qx_winbox_menu(m), -1);
  stop();
  qx_winbox_freemenu(m);
  const int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2);
  qx_tbitmap* bar = qx_winbox_getskin(QX_WB_SKIN_MAINMENU);
  const uint16_t ink = static_cast<uint16_t>(qx_winbox_getcolor4()), shade = static_cast<uint16_t>(qx_winbox_getcolor0());
  int32_t left[4] = {}, right[4] = {};
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(titles[k]);
    const int32_t length = static_cast<int32_t>(std::strlen(titles[k]));
    left[k] = 17 + k * (7 * cw + 3) + 7 * cw / 2 - length * cw / 2;
    right[k] = left[k] + length * cw + 1;  // the shadow's last column
    const std::vector<uint16_t> text = colours(left[k], 4, length * cw + 1, ch + 1);
    EXPECT_NE(std::find(text.begin(), text.end(), ink), text.end()) << "the title's colour";
    EXPECT_NE(std::find(text.begin(), text.end(), shade), text.end()) << "its shadow";
  }
  // Everything else along the bar, from the system corner's right to the
  // screen's right, is the skin's first column.
  int32_t wrong = 0;
  for (int32_t y = 0; y < qx_bitmap_getsizey(bar); ++y)
    for (int32_t x = 16; x < width; ++x) {
      bool title = false;
      for (int32_t k = 0; k < 4; ++k) title |= x >= left[k] && x <= right[k] && y >= 4 && y <= 4 + ch;
      if (!title && pixel(x, y) != skinpixel(bar, 0, y)) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "bar pixels outside the titles";
}

TEST_F(qx_winbox_picture, drop_down_list_over_a_plain_screen) {
  // The list of n items at (x, y), 14 cw + 20 by ch n + 20: a black
  // shadow of alpha 64 at (x + 6, y + 7); the body, colour 1 then colour 0
  // at (x + 1, y + 2), both opaque (nothing under the list shows through
  // its items); rows from y + 10, ch apart, the
  // text at x + 10 in colour 4; the separator a colour-1 line of 14 cw + 2
  // pixels from x + 9 at row y + cw / 2 over a colour-3 one; the row under
  // the mouse painted with the selection skin at every x from x + 2.
  const rgb back{64, 128, 192};
  qx_screen_drawbox(0, 0, qx_screen_getsizex(), qx_screen_getsizey(), 255, back.r, back.g, back.b, 0, 255, 255, 255,
                    255);
  qx_twinboxmenu* m = qx_winbox_createmenu();
  for (const char* item : {"Cut", "--------------", "Paste", "Find"}) qx_winbox_addmenu(m, "Edit", item);
  const int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2), x = 100, y = 50;
  const int32_t w = 14 * cw + 20, h = 4 * ch + 20;
  auto row = [&](int32_t i) { return y + 10 + i * ch; };
  // The mouse at the right end of the last row, away from what is checked.
  moveto(x + 14 * cw + 10, row(3) + 1);
  takefirst("rollmenu");
  click(x + 14 * cw + 10, row(3) + 1, QX_INPUT_RIGHT);
  play();
  EXPECT_EQ(qx_winbox_rollmenu(m, 0, x, y), 0);
  stop();
  qx_winbox_freemenu(m);
  const uint16_t plain = rgb565(back.r, back.g, back.b);
  const rgb shadow = blend(expand(plain), {0, 0, 0}, 64);
  const rgb body = expand(static_cast<uint16_t>(qx_winbox_getcolor0()));
  // Shadow and body.
  EXPECT_EQ(pixel(x + w + 8, y + 20), plain) << "right of the shadow";
  EXPECT_TRUE(about(pixel(x + w + 3, y + 20), shadow)) << "the shadow right of the body";
  EXPECT_TRUE(about(pixel(x + 20, y + 1 + h + 3), shadow)) << "the shadow below the body";
  EXPECT_EQ(pixel(x + 3, y + 1 + h + 3), plain) << "left of the shadow";
  // Above the rows, where the shadow lies under the body.
  const std::vector<uint16_t> fill = colours(x + 6, y + 7, 4, 3);
  ASSERT_EQ(fill.size(), 1u) << "one colour";
  EXPECT_TRUE(about(fill[0], body)) << "the body";
  // The first row: "Cut" in colour 4 within its three cells, the body
  // after them.
  const std::vector<uint16_t> text = colours(x + 10, row(0), 3 * cw, ch);
  EXPECT_NE(std::find(text.begin(), text.end(), static_cast<uint16_t>(qx_winbox_getcolor4())), text.end());
  EXPECT_EQ(colours(x + 10 + 3 * cw + 1, row(0), 10 * cw, ch), fill) << "past the text";
  // The etched separator.
  const uint16_t dark = static_cast<uint16_t>(qx_winbox_getcolor1()), light = static_cast<uint16_t>(qx_winbox_getcolor3());
  EXPECT_EQ(colours(x + 9, row(1) + cw / 2, 14 * cw + 2, 1), std::vector<uint16_t>{dark});
  EXPECT_EQ(colours(x + 9, row(1) + cw / 2 + 1, 14 * cw + 2, 1), std::vector<uint16_t>{light});
  EXPECT_EQ(pixel(x + 8, row(1) + cw / 2), fill[0]) << "the line starts at x + 9";
  EXPECT_EQ(pixel(x + 9 + 14 * cw + 2, row(1) + cw / 2), fill[0]) << "and is 14 cw + 2 long";
  // The highlighted last row, left of its text: the skin's first column.
  qx_tbitmap* select = qx_winbox_getskin(QX_WB_SKIN_SUBMENUSELECT);
  for (int32_t j = 0; j < std::min(ch, qx_bitmap_getsizey(select)); ++j)
    EXPECT_EQ(colours(x + 2, row(3) + j, 8, 1), std::vector<uint16_t>{skinpixel(select, 0, j)}) << "row " << j;
  const rgb edge = expand(static_cast<uint16_t>(qx_winbox_getcolor0()));
  EXPECT_TRUE(about(pixel(x + 1, row(3) + 2), edge)) << "the highlight starts at x + 2";
}

}  // namespace
