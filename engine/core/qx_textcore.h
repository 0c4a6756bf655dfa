// qx_textcore: the fixed-size text algorithms shared by qx_str (8-bit bytes)
// and qx_unicode (16-bit units).
//
// Both modules keep texts in buffers of 512 units: at most 511 characters and
// a terminating zero, unit 511 being the last place a terminator can stand.
// The two differ only in the unit type and in how units order under the
// case-ignoring comparison (bytes as signed 8-bit values, units as unsigned
// 16-bit values); everything else is written once here and instantiated by
// the two modules. Only those two modules include this header.
#pragma once

#include <cstdint>

#include "qx_crctable.h"

namespace qx_textcore {

constexpr int32_t kUnits = 512;  // units in a text buffer
constexpr int32_t kLast = 511;   // last position, and the most characters a text holds

template <class C>
struct unit;

template <>
struct unit<char> {
  static uint32_t value(char c) { return static_cast<uint8_t>(c); }
  // Bytes order as signed values, so 128-255 sort before every ASCII character.
  static int32_t order(char c) { return static_cast<int8_t>(c); }
};

template <>
struct unit<char16_t> {
  static uint32_t value(char16_t c) { return c; }
  static int32_t order(char16_t c) { return c; }
};

// Only A-Z fold; every other value, including 128 and above, stays.
inline int32_t fold(int32_t v) { return (v >= 65 && v <= 90) ? v + 32 : v; }

// Word characters of the whole-word operations: 0-9, A-Z, a-z and '_'.
inline bool isword(uint32_t v) {
  return (v >= 48 && v <= 57) || (v >= 65 && v <= 90) || (v >= 97 && v <= 122) || v == 95;
}

inline bool isseparator(uint32_t v) { return v == 92 || v == 47 || v == 58; }

template <class C>
uint32_t val(C c) {
  return unit<C>::value(c);
}

template <class C>
int32_t getsize(const C* t) {
  int32_t n = 0;
  while (n < kLast && t[n]) ++n;
  return n;
}

// Length scanned over the whole buffer: 512 means no terminator at all.
template <class C>
int32_t scanbuffer(const C* t) {
  int32_t n = 0;
  while (n < kUnits && t[n]) ++n;
  return n;
}

template <class C>
void copy(C* d, const C* s) {
  if (!s) {
    d[0] = 0;
    return;
  }
  for (int32_t i = 0; i < kUnits; ++i) {
    d[i] = s[i];
    if (!s[i]) return;
  }
  d[kLast] = 0;
}

template <class C>
void append(C* t, const C* s) {
  // A source inside the text itself (a text appended to itself, or a tail of
  // it) would be overwritten while it is read: append a copy of it instead.
  auto a = reinterpret_cast<uintptr_t>(s), b = reinterpret_cast<uintptr_t>(t);
  if (a >= b && a < b + kUnits * sizeof(C)) {
    const int32_t room = static_cast<int32_t>((b + kUnits * sizeof(C) - a) / sizeof(C));
    C scratch[kUnits];
    int32_t k = 0;
    while (k < room && k < kLast && s[k]) {
      scratch[k] = s[k];
      ++k;
    }
    scratch[k] = 0;
    append(t, static_cast<const C*>(scratch));
    return;
  }
  int32_t n = scanbuffer(t);
  if (n == kUnits) {
    t[kLast] = 0;
    return;
  }
  for (int32_t i = n; i < kLast; ++i) {
    t[i] = *s;
    if (!*s) return;
    ++s;
  }
  t[kLast] = 0;
}

template <class C>
void appendunit(C* t, C c) {
  int32_t n = scanbuffer(t);
  if (n == kUnits) {
    t[kLast] = 0;
    return;
  }
  if (n == kLast) return;
  t[n] = c;
  t[n + 1] = 0;
}

template <class C>
uint32_t getcrc(const C* t, bool ignorecase) {
  uint32_t crc = 0;
  for (; *t; ++t) {
    uint32_t v = val(*t);
    if (ignorecase) v = static_cast<uint32_t>(fold(static_cast<int32_t>(v)));
    crc = qx_crctable_step(crc, v);
  }
  return crc;
}

template <class C>
int32_t cmp(const C* a, const C* b) {
  if (!a || !b) return -1;
  for (int32_t i = 0; i < kUnits; ++i) {
    if (a[i] != b[i]) return -1;
    if (!a[i]) return 0;
  }
  return -1;
}

template <class C>
int32_t cmpcase(const C* a, const C* b) {
  if (!a && !b) return 0;
  if (!a || !b) return -1;
  for (int32_t i = 0; i < kUnits; ++i) {
    if (!b[i]) return a[i] ? 1 : 0;
    if (!a[i]) return -1;
    if (a[i] == b[i]) continue;
    int32_t x = fold(unit<C>::order(a[i]));
    int32_t y = fold(unit<C>::order(b[i]));
    if (x > y) return 1;
    if (x < y) return -1;
  }
  return -1;
}

// Everything is read from the source before the destination is written, so
// the destination may be the source itself.
template <class C>
int32_t middle(C* d, const C* s, int32_t start, int32_t count) {
  if (!d) return 0;
  if (!s || start < 0 || count <= 0) {
    d[0] = 0;
    return 0;
  }
  int32_t len = getsize(s);
  if (start >= len) {
    d[0] = 0;
    return 0;
  }
  if (static_cast<int64_t>(start) + count >= len) count = len - start;
  for (int32_t i = 0; i < count; ++i) d[i] = s[start + i];
  d[count] = 0;
  return count - 1;
}

// The m units at t + i equal the pattern's first m units.
template <class C>
bool matchat(const C* t, int32_t i, const C* p, int32_t m, bool ignorecase) {
  for (int32_t k = 0; k < m; ++k) {
    C a = t[i + k], b = p[k];
    if (a == b) continue;
    if (!ignorecase || fold(unit<C>::order(a)) != fold(unit<C>::order(b))) return false;
  }
  return true;
}

// First start at or after `from` where the pattern (of length m) matches, in
// a text of length n; -1 when none. A pattern without a terminator inside its
// buffer equals no part of a text.
template <class C>
int32_t findfrom(const C* t, int32_t n, const C* p, int32_t m, int32_t from, bool ignorecase) {
  if (p[m]) return -1;
  if (m == 0) return from <= n ? from : -1;
  const int32_t first = fold(unit<C>::order(p[0]));
  for (int32_t i = from; i <= n - m; ++i) {
    if (t[i] != p[0] && (!ignorecase || fold(unit<C>::order(t[i])) != first)) continue;
    if (matchat(t, i + 1, p + 1, m - 1, ignorecase)) return i;
  }
  return -1;
}

template <class C>
int32_t find(const C* t, const C* p, bool ignorecase) {
  int32_t m = getsize(p);
  int32_t n = getsize(t);
  if (n < m || n == 0) return -1;
  return findfrom(t, n, p, m, 0, ignorecase);
}

// A match counts only when the unit before it (if any) and the unit right
// after it (the terminator qualifies) are not word characters; otherwise the
// search goes on from the next position.
template <class C>
int32_t findwordonly(const C* t, const C* p, bool ignorecase) {
  int32_t m = getsize(p);
  int32_t n = getsize(t);
  int32_t pos = find(t, p, ignorecase);
  while (pos >= 0) {
    bool before = pos == 0 || !isword(val(t[pos - 1]));
    bool after = !isword(val(t[pos + m]));
    if (before && after) return pos;
    if (pos + 1 >= n) return -1;
    pos = findfrom(t, n, p, m, pos + 1, ignorecase);
  }
  return -1;
}

// Replaces the match found at pos (length m) by r, cutting at 511 characters.
template <class C>
int32_t replaceat(C* t, int32_t pos, int32_t m, const C* r) {
  if (pos < 0) return -1;
  C scratch[kUnits];
  copy(scratch, t);
  scratch[pos] = 0;
  append(scratch, r);
  append(scratch, t + pos + m);
  copy(t, scratch);
  return pos;
}

template <class C>
void ucase(C* t) {
  if (!t) return;
  for (int32_t i = 0; i < kUnits && t[i]; ++i)
    if (val(t[i]) >= 97 && val(t[i]) <= 122) t[i] = static_cast<C>(t[i] - 32);
}

template <class C>
void lcase(C* t) {
  if (!t) return;
  for (int32_t i = 0; i < kUnits && t[i]; ++i)
    if (val(t[i]) >= 65 && val(t[i]) <= 90) t[i] = static_cast<C>(t[i] + 32);
}

// Every blank and tab is cleared, not only the trailing ones: the text ends
// before its first blank or tab.
template <class C>
void rtrim(C* t) {
  if (!t) return;
  for (int32_t i = getsize(t) - 1; i >= 0; --i)
    if (t[i] == 32 || t[i] == 9) t[i] = 0;
}

// Mirror of rtrim's intent at the front: removes the leading blanks and tabs
// and moves the rest of the text down.
template <class C>
void ltrim(C* t) {
  if (!t) return;
  int32_t n = getsize(t);
  int32_t k = 0;
  while (k < n && (t[k] == 32 || t[k] == 9)) ++k;
  if (!k) return;
  for (int32_t i = k; i < n; ++i) t[i - k] = t[i];
  t[n - k] = 0;
}

inline bool digitof(uint32_t u, uint32_t base, uint32_t* d) {
  uint32_t v;
  if (u >= '0' && u <= '9')
    v = u - '0';
  else if (u >= 'a' && u <= 'f')
    v = u - 'a' + 10;
  else if (u >= 'A' && u <= 'F')
    v = u - 'A' + 10;
  else
    return false;
  if (v >= base) return false;
  *d = v;
  return true;
}

// The integer grammar shared by dectoint and dectofloat: chooses the base and
// the first digit position from the text's prefix.
template <class C>
void intprefix(const C* t, int32_t n, uint32_t* base, int32_t* pos) {
  auto at = [&](int32_t i) { return i < n ? val(t[i]) : 0u; };
  uint32_t c0 = at(0);
  bool sign = c0 == '-' || c0 == '+' || c0 == '~';
  if ((n > 2 && at(0) == '0' && at(1) == 'x') || (n > 3 && at(1) == '0' && at(2) == 'x')) {
    *base = 16;
    *pos = sign ? 3 : 2;
  } else if (n > 2 && at(0) == '0' && at(1) == 'b') {
    *base = 2;
    *pos = 2;
  } else if (n > 3 && at(0) == '-' && at(1) == '0' && at(2) == 'b') {
    *base = 2;
    *pos = 3;
  } else {
    *base = 10;
    *pos = sign ? 1 : 0;
  }
}

// Accumulates digits of the base from *pos, wrapping at 32 bits; *pos ends on
// the first character that is not a digit, or at n.
template <class C>
uint32_t intdigits(const C* t, int32_t n, uint32_t base, int32_t* pos) {
  uint32_t v = 0, d = 0;
  while (*pos < n && digitof(val(t[*pos]), base, &d)) {
    v = v * base + d;
    ++*pos;
  }
  return v;
}

template <class C>
int32_t dectoint(const C* t) {
  if (!t) return 0;
  int32_t n = getsize(t);
  uint32_t base;
  int32_t pos;
  intprefix(t, n, &base, &pos);
  uint32_t v = intdigits(t, n, base, &pos);
  uint32_t c0 = n ? val(t[0]) : 0;
  if (c0 == '-') return static_cast<int32_t>(0u - v);
  if (c0 == '~') return static_cast<int32_t>(~v);
  return static_cast<int32_t>(v);
}

// Truncation toward zero to 32 bits; NaN and out of range give the most
// negative int, as every float-to-int conversion of the engine does.
inline int32_t ldtoi(long double x) {
  if (!(x >= -2147483648.0L && x < 2147483648.0L)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// Past these counts of exponent steps the outcome no longer changes (an int
// times 10^32 wraps to 0, any float overflows or underflows within about 90
// steps), so longer exponents stop early with the same result.
constexpr int64_t kIntExponentSteps = 64;
constexpr int64_t kFloatExponentSteps = 200;

template <class C>
float dectofloat(const C* t) {
  if (!t) return 0.0f;
  int32_t n = getsize(t);
  uint32_t c0 = n ? val(t[0]) : 0;
  uint32_t base;
  int32_t pos;
  intprefix(t, n, &base, &pos);
  auto at = [&](int32_t i) { return i < n ? val(t[i]) : 0u; };

  if (base != 10) {
    int32_t v = static_cast<int32_t>(intdigits(t, n, base, &pos));
    if (base == 2 && pos < n && (at(pos) == 'e' || at(pos) == 'E')) {
      int64_t e = dectoint(t + pos + 1);
      for (int64_t k = 0; k < e && k < kIntExponentSteps; ++k) v = static_cast<int32_t>(static_cast<uint32_t>(v) * 10u);
      for (int64_t k = 0; k < -e && k < kIntExponentSteps; ++k) v /= 10;
    }
    if (c0 == '-')
      v = static_cast<int32_t>(0u - static_cast<uint32_t>(v));
    else if (c0 == '~')
      v = ~v;
    return static_cast<float>(v);
  }

  long double sum = 0.0L;
  uint32_t d = 0;
  while (pos < n && digitof(at(pos), 10, &d)) {
    sum = sum * 10.0L + d;
    ++pos;
  }
  bool ended = false;
  if (pos < n && at(pos) == '.') {
    ++pos;
    long double divisor = 10.0L;
    while (pos < n && digitof(at(pos), 10, &d)) {
      sum += d / divisor;
      divisor *= 10.0L;
      ++pos;
      if (divisor >= 10000000.0L) {
        ended = true;  // six fraction digits: the rest and any exponent are ignored
        break;
      }
    }
  }
  if (!ended && pos < n && (at(pos) == 'e' || at(pos) == 'E')) {
    int64_t e = dectoint(t + pos + 1);
    float f = static_cast<float>(sum);
    for (int64_t k = 0; k < e && k < kFloatExponentSteps; ++k) f = f * 10.0f;
    for (int64_t k = 0; k < -e && k < kFloatExponentSteps; ++k) f = f / 10.0f;
    sum = f;
  }
  if (c0 == '-')
    sum = -sum;
  else if (c0 == '~')
    sum = static_cast<long double>(~ldtoi(sum));
  return static_cast<float>(sum);
}

// Decimal text; the most negative value keeps its true magnitude.
template <class C>
void inttodec(C* d, int32_t value) {
  if (!d) return;
  int32_t i = 0;
  uint32_t mag = static_cast<uint32_t>(value);
  if (value < 0) {
    d[i++] = '-';
    mag = 0u - mag;
  }
  char digits[10];
  int32_t k = 0;
  do {
    digits[k++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  while (k) d[i++] = static_cast<C>(digits[--k]);
  d[i] = 0;
}

template <class C>
void inttohex(C* d, uint32_t value) {
  if (!d) return;
  d[0] = '0';
  d[1] = 'x';
  for (int32_t k = 0; k < 8; ++k) d[2 + k] = static_cast<C>("0123456789abcdef"[(value >> (28 - 4 * k)) & 15]);
  d[10] = 0;
}

template <class C>
void inttobin(C* d, uint32_t value) {
  if (!d) return;
  d[0] = '0';
  d[1] = 'b';
  for (int32_t k = 0; k < 32; ++k) d[2 + k] = static_cast<C>(((value >> (31 - k)) & 1) ? '1' : '0');
  d[34] = 0;
}

template <class C>
void getfiledirectory(C* d, const C* path) {
  copy(d, path);
  int32_t n = getsize(d);
  for (int32_t i = n; i >= 0; --i) {
    if (isseparator(val(d[i]))) {
      d[i + 1] = 0;  // i < 511: position 511 of a copy always holds the terminator
      return;
    }
  }
  d[0] = 0;
}

template <class C>
void getfilename(C* d, const C* path) {
  int32_t n = getsize(path);
  int32_t start = 0;
  for (int32_t i = n; i >= 0; --i) {
    if (isseparator(val(path[i]))) {
      start = i + 1;
      break;
    }
  }
  int32_t j = 0;
  for (int32_t i = start; i < kLast && path[i] && path[i] != '.'; ++i) d[j++] = path[i];
  d[j] = 0;
}

// The dot is sought before the destination is written, so d may be path.
template <class C>
void getfileextension(C* d, const C* path) {
  if (!d || !path) return;
  int32_t n = getsize(path);
  int32_t dot = -1;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (path[i] == '.') {
      dot = i;
      break;
    }
  }
  int32_t j = 0;
  if (dot >= 0)
    for (int32_t i = dot + 1; i < n; ++i) d[j++] = path[i];
  d[j] = 0;
}

// ---- What the script operations touch (their declared extents) ----

// The units of the text make writes into a scratch text, its end included.
template <class C, class Make>
uint32_t madeunits(Make make) {
  C t[kUnits] = {};
  make(t);
  const int32_t n = scanbuffer(t);
  return static_cast<uint32_t>(n < kUnits ? n + 1 : kUnits);
}

// The units a change in place touches: the text as it was (length
// characters and its end) or as the change leaves it, the longer.
template <class C, class Change>
uint32_t changedunits(const void* text, uint32_t length, Change change) {
  C t[kUnits] = {};
  const C* s = static_cast<const C*>(text);
  for (uint32_t i = 0; i < length && i < static_cast<uint32_t>(kLast); ++i) t[i] = s[i];
  change(t);
  const int32_t n = scanbuffer(t);
  const uint32_t after = static_cast<uint32_t>(n < kUnits ? n + 1 : kUnits);
  return after > length + 1 ? after : length + 1;
}

}  // namespace qx_textcore
