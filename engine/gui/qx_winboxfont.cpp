// Text printing with the toolkit's bitmap fonts, syntax colours, password
// printing and the line editors.
//
// A glyph is drawn straight from the font's 8-bit sheet in drawing mode 9:
// the palette alpha of the sheet weighs the glyph, the colour tints it. The
// sheets stay unpacked. A glyph that lies wholly on the screen and in its
// sheet is drawn by a loop of its own from the sheet's palette tinted once
// per colour (a few colours kept); the others go through the screen's blit.
// Both give the blit's pixels: the tint and weight come from the blend
// formulas' one source.
#include <cstring>

#include "qx_bitmapblend.h"
#include "qx_charset.h"
#include "qx_keyboard.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

// Syntax colouring states; the colour arguments -1 to -4 name them.
enum syntax : int32_t { normal = -1, comment = -2, string = -3, character = -4 };

constexpr int32_t kcommentcolour = 0x0400;
constexpr int32_t knumbercolour = 0xF800;
constexpr int32_t ksymbolcolour = 0x001F;
constexpr int32_t kquotedcolour = 0x0410;

bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The state after character i of the text, and the colour it is drawn in.
int32_t syntaxstep(const char* text, int32_t i, int32_t& state) {
  char c = text[i];
  switch (state) {
    case comment:
      if (c == '/' && i > 0 && text[i - 1] == '*') state = normal;
      return kcommentcolour;
    case string:
      if (c == '"') {
        state = normal;
        return ksymbolcolour;
      }
      return kquotedcolour;
    case character:
      if (c == '\'') {
        state = normal;
        return ksymbolcolour;
      }
      return kquotedcolour;
    default:
      if (c == '/' && (text[i + 1] == '*' || text[i + 1] == '/')) {
        state = comment;
        return kcommentcolour;
      }
      if (isletter(c) || c == '_') return qx_winbox_getcolor0();
      if (c >= '0' && c <= '9') return knumbercolour;
      if (c == '"') state = string;
      if (c == '\'') state = character;
      return ksymbolcolour;
  }
}

// Draws one glyph cell of the font at (x, y) tinted by an RGB565 colour.
void drawglyph(const qx_twbfont& f, int32_t perrow, int32_t code, int32_t x, int32_t y, int32_t colour) {
  int32_t cell = code - 32;
  qx_screen_drawbitmapblock(x, y, cell % perrow * f.cellx, cell / perrow * f.celly, f.cellx, f.celly, f.bitmap, 9, 255,
                            (colour >> 8) & 0xF8, (colour >> 3) & 0xFC, (colour << 3) & 0xF8);
}

// Mode 9 under the screen's rule, for a sheet index and one colour: the
// weight of the index's palette alpha at factor 255, the palette colour
// times the colour's factors, and that colour's RGB565 word (what a weight
// of 256 stores). A weight of 0 leaves the pixel as it is.
struct tinted {
  int32_t w, r, g, b;
  uint16_t word;
};

// The tints of the last few colours over one palette, whose ARGB entries are
// kept to tell when they change.
struct tintcache {
  const uint8_t* palette = nullptr;
  uint8_t entries[1024] = {};
  bool kept[4] = {};
  int32_t colour[4] = {};
  int32_t next = 0;  // the slot a new colour takes
  tinted table[4][256];
};

tintcache tints;

// Forgets the tints unless they were made from this palette as it is now.
void tintsover(const uint8_t* palette) {
  tintcache& t = tints;
  if (t.palette == palette && std::memcmp(t.entries, palette, sizeof t.entries) == 0) return;
  t.palette = palette;
  std::memcpy(t.entries, palette, sizeof t.entries);
  for (bool& k : t.kept) k = false;
}

// The table for the colour over the palette of the last tintsover, made
// when not kept.
const tinted* tintfor(int32_t colour) {
  using namespace qx_bitmapblend;
  tintcache& t = tints;
  for (int32_t i = 0; i < 4; ++i)
    if (t.kept[i] && t.colour[i] == colour) return t.table[i];
  const int32_t slot = t.next;
  t.next = (t.next + 1) & 3;
  t.kept[slot] = true;
  t.colour[slot] = colour;
  const int32_t fa = factor(255), fr = factor((colour >> 8) & 0xF8), fg = factor((colour >> 3) & 0xFC),
                fb = factor((colour << 3) & 0xF8);
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* e = t.entries + 4 * i;
    tinted& x = t.table[slot][i];
    x.w = weight(e[0], fa);
    x.r = channel<1>(e[1], 0, fr, 0);
    x.g = channel<1>(e[2], 0, fg, 0);
    x.b = channel<1>(e[3], 0, fb, 0);
    x.word = static_cast<uint16_t>(pack565(x.r, x.g, x.b));
  }
  return t.table[slot];
}

// Where the screen and the sheet let the loop below draw; a null screen
// when they do not, or while the drawing fast paths are off (the blit then
// draws every glyph by the plain formula).
struct glyphtarget {
  uint16_t* screen = nullptr;
  int32_t w = 0, h = 0;
  const uint8_t* sheet = nullptr;
  int32_t sw = 0, sh = 0;
  const uint8_t* palette = nullptr;  // the sheet's
};

glyphtarget targetof(const qx_twbfont& f) {
  glyphtarget g;
  const qx_tbitmap* b = f.bitmap;
  if (!qx_bitmapblend::fast()) return g;
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  void* buffer = qx_screen_getbuffer();
  if (!buffer || w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > INT32_MAX / 2) return g;
  if (b->bitpixel != 8 || b->crunch != 0 || !b->picture || !b->palette || b->sizex <= 0 || b->sizey <= 0 ||
      static_cast<int64_t>(b->sizex) * b->sizey > b->size)
    return g;
  g.screen = static_cast<uint16_t*>(buffer);
  g.w = w, g.h = h;
  g.sheet = b->picture, g.sw = b->sizex, g.sh = b->sizey, g.palette = b->palette;
  tintsover(g.palette);
  return g;
}

// Draws one glyph cell by the tints when it lies wholly on the screen and in
// the sheet; false when it does not (the blit then draws it).
bool drawtinted(const qx_twbfont& f, const glyphtarget& g, int32_t perrow, int32_t code, int32_t x, int32_t y,
                const tinted* tint) {
  const int32_t cell = code - 32, sx = cell % perrow * f.cellx, sy = cell / perrow * f.celly;
  if (x < 0 || y < 0 || x > g.w - f.cellx || y > g.h - f.celly || sx > g.sw - f.cellx || sy > g.sh - f.celly)
    return false;
  const uint8_t* s = g.sheet + static_cast<int64_t>(sy) * g.sw + sx;
  uint16_t* d = g.screen + static_cast<int64_t>(y) * g.w + x;
  for (int32_t row = 0; row < f.celly; ++row, s += g.sw, d += g.w)
    for (int32_t col = 0; col < f.cellx; ++col) {
      const tinted& t = tint[s[col]];
      if (t.w == 0) continue;
      if (t.w >= 256) {
        d[col] = t.word;
        continue;
      }
      const qx_bitmapblend::argb under = qx_bitmapblend::expand565(d[col]);
      d[col] = static_cast<uint16_t>(qx_bitmapblend::pack565(qx_bitmapblend::channel<8>(t.r, under.r, 0, t.w),
                                                             qx_bitmapblend::channel<8>(t.g, under.g, 0, t.w),
                                                             qx_bitmapblend::channel<8>(t.b, under.b, 0, t.w)));
    }
  return true;
}

// The font to draw with, and its cells per sheet row; null when the toolkit
// is not installed or the font cannot be drawn.
const qx_twbfont* drawable(int32_t font, int32_t& perrow) {
  if (!qx_winbox_installed()) return nullptr;
  const qx_twbfont* f = qx_winbox_getfont(font);
  if (!f || !f->bitmap || f->cellx <= 0 || f->celly <= 0) return nullptr;
  perrow = qx_bitmap_getsizex(f->bitmap) / f->cellx;
  return perrow > 0 ? f : nullptr;
}

// Prints the text, or as many '*' as it has characters (password).
void print(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour, bool password) {
  int32_t perrow = 0;
  const qx_twbfont* f = drawable(font, perrow);
  if (!f || !text) return;
  int32_t state = normal;
  bool syntax = colour >= character && colour <= normal;
  if (syntax) {
    if (password) colour = 0;
    else state = colour;
  }
  const glyphtarget g = targetof(*f);
  const tinted* tint = nullptr;
  int32_t tintcolour = 0;
  for (int32_t i = 0; text[i]; ++i) {
    int32_t code = qx_bitmap_fontcode(*f, password ? '*' : static_cast<uint8_t>(text[i]));
    int32_t c = syntax && !password ? syntaxstep(text, i, state) : colour;
    if (g.screen && (!tint || c != tintcolour)) {
      tint = tintfor(c);
      tintcolour = c;
    }
    if (!g.screen || !drawtinted(*f, g, perrow, code, x, y, tint)) drawglyph(*f, perrow, code, x, y, c);
    x += f->width[code];
  }
}

void box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
  qx_screen_drawbox(x, y, w, h, 255, (colour >> 8) & 0xF8, (colour >> 3) & 0xFC, (colour << 3) & 0xF8, 0, 255, 255,
                    255, 255);
}

void line(int32_t x1, int32_t y, int32_t x2, int32_t colour) {
  qx_screen_drawline(static_cast<float>(x1), static_cast<float>(y), static_cast<float>(x2), static_cast<float>(y), 255,
                     (colour >> 8) & 0xF8, (colour >> 3) & 0xFC, (colour << 3) & 0xF8, 0, 255, 255, 255, 255);
}

// The length of an edited text; a buffer without a terminator in its 512
// bytes is cut to 511 characters.
int32_t editlength(char* text) {
  int32_t n = static_cast<int32_t>(strnlen(text, 512));
  if (n == 512) text[n = 511] = 0;
  return n;
}

// The first character shown so that the cursor stays in a field of width
// cells.
int32_t firstshown(int32_t length, int32_t width) {
  int32_t first = width < -1 ? length - 2 : length - width - 1;
  return first < 0 ? 0 : first;
}
int32_t keepinview(int32_t first, int32_t cursor, int32_t width) {
  if (cursor < first) first = cursor;
  if (first + width + 1 < cursor) first = cursor - width - 1;
  return first;
}

// Draws the field: its box, the shown characters and, at the end of the
// text, the glyph of a blank under the cursor; gives the cursor's x.
int32_t drawfield(const char* text, int32_t length, int32_t first, int32_t cursor, int32_t width, int32_t x, int32_t y,
                  int32_t boxcolour, int32_t font, int32_t colour, bool password) {
  const qx_twbfont* f = qx_winbox_getfont(font);
  box(x, y, (width + 2) * f->cellx, f->celly, boxcolour);
  char shown[512] = {};
  int32_t count = length - first;
  if (count > width + 2) count = width + 2;
  if (count > 0) std::memcpy(shown, text + first, static_cast<size_t>(count));
  print(shown, x, y, font, colour, password);
  int32_t cursorx = x + (cursor - first) * f->cellx;
  if (cursor == length) qx_winbox_printfont(" ", cursorx, y, font, colour);
  return cursorx;
}

void drawcursor(int32_t cursorx, int32_t y, const qx_twbfont& f, int32_t colour) {
  line(cursorx, y + f.celly - 1, cursorx + f.cellx, colour);
  if (f.celly > 6) line(cursorx, y + f.celly - 2, cursorx + f.cellx, colour);
}

// Inserts the code at the cursor when the cursor is at most 510, the text
// cut to 510 characters first, so that it never passes 511.
void insertcode(char* text, int32_t& length, int32_t& cursor, int32_t code) {
  if (cursor > 510) return;
  if (length > 510) text[length = 510] = 0;
  std::memmove(text + cursor + 1, text + cursor, static_cast<size_t>(length - cursor + 1));
  text[cursor++] = static_cast<char>(code);
  ++length;
}

void removeat(char* text, int32_t& length, int32_t at) {
  std::memmove(text + at, text + at + 1, static_cast<size_t>(length - at));
  --length;
}

enum : int32_t {
  kinsert = 1,
  khome = 2,
  kend = 3,
  kdelete = 4,
  kbackspace = 8,
  kenter = 13,
  kleft = 19,
  kright = 20,
  kescape = 27,
};

// One key of the line editor; codes it does not know change nothing.
struct lineedit {
  char* text;
  int32_t length, cursor;
  bool insert;

  void key(int32_t code) {
    switch (code) {
      case kbackspace:
        if (cursor > 0) removeat(text, length, --cursor);
        break;
      case kdelete:
        if (cursor < length) removeat(text, length, cursor);
        break;
      case kinsert: insert = !insert; break;
      case kleft:
        if (cursor > 0) --cursor;
        break;
      case kright:
        if (cursor < length) ++cursor;
        break;
      case khome: cursor = 0; break;
      case kend: cursor = length; break;
      default:
        if (!qx_charset_isprintable(code)) break;
        if (!insert && cursor < length) text[cursor++] = static_cast<char>(code);
        else insertcode(text, length, cursor, code);
    }
  }
};

void edit(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font, int32_t colour,
          bool password) {
  int32_t perrow = 0;
  const qx_twbfont* f = drawable(font, perrow);
  if (!f || !text) return;
  if (width > 509) width = 509;
  const int32_t length = editlength(text);
  lineedit e = {text, length, length, true};
  int32_t blink = 0;
  int32_t first = firstshown(e.length, width);
  for (;;) {
    first = keepinview(first, e.cursor, width);
    int32_t cursorx = drawfield(text, e.length, first, e.cursor, width, x, y, boxcolour, font, colour, password);
    blink = (blink + 1) & 31;
    if (blink <= 16) drawcursor(cursorx, y, *f, colour);
    qx_mouse_displaydynamic();
    int32_t key = qx_keyboard_inkey();
    if (key != 0) blink = 0;
    if (key == kenter || key == kescape) return;
    // Every key typed is taken: with none to come the editing ends as it is.
    if (key == 0 && qx_mouse_getleftbutton() != 1 && qx_winbox_unanswerable("Text input")) return;
    if (qx_mouse_getleftbutton() == 1) {
      // A click ends the editing, but what was typed before it is the
      // field's: every character waiting goes in first (up to an Enter or
      // an Escape, which the editing would have ended on anyway).
      for (; key != 0 && key != kenter && key != kescape; key = qx_keyboard_inkey()) e.key(key);
      // The click itself is for what it points at (an Ok, a close box):
      // the next look at the mouse sees it fresh.
      qx_mouse_keepleftbutton();
      return;
    }
    e.key(key);
  }
}

}  // namespace

void qx_winbox_printfont(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour) {
  print(text, x, y, font, colour, false);
}

void qx_winbox_printfontextended(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour, int32_t dark,
                                 int32_t light, int32_t flags) {
  if (dark == -1) dark = qx_winbox_getcolor0();
  if (light == -1) light = qx_winbox_getcolor3();
  const qx_twbfont* f = qx_winbox_getfont(font);
  int32_t underline = 2;
  if (flags == 0) {
    qx_winbox_printfont(text, x, y, font, colour);
    return;
  } else if (flags & 2) {
    qx_winbox_printfont(text, x - 1, y - 1, font, colour);
    qx_winbox_printfont(text, x + 1, y + 1, font, colour);
  } else if (flags & 4) {
    qx_winbox_printfont(text, x - 1, y - 1, font, light);
    qx_winbox_printfont(text, x + 1, y + 1, font, light);
  } else if (flags & 8) {
    qx_winbox_printfont(text, x + 1, y + 1, font, dark);
  } else if (flags & 16) {
    qx_winbox_printfont(text, x - 1, y - 1, font, dark);
    qx_winbox_printfont(text, x + 1, y + 1, font, light);
  } else if (flags & 1) {
    underline = 1;
  } else {
    return;  // only flags above 16: nothing
  }
  qx_winbox_printfont(text, x, y, font, colour);
  if ((flags & 1) && f && text && qx_winbox_installed()) {
    int32_t length = static_cast<int32_t>(strnlen(text, 511));
    box(x, y + f->celly + underline, length * f->cellx, 1, colour);
  }
}

int32_t qx_winbox_getsyntaxcolorfont(const char* text, int32_t column) {
  int32_t state = normal;
  for (int32_t i = 0; text && text[i] && i != column; ++i) syntaxstep(text, i, state);
  return state;
}

void qx_winbox_printpasswordfont(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour) {
  print(text, x, y, font, colour, true);
}

void qx_winbox_inputfont(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                         int32_t colour) {
  edit(text, width, x, y, boxcolour, font, colour, false);
}

void qx_winbox_inputpasswordfont(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                                 int32_t colour) {
  edit(text, width, x, y, boxcolour, font, colour, true);
}

int32_t qx_winbox_inputfontdynamic(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                                   int32_t colour) {
  int32_t perrow = 0;
  const qx_twbfont* f = drawable(font, perrow);
  if (!f || !text) return 0;
  if (width > 509) width = 509;
  int32_t length = editlength(text), cursor = length;
  int32_t first = keepinview(firstshown(length, width), cursor, width);
  int32_t cursorx = drawfield(text, length, first, cursor, width, x, y, boxcolour, font, colour, false);
  drawcursor(cursorx, y, *f, colour);
  int32_t key = qx_keyboard_inkey();
  if (key == kenter) return 1;
  if (key == kbackspace && length > 0) text[length - 1] = 0;
  if (qx_charset_isprintable(key)) insertcode(text, length, cursor, key);
  return 0;
}
