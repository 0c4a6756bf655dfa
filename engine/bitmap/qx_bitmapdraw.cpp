// Solid-colour drawing into a bitmap of any depth: the filled box and the
// line between two floating-point points.
//
// Both combine one colour with each pixel by the per-pixel rule of the
// solid primitives (qx_bitmapblend.h, rule solid): the colour is used as
// given, not clamped; modes 8 and 9 blend by k(a, fa) and average the alpha
// with it; the keyed modes test the colour's alpha once, so a box or a line
// in mode 6 or 7 is drawn whole or not at all. The modes that do not read
// the destination store one precomputed value (at 8 bits one palette search
// per call instead of one per pixel).
#include "qx_bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "qx_bitmapblend.h"
#include "qx_bitmapdraw.h"
#include "qx_bitmapinternal.h"

namespace {

using namespace qx_bitmapblend;

// What a box or line holds for the whole call.
struct solidcall {
  const uint8_t* pal;
  argb colour;
  int32_t f[4];       // normalised factors
  int32_t k;          // blend weight k(a, fa)
  uint32_t constant;  // the stored bits, for the modes that do not read the destination
};

// One pixel by mode M at depth DD.
template <int32_t M, int32_t DD>
inline void plot(uint8_t* p, const solidcall& c) {
  if constexpr (readsdest(M))
    put<DD>(p, encode<DD>(combine<M, solid, DD>(c.colour, read<DD>(p, c.pal), c.f, c.k), c.pal));
  else
    put<DD>(p, c.constant);
}

// Fills n bytes at q with copies of the first size bytes of the pattern:
// one copy, then the filled part doubled by block copies.
void fillbytes(uint8_t* q, int64_t n, const uint8_t* pattern, int32_t size) {
  int64_t done = std::min<int64_t>(n, size);
  std::memcpy(q, pattern, static_cast<size_t>(done));
  while (done < n) {
    int64_t more = std::min(done, n - done);
    std::memcpy(q + done, q, static_cast<size_t>(more));
    done += more;
  }
}

template <int32_t M, int32_t DD>
void boxrows(uint8_t* p, int64_t pitch, int32_t w, int32_t h, const solidcall& c) {
  if constexpr (!readsdest(M)) {
    // One stored value: the first row is filled with it, the others copy it.
    uint8_t bits[4];
    put<DD>(bits, c.constant);
    const int64_t n = static_cast<int64_t>(w) * (DD / 8);
    fillbytes(p, n, bits, DD / 8);
    for (int32_t j = 1; j < h; ++j) std::memcpy(p + j * pitch, p, static_cast<size_t>(n));
  } else {
    for (int32_t j = 0; j < h; ++j) {
      uint8_t* q = p + j * pitch;
      for (int32_t i = 0; i < w; ++i, q += DD / 8) plot<M, DD>(q, c);
    }
  }
}

// The line's points: n of them from (x, y), stepping by (sx, sy) as a
// running single-precision sum, each truncated towards zero to a pixel. The
// clip keeps the points on the picture; a point that rounding carries past
// an edge is not drawn.
struct points {
  float x, y, sx, sy;
  int32_t n;
};

template <int32_t M, int32_t DD>
void linepoints(uint8_t* picture, int32_t sizex, int32_t sizey, points l, const solidcall& c) {
  for (int32_t i = 0; i < l.n; ++i, l.x += l.sx, l.y += l.sy) {
    int32_t x = qx_ftoi(l.x), y = qx_ftoi(l.y);
    if (x >= 0 && y >= 0 && x < sizex && y < sizey)
      plot<M, DD>(picture + (static_cast<int64_t>(y) * sizex + x) * (DD / 8), c);
  }
}

typedef void (*boxfn)(uint8_t*, int64_t, int32_t, int32_t, const solidcall&);
typedef void (*linefn)(uint8_t*, int32_t, int32_t, points, const solidcall&);

// Tables over mode (outer) and depth (inner).
template <size_t... I>
constexpr std::array<boxfn, sizeof...(I)> boxtable(std::index_sequence<I...>) {
  return {&boxrows<static_cast<int32_t>(I / 4), 8 * static_cast<int32_t>(I % 4 + 1)>...};
}
template <size_t... I>
constexpr std::array<linefn, sizeof...(I)> linetable(std::index_sequence<I...>) {
  return {&linepoints<static_cast<int32_t>(I / 4), 8 * static_cast<int32_t>(I % 4 + 1)>...};
}
constexpr auto kBox = boxtable(std::make_index_sequence<40>());
constexpr auto kLine = linetable(std::make_index_sequence<40>());

// The call's constants; false when the call draws nothing (an unknown mode,
// or a keyed mode whose colour alpha is below 128).
bool prepare(solidcall* c, const qx_tbitmap* b, int32_t mode, int32_t a, int32_t r, int32_t g, int32_t bl,
             int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
  if (static_cast<uint32_t>(mode) > 9 || (keyed(mode) && a < 128)) return false;
  c->pal = b->palette;
  c->colour = {a, r, g, bl};
  c->f[0] = factor(fa), c->f[1] = factor(fr), c->f[2] = factor(fg), c->f[3] = factor(fb);
  c->k = weight(a, c->f[0]);
  // The stored bits of the modes that ignore the destination: mode 0 and 6
  // store the colour, 1 and 7 its modulated form (alpha as the rule gives).
  const argb none{};
  argb v = mode == 0 || mode == 6 ? combine<0, solid, 32>(c->colour, none, c->f, c->k)
                                  : combine<1, solid, 32>(c->colour, none, c->f, c->k);
  switch (b->bitpixel) {
    case 8: c->constant = encode<8>(v, c->pal); break;
    case 16: c->constant = encode<16>(v, c->pal); break;
    case 24: c->constant = encode<24>(v, c->pal); break;
    default: c->constant = encode<32>(v, c->pal); break;
  }
  return true;
}

#if defined(__SSE2__)
// Modes 8 and 9 on 16 bits with a colour inside 0..255: eight words at a
// time by the same blend as the formula.
bool blendbox565(uint8_t* p, int64_t pitch, int32_t w, int32_t h, int32_t mode, const solidcall& c) {
  const argb& s = c.colour;
  if (s.r < 0 || s.r > 255 || s.g < 0 || s.g > 255 || s.b < 0 || s.b > 255 || c.k < 0 || c.k > 256) return false;
  int32_t r = s.r, g = s.g, b = s.b;
  if (mode == 9) r = r * c.f[1] >> 8, g = g * c.f[2] >> 8, b = b * c.f[3] >> 8;
  const __m128i vr = _mm_set1_epi16(static_cast<int16_t>(r)), vg = _mm_set1_epi16(static_cast<int16_t>(g)),
                vb = _mm_set1_epi16(static_cast<int16_t>(b)), vk = _mm_set1_epi16(static_cast<int16_t>(c.k));
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* q = p + j * pitch;
    int32_t i = 0;
    for (; i + 8 <= w; i += 8, q += 16) {
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q), blend565x8(d, vr, vg, vb, vk));
    }
    for (; i < w; ++i, q += 2) mode == 8 ? plot<8, 16>(q, c) : plot<9, 16>(q, c);
  }
  return true;
}
#endif

}  // namespace

bool qx_bitmap_clipline(float* x1, float* y1, float* x2, float* y2, int32_t sizex, int32_t sizey) {
  float sx = *x1, sy = *y1, ex = *x2, ey = *y2;
  if (ey < sy) std::swap(sx, ex), std::swap(sy, ey);
  const float w = static_cast<float>(sizex - 1), h = static_cast<float>(sizey - 1);
  if (ey < 0 || sy > h) return false;
  if (sy < 0) sx = sx + (0 - sy) * (ex - sx) / (ey - sy), sy = 0;
  if (ey > h) ex = (ex - sx) * (h - sy) / (ey - sy) + sx, ey = h;
  if (sx >= 0 && ex < 0) {
    ey = ey + (0 - ex) * (ey - sy) / (ex - sx), ex = 0;
  } else if (sx < 0) {
    if (ex < 0) return false;
    sy = sy + (0 - sx) * (ey - sy) / (ex - sx), sx = 0;
  }
  if (sx <= w && ex > w) {
    ey = (ey - sy) * (w - sx) / (ex - sx) + sy, ex = w;
  } else if (sx > w) {
    if (ex > w) return false;
    sy = (ey - sy) * (w - ex) / (ex - sx) + ey, sx = w;
  }
  *x1 = sx, *y1 = sy, *x2 = ex, *y2 = ey;
  return true;
}

void qx_bitmap_drawline(qx_tbitmap* bitmap, float x1, float y1, float x2, float y2, int32_t alpha, int32_t red,
                        int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                        int32_t factorg, int32_t factorb) {
  if (!qx_bitmap_rawpixels(bitmap)) return;
  if (!qx_bitmap_clipline(&x1, &y1, &x2, &y2, bitmap->sizex, bitmap->sizey)) return;
  solidcall c;
  if (!prepare(&c, bitmap, mode, alpha, red, green, blue, factora, factorr, factorg, factorb)) return;
  // n points, the step dividing by n (not n - 1): the last point falls one
  // step short of the end, and the first pixel may be drawn twice.
  float dx = x2 - x1, dy = y2 - y1;
  float longest = std::fabs(dx) > std::fabs(dy) ? std::fabs(dx) : std::fabs(dy);
  int32_t n = qx_ftoi(longest);
  if (n < 0) return;  // not a number: nothing to step
  ++n;
  points l{x1, y1, dx / static_cast<float>(n), dy / static_cast<float>(n), n};
  kLine[static_cast<size_t>(mode * 4 + depthindex(bitmap->bitpixel))](bitmap->picture, bitmap->sizex, bitmap->sizey,
                                                                      l, c);
}

void qx_bitmap_drawbox(qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha,
                       int32_t red, int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                       int32_t factorg, int32_t factorb) {
  if (!qx_bitmap_rawpixels(bitmap)) return;
  // Half-open ranges; a negative size reaches left of or above (x, y) and
  // leaves that column or row out.
  int64_t x1 = x, y1 = y, x2 = x1 + width, y2 = y1 + height;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  x1 = std::max<int64_t>(x1, 0), x2 = std::min<int64_t>(x2, bitmap->sizex);
  y1 = std::max<int64_t>(y1, 0), y2 = std::min<int64_t>(y2, bitmap->sizey);
  if (x2 <= x1 || y2 <= y1) return;
  solidcall c;
  if (!prepare(&c, bitmap, mode, alpha, red, green, blue, factora, factorr, factorg, factorb)) return;
  const int32_t bytes = bitmap->bitpixel / 8;
  const int64_t pitch = static_cast<int64_t>(bitmap->sizex) * bytes;
  uint8_t* p = bitmap->picture + y1 * pitch + x1 * bytes;
  const int32_t w = static_cast<int32_t>(x2 - x1), h = static_cast<int32_t>(y2 - y1);
#if defined(__SSE2__)
  if (fast() && bitmap->bitpixel == 16 && (mode == 8 || mode == 9) && blendbox565(p, pitch, w, h, mode, c)) return;
#endif
  kBox[static_cast<size_t>(mode * 4 + depthindex(bitmap->bitpixel))](p, pitch, w, h, c);
}
