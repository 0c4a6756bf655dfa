// ge_font: the game's bitmap fonts and word-wrapped text (see ge_font.h).
#include "ge_font.h"

#include <cstring>

#include "ge_scale.h"
#include "qx_bitmap.h"
#include "qx_bitmap.hpp"
#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_unicode.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(ge_font);
constexpr int32_t kUnits = 512;        // units of a work buffer; texts are measured up to here
constexpr int32_t kTableSize = 256;    // advances measured for a proportional font
constexpr int32_t kBackslash = 92;
constexpr int32_t kUnderscore = 95;

// State shared by the whole module. The defaults mean not installed: ge_font_install tests fonts
// for null, and ge_font_uninstall puts the defaults back. The target is only borrowed.
struct module {
  qx_txarray* fonts = nullptr;
  char16_t* line = nullptr;   // the line being built by the wrap
  char16_t* word = nullptr;   // the word being read by the wrap
  qx_tbitmap* target = nullptr;
};
module m;

// Font numbers are checked here, so callers only test for null. A deletion shifts the later fonts,
// so look a number up again rather than keep the pointer.
ge_tfont* getfont(int32_t font) {
  if (font < 0 || font >= qx_xarray_getnbcell(m.fonts)) return nullptr;
  return static_cast<ge_tfont*>(qx_xarray_getcell(m.fonts, font, 0));
}

bool covers(const ge_tfont* f, int32_t code) { return code >= f->first && code - f->first < f->count; }

// Gives null for a fixed font, which has no table, and for a code 256 or more past first: with
// first 32, code 287 has the last entry. A code below first is not caught, so callers test
// covers() beforehand.
int32_t* tableentry(const ge_tfont* f, int32_t code) {
  if (!f->widths || code - f->first >= kTableSize) return nullptr;
  return static_cast<int32_t*>(qx_xarray_getcell(f->widths, code - f->first, 0));
}

// What a character moves the pen by when measured: the space width for the
// space and uncovered codes, else the measured advance (proportional) or
// the glyph width (fixed).
int32_t advance(const ge_tfont* f, int32_t code) {
  // The space is tested first, so it takes the space width even when the sheet holds a glyph for
  // code 32.
  if (code == 32 || !covers(f, code)) return f->spacewidth;
  if (f->mode == 0) return f->glyphwidth;
  const int32_t* entry = tableentry(f, code);
  return entry ? *entry : f->spacewidth;
}

int32_t width(const ge_tfont* f, const char16_t* text) {
  int32_t sum = 0;
  for (int32_t i = 0; i < kUnits && text[i]; ++i) sum += advance(f, text[i]);
  return sum;
}

// The 256 advances of a proportional sheet: for each glyph the rightmost
// column holding a pixel of non-zero alpha, plus 2, at most the glyph
// width; an empty glyph takes the space width. The sheet is read as
// (sheet width / glyph width) glyphs a row.
void measure(ge_tfont* f) {
  const int32_t columns = qx_bitmap_getsizex(f->sheet) / f->glyphwidth;
  // A sheet narrower than one glyph gives 0 columns, and the remainder and division below need at
  // least 1.
  const int32_t perrow = columns > 0 ? columns : 1;
  for (int32_t g = 0; g < kTableSize; ++g) {
    const int32_t left = g % perrow * f->glyphwidth, top = g / perrow * f->glyphheight;
    int32_t w = f->spacewidth;
    for (int32_t x = f->glyphwidth - 1; x >= 0 && w == f->spacewidth; --x)
      for (int32_t y = 0; y < f->glyphheight; ++y) {
        int32_t a = 0, r, gr, b;
        qx_bitmap_getpixel(f->sheet, left + x, top + y, &a, &r, &gr, &b);
        if (a != 0) {
          w = x + 2 < f->glyphwidth ? x + 2 : f->glyphwidth;
          break;
        }
      }
    *static_cast<int32_t*>(qx_xarray_getcell(f->widths, g, 0)) = w;
  }
}

void freefont(ge_tfont* f) {
  qx_xarray_free(f->widths, kSource, __LINE__);
  f->widths = nullptr;
  qx_bitmap_free(f->sheet);
  f->sheet = nullptr;
}

// Draws one line for both text types, without the limit of 512 units. The pen stays a float and is
// cut to a whole pixel at each glyph: from 10.5 with advances of 7 the glyphs land at 10, 17 and
// 24.
template <typename Char>
void printtext(int32_t font, const Char* text, float x, float y, int32_t r, int32_t g, int32_t b) {
  const ge_tfont* f = getfont(font);
  if (!f || !text) return;
  float pen = x;
  for (; *text; ++text) {
    const int32_t code = static_cast<int32_t>(*text);
    if (code == 32 || !covers(f, code)) {
      pen += static_cast<float>(f->spacewidth);
      continue;
    }
    const int32_t glyph = code - f->first;
    // The column and row come from the perrow given at insert, not from the sheet's width as in
    // measure(); the two must agree for a measured advance to belong to the glyph drawn.
    const int32_t sx = glyph % f->perrow * f->glyphwidth, sy = glyph / f->perrow * f->glyphheight;
    const int32_t px = static_cast<int32_t>(pen), py = static_cast<int32_t>(y);
    if (m.target)
      qx_bitmap_drawbitmapblock(m.target, px, py, sx, sy, f->glyphwidth, f->glyphheight, f->sheet, 9, 255, r, g, b);
    else
      qx_screen_drawbitmapblock(px, py, sx, sy, f->glyphwidth, f->glyphheight, f->sheet, 9, 255, r, g, b);
    const int32_t* entry = f->mode == 1 ? tableentry(f, code) : nullptr;
    pen += static_cast<float>(entry ? *entry : f->glyphwidth);
  }
}

// Where the wrap puts a line: draws it (when a colour is given) or only
// counts it.
struct paragraph {
  float x = 0, y = 0;
  int32_t r = 0, g = 0, b = 0, alignment = 0;
  bool draw = false;
};

void emit(const ge_tfont* f, int32_t font, const paragraph& p, int32_t n) {
  if (!p.draw) return;
  const float y = p.y + static_cast<float>(n * f->glyphheight);
  // The width includes the space that ended the last word, since wrap keeps it in the line. At x
  // 400 a width of 100 starts at 350 when centred and at 300 when ending at x.
  const float w = static_cast<float>(width(f, m.line));
  switch (p.alignment) {
    case 0: ge_font_printunicode(font, m.line, p.x, y, p.r, p.g, p.b); break;
    case 1: ge_font_printunicode(font, m.line, p.x - w * 0.5f, y, p.r, p.g, p.b); break;
    case 2: ge_font_printunicode(font, m.line, p.x - w, y, p.r, p.g, p.b); break;
    default: break;
  }
}

// The word wrap: returns the number of lines, drawing them when asked.
int32_t wrap(int32_t font, const char16_t* text, int32_t maxwidth, const paragraph& p) {
  const ge_tfont* f = getfont(font);
  if (!f || !text || !m.line) return 0;
  char16_t* L = m.line;
  char16_t* W = m.word;
  L[0] = W[0] = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < kUnits; ++i) {
    const int32_t c = text[i];
    if (c != 0 && c != kBackslash) {
      qx_unicode_appendchar(W, c);
      // A glued space stays inside the word and reading goes on, so "oui !" is measured and moved
      // as one word.
      if (c != 32 || ge_font_gluedspace(text + i)) continue;
    }
    // The word ends here; a backslash that moved a word to a new line ends
    // that word again.
    for (bool again = true; again;) {
      again = false;
      // Both widths include the spaces ending their words. With maxwidth 100, a line of 70 and a
      // word of 45 give 115, so the line is put out and the word begins the next one.
      const bool fits = width(f, L) + width(f, W) <= maxwidth;
      if (fits && c != kBackslash) {
        qx_unicode_append(L, W);
      } else if (L[0] == 0) {
        // The line is empty, so the word is put out at once, too wide or not. The second of two
        // backslashes in a row comes here with an empty word, which makes a blank line that is
        // counted.
        qx_unicode_copy(L, W);
        emit(f, font, p, n++);
        L[0] = 0;
      } else if (c == kBackslash && fits) {
        qx_unicode_append(L, W);
        emit(f, font, p, n++);
        L[0] = 0;
      } else if (c == kBackslash) {
        // The word does not fit before a forced break: the line goes out and the word takes its
        // place. The second pass, with the word buffer cleared, finds a line that fits and puts it
        // out too, so 70 and 45 in 100 give two lines.
        emit(f, font, p, n++);
        qx_unicode_copy(L, W);
        again = true;
      } else {
        emit(f, font, p, n++);
        qx_unicode_copy(L, W);
      }
      W[0] = 0;
    }
    if (c == 0) break;
  }
  // After a terminator the word is already empty. This adds the word still being read when the
  // loop stopped at 512 units.
  qx_unicode_append(L, W);
  // An empty rest is not a line: a text ending in a backslash gets no blank line after it, and an
  // empty text gives 0.
  if (L[0] != 0) emit(f, font, p, n++);
  return n;
}

}  // namespace

void ge_font_install() {
  if (m.fonts) return;
  m.fonts = qx_xarray_newarray(sizeof(ge_tfont), kSource, __LINE__);
  m.line = static_cast<char16_t*>(qx_mem_clearalloc(kUnits * 2, kSource, __LINE__));
  m.word = static_cast<char16_t*>(qx_mem_clearalloc(kUnits * 2, kSource, __LINE__));
  m.target = nullptr;
}

void ge_font_uninstall() {
  for (int32_t i = 0, n = qx_xarray_getnbcell(m.fonts); i < n; ++i) freefont(getfont(i));
  qx_xarray_free(m.fonts, kSource, __LINE__);
  qx_mem_dealloc(m.line, kSource, __LINE__);
  qx_mem_dealloc(m.word, kSource, __LINE__);
  m = module{};
}

// The sheet changes hands only on success; after -1 the caller still has to free it, as
// ge_font_loadscaled does.
int32_t ge_font_insert(qx_tbitmap* sheet, int32_t first, int32_t count, int32_t glyphwidth, int32_t glyphheight,
                       int32_t perrow, int32_t proportional) {
  // Glyph positions divide by the glyph width and the glyphs per row.
  if (!sheet || !m.fonts || glyphwidth < 1 || glyphheight < 1 || perrow < 1) return -1;
  auto* f = static_cast<ge_tfont*>(qx_xarray_insertcellend(m.fonts, kSource, __LINE__));
  if (!f) return -1;
  std::memset(f, 0, sizeof *f);
  f->sheet = sheet;
  f->first = first;
  f->count = count;
  f->mode = proportional ? 1 : 0;
  f->glyphwidth = f->cellwidth = glyphwidth;
  f->glyphheight = glyphheight;
  f->perrow = perrow;
  f->spacewidth = proportional ? glyphwidth / 2 : glyphwidth;
  if (proportional) {
    f->widths = qx_xarray_newarray(sizeof(int32_t), kSource, __LINE__);
    // measure() writes through existing cells, so all 256 are added first; it also needs the space
    // width set above.
    for (int32_t i = 0; i < kTableSize; ++i) qx_xarray_insertcellend(f->widths, kSource, __LINE__);
    measure(f);
  }
  return qx_xarray_getnbcell(m.fonts) - 1;
}

void ge_font_delete(int32_t font) {
  ge_tfont* f = getfont(font);
  if (!f) return;
  freefont(f);
  qx_xarray_deletecell(m.fonts, font, kSource, __LINE__);
}

int32_t ge_font_getnbfont() { return qx_xarray_getnbcell(m.fonts); }
void ge_font_settarget(qx_tbitmap* bitmap) { m.target = bitmap; }
qx_tbitmap* ge_font_gettarget() { return m.target; }

int32_t ge_font_getwidth(int32_t font) {
  const ge_tfont* f = getfont(font);
  return f ? f->glyphwidth : 0;
}

int32_t ge_font_getheight(int32_t font) {
  const ge_tfont* f = getfont(font);
  return f ? f->glyphheight : 0;
}

int32_t ge_font_getperrow(int32_t font) {
  const ge_tfont* f = getfont(font);
  return f ? f->perrow : 0;
}

int32_t ge_font_getspacewidth(int32_t font) {
  const ge_tfont* f = getfont(font);
  return f ? f->spacewidth : 0;
}

static int32_t clampwidth(const ge_tfont* f, int32_t width) {
  return width < 0 ? 0 : width > f->glyphwidth ? f->glyphwidth : width;
}

void ge_font_setspacewidth(int32_t font, int32_t width) {
  // The table is not touched: empty glyphs of a proportional font took the old space width when
  // they were measured and keep it.
  if (ge_tfont* f = getfont(font)) f->spacewidth = clampwidth(f, width);
}

int32_t ge_font_getcharwidth(int32_t font, int32_t code) {
  const ge_tfont* f = getfont(font);
  return f ? advance(f, code) : 0;
}

void ge_font_setcharwidth(int32_t font, int32_t code, int32_t width) {
  ge_tfont* f = getfont(font);
  if (!f) return;
  if (code == 32) {
    f->spacewidth = clampwidth(f, width);
  } else if (covers(f, code)) {
    if (int32_t* entry = tableentry(f, code)) *entry = clampwidth(f, width);
  }
}

void ge_font_print(int32_t font, const char* text, float x, float y, int32_t r, int32_t g, int32_t b) {
  // Read as unsigned, so that bytes from 128 up give codes 128 to 255 and not negative ones.
  printtext(font, reinterpret_cast<const unsigned char*>(text), x, y, r, g, b);
}

void ge_font_printunicode(int32_t font, const char16_t* text, float x, float y, int32_t r, int32_t g, int32_t b) {
  printtext(font, text, x, y, r, g, b);
}

int32_t ge_font_gettextwidth(int32_t font, const char16_t* text) {
  const ge_tfont* f = getfont(font);
  return f && text ? width(f, text) : 0;
}

int32_t ge_font_gettextcells(int32_t font, const char16_t* text) {
  const ge_tfont* f = getfont(font);
  if (!f || !text) return 0;
  return (width(f, text) + f->glyphwidth - 1) / f->glyphwidth;
}

void ge_font_drawparagraph(int32_t font, const char16_t* text, float x, float y, int32_t r, int32_t g, int32_t b,
                           int32_t width, int32_t alignment) {
  const ge_tfont* f = getfont(font);
  if (!f) return;
  // No character advances by more than the cell width, so the 512 units read fit in this width and
  // only backslashes break the lines.
  if (width == 0) width = kUnits * f->cellwidth;
  wrap(font, text, width, paragraph{x, y, r, g, b, alignment, true});
}

void ge_font_drawtext(int32_t font, const char16_t* text, float x, float y, int32_t r, int32_t g, int32_t b,
                      int32_t cells, int32_t alignment) {
  const ge_tfont* f = getfont(font);
  if (!f) return;
  ge_font_drawparagraph(font, text, x, y, r, g, b, cells * f->cellwidth, alignment);
}

int32_t ge_font_countlines(int32_t font, const char16_t* text, int32_t width) {
  return wrap(font, text, width, paragraph{});
}

bool ge_font_gluedspace(const char16_t* at) {
  if (!at || at[0] != 32) return false;
  const char16_t next = at[1];
  return next == u':' || next == u';' || next == u'!' || next == u'?' || next == 0xBB;
}

int32_t ge_font_getnblines(int32_t font, const char16_t* text, int32_t cells) {
  const ge_tfont* f = getfont(font);
  return f ? ge_font_countlines(font, text, cells * f->cellwidth) : 0;
}

void ge_font_loadscaled(const char* file, int32_t first, int32_t count, int32_t glyphwidth, int32_t glyphheight,
                        int32_t perrow, int32_t proportional) {
  const int32_t gw = ge_scalex(glyphwidth), gh = ge_scaley(glyphheight);
  qx_tbitmap* sheet = qx_bitmap_load(file);
  if (sheet) {
    qx_bitmap_changesize(sheet, ge_scalex(qx_bitmap_getsizex(sheet)), ge_scaley(qx_bitmap_getsizey(sheet)));
  } else if (gw > 0 && gh > 0 && perrow > 0 && count > 0) {
    // Nothing to draw, but the font keeps its number.
    sheet = qx_bitmap_create(file, gw * perrow, gh * ((count + perrow - 1) / perrow), 32);
    // Zero alpha everywhere: nothing shows, and a proportional font measures each glyph as empty.
    // The rows were rounded up above, so 100 characters at 16 a row make 7 rows.
    if (sheet) std::memset(sheet->picture, 0, static_cast<size_t>(sheet->size));
  }
  const int32_t font = ge_font_insert(sheet, first, count, gw, gh, perrow, proportional);
  if (font < 0) {
    qx_bitmap_free(sheet);
    return;
  }
  // The order matters, as the underscore is taken from the space width already halved: a
  // proportional glyph width of 20 starts with a space of 10, which becomes 5, and the underscore
  // gets 2. A fixed font has no table, so its underscore keeps the full width.
  ge_font_setspacewidth(font, ge_font_getspacewidth(font) / 2);
  ge_font_setcharwidth(font, kUnderscore, ge_font_getspacewidth(font) / 2);
}

int32_t ge_font::insert(qx_bitmap* sheet, int32_t first, int32_t count, int32_t glyphwidth, int32_t glyphheight,
                        int32_t perrow, int32_t proportional) {
  if (!sheet) return -1;
  return ge_font_insert(sheet->getbitmap(), first, count, glyphwidth, glyphheight, perrow, proportional);
}

void ge_font::settarget(qx_bitmap* bitmap) { ge_font_settarget(bitmap ? bitmap->getbitmap() : nullptr); }

qx_bitmap* ge_font::gettarget() { return qx_bitmap::getparentclass(ge_font_gettarget()); }
