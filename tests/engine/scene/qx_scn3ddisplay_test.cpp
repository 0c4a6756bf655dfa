// The scene display: what a frame marks and skips (drawing off, hidden,
// culled and static-geometry objects), the face stage's size and near-plane
// rules, the face octree walk against the plain face loop, the sector form
// (window circle, occluders, sector octree); drawing after a transform; and
// the environment light reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_test_scn3dframe.h"
#include "qx_test_scene.h"
#include "qx_xarray.h"

namespace {

class qx_scn3ddisplay : public qx_test_scn3dframe {
 protected:
  // The 640 x 480 picture of the back buffer.
  static std::vector<uint16_t> picture() {
    const auto* b = static_cast<const uint16_t*>(qx_screen_getbuffer());
    return std::vector<uint16_t>(b, b + 640 * 480);
  }
  // One frame of the display on a cleared screen.
  void frame() {
    qx_eng3d_clearscreen();
    qx_eng3d_begin3d();
    qx_scn3d_display(scene);
    qx_eng3d_end3d();
  }
};

// The build question of a sector octree over the scene's objects: the first
// object from *iterator whose sphere lies in the node's sphere.
void* qx_scn3ddisplay_objectcb(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* user) {
  auto* s = static_cast<qx_tscn3d*>(user);
  if (!dist) return nullptr;
  for (int32_t k = *iterator; k < s->objectcount; ++k) {
    const qx_tobj3d* o = s->objects[k];
    const float dx = o->x + o->centre[0] - x, dy = o->y + o->centre[1] - y, dz = o->z + o->centre[2] - z;
    const float far = std::sqrt(dx * dx + dy * dy + dz * dz) + o->radius;
    if (far <= extent) {
      *iterator = k;
      *dist = far;
      return s->objects[k];
    }
  }
  return nullptr;
}

}  // namespace

TEST_F(qx_scn3ddisplay, what_a_frame_marks_and_skips) {
  qx_scn3d_createbox(scene, "seen", 0, 0, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "hidden", 2, 0, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "behind", 0, 0, 50, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "static", -2, 0, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "staticlit", 0, 2, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_setcamera(scene, 0, 0, 10, 0, 0, 0);
  scene->count = 9;
  qx_tobj3d** o = scene->objects;
  o[1]->flags |= QX_OBJ3D_HIDDEN;
  o[2]->flags |= QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED;
  o[3]->flags |= QX_OBJ3D_STATICGEOM;
  o[4]->flags |= QX_OBJ3D_STATICGEOM | QX_OBJ3D_DYNAMICLIT;
  for (int32_t k = 0; k < 5; ++k) o[k]->transformed[0] = 12345.0f;
  installrecording(0);

  qx_eng3d_state.flags &= ~1u;
  std::vector<uint32_t> before;
  for (int32_t k = 0; k < 5; ++k) before.push_back(o[k]->flags);
  qx_scn3d_display(scene);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(o[k]->flags, before[k]) << "drawing off changes nothing";
  EXPECT_EQ(scene->lastcount, 0);
  qx_eng3d_state.flags |= 1u;

  qx_eng3d_begin3d();
  qx_scn3d_display(scene);
  qx_eng3d_end3d();
  EXPECT_EQ(scene->lastcount, 9);
  EXPECT_EQ(o[0]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED);
  EXPECT_NE(o[0]->transformed[0], 12345.0f);
  EXPECT_EQ(o[1]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), QX_OBJ3D_INVIEW)
      << "a hidden object is classified, not drawn";
  EXPECT_EQ(o[2]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), 0u) << "culled: both marks gone";
  EXPECT_EQ(o[3]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED)
      << "static geometry counts as drawn by the plug-in";
  EXPECT_EQ(o[4]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED | QX_OBJ3D_DYNAMICLIT), QX_OBJ3D_INVIEW)
      << "static geometry lit this frame is neither drawn nor marked; the light reset clears 0x8000";
  for (int32_t k : {1, 3, 4}) EXPECT_EQ(o[k]->transformed[0], 12345.0f) << k << " was transformed";
  // Only the first box queued faces: its front quad, wholly in view, projected
  // as one face without clipping.
  EXPECT_EQ(qx_test_eng3dseen.draws.size(), 1u);
}

TEST_F(qx_scn3ddisplay, face_stage_size_and_near_plane_rules) {
  // A triangle half a pixel wide and 24 high at depth 10 (factor 1/240),
  // two-sided so that its winding does not matter.
  qx_tobj3d* thin = qx_test_addobject(scene, "thin", {0, 0, 0, 0.5f / 24.0f, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  thin->faces[0].flags |= 0x1;
  qx_obj3d_calculatesphere(thin);
  // Two triangles of depths 0.5, 3.7 and 2 (the camera looks down -z from
  // z 10), one of each winding.
  qx_tobj3d* near = qx_test_addobject(scene, "near", {-1, -1, 9.5f, 1, -1, 6.3f, 0, 1, 8}, {{0, 1, 2}, {0, 2, 1}});
  qx_obj3d_calculatesphere(near);
  qx_scn3d_setcamera(scene, 0, 0, 10, 0, 0, 0);
  installrecording(0);
  for (int32_t lod : {2, 3}) {
    thin->lod = lod;
    qx_eng3d_begin3d();
    qx_scn3d_display(scene);
    qx_eng3d_end3d();
    EXPECT_EQ((thin->flags & QX_OBJ3D_DISPLAYED) != 0, lod == 2) << "level " << lod;
  }
  EXPECT_TRUE(near->flags & QX_OBJ3D_CLIPZ) << "classified as crossing the near plane";
  for (int32_t f = 0; f < 2; ++f) EXPECT_EQ(near->faces[f].depthkey, 3) << f;
  qx_test_eng3dseen = {};
  thin->flags |= QX_OBJ3D_HIDDEN;
  qx_eng3d_begin3d();
  qx_scn3d_display(scene);
  qx_eng3d_end3d();
  // Both triangles, clipped at depth 1, are drawn: the back-facing one too,
  // as no winding test is made.
  EXPECT_EQ(qx_test_eng3dseen.draws.size(), 2u);
}

TEST_F(qx_scn3ddisplay, the_face_octree_draws_what_the_face_loop_draws) {
  // Floors running from under the camera far ahead and past both sides: they
  // cross the clip box and the near plane, their octree nodes lie inside,
  // across and outside the view.
  qx_test_grid(scene, "floor", 24, -240, -400, 20);
  qx_test_grid(scene, "strip", 8, 30, -100, 16);
  qx_scn3d_setcamera(scene, 0, 4, 8, 300, 0, 0);
  qx_eng3d_install(0, 0);
  qx_scn3d_insertoctree(scene);
  for (int32_t k = 0; k < 2; ++k) ASSERT_GT(scene->objects[k]->octree.nbnode, 1) << k;
  frame();
  const std::vector<uint16_t> walked = picture();
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(scene->objects[k]->flags & QX_OBJ3D_DISPLAYED) << k;
    EXPECT_TRUE(scene->objects[k]->flags & (QX_OBJ3D_CLIPX | QX_OBJ3D_CLIPY)) << k;
  }
  const uint32_t floorflags = scene->objects[0]->flags;
  qx_scn3d_deleteoctree(scene);
  frame();
  const std::vector<uint16_t> looped = picture();
  EXPECT_EQ(scene->objects[0]->flags, floorflags) << "the walk gives the object's flags back";
  int32_t drawn = 0;
  for (uint16_t p : looped) drawn += p != looped[0];
  EXPECT_GT(drawn, 640 * 480 / 4);
  EXPECT_TRUE(walked == looped);
}

TEST_F(qx_scn3ddisplay, the_sector_form_keeps_to_its_circle_octree_and_occluders) {
  // Three boxes ahead of the camera, left, centre and right, and one behind.
  const float xs[] = {-6, 0, 6, 0}, zs[] = {0, 0, 0, 40};
  for (int32_t k = 0; k < 4; ++k) qx_scn3d_createbox(scene, "box", xs[k], 0, zs[k], 1, 1, 1, 0, 2, 255, 9, 9, 9);
  qx_scn3d_setcamera(scene, 0, 0, 20, 0, 0, 0);
  qx_eng3d_install(0, 0);
  qx_txarray* occluders = qx_xarray_newarray(sizeof(qx_tworld3doccluder), "test", __LINE__);
  // Which boxes the frame drew; with an octree every box starts marked seen,
  // and the boxes of nodes the walk skips are never classified.
  auto shown = [&](float x, float radius, qx_toctree* octree) {
    for (int32_t k = 0; k < 4; ++k)
      scene->objects[k]->flags = (scene->objects[k]->flags & ~(QX_OBJ3D_DISPLAYED | QX_OBJ3D_INVIEW)) |
                                 (octree ? QX_OBJ3D_DISPLAYED | QX_OBJ3D_INVIEW : 0);
    qx_eng3d_begin3d();
    qx_scn3d_displaysphere(scene, x, 0, 0, radius, occluders, octree);
    qx_eng3d_end3d();
    std::string s;
    for (int32_t k = 0; k < 4; ++k) s += scene->objects[k]->flags & QX_OBJ3D_DISPLAYED ? '1' : '0';
    return s;
  };
  EXPECT_EQ(shown(0, 0, nullptr), "1110") << "radius 0: no window";
  EXPECT_EQ(shown(6, 2, nullptr), "0010") << "the window around the right box";
  EXPECT_EQ(shown(-6, 2, nullptr), "1000");
  // An occluder between the camera and the centre box, covering it.
  auto* cell = static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(occluders, "test", __LINE__));
  *cell = {0, 0, 10, 1, QX_WORLD3DOCCLUDER_ACTIVE, 320, 240, 10, 60};
  EXPECT_EQ(shown(0, 0, nullptr), "1010");
  cell->flag = 0;
  EXPECT_EQ(shown(0, 0, nullptr), "1110") << "an inactive occluder hides nothing";
  cell->flag = QX_WORLD3DOCCLUDER_ACTIVE, cell->depth = 18.5f;
  EXPECT_EQ(shown(0, 0, nullptr), "1110") << "an occluder reaching past the box's near side hides nothing";
  cell->flag = 0;

  // A sector octree over the boxes, each in a leaf of its own: the one
  // behind the camera sits in a node the walk never enters.
  qx_toctree* octree = qx_octree_new(0, 0, 20, 64, 4, qx_scn3ddisplay_objectcb, scene);
  ASSERT_NE(octree, nullptr);
  qx_octree_updatepointer(
      octree, [](int32_t id, void* user) -> void* { return qx_scn3d_getindexedobj3d(static_cast<qx_tscn3d*>(user), id); },
      scene);
  auto stale = [&] {
    std::string s;
    for (int32_t k = 0; k < 4; ++k) s += scene->objects[k]->flags & QX_OBJ3D_INVIEW ? '1' : '0';
    return s;
  };
  EXPECT_EQ(shown(0, 0, octree), "1110");
  EXPECT_EQ(stale(), "1111") << "the box behind was never classified";
  EXPECT_EQ(shown(6, 2, octree), "0010");
  EXPECT_EQ(stale(), "1111") << "the nodes outside the window were skipped";
  cell->flag = QX_WORLD3DOCCLUDER_ACTIVE, cell->depth = 10, cell->screenradius = 400;
  EXPECT_EQ(shown(0, 0, octree), "0000") << "an occluder over the whole view";
  EXPECT_EQ(stale(), "1111") << "the leaves were hidden before their boxes were classified";
  qx_octree_free(octree);
  qx_xarray_free(occluders, "test", __LINE__);
}

TEST_F(qx_scn3ddisplay, displaytransform_draws_what_the_transform_left_visible) {
  qx_scn3d_createbox(scene, "near", 0, 0, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "behind", 0, 0, 50, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_setcamera(scene, 0, 0, 10, 0, 0, 0);
  scene->count = 7;
  qx_eng3d_install(0, 0);
  ASSERT_TRUE(qx_eng3d_getflag() & 0x1);
  qx_eng3d_state.flags &= ~1u;
  EXPECT_EQ(qx_scn3d_displaytransform(scene), 0);
  EXPECT_EQ(scene->lastcount, 0) << "nothing while the pipeline cannot draw";
  qx_eng3d_state.flags |= 1u;
  qx_eng3d_begin3d();
  qx_scn3d_displaytransform(scene);
  for (int32_t k = 0; k < 2; ++k)
    EXPECT_FALSE(scene->objects[k]->flags & QX_OBJ3D_DISPLAYED) << "no object is visible before a transform";
  EXPECT_EQ(scene->lastcount, 7);

  qx_scn3d_transform2d(scene);
  qx_tobj3d* nearbox = qx_scn3d_getindexedobj3d(scene, 0);
  qx_tobj3d* behind = qx_scn3d_getindexedobj3d(scene, 1);
  // At angles 0 the camera looks down -z: the box at z 50 lies behind it.
  EXPECT_TRUE(nearbox->flags & QX_OBJ3D_INVIEW);
  EXPECT_FALSE(behind->flags & QX_OBJ3D_INVIEW);
  qx_scn3d_displaytransform(scene);
  EXPECT_TRUE(nearbox->flags & QX_OBJ3D_DISPLAYED);
  EXPECT_FALSE(behind->flags & QX_OBJ3D_DISPLAYED);
  nearbox->flags = (nearbox->flags & ~QX_OBJ3D_DISPLAYED) | QX_OBJ3D_HIDDEN;
  qx_scn3d_displaytransform(scene);
  EXPECT_FALSE(nearbox->flags & QX_OBJ3D_DISPLAYED) << "a hidden object is not drawn";
  qx_eng3d_end3d();
}

TEST_F(qx_scn3ddisplay, the_light_reset_scales_the_sources_of_lit_objects) {
  qx_tobj3d* lit = qx_test_addobject(scene, "a", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  qx_tobj3d* still = qx_test_addobject(scene, "b", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  for (qx_tobj3d* o : {lit, still})
    for (int32_t c = 0; c < 3; ++c) {
      qx_tobj3dcorner& k = o->corners[c];
      k.sr = 200, k.sg = 255, k.sb = static_cast<uint8_t>(c), k.r = k.g = k.b = 7;
    }
  lit->flags = QX_OBJ3D_DYNAMICLIT;
  scene->envlightr = scene->envlightg = scene->envlightb = 255;
  qx_scn3d_resetenvlight(scene);
  EXPECT_EQ(lit->corners[2].r, 200);
  EXPECT_EQ(lit->corners[2].g, 255);
  EXPECT_EQ(lit->corners[2].b, 2);
  EXPECT_EQ(lit->flags, 0u);
  EXPECT_EQ(still->corners[0].r, 7) << "objects not lit this frame keep their colours";
  lit->flags = QX_OBJ3D_DYNAMICLIT;
  scene->envlightr = 127.5f, scene->envlightg = 0;
  qx_scn3d_resetenvlight(scene);
  EXPECT_EQ(lit->corners[0].r, 100);  // 200 x trunc(127.5 x 256 / 255) >> 8
  EXPECT_EQ(lit->corners[0].g, 0);
}
