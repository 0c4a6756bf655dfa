// qx_unicode: the 16-bit twin of qx_str, on texts of 512 UTF-16 code units.
//
// Every rule of qx_str holds with "unit" for "byte": at most 511 units and a
// zero unit, unit 511 the last place for the terminator, silent cuts at 511.
// Units are taken one by one (no surrogate or combining logic). Differences:
// cmpcase orders units as unsigned 16-bit values (units above 127 order after
// ASCII), the CRC takes only the low byte of each unit, and convertstr narrows
// to an 8-bit text by keeping each unit's low byte.
#pragma once

#include <cstdint>

// ---- Characters and length ----

// The unit at the position; 0 for a position above 511.
int32_t qx_unicode_getchar(const char16_t* text, uint32_t position);
// Stores the low 16 bits at the position (not above 511); returns the text.
char16_t* qx_unicode_setchar(char16_t* text, uint32_t position, int32_t unit);
char16_t* qx_unicode_clear(char16_t* text);
// Units before the terminator, counting at most 511.
int32_t qx_unicode_getsize(const char16_t* text);

// ---- Copy and append (cut at 511 units) ----

void qx_unicode_copy(char16_t* destination, const char16_t* source);
void qx_unicode_append(char16_t* text, const char16_t* source);
void qx_unicode_appendcr(char16_t* text);
void qx_unicode_appendtab(char16_t* text);
void qx_unicode_appendchar(char16_t* text, int32_t unit);

// ---- CRC: one table step per unit, so only its low 8 bits enter ----
// An absent text (which the script operations pass on unchecked) gives 0.

uint32_t qx_unicode_getcrc(const char16_t* text);
uint32_t qx_unicode_getcrccase(const char16_t* text);

// ---- Comparison and parts ----

int32_t qx_unicode_cmp(const char16_t* a, const char16_t* b);
int32_t qx_unicode_cmpcase(const char16_t* a, const char16_t* b);
int32_t qx_unicode_middle(char16_t* destination, const char16_t* source, int32_t start, int32_t count);

// ---- Search and replace ----

int32_t qx_unicode_find(const char16_t* text, const char16_t* pattern);
int32_t qx_unicode_findcase(const char16_t* text, const char16_t* pattern);
int32_t qx_unicode_findwordonly(const char16_t* text, const char16_t* pattern);
int32_t qx_unicode_findcasewordonly(const char16_t* text, const char16_t* pattern);
int32_t qx_unicode_replace(char16_t* text, const char16_t* pattern, const char16_t* replacement);
int32_t qx_unicode_replacecase(char16_t* text, const char16_t* pattern, const char16_t* replacement);
int32_t qx_unicode_replacewordonly(char16_t* text, const char16_t* pattern, const char16_t* replacement);
int32_t qx_unicode_replacecasewordonly(char16_t* text, const char16_t* pattern, const char16_t* replacement);

// ---- Case and blanks ----

void qx_unicode_ucase(char16_t* text);
void qx_unicode_lcase(char16_t* text);
// Removes the leading blanks and tabs.
void qx_unicode_ltrim(char16_t* text);
// Clears every blank and tab: the text ends before its first blank or tab.
void qx_unicode_rtrim(char16_t* text);

// ---- Numbers (the ASCII code units only count as digits and signs) ----

int32_t qx_unicode_dectoint(const char16_t* text);
float qx_unicode_dectofloat(const char16_t* text);
void qx_unicode_inttodec(char16_t* destination, int32_t value);
void qx_unicode_inttohex(char16_t* destination, uint32_t value);
void qx_unicode_inttobin(char16_t* destination, uint32_t value);
// The characters of qx_str_floattodec, widened.
void qx_unicode_floattodec(char16_t* destination, float value);
void qx_unicode_appenddec(char16_t* text, int32_t value);
void qx_unicode_appendhex(char16_t* text, uint32_t value);
void qx_unicode_appendfloat(char16_t* text, float value);

// ---- Conversion and paths ----

// Narrows into a 512-byte text: the low byte of each unit, ending after the
// first zero byte stored (so a unit such as U+0100 ends the text there).
void qx_unicode_convertstr(char* destination, const char16_t* source);
void qx_unicode_getfiledirectory(char16_t* destination, const char16_t* path);
void qx_unicode_getfilename(char16_t* destination, const char16_t* path);
void qx_unicode_getfileextension(char16_t* destination, const char16_t* path);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_unicode_ginstall(qx_tkesclass* c);

// Registered by qx_unicode_ginstall in this order; all int functions but
// dectofloat.
#define QX_UNICODE_GFUNCS(X) \
  X(qx_unicode_ginstall) X(qx_unicode_getchar) X(qx_unicode_setchar) X(qx_unicode_clear) X(qx_unicode_copy)     \
  X(qx_unicode_getsize) X(qx_unicode_getcrc) X(qx_unicode_getcrccase) X(qx_unicode_append)                      \
  X(qx_unicode_appendcr) X(qx_unicode_appendtab) X(qx_unicode_appendchar) X(qx_unicode_cmp)                     \
  X(qx_unicode_cmpcase) X(qx_unicode_find) X(qx_unicode_findcase) X(qx_unicode_findwordonly)                    \
  X(qx_unicode_findcasewordonly) X(qx_unicode_replace) X(qx_unicode_replacecase) X(qx_unicode_replacewordonly)  \
  X(qx_unicode_replacecasewordonly) X(qx_unicode_middle) X(qx_unicode_ucase) X(qx_unicode_lcase)                \
  X(qx_unicode_ltrim) X(qx_unicode_rtrim) X(qx_unicode_dectoint) X(qx_unicode_dectofloat)                       \
  X(qx_unicode_inttodec) X(qx_unicode_inttohex) X(qx_unicode_inttobin) X(qx_unicode_floattodec)                 \
  X(qx_unicode_appenddec) X(qx_unicode_appendhex) X(qx_unicode_appendfloat) X(qx_unicode_convertstr)            \
  X(qx_unicode_getfiledirectory) X(qx_unicode_getfilename) X(qx_unicode_getfileextension)                      
// Every text is taken by reference: X(operation, texts that must be present,
// result for a missing first text, result for a missing later one). Each
// is a whole text (512 units, or 512 bytes for an 8-bit one): one written
// has room for it in one block in use, one read lies in the script address
// space; else refused with a message and the same result.
#define QX_UNICODE_TEXTS(X) \
  X(qx_unicode_getchar, 1, 0, 0) X(qx_unicode_setchar, 1, 0, 0) X(qx_unicode_clear, 1, -1, -1)                   \
  X(qx_unicode_copy, 3, -1, -1) X(qx_unicode_getsize, 1, -1, -1) X(qx_unicode_getcrc, 0, 0, 0)                   \
  X(qx_unicode_getcrccase, 0, 0, 0) X(qx_unicode_append, 3, -1, -1) X(qx_unicode_appendcr, 1, -1, -1)            \
  X(qx_unicode_appendtab, 1, -1, -1) X(qx_unicode_appendchar, 1, -1, -1) X(qx_unicode_cmp, 3, -1, -1)            \
  X(qx_unicode_cmpcase, 3, -1, -1) X(qx_unicode_find, 3, 0, -1) X(qx_unicode_findcase, 3, 0, -1)                 \
  X(qx_unicode_findwordonly, 3, 0, -1) X(qx_unicode_findcasewordonly, 3, 0, -1) X(qx_unicode_replace, 7, -1,     \
  -1) X(qx_unicode_replacecase, 7, -1, -1) X(qx_unicode_replacewordonly, 7, -1, -1)                              \
  X(qx_unicode_replacecasewordonly, 7, -1, -1) X(qx_unicode_middle, 3, 0, -1) X(qx_unicode_ucase, 1, 0, 0)       \
  X(qx_unicode_lcase, 1, 0, 0) X(qx_unicode_ltrim, 1, 0, 0) X(qx_unicode_rtrim, 1, 0, 0) X(qx_unicode_dectoint,  \
  1, -1, -1) X(qx_unicode_dectofloat, 1, -1, -1) X(qx_unicode_inttodec, 1, 0, 0) X(qx_unicode_inttohex, 1, 0,    \
  0) X(qx_unicode_inttobin, 1, 0, 0) X(qx_unicode_floattodec, 1, 0, 0) X(qx_unicode_appenddec, 1, -1, -1)        \
  X(qx_unicode_appendhex, 1, -1, -1) X(qx_unicode_appendfloat, 1, -1, -1) X(qx_unicode_convertstr, 3, -1, -1)    \
  X(qx_unicode_getfiledirectory, 3, -1, -1) X(qx_unicode_getfilename, 3, -1, -1) X(qx_unicode_getfileextension,  \
  3, -1, -1)                                                                                                    
#define QX_UNICODE_TEXTTRAITS(fn, mask, first, later)                                       \
  template <> inline constexpr uint32_t qx_kes_bindchecked<fn> = mask;                       \
  template <> inline constexpr int32_t qx_kes_bindfailure<fn> = first;                       \
  template <> inline constexpr int32_t qx_kes_bindlaterfailure<fn> = later;
QX_UNICODE_TEXTS(QX_UNICODE_TEXTTRAITS)
#undef QX_UNICODE_TEXTTRAITS

// What each operation touches of its texts, as qx_str's do (qx_str.h): a
// text read up to its end, a text written as the text made and its end,
// never more than a whole text; the CRCs read a text to its end wherever
// it lies, so their end lies in the text's block.
uint32_t qx_unicode_touchinttodec(const qx_tkesvalues& v);
uint32_t qx_unicode_touchfloattodec(const qx_tkesvalues& v);
uint32_t qx_unicode_touchappenddec(const qx_tkesvalues& v);
uint32_t qx_unicode_touchappendfloat(const qx_tkesvalues& v);
uint32_t qx_unicode_touchmiddle(const qx_tkesvalues& v);
uint32_t qx_unicode_touchfilename(const qx_tkesvalues& v);
uint32_t qx_unicode_touchfileextension(const qx_tkesvalues& v);
template <int32_t (*Replace)(char16_t*, const char16_t*, const char16_t*)>
uint32_t qx_unicode_touchreplace(const qx_tkesvalues& v);
#define QX_UNICODE_REPLACETOUCH(X, fn) \
  X(fn, 0, qx_kes_extent(qx_unicode_touchreplace<fn>, 7).writes()) X(fn, 1, qx_kes_text(1)) X(fn, 2, qx_kes_text(2))
#define QX_UNICODE_TOUCHES(X)                                                                                     \
  X(qx_unicode_getchar, 0, qx_kes_count(1).plus(1).most(512))                                                     \
  X(qx_unicode_setchar, 0, qx_kes_count(1).plus(1).most(512).writes()) X(qx_unicode_clear, 0, qx_kes_fixed(1).writes()) \
  X(qx_unicode_copy, 0, qx_kes_text(1).writes()) X(qx_unicode_copy, 1, qx_kes_text(1))                            \
  X(qx_unicode_getsize, 0, qx_kes_text(0)) X(qx_unicode_getcrc, 0, qx_kes_text(0).most(0).orNull())               \
  X(qx_unicode_getcrccase, 0, qx_kes_text(0).most(0).orNull())                                                    \
  X(qx_unicode_append, 0, qx_kes_text(0).also(1).writes()) X(qx_unicode_append, 1, qx_kes_text(1))               \
  X(qx_unicode_appendcr, 0, qx_kes_text(0).plus(1).writes()) X(qx_unicode_appendtab, 0, qx_kes_text(0).plus(1).writes()) \
  X(qx_unicode_appendchar, 0, qx_kes_text(0).plus(1).writes())                                                    \
  X(qx_unicode_cmp, 0, qx_kes_text(0)) X(qx_unicode_cmp, 1, qx_kes_text(1))                                       \
  X(qx_unicode_cmpcase, 0, qx_kes_text(0)) X(qx_unicode_cmpcase, 1, qx_kes_text(1))                               \
  X(qx_unicode_find, 0, qx_kes_text(0)) X(qx_unicode_find, 1, qx_kes_text(1))                                     \
  X(qx_unicode_findcase, 0, qx_kes_text(0)) X(qx_unicode_findcase, 1, qx_kes_text(1))                             \
  X(qx_unicode_findwordonly, 0, qx_kes_text(0)) X(qx_unicode_findwordonly, 1, qx_kes_text(1))                     \
  X(qx_unicode_findcasewordonly, 0, qx_kes_text(0)) X(qx_unicode_findcasewordonly, 1, qx_kes_text(1))             \
  QX_UNICODE_REPLACETOUCH(X, qx_unicode_replace) QX_UNICODE_REPLACETOUCH(X, qx_unicode_replacecase)                      \
  QX_UNICODE_REPLACETOUCH(X, qx_unicode_replacewordonly) QX_UNICODE_REPLACETOUCH(X, qx_unicode_replacecasewordonly)      \
  X(qx_unicode_middle, 0, qx_kes_extent(qx_unicode_touchmiddle, 2).writes()) X(qx_unicode_middle, 1, qx_kes_text(1)) \
  X(qx_unicode_ucase, 0, qx_kes_text(0).writes()) X(qx_unicode_lcase, 0, qx_kes_text(0).writes())                \
  X(qx_unicode_ltrim, 0, qx_kes_text(0).writes()) X(qx_unicode_rtrim, 0, qx_kes_text(0).writes())                \
  X(qx_unicode_dectoint, 0, qx_kes_text(0)) X(qx_unicode_dectofloat, 0, qx_kes_text(0))                           \
  X(qx_unicode_inttodec, 0, qx_kes_extent(qx_unicode_touchinttodec).writes())                                     \
  X(qx_unicode_inttohex, 0, qx_kes_fixed(11).writes()) X(qx_unicode_inttobin, 0, qx_kes_fixed(35).writes())      \
  X(qx_unicode_floattodec, 0, qx_kes_extent(qx_unicode_touchfloattodec).writes())                                 \
  X(qx_unicode_appenddec, 0, qx_kes_extent(qx_unicode_touchappenddec, 1).writes())                                \
  X(qx_unicode_appendhex, 0, qx_kes_text(0).plus(10).writes())                                                    \
  X(qx_unicode_appendfloat, 0, qx_kes_extent(qx_unicode_touchappendfloat, 1).writes())                            \
  X(qx_unicode_convertstr, 0, qx_kes_text(1).writes()) X(qx_unicode_convertstr, 1, qx_kes_text(1))                \
  X(qx_unicode_getfiledirectory, 0, qx_kes_text(1).writes()) X(qx_unicode_getfiledirectory, 1, qx_kes_text(1))    \
  X(qx_unicode_getfilename, 0, qx_kes_extent(qx_unicode_touchfilename, 2).writes())                               \
  X(qx_unicode_getfilename, 1, qx_kes_text(1))                                                                    \
  X(qx_unicode_getfileextension, 0, qx_kes_extent(qx_unicode_touchfileextension, 2).writes())                     \
  X(qx_unicode_getfileextension, 1, qx_kes_text(1))
QX_UNICODE_TOUCHES(QX_KES_TOUCH)
#undef QX_UNICODE_REPLACETOUCH
template <> inline constexpr int32_t qx_kes_bindresult<qx_unicode_setchar> = QX_KES_INT;
template <> inline constexpr int32_t qx_kes_bindresult<qx_unicode_clear> = QX_KES_INT;
