// Colour limiting: an 8-bit picture of at most n palette colours by
// popularity over a 65,536-cell histogram.
//
// A pixel's cell is its RGB565 word, or its ARGB 4:4:4:4 word when the
// picture's alpha says something (values between 0 and 255, or both 0 and
// 255) or the picture is black throughout. The n most populated cells win;
// while the pixels of the cells left out are not fewer than 1/128 of those
// in the winners, the cells are merged into coarser ones (one bit less per
// channel each time, seven times at most) and the winners chosen again.
// Each winner's palette entry is the mean of its pixels; every other cell
// takes the nearest entry.
#include "qx_bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qx_bitmapinternal.h"
#include "qx_mem.h"

namespace {

constexpr int32_t kCells = 65536;

// The working arrays of one call, one block.
struct histogram {
  int64_t count[kCells];    // pixels per cell, merged as the cells coarsen; -1 marks a winner
  int64_t scratch[kCells];  // a copy of the counts while choosing, then the fine counts
  int64_t pixels[kCells];   // pixels whose sums the cell holds (merged like count, never marked)
  int64_t sum[kCells][4];   // sums of alpha, red, green, blue
  uint8_t lookup[kCells];   // the palette index of each cell
};

struct layout {
  bool rgb;  // RGB565 cells, else ARGB 4:4:4:4
  int32_t key(const int32_t* c) const {
    return rgb ? static_cast<int32_t>(qx_bitmap_rgb565(c[1], c[2], c[3]))
               : (c[0] >> 4) << 12 | (c[1] >> 4) << 8 | (c[2] & 0xF0) | c[3] >> 4;
  }
  void colour(int32_t i, int32_t* c) const {
    if (rgb) c[0] = 255, c[1] = (i >> 8) & 0xF8, c[2] = (i >> 3) & 0xFC, c[3] = (i & 0x1F) << 3;
    else c[0] = (i >> 8) & 0xF0, c[1] = (i >> 4) & 0xF0, c[2] = i & 0xF0, c[3] = (i & 0x0F) << 4;
  }
  // The cell of the cell colour with each channel kept to the mask's bits.
  int32_t coarse(int32_t i, int32_t mask) const {
    if (rgb) {
      int32_t c[4];
      colour(i, c);
      return static_cast<int32_t>(qx_bitmap_rgb565(c[1] & mask, c[2] & mask, c[3] & mask));
    }
    int32_t j = 0;
    for (int32_t shift = 0; shift < 16; shift += 4) j |= (((i >> shift & 15) << 4 & mask) >> 4) << shift;
    return j;
  }
  int64_t distance(const int32_t* a, const uint8_t* e) const {
    auto sq = [](int64_t v) { return v * v; };
    int64_t d = sq(a[1] - e[1]) + sq(a[2] - e[2]) + sq(a[3] - e[3]);
    return rgb ? d : d + 3 * sq(a[0] - e[0]);
  }
};

// The unmarked cells in order of count, the larger first and the lower key
// on equal counts; only cells holding pixels.
std::vector<int32_t> ranked(const int64_t* count) {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < kCells; ++i)
    if (count[i] > 0) keys.push_back(i);
  std::stable_sort(keys.begin(), keys.end(), [&](int32_t a, int32_t b) { return count[a] > count[b]; });
  return keys;
}

int64_t largest(const int64_t* t) { return *std::max_element(t, t + kCells); }

// The first cell holding m, and the largest value not above m that is left
// once it is marked.
int32_t take(int64_t* current, int64_t* other, int64_t* m) {
  int32_t i = static_cast<int32_t>(std::find(current, current + kCells, *m) - current);
  current[i] = other[i] = -1;
  int64_t next = -1;
  for (int32_t k = 0; k < kCells; ++k)
    if (current[k] <= *m && current[k] > next) next = current[k];
  *m = next;
  return i;
}

}  // namespace

void qx_bitmap_limitcolor(qx_tbitmap* bitmap, int32_t count) {
  if (!bitmap || count > 256) return;
  if (count < 2) count = 2;
  if (count == 256) {
    qx_bitmap_convert(bitmap, 8);
    return;
  }
  if (qx_bitmap_unpack(bitmap) != 0 || !qx_bitmap_knowndepth(bitmap->bitpixel)) return;
  const int64_t n = static_cast<int64_t>(bitmap->sizex) * bitmap->sizey;
  auto* h = static_cast<histogram*>(qx_mem_clearalloc(sizeof(histogram), qx_bitmap_source, __LINE__));
  uint8_t* out = n <= INT32_MAX ? static_cast<uint8_t*>(qx_bitmap_zeroblock(n, __LINE__)) : nullptr;
  if (!h || !out) {
    qx_mem_dealloc(h, qx_bitmap_source, __LINE__);
    qx_mem_dealloc(out, qx_bitmap_source, __LINE__);
    return;
  }
  // Pixels are read as the 32-bit conversion would hold them, so no 32-bit
  // copy is made; an 8-bit picture is read through its old entries while
  // the new ones are built.
  uint8_t entries[QX_BITMAP_PALETTESIZE];
  std::memcpy(entries, bitmap->palette, sizeof entries);
  qx_tbitmap old = *bitmap;
  old.palette = entries;
  int32_t c[4];
  bool zero = false, full = false, between = false, colour = false;
  for (int64_t i = 0; i < n; ++i) {
    qx_bitmap_readraw(&old, i, c);
    zero = zero || c[0] == 0;
    full = full || c[0] == 255;
    between = between || (c[0] > 0 && c[0] < 255);
    colour = colour || c[1] + c[2] + c[3] != 0;
  }
  const layout lay{colour && !between && !(zero && full)};
  for (int64_t i = 0; i < n; ++i) {
    qx_bitmap_readraw(&old, i, c);
    const int32_t k = lay.key(c);
    ++h->count[k], ++h->pixels[k];
    for (int32_t j = 0; j < 4; ++j) h->sum[k][j] += c[j];
  }

  // Coarsen until the chosen cells hold nearly every pixel.
  for (int32_t mask = 0xFF;;) {
    const std::vector<int32_t> keys = ranked(h->count);
    int64_t selected = 0, all = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      all += h->count[keys[i]];
      if (i < static_cast<size_t>(count)) selected += h->count[keys[i]];
    }
    if (all - selected < selected >> 7) break;
    mask = mask << 1 & 0xFF;
    if (mask == 0) break;
    for (int32_t i = 0; i < kCells; ++i) {
      const int32_t j = lay.coarse(i, mask);
      if (j == i || !h->pixels[i]) continue;
      h->count[j] += h->count[i], h->pixels[j] += h->pixels[i];
      for (int32_t k = 0; k < 4; ++k) h->sum[j][k] += h->sum[i][k];
      h->count[i] = h->pixels[i] = 0;
      std::memset(h->sum[i], 0, sizeof h->sum[i]);
    }
  }

  // The winners: the coarse cells by count, then, once they are used up,
  // the fine cells left, then cells without pixels in key order.
  for (int64_t i = 0; i < n; ++i) {
    qx_bitmap_readraw(&old, i, c);
    ++h->scratch[lay.key(c)];
  }
  std::vector<bool> present(kCells);
  for (int32_t i = 0; i < kCells; ++i) present[i] = h->scratch[i] > 0;
  uint8_t* palette = bitmap->palette;
  std::memset(palette, 0, QX_BITMAP_PALETTESIZE);
  int64_t* current = h->count;
  int64_t* other = h->scratch;
  int64_t m = largest(current);
  for (int32_t k = 0; k < count; ++k) {
    if (m == 0) std::swap(current, other), m = largest(current);
    const int32_t i = take(current, other, &m);
    uint8_t* e = palette + 4 * k;
    if (h->pixels[i]) {
      for (int32_t j = 0; j < 4; ++j) e[j] = static_cast<uint8_t>(h->sum[i][j] / h->pixels[i]);
      if (lay.rgb) e[0] = 255;
    } else {
      lay.colour(i, c);
      for (int32_t j = 0; j < 4; ++j) e[j] = static_cast<uint8_t>(c[j]);
    }
    h->lookup[i] = static_cast<uint8_t>(k);
  }
  // Every other cell a pixel falls in takes the first nearest entry.
  for (int32_t i = 0; i < kCells; ++i) {
    if (!present[i] || h->count[i] < 0) continue;
    lay.colour(i, c);
    int64_t best = INT64_MAX;
    for (int32_t k = 0; k < count; ++k) {
      const int64_t d = lay.distance(c, palette + 4 * k);
      if (d < best) best = d, h->lookup[i] = static_cast<uint8_t>(k);
    }
  }

  for (int64_t i = 0; i < n; ++i) {
    qx_bitmap_readraw(&old, i, c);
    out[i] = h->lookup[lay.key(c)];
  }
  for (int32_t k = count; k < 256; ++k) std::memcpy(palette + 4 * k, palette, 4);
  qx_bitmap_palettewords(palette);
  qx_mem_dealloc(bitmap->picture, qx_bitmap_source, __LINE__);
  bitmap->picture = out;
  bitmap->bitpixel = 8;
  bitmap->size = static_cast<int32_t>(n);
  qx_mem_dealloc(h, qx_bitmap_source, __LINE__);
}
