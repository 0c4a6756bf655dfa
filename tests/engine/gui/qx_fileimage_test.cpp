// The engine's file image: its members in their fixed order with the sizes
// the toolkit's geometry needs, the same bytes from every run of the maker,
// and the toolkit's fonts measured against Python reading the same PCF
// fonts independently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_winbox.h"

namespace {

struct member {
  const char* name;
  int32_t sizex, sizey;  // 0: any size
  int32_t bitpixel;      // 0: any depth
};

// The members in the image's order; the sizes follow the toolkit's
// geometry (title bar, scroller tracks and zones, 14 x 14 check box, the
// button as high as font 1 plus 8, the picker's slider panel when doubled,
// 60 icons 20 a row of 24 x 24, font sheets 16 cells a row from code 32 to
// 255).
const member kmembers[] = {
    {"winbox/logomorvatin.lmd", 0, 0, 0},
    {"winbox/font_morvatinlow.lmd", 16 * 4, 14 * 6, 8},
    {"winbox/font_morvatinbold.lmd", 16 * 8, 14 * 12, 8},
    {"winbox/font_morvatinmonospaced.lmd", 16 * 8, 14 * 12, 8},
    {"winbox/font_morvatinproportional.lmd", 16 * 8, 14 * 12, 8},
    {"winbox/icons.lmd", 20 * 24, 3 * 24, 0},
    {"winbox/mainmenu.lmd", 0, 16, 0},
    {"winbox/submenuselect.lmd", 0, 12, 0},
    {"winbox/winbackground.lmd", 0, 0, 0},
    {"winbox/winbutton.lmd", 41, 20, 32},
    {"winbox/winborderleft.lmd", 4, 1, 32},
    {"winbox/winborderright.lmd", 4, 1, 32},
    {"winbox/winborderbottom.lmd", 9, 4, 32},
    {"winbox/button.lmd", 9, 12 + 8, 32},
    {"winbox/hscroller.lmd", 168, 22, 0},
    {"winbox/hcursor.lmd", 12, 18, 0},
    {"winbox/vscroller.lmd", 22, 168, 0},
    {"winbox/vcursor.lmd", 18, 12, 0},
    {"winbox/colorpck.lmd", 352, 216, 0},
    {"winbox/checkbox.lmd", 14, 14, 0},
    {"winbox/cursor.lmd", 0, 0, 32},
    {"winbox/progressbar.lmd", 3, 16, 0},
    {"splashscreen.lmd", 0, 0, 0},
};

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class qx_fileimage : public qx_test_winbox {};

TEST_F(qx_fileimage, members_in_order_with_their_sizes) {
  mountimage();
  qx_tfilevirtual* c = qx_filevirtual_getnamedfilevirtual("morvatin_filebuffer.dat");
  ASSERT_NE(c, nullptr);
  // The pictures, then the standard script header, precompiled and as
  // source lines.
  ASSERT_EQ(qx_filevirtual_getnbfile(c), static_cast<int32_t>(std::size(kmembers)) + 2);
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kmembers)); ++i) {
    const member& m = kmembers[i];
    SCOPED_TRACE(m.name);
    EXPECT_STREQ(qx_filevirtual_getfilename(c, i), m.name);
    qx_tbitmap* b = qx_bitmap_load(m.name);
    ASSERT_NE(b, nullptr);
    if (m.sizex) {
      EXPECT_EQ(qx_bitmap_getsizex(b), m.sizex);
    }
    if (m.sizey) {
      EXPECT_EQ(qx_bitmap_getsizey(b), m.sizey);
    }
    if (m.bitpixel) {
      EXPECT_EQ(qx_bitmap_getbitpixel(b), m.bitpixel);
    }
    qx_bitmap_free(b);
  }
  EXPECT_EQ(qx_filevirtual_getnamedfile(c, "qx_morvatin.khz"), static_cast<int32_t>(std::size(kmembers)));
  EXPECT_EQ(qx_filevirtual_getnamedfile(c, "qx_morvatin.khs"), static_cast<int32_t>(std::size(kmembers)) + 1);
  // The picker doubled holds the slider panel (content x 400..698, y 254..418).
  EXPECT_GE(2 * kmembers[18].sizex, 700);
  EXPECT_GE(2 * kmembers[18].sizey, 420);
  unmountimage();
}

TEST_F(qx_fileimage, maker_gives_the_same_bytes_every_run) {
  const std::string tool = qx_test_binarypath("../qx_makefileimage");
  const std::string header = qx_test_binarypath("../fileimage/qx_morvatin.khz");
  const std::string source = qx_test_binarypath("../fileimage/qx_morvatin.khs");
  const std::string dir = ::testing::TempDir() + "qx_fileimage_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  for (const char* name : {"/a.dat", "/b.dat"})
    ASSERT_EQ(std::system(("'" + tool + "' '" + dir + name + "' '" + dir + name + ".txt' '" + header + "' '" + source +
                           "' > /dev/null")
                              .c_str()),
              0);
  std::string a = readfile(dir + "/a.dat"), b = readfile(dir + "/b.dat");
  EXPECT_EQ(a.size(), static_cast<size_t>(qx_fileimage_getsize()));
  EXPECT_TRUE(a == b) << "two runs differ";
  EXPECT_TRUE(a == std::string(reinterpret_cast<const char*>(qx_fileimage_getbuffer()), qx_fileimage_getsize()))
      << "the linked image differs from a fresh run";
  std::string notice = readfile(dir + "/a.dat.txt");
  EXPECT_NE(notice.find("Dale Schumacher"), std::string::npos);
  EXPECT_NE(notice.find("Public domain font"), std::string::npos);
  std::system(("rm -rf '" + dir + "'").c_str());
}

// PIL reads the PCF fonts on its own: fixed fonts advance by their cell,
// the proportional one by its glyph's ink moved to the cell's left edge
// (rightmost ink column + 3, at most the cell; no ink: the cell).
TEST_F(qx_fileimage, font_advances_match_python_reading_the_pcf_fonts) {
  const std::string script = R"PY(
import gzip, io
from PIL import PcfFontFile
def glyphs(name):
    f = PcfFontFile.PcfFontFile(io.BytesIO(gzip.open('/usr/share/fonts/X11/misc/%s.pcf.gz' % name).read()))
    return f.glyph
out = []
for font, name, cell, proportional in ((0, '4x6', 4, 0), (1, 'clR8x12', 8, 0), (2, 'clR8x12', 8, 1), (3, 'clB8x12', 8, 0)):
    g = glyphs(name)
    for code in range(32, 128):
        advance = cell
        if proportional and g[code]:
            image = g[code][3]
            xs = [x for x in range(image.size[0]) for y in range(image.size[1]) if image.getpixel((x, y))]
            left = g[code][1][0]
            if xs:
                advance = min(max(xs) - min(xs) + 3, cell)
        out.append(str(advance))
print(' '.join(out))
)PY";
  bool ok = false;
  std::string reference = qx_test_python(script, "", &ok);
  ASSERT_TRUE(ok) << reference;
  std::ostringstream engine;
  for (int32_t font = 0; font < 4; ++font)
    for (int32_t code = 32; code < 128; ++code) engine << (font || code > 32 ? " " : "") << qx_winbox_getfontcellsize(font, code);
  EXPECT_EQ(engine.str() + "\n", reference);
}
