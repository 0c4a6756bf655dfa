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
#include "qx_test_dialog.h"
#include "qx_test_draw.h"
#include "qx_test_files.h"
#include "qx_test_python.h"

namespace {

qx_tlimnarstate& S = qx_limnar_state;

std::string drawjson(const qx_tbitmap* b) {
  std::ostringstream s;
  s << "{\"w\":" << b->sizex << ",\"h\":" << b->sizey << ",\"bpp\":" << b->bitpixel << ",\"pix\":\""
    << qx_test_picturehex(b) << "\",\"pal\":\"" << qx_test_hex(b->palette, QX_BITMAP_PALETTESIZE) << "\"}";
  return s.str();
}

// Runs the reference over the cases (one JSON line each): its answer lines.
std::vector<std::string> drawreference(const std::string& input) {
  bool ok = false;
  const std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                             "')\nimport qx_limnar_reference as lr\nlr.main()\n";
  std::string out = qx_test_python(script, input, &ok);
  EXPECT_TRUE(ok) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The picture field of a reference answer.
std::string field(const std::string& answer, const char* name) {
  const std::string key = std::string("\"") + name + "\": \"";
  size_t at = answer.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return answer.substr(at, answer.find('"', at) - at);
}

class qx_limnar_tools : public qx_test_dialog {
 protected:
  void SetUp() override {
    qx_test_dialog::SetUp();
    std::memset(&S, 0, sizeof S);
    S.flags = QX_LIMNAR_CHANNELS;
    S.brushmode = 8;
    S.precision = 255;
  }
  void TearDown() override {
    stop();
    qx_limnar_setbitmap(nullptr);
    qx_limnar_setbrush(nullptr);
    qx_bitmap_free(S.undobitmap);
    std::memset(&S, 0, sizeof S);
    qx_test_dialog::TearDown();
  }
  // Plays the script into the tool, which must take it whole.
  void runtool(void (*tool)()) {
    click(900, 700, QX_INPUT_RIGHT);
    play();
    tool();
    EXPECT_EQ(remaining(), 1) << "the tool ended before its right click";
    stop();
  }
};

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
          c << "{\"op\":\"" << sh.op << "\",\"pic\":" << drawjson(S.bitmap)
            << ",\"brush\":" << (brush ? drawjson(S.brush) : "null") << ",\"mode\":" << mode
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
  const std::vector<std::string> want = drawreference(input);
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
          input += std::string("{\"op\":\"") + f.op + "\",\"pic\":" + drawjson(b) + ",\"mode\":" +
                   std::to_string(mode) + ",\"color\":[128,200,100,50],\"flags\":" + std::to_string(flags) +
                   ",\"precision\":" + std::to_string(precision) + ",\"args\":[[22,10]]}\n";
          click(22, 10);
          runtool(f.tool);
          labels.push_back(std::string(f.op) + " mode " + std::to_string(mode) + " precision " +
                           std::to_string(precision) + " flags " + std::to_string(flags));
          got.push_back(qx_test_picturehex(S.bitmap));
        }
  const std::vector<std::string> want = drawreference(input);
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
