// qx_charset: the engine's 8-bit character set, ISO 8859-1 (Latin-1).
//
// Every text the engine keeps in 8 bits (names, the toolkit's texts, what is
// typed into its fields) is Latin-1: the byte b stands for the character
// U+00bb. It holds every letter the game's four languages write (é, è, ê, à,
// ç, ü, ö, ä, ß, ñ, á, í, ó, ú, ¿, ¡, ...), and the toolkit's fonts draw
// every printable code of it. The codes 128 to 159 are no characters here:
// the typed-character codes of the function keys live there.
//
// Two boundaries convert, and only they: a character typed (a code point
// from the window system or a recording) becomes its byte, or is dropped
// when the set lacks it; a file name meets the system in UTF-8, both ways
// (the back end's name conversion). Scripts' texts and stored files keep
// their bytes.
//
// Header only: the back ends, which see nothing else of the engine, convert
// names with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The byte of a character (a Unicode code point), -1 when the set lacks it.
constexpr int32_t qx_charset_fromunicode(uint32_t c) {
  return c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? static_cast<int32_t>(c) : -1;
}

// Whether the toolkit's fonts draw the code (a byte, or a typed code): the
// printable ASCII and the letters and signs from 160 on.
constexpr bool qx_charset_isprintable(int32_t c) { return (c >= 32 && c <= 127) || (c >= 160 && c <= 255); }

// The small letter of a capital (A to Z, and À to Þ but ×), else c.
constexpr int32_t qx_charset_lower(int32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
}

// The code point of the UTF-8 sequence at s[*at] (n bytes in all), *at moved
// past it; -1 for a byte that starts no well-formed sequence (a stray
// continuation, an overlong form, a surrogate, past U+10FFFF, cut short).
inline int32_t qx_charset_utf8next(const unsigned char* s, size_t n, size_t* at) {
  const unsigned char b = s[(*at)++];
  if (b < 0x80) return b;
  int32_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
  if (more < 0 || b > 0xF4 || *at + static_cast<size_t>(more) > n) return -1;
  uint32_t c = b & (0x3Fu >> more);
  for (int32_t k = 0; k < more; ++k) {
    const unsigned char t = s[(*at)++];
    if ((t & 0xC0) != 0x80) return -1;
    c = c << 6 | (t & 0x3Fu);
  }
  static constexpr uint32_t kleast[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kleast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  return static_cast<int32_t>(c);
}

// Whether the text is UTF-8 that a Latin-1 text would not be: well formed,
// with at least one character past ASCII. Such a name is taken as the
// system writes it (a script's or the command line's UTF-8).
inline bool qx_charset_isutf8name(const char* text, size_t n) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  bool wide = false;
  for (size_t at = 0; at < n;) {
    const int32_t c = qx_charset_utf8next(s, n, &at);
    if (c < 0) return false;
    if (c >= 0x80) wide = true;
  }
  return wide;
}

// An engine name in the system's form: UTF-8 taken as written, any other
// text each byte from 128 on as its character's UTF-8.
inline std::string qx_charset_tosystem(const char* text, size_t n) {
  if (qx_charset_isutf8name(text, n)) return std::string(text, n);
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(0xC0 | b >> 6);
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// A system name in the engine's form: UTF-8 whose every character the set
// holds becomes those bytes. Any other name is kept as the system gave it,
// so that it names the same file on its way back: bytes that are no UTF-8,
// characters the set lacks, and a name whose bytes would read back as
// UTF-8 (and so be taken as written).
inline std::string qx_charset_fromsystem(const char* text, size_t n) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::string out;
  out.reserve(n);
  for (size_t at = 0; at < n;) {
    const int32_t c = qx_charset_utf8next(s, n, &at);
    const int32_t b = c < 0 ? -1 : qx_charset_fromunicode(static_cast<uint32_t>(c));
    if (b < 0) return std::string(text, n);
    out += static_cast<char>(b);
  }
  if (qx_charset_isutf8name(out.data(), out.size())) return std::string(text, n);
  return out;
}
