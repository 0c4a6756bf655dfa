#include "qx_kescompiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qx_test_files.h"

namespace {

struct fieldcase {
  const char* line;
  int32_t n;
  const char* out;
  int32_t result;
};

// Cases are also handed to the fuzz target as seeds.
const fieldcase kFieldcases[] = {
    // Keyword and arguments, blanks and commas.
    {"mov $d0,1", 0, "mov", 0},
    {"mov $d0,1", 1, "$d0", 32},
    {"mov $d0,1", 2, "1", 44},
    {"mov $d0,1", 3, "", -1},
    {"x a,,b", 1, "a", 32},
    {"x a,,b", 2, "b", 44},
    {"x a, ,b", 2, "b", 44},
    {"a b c,d", 1, "bc", 32},
    {"a b c,d", 2, "d", 44},
    {"  lead", 0, "lead", 32},
    {"", 0, "", -1},
    {"f ", 1, "", -1},
    {",a", 0, "", -1},
    {",a", 1, "", -1},
    {"a,b", 0, "a", 0},
    {"a,b", 1, "b", 44},
    {"word", -1, "", -1},
    // Quotes: commas and blanks protected, doubled quotes, the quote bit.
    {"print \"a,b\",5", 1, "a,b", 160},
    {"print \"a,b\",5", 2, "5", 44},
    {"print \"a,b\",5", 3, "", -1},
    {"print \"say \"\"hi\"\"\"", 1, "say \"hi\"", 160},
    {"print 'it''s, ok'", 1, "it's, ok", 160},
    {"print \"it's\"", 1, "it's", 160},
    {"x abc\"def\"ghi,5", 1, "abcdefghi", 160},
    {"x abc\"def\"ghi,5", 2, "ghi", 0},
    {"x \"\"", 1, "", 160},
    {"x \"open, text", 1, "open, text", -1},
    {"\"\" x", 0, "", -1},
    {"x \"a;b\" ; c", 1, "a;b", 160},
    // Comments end the line outside quotes.
    {"dim x ; comment", 1, "x", 32},
    {"dim x ; comment", 2, "", -1},
    {"dim x # comment", 1, "x", 32},
    {"dim x // c", 1, "x", 32},
    {"dim x /* c */", 1, "x", 32},
    {"dim x/y", 1, "x/y", 32},
    {"; only", 0, "", -1},
    {"a#b", 0, "a", 0},
    // Call form.
    {"name(a, b)", 0, "name", 0},
    {"name(a, b)", 1, "a", 32},
    {"name(a, b)", 2, "b", 44},
    {"name(a, b)", 3, "", -1},
    {"name(a, b", 2, "", -1},
    {"name(a)", 1, "a", 32},
    {"f()", 1, "", -1},
    {"f(\"\")", 1, "", 160},
    {"f(\"x)\")", 1, "x)", 160},
    {"f(a,g(b))", 2, "g(b)", 44},
    {"f(a) ; note", 1, "a)", 32},  // the parenthesis is removed only at the line's end
    {"f (a)", 1, "a)", 32},        // the "(" is skipped, but the keyword ended on a blank: no call form
};

}  // namespace

TEST(qx_kescompiler, getfield_cases) {
  for (const fieldcase& c : kFieldcases) {
    char out[512];
    std::memset(out, 'j', sizeof out);
    EXPECT_EQ(qx_kes_getfield(out, c.line, c.n), c.result) << '[' << c.line << "] field " << c.n;
    EXPECT_STREQ(out, c.out) << '[' << c.line << "] field " << c.n;
  }
  char out[512] = "junk";
  EXPECT_EQ(qx_kes_getfield(out, nullptr, 0), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(qx_kes_getfield(nullptr, "a", 0), -1);

  std::filesystem::path seeds = qx_test_fuzzseedfolder("kes_getfield");
  std::error_code ec;
  std::filesystem::create_directories(seeds, ec);
  int i = 0;
  for (const fieldcase& c : kFieldcases) std::ofstream(seeds / ("case" + std::to_string(i++)), std::ios::binary) << c.line;
}

// Fields are read many times from one line, and in any order after other
// lines: every answer is the one of a fresh scan. The 16-bit splitter scans
// afresh each time and follows the same rules where no "#" appears.
TEST(qx_kescompiler, getfield_agrees_whatever_was_read_before) {
  auto wide = [](const char* s) {
    std::u16string w;
    for (; *s; ++s) w += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return w;
  };
  auto narrow = [](const char16_t* w) {
    std::string s;
    for (; *w; ++w) s += static_cast<char>(*w);
    return s;
  };
  const size_t count = std::size(kFieldcases);
  for (int32_t n = 6; n >= 0; --n) {
    for (size_t i = count; i-- > 0;) {
      const char* line = kFieldcases[i].line;
      if (std::strchr(line, '#')) continue;
      // A different line read in between, then this one.
      char other[512];
      qx_kes_getfield(other, kFieldcases[(i + 1) % count].line, n);
      char out[512];
      char16_t wout[512];
      std::u16string w = wide(line);
      int32_t result = qx_kes_getfield(out, line, n);
      EXPECT_EQ(result, qx_kes_unicodegetfield(wout, w.c_str(), n)) << '[' << line << "] field " << n;
      EXPECT_EQ(std::string(out), narrow(wout)) << '[' << line << "] field " << n;
      EXPECT_EQ(qx_kes_getfield(out, line, n), result) << "asked twice: [" << line << "] field " << n;
    }
  }
  // The buffer of the line last read is rewritten in place.
  char line[512] = "mov a,b";
  char out[512];
  EXPECT_EQ(qx_kes_getfield(out, line, 2), 44);
  EXPECT_STREQ(out, "b");
  std::strcpy(line, "mov a,c,d");
  EXPECT_EQ(qx_kes_getfield(out, line, 2), 44);
  EXPECT_STREQ(out, "c");
  EXPECT_EQ(qx_kes_checknbargument(line, 3), 0);
  line[5] = 0;
  EXPECT_EQ(qx_kes_getfield(out, line, 2), -1);
  EXPECT_EQ(qx_kes_getnbargument(line), 1);
  // The out text is the line itself: it is emptied first, so no field.
  std::strcpy(line, "mov a,b");
  EXPECT_EQ(qx_kes_getfield(line, line, 0), -1);
  EXPECT_STREQ(line, "");
}

TEST(qx_kescompiler, getfield_stays_inside_511_characters) {
  // A buffer with no terminator at all: the line ends at 511 characters.
  char line[600];
  std::memset(line, 'a', sizeof line);
  line[0] = 'k';
  line[1] = ' ';
  char out[512];
  EXPECT_EQ(qx_kes_getfield(out, line, 1), 32);
  EXPECT_EQ(std::strlen(out), 509u);
  // Long quoted fields are copied whole.
  std::string quoted = "x \"" + std::string(505, 'q') + "\"";
  EXPECT_EQ(qx_kes_getfield(out, quoted.c_str(), 1), 160);
  EXPECT_EQ(std::string(out), std::string(505, 'q'));
}

// A key's list of names: split at commas only, each name with its blanks
// (but those at its ends), a quoted one with its commas; nothing of the
// statement splitter's comments, call form or single quotes.
TEST(qx_kescompiler, getelement_keeps_names_whole) {
  const fieldcase cases[] = {
      {"levels/level one.bse", 0, "levels/level one.bse", 0},
      {"levels/level one.bse", 1, "", -1},
      {"levels/level one.bse,grid two.wbr,", 1, "grid two.wbr", 0},
      {"levels/level one.bse,grid two.wbr,", 2, "", 0},
      {"levels/level one.bse,grid two.wbr,", 3, "", -1},
      {"  a.bse ,  b c  ,d", 0, "a.bse", 0},
      {"  a.bse ,  b c  ,d", 1, "b c", 0},
      {"a,,b", 1, "", 0},
      {"a,,b", 2, "b", 0},
      {"\"one, two.bse\",x", 0, "one, two.bse", 0},
      {"\"one, two.bse\",x", 1, "x", 0},
      {"\" edges \",x", 0, " edges ", 0},
      {"\"say \"\"hi\"\".bse\"", 0, "say \"hi\".bse", 0},
      {"\"closed\"rest,x", 0, "closed", 0},
      {"\"closed\"rest,x", 1, "x", 0},
      {"\"open, never closed", 0, "open, never closed", 0},
      {"bob's level.bse", 0, "bob's level.bse", 0},
      {"x.bse;y (1)", 0, "x.bse;y (1)", 0},
      {"name(a, b)", 1, "b)", 0},
      {"", 0, "", -1},
      {"   ", 0, "", -1},
      {"a", -1, "", -1},
  };
  for (const fieldcase& c : cases) {
    char out[512];
    std::memset(out, 'j', sizeof out);
    EXPECT_EQ(qx_kes_getelement(out, c.line, c.n), c.result) << '[' << c.line << "] element " << c.n;
    EXPECT_STREQ(out, c.out) << '[' << c.line << "] element " << c.n;
  }
  // What qx_kes_quotefield writes comes back whole.
  for (const char* name : {"a,b", " lead", "trail ", "\"q\"", "plain name"}) {
    char out[512];
    EXPECT_EQ(qx_kes_getelement(out, (qx_kes_quotefield(name) + ",next").c_str(), 0), 0);
    EXPECT_STREQ(out, name);
  }
  char out[512] = "junk";
  EXPECT_EQ(qx_kes_getelement(out, nullptr, 0), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(qx_kes_getelement(nullptr, "a", 0), -1);
  // A value without a terminator is read as 511 characters.
  char line[600];
  std::memset(line, 'v', sizeof line);
  EXPECT_EQ(qx_kes_getelement(out, line, 0), 0);
  EXPECT_EQ(std::strlen(out), 511u);
}
