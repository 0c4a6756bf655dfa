// Object transforms and view classification: the level-of-detail rules, the
// near and far sphere cases, sprites and points behind the camera, and the
// batch transforms against Eigen.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_scn3dframe.h"
#include "qx_test_scene.h"
#include "qx_xarray.h"

namespace {

class qx_obj3dtransform : public qx_test_scn3dframe {
 protected:
  // Object k seen through the identity at camera depth z, radius r.
  qx_tobj3d* place(int32_t k, float z, float r = 1.0f, float x = 0.0f) {
    qx_tobj3d* o = scene->objects[k];
    o->matrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    o->posdst[0] = x, o->posdst[1] = 0, o->posdst[2] = z;
    o->radius = r;
    return o;
  }
};

// Appends one normal to the object (its work arrays are remade by the caller).
void addnormal(qx_tobj3d* o, float x, float y, float z) {
  const float n[3] = {x, y, z};
  qx_array_insertarray(&o->normalcount, qx_obj3d_cells(&o->normals), 12, o->normalcount, 1, n, "test", __LINE__);
}

// Screen x of a camera-space point, as the projection rule has it.
float screenx(float x, float z) {
  const float depth = z >= 1.0f ? z : 1.0f;
  return qx_eng3d_state.centrex + x / (qx_eng3d_state.factor * depth);
}

}  // namespace

TEST_F(qx_obj3dtransform, level_of_detail_and_sphere_cases) {
  // g <- p <- c: c has a parent and a grandparent, p a parent and a child.
  for (const char* name : {"g", "p", "c", "lone"}) qx_test_addobject(scene, name, {0, 0, 0}, {});
  qx_scn3d_linkobj3d(scene, 1, 0);
  qx_scn3d_linkobj3d(scene, 2, 1);
  struct tcase {
    const char* what;
    int32_t object, lod, zlimit;
    float z, r;
    float parentz, grandz;  // depths of objects 1 and 0 (the ancestors of 2; 0 is the parent of 1)
    int32_t seen;
    uint32_t clip;  // clip flags expected when seen
  };
  // With no z limit P is 16384: P/4 = 4096, P/2 = 8192. The projection
  // factor is 1/240 here, so a unit sphere shows a radius of 4 up to z 59.5.
  const tcase cases[] = {
      {"level 1 with children, near enough", 1, 1, 0, 4096, 1, 0, 0, 0, 0},
      {"level 1 with children, past P/4", 1, 1, 0, 4097, 1, 0, 0, -1, 0},
      {"level 1 without children is never culled by it", 3, 1, 0, 20000, 1, 0, 0, 0, 0},
      {"level 2 with a parent, near", 2, 2, 0, 4096, 1, 0, 0, -1, 0},
      {"level 2 with a parent, past P/4, no children", 2, 2, 0, 4097, 1, 0, 0, 0, 0},
      {"level 2 with children, parent at P/2", 1, 2, 0, 5000, 1, 0, 8192, 0, 0},
      {"level 2 with children, parent past P/2", 1, 2, 0, 5000, 1, 0, 8193, -1, 0},
      {"level 2 without a parent is never culled by it", 0, 2, 0, 10, 1, 0, 0, 0, 0},
      {"level 3, grandparent at P/2", 2, 3, 0, 50, 1, 0, 8192, -1, 0},
      {"level 3, grandparent just past P/2", 2, 3, 0, 50, 1, 0, 8193, 0, 0},
      {"level 3, grandparent at P", 2, 3, 0, 50, 1, 0, 16384, 0, 0},
      {"level 3, grandparent past P", 2, 3, 0, 50, 1, 0, 16385, -1, 0},
      {"level 3, grandparent in range, too small on screen", 2, 3, 0, 60, 1, 0, 9000, -1, 0},
      {"level 3 without a grandparent", 1, 3, 0, 5000, 1, 0, 0, 0, 0},
      {"level 4, radius at least 4 pixels", 3, 4, 0, 59, 1, 0, 0, 0, 0},
      {"level 4, radius below 4 pixels", 3, 4, 0, 60, 1, 0, 0, -1, 0},
      {"z limit 100 makes P 100: level 1 with children past 25", 1, 1, 100, 26, 1, 0, 0, -1, 0},
      {"z limit culls past it at the middle depth", 3, 0, 100, 99.6f, 1, 0, 0, -1, 0},
      {"z limit keeps what lies before it", 3, 0, 100, 99.4f, 1, 0, 0, 0, 0},
      {"a sphere touching depth 1 from behind", 3, 0, 0, 0.5f, 0.5f, 0, 0, -1, 0},
      {"a sphere just crossing depth 1", 3, 0, 0, 0.5f, 0.5001f, 0, 0, 0, QX_OBJ3D_CLIPZ},
      {"a sphere crossing the far plane", 3, 0, 0, 32766, 2, 0, 0, 0, QX_OBJ3D_CLIPZ},
      {"a sphere beyond the far plane", 3, 0, 0, 32770, 2, 0, 0, -1, 0},
      {"a sphere wholly inside the view", 3, 0, 0, 100, 1, 0, 0, 0, 0},
  };
  for (const tcase& c : cases) {
    for (int32_t k = 0; k < 3; ++k) place(k, 1e6f);
    place(1, c.parentz);
    place(0, c.grandz);
    qx_tobj3d* o = place(c.object, c.z, c.r);
    o->lod = c.lod, o->zlimit = c.zlimit;
    o->flags = QX_OBJ3D_CLIPX | QX_OBJ3D_CLIPY | QX_OBJ3D_CLIPZ;
    EXPECT_EQ(qx_obj3d_classify(scene, o), c.seen) << c.what;
    if (c.seen == 0) {
      EXPECT_EQ(o->flags & 0x1C00u, c.clip) << c.what;
    }
    o->lod = 0, o->zlimit = 0;
  }
  // A sphere reaching over the right edge at its near side clips in x only.
  qx_tobj3d* o = place(3, 100, 1, 132);
  EXPECT_EQ(qx_obj3d_classify(scene, o), 0);
  EXPECT_EQ(o->flags & 0x1C00u, QX_OBJ3D_CLIPX);
}

TEST_F(qx_obj3dtransform, batch_transforms_agree_with_eigen) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int32_t n = 40;
  std::vector<float> xyz;
  for (int32_t k = 0; k < 3 * n; ++k) xyz.push_back(10.0f * u(rng));
  qx_tobj3d* o = qx_test_addobject(scene, "o", xyz, {});
  for (int32_t k = 0; k < n; ++k) addnormal(o, u(rng), u(rng), u(rng));
  qx_obj3d_makepointer(o, scene);
  ASSERT_EQ(o->normalcount, n);
  Eigen::Matrix3f m;
  for (int32_t k = 0; k < 9; ++k) o->matrix.m[k] = m(k / 3, k % 3) = u(rng);
  const Eigen::Vector3f t(u(rng), u(rng), 8.0f);
  o->posdst[0] = t.x(), o->posdst[1] = t.y(), o->posdst[2] = t.z();
  const Eigen::Map<Eigen::Matrix3Xf> p(o->points, 3, n), nv(o->normals, 3, n);
  const Eigen::Matrix3Xf v = (m * p).colwise() + t;
  const Eigen::Matrix3Xf turned = m * nv;

  qx_obj3d_transform2d(o);
  qx_obj3d_transformnormal(o);
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t a = 0; a < 3; ++a) {
      EXPECT_NEAR(o->transformed[3 * k + a], v(a, k), 1e-4f) << k;
      EXPECT_NEAR(o->tnormals[3 * k + a], turned(a, k), 1e-5f) << k;
    }
    EXPECT_NEAR(o->projected[3 * k], screenx(v(0, k), v(2, k)), 1e-2f) << k;
    EXPECT_EQ(o->projected[3 * k + 2], o->transformed[3 * k + 2]) << "the third value is the depth, unclamped";
  }
  // Blending moves each camera-space point from its last value by the weight.
  const std::vector<float> last(o->transformed, o->transformed + 3 * n);
  for (int32_t k = 0; k < 3; ++k) o->posdst[k] += 1.0f;
  qx_obj3d_blend3d(o, 0.25f);
  for (int32_t k = 0; k < 3 * n; ++k) EXPECT_NEAR(o->transformed[k], last[k] + 0.25f, 1e-4f);
  qx_obj3d_blend2d(o, 0.0f);
  for (int32_t k = 0; k < 3 * n; ++k) EXPECT_NEAR(o->transformed[k], last[k] + 0.25f, 1e-4f) << "weight 0 keeps";

  // A sprite is only moved, whatever its matrix; its normals are copied.
  o->flags |= QX_OBJ3D_SPRITE;
  qx_obj3d_transform3d(o);
  qx_obj3d_transformnormal(o);
  for (int32_t k = 0; k < 3 * n; ++k) {
    EXPECT_EQ(o->transformed[k], o->points[k] + o->posdst[k % 3]);
    EXPECT_EQ(o->tnormals[k], o->normals[k]);
  }
}

TEST_F(qx_obj3dtransform, a_point_behind_the_camera_projects_at_depth_1) {
  qx_tobj3d* o = qx_test_addobject(scene, "o", {3, 0, -5, 3, 0, 0.5f, 3, 0, 4}, {});
  o->matrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  qx_obj3d_transform2d(o);
  for (int32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(o->projected[3 * k], screenx(3, o->points[3 * k + 2])) << k;
  EXPECT_FLOAT_EQ(o->projected[0], o->projected[3]) << "depths -5 and 0.5 both project at 1";
  EXPECT_EQ(o->projected[2], -5.0f);
}

TEST_F(qx_obj3dtransform, lighting_and_texture_sequence_steps) {
  qx_tobj3d* o = qx_test_addobject(scene, "o", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  addnormal(o, 0, 0, -0.5f);
  addnormal(o, 0.6f, 0, 0.8f);
  addnormal(o, 0, 1, 0);
  qx_obj3d_makepointer(o, scene);
  o->matrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  scene->envlightr = 200, scene->envlightg = 100, scene->envlightb = 255;
  qx_obj3d_transformnormal(o);
  qx_obj3d_applyenvlight(scene, o);
  const qx_tobj3dcorner* c = o->corners;
  EXPECT_EQ(std::to_string(c[0].r) + " " + std::to_string(c[0].g) + " " + std::to_string(c[0].b), "100 50 127");
  EXPECT_EQ(c[1].r, 160);  // 200 x 0.8
  EXPECT_EQ(c[2].r, 0);
  qx_obj3d_applyenvmap(scene, o);
  EXPECT_FLOAT_EQ(c[1].u[0], 127 + 127 * 0.6f);
  EXPECT_FLOAT_EQ(c[2].v[0], 254);
  // Slot 0 runs a two-frame sequence to slot 1 at speed 65536: one step
  // per counter change, none while the counter stands.
  qx_test_addslot(scene, 4)->nextframe = 1;
  qx_test_addslot(scene, 4)->nextframe = 0;
  scene->materials[0].animationspeed = scene->materials[1].animationspeed = 65536 / 2;
  scene->lastcount = 0, scene->count = 1;
  qx_obj3d_animatetexture(scene, o);
  EXPECT_EQ(o->faces[0].material[0], 0) << "still in the same frame";
  scene->count = 2;
  qx_obj3d_animatetexture(scene, o);
  EXPECT_EQ(o->faces[0].material[0], 1);
  qx_obj3d_animatetexture(scene, o);
  EXPECT_EQ(o->faces[0].material[0], 0);
}

// The sector form of the view test: the far level-4 rule, the window circle
// and the occluders, walked in both kinds of container.
TEST_F(qx_obj3dtransform, sphere_classification_window_and_occluders) {
  qx_test_addobject(scene, "o", {0, 0, 0}, {});
  qx_tobj3d* o = scene->objects[0];
  // Level 4 past P: a sphere large enough to pass the 4-pixel rule.
  o->lod = 4;
  for (float z : {16000.0f, 16400.0f}) {
    place(0, z, 300);
    EXPECT_EQ(qx_obj3d_classify(scene, o), 0) << z;
    EXPECT_EQ(qx_obj3d_classifysphere(scene, o, 0, 0, 0, nullptr), z < 16384 - 150 ? 0 : -1) << z;
  }
  o->lod = 0;
  // At depth 100 a unit sphere's centre circle lies at the screen centre
  // with radius 1.3 x 240 / 100 = 3.12. Windows are placed from the centre.
  const float cx = qx_eng3d_state.centrex, cy = qx_eng3d_state.centrey;
  struct wcase {
    float dx, dy, wr;
    int32_t seen;
  };
  const wcase windows[] = {{0, 0, 10, 0},  {80, 0, 10, -1}, {10, 0, 7, 0},
                           {11, 0, 7, -1}, {0, 7, 4, 0},    {5000, 5000, 0, 0}};
  for (const wcase& w : windows) {
    place(0, 100, 1);
    EXPECT_EQ(qx_obj3d_classifysphere(scene, o, cx + w.dx, cy + w.dy, w.wr, nullptr), w.seen) << w.dx << " " << w.wr;
  }
  // The sphere's near side lies at depth 99; screen positions are offsets
  // from the centre.
  struct ocase {
    const char* what;
    qx_tworld3doccluder cell;
    int32_t seen;
  };
  const ocase occluders[] = {
      {"wholly in front, covering", {0, 0, 0, 10, 1, 0, 0, 50, 100}, -1},
      {"inactive", {0, 0, 0, 10, 0, 0, 0, 50, 100}, 0},
      {"reaching past the near side", {0, 0, 0, 10, 1, 0, 0, 95, 100}, 0},
      {"touching the near side", {0, 0, 0, 9, 1, 0, 0, 90, 100}, -1},
      {"too small", {0, 0, 0, 10, 1, 0, 0, 50, 3}, 0},
      {"off centre, covering", {0, 0, 0, 10, 1, 80, 0, 50, 90}, -1},
      {"off centre, not quite", {0, 0, 0, 10, 1, 80, 0, 50, 83}, 0},
  };
  for (qx_txarray* list : {qx_xarray_newarray(sizeof(qx_tworld3doccluder), "test", __LINE__),
                           qx_xarray_newfreelist(sizeof(qx_tworld3doccluder), "test", __LINE__)}) {
    // A harmless inactive cell first, so that the walk goes past a cell.
    *static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(list, "test", __LINE__)) = {};
    auto* cell = static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(list, "test", __LINE__));
    for (const ocase& c : occluders) {
      *cell = c.cell;
      cell->screenx += cx, cell->screeny += cy;
      place(0, 100, 1);
      EXPECT_EQ(qx_obj3d_classifysphere(scene, o, 0, 0, 0, list), c.seen) << c.what;
    }
    qx_xarray_free(list, "test", __LINE__);
  }
  // A container of cells too small for an occluder hides nothing, even when
  // its bytes, read as one, would cover the object.
  const qx_tworld3doccluder covering = {0, 0, 0, 10, 1, cx, cy, 50, 100};
  qx_txarray* small = qx_xarray_newarray(4, "test", __LINE__);
  for (size_t k = 0; k < sizeof covering / 4; ++k)
    std::memcpy(qx_xarray_insertcellend(small, "test", __LINE__), reinterpret_cast<const char*>(&covering) + 4 * k, 4);
  place(0, 100, 1);
  EXPECT_EQ(qx_obj3d_classifysphere(scene, o, 0, 0, 0, small), 0);
  qx_xarray_free(small, "test", __LINE__);
}
