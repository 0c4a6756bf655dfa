// ge_subtitle: the locale text table.
//
// Entries of an eight-character key and a UTF-16 text, filled from the
// locale file of the chosen language ("locales/locales_" + language +
// ".txt"). Every text the player reads is looked up here by key:
// ge_subtitle_gettext(ge_subtitle_find(key)). A procedural module: the
// module manager's construction installs it, its destruction empties and
// uninstalls it.
//
// The locale file is UTF-16 little-endian; its first two bytes (the place
// of the byte-order mark) are skipped unread. Each line, read as the
// script compiler's UTF-16 line reader gives it (carriage returns and
// comments outside quotes dropped, tabs made blanks), holds the key in its
// units 1 to 8 and the text from unit 12 to the last unit but one:
//   "0a6f4w36" "the text"
// Lines of fewer than 13 units hold no text and add nothing.
//
// Calls: qx_xarray, qx_mem, qx_file, qx_unicode, qx_str.
#pragma once

#include <cstdint>

struct ge_tsubtitle {
  char key[12];     // at most 11 characters; the loader stores the file's 8
  char16_t* text;   // owned by the entry
};

void ge_subtitle_install();
// Frees the table; the texts are not freed (ge_subtitle_freeall first).
void ge_subtitle_uninstall();
// Appends one entry for every line of the file that holds a text; entries
// already in the table stay. A missing file adds nothing.
void ge_subtitle_load(const char* filename);
void ge_subtitle_freeall();
int32_t ge_subtitle_getnbentry();
// Null for an index that names no entry.
ge_tsubtitle* ge_subtitle_getentry(int32_t index);
// Copies at most 11 characters of the key; nothing for a bad index.
void ge_subtitle_setkey(int32_t index, const char* key);
// The first entry whose key equals the given one ignoring the case of A-Z,
// or -1.
int32_t ge_subtitle_find(const char* key);
// Null for an index that names no entry.
char16_t* ge_subtitle_gettext(int32_t index);
// Replaces the entry's text by a copy (a null text by an empty one);
// nothing for a bad index.
void ge_subtitle_settext(int32_t index, const char16_t* text);

// The game's face of the module: one forwarder per operation.
struct ge_subtitle {
  static void install() { ge_subtitle_install(); }
  static void uninstall() { ge_subtitle_uninstall(); }
  static void load(const char* filename) { ge_subtitle_load(filename); }
  static void freeall() { ge_subtitle_freeall(); }
  static int32_t getnbentry() { return ge_subtitle_getnbentry(); }
  static ge_tsubtitle* getentry(int32_t index) { return ge_subtitle_getentry(index); }
  static void setkey(int32_t index, const char* key) { ge_subtitle_setkey(index, key); }
  static int32_t find(const char* key) { return ge_subtitle_find(key); }
  static char16_t* gettext(int32_t index) { return ge_subtitle_gettext(index); }
  static void settext(int32_t index, const char16_t* text) { ge_subtitle_settext(index, text); }
};
