// Texts from outside (option values, file lines, names) through the number
// parsers, searches, replacements and path splitting of both text modules:
// every result must stay a terminated text of at most 511 characters.
#include <cstdint>
#include <cstring>

#include "qx_str.h"
#include "qx_unicode.h"

// Searches exactly 512 bytes, so the terminator may sit at index 511 at the latest; a longer text
// stops the run at once.
static void checktext(const char* t) {
  if (!std::memchr(t, 0, 512)) __builtin_trap();
}

static void checkwide(const char16_t* t) {
  // Counts 16-bit units rather than bytes, for the same limit of 511 characters.
  for (int i = 0; i < 512; ++i)
    if (!t[i]) return;
  __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // First byte: where the text ends and the pattern begins.
  if (size < 1) return 0;
  // The remainder is at most size - 1: with 11 bytes and a first byte of 25, cut is 3, giving 3
  // bytes of text and 7 of pattern.
  size_t cut = size > 1 ? data[0] % size : 0;
  const uint8_t* body = data + 1;
  size_t n = size - 1;
  size_t tn = cut < n ? cut : n;
  char text[512], pattern[512], out[512];
  std::memset(text, 0, sizeof text);
  std::memset(pattern, 0, sizeof pattern);
  // Copying at most 511 bytes into a zeroed buffer keeps the last byte as terminator; a zero byte
  // in the input ends the text sooner.
  std::memcpy(text, body, tn < 511 ? tn : 511);
  std::memcpy(pattern, body + tn, (n - tn) < 511 ? (n - tn) : 511);

  volatile int32_t sink = qx_str_dectoint(text);
  float f = qx_str_dectofloat(text);
  qx_str_floattodec(out, f);
  checktext(out);
  sink = sink + qx_str_findwordonly(text, pattern) + qx_str_findcase(text, pattern) + qx_str_cmpcase(text, pattern);
  qx_str_copy(out, text);
  qx_str_replacecasewordonly(out, pattern, text);
  checktext(out);
  // Both texts can be up to 511 characters long, so joining them can reach past the limit.
  qx_str_append(out, pattern);
  qx_str_ltrim(out);
  qx_str_rtrim(out);
  checktext(out);
  qx_str_getfiledirectory(out, text);
  checktext(out);
  qx_str_getfilename(out, text);
  checktext(out);
  qx_str_getfileextension(out, text);
  checktext(out);
  // The two numbers are raw pattern bytes, negative from 128 up where char is signed.
  sink = sink + qx_str_middle(out, text, pattern[0], pattern[1]);
  checktext(out);

  char16_t wtext[512], wpattern[512], wout[512];
  std::memset(wtext, 0, sizeof wtext);
  std::memset(wpattern, 0, sizeof wpattern);
  // Pairs bytes low first, drops an odd last one and leaves wtext[511] zero.
  for (size_t i = 0; i + 1 < tn && i / 2 < 511; i += 2)
    wtext[i / 2] = static_cast<char16_t>(body[i] | (body[i + 1] << 8));
  qx_str_convertunicode(wpattern, pattern);
  sink = sink + qx_unicode_dectoint(wtext);
  qx_unicode_floattodec(wout, qx_unicode_dectofloat(wtext));
  checkwide(wout);
  qx_unicode_copy(wout, wtext);
  qx_unicode_replacewordonly(wout, wpattern, wtext);
  qx_unicode_append(wout, wpattern);
  checkwide(wout);
  qx_unicode_getfilename(wout, wtext);
  checkwide(wout);
  qx_unicode_convertstr(out, wtext);
  checktext(out);
  (void)sink;
  return 0;
}
