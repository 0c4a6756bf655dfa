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
