// qx_string: a value class holding one text in either fixed text format.
//
// Mode 0 holds an 8-bit text of qx_str in the first 512 bytes of the buffer;
// mode 1 holds a UTF-16 text of qx_unicode in the whole buffer. An object is
// 8-bit unless it was switched with converttounicode or copied from a UTF-16
// object. Every method works in the object's own mode and converts arguments
// of the other mode on the way in: 8-bit to UTF-16 widens each byte to the
// unit of the same value, UTF-16 to 8-bit keeps each unit's low byte and ends
// at the first unit whose low byte is 0.
//
// Argument rule: an object argument in the same mode is used as it is; one in
// the other mode is first assigned to a stack temporary in this object's mode.
// Nothing allocates except clone.
#pragma once

#include <cstdint>
#include <new>

#include "qx_mem.h"
#include "qx_str.h"
#include "qx_unicode.h"

class qx_string {
 public:
  qx_string() { clearbuffer(); }
  qx_string(const char* text) {
    clearbuffer();
    qx_str_copy(text_.str, text);
  }
  qx_string(char character) {
    clearbuffer();
    *this = character;
  }
  qx_string(const char16_t* text) {
    clearbuffer();
    qx_unicode_convertstr(text_.str, text);
  }
  qx_string(char16_t unit) {
    clearbuffer();
    *this = unit;
  }
  qx_string(int32_t value) {
    clearbuffer();
    qx_str_inttodec(text_.str, value);
  }
  qx_string(float value) {
    clearbuffer();
    qx_str_floattodec(text_.str, value);
  }
  qx_string(uint32_t value) {
    clearbuffer();
    qx_str_inttohex(text_.str, value);
  }
  qx_string(const qx_string& other) {
    clearbuffer();
    mode_ = other.mode_;
    *this = other;
  }
  ~qx_string() {}

  int32_t isunicode() const { return mode_ == 1 ? 1 : 0; }
  char* getstr() { return text_.str; }
  const char* getstr() const { return text_.str; }
  char16_t* getwstr() { return text_.wstr; }
  const char16_t* getwstr() const { return text_.wstr; }

  void converttounicode() {
    if (mode_ != 0) return;
    char16_t scratch[512];
    qx_str_convertunicode(scratch, text_.str);
    qx_unicode_copy(text_.wstr, scratch);
    mode_ = 1;
  }
  void converttostr() {
    if (mode_ != 1) return;
    char scratch[512];
    qx_unicode_convertstr(scratch, text_.wstr);
    qx_str_copy(text_.str, scratch);
    mode_ = 0;
  }

  // A new object from the engine heap holding a copy in the same mode; the
  // caller frees it with qx_mem_dealloc.
  qx_string* clone() const {
    void* block = qx_mem_clearalloc(sizeof(qx_string), "sources/qx_string_hpp", __LINE__);
    if (!block) return nullptr;
    qx_string* copy = new (block) qx_string();
    if (mode_ == 1) copy->converttounicode();
    *copy = *this;
    return copy;
  }

  // ---- Assignment: keeps this object's mode and converts the source ----

  qx_string& operator=(const char* text) {
    if (mode_ == 0)
      qx_str_copy(text_.str, text);
    else
      qx_str_convertunicode(text_.wstr, text ? text : "");
    return *this;
  }
  qx_string& operator=(const char16_t* text) {
    static const char16_t empty[1] = {0};
    if (mode_ == 0)
      qx_unicode_convertstr(text_.str, text ? text : empty);
    else
      qx_unicode_copy(text_.wstr, text);
    return *this;
  }
  qx_string& operator=(char character) {
    const char text[2] = {character, 0};
    return *this = text;
  }
  qx_string& operator=(char16_t unit) {
    const char16_t text[2] = {unit, 0};
    return *this = text;
  }
  qx_string& operator=(int32_t value) {
    char scratch[512];
    qx_str_inttodec(scratch, value);
    return *this = static_cast<const char*>(scratch);
  }
  qx_string& operator=(float value) {
    char scratch[512];
    qx_str_floattodec(scratch, value);
    return *this = static_cast<const char*>(scratch);
  }
  qx_string& operator=(uint32_t value) {
    char scratch[512];
    qx_str_inttohex(scratch, value);
    return *this = static_cast<const char*>(scratch);
  }
  qx_string& operator=(const qx_string& other) {
    if (this == &other) return *this;
    if (other.mode_ == 0) return *this = other.text_.str;
    return *this = other.text_.wstr;
  }

  // ---- Characters and length ----

  int32_t getchar(int32_t position) const {
    return mode_ == 0 ? qx_str_getchar(text_.str, static_cast<uint32_t>(position))
                      : qx_unicode_getchar(text_.wstr, static_cast<uint32_t>(position));
  }
  int32_t operator[](int32_t position) const { return getchar(position); }
  void setchar(int32_t position, int32_t character) {
    if (mode_ == 0)
      qx_str_setchar(text_.str, static_cast<uint32_t>(position), character);
    else
      qx_unicode_setchar(text_.wstr, static_cast<uint32_t>(position), character);
  }
  void clear() {
    if (mode_ == 0)
      qx_str_clear(text_.str);
    else
      qx_unicode_clear(text_.wstr);
  }
  int32_t getsize() const { return mode_ == 0 ? qx_str_getsize(text_.str) : qx_unicode_getsize(text_.wstr); }

  // ---- Appending ----

  void append(const qx_string& other) {
    qx_string temporary;
    const qx_string& a = inmode(other, temporary);
    if (mode_ == 0)
      qx_str_append(text_.str, a.text_.str);
    else
      qx_unicode_append(text_.wstr, a.text_.wstr);
  }
  void append(const char* text) {
    if (mode_ == 0) {
      qx_str_append(text_.str, text);
      return;
    }
    qx_string wide;
    wide.converttounicode();
    wide = text;
    qx_unicode_append(text_.wstr, wide.text_.wstr);
  }
  void append(const char16_t* text) {
    if (mode_ == 1) {
      qx_unicode_append(text_.wstr, text);
      return;
    }
    qx_string narrow;
    narrow = text;
    qx_str_append(text_.str, narrow.text_.str);
  }
  void appendcr() {
    if (mode_ == 0)
      qx_str_appendcr(text_.str);
    else
      qx_unicode_appendcr(text_.wstr);
  }
  void appendtab() {
    if (mode_ == 0)
      qx_str_appendtab(text_.str);
    else
      qx_unicode_appendtab(text_.wstr);
  }
  void appendchar(int32_t character) {
    if (mode_ == 0)
      qx_str_appendchar(text_.str, character);
    else
      qx_unicode_appendchar(text_.wstr, character);
  }
  void appendchar(char16_t unit) { appendchar(static_cast<int32_t>(unit)); }
  // Bytes 128-255 become U+0080-U+00FF in mode 1, as assignment widens them.
  void appendchar(char character) { appendchar(static_cast<int32_t>(static_cast<uint8_t>(character))); }

  // ---- Comparison, search and replacement ----

  int32_t cmp(const qx_string& other) const {
    qx_string temporary;
    const qx_string& a = inmode(other, temporary);
    return mode_ == 0 ? qx_str_cmp(text_.str, a.text_.str) : qx_unicode_cmp(text_.wstr, a.text_.wstr);
  }
  int32_t cmpcase(const qx_string& other) const {
    qx_string temporary;
    const qx_string& a = inmode(other, temporary);
    return mode_ == 0 ? qx_str_cmpcase(text_.str, a.text_.str) : qx_unicode_cmpcase(text_.wstr, a.text_.wstr);
  }
  int32_t find(const qx_string& pattern) const { return search(pattern, qx_str_find, qx_unicode_find); }
  int32_t findcase(const qx_string& pattern) const { return search(pattern, qx_str_findcase, qx_unicode_findcase); }
  int32_t findwordonly(const qx_string& pattern) const {
    return search(pattern, qx_str_findwordonly, qx_unicode_findwordonly);
  }
  int32_t findcasewordonly(const qx_string& pattern) const {
    return search(pattern, qx_str_findcasewordonly, qx_unicode_findcasewordonly);
  }
  int32_t replace(const qx_string& pattern, const qx_string& replacement) {
    return substitute(pattern, replacement, qx_str_replace, qx_unicode_replace);
  }
  int32_t replacecase(const qx_string& pattern, const qx_string& replacement) {
    return substitute(pattern, replacement, qx_str_replacecase, qx_unicode_replacecase);
  }
  int32_t replacewordonly(const qx_string& pattern, const qx_string& replacement) {
    return substitute(pattern, replacement, qx_str_replacewordonly, qx_unicode_replacewordonly);
  }
  int32_t replacecasewordonly(const qx_string& pattern, const qx_string& replacement) {
    return substitute(pattern, replacement, qx_str_replacecasewordonly, qx_unicode_replacecasewordonly);
  }
  int32_t middle(const qx_string& source, int32_t start, int32_t count) {
    qx_string temporary;
    const qx_string& a = inmode(source, temporary);
    return mode_ == 0 ? qx_str_middle(text_.str, a.text_.str, start, count)
                      : qx_unicode_middle(text_.wstr, a.text_.wstr, start, count);
  }

  // ---- Case and blanks ----

  void ucase() {
    if (mode_ == 0)
      qx_str_ucase(text_.str);
    else
      qx_unicode_ucase(text_.wstr);
  }
  void lcase() {
    if (mode_ == 0)
      qx_str_lcase(text_.str);
    else
      qx_unicode_lcase(text_.wstr);
  }
  void ltrim() {
    if (mode_ == 0)
      qx_str_ltrim(text_.str);
    else
      qx_unicode_ltrim(text_.wstr);
  }
  void rtrim() {
    if (mode_ == 0)
      qx_str_rtrim(text_.str);
    else
      qx_unicode_rtrim(text_.wstr);
  }

  // ---- Numbers ----

  int32_t dectoint() const { return mode_ == 0 ? qx_str_dectoint(text_.str) : qx_unicode_dectoint(text_.wstr); }
  float dectofloat() const { return mode_ == 0 ? qx_str_dectofloat(text_.str) : qx_unicode_dectofloat(text_.wstr); }
  void inttodec(int32_t value) {
    if (mode_ == 0)
      qx_str_inttodec(text_.str, value);
    else
      qx_unicode_inttodec(text_.wstr, value);
  }
  void inttohex(uint32_t value) {
    if (mode_ == 0)
      qx_str_inttohex(text_.str, value);
    else
      qx_unicode_inttohex(text_.wstr, value);
  }
  void inttobin(uint32_t value) {
    if (mode_ == 0)
      qx_str_inttobin(text_.str, value);
    else
      qx_unicode_inttobin(text_.wstr, value);
  }
  void floattodec(float value) {
    if (mode_ == 0)
      qx_str_floattodec(text_.str, value);
    else
      qx_unicode_floattodec(text_.wstr, value);
  }
  void appenddec(int32_t value) {
    if (mode_ == 0)
      qx_str_appenddec(text_.str, value);
    else
      qx_unicode_appenddec(text_.wstr, value);
  }
  void appendhex(uint32_t value) {
    if (mode_ == 0)
      qx_str_appendhex(text_.str, value);
    else
      qx_unicode_appendhex(text_.wstr, value);
  }
  void appendfloat(float value) {
    if (mode_ == 0)
      qx_str_appendfloat(text_.str, value);
    else
      qx_unicode_appendfloat(text_.wstr, value);
  }

  // ---- Paths: this object's text becomes the part ----

  void getfiledirectory(const qx_string& path) { pathpart(path, qx_str_getfiledirectory, qx_unicode_getfiledirectory); }
  void getfilename(const qx_string& path) { pathpart(path, qx_str_getfilename, qx_unicode_getfilename); }
  void getfileextension(const qx_string& path) { pathpart(path, qx_str_getfileextension, qx_unicode_getfileextension); }

  // ---- Operators ----

  qx_string& operator+=(const qx_string& other) { return append(other), *this; }
  qx_string& operator+=(const char* text) { return append(text), *this; }
  qx_string& operator+=(const char16_t* text) { return append(text), *this; }
  qx_string& operator+=(char character) { return appendchar(character), *this; }
  qx_string& operator+=(char16_t unit) { return appendchar(unit), *this; }
  qx_string& operator+=(int32_t value) { return appenddec(value), *this; }
  qx_string& operator+=(float value) { return appendfloat(value), *this; }
  qx_string& operator+=(uint32_t value) { return appendhex(value), *this; }

  template <class T>
  qx_string operator+(T operand) const {
    qx_string result(*this);
    result += operand;
    return result;
  }
  qx_string operator+(const qx_string& operand) const {
    qx_string result(*this);
    result += operand;
    return result;
  }

  // Equality ignores the case of A-Z. An operand that is not an object is
  // first made an 8-bit object, so a UTF-16 operand is narrowed first.
  bool operator==(const qx_string& other) const { return cmpcase(other) == 0; }
  template <class T>
  bool operator==(T operand) const {
    qx_string temporary;
    temporary = operand;
    return cmpcase(temporary) == 0;
  }
  template <class T>
  bool operator!=(T operand) const {
    return !(*this == operand);
  }
  bool operator!=(const qx_string& other) const { return !(*this == other); }

 private:
  void clearbuffer() { text_.wstr[0] = 0; }

  // The argument in this object's mode: the argument itself, or a
  // conversion of it built in temporary.
  const qx_string& inmode(const qx_string& other, qx_string& temporary) const {
    if (other.mode_ == mode_) return other;
    if (mode_ == 1) temporary.converttounicode();
    temporary = other;
    return temporary;
  }

  int32_t search(const qx_string& pattern, int32_t (*narrow)(const char*, const char*),
                 int32_t (*wide)(const char16_t*, const char16_t*)) const {
    qx_string temporary;
    const qx_string& p = inmode(pattern, temporary);
    return mode_ == 0 ? narrow(text_.str, p.text_.str) : wide(text_.wstr, p.text_.wstr);
  }

  int32_t substitute(const qx_string& pattern, const qx_string& replacement,
                     int32_t (*narrow)(char*, const char*, const char*),
                     int32_t (*wide)(char16_t*, const char16_t*, const char16_t*)) {
    qx_string ptemp, rtemp;
    const qx_string& p = inmode(pattern, ptemp);
    const qx_string& r = inmode(replacement, rtemp);
    return mode_ == 0 ? narrow(text_.str, p.text_.str, r.text_.str) : wide(text_.wstr, p.text_.wstr, r.text_.wstr);
  }

  void pathpart(const qx_string& path, void (*narrow)(char*, const char*), void (*wide)(char16_t*, const char16_t*)) {
    qx_string temporary;
    const qx_string& p = inmode(path, temporary);
    if (mode_ == 0)
      narrow(text_.str, p.text_.str);
    else
      wide(text_.wstr, p.text_.wstr);
  }

  union {
    char str[1024];      // mode 0: an 8-bit text in the first 512 bytes
    char16_t wstr[512];  // mode 1: a UTF-16 text of 512 units
  } text_;
  int32_t mode_ = 0;  // 0 8-bit text, 1 UTF-16 text
};
