// Text printing and line input on the headless back buffer: glyph colours
// (plain, syntax, password), shadows and underlines, and the line editors
// driven by scripted keys.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_bitmapblend.h"
#include "qx_plugin.h"
#include "qx_test_winbox.h"

namespace {

// The line editor reads one key a frame: the driver's key hook hands out
// the scripted keys, one for each presented frame.
std::vector<int32_t> scripted;
size_t nextkey = 0;
int32_t lastframe = -1;
int32_t keyhook() {
  int32_t frame = qx_lowdriver_headless_getsurface()->presented;
  if (frame == lastframe || nextkey >= scripted.size()) return 0;
  lastframe = frame;
  return scripted[nextkey++];
}

struct keyscript {
  qx_tcallback* hook;
  explicit keyscript(std::vector<int32_t> keys) {
    scripted = std::move(keys);
    nextkey = 0;
    lastframe = -1;
    hook = qx_plugin_callbackinsert("qx_driver_inkeycb", reinterpret_cast<void (*)()>(keyhook));
  }
  ~keyscript() { qx_plugin_callbackdelete(hook); }
};

constexpr uint16_t kbackground = 0x1234;

// What a fully inked glyph pixel becomes when tinted by an RGB565 colour:
// each channel factor applied to white (mode 9, alpha 255).
uint16_t tint(int32_t colour) {
  auto f = [](int32_t v) { return v > 192 ? v + 1 : v; };
  int32_t r = 255 * f((colour >> 8) & 0xF8) >> 8, g = 255 * f((colour >> 3) & 0xFC) >> 8,
          b = 255 * f((colour << 3) & 0xF8) >> 8;
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

}  // namespace

class qx_winbox_font : public qx_test_winbox {
 protected:
  void clear() {
    for (int32_t i = 0; i < 640 * 480; ++i) buffer()[i] = kbackground;
  }
  // The colours other than the background inside a rectangle.
  std::set<uint16_t> inks(int32_t x, int32_t y, int32_t w, int32_t h) {
    std::set<uint16_t> s;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i)
        if (buffer()[j * 640 + i] != kbackground) s.insert(buffer()[j * 640 + i]);
    return s;
  }
  std::vector<uint16_t> screen() { return std::vector<uint16_t>(buffer(), buffer() + 640 * 480); }
};

TEST_F(qx_winbox_font, glyphs_take_the_colour_and_bad_input_draws_nothing) {
  clear();
  qx_winbox_printfont("Hi", 10, 20, 1, 0xF800);
  EXPECT_EQ(inks(10, 20, 16, 12), std::set<uint16_t>{tint(0xF800)});
  EXPECT_EQ(inks(0, 0, 640, 20).size() + inks(0, 32, 640, 448).size(), 0u) << "only inside the cells";
  clear();
  qx_winbox_printfont("Hi", 10, 20, 9, 0xF800);
  qx_winbox_printfont(nullptr, 10, 20, 1, 0xF800);
  EXPECT_TRUE(inks(0, 0, 640, 480).empty());
  // A tab and a byte of 128 to 159 (no character) are drawn as '.'; a
  // letter past ASCII as itself, in every font: an accent over its letter.
  std::vector<uint16_t> dots;
  for (const char* s : {"a.b.", "a\tb\x85", "a\x9C" "b\x80"}) {
    clear();
    qx_winbox_printfont(s, 0, 0, 2, 0xFFFF);
    std::vector<uint16_t> now = screen();
    if (dots.empty()) dots = now;
    else EXPECT_TRUE(now == dots) << s;
  }
  for (int32_t font = 0; font < 4; ++font) {
    SCOPED_TRACE(font);
    std::vector<uint16_t> shown[3];
    const char* texts[3] = {"\xE9", "e", "."};
    for (int32_t i = 0; i < 3; ++i) {
      clear();
      qx_winbox_printfont(texts[i], 0, 0, font, 0xFFFF);
      shown[i] = screen();
    }
    EXPECT_FALSE(shown[0] == shown[1]) << "e acute is not a plain e";
    EXPECT_FALSE(shown[0] == shown[2]) << "e acute is not a dot";
  }
}

TEST_F(qx_winbox_font, syntax_colours_per_character) {
  const char* text = "a = 10; // x";
  clear();
  qx_winbox_printfont(text, 0, 0, 1, -1);
  // Characters with ink: their cell holds exactly their syntax colour.
  struct {
    int32_t index;
    int32_t colour;
  } cases[] = {{0, 0x0000}, {2, 0x001F}, {4, 0xF800}, {5, 0xF800}, {6, 0x001F}, {8, 0x0400}, {9, 0x0400}, {11, 0x0400}};
  for (const auto& c : cases) EXPECT_EQ(inks(c.index * 8, 0, 8, 12), std::set<uint16_t>{tint(c.colour)}) << c.index;

  // Start states by colour, and the state before a column.
  clear();
  qx_winbox_printfont("x*/y", 0, 0, 1, -2);
  EXPECT_EQ(inks(0, 0, 8, 12), std::set<uint16_t>{tint(0x0400)}) << "inside a comment";
  EXPECT_EQ(inks(24, 0, 8, 12), std::set<uint16_t>{tint(0x0000)}) << "after its end";
  clear();
  qx_winbox_printfont("ab\"c", 0, 0, 1, -3);
  EXPECT_EQ(inks(0, 0, 8, 12), std::set<uint16_t>{tint(0x0410)});
  EXPECT_EQ(inks(24, 0, 8, 12), std::set<uint16_t>{tint(0x0000)});
  struct {
    const char* text;
    int32_t column, state;
  } states[] = {
      {"ab \"cd\"", 3, -1}, {"ab \"cd\"", 4, -3}, {"ab \"cd\"", 7, -1}, {"", 5, -1},          {"x /* y */ z", 5, -2},
      {"x /* y */ z", 9, -1}, {"x // y", 6, -2},  {"c = 'q'", 5, -4},   {"c = 'q'", 7, -1}, {"/*/", 3, -1},
  };
  for (const auto& s : states) EXPECT_EQ(qx_winbox_getsyntaxcolorfont(s.text, s.column), s.state) << s.text << " @" << s.column;
}

TEST_F(qx_winbox_font, extended_shadows_and_underlines) {
  struct {
    int32_t flags;
    int32_t underline;  // row below y + celly, 0 for none
    bool drawn;
  } cases[] = {{0, 0, true}, {1, 1, true}, {9, 2, true}, {3, 2, true}, {16, 0, true}, {32, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    clear();
    qx_winbox_printfontextended("Ab", 20, 20, 1, 0xFFFF, 0x001F, 0x07E0, c.flags);
    if (!c.drawn) {
      EXPECT_TRUE(inks(0, 0, 640, 480).empty());
      continue;
    }
    for (int32_t row : {33, 34})
      EXPECT_EQ(inks(20, row, 16, 1) == std::set<uint16_t>{0xFFFF}, row == 32 + c.underline) << row;
    if (c.underline) {
      EXPECT_EQ(inks(36, 32 + c.underline, 4, 1).size(), 0u) << "two cells long";
    }
  }
  // Flags 8: the dark shadow one pixel right and down, then the text.
  clear();
  qx_winbox_printfontextended("I", 20, 20, 1, 0xFFFF, 0x001F, -1, 8);
  EXPECT_EQ(inks(20, 20, 10, 14), (std::set<uint16_t>{tint(0x001F), 0xFFFF}));
}

// A password is drawn as stars: the same pixels as printing the stars.
TEST_F(qx_winbox_font, password_prints_stars_only) {
  clear();
  qx_winbox_printfont("*******", 5, 5, 2, 0xFFFF);
  std::vector<uint16_t> stars = screen();
  clear();
  qx_winbox_printpasswordfont("hunter2", 5, 5, 2, 0xFFFF);
  EXPECT_TRUE(screen() == stars);
  clear();
  qx_winbox_printpasswordfont("abc", 5, 5, 1, -1);
  EXPECT_EQ(inks(5, 5, 24, 12), std::set<uint16_t>{0x0000}) << "syntax colours draw a password in black";
}

// Glyphs are drawn by a loop of their own where they lie wholly on the
// screen and in the sheet; the drawing fast paths switched off send every
// glyph through the screen's blit by the plain formula. Both must give the
// same pixels over any background: every font, colours plain and syntax
// (more colours in one text than the tints kept), cut at every edge, and a
// sheet whose palette then changes to weights between 0 and 255.
TEST_F(qx_winbox_font, the_glyph_loop_draws_what_the_blit_draws) {
  auto pattern = [&] {
    for (int32_t i = 0; i < 640 * 480; ++i) buffer()[i] = static_cast<uint16_t>(i * 40503u + 99);
  };
  struct print {
    const char* text;
    int32_t x, y, colour;
    bool password;
  };
  const print prints[] = {
      {"The quick brown fox, 0123456789 !?", 33, 40, 0xFFE0, false},
      {"x = 'c' + \"s\" * 12; /* note */ y // end", 3, 100, -1, false},
      {"inside \"a string 7\" out", 0, 200, -3, false},
      {"hidden words", 17, 300, 0x8410, true},
      {"cut left", -13, 60, 0xFFFF, false},
      {"cut top", 50, -5, 0x0000, false},
      {"cut at the right edge of the screen", 540, 70, 0x1234, false},
      {"cut at the bottom", 200, 474, 0xF81F, false},
      {"outside", 700, 500, 0xFFFF, false},
  };
  const qx_twbfont* font1 = qx_winbox_getfont(1);
  ASSERT_NE(font1, nullptr);
  uint8_t* palette = qx_bitmap_getptrpalette(font1->bitmap);
  uint8_t* sheet = qx_bitmap_getpicture(font1->bitmap);
  const int32_t sheetsize = qx_bitmap_getsizex(font1->bitmap) * qx_bitmap_getsizey(font1->bitmap);
  std::vector<uint8_t> kept(palette, palette + QX_BITMAP_PALETTESIZE), keptsheet(sheet, sheet + sheetsize);
  for (int32_t pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // Every weight and a different colour per index, on the sheet the
      // tints were made from, and every index in its cells.
      for (int32_t i = 0; i < sheetsize; ++i) sheet[i] = static_cast<uint8_t>(i * 37 + i / 64);
      for (int32_t i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<uint8_t>(i);
        palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
        palette[4 * i + 2] = static_cast<uint8_t>(i * 7);
        palette[4 * i + 3] = static_cast<uint8_t>(i * 13 + 5);
      }
      qx_bitmap_updatepalette(font1->bitmap);
    }
    // Font 1 last before its palette changes and first after it.
    const int32_t order[2][4] = {{0, 2, 3, 1}, {1, 0, 2, 3}};
    for (int32_t font : order[pass]) {
      const qx_twbfont* f = qx_winbox_getfont(font);
      if (!f) continue;
      // One glyph at each edge: wholly inside by no pixel or by one.
      std::vector<print> all(std::begin(prints), std::end(prints));
      for (int32_t k : {0, 1}) {
        all.push_back({"M", 640 - f->cellx + k, 10, 0xFFFF, false});
        all.push_back({"M", 10, 480 - f->celly + k, 0xFFFF, false});
        all.push_back({"M", -k, 10, 0xFFFF, false});
        all.push_back({"M", 10, -k, 0xFFFF, false});
      }
      for (const print& p : all) {
        SCOPED_TRACE(testing::Message() << "pass " << pass << " font " << font << " \"" << p.text << "\"");
        std::vector<uint16_t> drawn[2];
        for (bool fast : {true, false}) {
          pattern();
          qx_bitmapblend::setfast(fast);
          if (p.password) qx_winbox_printpasswordfont(p.text, p.x, p.y, font, p.colour);
          else qx_winbox_printfont(p.text, p.x, p.y, font, p.colour);
          qx_bitmapblend::setfast(true);
          drawn[fast] = screen();
        }
        EXPECT_TRUE(drawn[0] == drawn[1]);
      }
    }
  }
  std::copy(kept.begin(), kept.end(), palette);
  std::copy(keptsheet.begin(), keptsheet.end(), sheet);
  qx_bitmap_updatepalette(font1->bitmap);
}

// The line editor with scripted keys: each row types its keys into its text
// and ends with Enter or Escape.
TEST_F(qx_winbox_font, line_editor_keys) {
  std::string s511(511, 'm'), s510(510, 'm');
  struct {
    const char* name;
    std::string text;
    std::vector<int32_t> keys;
    std::string expected;
  } cases[] = {
      {"insert in the middle", "abc", {19, 19, 'X', 13}, "aXbc"},
      {"backspace at the end", "abc", {8, 13}, "ab"},
      {"delete at home", "abc", {2, 4, 13}, "bc"},
      {"overwrite", "abc", {1, 2, 'Z', 13}, "Zbc"},
      {"overwrite at the end inserts", "abc", {1, 'd', 13}, "abcd"},
      {"escape keeps the edits", "abc", {'d', 27}, "abcd"},
      {"right stops at the end, end and home", "ab", {20, 20, 2, 3, 'c', 13}, "abc"},
      {"other codes ignored", "ab", {5, 0x85, 135, 256, 13}, "ab"},
      {"letters past ASCII typed as they are", "ab", {0xE9, 0xDF, 0xC7, 13}, "ab\xE9\xDF\xC7"},
      {"511 characters, cursor inside: the last is dropped", s511, {2, 'Q', 13}, "Q" + s511.substr(0, 510)},
      {"511 characters, cursor at the end: nothing", s511, {'Q', 13}, s511},
      {"510 characters: the 511th is typed", s510, {'Q', 13}, s510 + "Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char text[512] = {};
    std::copy(c.text.begin(), c.text.end(), text);
    keyscript script(c.keys);
    qx_winbox_inputfont(text, 20, 10, 10, 0xFFFF, 1, 0x0000);
    EXPECT_EQ(std::string(text), c.expected);
    EXPECT_EQ(nextkey, c.keys.size()) << "every key read, the editor ending at the last";
  }
}

TEST_F(qx_winbox_font, password_editor_shows_stars) {
  char typed[512] = "abc", shown[512] = "***";
  std::vector<uint16_t> stars;
  {
    keyscript script({13});
    clear();
    qx_winbox_inputfont(shown, 10, 10, 10, 0xFFFF, 1, 0x0000);
    stars = screen();
  }
  keyscript script({13});
  clear();
  qx_winbox_inputpasswordfont(typed, 10, 10, 10, 0xFFFF, 1, 0x0000);
  EXPECT_TRUE(screen() == stars);
  EXPECT_STREQ(typed, "abc");
}

TEST_F(qx_winbox_font, dynamic_editor_one_key_a_step) {
  std::string s511(511, 'm');
  struct {
    std::string text;
    int32_t key;
    int32_t result;
    std::string expected;
  } cases[] = {
      {"abc", 13, 1, "abc"}, {"abc", 'd', 0, "abcd"}, {"abc", 8, 0, "ab"},   {"abc", 4, 0, "abc"},
      {"abc", 19, 0, "abc"}, {"", 8, 0, ""},          {s511, 'x', 0, s511}, {s511.substr(0, 510), 'x', 0, s511.substr(0, 510) + "x"},
      {"abc", 0xFC, 0, "abc\xFC"}, {"abc", 0x9F, 0, "abc"}, {"abc", 135, 0, "abc"},
  };
  for (const auto& c : cases) {
    char text[512] = {};
    std::copy(c.text.begin(), c.text.end(), text);
    keyscript script({c.key});
    EXPECT_EQ(qx_winbox_inputfontdynamic(text, 10, 0, 0, 0xFFFF, 1, 0), c.result) << c.key;
    EXPECT_EQ(std::string(text), c.expected) << c.key;
  }
  char text[512] = "abc";
  EXPECT_EQ(qx_winbox_inputfontdynamic(text, 10, 0, 0, 0xFFFF, 9, 0), 0) << "a bad font returns at once";
}
