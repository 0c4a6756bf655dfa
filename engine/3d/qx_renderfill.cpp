// qx_render: the untextured fillers (null, wire, the flat and Gouraud
// families) and the triangle set-up they share.
//
// A face is drawn as a fan around its first corner. Each triangle's edges are
// walked into the pipeline's scanline table, one pair of slots per attribute
// (side 0 and side 1); each row then spans xa .. xb - 1 between the sides,
// its depth is clipped through the span list, and the visible runs are
// shaded pixel by pixel. All arithmetic truncates toward zero; colours are
// clamped to 0..255, dithered and packed to RGB565.
//
// Every entry is generated from its row of QX_RENDER_UNTEXTURED, and so is
// its global-state twin (qx_render_immfill<name>), which runs the same row
// drawing over the rows the immediate mode walked.
#include <cstddef>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qx_render.h"
#include "qx_screen.h"

namespace {

enum blend { blend_null, blend_wire, blend_opaque, blend_trans, blend_add, blend_sub, blend_mul };
enum shading { shading_flat, shading_gour };

// Attribute pairs of the scanline table the untextured fillers use.
enum : int32_t { kx = 0, kw = 1, kred = 3, kgreen = 4, kblue = 5 };

inline uint16_t pack565(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// The channel's colour bytes: alpha, red, green, blue.
inline const uint8_t* colourof(const qx_teng3dface* face, int32_t channel) { return face->colour[channel]; }

// One attribute of a point by pair number.
inline float attribute(const qx_teng3dpoint* p, int32_t k) {
  switch (k) {
    case kx: return p->x;
    case kw: return p->w;
    case kred: return p->r;
    case kgreen: return p->g;
    default: return p->b;
  }
}

// Walks the three edges of the triangle for the attribute pairs given; the
// rows ymin .. ymax - 1, or false when the triangle covers no row or rows
// outside the clip box (a face that reached here unclipped draws nothing).
template <int32_t... Pairs>
bool walktriangle(const qx_teng3dpoint* a, const qx_teng3dpoint* b, const qx_teng3dpoint* c, int32_t* ymin,
                  int32_t* ymax) {
  const qx_teng3d& s = qx_eng3d_state;
  const qx_teng3dpoint* p[3] = {a, b, c};
  int32_t y[3];
  for (int32_t i = 0; i < 3; ++i) y[i] = qx_ftoi(p[i]->y);
  int32_t lo = y[0], hi = y[0];
  for (int32_t i = 1; i < 3; ++i) lo = y[i] < lo ? y[i] : lo, hi = y[i] > hi ? y[i] : hi;
  if (lo == hi) return false;
  if (lo < s.clipymin || hi > s.clipymax + 1) return false;
  for (int32_t e = 0; e < 3; ++e) {
    const int32_t f = e == 2 ? 0 : e + 1;
    const int32_t side = y[e] > y[f] ? 1 : 0;
    for (int32_t k : {Pairs...})
      qx_eng3d_walkedge(attribute(p[e], k), y[e], attribute(p[f], k), y[f], QX_ENG3D_SCANLINESTRIDE,
                        s.scanlines + 2 * k + side);
  }
  *ymin = lo;
  *ymax = hi;
  return true;
}

// Calls draw(a, b, c) for each triangle of the face's fan.
template <class Draw>
void eachtriangle(qx_teng3dface* face, Draw draw) {
  const int32_t n = face->pointcount;
  qx_teng3dpoint* p0 = face->first;
  if (n < 3 || !p0) return;
  qx_teng3dpoint* pi = p0->next;
  for (int32_t t = 0; t < n - 2 && pi && pi->next; ++t) {
    draw(p0, pi, pi->next);
    pi = pi->next;
  }
}

// The pixel of one channel value s over the destination channel value dst,
// before the clamp. Wide arithmetic: the global-state fillers' flat colours
// and alphas are not bytes.
template <blend B>
inline int64_t shade(int64_t s, int64_t dst, int64_t a, int64_t d) {
  if constexpr (B == blend_opaque) return s + d;
  if constexpr (B == blend_trans) return dst + (((s - dst) * a) >> 8) + d;
  if constexpr (B == blend_add) return dst + s + d;
  if constexpr (B == blend_sub) return dst - (s - d);
  return ((s * dst) >> 7) + d;
}

inline int32_t clampwide(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v); }

// The flat add of source bytes r, g, b over pixels start..end of a row whose
// dither rows are d0 and d1. Expanded, a destination channel is its field
// shifted up with zero low bits, so dst + s + D truncated back to the field
// is the field plus (s + D) >> 3 (>> 2 for green), saturating at the field's
// top: each pixel is a saturating add of one of four RGB565 addends, which
// repeat with the dither column. The addends are placed at the top of a
// 16-bit lane, where the processor's unsigned saturating add clamps them.
void addrun(uint16_t* row, int32_t start, int32_t end, int32_t r, int32_t g, int32_t b, const int32_t* d0,
            const int32_t* d1) {
  uint16_t addr[4], addg[4], addb[4];
  const int32_t first = (2 * start) & 3;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t c = (first + i) & 3;
    const int32_t ar = (r + d0[c]) >> 3, ag = (g + d1[c]) >> 2, ab = (b + d0[c]) >> 3;
    addr[i] = static_cast<uint16_t>((ar > 31 ? 31 : ar) << 11);
    addg[i] = static_cast<uint16_t>((ag > 63 ? 63 : ag) << 10);
    addb[i] = static_cast<uint16_t>((ab > 31 ? 31 : ab) << 11);
  }
  uint16_t* p = row + start;
  const int32_t count = end - start + 1;
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i vr = _mm_setr_epi16(static_cast<int16_t>(addr[0]), static_cast<int16_t>(addr[1]),
                                    static_cast<int16_t>(addr[2]), static_cast<int16_t>(addr[3]),
                                    static_cast<int16_t>(addr[0]), static_cast<int16_t>(addr[1]),
                                    static_cast<int16_t>(addr[2]), static_cast<int16_t>(addr[3]));
  const __m128i vg = _mm_setr_epi16(static_cast<int16_t>(addg[0]), static_cast<int16_t>(addg[1]),
                                    static_cast<int16_t>(addg[2]), static_cast<int16_t>(addg[3]),
                                    static_cast<int16_t>(addg[0]), static_cast<int16_t>(addg[1]),
                                    static_cast<int16_t>(addg[2]), static_cast<int16_t>(addg[3]));
  const __m128i vb = _mm_setr_epi16(static_cast<int16_t>(addb[0]), static_cast<int16_t>(addb[1]),
                                    static_cast<int16_t>(addb[2]), static_cast<int16_t>(addb[3]),
                                    static_cast<int16_t>(addb[0]), static_cast<int16_t>(addb[1]),
                                    static_cast<int16_t>(addb[2]), static_cast<int16_t>(addb[3]));
  const __m128i red = _mm_set1_epi16(static_cast<int16_t>(0xF800)), green = _mm_set1_epi16(0x07E0);
  for (; i + 8 <= count; i += 8) {
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i vr2 = _mm_and_si128(_mm_adds_epu16(_mm_and_si128(q, red), vr), red);
    const __m128i vg2 = _mm_and_si128(_mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(q, 5), vg), 5), green);
    const __m128i vb2 = _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(q, 11), vb), 11);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_or_si128(_mm_or_si128(vr2, vg2), vb2));
  }
#endif
  for (; i < count; ++i) {
    const uint32_t q = p[i];
    const uint32_t vr2 = (q & 0xF800) + addr[i & 3], vg2 = ((q << 5) & 0xFC00) + addg[i & 3],
                   vb2 = ((q << 11) & 0xF800) + addb[i & 3];
    p[i] = static_cast<uint16_t>((vr2 > 0xFFFF ? 0xF800 : vr2) | ((vg2 > 0xFFFF ? 0xFC00 : vg2) >> 5) |
                                 ((vb2 > 0xFFFF ? 0xF800 : vb2) >> 11));
  }
}

// Shades the run start..end of row y. Flat: r, g, b are the source values;
// Gouraud: 16.16 values stepped per pixel.
template <blend B, shading S>
void shaderun(int32_t y, int32_t start, int32_t end, int32_t r, int32_t g, int32_t b, int32_t dr, int32_t dg,
              int32_t db, int32_t a) {
  const qx_teng3d& s = qx_eng3d_state;
  auto* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(s.backbuffer) +
                                          static_cast<std::ptrdiff_t>(y) * s.linebytes);
  const int32_t* d0 = qx_render_colordither[0][y & 3];
  const int32_t* d1 = qx_render_colordither[1][y & 3];
  // A face's colour bytes; the global-state fillers' wider colours take the
  // general road below.
  if constexpr (B == blend_add && S == shading_flat)
    if ((static_cast<uint32_t>(r) | static_cast<uint32_t>(g) | static_cast<uint32_t>(b)) <= 255)
      return addrun(row, start, end, r, g, b, d0, d1);
  constexpr int32_t shift = S == shading_gour ? 16 : 0;
  int32_t column = (2 * start) & 3;
  for (int32_t x = start; x <= end; ++x) {
    const uint32_t p = row[x];
    const int32_t dstr = static_cast<int32_t>((p >> 8) & 0xF8), dstg = static_cast<int32_t>((p >> 3) & 0xFC),
                  dstb = static_cast<int32_t>((p << 3) & 0xF8);
    const int32_t vr = clampwide(shade<B>(r >> shift, dstr, a, d0[column]));
    const int32_t vg = clampwide(shade<B>(g >> shift, dstg, a, d1[column]));
    const int32_t vb = clampwide(shade<B>(b >> shift, dstb, a, d0[column]));
    row[x] = pack565(vr, vg, vb);
    column = (column + 1) & 3;
    if constexpr (S == shading_gour) {
      r = static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(dr));
      g = static_cast<int32_t>(static_cast<uint32_t>(g) + static_cast<uint32_t>(dg));
      b = static_cast<int32_t>(static_cast<uint32_t>(b) + static_cast<uint32_t>(db));
    }
  }
}

// The colour of one Gouraud span end: a face's channel byte x slot / (w x
// 256); the global-state fillers' slots hold the colour itself, slot / w.
template <bool Global>
inline float spanend(int32_t k, float slot, float w) {
  if constexpr (Global) return slot / w;
  return (static_cast<float>(k) * slot) / (w * 256.0f);
}

// x + n x step in wrapping 32-bit arithmetic.
inline int32_t advance(int32_t v, uint32_t n, int32_t step) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + n * static_cast<uint32_t>(step));
}

// Draws row y of the scanline table: xa .. xb - 1 between its sides, clipped
// against depth, each visible run shaded. colour: the flat source values, or
// the channel bytes that scale a face's Gouraud slots. A global-state row
// reaching past the clip box's sides is skipped whole.
template <blend B, shading S, bool Global>
void drawrow(int32_t y, const int32_t colour[3], int32_t a) {
  const qx_teng3d& s = qx_eng3d_state;
  const float* row = s.scanlines + static_cast<std::ptrdiff_t>(y) * QX_ENG3D_SCANLINESTRIDE;
  int32_t l = 0, r = 1;
  int32_t xa = qx_ftoi(row[0]), xb = qx_ftoi(row[1]);
  if (xa > xb) l = 1, r = 0, xa = qx_ftoi(row[1]), xb = qx_ftoi(row[0]);
  if (static_cast<int64_t>(xb) - 1 < xa) return;
  if (Global && (xa < s.clipxmin || static_cast<int64_t>(xb) - 1 > s.clipxmax)) return;
  int32_t start[3] = {colour[0], colour[1], colour[2]}, step[3] = {0, 0, 0};
  if constexpr (S == shading_gour) {
    const float wl = row[2 + l], wr = row[2 + r];
    const float count = static_cast<float>(static_cast<int64_t>(xb) - xa + 1);
    for (int32_t i = 0; i < 3; ++i) {
      const float lf = spanend<Global>(colour[i], row[2 * (kred + i) + l], wl);
      const float rf = spanend<Global>(colour[i], row[2 * (kred + i) + r], wr);
      start[i] = qx_ftoi(lf);
      step[i] = qx_ftoi((rf - lf) / count);
    }
  }
  const int32_t runs = B == blend_opaque ? qx_render_zspanwrite(xa, row[2 + l], xb - 1, row[2 + r], y)
                                         : qx_render_zspantest(xa, row[2 + l], xb - 1, row[2 + r], y);
  const qx_trenderspan* spans = qx_render_getspanlist();
  for (int32_t i = 0; i < runs; ++i) {
    const uint32_t from = static_cast<uint32_t>(spans[i].start) - static_cast<uint32_t>(xa);
    shaderun<B, S>(y, spans[i].start, spans[i].end, advance(start[0], from, step[0]),
                   advance(start[1], from, step[1]), advance(start[2], from, step[2]), step[0], step[1], step[2],
                   a);
  }
}

template <blend B, shading S>
int32_t fill(qx_teng3dface* face, int32_t channel) {
  if (!face || channel < 0 || channel > 3 || !qx_render_isready()) return 0;
  const uint8_t* c = colourof(face, channel);
  const int32_t colour[3] = {c[1], c[2], c[3]};
  eachtriangle(face, [&](const qx_teng3dpoint* p0, const qx_teng3dpoint* p1, const qx_teng3dpoint* p2) {
    int32_t ymin = 0, ymax = 0;
    const bool rows = S == shading_gour ? walktriangle<kx, kw, kred, kgreen, kblue>(p0, p1, p2, &ymin, &ymax)
                                        : walktriangle<kx, kw>(p0, p1, p2, &ymin, &ymax);
    if (!rows) return;
    for (int32_t y = ymin; y < ymax; ++y) drawrow<B, S, false>(y, colour, c[0]);
  });
  return 0;
}

// The global-state form: the rows and colours of qx_render_immediate.
template <blend B, shading S>
void immfill() {
  const qx_trenderimmediate& m = qx_render_immediate;
  const qx_teng3d& s = qx_eng3d_state;
  if (!qx_render_isready()) return;
  const int32_t colour[3] = {qx_ftoi(m.first.r), qx_ftoi(m.first.g), qx_ftoi(m.first.b)};
  const int32_t from = m.rowmin > s.clipymin ? m.rowmin : s.clipymin;
  int64_t to = static_cast<int64_t>(m.rowmax) - 1;
  if (to > s.clipymax) to = s.clipymax;
  if (to >= s.scanlinerows) to = static_cast<int64_t>(s.scanlinerows) - 1;
  for (int64_t y = from < 0 ? 0 : from; y <= to; ++y) drawrow<B, S, true>(static_cast<int32_t>(y), colour, m.alpha);
}

// One wire line, the end point itself not drawn.
void wireline(const qx_teng3dpoint* a, const qx_teng3dpoint* b, uint16_t colour, uint16_t* buffer) {
  const qx_teng3d& s = qx_eng3d_state;
  uint32_t* zbuffer = qx_render_getzbuffer();
  const float right = s.fclipxmax1 - 1.0f, bottom = s.fclipymax1 - 1.0f;
  float ax = a->x < right ? a->x : right, ay = a->y < bottom ? a->y : bottom;
  float bx = b->x < right ? b->x : right, by = b->y < bottom ? b->y : bottom;
  float aw = a->w, bw = b->w;
  if (by < ay) std::swap(ax, bx), std::swap(ay, by), std::swap(aw, bw);
  // Ends left of or above the clip box never come from clipped faces; such
  // a line is not drawn (nor is one with an end that is not a number).
  if (!(ax >= s.fclipxmin - 1.0f && bx >= s.fclipxmin - 1.0f && ay >= s.fclipymin - 1.0f)) return;
  const float dx = bx - ax, dy = by - ay;
  const float longest = (dx < 0 ? -dx : dx) > dy ? (dx < 0 ? -dx : dx) : dy;
  const int32_t n = qx_ftoi(longest) + 1;
  const float sx = dx / static_cast<float>(n), sy = dy / static_cast<float>(n);
  double d = 512.0 / static_cast<double>(aw);
  const double sd = (512.0 / static_cast<double>(bw) - d) / static_cast<double>(n);
  float x = ax, y = ay;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t column = qx_ftoi(x), row = qx_ftoi(y);
    if (column >= s.clipxmin && column <= s.clipxmax && row >= s.clipymin && row <= s.clipymax) {
      const std::ptrdiff_t at = column + static_cast<std::ptrdiff_t>(row) * s.linepixels;
      const uint32_t depth = static_cast<uint32_t>(qx_dtoi64(d));
      if (zbuffer[at] >= depth) zbuffer[at] = depth, buffer[at] = colour;
    }
    x += sx;
    y += sy;
    d += sd;
  }
}

}  // namespace

namespace {

int32_t fillwire(qx_teng3dface* face, int32_t channel) {
  if (!face || channel != 0 || !qx_render_isready()) return 0;
  auto* buffer = static_cast<uint16_t*>(qx_screen_getbuffer());
  const uint8_t* c = face->colour[0];
  const uint16_t colour = pack565(c[1], c[2], c[3]);
  const qx_teng3dpoint* first = face->first;
  const qx_teng3dpoint* p = first;
  for (int32_t i = 0; i < face->pointcount && p; ++i) {
    const qx_teng3dpoint* q = i + 1 < face->pointcount ? p->next : first;
    if (!q) break;
    wireline(p, q, colour, buffer);
    p = p->next;
  }
  return 0;
}

// A main entry: the trans members draw nothing at alpha 0 and are their
// opaque member at 255.
template <blend B, shading S>
int32_t entry(qx_teng3dface* face, int32_t channel) {
  if constexpr (B == blend_null) {
    return 0;
  } else if constexpr (B == blend_wire) {
    return fillwire(face, channel);
  } else if constexpr (B == blend_trans) {
    if (!face || channel < 0 || channel > 3) return 0;
    const int32_t a = face->colour[channel][0];
    if (a == 0) return 0;
    return a == 255 ? fill<blend_opaque, S>(face, channel) : fill<blend_trans, S>(face, channel);
  } else {
    return fill<B, S>(face, channel);
  }
}

// A global-state entry, the same routing on the immediate mode's alpha.
template <blend B, shading S>
void immentry() {
  const qx_trenderimmediate& m = qx_render_immediate;
  if constexpr (B != blend_null) {
    if (m.rowmin == m.rowmax) return;
    if constexpr (B == blend_trans) {
      if (m.alpha == 0) return;
      if (m.alpha == 255) return immfill<blend_opaque, S>();
    }
    immfill<B, S>();
  }
}

}  // namespace

#define QX_RENDER_DEFINEFILLER(name, b, s)                                  \
  int32_t qx_render_fill##name(qx_teng3dface* face, int32_t channel) {      \
    return entry<blend_##b, shading_##s>(face, channel);                    \
  }
QX_RENDER_UNTEXTURED(QX_RENDER_DEFINEFILLER)
#undef QX_RENDER_DEFINEFILLER

#define QX_RENDER_DEFINEIMMFILLER(name, b, s) \
  QX_RENDER_IMMTWIN_##b(void qx_render_immfill##name() { immentry<blend_##b, shading_##s>(); })
QX_RENDER_UNTEXTURED(QX_RENDER_DEFINEIMMFILLER)
#undef QX_RENDER_DEFINEIMMFILLER
