// Gadget geometry and the gadgets' script face: the group box's etched
// frame and the password field drawn pixel by pixel into the content, and a
// script that builds a window, binds its own variables and queries the
// geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_mem.h"
#include "qx_test_kes.h"
#include "qx_test_winbox.h"

namespace {

// The same value as entry 2 of kcolour, so a table point of colour 2 checks that the drawing left
// the content's fill there, or painted it back.
constexpr uint16_t kfill = 0x8410;  // the content's fill (colour 2)
// A point's colour is an index into this table, from black at 0 to white at 4. Entry 1 is the dark
// frame shade and entry 3 the light one.
constexpr uint16_t kcolour[5] = {0x0000, 0x4208, 0x8410, 0xC618, 0xFFFF};

// Reads the window's content bitmap, not the screen, so x and y count from the content's corner. A
// pixel is two bytes, low byte first. Nothing checks the range: the caller keeps x and y inside
// the bitmap.
uint16_t contentpixel(const qx_twbwindow* w, int32_t x, int32_t y) {
  const uint8_t* p = w->content->picture + (static_cast<size_t>(y) * w->content->sizex + x) * 2;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct point {
  const char* what;
  int32_t x, y;  // relative to the gadget's corner; negative from its far edge
  // Index into kcolour, not an RGB565 value.
  int32_t colour;
};

}  // namespace

// The window from make() owns its content bitmap, so windowkill at the end of a test frees both.
class qx_winbox_gadget : public qx_test_winbox {
 protected:
  static qx_twbwindow* make() {
    qx_tbitmap* content = qx_winbox_windowcreatebitmap("Gadgets", 150, 100, 0, qx_winbox_getcolor1(), kfill,
                                                       qx_winbox_getcolor3());
    return qx_winbox_windowcreate("Gadgets", content, nullptr, 0, 10, 10);
  }
  // Each point of the table, its coordinates counted from the far edge when
  // negative (-1 is the last column or row).
  static void checkpoints(const qx_twbwindow* w, const qx_twbressource* g, const std::vector<point>& points) {
    for (const point& p : points) {
      // For a gadget at x 20 and 44 wide, -1 gives 20 + 44 - 1 = 63. Zero counts as the near edge.
      int32_t x = g->x + (p.x < 0 ? g->width + p.x : p.x), y = g->y + (p.y < 0 ? g->height + p.y : p.y);
      EXPECT_EQ(contentpixel(w, x, y), kcolour[p.colour]) << p.what << " at " << x << "," << y;
    }
  }
};

TEST_F(qx_winbox_gadget, group_box_is_an_etched_frame) {
  qx_twbwindow* w = make();
  std::vector<uint16_t> before(w->content->picture, w->content->picture + w->content->sizex * w->content->sizey * 2);
  // Positions and sizes are given in units of two pixels.
  qx_winbox_windowcreategroupboxressource(w, "Group", "", 10, 10, 20, 10, 0);
  qx_winbox_windowcreategroupboxressource(w, "Tiny", "", 60, 10, 0, 0, 0);
  // A null window has to be tolerated: the call must simply return.
  qx_winbox_windowcreategroupboxressource(nullptr, "None", "", 60, 10, 0, 0, 0);
  // Created as "Group" and looked up as "group": the lookup ignores case.
  const qx_twbressource* g = qx_winbox_windowgetressource(w, "group");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->type, QX_WB_GROUPBOX);
  // Positions double, 10 to 20; sizes double and gain 4 pixels for the frame, 20 to 44 and 10 to
  // 24.
  EXPECT_EQ((std::vector<int32_t>{g->x, g->y, g->width, g->height}), (std::vector<int32_t>{20, 20, 44, 24}));
  EXPECT_EQ(qx_winbox_windowgetsizexressource(w, "tiny"), 4) << "0 units is 4 pixels";
  EXPECT_EQ(qx_winbox_windowgetsizeyressource(w, "tiny"), 4);
  // Two one-pixel lines make the etching: dark outside light at the top and left, light outside
  // dark at the bottom and right. At the top right and bottom left corners, where dark would meet
  // light, both lines leave the fill colour.
  checkpoints(w, g,
              {{"top outer", 5, 0, 1},         {"top inner", 5, 1, 3},          {"bottom outer", 5, -1, 3},
               {"bottom inner", 5, -2, 1},     {"left outer", 0, 10, 1},        {"left inner", 1, 10, 3},
               {"right outer", -1, 10, 3},     {"right inner", -2, 10, 1},      {"top left", 0, 0, 1},
               {"corner top right", -1, 0, 2}, {"corner inner top right", -2, 1, 2},
               {"corner bottom left", 0, -1, 2}, {"corner inner bottom left", 1, -2, 2},
               {"inside", 10, 10, 2}});
  qx_winbox_windowkill(w);
}

TEST_F(qx_winbox_gadget, password_field_and_its_label) {
  qx_twbwindow* w = make();
  char secret[512] = "abc";
  qx_winbox_windowcreatecharpasswordinputressource(w, "Pass", "Key", 4, 4, 10, secret, 0);
  const qx_twbressource* g = qx_winbox_windowgetressource(w, "pass");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ((std::vector<int32_t>{g->x, g->y, g->width, g->height, g->maximum}),
            (std::vector<int32_t>{8, 8, 86, 17, 8}));
  // The gadget keeps the caller's pointer, so the buffer must outlive the window; here the window
  // is killed before secret goes out of scope.
  EXPECT_EQ(g->textptr, secret);
  // A sunken field: one dark line at the top and left, one light line at the bottom and right,
  // then a ring of the fill colour around the white inside.
  checkpoints(w, g,
              {{"top", 5, 0, 1},          {"left", 0, 5, 1},          {"bottom", 5, -1, 3},      {"right", -1, 5, 3},
               {"corner top right", -1, 0, 2}, {"corner bottom left", 0, -1, 2}, {"ring top", 5, 1, 2},
               {"ring bottom", 5, -2, 2}, {"ring left", 1, 5, 2},     {"ring right", -2, 5, 2},  {"fill", 10, 8, 4},
               {"fill far", -3, -3, 4}});
  // The label: white glyphs right of the field, their shadow one pixel
  // right and down in black.
  int32_t white = 0, black = 0;
  // With the field at 8,8 and 86 by 17 pixels, this scans x 96 to 123 and y 11 to 23, starting
  // past the frame so that the field's own white is not counted.
  for (int32_t y = g->y + 3; y < g->y + 16; ++y)
    for (int32_t x = g->x + g->width + 2; x < g->x + g->width + 30; ++x) {
      white += contentpixel(w, x, y) == 0xFFFF;
      black += contentpixel(w, x, y) == 0x0000;
    }
  // Loose lower bounds: they prove that text and shadow are there without fixing the glyphs'
  // shapes.
  EXPECT_GT(white, 10);
  EXPECT_GT(black, 10);
  qx_winbox_windowkill(w);
}

// A script builds a window, binds its own variable and buffer to gadgets,
// queries the geometry and moves the window; a null window is reported.
TEST_F(qx_winbox_gadget, script_face_builds_and_queries) {
  qx_test_kesfresh fresh;
  // The buffer arrives in $a0 and is saved in $a1 first, because calls that return a pointer
  // overwrite $a0; integer results and addressof come back in $d0. The three colours are 0x4208,
  // 0x8410 and 0xC618 in decimal.
  qx_tkesclass* c = fresh.assemble("Gadgets",
                                   "dim win, void\n"
                                   "dim number, int\n"
                                   "dim pnumber, void\n"
                                   "mov $a1, $a0\n"
                                   "callcfunction qx_winbox_windowcreatebitmap, string::G, 150, 100, 0, 16904, "
                                   "33808, 50712\n"
                                   "callcfunction qx_winbox_windowcreate, string::Gadgets, $a0, 0, 0, 10, 20\n"
                                   "mov win, $a0\n"
                                   "addressof number\n"
                                   "mov pnumber, $d0\n"
                                   "callcfunction qx_winbox_windowcreateintinputressource, win, string::Num, "
                                   "string::N, 5, 6, 10, 0, 99, pnumber, 0\n"
                                   "callcfunction qx_winbox_windowcreatecharpasswordinputressource, win, "
                                   "string::Pass, string::Key, 5, 20, 10, $a1, 0\n"
                                   "callcfunction qx_winbox_windowcreategroupboxressource, win, string::Group, "
                                   "string::G, 40, 40, 0, 0, 0\n"
                                   "callcfunction qx_winbox_windowgetsizexressource, win, string::group\n"
                                   "mov $d4, $d0\n"
                                   "callcfunction qx_winbox_windowgetrealposyressource, win, string::NUM\n"
                                   "mov $d5, $d0\n"
                                   "callcfunction qx_winbox_windowsetpos, win, 30, 100\n"
                                   "callcfunction qx_winbox_windowgetuserposy, win\n"
                                   "mov $d6, $d0\n"
                                   "callcfunction qx_winbox_windowgetposxressource, 0, string::num\n"
                                   "mov $d7, $d0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  // Binds the toolkit's functions into the assembled class, so it comes before the run that calls
  // them.
  qx_winbox_ginstall(c);
  char* buffer = static_cast<char*>(qx_mem_clearalloc(512, __FILE__, __LINE__));
  std::vector<std::string> lines =
      qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(buffer)), 0); });
  // Script variables hold pointers in 32-bit form, so the value is converted back before use.
  auto* w = static_cast<qx_twbwindow*>(qx_from32(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "win"))));
  ASSERT_NE(w, nullptr);
  int32_t th = qx_winbox_windowgetheadsizey(w);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d4")), 4);
  // Asked before the move: window y 20, the title's height, then 6 units as 12 pixels.
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d5")), 20 + th + 12);
  // Asked after the move to y 100, so the user area starts one title height below that.
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d6")), 100 + th);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d7")), 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Error KES line:20"), lines.end());
  // The gadgets keep the script's own variable and buffer.
  qx_twbressource* number = qx_winbox_windowgetressource(w, "num");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(static_cast<void*>(number->intptr),
            static_cast<void*>(&qx_kes_machine.variable[qx_kes_getnamedvariable(c, "number")].value));
  EXPECT_EQ(qx_winbox_windowgetressource(w, "pass")->textptr, buffer);
  // The window goes first, since its password gadget still points at the buffer freed next.
  qx_winbox_windowkill(w);
  qx_mem_dealloc(buffer, __FILE__, __LINE__);
}
