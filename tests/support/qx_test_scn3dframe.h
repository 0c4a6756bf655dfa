// qx_test_scn3dframe: an empty scene on the 640 x 480 headless pipeline,
// for the tests of the per-frame scene steps.
#pragma once

#include "qx_scn3d.h"
#include "qx_test_eng3d.h"

class qx_test_scn3dframe : public qx_test_eng3d {
 public:  // table rows of the tests reach the scene through the fixture
  qx_tscn3d* scene = nullptr;

 protected:
  void SetUp() override {
    qx_test_eng3d::SetUp();
    scene = qx_scn3d_new();
  }
  void TearDown() override {
    qx_scn3d_free(scene);
    qx_test_eng3d::TearDown();
  }
};
