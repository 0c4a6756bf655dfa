/*
 * Implements the 8-bit text operations mostly as thin calls into the shared templates of
 * qx_textcore, with its own code for the case-ignoring search, the plain copy and the float
 * formatting. No state is kept between calls: results go into the caller's buffer, and
 * intermediate texts live on the stack. The touch functions near the end run the same operations
 * on scratch texts to tell the script binding how many bytes a call will reach, so they follow any
 * change in an operation's output. The install function then binds the listed operations to a
 * script class.
 */
#include "qx_str.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qx_kesbind.h"
#include "qx_textcore.h"

namespace tc = qx_textcore;

namespace {

#if defined(__SSE2__)
// A-Z become a-z, every other byte stays: the folding of the text functions.
inline __m128i foldbytes(__m128i v) {
  // SSE2 compares bytes only as signed values, so the range test is done by shifting: adding 63
  // takes 'A' to -128 and 'Z' to -103, while '@' becomes 127 and '[' becomes -102. One comparison
  // against -102 then selects exactly A-Z.
  __m128i x = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
  __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(0x80 + 26)), x);
  return _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
}
#endif

// The first start of the pattern in the text ignoring the case of A-Z, as
// the plain search defines it (texts counted up to 511 characters). Sixteen
// starts at a time are screened for the pattern's first and last character,
// and only those that pass are compared whole.
int32_t findcase(const char* t, const char* p) {
  const int32_t m = static_cast<int32_t>(strnlen(p, tc::kLast));
  const int32_t n = static_cast<int32_t>(strnlen(t, tc::kLast));
  if (n < m || n == 0) return -1;
  // Patterns of no or one character have no separate first and last byte to screen (an empty one
  // would read p[-1] below), and a pattern with no terminator matches nothing; findfrom settles
  // all three.
  if (m < 2 || p[m]) return tc::findfrom(t, n, p, m, 0, true);
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(tc::fold(static_cast<int8_t>(p[0]))));
  const __m128i last = _mm_set1_epi8(static_cast<char>(tc::fold(static_cast<int8_t>(p[m - 1]))));
  // Loads stay inside the text: the last one ends at t[n - 1].
  for (; i + 16 <= n - m + 1; i += 16) {
    __m128i a = foldbytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)));
    // Loaded m - 1 bytes further on, so bit k of both comparisons speaks of the same start, i + k.
    __m128i b = foldbytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + m - 1)));
    uint32_t hits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    // Takes the lowest set bit first and then clears it, so candidates are tried in text order and
    // the first match wins.
    for (; hits; hits &= hits - 1) {
      int32_t at = i + __builtin_ctz(hits);
      // The screen has already matched the first and last characters, which leaves the m - 2
      // between them.
      if (tc::matchat(t, at + 1, p + 1, m - 2, true)) return at;
    }
  }
#endif
  // Tries the starts left over, fewer than sixteen after the vector loop, or all of them without
  // SSE2.
  return tc::findfrom(t, n, p, m, i, true);
}

// Ten integer steps over the thresholds k * 10^9, each followed by a
// multiplication by 10, then five fraction steps. Every intermediate is
// rounded to a float, which is why 2.25 reads back as 2.24999.
void formatfloat(char* d, float value) {
  const float limit = 1e10f;
  float thresholds[10];
  for (int32_t k = 1; k <= 9; ++k) thresholds[k] = static_cast<float>(k) * 1e9f;

  float v = value;
  if (v < 0.0f) {
    d[0] = '-';
    // The append helpers find the end by scanning, so the text must be terminated before the first
    // digit; qx_str_appendfloat passes an uninitialised buffer.
    d[1] = 0;
    v = -v;
  } else {
    d[0] = 0;
  }
  // An exact 10^10 cannot be written by ten integer steps: it is treated like
  // the larger magnitudes.
  if (v >= limit) {
    // The sign is already in place, so -1e10 and negative infinity give "-10000000000.0".
    tc::append(d, "10000000000.0");
    return;
  }
  auto digitstep = [&](bool zeroalways) {
    int32_t k = 9;
    for (; k >= 1; --k) {
      if (thresholds[k] <= v && (k != 9 || v <= limit)) break;
    }
    if (k >= 1) {
      tc::appendunit(d, static_cast<char>('0' + k));
      // For 2.25 the tenth integer step sees 2249999872, the nearest float to 2.25 * 10^9. It
      // writes 2 and leaves 249999872, and the fraction steps then give 2, 4, 9, 9, 9.
      v = v - thresholds[k];
    } else if (zeroalways) {
      tc::appendunit(d, '0');
    } else if (v >= 0.0f && v <= 1e9f && d[0] && !(d[0] == '-' && !d[1])) {
      tc::appendunit(d, '0');  // no leading zeros
    }
    v = v * 10.0f;
  };
  for (int32_t step = 0; step < 10; ++step) digitstep(false);
  // With no integer digit written a zero is supplied: 0.5 gives "0.50000" and -0.5 gives
  // "-0.50000". NaN fails every comparison and comes out as "0.00000".
  tc::append(d, (!d[0] || tc::cmpcase(d, "-") == 0) ? "0." : ".");
  for (int32_t step = 0; step < 5; ++step) digitstep(true);
}

}  // namespace

// The position is unsigned, so a negative one wraps to a large value and gives 0.
int32_t qx_str_getchar(const char* text, uint32_t position) {
  return position > 511 ? 0 : static_cast<uint8_t>(text[position]);
}

char* qx_str_setchar(char* text, uint32_t position, int32_t character) {
  if (position <= 511) text[position] = static_cast<char>(character);
  return text;
}

char* qx_str_clear(char* text) {
  text[0] = 0;
  return text;
}

// The two most used text operations go through the C library's scans.
int32_t qx_str_getsize(const char* text) { return static_cast<int32_t>(strnlen(text, tc::kLast)); }

void qx_str_copy(char* destination, const char* source) {
  if (!source) {
    destination[0] = 0;
    return;
  }
  const size_t n = strnlen(source, tc::kUnits);
  const auto d = reinterpret_cast<uintptr_t>(destination), s = reinterpret_cast<uintptr_t>(source);
  // memcpy may not be given overlapping ranges, so it is used only when the destination's whole
  // buffer ends before the source, or the source's used bytes end before the destination. Other
  // overlaps go to tc::copy, whose front-to-back loop can move a text down within its own buffer.
  if (d + tc::kUnits <= s || s + n + 1 <= d || d == s) {
    // Apart (or the same text): the copy is the text up to its end, and
    // stops one short of a buffer with no terminator.
    if (d != s) std::memcpy(destination, source, n < tc::kUnits ? n + 1 : tc::kLast);
    destination[n < tc::kUnits ? n : tc::kLast] = 0;
    return;
  }
  tc::copy(destination, source);
}
void qx_str_append(char* text, const char* source) { tc::append(text, source); }
// A text already holding 511 characters stays as it is; the new character is dropped.
void qx_str_appendcr(char* text) { tc::appendunit(text, '\n'); }
void qx_str_appendtab(char* text) { tc::appendunit(text, '\t'); }
void qx_str_appendchar(char* text, int32_t character) { tc::appendunit(text, static_cast<char>(character)); }

// The CRC loop has no 512-byte limit, so the text must be terminated.
uint32_t qx_str_getcrc(const char* text) { return tc::getcrc(text, false); }
uint32_t qx_str_getcrccase(const char* text) { return tc::getcrc(text, true); }

int32_t qx_str_cmp(const char* a, const char* b) { return tc::cmp(a, b); }
int32_t qx_str_cmpcase(const char* a, const char* b) { return tc::cmpcase(a, b); }
// Taking 3 characters from position 2 of "abcdef" gives "cde" and returns 2. Copying a single
// character returns 0, the same as a refusal.
int32_t qx_str_middle(char* destination, const char* source, int32_t start, int32_t count) {
  return tc::middle(destination, source, start, count);
}

int32_t qx_str_find(const char* text, const char* pattern) { return tc::find(text, pattern, false); }
int32_t qx_str_findcase(const char* text, const char* pattern) { return findcase(text, pattern); }
// Searching "concat cat" for "cat" passes over position 3, which follows an 'n', and answers 7.
int32_t qx_str_findwordonly(const char* text, const char* pattern) { return tc::findwordonly(text, pattern, false); }
int32_t qx_str_findcasewordonly(const char* text, const char* pattern) { return tc::findwordonly(text, pattern, true); }

// An empty pattern matches at 0 in any text that is not empty, so the replacement is put in front.
// The result is built in a scratch text, so the replacement may lie inside the text itself.
int32_t qx_str_replace(char* text, const char* pattern, const char* replacement) {
  return tc::replaceat(text, tc::find(text, pattern, false), tc::getsize(pattern), replacement);
}
int32_t qx_str_replacecase(char* text, const char* pattern, const char* replacement) {
  // Searches with the scalar tc::find, not findcase above; both must keep giving the same
  // position.
  return tc::replaceat(text, tc::find(text, pattern, true), tc::getsize(pattern), replacement);
}
int32_t qx_str_replacewordonly(char* text, const char* pattern, const char* replacement) {
  return tc::replaceat(text, tc::findwordonly(text, pattern, false), tc::getsize(pattern), replacement);
}
int32_t qx_str_replacecasewordonly(char* text, const char* pattern, const char* replacement) {
  return tc::replaceat(text, tc::findwordonly(text, pattern, true), tc::getsize(pattern), replacement);
}

void qx_str_ucase(char* text) { tc::ucase(text); }
void qx_str_lcase(char* text) { tc::lcase(text); }
void qx_str_ltrim(char* text) { tc::ltrim(text); }
void qx_str_rtrim(char* text) { tc::rtrim(text); }

int32_t qx_str_dectoint(const char* text) { return tc::dectoint(text); }
// "1.5e3" gives 1500, but after six fraction digits parsing ends, so the exponent in "1.123456e3"
// is ignored.
float qx_str_dectofloat(const char* text) { return tc::dectofloat(text); }
void qx_str_inttodec(char* destination, int32_t value) { tc::inttodec(destination, value); }
void qx_str_inttohex(char* destination, uint32_t value) { tc::inttohex(destination, value); }
void qx_str_inttobin(char* destination, uint32_t value) { tc::inttobin(destination, value); }

void qx_str_floattodec(char* destination, float value) {
  if (destination) formatfloat(destination, value);
}

// The number is made apart because tc::inttodec writes from the start of its destination.
void qx_str_appenddec(char* text, int32_t value) {
  char scratch[512];
  tc::inttodec(scratch, value);
  tc::append(text, scratch);
}

void qx_str_appendhex(char* text, uint32_t value) {
  char scratch[512];
  tc::inttohex(scratch, value);
  tc::append(text, scratch);
}

void qx_str_appendfloat(char* text, float value) {
  char scratch[512];
  formatfloat(scratch, value);
  tc::append(text, scratch);
}

void qx_str_convertunicode(char16_t* destination, const char* source) {
  for (int32_t i = 0; i < tc::kUnits; ++i) {
    // The cast keeps bytes of 128 and above from being sign-extended where char is signed: 0x80
    // becomes 0x0080, not 0xFF80.
    destination[i] = static_cast<uint8_t>(source[i]);
    if (!source[i]) return;
  }
  destination[tc::kLast] = 0;
}

void qx_str_getfiledirectory(char* destination, const char* path) { tc::getfiledirectory(destination, path); }
void qx_str_getfilename(char* destination, const char* path) { tc::getfilename(destination, path); }
// Directories are not set apart here: "a/b.c/d" gives "c/d".
void qx_str_getfileextension(char* destination, const char* path) { tc::getfileextension(destination, path); }

// ---- Script operations ----

namespace {
// k counts the operation's parameters from 0, so the text by reference is 0 and the first value
// after it is 1.
int32_t number(const qx_tkesvalues& v, int32_t k) { return static_cast<int32_t>(v.number[k]); }
const char* text(const qx_tkesvalues& v, int32_t k) { return static_cast<const char*>(v.text[k]); }
}  // namespace

// Makes the number in a scratch text and counts its bytes with the terminator: -45 needs 4.
uint32_t qx_str_touchinttodec(const qx_tkesvalues& v) {
  return tc::madeunits<char>([&](char* t) { qx_str_inttodec(t, number(v, 1)); });
}
uint32_t qx_str_touchfloattodec(const qx_tkesvalues& v) {
  return tc::madeunits<char>([&](char* t) { qx_str_floattodec(t, v.real[1]); });
}
// Works on a copy and answers the longer of before and after: appending 42 to "abc" goes from 4
// bytes to 6, so 6.
uint32_t qx_str_touchappenddec(const qx_tkesvalues& v) {
  return tc::changedunits<char>(v.text[0], v.length[0], [&](char* t) { qx_str_appenddec(t, number(v, 1)); });
}
uint32_t qx_str_touchappendfloat(const qx_tkesvalues& v) {
  return tc::changedunits<char>(v.text[0], v.length[0], [&](char* t) { qx_str_appendfloat(t, v.real[1]); });
}
uint32_t qx_str_touchmiddle(const qx_tkesvalues& v) {
  return tc::madeunits<char>([&](char* t) { qx_str_middle(t, text(v, 1), number(v, 2), number(v, 3)); });
}
uint32_t qx_str_touchfilename(const qx_tkesvalues& v) {
  return tc::madeunits<char>([&](char* t) { qx_str_getfilename(t, text(v, 1)); });
}
uint32_t qx_str_touchfileextension(const qx_tkesvalues& v) {
  return tc::madeunits<char>([&](char* t) { qx_str_getfileextension(t, text(v, 1)); });
}
// Runs the real replacement on a copy of the text. When the text shrinks or nothing is found, the
// old length plus its terminator is the answer: removing "bc" from "abcd" still gives 5.
template <int32_t (*Replace)(char*, const char*, const char*)>
uint32_t qx_str_touchreplace(const qx_tkesvalues& v) {
  return tc::changedunits<char>(v.text[0], v.length[0], [&](char* t) { Replace(t, text(v, 1), text(v, 2)); });
}
// The header only declares the template yet names these four in QX_STR_TOUCHES, so they must be
// instantiated here, where the body is, or linking fails.
template uint32_t qx_str_touchreplace<qx_str_replace>(const qx_tkesvalues&);
template uint32_t qx_str_touchreplace<qx_str_replacecase>(const qx_tkesvalues&);
template uint32_t qx_str_touchreplace<qx_str_replacewordonly>(const qx_tkesvalues&);
template uint32_t qx_str_touchreplace<qx_str_replacecasewordonly>(const qx_tkesvalues&);

int32_t qx_str_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_STR_GFUNCS);
  return 0;
}
