// The image editor's palette operations and filters: the examples worked
// by hand, and tables against the plain Python reference
// (tests/support/qx_limnar_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_mouse.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_draw.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_limnar.h"
#include "qx_test_python.h"

namespace {

// Checks the image editor's palette operations and filters by setting up one shared editor state,
// running an operation that takes no arguments, and reading the result back from that state. This
// reference is the shared state, so a bitmap replaced through qx_limnar_setbitmap is seen here at
// once. Expected values are either worked by hand or come from the Python reference, which takes
// one JSON request per line and answers with one line each. Operations that wait for input get
// their clicks, keys or dialog answers queued before they are called.
qx_tlimnarstate& CS = qx_limnar_state;

// Returns alpha, red, green, blue in that order, so index 1 in the tests below is red and not
// alpha.
std::vector<int32_t> centry(int32_t i) {
  int32_t a, r, g, b;
  qx_bitmap_getpalette(CS.bitmap, i, &a, &r, &g, &b);
  return {a, r, g, b};
}
std::vector<int32_t> pixelat(int32_t x, int32_t y) {
  int32_t a, r, g, b;
  qx_bitmap_getpixel(CS.bitmap, x, y, &a, &r, &g, &b);
  return {a, r, g, b};
}

// Writes the 256 entries as nested [a,r,g,b] lists without spaces. The text serves as an argument
// for the reference, as the value compared with its answer, and as a snapshot to prove that
// nothing changed.
std::string palettejson() {
  std::string s = "[";
  for (int32_t i = 0; i < 256; ++i) {
    std::vector<int32_t> e = centry(i);
    s += std::string(i ? "," : "") + "[" + std::to_string(e[0]) + "," + std::to_string(e[1]) + "," +
         std::to_string(e[2]) + "," + std::to_string(e[3]) + "]";
  }
  return s + "]";
}

class qx_limnar_colors : public qx_test_limnar {
 protected:
  // The base fixture is set up first, then the state gets brush mode 0 and a 24 x 18 picture of 32
  // bits. Tests that need another depth or size install their own picture.
  void SetUp() override {
    qx_test_limnar::SetUp();
    CS.brushmode = 0;
    CS.bitmap = qx_bitmap_create("pic", 24, 18, 32);
  }
  // Clears the settings field before the base teardown, so no settings pointer set by a test
  // reaches the next one.
  void TearDown() override {
    qx_sys_setfield(nullptr);
    qx_test_limnar::TearDown();
  }
};

TEST_F(qx_limnar_colors, default_colours) {
  qx_limnar_colorsdefault();
  EXPECT_EQ(centry(0), (std::vector<int32_t>{255, 0, 135, 0}));
  EXPECT_EQ(centry(128), (std::vector<int32_t>{255, 0, 255, 0}));
  EXPECT_EQ(centry(255), (std::vector<int32_t>{255, 255, 184, 255}));
  EXPECT_NE(CS.undobitmap, nullptr);
  const std::vector<std::string> want = qx_test_limnarreference("{\"op\":\"default\",\"pic\":" + qx_test_limnarpicture(CS.bitmap) + "}\n");
  ASSERT_EQ(want.size(), 1u);
  // The key with its quotes, colon and space is 10 characters long, so the cut starts at the outer
  // bracket of the list. The first "]]" closes the last entry and the list, and adding 2 keeps
  // both brackets.
  std::string colours = want[0].substr(want[0].find("\"colors\": ") + 10);
  colours = colours.substr(0, colours.find("]]") + 2);
  std::string mine = palettejson();
  mine.erase(std::remove(mine.begin(), mine.end(), ' '), mine.end());
  // The reference's answer has spaces between its values and palettejson writes none, so they must
  // go before the texts can be equal.
  colours.erase(std::remove(colours.begin(), colours.end(), ' '), colours.end());
  EXPECT_EQ(mine, colours);
}

TEST_F(qx_limnar_colors, gradient_both_ways_and_too_short) {
  // Each row runs from the last to the current entry, upwards or downwards. Over four steps red
  // grows by 255 / 4 = 63.75 and is cut to a whole number: 63, 127, 191. In the third row the ends
  // are neighbours, so there is nothing between them to fill.
  const struct {
    int32_t last, current;
    std::vector<int32_t> entries, reds;
  } rows[] = {{10, 14, {10, 11, 12, 13, 14}, {0, 63, 127, 191, 255}},
              {14, 10, {14, 13, 12, 11, 10}, {255, 191, 127, 63, 0}},
              {10, 11, {10, 11, 12}, {0, 255, 7}}};
  for (const auto& r : rows) {
    // Entry 12 is a marker. The first two rows must overwrite it with 127, while in the third it
    // lies outside the range and must still be 7.
    qx_bitmap_setpalette(CS.bitmap, 12, 255, 7, 7, 7);
    // Entry 10 is black and the other end white, whichever of the two is the last or the current
    // one.
    qx_bitmap_setpalette(CS.bitmap, r.last, 255, r.last == 10 ? 0 : 255, r.last == 10 ? 0 : 255,
                         r.last == 10 ? 0 : 255);
    qx_bitmap_setpalette(CS.bitmap, r.current, 255, r.current == 10 ? 0 : 255, r.current == 10 ? 0 : 255,
                         r.current == 10 ? 0 : 255);
    CS.lastpalette = r.last;
    CS.currentpalette = r.current;
    qx_limnar_colorsgradient();
    for (size_t k = 0; k < r.entries.size(); ++k) EXPECT_EQ(centry(r.entries[k])[1], r.reds[k]) << r.entries[k];
  }
}

TEST_F(qx_limnar_colors, organize_copy_block_and_monochrome) {
  // White has the largest key, so the unused entries stay behind the three small ones. The key is
  // the sum of the squares: red 1 and green 2 give 1 + 4 = 5, white gives 3 * 65025 = 195075.
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(CS.bitmap, i, 255, 255, 255, 255);
  qx_bitmap_setpalette(CS.bitmap, 0, 0, 1, 2, 0);  // sum 5, first
  qx_bitmap_setpalette(CS.bitmap, 1, 0, 2, 1, 0);  // sum 5, second
  qx_bitmap_setpalette(CS.bitmap, 2, 0, 0, 1, 0);  // sum 1
  qx_limnar_colorsorganize();
  EXPECT_EQ(centry(0), (std::vector<int32_t>{0, 0, 1, 0}));
  // Entries with equal keys need not keep their order. Exchanging entries 0 and 2 brings the
  // smallest to the front and puts (1, 2, 0) behind (2, 1, 0), which is the order expected here.
  EXPECT_EQ(centry(1), (std::vector<int32_t>{0, 2, 1, 0}));
  EXPECT_EQ(centry(2), (std::vector<int32_t>{0, 1, 2, 0}));
  const std::string sorted = palettejson();
  qx_limnar_colorsorganize();
  EXPECT_EQ(palettejson(), sorted) << "an ascending palette stays";

  // Copy block past entry 255: the entries beyond are dropped.
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(CS.bitmap, i, 255, i, 0, 0);
  // The block is given by its two ends in falling order, 255 and 250, so it holds six entries.
  // Copied to 253 onwards, 250, 251 and 252 land on 253, 254 and 255, and the other three would
  // fall on 256 to 258.
  CS.oldpalette = 255;
  CS.lastpalette = 250;
  CS.currentpalette = 253;
  qx_limnar_colorscopyblock();
  // The entry just before the target must keep its own value.
  EXPECT_EQ(centry(252)[1], 252);
  EXPECT_EQ(centry(253)[1], 250);
  EXPECT_EQ(centry(254)[1], 251);
  EXPECT_EQ(centry(255)[1], 252);

  // Monochrome: white is clamped to 255 (from 294).
  qx_bitmap_setpalette(CS.bitmap, 5, 77, 255, 255, 255);
  qx_bitmap_setpalette(CS.bitmap, 6, 1, 30, 60, 90);
  qx_limnar_colorsmonochrome();
  EXPECT_EQ(centry(5), (std::vector<int32_t>{77, 255, 255, 255}));
  // The root of 900 + 3600 + 8100 = 12600 is about 112.25, and times 255 / 382.00390625 that is
  // about 74.93, cut to 74. Alpha is not part of the sum and stays 1.
  const int32_t v = static_cast<int32_t>(std::sqrt(30.0 * 30 + 60 * 60 + 90 * 90) * 255 / 382.00390625);
  EXPECT_EQ(centry(6), (std::vector<int32_t>{1, v, v, v}));
}

namespace {
int32_t ScanConsoles = 0;
int32_t scanconsole() {
  ++ScanConsoles;
  return 0;
}
}  // namespace

// Copy: the current entry becomes the last one's (undo recorded); a last
// index outside the palette copies nothing. Scan: the number of distinct
// colours of the picture (counted here from its pixels) on the console,
// the console window run, the picture and palette unchanged.
TEST_F(qx_limnar_colors, copy_and_scan) {
  // The four channels differ, so a swapped or skipped channel shows, alpha included.
  qx_bitmap_setpalette(CS.bitmap, 40, 9, 8, 7, 6);
  qx_bitmap_setpalette(CS.bitmap, 41, 255, 1, 1, 1);
  CS.lastpalette = 40;
  CS.currentpalette = 41;
  qx_limnar_colorscopy();
  EXPECT_EQ(centry(41), (std::vector<int32_t>{9, 8, 7, 6}));
  EXPECT_EQ(centry(40), (std::vector<int32_t>{9, 8, 7, 6}));
  EXPECT_NE(CS.undobitmap, nullptr);
  // These are the nearest indices on either side of the valid range 0 to 255. Entry 41 is reset
  // each time so that any copy would show.
  for (int32_t last : {-1, 256}) {
    qx_bitmap_setpalette(CS.bitmap, 41, 255, 1, 1, 1);
    CS.lastpalette = last;
    qx_limnar_colorscopy();
    EXPECT_EQ(centry(41), (std::vector<int32_t>{255, 1, 1, 1})) << last;
  }

  qx_bitmap_drawbox(CS.bitmap, 0, 0, 24, 18, 255, 10, 20, 30, 0, 255, 255, 255, 255);
  qx_bitmap_drawbox(CS.bitmap, 3, 3, 5, 4, 255, 200, 0, 0, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(CS.bitmap, 20, 15, 255, 0, 0, 255, 0, 255, 255, 255, 255);
  std::vector<std::vector<int32_t>> seen;
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 24; ++x) seen.push_back(pixelat(x, y));
  // std::unique only drops equal neighbours, so the pixels must be sorted before the distinct
  // colours can be counted.
  std::sort(seen.begin(), seen.end());
  const auto distinct = std::unique(seen.begin(), seen.end()) - seen.begin();
  ASSERT_EQ(distinct, 3) << "the fixture's three colours";
  // The snapshot joins palette and pixels and is taken before the scan, so a change to either
  // makes the last check fail.
  const std::string before = palettejson() + qx_test_limnarpicture(CS.bitmap);
  qx_test_hook consol("qx_winbox_consolcb", scanconsole);
  ScanConsoles = 0;
  const std::vector<std::string> said = qx_test_console(qx_limnar_colorsscan);
  EXPECT_EQ(said, std::vector<std::string>{"Number of colors in picture:" + std::to_string(distinct)});
  EXPECT_EQ(ScanConsoles, 1);
  EXPECT_EQ(palettejson() + qx_test_limnarpicture(CS.bitmap), before) << "nothing changed";
}

// Random palettes sorted and greyed as the reference does.
TEST_F(qx_limnar_colors, organize_and_monochrome_match_the_reference) {
  std::mt19937 rng(12);
  // The narrow ranges of red and green make equal or close keys likely, which tests how ties are
  // ordered.
  for (int32_t i = 0; i < 256; ++i)
    qx_bitmap_setpalette(CS.bitmap, i, static_cast<int32_t>(rng() % 4), static_cast<int32_t>(rng() % 6),
                         static_cast<int32_t>(rng() % 6), static_cast<int32_t>(rng() & 255));
  const std::string before = palettejson();
  // Both requests carry the same starting palette, read back from the bitmap, so the two answers
  // do not build on each other.
  const std::vector<std::string> want =
      qx_test_limnarreference("{\"op\":\"organize\",\"pic\":" + qx_test_limnarpicture(CS.bitmap) + ",\"args\":[" + before +
                     "]}\n{\"op\":\"colormonochrome\",\"pic\":" + qx_test_limnarpicture(CS.bitmap) + ",\"args\":[" + before +
                     "]}\n");
  ASSERT_EQ(want.size(), 2u);
  auto colours = [](const std::string& line) {
    std::string c = line.substr(line.find("\"colors\": ") + 10);
    c = c.substr(0, c.find("]]") + 2);
    c.erase(std::remove(c.begin(), c.end(), ' '), c.end());
    return c;
  };
  qx_limnar_colorsorganize();
  EXPECT_EQ(palettejson(), colours(want[0]));
  // Undo must bring back the unsorted palette here, because the second answer was worked out from
  // it. A faulty undo would therefore fail the next comparison too.
  qx_limnar_undo();
  qx_limnar_colorsmonochrome();
  EXPECT_EQ(palettejson(), colours(want[1]));
}

// Adjust follows the mouse: a right click after a move of 40 to the right
// keeps the entries 40 brighter, Escape puts them back.
TEST_F(qx_limnar_colors, adjust_by_escape_and_by_right_click) {
  for (bool escape : {false, true}) {
    // Moving 40 to the right turns 100, 200, 250 into 140, 240 and 290, and the last is clamped to
    // 255.
    for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(CS.bitmap, i, 255, 100, 200, 250);
    CS.lastpalette = 30;
    CS.currentpalette = 20;
    // Each round starts from the same position with no pending movement, so the script's move from
    // 500 to 540 is the whole change of 40.
    qx_test_setmouse(500, 400, 0);
    qx_mouse_setdeltax(0);
    moveto(540, 400);
    idle(1);
    if (escape) key(0x01, 27);
    else click(540, 400, QX_INPUT_RIGHT);
    play();
    qx_limnar_colorsadjust();
    stop();
    SCOPED_TRACE(escape ? "escape" : "right click");
    for (int32_t i : {20, 25, 30})
      EXPECT_EQ(centry(i), escape ? (std::vector<int32_t>{255, 100, 200, 250}) : (std::vector<int32_t>{255, 140, 240, 255}));
    // Entries 19 and 31 lie just outside the range 20 to 30 and must not change in either case.
    EXPECT_EQ(centry(19), (std::vector<int32_t>{255, 100, 200, 250}));
    EXPECT_EQ(centry(31), (std::vector<int32_t>{255, 100, 200, 250}));
  }
}

// Reduce asks for the number of colours; with the dithering setting the
// reduced picture is dithered against the one before.
TEST_F(qx_limnar_colors, reduce_with_and_without_dithering) {
  std::string reduced[2];
  for (int32_t dither : {0, 1}) {
    qx_tbitmap* b = qx_bitmap_create("ramp", 64, 16, 24);
    // Red rises by 4 per column and green by 16 per row, which gives 64 * 16 = 1024 different
    // colours, far more than the 8 asked for.
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 64; ++x) qx_bitmap_drawpixel(b, x, y, 255, 4 * x, 16 * y, 128, 0, 255, 255, 255, 255);
    qx_limnar_setbitmap(b);
    qx_tfield* settings = qx_field_new();
    qx_field_insertkey(settings, "morvatin_dithering", dither ? "1" : "0", "bool");
    qx_sys_setfield(settings);
    dialogs->numbers = {8};
    qx_limnar_colorsreduce();
    // The settings are taken out of the system before they are freed, so it never holds a pointer
    // to freed memory.
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    EXPECT_EQ(dialogs->titles().back(), "Number of colors");
    EXPECT_EQ(qx_bitmap_getbitpixel(CS.bitmap), 8);
    EXPECT_LE(qx_bitmap_getnbcolor(CS.bitmap), 8 + 1);
    reduced[dither] = qx_test_picturehex(CS.bitmap);
  }
  EXPECT_NE(reduced[0], reduced[1]) << "dithering changes the reduced picture";
}

// The filters over a region, in the copy and the alpha modes and with a
// channel left out, against the reference.
TEST_F(qx_limnar_colors, filters_match_the_reference) {
  std::mt19937 rng(31);
  const struct {
    const char* name;
    void (*f)();
  } filters[] = {{"smooth", qx_limnar_filtersmooth},         {"monochrome", qx_limnar_filtermonochrome},
                 {"addcolor", qx_limnar_filteraddcolor},     {"rgbtoalpha", qx_limnar_filterrgbtoalpha},
                 {"alphatorgb", qx_limnar_filteralphatorgb}};
  std::string input;
  std::vector<std::string> got, labels;
  for (const auto& f : filters)
    for (int32_t mode : {0, 8})
      for (int32_t flags : {int32_t{QX_LIMNAR_CHANNELS}, QX_LIMNAR_ALPHA | QX_LIMNAR_GREEN}) {
        qx_limnar_setbitmap(qx_test_drawpicture(24, 18, 32, rng));
        CS.brushmode = mode;
        CS.flags = flags;
        qx_limnar_setbrushcolor(90, 100, 30, 200);
        // The request is built before the filter runs, since the filter changes the picture in
        // place. The reference gets the sorted corners 3,2 and 20,15, while the clicks below use
        // the other two corners of the same region.
        input += std::string("{\"op\":\"filter\",\"pic\":") + qx_test_limnarpicture(CS.bitmap) + ",\"mode\":" +
                 std::to_string(mode) + ",\"color\":[90,100,30,200],\"flags\":" + std::to_string(flags) +
                 ",\"args\":[\"" + f.name + "\",3,2,20,15]}\n";
        const int32_t mask = qx_bitmap_getglobalflag();
        click(20, 2);
        click(3, 15);
        runtool(f.f);
        EXPECT_EQ(qx_bitmap_getglobalflag(), mask) << "the write mask found is put back";
        got.push_back(qx_test_picturehex(CS.bitmap));
        labels.push_back(std::string(f.name) + " mode " + std::to_string(mode) + " flags " + std::to_string(flags));
      }
  // All cases go to the reference in one call, so answers are matched to results by position. The
  // size check must come first to keep the indexing in range.
  const std::vector<std::string> want = qx_test_limnarreference(input);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    std::string pix = want[i].substr(want[i].find("\"pix\": \"") + 8);
    EXPECT_EQ(pix.substr(0, pix.find('"')), got[i]) << labels[i];
  }
}

// The worked examples: a white pixel smoothed, white made grey, a colour
// replaced whatever its alpha, red 10, green 20, blue 31 to alpha 20, and
// a region of one point that stands for the whole picture.
TEST_F(qx_limnar_colors, filter_examples) {
  qx_limnar_setbitmap(qx_bitmap_create("dot", 5, 5, 32));
  qx_bitmap_drawpixel(CS.bitmap, 2, 2, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  click(2, 2);
  click(2, 2);  // one point: the whole picture
  runtool(qx_limnar_filtersmooth);
  // The values fit a 3 x 3 average with weight 1/2 for the centre and 1/16 for each neighbour: 255
  // / 2 is cut to 127 and 255 / 16 to 15. Pixels two away from the dot stay 0.
  EXPECT_EQ(pixelat(2, 2)[1], 127);
  EXPECT_EQ(pixelat(1, 1)[1], 15);
  EXPECT_EQ(pixelat(3, 2)[3], 15);
  EXPECT_EQ(pixelat(0, 0)[1], 0);
  EXPECT_EQ(pixelat(0, 4)[1], 0);

  qx_bitmap_drawpixel(CS.bitmap, 0, 0, 9, 255, 255, 255, 0, 255, 255, 255, 255);
  click(0, 0);
  click(0, 0);
  runtool(qx_limnar_filtermonochrome);
  EXPECT_EQ(pixelat(0, 0), (std::vector<int32_t>{9, 255, 255, 255}));

  qx_limnar_setbitmap(qx_bitmap_create("swap", 4, 1, 32));
  // Three cases follow: the exact colour, the same colour with alpha 0, and a red one lower, 254,
  // that must not match.
  qx_bitmap_drawpixel(CS.bitmap, 0, 0, 255, 255, 0, 0, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(CS.bitmap, 1, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(CS.bitmap, 2, 0, 255, 254, 0, 0, 0, 255, 255, 255, 255);
  qx_limnar_setbrushcolor(255, 1, 2, 3);
  // This tool takes three clicks: the first picks the colour to replace from the picture, the next
  // two give the region's corners.
  click(0, 0);  // the colour
  click(0, 0);
  click(3, 0);  // the region
  runtool(qx_limnar_filterreplacecolor);
  EXPECT_EQ(pixelat(0, 0), (std::vector<int32_t>{255, 1, 2, 3}));
  EXPECT_EQ(pixelat(1, 0), (std::vector<int32_t>{255, 1, 2, 3})) << "alpha 0, same red, green and blue";
  EXPECT_EQ(pixelat(2, 0), (std::vector<int32_t>{255, 254, 0, 0}));

  qx_bitmap_drawpixel(CS.bitmap, 3, 0, 0, 10, 20, 31, 0, 255, 255, 255, 255);
  click(3, 0);
  click(3, 0);
  runtool(qx_limnar_filterrgbtoalpha);
  // Alpha 20 agrees with the mean (10 + 20 + 31) / 3 = 20.33 cut to a whole number, and the colour
  // channels stay as they were.
  EXPECT_EQ(pixelat(3, 0), (std::vector<int32_t>{20, 10, 20, 31}));
}

}  // namespace

namespace {

// Import installs a picture file's palette; the picture keeps its own file
// name, so that a later Save does not write over the palette's file. A
// cancelled import changes nothing.
TEST_F(qx_limnar_colors, import_keeps_the_file_name) {
  qx_test_folder folder;
  qx_tbitmap* source = qx_bitmap_create("palette", 2, 2, 8);
  // Each entry differs from the others, so a shifted index would show: entry 77 has red 77, green
  // 3 and blue 255 - 77 = 178.
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(source, i, 255, i, 3, 255 - i);
  const std::string file = folder.folder + "palette.lmd";
  ASSERT_EQ(qx_bitmap_save(source, file.c_str()), 0);
  qx_bitmap_free(source);
  qx_str_copy(CS.filename, "picture.lmd");
  // One answer is queued for each of the two import calls below, and they are used in this order.
  dialogs->paths = {file, ""};
  qx_limnar_colorsimport();
  EXPECT_EQ(dialogs->titles(), (std::vector<std::string>{"Load picture"}));
  EXPECT_EQ(centry(77), (std::vector<int32_t>{255, 77, 3, 178}));
  EXPECT_STREQ(CS.filename, "picture.lmd");
  qx_limnar_colorsimport();
  EXPECT_EQ(centry(77), (std::vector<int32_t>{255, 77, 3, 178}));
}

}  // namespace
