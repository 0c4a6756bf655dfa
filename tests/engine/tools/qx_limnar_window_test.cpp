// The image editor's window under scripted clicks on its gadgets, with its
// dialogs answered by hooks: what a pass does with the swatches, the mode
// list, the depth field, the close box and the file buttons, a run nested
// in another, and the video maker's rules and conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_kes.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_lowdriver_headless.h"
#include "qx_morvatin.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_test_bitmap.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_limnar.h"
#include "qx_test_plugins.h"
#include "qx_test_python.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

namespace {

qx_tlimnarstate& WS = qx_limnar_state;

int32_t consolclosed() { return 0; }

class qx_limnar_window : public qx_test_dialog {
 protected:
  std::unique_ptr<qx_test_limnardialogs> dialogs;
  std::unique_ptr<qx_test_hook> consol;
  qx_test_folder folder;
  void SetUp() override {
    qx_test_dialog::SetUp();
    std::memset(&WS, 0, sizeof WS);
    dialogs = std::make_unique<qx_test_limnardialogs>();
    consol = std::make_unique<qx_test_hook>("qx_winbox_consolcb", consolclosed);
  }
  void TearDown() override {
    stop();
    consol.reset();
    dialogs.reset();
    qx_test_dialog::TearDown();
  }
  void gadget(const char* name) {
    const std::string n = name;
    clickat([n](int32_t* x, int32_t* y) { qx_test_limnargadget(n.c_str(), x, y); });
  }
  // Item (from 1) of a title (from 0) of the editor window's menu strip:
  // the title clicked, then the item in its drop-down list.
  void menu(int32_t title, int32_t item) {
    auto titlex = [title] {
      const qx_twbwindow* w = WS.window;
      return w ? w->x + w->border + 5 + title * (7 * qx_winbox_getfontsizex(2) + 3) : 0;
    };
    auto bar = [] {
      const qx_twbwindow* w = WS.window;
      return w ? w->y + w->titleheight : 0;
    };
    clickat([=](int32_t* x, int32_t* y) {
      *x = titlex() + 3 * qx_winbox_getfontsizex(2);
      *y = bar() + qx_winbox_getfontsizey(2) / 2 + 2;
    });
    clickat([=](int32_t* x, int32_t* y) {
      const int32_t ch = qx_winbox_getfontsizey(2);
      *x = titlex() + 20;
      *y = bar() + ch + 4 + 10 + (item - 1) * ch + ch / 2;
    });
  }
  // The video maker (a window of 224 x 137 units: the file names' buttons
  // right of their labels, the column of buttons 20 units further right)
  // from the paths queued: Input, Output, Generate, and Abort once the
  // progress window's presents have passed.
  static constexpr int32_t kmakerwidth = 224;
  void makevideo() {
    const auto p = unitwindow(kmakerwidth, 137);
    click(p.gx(144, 6), p.gy(111, 6));  // Input
    click(p.gx(144, 6), p.gy(125, 6));  // Output
    click(p.gx(186, 6), p.gy(2, 6));    // Generate
    idle(30);
    click(p.gx(186, 6), p.gy(15, 6));  // Abort
    play();
    qx_limnar_createvideo();
    stop();
  }
  // Runs the Python body once for each of three frames k (as "k"), with
  // Pillow's Image and the test folder (as "base"); what it printed, or a
  // failed test.
  std::string everyframe(const std::string& body) {
    bool ok = false;
    const std::string out = qx_test_python("import sys, random\nfrom PIL import Image\n"
                                           "base = sys.stdin.read().strip()\nrandom.seed(5)\nfor k in range(3):\n" +
                                               body,
                                           folder.folder, &ok);
    EXPECT_TRUE(ok) << out;
    return out;
  }
  void closebox() {
    clickat([](int32_t* x, int32_t* y) {
      qx_twbwindow* w = WS.window;
      *x = qx_winbox_windowgetposx(w) + qx_winbox_windowgetframesizex(w) - 2;
      *y = qx_winbox_windowgetposy(w) + 2;
    });
  }
  std::string writetga(const char* name, int32_t w, int32_t h) {
    qx_tbitmap* b = qx_bitmap_create(name, w, h, 24);
    qx_bitmap_drawbox(b, 0, 0, w, h, 255, 30, 60, 90, 0, 255, 255, 255, 255);
    const std::string file = folder.folder + name + ".tga";
    EXPECT_EQ(qx_bitmap_savetga(b, file.c_str()), 0);
    qx_bitmap_free(b);
    return file;
  }
};

// Swatches 3, 7 and 9 leave the last three indices and the brush colour of
// entry 9, dropping the brush; the mode list offers the ten modes in order;
// 20 typed as the depth records undo and puts the depth back; the close
// box asks, and Cancel keeps the editor. A brush loaded keeps the file name.
TEST_F(qx_limnar_window, a_pass_with_swatches_mode_depth_and_close_box) {
  qx_tbitmap* pic = qx_bitmap_create("given", 64, 48, 24);
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(pic, i, 255, i, 255 - i, 7);
  dialogs->paths = {writetga("brushfile", 4, 4)};
  dialogs->rows = {6};
  dialogs->requests = {-1, 0};
  qx_tlimnarstate seen{}, afterdepth{};
  qx_twbwindow* kept = nullptr;
  gadget("Load brush");
  whenpolled([&] { seen = WS; });
  gadget("Color3");
  gadget("Color7");
  gadget("Color9");
  gadget("Mode");
  whenpolled([&] { afterdepth = WS; });
  gadget("Bit per pixel [8;16;24;32]");
  for (int32_t k = 0; k < 6; ++k) key(0x0E, 8);
  type("20");
  whenpolled([&] { afterdepth = WS; });
  closebox();
  whenpolled([&] { kept = WS.window; });
  closebox();
  play();
  qx_tbitmap* result = qx_limnar_main(pic);
  EXPECT_LE(remaining(), 1) << "the last click's release may stay";
  stop();
  EXPECT_EQ(result, pic) << "quitting gives the same picture back";
  ASSERT_NE(seen.brush, nullptr) << "the brush loaded";
  EXPECT_STREQ(seen.filename, "") << "a brush is not the picture's file";
  EXPECT_EQ(afterdepth.oldpalette, 3);
  EXPECT_EQ(afterdepth.lastpalette, 7);
  EXPECT_EQ(afterdepth.currentpalette, 9);
  EXPECT_EQ((std::vector<int32_t>(afterdepth.brushcolor, afterdepth.brushcolor + 4)),
            (std::vector<int32_t>{255, 9, 246, 7}));
  EXPECT_EQ(afterdepth.brush, nullptr) << "a swatch drops the brush";
  EXPECT_EQ(afterdepth.brushmode, 6);
  EXPECT_STREQ(afterdepth.modename, "flatbinary");
  EXPECT_EQ(afterdepth.bitpixel, 24);
  EXPECT_NE(afterdepth.undobitmap, nullptr);
  EXPECT_NE(kept, nullptr) << "Cancel keeps the editor open";
  std::vector<std::string> asked;
  for (const auto& a : dialogs->log)
    if (a.title == "Select brush mode") {
      // The modes by the names "Render" shows them.
      EXPECT_EQ(a.rows, (std::vector<std::string>{"flat", "gour", "flatadd", "gouradd", "flatsub", "goursub",
                                                  "flatbinary", "gourbinary", "flatalpha", "gouralpha"}));
      asked.push_back(a.title);
    } else if (a.title == "Do you want to quit Limnar?") {
      asked.push_back(a.title);
    }
  EXPECT_EQ(asked, (std::vector<std::string>{"Select brush mode", "Do you want to quit Limnar?",
                                             "Do you want to quit Limnar?"}));
  EXPECT_EQ(qx_limnar_getbrush(), nullptr);
  qx_bitmap_free(result);
}

// A question the editor asks stands over the whole editor as it was: the
// picture in its box and the palette's swatches are drawn under the box on
// the screen, whether asked by a button (Quit, New) or by the menu (File >
// Quit limnar). The toolkit's own request box, answered by clicks: Cancel,
// then the close box and Ok.
TEST_F(qx_limnar_window, questions_stand_over_the_picture_and_the_palette) {
  dialogs.reset();
  const place box = unitwindow(286, 72);
  struct {
    const char* how;
    std::function<void()> ask;
  } cases[] = {
      {"the Quit button", [this] { gadget("Quit"); }},
      {"the New button", [this] { gadget("New"); }},
      {"File > Quit limnar", [this] { menu(0, 18); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    qx_tbitmap* pic = qx_bitmap_create("shown", 64, 48, 24);
    qx_bitmap_drawbox(pic, 0, 0, 64, 48, 255, 250, 30, 30, 0, 255, 255, 255, 255);
    for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(pic, i, 255, 30, 250, 30);
    // The presented frame while the question waits, and where the middle
    // of the picture's box and of a swatch lie (the box covers the first:
    // a point 100 pixels above it is looked at, clear of the box).
    pixels frame;
    int32_t px = 0, py = 0, sx = 0, sy = 0;
    c.ask();
    whenpolled([&] {
      frame = grab();
      qx_test_limnargadget("Picture", &px, &py);
      py -= 100;
      qx_test_limnargadget("Color100", &sx, &sy);
    });
    click(box.gx(256, 6), box.gy(60, 6));  // Cancel: the editor stays
    closebox();
    click(box.gx(2, 6), box.gy(60, 6));  // Ok: it ends
    play();
    qx_tbitmap* result = qx_limnar_main(pic);
    stop();
    ASSERT_FALSE(frame.empty());
    ASSERT_LT(py, box.y) << "the point looked at is clear of the box";
    const int32_t w = qx_screen_getsizex();
    EXPECT_EQ(frame[static_cast<size_t>(py) * w + px], 0xF8E3) << "the picture's red under the question";
    EXPECT_EQ(frame[static_cast<size_t>(sy) * w + sx], 0x1FC3) << "the swatch's green under the question";
    qx_bitmap_free(result);
  }
}

// A swatch gives its palette entry with the alpha stored there: what
// "Brush color" set (the colour dialog's alpha) comes back as it was set;
// an entry never set (alpha 0, as in the colour cube a picture deeper than
// 8 bits gets) is taken opaque, since a brush of alpha 0 draws nothing in
// the blending modes. The "Brush color" swatch shows the brush's colour in
// the frame that follows the pick.
TEST_F(qx_limnar_window, a_swatch_gives_its_stored_alpha_and_the_brush_colour_shows) {
  qx_tbitmap* pic = qx_bitmap_create("cube", 64, 48, 24);
  int32_t cube[4] = {};
  qx_bitmap_getpalette(pic, 200, &cube[0], &cube[1], &cube[2], &cube[3]);
  ASSERT_EQ(cube[0], 0) << "the colour cube's alpha";
  dialogs->colours = {{128, 200, 30, 10}};  // the designer's colour for entry 5
  struct {
    const char* swatch;
    int32_t entry;
    std::vector<int32_t> brush;
  } cases[] = {
      {"Color200", 200, {255, cube[1], cube[2], cube[3]}},
      {"Color5", 5, {128, 200, 30, 10}},
  };
  struct seen {
    int32_t entry;
    std::vector<int32_t> brush;
    uint16_t swatch;
  };
  std::vector<seen> picks;
  gadget("Color5");
  gadget("Brush color");
  for (const auto& c : cases) {
    gadget(c.swatch);
    whenpolled([&] {
      int32_t x = 0, y = 0;
      qx_test_limnargadget("Brush color", &x, &y);
      const qx_tlowdriversurface* f = qx_lowdriver_headless_getsurface();
      const uint8_t* p = f->pixels + static_cast<size_t>(y) * f->pitch + 2 * static_cast<size_t>(x);
      picks.push_back({WS.currentpalette, std::vector<int32_t>(WS.brushcolor, WS.brushcolor + 4),
                       static_cast<uint16_t>(p[0] | p[1] << 8)});
    });
  }
  gadget("Quit");
  play();
  qx_tbitmap* result = qx_limnar_main(pic);
  stop();
  ASSERT_EQ(picks.size(), 2u);
  for (size_t i = 0; i < picks.size(); ++i) {
    SCOPED_TRACE(cases[i].swatch);
    const std::vector<int32_t>& b = cases[i].brush;
    EXPECT_EQ(picks[i].entry, cases[i].entry);
    EXPECT_EQ(picks[i].brush, b);
    EXPECT_EQ(picks[i].swatch, static_cast<uint16_t>((b[1] >> 3) << 11 | (b[2] >> 2) << 5 | b[3] >> 3));
  }
  qx_bitmap_free(result);
}

// Entered with none: a screen-sized 24-bit "Limnar". Load then Undo brings
// the picture before back.
TEST_F(qx_limnar_window, new_picture_load_and_undo) {
  dialogs->paths = {writetga("loaded", 5, 4)};
  gadget("Load");
  gadget("Undo");
  gadget("Quit");
  play();
  qx_tbitmap* result = qx_limnar_main(nullptr);
  stop();
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(qx_bitmap_getname(result), "Limnar");
  EXPECT_EQ(qx_bitmap_getsizex(result), 1024);
  EXPECT_EQ(qx_bitmap_getsizey(result), 768);
  EXPECT_EQ(qx_bitmap_getbitpixel(result), 24);
  qx_bitmap_free(result);

  // A load that fails (said in a box) or is cancelled keeps the picture
  // being edited.
  dialogs->log.clear();
  const std::string kept = writetga("kept", 3, 2);
  const std::string missing = folder.folder + "missing.tga";
  dialogs->paths = {kept, missing, ""};
  gadget("Load");
  gadget("Load");
  gadget("Load");
  gadget("Quit");
  play();
  result = qx_limnar_main(qx_bitmap_create("old", 3, 3, 8));
  stop();
  EXPECT_STREQ(qx_bitmap_getname(result), "kept");
  EXPECT_EQ(qx_bitmap_getsizex(result), 3);
  EXPECT_EQ(qx_bitmap_getsizey(result), 2);
  EXPECT_FALSE(std::filesystem::exists(missing));
  const auto titles = dialogs->titles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Load picture"), 3);
  qx_bitmap_free(result);
}

// A run opened inside another works on its own state; the outer one goes
// on with its own window and picture.
TEST_F(qx_limnar_window, nested_run_keeps_the_outer_state) {
  qx_tbitmap* outer = qx_bitmap_create("outer", 20, 20, 24);
  qx_tbitmap* inner = nullptr;
  qx_twbwindow* outerwindow = nullptr;
  qx_tlimnarstate after{};
  bool opened = false;
  dialogs->onfile = [&] {
    if (opened) return;
    opened = true;
    outerwindow = WS.window;
    inner = qx_limnar_main(qx_bitmap_create("inner", 8, 8, 32));
  };
  gadget("Load brush");  // the file selector opens the nested run
  gadget("Quit");        // the nested run's Quit
  whenpolled([&] { after = WS; });
  gadget("Quit");
  play();
  qx_tbitmap* result = qx_limnar_main(outer);
  EXPECT_LE(remaining(), 1);
  stop();
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(qx_bitmap_getname(inner), "inner");
  EXPECT_EQ(after.window, outerwindow);
  EXPECT_EQ(after.bitmap, outer);
  EXPECT_EQ(result, outer);
  qx_bitmap_free(inner);
  qx_bitmap_free(result);
}

// Filter "Height to norm" turns the picture into the normal map of its
// heights and "Norm to height" back into heights from the normals' blue,
// each recording the picture before it for Undo.
TEST_F(qx_limnar_window, height_and_normal_maps_from_the_filter_menu) {
  qx_tbitmap* pic = qx_bitmap_create("bump", 3, 3, 24);
  qx_bitmap_drawbox(pic, 0, 0, 3, 3, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(pic, 1, 1, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  using ints = std::vector<int32_t>;
  std::vector<ints> normals, undone, heights, beforeheights;
  auto pixels = [](qx_tbitmap* b) {
    std::vector<ints> out;
    for (int32_t i = 0; i < 9; ++i) out.push_back(qx_test_argb(b, i % 3, i / 3));
    return out;
  };
  menu(4, 7);
  whenpolled([&] {
    normals = pixels(WS.bitmap);
    undone = pixels(WS.undobitmap);
  });
  menu(4, 8);
  whenpolled([&] {
    heights = pixels(WS.bitmap);
    beforeheights = pixels(WS.undobitmap);
  });
  gadget("Quit");
  play();
  qx_tbitmap* result = qx_limnar_main(pic);
  stop();
  ASSERT_EQ(normals.size(), 9u);
  // One white pixel on black: the slopes around it clamp, the corners are flat.
  EXPECT_EQ(normals[3], (ints{255, 255, 127, 0}));
  EXPECT_EQ(normals[1], (ints{255, 127, 255, 0}));
  EXPECT_EQ(normals[4], (ints{255, 0, 0, 0}));
  EXPECT_EQ(normals[8], (ints{255, 127, 127, 255}));
  EXPECT_EQ(undone[4], (ints{255, 255, 255, 255})) << "Undo holds the heights";
  EXPECT_EQ(beforeheights, normals) << "Undo holds the normals";
  ASSERT_EQ(heights.size(), 9u);
  // Heights from blue: (blue - 192) x 4, clamped to 0..255.
  for (int32_t i = 0; i < 9; ++i) {
    const int32_t h = std::clamp((normals[i][3] - 192) * 4, 0, 255);
    EXPECT_EQ(heights[i], (ints{255, h, h, h})) << i;
  }
  qx_bitmap_free(result);
}

// The Plugin menu: Load takes a script file as a plug-in (its install
// runs), Launch runs the one chosen from the list, Close removes the chosen
// ones until the list is closed (their uninstall runs).
TEST_F(qx_limnar_window, plugin_menu_loads_launches_and_closes) {
  qx_test_plugins plugins;
  std::string error;
  qx_tkesclass* plugin = qx_test_kesasm("Paint",
                                        "install:\ncallcfunction qx_winbox_printconsol, string::Paint install\nend 0\n"
                                        "uninstall:\ncallcfunction qx_winbox_printconsol, string::Paint uninstall\n"
                                        "end 0\ngetname:\nend string::Paint\n"
                                        "main:\ncallcfunction qx_winbox_printconsol, string::Paint main\nend 7\n",
                                        &error);
  ASSERT_NE(plugin, nullptr) << error;
  const std::string file = folder.folder + "paint.kex";
  ASSERT_EQ(qx_kes_save(plugin, file.c_str()), 0);
  qx_kes_free(plugin);
  dialogs->paths = {file};
  dialogs->rows = {0, 0};  // Launch the first; Close the first, then the list is closed
  int32_t loaded = -1, launched = -1;
  menu(6, 1);
  whenpolled([&] { loaded = qx_morvatin_getnbplugin(); });
  menu(6, 3);
  whenpolled([&] { launched = qx_morvatin_getnbplugin(); });
  menu(6, 2);
  gadget("Quit");
  qx_tbitmap* result = nullptr;
  const std::vector<std::string> said = qx_test_console([&] {
    play();
    result = qx_limnar_main(qx_bitmap_create("p", 4, 4, 24));
    stop();
  });
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(launched, 1);
  EXPECT_EQ(qx_morvatin_getnbplugin(), 0);
  std::vector<std::string> plugin_lines;
  for (const std::string& l : said)
    if (l.rfind("Paint ", 0) == 0) plugin_lines.push_back(l);
  EXPECT_EQ(plugin_lines, (std::vector<std::string>{"Paint install", "Paint main", "Paint uninstall"}));
  std::vector<std::string> titles = dialogs->titles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Load Kes"), 1);
  qx_bitmap_free(result);
}

TEST(qx_limnar_videomaker, rules) {
  EXPECT_EQ(qx_limnar_drivebudget(2, 15, 26), 13);
  EXPECT_EQ(qx_limnar_drivebudget(12, 15, 26), 80);
  EXPECT_EQ(qx_limnar_drivebudget(4, 0, 26), 26) << "no frame rate: the budget stays";
  const struct {
    int32_t in, out;
  } rates[] = {{7999, 0}, {8000, 8000}, {11024, 8000}, {12000, 11025}, {16000, 16000},
               {22049, 16000}, {22050, 22050}, {44099, 22050}, {50000, 44100}};
  for (const auto& r : rates) EXPECT_EQ(qx_limnar_snapfrequency(r.in), r.out) << r.in;
  int32_t start = 50, end = 20;
  qx_limnar_orderframes(&start, &end, true, false);
  EXPECT_EQ(start, 20);
  start = 30, end = 10;
  qx_limnar_orderframes(&start, &end, false, true);
  EXPECT_EQ(end, 30);
}

// The video maker turns a TGA sequence with its WAV into a coded video,
// and the video back into a TGA sequence; the information of a silent
// video prints zeros for its sound.
TEST_F(qx_limnar_window, video_maker_and_information) {
  everyframe(
      "    im = Image.new('RGB', (64, 48), (40 * k, 80, 255 - 40 * k))\n"
      "    for x in range(64): im.putpixel((x, 10 + k), (255, 255, 255))\n"
      "    im.save(base + 'walk%d.tga' % k)\n");
  const std::string sox = "sox -n -r 22050 -c 1 -b 16 '" + folder.folder + "walk.wav' synth 0.2 sine 440 2>/dev/null";
  ASSERT_EQ(std::system(sox.c_str()), 0);
  dialogs->paths = {folder.folder + "walk0.tga", folder.folder + "walk.vid"};  // a sequence by one of its files
  makevideo();
  EXPECT_EQ(dialogs->titles(), (std::vector<std::string>{"Select input", "Select output"}));
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_EQ(qx_videostream_open(s, (folder.folder + "walk.vid").c_str(), 1), 1);
  EXPECT_EQ(qx_videostream_getnbframe(s), 3);
  EXPECT_EQ(qx_videostream_getsizex(s), 64);
  EXPECT_EQ(qx_videostream_getframepersecond(s), 15);
  EXPECT_GT(qx_videostream_getsoundfrequency(s), 0) << "the WAV beside the sequence";
  qx_videostream_close(s);
  qx_videostream_free(s);

  // Back into a sequence: frames equal to the first (lossless coding of a
  // flat picture within the coder's tolerance).
  dialogs->paths = {folder.folder + "walk.vid", folder.folder + "back.tga"};
  makevideo();
  EXPECT_EQ(everyframe("    a = Image.open(base + 'walk%d.tga' % k).convert('RGB')\n"
                       "    b = Image.open(base + 'back%d.tga' % k).convert('RGB')\n"
                       "    d = max(abs(x - y) for p, q in zip(a.getdata(), b.getdata()) for x, y in zip(p, q))\n"
                       "    print(b.size, d <= 24)\n"), "(64, 48) True\n(64, 48) True\n(64, 48) True\n");

  // The information lines of a silent video.
  qx_tvideostream* silent = qx_videostream_new();
  qx_videostream_setsizex(silent, 32);
  qx_videostream_setsizey(silent, 16);
  qx_videostream_setframepersecond(silent, 10);
  ASSERT_EQ(qx_videostream_open(silent, (folder.folder + "silent.vid").c_str(), 0), 1);
  qx_videostream_write(silent);
  qx_videostream_write(silent);
  qx_videostream_close(silent);
  qx_videostream_free(silent);
  dialogs->paths = {folder.folder + "silent.vid"};
  qx_winbox_consolclear();
  qx_limnar_printvideoinfo();
  std::vector<std::string> lines;
  for (int32_t i = 0; i < qx_winbox_getconsolnbline(); ++i) {
    char text[80];
    int32_t colour = 0;
    qx_winbox_getconsolline(i, text, &colour);
    lines.emplace_back(text);
  }
  const std::vector<std::string> want = {"Video informations:", "Name: silent", "Nbframe: 2", "Framepersecond: 10",
                                         "Sizex: 32", "Sizey: 16", "Frequency: 0", "Frequency: 0", "Stereo: 0"};
  auto first = std::search(lines.begin(), lines.end(), want.begin(), want.end());
  EXPECT_NE(first, lines.end()) << "the nine lines in order";
}

// With a size set, every frame of the sequence is resampled to it as
// Pillow's nearest affine resample does with its samples moved to the
// pixels' top-left corners (where the engine's 8.8 steps fall; 96 x 72 to
// 64 x 48 is a step of exactly 1.5), in the stream's 16-bit colours.
TEST_F(qx_limnar_window, video_maker_resamples_to_the_size_set) {
  everyframe(
      "    im = Image.new('RGB', (96, 72))\n"
      "    im.putdata([tuple(random.randrange(256) for _ in range(3)) for _ in range(96 * 72)])\n"
      "    im.save(base + 'noise%d.tga' % k)\n");
  const auto p = unitwindow(kmakerwidth, 137);
  auto typed = [&](int32_t uy, const char* value) {
    click(p.gx(1, 6), p.gy(uy, 6));
    for (int32_t k = 0; k < 4; ++k) key(0x0E, 8);
    type(value);
  };
  typed(50, "64");  // Size x
  typed(62, "48");  // Size y
  dialogs->paths = {folder.folder + "noise0.tga", folder.folder + "small.tga"};
  makevideo();
  EXPECT_EQ(everyframe("    src = Image.open(base + 'noise%d.tga' % k).convert('RGB')\n"
                       "    a = src.transform((64, 48), Image.AFFINE, (1.5, 0, -0.75, 0, 1.5, -0.75), Image.NEAREST)\n"
                       "    a = [(r & 0xF8, g & 0xFC, b & 0xF8) for r, g, b in a.getdata()]\n"
                       "    b = Image.open(base + 'small%d.tga' % k).convert('RGB')\n"
                       "    print(b.size, sum(p != q for p, q in zip(a, b.getdata())))\n"),
            "(64, 48) 0\n(64, 48) 0\n(64, 48) 0\n")
      << "pixels that differ";
}

// The media viewer shows a picture file scaled to the screen until a click,
// and plays a video file; Cancel ends it.
TEST_F(qx_limnar_window, media_viewer_shows_a_picture_and_plays_a_video) {
  qx_tbitmap* b = qx_bitmap_create("shown", 8, 6, 24);
  qx_bitmap_drawbox(b, 0, 0, 8, 6, 255, 248, 0, 0, 0, 255, 255, 255, 255);
  const std::string lmd = folder.folder + "shown.lmd";
  ASSERT_EQ(qx_bitmap_save(b, lmd.c_str()), 0);
  qx_bitmap_free(b);
  qx_tvideostream* v = qx_videostream_new();
  qx_videostream_setsizex(v, 64);
  qx_videostream_setsizey(v, 32);
  qx_videostream_setframepersecond(v, 25);
  ASSERT_EQ(qx_videostream_open(v, (folder.folder + "clip.vid").c_str(), 0), 1);
  for (int32_t k = 0; k < 3; ++k) {
    qx_bitmap_drawbox(qx_videostream_getbitmap(v), 0, 0, 64, 32, 255, 0, 252, 0, 0, 255, 255, 255, 255);
    qx_videostream_write(v);
  }
  qx_videostream_close(v);
  qx_videostream_free(v);

  const auto p = unitwindow(204, 71);
  std::vector<int32_t> picture, video;
  dialogs->paths = {lmd, folder.folder + "clip.vid"};
  click(p.gx(2, 6), p.gy(37, 6));  // Select
  click(p.gx(2, 6), p.gy(59, 6));  // View
  whenpolled([&] {
    int32_t r, g, bl;
    qx_screen_getpixel(1023, 767, &r, &g, &bl);
    picture = {r, g, bl};
  });
  click(500, 400);                   // the picture waits for a click
  click(p.gx(125, 2), p.gy(15, 2));  // View as video
  click(p.gx(2, 6), p.gy(37, 6));    // Select
  click(p.gx(2, 6), p.gy(59, 6));    // View
  for (int32_t k = 0; k < 40; ++k)
    whenpolled([&] {
      int32_t r, g, bl;
      qx_screen_getpixel(512, 384, &r, &g, &bl);
      if (g == 252 && video.empty()) video = {r, g, bl};
    });
  click(p.gx(174, 6), p.gy(59, 6));  // Cancel
  play();
  qx_limnar_viewpict();
  stop();
  EXPECT_EQ(picture, (std::vector<int32_t>{248, 0, 0})) << "the picture fills the screen";
  EXPECT_EQ(video, (std::vector<int32_t>{0, 252, 0})) << "a frame of the video on the screen";
  EXPECT_EQ(dialogs->titles(), (std::vector<std::string>{"Select bitmap file", "Select bitmap file"}));
}

}  // namespace
