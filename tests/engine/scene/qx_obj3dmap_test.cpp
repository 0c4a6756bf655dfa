// Object texture mapping: the planar, box and sphere mappings, the face
// sort, and the face colours from textures against an independent Python
// walk of the triangle's rows, with the pipeline left uninstalled.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_python.h"
#include "qx_test_scene.h"
#include "qx_test_screen.h"

namespace {

std::vector<float> mapuv(const qx_tobj3d* o, int32_t corner, int32_t channel) {
  return {o->corners[corner].u[channel], o->corners[corner].v[channel]};
}

}  // namespace

TEST(qx_obj3dmap, edge_cases) {
  struct row {
    const char* what;
    std::vector<float> points;
    std::function<void(qx_tobj3d*)> check;
  };
  const row rows[] = {
      {"a triangle in y = 0 maps x and z", {3, 0, 5, 13, 0, 5, 3, 0, 25},
       [](qx_tobj3d* o) {
         qx_obj3d_facemap(o, 1);
         // Origin: corner 0 minus its texel offset plus a half: (0.5, 0.5, 0.5).
         EXPECT_EQ(mapuv(o, 0, 1), (std::vector<float>{2.5f, 4.5f}));
         EXPECT_EQ(mapuv(o, 2, 1), (std::vector<float>{2.5f, 24.5f}));
         EXPECT_EQ(mapuv(o, 1, 0), (std::vector<float>{0, 0})) << "only channel 1";
       }},
      {"a triangle in x = 0 maps z and y", {0, 3, 5, 0, 13, 5, 0, 3, 25},
       [](qx_tobj3d* o) {
         qx_obj3d_facemap(o, -1);
         EXPECT_EQ(mapuv(o, 1, 3), (std::vector<float>{4.5f, 12.5f}));
       }},
      {"corners on the far texture edge are pulled in", {254, 0, 0, 258, 0, 0, 258, 0, 4},
       [](qx_tobj3d* o) {
         qx_obj3d_facemap(o, 0);
         // Origin x 0.5, centre 256.17: corner 1 at t = 257.5 (texel 1) lies
         // beyond it and moves back to 256.5; corner 0 at 253.5 (texel 253)
         // lies before it and moves on to 254.5.
         EXPECT_EQ(mapuv(o, 1, 0)[0], 256.5f);
         EXPECT_EQ(mapuv(o, 0, 0)[0], 254.5f);
       }},
      {"a box map into channel 2 only", {0, 0, 0, 2, 0, 0, 0, 0, 4},
       [](qx_tobj3d* o) {
         qx_obj3d_cubemap(o, 2);
         EXPECT_EQ(mapuv(o, 1, 2)[0], 255.0f);
         EXPECT_EQ(mapuv(o, 2, 2)[1], 255.0f);
         for (int32_t c : {0, 1, 3}) EXPECT_EQ(mapuv(o, 1, c), (std::vector<float>{0, 0})) << c;
       }},
      // Collinear along x: the face has no normal, projects along x and so
      // maps the flat z and y, where the division would be 0 / 0.
      {"a box map of an object flat on an axis gives 0 there, never NaN", {0, 0, 0, 2, 0, 0, 1, 0, 0},
       [](qx_tobj3d* o) {
         qx_obj3d_cubemap(o, 0);
         for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(mapuv(o, c, 0), (std::vector<float>{0, 0})) << c;
       }},
      {"a sphere map leaves an object without normals without them", {0, 0, 0, 1, 0, 0, 0, 1, 0},
       [](qx_tobj3d* o) {
         qx_obj3d_spheremap(o, 0);
         EXPECT_EQ(o->normalcount, 0);
         EXPECT_EQ(mapuv(o, 0, 0), (std::vector<float>{128.0f, 128.0f})) << "normal (0, 0, 1)";
       }},
      {"faces sorted by material, corners left in place", {0, 0, 0, 1, 0, 0, 0, 1, 0},
       [](qx_tobj3d* o) {
         qx_test_addface(o, {1, 2, 0}, 0);
         qx_test_addface(o, {2, 0, 1}, 1);
         o->faces[0].material[0] = 2;
         qx_obj3d_sortface(o);
         ASSERT_EQ(o->facecount, 3);
         EXPECT_EQ(std::vector<int32_t>({o->faces[0].material[0], o->faces[1].material[0], o->faces[2].material[0]}),
                   (std::vector<int32_t>{0, 1, 2}));
         EXPECT_EQ(std::vector<int32_t>({o->faces[0].first, o->faces[1].first, o->faces[2].first}),
                   (std::vector<int32_t>{3, 6, 0}));
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_test_scn3d s;
    r.check(qx_test_addobject(s.scene, "o", r.points, {{0, 1, 2}}));
  }
}

namespace {

// The row walk of the face colours: the channel-0 coordinates of the first
// three corners, masked to 0..255, fill a table of rows with u over v (an
// edge running to a smaller v fills the second float), stepping in float32
// as the pipeline's edge walker does; every texel between a row's two u is
// summed, the clamped pixel read. Input: the bitmaps (width, height, then
// r g b per pixel), then the faces (material, shader, colour r g b, u0 v0
// u1 v1 u2 v2). Output per face: the settexturecolor mean (or "-" for a face
// left alone) and the getfacetexturecolor result.
const char kMapWalk[] = R"(
import sys
import numpy as np
f32 = np.float32
data = sys.stdin.read().split()
pos = 0
def take():
    global pos
    pos += 1
    return data[pos - 1]
bitmaps = []
for _ in range(int(take())):
    w, h = int(take()), int(take())
    px = np.array([int(take()) for _ in range(w * h * 3)]).reshape(h, w, 3)
    bitmaps.append(px)
def walk(table, slot, ua, va, ub, vb):
    va_, ya, vz, yz = f32(ua), va, f32(ub), vb
    if yz < ya:
        va_, vz, ya, yz = vz, va_, yz, ya
    n = yz - ya
    if n == 0:
        return
    step = f32((vz - va_) / f32(n + 1))
    v = va_
    for k in range(n):
        table[ya + k][slot] = v
        v = f32(v + step)
def mean(px, u, v, table):
    h, w, _ = px.shape
    s = np.zeros(3, dtype=np.int64)
    count = 0
    def texel(x, y):
        nonlocal s, count
        s += px[min(max(y, 0), h - 1)][min(max(x, 0), w - 1)]
        count += 1
    if v[0] == v[1] == v[2]:
        texel(u[0], v[0])
    else:
        for a in range(3):
            b = (a + 1) % 3
            walk(table, 1 if v[b] < v[a] else 0, u[a], v[a], u[b], v[b])
        for row in range(min(v), max(v)):
            x0, x1 = int(table[row][0]), int(table[row][1])
            for x in range(min(x0, x1), max(x0, x1) + 1):
                texel(x, row)
    return [int(c // count) if count else 0 for c in s]
table = [[f32(0)] * 2 for _ in range(256)]
out = []
for _ in range(int(take())):
    m, shader = int(take()), int(take())
    colour = [int(take()) for _ in range(3)]
    uv = [float(take()) for _ in range(6)]
    u = [int(np.trunc(uv[2 * k])) & 255 for k in range(3)]
    v = [int(np.trunc(uv[2 * k + 1])) & 255 for k in range(3)]
    if 0 <= m < len(bitmaps):
        setmean = mean(bitmaps[m], u, v, table)
        own = mean(bitmaps[m], u, v, table)
        get = colour if shader <= 11 else [own[k] * colour[k] // 255 for k in range(3)]
        out.append(" ".join(map(str, setmean + get)))
    else:
        out.append("- " + " ".join(map(str, colour)))
print("\n".join(out))
)";

class qx_obj3dtexture : public qx_test_screen {};

}  // namespace

TEST_F(qx_obj3dtexture, face_colours_follow_the_row_walk_and_the_pipeline_is_left_uninstalled) {
  std::mt19937 rng(64);
  qx_test_scn3d s;
  // Both bitmaps are 256 wide, so the colour set reads them in place, as the
  // single face colour reads any bitmap: the walk needs no resampling.
  const int32_t sizes[2][2] = {{256, 6}, {256, 3}};
  std::ostringstream in;
  in << 2 << "\n";
  for (const auto& size : sizes) {
    qx_tbitmap* b = qx_bitmap_create("t", size[0], size[1], 32);
    ASSERT_NE(b, nullptr);
    in << size[0] << " " << size[1] << "\n";
    for (int32_t y = 0; y < size[1]; ++y)
      for (int32_t x = 0; x < size[0]; ++x) {
        qx_bitmap_drawpixel(b, x, y, 255, rng() & 255, rng() & 255, rng() & 255, 0, 256, 256, 256, 256);
        int32_t a, r, g, bl;
        qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
        in << r << " " << g << " " << bl << " ";
      }
    in << "\n";
    qx_test_addslot(s.scene, 0, b);
  }
  qx_tobj3d* o = qx_test_addobject(s.scene, "o", qx_test_quadpoints, {});
  const int32_t faces = 40;
  in << faces << "\n";
  for (int32_t f = 0; f < faces; ++f) {
    qx_test_addface(o, {0, 1, 2, 3});
    qx_tobj3dface& face = o->faces[f];
    // Materials 0 and 1, and now and then one past the slots: no material.
    face.material[0] = f % 7 == 6 ? 5 : f % 2;
    face.shader[0] = static_cast<uint8_t>(f % 5 == 0 ? 2 : 12 + f % 20);
    for (int32_t k = 1; k < 4; ++k) face.colour[0][k] = static_cast<uint8_t>(rng() & 255);
    in << face.material[0] << " " << int(face.shader[0]) << " " << int(face.colour[0][1]) << " "
       << int(face.colour[0][2]) << " " << int(face.colour[0][3]);
    for (int32_t c = 0; c < 3; ++c) {
      qx_tobj3dcorner& corner = o->corners[face.first + c];
      // Some faces flat in v; coordinates beyond a texture wrap.
      corner.u[0] = static_cast<float>(rng() % 300) + 0.75f;
      corner.v[0] = f % 9 == 4 ? 7.5f : static_cast<float>(rng() % 40) - 0.25f;
      in << " " << corner.u[0] << " " << corner.v[0];
    }
    in << "\n";
  }
  bool ok = false;
  const std::string expected = qx_test_python(kMapWalk, in.str(), &ok);
  ASSERT_TRUE(ok) << expected;

  // The single-face reads first: they change nothing.
  std::vector<std::string> gets;
  for (int32_t f = 0; f < faces; ++f) {
    qx_eng3d_install(0, 100);
    int32_t rgb[3] = {-1, -1, -1};
    qx_obj3d_getfacetexturecolor(s.scene, o, f, &rgb[0], &rgb[1], &rgb[2]);
    EXPECT_EQ(qx_eng3d_state.installed, 0) << "face " << f;
    gets.push_back(std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]));
  }
  qx_eng3d_install(0, 100);
  qx_obj3d_settexturecolor(s.scene, o);
  EXPECT_EQ(qx_eng3d_state.installed, 0);
  std::ostringstream got;
  for (int32_t f = 0; f < faces; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    const bool none = face.material[0] >= s.scene->materialcount;
    if (none)
      got << "- " << gets[static_cast<size_t>(f)] << "\n";
    else
      got << int(face.colour[0][1]) << " " << int(face.colour[0][2]) << " " << int(face.colour[0][3]) << " "
          << gets[static_cast<size_t>(f)] << "\n";
  }
  EXPECT_EQ(got.str(), expected);
  // A bad face, or no scene, gives zeros.
  int32_t rgb[3] = {1, 1, 1};
  qx_obj3d_getfacetexturecolor(s.scene, o, faces, &rgb[0], &rgb[1], &rgb[2]);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}
