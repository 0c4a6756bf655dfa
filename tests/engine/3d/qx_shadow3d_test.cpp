// Projected shadows: the appearance setters, which objects and faces cast,
// where their corners land on the plane with which texture coordinates, and
// the script operations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qx_arena.h"
#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_obj3drec.h"
#include "qx_scn3dlive.h"
#include "qx_shadow3d.h"
#include "qx_test_eng3d.h"
#include "qx_test_kes.h"

namespace {

// Builds small scenes of one-face objects, projects their shadows from a point light onto a plane
// and checks what the renderer holds afterwards. A scene is filled with add and then linked by
// wire, which returns the pointer the projection takes; shlookat supplies the camera matrix. The
// projecting tests open a frame, project, read the queued faces through shqueued or the corners
// from the staging array, both in the shared qx_eng3d_state, and only then end the frame. The last
// two tests reach the same functions from assembled script code.
struct sh3 {
  float x, y, z;
};

// The rows are right, down and forward, each of unit length. From (0, 300, -400) to the origin,
// forward is (0, -0.6, 0.8), right (1, 0, 0) and down (0, 0.8, 0.6). The view must not run along
// the z axis: the cross product with (0, 0, 1) would be zero and norm would divide by zero.
qx_tmatrix shlookat(sh3 eye, sh3 at) {
  auto norm = [](sh3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return sh3{v.x / l, v.y / l, v.z / l};
  };
  auto cross = [](sh3 a, sh3 b) { return sh3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
  const sh3 f = norm({at.x - eye.x, at.y - eye.y, at.z - eye.z});
  const sh3 r = norm(cross({0, 0, 1}, f));
  const sh3 d = cross(f, r);
  return {{r.x, r.y, r.z, d.x, d.y, d.z, f.x, f.y, f.z}};
}

// Objects of one face each, corners given relative to the object position.
struct shscene {
  qx_tscn3d scene{};
  std::vector<qx_tobj3d> objects;
  std::vector<qx_tobj3d*> pointers;
  std::vector<std::vector<float>> points;
  std::vector<std::vector<qx_tobj3dcorner>> corners;
  std::vector<qx_tobj3dface> faces;
  // Stores values only and sets no pointers, because a later add may reallocate the vectors and
  // move the objects and faces.
  void add(sh3 position, const std::vector<sh3>& face, uint32_t faceflags = 0, uint32_t objectflags = 0) {
    std::vector<float> p;
    std::vector<qx_tobj3dcorner> c;
    for (const sh3& v : face) {
      qx_tobj3dcorner corner{};
      // The index is taken before the point is appended, so the corners count 0, 1, 2 and so on,
      // and no two share a point.
      corner.point = static_cast<int32_t>(p.size() / 3);
      p.insert(p.end(), {v.x, v.y, v.z});
      c.push_back(corner);
    }
    points.push_back(p);
    corners.push_back(c);
    qx_tobj3dface f{};
    f.flags = faceflags;
    f.cornercount = static_cast<uint16_t>(face.size());
    faces.push_back(f);
    qx_tobj3d o{};
    o.flags = objectflags;
    o.x = position.x, o.y = position.y, o.z = position.z;
    // Covers the 10 by 10 half-square, whose corners lie about 14.1 from its centre.
    o.radius = 15;
    objects.push_back(o);
  }
  // Call it after the last add: it takes addresses inside the vectors, which another add could
  // leave dangling. The result points into this shscene, which must outlive its use. Calling it
  // again rebuilds the pointer list from scratch.
  qx_tscn3d* wire() {
    pointers.clear();
    for (size_t i = 0; i < objects.size(); ++i) {
      qx_tobj3d& o = objects[i];
      o.pointcount = static_cast<int32_t>(points[i].size() / 3);
      o.points = points[i].data();
      // The display's transformed points: world positions here.
      o.transformed = points[i].data();
      // The transformed centre equals the position, in line with transformed points that are
      // already world positions.
      o.tcentre[0] = o.x, o.tcentre[1] = o.y, o.tcentre[2] = o.z;
      o.cornercount = static_cast<int32_t>(corners[i].size());
      o.corners = corners[i].data();
      o.facecount = 1;
      o.faces = &faces[i];
      pointers.push_back(&o);
    }
    scene.objectcount = static_cast<int32_t>(objects.size());
    scene.objects = pointers.data();
    return &scene;
  }
};

// Walks the linked list of each bucket from bucketmin to bucketmax, both included; a minimum above
// the maximum counts as 0.
int32_t shqueued() {
  int32_t n = 0;
  const qx_teng3d& s = qx_eng3d_state;
  for (int32_t i = s.bucketmin; i <= s.bucketmax; ++i)
    for (qx_teng3dface* f = s.buckets[i]; f; f = f->next) ++n;
  return n;
}

// A square at height 50 above the floor y = 0, the light at 100: facing the
// light in this winding.
const std::vector<sh3> shfacing = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
// The same four corners in the opposite order, which turns the face normal from +y to -y, away
// from the light.
const std::vector<sh3> shaway = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};

}  // namespace

class qx_shadow3d : public qx_test_eng3d {
 protected:
  // The tests below read these values back: 0.5 is the lift off the plane, 128 the first colour
  // component of the queued face and 3 its shader.
  void SetUp() override {
    qx_test_eng3d::SetUp();
    qx_shadow3d_setprecision(0.5f);
    qx_shadow3d_setcolor(128, 0, 0, 0);
    qx_shadow3d_setrender(3);
    qx_shadow3d_setmaterial(0);
  }
};

TEST_F(qx_shadow3d, appearance_setters) {
  qx_shadow3d_setprecision(2.5f);
  EXPECT_EQ(qx_shadow3d_getprecision(), 2.5f);
  // Out-of-range precisions are refused and leave 2.5 in place, whereas the colour components
  // below are clamped: 300 becomes 255 and -5 becomes 0.
  qx_shadow3d_setprecision(-1.0f);
  qx_shadow3d_setprecision(40000.0f);
  EXPECT_EQ(qx_shadow3d_getprecision(), 2.5f);
  qx_shadow3d_setcolor(300, -5, 128, 255);
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_shadow3d_getcolor(&a, &r, &g, &b);
  EXPECT_EQ((std::vector<int32_t>{a, r, g, b}), (std::vector<int32_t>{255, 0, 128, 255}));
  qx_shadow3d_setrender(8);
  qx_shadow3d_setmaterial(4);
  EXPECT_EQ(qx_shadow3d_getrender(), 8);
  EXPECT_EQ(qx_shadow3d_getmaterial(), 4);
}

// The floor y = 0 with the light at (0, 100, 0): a corner at height 50
// lands twice as far out, lifted by the precision; texture from x and z.
TEST_F(qx_shadow3d, which_objects_and_faces_cast) {
  struct row {
    const char* name;
    float height;             // of the object
    std::vector<sh3> face;
    uint32_t faceflags;
    float range;
    int32_t faces;            // queued
    int32_t staged;           // corners of the last shadow face (0: none staged)
  };
  // The floor is 100 from the light, hence out of reach at range 80. In the last row the corner at
  // -60 on an object at height 50 ends at -10, below the floor, and the remaining three still form
  // a face.
  const std::vector<row> rows = {
      {"facing the light", 50, shfacing, 0, 200, 1, 4},
      {"facing away", 50, shaway, 0, 200, 0, 0},
      // Staged, then culled as seen from the camera on the light's side.
      {"facing away, casting anyway", 50, shaway, 0x1, 200, 0, 4},
      {"never casting", 50, shfacing, 0x2, 200, 0, 0},
      {"beyond the plane", -50, shfacing, 0, 200, 0, 0},
      {"plane out of the light's range", 50, shfacing, 0, 80, 0, 0},
      {"a corner beyond the plane left out", 50, {{-10, 0, -10}, {-10, -60, 10}, {10, 0, 10}, {10, 0, -10}}, 0x1,
       200, 1, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Rows that expect 0 staged corners follow rows that staged 4, so each row needs a fresh start
    // before it projects.
    installrecording(0);
    qx_eng3d_begin3d();
    qx_eng3d_resetrenderface();
    shscene s;
    s.add({0, r.height, 0}, r.face, r.faceflags);
    qx_tscn3d* scene = s.wire();
    const sh3 eye{0, 300, -400};
    qx_tmatrix m = shlookat(eye, {0, 0, 0});
    // After the scene come a point of the plane, its normal, the light and its range. The normal
    // has length 3 on purpose: left unnormalised, it would put the light 300 from the plane
    // instead of 100, past the range of 200.
    qx_shadow3d_projectsrc(eye.x, eye.y, eye.z, &m, 0, scene, 0, 0, 0, 0, 3, 0, 0, 100, 0, r.range);
    EXPECT_EQ(shqueued(), r.faces);
    EXPECT_EQ(qx_eng3d_state.staged, r.staged);
    qx_eng3d_end3d();
  }
}

TEST_F(qx_shadow3d, corners_land_on_the_plane_with_planar_coordinates) {
  struct row {
    const char* name;
    sh3 normal, light, position, eye;
    std::vector<sh3> face;
    std::vector<sh3> landed;                    // staged positions
    std::vector<std::pair<float, float>> uv;  // staged coordinates
  };
  // In both rows the light is 100 from the plane and the face 50, so offsets double: -10 lands at
  // -20. The texture coordinates are the landed offsets plus 256, giving 236 and 276. On the wall
  // u follows z and v follows y.
  const std::vector<row> rows = {
      {"floor: x and z",
       {0, 1, 0},
       {0, 100, 0},
       {0, 50, 0},
       {0, 300, -400},
       shfacing,
       {{-20, 0.5f, -20}, {-20, 0.5f, 20}, {20, 0.5f, 20}, {20, 0.5f, -20}},
       {{236, 236}, {236, 276}, {276, 276}, {276, 236}}},
      {"wall: z and y",
       {2, 0, 0},  // normalised on the way
       {100, 0, 0},
       {50, 0, 0},
       {400, 30, 50},
       {{0, -10, -10}, {0, 10, -10}, {0, 10, 10}, {0, -10, 10}},
       {{0.5f, -20, -20}, {0.5f, 20, -20}, {0.5f, 20, 20}, {0.5f, -20, 20}},
       {{236, 236}, {236, 276}, {276, 276}, {276, 236}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_begin3d();
    shscene s;
    s.add(r.position, r.face);
    qx_tscn3d* scene = s.wire();
    qx_tmatrix m = shlookat(r.eye, {0, 0, 0});
    qx_shadow3d_projectsrc(r.eye.x, r.eye.y, r.eye.z, &m, 0, scene, 0, 0, 0, r.normal.x, r.normal.y, r.normal.z,
                           r.light.x, r.light.y, r.light.z, 300);
    EXPECT_EQ(shqueued(), 1);
    // Stops here on a different count, since the loop below reads four staged corners.
    ASSERT_EQ(qx_eng3d_state.staged, 4);
    for (int32_t i = 0; i < 4; ++i) {
      const qx_teng3dpoint& p = qx_eng3d_state.staging[i];
      EXPECT_NEAR(p.x, r.landed[i].x, 1e-3f);
      EXPECT_NEAR(p.y, r.landed[i].y, 1e-3f);
      // The staged point carries the landed z in w.
      EXPECT_NEAR(p.w, r.landed[i].z, 1e-3f);
      EXPECT_NEAR(p.u[0], r.uv[i].first, 1e-3f);
      EXPECT_NEAR(p.v[0], r.uv[i].second, 1e-3f);
      // The corners stay at 255 although the shadow's red is 0; the shadow colour is held by the
      // face, checked below.
      EXPECT_EQ(p.r, 255.0f);
    }
    // Exactly one face was expected above, so the lowest used bucket is where it sits.
    const qx_teng3dface* f = qx_eng3d_state.buckets[qx_eng3d_state.bucketmin];
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->shader[0], 3);
    EXPECT_EQ(f->colour[0][0], 128);
    qx_eng3d_end3d();
  }
}

// Every object of the scene from its transformed points, but those marked
// as casting no shadow.
TEST_F(qx_shadow3d, every_object_of_a_scene) {
  installrecording(0);
  qx_eng3d_begin3d();
  shscene s;
  for (int32_t i = 0; i < 3; ++i) {
    std::vector<sh3> face;
    // World positions this time, since projectdst reads the transformed points, which wire aliases
    // to these. The objects stand at x = 0, 25 and 50.
    for (const sh3& v : shfacing) face.push_back({v.x + 25.0f * static_cast<float>(i), 50, v.z});
    s.add({25.0f * static_cast<float>(i), 50, 0}, face, 0, i == 1 ? 0x2 : 0);
  }
  qx_tscn3d* scene = s.wire();
  const sh3 eye{0, 300, -400};
  qx_tmatrix m = shlookat(eye, {0, 0, 0});
  qx_shadow3d_projectdst(eye.x, eye.y, eye.z, &m, scene, 0, 0, 0, 0, 1, 0, 0, 100, 0, 300);
  EXPECT_EQ(shqueued(), 2);
  // Staging holds the corners of the last face projected, here the third object's: -10 + 50 = 40,
  // doubled by the light.
  EXPECT_NEAR(qx_eng3d_state.staging[0].x, 80.0f, 1e-3f) << "the last object's corner (40, 50) landed at 80";
  qx_eng3d_end3d();
}

TEST_F(qx_shadow3d, script_operations) {
  qx_test_kesfresh fresh;
  // A result arrives in $f0 or $d0, so it is moved away before another call can replace it. The
  // getcolor call writes straight into the four variables passed to it.
  qx_tkesclass* c = fresh.assemble("Shadow", "callcfunction qx_shadow3d_setcolor, 300, -5, 128, 255\n"
                                             "callcfunction qx_shadow3d_setprecision, 2.5\n"
                                             "callcfunction qx_shadow3d_setprecision, 40000.0\n"
                                             "callcfunction qx_shadow3d_getprecision\n"
                                             "mov $f11, $f0\n"
                                             "mov $d12, 0\n"
                                             "mov $d13, 0\n"
                                             "mov $d14, 0\n"
                                             "mov $d15, 0\n"
                                             "callcfunction qx_shadow3d_getcolor, $d12, $d13, $d14, $d15\n"
                                             "callcfunction qx_shadow3d_setrender, 9\n"
                                             "callcfunction qx_shadow3d_getrender\n"
                                             "mov $d16, $d0\n"
                                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_shadow3d_ginstall(c);
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  // Each variable number spans three slots, with the integer at 3n and the float at 3n + 1: $f11
  // is 34, $d12 is 36 and $d16 is 48.
  EXPECT_EQ(qx_kes_getvariablefloat(34), 2.5f) << "$f11";
  EXPECT_EQ(qx_kes_getvariableint(36), 255);
  EXPECT_EQ(qx_kes_getvariableint(39), 0);
  EXPECT_EQ(qx_kes_getvariableint(42), 128);
  EXPECT_EQ(qx_kes_getvariableint(45), 255);
  EXPECT_EQ(qx_kes_getvariableint(48), 9);
}

// The script form takes a scene only while it is live, and a matrix only when
// it lies whole in the arena: the one at the arena's end minus 4 reads as
// none (the projection then runs without a camera turn), never past the end.
TEST_F(qx_shadow3d, script_projection_takes_live_scenes_and_whole_matrices) {
  shscene s;
  s.add({0, 50, 0}, shfacing);
  // Scene and matrix come from the engine's allocator because the script passes them as 32-bit
  // arena addresses. The scene copied in still points at the objects inside s, so s has to stay
  // alive.
  auto* scene = static_cast<qx_tscn3d*>(qx_mem_clearalloc(sizeof(qx_tscn3d), "test", __LINE__));
  auto* matrix = static_cast<qx_tmatrix*>(qx_mem_clearalloc(sizeof(qx_tmatrix), "test", __LINE__));
  ASSERT_TRUE(scene && matrix);
  *scene = *s.wire();
  const sh3 eye{0, 300, -400};
  *matrix = shlookat(eye, {0, 0, 0});
  const qx_addr32 end = static_cast<qx_addr32>(qx_arena_end());
  // Runs one projection in a frame and script state of its own and returns the number of faces
  // queued, so the calls can be compared with each other.
  auto project = [&](qx_addr32 m, qx_addr32 sc) {
    installrecording(0);
    qx_eng3d_begin3d();
    qx_test_kesfresh fresh;
    const std::string call = "callcfunction qx_shadow3d_projectsrc, 0.0, 300.0, -400.0, " + std::to_string(m) +
                             ", 0, " + std::to_string(sc) + ", 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 100.0, 0.0, 200.0\n";
    qx_tkesclass* c = fresh.assemble("Shadow", (call + "end 0\n").c_str());
    // An ASSERT cannot be used in a lambda that returns a value, hence the expectation followed by
    // a plain test.
    EXPECT_NE(c, nullptr);
    if (c) {
      qx_shadow3d_ginstall(c);
      EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
    }
    const int32_t n = shqueued();
    qx_eng3d_end3d();
    return n;
  };
  const qx_addr32 at = qx_to32(scene), m = qx_to32(matrix);
  EXPECT_EQ(project(m, at), 0) << "a scene the engine does not hold";
  ASSERT_EQ(qx_scn3dlive_add(scene), 1);
  EXPECT_EQ(qx_scn3dlive_findscene(scene), scene);
  EXPECT_EQ(qx_scn3dlive_findobject(scene->objects[0]), scene->objects[0]);
  // Only the exact start of an object is found; an address 4 bytes inside it is not.
  EXPECT_EQ(qx_scn3dlive_findobject(reinterpret_cast<uint8_t*>(scene->objects[0]) + 4), nullptr);
  EXPECT_EQ(project(m, at), 1) << "the live scene casts";
  // Four bytes cannot hold the nine floats of a matrix, so the result must equal that of passing
  // 0.
  EXPECT_EQ(project(end - 4, at), project(0, at)) << "the matrix at the arena's end reads as none";
  EXPECT_EQ(project(m, end - 12), 0) << "an address near the arena's end is no scene";
  // Taken off the live list before its memory is freed; the same address, still allocated, must
  // then be refused.
  qx_scn3dlive_remove(scene);
  EXPECT_EQ(qx_scn3dlive_count(), 0);
  EXPECT_EQ(project(m, at), 0) << "a scene removed is no longer taken";
  qx_mem_dealloc(matrix, "test", __LINE__);
  qx_mem_dealloc(scene, "test", __LINE__);
}
