// qx_test_groundgenerator: the level editor and the ground generator
// installed for a test of the ground generator's window, and everything
// they hold let go afterwards.
#pragma once

#include <cstdint>

#include "qx_baseed.h"
#include "qx_groundgenerator.h"
#include "qx_scn3d.h"

// The window's size in units, and how much lower than its table has them
// every gadget sits: the "Name" box's title shows above the pictures.
constexpr int32_t qx_test_groundgeneratorwidth = 156, qx_test_groundgeneratortitle = 5;
constexpr int32_t qx_test_groundgeneratorheight = 149 + qx_test_groundgeneratortitle;

inline void qx_test_groundgeneratorinstall() {
  qx_baseed_install();
  qx_groundgenerator_install();
}

// What the window and Generate left: the pictures, textures and models,
// and the scene made into the level editor.
inline void qx_test_groundgeneratoruninstall() {
  qx_groundgenerator_free();
  qx_groundgenerator_uninstall();
  qx_scn3d_free(qx_baseed_getptrscn3d());
  qx_baseed_setptrscn3d(nullptr);
  qx_baseed_uninstall();
}
