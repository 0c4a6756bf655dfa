// Object points and faces: the index fix-ups of insertion and removal, the
// channel and coordinate setters, normals, the inside test, and points
// inserted into objects with normals and morph targets.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_scene.h"

namespace {

// The scene-space positions of every face's corners, face by face.
std::vector<std::vector<float>> meshpositions(qx_tobj3d* o) {
  // Holds positions and not point indexes, so that a list taken before a deletion can be compared
  // with one taken after the points were renumbered.
  std::vector<std::vector<float>> faces;
  for (int32_t f = 0; f < qx_obj3d_getnbface(o); ++f) {
    std::vector<float> p;
    for (int32_t c = 0; c < qx_obj3d_getnbpointface(o, f); ++c) {
      float x, y, z;
      qx_obj3d_getpointface(o, f, c, &x, &y, &z);
      p.insert(p.end(), {x, y, z});
    }
    faces.push_back(p);
  }
  return faces;
}

// A unit cube as six outward quads, points 0..7 = (x, y, z) bits.
const std::vector<float> kMeshCube = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
// The corner order carries the direction: {0, 2, 3, 1} goes along y and then x, and the cross
// product of those edges is (0, 0, -1), away from the cube. Reversing a quad would turn its normal
// inward.
const std::vector<std::vector<int32_t>> kMeshCubeFaces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                          {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

}  // namespace

// Each row works on a fresh object in its own scene, as the checks delete points and faces and so
// shift the indexes that follow.
TEST(qx_obj3dmesh, edge_cases) {
  struct row {
    const char* what;
    std::vector<float> points;
    std::vector<std::vector<int32_t>> faces;
    std::function<void(qx_tobj3d*)> check;
  };
  // A unit square with a fifth point outside its plane, so that a face can use a point that the
  // others do not.
  const std::vector<float> five = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 2};
  const row rows[] = {
      {"a face of a point past the last adds nothing", qx_test_quadpoints, {},
       [](qx_tobj3d* o) {
         // The object has points 0 to 3, so 4 is the first index past the end. One bad corner
         // rejects the whole face, and no corner is left behind.
         qx_obj3d_insertface(o, 0, 1, 4);
         qx_obj3d_insertface(o, -1, 1, 2);
         EXPECT_EQ(qx_obj3d_getnbface(o), 0);
         qx_obj3d_insertface(o, 0, 1, 3);
         ASSERT_EQ(qx_obj3d_getnbface(o), 1);
         // A new face has its defaults in the later channels as well: render 2 in channel 3 and,
         // below, a full 255 in all four colour parts of channel 2.
         EXPECT_EQ(qx_obj3d_getfacerender(o, 0, 3), 2);
         int32_t a, r, g, b;
         qx_obj3d_getfacecolor(o, 0, 2, &a, &r, &g, &b);
         EXPECT_EQ(a + r + g + b, 4 * 255);
       }},
      {"deleting a point's only face and then the point keeps the other faces", five,
       {{0, 1, 4}, {0, 1, 2}, {2, 3, 0}},
       [](qx_tobj3d* o) {
         auto before = meshpositions(o);
         // The face goes first. Deleting point 4 while the face still used it would take the face
         // along, as the next row shows.
         qx_obj3d_deleteface(o, 0);
         qx_obj3d_deletepoint(o, 4);
         before.erase(before.begin());
         EXPECT_EQ(meshpositions(o), before);
         EXPECT_EQ(o->pointcount, 4);
         // This face's corners started at 6. The three corners deleted before them move the start
         // to 3.
         EXPECT_EQ(o->faces[1].first, 3);
       }},
      {"deleting a shared point deletes both faces and their six corners", five,
       {{0, 1, 2}, {4, 3, 2}, {0, 3, 1}, {3, 4, 1}},
       [](qx_tobj3d* o) {
         // Faces 0 and 1 use point 2 and go. {0, 3, 1} and {3, 4, 1} stay and become {0, 2, 1} and
         // {2, 3, 1}, as every index above 2 drops by one.
         qx_obj3d_deletepoint(o, 2);
         EXPECT_EQ(qx_obj3d_getnbface(o), 2);
         EXPECT_EQ(o->cornercount, 6);
         EXPECT_EQ(o->faces[0].first, 0);
         EXPECT_EQ(o->faces[1].first, 3);
         EXPECT_EQ(qx_obj3d_getpointfaceindex(o, 0, 1), 2) << "point 3 is now 2";
         EXPECT_EQ(qx_obj3d_getpointfaceindex(o, 1, 1), 3) << "point 4 is now 3";
       }},
      {"more channels start with the last channel's coordinates", qx_test_quadpoints, {{0, 1, 2}},
       [](qx_tobj3d* o) {
         for (int32_t c = 0; c < 3; ++c) qx_obj3d_setpointfacecoordmap(o, 0, 0, c, 10.0f + c, 20.0f + c);
         // Going from one channel to three fills channels 1 and 2 from channel 0, so corner 2
         // reads (12, 22) in channel 2.
         qx_obj3d_setfacenbchannel(o, 0, 3);
         float u, v;
         qx_obj3d_getpointfacecoordmap(o, 0, 2, 2, &u, &v);
         EXPECT_EQ(u, 12.0f);
         EXPECT_EQ(v, 22.0f);
         // The setter takes the channel and then the corner, the getter the corner and then the
         // channel. What is written here as (2, 1) is read below as (1, 2).
         qx_obj3d_setpointfacecoordmap(o, 0, 2, 1, 99.0f, 99.0f);
         qx_obj3d_setfacenbchannel(o, 0, 2);
         EXPECT_EQ(qx_obj3d_getfacenbchannel(o, 0), 2);
         qx_obj3d_getpointfacecoordmap(o, 0, 1, 2, &u, &v);
         EXPECT_EQ(u, 99.0f) << "fewer channels only change the count";
         // Five is more channels than a face can have, so the count stays at 2.
         qx_obj3d_setfacenbchannel(o, 0, 5);
         EXPECT_EQ(qx_obj3d_getfacenbchannel(o, 0), 2);
       }},
      {"coordinates clamp to 65535", qx_test_quadpoints, {{0, 1, 2}},
       [](qx_tobj3d* o) {
         // Clamped on both sides, with the sign kept. The indexes are channel 1, corner 2, and the
         // getter below takes them the other way round.
         qx_obj3d_setpointfacecoordmap(o, 0, 1, 2, 100000.0f, -100000.0f);
         float u, v;
         qx_obj3d_getpointfacecoordmap(o, 0, 2, 1, &u, &v);
         EXPECT_EQ(u, 65535.0f);
         EXPECT_EQ(v, -65535.0f);
       }},
      {"triangles of 3, 4 and 5 corners", five, {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}},
       [](qx_tobj3d* o) { EXPECT_EQ(qx_obj3d_getnbtriangle(o), 6); }},
      {"a flat corner normal takes only the corner's fan triangles", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 5},
       {{0, 1, 2, 3}},
       [](qx_tobj3d* o) {
         float n[3];
         // The quad splits into (0, 1, 2) and (0, 2, 3). Corner 1 is only in the first, which lies
         // in z = 0.
         qx_obj3d_getnormalfacepoint(o, 0, 1, &n[0], &n[1], &n[2]);
         EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{0, 0, 1})) << "triangle (0, 1, 2) only";
         qx_obj3d_getnormalfacepoint(o, 0, 3, &n[0], &n[1], &n[2]);
         // Corner 3 is only in the second triangle, whose edges (1, 1, 0) and (0, 1, 5) have the
         // cross product (5, -5, 1).
         EXPECT_NE(n[0], 0.0f) << "triangle (0, 2, 3) leaves the plane";
         // A face that does not exist gives the downward fallback normal, not zeros.
         qx_obj3d_getnormalface(o, 7, &n[0], &n[1], &n[2]);
         EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{0, -0.9999f, 0}));
       }},
      {"bad indexes give zeros and change nothing", qx_test_quadpoints, {{0, 1, 2}},
       [](qx_tobj3d* o) {
         // Start at one, so that the zeros must come from the call.
         float x = 1, y = 1, z = 1;
         qx_obj3d_getpointsrc3d(o, 4, &x, &y, &z);
         EXPECT_EQ(x + y + z, 0.0f);
         // Each of these calls has one index just out of range: channel 4, face 1, corner 3 and
         // face -1.
         qx_obj3d_setfacematerial(o, 0, 4, 9);
         qx_obj3d_setfacecolor(o, 1, 0, 1, 1, 1, 1);
         qx_obj3d_deletefacepoint(o, 0, 3);
         qx_obj3d_deleteface(o, -1);
         EXPECT_EQ(qx_obj3d_getfacematerial(o, 0, 4), 0);
         EXPECT_EQ(o->cornercount, 3);
         EXPECT_EQ(qx_obj3d_getnbpointface(o, 1), 0);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_test_scn3d s;
    r.check(qx_test_addobject(s.scene, "o", r.points, r.faces));
  }
}

TEST(qx_obj3dmesh, inside_test_looks_at_b_a_and_the_samples) {
  qx_test_scn3d s;
  // Standing at x = 10, the cube fills x 10..11, y 0..1 and z 0..1 in scene space, the space of
  // the test points.
  qx_tobj3d* cube = qx_test_addobject(s.scene, "cube", kMeshCube, kMeshCubeFaces, 10, 0, 0);
  // Set before the test runs, as the inside test uses the sphere to turn away far points.
  qx_obj3d_calculatesphere(cube);
  struct row {
    float a[3], b[3];
    // With -1 only B is tested and with 0 also A. A positive n adds n points that divide the
    // segment into n + 1 equal parts, and all of them must be inside. From z = -0.5 to 1.5, four
    // samples fall at -0.1, 0.3, 0.7 and 1.1.
    int32_t samples;
    int32_t inside;
  };
  const row rows[] = {
      {{10.5f, 0.5f, 0.5f}, {10.5f, 0.5f, 1.5f}, -1, 0},  // B outside: A is not looked at
      {{10.5f, 0.5f, 0.5f}, {10.5f, 0.5f, 1.5f}, 0, 1},   // A inside
      {{10.5f, 0.5f, 0.5f}, {10.5f, 0.5f, 1.5f}, 3, 1},
      {{10.5f, 0.5f, -0.5f}, {10.5f, 0.5f, 1.5f}, 0, 0},  // through the cube, both ends out
      {{10.5f, 0.5f, -0.5f}, {10.5f, 0.5f, 1.5f}, 1, 1},  // the middle sample is inside
      {{10.5f, 0.5f, -0.5f}, {10.5f, 0.5f, 1.5f}, 4, 0},  // not all samples are (z = -0.1)
      {{0, 0, 0}, {0, 0, 1}, 0, 0},                       // far from the sphere
  };
  for (const row& r : rows)
    EXPECT_EQ(qx_obj3d_testcol3dinsidesrc(cube, r.a[0], r.a[1], r.a[2], r.b[0], r.b[1], r.b[2], r.samples), r.inside)
        << "samples " << r.samples << " a.z " << r.a[2];
}

// A point inserted into an object with normals and morph targets brings its
// normal and a cell per target, so that the arrays the effects and the morph
// step index by point keep the point count.
TEST(qx_obj3dmesh, inserted_points_grow_the_normals_and_every_morph_target) {
  qx_test_scn3d s;
  qx_tobj3d* o = qx_test_addobject(s.scene, "o", qx_test_quadpoints, {{0, 1, 2}, {0, 2, 3}});
  qx_obj3d_setenvmap(o);
  qx_obj3d_insertmorphanimobj3d(o, 0, o);
  qx_obj3d_insertmorphanim(o, 1);
  // Marks the last point of target 1. This is cell 4 + 3 = 7 now and cell 5 + 3 = 8 after the
  // insertion, so the check below fails if the targets are not spread apart.
  qx_obj3d_setindexedmorphanim(o, 1, 3, 7, 7, 7);
  // Comes after both targets, so that the morph normals cover them: 2 * 4 now, 2 * 5 once the
  // point is in.
  qx_obj3d_rebuildnormal(o);
  ASSERT_EQ(o->morphcount, 2);
  qx_obj3d_insertpoint(o, 5, 6, 7);
  EXPECT_EQ(o->pointcount, 5);
  ASSERT_EQ(o->normalcount, 5);
  EXPECT_EQ(std::vector<float>(o->normals + 12, o->normals + 15), (std::vector<float>{0, -0.9999f, 0}));
  ASSERT_EQ(o->morphpointcount, 10);
  EXPECT_EQ(o->morphcount, 2);
  float p[3];
  qx_obj3d_getindexedmorphanim(o, 1, 3, &p[0], &p[1], &p[2]);
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{7, 7, 7})) << "target 1 kept its cells";
  for (int32_t t = 0; t < 2; ++t) {
    // In every target the new point starts at its own base position, so no morph moves it until
    // its cell is set.
    qx_obj3d_getindexedmorphanim(o, t, 4, &p[0], &p[1], &p[2]);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{5, 6, 7})) << "target " << t;
  }
  ASSERT_EQ(o->morphnormalcount, 10);
  // Float 27 is the last of the ten normals, point 4 of target 1.
  EXPECT_EQ(std::vector<float>(o->morphnormals + 27, o->morphnormals + 30), (std::vector<float>{0, 0.9999f, 0}));
  // The effects read a normal for every point once the work arrays follow.
  qx_obj3d_makepointer(o, s.scene);
  // Deleting takes the point's cell out of each array again: one normal, and one morph point per
  // target, from 10 to 8.
  qx_obj3d_deletepoint(o, 4);
  EXPECT_EQ(o->normalcount, 4);
  EXPECT_EQ(o->morphpointcount, 8);
}

// Points and faces inserted as blocks make the arrays one insert at a time
// makes, faces on missing points left out, on an object with and without
// normals and morph targets.
TEST(qx_obj3dmesh, blocks_of_points_and_faces_are_the_inserts_one_by_one) {
  // Both objects already have a point 0, so these five become 1 to 5 and the corner index 5 below
  // is valid.
  const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 3, 4};
  // Of the six triangles only the one with -1 is left out. The last one, {2, 2, 2}, repeats a
  // point but uses an existing one, so it counts among the five.
  const std::vector<int32_t> corners = {0, 1, 2, 0, 2, 3, 4, 5, 0, -1, 1, 2, 4, 3, 2, 2, 2, 2};
  for (bool targets : {false, true}) {
    qx_test_scn3d blocks, single;
    // Both objects get the same name and first point, so that they differ only in how they are
    // filled.
    qx_tobj3d* a = qx_test_addobject(blocks.scene, "a", {0, 0, 0}, {});
    qx_tobj3d* b = qx_test_addobject(single.scene, "a", {0, 0, 0}, {});
    for (qx_tobj3d* o : {a, b})
      if (targets) {
        // Done before the inserts, so that every inserted point also has to grow the normals and
        // the target.
        qx_obj3d_insertmorphanimobj3d(o, 0, o);
        qx_obj3d_rebuildnormal(o);
      }
    qx_obj3d_insertpoints(a, static_cast<int32_t>(xyz.size() / 3), xyz.data());
    for (size_t i = 0; i < xyz.size(); i += 3) qx_obj3d_insertpoint(b, xyz[i], xyz[i + 1], xyz[i + 2]);
    EXPECT_EQ(qx_obj3d_insertfaces(a, static_cast<int32_t>(corners.size() / 3), corners.data()), 5);
    for (size_t i = 0; i < corners.size(); i += 3) qx_obj3d_insertface(b, corners[i], corners[i + 1], corners[i + 2]);
    EXPECT_TRUE(qx_test_objectbytes(a) == qx_test_objectbytes(b)) << targets;
    EXPECT_EQ(a->pointcount, 6);
  }
}
