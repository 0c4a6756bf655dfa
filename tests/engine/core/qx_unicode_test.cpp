/*
 * Checks the wide string functions, which work on buffers of 512 units holding at most 511 and a
 * terminator, against three references: their 8-bit twins, fixed expected values and Python's
 * codecs. For ASCII texts both versions run on the same input, and the 8-bit result is widened
 * before the comparison. The remaining tests cover what ASCII cannot show: unit ordering, letters
 * and digits recognised by the whole unit, the cut at 511, appending a text to itself, and the
 * conversions in both directions. Two buffer types carry the texts and are filled with nonzero
 * junk first, so that a missing terminator becomes visible.
 */
#include "qx_unicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "qx_str.h"
#include "qx_test_python.h"
#include "qx_types.h"

namespace {

// A 512-unit wide text filled from units.
struct wide512 {
  char16_t b[512];
  explicit wide512(const std::u16string& s = u"") {
    // The units after the terminator stay 0x5555, so a function that forgets to end its text shows
    // these units in str().
    for (char16_t& c : b) c = 0x5555;
    size_t n = s.size() < 511 ? s.size() : 511;
    for (size_t i = 0; i < n; ++i) b[i] = s[i];
    b[n] = 0;
  }
  // Lets a temporary be passed straight to the functions; it lives until the end of the full
  // expression that contains the call.
  operator char16_t*() { return b; }
  std::u16string str() const {
    // The scan is bounded by the buffer, so a text without terminator comes back as 512 units
    // instead of being read past the end.
    size_t n = 0;
    while (n < 512 && b[n]) ++n;
    return std::u16string(b, n);
  }
};

// The 8-bit counterpart. Its constructor does not cut, so the text passed in must have at most 511
// bytes.
struct utfbuffer {
  char b[512];
  explicit utfbuffer(const std::string& s = "") {
    std::memset(b, 0x55, sizeof b);
    std::memcpy(b, s.c_str(), s.size() + 1);
  }
  operator char*() { return b; }
  std::string str() const { return std::string(b, strnlen(b, 512)); }
};

std::u16string widen(const std::string& s) {
  std::u16string w;
  // The step through uint8_t keeps bytes above 127 positive: 0xE9 becomes U+00E9, where a signed
  // char would give U+FFE9.
  for (char c : s) w += static_cast<char16_t>(static_cast<uint8_t>(c));
  return w;
}

}  // namespace

// On texts of ASCII characters every wide operation gives the widened result
// of its 8-bit twin.
TEST(qx_unicode, twin_of_the_8bit_module_on_ascii) {
  // The mix covers the empty text, blanks and tabs, numbers with prefix, sign, exponent or no
  // leading digit, paths with both separators, and words next to '_' and digits.
  const char* texts[] = {"",    "abc",    "ABC abc", "concat cat",     "  a\tb c ",  "0x1F",          "-0b101",
                         "~12", "3.25e2", "-.5",     "dir.d/file.ext", "c:\\x\\y.z", "cat_ cat9 CAT", "1.1234567"};
  const char* patterns[] = {"", "a", "cat", "CAT", "b c", "xyz"};
  for (const char* t : texts) {
    std::u16string wt = widen(t);
    EXPECT_EQ(qx_unicode_getsize(wide512(wt)), qx_str_getsize(t)) << t;
    EXPECT_EQ(qx_unicode_getcrc(wide512(wt)), qx_str_getcrc(t)) << t;
    EXPECT_EQ(qx_unicode_getcrccase(wide512(wt)), qx_str_getcrccase(t)) << t;
    EXPECT_EQ(qx_unicode_dectoint(wide512(wt)), qx_str_dectoint(t)) << t;
    EXPECT_EQ(qx_unicode_dectofloat(wide512(wt)), qx_str_dectofloat(t)) << t;

    using wfn = void (*)(char16_t*);
    using nfn = void (*)(char*);
    // Each pair holds a wide function and its twin, so one loop body serves them all; a new pair
    // only needs another entry.
    const std::pair<wfn, nfn> inplace[] = {
        {qx_unicode_ucase, qx_str_ucase},       {qx_unicode_lcase, qx_str_lcase},
        {qx_unicode_ltrim, qx_str_ltrim},       {qx_unicode_rtrim, qx_str_rtrim},
        {qx_unicode_appendcr, qx_str_appendcr}, {qx_unicode_appendtab, qx_str_appendtab}};
    for (auto [w, n] : inplace) {
      wide512 a(wt);
      utfbuffer b(t);
      w(a);
      n(b);
      EXPECT_EQ(a.str(), widen(b.str())) << t;
    }
    using wpath = void (*)(char16_t*, const char16_t*);
    using npath = void (*)(char*, const char*);
    const std::pair<wpath, npath> paths[] = {{qx_unicode_getfiledirectory, qx_str_getfiledirectory},
                                             {qx_unicode_getfilename, qx_str_getfilename},
                                             {qx_unicode_getfileextension, qx_str_getfileextension},
                                             {qx_unicode_copy, qx_str_copy},
                                             {qx_unicode_append, qx_str_append}};
    for (auto [w, n] : paths) {
      // The destination starts as "pre", which separates functions that replace the text from
      // append, which must keep it.
      wide512 a(u"pre"), src(wt);
      utfbuffer b("pre");
      w(a, src);
      n(b, t);
      EXPECT_EQ(a.str(), widen(b.str())) << t;
    }
    for (const char* p : patterns) {
      std::u16string wp = widen(p);
      EXPECT_EQ(qx_unicode_cmp(wide512(wt), wide512(wp)), qx_str_cmp(t, p)) << t << " / " << p;
      EXPECT_EQ(qx_unicode_cmpcase(wide512(wt), wide512(wp)), qx_str_cmpcase(t, p)) << t << " / " << p;
      EXPECT_EQ(qx_unicode_find(wide512(wt), wide512(wp)), qx_str_find(t, p)) << t << " / " << p;
      EXPECT_EQ(qx_unicode_findcase(wide512(wt), wide512(wp)), qx_str_findcase(t, p)) << t << " / " << p;
      EXPECT_EQ(qx_unicode_findwordonly(wide512(wt), wide512(wp)), qx_str_findwordonly(t, p)) << t << " / " << p;
      EXPECT_EQ(qx_unicode_findcasewordonly(wide512(wt), wide512(wp)), qx_str_findcasewordonly(t, p))
          << t << " / " << p;
      using wrep = int32_t (*)(char16_t*, const char16_t*, const char16_t*);
      using nrep = int32_t (*)(char*, const char*, const char*);
      const std::pair<wrep, nrep> reps[] = {{qx_unicode_replace, qx_str_replace},
                                            {qx_unicode_replacecase, qx_str_replacecase},
                                            {qx_unicode_replacewordonly, qx_str_replacewordonly},
                                            {qx_unicode_replacecasewordonly, qx_str_replacecasewordonly}};
      for (auto [w, n] : reps) {
        wide512 a(wt);
        utfbuffer b(t);
        // Both the returned index and the text are compared. The pattern "a" makes the text grow,
        // as in "abc" to "<R>bc", so the tail has to move.
        EXPECT_EQ(w(a, wide512(wp), wide512(u"<R>")), n(b, p, "<R>")) << t << " / " << p;
        EXPECT_EQ(a.str(), widen(b.str())) << t << " / " << p;
      }
    }
    // The starts include one before the text and some past the end of short texts, and the counts
    // run from nothing to more than is left.
    for (int32_t start : {-1, 0, 2, 5}) {
      for (int32_t count : {0, 1, 3, 100}) {
        wide512 a;
        utfbuffer b;
        EXPECT_EQ(qx_unicode_middle(a, wide512(wt), start, count), qx_str_middle(b, t, start, count));
        EXPECT_EQ(a.str(), widen(b.str()));
      }
    }
  }
  for (int32_t v : {0, 7, -7, 255, 123456789, INT32_MAX, INT32_MIN}) {
    wide512 a;
    utfbuffer b;
    qx_unicode_inttodec(a, v);
    qx_str_inttodec(b, v);
    EXPECT_EQ(a.str(), widen(b.str()));
    // The cast keeps the bit pattern, so -7 is printed as 0xfffffff9.
    qx_unicode_inttohex(a, static_cast<uint32_t>(v));
    qx_str_inttohex(b, static_cast<uint32_t>(v));
    EXPECT_EQ(a.str(), widen(b.str()));
    qx_unicode_inttobin(a, static_cast<uint32_t>(v));
    qx_str_inttobin(b, static_cast<uint32_t>(v));
    EXPECT_EQ(a.str(), widen(b.str()));
  }
  for (float f : {0.0f, 1.5f, -2.25f, 123456.789f, 1e11f}) {
    // c and d start with "x" to show that the append variant keeps what is there, while the plain
    // conversion fills an empty buffer.
    wide512 a, c(u"x");
    utfbuffer b, d("x");
    qx_unicode_floattodec(a, f);
    qx_str_floattodec(b, f);
    EXPECT_EQ(a.str(), widen(b.str()));
    qx_unicode_appendfloat(c, f);
    qx_str_appendfloat(d, f);
    EXPECT_EQ(c.str(), widen(d.str()));
  }
}

TEST(qx_unicode, wide_units_differ_from_bytes) {
  // Only the low byte of a unit enters the CRC.
  EXPECT_EQ(qx_unicode_getcrc(wide512(u"abc")), 0xCA6598D0u);
  EXPECT_EQ(qx_unicode_getcrc(wide512(u"\u0141")), qx_str_getcrc("A"));
  EXPECT_EQ(qx_unicode_getcrccase(wide512(u"ABC")), 0xCA6598D0u);
  // A unit whose low byte is A-Z is not a letter and does not fold.
  EXPECT_NE(qx_unicode_getcrccase(wide512(u"\u0141")), qx_unicode_getcrccase(wide512(u"a")));

  // Unsigned ordering: U+00E9 after z; the byte 0xE9 before a.
  EXPECT_EQ(qx_unicode_cmpcase(wide512(u"\u00e9"), wide512(u"z")), 1);
  EXPECT_EQ(qx_str_cmpcase("\xE9", "a"), -1);
  EXPECT_EQ(qx_unicode_cmpcase(wide512(u"\uFFFF"), wide512(u"\u0100")), 1);
  // Two null texts are equal, and a null text sorts before "a".
  EXPECT_EQ(qx_unicode_cmpcase(nullptr, nullptr), 0);
  EXPECT_EQ(qx_unicode_cmpcase(nullptr, wide512(u"a")), -1);

  // U+0141 does not continue a word although its low byte is 'A', so "cat" is a whole word here.
  // The digit in the next line does continue it.
  EXPECT_EQ(qx_unicode_findwordonly(wide512(u"cat\u0141"), wide512(u"cat")), 0);
  EXPECT_EQ(qx_unicode_findwordonly(wide512(u"cat7"), wide512(u"cat")), -1);
  EXPECT_EQ(qx_unicode_find(wide512(u"ABC"), wide512(u"abc")), -1);
  EXPECT_EQ(qx_unicode_findcase(wide512(u"ABC"), wide512(u"abc")), 0);

  // Case changes touch A-Z and a-z only.
  wide512 u(u"az\u00e9\u0161\u0141");
  qx_unicode_ucase(u);
  EXPECT_EQ(u.str(), u"AZ\u00e9\u0161\u0141");
  qx_unicode_lcase(u);
  EXPECT_EQ(u.str(), u"az\u00e9\u0161\u0141");

  // Digits and signs are the ASCII units only.
  EXPECT_EQ(qx_unicode_dectoint(wide512(u"12\u01313")), 12);
  EXPECT_EQ(qx_unicode_dectoint(wide512(u"\u012d5")), 0);  // low byte is '-', not a sign

  // Wide path separators are the ASCII units only.
  wide512 d;
  // U+012F has the low byte of '/', yet stays in the result as an ordinary unit.
  qx_unicode_getfiledirectory(d, wide512(u"a\u012fb/c"));
  EXPECT_EQ(d.str(), u"a\u012fb/");

  // Units above 255 survive copy, append and set.
  wide512 s;
  qx_unicode_copy(s, wide512(u"\u4e2d"));
  qx_unicode_appendchar(s, 0x1F600);  // low 16 bits
  // Index 2 holds the terminator at this point, so this write opens the text to the junk behind
  // it. The zero written at index 3 in the next line closes it again.
  qx_unicode_setchar(s, 2, 0x20AC);
  qx_unicode_setchar(s, 3, 0);
  EXPECT_EQ(s.str(), u"\u4e2d\uF600\u20AC");
  EXPECT_EQ(qx_unicode_getchar(s, 0), 0x4e2d);
  // Index 512 lies just past the buffer and reads as 0.
  EXPECT_EQ(qx_unicode_getchar(s, 512), 0);

  wide512 h(u"n=");
  qx_unicode_appendhex(h, 255);
  EXPECT_EQ(h.str(), u"n=0x000000ff");
  wide512 dec;
  qx_unicode_inttodec(dec, INT32_MIN);
  EXPECT_EQ(dec.str(), u"-2147483648");
  wide512 a(u"x");
  qx_unicode_appenddec(a, -12);
  EXPECT_EQ(a.str(), u"x-12");
}

TEST(qx_unicode, cut_at_511_units) {
  std::u16string big(600, u'\u4e2d');
  // The source is longer than a normal buffer and ends properly at unit 600, so the limit of 511
  // must come from the functions and not from the terminator.
  char16_t src[601];
  for (int i = 0; i < 600; ++i) src[i] = big[i];
  src[600] = 0;
  wide512 d;
  qx_unicode_copy(d, src);
  EXPECT_EQ(d.b[511], 0);
  EXPECT_EQ(d.str(), std::u16string(511, u'\u4e2d'));
  EXPECT_EQ(qx_unicode_getsize(src), 511);
  wide512 a(u"ab");
  qx_unicode_append(a, src);
  // Two units are already there, so 511 - 2 = 509 of the source fit.
  EXPECT_EQ(a.str(), u"ab" + std::u16string(509, u'\u4e2d'));
  qx_unicode_appendchar(a, 'z');
  EXPECT_EQ(a.str().size(), 511u);
  // No terminator anywhere, and one unit more than a buffer has. The append must end the text at
  // 511 and leave unit 512, which serves as a guard, untouched.
  char16_t raw[513];
  for (char16_t& c : raw) c = u'q';
  qx_unicode_appendcr(raw);
  EXPECT_EQ(raw[511], 0);
  EXPECT_EQ(raw[512], u'q');

  // A text appended to itself, or to a tail of itself.
  wide512 self(u"a\u4e2d");
  qx_unicode_append(self, self);
  EXPECT_EQ(self.str(), u"a\u4e2da\u4e2d");
  // The text now has four units, so b + 3 points at the last one and exactly one unit is added.
  qx_unicode_append(self, self.b + 3);
  EXPECT_EQ(self.str(), u"a\u4e2da\u4e2d\u4e2d");
}

TEST(qx_unicode, convertstr_keeps_low_bytes) {
  struct row {
    std::u16string in;
    std::string out;
  };
  const row rows[] = {
      {u"A\u0100B", "A"},
      {u"A\u00e9", "A\xE9"},
      {u"\u0141\u4e42", "AB"},
      {u"", ""},
  };
  // In the first row the low bytes are 41 00 42, so the zero ends the result before "B". In the
  // third, U+0141 and U+4E42 leave 0x41 and 0x42.
  for (const row& r : rows) {
    utfbuffer t("junk");
    qx_unicode_convertstr(t, wide512(r.in));
    EXPECT_EQ(t.str(), r.out);
  }
  // All 512 units are nonzero, so the conversion has to stop by count, after 511.
  char16_t unterminated[512];
  for (char16_t& c : unterminated) c = u'w';
  utfbuffer t;
  qx_unicode_convertstr(t, unterminated);
  EXPECT_EQ(t.str(), std::string(511, 'w'));
}

// Widening and narrowing checked against Python's utf-16-le codec: every byte
// 1-255 widens to the code point of the same value, and narrowing keeps the
// low byte of each code unit up to the first zero byte.
TEST(qx_unicode, conversions_match_python_utf16le) {
  // Prints three lines of hex: bytes 1 to 255 widened, the sample's UTF-16 bytes, and the sample's
  // low bytes up to the first zero. Hex keeps newlines and raw bytes out of the output that is
  // split below.
  const char* script = R"PY(
import sys
data = sys.stdin.buffer.read().split(b'\n')
latin = bytes(range(1, 256))
sys.stdout.write(latin.decode('latin-1').encode('utf-16-le').hex() + '\n')
text = data[0].decode('utf-8')
units = text.encode('utf-16-le')
sys.stdout.write(units.hex() + '\n')
low = units[0::2]
cut = low.split(b'\x00')[0]
sys.stdout.write(cut.hex() + '\n')
)PY";
  const std::string sample = "A\xC3\xA9\xE4\xB8\xAD\xC4\x80Z";  // A, é, 中, Ā (low byte 0), Z in UTF-8
  bool ok = false;
  std::string out = qx_test_python(script, sample + "\n", &ok);
  // Fatal, since without the script's output the lines below would have nothing to decode.
  ASSERT_TRUE(ok) << out;
  std::istringstream lines(out);
  std::string widened, units, narrowed;
  std::getline(lines, widened);
  std::getline(lines, units);
  std::getline(lines, narrowed);
  auto unhex = [](const std::string& h) {
    std::string b;
    // Two digits make one byte, and the bound skips a single digit left at the end.
    for (size_t i = 0; i + 1 < h.size(); i += 2) b += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return b;
  };

  char latin[256];
  // Position i holds byte i + 1, because a zero byte would end the text.
  for (int i = 0; i < 255; ++i) latin[i] = static_cast<char>(i + 1);
  latin[255] = 0;
  char16_t w[512];
  qx_str_convertunicode(w, latin);
  std::string le = unhex(widened);
  // 255 characters of two bytes each; checked first because the loop reads le by offset.
  ASSERT_EQ(le.size(), 510u);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(w[i], static_cast<char16_t>(qx_rd16(le.data() + 2 * i))) << i;

  std::string ub = unhex(units);
  wide512 src;
  // Joins low byte first, as utf-16-le orders them. The uint8_t casts stop a byte above 127 from
  // spreading its sign into the other half.
  for (size_t i = 0; i < ub.size() / 2; ++i)
    src.b[i] = static_cast<char16_t>(static_cast<uint8_t>(ub[2 * i]) | (static_cast<uint8_t>(ub[2 * i + 1]) << 8));
  // Ends the text by hand, as the loop wrote straight into the junk-filled buffer.
  src.b[ub.size() / 2] = 0;
  utfbuffer n;
  qx_unicode_convertstr(n, src);
  EXPECT_EQ(n.str(), unhex(narrowed));
  EXPECT_EQ(n.str(), "A\xE9\x2D");  // é keeps 0xE9, 中 (U+4E2D) keeps 0x2D, Ā ends the text
}
