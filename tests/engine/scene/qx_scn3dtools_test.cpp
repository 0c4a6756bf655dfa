// The scene mesh tools: a face from the staging buffer, welding, polygon
// merging, triangulation, face reduction and explosion at their documented
// edges, and their geometry (counts, bounding box, area, the fan order and
// the point normals) against an independent Python check of OBJ dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_scene.h"
#include "qx_test_scn3d.h"

namespace {

using toolsface = std::vector<qx_test_scn3dvertex>;

// The unit square as two triangles sharing the diagonal (1,0)-(0,1): the
// shared edge starts at corner `first` of the first triangle and at corner
// `second` of the second.
qx_tscn3d* toolssquare(int32_t first, int32_t second, float uvshift = 0.0f, float tilt = 0.0f) {
  toolsface a = {{0, 0, 0, 0, 0}, {1, 0, 0, 256, 0}, {0, 1, 0, 0, 256}};  // edge (1,0)->(0,1) starts at 1
  toolsface b = {{0, 1, tilt, 0, 256}, {1, 0, tilt, 256 + uvshift, 0}, {1, 1, 0, 256, 256}};  // (0,1)->(1,0) at 0
  // Rotate each corner run so the shared edge starts where asked.
  auto turn = [](toolsface f, int32_t from, int32_t to) {
    while (from != to) std::rotate(f.begin(), f.begin() + 1, f.end()), from = (from + 2) % 3;
    return f;
  };
  qx_tscn3d* s = qx_scn3d_new();
  const int32_t o = qx_test_scn3dobject(s, "square", 5, 0, 0);
  qx_test_scn3dface(s, o, turn(a, 1, first));
  qx_test_scn3dface(s, o, turn(b, 0, second));
  return s;
}

int32_t toolscorners(qx_tscn3d* s, int32_t object = 0) {
  int32_t n = 0;
  for (int32_t f = 0; f < s->objects[object]->facecount; ++f) n += s->objects[object]->faces[f].cornercount;
  return n;
}

TEST(qx_scn3dtools, edges_of_the_tools) {
  qx_test_scn3dsettings settings(0);
  const qx_test_scn3dcase cases[] = {
      {"staged colours become corner colours, truncated",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         const int32_t o = qx_test_scn3dobject(s, "o");
         qx_eng3d_resetrenderface();
         for (int32_t k = 0; k < 3; ++k)
           qx_eng3d_insertrenderface3d(static_cast<float>(k), static_cast<float>(k * k), 0, 255.9f, 0.5f, 128.2f,
                                       nullptr, nullptr);
         const int32_t zero[4] = {}, six[4] = {1, 2, 3, 4};
         qx_scn3d_insertobj3dface(s, o, 6, six, six, zero, zero, zero, six, 1);
         const qx_tobj3dcorner& c = s->objects[o]->corners[2];
         const qx_tobj3dface& f = s->objects[o]->faces[0];
         std::string r = std::to_string(c.sr) + " " + std::to_string(c.sg) + " " + std::to_string(c.sb) + " " +
                         std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " points " +
                         std::to_string(s->objects[o]->pointcount) + " channels " + std::to_string(f.channelcount) +
                         " flags " + std::to_string(f.flags);
         // Fewer than three staged vertices, or a bad object: nothing.
         qx_eng3d_resetrenderface();
         qx_eng3d_insertrenderface3d(0, 0, 0, 0, 0, 0, nullptr, nullptr);
         qx_scn3d_insertobj3dface(s, o, 1, zero, zero, zero, zero, zero, zero, 0);
         qx_scn3d_insertobj3dface(s, 1, 1, zero, zero, zero, zero, zero, zero, 0);
         r += " faces " + std::to_string(s->objects[o]->facecount);
         qx_scn3d_free(s);
         return r;
       },
       "255 0 128 255 0 128 points 3 channels 4 flags 1 faces 1"},
      {"mode 1 merges a flat square whatever edge it shares",
       [] {
         qx_test_scn3dsettings level(2);
         qx_tscn3d* s = toolssquare(1, 1);
         qx_scn3d_ngonify(s, 1);
         const std::string r = std::to_string(s->objects[0]->facecount) + " " + std::to_string(toolscorners(s));
         qx_scn3d_free(s);
         return r;
       },
       "1 4"},
      {"mode 0 merges only along edges starting at corner 0 or the last",
       [] {
         qx_test_scn3dsettings level(2);
         std::string r;
         for (auto [a, b] : {std::pair{1, 1}, {0, 0}, {2, 2}, {0, 2}, {1, 0}}) {
           qx_tscn3d* s = toolssquare(a, b);
           qx_scn3d_ngonify(s, 0);
           r += std::to_string(s->objects[0]->facecount);
           qx_scn3d_free(s);
         }
         return r;
       },
       "21112"},
      {"texture coordinates 5 texels apart keep the faces apart",
       [] {
         qx_test_scn3dsettings level(2);
         qx_tscn3d* s = toolssquare(0, 0, 5.0f);
         qx_scn3d_ngonify(s, 1);
         std::string r = std::to_string(s->objects[0]->facecount);
         qx_scn3d_free(s);
         s = toolssquare(0, 0, 4.0f);
         qx_scn3d_ngonify(s, 1);
         r += std::to_string(s->objects[0]->facecount);
         qx_scn3d_free(s);
         return r;
       },
       "21"},
      {"faces 60 degrees apart or more are never merged",
       [] {
         qx_test_scn3dsettings level(2);
         // The second triangle folded along the shared edge (which starts
         // at corner 0 of both) by lifting its free corner: 1.1 gives about
         // 57 degrees, 1.4 about 63 (|nA - nB|^2 >= 1).
         std::string r;
         for (float lift : {1.1f, 1.4f}) {
           qx_tscn3d* s = qx_scn3d_new();
           const int32_t o = qx_test_scn3dobject(s, "fold");
           qx_test_scn3dface(s, o, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
           qx_test_scn3dface(s, o, {{0, 1, 0}, {1, 0, 0}, {1, 1, lift}});
           qx_scn3d_ngonify(s, 1);
           r += std::to_string(s->objects[0]->facecount);
           qx_scn3d_free(s);
         }
         return r;
       },
       "12"},
      {"ngonify needs optimisation level 2",
       [] {
         std::string r;
         for (int32_t lvl : {-1, 1}) {
           qx_test_scn3dsettings level(lvl);
           qx_tscn3d* s = toolssquare(0, 0);
           qx_scn3d_ngonify(s, 1);
           r += std::to_string(s->objects[0]->facecount) + std::to_string(s->objects[0]->pointcount);
           qx_scn3d_free(s);
         }
         return r;
       },
       "2626"},
      {"a pentagon becomes its fan, a two-corner face disappears",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         const int32_t o = qx_test_scn3dobject(s, "o");
         qx_test_scn3dface(s, o, {{0, 0, 0}, {4, 0, 0}, {5, 3, 0}, {2, 5, 0}, {-1, 3, 0}});
         qx_test_scn3dface(s, o, {{0, 0, 0}, {4, 0, 0}, {5, 3, 0}});
         qx_test_scn3dface(s, o, {{7, 7, 7}, {8, 8, 8}, {9, 9, 9}});
         qx_obj3d_deletefacepoint(s->objects[o], 2, 0);
         qx_scn3d_trianglify(s);
         qx_tobj3d* ob = s->objects[o];
         std::string r = std::to_string(ob->facecount) + ":";
         for (int32_t f = 0; f < ob->facecount; ++f) {
           for (int32_t c = 0; c < 3; ++c) {
             const int32_t p = ob->corners[ob->faces[f].first + c].point;
             r += " " + std::to_string(static_cast<int>(ob->points[3 * p])) + "," +
                  std::to_string(static_cast<int>(ob->points[3 * p + 1]));
           }
           r += ";";
         }
         qx_scn3d_free(s);
         return r;
       },
       // The triangle first (the last face is visited first), then the fan.
       "4: 0,0 4,0 5,3; 0,0 4,0 5,3; 0,0 5,3 2,5; 0,0 2,5 -1,3;"},
      {"weld: points of one object within the size merge, at the size not; other objects snap",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         const int32_t a = qx_test_scn3dobject(s, "a");
         const int32_t b = qx_test_scn3dobject(s, "b", 10, 0, 0);
         qx_test_scn3dface(s, a, {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}});
         qx_test_scn3dface(s, a, {{0.5f, 0, 0}, {6, 0, 0}, {0, 6, 0}});  // 0.5 from corner 0: merged
         qx_test_scn3dface(s, a, {{1, 5, 0}, {9, 9, 0}, {9, 8, 0}});     // 1.0 from (0, 5): kept
         qx_test_scn3dface(s, b, {{-4.5f, 0, 0}, {-3, 3, 3}, {-3, 4, 3}});  // 0.5 from a's (5, 0, 0)
         qx_scn3d_weld(s);
         const qx_tobj3d* ob = s->objects[b];
         char text[96];
         std::snprintf(text, sizeof text, "%d %d %.2f", s->objects[a]->pointcount, ob->pointcount,
                       ob->points[0] + ob->x);
         qx_scn3d_free(s);
         return std::string(text);
       },
       "8 3 5.00"},
      {"optimizeface with a target at the total only welds and checks",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         qx_scn3d_createbox(s, "box", 0, 0, 0, 1, 2, 3, 0, 0, 255, 255, 255, 255);
         const int32_t faces = s->objects[0]->facecount;
         qx_scn3d_optimizeface(s, faces);
         qx_scn3d_optimizeface(s, 1);  // below 2: nothing
         const std::string r = std::to_string(s->objects[0]->facecount) + " " +
                               std::to_string(s->objects[0]->pointcount) + " " + std::to_string(s->materialcount);
         qx_scn3d_free(s);
         return r;
       },
       "6 8 1"},
      {"createbox welds its 24 points to 8",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         qx_scn3d_createbox(s, "box", 0, 0, 0, 1, 2, 3, 0, 0, 255, 255, 255, 255);
         const std::string r = std::to_string(s->objects[0]->pointcount) + " " +
                               std::to_string(s->objects[0]->facecount);
         qx_scn3d_free(s);
         return r;
       },
       "8 6"},
      {"explode leaves a compact object whole, centred",
       [] {
         qx_test_scn3dsettings level(1);
         qx_tscn3d* s = qx_scn3d_new();
         const int32_t o = qx_test_scn3dobject(s, "o", 1, 1, 1);
         qx_test_scn3dface(s, o, {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}});
         qx_test_scn3dface(s, o, {{12, 0, 0}, {12, 2, 0}, {10, 2, 0}});
         qx_scn3d_explodeobj3d(s, o, 5.0f);
         char text[64];
         std::snprintf(text, sizeof text, "%d %d %.0f %.0f", qx_scn3d_getnbobj3d(s), s->objects[0]->facecount,
                       s->objects[0]->x, s->objects[0]->y);
         qx_scn3d_free(s);
         return std::string(text);
       },
       "1 2 12 2"},
      {"explode splits two clusters, the copy keeping the larger",
       [] {
         qx_test_scn3dsettings level(2);
         qx_tscn3d* s = qx_scn3d_new();
         const int32_t o = qx_test_scn3dobject(s, "rock");
         qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         for (int32_t k = 0; k < 3; ++k) {
           const float x = 100.0f + static_cast<float>(k);
           qx_test_scn3dface(s, o, {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
         }
         qx_scn3d_explodeobj3d(s, o, 4.0f);
         std::string r = std::to_string(qx_scn3d_getnbobj3d(s));
         for (int32_t k = 0; k < qx_scn3d_getnbobj3d(s); ++k)
           r += std::string(" ") + s->objects[k]->name + ":" + std::to_string(s->objects[k]->facecount);
         // Refusals: a distance of 1.0, a bad index, level 0.
         qx_scn3d_explodeobj3d(s, 0, 1.0f);
         qx_scn3d_explodeobj3d(s, 5, 4.0f);
         r += " " + std::to_string(qx_scn3d_getnbobj3d(s));
         qx_scn3d_free(s);
         return r;
       },
       "2 rock:1 rock_exploded0:3 2"},
      {"a face is closed when every edge has a partner",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         qx_scn3d_createbox(s, "box", 0, 0, 0, 1, 1, 1, 0, 0, 255, 255, 255, 255);
         const int32_t o = qx_test_scn3dobject(s, "open");
         qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         const int32_t box = qx_scn3d_getobj3dindex(s, qx_scn3d_getnamedobj3d(s, "box"));
         const int32_t open = qx_scn3d_getobj3dindex(s, qx_scn3d_getnamedobj3d(s, "open"));
         const std::string r = std::to_string(qx_scn3d_isfaceclosed(s, box, 0)) +
                               std::to_string(qx_scn3d_isfaceclosed(s, open, 0)) +
                               std::to_string(qx_scn3d_isfaceclosed(s, open, 1)) +
                               std::to_string(qx_scn3d_isfaceclosed(nullptr, 0, 0));
         qx_scn3d_free(s);
         return r;
       },
       "1000"},
  };
  for (const qx_test_scn3dcase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
  // Null scenes.
  qx_scn3d_weld(nullptr);
  qx_scn3d_ngonify(nullptr, 1);
  qx_scn3d_trianglify(nullptr);
  qx_scn3d_optimizeface(nullptr, 10);
  qx_scn3d_explodeobj3d(nullptr, 0, 10.0f);
}

// A bumpy grid of polygons: quadrilaterals and pentagons over a height
// field, every face its own points (as the importers build them).
void toolsgrid(qx_tscn3d* s, int32_t object, int32_t size, float lift) {
  auto h = [lift](float x, float z) { return lift * std::sin(x * 0.7f) * std::cos(z * 0.4f); };
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) {
      const float x = static_cast<float>(i) * 4.0f, z = static_cast<float>(j) * 4.0f;
      toolsface f = {{x, h(x, z), z}, {x, h(x, z + 4), z + 4}, {x + 4, h(x + 4, z + 4), z + 4}, {x + 4, h(x + 4, z), z}};
      if ((i + j) % 3 == 0) f.insert(f.begin() + 2, {x + 2, h(x + 2, z + 4), z + 4});
      qx_test_scn3dface(s, object, f);
    }
}

namespace {

// A terrain of n x n quads, each two triangles (their own points, as an
// import makes them), heights in steps of 1/8, texture coordinates running
// on across the quads, the triangles in an order shuffled by seed (0: row
// by row); welded.
void toolsterrain(qx_tscn3d* s, int32_t n, float step, uint32_t seed) {
  const int32_t o = qx_test_scn3dobject(s, "terrain", 2, 0, -3);
  auto at = [&](int32_t x, int32_t z) {
    return qx_test_scn3dvertex{x * step, static_cast<float>((x * 7 + z * 3) % 11) * 0.125f, z * step,
                               256.0f * static_cast<float>(x) / static_cast<float>(n),
                               256.0f * static_cast<float>(z) / static_cast<float>(n)};
  };
  std::vector<toolsface> faces;
  for (int32_t z = 0; z < n; ++z)
    for (int32_t x = 0; x < n; ++x) {
      faces.push_back({at(x, z), at(x + 1, z), at(x + 1, z + 1)});
      faces.push_back({at(x, z), at(x + 1, z + 1), at(x, z + 1)});
    }
  for (size_t k = faces.size(); seed && k > 1; --k) {
    seed = seed * 1103515245u + 12345u;
    std::swap(faces[k - 1], faces[(seed >> 8) % k]);
  }
  for (const toolsface& f : faces) qx_test_scn3dface(s, o, f);
  qx_scn3d_weld(s);
}

}  // namespace

// The merge on copies of the objects leaves, byte for byte, what the walk
// over every pair of faces leaves: on welded terrains (whose triangles
// merge into polygons of many corners) and on random meshes, in both
// modes, at two welding sizes.
TEST(qx_scn3dtools, polygons_merged_on_copies_are_those_of_the_walk_over_every_pair) {
  int32_t merged = 0;
  for (float weld : {1.0f, 0.6f})
    for (int32_t mode : {0, 1})
      for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(std::to_string(weld) + " mode " + std::to_string(mode) + " seed " + std::to_string(seed));
        qx_test_scn3dsettings settings(2, weld);
        qx_tscn3d* scenes[2] = {qx_scn3d_new(), qx_scn3d_new()};
        for (qx_tscn3d* s : scenes) {
          toolsterrain(s, 3 + static_cast<int32_t>(seed) * 2, seed % 2 ? 1.0f : 0.5f, seed > 1 ? seed : 0);
          qx_test_meshshape shape;
          shape.points = 40;
          shape.faces = 90;
          shape.normals = seed % 2 == 0;
          qx_test_randommesh(s, seed, shape);
        }
        const int32_t before = scenes[0]->objects[0]->facecount;
        qx_scn3d_ngonify(scenes[0], mode);
        qx_scn3d_ngonifyplain(scenes[1], mode);
        EXPECT_TRUE(qx_test_scenebytes(scenes[0]) == qx_test_scenebytes(scenes[1]));
        merged += scenes[0]->objects[0]->facecount < before;
        for (qx_tscn3d* s : scenes) qx_scn3d_free(s);
      }
  EXPECT_GE(merged, 20) << "the terrains merge";
}

TEST(qx_scn3dtools, geometry_agrees_with_the_independent_check) {
  qx_test_scn3dsettings settings(0, 0.5f);
  // Weld: the shared corners of the grid become one point each.
  qx_tscn3d* s = qx_scn3d_new();
  toolsgrid(s, qx_test_scn3dobject(s, "grid", 3, 1, -2), 6, 2.0f);
  toolsgrid(s, qx_test_scn3dobject(s, "far", 100, 0, 0), 3, 0.0f);
  std::string before = qx_test_scn3dobj(s);
  qx_scn3d_weld(s);
  std::string after = qx_test_scn3dobj(s);
  EXPECT_EQ(qx_test_scn3dcheck("weld 0.5", before, after), "ok");
  // Trianglify, with normals on the first object: its point normals after
  // the final weld are the fan normals weighted alike.
  qx_obj3d_setenvlight(s->objects[0]);
  qx_scn3d_rebuildnormal(s);
  before = qx_test_scn3dobj(s);
  qx_scn3d_trianglify(s);
  after = qx_test_scn3dobj(s);
  EXPECT_EQ(qx_test_scn3dcheck("trianglify", before, after), "ok");
  EXPECT_EQ(qx_test_scn3dcheck("normals", after, after), "ok");
  EXPECT_GT(s->objects[0]->normalcount, 0);
  qx_scn3d_free(s);

  // Ngonify of a flat grid of triangles: mode 1 joins the whole flat
  // square of each cell pair, mode 0 only along the first and last edges.
  qx_test_scn3dsettings level(2, 0.5f);
  for (int32_t mode : {0, 1}) {
    s = qx_scn3d_new();
    const int32_t o = qx_test_scn3dobject(s, "flat");
    toolsgrid(s, o, 4, 0.0f);
    qx_scn3d_trianglify(s);
    before = qx_test_scn3dobj(s);
    const int32_t triangles = s->objects[o]->facecount;
    qx_scn3d_ngonify(s, mode);
    after = qx_test_scn3dobj(s);
    const int32_t faces = s->objects[o]->facecount;
    EXPECT_LT(faces, triangles) << mode;
    EXPECT_EQ(qx_test_scn3dcheck("ngonify " + std::to_string(faces), before, after), "ok") << mode;
    qx_scn3d_free(s);
  }

  // Explode: three separate patches give the object and two copies.
  s = qx_scn3d_new();
  const int32_t o = qx_test_scn3dobject(s, "patches");
  for (float at : {0.0f, 200.0f, 400.0f})
    for (int32_t k = 0; k < 3; ++k)
      qx_test_scn3dface(s, o, {{at + 2.0f * k, 0, 0}, {at + 2.0f * k + 2, 0, 0}, {at + 2.0f * k, 2, 1}});
  before = qx_test_scn3dobj(s);
  qx_scn3d_explodeobj3d(s, o, 20.0f);
  after = qx_test_scn3dobj(s);
  EXPECT_EQ(qx_test_scn3dcheck("explode 3", before, after), "ok");
  qx_scn3d_free(s);
}

}  // namespace
