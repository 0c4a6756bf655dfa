// Depth conversion and resizing: whole-picture reshaping in place. Each
// operation that changes the picture unpacks it first and builds the new
// picture in a fresh block, so a failure (no memory, a damaged packed
// picture) leaves the bitmap exactly as it was; a request that changes
// nothing leaves even a packed bitmap untouched.
//
// The reduction to 8 bits clusters the colours in YUV space, sampling the
// picture from the bottom row up; clusters whose means drift onto the same
// colour are merged every 16th sample of a row, so that they do not waste
// palette entries.
#include "qx_bitmap.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "qx_bitmapinternal.h"
#include "qx_mem.h"
#include "qx_unwind.h"

namespace {

// Gives the bitmap a new raw picture (freeing the old one).
void replace(qx_tbitmap* b, uint8_t* picture, int32_t sizex, int32_t sizey, int32_t bitpixel) {
  qx_mem_dealloc(b->picture, qx_bitmap_source, __LINE__);
  b->picture = picture;
  b->sizex = sizex;
  b->sizey = sizey;
  b->bitpixel = bitpixel;
  b->size = static_cast<int32_t>(qx_bitmap_rawsize(sizex, sizey, bitpixel));
}

// A zero picture of the size and depth, or null (also when its byte count
// does not fit the record's 32-bit size).
uint8_t* newpicture(int64_t sizex, int64_t sizey, int32_t bitpixel) {
  int64_t n = qx_bitmap_rawsize(sizex, sizey, bitpixel);
  if (n < 1 || n > INT32_MAX) return nullptr;
  return static_cast<uint8_t*>(qx_bitmap_zeroblock(n, __LINE__));
}

// A raw picture of a known depth, unpacked when it was packed.
bool raw(qx_tbitmap* b) { return b && qx_bitmap_unpack(b) == 0 && qx_bitmap_knowndepth(b->bitpixel); }

// RGB565 words of n 24-bit pixels, eight at a time where the processor
// shuffles bytes (SSSE3); the rest one by one. Returns the pixels done.
#if defined(__x86_64__)
__attribute__((target("ssse3"))) int64_t rgb565rowswide(const uint8_t* p, uint8_t* out, int64_t n) {
  // Each channel of the eight pixels into the high byte of a word: bytes 0
  // to 15 from the first load, 8 to 23 (pixels 5 to 7) from the second.
  const __m128i r0 = _mm_setr_epi8(-1, 0, -1, 3, -1, 6, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1);
  const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, -1, 13);
  const __m128i g0 = _mm_setr_epi8(-1, 1, -1, 4, -1, 7, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1);
  const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, -1, 11, -1, 14);
  const __m128i b0 = _mm_setr_epi8(-1, 2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1);
  const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8, p += 24, out += 16) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i r = _mm_or_si128(_mm_shuffle_epi8(lo, r0), _mm_shuffle_epi8(hi, r1));
    const __m128i g = _mm_or_si128(_mm_shuffle_epi8(lo, g0), _mm_shuffle_epi8(hi, g1));
    const __m128i b = _mm_or_si128(_mm_shuffle_epi8(lo, b0), _mm_shuffle_epi8(hi, b1));
    const __m128i w = _mm_or_si128(_mm_and_si128(r, _mm_set1_epi16(static_cast<int16_t>(0xF800))),
                                   _mm_or_si128(_mm_and_si128(_mm_srli_epi16(g, 5), _mm_set1_epi16(0x07E0)),
                                                _mm_srli_epi16(b, 11)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), w);
  }
  return i;
}
const bool kShuffles = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

void rgb565rows(const uint8_t* p, uint8_t* out, int64_t n) {
  int64_t i = 0;
#if defined(__x86_64__)
  if (kShuffles) i = rgb565rowswide(p, out, n);
#endif
  for (; i < n; ++i) qx_wr16(out + 2 * i, qx_bitmap_rgb565(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
}

// Every pixel to 16, 24 or 32 bits.
void widen(qx_tbitmap* b, int32_t depth) {
  uint8_t* out = newpicture(b->sizex, b->sizey, depth);
  if (!out) return;
  const int64_t n = static_cast<int64_t>(b->sizex) * b->sizey;
  if (b->bitpixel == 24 && depth == 16) {
    rgb565rows(b->picture, out, n);
    replace(b, out, b->sizex, b->sizey, depth);
    return;
  }
  int32_t c[4];
  for (int64_t i = 0; i < n; ++i) {
    qx_bitmap_readraw(b, i, c);
    uint8_t* p = out + i * (depth / 8);
    if (depth == 16) {
      // An index takes its entry's RGB565 word as the palette holds it.
      qx_wr16(p, b->bitpixel == 8 ? qx_rd16(b->palette + QX_BITMAP_PALETTE565 + 2 * b->picture[i])
                                  : qx_bitmap_rgb565(c[1], c[2], c[3]));
    } else {
      if (depth == 32) *p++ = static_cast<uint8_t>(c[0]);
      p[0] = static_cast<uint8_t>(c[1]), p[1] = static_cast<uint8_t>(c[2]), p[2] = static_cast<uint8_t>(c[3]);
    }
  }
  replace(b, out, b->sizex, b->sizey, depth);
}

// ---- Reduction to 8 bits ----

// Colours are (alpha, Y, U, V); two match when their high bits agree.
typedef int32_t colour[4];

bool match(const int32_t* a, const int32_t* b) {
  return (a[0] & 0xF8) == (b[0] & 0xF8) && (a[1] & 0xFC) == (b[1] & 0xFC) && (a[2] & 0xF8) == (b[2] & 0xF8) &&
         (a[3] & 0xF8) == (b[3] & 0xF8);
}

int64_t distance(const int32_t* a, const int32_t* b) {
  int64_t d = 0;
  for (int32_t k = 0; k < 4; ++k) d += static_cast<int64_t>(a[k] - b[k]) * (a[k] - b[k]);
  return d;
}

// A cluster becomes palette entry of its number. An emptied cluster keeps
// the means it had.
struct cluster {
  int64_t count;
  int64_t sum[4];
  colour mean;
  void add(const int32_t* v, int64_t n = 1) {
    count += n;
    for (int32_t k = 0; k < 4; ++k) sum[k] += v[k] * n;
    for (int32_t k = 0; k < 4; ++k) mean[k] = static_cast<int32_t>(sum[k] / count);
  }
};

void yuv(const int32_t* argb, int32_t* v) {
  v[0] = argb[0];
  qx_bitmap_pixelconvertrgbtoyuv(argb[1], argb[2], argb[3], &v[1], &v[2], &v[3]);
}

// The first non-empty cluster matching the colour, else the first nearest
// non-empty one.
int32_t lookup(const cluster* c, const int32_t* v) {
  int32_t nearest = 0;
  int64_t best = INT64_MAX;
  for (int32_t i = 0; i < 256; ++i) {
    if (!c[i].count) continue;
    if (match(c[i].mean, v)) return i;
    int64_t d = distance(c[i].mean, v);
    if (d < best) best = d, nearest = i;
  }
  return nearest;
}

void sample(cluster* c, const int32_t* v, bool mergetime) {
  int32_t nearest = 0;
  int64_t best = INT64_MAX;
  for (int32_t i = 0; i < 256; ++i) {
    if (!c[i].count || match(c[i].mean, v)) {
      c[i].add(v);
      return;
    }
    int64_t d = distance(c[i].mean, v);
    if (d < best) best = d, nearest = i;
  }
  cluster& n = c[nearest];
  n.add(v);
  if (!mergetime) return;
  for (int32_t i = 0; i < 256; ++i) {
    if (i == nearest || !c[i].count || !match(c[i].mean, n.mean)) continue;
    n.count += c[i].count;
    for (int32_t k = 0; k < 4; ++k) n.sum[k] += c[i].sum[k];
    for (int32_t k = 0; k < 4; ++k) n.mean[k] = static_cast<int32_t>(n.sum[k] / n.count);
    c[i].count = 0;
    std::memset(c[i].sum, 0, sizeof c[i].sum);
  }
}

void reduce(qx_tbitmap* b) {
  const int32_t sx = b->sizex, sy = b->sizey;
  const int64_t n = static_cast<int64_t>(sx) * sy;
  // Mapping a colour scans the clusters, so the answers are kept per
  // colour; pictures repeat their colours a lot.
  struct memo {
    uint32_t key;
    int32_t index;  // -1: empty
  };
  constexpr int32_t kMemo = 1 << 14;
  uint8_t* out = nullptr;
  cluster* c = nullptr;
  memo* cache = nullptr;
  auto release = [&] {
    qx_mem_dealloc(out, qx_bitmap_source, __LINE__);
    qx_mem_dealloc(c, qx_bitmap_source, __LINE__);
    qx_mem_dealloc(cache, qx_bitmap_source, __LINE__);
  };
  {
    qx_tonunwind drop(release);
    out = newpicture(sx, sy, 8);
    c = static_cast<cluster*>(qx_mem_clearalloc(256 * sizeof(cluster), qx_bitmap_source, __LINE__));
    cache = static_cast<memo*>(qx_mem_alloc(kMemo * sizeof(memo), qx_bitmap_source, __LINE__));
  }
  if (!out || !c || !cache) {
    release();
    return;
  }
  // Very large pictures are sampled on a grid of about 2048 x 2048.
  int32_t stepx = 1, stepy = 1;
  if (n > 8388607) stepx = (sx >> 11) + 1, stepy = (sy >> 11) + 1;
  int32_t argb[4], v[4];
  for (int32_t y = sy - 1; y >= 0; y -= stepy)
    for (int32_t x = 0; x < sx; x += stepx) {
      qx_bitmap_readraw(b, static_cast<int64_t>(y) * sx + x, argb);
      yuv(argb, v);
      sample(c, v, (sx - 1 - x) % 16 == 0);
    }

  for (int32_t i = 0; i < kMemo; ++i) cache[i].index = -1;
  for (int64_t i = n - 1; i >= 0; --i) {
    qx_bitmap_readraw(b, i, argb);
    const uint32_t key = static_cast<uint32_t>(argb[0]) << 24 | argb[1] << 16 | argb[2] << 8 | argb[3];
    memo& m = cache[(key * 2654435761u) >> 18];
    if (m.index < 0 || m.key != key) {
      yuv(argb, v);
      m.key = key, m.index = lookup(c, v);
    }
    out[i] = static_cast<uint8_t>(m.index);
  }

  for (int32_t i = 0; i < 256; ++i) {
    uint8_t* e = b->palette + 4 * i;
    int32_t r, g, bl;
    qx_bitmap_pixelconvertyuvtorgb(c[i].mean[1], c[i].mean[2], c[i].mean[3], &r, &g, &bl);
    e[0] = static_cast<uint8_t>(c[i].mean[0]);
    e[1] = static_cast<uint8_t>(r), e[2] = static_cast<uint8_t>(g), e[3] = static_cast<uint8_t>(bl);
  }
  qx_bitmap_palettewords(b->palette);
  replace(b, out, sx, sy, 8);
  qx_mem_dealloc(c, qx_bitmap_source, __LINE__);
  qx_mem_dealloc(cache, qx_bitmap_source, __LINE__);
}

// The canvas of the new size with the pixel at (i, j) taken from the old
// picture at (column(i), row(j)); the rest stays zero.
template <class F, class G>
void reshape(qx_tbitmap* b, int32_t w2, int32_t h2, int32_t columns, int32_t rows, F column, G row) {
  const int32_t bytes = b->bitpixel / 8;
  uint8_t* out = newpicture(w2, h2, b->bitpixel);
  if (!out) return;
  for (int32_t j = 0; j < rows; ++j) {
    const uint8_t* from = b->picture + static_cast<int64_t>(row(j)) * b->sizex * bytes;
    uint8_t* to = out + static_cast<int64_t>(j) * w2 * bytes;
    for (int32_t i = 0; i < columns; ++i) std::memcpy(to + i * bytes, from + column(i) * bytes, bytes);
  }
  replace(b, out, w2, h2, b->bitpixel);
}

}  // namespace

void qx_bitmap_convert(qx_tbitmap* bitmap, int32_t bitpixel) {
  if (!bitmap || !qx_bitmap_knowndepth(bitpixel) || bitmap->bitpixel == bitpixel || !raw(bitmap)) return;
  // The 8-bit reduction reads every depth as its 32-bit conversion would
  // hold it, so it needs no 32-bit copy first.
  if (bitpixel == 8) reduce(bitmap);
  else widen(bitmap, bitpixel);
}

void qx_bitmap_converttoargb16(qx_tbitmap* bitmap) {
  if (!raw(bitmap)) return;
  uint8_t* out = newpicture(bitmap->sizex, bitmap->sizey, 16);
  if (!out) return;
  const int64_t n = static_cast<int64_t>(bitmap->sizex) * bitmap->sizey;
  int32_t c[4];
  for (int64_t i = 0; i < n; ++i) {
    qx_bitmap_readraw(bitmap, i, c);
    qx_wr16(out + 2 * i, static_cast<uint32_t>(qx_bitmap_pixelconvert32to16(c[0], c[1], c[2], c[3])));
  }
  replace(bitmap, out, bitmap->sizex, bitmap->sizey, 16);
}

void qx_bitmap_convertfromargb16(qx_tbitmap* bitmap) {
  if (!bitmap || bitmap->bitpixel != 16 || !raw(bitmap)) return;
  uint8_t* out = newpicture(bitmap->sizex, bitmap->sizey, 32);
  if (!out) return;
  const int64_t n = static_cast<int64_t>(bitmap->sizex) * bitmap->sizey;
  for (int64_t i = 0; i < n; ++i) {
    int32_t c[4];
    qx_bitmap_pixelconvert16to32(qx_rd16(bitmap->picture + 2 * i), &c[0], &c[1], &c[2], &c[3]);
    for (int32_t k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(c[k]);
  }
  replace(bitmap, out, bitmap->sizex, bitmap->sizey, 32);
}

void qx_bitmap_changesize(qx_tbitmap* bitmap, int32_t sizex, int32_t sizey) {
  if (!bitmap || sizex < 1 || sizey < 1 || (sizex == bitmap->sizex && sizey == bitmap->sizey) || !raw(bitmap)) return;
  // Nearest pixel in 8.8 fixed point.
  const int64_t stepx = static_cast<int64_t>(bitmap->sizex) * 256 / sizex;
  const int64_t stepy = static_cast<int64_t>(bitmap->sizey) * 256 / sizey;
  reshape(
      bitmap, sizex, sizey, sizex, sizey, [&](int32_t i) { return static_cast<int32_t>(i * stepx >> 8); },
      [&](int32_t j) { return static_cast<int32_t>(j * stepy >> 8); });
}

void qx_bitmap_setsize(qx_tbitmap* bitmap, int32_t sizex, int32_t sizey) {
  // A canvas without pixels is no picture: sizes below 1 are refused.
  if (!bitmap || sizex < 1 || sizey < 1 || (sizex == bitmap->sizex && sizey == bitmap->sizey) || !raw(bitmap)) return;
  reshape(
      bitmap, sizex, sizey, sizex < bitmap->sizex ? sizex : bitmap->sizex,
      sizey < bitmap->sizey ? sizey : bitmap->sizey, [](int32_t i) { return i; }, [](int32_t j) { return j; });
}
