// qx_str: header class of the 8-bit text module. It holds no data; every
// method forwards to the function of the same name with the qx_str_ prefix.
#pragma once

#include "qx_str.h"

// Lets C++ code reach the 8-bit text functions through one class scope, on plain char buffers that
// the caller supplies. Arguments and results pass through unchanged, and since nothing is kept
// between calls the class itself asks for no object and no order of calls. No buffer size is
// passed either, so a destination must already have room for the finished text and its terminator.
// qx_string, which calls the same functions, reckons with 512 bytes for an 8-bit text.
class qx_str {
 public:
  qx_str() {}
  ~qx_str() {}

  // The position is unsigned, so a negative one wraps on the way in: -1 arrives as 4294967295.
  static int32_t getchar(const char* text, uint32_t position) { return qx_str_getchar(text, position); }
  static char* setchar(char* text, uint32_t position, int32_t character) {
    return qx_str_setchar(text, position, character);
  }
  static char* clear(char* text) { return qx_str_clear(text); }
  static int32_t getsize(const char* text) { return qx_str_getsize(text); }
  static void copy(char* destination, const char* source) { qx_str_copy(destination, source); }
  static void append(char* text, const char* source) { qx_str_append(text, source); }
  static void appendcr(char* text) { qx_str_appendcr(text); }
  static void appendtab(char* text) { qx_str_appendtab(text); }
  // Where char is signed, a plain char of byte value 233 would arrive here as -23. qx_string casts
  // through uint8_t first so that such bytes stay in 128-255.
  static void appendchar(char* text, int32_t character) { qx_str_appendchar(text, character); }
  static uint32_t getcrc(const char* text) { return qx_str_getcrc(text); }
  static uint32_t getcrccase(const char* text) { return qx_str_getcrccase(text); }
  static int32_t cmp(const char* a, const char* b) { return qx_str_cmp(a, b); }
  // A result of 0 means equal apart from the case of A-Z; qx_string's operator== is built on that.
  static int32_t cmpcase(const char* a, const char* b) { return qx_str_cmpcase(a, b); }
  static int32_t middle(char* destination, const char* source, int32_t start, int32_t count) {
    return qx_str_middle(destination, source, start, count);
  }
  static int32_t find(const char* text, const char* pattern) { return qx_str_find(text, pattern); }
  static int32_t findcase(const char* text, const char* pattern) { return qx_str_findcase(text, pattern); }
  static int32_t findwordonly(const char* text, const char* pattern) { return qx_str_findwordonly(text, pattern); }
  static int32_t findcasewordonly(const char* text, const char* pattern) {
    return qx_str_findcasewordonly(text, pattern);
  }
  // The edit is made in text itself, so its buffer needs room for growth: two one-character
  // matches replaced by three characters each turn 10 characters into 14, plus the terminator.
  static int32_t replace(char* text, const char* pattern, const char* replacement) {
    return qx_str_replace(text, pattern, replacement);
  }
  static int32_t replacecase(char* text, const char* pattern, const char* replacement) {
    return qx_str_replacecase(text, pattern, replacement);
  }
  static int32_t replacewordonly(char* text, const char* pattern, const char* replacement) {
    return qx_str_replacewordonly(text, pattern, replacement);
  }
  static int32_t replacecasewordonly(char* text, const char* pattern, const char* replacement) {
    return qx_str_replacecasewordonly(text, pattern, replacement);
  }
  static void ucase(char* text) { qx_str_ucase(text); }
  static void lcase(char* text) { qx_str_lcase(text); }
  static void ltrim(char* text) { qx_str_ltrim(text); }
  static void rtrim(char* text) { qx_str_rtrim(text); }
  static int32_t dectoint(const char* text) { return qx_str_dectoint(text); }
  static float dectofloat(const char* text) { return qx_str_dectofloat(text); }
  static void inttodec(char* destination, int32_t value) { qx_str_inttodec(destination, value); }
  // Takes the value as unsigned, so a negative int32_t is converted first: -1 arrives as
  // 4294967295.
  static void inttohex(char* destination, uint32_t value) { qx_str_inttohex(destination, value); }
  static void inttobin(char* destination, uint32_t value) { qx_str_inttobin(destination, value); }
  static void floattodec(char* destination, float value) { qx_str_floattodec(destination, value); }
  static void appenddec(char* text, int32_t value) { qx_str_appenddec(text, value); }
  // qx_string's += comes to this function for a uint32_t and to the decimal one for an int32_t, so
  // the operand's type alone decides how 255 is written.
  static void appendhex(char* text, uint32_t value) { qx_str_appendhex(text, value); }
  static void appendfloat(char* text, float value) { qx_str_appendfloat(text, value); }
  // The destination counts in 16-bit units: 512 of them take 1024 bytes. qx_string converts into a
  // scratch array because its two text forms share storage.
  static void convertunicode(char16_t* destination, const char* source) { qx_str_convertunicode(destination, source); }
  static void getfiledirectory(char* destination, const char* path) { qx_str_getfiledirectory(destination, path); }
  static void getfilename(char* destination, const char* path) { qx_str_getfilename(destination, path); }
  static void getfileextension(char* destination, const char* path) { qx_str_getfileextension(destination, path); }
};
