// What the level editor asks of the engine's main module: the pipeline
// installed from the render options without the plug-in flag, and one frame
// of the edited level's view.
#include <gtest/gtest.h>

#include <string>

#include "qx_baseed.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_morvatin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"

namespace {

class qx_baseed_mainmodule : public qx_test_engine {};

TEST_F(qx_baseed_mainmodule, pipeline_from_the_render_options_without_the_plugin_flag) {
  qx_tfield* options = qx_sys_getfield();
  struct modecase {
    const char* mode;
    int32_t flags;   // given
    int32_t set;     // expected among 0x2, 0x4, 0x40
  };
  for (const modecase& c : {modecase{"zbuffer", 0x40, 0}, modecase{"wireframe", 0, 0x2}, modecase{"notexture", 0x40, 0x4}}) {
    SCOPED_TRACE(c.mode);
    qx_field_setnamedkeyvalue(options, "render_mode", c.mode);
    qx_morvatin_installeng3d(c.flags);
    EXPECT_EQ(qx_eng3d_getflag() & (0x2 | 0x4 | 0x40), c.set);
    EXPECT_EQ(qx_eng3d_getfov(), qx_field_getnamedkeyint(options, "render_fov", 0));
    qx_eng3d_uninstall();
  }
  qx_field_setnamedkeyvalue(options, "render_mode", "zbuffer");
}

TEST_F(qx_baseed_mainmodule, one_view_frame_of_the_edited_level) {
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_baseed_setptrbase(level);
  qx_baseed_getstate()->camerapos[0] = 31.0f;
  qx_screen_clear();
  qx_morvatin_display(1);
  // The view's bars are on the screen; the editor's camera came back
  // through the level; the view is uninstalled.
  EXPECT_EQ(buffer()[(19 + 1) * qx_screen_getsizex() + 184 + 100], 0xC618);
  EXPECT_EQ(qx_baseed_getstate()->camerapos[0], 31.0f);
  EXPECT_EQ(qx_baseed_geteditmode(), 0);
  qx_baseed_setptrbase(nullptr);
  qx_baseed_closebase(level);
}

}  // namespace
