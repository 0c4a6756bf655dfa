/*
 * Exercises a string object that holds its text either as 8-bit characters (mode 0) or as UTF-16
 * units (mode 1), and checks what happens to the text when it crosses from one form to the other.
 * Narrowing keeps the low byte of a unit and ends at the first zero byte; widening turns a byte
 * into the unit of the same value. Results are read with getstr in mode 0 and through a small
 * helper in mode 1, often next to a check of isunicode, because the destination's mode decides
 * which conversion takes place.
 */
#include "qx_string.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Measures with qx_unicode_getsize, so a comparison covers the text up to its terminator. The
// tests call it on objects in mode 1.
std::u16string wide(const qx_string& s) { return std::u16string(s.getwstr(), qx_unicode_getsize(s.getwstr())); }

// The mode is switched while the object is still empty; the assignment then keeps that mode and
// widens the bytes, so "x\xE9" is stored as U+0078 U+00E9.
qx_string unicodeof(const char* text) {
  qx_string s;
  s.converttounicode();
  s = text;
  return s;
}

}  // namespace

TEST(qx_string, construction_and_mode_switches) {
  EXPECT_STREQ(qx_string().getstr(), "");
  EXPECT_STREQ(qx_string("abc").getstr(), "abc");
  EXPECT_STREQ(qx_string('z').getstr(), "z");
  // The argument's type picks the format: a signed integer gives decimal, an unsigned one eight
  // hex digits, a float five decimals.
  EXPECT_STREQ(qx_string(static_cast<int32_t>(-42)).getstr(), "-42");
  EXPECT_STREQ(qx_string(1.5f).getstr(), "1.50000");
  EXPECT_STREQ(qx_string(255u).getstr(), "0x000000ff");
  EXPECT_STREQ(qx_string(u'\u0141').getstr(), "A");

  // A UTF-16 text is narrowed at construction: U+0141 keeps its low byte.
  qx_string s(u"\u0141b");
  EXPECT_EQ(s.isunicode(), 0);
  EXPECT_STREQ(s.getstr(), "Ab");
  s.converttounicode();
  EXPECT_EQ(s.isunicode(), 1);
  EXPECT_EQ(wide(s), u"Ab");
  s.converttounicode();  // already UTF-16: nothing changes
  EXPECT_EQ(wide(s), u"Ab");

  qx_string w = unicodeof("x\xE9");
  EXPECT_EQ(wide(w), u"x\u00e9");
  w = u"\u4e2d\u0100tail";  // assignment keeps mode 1
  EXPECT_EQ(wide(w), u"\u4e2d\u0100tail");
  // U+4E2D leaves its low byte 0x2D, the '-' character; U+0100 leaves a zero, so "tail" is lost.
  w.converttostr();
  EXPECT_EQ(w.isunicode(), 0);
  EXPECT_STREQ(w.getstr(), "\x2D");  // U+0100 ends the narrowed text

  // Copies take the source's mode; assignment keeps the destination's.
  qx_string u = unicodeof("abc");
  qx_string copy(u);
  EXPECT_EQ(copy.isunicode(), 1);
  qx_string narrow("old");
  narrow = u;
  EXPECT_EQ(narrow.isunicode(), 0);
  EXPECT_STREQ(narrow.getstr(), "abc");
  qx_string widened = unicodeof("");
  widened = qx_string("\xE9");
  EXPECT_EQ(wide(widened), u"\u00e9");

  // Assignments from numbers and characters, in both modes.
  qx_string n;
  // INT32_MIN has no positive counterpart in 32 bits, so a conversion that simply negated the
  // value would fail here.
  n = static_cast<int32_t>(INT32_MIN);
  EXPECT_STREQ(n.getstr(), "-2147483648");
  n = 0xABCu;
  EXPECT_STREQ(n.getstr(), "0x00000abc");
  n = -0.5f;
  EXPECT_STREQ(n.getstr(), "-0.50000");
  qx_string m = unicodeof("");
  m = static_cast<int32_t>(12);
  EXPECT_EQ(wide(m), u"12");
  m = u'\u20ac';
  EXPECT_EQ(wide(m), u"\u20ac");
  m = '\xE9';
  EXPECT_EQ(wide(m), u"\u00e9");
}

TEST(qx_string, appending_in_both_modes) {
  // A byte above 127 appended as a character widens like assignment does.
  qx_string w = unicodeof("");
  // Where char is signed, '\xE9' is negative, and widening it with its sign would give U+FFE9
  // instead of U+00E9.
  w += '\xE9';
  qx_string assigned = unicodeof("");
  assigned = '\xE9';
  EXPECT_EQ(wide(w), u"\u00e9");
  EXPECT_EQ(wide(w), wide(assigned));
  w += u'\u4e2d';
  // appendchar takes the integer as a character code, whereas += with an int32_t appends its
  // decimal digits.
  w.appendchar(static_cast<int32_t>(0x263A));
  EXPECT_EQ(wide(w), u"\u00e9\u4e2d\u263a");

  qx_string n("a");
  n += '\xE9';
  n += u'\u0142';  // low byte only in mode 0
  EXPECT_STREQ(n.getstr(),
               "a\xE9"
               "B");

  // 8-bit text into a UTF-16 object, once; UTF-16 text into an 8-bit one.
  qx_string u = unicodeof("x");
  u += "yz";
  EXPECT_EQ(wide(u), u"xyz");
  u.append(u"\u4e2d");
  EXPECT_EQ(wide(u), u"xyz\u4e2d");
  qx_string b("x");
  b += u"\u0141\u00e9";
  EXPECT_STREQ(b.getstr(), "xA\xE9");
  // The appended copy is in mode 1, so U+4E2D arrives as its low byte 0x2D.
  b += qx_string(u);  // a UTF-16 object appended to an 8-bit one is narrowed
  EXPECT_STREQ(b.getstr(), "xA\xE9xyz\x2D");

  qx_string num("v");
  num += static_cast<int32_t>(-3);
  num += 2.5f;
  num += 16u;
  // The pieces join without separators: "v", "-3", "2.50000", "0x00000010".
  EXPECT_STREQ(num.getstr(), "v-32.500000x00000010");
  num.appendcr();
  num.appendtab();
  EXPECT_STREQ(num.getstr(), "v-32.500000x00000010\n\t");

  // 511 characters stay 511 whatever is appended.
  qx_string full(std::string(511, 'f').c_str());
  full += "more";
  full += 'c';
  full += static_cast<int32_t>(5);
  EXPECT_EQ(full.getsize(), 511);
  qx_string wfull = unicodeof(std::string(511, 'f').c_str());
  wfull += u"\u4e2d";
  wfull += qx_string("x");
  EXPECT_EQ(wfull.getsize(), 511);

  // An object appended to itself doubles, in both modes.
  qx_string twice("ab");
  // Source and destination are the same buffer, so a copy that ran until it met the source's
  // terminator would have overwritten it first.
  twice += twice;
  EXPECT_STREQ(twice.getstr(), "abab");
  qx_string wtwice = unicodeof("c\xE9");
  wtwice.append(wtwice);
  EXPECT_EQ(wide(wtwice), u"c\u00e9c\u00e9");

  // operator+ leaves both operands unchanged.
  qx_string left("ab"), right = unicodeof("cd");
  // The sum takes the mode of the left operand: 8-bit here, UTF-16 for right + "ef" below.
  qx_string sum = left + right;
  EXPECT_STREQ(sum.getstr(), "abcd");
  EXPECT_EQ(sum.isunicode(), 0);
  EXPECT_STREQ(left.getstr(), "ab");
  EXPECT_EQ(wide(right), u"cd");
  qx_string wsum = right + "ef";
  EXPECT_EQ(wide(wsum), u"cdef");
  EXPECT_EQ(wide(right), u"cd");
}

TEST(qx_string, comparison_search_and_parts_across_modes) {
  qx_string hello("Hello");
  EXPECT_TRUE(hello == "HELLO");
  EXPECT_FALSE(hello != "HELLO");
  // cmp respects case, unlike ==. It gives -1 although 'e' (0x65) is above 'E' (0x45), so the
  // result marks a difference and not an order.
  EXPECT_EQ(hello.cmp("HELLO"), -1);
  EXPECT_EQ(hello.cmp("Hello"), 0);
  EXPECT_EQ(hello.cmpcase(unicodeof("HELLO")), 0);
  EXPECT_TRUE(unicodeof("Hello") == "hello");
  EXPECT_TRUE(hello == u"h\u0145llo");  // the UTF-16 operand is narrowed first: U+0145 becomes 'E'
  EXPECT_TRUE(hello != qx_string("help"));
  EXPECT_TRUE(qx_string(static_cast<int32_t>(7)) == static_cast<int32_t>(7));

  // Ordering follows the object's mode: bytes signed, units unsigned.
  EXPECT_EQ(qx_string("\xE9").cmpcase("a"), -1);
  EXPECT_EQ(unicodeof("\xE9").cmpcase("a"), 1);

  qx_string w = unicodeof("concat cat");
  // The plain search finds "cat" inside "concat" at 3; the whole-word search passes over it, since
  // 'n' stands before it, and answers 7.
  EXPECT_EQ(w.find("cat"), 3);
  EXPECT_EQ(w.findwordonly("cat"), 7);
  EXPECT_EQ(w.findcase(unicodeof("CAT")), 3);
  EXPECT_EQ(w.findcasewordonly("CAT"), 7);
  // A replace returns the index where the match was found, or -1 with the text left as it was.
  EXPECT_EQ(w.replacewordonly("cat", unicodeof("\xE9t\xE9")), 7);
  EXPECT_EQ(wide(w), u"concat \u00e9t\u00e9");
  EXPECT_EQ(w.replacecase("CON", "pro"), 0);
  EXPECT_EQ(wide(w), u"procat \u00e9t\u00e9");
  EXPECT_EQ(w.replace("zzz", "q"), -1);
  EXPECT_EQ(w.replacecasewordonly("PROCAT", "x"), 0);
  EXPECT_EQ(wide(w), u"x \u00e9t\u00e9");

  qx_string part;
  // The result is one less than the number of characters copied: 2 for "cde", and 3 for "cdef"
  // below, where the count of 10 is cut at the end of the text.
  EXPECT_EQ(part.middle(unicodeof("abcdef"), 2, 3), 2);
  EXPECT_STREQ(part.getstr(), "cde");
  qx_string wpart = unicodeof("");
  EXPECT_EQ(wpart.middle("abcdef", 2, 10), 3);
  EXPECT_EQ(wide(wpart), u"cdef");

  qx_string d, f, e = unicodeof("");
  d.getfiledirectory(unicodeof("dir/sub/name.tar.gz"));
  f.getfilename("c:\\dir\\name.ext");
  e.getfileextension("dir/name.tar.gz");
  // The directory keeps its closing separator, the name loses both directory and extension, and
  // the extension is what follows the last dot.
  EXPECT_STREQ(d.getstr(), "dir/sub/");
  EXPECT_STREQ(f.getstr(), "name");
  EXPECT_EQ(wide(e), u"gz");

  EXPECT_EQ(hello[1], 'e');
  EXPECT_EQ(unicodeof("A").getchar(0), 'A');
  qx_string t = unicodeof("  ab cd");
  t.ltrim();
  EXPECT_EQ(wide(t), u"ab cd");
  // rtrim removes more than trailing blanks: the blank inside "ab cd" goes together with the word
  // after it.
  t.rtrim();
  EXPECT_EQ(wide(t), u"ab");
  t.ucase();
  EXPECT_EQ(wide(t), u"AB");
  t.lcase();
  t.setchar(0, 0x4e2d);
  EXPECT_EQ(wide(t), u"\u4e2db");
  t.clear();
  EXPECT_EQ(t.getsize(), 0);
  EXPECT_EQ(t.isunicode(), 1);
}

TEST(qx_string, numbers_and_clone) {
  // Despite its name, dectoint also reads a 0x prefix: 0x1F is 31.
  EXPECT_EQ(qx_string("0x1F").dectoint(), 31);
  EXPECT_EQ(unicodeof("-12").dectoint(), -12);
  EXPECT_EQ(unicodeof("1.5e2").dectofloat(), 150.0f);
  qx_string w = unicodeof("");
  w.inttodec(-5);
  EXPECT_EQ(wide(w), u"-5");
  w.inttohex(255);
  EXPECT_EQ(wide(w), u"0x000000ff");
  w.inttobin(5);
  EXPECT_EQ(wide(w), u"0b00000000000000000000000000000101");
  w.floattodec(0.1f);
  EXPECT_EQ(wide(w), u"0.10000");
  // The conversions above replace the whole text, while these add to it: "0.10000", "3",
  // "0x00000001", "2.00000".
  w.appenddec(3);
  w.appendhex(1);
  w.appendfloat(2.0f);
  EXPECT_EQ(wide(w), u"0.1000030x000000012.00000");

  qx_string* c = w.clone();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->isunicode(), 1);
  EXPECT_EQ(wide(*c), wide(w));
  // The clone belongs to the caller, who gives it back through qx_mem_dealloc and not with delete.
  qx_mem_dealloc(c, __FILE__, __LINE__);
  qx_string n("plain");
  qx_string* d = n.clone();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->isunicode(), 0);
  EXPECT_STREQ(d->getstr(), "plain");
  qx_mem_dealloc(d, __FILE__, __LINE__);
}
