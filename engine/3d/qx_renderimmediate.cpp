// qx_render: the software immediate mode, the four hooks the pipeline's face
// sender calls one face at a time, and the depth-tested line they draw.
//
// In line mode the hooks draw the outline of the face, each segment in the
// colour of the vertex it ends at. From shader 2 up every fan triangle is
// walked into the scanline table, in the layout of the main fillers' walk,
// and its rows are kept in the state record; no filler is called and no
// vertex is converted: the record describes the last triangle walked.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "qx_render.h"

qx_trenderimmediate qx_render_immediate{};

namespace {

// Scanline table columns of side 0 of each walked attribute; side 1 is the
// next column.
enum : int32_t { kcolx = 0, kcolz = 2, kcolr = 6, kcolg = 8, kcolb = 10, kcolu = 12, kcolv = 14 };

int32_t colourint(float c) { return qx_ftoi(c); }

// The line from `from` to `to` in the colour of `to`.
void segment(const qx_trendervertex& from, const qx_trendervertex& to) {
  qx_render_zline(from.x, from.y, from.z, to.x, to.y, to.z, colourint(to.r), colourint(to.g), colourint(to.b));
}

void walk(const qx_trendervertex& s, const qx_trendervertex& e, float* table) {
  qx_trenderimmediate& m = qx_render_immediate;
  const int32_t ys = qx_ftoi(s.y), ye = qx_ftoi(e.y);
  const int32_t side = ys > ye ? 1 : 0;
  const std::pair<int32_t, float qx_trendervertex::*> columns[] = {
      {kcolx, &qx_trendervertex::x}, {kcolz, &qx_trendervertex::z}, {kcolr, &qx_trendervertex::r},
      {kcolg, &qx_trendervertex::g}, {kcolb, &qx_trendervertex::b}, {kcolu, &qx_trendervertex::u},
      {kcolv, &qx_trendervertex::v},
  };
  for (const auto& [column, field] : columns)
    qx_eng3d_walkedge(s.*field, ys, e.*field, ye, QX_ENG3D_SCANLINESTRIDE, table + column + side);
  m.rowmin = std::min(m.rowmin, ys);
  m.rowmax = std::max(m.rowmax, ys);
}

// One fan triangle (first, previous, v) into the scanline table. A triangle
// with a row outside the table is not walked and keeps no rows.
void triangle(const qx_trendervertex& v) {
  qx_trenderimmediate& m = qx_render_immediate;
  const qx_teng3d& s = qx_eng3d_state;
  const float ys[] = {m.first.y, m.previous.y, v.y};
  bool inside = s.scanlines != nullptr;
  for (float y : ys) {
    const int32_t row = qx_ftoi(y);
    inside = inside && row >= 0 && row < s.scanlinerows;
  }
  if (!inside) {
    m.rowmin = m.rowmax = 0;
    return;
  }
  m.rowmin = 0x7FFFFFFF;
  m.rowmax = INT32_MIN;
  walk(m.first, m.previous, s.scanlines);
  walk(m.previous, v, s.scanlines);
  walk(v, m.first, s.scanlines);
}

}  // namespace

void qx_render_zline(float x0, float y0, float z0, float x1, float y1, float z1, int32_t r, int32_t g, int32_t b) {
  const qx_teng3d& s = qx_eng3d_state;
  if (!qx_render_isready()) return;
  const uint16_t colour = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b >> 3) & 0x1F));
  double d0 = 512.0 / static_cast<double>(z0), d1 = 512.0 / static_cast<double>(z1);
  // Clamped at the right and bottom only.
  const float right = s.fclipxmax1, bottom = s.fclipymax1;
  if (x0 >= right) x0 = right - 1.0f;
  if (x1 >= right) x1 = right - 1.0f;
  if (y0 >= bottom) y0 = bottom - 1.0f;
  if (y1 >= bottom) y1 = bottom - 1.0f;
  if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1), std::swap(d0, d1);
  const float dx = x1 - x0, dy = y1 - y0;
  const float adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int32_t t = qx_ftoi(adx > ady ? adx : ady);
  if (t < 0) return;  // not a number, or too long to count
  const int32_t n = t + 1;
  const float sx = dx / static_cast<float>(n), sy = dy / static_cast<float>(n);
  const double sd = (d1 - d0) / static_cast<double>(n);
  uint32_t* zbuffer = qx_render_getzbuffer();
  uint16_t* buffer = s.backbuffer;
  float x = x0, y = y0;
  double d = d0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t column = qx_ftoi(x), row = qx_ftoi(y);
    // Left of or above the clip box: not drawn (the right and bottom are
    // reached only through the clamp).
    if (column >= s.clipxmin && row >= s.clipymin && column <= s.clipxmax && row <= s.clipymax) {
      const std::ptrdiff_t at = column + static_cast<std::ptrdiff_t>(row) * s.linepixels;
      const uint32_t depth = static_cast<uint32_t>(qx_dtoi64(d));
      if (zbuffer[at] >= depth) zbuffer[at] = depth, buffer[at] = colour;
    }
    x += sx;
    y += sy;
    d += sd;
  }
}

void qx_render_setshader(qx_tmaterial3d* material, int32_t alpha, int32_t shader, int32_t) {
  qx_trenderimmediate& m = qx_render_immediate;
  m.material = material;
  m.alpha = alpha;
  m.shader = shader;
}

void qx_render_begin3d(int32_t) { qx_render_immediate.count = 0; }

void qx_render_vertex3d(float x, float y, float z, float r, float g, float b, float u, float v) {
  qx_trenderimmediate& m = qx_render_immediate;
  const qx_trendervertex vertex{x, y, z, r, g, b, u, v};
  if (m.shader == 0) return;
  if (m.count == 0) {
    m.first = vertex;
    m.count = 1;
    return;
  }
  if (m.count == 1) {
    if (m.shader == 1) segment(m.first, vertex);
    m.previous = vertex;
    m.count = 2;
    return;
  }
  if (m.shader == 1) segment(m.previous, vertex);
  else triangle(vertex);
  m.previous = vertex;
  if (m.count < INT32_MAX) ++m.count;
}

void qx_render_end3d() {
  qx_trenderimmediate& m = qx_render_immediate;
  if (m.shader == 1) segment(m.previous, m.first);
}
