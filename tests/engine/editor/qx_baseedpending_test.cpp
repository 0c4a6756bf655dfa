// What the editor reaches through the pending module until the editor's
// main window and its tool windows exist: the tool windows answer through
// a registered hook or close as cancelled; the pipeline is installed from
// the render options without the plug-in flag; one view frame is drawn.
#include <gtest/gtest.h>

#include <string>

#include "qx_baseed.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_pending.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"

namespace {

class qx_baseed_pending : public qx_test_engine {};

struct toolanswers {
  static inline std::string title;
  static int32_t tree() {
    title = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1));
    *static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(2)) = 42;
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(3)), "chosen");
    return 3;
  }
  static int32_t editor() {
    title = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
    *static_cast<qx_ttexteditor**>(qx_plugin_callbackgetvoidparameter(1)) = nullptr;
    return 0;
  }
};

TEST_F(qx_baseed_pending, tool_windows_answer_through_their_hooks_or_cancel) {
  int32_t user = 0;
  char text[512] = "untouched";
  EXPECT_EQ(qx_winbox_treeselect(nullptr, "Tree selection", &user, text, -1, -1), -1);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(qx_winbox_texteditorcreatetreeselect(nullptr), nullptr);
  auto* document = reinterpret_cast<qx_ttexteditor*>(&user);
  qx_winbox_texteditor("Script", &document, -1, -1, -1, -1, 0);
  EXPECT_EQ(document, reinterpret_cast<qx_ttexteditor*>(&user));
  {
    qx_test_hook tree("qx_winbox_treeselectcb", toolanswers::tree);
    qx_test_hook editor("qx_winbox_texteditorcb", toolanswers::editor);
    EXPECT_EQ(qx_winbox_treeselect(nullptr, "Tree selection", &user, text, -1, -1), 3);
    EXPECT_EQ(toolanswers::title, "Tree selection");
    EXPECT_EQ(user, 42);
    EXPECT_STREQ(text, "chosen");
    qx_winbox_texteditor("Script", &document, -1, -1, -1, -1, 0);
    EXPECT_EQ(toolanswers::title, "Script");
    EXPECT_EQ(document, nullptr);
  }
}

TEST_F(qx_baseed_pending, pipeline_from_the_render_options_without_the_plugin_flag) {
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

TEST_F(qx_baseed_pending, one_view_frame_of_the_edited_level) {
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
