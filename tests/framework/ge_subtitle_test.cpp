// The locale text table: the loader's line rules, lookups and the entry
// setters, and the generated data set's locale files.
#include "ge_subtitle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_kescompiler.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_texts.h"

namespace {

// The text as UTF-16 little-endian bytes, after a byte-order mark when asked.
std::vector<uint8_t> utf16(const std::u16string& text, bool mark = true) {
  std::vector<uint8_t> bytes;
  if (mark) bytes = {0xFF, 0xFE};
  for (char16_t u : text) bytes.push_back(static_cast<uint8_t>(u)), bytes.push_back(static_cast<uint8_t>(u >> 8));
  return bytes;
}

std::u16string text(int32_t index) {
  const char16_t* t = ge_subtitle_gettext(index);
  return t ? std::u16string(t) : u"<null>";
}

struct table {
  qx_test_heap heap;
  table() { ge_subtitle_install(); }
  ~table() {
    ge_subtitle_freeall();
    ge_subtitle_uninstall();
  }
  // The entries as "key=text" pairs.
  static std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ge_subtitle_getnbentry(); ++i) {
      std::string line = std::string(ge_subtitle_getentry(i)->key) + "=";
      for (char16_t u : text(i)) line += u < 128 ? static_cast<char>(u) : '?';
      out.push_back(line);
    }
    return out;
  }
};

}  // namespace

TEST(ge_subtitle, loader_reads_lines_as_the_compiler_reader_gives_them) {
  struct {
    const char* what;
    std::u16string file;
    bool mark;
    std::vector<std::string> expected;
  } cases[] = {
      {"line feeds", u"\"0a6f4w36\" \"Bonjour\"\n\"1b2c3d4e\" \"Salut\"\n", true,
       {"0a6f4w36=Bonjour", "1b2c3d4e=Salut"}},
      {"carriage return and line feed; no final line feed", u"\"0a6f4w36\" \"Bonjour\"\r\n\"1b2c3d4e\" \"Salut\"",
       true, {"0a6f4w36=Bonjour", "1b2c3d4e=Salut"}},
      {"a tab as the separator", u"\"0a6f4w36\"\t\"Bonjour\"\n", true, {"0a6f4w36=Bonjour"}},
      {"';' inside quotes stays", u"\"0a6f4w36\" \"un; deux // trois /* quatre\"\n", true,
       {"0a6f4w36=un; deux // trois /* quatre"}},
      // Unit 11 (where the opening quote belongs) and the last unit are not read.
      {"';' outside quotes cuts the line", u"\"0a6f4w36\" un texte; cut here\n", true, {"0a6f4w36=n text"}},
      {"comment lines and empty lines add nothing", u"; comment\n\n// another\n\"0a6f4w36\" \"Bonjour\"\n", true,
       {"0a6f4w36=Bonjour"}},
      {"a block comment between key and text is dropped", u"\"0a6f4w36\"/* x */ \"Bonjour\"\n", true,
       {"0a6f4w36=Bonjour"}},
      {"lines of fewer than 13 units hold no text", u"\"0a6f4w36\" \"\"\n\"0a6f4w36\" \"\nshort\n\"1b2c3d4e\" \"A\"\n",
       true, {"0a6f4w36=", "1b2c3d4e=A"}},
      {"a file without the mark loses its first character", u"\"0a6f4w36\" \"Bonjour\"\n\"1b2c3d4e\" \"Salut\"\n",
       false, {"a6f4w36\"=onjour", "1b2c3d4e=Salut"}},
      {"accents arrive as their units", u"\"0a6f4w36\" \"\u00e9t\u00e9\"\n", true, {"0a6f4w36=?t?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qx_test_folder dir;
    table t;
    qx_test_writefile("locale.txt", utf16(c.file, c.mark));
    ge_subtitle_load("locale.txt");
    EXPECT_EQ(table::entries(), c.expected);
  }
}

TEST(ge_subtitle, a_line_of_more_than_511_units_is_read_in_pieces) {
  qx_test_folder dir;
  table t;
  std::u16string tail(40, u'x');
  // 12 units before the text, 498 of text, the closing quote: 511 units.
  std::u16string line = u"\"0a6f4w36\" \"" + std::u16string(498, u'a') + u"\"" + u"\"1b2c3d4e\" \"" + tail + u"\"\n";
  qx_test_writefile("long.txt", utf16(line));
  ge_subtitle_load("long.txt");
  ASSERT_EQ(ge_subtitle_getnbentry(), 2);
  // The first piece is 511 units: its text runs to the unit before the last.
  EXPECT_EQ(text(0), std::u16string(498, u'a'));
  EXPECT_STREQ(ge_subtitle_getentry(1)->key, "1b2c3d4e");
  EXPECT_EQ(text(1), tail);
}

TEST(ge_subtitle, lookups_and_setters) {
  qx_test_folder dir;
  table t;
  qx_test_writefile("a.txt", utf16(u"\"0A6F4W36\" \"first\"\n\"1b2c3d4e\" \"second\"\n\"0a6f4w36\" \"again\"\n"));
  qx_test_writefile("b.txt", utf16(u"\"9z9z9z9z\" \"other\"\n"));
  ge_subtitle_load("a.txt");
  ge_subtitle_load("b.txt");
  ge_subtitle_load("missing.txt");
  EXPECT_EQ(table::entries(),
            (std::vector<std::string>{"0A6F4W36=first", "1b2c3d4e=second", "0a6f4w36=again", "9z9z9z9z=other"}));
  // Keys compare without regard to case; the first of two equal keys wins.
  EXPECT_EQ(ge_subtitle_find("0a6f4w36"), 0);
  EXPECT_EQ(ge_subtitle_find("9Z9Z9Z9Z"), 3);
  EXPECT_EQ(ge_subtitle_find("nothere1"), -1);
  EXPECT_EQ(ge_subtitle_gettext(-1), nullptr);
  EXPECT_EQ(ge_subtitle_gettext(4), nullptr);
  EXPECT_EQ(ge_subtitle_getentry(4), nullptr);

  ge_subtitle_settext(1, u"changed");
  EXPECT_EQ(text(1), u"changed");
  ge_subtitle_settext(1, nullptr);
  EXPECT_EQ(text(1), u"");
  ge_subtitle_setkey(2, "abcdefghijklmnop");
  EXPECT_STREQ(ge_subtitle_getentry(2)->key, "abcdefghijk");
  EXPECT_EQ(ge_subtitle_find("abcdefghijk"), 2);
  // Bad indexes change nothing.
  ge_subtitle_settext(9, u"x");
  ge_subtitle_setkey(-1, "x");
  EXPECT_EQ(ge_subtitle_getnbentry(), 4);

  ge_subtitle_freeall();
  EXPECT_EQ(ge_subtitle_getnbentry(), 0);
}

// Every key of the manifest reads back, through the game's loader, as the
// text the language's source file gives it: a real text, not the key, and
// nothing in a text breaks its line into more entries.
TEST(ge_subtitle, the_data_set_locale_files_give_every_key_its_written_text) {
  table t;
  const std::vector<qx_test_manifestkey> keys = qx_test_manifestkeys();
  ASSERT_FALSE(keys.empty());
  for (const char* language : {"fr", "uk", "es", "de"}) {
    SCOPED_TRACE(language);
    const qx_test_gametexts written = qx_test_readgametexts(language);
    ge_subtitle_freeall();
    ge_subtitle_load(qx_test_gamedatapath(std::string("locales/locales_") + language + ".txt").c_str());
    EXPECT_EQ(ge_subtitle_getnbentry(), static_cast<int32_t>(keys.size()));
    for (const qx_test_manifestkey& k : keys) {
      const int32_t i = ge_subtitle_find(k.key.c_str());
      ASSERT_GE(i, 0) << k.key;
      ASSERT_TRUE(written.texts.count(k.key)) << k.key;
      EXPECT_EQ(text(i), written.texts.at(k.key)) << k.key;
      EXPECT_FALSE(text(i).empty()) << k.key;
      EXPECT_NE(text(i), std::u16string(k.key.begin(), k.key.end())) << k.key;
    }
  }
  qx_test_fuzzseed("ge_subtitle", "locales_fr.txt",
                   qx_test_readfile(qx_test_gamedatapath("locales/locales_fr.txt")));
}

// The credits screen reads its file with the script compiler's line reader,
// which drops what follows ";", "//" or "/*": every line comes back whole,
// in order, in every language.
TEST(ge_subtitle, the_data_set_credits_files_read_back_as_written) {
  qx_test_heap heap;
  for (const char* language : {"fr", "uk", "es", "de"}) {
    SCOPED_TRACE(language);
    const std::string path = qx_test_gamedatapath(std::string("locales/credits_") + language + ".txt");
    const int32_t size = qx_file_getsize(path.c_str());
    int32_t h = -1;
    qx_file_open(path.c_str(), &h, QX_FILE_READ);
    ASSERT_GE(h, 0);
    std::vector<std::u16string> lines;
    char16_t line[512];
    for (int32_t at = 2; qx_kes_unicodereadline(h, size, line, &at) == 0;) lines.push_back(line);
    qx_file_close(h);
    const std::vector<std::u16string> written = qx_test_readgametexts(language).credits;
    EXPECT_GT(written.size(), 3u);
    EXPECT_EQ(lines, written);
  }
}
