// qx_kescompiler: the compiler half of the Kes module, the text layer under
// the compiler. For now the field splitter, which every engine module that
// reads comma-separated text (options, property fields, importers, the
// command shell, network addresses) shares, so its rules bind all of them.
//
// A statement line splits into fields: field 0, the keyword, runs up to the
// first blank, comma or opening parenthesis; the following fields are
// separated by commas. "name(a, b)" is the call form of "name a, b": the
// parenthesis opens the list and the last field must end in ")", which is
// removed. Blanks outside quotes are dropped from fields 1 and later; double
// or single quotes protect commas and blanks (a doubled quote inside stands
// for one quote); "#", ";", "//" and "/*" outside quotes end the line.
#pragma once

#include <cstdint>

// Separator codes of qx_kes_getfield: the low seven bits hold the separator
// that came before the field, bit 7 tells that a quote was met in it.
enum : int32_t {
  QX_KES_FIELDNOSEPARATOR = 0,
  QX_KES_FIELDBLANK = 32,
  QX_KES_FIELDCOMMA = 44,
  QX_KES_FIELDQUOTED = 128,
};

// Copies field n of the line into out (a 512-byte text) and returns its
// separator code, or -1 when the field does not exist (out is then empty,
// except after an unclosed quote, where the copied text stays).
int32_t qx_kes_getfield(char* out, const char* line, int32_t n);
