// qx_eng3d: render faces. Callers stage up to 256 vertices, then render them
// as one face seen through a camera (3D) or placed in render coordinates
// (2D, 0..256 across the clip box); the face is clipped, made of pool cells
// and queued into the frame like a scene face. Boxes, spheres and sprites
// are built on top.
#include <algorithm>

#include "qx_eng3d.h"
#include "qx_eng3dclip.h"
#include "qx_render.h"

namespace {

// Turns staged vertices into faces of the current frame. The insert functions append to one
// staging array in the shared engine state; a render call copies it to the work arrays, clips it
// by depth, derives a sort key, clips it to the screen box and queues the result. Rendering leaves
// the staging array as it was, so it must be reset before a new shape. The depth of a vertex
// travels in w. Boxes, spheres and sprites use the same public calls and so replace whatever the
// caller had staged.
constexpr int32_t kstagemax = 256;

// What every render face checks first: room for it (qx_eng3d_canrenderface)
// and three staged vertices. The point cells the face may take at most.
int32_t entry() {
  const qx_teng3d& s = qx_eng3d_state;
  if (!qx_eng3d_canrenderface(s.staged) || s.staged < 3) return 0;
  // Cutting a convex polygon with a plane adds at most one vertex, and there are six planes: near,
  // far and the four sides of the clip box. Four staged vertices therefore need room for 10,
  // within the size of the work arrays.
  return std::min(s.staged + 6, QX_ENG3D_WORKPOINTS);
}

// Borrowed pointers to the caller's parallel arrays, one entry per channel. Nothing is copied, so
// they need to stay valid only during the render call.
struct channels {
  int32_t count;
  const int32_t *materials, *alphas, *reds, *greens, *blues, *shaders;
};

// Shader, material and colour per channel; the flag word is the sort flag
// of the first shader.
void fill(qx_teng3dface* face, const channels& c) {
  // The render functions have already cut the count to 4 and refused anything below 1, so the
  // shader read for the flags below is one set in the loop.
  face->channelcount = static_cast<uint16_t>(c.count);
  for (int32_t i = 0; i < c.count; ++i) {
    face->shader[i] = static_cast<uint8_t>(c.shaders[i]);
    face->material[i] = qx_render_getmaterialslot(c.materials[i]);
    // Colours keep only their low eight bits: 255 stays 255, but 256 becomes 0.
    face->colour[i][0] = static_cast<uint8_t>(c.alphas[i]);
    face->colour[i][1] = static_cast<uint8_t>(c.reds[i]);
    face->colour[i][2] = static_cast<uint8_t>(c.greens[i]);
    face->colour[i][3] = static_cast<uint8_t>(c.blues[i]);
  }
  face->flags = static_cast<uint32_t>(qx_eng3d_getsortflag(face->shader[0]));
}

void queue(const qx_teng3dpoint* p, int32_t n, const channels& c, int32_t key) {
  // The face and its points come from the pools; without them the polygon is dropped. The channels
  // are filled in before the face is linked into its depth bucket.
  qx_teng3dface* face = qx_eng3dclip_newface(p, n);
  if (!face) return;
  fill(face, c);
  qx_eng3d_insertfacezbucket(face, key);
}

// The depth key of a polygon: its largest depth, pulled below far z when
// the polygon reaches nearer than far z; 0 when the face is to be dropped.
int32_t depthkey(float zmax, float zmin) {
  const int32_t far = qx_eng3d_state.farz;
  int32_t key = qx_ftoi(zmax);
  // A polygon cut at the far plane has its largest depth right there. With far at 1000, depths 900
  // to 1000 give key 999, while a polygon wholly at 1000 gives 0 and is dropped.
  if (key >= far && qx_ftoi(zmin) < far) key = far - 1;
  return key >= far || key < 1 ? 0 : key;
}

int32_t polygonkey(const qx_teng3dpoint* p, int32_t n) {
  // The first vertex seeds both extremes, so n must be at least 1; the callers pass at least
  // three.
  float zmax = p[0].w, zmin = p[0].w;
  for (int32_t i = 1; i < n; ++i) zmax = std::max(zmax, p[i].w), zmin = std::min(zmin, p[i].w);
  return depthkey(zmax, zmin);
}

// The staged vertices in camera space into out (w the depth).
void tocamera(float cx, float cy, float cz, const qx_tmatrix* matrix, int32_t flags, qx_teng3dpoint* out) {
  const qx_teng3d& s = qx_eng3d_state;
  const float* m = matrix->m;
  float ox = 0.0f, oy = 0.0f, oz = 0.0f;
  // With flag 0x2 the staged vertices are taken as already rotated. The camera position is rotated
  // once here and then subtracted from each vertex, instead of rotating every vertex.
  if (flags & 0x2) {
    ox = m[0] * cx + m[1] * cy + m[2] * cz;
    oy = m[3] * cx + m[4] * cy + m[5] * cz;
    oz = m[6] * cx + m[7] * cy + m[8] * cz;
  }
  for (int32_t i = 0; i < s.staged; ++i) {
    const qx_teng3dpoint& v = s.staging[i];
    qx_teng3dpoint& p = out[i];
    // The whole vertex is copied first so that colour and texture coordinates come along; only the
    // position is replaced below.
    p = v;
    if (flags & 0x2) {
      p.x = v.x - ox, p.y = v.y - oy, p.w = v.w - oz;
    } else {
      const float dx = v.x - cx, dy = v.y - cy, dz = v.w - cz;
      p.x = m[0] * dx + m[1] * dy + m[2] * dz;
      p.y = m[3] * dx + m[4] * dy + m[5] * dz;
      p.w = m[6] * dx + m[7] * dy + m[8] * dz;
    }
  }
}

// Near and far planes: a into b and back into a.
int32_t cliptodepth(qx_teng3dpoint* a, qx_teng3dpoint* b, int32_t n, int32_t limit) {
  // The near plane lies at depth 1 and is cut first, so that no vertex at or behind the camera
  // reaches the projection. A negative count from the clipper is passed on as -1 and an emptied
  // polygon as 0; callers drop both by testing for fewer than three.
  n = qx_eng3dclip_depth(a, n, b, limit, 1.0f, 1);
  if (n < 3) return n < 0 ? -1 : 0;
  // The second pass goes from b to a, so the surviving polygon is back in the array the caller
  // passed first.
  n = qx_eng3dclip_depth(b, n, a, limit, qx_eng3d_state.ffarz, 0);
  return n < 0 ? -1 : n;
}

void stage(float x, float y, float z, float r, float g, float b, const float* u, const float* v) {
  qx_teng3d& s = qx_eng3d_state;
  // Vertices past the 256th are silently ignored, and the face is made of those already staged.
  if (s.staged >= kstagemax) return;
  qx_teng3dpoint& p = s.staging[s.staged++];
  p = {};
  // The depth argument z is stored in w, which the camera, clipping and key code read.
  p.x = x, p.y = y, p.w = z, p.r = r, p.g = g, p.b = b;
  // A texture pointer that is given must have four entries, one per channel; a null one stages
  // zeros.
  for (int32_t c = 0; c < 4; ++c) p.u[c] = u ? u[c] : 0.0f, p.v[c] = v ? v[c] : 0.0f;
}

void stagesimple(float x, float y, float z, float u, float v) {
  const float uu[4] = {u, 0.0f, 0.0f, 0.0f}, vv[4] = {v, 0.0f, 0.0f, 0.0f};
  stage(x, y, z, 255.0f, 255.0f, 255.0f, uu, vv);
}

bool usable(const channels& c) {
  // Checked before any array is read. A count of 0 or less is refused here, while the upper limit
  // was applied when the record was built.
  return c.count >= 1 && c.materials && c.alphas && c.reds && c.greens && c.blues && c.shaders;
}

}  // namespace

int32_t qx_eng3d_canrenderface(int32_t vertices) {
  qx_teng3d& s = qx_eng3d_state;
  // Without the pools, or with flag 0x1 of the engine state clear, no face is accepted and no
  // overflow is recorded.
  if (!s.installed || !s.facepool || !s.pointpool || !(s.flags & 0x1)) return 0;
  // A full pool asks the next frame for a larger one.
  if (qx_memarray_getnbfreecell(s.facepool) < 1) {
    s.faceoverflow = 1;
    return 0;
  }
  // The six extra cells are the same clipping reserve as in entry(): a four-sided face needs 10
  // free cells even if clipping adds none.
  if (qx_memarray_getnbfreecell(s.pointpool) < vertices + 6) {
    s.pointoverflow = 1;
    return 0;
  }
  return 1;
}

void qx_eng3d_resetrenderface() { qx_eng3d_state.staged = 0; }

void qx_eng3d_insertrenderface3d(float x, float y, float z, float r, float g, float b, const float* u,
                                 const float* v) {
  stage(x, y, z, r, g, b, u, v);
}

void qx_eng3d_insertrenderface2d(float x, float y, float z, float r, float g, float b, const float* u,
                                 const float* v) {
  // Staged exactly like a 3D vertex. The render call chosen later decides whether the numbers are
  // world positions or 0..256 render coordinates.
  stage(x, y, z, r, g, b, u, v);
}

void qx_eng3d_insertrendersimpleface3d(float x, float y, float z, float r, float g, float b, float u, float v) {
  const float uu[4] = {u, 0.0f, 0.0f, 0.0f}, vv[4] = {v, 0.0f, 0.0f, 0.0f};
  stage(x, y, z, r, g, b, uu, vv);
}

void qx_eng3d_insertrendersimpleface2d(float x, float y, float z, float r, float g, float b, float u, float v) {
  qx_eng3d_insertrendersimpleface3d(x, y, z, r, g, b, u, v);
}

void qx_eng3d_renderface3d(int32_t count, float cx, float cy, float cz, qx_tmatrix* matrix, const int32_t* materials,
                           const int32_t* alphas, const int32_t* reds, const int32_t* greens, const int32_t* blues,
                           const int32_t* shaders, int32_t flags) {
  qx_teng3d& s = qx_eng3d_state;
  // More than four channels are cut to four, the number of texture coordinate pairs a vertex has.
  const channels c{std::min(count, 4), materials, alphas, reds, greens, blues, shaders};
  if (!matrix || !usable(c)) return;
  const int32_t limit = entry();
  if (!limit) return;
  qx_teng3dpoint* a = s.worka;
  qx_teng3dpoint* b = s.workb;
  tocamera(cx, cy, cz, matrix, flags, a);
  int32_t n = cliptodepth(a, b, s.staged, limit);
  if (n < 3) return;
  // The key is taken after depth clipping and before projection, so the parts beyond the near and
  // far planes do not influence it.
  const int32_t key = polygonkey(a, n);
  if (!key) return;
  qx_eng3dclip_toscreen(a, n, 1);
  // The facing test works on the projected polygon, so it must follow the projection. Flag 0x1
  // skips it and lets both sides show.
  if (!(flags & 0x1) && !qx_eng3dclip_facing(a, n)) return;
  if (!qx_eng3dclip_box(a, n)) return;
  if (s.flags & 0x100) {
    // The plug-in clips against its own depth buffer: the whole polygon,
    // in camera space.
    tocamera(cx, cy, cz, matrix, flags, a);
    // The work array was just rebuilt from the staging array, so its length is s.staged again and
    // not the clipped n. The key still comes from the clipped polygon.
    queue(a, s.staged, c, key);
    return;
  }
  qx_teng3dpoint* result = nullptr;
  // The box clipper reports through result where the finished polygon lies, so neither work array
  // may be assumed to hold it.
  n = qx_eng3dclip_tobox(a, b, n, limit, &result);
  if (n >= 3) queue(result, n, c, key);
}

void qx_eng3d_renderface2d(int32_t count, const int32_t* materials, const int32_t* alphas, const int32_t* reds,
                           const int32_t* greens, const int32_t* blues, const int32_t* shaders) {
  qx_teng3d& s = qx_eng3d_state;
  const channels c{std::min(count, 4), materials, alphas, reds, greens, blues, shaders};
  if (!usable(c)) return;
  const int32_t limit = entry();
  if (!limit) return;
  qx_teng3dpoint* a = s.worka;
  qx_teng3dpoint* b = s.workb;
  const float width = s.fclipxmax1 - s.fclipxmin, height = s.fclipymax1 - s.fclipymin;
  if (s.flags & 0x100) {
    int32_t kmax = 1, kmin = 1;
    for (int32_t i = 0; i < s.staged; ++i) {
      const qx_teng3dpoint& v = s.staging[i];
      a[i] = v;
      // Undoes the projection: the offset from the middle of the box, 128, is scaled to pixels and
      // multiplied by depth and factor. For x = 256 and a width of 640 the offset is 320, giving
      // 320 * w * factor.
      a[i].x = width * v.w * (v.x - 128.0f) * s.factor / 256.0f;
      a[i].y = height * v.w * (v.y - 128.0f) * s.factor / 256.0f;
      const int32_t z = qx_ftoi(v.w);
      // The maximum starts at 1, so depths below 1 still sort at key 1; the other path would clip
      // such a face away. The minimum starts from the first vertex.
      kmax = std::max(kmax, z);
      kmin = i == 0 ? z : std::min(kmin, z);
    }
    const int32_t far = s.farz;
    int32_t key = kmax;
    // The same far rule as in depthkey, applied to the integer depths gathered above.
    if (key >= far && kmin < far) key = far - 1;
    if (key >= far || key < 1) return;
    queue(a, s.staged, c, key);
    return;
  }
  for (int32_t i = 0; i < s.staged; ++i) {
    a[i] = s.staging[i];
    // With the box starting at 0 and 640 wide, a staged x of 128 lands at 320.
    a[i].x = s.fclipxmin + width * a[i].x / 256.0f;
    a[i].y = s.fclipymin + height * a[i].y / 256.0f;
  }
  int32_t n = cliptodepth(a, b, s.staged, limit);
  if (n < 3) return;
  const int32_t key = polygonkey(a, n);
  if (!key) return;
  // x and y are already screen positions, so the last argument is 0 where the 3D path passes 1. No
  // facing test follows: 2D faces show whatever their vertex order.
  qx_eng3dclip_toscreen(a, n, 0);
  qx_teng3dpoint* result = nullptr;
  n = qx_eng3dclip_tobox(a, b, n, limit, &result);
  if (n >= 3) queue(result, n, c, key);
}

void qx_eng3d_rendersimpleface3d(float cx, float cy, float cz, qx_tmatrix* matrix, int32_t material, int32_t alpha,
                                 int32_t red, int32_t green, int32_t blue, int32_t shader, int32_t flags) {
  // The addresses of the single values serve as arrays of one entry, valid for the length of the
  // call.
  qx_eng3d_renderface3d(1, cx, cy, cz, matrix, &material, &alpha, &red, &green, &blue, &shader, flags);
}

void qx_eng3d_rendersimpleface2d(int32_t material, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                                 int32_t shader) {
  qx_eng3d_renderface2d(1, &material, &alpha, &red, &green, &blue, &shader);
}

void qx_eng3d_rendersprite(int32_t material, float x, float y, float z, float w, float h, int32_t alpha,
                           int32_t red, int32_t green, int32_t blue, int32_t shader) {
  qx_eng3d_resetrenderface();
  // x and y are the centre of the sprite in render coordinates and w and h its full size. The edge
  // with the larger y gets texture v = 255.
  stagesimple(x - w / 2.0f, y + h / 2.0f, z, 0.0f, 255.0f);
  stagesimple(x + w / 2.0f, y + h / 2.0f, z, 255.0f, 255.0f);
  stagesimple(x + w / 2.0f, y - h / 2.0f, z, 255.0f, 0.0f);
  stagesimple(x - w / 2.0f, y - h / 2.0f, z, 0.0f, 0.0f);
  qx_eng3d_rendersimpleface2d(material, alpha, red, green, blue, shader);
}

void qx_eng3d_drawbox(float cx, float cy, float cz, qx_tmatrix* matrix, float x, float y, float z, float hx,
                      float hy, float hz, int32_t material, int32_t shader, int32_t alpha, int32_t red, int32_t green,
                      int32_t blue) {
  // hx, hy and hz are half sizes: x = 10 with hx = 2 spans 8 to 12. The a values are the upper
  // sides, the b values the lower ones.
  const float ax = x + hx, ay = y + hy, az = z + hz, bx = x - hx, by = y - hy, bz = z - hz;
  // The order of the corners matters because the faces are rendered with the facing test on. For
  // positive half sizes, the cross product of successive edges points out of the box on all six
  // faces.
  const float corners[6][4][3] = {
      {{ax, ay, az}, {bx, ay, az}, {bx, by, az}, {ax, by, az}},
      {{ax, ay, bz}, {ax, by, bz}, {bx, by, bz}, {bx, ay, bz}},
      {{ax, ay, az}, {ax, ay, bz}, {bx, ay, bz}, {bx, ay, az}},
      {{ax, by, az}, {bx, by, az}, {bx, by, bz}, {ax, by, bz}},
      {{ax, ay, az}, {ax, by, az}, {ax, by, bz}, {ax, ay, bz}},
      {{bx, ay, az}, {bx, ay, bz}, {bx, by, bz}, {bx, by, az}},
  };
  constexpr float uv[4][2] = {{0.0f, 0.0f}, {255.0f, 0.0f}, {255.0f, 255.0f}, {0.0f, 255.0f}};
  for (const auto& face : corners) {
    qx_eng3d_resetrenderface();
    for (int32_t k = 0; k < 4; ++k) stagesimple(face[k][0], face[k][1], face[k][2], uv[k][0], uv[k][1]);
    qx_eng3d_rendersimpleface3d(cx, cy, cz, matrix, material, alpha, red, green, blue, shader, 0);
  }
}

void qx_eng3d_drawsphere(float cx, float cy, float cz, qx_tmatrix* matrix, float x, float y, float z, float radius,
                         int32_t bands, int32_t material, int32_t shader, int32_t alpha, int32_t red, int32_t green,
                         int32_t blue) {
  const int32_t n = std::max(bands, 3);
  auto put = [&](int32_t i, int32_t j) {
    // Latitude covers a half turn, 4096, and longitude a full one, 8192. With 8 bands i = 4 gives
    // 2048, the equator. The product is formed in 64 bits because a large band count would
    // overflow 32.
    const int32_t lat = static_cast<int32_t>(static_cast<int64_t>(i) * 4096 / n);
    const int32_t lon = static_cast<int32_t>(static_cast<int64_t>(j) * 8192 / n);
    const float sl = qx_eng3d_getfsin(lat), cl = qx_eng3d_getfcos(lat);
    const float co = qx_eng3d_getfcos(lon), so = qx_eng3d_getfsin(lon);
    // Row 0 is the pole at +radius on y and row n the opposite one. Texture coordinates come from
    // the direction alone and run from -256 to 256.
    stagesimple(x + radius * (co * sl), y + radius * cl, z + radius * (so * sl), 256.0f * co * sl,
                256.0f * so * sl);
  };
  auto render = [&] { qx_eng3d_rendersimpleface3d(cx, cy, cz, matrix, material, alpha, red, green, blue, shader, 0); };
  // Once no face can be queued every later one would be dropped: the band
  // count is the script's, and may be two billion.
  for (int32_t i = 1; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (!qx_eng3d_canrenderface(4)) return;
      qx_eng3d_resetrenderface();
      // At j = 0 the index j - 1 gives a negative longitude, which closes the ring onto its last
      // column.
      put(i, j), put(i, j - 1), put(i - 1, j - 1);
      // In the first row both upper corners would be the same pole point, so that row is made of
      // triangles.
      if (i > 1) put(i - 1, j);
      render();
    }
  }
  // The last row is a ring of triangles around the other pole, which brings the total to n * n
  // faces: 64 for 8 bands.
  for (int32_t j = 0; j < n; ++j) {
    if (!qx_eng3d_canrenderface(3)) return;
    qx_eng3d_resetrenderface();
    put(n - 1, j), put(n - 1, j + 1), put(n, j + 1);
    render();
  }
}
