// The console's views and a window with every gadget type, as presented
// frames: dumped by the headless back end as PNG and read back by Python's
// PIL at the pixel positions the geometry gives (frame lines, title rows),
// and the font and clamps of small screens.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_winbox.h"

namespace {

// Python prints the RGB of each listed pixel of the frame, one a line.
std::string pixels(const std::string& png, const std::vector<std::pair<int, int>>& at) {
  std::string script = "from PIL import Image\nim = Image.open('" + png + "').convert('RGB')\nfor p in (";
  for (const auto& [x, y] : at) script += "(" + std::to_string(x) + "," + std::to_string(y) + "),";
  script += "):\n    print(p, im.getpixel(p))\n";
  bool ok = false;
  std::string out = qx_test_python(script, "", &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

}  // namespace

class qx_winbox_views : public qx_test_winbox {
 protected:
  qx_test_folder dump;
  void SetUp() override {
    setenv("QX_HEADLESS_DUMP", dump.folder.c_str(), 1);
    qx_test_winbox::SetUp();
    unsetenv("QX_HEADLESS_DUMP");
  }
  std::string lastframe() {
    char name[64];
    std::snprintf(name, sizeof name, "frame-%06d.png", static_cast<int>(qx_lowdriver_headless_getsurface()->presented));
    return dump.folder + name;
  }
};

// 640 x 480: font 1, origin (40, 72), frame 4 pixels out; the newest line
// at the 27th row.
TEST_F(qx_winbox_views, full_screen_console_as_png) {
  qx_winbox_printconsol("Hello console");
  qx_winbox_showdirectconsol();
  EXPECT_EQ(qx_winbox_getconsolfirstline(), 473);
  std::string out = pixels(lastframe(), {{36, 68}, {35, 68}, {300, 68}, {300, 67}, {36, 411}, {36, 412}, {37, 200},
                                          {604, 200}, {603, 200}, {300, 412}, {300, 413}, {605, 300}});
  const char* white = "(248, 252, 248)";
  const char* field = "(0, 0, 64)";
  std::string expected;
  for (auto [p, c] : std::vector<std::pair<const char*, const char*>>{
           {"(36, 68)", white},   {"(35, 68)", field},   {"(300, 68)", white},  {"(300, 67)", field},
           {"(36, 411)", white},  {"(36, 412)", white},  {"(37, 200)", field},  {"(604, 200)", white},
           {"(603, 200)", field}, {"(300, 412)", white}, {"(300, 413)", field}, {"(605, 300)", field}})
    expected += std::string(p) + " " + c + "\n";
  EXPECT_EQ(out, expected);
  // The text of line 499 in white, in its row of the view only.
  auto ink = [&](int32_t y0, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = 40; x < 600; ++x) n += buffer()[y * 640 + x] == 0xFFFF;
    return n;
  };
  EXPECT_GT(ink(384, 396), 0);
  EXPECT_EQ(ink(72, 384), 0);
}

// Narrower than 640: font 0, and the origin clamped to 2.
TEST_F(qx_winbox_views, small_screen_uses_the_small_font_and_clamps) {
  qx_screen_insertmode(256, 160, 16, qx_screen_getmodedriverid(0), nullptr, nullptr, qx_screen_getmodedrivername(0));
  qx_screen_setmode(256, 160, 16, qx_screen_getnbmode() - 1, "");
  ASSERT_EQ(qx_screen_getsizex(), 256);
  qx_winbox_printconsol("MMMMMMMMMM");
  qx_winbox_showdirectconsol();
  auto at = [](int32_t x, int32_t y) { return buffer()[y * 256 + x]; };
  EXPECT_EQ(at(0, 50), 0xFFFF) << "left frame line at 2 - 2";
  EXPECT_EQ(at(1, 50), 0x0008);
  EXPECT_EQ(at(100, 0), 0xFFFF) << "top frame line at 2 - 2";
  // Line 499 at y 2 + 26 x 6 = 158: ten 4-pixel glyphs from x 2.
  int32_t right = 0;
  for (int32_t y = 158; y < 160; ++y)
    for (int32_t x = 0; x < 256; ++x)
      if (at(x, y) == 0xFFFF && x > 0) right = std::max(right, x);
  EXPECT_GT(right, 2);
  EXPECT_LT(right, 2 + 10 * 4);
}

// The console window is shown once and closed at once: the presented frame
// shows it, the back buffer is as before.
TEST_F(qx_winbox_views, console_window_snapshot) {
  std::mt19937 random(9);
  for (int32_t i = 0; i < 640 * 480; ++i) buffer()[i] = static_cast<uint16_t>(random());
  std::vector<uint16_t> before(buffer(), buffer() + 640 * 480);
  qx_winbox_printcolorconsol("Snapshot line", 0xF800);
  qx_winbox_showconsol(5, 5);
  EXPECT_TRUE(std::vector<uint16_t>(buffer(), buffer() + 640 * 480) == before);
  // Content 598 x 412 centred: the frame from (21, 24); its title bar's top
  // row is white past the rounded corner.
  std::string out = pixels(lastframe(), {{100, 24}, {300, 24}});
  EXPECT_EQ(out, "(100, 24) (248, 252, 248)\n(300, 24) (248, 252, 248)\n");
  EXPECT_EQ(qx_winbox_getconsolfirstline(), 473);
}

// Every gadget type in one window, presented and read back from the PNG:
// the title bar's top and bottom rows, the side borders, the content's
// bevel and the bottom border.
TEST_F(qx_winbox_views, window_with_every_gadget_as_png) {
  for (int32_t i = 0; i < 640 * 480; ++i) buffer()[i] = 0x001F;
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("All", 260, 180, 0, qx_winbox_getcolor1(), qx_winbox_getcolor2(),
                                                     qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate("Every gadget", content, nullptr, 0, 40, 30);
  ASSERT_NE(w, nullptr);
  int32_t check = 1, inv = 0, number = 42, a = 255, r = 200, g = 40, b = 40, lo = 0, hi = 100, hp = 30, hv = 30,
          vp = 70, vv = 70;
  char text[512] = "typed", secret[512] = "hidden";
  qx_winbox_windowcreatetextressource(w, "T", "Text", 4, 4, 0);
  qx_winbox_windowcreatecheckboxressource(w, "C", "Check", 4, 14, 0, 1, &check, 0);
  qx_winbox_windowcreateinvcheckboxressource(w, "I", "Inverted", 4, 24, 0, 1, &inv, 0);
  qx_winbox_windowcreatebuttonressource(w, "B", "Button", nullptr, 4, 34, 0, 0, 0);
  qx_tbitmap* icon = qx_winbox_createicon(3);
  qx_winbox_windowcreateinvisiblebuttonressource(w, "F", "", icon, 60, 34, 12, 12, 0);
  qx_winbox_windowcreatecharinputressource(w, "S", "Text", 4, 50, 12, text, 0);
  qx_winbox_windowcreateintinputressource(w, "N", "Number", 4, 62, 6, 0, 99, &number, 0);
  qx_winbox_windowcreatecharpasswordinputressource(w, "P", "Password", 4, 74, 12, secret, 0);
  qx_winbox_windowcreatelineressource(w, "L", "", 4, 86, 100, 0);
  qx_winbox_windowcreatecolorressource(w, "K", "Colour", 4, 92, &a, &r, &g, &b, 0);
  qx_winbox_windowcreateboxressource(w, "X", "", 4, 104, 20, 10, 0);
  qx_winbox_windowcreateblackboxressource(w, "Y", "", 30, 104, 20, 10, 0);
  qx_winbox_windowcreatewhiteboxressource(w, "Z", "", 56, 104, 20, 10, 0);
  qx_winbox_windowcreategroupboxressource(w, "G", "Group", 82, 104, 30, 10, 0);
  qx_winbox_windowcreatesimplebuttonressource(w, "U", "", 118, 104, 10, 10, 0);
  qx_winbox_windowcreatehscrollerressource(w, "H", "", 130, 4, &lo, &hi, 5, &hp, &hv, 0);
  qx_winbox_windowcreatevscrollerressource(w, "V", "", 230, 20, &lo, &hi, 5, &vp, &vv, 0);
  qx_bitmap_free(icon);
  EXPECT_EQ(w->count, 17);
  qx_winbox_windowdisplay(w);
  qx_screen_flush();
  int32_t th = w->titleheight, border = w->border, fw = qx_winbox_windowgetframesizex(w),
          fh = qx_winbox_windowgetframesizey(w);
  ASSERT_EQ(th, 20);
  ASSERT_EQ(border, 4);
  std::string out = pixels(lastframe(), {{300, 30}, {300, 30 + th - 1}, {40, 100}, {41, 100}, {40 + fw - 1, 100},
                                         {44, 30 + th}, {44 + 521, 30 + th + 361}, {300, 30 + fh - 1}, {300, 30 + fh},
                                         {40, 30}});
  std::string expected = "(300, 30) (248, 252, 248)\n"   // title bar: top row white
                         "(300, 49) (64, 64, 64)\n"      // its bottom row colour 1
                         "(40, 100) (248, 252, 248)\n"   // left border: outer column white
                         "(41, 100) (192, 192, 192)\n"   // then colour 3
                         "(569, 100) (0, 0, 0)\n"        // right border: outer column black
                         "(44, 50) (192, 192, 192)\n"    // content: light bevel at the top left
                         "(565, 411) (64, 64, 64)\n"     // and the shadow at the bottom right
                         "(300, 415) (0, 0, 0)\n"        // bottom border: last row black
                         "(300, 416) (0, 0, 248)\n"      // the background below the frame
                         "(40, 30) (0, 0, 248)\n";       // the rounded corner lets it through
  EXPECT_EQ(out, expected);
  qx_winbox_windowkill(w);
}
