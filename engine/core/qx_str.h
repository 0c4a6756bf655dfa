// qx_str: the engine's 8-bit text library.
//
// Every name, path, message and key of the engine lives in a fixed buffer of
// 512 bytes: at most 511 characters and a terminating zero. No operation
// allocates, none checks the size of a destination (always a 512-byte text
// unless said otherwise), and over-long results are cut at 511 characters
// without notice. Only the ASCII letters A-Z and a-z are interpreted: case
// folding maps A-Z to a-z and leaves every other byte alone.
//
// Comparisons that respect case answer 0 or -1; those that ignore case answer
// 1, 0 or -1; searches answer a position or -1. Calls nothing but the CRC
// table; the UTF-16 twin is qx_unicode.
#pragma once

#include <cstdint>

// ---- Characters and length ----

// The byte at the position as 0-255; 0 for a position above 511.
int32_t qx_str_getchar(const char* text, uint32_t position);
// Stores the low byte of the character at the position (not above 511); no
// terminator is moved. Returns the text.
char* qx_str_setchar(char* text, uint32_t position, int32_t character);
// Makes the text empty and returns it.
char* qx_str_clear(char* text);
// Characters before the terminator, counting at most 511.
int32_t qx_str_getsize(const char* text);

// ---- Copy and append (cut at 511 characters) ----

// Copies up to and including the terminator, at most 512 bytes; a null
// source gives an empty destination.
void qx_str_copy(char* destination, const char* source);
void qx_str_append(char* text, const char* source);
// Single characters: line feed (10), tab (9), the low byte of a character.
void qx_str_appendcr(char* text);
void qx_str_appendtab(char* text);
void qx_str_appendchar(char* text, int32_t character);

// ---- CRC ----

// Engine CRC-32 of the bytes up to the terminator: start 0, no final
// inversion. The case variant folds A-Z first.
uint32_t qx_str_getcrc(const char* text);
uint32_t qx_str_getcrccase(const char* text);

// ---- Comparison and parts ----

// 0 when equal byte for byte, else -1 (also for any null text, both included).
int32_t qx_str_cmp(const char* a, const char* b);
// Ordering ignoring case, bytes read as signed values (128-255 order before
// ASCII): 1, 0 or -1. Two null texts are equal; one null text gives -1.
int32_t qx_str_cmpcase(const char* a, const char* b);
// Copies count characters from start (clamped to the source's end); returns
// the number copied minus one, 0 for every refusal (destination then empty).
int32_t qx_str_middle(char* destination, const char* source, int32_t start, int32_t count);

// ---- Search and replace (first occurrence only) ----

int32_t qx_str_find(const char* text, const char* pattern);
int32_t qx_str_findcase(const char* text, const char* pattern);
// Whole words: the bytes around the match are not 0-9, A-Z, a-z or '_'.
int32_t qx_str_findwordonly(const char* text, const char* pattern);
int32_t qx_str_findcasewordonly(const char* text, const char* pattern);
// Replace the first match in place; the match position or -1 (text unchanged).
int32_t qx_str_replace(char* text, const char* pattern, const char* replacement);
int32_t qx_str_replacecase(char* text, const char* pattern, const char* replacement);
int32_t qx_str_replacewordonly(char* text, const char* pattern, const char* replacement);
int32_t qx_str_replacecasewordonly(char* text, const char* pattern, const char* replacement);

// ---- Case and blanks (null texts are ignored) ----

void qx_str_ucase(char* text);
void qx_str_lcase(char* text);
// Removes the leading blanks and tabs.
void qx_str_ltrim(char* text);
// Clears every blank and tab from the end to the start: the text ends before
// its first blank or tab.
void qx_str_rtrim(char* text);

// ---- Numbers ----

// Decimal, "0x" hexadecimal or "0b" binary; a leading '-' negates and '~'
// complements. Parsing stops at the first non-digit; arithmetic wraps at 32
// bits. 0 for a null text.
int32_t qx_str_dectoint(const char* text);
// As dectoint, plus at most six fraction digits and a decimal exponent.
float qx_str_dectofloat(const char* text);
void qx_str_inttodec(char* destination, int32_t value);
// "0x" and eight lower-case digits.
void qx_str_inttohex(char* destination, uint32_t value);
// "0b" and 32 binary digits.
void qx_str_inttobin(char* destination, uint32_t value);
// Five digits after the point, cut and never rounded, computed in single
// precision; magnitudes of 10^10 and above give "10000000000.0".
void qx_str_floattodec(char* destination, float value);
void qx_str_appenddec(char* text, int32_t value);
void qx_str_appendhex(char* text, uint32_t value);
void qx_str_appendfloat(char* text, float value);

// ---- Conversion and paths ----

// Widens each byte to the 16-bit unit of the same value, terminator included,
// into a 512-unit text.
void qx_str_convertunicode(char16_t* destination, const char* source);
// Directory part, keeping its last separator ('\\', '/' or ':'); empty when
// the path has none.
void qx_str_getfiledirectory(char* destination, const char* path);
// File name after the last separator, up to its first dot.
void qx_str_getfilename(char* destination, const char* path);
// Everything after the last dot of the whole path; empty without a dot.
void qx_str_getfileextension(char* destination, const char* path);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_str_ginstall(qx_tkesclass* c);

// Registered by qx_str_ginstall in this order.
#define QX_STR_GFUNCS(X)                                                                                            \
  X(qx_str_ginstall) X(qx_str_getchar) X(qx_str_setchar) X(qx_str_clear) X(qx_str_copy) X(qx_str_getsize)           \
  X(qx_str_getcrc) X(qx_str_getcrccase) X(qx_str_append) X(qx_str_appendcr) X(qx_str_appendtab)                    \
  X(qx_str_appendchar) X(qx_str_cmp) X(qx_str_cmpcase) X(qx_str_find) X(qx_str_findcase) X(qx_str_findwordonly)     \
  X(qx_str_findcasewordonly) X(qx_str_replace) X(qx_str_replacecase) X(qx_str_replacewordonly)                      \
  X(qx_str_replacecasewordonly) X(qx_str_middle) X(qx_str_ucase) X(qx_str_lcase) X(qx_str_ltrim) X(qx_str_rtrim)   \
  X(qx_str_dectoint) X(qx_str_dectofloat) X(qx_str_inttodec) X(qx_str_inttohex) X(qx_str_inttobin)                  \
  X(qx_str_floattodec) X(qx_str_appenddec) X(qx_str_appendhex) X(qx_str_appendfloat) X(qx_str_convertunicode)      \
  X(qx_str_getfiledirectory) X(qx_str_getfilename) X(qx_str_getfileextension)

// Texts by reference are the first argument of every operation that writes
// or searches one; the others travel by value. Operations that write a text
// report a missing one with -1; the rest with 0. All are int functions but
// qx_str_dectofloat.
#define QX_STR_BYREF(X)                                                                                             \
  X(qx_str_getchar, 1, 0) X(qx_str_setchar, 1, 0) X(qx_str_clear, 1, -1) X(qx_str_copy, 1, -1)                       \
  X(qx_str_append, 1, -1) X(qx_str_appendcr, 1, -1) X(qx_str_appendtab, 1, -1) X(qx_str_appendchar, 1, -1)          \
  X(qx_str_find, 1, 0) X(qx_str_findcase, 1, 0) X(qx_str_replace, 1, 0) X(qx_str_replacecase, 1, 0)                \
  X(qx_str_replacewordonly, 1, 0) X(qx_str_replacecasewordonly, 1, 0) X(qx_str_middle, 1, 0) X(qx_str_ucase, 1, 0) \
  X(qx_str_lcase, 1, 0) X(qx_str_ltrim, 1, 0) X(qx_str_rtrim, 1, 0) X(qx_str_inttodec, 1, 0)                        \
  X(qx_str_inttohex, 1, 0) X(qx_str_inttobin, 1, 0) X(qx_str_floattodec, 1, 0) X(qx_str_appenddec, 1, -1)          \
  X(qx_str_appendhex, 1, -1) X(qx_str_appendfloat, 1, -1) X(qx_str_convertunicode, 1, -1)                           \
  X(qx_str_getfiledirectory, 1, -1) X(qx_str_getfilename, 1, -1) X(qx_str_getfileextension, 1, -1)
#define QX_STR_BYREFTRAITS(fn, mask, failure)                                  \
  template <> inline constexpr uint32_t qx_kes_bindarrays<fn> = mask;          \
  template <> inline constexpr uint32_t qx_kes_bindchecked<fn> = mask;         \
  template <> inline constexpr int32_t qx_kes_bindfailure<fn> = failure;       \
  template <> inline constexpr int32_t qx_kes_bindresult<fn> = QX_KES_INT;
QX_STR_BYREF(QX_STR_BYREFTRAITS)
#undef QX_STR_BYREFTRAITS

// What each operation touches of its text by reference: what it reads of
// it (up to its end) and what it writes there, the text it makes and its
// end, which is what the operations copy; never more than a whole
// text. Where the text made depends on more than lengths (a number's
// digits, a pattern found or not, a part of a path) it is made first in a
// scratch text (the extents below).
uint32_t qx_str_touchinttodec(const qx_tkesvalues& v);
uint32_t qx_str_touchfloattodec(const qx_tkesvalues& v);
uint32_t qx_str_touchappenddec(const qx_tkesvalues& v);
uint32_t qx_str_touchappendfloat(const qx_tkesvalues& v);
uint32_t qx_str_touchmiddle(const qx_tkesvalues& v);
uint32_t qx_str_touchfilename(const qx_tkesvalues& v);
uint32_t qx_str_touchfileextension(const qx_tkesvalues& v);
template <int32_t (*Replace)(char*, const char*, const char*)>
uint32_t qx_str_touchreplace(const qx_tkesvalues& v);
#define QX_STR_TOUCHES(X)                                                                                       \
  X(qx_str_getchar, 0, qx_kes_count(1).plus(1).most(512)) X(qx_str_setchar, 0, qx_kes_count(1).plus(1).most(512).writes()) \
  X(qx_str_clear, 0, qx_kes_fixed(1).writes()) X(qx_str_copy, 0, qx_kes_text(1).writes())                       \
  X(qx_str_append, 0, qx_kes_text(0).also(1).writes()) X(qx_str_appendcr, 0, qx_kes_text(0).plus(1).writes())   \
  X(qx_str_appendtab, 0, qx_kes_text(0).plus(1).writes()) X(qx_str_appendchar, 0, qx_kes_text(0).plus(1).writes()) \
  X(qx_str_find, 0, qx_kes_text(0)) X(qx_str_findcase, 0, qx_kes_text(0))                                        \
  X(qx_str_replace, 0, qx_kes_extent(qx_str_touchreplace<qx_str_replace>, 7).writes())                          \
  X(qx_str_replacecase, 0, qx_kes_extent(qx_str_touchreplace<qx_str_replacecase>, 7).writes())                  \
  X(qx_str_replacewordonly, 0, qx_kes_extent(qx_str_touchreplace<qx_str_replacewordonly>, 7).writes())          \
  X(qx_str_replacecasewordonly, 0, qx_kes_extent(qx_str_touchreplace<qx_str_replacecasewordonly>, 7).writes())  \
  X(qx_str_middle, 0, qx_kes_extent(qx_str_touchmiddle, 2).writes()) X(qx_str_ucase, 0, qx_kes_text(0).writes()) \
  X(qx_str_lcase, 0, qx_kes_text(0).writes()) X(qx_str_ltrim, 0, qx_kes_text(0).writes())                       \
  X(qx_str_rtrim, 0, qx_kes_text(0).writes()) X(qx_str_inttodec, 0, qx_kes_extent(qx_str_touchinttodec).writes()) \
  X(qx_str_inttohex, 0, qx_kes_fixed(11).writes()) X(qx_str_inttobin, 0, qx_kes_fixed(35).writes())             \
  X(qx_str_floattodec, 0, qx_kes_extent(qx_str_touchfloattodec).writes())                                        \
  X(qx_str_appenddec, 0, qx_kes_extent(qx_str_touchappenddec, 1).writes())                                       \
  X(qx_str_appendhex, 0, qx_kes_text(0).plus(10).writes())                                                       \
  X(qx_str_appendfloat, 0, qx_kes_extent(qx_str_touchappendfloat, 1).writes())                                   \
  X(qx_str_convertunicode, 0, qx_kes_text(1).writes()) X(qx_str_getfiledirectory, 0, qx_kes_text(1).writes())   \
  X(qx_str_getfilename, 0, qx_kes_extent(qx_str_touchfilename, 2).writes())                                      \
  X(qx_str_getfileextension, 0, qx_kes_extent(qx_str_touchfileextension, 2).writes())
QX_STR_TOUCHES(QX_KES_TOUCH)
