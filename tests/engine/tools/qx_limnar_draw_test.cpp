// The image editor's drawing tools and brushes driven by scripted mouse
// input, frame by frame on the headless screen, against the plain Python
// reference (tests/support/qx_limnar_reference.py): every pixel a tool
// writes, with and without a brush, in the copy, the scaled and the alpha
// modes, with all channels and with some of them written.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_winboxgui.h"
#include "qx_test_dialog.h"
#include "qx_test_draw.h"
#include "qx_test_files.h"
#include "qx_test_limnar.h"
#include "qx_test_python.h"

namespace {

qx_tlimnarstate& S = qx_limnar_state;

// The picture field of a reference answer.
std::string field(const std::string& answer, const char* name) {
  const std::string key = std::string("\"") + name + "\": \"";
  size_t at = answer.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return answer.substr(at, answer.find('"', at) - at);
}

class qx_limnar_tools : public qx_test_limnar {};

struct shape {
  const char* op;
  void (*tool)();
  std::vector<std::pair<int32_t, int32_t>> picks;
};

// At zoom 0 and no scroll a screen point is the picture point.
const shape kShapes[] = {
    {"line", qx_limnar_drawline, {{3, 4}, {40, 31}}},
    {"square", qx_limnar_drawsquare, {{30, 25}, {6, 9}}},
    {"box", qx_limnar_drawbox, {{30, 25}, {6, 9}}},
    {"circle", qx_limnar_drawcircle, {{40, 20}, {50, 20}}},  // radius 10.25, past the right edge
    {"elipse", qx_limnar_drawelipse, {{20, 20}, {32, 27}}},
    {"curve", qx_limnar_drawcurve, {{2, 30}, {44, 28}, {20, 3}}},
    {"point", qx_limnar_drawpoint, {{5, 5}, {25, 9}, {31, 30}}},
};

TEST_F(qx_limnar_tools, shapes_match_the_reference) {
  std::mt19937 rng(75);
  std::string input;
  std::vector<std::string> labels, got;
  for (const shape& sh : kShapes)
    for (bool brush : {false, true})
      for (int32_t mode : {0, 1, 8})
        for (int32_t flags : {int32_t{QX_LIMNAR_CHANNELS}, QX_LIMNAR_ALPHA | QX_LIMNAR_RED}) {
          qx_limnar_setbitmap(qx_test_drawpicture(48, 40, 32, rng));
          qx_limnar_setbrush(brush ? qx_test_drawpicture(3, 3, 32, rng) : nullptr);
          S.brushmode = mode;
          S.flags = flags;
          qx_limnar_setbrushcolor(200, 255, 40, 90);
          std::ostringstream c;
          c << "{\"op\":\"" << sh.op << "\",\"pic\":" << qx_test_limnarpicture(S.bitmap)
            << ",\"brush\":" << (brush ? qx_test_limnarpicture(S.brush) : "null") << ",\"mode\":" << mode
            << ",\"color\":[200,255,40,90],\"flags\":" << flags << ",\"args\":[";
          for (size_t k = 0; k < sh.picks.size(); ++k)
            c << (k ? "," : "") << "[" << sh.picks[k].first << "," << sh.picks[k].second << "]";
          c << "]}\n";
          input += c.str();
          const std::string before = qx_test_picturehex(S.bitmap);
          if (std::strcmp(sh.op, "point") == 0) {
            // A freehand stroke: pressed at the first point, held through the others.
            press(sh.picks[0].first, sh.picks[0].second);
            for (size_t k = 1; k < sh.picks.size(); ++k) moveto(sh.picks[k].first, sh.picks[k].second);
            release(sh.picks.back().first, sh.picks.back().second);
          } else {
            for (const auto& p : sh.picks) click(p.first, p.second);
          }
          const int32_t mask = qx_bitmap_getglobalflag();
          runtool(sh.tool);
          EXPECT_EQ(qx_bitmap_getglobalflag(), mask) << "the write mask found is put back";
          labels.push_back(std::string(sh.op) + (brush ? " brush" : "") + " mode " + std::to_string(mode) +
                           " flags " + std::to_string(flags));
          got.push_back(qx_test_picturehex(S.bitmap));
          EXPECT_NE(got.back(), before) << labels.back() << ": nothing drawn";
        }
  const std::vector<std::string> want = qx_test_limnarreference(input);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(field(want[i], "pix"), got[i]) << labels[i];
}

// Fills on a picture of regions: the reference colour, a pixel 4 away in
// one channel (similar at precision 255) and walls 5 away (not similar).
TEST_F(qx_limnar_tools, fills_match_the_reference) {
  std::string input;
  std::vector<std::string> labels, got;
  const struct {
    const char* op;
    void (*tool)();
  } fills[] = {{"fill", qx_limnar_drawfill}, {"fillh", qx_limnar_drawfillh}, {"fillv", qx_limnar_drawfillv}};
  for (const auto& f : fills)
    for (int32_t mode : {0, 8})
      for (int32_t precision : {255, 250, 0})
        for (int32_t flags : {int32_t{QX_LIMNAR_CHANNELS}, QX_LIMNAR_GREEN | QX_LIMNAR_BLUE}) {
          qx_tbitmap* b = qx_bitmap_create("regions", 40, 30, 32);
          qx_bitmap_drawbox(b, 0, 0, 40, 30, 255, 10, 20, 30, 0, 255, 255, 255, 255);
          qx_bitmap_drawbox(b, 10, 0, 1, 22, 255, 15, 20, 30, 0, 255, 255, 255, 255);  // wall, 5 away
          qx_bitmap_drawbox(b, 0, 15, 25, 1, 255, 10, 25, 30, 0, 255, 255, 255, 255);  // wall, 5 away
          qx_bitmap_drawbox(b, 20, 3, 6, 6, 255, 14, 20, 30, 0, 255, 255, 255, 255);   // 4 away: similar
          qx_bitmap_drawpixel(b, 33, 20, 0, 10, 20, 30, 0, 255, 255, 255, 255);        // alpha far away
          qx_limnar_setbitmap(b);
          S.brushmode = mode;
          S.precision = precision;
          S.flags = flags;
          qx_limnar_setbrushcolor(128, 200, 100, 50);
          input += std::string("{\"op\":\"") + f.op + "\",\"pic\":" + qx_test_limnarpicture(b) + ",\"mode\":" +
                   std::to_string(mode) + ",\"color\":[128,200,100,50],\"flags\":" + std::to_string(flags) +
                   ",\"precision\":" + std::to_string(precision) + ",\"args\":[[22,10]]}\n";
          click(22, 10);
          runtool(f.tool);
          labels.push_back(std::string(f.op) + " mode " + std::to_string(mode) + " precision " +
                           std::to_string(precision) + " flags " + std::to_string(flags));
          got.push_back(qx_test_picturehex(S.bitmap));
        }
  const std::vector<std::string> want = qx_test_limnarreference(input);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(field(want[i], "pix"), got[i]) << labels[i];
}

// The similarity edge on its own: a pixel 4 away in one channel is filled
// over at precision 255, one 5 away stops the fill.
TEST_F(qx_limnar_tools, fill_precision_edge) {
  qx_tbitmap* b = qx_bitmap_create("edge", 3, 1, 32);
  qx_bitmap_drawpixel(b, 0, 0, 255, 100, 100, 100, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(b, 1, 0, 255, 104, 100, 100, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(b, 2, 0, 255, 100, 105, 100, 0, 255, 255, 255, 255);
  qx_limnar_setbitmap(b);
  S.brushmode = 0;
  qx_limnar_setbrushcolor(255, 1, 2, 3);
  click(0, 0);
  runtool(qx_limnar_drawfillh);
  int32_t a, r, g, bl;
  qx_bitmap_getpixel(b, 1, 0, &a, &r, &g, &bl);
  EXPECT_EQ(r, 1) << "4 away: filled";
  qx_bitmap_getpixel(b, 2, 0, &a, &r, &g, &bl);
  EXPECT_EQ(g, 105) << "5 away: the fill stops";
}

}  // namespace

namespace {

std::string brushhex(const qx_tbitmap* b) { return qx_test_picturehex(b); }

class qx_limnar_brushes : public qx_test_limnar {};

// Brushes made from the dialogs: the disc and the smooth disc from the
// radius (Cancel keeps 1: a 2 x 2 brush), text brushes from the text.
TEST_F(qx_limnar_brushes, made_from_dialogs) {
  qx_limnar_setbitmap(qx_bitmap_create("pic", 8, 8, 32));
  qx_limnar_setbrushcolor(200, 10, 20, 30);
  std::string input;
  std::vector<std::string> got;
  struct {
    void (*op)();
    const char* name;
    int32_t radius;  // 0: the dialog cancelled
    int32_t size;
  } rows[] = {{qx_limnar_brushcreate, "brushcreate", 0, 2},
              {qx_limnar_brushcreate, "brushcreate", 5, 10},
              {qx_limnar_brushcreatesmooth, "brushcreatesmooth", 5, 10},
              {qx_limnar_brushcreatesmooth, "brushcreatesmooth", 0, 2}};
  for (const auto& r : rows) {
    if (r.radius) dialogs->numbers.push_back(r.radius);
    r.op();
    ASSERT_NE(S.brush, nullptr);
    EXPECT_EQ(qx_bitmap_getsizex(S.brush), r.size);
    EXPECT_EQ(qx_bitmap_getsizey(S.brush), r.size);
    EXPECT_EQ(qx_bitmap_getbitpixel(S.brush), 32);
    input += std::string("{\"op\":\"") + r.name + "\",\"pic\":" + qx_test_limnarpicture(S.bitmap) +
             ",\"color\":[200,10,20,30],\"args\":[" + std::to_string(r.radius ? r.radius : 1) + "]}\n";
    got.push_back(brushhex(S.brush));
  }
  EXPECT_EQ(dialogs->titles(), (std::vector<std::string>(4, "Brush radius")));
  const std::vector<std::string> want = qx_test_limnarreference(input);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string& w = want[i];
    size_t at = w.find("\"brush\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(field(w.substr(at), "pix"), got[i]) << "row " << i;
  }
  // The smooth disc fades: opaque-ish at the centre, transparent at the rim.
  dialogs->numbers.push_back(5);
  qx_limnar_brushcreatesmooth();
  int32_t a = 0, red = 0, g = 0, b = 0;
  qx_bitmap_getpixel(S.brush, 5, 5, &a, &red, &g, &b);
  EXPECT_EQ(a, (255 * 200) >> 8);
  qx_bitmap_getpixel(S.brush, 0, 5, &a, &red, &g, &b);
  EXPECT_EQ(a, 0);

  // Text: as wide as the text in font cells, one cell high; no text gives
  // the smallest bitmap.
  dialogs->texts = {"Hi!", "", "ab"};
  qx_limnar_brushsettext();
  EXPECT_EQ(qx_bitmap_getsizex(S.brush), 3 * qx_winbox_getfontsizex(1));
  EXPECT_EQ(qx_bitmap_getsizey(S.brush), qx_winbox_getfontsizey(1));
  qx_bitmap_getpixel(S.brush, 0, 0, &a, &red, &g, &b);
  int32_t lit = 0;
  for (int32_t y = 0; y < qx_bitmap_getsizey(S.brush); ++y)
    for (int32_t x = 0; x < qx_bitmap_getsizex(S.brush); ++x) {
      qx_bitmap_getpixel(S.brush, x, y, &a, &red, &g, &b);
      lit += a != 0;
    }
  EXPECT_GT(lit, 0) << "the text is drawn";
  qx_limnar_brushsettext();
  EXPECT_EQ(qx_bitmap_getsizex(S.brush), 1);
  qx_limnar_brushsetsmalltext();
  EXPECT_EQ(qx_bitmap_getsizex(S.brush), 2 * qx_winbox_getfontsizex(0));
  EXPECT_EQ(qx_bitmap_getsizey(S.brush), qx_winbox_getfontsizey(0));
  EXPECT_NE(S.undobitmap, nullptr) << "small text records undo";
}

std::vector<int32_t> brushcolour() { return std::vector<int32_t>(S.brushcolor, S.brushcolor + 4); }

std::vector<int32_t> paletteentry(int32_t i) {
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_bitmap_getpalette(S.bitmap, i, &a, &r, &g, &b);
  return {a, r, g, b};
}

// Get point reads the pixel under every click into the brush colour until
// the right click, dropping the brush: in an 8-bit picture the colour
// indices move on to each pixel's index (the palette untouched), in other
// depths the current palette entry takes the colour (the indices stay).
// Get color takes the colour dialog's answer into the brush colour and the
// current palette entry.
TEST_F(qx_limnar_brushes, colours_picked_from_the_picture_and_the_dialog) {
  struct row {
    int32_t bitpixel;
    std::vector<int32_t> colour;   // brush colour after the picks
    std::vector<int32_t> indices;  // old, last, current after
    std::vector<int32_t> entry3;   // palette entry 3 after
  };
  const row rows[] = {{8, {255, 90, 80, 70}, {3, 7, 9}, {255, 1, 1, 1}},
                      {24, {255, 90, 80, 70}, {1, 2, 3}, {255, 90, 80, 70}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.bitpixel);
    qx_tbitmap* b = qx_bitmap_create("pic", 16, 16, r.bitpixel);
    qx_bitmap_setpalette(b, 3, 255, 1, 1, 1);
    qx_bitmap_setpalette(b, 7, 255, 10, 20, 30);
    qx_bitmap_setpalette(b, 9, 255, 90, 80, 70);
    if (r.bitpixel == 8) {
      b->picture[5 + 5 * 16] = 7;
      b->picture[9 + 2 * 16] = 9;
    } else {
      qx_bitmap_drawpixel(b, 5, 5, 255, 10, 20, 30, 0, 255, 255, 255, 255);
      qx_bitmap_drawpixel(b, 9, 2, 255, 90, 80, 70, 0, 255, 255, 255, 255);
    }
    qx_limnar_setbitmap(b);
    S.oldpalette = 1, S.lastpalette = 2, S.currentpalette = 3;
    dialogs->numbers.push_back(2);
    qx_limnar_brushcreate();
    ASSERT_NE(S.brush, nullptr);
    click(5, 5);
    click(9, 2);
    runtool(qx_limnar_brushgetpoint);
    EXPECT_EQ(brushcolour(), r.colour);
    EXPECT_EQ((std::vector<int32_t>{S.oldpalette, S.lastpalette, S.currentpalette}), r.indices);
    EXPECT_EQ(paletteentry(3), r.entry3);
    EXPECT_EQ(S.brush, nullptr) << "a picked colour drops the brush";
  }
  S.currentpalette = 4;
  dialogs->colours = {{200, 1, 2, 3}};
  qx_limnar_brushgetcolor();
  EXPECT_EQ(dialogs->titles().back(), "colour");
  EXPECT_EQ(brushcolour(), (std::vector<int32_t>{200, 1, 2, 3}));
  EXPECT_EQ(paletteentry(4), (std::vector<int32_t>{200, 1, 2, 3}));
}

// Mirrors and the quarter turn, in the copy and the alpha modes, against
// the reference; the turn of a 3 x 2 brush is 2 x 3 with the old top-left
// at the top-right.
TEST_F(qx_limnar_brushes, mirror_and_rotate) {
  std::mt19937 rng(9);
  qx_limnar_setbitmap(qx_bitmap_create("pic", 8, 8, 32));
  std::string input;
  std::vector<std::string> got;
  const struct {
    const char* op;
    void (*f)();
  } ops[] = {{"mirrorh", qx_limnar_brushmirrorh}, {"mirrorv", qx_limnar_brushmirrorv}, {"rotate", qx_limnar_brushrotate}};
  for (const auto& o : ops)
    for (int32_t mode : {0, 8}) {
      qx_limnar_setbrush(qx_test_drawpicture(3, 2, 32, rng));
      S.brushmode = mode;
      input += std::string("{\"op\":\"") + o.op + "\",\"pic\":" + qx_test_limnarpicture(S.bitmap) + ",\"brush\":" +
               qx_test_limnarpicture(S.brush) + ",\"mode\":" + std::to_string(mode) + "}\n";
      int32_t a0, r0, g0, b0, a1, r1, g1, b1;
      qx_bitmap_getpixel(S.brush, 0, 0, &a0, &r0, &g0, &b0);
      o.f();
      got.push_back(brushhex(S.brush));
      if (std::strcmp(o.op, "rotate") == 0 && mode == 0) {
        ASSERT_EQ(qx_bitmap_getsizex(S.brush), 2);
        ASSERT_EQ(qx_bitmap_getsizey(S.brush), 3);
        qx_bitmap_getpixel(S.brush, 1, 0, &a1, &r1, &g1, &b1);
        EXPECT_EQ((std::vector<int32_t>{a1, r1, g1, b1}), (std::vector<int32_t>{a0, r0, g0, b0}));
      }
    }
  const std::vector<std::string> want = qx_test_limnarreference(input);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    size_t at = want[i].find("\"brush\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(field(want[i].substr(at), "pix"), got[i]) << "row " << i;
  }
  // Without a brush they do nothing.
  qx_limnar_setbrush(nullptr);
  qx_limnar_brushmirrorh();
  qx_limnar_brushrotate();
  qx_limnar_brushsetsize();
  EXPECT_EQ(S.brush, nullptr);
  EXPECT_TRUE(dialogs->log.empty());
}

// Set size keeps the content at the top-left, change size resamples; both
// then convert.
TEST_F(qx_limnar_brushes, sizes) {
  qx_tbitmap* b = qx_bitmap_create("b", 2, 2, 32);
  qx_bitmap_drawpixel(b, 1, 1, 255, 9, 8, 7, 0, 255, 255, 255, 255);
  qx_limnar_setbrush(b);
  dialogs->numbers = {4, 3, 24};
  qx_limnar_brushsetsize();
  EXPECT_EQ(dialogs->titles(), (std::vector<std::string>{"Brush size x", "Brush size y", "Brush bit per pixel"}));
  ASSERT_EQ(qx_bitmap_getsizex(S.brush), 4);
  EXPECT_EQ(qx_bitmap_getsizey(S.brush), 3);
  EXPECT_EQ(qx_bitmap_getbitpixel(S.brush), 24);
  int32_t a, r, g, bl;
  qx_bitmap_getpixel(S.brush, 1, 1, &a, &r, &g, &bl);
  EXPECT_EQ(r, 9);
  qx_bitmap_getpixel(S.brush, 3, 2, &a, &r, &g, &bl);
  EXPECT_EQ(r, 0);
  dialogs->numbers = {8, 6, 32};
  qx_limnar_brushchangesize();
  qx_bitmap_getpixel(S.brush, 3, 3, &a, &r, &g, &bl);
  EXPECT_EQ(r, 9) << "resampled: pixel (1, 1) doubled";
  EXPECT_EQ(qx_bitmap_getsizex(S.brush), 8);
}

// Copy: one pick pair on one point gives a 1 x 1 brush, a region its copy;
// each later pick stamps it. Move stamps each region once and drops it.
TEST_F(qx_limnar_brushes, copy_and_move) {
  std::mt19937 rng(3);
  qx_tbitmap* pic = qx_test_drawpicture(40, 30, 32, rng);
  qx_limnar_setbitmap(pic);
  S.brushmode = 0;
  qx_limnar_setbrushcolor(255, 255, 255, 255);
  click(7, 8);
  click(7, 8);
  runtool(qx_limnar_brushcopy);
  ASSERT_NE(S.brush, nullptr);
  EXPECT_EQ(qx_bitmap_getsizex(S.brush), 1);
  EXPECT_EQ(qx_bitmap_getsizey(S.brush), 1);
  EXPECT_EQ(qx_bitmap_getrawpixel(S.brush, 0, 0), qx_bitmap_getrawpixel(pic, 7, 8));

  qx_tbitmap* before = qx_bitmap_copy(S.bitmap);
  click(6, 5);
  click(2, 3);  // corners sorted: 2..6 by 3..5
  click(20, 20);
  click(30, 10);
  runtool(qx_limnar_brushcopy);
  ASSERT_NE(S.brush, nullptr);
  ASSERT_EQ(qx_bitmap_getsizex(S.brush), 5);
  ASSERT_EQ(qx_bitmap_getsizey(S.brush), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(qx_bitmap_getrawpixel(S.brush, x, y), qx_bitmap_getrawpixel(before, 2 + x, 3 + y));
      // Stamped centred on both picks.
      EXPECT_EQ(qx_bitmap_getrawpixel(S.bitmap, 18 + x, 19 + y), qx_bitmap_getrawpixel(before, 2 + x, 3 + y));
      EXPECT_EQ(qx_bitmap_getrawpixel(S.bitmap, 28 + x, 9 + y), qx_bitmap_getrawpixel(before, 2 + x, 3 + y));
    }
  qx_bitmap_free(before);

  before = qx_bitmap_copy(S.bitmap);
  click(0, 0);
  click(1, 1);  // a 2 x 2 region
  click(10, 25);  // placed once
  click(35, 2);
  click(35, 2);   // the next region: a 1 x 1 brush, not placed
  runtool(qx_limnar_brushmove);
  EXPECT_EQ(qx_bitmap_getrawpixel(S.bitmap, 9, 24), qx_bitmap_getrawpixel(before, 0, 0));
  EXPECT_EQ(qx_bitmap_getrawpixel(S.bitmap, 10, 25), qx_bitmap_getrawpixel(before, 1, 1));
  ASSERT_NE(S.brush, nullptr) << "the last region picked up stays";
  EXPECT_EQ(qx_bitmap_getsizex(S.brush), 1);
  qx_bitmap_free(before);
}

// The picture is a torus under the shift: five moves of 5 columns in a
// 25-pixel-wide picture give it back, one move rolls it right by 5.
TEST_F(qx_limnar_brushes, shift_picture_and_view) {
  std::mt19937 rng(5);
  qx_limnar_setbitmap(qx_test_drawpicture(25, 10, 32, rng));
  qx_tbitmap* start = qx_bitmap_copy(S.bitmap);
  press(100, 100);
  moveto(105, 100);
  release(105, 100);
  runtool(qx_limnar_shiftpicture);
  for (int32_t x = 0; x < 25; ++x)
    EXPECT_EQ(qx_bitmap_getrawpixel(S.bitmap, (x + 5) % 25, 4), qx_bitmap_getrawpixel(start, x, 4)) << x;
  qx_limnar_setbitmap(qx_bitmap_copy(start));
  press(100, 100);
  for (int32_t k = 1; k <= 5; ++k) moveto(100 + 5 * k, 100);
  release(125, 100);
  runtool(qx_limnar_shiftpicture);
  EXPECT_EQ(qx_test_picturehex(S.bitmap), qx_test_picturehex(start));
  qx_bitmap_free(start);

  // The view follows the mouse and stops at the picture's edges.
  qx_limnar_setbitmap(qx_bitmap_create("wide", 2000, 1000, 8));
  press(1000, 700);
  moveto(500, 300);
  moveto(10, 10);
  release(10, 10);
  runtool(qx_limnar_shiftview);
  qx_limnar_display();
  EXPECT_EQ(S.viewx, 2000 - 1024);
  EXPECT_EQ(S.viewy, 1000 - 768);
  press(10, 10);
  moveto(1000, 700);
  release(1000, 700);
  runtool(qx_limnar_shiftview);
  qx_limnar_display();
  EXPECT_EQ(S.viewx, 0);
  EXPECT_EQ(S.viewy, 0);
}

}  // namespace

namespace {

// On convex shapes the fill reaches what Pillow's flood fill reaches.
TEST_F(qx_limnar_tools, fill_equals_pillow_floodfill_on_convex_shapes) {
  const struct {
    const char* what;
    void (*shape)(qx_tbitmap*);
    int32_t x, y;
  } rows[] = {
      {"box", [](qx_tbitmap* b) { qx_bitmap_drawbox(b, 5, 4, 20, 11, 255, 200, 10, 10, 0, 255, 255, 255, 255); }, 12, 9},
      {"disc",
       [](qx_tbitmap* b) {
         for (int32_t y = 0; y < 30; ++y)
           for (int32_t x = 0; x < 40; ++x)
             if ((x - 20) * (x - 20) + (y - 15) * (y - 15) <= 121)
               qx_bitmap_drawpixel(b, x, y, 255, 200, 10, 10, 0, 255, 255, 255, 255);
       },
       20, 15},
  };
  for (const auto& r : rows) {
    qx_tbitmap* b = qx_bitmap_create("convex", 40, 30, 24);
    qx_bitmap_drawbox(b, 0, 0, 40, 30, 255, 30, 40, 50, 0, 255, 255, 255, 255);
    r.shape(b);
    const std::string before = qx_test_picturehex(b);
    qx_limnar_setbitmap(b);
    S.brushmode = 0;
    qx_limnar_setbrushcolor(255, 1, 250, 3);
    click(r.x, r.y);
    runtool(qx_limnar_drawfill);
    bool ok = false;
    const std::string out = qx_test_python(
        "import sys\nfrom PIL import Image, ImageDraw\nx, y, hexa = sys.stdin.read().split()\n"
        "im = Image.frombytes('RGB', (40, 30), bytes.fromhex(hexa))\n"
        "ImageDraw.floodfill(im, (int(x), int(y)), (1, 250, 3), thresh=0)\nprint(im.tobytes().hex())\n",
        std::to_string(r.x) + " " + std::to_string(r.y) + " " + before, &ok);
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out, qx_test_picturehex(S.bitmap) + "\n") << r.what;
  }
}

}  // namespace
