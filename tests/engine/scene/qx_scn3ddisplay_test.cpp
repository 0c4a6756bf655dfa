// Drawing after a transform: nothing before a transform or without the
// pipeline, faces of the visible objects queued from their projected points,
// and the environment light reset.
#include <gtest/gtest.h>

#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_scn3dframe.h"
#include "qx_test_scene.h"

namespace {

class qx_scn3ddisplay : public qx_test_scn3dframe {};

}  // namespace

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
