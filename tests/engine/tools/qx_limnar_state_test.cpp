// The image editor's state, view, undo and picture files: the coordinate
// rule, the scroll clamp and the channel views on the headless screen, the
// zoomed view of a huge picture made only for the screen's part, the file
// dialogs with their type lists (plug-in formats included), the ".bak"
// copy and the pack level of lmd files, files read back by Pillow and
// ImageMagick; the script bindings and the header class.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kes.h"
#include "qx_limnar.h"
#include "qx_limnar.hpp"
#include "qx_limnarstate.h"
#include "qx_lowmem.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_draw.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_limnar.h"
#include "qx_test_python.h"

namespace {

qx_tlimnarstate& SS = qx_limnar_state;

std::vector<int32_t> screenat(int32_t x, int32_t y) {
  int32_t r, g, b;
  qx_screen_getpixel(x, y, &r, &g, &b);
  return {r, g, b};
}

std::string infolder(const qx_test_folder& f, const std::string& name) { return f.folder + name; }

std::string screenhex() {
  const auto* p = static_cast<const uint8_t*>(qx_screen_getbuffer());
  return qx_test_hex(p, qx_screen_getsizex() * qx_screen_getsizey() * 2);
}

class qx_limnar_state_f : public qx_test_limnar {
 protected:
  qx_test_folder folder;
};

TEST_F(qx_limnar_state_f, mouse_to_picture_coordinates) {
  SS.zoom = 2;
  SS.viewx = 10;
  SS.viewy = 6;
  qx_test_setmouse(21, 9, 0);
  EXPECT_EQ(qx_limnar_getmousex(), 7);
  EXPECT_EQ(qx_limnar_getmousey(), 3);
  // A scroll a script set below 0 (the view puts it back at its next draw).
  SS.zoom = 1;
  SS.viewx = -3;
  SS.viewy = -5;
  qx_test_setmouse(2, 2, 0);
  EXPECT_EQ(qx_limnar_getmousex(), -1) << "-1 >> 1 is -1";
  EXPECT_EQ(qx_limnar_getmousey(), -2);
}

// A small picture stands at the top-left, both scrolls forced to 0; the
// channel boxes show alpha as grey alone, or clear the colours left out.
TEST_F(qx_limnar_state_f, view_scroll_and_channels) {
  qx_tbitmap* b = qx_bitmap_create("small", 100, 80, 32);
  qx_bitmap_drawbox(b, 0, 0, 100, 80, 200, 80, 160, 248, 0, 255, 255, 255, 255);
  qx_limnar_setbitmap(b);
  SS.viewx = 50;
  SS.viewy = 70;
  qx_test_setmouse(500, 500, 0);
  qx_limnar_display();
  EXPECT_EQ(SS.viewx, 0);
  EXPECT_EQ(SS.viewy, 0);
  EXPECT_EQ(screenat(0, 0), (std::vector<int32_t>{80, 160, 248}));
  EXPECT_EQ(screenat(100, 0), (std::vector<int32_t>{0, 0, 0})) << "black beside the picture";
  const struct {
    int32_t flags;
    std::vector<int32_t> shown;
  } rows[] = {{QX_LIMNAR_ALPHA, {200, 200, 200}},
              {QX_LIMNAR_ALPHA | QX_LIMNAR_RED, {80, 0, 0}},
              {QX_LIMNAR_GREEN | QX_LIMNAR_BLUE, {0, 160, 248}},
              {0, {0, 0, 0}}};
  for (const auto& r : rows) {
    SS.flags = r.flags;
    for (int32_t zoom : {0, 1}) {
      SS.zoom = zoom;
      qx_limnar_display();
      EXPECT_EQ(screenat(3, 3), r.shown) << "flags " << r.flags << " zoom " << zoom;
    }
  }
  EXPECT_EQ(qx_bitmap_getglobalflag(), 15);
}

// The coordinates stand at the top while the mouse is in the lower half,
// else at the bottom, on a black box.
TEST_F(qx_limnar_state_f, coordinate_text_moves_away_from_the_mouse) {
  qx_tbitmap* b = qx_bitmap_create("white", 1024, 768, 24);
  qx_bitmap_drawbox(b, 0, 0, 1024, 768, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_limnar_setbitmap(b);
  SS.flags = QX_LIMNAR_CHANNELS | QX_LIMNAR_COORDINATE;
  const int32_t ch = qx_winbox_getfontsizey(2);
  qx_test_setmouse(600, 700, 0);
  qx_limnar_display();
  EXPECT_EQ(screenat(1, 1), (std::vector<int32_t>{0, 0, 0})) << "the box at the top";
  EXPECT_EQ(screenat(1, 767 - ch / 2), (std::vector<int32_t>{248, 252, 248}));
  qx_test_setmouse(600, 100, 0);
  qx_limnar_display();
  EXPECT_EQ(screenat(1, 1), (std::vector<int32_t>{248, 252, 248}));
  EXPECT_EQ(screenat(1, 767), (std::vector<int32_t>{0, 0, 0})) << "the box at the bottom";
}

// The zoomed, filtered view equals the whole picture enlarged and drawn
// shifted by the scroll.
TEST_F(qx_limnar_state_f, zoomed_view_equals_the_whole_enlargement) {
  std::mt19937 rng(8);
  for (int32_t depth : {8, 32})
    for (int32_t zoom : {1, 3})
      for (int32_t flags : {int32_t{QX_LIMNAR_CHANNELS}, int32_t{QX_LIMNAR_ALPHA}, QX_LIMNAR_RED | QX_LIMNAR_BLUE}) {
        qx_limnar_setbitmap(qx_test_drawpicture(300, 200, depth, rng));
        SS.zoom = zoom;
        SS.flags = flags;
        SS.viewx = 37 * zoom;
        SS.viewy = 21 * zoom + 1;
        qx_test_setmouse(0, 0, 0);
        qx_limnar_display();
        const std::string shown = screenhex();
        // The whole enlargement, made the plain way.
        qx_tbitmap* whole = qx_bitmap_copy(SS.bitmap);
        qx_bitmap_convert(whole, 32);
        for (int32_t y = 0; y < 200; ++y)
          for (int32_t x = 0; x < 300; ++x) {
            int32_t a, r, g, b;
            qx_bitmap_getpixel(whole, x, y, &a, &r, &g, &b);
            if (flags == QX_LIMNAR_ALPHA) r = g = b = a;
            if (flags == (QX_LIMNAR_RED | QX_LIMNAR_BLUE)) g = 0;
            qx_bitmap_setrawpixel(whole, x, y, 0);
            uint8_t* p = qx_bitmap_getpicture(whole) + 4 * (y * 300 + x);
            p[0] = static_cast<uint8_t>(a), p[1] = static_cast<uint8_t>(r), p[2] = static_cast<uint8_t>(g),
            p[3] = static_cast<uint8_t>(b);
          }
        qx_bitmap_changesize(whole, 300 << zoom, 200 << zoom);
        qx_screen_clear();
        qx_screen_drawbitmap(-SS.viewx, -SS.viewy, whole, 0, 255, 255, 255, 255);
        qx_bitmap_free(whole);
        EXPECT_EQ(shown, screenhex()) << "depth " << depth << " zoom " << zoom << " flags " << flags;
      }
}

// Zoom 3 of an 8192 x 8192 picture would be 16 GiB enlarged: only the
// screen's part is made.
TEST_F(qx_limnar_state_f, huge_picture_zoomed_takes_only_the_screens_part) {
  qx_tbitmap* b = qx_bitmap_create("huge", 8192, 8192, 8);
  qx_bitmap_drawbox(b, 8000, 8000, 192, 192, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_limnar_setbitmap(b);
  qx_limnar_setbrush(qx_bitmap_create("brush", 4096, 4096, 8));
  SS.zoom = 3;
  SS.flags = QX_LIMNAR_ALPHA | QX_LIMNAR_RED;
  SS.viewx = 70000;
  SS.viewy = 8000 * 8;
  qx_test_setmouse(512, 384, 0);
  const uint32_t before = qx_lowmem_getused();
  qx_limnar_display();
  const uint32_t grown = qx_lowmem_getused() - before;
  EXPECT_LT(grown, 3u * 1024 * 768 * 4) << "at most the screen's part of the picture and of the brush";
  EXPECT_EQ(SS.viewx, 8192 * 8 - 1024);
}

TEST_F(qx_limnar_state_f, undo_swaps_picture_and_file_name) {
  qx_limnar_undo();  // nothing recorded: nothing happens
  EXPECT_EQ(SS.bitmap, nullptr);
  qx_tbitmap* first = qx_bitmap_create("first", 4, 4, 24);
  qx_limnar_setbitmap(first);
  qx_str_copy(SS.filename, "first.lmd");
  qx_limnar_recordundo();
  qx_bitmap_setname(SS.bitmap, "changed");
  qx_str_copy(SS.filename, "changed.lmd");
  qx_limnar_undo();
  EXPECT_STREQ(qx_bitmap_getname(SS.bitmap), "first");
  EXPECT_STREQ(SS.filename, "first.lmd");
  qx_limnar_undo();
  EXPECT_STREQ(qx_bitmap_getname(SS.bitmap), "changed");
  EXPECT_STREQ(SS.filename, "changed.lmd");
  EXPECT_EQ(SS.bitmap, first) << "a second undo redoes";
}

// Setting the current picture or brush again keeps it alive.
TEST_F(qx_limnar_state_f, setting_the_current_one_again_keeps_it) {
  qx_tbitmap* b = qx_bitmap_create("kept", 3, 3, 24);
  qx_limnar_setbitmap(b);
  qx_limnar_setbitmap(b);
  EXPECT_STREQ(qx_bitmap_getname(qx_limnar_getbitmap()), "kept");
  qx_tbitmap* brush = qx_bitmap_create("brush", 2, 2, 32);
  qx_limnar_setbrush(brush);
  qx_limnar_setbrush(brush);
  EXPECT_STREQ(qx_bitmap_getname(qx_limnar_getbrush()), "brush");
}

// The picture dialogs: a new picture of the sizes asked for, the canvas
// cut or resampled.
TEST_F(qx_limnar_state_f, picture_dialogs) {
  qx_limnar_setbitmap(qx_bitmap_create("old", 4, 4, 32));
  qx_str_copy(SS.filename, "old.lmd");
  dialogs->numbers = {40, 30, 8};
  qx_limnar_newpicture();
  EXPECT_EQ(dialogs->titles(), (std::vector<std::string>{"Bitmap size x", "Bitmap size y", "Bitmap bit per pixel"}));
  EXPECT_STREQ(qx_bitmap_getname(SS.bitmap), "Limnar");
  EXPECT_EQ(qx_bitmap_getsizex(SS.bitmap), 40);
  EXPECT_EQ(qx_bitmap_getsizey(SS.bitmap), 30);
  EXPECT_EQ(qx_bitmap_getbitpixel(SS.bitmap), 8);
  EXPECT_STREQ(SS.filename, "");
  EXPECT_STREQ(qx_bitmap_getname(SS.undobitmap), "old");
  // Cancelled dialogs keep the values: the screen's size at 24 bits.
  qx_limnar_newpicture();
  EXPECT_EQ(qx_bitmap_getsizex(SS.bitmap), 1024);
  EXPECT_EQ(qx_bitmap_getbitpixel(SS.bitmap), 24);

  qx_tbitmap* b = qx_bitmap_create("pix", 2, 2, 32);
  qx_bitmap_drawpixel(b, 1, 1, 255, 50, 60, 70, 0, 255, 255, 255, 255);
  qx_limnar_setbitmap(b);
  dialogs->numbers = {3, 3, 32};
  qx_limnar_setsize();
  EXPECT_EQ(qx_bitmap_getrawpixel(SS.bitmap, 1, 1), qx_bitmap_getrawpixel(SS.undobitmap, 1, 1));
  EXPECT_EQ(qx_bitmap_getrawpixel(SS.bitmap, 2, 2), 0);
  dialogs->numbers = {6, 6, 24};
  qx_limnar_changesize();
  int32_t a, r, g, bl;
  qx_bitmap_getpixel(SS.bitmap, 3, 3, &a, &r, &g, &bl);
  EXPECT_EQ(r, 50) << "resampled";
  EXPECT_EQ(qx_bitmap_getbitpixel(SS.bitmap), 24);
}

// Plug-in formats join the dialogs' type lists.
void* loadextension() {
  if (char* text = static_cast<char*>(qx_plugin_callbackgetvoidparameter(1))) qx_str_copy(text, "xyz");
  return nullptr;
}
int32_t saveextension() {
  if (char* text = static_cast<char*>(qx_plugin_callbackgetvoidparameter(2))) qx_str_copy(text, "qqq");
  return 0;
}

TEST_F(qx_limnar_state_f, load_and_save_dialogs) {
  qx_test_hook load("qx_bitmap_extensionload", loadextension);
  qx_test_hook save("qx_bitmap_extensionsave", saveextension);
  qx_tbitmap* pic = qx_bitmap_create("pic", 3, 2, 24);
  qx_bitmap_drawpixel(pic, 2, 1, 255, 10, 20, 30, 0, 255, 255, 255, 255);
  qx_limnar_setbitmap(pic);
  const std::string tga = infolder(folder, "pic.tga");
  dialogs->paths = {tga};
  qx_limnar_saveas(pic);
  ASSERT_EQ(dialogs->log.size(), 1u);
  EXPECT_EQ(dialogs->log[0].title, "Save picture");
  EXPECT_EQ(dialogs->log[0].rows[0], "lmd,lmr,tga,gif,bmp,qqq");
  EXPECT_EQ(SS.filename, tga);

  dialogs->paths = {tga, ""};
  qx_tbitmap* loaded = qx_limnar_load();
  EXPECT_EQ(dialogs->log[1].title, "Load picture");
  EXPECT_EQ(dialogs->log[1].rows[0], "lmd,lmr,tga,bmp,dds,gif,iff,lbm,pcx,xyz");
  ASSERT_NE(loaded, nullptr);
  int32_t a, r, g, b;
  qx_bitmap_getpixel(loaded, 2, 1, &a, &r, &g, &b);
  EXPECT_EQ((std::vector<int32_t>{r, g, b}), (std::vector<int32_t>{10, 20, 30}));
  qx_bitmap_free(loaded);
  EXPECT_EQ(qx_limnar_load(), nullptr) << "cancelled";
  EXPECT_EQ(SS.filename, tga) << "a cancelled dialog keeps the file name";

  // Save with the file there: a ".bak" of the old file, then the new one.
  std::ofstream(tga, std::ios::binary) << "old bytes";
  qx_limnar_save(pic);
  std::ifstream bak(tga + ".bak", std::ios::binary);
  std::string old((std::istreambuf_iterator<char>(bak)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old, "old bytes");
  EXPECT_GT(qx_file_getsize(tga.c_str()), 18);

  // Save with the file gone: asks as save as.
  const size_t asked = dialogs->log.size();
  qx_str_copy(SS.filename, infolder(folder, "gone.tga").c_str());
  qx_limnar_save(pic);
  ASSERT_EQ(dialogs->log.size(), asked + 1);
  EXPECT_EQ(dialogs->log.back().title, "Save picture");
  qx_limnar_save(nullptr);
  qx_limnar_saveas(nullptr);
  EXPECT_EQ(dialogs->log.size(), asked + 1) << "none saves nothing";
}

// Names typed into the toolkit's file selector, its type row at lmd: a
// typed extension of a format the editor writes decides the format, a name
// without one takes the type shown, one no writer takes is refused; a
// picture that does not open is said under the name typed, with the reason.
TEST_F(qx_limnar_state_f, typed_names_keep_their_extension) {
  dialogs->typednames();
  qx_tbitmap* pic = qx_bitmap_create("pic", 3, 2, 24);
  qx_limnar_setbitmap(pic);
  const auto bytes = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::ofstream(infolder(folder, "picture.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n not read here";
  struct namecase {
    const char* name;
    bool save;
    std::string typed;
    std::string file;     // written (save) or the picture's file name after (load)
    std::string magic;    // the written file's first bytes
    std::string request;  // what a request box said, "" for none
  };
  const std::string bmp = infolder(folder, "crate_drawn.bmp"), png = infolder(folder, "picture.png");
  const std::string missing = infolder(folder, "gone.png"), bare = infolder(folder, "crate");
  const namecase cases[] = {
      {"a typed .bmp writes a BMP", true, bmp, bmp, "BM", ""},
      {"a name without extension takes the type shown", true, bare, bare + ".lmd", "LMND", ""},
      {"an extension no writer takes is refused", true, png, bare + ".lmd", "",
       "The picture is not saved:\n" + png + "\nPictures are saved as lmd,lmr,tga,gif,bmp."},
      {"a typed .bmp loads that file", false, bmp, bmp, "", ""},
      {"a missing picture named as typed", false, missing, bmp, "",
       "The picture cannot be opened:\n" + missing + "\nThe file is missing or empty."},
      {"a format no reader knows", false, png, bmp, "",
       "The picture cannot be opened:\n" + png + "\nNo reader takes pictures named .png."},
  };
  for (const namecase& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->log.clear();
    dialogs->typed = {c.typed};
    if (c.save) {
      qx_limnar_saveas(pic);
    } else {
      qx_tbitmap* loaded = qx_limnar_load();
      EXPECT_EQ(loaded != nullptr, c.request.empty());
      qx_bitmap_free(loaded);
    }
    EXPECT_EQ(SS.filename, c.file);
    if (!c.magic.empty()) { EXPECT_EQ(bytes(c.file).substr(0, c.magic.size()), c.magic); }
    std::vector<std::string> said;
    for (const auto& a : dialogs->log)
      if (a.title.rfind("The picture", 0) == 0) said.push_back(a.title);
    EXPECT_EQ(said, c.request.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.request});
  }
  for (const char* never : {"crate_drawn.lmd", "picture.lmd", "gone.lmd"})
    EXPECT_FALSE(std::filesystem::exists(infolder(folder, never))) << never;
}

// An lmd file is written packed at the level picked in the list; Cancel
// takes the engine's pack setting. The bitmap itself stays as it was.
TEST_F(qx_limnar_state_f, lmd_asks_the_pack_level) {
  qx_tbitmap* pic = qx_bitmap_create("pic", 32, 32, 24);
  qx_limnar_setbitmap(pic);
  qx_tfield* settings = qx_field_new();
  qx_field_insertkey(settings, "morvatin_pack", "4", "int");
  qx_sys_setfield(settings);
  const struct {
    int32_t row;
    int32_t level;
  } rows[] = {{3, 3}, {-1, 4}, {0, 0}};
  for (const auto& r : rows) {
    const std::string file = infolder(folder, "pic" + std::to_string(r.level) + ".LMD");
    dialogs->paths = {file};
    dialogs->rows = {r.row};
    qx_limnar_saveas(pic);
    ASSERT_FALSE(dialogs->log.empty());
    const auto& listed = dialogs->log.back().rows;
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed[5], "Crunch level 5 (default)");
    EXPECT_EQ(listed[9], "Crunch level 9");
    qx_tbitmap* back = qx_bitmap_load(file.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(qx_bitmap_getcrunch(back), r.level);
    qx_bitmap_free(back);
    EXPECT_EQ(qx_bitmap_getcrunch(pic), 0);
  }
  qx_sys_setfield(nullptr);
  qx_field_free(settings);
}

// The TGA and GIF the editor writes read back with the same pixels by
// Pillow and by ImageMagick; a save that fails keeps the old file.
TEST_F(qx_limnar_state_f, saved_files_read_by_other_tools) {
  qx_tbitmap* pic = qx_bitmap_create("pic", 5, 3, 24);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      qx_bitmap_drawpixel(pic, x, y, 255, 40 * x, 80 * y, x == y ? 255 : 0, 0, 255, 255, 255, 255);
  qx_limnar_setbitmap(pic);
  // The pixels as read back: the picture's own for TGA, its 8-bit form for
  // GIF (the format holds a palette).
  auto pixelsof = [](qx_tbitmap* b) {
    std::string text;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        int32_t a, r, g, bl;
        qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
        text += std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(bl) + ";";
      }
    return text;
  };
  qx_tbitmap* indexed = qx_bitmap_copy(pic);
  qx_bitmap_convert(indexed, 8);
  const std::string want[2] = {pixelsof(pic), pixelsof(indexed)};
  qx_bitmap_free(indexed);
  for (int32_t k = 0; k < 2; ++k) {
    const char* ext = k == 0 ? "tga" : "gif";
    const std::string file = infolder(folder, std::string("out.") + ext);
    dialogs->paths = {file};
    qx_limnar_saveas(pic);
    bool ok = false;
    std::string out = qx_test_python(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.stdin.read().strip()).convert('RGB')\n"
        "print(''.join('%d,%d,%d;' % im.getpixel((x, y)) for y in range(im.size[1]) for x in range(im.size[0])))\n",
        file, &ok);
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out, want[k] + "\n") << ext;
    const std::string command = "identify -format '%w %h' '" + file + "' > '" + file + ".txt' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << ext;
    std::ifstream size(file + ".txt");
    std::string text((std::istreambuf_iterator<char>(size)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "5 3") << ext;
  }
  // An lmr file cannot hold 70,000 columns: the old file stays.
  const std::string lmr = infolder(folder, "keep.lmr");
  std::ofstream(lmr, std::ios::binary) << "keep me";
  qx_limnar_setbitmap(qx_bitmap_create("wide", 70000, 1, 8));
  qx_str_copy(SS.filename, lmr.c_str());
  qx_limnar_save(SS.bitmap);
  std::ifstream kept(lmr, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep me");
  // A file that is no picture loads as none.
  const std::string junk = infolder(folder, "junk.tga");
  std::ofstream(junk, std::ios::binary) << "no picture at all";
  dialogs->paths = {junk};
  EXPECT_EQ(qx_limnar_load(), nullptr);
  EXPECT_EQ(std::string(SS.filename), lmr) << "the name of a file not read is not taken";
}

// What Save writes, Open reads back the same: a picture is written in the
// format its name says, bmp included, at its own depth. A name no writer
// takes is refused with a word and nothing written; a picture that cannot
// be opened is named with the reader's reason.
TEST_F(qx_limnar_state_f, saved_as_named_and_opened_again) {
  for (int32_t depth : {8, 16, 24, 32}) {
    for (const char* name : {"pic.bmp", "PIC.BMP"}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(depth));
      qx_tbitmap* pic = qx_bitmap_create("pic", 13, 7, depth);
      for (int32_t i = 0; i < pic->size; ++i) pic->picture[i] = static_cast<uint8_t>(i * 37 + depth);
      for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(pic, i, 255, i, 255 - i, i / 2);
      qx_limnar_setbitmap(pic);
      const std::string file = infolder(folder, std::to_string(depth) + name);
      dialogs->paths = {file, file};
      qx_limnar_saveas(pic);
      qx_tbitmap* back = qx_limnar_load();
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->bitpixel, depth);
      EXPECT_EQ(qx_test_hex(back->picture, back->size), qx_test_hex(pic->picture, pic->size));
      if (depth == 8) {
        EXPECT_EQ(qx_test_hex(back->palette, 1024), qx_test_hex(pic->palette, 1024));
      }
      qx_bitmap_free(back);
    }
  }
  EXPECT_EQ(dialogs->titles().size(), 16u) << "no request: every file was written and read";

  dialogs->log.clear();
  for (const char* name : {"pic.jpg", "pic", "pic.pcx"}) {
    SCOPED_TRACE(name);
    const std::string file = infolder(folder, name);
    dialogs->paths = {file};
    qx_limnar_saveas(SS.bitmap);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(dialogs->log.size(), 2u);
    EXPECT_EQ(dialogs->log[1].title, "The picture is not saved:\n" + file + "\nPictures are saved as lmd,lmr,tga,gif,bmp.");
    dialogs->log.clear();
  }

  // A grey TGA of 16 bits: refused, and said why.
  const std::string grey = infolder(folder, "grey16.tga");
  std::ofstream(grey, std::ios::binary) << std::string("\0\0\3\0\0\0\0\0\0\0\0\0\1\0\1\0\x10\x20\0\0", 20);
  dialogs->paths = {grey};
  EXPECT_EQ(qx_limnar_load(), nullptr);
  ASSERT_EQ(dialogs->log.size(), 2u);
  EXPECT_EQ(dialogs->log[1].title,
            "The picture cannot be opened:\n" + grey + "\nGrey TGA pictures of 16 bits per pixel are not read (8 bits are).");
}

// Missing pointers reach the operations as script errors, reported once
// with this module's source, and change nothing.
TEST_F(qx_limnar_state_f, bindings_report_missing_pointers) {
  qx_tbitmap* kept = qx_bitmap_create("kept", 2, 2, 24);
  qx_limnar_setbitmap(kept);
  for (const char* name : {"qx_limnar_setbitmap", "qx_limnar_setbrush", "qx_limnar_save", "qx_limnar_saveas"}) {
    qx_test_kesfresh fresh;
    dialogs = std::make_unique<qx_test_limnardialogs>();
    const std::string source = std::string("callcfunction ") + name + ", 0\nend 0\n";
    qx_tkesclass* c = fresh.assemble("Limnar", source.c_str());
    ASSERT_NE(c, nullptr);
    qx_limnar_ginstall(c);
    std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0.0f, 0); });
    ASSERT_EQ(lines.size(), 5u) << name;
    EXPECT_NE(lines[3].find("qx_limnar"), std::string::npos) << lines[3];
    EXPECT_EQ(SS.bitmap, kept) << name;
    EXPECT_TRUE(dialogs->log.empty()) << name;
  }
}

// The header class passes the wrapped bitmaps and hands back the bitmaps'
// own wrappers.
TEST_F(qx_limnar_state_f, header_class) {
  qx_bitmap* pic = qx_bitmap::create("pic", 4, 4, 24);
  qx_limnar::setbitmap(pic);
  EXPECT_EQ(qx_limnar::getbitmap(), pic);
  EXPECT_EQ(qx_limnar::getbrush(), nullptr);
  qx_tbitmap* bare = qx_bitmap_create("bare", 2, 2, 32);
  qx_limnar_setbrush(bare);
  qx_bitmap* wrapped = qx_limnar::getbrush();
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->getbitmap(), bare);
  EXPECT_EQ(qx_limnar::getbrush(), wrapped) << "the same wrapper again";
  qx_limnar::setbrushcolor(1, 2, 3, 4);
  int32_t a, r, g, b;
  qx_limnar::getbrushcolor(&a, &r, &g, &b);
  EXPECT_EQ((std::vector<int32_t>{a, r, g, b}), (std::vector<int32_t>{1, 2, 3, 4}));
  qx_limnar::recordundo();
  qx_limnar::undo();
  EXPECT_NE(qx_limnar::getbitmap(), pic) << "undo put the copy in place";
  qx_limnar::setbrush(nullptr);
  EXPECT_EQ(qx_limnar_getbrush(), nullptr);
}

}  // namespace
