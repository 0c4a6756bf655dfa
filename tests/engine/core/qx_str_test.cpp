/*
 * Checks text functions that work in place on 512-byte buffers holding at most 511 characters and
 * a terminator. Most tests walk a table of rows, load a buffer prefilled with junk, call the
 * functions under test and compare both the returned value and the resulting text. Where a table
 * would be too thin, the expected value comes from a second calculation: snprintf, a plain search
 * loop, the engine's own checksum, or a Python replay of the float steps. The number and path rows
 * are also handed on as seeds for the parsers' fuzz target, so a new row there extends both.
 */
#include "qx_str.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qx_dsp.h"
#include "qx_test_files.h"
#include "qx_test_python.h"

namespace {

// A seed of the text parsers' fuzz target: the text's length, the text,
// then the pattern.
void parseseed(const std::string& name, const std::string& text, const std::string& pattern) {
  // The length takes a single byte, so a text has to stay under 256 characters for the reader to
  // find where the pattern starts; 256 would be stored as 0. The table texts passed in here are
  // far shorter.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.insert(bytes.end(), pattern.begin(), pattern.end());
  qx_test_fuzzseed("str_parse", name, bytes);
}

// A 512-byte text filled from a C string.
struct strbuffer {
  char b[512];
  explicit strbuffer(const char* s = "") {
    // The non-zero fill makes a forgotten terminator visible: without it, the bytes after the text
    // would be zero and end it by luck. It also makes two buffers built from the same string equal
    // in all 512 bytes, which the setchar test relies on.
    std::memset(b, 0x55, sizeof b);
    std::snprintf(b, sizeof b, "%s", s);
  }
  operator char*() { return b; }
  // The bounded length keeps the read inside the buffer even when no terminator was written; such
  // a buffer comes back as 512 characters and so fails any comparison with an expected 511.
  std::string str() const { return std::string(b, strnlen(b, 512)); }
};

}  // namespace

TEST(qx_str, copy_and_append_cut_at_511) {
  std::string longsrc(600, 'x');
  strbuffer d;
  qx_str_copy(d, longsrc.c_str());
  EXPECT_EQ(d.str(), std::string(511, 'x'));
  EXPECT_EQ(d.b[511], 0);

  strbuffer a("ab");
  qx_str_append(a, longsrc.c_str());
  // The limit counts the whole text, not the appended part: 2 characters are there already, so 509
  // of the 600 fit.
  EXPECT_EQ(a.str(), "ab" + std::string(509, 'x'));
  EXPECT_EQ(a.b[511], 0);

  // A full text takes nothing more, whatever the append.
  strbuffer full;
  qx_str_copy(full, longsrc.c_str());
  qx_str_append(full, "y");
  qx_str_appendchar(full, 'y');
  qx_str_appendcr(full);
  qx_str_appendtab(full);
  qx_str_appenddec(full, 7);
  EXPECT_EQ(full.str(), std::string(511, 'x'));

  // A buffer without any terminator only gets one at 511.
  char raw[513];
  // One byte longer than a text buffer, so raw[512] acts as a guard: it must still be 'z' after
  // the append, while index 511 gets the terminator and 510 keeps its character.
  std::memset(raw, 'z', sizeof raw);
  qx_str_append(raw, "q");
  EXPECT_EQ(raw[511], 0);
  EXPECT_EQ(raw[510], 'z');
  EXPECT_EQ(raw[512], 'z');
  std::memset(raw, 'z', sizeof raw);
  qx_str_appendchar(raw, 'q');
  EXPECT_EQ(raw[511], 0);
  EXPECT_EQ(raw[512], 'z');

  // A text of 510 characters takes exactly one more.
  strbuffer almost;
  qx_str_copy(almost, std::string(510, 'a').c_str());
  // Only the 'b' fits at index 510; index 511 is kept for the terminator, so "cd" is dropped.
  qx_str_append(almost, "bcd");
  EXPECT_EQ(almost.str(), std::string(510, 'a') + "b");
  qx_str_copy(almost, std::string(510, 'a').c_str());
  qx_str_appendtab(almost);
  EXPECT_EQ(almost.str(), std::string(510, 'a') + "\t");

  // A null source gives an empty destination.
  strbuffer n("keep");
  qx_str_copy(n, nullptr);
  EXPECT_EQ(n.str(), "");
}

// A text appended to itself, or to a tail of itself, reads its source before
// writing over the source's terminator.
TEST(qx_str, append_from_the_text_itself) {
  std::string s300(300, 'w');
  struct {
    std::string text;
    int32_t from;  // the source starts this many characters into the text
    std::string want;
  } cases[] = {
      {"ab", 0, "abab"},
      {"abc", 1, "abcbc"},
      {"abc", 3, "abc"},  // the empty tail
      {s300, 0, s300 + std::string(211, 'w')},
  };
  // With "ab" from 0, the first copied character lands on index 2, where the source's own
  // terminator stood. A copy that looked for the end as it went would then never meet it and run
  // on to the limit instead of stopping at "abab". The long row needs the cut as well: 300 + 300
  // is 600, so only 211 of the second 300 fit.
  for (auto& c : cases) {
    strbuffer t(c.text.c_str());
    qx_str_append(t, t.b + c.from);
    EXPECT_EQ(t.str(), c.want) << c.text << " + " << c.from;
    if (c.want.size() == 511) {
      EXPECT_EQ(t.b[511], 0);
    }
  }
  // A buffer without a terminator only gets one at 511, its own tail included.
  char raw[512];
  std::memset(raw, 'z', sizeof raw);
  qx_str_append(raw, raw + 500);
  EXPECT_EQ(std::string(raw, strnlen(raw, 512)), std::string(511, 'z'));
}

TEST(qx_str, size_and_characters) {
  char many[700];
  std::memset(many, 'k', sizeof many);
  // There is no terminator in the 700 bytes, so the count has to stop by itself at 511.
  EXPECT_EQ(qx_str_getsize(many), 511);
  EXPECT_EQ(qx_str_getsize(""), 0);

  strbuffer t("abc");
  EXPECT_EQ(qx_str_getchar(t, 1), 'b');
  // Index 5 lies past the terminator at 3: characters are read by position in the buffer, not by
  // the length of the text.
  t.b[5] = static_cast<char>(0xE9);
  EXPECT_EQ(qx_str_getchar(t, 5), 0xE9);  // unsigned, not sign-extended
  EXPECT_EQ(qx_str_getchar(t, 512), 0);
  // As an unsigned index, -1 becomes 4294967295, so one upper bound check covers negative
  // positions too.
  EXPECT_EQ(qx_str_getchar(t, static_cast<uint32_t>(-1)), 0);

  strbuffer before("abc");
  qx_str_setchar(before, 512, 'Z');
  qx_str_setchar(before, static_cast<uint32_t>(-1), 'Z');
  // Comparing all 512 bytes, not just the text, shows that the out-of-range writes changed nothing
  // behind the terminator either.
  EXPECT_EQ(std::memcmp(before.b, strbuffer("abc").b, 512), 0);
  // 0x158 keeps its low byte 0x58, which is 'X'. The call returns the buffer it was given.
  EXPECT_EQ(qx_str_setchar(before, 1, 0x158), before.b);  // low byte only
  EXPECT_EQ(before.str(), "aXc");
  qx_str_clear(before);
  EXPECT_EQ(before.str(), "");
}

TEST(qx_str, crc_matches_engine_crc_and_folds_case) {
  EXPECT_EQ(qx_str_getcrc("abc"), 0xCA6598D0u);
  EXPECT_EQ(qx_str_getcrccase("ABC"), 0xCA6598D0u);
  EXPECT_EQ(qx_str_getcrc(""), 0u);
  const char* samples[] = {"a", "Hello, World", "\xE9\xFF\x80 mixed", "sources/qx_str.cpp"};
  for (const char* s : samples) {
    EXPECT_EQ(qx_str_getcrc(s), qx_dsp_getcrc(s, static_cast<uint32_t>(std::strlen(s)))) << s;
    std::string lower(s);
    // The expected value folds A-Z only, and towards lower case; bytes above 127 go into the
    // checksum unchanged.
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    EXPECT_EQ(qx_str_getcrccase(s), qx_dsp_getcrc(lower.data(), static_cast<uint32_t>(lower.size()))) << s;
  }
}

TEST(qx_str, comparisons) {
  struct row {
    const char* a;
    const char* b;
    // Tells equal from different and nothing more: the rows hold 0 or -1, and "abd" against "abc"
    // is -1 in both orders. It can't be used for sorting. Two nulls count as different here.
    int32_t cmp;
    // This one does order, with -1, 0 and 1, and takes two nulls as equal; a single null gives -1
    // on either side. Bytes above 127 compare as negative values, so "\xE9" comes before "a".
    int32_t cmpcase;
  };
  const row rows[] = {
      {"abc", "abd", -1, -1},   {"abd", "abc", -1, 1},    {"abc", "abc", 0, 0},
      {"ABC", "abc", -1, 0},    {"abcd", "abc", -1, 1},   {"abc", "abcd", -1, -1},
      {"abc", nullptr, -1, -1}, {nullptr, "abc", -1, -1}, {nullptr, nullptr, -1, 0},
      {"\xE9", "a", -1, -1},    {"a", "\xE9", -1, 1},     {"\x80", "\xFF", -1, -1},
      {"[", "a", -1, -1},  // '[' (91) orders before 'a' (97)
      {"[", "A", -1, -1},  // and before 'A' folded to 97
      {"", "", 0, 0},
  };
  for (const row& r : rows) {
    EXPECT_EQ(qx_str_cmp(r.a, r.b), r.cmp) << (r.a ? r.a : "null") << " / " << (r.b ? r.b : "null");
    EXPECT_EQ(qx_str_cmpcase(r.a, r.b), r.cmpcase) << (r.a ? r.a : "null") << " / " << (r.b ? r.b : "null");
  }
  // Two buffers equal in all 512 bytes without a terminator are not equal.
  char x[512], y[512];
  std::memset(x, 'q', 512);
  std::memset(y, 'q', 512);
  EXPECT_EQ(qx_str_cmp(x, y), -1);
  EXPECT_EQ(qx_str_cmpcase(x, y), -1);
}

TEST(qx_str, middle) {
  struct row {
    const char* src;
    int32_t start, count;
    const char* out;
    // The index of the last character written, not a count: "cde" gives 2. An empty result also
    // gives 0, so 0 alone does not tell one character from none.
    int32_t result;
  };
  // A negative start, a start at the end, or a count of zero or less gives an empty text. The
  // largest count checks the clamp to the text's end, since start + count would not fit in 32
  // bits.
  const row rows[] = {
      {"abcdef", 2, 3, "cde", 2}, {"abcdef", 2, 10, "cdef", 3}, {"abcdef", 0, 1, "a", 0},
      {"abcdef", 5, 1, "f", 0},   {"abcdef", 6, 1, "", 0},      {"abcdef", -1, 2, "", 0},
      {"abcdef", 1, 0, "", 0},    {"abcdef", 1, -3, "", 0},     {"abcdef", 1, 0x7FFFFFFF, "bcdef", 4},
      {nullptr, 0, 3, "", 0},
  };
  for (const row& r : rows) {
    strbuffer d("junk");
    EXPECT_EQ(qx_str_middle(d, r.src, r.start, r.count), r.result) << r.start << "," << r.count;
    EXPECT_EQ(d.str(), r.out) << r.start << "," << r.count;
  }
  EXPECT_EQ(qx_str_middle(nullptr, "abc", 0, 2), 0);
  strbuffer same("abcdef");
  // Source and destination may be the same buffer: characters 1 to 3 move down to 0 to 2.
  qx_str_middle(same, same, 1, 3);
  EXPECT_EQ(same.str(), "bcd");
}

// The search ignoring case screens sixteen starts at a time: random texts
// of every length up to past the 511-character limit, over a small alphabet
// (letters of both cases, the bytes just outside A-Z, bytes above 127), must
// give what the definition gives: the first start whose characters all equal
// the pattern's once A-Z are folded.
TEST(qx_str, findcase_equals_the_definition_on_random_texts) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // The non-letters come in pairs 32 apart, just like the cases of a letter: '@' and '`', '[' and
  // '{', 0xC1 and 0xE1. A fold that set that bit without checking for A-Z would match them
  // wrongly. No byte is zero, so a string's size is also its C length.
  const char alphabet[] = {'a', 'A', 'b', 'B', 'z', 'Z', '@', '[', '`', '{', '\xC1', '\xE1', ' '};
  std::mt19937 rng(5);
  for (int round = 0; round < 4000; ++round) {
    std::string text(rng() % 530, ' ');
    // About half the characters come from 'a', 'A' and 'b' alone, which gives many starts that
    // match for a while and then fail.
    for (char& c : text) c = alphabet[rng() % (rng() % 2 ? 3 : sizeof alphabet)];
    std::string pattern;
    // The search sees the first 511 characters only, so the pattern is cut from that part and the
    // expected position is looked for there.
    size_t n = std::min<size_t>(text.size(), 511);
    if (n && rng() % 4) {  // mostly a piece of the text, its case flipped at random
      size_t at = rng() % n, len = 1 + rng() % std::min<size_t>(n - at, 40);
      pattern = text.substr(at, len);
      for (char& c : pattern)
        if (rng() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    } else {
      pattern.resize(rng() % 6);
      for (char& c : pattern) c = alphabet[rng() % sizeof alphabet];
    }
    size_t m = pattern.size();
    int32_t want = -1;
    // An empty text finds nothing, even with an empty pattern, while an empty pattern in any other
    // text matches at 0 because k equals m at once.
    if (n >= m && n > 0)
      for (size_t i = 0; i + m <= n && want < 0; ++i) {
        size_t k = 0;
        while (k < m && fold(text[i + k]) == fold(pattern[k])) ++k;
        if (k == m) want = static_cast<int32_t>(i);
      }
    ASSERT_EQ(qx_str_findcase(text.c_str(), pattern.c_str()), want) << "text " << text << " pattern " << pattern;
  }
}

TEST(qx_str, find_family) {
  struct row {
    const char* text;
    const char* pattern;
    // Positions of the first match, or -1. The word variants need a non-word character or the
    // text's edge on both sides, with letters, digits and the underscore as word characters. A
    // match that fails this does not end the search: in "concat cat" the one at 3 follows an 'n',
    // so the answer is 7.
    int32_t find, findcase, word, wordcase;
  };
  const row rows[] = {
      {"abc", "", 0, 0, -1, -1},  // the empty pattern sits before a word character
      {"", "", -1, -1, -1, -1},
      {"", "a", -1, -1, -1, -1},
      {"ab", "abc", -1, -1, -1, -1},
      {"xxABCxx", "abc", -1, 2, -1, -1},
      {"concat cat", "cat", 3, 3, 7, 7},
      {"concat CAT", "cat", 3, 3, -1, 7},
      {"cat_", "cat", 0, 0, -1, -1},
      {"cat.", "cat", 0, 0, 0, 0},
      {"a cat9 cat", "cat", 2, 2, 7, 7},
      {"\xE9"
       "cat\xE9",
       "cat", 1, 1, 1, 1},  // bytes 128-255 are not word characters
      {"dog", "cat", -1, -1, -1, -1},
      {"cats", "cat", 0, 0, -1, -1},
  };
  for (const row& r : rows) {
    EXPECT_EQ(qx_str_find(r.text, r.pattern), r.find) << r.text << " / " << r.pattern;
    EXPECT_EQ(qx_str_findcase(r.text, r.pattern), r.findcase) << r.text << " / " << r.pattern;
    EXPECT_EQ(qx_str_findwordonly(r.text, r.pattern), r.word) << r.text << " / " << r.pattern;
    EXPECT_EQ(qx_str_findcasewordonly(r.text, r.pattern), r.wordcase) << r.text << " / " << r.pattern;
  }
  // A match ending at position 511 is still found.
  std::string tail(508, '.');
  // 508 dots and 3 letters make 511, so the match ends right at the terminator, which also counts
  // as the end of a word.
  tail += "end";
  strbuffer t;
  qx_str_copy(t, tail.c_str());
  EXPECT_EQ(qx_str_find(t, "end"), 508);
  EXPECT_EQ(qx_str_findwordonly(t, "end"), 508);
}

TEST(qx_str, replace_family) {
  struct row {
    int32_t (*fn)(char*, const char*, const char*);
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* out;
    // Where the replaced match started, or -1 with the text left as it was. Only the first match
    // is replaced: "abcb" without its first "b" is "acb".
    int32_t result;
  };
  const row rows[] = {
      {qx_str_replace, "abc", "b", "xyz", "axyzc", 1},
      {qx_str_replace, "abcb", "b", "", "acb", 1},
      {qx_str_replace, "abc", "q", "xyz", "abc", -1},
      {qx_str_replace, "ABC", "b", "x", "ABC", -1},
      {qx_str_replacecase, "ABC", "b", "x", "AxC", 1},
      {qx_str_replacewordonly, "concat cat", "cat", "dog", "concat dog", 7},
      {qx_str_replacewordonly, "catalog", "cat", "dog", "catalog", -1},
      {qx_str_replacecasewordonly, "Cat concat", "cat", "dog", "dog concat", 0},
  };
  for (const row& r : rows) {
    strbuffer t(r.text);
    EXPECT_EQ(r.fn(t, r.pattern, r.replacement), r.result) << r.text;
    EXPECT_EQ(t.str(), r.out) << r.text;
  }
  // The result is cut at 511 characters, keeping the head and the replacement.
  strbuffer t;
  qx_str_copy(t, ("a" + std::string(500, 'x')).c_str());
  // The text has 501 characters; replacing one by 20 would make 520, so the last 9 are lost and
  // 491 of the 500 'x' remain.
  EXPECT_EQ(qx_str_replace(t, "a", std::string(20, 'r').c_str()), 0);
  EXPECT_EQ(t.str(), std::string(20, 'r') + std::string(491, 'x'));
}

TEST(qx_str, case_and_trim) {
  strbuffer u("abz AZ \xE9\xC9 09_");
  qx_str_ucase(u);
  EXPECT_EQ(u.str(), "ABZ AZ \xE9\xC9 09_");
  qx_str_lcase(u);
  EXPECT_EQ(u.str(), "abz az \xE9\xC9 09_");
  qx_str_ucase(nullptr);
  qx_str_lcase(nullptr);

  struct row {
    const char* in;
    // Cuts at the first space or tab, not only at trailing ones: "a b  " becomes "a", and a text
    // that opens with a blank becomes empty.
    const char* rtrim;
    // Drops leading spaces and tabs only; inner and trailing ones stay.
    const char* ltrim;
  };
  const row rows[] = {
      {"a b  ", "a", "a b  "}, {"ab\t", "ab", "ab\t"}, {"  \tab c", "", "ab c"},
      {"abc", "abc", "abc"},   {" \t ", "", ""},       {"", "", ""},
  };
  for (const row& r : rows) {
    strbuffer a(r.in), b(r.in);
    qx_str_rtrim(a);
    qx_str_ltrim(b);
    EXPECT_EQ(a.str(), r.rtrim) << '"' << r.in << '"';
    EXPECT_EQ(b.str(), r.ltrim) << '"' << r.in << '"';
  }
  qx_str_rtrim(nullptr);
  qx_str_ltrim(nullptr);
}

TEST(qx_str, dectoint_grammar) {
  struct row {
    const char* in;
    int32_t out;
  };
  // Reading stops at the first character that is no digit of the base, without an error: "0b102"
  // is read as 0b10, so 2. Leading blanks are not skipped, so " 5" is 0. Large numbers keep their
  // low 32 bits: 4294967297 is 2^32 + 1 and gives 1.
  const row rows[] = {
      {"0", 0},
      {"123", 123},
      {"-123", -123},
      {"+123", 123},
      {"~0", -1},
      {"~5", -6},
      {"0x1F", 31},
      {"0x1f", 31},
      {"-0x10", -16},
      {"+0x10", 16},
      {"~0x0", -1},
      {"0xffffffff", -1},
      {"0x", 0},  // too short for hexadecimal: read as decimal 0
      {"0b101", 5},
      {"-0b11", -3},
      {"+0b1", 0},
      {"~0b1", -1},  // only a minus may precede 0b: decimal 0, complemented
      {"0b102", 2},
      {"12abc", 12},
      {"3.7", 3},
      {"1e3", 1},
      {"2147483647", 2147483647},
      {"2147483648", INT32_MIN},  // wraps
      {"-2147483648", INT32_MIN},
      {"4294967297", 1},
      {"abc", 0},
      {"", 0},
      {" 5", 0},
  };
  for (const row& r : rows) {
    EXPECT_EQ(qx_str_dectoint(r.in), r.out) << r.in;
    // The row's index names the seed, so inserting a row in the middle renames those after it. The
    // text becomes a std::string here, which can't be built from null; that is why null is checked
    // apart from the table.
    parseseed("number" + std::to_string(&r - rows), r.in, "0x");
  }
  EXPECT_EQ(qx_str_dectoint(nullptr), 0);
}

TEST(qx_str, dectofloat_grammar) {
  struct row {
    const char* in;
    float out;
  };
  // At most six fraction digits are read, and reading ends there: "1.1234567" loses its 7, and
  // "1.123456e2" never reaches its exponent, so it stays near 1.123456. With five digits the
  // exponent counts. After '~' only the whole part matters: ~2 is -3. 16777217 needs 25 bits, one
  // more than a float holds, and rounds to 16777216.
  const row rows[] = {
      {"1.25", 1.25f},
      {"-.5", -0.5f},
      {"1.5e2", 150.0f},
      {"1.5E2", 150.0f},
      {"2e-1", 0.2f},
      {"1.1234567", static_cast<float>(1.0L + 0.1L + 0.02L + 0.003L + 0.0004L + 0.00005L + 0.000006L)},
      {"1.123456e2", static_cast<float>(1.0L + 0.1L + 0.02L + 0.003L + 0.0004L + 0.00005L + 0.000006L)},
      {"1.12345e2", static_cast<float>(1.0L + 0.1L + 0.02L + 0.003L + 0.0004L + 0.00005L) * 10.0f * 10.0f},
      {"0x10", 16.0f},
      {"-0x10", -16.0f},
      {"0b101e2", 500.0f},
      {"0b1111e-1", 1.0f},  // 15 / 10 truncated
      {"~2.9", -3.0f},
      {"~-1", -1.0f},  // the rest reads as decimal and stops at once on the minus: ~0
      {"7", 7.0f},
      {"abc", 0.0f},
      {"1e40", INFINITY},
      {"1e-50", 0.0f},
      {"1e2147483647", INFINITY},
      {"1e-2147483648", 0.0f},
      {"16777217", 16777216.0f},
  };
  // The comparison is exact, so the expected values are built with the same roundings: a sum of
  // digits in long double, then one float multiplication by ten per exponent step.
  for (const row& r : rows) EXPECT_EQ(qx_str_dectofloat(r.in), r.out) << r.in;
  EXPECT_EQ(qx_str_dectofloat(nullptr), 0.0f);
  EXPECT_NEAR(qx_str_dectofloat("1.12345e2"), 112.345f, 1e-4f);
}

TEST(qx_str, integer_writers_match_snprintf) {
  // INT32_MIN is the value whose negation does not fit in 32 bits, so a writer that simply flips
  // the sign would fail on it.
  const int32_t values[] = {0, 1, -1, 9, 10, -10, 255, 65535, 123456789, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (int32_t v : values) {
    char want[64];
    strbuffer got;
    std::snprintf(want, sizeof want, "%" PRId32, v);
    qx_str_inttodec(got, v);
    EXPECT_EQ(got.str(), want);
    std::snprintf(want, sizeof want, "0x%08" PRIx32, static_cast<uint32_t>(v));
    qx_str_inttohex(got, static_cast<uint32_t>(v));
    EXPECT_EQ(got.str(), want);
    // The binary form has all 32 digits, leading zeros included, and is built by hand from bit 31
    // down.
    std::string bin = "0b";
    for (int k = 31; k >= 0; --k) bin += ((static_cast<uint32_t>(v) >> k) & 1) ? '1' : '0';
    qx_str_inttobin(got, static_cast<uint32_t>(v));
    EXPECT_EQ(got.str(), bin);

    strbuffer a("v=");
    qx_str_appenddec(a, v);
    std::snprintf(want, sizeof want, "v=%" PRId32, v);
    EXPECT_EQ(a.str(), want);
    strbuffer h("h=");
    qx_str_appendhex(h, static_cast<uint32_t>(v));
    std::snprintf(want, sizeof want, "h=0x%08" PRIx32, static_cast<uint32_t>(v));
    EXPECT_EQ(h.str(), want);
  }
  qx_str_inttodec(nullptr, 5);
  qx_str_inttohex(nullptr, 5);
  qx_str_inttobin(nullptr, 5);
  qx_str_floattodec(nullptr, 5.0f);
}

TEST(qx_str, floattodec_examples) {
  struct row {
    float in;
    const char* out;
  };
  // Digits are cut, not rounded, after float steps that each multiply by ten. 2.25 grows to
  // 2250000000, which a float can only hold as 2249999872, hence "2.24999". From 1e10 up, infinity
  // included, the output is one fixed text with a single decimal.
  const row rows[] = {
      {1.5f, "1.50000"},
      {0.1f, "0.10000"},
      {0.0f, "0.00000"},
      {-0.5f, "-0.50000"},
      {-2.25f, "-2.24999"},
      {123456.789f, "123456.79360"},
      {2500000000.0f, "2500000000.00000"},
      {1e11f, "10000000000.0"},
      {-1e11f, "-10000000000.0"},
      {1e10f, "10000000000.0"},
      {INFINITY, "10000000000.0"},
      {NAN, "0.00000"},
  };
  for (const row& r : rows) {
    strbuffer t;
    qx_str_floattodec(t, r.in);
    EXPECT_EQ(t.str(), r.out) << r.in;
  }
  strbuffer a("f=");
  qx_str_appendfloat(a, 1.5f);
  EXPECT_EQ(a.str(), "f=1.50000");
}

// The same steps replayed in Python with every intermediate rounded to a
// 32-bit float through struct, over values of every magnitude.
TEST(qx_str, floattodec_matches_float32_reference) {
  // Each step takes the largest k with k * 1e9 not above v as the next digit, subtracts it and
  // multiplies by ten: ten steps for the whole part, five for the fraction. Leading zeros are
  // skipped, and a lone "0" is put in if no digit came. Every f32 call matters, since Python would
  // otherwise carry on in double precision and give other last digits.
  const char* script = R"PY(
import struct, sys
def f32(x): return struct.unpack('<f', struct.pack('<f', x))[0]
T = [None] + [f32(k * 1e9) for k in range(1, 10)]
def fmt(bits):
    v = struct.unpack('<f', struct.pack('<I', bits))[0]
    out = ''
    if v < 0: out = '-'; v = -v
    if v >= 1e10: return out + '10000000000.0'
    def step(always):
        nonlocal v, out
        for k in range(9, 0, -1):
            if T[k] <= v and (k != 9 or v <= 1e10):
                out += str(k); v = f32(v - T[k]); break
        else:
            if always or (0 <= v <= 1e9 and out not in ('', '-')): out += '0'
        v = f32(v * 10)
    for _ in range(10): step(False)
    out += '0.' if out in ('', '-') else '.'
    for _ in range(5): step(True)
    return out
for line in sys.stdin:
    print(fmt(int(line)))
)PY";
  std::vector<float> values;
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The top 24 bits fit a float exactly and give a fraction below 1; the exponent runs from -16
    // to 33. The size thus stays below 2^33, about 8.59e9, so the range from there to 1e10 is left
    // to the list below, where 9999998976 is the last float before 1e10.
    float mag = std::ldexp(static_cast<float>(seed >> 8) / 16777216.0f, static_cast<int>(seed % 50) - 16);
    values.push_back((seed & 0x80000000u) ? -mag : mag);
  }
  for (float v : {0.0f, 1.0f, 0.1f, 0.01f, 1e-5f, 9.99999f, 1e9f, 9e9f, 9.5e9f, 9999998976.0f, 5e-6f}) {
    values.push_back(v);
    values.push_back(-v);
  }
  std::ostringstream in;
  for (float v : values) {
    uint32_t bits;
    // The value travels as its bit pattern written as an integer, so no decimal conversion can
    // change it on the way to Python.
    std::memcpy(&bits, &v, 4);
    in << bits << '\n';
  }
  bool ok = false;
  std::string out = qx_test_python(script, in.str(), &ok);
  ASSERT_TRUE(ok) << out;
  std::istringstream lines(out);
  std::string want;
  for (float v : values) {
    // Lines and values pair up by order alone, so a missing line has to stop the test; want would
    // otherwise still hold the previous answer.
    ASSERT_TRUE(std::getline(lines, want));
    strbuffer t;
    qx_str_floattodec(t, v);
    EXPECT_EQ(t.str(), want) << v;
  }
}

TEST(qx_str, convertunicode_widens_bytes) {
  char16_t w[512];
  std::memset(w, 0x55, sizeof w);
  qx_str_convertunicode(w, "A\xE9\xFF");
  EXPECT_EQ(w[0], u'A');
  // Each byte becomes one 16-bit unit with a zero high byte; a sign-extended 0xE9 would be 0xFFE9.
  EXPECT_EQ(w[1], 0x00E9);
  EXPECT_EQ(w[2], 0x00FF);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(w[4], 0x5555);  // nothing past the terminator
}

TEST(qx_str, path_parts) {
  struct row {
    const char* path;
    const char* directory;
    // From behind the last '/', '\' or ':' up to the first dot after it, so "archive.tar.gz" gives
    // "archive" and its "tar" appears in no part.
    const char* name;
    // Everything after the last dot of the whole path, separators included: "dir.d/file" gives
    // "d/file".
    const char* extension;
  };
  const row rows[] = {
      {"sources/file.txt", "sources/", "file", "txt"},
      {"c:\\dir\\name.ext", "c:\\dir\\", "name", "ext"},
      {"c:file", "c:", "file", ""},
      {"name.ext", "", "name", "ext"},
      {"archive.tar.gz", "", "archive", "gz"},
      {"dir.d/file", "dir.d/", "file", "d/file"},
      {"dir/", "dir/", "", ""},
      {"", "", "", ""},
      {".hidden", "", "", "hidden"},
  };
  for (const row& r : rows) {
    strbuffer d, n, e;
    qx_str_getfiledirectory(d, r.path);
    qx_str_getfilename(n, r.path);
    qx_str_getfileextension(e, r.path);
    EXPECT_EQ(d.str(), r.directory) << r.path;
    EXPECT_EQ(n.str(), r.name) << r.path;
    EXPECT_EQ(e.str(), r.extension) << r.path;
    parseseed("path" + std::to_string(&r - rows), r.path, r.extension);
  }
  // A path's parts written over the path itself.
  strbuffer self("a/b.c");
  qx_str_getfileextension(self, self);
  EXPECT_EQ(self.str(), "c");
  strbuffer self2("a/b.c");
  qx_str_getfilename(self2, self2);
  EXPECT_EQ(self2.str(), "b");
  qx_str_getfileextension(nullptr, "a.b");
  strbuffer untouched("keep");
  // A null source leaves the destination alone here, whereas qx_str_copy empties it.
  qx_str_getfileextension(untouched, nullptr);
  EXPECT_EQ(untouched.str(), "keep");

  // A 600-character path: the name part is cut at 511.
  std::string longpath = "d/" + std::string(598, 'n');
  strbuffer ln;
  // The limit applies to the path, not the name: of its first 511 characters, 2 are "d/", which
  // leaves 509 for the name.
  qx_str_getfilename(ln, longpath.c_str());
  EXPECT_EQ(ln.str(), std::string(509, 'n'));
}
