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
