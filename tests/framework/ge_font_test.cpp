// The game's bitmap fonts: advances measured from the glyph pixels, drawing
// into a target picture, the word wrap and its line count, and the fonts of
// the generated data set loaded for the screen.
#include "ge_font.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qx_bitmap.h"
#include "qx_bitmap.hpp"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_screen.h"
#include "qx_test_texts.h"

namespace {

constexpr int32_t kGlyphW = 8, kGlyphH = 10, kPerRow = 16;

// A sheet of the codes 32 to 255 whose glyph g has ink (white, alpha 255)
// in its columns 0 .. g mod 6 over the whole glyph height.
qx_tbitmap* sheet() {
  qx_tbitmap* b = qx_bitmap_create("sheet", kGlyphW * kPerRow, kGlyphH * 14, 32);
  std::memset(b->picture, 0, static_cast<size_t>(b->size));
  for (int32_t g = 0; g < 224; ++g)
    for (int32_t x = 0; x <= g % 6; ++x)
      for (int32_t y = 0; y < kGlyphH; ++y)
        qx_bitmap_drawpixel(b, g % kPerRow * kGlyphW + x, g / kPerRow * kGlyphH + y, 255, 255, 255, 255, 0, 255,
                            255, 255, 255);
  return b;
}

struct fonts {
  qx_test_heap heap;
  fonts() { ge_font_install(); }
  ~fonts() { ge_font_uninstall(); }
};

// A black 16-bit target of the size, set as the text's target.
struct target {
  qx_tbitmap* b;
  target(int32_t w, int32_t h) : b(qx_bitmap_create("target", w, h, 16)) {
    std::memset(b->picture, 0, static_cast<size_t>(b->size));
    ge_font_settarget(b);
  }
  ~target() {
    ge_font_settarget(nullptr);
    qx_bitmap_free(b);
  }
  bool ink(int32_t x, int32_t y) const { return qx_test_argb(b, x, y)[1] != 0; }
  // Per text line (rows n x glyph height on): the first and last column
  // with ink, or (-1, -1) for an empty band.
  std::vector<std::pair<int32_t, int32_t>> bands() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t top = 0; top + kGlyphH <= b->sizey; top += kGlyphH) {
      std::pair<int32_t, int32_t> span{-1, -1};
      for (int32_t x = 0; x < b->sizex; ++x)
        if (ink(x, top + kGlyphH / 2)) {
          if (span.first < 0) span.first = x;
          span.second = x;
        }
      out.push_back(span);
    }
    while (!out.empty() && out.back().first < 0) out.pop_back();
    return out;
  }
};

}  // namespace

TEST(ge_font, advances_of_proportional_and_fixed_fonts) {
  fonts f;
  const int32_t prop = ge_font_insert(sheet(), 32, 224, kGlyphW, kGlyphH, kPerRow, 1);
  const int32_t fixed = ge_font_insert(sheet(), 32, 224, kGlyphW, kGlyphH, kPerRow, 0);
  ASSERT_EQ(prop, 0);
  ASSERT_EQ(fixed, 1);
  EXPECT_EQ(ge_font_getspacewidth(prop), kGlyphW / 2);
  EXPECT_EQ(ge_font_getspacewidth(fixed), kGlyphW);
  ge_font_setspacewidth(fixed, 3);
  struct {
    int32_t code, proportional, fixed;
  } cases[] = {
      {32, 4, 3},        // the space
      {33, 3, 8},        // glyph 1: ink in columns 0-1, advance 1 + 2
      {37, 7, 8},        // glyph 5: columns 0-5
      {38, 2, 8},        // glyph 6: column 0
      {200, 2, 8},       // glyph 168
      {31, 4, 3},        // below the sheet: the space width
      {256, 4, 3},       // above it
      {0x20AC, 4, 3},    // a unit no font of 256 codes covers
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ge_font_getcharwidth(prop, c.code), c.proportional) << c.code;
    EXPECT_EQ(ge_font_getcharwidth(fixed, c.code), c.fixed) << c.code;
  }
  EXPECT_EQ(ge_font_gettextwidth(prop, u"!% A"), 3 + 7 + 4 + 5);
  EXPECT_EQ(ge_font_gettextwidth(fixed, u"!% A"), 8 + 8 + 3 + 8);
  EXPECT_EQ(ge_font_gettextcells(prop, u"!% A"), 3);  // 19 pixels in cells of 8

  // Widths are clamped to the glyph; only covered codes of a proportional
  // font and the space take one.
  ge_font_setcharwidth(prop, 33, 50);
  ge_font_setcharwidth(prop, 37, -4);
  ge_font_setcharwidth(prop, 300, 1);
  ge_font_setcharwidth(prop, 32, 6);
  EXPECT_EQ(ge_font_getcharwidth(prop, 33), kGlyphW);
  EXPECT_EQ(ge_font_getcharwidth(prop, 37), 0);
  EXPECT_EQ(ge_font_getcharwidth(prop, 300), 6);
  ge_font_setspacewidth(prop, -1);
  EXPECT_EQ(ge_font_getspacewidth(prop), 0);
  ge_font_setspacewidth(prop, 99);
  EXPECT_EQ(ge_font_getspacewidth(prop), kGlyphW);
}

TEST(ge_font, registry_numbers_and_bad_indexes) {
  fonts f;
  EXPECT_EQ(ge_font_insert(nullptr, 32, 224, 8, 10, 16, 1), -1);
  qx_tbitmap* s = sheet();
  EXPECT_EQ(ge_font_insert(s, 32, 224, 0, 10, 16, 1), -1);
  EXPECT_EQ(ge_font_insert(s, 32, 224, 8, 10, 0, 1), -1);
  qx_bitmap_free(s);
  EXPECT_EQ(ge_font_getnbfont(), 0);
  for (int32_t w : {6, 7, 8}) ge_font_insert(sheet(), 32, 224, w, kGlyphH, kPerRow, 0);
  ge_font_delete(0);
  EXPECT_EQ(ge_font_getnbfont(), 2);
  EXPECT_EQ(ge_font_getwidth(0), 7);
  EXPECT_EQ(ge_font_getwidth(1), 8);
  for (int32_t bad : {-1, 2}) {
    EXPECT_EQ(ge_font_getwidth(bad), 0);
    EXPECT_EQ(ge_font_getheight(bad), 0);
    EXPECT_EQ(ge_font_getperrow(bad), 0);
    EXPECT_EQ(ge_font_getspacewidth(bad), 0);
    EXPECT_EQ(ge_font_getcharwidth(bad, 65), 0);
    EXPECT_EQ(ge_font_gettextwidth(bad, u"A"), 0);
    EXPECT_EQ(ge_font_gettextcells(bad, u"A"), 0);
    EXPECT_EQ(ge_font_getnblines(bad, u"A", 4), 0);
    ge_font_setspacewidth(bad, 1);
    ge_font_delete(bad);
  }
  EXPECT_EQ(ge_font_getnbfont(), 2);
  EXPECT_EQ(ge_font_getperrow(1), kPerRow);
}

TEST(ge_font, word_wrap_lines_and_alignments) {
  // A fixed font: every covered code advances 8, the space 8. Glyph of 'A'
  // (code 65, glyph 33) has ink in columns 0-3, 'B' (glyph 34) in 0-4.
  struct {
    const char* what;
    std::u16string text;
    int32_t width, alignment;
    std::vector<std::pair<int32_t, int32_t>> bands;  // ink columns per line, drawn at x = 100
    int32_t counted;                                 // ge_font_countlines for the same width
  } cases[] = {
      {"a backslash breaks the line", u"A\\B", 80, 0, {{100, 103}, {100, 104}}, 2},
      {"two backslashes leave an empty line", u"A\\\\B", 80, 0, {{100, 103}, {-1, -1}, {100, 104}}, 3},
      {"words fill the line", u"AB AB AB", 56, 0, {{100, 100 + 8 * 4 + 4}, {100, 112}}, 2},
      {"a word wider than the width stands alone, drawn whole", u"AAAAAAAAAA B", 40, 0,
       {{100, 100 + 8 * 9 + 3}, {100, 104}}, 2},
      // ':' (glyph 26) has ink in columns 0-2: "AB : " stands alone, whole.
      {"a space before a colon does not break", u"AB : A", 32, 0, {{100, 100 + 8 * 3 + 2}, {100, 103}}, 2},
      {"centred: the space ending the last word counts", u"AB ", 80, 1, {{100 - 12, 100 - 12 + 8 + 4}}, 1},
      {"ending at x", u"AB", 80, 2, {{100 - 16, 100 - 16 + 8 + 4}}, 1},
      {"an unknown alignment draws nothing but counts", u"A\\B", 80, 3, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fonts f;
    ge_font_insert(sheet(), 32, 224, kGlyphW, kGlyphH, kPerRow, 0);
    target t(300, kGlyphH * 4);
    ge_font_drawparagraph(0, c.text.c_str(), 100.0f, 0.0f, 255, 255, 255, c.width, c.alignment);
    EXPECT_EQ(t.bands(), c.bands);
    EXPECT_EQ(ge_font_countlines(0, c.text.c_str(), c.width), c.counted);
  }
}

TEST(ge_font, zero_widths_and_texts_past_512_units) {
  fonts f;
  ge_font_insert(sheet(), 32, 224, kGlyphW, kGlyphH, kPerRow, 0);
  // With 0 cells the count gives one line per word; the drawing wraps at
  // 512 cell widths.
  EXPECT_EQ(ge_font_getnblines(0, u"AB AB AB", 0), 3);
  EXPECT_EQ(ge_font_getnblines(0, u"AB AB AB", 3), 3);
  EXPECT_EQ(ge_font_getnblines(0, u"AB AB AB", 6), 2);
  {
    target t(200, kGlyphH * 3);
    ge_font_drawtext(0, u"AB AB AB", 0.0f, 0.0f, 255, 255, 255, 0, 0);
    EXPECT_EQ(t.bands(), (std::vector<std::pair<int32_t, int32_t>>{{0, 8 * 7 + 4}}));
  }
  // 600 units: measuring and wrapping read the first 512, printing reads all.
  std::u16string long_text(600, u'A');
  EXPECT_EQ(ge_font_gettextwidth(0, long_text.c_str()), 512 * kGlyphW);
  target t(600 * kGlyphW + 8, kGlyphH * 2);
  ge_font_printunicode(0, long_text.c_str(), 0.0f, 0.0f, 255, 255, 255);
  EXPECT_TRUE(t.ink(599 * kGlyphW + 3, 5));
  std::memset(t.b->picture, 0, static_cast<size_t>(t.b->size));
  ge_font_drawtext(0, long_text.c_str(), 0.0f, 0.0f, 255, 255, 255, 0, 0);
  EXPECT_TRUE(t.ink(500 * kGlyphW + 3, 5));
  EXPECT_FALSE(t.ink(512 * kGlyphW + 3, 5));
}

TEST(ge_font, eight_bit_texts_draw_codes_above_127_and_colour_the_glyphs) {
  fonts f;
  ge_font_insert(sheet(), 32, 224, kGlyphW, kGlyphH, kPerRow, 1);
  target a(64, kGlyphH), b(64, kGlyphH);
  ge_font_settarget(a.b);
  ge_font_print(0, "\xC8" "A\xE9", 0.5f, 0.0f, 255, 0, 0);
  ge_font_settarget(b.b);
  ge_font_printunicode(0, u"\u00C8A\u00E9", 0.5f, 0.0f, 255, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(a.b->picture, a.b->picture + a.b->size),
            std::vector<uint8_t>(b.b->picture, b.b->picture + b.b->size));
  // Glyph 168 (code 200) has ink in column 0 only: then 'A' at 0 + 2.
  EXPECT_EQ(qx_test_argb(b.b, 0, 3), (std::vector<int32_t>{255, 248, 0, 0}));
  EXPECT_FALSE(b.ink(1, 3));
  EXPECT_TRUE(b.ink(2, 3));
  ge_font_settarget(nullptr);
}

class ge_font_screen : public qx_test_screen {};

TEST_F(ge_font_screen, data_set_fonts_load_scaled_and_a_missing_one_keeps_the_numbers) {
  struct {
    int32_t w, h, glyph, space;
  } modes[] = {{1024, 768, 48, 12}, {640, 480, 30, 7}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.w);
    setmode(mode.w, mode.h, 16);
    ge_font_install();
    ge_font_loadscaled(qx_test_gamedatapath("bitmaps/nothere.lmd").c_str(), 32, 224, 48, 48, 21, 1);
    ge_font_loadscaled(qx_test_gamedatapath("bitmaps/font0.lmd").c_str(), 32, 224, 48, 48, 21, 1);
    ASSERT_EQ(ge_font_getnbfont(), 2);
    EXPECT_EQ(ge_font_getwidth(0), mode.glyph);
    EXPECT_EQ(ge_font_getwidth(1), mode.glyph);
    // The proportional space: a quarter of the glyph, "_" half of that.
    EXPECT_EQ(ge_font_getspacewidth(1), mode.space);
    EXPECT_EQ(ge_font_getcharwidth(1, '_'), mode.space / 2);
    // DejaVu's "i" is narrower than its "W".
    EXPECT_LT(ge_font_getcharwidth(1, 'i'), ge_font_getcharwidth(1, 'W'));
    // The transparent sheet draws nothing; the real one draws.
    qx_screen_clear();
    ge_font_drawtext(0, u"Wimpy", 10.0f, 10.0f, 255, 255, 255, 10, 0);
    int32_t lit = 0;
    for (int32_t i = 0; i < qx_screen_getsizex() * 100; ++i) lit += buffer()[i] != 0;
    EXPECT_EQ(lit, 0);
    ge_font_drawtext(1, u"Wimpy", 10.0f, 10.0f, 255, 255, 255, 10, 0);
    for (int32_t i = 0; i < qx_screen_getsizex() * 100; ++i) lit += buffer()[i] != 0;
    EXPECT_GT(lit, 100);
    ge_font_uninstall();
  }
}

// The texts of every language fit the space the manifest gives them, as the
// game wraps them in its own fonts at 1024 x 768: the lines of a key with a
// fit option, and every credits line across the screen in its font.
TEST_F(ge_font_screen, game_texts_fit_their_places_in_every_language) {
  setmode(1024, 768, 16);
  ge_font_install();
  ge_font_loadscaled(qx_test_gamedatapath("bitmaps/font0.lmd").c_str(), 32, 224, 48, 48, 21, 1);
  ge_font_loadscaled(qx_test_gamedatapath("bitmaps/font1.lmd").c_str(), 32, 224, 68, 68, 15, 1);
  ge_font_loadscaled(qx_test_gamedatapath("bitmaps/font2.lmd").c_str(), 32, 224, 96, 96, 21, 1);
  ASSERT_EQ(ge_font_getnbfont(), 3);
  int32_t fitted = 0;
  for (const char* language : {"fr", "uk", "es", "de"}) {
    SCOPED_TRACE(language);
    const qx_test_gametexts texts = qx_test_readgametexts(language);
    for (const qx_test_manifestkey& k : qx_test_manifestkeys()) {
      if (k.font < 0) continue;
      ASSERT_TRUE(texts.texts.count(k.key)) << k.key;
      const std::u16string& text = texts.texts.at(k.key);
      EXPECT_LE(ge_font_getnblines(k.font, text.c_str(), k.cells), k.lines) << k.key;
      ++fitted;
    }
    for (size_t i = 0; i < texts.credits.size(); ++i) {
      const std::u16string& line = texts.credits[i];
      const bool digit = !line.empty() && line[0] >= u'0' && line[0] <= u'2';
      const int32_t font = digit ? line[0] - u'0' : 0;
      EXPECT_LE(ge_font_gettextwidth(font, line.c_str() + (digit ? 1 : 0)), 1024) << "credits line " << i + 1;
    }
  }
  EXPECT_GT(fitted, 0);
  ge_font_uninstall();
}
