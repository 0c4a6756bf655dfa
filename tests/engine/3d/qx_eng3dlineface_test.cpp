// A segment against the faces of an object: the side of a hit, the plane
// crossing kept when nothing is hit, the ends within the welding size, and
// the script form, which takes only objects of live scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_obj3drec.h"
#include "qx_scn3dlive.h"
#include "qx_test_kes.h"

namespace {

// Squares in the plane z = zs[i], (0, 0) to (10, 10), the object at x = 100.
struct lfobject {
  qx_tobj3d object{};
  std::vector<float> points;
  std::vector<qx_tobj3dcorner> corners;
  std::vector<qx_tobj3dface> faces;
  lfobject(const std::vector<float>& zs, bool reversed) {
    for (float z : zs) {
      qx_tobj3dface f{};
      f.cornercount = 4;
      f.first = static_cast<int32_t>(corners.size());
      const float square[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
      for (int32_t k = 0; k < 4; ++k) {
        const float* c = square[reversed ? 3 - k : k];
        qx_tobj3dcorner corner{};
        corner.point = static_cast<int32_t>(points.size() / 3);
        points.insert(points.end(), {c[0], c[1], z});
        corners.push_back(corner);
      }
      faces.push_back(f);
    }
    object.x = 100;
    object.pointcount = static_cast<int32_t>(points.size() / 3);
    object.points = points.data();
    object.cornercount = static_cast<int32_t>(corners.size());
    object.corners = corners.data();
    object.facecount = static_cast<int32_t>(faces.size());
    object.faces = faces.data();
  }
};

}  // namespace

TEST(qx_eng3dlineface, segments_against_faces) {
  qx_eng3d_state.weldingsize = 1.0f;
  struct row {
    const char* name;
    std::vector<float> zs;
    bool reversed;
    float a[3], b[3];
    int32_t side;
    float out[3];  // 7, 7, 7: left as it was
  };
  const std::vector<row> rows = {
      {"through the face", {0}, false, {105, 5, -5}, {105, 5, 5}, 1, {7, 7, 7}},
      {"through the face, other winding", {0}, true, {105, 5, -5}, {105, 5, 5}, 2, {7, 7, 7}},
      {"through the plane beside the face", {0}, false, {115, 5, -5}, {115, 5, 5}, 0, {115, 5, 0}},
      {"short of the plane", {0}, false, {105, 5, -5}, {105, 5, -2}, 0, {105, 5, -5}},
      {"parallel to the plane", {0}, false, {105, 5, -5}, {108, 5, -5}, 0, {105, 5, -5}},
      {"ending within the welding size", {0}, false, {105, 5, -5}, {105, 5, 0.5f}, 0, {105, 5, 0}},
      {"missing the first face, through the second", {-2, 2}, false, {114, 5, -5}, {104, 5, 5}, 1, {7, 7, 7}},
      {"beside both: the last crossing", {-2, 2}, false, {115, 5, -5}, {115, 5, 5}, 0, {115, 5, 2}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    lfobject o(r.zs, r.reversed);
    float x = 7, y = 7, z = 7;
    EXPECT_EQ(qx_eng3d_projectlinetoface(r.a[0], r.a[1], r.a[2], r.b[0], r.b[1], r.b[2], &x, &y, &z, &o.object, 0),
              r.side);
    EXPECT_NEAR(x, r.out[0], 1e-4f);
    EXPECT_NEAR(y, r.out[1], 1e-4f);
    EXPECT_NEAR(z, r.out[2], 1e-4f);
  }
}

TEST(qx_eng3dlineface, faces_outside_the_object_arrays_are_skipped) {
  lfobject o({0}, false);
  o.faces[0].first = 2;
  float x = 7, y = 7, z = 7;
  EXPECT_EQ(qx_eng3d_projectlinetoface(105, 5, -5, 105, 5, 5, &x, &y, &z, &o.object, 0), 0);
  EXPECT_EQ(x, 105.0f);
  EXPECT_EQ(z, -5.0f);
  EXPECT_EQ(qx_eng3d_projectlinetoface(105, 5, -5, 105, 5, 5, &x, &y, &z, nullptr, 0), 0);
}

// The script form takes an object only while a live scene holds it: the
// same record is met while its scene is live and ignored (side 0, nothing
// followed) before and after.
TEST(qx_eng3dlineface, script_form_takes_objects_of_live_scenes) {
  qx_eng3d_state.weldingsize = 1.0f;
  lfobject o({0}, false);
  auto* object = static_cast<qx_tobj3d*>(qx_mem_clearalloc(sizeof(qx_tobj3d), "test", __LINE__));
  ASSERT_NE(object, nullptr);
  *object = o.object;
  qx_tobj3d* objects[1] = {object};
  qx_tscn3d scene{};
  scene.objectcount = 1;
  scene.objects = objects;
  auto side = [&](qx_addr32 at) {
    qx_test_kesfresh fresh;
    const std::string text = "callcfunction qx_eng3d_projectlinetoface, 105.0, 5.0, -5.0, 105.0, 5.0, 5.0, $f1, $f2, "
                             "$f3, " + std::to_string(at) + ", 0\nmov $d5, $d0\nend 0\n";
    qx_tkesclass* c = fresh.assemble("Segment", text.c_str());
    EXPECT_NE(c, nullptr);
    if (!c) return -1;
    qx_eng3d_ginstall(c);
    EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
    return qx_kes_getvariableint(15);
  };
  const qx_addr32 at = qx_to32(object);
  EXPECT_EQ(side(at), 0) << "no scene is live";
  ASSERT_EQ(qx_scn3dlive_add(&scene), 1);
  EXPECT_EQ(side(at), 1) << "an object of a live scene";
  EXPECT_EQ(side(at + 4), 0) << "an address inside it";
  qx_scn3dlive_remove(&scene);
  EXPECT_EQ(side(at), 0) << "its scene gone";
  qx_mem_dealloc(object, "test", __LINE__);
}
