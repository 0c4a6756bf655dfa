// The screen's own drawing: a pixel, a line and a box of one colour, and
// bitmaps blitted at their size or zoomed, all into the RGB565 back buffer
// through the ten drawing modes.
//
// The back buffer is drawn as a 16-bit bitmap record laid over it, so that
// the screen runs the bitmap module's loops, whose per-pixel code is written
// once for every primitive (qx_bitmapblend.h). Where the screen differs:
//   - the solid primitives clamp the colour to 0..255 first; their modes 8
//     and 9 blend by k(a, fa) as the bitmap box and line do, and the alpha
//     they would produce is not stored;
//   - a pixel in a mode outside 0..9 is drawn as mode 0 (the line and the
//     box draw nothing);
//   - the blitters weigh modes 8 and 9 by k(alpha, fa) for 8- and 32-bit
//     sources and by fa itself for 16- and 24-bit ones, and store the
//     palette's RGB565 word for 8-bit sources in modes 0 and 6 (rule
//     screen);
//   - the zoomed blit takes its factors as given, unnormalised, and clips in
//     20.12 fixed point by its own rule (below).
// With no back buffer (before the first mode set) nothing is drawn.
#include <algorithm>
#include <cstdint>

#include "qx_bitmap.h"
#include "qx_bitmapblend.h"
#include "qx_bitmapdraw.h"
#include "qx_screen.h"

namespace {

using qx_bitmapblend::screen;

// The back buffer as a 16-bit bitmap; false when there is none.
bool view(qx_tbitmap* b) {
  static uint8_t palette[QX_BITMAP_PALETTESIZE];  // never read at 16 bits
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  void* buffer = qx_screen_getbuffer();
  if (!buffer || w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > INT32_MAX / 2) return false;
  *b = qx_tbitmap{};
  b->sizex = w, b->sizey = h, b->bitpixel = 16, b->crunch = 0, b->size = w * h * 2;
  b->palette = palette;
  b->picture = static_cast<uint8_t*>(buffer);
  return true;
}

int32_t clamp(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

void qx_screen_drawpixel(int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green, int32_t blue, int32_t mode,
                         int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb) {
  qx_tbitmap b;
  if (!view(&b)) return;
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(b.sizex) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(b.sizey))
    return;
  if (static_cast<uint32_t>(mode) > 9) mode = 0;
  qx_bitmap_drawbox(&b, x, y, 1, 1, clamp(alpha), clamp(red), clamp(green), clamp(blue), mode, factora, factorr,
                    factorg, factorb);
}

void qx_screen_drawline(float x1, float y1, float x2, float y2, int32_t alpha, int32_t red, int32_t green,
                        int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                        int32_t factorb) {
  qx_tbitmap b;
  if (!view(&b)) return;
  qx_bitmap_drawline(&b, x1, y1, x2, y2, clamp(alpha), clamp(red), clamp(green), clamp(blue), mode, factora, factorr,
                     factorg, factorb);
}

void qx_screen_drawbox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha, int32_t red,
                       int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                       int32_t factorb) {
  qx_tbitmap b;
  if (!view(&b)) return;
  qx_bitmap_drawbox(&b, x, y, width, height, clamp(alpha), clamp(red), clamp(green), clamp(blue), mode, factora,
                    factorr, factorg, factorb);
}

void qx_screen_drawbitmap(int32_t x, int32_t y, qx_tbitmap* bitmap, int32_t mode, int32_t factora, int32_t factorr,
                          int32_t factorg, int32_t factorb) {
  if (!bitmap) return;
  qx_screen_drawbitmapblock(x, y, 0, 0, bitmap->sizex, bitmap->sizey, bitmap, mode, factora, factorr, factorg,
                            factorb);
}

void qx_screen_drawbitmapblock(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width, int32_t height,
                               qx_tbitmap* bitmap, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                               int32_t factorb) {
  qx_tbitmap b;
  if (!bitmap || !view(&b)) return;
  qx_bitmap_blitrule(&b, x, y, sx, sy, width, height, bitmap, mode, factora, factorr, factorg, factorb, screen,
                     nullptr);
}

// The zoom's clip in 20.12 fixed point, wide so that no product wraps. A cut
// destination start moves the source origin by the source distance it stood
// for, rounded down; a cut source start moves the destination start by the
// screen distance it stood for, by the truncated inverse step. The source
// rectangle's size then only shortens the destination. That rounding can
// leave the last samples of a row or column one pixel past the bitmap (a
// 10 x 10 bitmap zoomed to 20 x 20 at x = -5 would sample column 10 last):
// the sampling below shortens the destination until its last sample lies
// inside the bitmap, rows and columns, so nothing outside is ever read.
void qx_screen_drawbitmapzoom(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                              int32_t swidth, int32_t sheight, qx_tbitmap* bitmap, int32_t mode, int32_t factora,
                              int32_t factorr, int32_t factorg, int32_t factorb) {
  qx_tbitmap b;
  if (!bitmap || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0 || !view(&b)) return;
  if (!qx_bitmap_rawpixels(bitmap)) return;
  // 128-bit: a step reaches 2^43 and the clipped sizes grow past 64 bits
  // for the most far-fetched arguments.
  typedef __int128 wide;
  const wide W = b.sizex, H = b.sizey, BW = bitmap->sizex, BH = bitmap->sizey;
  wide dx = x, dy = y, dw = width, dh = height, srcx = sx, srcy = sy, sw = swidth, sh = sheight;
  const wide stepx = sw * 4096 / dw, stepy = sh * 4096 / dh;
  const wide invx = dw * 4096 / sw, invy = dh * 4096 / sh;

  if (dx < 0) {
    const wide k = dx * stepx >> 12;
    dw += dx, dx = 0, sw += k, srcx -= k;
  }
  if (dx + dw > W) {
    const wide e = dx + dw - W;
    sw -= stepx * e >> 12, dw -= e;
  }
  if (dy < 0) {
    const wide k = dy * stepy >> 12;
    srcy -= k, sh += k, dh += dy, dy = 0;
  }
  if (dy + dh > H) {
    const wide e = dy + dh - H;
    sh -= stepy * e >> 12, dh -= e;
  }

  if (srcx >= BW) return;
  if (srcx < 0) {
    const wide k = srcx * invx >> 12;
    dx -= k, dw += k, sw += srcx, srcx = 0;
  }
  if (srcx + sw > BW) dw -= (sw - (BW - srcx)) * invx >> 12;
  if (srcy >= BH) return;
  if (srcy < 0) {
    const wide k = srcy * invy >> 12;
    dy -= k, dh += k, sh += srcy, srcy = 0;
  }
  if (srcy + sh > BH) dh -= (sh - (BH - srcy)) * invy >> 12;
  if (dx >= W || dy >= H || dw <= 0 || dh <= 0) return;
  dw = std::min(dw, W - dx), dh = std::min(dh, H - dy);

  const int32_t f[4] = {factora, factorr, factorg, factorb};
  qx_bitmap_zoomclipped(&b, static_cast<int64_t>(dx), static_cast<int64_t>(dy), static_cast<int64_t>(dw),
                        static_cast<int64_t>(dh), bitmap, static_cast<int64_t>(srcx), static_cast<int64_t>(srcy),
                        static_cast<int64_t>(stepx), static_cast<int64_t>(stepy), mode, f, screen);
}
