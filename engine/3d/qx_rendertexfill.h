// qx_rendertexfill: the textured fillers' drawing, every filler an
// instantiation of fill<> over the policies of its row in qx_rendertex.h.
// Included by the objects that instantiate them: qx_rendertex.cpp (the
// global-state twins and the registries) and the four objects of the main
// entries, by row kind and build (plain, or AVX2), which the compiler then
// works on side by side.
//
// A call first runs its row's routing checks; then, when the buffers are
// ready and every texture it reads is present in its layout class (format 0
// for palettised entries, 3 or 4 for the 512 x 512 ones), it walks the fan
// like the untextured fillers and shades each visible run. Texture
// coordinates are perspective-correct at every 16th pixel and stepped in
// 16.16 (palettised) or 17.15 integers between; colours are 16.16 values
// stepped per pixel. No pixel loop tests the blend or the layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "qx_bitmap.h"
#include "qx_rendertex.h"

// Each filler's two builds; qx_render_fill<name> chooses between them.
#define QX_RENDERTEX_DECLAREBUILDS(name, ...)                               \
  int32_t qx_render_plainfill##name(qx_teng3dface* face, int32_t channel); \
  int32_t qx_render_widefill##name(qx_teng3dface* face, int32_t channel);
QX_RENDER_TEXTURED(QX_RENDERTEX_DECLAREBUILDS)
#undef QX_RENDERTEX_DECLAREBUILDS

namespace {


enum rows { rows_own, rows_envbump, rows_parallax };
enum colours { colour_face, colour_gourown, colour_gourlast };
enum layouts { layout_pal, layout_rgb565, layout_argb4444, layout_route };
enum blends { blend_opaque, blend_trans, blend_add, blend_sub, blend_mul, blend_binary, blend_alpha };

// The coordinate dithers, sixteenths of a texel in 16 and 15 fraction bits.
constexpr int32_t texdither256[4][4] = {
    {0, 32768, 8192, 40960}, {49152, 16384, 57344, 24576}, {12288, 45056, 4096, 36864}, {61440, 28672, 53248, 20480}};
constexpr int32_t texdither512[4][4] = {
    {0, 16384, 4096, 20480}, {24576, 8192, 28672, 12288}, {6144, 22528, 2048, 18432}, {30720, 14336, 26624, 10240}};

// Attribute pairs of the scanline table.
enum : int32_t { kx = 0, kw = 1, kred = 3, ku = 6, kv = 7, ku2 = 8, kv2 = 9 };

inline int32_t wrapadd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapmul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// ---- Textures ----

struct texture {
  const uint8_t* picture;
  const uint8_t* palette;  // 256 entries of alpha, red, green, blue
};

// Inline: some objects that include this reach them only through templates
// they do not instantiate.
inline const qx_trendertexture* recordof(const qx_tmaterial3d* slot) {
  return slot ? static_cast<const qx_trendertexture*>(slot->handle3d) : nullptr;
}
inline const qx_trendertexture* recordof(const qx_teng3dface* face, int32_t channel) {
  return recordof(face->material[channel]);
}

// The texture of a record when it can be read in the layout's class.
template <layouts L>
bool gettexture(const qx_trendertexture* r, texture* t) {
  if (!r || !r->bitmap || !r->bitmap->picture) return false;
  if (L == layout_pal ? r->format != 0 : r->format != 3 && r->format != 4) return false;
  if (L == layout_pal && !r->bitmap->palette) return false;
  t->picture = r->bitmap->picture;
  t->palette = r->bitmap->palette;
  return true;
}
template <layouts L>
bool gettexture(const qx_teng3dface* face, int32_t channel, texture* t) {
  return gettexture<L>(recordof(face, channel), t);
}

// The channel whose texture decides between the RGB565 and ARGB4444 twins.
template <rows R>
int32_t formatchannel(const qx_teng3dface* face, int32_t channel) {
  return R == rows_envbump ? face->channelcount - 1 : channel;
}

// ---- Routing checks: true when the call is done ----
// run() routes a face filler, runimm() its global-state twin on the state of
// the immediate mode, passing the call to the twin of the named filler.

// The global-state twin of a main entry (specialised below for every entry
// that has one).
template <qx_trenderfiller F>
constexpr qx_trenderimmfiller immtwin = nullptr;

template <qx_trenderfiller F>
void callimmtwin() {
  static_assert(immtwin<F> != nullptr, "a global-state entry routes to an entry without a twin");
  immtwin<F>();
}

struct alphazero {
  template <rows R>
  static bool run(qx_teng3dface* face, int32_t channel) {
    return face->colour[channel][0] == 0;
  }
  static bool runimm() { return qx_render_immediate.alpha == 0; }
};

template <qx_trenderfiller F>
struct alphafull {
  template <rows R>
  static bool run(qx_teng3dface* face, int32_t channel) {
    if (face->colour[channel][0] != 255) return false;
    F(face, channel);
    return true;
  }
  static bool runimm() {
    if (qx_render_immediate.alpha != 255) return false;
    callimmtwin<F>();
    return true;
  }
};

template <qx_trenderfiller F>
struct format4 {
  template <rows R>
  static bool run(qx_teng3dface* face, int32_t channel) {
    const int32_t c = formatchannel<R>(face, channel);
    const qx_trendertexture* r = c >= 0 && c < 4 ? recordof(face, c) : nullptr;
    if (!r || r->format != 4) return false;
    F(face, channel);
    return true;
  }
  static bool runimm() {
    const qx_trendertexture* r = recordof(qx_render_immediate.material);
    if (!r || r->format != 4) return false;
    callimmtwin<F>();
    return true;
  }
};

// The height texture is the next channel's: without one nothing is drawn.
struct channelguard {
  template <rows R>
  static bool run(qx_teng3dface* face, int32_t channel) {
    return channel + 1 >= face->channelcount;
  }
};

template <qx_trenderfiller F>
struct always {
  template <rows R>
  static bool run(qx_teng3dface* face, int32_t channel) {
    F(face, channel);
    return true;
  }
  static bool runimm() {
    callimmtwin<F>();
    return true;
  }
};

// ---- The span state ----

// The values a run of pixels steps: K texture coordinates, three colours,
// the depth of the binary blends.
template <int32_t K>
struct spanstate {
  int32_t coord[K];
  int32_t coordstep[K];
  int32_t colour[3];
  int32_t colourstep[3];
  double depth;
  double depthstep;
  int32_t column;
};

// What a call reads once: textures, colour bytes, the rows' base.
struct callstate {
  texture tex;     // the drawn texture (environment for envbump, colour for parallax)
  texture second;  // bump (envbump) or height (parallax)
  int32_t k[3];    // colour of the face-colour entries: bytes, or any value in the global state
  int32_t alpha;   // a byte, or any value in the global state
};

inline void widen565(uint32_t t, int32_t* c) {
  c[0] = static_cast<int32_t>((t >> 8) & 0xF8);
  c[1] = static_cast<int32_t>((t >> 3) & 0xFC);
  c[2] = static_cast<int32_t>((t << 3) & 0xF8);
}
inline void widen4444(uint32_t t, int32_t* c) {
  c[0] = static_cast<int32_t>((t >> 4) & 0xF0);
  c[1] = static_cast<int32_t>(t & 0xF0);
  c[2] = static_cast<int32_t>((t << 4) & 0xF0);
}
template <layouts L>
inline void widen(uint32_t t, int32_t* c) {
  if (L == layout_rgb565)
    widen565(t, c);
  else
    widen4444(t, c);
}

inline uint32_t word(const uint8_t* picture, uint32_t index) {
  return reinterpret_cast<const uint16_t*>(picture)[index];
}
// A texel index from 16.16 (256 x 256) or 17.15 (512 x 512) coordinates.
inline uint32_t at256(int32_t u, int32_t v) {
  return static_cast<uint32_t>(((u >> 16) & 0xFF) | ((v >> 8) & 0xFF00));
}
inline uint32_t at512(int32_t u, int32_t v) {
  return static_cast<uint32_t>(((u >> 15) & 0x1FF) | ((v >> 6) & 0x3FE00));
}

// The texels of count pixels (at most kblock) from the span state's
// coordinates, stepped as the pixels are: the raw palette entry or texture
// word of each, so that the loop holds nothing but the address arithmetic
// and the loads, and the loads of a whole block are in flight together.
constexpr int32_t kblock = 16;

template <rows R, layouts L, int32_t K>
inline void fetch(const callstate& cs, const spanstate<K>& st, int32_t y, int32_t count, uint32_t* out) {
  const int32_t* td = (L == layout_pal || R != rows_own ? texdither256 : texdither512)[y & 3];
  int32_t c[K];
  for (int32_t k = 0; k < K; ++k) c[k] = st.coord[k];
  int32_t column = st.column;
  const uint8_t* picture = cs.tex.picture;
  const uint8_t* palette = cs.tex.palette;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = td[column];
    uint32_t e;
    if constexpr (R == rows_own) {
      if constexpr (L == layout_pal) {
        std::memcpy(&e, palette + 4 * picture[at256(wrapadd(c[0], d), wrapadd(c[1], d))], 4);
      } else {
        e = word(picture, at512(wrapadd(c[0], d), wrapadd(c[1], d)));
      }
    } else if constexpr (R == rows_envbump) {
      // c: environment u, v, bump u, v.
      if constexpr (L == layout_pal) {
        const uint8_t* b = cs.second.palette + 4 * cs.second.picture[at256(c[2], c[3])];
        const int32_t du = b[1] - 128, dv = b[2] - 128;
        const int32_t col = ((wrapadd(c[0], d) >> 16) - du) & 0xFF;
        const int32_t row = ((wrapadd(c[1], d) >> 16) - dv) & 0xFF;
        std::memcpy(&e, palette + 4 * picture[col | row << 8], 4);
      } else {
        int32_t b[3];
        const int32_t bc = (wrapadd(c[2], d) >> 15) & 0x1FF, br = (wrapadd(c[3], d) >> 15) & 0x1FF;
        widen<L>(word(cs.second.picture, static_cast<uint32_t>(bc + 512 * br)), b);
        const int32_t du = b[0] - 128, dv = b[1] - 128;
        const int32_t col = ((wrapadd(c[0], d) >> 15) - 2 * du) & 0x1FF;
        const int32_t row = ((wrapadd(c[1], d) >> 15) - 2 * dv) & 0x1FF;
        e = word(picture, static_cast<uint32_t>(col + 512 * row));
      }
    } else {
      // c: u, v of the drawn channel, u, v of the direction channel.
      const int32_t u = wrapadd(c[0], d), v = wrapadd(c[1], d);
      const int32_t du = (c[2] >> 11) - 4096, dv = (c[3] >> 11) - 4096;
      if constexpr (L == layout_pal) {
        const int32_t h = cs.second.palette[4 * cs.second.picture[at256(u, v)] + 3] - 128;
        std::memcpy(&e, palette + 4 * picture[at256(wrapadd(u, wrapmul(h, du)), wrapadd(v, wrapmul(h, dv)))], 4);
      } else {
        int32_t hc[3];
        widen<L>(word(cs.second.picture, at512(u, v)), hc);
        const int32_t h = hc[2] - 128;
        e = word(picture, at512(wrapadd(u, wrapmul(h, du)), wrapadd(v, wrapmul(h, dv))));
      }
    }
    out[i] = e;
    for (int32_t k = 0; k < K; ++k) c[k] = wrapadd(c[k], st.coordstep[k]);
    column = (column + 1) & 3;
  }
}

// A fetched texel as red, green, blue and alpha (where the layout has it).
template <layouts L>
inline void decode(uint32_t e, int32_t* t) {
  if constexpr (L == layout_pal) {
    // A palette entry's bytes in memory order: alpha, red, green, blue.
    uint8_t b[4];
    std::memcpy(b, &e, 4);
    t[0] = b[1], t[1] = b[2], t[2] = b[3], t[3] = b[0];
  } else {
    widen<L>(e, t);
    t[3] = static_cast<int32_t>((e >> 8) & 0xF0);
  }
}

// Shades count pixels of row from x on, advancing the span state. The
// arithmetic is as wide as the values need: a face's colours and alpha are
// bytes, so 32 bits hold every product; the global-state ones are any int.
template <rows R, colours C, layouts L, blends B, int32_t K, bool Global>
void shade(const callstate& call, spanstate<K>& state, uint16_t* row, uint32_t* zrow, int32_t x, int32_t count,
           int32_t y) {
  using wide = std::conditional_t<Global, int64_t, int32_t>;
  // Local copies: the pixel stores could otherwise alias them, and every
  // value would be reloaded after each store.
  const callstate cs = call;
  spanstate<K> st = state;
  // The colour dither of this row from column 0 on, repeated so that a
  // block of pixels starting at any column reads it in one stretch.
  int32_t dither0[kblock + 4], dither1[kblock + 4];
  for (int32_t i = 0; i < kblock + 4; ++i)
    dither0[i] = qx_render_colordither[0][y & 3][i & 3], dither1[i] = qx_render_colordither[1][y & 3][i & 3];
  const wide k[3] = {static_cast<wide>(cs.k[0]), static_cast<wide>(cs.k[1]), static_cast<wide>(cs.k[2])};
  while (count > 0) {
    const int32_t n = count < kblock ? count : kblock;
    uint32_t texels[kblock];
    fetch<R, L, K>(cs, st, y, n, texels);
    const int32_t* d0 = dither0 + st.column;
    const int32_t* d1 = dither1 + st.column;
    uint16_t* out = row + x;
    for (int32_t i = 0; i < n; ++i) {
      int32_t t[4];
      decode<L>(texels[i], t);
      wide s[3];
      for (int32_t c = 0; c < 3; ++c) {
        if constexpr (C == colour_face)
          s[c] = (static_cast<wide>(t[c]) * k[c]) >> 8;
        else
          s[c] = static_cast<wide>(((wrapadd(st.colour[c], wrapmul(st.colourstep[c], i)) >> 16) * t[c]) >> 8);
      }
      bool draw = true;
      if constexpr (B == blend_binary) draw = t[3] >= 128;
      if (draw) {
        wide dst[3] = {};
        if constexpr (B != blend_opaque && B != blend_binary) {
          const uint32_t p = out[i];
          dst[0] = static_cast<wide>((p >> 8) & 0xF8), dst[1] = static_cast<wide>((p >> 3) & 0xFC),
          dst[2] = static_cast<wide>((p << 3) & 0xF8);
        }
        const int32_t dither[3] = {d0[i], d1[i], d0[i]};
        wide a = static_cast<wide>(cs.alpha);
        if constexpr (B == blend_alpha) a = (static_cast<wide>(t[3]) * static_cast<wide>(cs.alpha)) >> 8;
        int32_t v[3];
        for (int32_t c = 0; c < 3; ++c) {
          wide o;
          if constexpr (B == blend_opaque || B == blend_binary)
            o = s[c];
          else if constexpr (B == blend_trans || B == blend_alpha)
            o = dst[c] + (((s[c] - dst[c]) * a) >> 8);
          else if constexpr (B == blend_add)
            o = dst[c] + s[c];
          else if constexpr (B == blend_sub)
            o = dst[c] - s[c];
          else
            o = (s[c] * dst[c]) >> 7;
          o += dither[c];
          v[c] = o < 0 ? 0 : o > 255 ? 255 : static_cast<int32_t>(o);
        }
        out[i] = static_cast<uint16_t>(((v[0] & 0xF8) << 8) | ((v[1] & 0xFC) << 3) | (v[2] >> 3));
        if constexpr (B == blend_binary) zrow[x + i] = static_cast<uint32_t>(qx_dtoi64(st.depth));
      }
      if constexpr (B == blend_binary) st.depth += st.depthstep;
    }
    for (int32_t kk = 0; kk < K; ++kk) st.coord[kk] = wrapadd(st.coord[kk], wrapmul(st.coordstep[kk], n));
    if constexpr (C != colour_face)
      for (int32_t c = 0; c < 3; ++c) st.colour[c] = wrapadd(st.colour[c], wrapmul(st.colourstep[c], n));
    st.column = (st.column + n) & 3;
    x += n;
    count -= n;
  }
  state = st;
}

// The attributes of a point in the order the fillers walk them: x, w, the
// sampled u', v', then (two-texture rows) the second u', v', then (Gouraud
// colours) red, green and blue as the channel's bytes times the point's
// colour over 256.
template <rows R, int32_t P>
inline void attributes(const qx_teng3dpoint* p, int32_t channel, int32_t last, const float* k, float* out) {
  const int32_t first = R == rows_envbump ? last : channel, second = R == rows_envbump ? channel : last;
  out[0] = p->x, out[1] = p->w, out[2] = p->u[first], out[3] = p->v[first];
  int32_t i = 4;
  if constexpr (R != rows_own) out[i++] = p->u[second], out[i++] = p->v[second];
  if constexpr (P > 4 + (R != rows_own ? 2 : 0)) {
    out[i++] = (k[0] * p->r) * (1.0f / 256.0f);
    out[i++] = (k[1] * p->g) * (1.0f / 256.0f);
    out[i++] = (k[2] * p->b) * (1.0f / 256.0f);
  }
}

// Rows whose depth and colour are asked for ahead of their drawing: a row's
// depth test and texel fetches then overlap the memory latency of the rows
// that follow, rather than waiting for each row's lines in turn.
constexpr int32_t kprefetchrows = 8;

// Asks for the depth and colour lines of row y between its sides, within
// the clip box. Only a hint: nothing is read or written.
inline void prefetchrow(int32_t y) {
  const qx_teng3d& s = qx_eng3d_state;
  if (y < s.clipymin || y > s.clipymax) return;
  const float* row = s.scanlines + static_cast<std::ptrdiff_t>(y) * QX_ENG3D_SCANLINESTRIDE;
  int32_t a = qx_ftoi(row[0]), b = qx_ftoi(row[1]);
  if (a > b) std::swap(a, b);
  if (a < s.clipxmin) a = s.clipxmin;
  if (b > s.clipxmax) b = s.clipxmax;
  if (a > b) return;
  const uint32_t* zrow = qx_render_getzbuffer() + static_cast<std::ptrdiff_t>(y) * s.linepixels;
  const auto* line = reinterpret_cast<const uint8_t*>(s.backbuffer) + static_cast<std::ptrdiff_t>(y) * s.linebytes;
  for (int32_t x = a & ~15; x <= b; x += 16) __builtin_prefetch(zrow + x, 1);
  for (int32_t x = a & ~31; x <= b; x += 32) __builtin_prefetch(line + 2 * x, 1);
}

// Draws row y of the scanline table: xl .. xr - 1 between its sides,
// clipped against depth, each visible run shaded in blocks of 16 pixels
// re-aimed at the exact coordinates. A global-state row reaching past the
// clip box's sides is skipped whole.
template <rows R, colours C, layouts L, blends B, bool Global>
void drawrow(const callstate& cs, int32_t y) {
  constexpr int32_t K = R == rows_own ? 2 : 4;
  // Own coordinates divide by w; the two-texture families multiply by one
  // reciprocal per block.
  constexpr bool reciprocal = R != rows_own;
  constexpr bool gouraud = C != colour_face;
  const qx_teng3d& s = qx_eng3d_state;
  uint32_t* zbuffer = qx_render_getzbuffer();
  const float* row = s.scanlines + static_cast<std::ptrdiff_t>(y) * QX_ENG3D_SCANLINESTRIDE;
  int32_t l = 0, r = 1;
  int32_t xl = qx_ftoi(row[0]), xr = qx_ftoi(row[1]);
  if (xl > xr) l = 1, r = 0, xl = qx_ftoi(row[1]), xr = qx_ftoi(row[0]);
  if (static_cast<int64_t>(xr) - 1 < xl) return;
  if (Global && (xl < s.clipxmin || static_cast<int64_t>(xr) - 1 > s.clipxmax)) return;
  const int64_t pixels1 = static_cast<int64_t>(xr) - xl + 1;
  const float count = static_cast<float>(pixels1);
  const float wl = row[2 * kw + l], wr = row[2 * kw + r];
  const float dw = (wr - wl) / count, dw16 = 16.0f * dw;
  float cl[K], dc[K], dc16[K];
  for (int32_t k = 0; k < K; ++k) {
    cl[k] = row[2 * (ku + k) + l];
    dc[k] = (row[2 * (ku + k) + r] - cl[k]) / count;
    dc16[k] = 16.0f * dc[k];
  }
  int32_t colourstart[3] = {}, colourstep[3] = {};
  if constexpr (gouraud)
    for (int32_t c = 0; c < 3; ++c) {
      const float left = row[2 * (kred + c) + l] / wl, right = row[2 * (kred + c) + r] / wr;
      colourstart[c] = qx_ftoi(left);
      colourstep[c] =
          static_cast<int32_t>((static_cast<int64_t>(wrapmul(qx_ftoi(right - left), 16)) / pixels1) >> 4);
    }
  const int32_t runs = B == blend_opaque ? qx_render_zspanwrite(xl, wl, xr - 1, wr, y)
                                         : qx_render_zspantest(xl, wl, xr - 1, wr, y);
  const qx_trenderspan* spans = qx_render_getspanlist();
  auto* line = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(s.backbuffer) +
                                           static_cast<std::ptrdiff_t>(y) * s.linebytes);
  uint32_t* zrow = zbuffer + static_cast<std::ptrdiff_t>(y) * s.linepixels;
  double depth0 = 0, depthstep = 0;
  if constexpr (B == blend_binary) {
    depth0 = 512.0 / static_cast<double>(wl);
    depthstep = (512.0 / static_cast<double>(wr) - depth0) / static_cast<double>(pixels1 - 1);
  }
  for (int32_t run = 0; run < runs; ++run) {
    const int32_t xs = spans[run].start, xe = spans[run].end;
    spanstate<K> st{};
    const float off = static_cast<float>(static_cast<int64_t>(xs) - xl);
    const int32_t steps = static_cast<int32_t>(static_cast<int64_t>(xs) - xl);
    for (int32_t c = 0; c < 3; ++c)
      st.colour[c] = wrapadd(colourstart[c], wrapmul(colourstep[c], steps)), st.colourstep[c] = colourstep[c];
    if constexpr (B == blend_binary) {
      st.depth = depth0 + depthstep * static_cast<double>(steps);
      st.depthstep = depthstep;
    }
    float w = wl + off * dw;
    float cur[K], exact[K];
    for (int32_t k = 0; k < K; ++k) cur[k] = cl[k] + off * dc[k];
    if constexpr (reciprocal) {
      const float iw = 1.0f / w;
      for (int32_t k = 0; k < K; ++k) exact[k] = cur[k] * iw;
    } else {
      for (int32_t k = 0; k < K; ++k) exact[k] = cur[k] / w;
    }
    st.column = (2 * xs) & 3;
    int32_t x = xs;
    const int32_t blocks = static_cast<int32_t>((static_cast<int64_t>(xe) - xs + 1) >> 4);
    for (int32_t b = 0; b < blocks; ++b) {
      w += dw16;
      float next[K];
      if constexpr (reciprocal) {
        const float iw = 1.0f / w;
        for (int32_t k = 0; k < K; ++k) cur[k] += dc16[k], next[k] = cur[k] * iw;
      } else {
        for (int32_t k = 0; k < K; ++k) cur[k] += dc16[k], next[k] = cur[k] / w;
      }
      for (int32_t k = 0; k < K; ++k) {
        st.coord[k] = qx_ftoi(exact[k]);
        st.coordstep[k] = qx_ftoi(next[k] - exact[k]) >> 4;
      }
      shade<R, C, L, B, K, Global>(cs, st, line, zrow, x, 16, y);
      x += 16;
      for (int32_t k = 0; k < K; ++k) exact[k] = next[k];
    }
    const int32_t rest = static_cast<int32_t>((static_cast<int64_t>(xe) - xs + 1) & 15);
    if (rest > 0) {
      const float offe = static_cast<float>(static_cast<int64_t>(xe) - xl);
      const float we = wl + offe * dw;
      const float fr = static_cast<float>(rest);
      if constexpr (reciprocal) {
        const float iwe = 1.0f / we, ir = 1.0f / fr;
        for (int32_t k = 0; k < K; ++k)
          st.coordstep[k] = qx_ftoi(((cl[k] + offe * dc[k]) * iwe - exact[k]) * ir);
      } else {
        for (int32_t k = 0; k < K; ++k) st.coordstep[k] = qx_ftoi(((cl[k] + offe * dc[k]) / we - exact[k]) / fr);
      }
      for (int32_t k = 0; k < K; ++k) st.coord[k] = qx_ftoi(exact[k]);
      st.column = (2 * xs) & 3;
      shade<R, C, L, B, K, Global>(cs, st, line, zrow, x, rest, y);
    }
  }
}

// The most attributes a textured filler walks per edge.
constexpr int32_t kmaxpairs = 9;

// Walks P attributes of the edge from a to b (values in the order of pairs)
// into their slots of the scanline table: entry 1 of each pair when the edge
// runs up the screen, entry 0 otherwise. Each attribute gets exactly what
// qx_eng3d_walkedge gives it on its own: the value at the upper end, then
// the difference over the row count plus one added once per row.
template <int32_t P>
inline void walkedges(const float* a, int32_t ya, const float* b, int32_t yb, const int32_t* pairs, float* table) {
  const int32_t side = ya > yb ? 1 : 0;
  if (yb < ya) std::swap(a, b), std::swap(ya, yb);
  const int32_t n = yb - ya;
  if (n == 0) return;
  const float count = static_cast<float>(n + 1);
  float v[P], step[P];
  for (int32_t i = 0; i < P; ++i) v[i] = a[i], step[i] = (b[i] - a[i]) / count;
  float* row = table + static_cast<std::ptrdiff_t>(ya) * QX_ENG3D_SCANLINESTRIDE + side;
  for (int32_t k = 0; k < n; ++k, row += QX_ENG3D_SCANLINESTRIDE)
    for (int32_t i = 0; i < P; ++i) {
      row[2 * pairs[i]] = v[i];
      v[i] += step[i];
    }
}

template <rows R, colours C, layouts L, blends B>
int32_t fill(qx_teng3dface* face, int32_t channel) {
  constexpr bool gouraud = C != colour_face;
  if (!qx_render_isready()) return 0;
  const int32_t last = face->channelcount - 1;
  if (R != rows_own && (last < 0 || last > 3 || (R == rows_parallax && channel + 1 > last))) return 0;
  callstate cs{};
  if (!gettexture<L>(face, R == rows_envbump ? last : channel, &cs.tex)) return 0;
  if (R == rows_envbump && !gettexture<L>(face, channel, &cs.second)) return 0;
  if (R == rows_parallax && !gettexture<L>(face, channel + 1, &cs.second)) return 0;
  const uint8_t* bytes = face->colour[C == colour_gourlast ? last : channel];
  cs.alpha = face->colour[channel][0];
  for (int32_t c = 0; c < 3; ++c) cs.k[c] = bytes[1 + c];
  const float kf[3] = {static_cast<float>(bytes[1]), static_cast<float>(bytes[2]), static_cast<float>(bytes[3])};

  const qx_teng3d& s = qx_eng3d_state;
  const int32_t n = face->pointcount;
  const qx_teng3dpoint* p0 = face->first;
  if (n < 3 || !p0) return 0;
  static constexpr int32_t owned[] = {kx, kw, ku, kv, kred, kred + 1, kred + 2};
  static constexpr int32_t twotex[] = {kx, kw, ku, kv, ku2, kv2, kred, kred + 1, kred + 2};
  const int32_t* pairs = R == rows_own ? owned : twotex;
  constexpr int32_t P = R == rows_own ? (gouraud ? 7 : 4) : 9;

  const qx_teng3dpoint* pk = p0->next;
  for (int32_t tri = 0; tri < n - 2 && pk && pk->next; ++tri, pk = pk->next) {
    const qx_teng3dpoint* p[3] = {p0, pk, pk->next};
    int32_t ys[3];
    for (int32_t i = 0; i < 3; ++i) ys[i] = qx_ftoi(p[i]->y);
    int32_t ymin = ys[0], ymax = ys[0];
    for (int32_t i = 1; i < 3; ++i) ymin = ys[i] < ymin ? ys[i] : ymin, ymax = ys[i] > ymax ? ys[i] : ymax;
    // A face that reached here unclipped draws nothing.
    if (ymin == ymax || ymin < s.clipymin || ymax > s.clipymax + 1) continue;
    float values[3][kmaxpairs];
    for (int32_t i = 0; i < 3; ++i)
      attributes<R, P>(p[i], channel, last, kf, values[i]);
    for (int32_t e = 0; e < 3; ++e) {
      const int32_t f = e == 2 ? 0 : e + 1;
      walkedges<P>(values[e], ys[e], values[f], ys[f], pairs, s.scanlines);
    }
    for (int32_t y = ymin; y < ymax && y < ymin + kprefetchrows; ++y) prefetchrow(y);
    for (int32_t y = ymin; y < ymax; ++y) {
      if (y + kprefetchrows < ymax) prefetchrow(y + kprefetchrows);
      drawrow<R, C, L, B, false>(cs, y);
    }
  }
  return 0;
}

// The row's checks in order, then its drawing (none for a routing entry).
template <rows R, colours C, layouts L, blends B, class... Checks>
int32_t entry(qx_teng3dface* face, int32_t channel) {
  if (!face || channel < 0 || channel > 3) return 0;
  bool done = false;
  ((done = done || Checks::template run<R>(face, channel)), ...);
  if (done) return 0;
  if constexpr (L == layout_route)
    return 0;
  else
    return fill<R, C, L, B>(face, channel);
}

// The same drawing built for processors with AVX2, everything it calls in
// this file compiled into it, so that the shading of a block uses the
// wider vectors. The pixels are the same: the shading is integer
// arithmetic, and the 3D code is built without contracted multiply-adds.
template <rows R, colours C, layouts L, blends B, class... Checks>
__attribute__((target("avx2"), flatten)) int32_t entrywide(qx_teng3dface* face, int32_t channel) {
  return entry<R, C, L, B, Checks...>(face, channel);
}

}  // namespace

// The builds of the fillers whose rows an object keeps: it defines
// QX_RENDERTEX_KEEP_own, _envbump and _parallax to pass their arguments
// through or drop them, then expands QX_RENDER_TEXTURED over one of these.
#define QX_RENDERTEX_DEFINEPLAIN(name, shader, r, c, l, b, ...)                                         \
  QX_RENDERTEX_KEEP_##r(int32_t qx_render_plainfill##name(qx_teng3dface* face, int32_t channel) {     \
    return entry<rows_##r, colour_##c, layout_##l, blend_##b __VA_OPT__(, ) __VA_ARGS__>(face, channel); \
  })
#define QX_RENDERTEX_DEFINEWIDE(name, shader, r, c, l, b, ...)                                              \
  QX_RENDERTEX_KEEP_##r(int32_t qx_render_widefill##name(qx_teng3dface* face, int32_t channel) {           \
    return entrywide<rows_##r, colour_##c, layout_##l, blend_##b __VA_OPT__(, ) __VA_ARGS__>(face, channel); \
  })
