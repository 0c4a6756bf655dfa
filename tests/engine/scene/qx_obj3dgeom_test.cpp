// Object geometry: the weld's passes, pivots, boxes, normals and the colour
// smoothing on the edge cases that show their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_scene.h"

namespace {

// Checks object geometry in two ways: small hand-made objects with known results, and seeded
// random meshes whose result is compared with a second route to the same answer. The edge cases
// run as a table, where each row gets a fresh scene and object, is welded first if it asks for
// that, and then goes to its own check. The random tests compare bytes, so even a change in
// rounding fails them. The welding size is set through a local object and not passed to the weld,
// so it must be in place before the call.
std::vector<int32_t> geomcorners(const qx_tobj3d* o) {
  std::vector<int32_t> c;
  for (int32_t i = 0; i < o->cornercount; ++i) c.push_back(o->corners[i].point);
  return c;
}

}  // namespace

TEST(qx_obj3dgeom, edge_cases) {
  struct row {
    const char* what;
    bool weldfirst;  // the object is welded before the check
    float weld;
    std::vector<float> points;
    std::vector<std::vector<int32_t>> faces;
    std::function<void(qx_tscn3d*, qx_tobj3d*)> check;
  };
  const row rows[] = {
      {"welding size 0 merges nothing but still cleans up",
       true,
       0.0f,
       {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 5, 5, 5},
       {{0, 1, 1, 2, 0}, {4, 3}},
       [](qx_tscn3d*, qx_tobj3d* o) {
         // Six points go in. Points 3 and 4 are used only by the deleted face and point 5 by none,
         // so 0, 1 and 2 remain.
         EXPECT_EQ(o->pointcount, 3) << "point 4 equals point 0 but is not merged: it goes as an orphan once "
                                        "its two-corner face is gone";
         ASSERT_EQ(o->facecount, 1) << "the two-corner face is deleted";
         EXPECT_EQ(geomcorners(o), (std::vector<int32_t>{0, 1, 2})) << "repeated and closing corners removed";
       }},
      {"points exactly the welding size apart stay apart",
       true,
       1.0f,
       {0, 0, 0, 1, 0, 0, 0, 2, 0, 0.5f, 0, 0},
       {{0, 1, 2}, {3, 1, 2}},
       [](qx_tscn3d*, qx_tobj3d* o) {
         // Point 3 lies 0.5 from both point 0 and point 1 and goes to point 0, the lower index.
         EXPECT_EQ(o->pointcount, 3) << "0.5 merges into 0; 1.0 does not";
         // The second face {3, 1, 2} becomes {0, 1, 2}, the same as the first, and both stay: the
         // weld merges points, not equal faces.
         EXPECT_EQ(geomcorners(o), (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));
       }},
      {"a triangle welded into one point loses two corners and then itself",
       true,
       1.0f,
       {0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0, 5, 0, 0, 5, 5, 0},
       {{0, 1, 2}, {0, 3, 4}},
       [](qx_tscn3d*, qx_tobj3d* o) {
         ASSERT_EQ(o->facecount, 1);
         // The surviving face was {0, 3, 4}. With points 1 and 2 merged into 0, the later points
         // move down by two and it reads {0, 1, 2}.
         EXPECT_EQ(geomcorners(o), (std::vector<int32_t>{0, 1, 2}));
         EXPECT_EQ(o->pointcount, 3);
         EXPECT_NE(o->transformed, nullptr) << "the work arrays were remade";
       }},
      {"centerpivoty puts the pivot on top of the box",
       false,
       1.0f,
       {0, -1, 0, 2, 3, 4},
       {},
       [](qx_tscn3d*, qx_tobj3d* o) {
         o->y = 10;
         qx_obj3d_centerpivoty(o);
         // The box runs over x 0..2, y -1..3 and z 0..4. The pivot takes the middle in x and z but
         // the largest y, so y is 10 + 3 = 13.
         EXPECT_EQ(o->y, 13.0f);
         EXPECT_EQ(o->x, 1.0f);
         EXPECT_EQ(o->z, 2.0f);
         EXPECT_EQ(o->y + o->points[1], 9.0f) << "the points stay where they were";
         EXPECT_EQ(o->y + o->points[4], 13.0f);
       }},
      {"a point no face uses gets the downward normal, its morph normal the upward one",
       false,
       1.0f,
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 9, 9, 9},
       {{0, 1, 2}},
       [](qx_tscn3d*, qx_tobj3d* o) {
         // The target has to exist before the normals are rebuilt, as the morph normals come to
         // one per point and target: 1 * 4 here.
         qx_obj3d_insertmorphanim(o, 0);
         qx_obj3d_rebuildnormal(o);
         ASSERT_EQ(o->normalcount, 4);
         // Point 3 starts at float 9, three floats per point.
         EXPECT_EQ(std::vector<float>(o->normals + 9, o->normals + 12), (std::vector<float>{0, -0.9999f, 0}));
         EXPECT_EQ(std::vector<float>(o->normals, o->normals + 3), (std::vector<float>{0, 0, 1}));
         ASSERT_EQ(o->morphnormalcount, 4);
         EXPECT_EQ(std::vector<float>(o->morphnormals + 9, o->morphnormals + 12),
                   (std::vector<float>{0, 0.9999f, 0}));
       }},
      {"the box of an object without points is zero",
       false,
       1.0f,
       {},
       {},
       [](qx_tscn3d*, qx_tobj3d* o) {
         o->x = 4;
         // Filled with ones, so that an output left unwritten would show.
         float b[6] = {1, 1, 1, 1, 1, 1};
         qx_obj3d_calculatebox(o, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
         EXPECT_EQ(std::vector<float>(b, b + 6), std::vector<float>(6, 0.0f));
       }},
      {"smoothing needs a lighting flag",
       false,
       1.0f,
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0},
       {{0, 1, 2}, {3, 1, 2}},
       [](qx_tscn3d* s, qx_tobj3d* o) {
         o->corners[0].sr = 100;
         o->corners[3].sr = 50;
         o->radius = 2;
         // Corners 0 and 3 use different points, 0 and 3, that share one position. They pair up by
         // place and not by index.
         qx_obj3d_smoothlight(s, o);
         EXPECT_EQ(o->corners[0].sr, 100);
         EXPECT_EQ(o->corners[3].sr, 50);
         // With one, the first corner of the pair takes the mean and the
         // later one copies it.
         qx_obj3d_setsmoothlight(o);
         qx_obj3d_smoothlight(s, o);
         // The mean of 100 and 50.
         EXPECT_EQ(o->corners[0].sr, 75);
         EXPECT_EQ(o->corners[3].sr, 75);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_test_weldingsize weld(r.weld);
    qx_test_scn3d s;
    qx_tobj3d* o = qx_test_addobject(s.scene, "o", r.points, r.faces);
    if (r.weldfirst) qx_obj3d_weld(o);
    r.check(s.scene, o);
  }
}

// The normals of every point at once are, bit for bit, those of the walk
// over every face for one point: on random meshes with repeated points,
// faces too small for a triangle, damaged faces and morph targets.
TEST(qx_obj3dgeom, point_normals_are_each_points_own_walk_over_the_faces) {
  // The target count repeats every three seeds and the damage every two, so twelve seeds give each
  // of the six combinations twice.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    qx_test_scn3d s;
    qx_test_meshshape shape;
    shape.normals = true;
    shape.targets = static_cast<int32_t>(seed % 3);
    shape.damaged = seed % 2 == 0;
    qx_tobj3d* o = qx_test_randommesh(s.scene, seed, shape);
    // The loop below indexes the normals by point and target, so the counts must match before it
    // reads them.
    ASSERT_EQ(o->normalcount, o->pointcount);
    ASSERT_EQ(o->morphnormalcount, shape.targets * o->pointcount);
    int32_t differ = 0;
    for (int32_t p = 0; p < o->pointcount; ++p) {
      float n[3];
      // The y of -0.9999 is the fallback for a point without a usable face; the morph targets
      // below pass +0.9999. Both must match what the rebuild uses.
      qx_obj3d_fannormal(o, o->points, p, -1, -0.9999f, n);
      // Compares bits, so 0 and -0 count as different and equal NaN patterns as the same.
      differ += std::memcmp(n, &o->normals[3 * p], sizeof n) != 0;
      for (int32_t t = 0; t < shape.targets; ++t) {
        // Targets lie one after another, pointcount points each: with 20 points, target 1 starts
        // at float 60.
        qx_obj3d_fannormal(o, &o->morphpoints[3 * t * o->pointcount], p, -1, 0.9999f, n);
        differ += std::memcmp(n, &o->morphnormals[3 * (t * o->pointcount + p)], sizeof n) != 0;
      }
    }
    EXPECT_EQ(differ, 0);
  }
}

// The weld by sweeps leaves, byte for byte, what the passes as defined
// leave: on random meshes of every shape (clusters of points within and
// exactly at the welding size, repeated corners, faces of one or two
// corners, morph targets, normals, points that are no number), at several
// welding sizes; damaged objects take the passes themselves.
TEST(qx_obj3dgeom, the_weld_by_sweeps_is_the_weld_by_passes) {
  // Counts the runs that end with fewer points than were asked for, out of 30 * 5 = 150, so that
  // the comparison cannot pass on meshes the weld hardly touches.
  int32_t cases = 0;
  for (uint32_t seed = 1; seed <= 30; ++seed)
    for (float size : {0.0f, 0.3f, 0.75f, 1.0f, 2.5f}) {
      SCOPED_TRACE(std::to_string(seed) + " at " + std::to_string(size));
      qx_test_meshshape shape;
      // Gives 20 to 109 points and, below, 10 to 129 faces; seed 1 makes 27 and 23.
      shape.points = 20 + static_cast<int32_t>(seed * 7 % 90);
      shape.faces = 10 + static_cast<int32_t>(seed * 13 % 120);
      shape.lattice = seed % 3 == 0 ? 0.5f : 0.75f;
      shape.targets = static_cast<int32_t>(seed % 3);
      shape.normals = seed % 2 == 1;
      shape.damaged = seed % 10 == 0;
      // The same seed and shape fill both scenes, so the two objects start out alike and differ
      // only in the weld they get.
      qx_test_scn3d fast, plain;
      qx_tobj3d* a = qx_test_randommesh(fast.scene, seed, shape);
      qx_tobj3d* b = qx_test_randommesh(plain.scene, seed, shape);
      // The y of point 3 becomes NaN in both objects. Every distance to that point is then NaN,
      // and ordered comparisons with it are false.
      if (seed % 7 == 0)
        for (qx_tobj3d* o : {a, b}) o->points[3 * 3 + 1] = std::nanf("");
      qx_test_weldingsize weld(size);
      qx_obj3d_weld(a);
      qx_obj3d_weldplain(b);
      ASSERT_TRUE(qx_test_objectbytes(a) == qx_test_objectbytes(b));
      cases += b->pointcount < shape.points;
    }
  EXPECT_GT(cases, 100) << "most cases merge points";
}

// Points, object position, key positions and morph targets have to move together, or an animated
// object would drift from its mesh.
TEST(qx_obj3dgeom, scale_snap_and_pivot_move_everything_that_has_a_position) {
  qx_test_weldingsize weld(0.5f);
  qx_test_scn3d s;
  qx_tobj3d* a = qx_test_addobject(s.scene, "a", {0, 0, 0, 1, 0, 0}, {}, 10, 0, 0);
  qx_tobj3d* b = qx_test_addobject(s.scene, "b", {0.2f, 0, 0, 3, 0, 0}, {}, 10, 0, 0);
  // Both objects stand at x = 10. Point 0 of b is 0.2 from a's point 0, within 0.5, and moves onto
  // it; point 1 is 2 away from the nearest and stays.
  qx_obj3d_snapobj3d(a, b);
  EXPECT_EQ(std::vector<float>(b->points, b->points + 6), (std::vector<float>{0, 0, 0, 3, 0, 0}));
  qx_obj3d_snapobj3d(a, a);  // the same object twice: nothing
  qx_tquatern key{1, 2, 3, 7, 0, 0, 0, 1};
  qx_obj3d_insertquaternanim(a, 0, &key);
  qx_obj3d_insertmorphanim(a, 0);
  qx_obj3d_setindexedmorphanim(a, 0, 1, 0, 4, 0);
  qx_obj3d_scale(a, 2.0f);
  EXPECT_EQ(a->x, 20.0f);
  EXPECT_EQ(std::vector<float>(a->points, a->points + 6), (std::vector<float>{0, 0, 0, 2, 0, 0}));
  // The position doubles, while the spare value 7 is no length and stays.
  EXPECT_EQ(std::vector<float>({a->keys[0].px, a->keys[0].py, a->keys[0].pz, a->keys[0].spare}),
            (std::vector<float>{2, 4, 6, 7}));
  // Float 4 is the y of point 1 in target 0, set to 4 above.
  EXPECT_EQ(a->morphpoints[4], 8.0f);
  qx_obj3d_changepivot(a, 0, 0, 0);
  // The pivot moves from x = 20 to 0, so 20 is added to each point's x to keep its place: 2
  // becomes 22, and the target's 0 becomes 20.
  EXPECT_EQ(a->points[3], 22.0f);
  EXPECT_EQ(a->morphpoints[3], 20.0f);
  EXPECT_EQ(a->x, 0.0f);
}
