// The zoomed blit: a rectangle of one bitmap scaled to a rectangle of
// another by nearest-pixel sampling in 20.12 fixed point, through one of the
// ten drawing modes (rule zoom of qx_bitmapblend.h: modes 8 and 9 weigh by
// k(sa, fa), add it to the alpha, and leave pixels of weight 0 alone).
//
// The steps come from the rectangles as given, before any clipping, so a
// clipped zoom keeps the mapping of the whole one. Destination pixel
// (x + i, y + j) samples source column sx + ((i * stepx) >> 12) and row
// sy + ((j * stepy) >> 12). The clip of the destination can leave samples
// outside the source (the source rectangle may also reach past the source
// bitmap); such pixels are not drawn. Since the sampled column grows with i,
// the drawn pixels form one range per axis, found once per call.
#include "qx_bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "qx_bitmapblend.h"
#include "qx_bitmapdraw.h"
#include "qx_bitmapinternal.h"

namespace {

using namespace qx_bitmapblend;

struct zoomspan {
  uint8_t* d;                   // destination pixel (x, y) of the clipped rectangle
  int64_t dpitch;
  const uint8_t* s;             // the source picture
  int64_t spitch;
  int64_t sx, sy, stepx, stepy;  // source origin and 20.12 steps
  int32_t i0, i1, j0, j1;       // the drawn columns and rows, from (x, y)
  bool apart;                   // the source and destination pictures do not overlap
};

template <int32_t M, rule R, int32_t DD, int32_t SD>
void zoomrows(const zoomspan& z, const pixelcall& c) {
  for (int32_t j = z.j0; j < z.j1; ++j) {
    const uint8_t* row = z.s + (z.sy + (j * z.stepy >> 12)) * z.spitch;
    uint8_t* dp = z.d + j * z.dpitch + static_cast<int64_t>(z.i0) * (DD / 8);
    int64_t pos = z.i0 * z.stepx;
    for (int32_t i = z.i0; i < z.i1; ++i, pos += z.stepx, dp += DD / 8)
      pixel<M, R, DD, SD>(dp, row + (z.sx + (pos >> 12)) * (SD / 8), c);
  }
}

// Mode 0 between equal depths stores the sampled pixel's own bytes; copied
// as bytes, in the same order, so a zoom within one picture sees the same
// pixels as the formula's. The columns' source offsets are the same on
// every row and worked out once; between pictures apart, a row that samples
// the same source row as the row above is a copy of it.
template <int32_t B>
void copyrows(const zoomspan& z, const pixelcall&) {
  constexpr int32_t kColumns = 4096;
  const int32_t n = z.i1 - z.i0;
  int64_t offsets[kColumns];
  const bool table = n <= kColumns;
  if (table)
    for (int32_t i = 0; i < n; ++i) offsets[i] = (z.sx + ((z.i0 + i) * z.stepx >> 12)) * B;
  const uint8_t* above = nullptr;
  uint8_t* aboved = nullptr;
  for (int32_t j = z.j0; j < z.j1; ++j) {
    const uint8_t* row = z.s + (z.sy + (j * z.stepy >> 12)) * z.spitch;
    uint8_t* dp = z.d + j * z.dpitch + static_cast<int64_t>(z.i0) * B;
    if (row == above && z.apart) {
      std::memcpy(dp, aboved, static_cast<size_t>(n) * B);
    } else if (table) {
      for (int32_t i = 0; i < n; ++i) std::memcpy(dp + i * B, row + offsets[i], B);
    } else {
      int64_t pos = z.i0 * z.stepx;
      for (int32_t i = 0; i < n; ++i, pos += z.stepx) std::memcpy(dp + i * B, row + (z.sx + (pos >> 12)) * B, B);
    }
    above = row, aboved = dp;
  }
}

typedef void (*zoomfn)(const zoomspan&, const pixelcall&);

// zoomrows for every mode (outer), destination depth and source depth
// (inner); the screen's for RGB565 destinations only.
template <size_t... I>
constexpr std::array<zoomfn, sizeof...(I)> table(std::index_sequence<I...>) {
  return {&zoomrows<static_cast<int32_t>(I / 16), zoom, 8 * static_cast<int32_t>(I / 4 % 4 + 1),
                    8 * static_cast<int32_t>(I % 4 + 1)>...};
}
template <size_t... I>
constexpr std::array<zoomfn, sizeof...(I)> screentable(std::index_sequence<I...>) {
  return {&zoomrows<static_cast<int32_t>(I / 4), screen, 16, 8 * static_cast<int32_t>(I % 4 + 1)>...};
}
constexpr auto kZoom = table(std::make_index_sequence<160>());
constexpr auto kZoomScreen = screentable(std::make_index_sequence<40>());

[[gnu::noinline]] void withmemo(zoomfn run, const zoomspan& z, pixelcall c) {
  memo own;
  c.m = &own;
  run(z, c);
}

// The range [first, last) of n destination positions whose sample
// origin + ((i * step) >> 12) lies in [0, size).
void samplerange(int64_t origin, int64_t step, int64_t n, int64_t size, int32_t* first, int32_t* last) {
  auto at = [&](int64_t i) { return origin + static_cast<int64_t>(static_cast<__int128>(i) * step >> 12); };
  int64_t a = 0, b = n;
  while (a < b && at(a) < 0) ++a;
  while (b > a && at(b - 1) >= size) --b;
  *first = static_cast<int32_t>(a), *last = static_cast<int32_t>(b);
}

}  // namespace

void qx_bitmap_drawbitmapzoom(qx_tbitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t sx, int32_t sy, int32_t swidth, int32_t sheight, qx_tbitmap* source,
                              int32_t mode, int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb) {
  if (!destination || !source || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return;
  bool ok = qx_bitmap_rawpixels(destination);
  ok = qx_bitmap_rawpixels(source) && ok;
  if (!ok) return;
  const int64_t stepx = static_cast<int64_t>(swidth) * 4096 / width;
  const int64_t stepy = static_cast<int64_t>(sheight) * 4096 / height;

  // Destination clip: a cut start moves the source origin by the source
  // distance it stood for, rounded down.
  int64_t dx = x, dy = y, w = width, h = height, srcx = sx, srcy = sy;
  // (The products are taken wider still: a step can reach 2^43.)
  if (dx < 0) srcx -= static_cast<int64_t>(static_cast<__int128>(stepx) * dx >> 12), w += dx, dx = 0;
  if (dx + w > destination->sizex) w -= dx + w - destination->sizex;
  if (dy < 0) srcy -= static_cast<int64_t>(static_cast<__int128>(stepy) * dy >> 12), h += dy, dy = 0;
  if (dy + h > destination->sizey) h -= dy + h - destination->sizey;
  if (srcx >= source->sizex || srcy >= source->sizey) return;

  const int32_t f[4] = {factor(factora), factor(factorr), factor(factorg), factor(factorb)};
  qx_bitmap_zoomclipped(destination, dx, dy, w, h, source, srcx, srcy, stepx, stepy, mode, f, zoom);
}

void qx_bitmap_zoomclipped(qx_tbitmap* destination, int64_t x, int64_t y, int64_t w, int64_t h, qx_tbitmap* source,
                           int64_t sx, int64_t sy, int64_t stepx, int64_t stepy, int32_t mode, const int32_t* f,
                           rule how) {
  if (static_cast<uint32_t>(mode) > 9 || w <= 0 || h <= 0 || stepx < 0 || stepy < 0) return;
  if (how == screen && destination->bitpixel != 16) return;
  // Whatever clip the caller made, nothing lands outside the destination.
  if (x < 0 || y < 0) return;
  w = std::min<int64_t>(w, destination->sizex - x), h = std::min<int64_t>(h, destination->sizey - y);
  if (w <= 0 || h <= 0) return;
  const int32_t db = destination->bitpixel / 8, sb = source->bitpixel / 8;
  zoomspan z;
  z.dpitch = static_cast<int64_t>(destination->sizex) * db;
  z.spitch = static_cast<int64_t>(source->sizex) * sb;
  z.d = destination->picture + y * z.dpitch + x * db;
  z.s = source->picture;
  z.sx = sx, z.sy = sy, z.stepx = stepx, z.stepy = stepy;
  z.apart = destination->picture + destination->size <= source->picture ||
            source->picture + source->size <= destination->picture;
  samplerange(sx, stepx, w, source->sizex, &z.i0, &z.i1);
  samplerange(sy, stepy, h, source->sizey, &z.j0, &z.j1);
  if (z.i0 >= z.i1 || z.j0 >= z.j1) return;

  pixelcall c{destination->palette, source->palette, {f[0], f[1], f[2], f[3]}, nullptr};
  zoomfn run = nullptr;
  const size_t m = static_cast<size_t>(mode), dd = static_cast<size_t>(depthindex(destination->bitpixel)),
               sd = static_cast<size_t>(depthindex(source->bitpixel));
  if (fast() && mode == 0 && db == sb && sb != 1) run = sb == 2 ? &copyrows<2> : sb == 3 ? &copyrows<3> : &copyrows<4>;
  if (!run) run = how == screen ? kZoomScreen[m * 4 + sd] : kZoom[m * 16 + dd * 4 + sd];
  if (fast() && source->bitpixel == 8 && !readsdest(mode))
    withmemo(run, z, c);
  else
    run(z, c);
}
