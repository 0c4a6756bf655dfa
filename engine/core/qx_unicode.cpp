/*
 * Text operations on fixed 512-unit UTF-16 buffers that the caller owns, most of them thin calls
 * into qx_textcore. For the CRC, find and word-only find calls, a final true or false picks the
 * case-sensitive or the case-blind form. Appended numbers are first formatted into a scratch text
 * on the stack, and floats go through the 8-bit qx_str formatter so both text widths share one
 * notation. The touch functions near the end rerun an operation from a script call's recorded
 * arguments to work out how much of a text it touches, and the install function binds the
 * operations for scripts.
 */
#include "qx_unicode.h"
#include "qx_kesbind.h"

#include "qx_str.h"
#include "qx_textcore.h"

namespace tc = qx_textcore;

// The position is unsigned, so a script's -1 arrives as 4294967295 and gives 0. A position past
// the terminator but within 511 still reads the unit stored there.
int32_t qx_unicode_getchar(const char16_t* text, uint32_t position) { return position > 511 ? 0 : text[position]; }

// An out-of-range position leaves the text as it was and still returns it. No terminator is added:
// storing beyond the current end does not lengthen the text, and storing 0 inside it cuts it
// there.
char16_t* qx_unicode_setchar(char16_t* text, uint32_t position, int32_t unit) {
  if (position <= 511) text[position] = static_cast<char16_t>(unit);
  return text;
}

// Only unit 0 is written; the units after it keep their old values.
char16_t* qx_unicode_clear(char16_t* text) {
  text[0] = 0;
  return text;
}

int32_t qx_unicode_getsize(const char16_t* text) { return tc::getsize(text); }

void qx_unicode_copy(char16_t* destination, const char16_t* source) { tc::copy(destination, source); }
void qx_unicode_append(char16_t* text, const char16_t* source) { tc::append(text, source); }
void qx_unicode_appendcr(char16_t* text) { tc::appendunit(text, u'\n'); }
void qx_unicode_appendtab(char16_t* text) { tc::appendunit(text, u'\t'); }
// The cast keeps the low 16 bits, so 0x10041 appends U+0041 and not a surrogate pair.
void qx_unicode_appendchar(char16_t* text, int32_t unit) { tc::appendunit(text, static_cast<char16_t>(unit)); }

uint32_t qx_unicode_getcrc(const char16_t* text) { return text ? tc::getcrc(text, false) : 0; }
uint32_t qx_unicode_getcrccase(const char16_t* text) { return text ? tc::getcrc(text, true) : 0; }

int32_t qx_unicode_cmp(const char16_t* a, const char16_t* b) { return tc::cmp(a, b); }
int32_t qx_unicode_cmpcase(const char16_t* a, const char16_t* b) { return tc::cmpcase(a, b); }
int32_t qx_unicode_middle(char16_t* destination, const char16_t* source, int32_t start, int32_t count) {
  return tc::middle(destination, source, start, count);
}

int32_t qx_unicode_find(const char16_t* text, const char16_t* pattern) { return tc::find(text, pattern, false); }
int32_t qx_unicode_findcase(const char16_t* text, const char16_t* pattern) { return tc::find(text, pattern, true); }
int32_t qx_unicode_findwordonly(const char16_t* text, const char16_t* pattern) {
  return tc::findwordonly(text, pattern, false);
}
int32_t qx_unicode_findcasewordonly(const char16_t* text, const char16_t* pattern) {
  return tc::findwordonly(text, pattern, true);
}

// Searches once per call and hands the result to replaceat unchecked, so replaceat must also cope
// with a pattern that was not found. The length passed is the pattern's, the span to be taken out.
// The three variants below differ only in the search.
int32_t qx_unicode_replace(char16_t* text, const char16_t* pattern, const char16_t* replacement) {
  return tc::replaceat(text, tc::find(text, pattern, false), tc::getsize(pattern), replacement);
}
int32_t qx_unicode_replacecase(char16_t* text, const char16_t* pattern, const char16_t* replacement) {
  return tc::replaceat(text, tc::find(text, pattern, true), tc::getsize(pattern), replacement);
}
int32_t qx_unicode_replacewordonly(char16_t* text, const char16_t* pattern, const char16_t* replacement) {
  return tc::replaceat(text, tc::findwordonly(text, pattern, false), tc::getsize(pattern), replacement);
}
int32_t qx_unicode_replacecasewordonly(char16_t* text, const char16_t* pattern, const char16_t* replacement) {
  return tc::replaceat(text, tc::findwordonly(text, pattern, true), tc::getsize(pattern), replacement);
}

void qx_unicode_ucase(char16_t* text) { tc::ucase(text); }
void qx_unicode_lcase(char16_t* text) { tc::lcase(text); }
void qx_unicode_ltrim(char16_t* text) { tc::ltrim(text); }
void qx_unicode_rtrim(char16_t* text) { tc::rtrim(text); }

int32_t qx_unicode_dectoint(const char16_t* text) { return tc::dectoint(text); }
float qx_unicode_dectofloat(const char16_t* text) { return tc::dectofloat(text); }
void qx_unicode_inttodec(char16_t* destination, int32_t value) { tc::inttodec(destination, value); }
void qx_unicode_inttohex(char16_t* destination, uint32_t value) { tc::inttohex(destination, value); }
void qx_unicode_inttobin(char16_t* destination, uint32_t value) { tc::inttobin(destination, value); }

void qx_unicode_floattodec(char16_t* destination, float value) {
  if (!destination) return;
  char scratch[512];
  qx_str_floattodec(scratch, value);
  qx_str_convertunicode(destination, scratch);
}

// The conversion writes its destination from the start, so formatting straight into the text would
// overwrite it; hence the scratch text.
void qx_unicode_appenddec(char16_t* text, int32_t value) {
  char16_t scratch[512];
  tc::inttodec(scratch, value);
  tc::append(text, scratch);
}

void qx_unicode_appendhex(char16_t* text, uint32_t value) {
  char16_t scratch[512];
  tc::inttohex(scratch, value);
  tc::append(text, scratch);
}

void qx_unicode_appendfloat(char16_t* text, float value) {
  char16_t scratch[512];
  qx_unicode_floattodec(scratch, value);
  tc::append(text, scratch);
}

void qx_unicode_convertstr(char* destination, const char16_t* source) {
  for (int32_t i = 0; i < tc::kUnits; ++i) {
    // U+0141 becomes 0x41, the letter A: the high byte is dropped with no check.
    destination[i] = static_cast<char>(source[i] & 0xFF);
    if (!destination[i]) return;
  }
  // Reached only when no unit gave a zero byte; the last byte stored then gives way to the
  // terminator.
  destination[tc::kLast] = 0;
}

void qx_unicode_getfiledirectory(char16_t* destination, const char16_t* path) {
  tc::getfiledirectory(destination, path);
}
void qx_unicode_getfilename(char16_t* destination, const char16_t* path) { tc::getfilename(destination, path); }
void qx_unicode_getfileextension(char16_t* destination, const char16_t* path) {
  tc::getfileextension(destination, path);
}

// ---- Script operations ----

namespace {
// The index k is the argument's place in the script operation, counted from 0 with the destination
// or edited text first.
int32_t number(const qx_tkesvalues& v, int32_t k) { return static_cast<int32_t>(v.number[k]); }
const char16_t* text(const qx_tkesvalues& v, int32_t k) { return static_cast<const char16_t*>(v.text[k]); }
}  // namespace

// Runs the real conversion, so the extent follows any change to the number format by itself.
uint32_t qx_unicode_touchinttodec(const qx_tkesvalues& v) {
  return tc::madeunits<char16_t>([&](char16_t* t) { qx_unicode_inttodec(t, number(v, 1)); });
}
uint32_t qx_unicode_touchfloattodec(const qx_tkesvalues& v) {
  return tc::madeunits<char16_t>([&](char16_t* t) { qx_unicode_floattodec(t, v.real[1]); });
}
// An append depends on what the text already holds, so changedunits also gets the current text and
// its length, where madeunits needs neither.
uint32_t qx_unicode_touchappenddec(const qx_tkesvalues& v) {
  return tc::changedunits<char16_t>(v.text[0], v.length[0], [&](char16_t* t) { qx_unicode_appenddec(t, number(v, 1)); });
}
uint32_t qx_unicode_touchappendfloat(const qx_tkesvalues& v) {
  return tc::changedunits<char16_t>(v.text[0], v.length[0], [&](char16_t* t) { qx_unicode_appendfloat(t, v.real[1]); });
}
uint32_t qx_unicode_touchmiddle(const qx_tkesvalues& v) {
  return tc::madeunits<char16_t>([&](char16_t* t) { qx_unicode_middle(t, text(v, 1), number(v, 2), number(v, 3)); });
}
uint32_t qx_unicode_touchfilename(const qx_tkesvalues& v) {
  return tc::madeunits<char16_t>([&](char16_t* t) { qx_unicode_getfilename(t, text(v, 1)); });
}
uint32_t qx_unicode_touchfileextension(const qx_tkesvalues& v) {
  return tc::madeunits<char16_t>([&](char16_t* t) { qx_unicode_getfileextension(t, text(v, 1)); });
}
// The operation is a template argument, so one body serves the four replace forms and each
// instance has the plain function signature the touch table takes.
template <int32_t (*Replace)(char16_t*, const char16_t*, const char16_t*)>
uint32_t qx_unicode_touchreplace(const qx_tkesvalues& v) {
  return tc::changedunits<char16_t>(v.text[0], v.length[0], [&](char16_t* t) { Replace(t, text(v, 1), text(v, 2)); });
}
// The template's body is visible only in this source file, while the header's table names these
// instances; a further replace form without its own line here would fail to link.
template uint32_t qx_unicode_touchreplace<qx_unicode_replace>(const qx_tkesvalues&);
template uint32_t qx_unicode_touchreplace<qx_unicode_replacecase>(const qx_tkesvalues&);
template uint32_t qx_unicode_touchreplace<qx_unicode_replacewordonly>(const qx_tkesvalues&);
template uint32_t qx_unicode_touchreplace<qx_unicode_replacecasewordonly>(const qx_tkesvalues&);

int32_t qx_unicode_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_UNICODE_GFUNCS);
  return 0;
}
