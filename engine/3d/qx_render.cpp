// qx_render: the shader table, the dispatch, the depth buffer and the span
// clippers, the frame hooks and the software textures. The fillers are in
// qx_renderfill.cpp (untextured) and qx_rendertex.cpp (textured).
#include "qx_render.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qx_rendertex.h"

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_kesbind.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_profile.h"
#include "qx_screen.h"
#include "qx_sys.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_render);
constexpr int32_t kflushelement = 8;  // the profiler's "Flush"

// The buffers and the sizes they were allocated for: the depth buffer covers
// the screen of the moment of allocation, the span list the clip box's width.
struct renderbuffers {
  uint32_t* zbuffer;
  qx_trenderspan* spans;
  int32_t zwidth, zheight;
  int32_t spancount;
};
renderbuffers R{};

// The fillers of the untextured shaders 0 to 11, in shader order.
#define QX_RENDER_FILLERNAME(name, ...) &qx_render_fill##name,
constexpr qx_trenderfiller kuntextured[] = {QX_RENDER_UNTEXTURED(QX_RENDER_FILLERNAME)};
#undef QX_RENDER_FILLERNAME
static_assert(sizeof kuntextured / sizeof kuntextured[0] == 12);

// For each textured shader 12 to 35, the untextured shader it draws as when
// there are no textures: the flat family for the map shaders, the Gouraud
// family for the rest; the binary and alpha members as opaque and trans.
constexpr uint8_t knotexture[QX_ENG3D_SHADERCOUNT] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,  // untextured: themselves
    2, 3, 4, 5, 6, 2, 3,                   // map ... mapalpha
    7, 8, 9, 10, 11, 7, 8,                 // gourmap ... gourmapalpha
    7, 8, 9, 10, 11,                       // envbump family
    7, 8, 9, 10, 11,                       // parallax family
};

// True when every depth stepped from d by step over begin..end is certainly
// no farther than what row holds there, so that the whole span passes
// without stepping its depth pixel by pixel. The stepped depths run
// monotonically between the two ends; the ends' bound takes the rounding of
// the repeated addition with a wide margin. Spans whose depths leave 0 ..
// 2^32 (where the kept low 32 bits wrap), or that are not numbers, answer
// false and are stepped.
bool nearerthanrow(const uint32_t* row, int32_t begin, int32_t end, double d, double step) {
  const int64_t count = static_cast<int64_t>(end) - begin + 1;
  const double last = d + step * static_cast<double>(count - 1);
  const double lo = d < last ? d : last, hi = d < last ? last : d;
  const double magnitude = (hi > -lo ? hi : -lo) + (step < 0 ? -step : step) + 1.0;
  const double margin = magnitude * static_cast<double>(count + 4) * 0x1p-50;
  if (!(lo - margin >= 0.0 && hi + margin < 4294967296.0)) return false;
  const auto limit = static_cast<uint32_t>(hi + margin);
  int32_t x = begin;
#if defined(__SSE2__)
  // Unsigned comparison through the signed one, both sides biased by 2^31.
  const __m128i bias = _mm_set1_epi32(INT32_MIN);
  const __m128i biasedlimit = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(limit)), bias);
  for (; x + 15 <= end; x += 16) {
    __m128i farther = _mm_setzero_si128();
    for (int32_t k = 0; k < 16; k += 4) {
      const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + k));
      farther = _mm_or_si128(farther, _mm_cmpgt_epi32(biasedlimit, _mm_xor_si128(stored, bias)));
    }
    if (_mm_movemask_epi8(farther)) return false;
  }
#endif
  for (; x <= end; ++x)
    if (row[x] < limit) return false;
  return true;
}

// One span clipper; Write stores the depth of the visible pixels.
template <bool Write>
int32_t zspan(int32_t x0, float w0, int32_t x1, float w1, int32_t y) {
  const qx_teng3d& s = qx_eng3d_state;
  if (!qx_render_isready() || x1 < x0) return 0;
  if (y < s.clipymin || y > s.clipymax) return 0;
  const int64_t n = static_cast<int64_t>(x1) - x0 + 1;
  double d = 512.0 / static_cast<double>(w0);
  const double step = (512.0 / static_cast<double>(w1) - d) / static_cast<double>(n);
  // Pixels outside the clip box are never reached by clipped faces; a face
  // that was not clipped is cut here rather than written out of bounds.
  const int32_t begin = x0 < s.clipxmin ? s.clipxmin : x0;
  const int32_t end = x1 > s.clipxmax ? s.clipxmax : x1;
  if (begin > end) return 0;
  if (begin > x0) d += step * static_cast<double>(static_cast<int64_t>(begin) - x0);
  uint32_t* row = R.zbuffer + static_cast<std::ptrdiff_t>(y) * R.zwidth;
  if (!Write && nearerthanrow(row, begin, end, d, step)) {
    R.spans[0].start = begin, R.spans[0].end = end;
    return 1;
  }
  int32_t runs = 0;
  bool open = false;
  for (int32_t x = begin; x <= end; ++x) {
    const uint32_t depth = static_cast<uint32_t>(qx_dtoi64(d));
    if (row[x] >= depth) {
      if (Write) row[x] = depth;
      if (!open) R.spans[runs].start = x, open = true;
    } else if (open) {
      R.spans[runs++].end = x - 1;
      open = false;
    }
    d += step;
  }
  if (open) R.spans[runs++].end = end;
  return runs;
}

// Fills count pixels of row with colour: the pairs of pixels from the first
// 4-byte boundary on as 32-bit words through the C library's wide fill
// (as fast as its byte fill), the odd pixels at either end singly.
void fillcolour(uint16_t* row, uint16_t colour, int32_t count) {
  static_assert(sizeof(wchar_t) == 4, "the wide fill writes 32-bit units");
  if (count <= 0) return;
  if (reinterpret_cast<std::uintptr_t>(row) & 2) {
    *row++ = colour;
    --count;
  }
  const uint32_t pair = colour | static_cast<uint32_t>(colour) << 16;
  wchar_t unit;
  std::memcpy(&unit, &pair, 4);
  std::wmemset(reinterpret_cast<wchar_t*>(row), unit, static_cast<size_t>(count / 2));
  if (count & 1) row[count - 1] = colour;
}

void releasetexture(qx_tmaterial3d& slot) {
  auto* t = static_cast<qx_trendertexture*>(slot.handle3d);
  if (!t) return;
  qx_bitmap_free(t->bitmap);
  qx_mem_dealloc(t, kSource, __LINE__);
  slot.handle3d = nullptr;
}

}  // namespace

const int32_t qx_render_colordither[2][4][4] = {
    {{0, 4, 2, 6}, {6, 2, 4, 0}, {3, 7, 1, 5}, {5, 1, 7, 3}},
    {{0, 2, 1, 2}, {2, 1, 2, 0}, {1, 2, 0, 2}, {2, 0, 2, 1}},
};

// ---- Shader table ----

qx_trenderfiller qx_render_getfiller(uint32_t flags, int32_t shader) {
  if (shader < 0 || shader >= QX_ENG3D_SHADERCOUNT) return nullptr;
  if (!(flags & 0x4) && (flags & (0x2 | 0x40))) return &qx_render_fillwire;
  if (shader < 12 || (flags & 0x4)) return kuntextured[knotexture[shader]];
  // The textured shaders: the palettised entry, or the RGB565 one with
  // 16-bit textures.
  int32_t count = 0;
  const qx_trenderentry* entries = qx_render_getentries(&count);
  const int32_t table = (flags & 0x10) ? 1 : 0;
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].shader == shader && entries[i].table == table) return entries[i].fill;
  return nullptr;
}

void qx_render_fillshadertable(uint32_t flags, qx_trenderfiller table[QX_ENG3D_SHADERCOUNT]) {
  if (!table) return;
  for (int32_t i = 0; i < QX_ENG3D_SHADERCOUNT; ++i) table[i] = qx_render_getfiller(flags, i);
}

// ---- Dispatch, depth buffer and spans ----

int32_t qx_render_isready() {
  const qx_teng3d& s = qx_eng3d_state;
  if (!R.zbuffer || !R.spans || !s.backbuffer || !s.scanlines) return 0;
  if (s.backbuffer != qx_screen_getbuffer() || qx_screen_getsizex() != R.zwidth || qx_screen_getsizey() != R.zheight)
    return 0;
  if (s.linepixels != R.zwidth || s.linebytes != 2 * R.zwidth) return 0;
  if (s.clipxmin < 0 || s.clipymin < 0 || s.clipxmax >= R.zwidth || s.clipymax >= R.zheight) return 0;
  if (s.clipymax >= s.scanlinerows || s.clipxmax - s.clipxmin + 1 > R.spancount) return 0;
  return 1;
}

int32_t qx_render_drawface(qx_teng3dface* face, int32_t channel) {
  const qx_teng3d& s = qx_eng3d_state;
  if (!face || !R.zbuffer || !R.spans) return 0;
  if ((s.flags & 0x8) && channel > 0) return 0;
  if (channel < 0 || channel > 3) return 0;
  const uint8_t shader = face->shader[channel];
  if (shader >= QX_ENG3D_SHADERCOUNT || !s.shadertable[shader]) return 0;
  return s.shadertable[shader](face, channel);
}

int32_t qx_render_zspanwrite(int32_t x0, float w0, int32_t x1, float w1, int32_t y) {
  return zspan<true>(x0, w0, x1, w1, y);
}

int32_t qx_render_zspantest(int32_t x0, float w0, int32_t x1, float w1, int32_t y) {
  return zspan<false>(x0, w0, x1, w1, y);
}

void qx_render_allocbuffers() {
  const qx_teng3d& s = qx_eng3d_state;
  qx_render_freebuffers();
  if (s.flags & 0x40) return;
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  const int64_t columns = static_cast<int64_t>(s.clipxmax) - s.clipxmin + 1;
  const int64_t zbytes = static_cast<int64_t>(w) * h * 4;
  if (w < 1 || h < 1 || columns < 1 || zbytes > 0x7FFFFFFF) return;
  R.spans = static_cast<qx_trenderspan*>(
      qx_mem_alloc(static_cast<uint32_t>(columns * sizeof(qx_trenderspan)), kSource, __LINE__));
  R.zbuffer = static_cast<uint32_t*>(qx_mem_alloc(static_cast<uint32_t>(zbytes), kSource, __LINE__));
  R.zwidth = w;
  R.zheight = h;
  R.spancount = static_cast<int32_t>(columns);
  qx_render_clearzbuffer();
}

void qx_render_freebuffers() {
  if (R.spans) qx_mem_dealloc(R.spans, kSource, __LINE__);
  R.spans = nullptr;
  if (R.zbuffer) qx_mem_dealloc(R.zbuffer, kSource, __LINE__);
  R = renderbuffers{};
}

void qx_render_clearzbuffer() {
  if (R.zbuffer) qx_dsp_fill(R.zbuffer, 0xFF, R.zwidth * R.zheight * 4);
}

uint32_t* qx_render_getzbuffer() { return R.zbuffer; }
const qx_trenderspan* qx_render_getspanlist() { return R.spans; }

// ---- Frame hooks ----

void qx_render_starthook() {}
void qx_render_stophook() {}

void qx_render_clearscreen() {
  const qx_teng3d& s = qx_eng3d_state;
  qx_profile_beginelementtime(kflushelement);
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  // A clip box left from another screen size is not painted.
  const bool inside = s.clipxmin >= 0 && s.clipymin >= 0 && s.clipxmax < w && s.clipymax < h;
  if ((s.flags & 0x1) && inside && s.clipxmin <= s.clipxmax) {
    const int32_t* c = s.backgroundcolor;
    const uint16_t colour =
        static_cast<uint16_t>(((c[0] & 0xF8) << 8) | ((c[1] & 0xFC) << 3) | (c[2] >> 3));
    const int32_t count = s.clipxmax - s.clipxmin + 1;
    // A box as wide as the screen is one block of rows, filled at once.
    const int32_t rows = s.clipymax - s.clipymin + 1;
    const bool block = count == w && static_cast<int64_t>(count) * rows * 2 <= INT32_MAX;
    for (int32_t y = s.clipymin; y <= s.clipymax; y += block ? rows : 1) {
      auto* buffer = static_cast<uint16_t*>(qx_screen_getbuffer());
      if (!buffer) break;
      uint16_t* row = buffer + static_cast<std::ptrdiff_t>(y) * w + s.clipxmin;
      const int32_t pixels = block ? count * rows : count;
      if (colour == 0x0000 || colour == 0xFFFF)
        qx_dsp_fill(row, colour & 0xFF, pixels * 2);
      else
        fillcolour(row, colour, pixels);
    }
  }
  qx_profile_endelementtime(kflushelement);
}

void qx_render_flush() {
  if (qx_sys_getdebugmode() != 0) qx_profile_displayeng3d();
  qx_profile_clear();
  qx_profile_beginelementtime(kflushelement);
  qx_driver_screenflush2d();
  qx_profile_endelementtime(kflushelement);
}

// ---- Software textures ----

void qx_render_loadmaterials(int32_t count, qx_tmaterial3d* slots) {
  const uint32_t flags = qx_eng3d_state.flags;
  qx_render_setmateriallist(count, slots);
  if (!slots || count < 1) return;
  for (int32_t i = 0; i < count; ++i) {
    qx_tmaterial3d& slot = slots[i];
    slot.handle3d = nullptr;
    if (flags & (0x2 | 0x4)) continue;
    int32_t format = 0, size = 256;
    if (flags & 0x10) format = qx_bitmap_isalphapresentfast(slot.bitmap) ? 4 : 3, size = 512;
    // A texture that cannot be made leaves the slot without one, which the
    // textured fillers draw as nothing.
    qx_tbitmap* bitmap = qx_material3d_getcachedtexture(&slot, format, size);
    if (!bitmap) continue;
    if (!bitmap->picture || bitmap->sizex != size || bitmap->sizey != size || (format == 0 && !bitmap->palette)) {
      qx_bitmap_free(bitmap);
      continue;
    }
    auto* t = static_cast<qx_trendertexture*>(qx_mem_alloc(sizeof(qx_trendertexture), kSource, __LINE__));
    t->format = format;
    t->bitmap = bitmap;
    slot.handle3d = t;
    if (flags & 0x20) qx_bitmap_setsize(slot.bitmap, 1, 1);
  }
}

void qx_render_unloadmaterials(int32_t count, qx_tmaterial3d* slots) {
  qx_render_forgetmateriallist(slots);
  if (!slots || count < 1) return;
  if (qx_eng3d_state.flags & (0x2 | 0x4)) return;
  for (int32_t i = 0; i < count; ++i) releasetexture(slots[i]);
}

// ---- Module ----

void qx_render_install() {
  // Start-up: nothing is held yet; a repeated call keeps what is held.
  if (!R.zbuffer && !R.spans) R = renderbuffers{};
}

void qx_render_uninstall() { qx_render_freebuffers(); }

int32_t qx_render_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_RENDER_GFUNCS);
  return 0;
}
