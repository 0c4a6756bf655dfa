// The render options turned into the pipeline's installation: the flag word
// and face buffer recorded at the install, the clip box, field of view and
// background read back from the pipeline, one row per option value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_morvatin.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_engine.h"

namespace {

struct renderinstall {
  int32_t flags = -1, faces = -1, calls = 0;
};
renderinstall renderseen;

void renderrecord(int32_t flags, int32_t faces) {
  renderseen.flags = flags;
  renderseen.faces = faces;
  ++renderseen.calls;
  qx_eng3d_install(flags, faces);
}

class qx_morvatinrender : public qx_test_engine {
 protected:
  void SetUp() override {
    qx_test_engine::SetUp();
    qx_morvatin_seteng3dinstall(renderrecord);
  }
  void TearDown() override {
    qx_morvatin_seteng3dinstall(nullptr);
    qx_eng3d_uninstall();
    qx_test_engine::TearDown();
  }
};

TEST_F(qx_morvatinrender, options_become_the_pipeline_installation) {
  struct rendercase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> set;  // key, value; null value deletes the key
    int32_t given;
    int32_t flags;  // recorded at the install, among 0x2, 0x4, 0x8, 0x10, 0x40
  };
  const std::vector<rendercase> cases = {
      {"defaults", {}, 0, 0x10},
      {"WireFrame in any case", {{"render_mode", "WireFrame"}}, 0, 0x2 | 0x10},
      {"notexture", {{"render_mode", "notexture"}}, 0, 0x4 | 0x10},
      {"another mode draws textured", {{"render_mode", "zbuffer"}}, 0, 0x10},
      {"multichannel 0 is a single channel", {{"render_multichannel", "0"}}, 0, 0x8 | 0x10},
      {"high quality 0 is off", {{"render_highquality", "0"}}, 0, 0},
      {"empty high quality is on", {{"render_highquality", ""}}, 0, 0x10},
      {"missing high quality is on", {{"render_highquality", nullptr}}, 0, 0x10},
      {"hardware 0 drops the caller's 0x40", {{"render_hardwarerender", "0"}}, 0x40, 0x10},
      {"hardware 1 keeps it", {{"render_hardwarerender", "1"}}, 0x40, 0x40 | 0x10},
      {"missing hardware reads 0", {{"render_hardwarerender", nullptr}}, 0x40, 0x10},
      {"hardware 1 adds nothing by itself", {{"render_hardwarerender", "1"}}, 0, 0x10},
  };
  for (const rendercase& c : cases) {
    SCOPED_TRACE(c.what);
    qx_field_free(qx_sys_getfield());
    qx_sys_setfield(nullptr);
    qx_morvatin_updateoption();
    qx_tfield* options = qx_sys_getfield();
    for (auto [key, value] : c.set) {
      // The value as a user's file may hold it, before any control
      // normalises it.
      if (value) qx_field_renamekey(options, qx_field_getkeyindex(options, key), key, value, "");
      else qx_field_deletekey(options, qx_field_getkeyindex(options, key));
    }
    renderseen = {};
    qx_morvatin_installeng3d(c.given);
    EXPECT_EQ(renderseen.calls, 1);
    EXPECT_EQ(renderseen.flags, c.flags);
    EXPECT_EQ(renderseen.faces, 4096) << "the default face buffer";
    qx_eng3d_uninstall();
  }
}

TEST_F(qx_morvatinrender, sizes_clip_fov_and_background_come_from_their_keys) {
  qx_tfield* options = qx_sys_getfield();
  qx_field_setnamedkeyvalue(options, "render_facebuffer", "20000");
  qx_field_setnamedkeyvalue(options, "render_farclipping", "5000");
  qx_field_setnamedkeyvalue(options, "render_fov", "1024");
  qx_field_setnamedkeyvalue(options, "render_backgroundcolor", "7,10,20,30");
  qx_morvatin_installeng3d(0);
  EXPECT_EQ(renderseen.faces, 20000);
  EXPECT_EQ(qx_eng3d_getclippingxmin(), 0);
  EXPECT_EQ(qx_eng3d_getclippingymin(), 0);
  EXPECT_EQ(qx_eng3d_getclippingxmax(), qx_screen_getsizex() - 1);
  EXPECT_EQ(qx_eng3d_getclippingymax(), qx_screen_getsizey() - 1);
  EXPECT_EQ(qx_eng3d_getclippingzmax(), 5000);
  EXPECT_EQ(qx_eng3d_getfov(), 1024);
  int32_t r = 0, g = 0, b = 0;
  qx_eng3d_getbackgroundcolor(&r, &g, &b);
  EXPECT_EQ(r, 10) << "field 0 (alpha) is not read";
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 30);
  // An option changed takes effect at the next install.
  qx_eng3d_uninstall();
  qx_field_setnamedkeyvalue(options, "render_fov", "2048");
  qx_morvatin_installeng3d(0);
  EXPECT_EQ(qx_eng3d_getfov(), 2048);
}

}  // namespace
