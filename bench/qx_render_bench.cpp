// The software rasteriser's textured fillers against Mesa's llvmpipe (EGL
// without a surface, drawing on the calling thread, an RGB565 colour buffer
// with a depth buffer, nearest texture sampling, perspective-correct
// coordinates): the same triangles, drawn in the same process, their
// repetitions interleaved; the summary reads medians. Rates are of the whole
// process's CPU time, which holds llvmpipe's work whichever thread does it.
// Before timing, every family's timed scene (both quad sizes) is drawn once
// by both and their pixels compared, so that both are known to draw the same
// picture; the faces each side drew are counted. Flat spans are measured
// against pixman's ADD and OVER on r5g6b5 (their pixels compared first in the
// same way), and the clears against memset.
//
// Cases: quads of 10 x 10 pixels (100, at least 71) and of 4 x 2 (8), at
// random depths over a 640 x 480 screen, for each family's RGB565 entry and
// for the palettised map; llvmpipe runs the shader that computes what ours
// does (one texture times a constant or an interpolated colour; for the bump
// and parallax families a dependent second fetch with the textures in the
// roles ours gives them). Both sizes step 2.4 texture units a pixel (4.8
// texels of the 512-texel textures, whose blocks are 8 texels), so that
// neighbouring pixels mostly share a block and the pictures can be compared.
#include <benchmark/benchmark.h>
#include <pixman.h>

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
#include "qx_render.h"
#include "qx_rendertex.h"
#include "qx_screen.h"

namespace {

constexpr int32_t kW = 640, kH = 480;

// ---- The scene: quads with screen corners, w and coordinates ----

struct corner {
  float x, y, w, r, g, b, u, v, u2, v2;
};
struct quad {
  corner c[4];
};

std::vector<quad> makequads(int32_t sx, int32_t sy, int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<quad> v;
  for (int32_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(rng() % (kW - sx - 2)) + 0.5f, y = static_cast<float>(rng() % (kH - sy - 2)) + 0.5f;
    const float w = 0.05f + static_cast<float>(rng() % 1000) / 2500.0f;
    const float u = static_cast<float>(rng() % 256), vv = static_cast<float>(rng() % 256);
    quad q;
    const float dx[4] = {0, 1, 1, 0}, dy[4] = {0, 0, 1, 1};
    // Colours that change evenly across the quad (the fourth corner's is
    // the sum of its neighbours' changes), so that our fan and GL's two
    // triangles shade it alike: 120..190 at the first corner, up to 30 more
    // or less along each side.
    float base[3], along[3], down[3];
    for (int32_t ch = 0; ch < 3; ++ch)
      base[ch] = static_cast<float>(120 + rng() % 71), along[ch] = static_cast<float>(static_cast<int32_t>(rng() % 61) - 30),
      down[ch] = static_cast<float>(static_cast<int32_t>(rng() % 61) - 30);
    for (int32_t k = 0; k < 4; ++k) {
      // A slight slant in depth, so that the coordinates are perspective.
      const float wk = w * (1.0f + 0.2f * dx[k]);
      q.c[k] = {x + dx[k] * static_cast<float>(sx), y + dy[k] * static_cast<float>(sy), wk,
                base[0] + dx[k] * along[0] + dy[k] * down[0], base[1] + dx[k] * along[1] + dy[k] * down[1],
                base[2] + dx[k] * along[2] + dy[k] * down[2], u + dx[k] * 2.4f * static_cast<float>(sx),
                vv + dy[k] * 2.4f * static_cast<float>(sy), 128 + dx[k] * 0.8f * static_cast<float>(sx),
                128 + dy[k] * 0.8f * static_cast<float>(sy)};
    }
    v.push_back(q);
  }
  return v;
}

// ---- Our side ----

struct ourface {
  std::vector<qx_teng3dpoint> points;
  qx_teng3dface face{};
};

std::vector<qx_tmaterial3d> gslots(4);
std::vector<qx_trendertexture> grecords(4);
std::vector<uint16_t> gtexels565;  // the RGB565 texture both sides sample

void makeours(const std::vector<quad>& quads, std::vector<ourface>* out, bool palettised) {
  out->assign(quads.size(), ourface{});
  for (size_t i = 0; i < quads.size(); ++i) {
    ourface& f = (*out)[i];
    for (const corner& c : quads[i].c) {
      qx_teng3dpoint p{};
      p.x = c.x, p.y = c.y, p.w = c.w;
      p.r = c.r * 65536.0f * c.w, p.g = c.g * 65536.0f * c.w, p.b = c.b * 65536.0f * c.w;
      p.u[0] = c.u * 65536.0f * c.w, p.v[0] = c.v * 65536.0f * c.w;
      p.u[1] = c.u2 * 65536.0f * c.w, p.v[1] = c.v2 * 65536.0f * c.w;
      f.points.push_back(p);
    }
    for (size_t k = 0; k + 1 < f.points.size(); ++k) f.points[k].next = &f.points[k + 1];
    f.face.first = f.points.data();
    f.face.pointcount = 4;
    f.face.channelcount = 2;
    for (int32_t ch = 0; ch < 4; ++ch) {
      f.face.colour[ch][0] = 255, f.face.colour[ch][1] = f.face.colour[ch][2] = f.face.colour[ch][3] = 255;
      f.face.material[ch] = &gslots[palettised ? 2 + ch % 2 : ch % 2];
    }
  }
}

void setupours() {
  setenv("QX_DRIVER", "headless", 1);
  qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  qx_teng3d& s = qx_eng3d_state;
  qx_eng3d_setclipping(0, kW - 1, 0, kH - 1, 32767);
  s.flags = 0x1 | 0x10;
  s.backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
  s.linebytes = kW * 2;
  s.linepixels = kW;
  static std::vector<float> scanlines(static_cast<size_t>(kH) * QX_ENG3D_SCANLINESTRIDE);
  s.scanlines = scanlines.data();
  s.scanlinerows = kH;
  s.backgroundcolor[0] = 40, s.backgroundcolor[1] = 80, s.backgroundcolor[2] = 120;
  qx_render_allocbuffers();
  // Textures of 8-texel blocks of colour (RGB565), a bump / height map, and
  // their palettised twins.
  std::mt19937 rng(7);
  gtexels565.resize(512 * 512);
  std::vector<uint16_t> blocks(64 * 64), bumps(64 * 64);
  for (auto& b : blocks) b = static_cast<uint16_t>(rng());
  for (auto& b : bumps) b = static_cast<uint16_t>(rng());
  for (int32_t i = 0; i < 4; ++i) {
    const bool palettised = i >= 2;
    qx_tbitmap* b = qx_bitmap_create("bench", palettised ? 256 : 512, palettised ? 256 : 512, palettised ? 8 : 16);
    if (palettised) {
      for (int32_t p = 0; p < 65536; ++p) b->picture[p] = static_cast<uint8_t>(((p & 255) / 4 + (p >> 8) / 4 * 7) * (i == 2 ? 1 : 13));
      for (int32_t p = 0; p < 1024; ++p) b->palette[p] = static_cast<uint8_t>(rng());
    } else {
      auto* words = reinterpret_cast<uint16_t*>(b->picture);
      for (int32_t p = 0; p < 512 * 512; ++p) {
        const int32_t cell = (p % 512) / 8 + 64 * ((p / 512) / 8);
        words[p] = i == 0 ? blocks[static_cast<size_t>(cell)] : bumps[static_cast<size_t>(cell)];
      }
      if (i == 0) std::memcpy(gtexels565.data(), words, 512 * 512 * 2);
    }
    grecords[static_cast<size_t>(i)] = {palettised ? 0 : 3, b};
    gslots[static_cast<size_t>(i)].handle3d = &grecords[static_cast<size_t>(i)];
  }
}

void drawours(std::vector<ourface>& faces, qx_trenderfiller fill) {
  qx_render_clearzbuffer();
  for (ourface& f : faces) fill(&f.face, 0);
}

// ---- llvmpipe ----

struct glside {
  qx_bench_gl gl;
  GLuint textures[3] = {0, 0, 0};  // units 0, 1: the RGB565 ones; 2: the palettised map's colours
  GLuint programs[6] = {};  // map, gourmap, envbump, parallax, the flat colour, the palettised map
  GLuint buffer = 0;
  bool ready = false;
} G;

const char* const kvertex = R"(#version 300 es
in vec4 position; in vec3 colour; in vec4 coords;
out vec3 vcolour; out vec4 vcoords;
void main() { gl_Position = position; vcolour = colour; vcoords = coords; }
)";

// The fragment shaders, by family; colour arrives as 0..1, coordinates in
// texture repeats. tex is unit 0 (the texture of the face's first channel),
// bump unit 1 (its second). Ours widens an RGB565 texel by shifting (a
// 5-bit channel c reads c x 8), which the bump families read back exactly.
const char* const kfragments[5] = {
    R"(#version 300 es
precision highp float; uniform sampler2D tex; in vec3 vcolour; in vec4 vcoords; out vec4 o;
void main() { o = vec4(texture(tex, vcoords.xy).rgb * (254.0 / 256.0), 1.0); })",
    R"(#version 300 es
precision highp float; uniform sampler2D tex; in vec3 vcolour; in vec4 vcoords; out vec4 o;
void main() { o = vec4(texture(tex, vcoords.xy).rgb * vcolour, 1.0); })",
    // Environment bump as ours: the first channel's texture is the bump map,
    // read at the first coordinates; its red and green, less 128, move the
    // second coordinates by twice as many texels; the second channel's
    // texture, the environment, is drawn there.
    R"(#version 300 es
precision highp float; uniform sampler2D tex; uniform sampler2D bump; in vec3 vcolour; in vec4 vcoords; out vec4 o;
void main() { vec2 d = (floor(texture(tex, vcoords.xy).rg * vec2(31.0, 63.0) + 0.5) * vec2(8.0, 4.0) - 128.0) / 256.0;
  o = vec4(texture(bump, vcoords.zw - d).rgb * vcolour, 1.0); })",
    // Parallax as ours: the second channel's blue, less 128, at the first
    // coordinates is the height; the second coordinates' offset from the
    // middle of the texture is the direction.
    R"(#version 300 es
precision highp float; uniform sampler2D tex; uniform sampler2D bump; in vec3 vcolour; in vec4 vcoords; out vec4 o;
void main() { float h = (floor(texture(bump, vcoords.xy).b * 31.0 + 0.5) * 8.0 - 128.0) / 256.0;
  o = vec4(texture(tex, vcoords.xy + h * (vcoords.zw - 0.5) / 8.0).rgb * vcolour, 1.0); })",
    R"(#version 300 es
precision highp float; uniform vec4 solid; out vec4 o;
void main() { o = solid; })",
};

bool setupgl() {
  if (!qx_bench_glsetup(G.gl, kW, kH)) return false;
  // The colour texture (RGB565, as ours) and the bump / height texture.
  for (int32_t i = 0; i < 2; ++i)
    G.textures[i] = qx_bench_gltexture(i, reinterpret_cast<const uint16_t*>(grecords[static_cast<size_t>(i)].bitmap->picture));
  // The palettised map's texture as the colours its palette gives, 256 x
  // 256, on unit 2.
  {
    const qx_tbitmap* b = grecords[2].bitmap;
    std::vector<uint16_t> words(256 * 256);
    for (size_t p = 0; p < words.size(); ++p) {
      const uint8_t* e = b->palette + 4 * b->picture[p];
      words[p] = static_cast<uint16_t>(((e[1] & 0xF8) << 8) | ((e[2] & 0xFC) << 3) | (e[3] >> 3));
    }
    glGenTextures(1, &G.textures[2]);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, G.textures[2]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, 256, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, words.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  const GLuint vs = qx_bench_glcompile(GL_VERTEX_SHADER, kvertex);
  for (int32_t i = 0; i < 6; ++i) {
    const GLuint p = qx_bench_glprogram(vs, kfragments[i == 5 ? 0 : i]);
    if (!p) return qx_bench_glfail(6);
    glUniform1i(glGetUniformLocation(p, "tex"), i == 5 ? 2 : 0);
    glUniform1i(glGetUniformLocation(p, "bump"), 1);
    G.programs[i] = p;
  }
  glGenBuffers(1, &G.buffer);
  G.ready = true;
  return true;
}

// Two triangles per quad: clip position (x, y in pixels; depth and W from
// w), colour, coordinates in repeats. Both sides then sample the same point
// of a quad for a pixel. Ours covers pixel k when its span holds k + 1
// (edges truncated) but reads the attributes at k + 0.5; GL covers and reads
// at its pixel centre. So the corners move half a pixel up and left, which
// makes the coverage the same, and each triangle's attributes move back by
// half a pixel along both axes (by the triangle's own screen gradient), so
// that GL reads them where ours does.
GLsizei uploadgl(const std::vector<quad>& quads) {
  std::vector<float> v;
  for (const quad& q : quads)
    for (const std::array<int32_t, 3> t : {std::array<int32_t, 3>{0, 1, 2}, std::array<int32_t, 3>{0, 2, 3}}) {
      const corner &a = q.c[t[0]], &b = q.c[t[1]], &c = q.c[t[2]];
      auto values = [](const corner& k) {
        return std::array<float, 7>{k.r / 255.0f, k.g / 255.0f, k.b / 255.0f, k.u / 256.0f, k.v / 256.0f,
                                    k.u2 / 256.0f, k.v2 / 256.0f};
      };
      const std::array<float, 7> va = values(a), vb = values(b), vc = values(c);
      const float ex = b.x - a.x, ey = b.y - a.y, fx = c.x - a.x, fy = c.y - a.y, det = ex * fy - fx * ey;
      std::array<float, 7> shift{};
      for (size_t i = 0; i < 7 && det != 0.0f; ++i) {
        const float da = vb[i] - va[i], db = vc[i] - va[i];
        const float gx = (da * fy - db * ey) / det, gy = (db * ex - da * fx) / det;
        shift[i] = -0.5f * (gx + gy);
      }
      for (const corner* k : {&a, &b, &c}) {
        const float z = 1.0f / k->w, x = k->x - 0.5f, y = k->y - 0.5f;
        const std::array<float, 7> vk = values(*k);
        v.insert(v.end(), {(x / (kW / 2.0f) - 1.0f) * z, (1.0f - y / (kH / 2.0f)) * z, (z / 32.0f - 1.0f) * z, z});
        for (size_t i = 0; i < 7; ++i) v.push_back(vk[i] + shift[i]);
      }
    }
  glBindBuffer(GL_ARRAY_BUFFER, G.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * 4), v.data(), GL_STATIC_DRAW);
  const GLsizei stride = 11 * 4;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
  return static_cast<GLsizei>(v.size() / 11);
}

void drawgl(int32_t program, GLsizei vertices) {
  glUseProgram(G.programs[program]);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLES, 0, vertices);
  glFinish();
}

// ---- Cases ----

std::vector<quad> gbig, gsmall;
std::vector<ourface> gbigours, gsmallours, gbigpal, gsmallpal;

void BM_ours(benchmark::State& state, const char* entry, bool small, bool palettised) {
  std::vector<ourface>& faces = palettised ? (small ? gsmallpal : gbigpal) : (small ? gsmallours : gbigours);
  const qx_trenderfiller fill = qx_render_findentry(entry)->fill;
  for (auto _ : state) {
    drawours(faces, fill);
    benchmark::ClobberMemory();
  }
  const double pixels = small ? 8.0 : 100.0;
  state.counters["pixels"] = benchmark::Counter(pixels * static_cast<double>(faces.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles"] = benchmark::Counter(2.0 * static_cast<double>(faces.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_llvmpipe(benchmark::State& state, int32_t program, bool small) {
  if (!G.ready) {
    state.SkipWithError("no llvmpipe");
    return;
  }
  const GLsizei n = uploadgl(small ? gsmall : gbig);
  for (auto _ : state) drawgl(program, n);
  const double quads = static_cast<double>((small ? gsmall : gbig).size());
  state.counters["pixels"] = benchmark::Counter((small ? 8.0 : 100.0) * quads, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles"] = benchmark::Counter(2.0 * quads, benchmark::Counter::kIsIterationInvariantRate);
}

// Flat spans: flatadd and flattrans over the whole screen against pixman's
// ADD and OVER of a solid colour on r5g6b5.
ourface gscreenface;

// The same colour for both: ours (48, 80, 112) at alpha 128; pixman's solid
// is premultiplied, so ADD takes the colour as it is and OVER its half.
const pixman_color_t kpixmanadd = {0x3000, 0x5000, 0x7000, 0x8000};
const pixman_color_t kpixmanover = {0x1800, 0x2800, 0x3800, 0x8000};

// overopaque: the screen slanted in depth is first drawn opaque, so that the
// blend meets depths equal to its own and steps its depth pixel by pixel (a
// blend channel over its face's opaque first channel); otherwise the screen
// lies in front of a cleared depth buffer.
ourface gslantface;

void BM_flat(benchmark::State& state, const char* entry, bool overopaque) {
  const qx_trenderfiller fill = qx_render_findentry(entry)->fill;
  ourface& f = overopaque ? gslantface : gscreenface;
  qx_render_clearzbuffer();
  if (overopaque) qx_render_fillflat(&f.face, 0);
  for (auto _ : state) {
    // Blends only test depth: the depth buffer stays as it is.
    fill(&f.face, 0);
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = benchmark::Counter(kW * kH, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_pixman(benchmark::State& state, pixman_op_t op) {
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, static_cast<uint32_t*>(qx_screen_getbuffer()), kW * 2);
  pixman_image_t* solid = pixman_image_create_solid_fill(op == PIXMAN_OP_ADD ? &kpixmanadd : &kpixmanover);
  for (auto _ : state) {
    pixman_image_composite32(op, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  pixman_image_unref(dst);
  state.counters["pixels"] = benchmark::Counter(kW * kH, benchmark::Counter::kIsIterationInvariantRate);
}

// Clears: the clear hook (a colour, word by word; black through the byte
// fill) and the depth buffer's, against memset of as many bytes.
void BM_clearscreen(benchmark::State& state, int32_t black) {
  int32_t* c = qx_eng3d_state.backgroundcolor;
  c[0] = black ? 0 : 40, c[1] = black ? 0 : 80, c[2] = black ? 0 : 120;
  for (auto _ : state) {
    qx_render_clearscreen();
    benchmark::ClobberMemory();
  }
}
void BM_clearzbuffer(benchmark::State& state) {
  for (auto _ : state) {
    qx_render_clearzbuffer();
    benchmark::ClobberMemory();
  }
}
void BM_memset(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> b(bytes);
  for (auto _ : state) {
    std::memset(b.data(), 0xFF, bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// flatadd and flattrans against pixman's ADD and OVER over the same random
// screen: the share of pixels whose channels agree within one level (our
// dither and pixman's widening of RGB565 each move a channel by less).
void flatagreement() {
  auto* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
  std::mt19937 rng(11);
  std::vector<uint16_t> noise(static_cast<size_t>(kW) * kH);
  for (uint16_t& p : noise) p = static_cast<uint16_t>(rng());
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(screen), kW * 2);
  for (bool add : {true, false}) {
    std::memcpy(screen, noise.data(), noise.size() * 2);
    qx_render_clearzbuffer();
    qx_render_findentry(add ? "flatadd" : "flattrans")->fill(&gscreenface.face, 0);
    const std::vector<uint16_t> mine(screen, screen + noise.size());
    std::memcpy(screen, noise.data(), noise.size() * 2);
    pixman_image_t* solid = pixman_image_create_solid_fill(add ? &kpixmanadd : &kpixmanover);
    pixman_image_composite32(add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    pixman_image_unref(solid);
    int64_t same = 0;
    for (size_t i = 0; i < noise.size(); ++i) {
      const int32_t a = mine[i], b = screen[i];
      same += std::abs((a >> 11) - (b >> 11)) <= 1 && std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) <= 1 &&
              std::abs((a & 31) - (b & 31)) <= 1;
    }
    std::printf("%s against pixman %s: %.2f%% of %zu pixels agree within one level%s\n", add ? "flatadd" : "flattrans",
                add ? "ADD" : "OVER", 100.0 * static_cast<double>(same) / static_cast<double>(noise.size()), noise.size(),
                same * 100 >= static_cast<int64_t>(noise.size()) * 99 ? "" : "  ** the two do not draw the same picture **");
  }
  pixman_image_unref(dst);
}

// A family's timed scene drawn once by both on black: the faces each drew
// (ours: faces whose filler wrote a pixel, counted face by face; llvmpipe:
// the triangles whose fragments reached the colour buffer, counted by an
// occlusion query per triangle), the pixels each covered and, of those both
// covered, the share whose colours agree. GL samples pixel centres, we sample
// their corners, and our coordinate dither moves a lookup by up to a texel:
// a pixel agrees when llvmpipe's colour at it or at a neighbour is ours
// within one level per channel. False when the two do not draw the same
// picture.
bool sceneagreement(const char* entry, int32_t program, bool palettised, bool small) {
  if (!G.ready) return true;
  const std::vector<quad>& quads = small ? gsmall : gbig;
  std::vector<ourface>& faces = palettised ? (small ? gsmallpal : gbigpal) : (small ? gsmallours : gbigours);
  const qx_trenderfiller fill = qx_render_findentry(entry)->fill;
  auto* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
  const size_t n = static_cast<size_t>(kW) * kH;
  std::memset(screen, 0, n * 2);
  qx_render_clearzbuffer();
  // A face drew when a pixel or a depth of its bounding box changed.
  int64_t oursdrew = 0;
  const uint32_t* zbuffer = qx_render_getzbuffer();
  std::vector<uint32_t> before;
  auto box = [&](const ourface& f) {
    float x0 = kW, y0 = kH, x1 = 0, y1 = 0;
    for (const qx_teng3dpoint& p : f.points)
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    std::vector<uint32_t> v;
    for (int32_t y = std::max(0, static_cast<int32_t>(y0) - 1); y <= std::min(kH - 1, static_cast<int32_t>(y1) + 1); ++y)
      for (int32_t x = std::max(0, static_cast<int32_t>(x0) - 1); x <= std::min(kW - 1, static_cast<int32_t>(x1) + 1);
           ++x)
        v.push_back(screen[y * kW + x]), v.push_back(zbuffer[y * kW + x]);
    return v;
  };
  for (ourface& f : faces) {
    before = box(f);
    fill(&f.face, 0);
    oursdrew += box(f) != before;
  }
  const std::vector<uint16_t> mine(screen, screen + n);

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLsizei vertices = uploadgl(quads);
  glUseProgram(G.programs[program]);
  // Every triangle in the timed order, each inside an occlusion query: it
  // drew when a sample passed the depth test.
  int64_t theirsdrew = 0;
  GLuint query = 0;
  glGenQueries(1, &query);
  for (GLsizei first = 0; first < vertices; first += 3) {
    glBeginQuery(GL_ANY_SAMPLES_PASSED, query);
    glDrawArrays(GL_TRIANGLES, first, 3);
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    GLuint passed = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &passed);
    theirsdrew += passed != 0;
  }
  glDeleteQueries(1, &query);
  std::vector<uint16_t> theirs(n);
  glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, theirs.data());
  auto theirsat = [&](int32_t x, int32_t y) -> int32_t {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return -1;
    return theirs[static_cast<size_t>((kH - 1 - y) * kW + x)];
  };
  auto near = [](int32_t a, int32_t b) {
    return b >= 0 && std::abs((a >> 11) - (b >> 11)) <= 1 && std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) <= 1 &&
           std::abs((a & 31) - (b & 31)) <= 1;
  };
  int64_t both = 0, same = 0, oursonly = 0, theirsonly = 0;
  for (int32_t y = 1; y < kH - 1; ++y)
    for (int32_t xx = 1; xx < kW - 1; ++xx) {
      const int32_t a = mine[static_cast<size_t>(y * kW + xx)], b = theirsat(xx, y);
      oursonly += a && !b;
      theirsonly += b && !a;
      if (!a || !b) continue;
      ++both;
      bool found = false;
      for (int32_t dy = -1; dy <= 1 && !found; ++dy)
        for (int32_t dx = -1; dx <= 1 && !found; ++dx) found = near(a, theirsat(xx + dx, y + dy));
      same += found;
    }
  const bool agree = both > 0 && same * 10 >= both * 9;
  std::printf("%-14s %5s: %5zu quads drawn by ours %5lld, of %5d triangles by llvmpipe %5lld; pixels both %6lld, "
              "ours only %5lld, llvmpipe only %5lld; colours agree %5.1f%%%s\n",
              entry, small ? "8px" : "100px", faces.size(), static_cast<long long>(oursdrew), vertices / 3,
              static_cast<long long>(theirsdrew), static_cast<long long>(both), static_cast<long long>(oursonly),
              static_cast<long long>(theirsonly),
              both ? 100.0 * static_cast<double>(same) / static_cast<double>(both) : 0.0,
              agree ? "" : "  ** below 90%: the two do not draw the same picture **");
  return agree;
}

}  // namespace

int main(int argc, char** argv) {
  setupours();
  gbig = makequads(10, 10, 2000, 1);
  gsmall = makequads(4, 2, 20000, 2);
  makeours(gbig, &gbigours, false);
  makeours(gsmall, &gsmallours, false);
  makeours(gbig, &gbigpal, true);
  makeours(gsmall, &gsmallpal, true);
  {
    std::vector<quad> screen(1);
    const float x[4] = {0, kW, kW, 0}, y[4] = {0, 0, kH, kH};
    for (int32_t k = 0; k < 4; ++k) screen[0].c[k] = {x[k], y[k], 0.5f, 255, 255, 255, 0, 0, 0, 0};
    std::vector<ourface> f;
    makeours(screen, &f, false);
    gscreenface = f[0];
    for (size_t k = 0; k + 1 < gscreenface.points.size(); ++k) gscreenface.points[k].next = &gscreenface.points[k + 1];
    gscreenface.face.first = gscreenface.points.data();
    std::memcpy(gscreenface.face.colour[0], std::array<uint8_t, 4>{128, 48, 80, 112}.data(), 4);
    gslantface = gscreenface;
    for (size_t k = 0; k < gslantface.points.size(); ++k) gslantface.points[k].w = x[k] > 0 ? 0.3f : 0.6f;
    for (size_t k = 0; k + 1 < gslantface.points.size(); ++k) gslantface.points[k].next = &gslantface.points[k + 1];
    gslantface.face.first = gslantface.points.data();
  }
  if (!setupgl()) std::printf("llvmpipe could not be started: its cases are skipped\n");
  struct family {
    const char* entry;
    int32_t program;
    bool palettised;
    double goal;  // of llvmpipe's pixels a second, quads of 100 pixels
  };
  const family families[] = {{"map16", 0, false, 1.0},      {"map", 5, true, 1.0},
                             {"gourmap16", 1, false, 0.8},  {"envbumpmap16", 2, false, 0.6},
                             {"parallaxmap16", 3, false, 0.6}};
  bool agree = true;
  for (const family& f : families)
    for (bool small : {false, true}) agree = sceneagreement(f.entry, f.program, f.palettised, small) && agree;
  flatagreement();
  for (const family& f : families)
    for (bool small : {false, true}) {
      const std::string size = small ? "/8px" : "/100px";
      benchmark::RegisterBenchmark((std::string("ours_") + f.entry + size).c_str(),
                                   [=](benchmark::State& s) { BM_ours(s, f.entry, small, f.palettised); })
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
      benchmark::RegisterBenchmark((std::string("llvmpipe_") + f.entry + size).c_str(),
                                   [=](benchmark::State& s) { BM_llvmpipe(s, f.program, small); })
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
  benchmark::RegisterBenchmark("ours_flatadd", [](benchmark::State& s) { BM_flat(s, "flatadd", false); });
  benchmark::RegisterBenchmark("ours_flatadd_overopaque", [](benchmark::State& s) { BM_flat(s, "flatadd", true); });
  benchmark::RegisterBenchmark("pixman_add", [](benchmark::State& s) { BM_pixman(s, PIXMAN_OP_ADD); });
  benchmark::RegisterBenchmark("ours_flattrans", [](benchmark::State& s) { BM_flat(s, "flattrans", false); });
  benchmark::RegisterBenchmark("pixman_over", [](benchmark::State& s) { BM_pixman(s, PIXMAN_OP_OVER); });
  benchmark::RegisterBenchmark("ours_clearscreen", [](benchmark::State& s) { BM_clearscreen(s, 0); });
  benchmark::RegisterBenchmark("ours_clearscreen_black", [](benchmark::State& s) { BM_clearscreen(s, 1); });
  benchmark::RegisterBenchmark("memset_screen", [](benchmark::State& s) { BM_memset(s, kW * kH * 2); });
  benchmark::RegisterBenchmark("ours_clearzbuffer", BM_clearzbuffer);
  benchmark::RegisterBenchmark("memset_zbuffer", [](benchmark::State& s) { BM_memset(s, kW * kH * 4); });
  qx_bench::printload("before");
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");

  // The names the library gives cases timed by the process's CPU time.
  const std::string kprocess = "/process_time";
  std::printf("\nfamily            quads   ours Mpixels/s  llvmpipe Mpixels/s  ratio  goal\n");
  for (const family& f : families)
    for (bool small : {false, true}) {
      const std::string size = small ? "/8px" : "/100px";
      const double a = rep.counter(std::string("ours_") + f.entry + size + kprocess, small ? "triangles" : "pixels");
      const double b =
          rep.counter(std::string("llvmpipe_") + f.entry + size + kprocess, small ? "triangles" : "pixels");
      const double goal = small ? 2.0 : f.goal;
      const double ratio = b > 0 ? a / b : 0;
      std::printf("%-16s %6s  %15.1f  %18.1f  %5.2f  %4.1f%s\n", f.entry, size.c_str() + 1,
                  (small ? a * 4 : a) / 1e6, (small ? b * 4 : b) / 1e6, ratio, goal,
                  b > 0 && ratio < goal ? "  ** short of the goal **" : "");
    }
  std::printf("(8-pixel quads: the ratio is of triangles a second)\n");
  if (!agree) std::printf("** some scenes differ (above): their figures compare different work **\n");
  auto pair = [&](const char* label, const char* ours, const char* theirs, double goal, bool time) {
    const double a = time ? rep.time[ours] : rep.counter(ours, "pixels");
    const double b = time ? rep.time[theirs] : rep.counter(theirs, "pixels");
    if (a <= 0 || b <= 0) return;
    const double ratio = time ? a / b : a / b;
    const bool met = time ? ratio <= goal : ratio >= goal;
    std::printf("%-36s %s %.2f (goal %s %.1f)%s\n", label, time ? "time ratio" : "rate ratio", ratio, time ? "<=" : ">=",
                goal, met ? "" : "  ** short of the goal **");
  };
  pair("flatadd / pixman ADD", "ours_flatadd", "pixman_add", 1.0, false);
  pair("flatadd over equal depths / pixman ADD", "ours_flatadd_overopaque", "pixman_add", 1.0, false);
  pair("flattrans / pixman OVER", "ours_flattrans", "pixman_over", 1.0, false);
  pair("clear (colour) / memset", "ours_clearscreen", "memset_screen", 1.2, true);
  pair("clear (black) / memset", "ours_clearscreen_black", "memset_screen", 1.2, true);
  pair("depth clear / memset", "ours_clearzbuffer", "memset_zbuffer", 1.2, true);
  return 0;
}
