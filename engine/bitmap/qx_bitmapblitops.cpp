// Operations built on the rectangle blit: the whole-bitmap blit, the brush
// line, text in a font of the toolkit's table, the wrap-around shift and the
// two mirrors. They inherit the blit's clipping, modes and factors; the
// shift and the mirrors draw in mode 0 with unit factors from a full copy of
// the bitmap, so 16-, 24- and 32-bit pictures move exactly and 8-bit ones
// pass through the nearest-palette search (equal entries collapse to the
// lowest index).
#include "qx_bitmap.h"

#include <algorithm>

#include "qx_bitmapblend.h"
#include "qx_bitmapdraw.h"
#include "qx_bitmapinternal.h"
#include "qx_driver.h"

namespace {

// The toolkit's font table, as the toolkit hands it over: the addresses of
// its array pointer and its count, so that a table that grows (and moves)
// is read as it is at each call.
constinit qx_twbfont* const* fonttable = nullptr;
constinit const int32_t* fontcount = nullptr;

// The font of the index, or null.
const qx_twbfont* font(int32_t index) {
  if (!fonttable || !fontcount || !*fonttable || index < 0 || index >= *fontcount) return nullptr;
  return &(*fonttable)[index];
}

// Each operation keeps one memo of an 8-bit source's results per source and
// destination over its many small blits.
using qx_bitmapblend::memo;

// Mode 0 with unit factors: the shift and the mirrors move pixels with it.
void copyblock(qx_tbitmap* d, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, qx_tbitmap* s,
               memo* m) {
  qx_bitmap_blit(d, x, y, sx, sy, w, h, s, 0, 255, 255, 255, 255, m);
}

// A raw copy to draw from, or null when the bitmap has no raw pixels or the
// copy cannot be made (the caller then changes nothing).
qx_tbitmap* rawcopy(qx_tbitmap* bitmap) {
  if (!qx_bitmap_rawpixels(bitmap)) return nullptr;
  return qx_bitmap_copy(bitmap);
}

// Mirrors the picture from a copy, one blit per column (columns) or per row:
// column (row) i takes the copy's column (row) size - 1 - i.
void mirror(qx_tbitmap* bitmap, bool columns) {
  qx_tbitmap* copy = rawcopy(bitmap);
  if (!copy) return;
  memo m;
  const int32_t w = bitmap->sizex, h = bitmap->sizey, n = columns ? w : h;
  for (int32_t i = 0; i < n; ++i) {
    if (columns) copyblock(bitmap, i, 0, w - 1 - i, 0, 1, h, copy, &m);
    else copyblock(bitmap, 0, i, 0, h - 1 - i, w, 1, copy, &m);
  }
  qx_bitmap_free(copy);
}

}  // namespace

void qx_bitmap_setfonttable(qx_twbfont* const* fonts, const int32_t* count) {
  fonttable = fonts;
  fontcount = count;
}

void qx_bitmap_drawbitmap(qx_tbitmap* destination, int32_t x, int32_t y, qx_tbitmap* source, int32_t mode,
                          int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb) {
  if (!destination || !source) return;
  qx_bitmap_drawbitmapblock(destination, x, y, 0, 0, source->sizex, source->sizey, source, mode, factora, factorr,
                            factorg, factorb);
}

void qx_bitmap_drawbitmapline(qx_tbitmap* destination, float x1, float y1, float x2, float y2, qx_tbitmap* brush,
                              int32_t mode, int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb) {
  if (!destination || !brush) return;
  // Only the path of the brush's centre is clipped; the blit clips stamps.
  if (!qx_bitmap_clipline(&x1, &y1, &x2, &y2, destination->sizex, destination->sizey)) return;
  float dx = x2 - x1, dy = y2 - y1;
  int32_t length = qx_ftoi(qx_driver_fastsqrt(dx * dx + dy * dy));
  if (length < 0) return;  // not a number
  int32_t side = brush->sizex < brush->sizey ? brush->sizex : brush->sizey;
  // Stamps about a quarter of the smaller brush side apart; one for a line
  // of no length.
  int32_t n = length / ((side >> 2) + 1) + 1;
  float sx = dx / static_cast<float>(n), sy = dy / static_cast<float>(n);
  const int32_t hx = brush->sizex >> 1, hy = brush->sizey >> 1;
  for (int32_t i = 0; i < n; ++i, x1 += sx, y1 += sy)
    qx_bitmap_drawbitmap(destination, qx_ftoi(x1) - hx, qx_ftoi(y1) - hy, brush, mode, factora, factorr, factorg,
                         factorb);
}

void qx_bitmap_drawtext(qx_tbitmap* destination, int32_t x, int32_t y, const char* text, int32_t fontindex,
                        int32_t mode, int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb) {
  const qx_twbfont* f = font(fontindex);
  if (!destination || !text || !f || !f->bitmap) return;
  // A cell wider than the sheet (or of no width) leaves no cell to draw.
  if (f->cellx < 1 || f->bitmap->sizex / f->cellx < 1) return;
  const int32_t perrow = f->bitmap->sizex / f->cellx;
  memo m;
  for (const char* p = text; *p; ++p) {
    const int32_t c = qx_bitmap_fontcode(*f, static_cast<uint8_t>(*p));
    qx_bitmap_blit(destination, x, y, (c - 32) % perrow * f->cellx, (c - 32) / perrow * f->celly, f->cellx, f->celly,
                   f->bitmap, mode, factora, factorr, factorg, factorb, &m);
    x += f->width[c];
  }
}

void qx_bitmap_shift(qx_tbitmap* bitmap, int32_t dx, int32_t dy) {
  if (!bitmap || bitmap->sizex < 1 || bitmap->sizey < 1) return;
  dx %= bitmap->sizex;  // the sign of the dividend: -3 mod 10 is -3
  dy %= bitmap->sizey;
  if (dx == 0 && dy == 0) return;
  qx_tbitmap* copy = rawcopy(bitmap);
  if (!copy) return;
  const int32_t w = bitmap->sizex, h = bitmap->sizey;
  memo out, back;  // bitmap to copy, copy to bitmap
  if (dx > 0) {
    copyblock(copy, dx, 0, 0, 0, w - dx, h, bitmap, &out);
    copyblock(copy, 0, 0, w - dx, 0, dx, h, bitmap, &out);
  } else if (dx < 0) {
    copyblock(copy, 0, 0, -dx, 0, w + dx, h, bitmap, &out);
    copyblock(copy, w + dx, 0, 0, 0, -dx, h, bitmap, &out);
  }
  if (dx != 0) copyblock(bitmap, 0, 0, 0, 0, w, h, copy, &back);
  if (dy > 0) {
    copyblock(copy, 0, dy, 0, 0, w, h - dy, bitmap, &out);
    copyblock(copy, 0, 0, 0, h - dy, w, dy, bitmap, &out);
  } else if (dy < 0) {
    copyblock(copy, 0, 0, 0, -dy, w, h + dy, bitmap, &out);
    copyblock(copy, 0, h + dy, 0, 0, w, -dy, bitmap, &out);
  }
  if (dy != 0) copyblock(bitmap, 0, 0, 0, 0, w, h, copy, &back);
  qx_bitmap_free(copy);
}

void qx_bitmap_hflip(qx_tbitmap* bitmap) { mirror(bitmap, false); }

void qx_bitmap_vflip(qx_tbitmap* bitmap) { mirror(bitmap, true); }
