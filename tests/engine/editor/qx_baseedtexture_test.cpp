// The texture editor driven by clicks and its menu on a level whose world
// has three textures: thumbnails in the boxes of the first three, a click
// on an empty box ignored, a click on a texture opening its material
// dialog; the statistic; every texture exported as TGA and GIF and read
// back by Pillow and ImageMagick; imported from files Pillow wrote, with one
// warning per missing file; one texture edited in the image editor, kept or
// not. The thumbnail lines are checked on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedwork.h"
#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_material3d.h"
#include "qx_scn3d.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_limnar.h"
#include "qx_world3d.h"

namespace {

// The colour of texture i, solid.
int32_t texturered(int32_t) { return 200; }
int32_t texturegreen(int32_t i) { return 40 + 80 * i; }
int32_t textureblue(int32_t) { return 16; }

qx_tbitmap* solidtexture(const char* name, int32_t i, int32_t size) {
  qx_tbitmap* b = qx_bitmap_create(name, size, size, 24);
  qx_bitmap_drawbox(b, 0, 0, size, size, 255, texturered(i), texturegreen(i), textureblue(i), 0, 255, 255, 255, 255);
  return b;
}

int32_t consolopened = 0;
int32_t textureconsol() {
  ++consolopened;
  return 0;
}

class qx_baseed_texturewindow : public qx_test_limnar {
 protected:
  qx_test_folder folder;
  qx_tbase* level = nullptr;
  std::unique_ptr<qx_test_hook> consol;

  void SetUp() override {
    qx_test_limnar::SetUp();
    consol = std::make_unique<qx_test_hook>("qx_winbox_consolcb", textureconsol);
    consolopened = 0;
    level = qx_baseed_newbase(nullptr);
  }
  void TearDown() override {
    stop();
    qx_base_free(level);
    consol.reset();
    qx_test_limnar::TearDown();
  }
  qx_tworld3d* world() const { return qx_base_getworld3d(level); }
  // The level's world made of the textures alone: a box on each.
  void addtextures(const std::vector<std::string>& names, int32_t size = 32) {
    qx_tscn3d* scene = qx_scn3d_new();
    for (size_t i = 0; i < names.size(); ++i) {
      const int32_t slot = qx_scn3d_insertmaterial3d(scene, solidtexture(names[i].c_str(), static_cast<int32_t>(i), size));
      qx_scn3d_createbox(scene, names[i].c_str(), 100.0f * static_cast<float>(i), 0, 0, 10, 10, 10, slot, 12, 255, 255,
                         255, 255);
    }
    qx_base_insertworld3d(level, qx_world3d_build("textures", scene));
  }
  qx_tbitmap* texture(int32_t i) const {
    return qx_material3d_getbitmap(qx_world3d_getindexedmaterial3d(world(), i));
  }

  // The editor's window: 289 x 174 units and its menu strip, centred.
  static place editor() { return window(2 * 289 + 2, 2 * 174 + 20); }
  // Drops the File menu and clicks its item (1 "Import all", 2 "Export
  // all", 3 "Statistic", 5 "Exit").
  void file(int32_t item) {
    const place p = editor();
    const int32_t ch = qx_winbox_getfontsizey(2), th = skiny(QX_WB_SKIN_WINBUTTON);
    const int32_t x = p.cx + 5, listy = p.y + th + ch + 4;
    click(x + 3, p.y + th + 4);
    click(x + 20, listy + 10 + (item - 1) * ch + 2);
  }
  void gadget(const char* name) {
    const std::string n = name;
    clickat([n](int32_t* x, int32_t* y) { qx_test_limnargadget(n.c_str(), x, y); });
  }
  void run() {
    play();
    qx_baseed_textureeditor(level);
    EXPECT_LE(remaining(), 1) << "the editor left before the script ended";
    stop();
  }
  static uint16_t shown(int32_t x, int32_t y) {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    const uint8_t* q = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * static_cast<size_t>(x);
    return static_cast<uint16_t>(q[0] | q[1] << 8);
  }
  static uint16_t rgb565(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
  }
};

// Three textures: the boxes of the first three show them, the others stay
// empty; "Text5" ignores its click, "Text1" opens the material dialog
// (closed again before the editor is).
TEST_F(qx_baseed_texturewindow, boxes_show_the_textures_and_open_their_dialog) {
  addtextures({"tex/stone.lmd", "tex/brick.lmd", "tex/cloth.lmd"});
  const place p = editor();
  std::vector<uint16_t> seen;
  whenpolled([&] {
    // Inside each box's thumbnail, at (2, 10) + 8 units of the top row and
    // (2, 97) + 8 of the bottom one.
    const int32_t xs[4] = {2, 71, 140, 209};
    for (int32_t ux : xs) seen.push_back(shown(p.gx(ux, 20), p.gy(10, 20)));
    seen.push_back(shown(p.gx(2, 20), p.gy(97, 20)));
  });
  click(p.gx(71, 20), p.gy(97, 20));  // Text5: no texture
  click(p.gx(71, 20), p.gy(10, 20));  // Text1: the material dialog
  close(unitwindow(200, 77));
  close(p);
  run();
  ASSERT_EQ(seen.size(), 5u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(seen[i], rgb565(texturered(i), texturegreen(i), textureblue(i))) << i;
  for (int32_t k = 3; k < 5; ++k)
    for (int32_t i = 0; i < 3; ++i) EXPECT_NE(seen[k], rgb565(texturered(i), texturegreen(i), textureblue(i)));
  // Without a level or a world the window does not open.
  qx_baseed_textureeditor(nullptr);
  qx_tbase* bare = qx_base_new();
  qx_baseed_textureeditor(bare);
  qx_base_free(bare);
}

TEST_F(qx_baseed_texturewindow, thumbnail_lines_cut_to_17) {
  qx_tbitmap* b = qx_bitmap_create("textures/averyveryverylongname.tga", 64, 32, 24);
  qx_bitmap_drawbox(b, 0, 0, 32, 32, 255, 255, 0, 0, 0, 255, 255, 255, 255);
  qx_bitmap_drawbox(b, 32, 0, 32, 32, 255, 0, 0, 255, 0, 255, 255, 255, 255);
  qx_tbitmap* thumbnail = qx_baseed_texturethumbnail(b);
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(qx_bitmap_getsizex(thumbnail), 128);
  EXPECT_EQ(qx_bitmap_getsizey(thumbnail), 128);
  EXPECT_EQ(qx_bitmap_getbitpixel(thumbnail), 16);
  char lines[3][512];
  qx_baseed_texturelines(b, thumbnail, lines);
  EXPECT_STREQ(lines[0], "averyveryverylong");
  EXPECT_STREQ(lines[1], "64*32*24*0*rgb");
  EXPECT_STREQ(lines[2], ("2*" + std::to_string(64 * 32 * 3 + 1536)).c_str());
  qx_bitmap_free(thumbnail);
  qx_bitmap_free(b);
}

// One 256 x 256 texture: 65600 for 8 bits, 33792 for 4; then the console.
TEST_F(qx_baseed_texturewindow, statistic_of_one_texture) {
  addtextures({"stat.lmd"}, 256);
  file(3);
  file(5);
  std::vector<std::string> said = qx_test_printed([&] { run(); });
  auto has = [&](const std::string& line) {
    for (const std::string& s : said)
      if (s == line) return true;
    return false;
  };
  EXPECT_TRUE(has("Number of textures: 1"));
  EXPECT_TRUE(has("Texture size 8 bits in video memory: 65600"));
  EXPECT_TRUE(has("Texture size 4 bits in video memory: 33792"));
  EXPECT_TRUE(has("Texture size 16 bits in video memory: 131072"));
  EXPECT_TRUE(has("Texture size 32 bits in video memory: 262144"));
  EXPECT_EQ(consolopened, 1);
}

// Export as TGA, then as GIF, into the current directory under the bare
// names; read back by Pillow (size, colour within RGB565 rounding) and
// identified by ImageMagick. A closed format list writes nothing.
TEST_F(qx_baseed_texturewindow, export_all_as_tga_and_gif) {
  addtextures({"maps/stone.lmd", "maps/brick.lmd", "maps/cloth.lmd"}, 16);
  dialogs->rows = {2, 3, -1};
  file(2);
  file(2);
  file(2);
  file(5);
  run();
  const std::vector<std::string> titles = dialogs->titles();
  EXPECT_EQ(titles, (std::vector<std::string>{"Select picture format to export", "Select directory",
                                              "Select picture format to export", "Select directory",
                                              "Select picture format to export"}));
  EXPECT_EQ(dialogs->log[0].rows,
            (std::vector<std::string>{"Lmd - Quorin Limnar file format", "Lmr - Old Quorin Limnar 4 file format",
                                      "Tga - Targa file format", "Gif - Compuserve file format"}));
  bool ok = false;
  const std::string out = qx_test_python(
      "import subprocess\nfrom PIL import Image\n"
      "for name in ['stone', 'brick', 'cloth']:\n"
      "    for ext in ['tga', 'gif']:\n"
      "        im = Image.open(name + '.' + ext).convert('RGB')\n"
      "        ident = subprocess.run(['identify', '-format', '%w %h', name + '.' + ext], capture_output=True,\n"
      "                               text=True).stdout\n"
      "        print(name, ext, im.size[0], im.size[1], ident, *im.getpixel((5, 5)))\n",
      "", &ok);
  ASSERT_TRUE(ok) << out;
  std::istringstream lines(out);
  const char* names[3] = {"stone", "brick", "cloth"};
  for (int32_t i = 0; i < 3; ++i)
    for (const char* ext : {"tga", "gif"}) {
      std::string name, format;
      int32_t w = 0, h = 0, iw = 0, ih = 0, r = 0, g = 0, b = 0;
      lines >> name >> format >> w >> h >> iw >> ih >> r >> g >> b;
      SCOPED_TRACE(name + "." + format);
      EXPECT_EQ(name, names[i]);
      EXPECT_EQ(format, ext);
      EXPECT_EQ(w, qx_bitmap_getsizex(texture(i)));
      EXPECT_EQ(h, qx_bitmap_getsizey(texture(i)));
      EXPECT_EQ(iw, w);
      EXPECT_EQ(ih, h);
      EXPECT_NEAR(r, texturered(i), 8);
      EXPECT_NEAR(g, texturegreen(i), 8);
      EXPECT_NEAR(b, textureblue(i), 8);
    }
  EXPECT_TRUE(qx_test_readfile("stone.lmd").empty());
}

// Import from TGA files Pillow wrote: the two found replace their
// textures' pictures; the missing world texture and the level's own bitmap
// give one red warning each and stay as they were, and one box names the
// last with why and says how many failed.
TEST_F(qx_baseed_texturewindow, import_all_with_missing_files) {
  addtextures({"maps/stone.lmd", "maps/brick.lmd", "maps/cloth.lmd"}, 16);
  qx_base_insertbitmap(level, solidtexture("extra.lmd", 0, 8));
  const int32_t extrabefore = qx_bitmap_getsizex(qx_base_getindexedbitmap(level, 0));
  bool ok = false;
  const std::string out = qx_test_python(
      "from PIL import Image\n"
      "Image.new('RGB', (64, 64), (10, 250, 70)).save('stone.tga')\n"
      "Image.new('RGB', (128, 64), (90, 0, 180)).save('brick.tga')\n",
      "", &ok);
  ASSERT_TRUE(ok) << out;
  // The progress shown, without its frames (each would take a frame of the
  // script).
  static std::vector<std::string> shownprogress;
  shownprogress.clear();
  qx_test_hook progress("qx_winbox_progresscb", +[]() -> int32_t {
    shownprogress.push_back(std::string(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1))) + " " +
                            std::to_string(qx_plugin_callbackgetintparameter(3)));
    return 0;
  });
  dialogs->rows = {2};
  file(1);
  file(5);
  std::vector<std::string> said = qx_test_printed([&] { run(); });
  const std::string w = "Importing world3d textures... ", b = "Importing base textures... ";
  EXPECT_EQ(shownprogress,
            (std::vector<std::string>{w + "0", w + "0", w + "85", w + "170", w + "256", b + "0", b + "256"}));
  std::vector<std::string> warnings;
  for (const std::string& s : said)
    if (s.rfind("Warning, texture not found: ", 0) == 0) warnings.push_back(s);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Warning, texture not found: cloth.tga",
                                                "Warning, texture not found: extra.tga"}));
  const std::vector<std::string> titles = dialogs->titles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(),
                       "The file could not be read:\n" + folder.folder +
                           "extra.tga\nNo such file or directory.\n2 reads failed: the console names each."),
            1);
  EXPECT_EQ(qx_bitmap_getsizex(texture(0)), 64);
  EXPECT_EQ(qx_bitmap_getsizey(texture(0)), 64);
  EXPECT_EQ(qx_bitmap_getsizex(texture(1)), 128);
  EXPECT_EQ(qx_bitmap_getsizex(texture(2)), 32);
  EXPECT_EQ(qx_bitmap_getsizex(qx_base_getindexedbitmap(level, 0)), extrabefore);
  EXPECT_EQ(qx_world3d_getnbmaterial3d(world()), 3);
}

// One texture in the image editor: a picture loaded there, then "Quit";
// Cancel keeps the texture, Ok takes the picture under the texture's name.
TEST_F(qx_baseed_texturewindow, edit_texture_kept_or_not) {
  addtextures({"maps/stone.lmd", "maps/brick.lmd"}, 16);
  bool ok = false;
  qx_test_python("from PIL import Image\nImage.new('RGB', (6, 10), (1, 2, 3)).save('painted.tga')\n", "", &ok);
  ASSERT_TRUE(ok);
  struct editcase {
    const char* name;
    int32_t answer;  // the save request: 0 Ok, -1 Cancel
    int32_t width;
  };
  for (const editcase& c : {editcase{"cancel", -1, 32}, editcase{"ok", 0, 6}}) {
    SCOPED_TRACE(c.name);
    dialogs->paths = {folder.folder + "painted.tga"};
    dialogs->requests = {0, c.answer};
    gadget("Load");
    gadget("Quit");
    play();
    qx_baseed_edittexture(level, 1);
    stop();
    EXPECT_EQ(qx_bitmap_getsizex(texture(1)), c.width);
    EXPECT_STREQ(qx_bitmap_getname(texture(1)), "brick");
    EXPECT_EQ(qx_bitmap_getsizex(texture(0)), 32);
    EXPECT_EQ(dialogs->titles().back(), "Do you want to save your modifications?");
  }
  // An index outside the textures, or a closed chooser, edits nothing.
  dialogs->log.clear();
  qx_baseed_edittexture(level, 2);
  dialogs->rows = {-1};
  qx_baseed_edittexture(level, -1);
  EXPECT_EQ(dialogs->titles(), std::vector<std::string>{"Select texture"});
}

}  // namespace
