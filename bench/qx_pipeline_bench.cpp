// The whole 3D pipeline against Mesa's llvmpipe: one textured, lit sphere of
// 1,000 or 10,000 triangles at 640 x 480, drawn from the object's own points
// every frame. Ours: the screen and depth cleared, a frame opened, the points
// moved into camera space and projected (qx_eng3d_rotatepts2d), each face
// tested for winding, given its depth key and prepared
// (qx_eng3d_projectobjectface, as the scene display does for an object wholly
// in view), queued and filled, the frame closed. llvmpipe (EGL without a
// surface, drawing on the calling thread, RGB565 colour and a 24-bit depth
// buffer):
// the same points, corner colours and texture coordinates in a vertex buffer
// and an index buffer uploaded once, the same camera as a uniform matrix set
// each frame, back faces culled, one indexed draw call, one pixel read back.
//
// The triangle rate counts every face of the mesh, though only those facing
// the camera inside the visible cap are drawn (some 16% of the sphere from
// this distance): the faces each side drew are printed beside it.
// Before timing, one frame of each mesh is drawn by both and compared: the
// faces each side drew (ours: the faces the frame handed to the filler and
// those of them that changed a pixel or a depth; llvmpipe: the triangles
// left after culling whose fragments passed the depth test, counted by an
// occlusion query per triangle), the covered pixels, and among the pixels
// both cover the share whose colours agree (within a level per channel, at
// the pixel or a neighbour: GL samples pixel centres, ours pixel corners with
// a coordinate dither). The summary reads medians of interleaved
// repetitions, with the machine load; rates are of the whole process's
// processor time, which holds llvmpipe's work whichever thread does it and
// leaves out the waits a loaded machine adds to the wall clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_bench_gl.h"
#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_obj3drec.h"
#include "qx_render.h"
#include "qx_screen.h"

namespace {

constexpr int32_t kW = 640, kH = 480;
constexpr int32_t kBackground[3] = {40, 80, 120};
constexpr float kRadius = 100.0f, kDistance = 170.0f;  // the sphere, some 350 pixels across

// ---- The mesh: a sphere of `rings` bands and `slices` segments ----

// One vertex per ring and segment, the seam and the poles repeated so that
// each has its own texture coordinates.
struct vertex {
  float x, y, z;
  uint8_t r, g, b;
  float u, v;  // 256 units a texture repeat
};
struct mesh {
  std::vector<vertex> vertices;
  std::vector<uint32_t> triangles;  // three vertex indices each
};

mesh makesphere(int32_t rings, int32_t slices) {
  mesh m;
  const int32_t row = slices + 1;
  // A light from the upper left, in object space (the camera turns the
  // sphere only a little).
  const float lx = -0.5f, ly = -0.6f, lz = -0.62f;
  for (int32_t i = 0; i <= rings; ++i)
    for (int32_t j = 0; j <= slices; ++j) {
      const double theta = M_PI * i / rings, phi = 2.0 * M_PI * j / slices;
      const float nx = static_cast<float>(std::sin(theta) * std::cos(phi)), ny = static_cast<float>(std::cos(theta));
      const float nz = static_cast<float>(std::sin(theta) * std::sin(phi));
      const float lit = 0.35f + 0.65f * std::max(0.0f, nx * lx + ny * ly + nz * lz);
      const auto level = [&](float tint) { return static_cast<uint8_t>(std::min(255.0f, 255.0f * lit * tint)); };
      m.vertices.push_back({kRadius * nx, kRadius * ny, kRadius * nz, level(1.0f), level(0.9f), level(0.8f),
                            512.0f * static_cast<float>(j) / static_cast<float>(slices),
                            256.0f * static_cast<float>(i) / static_cast<float>(rings)});
    }
  // Quads between rings, each two triangles; the bands at the poles are
  // single triangles. Corner order makes the outside face the camera.
  for (int32_t i = 0; i < rings; ++i)
    for (int32_t j = 0; j < slices; ++j) {
      const uint32_t a = static_cast<uint32_t>(i * row + j), b = a + 1, c = a + 1 + static_cast<uint32_t>(row),
                     d = a + static_cast<uint32_t>(row);
      if (i > 0) m.triangles.insert(m.triangles.end(), {a, b, c});
      if (i < rings - 1) m.triangles.insert(m.triangles.end(), {a, c, d});
    }
  return m;
}

// The camera: the sphere turned a little about x and y, kDistance ahead.
struct camera {
  float m[9];  // rows: camera = m object + t
  float t[3];
};
camera makecamera() {
  const double ax = 0.35, ay = 0.6;
  const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
  // Rx * Ry
  const double r[9] = {cy, 0, sy, sx * sy, cx, -sx * cy, -cx * sy, sx, cx * cy};
  camera c{};
  for (int32_t i = 0; i < 9; ++i) c.m[i] = static_cast<float>(r[i]);
  c.t[0] = 0, c.t[1] = 0, c.t[2] = kDistance;
  return c;
}

// ---- Our side ----

struct ourobject {
  qx_tscn3d scene{};
  qx_tobj3d object{};
  std::vector<qx_tobj3dface> faces;
  std::vector<qx_tobj3dcorner> corners;
  qx_tvertextransform* block = nullptr;  // in the arena, as scripts and the scene display keep it
  int32_t facing = 0;                    // faces passing the winding test
};

qx_tmaterial3d gslot{};
qx_trendertexture grecord{};
std::vector<uint16_t> gtexels;  // the RGB565 texture both sides sample

void* arena(size_t bytes) { return qx_mem_clearalloc(static_cast<uint32_t>(bytes), "bench", __LINE__); }

void setupours() {
  setenv("QX_DRIVER", "headless", 1);
  qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  // 16-bit textures; the pools hold more than a frame's faces.
  qx_eng3d_install(0x10, 40000);
  qx_eng3d_setbackgroundcolor(kBackground[0], kBackground[1], kBackground[2]);
  // A texture of 8-texel blocks of colour.
  std::mt19937 rng(7);
  std::vector<uint16_t> blocks(64 * 64);
  for (auto& b : blocks) b = static_cast<uint16_t>(rng());
  qx_tbitmap* b = qx_bitmap_create("bench", 512, 512, 16);
  auto* words = reinterpret_cast<uint16_t*>(b->picture);
  for (int32_t p = 0; p < 512 * 512; ++p) words[p] = blocks[static_cast<size_t>((p % 512) / 8 + 64 * ((p / 512) / 8))];
  gtexels.assign(words, words + 512 * 512);
  grecord = {3, b};
  gslot.handle3d = &grecord;
  gslot.nextframe = -1;
}

void makeours(const mesh& m, const camera& cam, int32_t shader, ourobject* o) {
  const int32_t n = static_cast<int32_t>(m.vertices.size());
  o->scene.materialcount = 1;
  o->scene.materials = &gslot;
  qx_tobj3d& ob = o->object;
  ob.scene = &o->scene;
  ob.pointcount = n;
  ob.points = static_cast<float*>(arena(12u * static_cast<size_t>(n)));
  ob.transformed = static_cast<float*>(arena(12u * static_cast<size_t>(n)));
  ob.projected = static_cast<float*>(arena(12u * static_cast<size_t>(n)));
  for (int32_t i = 0; i < n; ++i) {
    const vertex& v = m.vertices[static_cast<size_t>(i)];
    ob.points[3 * i] = v.x, ob.points[3 * i + 1] = v.y, ob.points[3 * i + 2] = v.z;
  }
  auto* matrix = static_cast<qx_tmatrix*>(arena(sizeof(qx_tmatrix)));
  std::memcpy(matrix->m, cam.m, sizeof cam.m);
  o->block = static_cast<qx_tvertextransform*>(arena(sizeof(qx_tvertextransform)));
  qx_tvertextransform& t = *o->block;
  t.source = qx_to32(ob.points), t.destination = qx_to32(ob.transformed), t.screen = qx_to32(ob.projected);
  t.matrix = qx_to32(matrix);
  t.count = n;
  t.tx = cam.t[0], t.ty = cam.t[1], t.tz = cam.t[2];
  t.centrex = qx_eng3d_state.centrex, t.centrey = qx_eng3d_state.centrey;
  const size_t count = m.triangles.size() / 3;
  o->corners.resize(3 * count);
  o->faces.resize(count);
  for (size_t f = 0; f < count; ++f) {
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t index = m.triangles[3 * f + k];
      const vertex& v = m.vertices[index];
      qx_tobj3dcorner& c = o->corners[3 * f + k];
      c = {};
      c.point = static_cast<int32_t>(index);
      c.r = v.r, c.g = v.g, c.b = v.b;
      c.u[0] = v.u, c.v[0] = v.v;
    }
    qx_tobj3dface& face = o->faces[f];
    face = {};
    face.cornercount = 3;
    face.channelcount = 1;
    face.shader[0] = static_cast<uint8_t>(shader);
    face.colour[0][0] = face.colour[0][1] = face.colour[0][2] = face.colour[0][3] = 255;
    face.first = static_cast<int32_t>(3 * f);
  }
  ob.faces = o->faces.data();
  ob.facecount = static_cast<int32_t>(count);
  ob.corners = o->corners.data();
  ob.cornercount = static_cast<int32_t>(o->corners.size());
}

// The scene display's face stage for an object wholly in view: the winding
// test on the projected corners, the depth key (the largest corner depth,
// truncated), the face handed to the preparation; from the last face to the
// first.
int32_t displayfaces(ourobject* o) {
  qx_tobj3d& ob = o->object;
  const float* p = ob.projected;
  int32_t facing = 0;
  for (int32_t f = ob.facecount - 1; f >= 0; --f) {
    qx_tobj3dface& face = ob.faces[f];
    const qx_tobj3dcorner* c = ob.corners + face.first;
    const float* p0 = p + 3 * c[0].point;
    bool front = false;
    float zmax = p0[2];
    for (int32_t k = 1; k < face.cornercount; ++k) {
      const float* pk = p + 3 * c[k].point;
      zmax = std::max(zmax, pk[2]);
      if (k < 2) continue;
      const float* pl = p + 3 * c[k - 1].point;
      front = front || (pk[0] - p0[0]) * (pl[1] - p0[1]) - (pk[1] - p0[1]) * (pl[0] - p0[0]) > 0.0f;
    }
    if (!front && !(face.flags & 0x1)) continue;
    face.depthkey = static_cast<int32_t>(zmax);
    qx_eng3d_projectobjectface(&ob, &face);
    ++facing;
  }
  return facing;
}

// While counting, every face the frame hands to the filler is counted, and
// so is each that changed a pixel or a depth within its bounding box.
struct facecount {
  bool on = false;
  int64_t handed = 0, drew = 0;
  int32_t (*draw)(qx_teng3dface*, int32_t) = nullptr;  // the filler's hook
} gcount;

std::vector<uint32_t> facebox(const qx_teng3dface* face) {
  float x0 = kW, y0 = kH, x1 = 0, y1 = 0;
  const qx_teng3dpoint* p = face->first;
  for (int32_t i = 0; i < face->pointcount && p; ++i, p = p->next)
    x0 = std::min(x0, p->x), y0 = std::min(y0, p->y), x1 = std::max(x1, p->x), y1 = std::max(y1, p->y);
  const auto* screen = static_cast<const uint16_t*>(qx_screen_getbuffer());
  const uint32_t* z = qx_render_getzbuffer();
  std::vector<uint32_t> v;
  for (int32_t y = std::max(0, static_cast<int32_t>(y0) - 1); y <= std::min(kH - 1, static_cast<int32_t>(y1) + 1); ++y)
    for (int32_t x = std::max(0, static_cast<int32_t>(x0) - 1); x <= std::min(kW - 1, static_cast<int32_t>(x1) + 1); ++x)
      v.push_back(screen[y * kW + x]), v.push_back(z[y * kW + x]);
  return v;
}

int32_t countingdraw(qx_teng3dface* face, int32_t channel) {
  if (!gcount.on || channel != 0) return gcount.draw(face, channel);
  const std::vector<uint32_t> before = facebox(face);
  const int32_t r = gcount.draw(face, channel);
  ++gcount.handed;
  gcount.drew += facebox(face) != before;
  return r;
}

void drawours(ourobject* o) {
  qx_eng3d_clearscreen();
  qx_eng3d_begin3d();
  qx_eng3d_rotatepts2d(o->block);
  o->facing = displayfaces(o);
  qx_eng3d_end3d();
}

// ---- llvmpipe ----

struct glside {
  qx_bench_gl gl;
  GLuint texture = 0;
  GLuint programs[2] = {};  // map, Gouraud-textured map
  GLint matrices[2] = {};
  bool ready = false;
} G;

struct glmesh {
  GLuint array = 0, vertices = 0, indices = 0;
  GLsizei count = 0;
};

const char* const kvertex = R"(#version 300 es
uniform mat4 transform; in vec3 position; in vec3 colour; in vec2 coords;
out vec3 vcolour; out vec2 vcoords;
void main() { gl_Position = transform * vec4(position, 1.0); vcolour = colour; vcoords = coords; })";

const char* const kfragments[2] = {
    R"(#version 300 es
precision mediump float; uniform sampler2D tex; in vec3 vcolour; in vec2 vcoords; out vec4 o;
void main() { o = vec4(texture(tex, vcoords).rgb * (254.0 / 256.0), 1.0); })",
    R"(#version 300 es
precision mediump float; uniform sampler2D tex; in vec3 vcolour; in vec2 vcoords; out vec4 o;
void main() { o = vec4(texture(tex, vcoords).rgb * vcolour, 1.0); })",
};

bool setupgl() {
  if (!qx_bench_glsetup(G.gl, kW, kH)) return false;
  // A face the display's winding test keeps turns clockwise on our screen,
  // whose y runs down: counter-clockwise in GL's window, whose y runs up.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f);
  G.texture = qx_bench_gltexture(0, gtexels.data());
  const GLuint vs = qx_bench_glcompile(GL_VERTEX_SHADER, kvertex);
  for (int32_t i = 0; i < 2; ++i) {
    const GLuint p = qx_bench_glprogram(vs, kfragments[i]);
    if (!p) return qx_bench_glfail(6);
    glUniform1i(glGetUniformLocation(p, "tex"), 0);
    G.programs[i] = p;
    G.matrices[i] = glGetUniformLocation(p, "transform");
  }
  G.ready = true;
  return true;
}

// The vertex and index buffers, uploaded once.
glmesh uploadgl(const mesh& m) {
  glmesh g;
  std::vector<float> v;
  for (const vertex& p : m.vertices)
    v.insert(v.end(), {p.x, p.y, p.z, p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.u / 256.0f, p.v / 256.0f});
  glGenVertexArrays(1, &g.array);
  glBindVertexArray(g.array);
  glGenBuffers(1, &g.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * 4), v.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &g.indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.triangles.size() * 4), m.triangles.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = 8 * 4;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
  g.count = static_cast<GLsizei>(m.triangles.size());
  glBindVertexArray(0);
  return g;
}

// Object to clip space, column-major: our camera, then our projection (x / (z
// factor) + centre, in pixels with y down) over GL's window, depth between
// z = 1 and far z.
void clipmatrix(const camera& c, float out[16]) {
  const qx_teng3d& s = qx_eng3d_state;
  const double hw = kW / 2.0, hh = kH / 2.0, n = 1.0, f = s.ffarz;
  // Rows of the projection applied to (X, Y, Z, 1).
  const double p[4][4] = {{1.0 / (s.factor * hw), 0, s.centrex / hw - 1.0, 0},
                          {0, -1.0 / (s.factor * hh), 1.0 - s.centrey / hh, 0},
                          {0, 0, (f + n) / (f - n), -2.0 * f * n / (f - n)},
                          {0, 0, 1, 0}};
  const double v[4][4] = {{c.m[0], c.m[1], c.m[2], c.t[0]},
                          {c.m[3], c.m[4], c.m[5], c.t[1]},
                          {c.m[6], c.m[7], c.m[8], c.t[2]},
                          {0, 0, 0, 1}};
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t col = 0; col < 4; ++col) {
      double sum = 0;
      for (int32_t k = 0; k < 4; ++k) sum += p[row][k] * v[k][col];
      out[col * 4 + row] = static_cast<float>(sum);
    }
}

uint16_t drawgl(const glmesh& g, int32_t program, const float matrix[16]) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(G.programs[program]);
  glUniformMatrix4fv(G.matrices[program], 1, GL_FALSE, matrix);
  glBindVertexArray(g.array);
  glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
  uint16_t pixel = 0;
  glReadPixels(kW / 2, kH / 2, 1, 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, &pixel);
  return pixel;
}

// ---- Cases ----

struct meshcase {
  const char* name;
  int32_t rings, slices;
  mesh m;
  glmesh gl;
};
struct shadercase {
  const char* name;
  int32_t shader;   // ours
  int32_t program;  // llvmpipe's
};
const shadercase kShaders[] = {{"map16", 12, 0}, {"gourmap16", 19, 1}};

camera gcamera;
float gclip[16];
std::vector<meshcase> gmeshes;
std::vector<std::vector<ourobject>> gours;  // [mesh][shader]
std::vector<std::vector<std::array<int64_t, 2>>> gdrawn;  // [mesh][shader]: faces drawn by ours, by llvmpipe

void BM_ours(benchmark::State& state, size_t mesh, size_t shader) {
  ourobject& o = gours[mesh][shader];
  for (auto _ : state) {
    drawours(&o);
    benchmark::ClobberMemory();
  }
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(o.object.facecount),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_llvmpipe(benchmark::State& state, size_t mesh, size_t shader) {
  if (!G.ready) {
    state.SkipWithError("no llvmpipe");
    return;
  }
  const meshcase& m = gmeshes[mesh];
  for (auto _ : state) benchmark::DoNotOptimize(drawgl(m.gl, kShaders[shader].program, gclip));
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(m.m.triangles.size() / 3),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// One frame of each side: the pixels each covers, and of those both cover
// the share that agree. False when the two do not draw the same picture.
bool agreement(size_t mesh, size_t shader) {
  ourobject& o = gours[mesh][shader];
  gcount = {true, 0, 0, qx_eng3d_state.hooks.draw};
  qx_eng3d_state.hooks.draw = countingdraw;
  drawours(&o);
  qx_eng3d_state.hooks.draw = gcount.draw;
  gcount.on = false;
  const auto* mine = static_cast<const uint16_t*>(qx_screen_getbuffer());
  // llvmpipe's frame triangle by triangle, each in an occlusion query.
  const glmesh& g = gmeshes[mesh].gl;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(G.programs[kShaders[shader].program]);
  glUniformMatrix4fv(G.matrices[kShaders[shader].program], 1, GL_FALSE, gclip);
  glBindVertexArray(g.array);
  int64_t theirsdrew = 0;
  GLuint query = 0;
  glGenQueries(1, &query);
  for (GLsizei first = 0; first < g.count; first += 3) {
    glBeginQuery(GL_ANY_SAMPLES_PASSED, query);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 4));
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    GLuint passed = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &passed);
    theirsdrew += passed != 0;
  }
  glDeleteQueries(1, &query);
  std::vector<uint16_t> theirs(static_cast<size_t>(kW) * kH);
  glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, theirs.data());
  const int32_t background = ((kBackground[0] >> 3) << 11) | ((kBackground[1] >> 2) << 5) | (kBackground[2] >> 3);
  auto theirsat = [&](int32_t x, int32_t y) -> int32_t {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return -1;
    return theirs[static_cast<size_t>((kH - 1 - y) * kW + x)];
  };
  auto near = [](int32_t a, int32_t b) {
    return b >= 0 && std::abs((a >> 11) - (b >> 11)) <= 1 && std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) <= 1 &&
           std::abs((a & 31) - (b & 31)) <= 1;
  };
  int64_t both = 0, oursonly = 0, theirsonly = 0, same = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const int32_t a = mine[y * kW + x], b = theirsat(x, y);
      const bool ina = a != background, inb = b != background;
      oursonly += ina && !inb;
      theirsonly += inb && !ina;
      if (!ina || !inb) continue;
      ++both;
      bool found = false;
      for (int32_t dy = -1; dy <= 1 && !found; ++dy)
        for (int32_t dx = -1; dx <= 1 && !found; ++dx) found = near(a, theirsat(x + dx, y + dy));
      same += found;
    }
  gdrawn[mesh][shader] = {gcount.drew, theirsdrew};
  const bool coverage = both > 0 && (oursonly + theirsonly) * 50 <= both;
  const bool colours = both > 0 && same * 10 >= both * 9;
  std::printf("%-10s %-5s faces %5d, facing %5d; drawn by ours %5lld (handed to the filler %5lld), by llvmpipe %5lld; "
              "pixels both %lld, ours only %lld, llvmpipe only %lld; colours agree %.1f%%%s\n",
              kShaders[shader].name, gmeshes[mesh].name, o.object.facecount, o.facing,
              static_cast<long long>(gcount.drew), static_cast<long long>(gcount.handed),
              static_cast<long long>(theirsdrew), static_cast<long long>(both),
              static_cast<long long>(oursonly), static_cast<long long>(theirsonly),
              both ? 100.0 * static_cast<double>(same) / static_cast<double>(both) : 0.0,
              coverage && colours ? "" : "  ** the two do not draw the same picture **");
  return coverage && colours;
}

}  // namespace

int main(int argc, char** argv) {
  setupours();
  gcamera = makecamera();
  // 2 x slices x (rings - 1) triangles.
  gmeshes.push_back({"1k", 21, 25, {}, {}});
  gmeshes.push_back({"10k", 51, 100, {}, {}});
  for (meshcase& m : gmeshes) {
    m.m = makesphere(m.rings, m.slices);
    std::vector<ourobject>& row = gours.emplace_back(std::size(kShaders));
    gdrawn.emplace_back(std::size(kShaders), std::array<int64_t, 2>{0, 0});
    for (size_t s = 0; s < std::size(kShaders); ++s) makeours(m.m, gcamera, kShaders[s].shader, &row[s]);
  }
  const bool gl = setupgl();
  if (!gl) std::printf("llvmpipe could not be started: its cases are skipped\n");
  bool agree = true;
  if (gl) {
    clipmatrix(gcamera, gclip);
    for (meshcase& m : gmeshes) m.gl = uploadgl(m.m);
    for (size_t m = 0; m < gmeshes.size(); ++m)
      for (size_t s = 0; s < std::size(kShaders); ++s) agree = agreement(m, s) && agree;
  }
  for (size_t m = 0; m < gmeshes.size(); ++m)
    for (size_t s = 0; s < std::size(kShaders); ++s) {
      const std::string name = std::string(kShaders[s].name) + "/" + gmeshes[m].name;
      benchmark::RegisterBenchmark(("ours_" + name).c_str(), [=](benchmark::State& st) { BM_ours(st, m, s); })
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
      benchmark::RegisterBenchmark(("llvmpipe_" + name).c_str(), [=](benchmark::State& st) { BM_llvmpipe(st, m, s); })
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
  qx_bench::printload("before");
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");

  std::printf("\nwhole pipeline, sphere at %d x %d  ours ms  llvmpipe ms  ours Mtri/s  llvmpipe Mtri/s  ratio  goal  "
              "faces drawn: ours  llvmpipe\n",
              kW, kH);
  for (size_t m = 0; m < gmeshes.size(); ++m)
    for (size_t s = 0; s < std::size(kShaders); ++s) {
      const std::string name = std::string(kShaders[s].name) + "/" + gmeshes[m].name;
      // Cases timed by the process's processor time carry the suffix in their names.
      const std::string ours = "ours_" + name + "/process_time", theirs = "llvmpipe_" + name + "/process_time";
      const double a = rep.counter(ours, "triangles"), b = rep.counter(theirs, "triangles");
      const double ratio = b > 0 ? a / b : 0;
      // The goal is set at 10,000 faces; the smaller mesh is shown beside it.
      const bool goal = gmeshes[m].m.triangles.size() / 3 >= 10000;
      // A frame's processor time, from the rate.
      const double faces = static_cast<double>(gmeshes[m].m.triangles.size() / 3);
      std::printf("%-33s %7.3f  %11.3f  %11.2f  %15.2f  %5.2f  %s  %17lld  %8lld%s\n", name.c_str(),
                  a > 0 ? faces / a * 1e3 : 0.0, b > 0 ? faces / b * 1e3 : 0.0, a / 1e6, b / 1e6, ratio,
                  goal ? " 1.0" : "   -",
                  static_cast<long long>(gdrawn[m][s][0]), static_cast<long long>(gdrawn[m][s][1]),
                  goal && b > 0 && ratio < 1.0 ? "  ** short of the goal **" : "");
    }
  if (!agree) std::printf("** the pictures differ: the figures above compare different work **\n");
  return 0;
}
