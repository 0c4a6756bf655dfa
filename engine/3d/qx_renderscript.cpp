// qx_render: the script immediate mode. Scripts stage the vertices of one
// polygon in the pipeline's staging buffer; closing it transforms the
// vertices with the module's own camera, clips them against the near and
// far planes and then, when needed, against the clip box's sides, and turns
// what is left into one face of the pipeline's pools, queued at the depth of
// the staged vertices.
//
// The clipping passes alternate between the pipeline's two work polygons
// (depth pass into A, horizontal into B, vertical back into A), so the
// staged vertices stay as given. Each pass may add two points per plane
// crossing; a pass whose output would outgrow the cells reserved at entry
// (staged count + 6, at most the work polygons' 262) drops the polygon.
// Nothing is allocated but pool cells.
#include <algorithm>
#include <cmath>

#include "qx_dsp.h"
#include "qx_render.h"

qx_trenderscript qx_render_script{};

namespace {

// The renderer's current material list.
struct materiallist {
  int32_t count;
  qx_tmaterial3d* slots;
};
materiallist materials{};

constexpr int32_t kmaxvertices = 256;
constexpr int32_t kroom = 6;  // points the clipping may add

// A staged vertex on the screen: position, depth and, for the modes with a
// camera, its view position.
struct projected {
  float sx, sy, depth;
  float vx, vy;
};

// Multiplies the colour and the coordinates of every channel.
void scale(qx_teng3dpoint& p, float k) {
  p.r *= k, p.g *= k, p.b *= k;
  for (int32_t c = 0; c < 4; ++c) p.u[c] *= k, p.v[c] *= k;
}

// a + (b - a) t for every field but the link.
qx_teng3dpoint lerp(const qx_teng3dpoint& a, const qx_teng3dpoint& b, float t) {
  qx_teng3dpoint p = a;
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  p.x = mix(a.x, b.x), p.y = mix(a.y, b.y), p.w = mix(a.w, b.w);
  p.r = mix(a.r, b.r), p.g = mix(a.g, b.g), p.b = mix(a.b, b.b);
  for (int32_t c = 0; c < 4; ++c) p.u[c] = mix(a.u[c], b.u[c]), p.v[c] = mix(a.v[c], b.v[c]);
  return p;
}

// One pass of the two-plane clipper over n points: value(k) is the clipped
// coordinate of point k, inside when lo <= value <= hi; vertex(k) emits point
// k and cut(a, b, plane) the point of the edge a to b on the plane. The
// points emitted, or -1 once they would pass the limit.
template <class Value, class Vertex, class Cut>
int32_t twoplanes(int32_t n, float lo, float hi, int32_t limit, qx_teng3dpoint* out, Value value, Vertex vertex,
                  Cut cut) {
  int32_t count = 0;
  auto emit = [&](const qx_teng3dpoint& p) {
    if (count >= limit) return false;
    out[count++] = p;
    return true;
  };
  for (int32_t a = 0; a < n; ++a) {
    const int32_t b = a + 1 < n ? a + 1 : 0;
    const float va = value(a), vb = value(b);
    bool emitted = true;
    if (va >= lo && va <= hi) emitted = emit(vertex(a));
    else if (va > hi && !(vb > hi)) emitted = emit(cut(a, b, hi));
    else if (va < lo && !(vb < lo)) emitted = emit(cut(a, b, lo));
    else continue;
    if (!emitted) return -1;
    if (!(vb >= lo && vb <= hi) && !emit(cut(a, b, vb < lo ? lo : hi))) return -1;
  }
  return count;
}

// A screen-space pass: the coordinate is x (vertical false) or y; an edge
// point lies on the plane and takes every other field linearly.
int32_t screenpass(const qx_teng3dpoint* in, int32_t n, bool vertical, float lo, float hi, int32_t limit,
                   qx_teng3dpoint* out) {
  auto value = [in, vertical](int32_t k) { return vertical ? in[k].y : in[k].x; };
  return twoplanes(
      n, lo, hi, limit, out, value, [in](int32_t k) { return in[k]; },
      [&](int32_t a, int32_t b, float plane) {
        const float va = value(a), vb = value(b);
        qx_teng3dpoint p = lerp(in[a], in[b], (plane - va) / (vb - va));
        (vertical ? p.y : p.x) = plane;
        return p;
      });
}

// The staged vertices turned for the mode: screen position and depth.
void project(int32_t n, projected* out) {
  const qx_teng3d& s = qx_eng3d_state;
  const qx_trenderscript& r = qx_render_script;
  const float* m = r.matrix.m;
  const float* p = r.position;
  for (int32_t k = 0; k < n; ++k) {
    const qx_teng3dpoint& v = s.staging[k];
    projected& o = out[k];
    if (r.mode == QX_RENDER_SCREEN) {
      o.sx = s.fclipxmin + (s.fclipxmax1 - s.fclipxmin) * v.x / 256.0f;
      o.sy = s.fclipymin + (s.fclipymax1 - s.fclipymin) * v.y / 256.0f;
      o.depth = v.w;
      o.vx = o.vy = 0.0f;
      continue;
    }
    float x, y, z;
    if (r.mode == QX_RENDER_CAMERA) {
      x = v.x - (m[0] * p[0] + m[1] * p[1] + m[2] * p[2]);
      y = v.y - (m[3] * p[0] + m[4] * p[1] + m[5] * p[2]);
      z = v.w - (m[6] * p[0] + m[7] * p[1] + m[8] * p[2]);
    } else {
      const float dx = v.x - p[0], dy = v.y - p[1], dz = v.w - p[2];
      x = m[0] * dx + m[1] * dy + m[2] * dz;
      y = m[3] * dx + m[4] * dy + m[5] * dz;
      z = m[6] * dx + m[7] * dy + m[8] * dz;
    }
    const float f = 1.0f / ((z > 1.0f ? z : 1.0f) * s.factor);
    o.sx = x * f + s.centrex;
    o.sy = y * f + s.centrey;
    o.depth = z;
    o.vx = x, o.vy = y;
  }
}

// The depth pass: staged vertices between the near plane (1) and far z, as
// pipeline points (w = 1 / depth, colour and coordinates x 65536 w).
int32_t depthpass(const projected* pr, int32_t n, int32_t limit, qx_teng3dpoint* out) {
  const qx_teng3d& s = qx_eng3d_state;
  const qx_teng3dpoint* staged = s.staging;
  const bool screen = qx_render_script.mode == QX_RENDER_SCREEN;
  // The staged vertex with its screen position and colour x 65536.
  auto base = [&](int32_t k) {
    qx_teng3dpoint p = staged[k];
    p.x = pr[k].sx, p.y = pr[k].sy, p.w = pr[k].depth;
    scale(p, 65536.0f);
    return p;
  };
  return twoplanes(
      n, 1.0f, s.ffarz, limit, out, [pr](int32_t k) { return pr[k].depth; },
      [&](int32_t k) {
        qx_teng3dpoint p = base(k);
        const float w = 1.0f / pr[k].depth;
        p.w = w;
        scale(p, w);
        return p;
      },
      [&](int32_t a, int32_t b, float d) {
        const float t = (d - pr[a].depth) / (pr[b].depth - pr[a].depth);
        qx_teng3dpoint p = lerp(base(a), base(b), t);
        if (!screen) {
          const float f = 1.0f / (d * s.factor);
          p.x = (pr[a].vx + (pr[b].vx - pr[a].vx) * t) * f + s.centrex;
          p.y = (pr[a].vy + (pr[b].vy - pr[a].vy) * t) * f + s.centrey;
        }
        const float w = 1.0f / d;
        p.w = w;
        scale(p, w);
        return p;
      });
}

// Cells of the point pool for the points, each linked to the next.
qx_teng3dpoint* takepoints(const qx_teng3dpoint* points, int32_t n) {
  qx_teng3d& s = qx_eng3d_state;
  qx_teng3dpoint* first = nullptr;
  qx_teng3dpoint** link = &first;
  for (int32_t k = 0; k < n; ++k) {
    auto* cell = static_cast<qx_teng3dpoint*>(qx_memarray_alloc(s.pointpool));
    qx_dsp_move(&points[k], cell, sizeof(qx_teng3dpoint));
    *link = cell;
    link = &cell->next;
  }
  return first;
}

// Fills a face cell for the points and queues it at the depth.
void queue(qx_teng3dpoint* first, int32_t corners, int32_t depth) {
  qx_teng3d& s = qx_eng3d_state;
  const qx_trenderscript& r = qx_render_script;
  auto* face = static_cast<qx_teng3dface*>(qx_memarray_alloc(s.facepool));
  face->flags = static_cast<uint32_t>(qx_eng3d_getsortflag(r.channel[0][5] & 0xFF));
  face->pointcount = static_cast<uint16_t>(corners);
  face->channelcount = static_cast<uint16_t>(r.channelcount);
  for (int32_t c = 0; c < r.channelcount; ++c) {
    const int32_t* e = r.channel[c];
    face->shader[c] = static_cast<uint8_t>(e[5]);
    for (int32_t i = 0; i < 4; ++i) face->colour[c][i] = static_cast<uint8_t>(e[1 + i]);
    face->material[c] = qx_render_getmaterialslot(e[0]);
  }
  face->first = first;
  qx_eng3d_insertfacezbucket(face, depth);
}

// The bucket depth: the largest depth, pulled in before far z when the
// polygon starts before it; -1 when out of range.
int32_t bucketdepth(int32_t depth, float smallest) {
  const qx_teng3d& s = qx_eng3d_state;
  if (depth >= s.farz && qx_ftoi(smallest) < s.farz) depth = s.farz - 1;
  return depth < 1 || depth >= s.farz ? -1 : depth;
}

// Mode 0 for a plug-in with its own depth buffer: the staged vertices in
// camera units, unclipped, at a depth of at least 1.
void hardwarescreen(int32_t n) {
  const qx_teng3d& s = qx_eng3d_state;
  const qx_teng3dpoint* staged = s.staging;
  float smallest = staged[0].w;
  int32_t depth = 1;
  for (int32_t k = 0; k < n; ++k) {
    const float z = staged[k].w;
    if (z > static_cast<float>(depth)) depth = qx_ftoi(z);
    smallest = std::min(smallest, z);
  }
  depth = bucketdepth(depth, smallest);
  if (depth < 0) return;
  qx_teng3dpoint points[kmaxvertices];
  const float kx = (s.fclipxmax1 - s.fclipxmin) / 256.0f * s.factor;
  const float ky = (s.fclipymax1 - s.fclipymin) / 256.0f * s.factor;
  for (int32_t k = 0; k < n; ++k) {
    points[k] = staged[k];
    points[k].x = (staged[k].x - 128.0f) * kx * staged[k].w;
    points[k].y = (staged[k].y - 128.0f) * ky * staged[k].w;
  }
  queue(takepoints(points, n), n, depth);
}

// Mode 1 keeps the polygon when one of its fan triangles turns the right way
// on the screen.
bool facing(const qx_teng3dpoint* p, int32_t n) {
  for (int32_t k = 0; k + 2 < n; ++k) {
    const qx_teng3dpoint &a = p[0], &b = p[k + 1], &c = p[k + 2];
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) return true;
  }
  return false;
}

}  // namespace

qx_tmaterial3d* qx_render_getmaterialslot(int32_t index) {
  if (!materials.slots || index < 0 || index >= materials.count) return nullptr;
  return &materials.slots[index];
}

void qx_render_setmateriallist(int32_t count, qx_tmaterial3d* slots) {
  materials = slots && count > 0 ? materiallist{count, slots} : materiallist{};
}

void qx_render_forgetmateriallist(const qx_tmaterial3d* slots) {
  if (slots && slots == materials.slots) materials = {};
}

void qx_render_camera(float x, float y, float z, qx_tmatrix* matrix) {
  qx_trenderscript& r = qx_render_script;
  r.position[0] = x, r.position[1] = y, r.position[2] = z;
  if (matrix) qx_dsp_move(matrix, &r.matrix, sizeof(qx_tmatrix));
}

void qx_render_shader(int32_t channel, int32_t material, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                      int32_t shader) {
  if (channel < 0 || channel > 3) return;
  int32_t* e = qx_render_script.channel[channel];
  e[0] = material, e[1] = alpha, e[2] = red, e[3] = green, e[4] = blue, e[5] = shader;
}

void qx_render_begin(int32_t mode) {
  qx_render_script.mode = mode;
  qx_render_script.channelcount = 0;
  qx_eng3d_state.staged = 0;
}

void qx_render_vertex(float x, float y, float z, float red, float green, float blue) {
  qx_teng3d& s = qx_eng3d_state;
  if (s.staged < 0 || s.staged >= kmaxvertices) return;
  qx_render_script.cursor = 0;
  qx_teng3dpoint& p = s.staging[s.staged++];
  p.x = x, p.y = y, p.w = z;
  p.r = red, p.g = green, p.b = blue;
}

void qx_render_mapchannel(float u, float v) {
  qx_teng3d& s = qx_eng3d_state;
  qx_trenderscript& r = qx_render_script;
  if (r.cursor < 0) r.cursor = 0;
  if (r.cursor < 4 && s.staged > 0 && s.staged <= kmaxvertices) {
    qx_teng3dpoint& p = s.staging[s.staged - 1];
    p.u[r.cursor] = u, p.v[r.cursor] = v;
  }
  r.cursor = std::min(r.cursor + 1, 4);
  r.channelcount = std::max(r.channelcount, r.cursor);
}

void qx_render_abort() {}

void qx_render_end() {
  qx_teng3d& s = qx_eng3d_state;
  qx_trenderscript& r = qx_render_script;
  if (!(s.flags & 0x1)) return;
  if (!s.installed || !s.pointpool || !s.facepool) return;
  const int32_t n = std::clamp(s.staged, 0, kmaxvertices);
  if (qx_memarray_getnbfreecell(s.facepool) < 1) {
    s.faceoverflow = 1;
    return;
  }
  if (qx_memarray_getnbfreecell(s.pointpool) < n + kroom) {
    s.pointoverflow = 1;
    return;
  }
  if (n < 3) return;
  r.channelcount = std::clamp(r.channelcount, 1, 4);
  if (r.mode == QX_RENDER_SCREEN && (s.flags & 0x100)) return hardwarescreen(n);

  const int32_t limit = std::min(n + kroom, QX_ENG3D_WORKPOINTS);
  projected pr[kmaxvertices];
  project(n, pr);
  int32_t count = depthpass(pr, n, limit, s.worka);
  if (count <= 0) return;

  float largest = pr[0].depth, smallest = pr[0].depth;
  for (int32_t k = 1; k < n; ++k) largest = std::max(largest, pr[k].depth), smallest = std::min(smallest, pr[k].depth);
  const int32_t depth = bucketdepth(qx_ftoi(largest), smallest);
  if (depth < 0) return;

  if (r.mode == QX_RENDER_WORLD && (count < 3 || !facing(s.worka, count))) return;

  // The clipped points against the clip box; a point that is not a number
  // counts as outside it.
  float xmin = s.worka[0].x, xmax = xmin, ymin = s.worka[0].y, ymax = ymin;
  for (int32_t k = 0; k < count; ++k) {
    const float x = s.worka[k].x, y = s.worka[k].y;
    if (std::isnan(x) || std::isnan(y)) return;
    xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
  }
  if (xmax < s.fclipxmin || xmin > s.fclipxmax1 || ymax < s.fclipymin || ymin > s.fclipymax1) return;
  const bool horizontal = xmin < s.fclipxmin || xmax > s.fclipxmax1;
  const bool vertical = ymin < s.fclipymin || ymax > s.fclipymax1;

  if (r.mode != QX_RENDER_SCREEN && (s.flags & 0x100)) {
    // A plug-in with its own depth buffer takes the view positions.
    qx_teng3dpoint points[kmaxvertices];
    for (int32_t k = 0; k < n; ++k) {
      points[k] = s.staging[k];
      points[k].x = pr[k].vx, points[k].y = pr[k].vy, points[k].w = pr[k].depth;
    }
    return queue(takepoints(points, n), n, depth);
  }

  const qx_teng3dpoint* result = s.worka;
  if (horizontal) {
    count = screenpass(result, count, false, s.fclipxmin, s.fclipxmax1, limit, s.workb);
    result = s.workb;
  }
  if (vertical && count >= 0) {
    qx_teng3dpoint* out = result == s.worka ? s.workb : s.worka;
    count = screenpass(result, count, true, s.fclipymin, s.fclipymax1, limit, out);
    result = out;
  }
  if (count < 3) return;

  if (s.flags & 0x80) {
    // A plug-in projecting itself takes camera-space points.
    qx_teng3dpoint* out = result == s.worka ? s.workb : s.worka;
    for (int32_t k = 0; k < count; ++k) {
      qx_teng3dpoint p = result[k];
      const float z = 1.0f / p.w;
      p.x = s.factor * z * (p.x - s.centrex);
      p.y = s.factor * z * (p.y - s.centrey);
      p.w = z;
      scale(p, z);
      out[k] = p;
    }
    result = out;
  }
  queue(takepoints(result, count), count, depth);
}
