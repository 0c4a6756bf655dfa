// qx_unicode: header class of the UTF-16 text module. It holds no data; every
// method forwards to the function of the same name with the qx_unicode_ prefix.
#pragma once

#include "qx_unicode.h"

// Lets C++ callers reach the UTF-16 text functions as qx_unicode::name, with no object needed,
// because each operation is static. Arguments go on in the order given and results come back
// unchanged, so checks and limits are left to the functions behind them. Text lives in char16_t
// buffers that the caller supplies: a const pointer marks text that is read, a non-const one text
// that may be written. No capacity is passed along with a written buffer, so the caller must
// provide enough room before the call.
class qx_unicode {
 public:
  qx_unicode() {}
  ~qx_unicode() {}

  // A 16-bit unit fits in the int32_t result as a non-negative number, for example 0xFFFF as
  // 65535. The position is unsigned, so an index of -1 arrives as 4294967295.
  static int32_t getchar(const char16_t* text, uint32_t position) { return qx_unicode_getchar(text, position); }
  static char16_t* setchar(char16_t* text, uint32_t position, int32_t unit) {
    return qx_unicode_setchar(text, position, unit);
  }
  static char16_t* clear(char16_t* text) { return qx_unicode_clear(text); }
  static int32_t getsize(const char16_t* text) { return qx_unicode_getsize(text); }
  static void copy(char16_t* destination, const char16_t* source) { qx_unicode_copy(destination, source); }
  // The written buffer comes first, as in copy. Two non-const buffers passed in the wrong order
  // still compile, since char16_t* converts to const char16_t*.
  static void append(char16_t* text, const char16_t* source) { qx_unicode_append(text, source); }
  static void appendcr(char16_t* text) { qx_unicode_appendcr(text); }
  static void appendtab(char16_t* text) { qx_unicode_appendtab(text); }
  static void appendchar(char16_t* text, int32_t unit) { qx_unicode_appendchar(text, unit); }
  // Keep the result unsigned: put into an int32_t, a value from 0x80000000 up reads as negative.
  static uint32_t getcrc(const char16_t* text) { return qx_unicode_getcrc(text); }
  static uint32_t getcrccase(const char16_t* text) { return qx_unicode_getcrccase(text); }
  static int32_t cmp(const char16_t* a, const char16_t* b) { return qx_unicode_cmp(a, b); }
  static int32_t cmpcase(const char16_t* a, const char16_t* b) { return qx_unicode_cmpcase(a, b); }
  static int32_t middle(char16_t* destination, const char16_t* source, int32_t start, int32_t count) {
    return qx_unicode_middle(destination, source, start, count);
  }
  static int32_t find(const char16_t* text, const char16_t* pattern) { return qx_unicode_find(text, pattern); }
  static int32_t findcase(const char16_t* text, const char16_t* pattern) { return qx_unicode_findcase(text, pattern); }
  static int32_t findwordonly(const char16_t* text, const char16_t* pattern) {
    return qx_unicode_findwordonly(text, pattern);
  }
  static int32_t findcasewordonly(const char16_t* text, const char16_t* pattern) {
    return qx_unicode_findcasewordonly(text, pattern);
  }
  // Only text is writable. When the replacement is longer than the pattern, its buffer needs spare
  // room for the growth.
  static int32_t replace(char16_t* text, const char16_t* pattern, const char16_t* replacement) {
    return qx_unicode_replace(text, pattern, replacement);
  }
  static int32_t replacecase(char16_t* text, const char16_t* pattern, const char16_t* replacement) {
    return qx_unicode_replacecase(text, pattern, replacement);
  }
  static int32_t replacewordonly(char16_t* text, const char16_t* pattern, const char16_t* replacement) {
    return qx_unicode_replacewordonly(text, pattern, replacement);
  }
  static int32_t replacecasewordonly(char16_t* text, const char16_t* pattern, const char16_t* replacement) {
    return qx_unicode_replacecasewordonly(text, pattern, replacement);
  }
  static void ucase(char16_t* text) { qx_unicode_ucase(text); }
  static void lcase(char16_t* text) { qx_unicode_lcase(text); }
  static void ltrim(char16_t* text) { qx_unicode_ltrim(text); }
  static void rtrim(char16_t* text) { qx_unicode_rtrim(text); }
  static int32_t dectoint(const char16_t* text) { return qx_unicode_dectoint(text); }
  static float dectofloat(const char16_t* text) { return qx_unicode_dectofloat(text); }
  static void inttodec(char16_t* destination, int32_t value) { qx_unicode_inttodec(destination, value); }
  // The value is unsigned, unlike in inttodec: an int32_t of -1 is converted to 0xFFFFFFFF on the
  // way in. inttobin and appendhex convert it the same way.
  static void inttohex(char16_t* destination, uint32_t value) { qx_unicode_inttohex(destination, value); }
  static void inttobin(char16_t* destination, uint32_t value) { qx_unicode_inttobin(destination, value); }
  static void floattodec(char16_t* destination, float value) { qx_unicode_floattodec(destination, value); }
  static void appenddec(char16_t* text, int32_t value) { qx_unicode_appenddec(text, value); }
  static void appendhex(char16_t* text, uint32_t value) { qx_unicode_appendhex(text, value); }
  static void appendfloat(char16_t* text, float value) { qx_unicode_appendfloat(text, value); }
  // The output is char while the input is char16_t, so the two buffers cannot be swapped without a
  // compile error.
  static void convertstr(char* destination, const char16_t* source) { qx_unicode_convertstr(destination, source); }
  static void getfiledirectory(char16_t* destination, const char16_t* path) {
    qx_unicode_getfiledirectory(destination, path);
  }
  static void getfilename(char16_t* destination, const char16_t* path) { qx_unicode_getfilename(destination, path); }
  static void getfileextension(char16_t* destination, const char16_t* path) {
    qx_unicode_getfileextension(destination, path);
  }
};
