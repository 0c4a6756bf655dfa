// ge_font: the game's bitmap fonts and word-wrapped text.
//
// A registry of fonts numbered from 0, each cut from a glyph-sheet picture:
// glyph g (the character first + g) is the glyph-width x glyph-height block
// at column g mod perrow, row g div perrow. Text is drawn with drawing mode
// 9 in a colour, into the screen's back buffer or into a target bitmap.
// Proportional fonts measure each glyph's advance from its pixels once, at
// insert: the rightmost column holding a pixel of non-zero alpha, plus 2.
// Fixed fonts advance every glyph by the glyph width. The space and every
// code a font does not cover advance by the space width.
//
// The word wrap breaks a UTF-16 text at spaces to a width in pixels, but
// for a space before ':', ';', '!', '?' or a closing quote, which keeps
// them on the line of the word before (as French writes them); a
// backslash forces a line break; a word wider than the width stands alone
// on its line. Only the first 512 units of a text take part in measuring
// and wrapping.
//
// A procedural module: the module manager's construction installs it, its
// destruction uninstalls it. The work buffers are shared: the measuring and
// wrapping operations are not re-entrant.
//
// Calls: qx_xarray, qx_mem, qx_bitmap, qx_screen, qx_unicode, qx_str.
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tbitmap;
struct qx_txarray;
class qx_bitmap;

struct ge_tfont {
  qx_tbitmap* sheet;      // owned
  int32_t first;          // first character code of the sheet
  int32_t count;          // characters on the sheet
  int32_t mode;           // 0 fixed advance, 1 proportional
  int32_t glyphwidth;
  int32_t glyphheight;    // also the line height
  int32_t cellwidth;      // the unit of widths given in cells
  int32_t perrow;         // glyphs on one row of the sheet
  qx_txarray* widths;     // proportional fonts: 256 advances from first on
  int32_t spacewidth;
};

void ge_font_install();
void ge_font_uninstall();
// Adds a font owning the sheet and returns its number; -1 (nothing added)
// for a null sheet, or a glyph size or glyphs per row below 1.
int32_t ge_font_insert(qx_tbitmap* sheet, int32_t first, int32_t count, int32_t glyphwidth, int32_t glyphheight,
                       int32_t perrow, int32_t proportional);
// Frees the font; the fonts behind it move down one number.
void ge_font_delete(int32_t font);
int32_t ge_font_getnbfont();
void ge_font_settarget(qx_tbitmap* bitmap);
qx_tbitmap* ge_font_gettarget();
int32_t ge_font_getwidth(int32_t font);
int32_t ge_font_getheight(int32_t font);
int32_t ge_font_getperrow(int32_t font);
int32_t ge_font_getspacewidth(int32_t font);
// Clamped to 0 .. glyph width.
void ge_font_setspacewidth(int32_t font, int32_t width);
int32_t ge_font_getcharwidth(int32_t font, int32_t code);
// Clamped to 0 .. glyph width; code 32 sets the space width, a covered code
// of a proportional font its advance, any other code nothing.
void ge_font_setcharwidth(int32_t font, int32_t code, int32_t width);
// One line of 8-bit (bytes read as codes 0-255) or UTF-16 text, its first
// glyph's top-left corner at (x, y).
void ge_font_print(int32_t font, const char* text, float x, float y, int32_t r, int32_t g, int32_t b);
void ge_font_printunicode(int32_t font, const char16_t* text, float x, float y, int32_t r, int32_t g, int32_t b);
int32_t ge_font_gettextwidth(int32_t font, const char16_t* text);
// The text width rounded up to whole glyph widths.
int32_t ge_font_gettextcells(int32_t font, const char16_t* text);
// The text wrapped to width pixels (0: 512 cell widths), line n at
// y + n x glyph height; alignment 0 left at x, 1 centred on x, 2 ending at x,
// any other value draws nothing.
void ge_font_drawparagraph(int32_t font, const char16_t* text, float x, float y, int32_t r, int32_t g, int32_t b,
                           int32_t width, int32_t alignment);
void ge_font_drawtext(int32_t font, const char16_t* text, float x, float y, int32_t r, int32_t g, int32_t b,
                      int32_t cells, int32_t alignment);
// The lines drawparagraph gives for the width; a width of 0 stays 0 (one
// line per word).
int32_t ge_font_countlines(int32_t font, const char16_t* text, int32_t width);
int32_t ge_font_getnblines(int32_t font, const char16_t* text, int32_t cells);
// The space at `at` is one the wrap never breaks at (see above).
bool ge_font_gluedspace(const char16_t* at);

// Loads a glyph sheet drawn for the 1024 x 768 design screen, scales it and
// its glyph size to the screen, and inserts it as the next font; the space
// advances by half its measured width and "_" by half of that. A picture
// that does not load gives a fully transparent sheet of the scaled size, so
// the fonts after it keep their numbers. The module manager's loadfont.
void ge_font_loadscaled(const char* file, int32_t first, int32_t count, int32_t glyphwidth, int32_t glyphheight,
                        int32_t perrow, int32_t proportional);

// The game's face of the module: one forwarder per operation.
struct ge_font {
  static void install() { ge_font_install(); }
  static void uninstall() { ge_font_uninstall(); }
  // -1 for a null picture; the font takes the picture's record.
  static int32_t insert(qx_bitmap* sheet, int32_t first, int32_t count, int32_t glyphwidth, int32_t glyphheight,
                        int32_t perrow, int32_t proportional);
  static void deletefont(int32_t font) { ge_font_delete(font); }
  static void settarget(qx_bitmap* bitmap);
  // The target's wrapper, null when text goes to the screen.
  static qx_bitmap* gettarget();
  static int32_t getwidth(int32_t font) { return ge_font_getwidth(font); }
  static int32_t getheight(int32_t font) { return ge_font_getheight(font); }
  static int32_t getperrow(int32_t font) { return ge_font_getperrow(font); }
  static int32_t getspacewidth(int32_t font) { return ge_font_getspacewidth(font); }
  static void setspacewidth(int32_t font, int32_t width) { ge_font_setspacewidth(font, width); }
  static int32_t getcharwidth(int32_t font, int32_t code) { return ge_font_getcharwidth(font, code); }
  static void setcharwidth(int32_t font, int32_t code, int32_t width) { ge_font_setcharwidth(font, code, width); }
  static void print(int32_t font, const char* text, float x, float y, int32_t r, int32_t g, int32_t b) {
    ge_font_print(font, text, x, y, r, g, b);
  }
  static void printunicode(int32_t font, const char16_t* text, float x, float y, int32_t r, int32_t g, int32_t b) {
    ge_font_printunicode(font, text, x, y, r, g, b);
  }
  static int32_t gettextcells(int32_t font, const char16_t* text) { return ge_font_gettextcells(font, text); }
  static void drawtext(int32_t font, const char16_t* text, float x, float y, int32_t r, int32_t g, int32_t b,
                       int32_t cells, int32_t alignment) {
    ge_font_drawtext(font, text, x, y, r, g, b, cells, alignment);
  }
  static int32_t getnblines(int32_t font, const char16_t* text, int32_t cells) {
    return ge_font_getnblines(font, text, cells);
  }
  static int32_t getnbline(int32_t font, const char16_t* text, int32_t cells) {
    return ge_font_getnblines(font, text, cells);
  }
};
