// Word wrap in one pass against the wrap it replaced, which measured every
// line's whole rest and each of its starts: the same lines for texts of
// every kind (words, runs of blanks, line feeds, carriage returns, words
// wider than a line, bytes outside the font's table, paragraphs past the
// 512 characters the font's measure reads) in each font, an unknown one
// too, and widths from below zero to wider than a paragraph.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qx_test_winbox.h"
#include "qx_test_wrapformer.h"
#include "qx_winboxwrap.h"

namespace {

// A text of words and blanks of the lengths given, with line feeds (some
// after a carriage return) and, when odd is set, bytes the fonts do not
// hold (controls, 128 and above).
std::string wraptext(std::mt19937& rng, size_t length, int32_t longestword, bool odd) {
  std::string text;
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  while (text.size() < length) {
    const int32_t word = pick(1, longestword);
    for (int32_t i = 0; i < word; ++i) {
      int32_t c = pick(33, 126);
      if (odd && pick(0, 9) == 0) c = pick(0, 1) ? pick(1, 31) : pick(128, 255);
      if (c == '\n') c = 'n';
      text += static_cast<char>(c);
    }
    const int32_t gap = pick(0, 19);
    if (gap == 0)
      text += pick(0, 1) ? "\r\n" : "\n";
    else
      text.append(gap < 15 ? 1 : gap - 13, ' ');
  }
  return text;
}

}  // namespace

class qx_winbox_wrap : public qx_test_winbox {};

TEST_F(qx_winbox_wrap, lines_as_the_former_wrap_gave_them) {
  std::mt19937 rng(118);
  const int32_t widths[] = {-1, 0, 1, 5, 8, 23, 64, 200, 554, 3000, 5000, 100000};
  struct kind {
    size_t length;
    int32_t longestword;
    bool odd;
  } kinds[] = {{0, 1, false}, {40, 8, false}, {300, 12, true}, {900, 40, false}, {2500, 6, true}, {2500, 700, false}};
  ASSERT_EQ(qx_winbox_getfont(4), nullptr) << "font 4 stands for a font that is not there";
  for (const kind& k : kinds)
    for (int32_t round = 0; round < 4; ++round) {
      const std::string text = wraptext(rng, k.length, k.longestword, k.odd);
      for (int32_t font = 0; font <= 4; ++font)  // 4 is no font: every width 0
        for (int32_t width : widths) {
          SCOPED_TRACE("font " + std::to_string(font) + ", width " + std::to_string(width) + ": " + text.substr(0, 60));
          ASSERT_EQ(qx_winbox_wraptext(text.c_str(), font, width), qx_test_wrapformer(text.c_str(), font, width));
        }
    }
  // Edges the generator meets seldom: blanks only, blanks at both ends, a
  // lone carriage return, line feeds only, a null text.
  for (const char* text : {"     ", "  a  b  ", "\r", "\n\n", "a\r", " \r\n ", "x"})
    for (int32_t width : widths) {
      SCOPED_TRACE(std::string("edge \"") + text + "\", width " + std::to_string(width));
      ASSERT_EQ(qx_winbox_wraptext(text, 1, width), qx_test_wrapformer(text, 1, width));
    }
  EXPECT_EQ(qx_winbox_wraptext(nullptr, 1, 50), std::vector<std::string>{""});
}
