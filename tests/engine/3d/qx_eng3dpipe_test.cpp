// Installing the pipeline: the flag word, the shader table of each mode and
// the two switches, the plug-in's capabilities, the pools, the table scripts
// read; nothing drawn before install or after a screen mode change.
#include <gtest/gtest.h>

#include <string>

#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_kesarg.h"
#include "qx_plugin.h"
#include "qx_render.h"
#include "qx_test_dialog.h"
#include "qx_test_eng3d.h"

namespace {

int32_t pipecapabilities = 0;
int32_t pipehardware() { return pipecapabilities; }

std::string pipehex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

}  // namespace

class qx_eng3dpipe : public qx_test_eng3d {};

TEST_F(qx_eng3dpipe, install_flags_and_shader_tables) {
  struct row {
    int32_t flags;
    uint32_t flagword;  // getflag after install
    uint32_t tablemode; // the mode whose fillers the table holds
  };
  const row rows[] = {
      {0x0, 0x1, 0x0},
      {0x2, 0xB, 0x2},        // wireframe: single channel, every slot wire
      {0x4, 0xD, 0x4},        // no texture
      {0x6, 0xF, 0x4},        // no texture wins over wireframe
      {0x10, 0x11, 0x10},     // high-quality textures
      {0x8, 0x9, 0x0},
      {0x20, 0x21, 0x0},
      {0x40, 0x1, 0x0},       // no 3D hardware: the software road
      {0x80, 0x1, 0x0},       // projecting points needs the plug-in
      {0xC4, 0xD, 0x4},
      {0x300, 0x1, 0x0},      // computed bits are never the caller's
      {0x1, 0x1, 0x0},
  };
  for (const row& r : rows) {
    qx_eng3d_install(r.flags, 0);
    const std::string what = pipehex(static_cast<uint32_t>(r.flags));
    EXPECT_EQ(static_cast<uint32_t>(qx_eng3d_getflag()), r.flagword) << what;
    qx_trenderfiller* table = qx_eng3d_getrenderfunction();
    for (int32_t i = 0; i < QX_ENG3D_SHADERCOUNT; ++i) {
      EXPECT_EQ(table[i], qx_render_getfiller(r.tablemode, i)) << what << " slot " << i;
      EXPECT_NE(table[i], nullptr) << what << " slot " << i;
    }
    // Wireframe at run time leaves the flag word (and does nothing when
    // installed with 0x2); back to the mode's table.
    qx_eng3d_switchtowireframe();
    for (int32_t i = 0; i < QX_ENG3D_SHADERCOUNT; ++i) {
      const qx_trenderfiller wire = r.flags & 0x2 ? qx_render_getfiller(r.tablemode, i) : &qx_render_fillwire;
      EXPECT_EQ(table[i], wire) << what << " slot " << i;
    }
    EXPECT_EQ(static_cast<uint32_t>(qx_eng3d_getflag()), r.flagword) << what;
    qx_eng3d_switchtozbuffer();
    for (int32_t i = 0; i < QX_ENG3D_SHADERCOUNT; ++i)
      EXPECT_EQ(table[i], qx_render_getfiller(r.tablemode, i)) << what << " slot " << i;
  }
  // The edge cases of the modes, slot by slot.
  qx_eng3d_install(0x4, 0);
  EXPECT_EQ(qx_eng3d_getrenderfunction()[0], &qx_render_fillnull);
  EXPECT_EQ(qx_eng3d_getrenderfunction()[17], &qx_render_fillflat);
  EXPECT_EQ(qx_eng3d_getrenderfunction()[24], &qx_render_fillgour);
  EXPECT_EQ(qx_eng3d_getrenderfunction()[30], &qx_render_fillgourmul);
  qx_eng3d_install(0x2, 0);
  EXPECT_EQ(qx_eng3d_getrenderfunction()[0], &qx_render_fillwire);
  qx_eng3d_install(0x0, 0);
  EXPECT_EQ(qx_eng3d_getrenderfunction()[2], &qx_render_fillflat);
  EXPECT_EQ(qx_eng3d_getrenderfunction()[11], &qx_render_fillgourmul);
}

TEST_F(qx_eng3dpipe, install_sets_the_view_and_the_pools) {
  qx_eng3d_setclipping(10, 20, 30, 40, 600000);
  qx_eng3d_install(0, 100);
  const qx_teng3d& s = qx_eng3d_state;
  EXPECT_EQ(s.installed, 1);
  EXPECT_EQ(s.clipxmin, 0);
  EXPECT_EQ(s.clipxmax, 639);
  EXPECT_EQ(s.clipymax, 479);
  EXPECT_EQ(s.fclipymax1, 480.0f);
  EXPECT_EQ(s.farz, 32767);
  EXPECT_EQ(s.bucketshift, 5);  // kept from the clipping before
  EXPECT_EQ(s.centrex, 320.0f);
  EXPECT_EQ(s.centrey, 240.0f);
  EXPECT_EQ(s.linebytes, 1280);
  EXPECT_EQ(s.fov, 2048);
  EXPECT_EQ(s.factor, 2.0f * qx_eng3d_getftan(1024) / 480.0f);
  EXPECT_EQ(s.backbuffer, qx_screen_getbuffer());
  EXPECT_EQ(s.scanlinerows, 640);
  EXPECT_NE(s.scanlines, nullptr);
  EXPECT_NE(qx_render_getzbuffer(), nullptr);
  EXPECT_EQ(qx_memarray_getnbtotalcell(s.facepool), 4358);
  EXPECT_EQ(qx_memarray_getnbtotalcell(s.pointpool), 13074);
  EXPECT_EQ(s.bucketmin, 0x3FFFFFFF);
  EXPECT_EQ(s.bucketmax, -0x40000000);
  // Installing again uninstalls first; uninstalling twice is harmless.
  qx_eng3d_install(0, 5000);
  EXPECT_EQ(qx_memarray_getnbtotalcell(qx_eng3d_state.facepool), 5000);
  EXPECT_EQ(qx_memarray_getnbtotalcell(qx_eng3d_state.pointpool), 15000);
  for (int32_t n : {-5, 0, INT32_MIN}) {
    qx_eng3d_install(0, n);
    EXPECT_EQ(qx_memarray_getnbtotalcell(qx_eng3d_state.facepool), 4358) << n;
  }
  qx_eng3d_uninstall();
  qx_eng3d_uninstall();
  EXPECT_EQ(qx_eng3d_state.installed, 0);
  EXPECT_EQ(qx_eng3d_getflag(), 0);
  EXPECT_EQ(qx_eng3d_state.facepool, nullptr);
  EXPECT_EQ(qx_render_getzbuffer(), nullptr);
}

TEST_F(qx_eng3dpipe, plugin_capabilities) {
  struct row {
    int32_t capabilities;
    int32_t staticsetting;
    uint32_t flagword;
  };
  const row rows[] = {
      {0x1, 0, 0x41},
      {0x2, 0, 0xC1},
      {0x4, 0, 0x141},
      {0x6, 0, 0xC1},   // 0x100 only without 0x2
      {0x14, 1, 0x341},
      {0x14, 0, 0x141},
  };
  qx_test_hook hook("qx_driver_get3dhardwarecb", &pipehardware);
  qx_tfield* settings = qx_field_new();
  ASSERT_NE(settings, nullptr);
  qx_field_insertkey(settings, "render_hardwarestaticgeom", "0", "");
  qx_sys_setfield(settings);
  for (const row& r : rows) {
    pipecapabilities = r.capabilities;
    qx_field_setnamedkeyint(settings, "render_hardwarestaticgeom", r.staticsetting);
    qx_eng3d_install(0x40 | 0x4, 0);
    const std::string what = pipehex(static_cast<uint32_t>(r.capabilities));
    EXPECT_EQ(static_cast<uint32_t>(qx_eng3d_getflag()), r.flagword | 0xC) << what;
    // The plug-in draws: every slot wire, no software buffers, and the
    // switches leave the table alone.
    for (int32_t i = 0; i < QX_ENG3D_SHADERCOUNT; ++i)
      EXPECT_EQ(qx_eng3d_getrenderfunction()[i], &qx_render_fillwire) << what;
    EXPECT_EQ(qx_eng3d_state.scanlines, nullptr) << what;
    EXPECT_EQ(qx_render_getzbuffer(), nullptr) << what;
    qx_eng3d_switchtozbuffer();
    EXPECT_EQ(qx_eng3d_getrenderfunction()[2], &qx_render_fillwire) << what;
  }
  qx_eng3d_uninstall();
  qx_sys_setfield(nullptr);
  qx_field_free(settings);
}

TEST_F(qx_eng3dpipe, script_table_holds_the_fillers_as_ids) {
  EXPECT_EQ(qx_eng3d_scriptgetrenderfunction(), 0u);
  qx_eng3d_install(0, 0);
  const qx_addr32 at = qx_eng3d_scriptgetrenderfunction();
  ASSERT_NE(at, 0u);
  const auto* ids = static_cast<const qx_addr32*>(qx_from32(at));
  auto matches = [&](const char* what) {
    for (int32_t i = 0; i < QX_ENG3D_SHADERCOUNT; ++i) {
      const qx_tkesfunction* f = qx_kes_getfunction(ids[i]);
      ASSERT_NE(f, nullptr) << what << i;
      EXPECT_EQ(reinterpret_cast<qx_trenderfiller>(f->function), qx_eng3d_getrenderfunction()[i]) << what << i;
      // Never one of the kinds a script may call.
      EXPECT_GT(f->type, 2) << what << i;
    }
  };
  matches("installed ");
  qx_eng3d_switchtowireframe();
  matches("wireframe ");
  EXPECT_EQ(qx_kes_getfunction(ids[5])->function, reinterpret_cast<qx_tkesbinding>(&qx_render_fillwire));
  qx_eng3d_switchtozbuffer();
  matches("back ");
}

TEST_F(qx_eng3dpipe, sort_flags) {
  for (int32_t shader = -3; shader < 300; ++shader) {
    const bool opaque = shader == 2 || shader == 7 || shader == 12 || shader == 17 || shader == 19 || shader == 24 ||
                        shader == 26 || shader == 31;
    const int32_t expected = shader >= 0 && shader < 36 && !opaque ? 2 : 0;
    EXPECT_EQ(qx_eng3d_getsortflag(shader), expected) << shader;
  }
}

// Every frame operation does nothing before install, and after uninstall
// (the recording hooks stay in the record and would see any call).
TEST_F(qx_eng3dpipe, operations_before_install_do_nothing) {
  auto everything = [] {
    qx_eng3d_begin3d();
    qx_eng3d_update3d();
    qx_eng3d_end3d();
    qx_teng3dface face = {};
    face.channelcount = 1;
    qx_eng3d_draw3d(&face, 0);
    qx_eng3d_insertfacezbucket(&face, 10);
    qx_eng3d_flush();
    qx_eng3d_clearscreen();
    qx_eng3d_switchtowireframe();
    qx_eng3d_switchtozbuffer();
  };
  record();
  everything();
  EXPECT_TRUE(qx_test_eng3dseen.events.empty());
  EXPECT_EQ(qx_eng3d_state.framedepth, 0);
  installrecording(0);
  qx_eng3d_uninstall();
  everything();
  EXPECT_TRUE(qx_test_eng3dseen.events.empty());
  EXPECT_EQ(qx_eng3d_state.framedepth, 0);
}

TEST_F(qx_eng3dpipe, screen_mode_change_draws_nothing_and_says_so) {
  installrecording(0);
  qx_eng3d_begin3d();
  qx_eng3d_end3d();
  ASSERT_EQ(qx_test_eng3dseen.events, (std::vector<std::string>{"start", "stop"}));
  qx_test_eng3dseen = {};
  setmode(800, 600, 16);
  const std::vector<std::string> lines = redlines([] {
    for (int32_t frame = 0; frame < 3; ++frame) {
      qx_eng3d_begin3d();
      qx_teng3dface* face = makeface(1, 2);
      qx_eng3d_insertfacezbucket(face, 10);
      qx_eng3d_end3d();
      qx_eng3d_flush();
      qx_eng3d_clearscreen();
    }
  });
  // Only the presenting goes on.
  EXPECT_EQ(qx_test_eng3dseen.events, (std::vector<std::string>{"flush", "flush", "flush"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Error detected, eng3d screen mode changed, 3D frame not drawn!");
  // The faces handed over went back to their pools.
  EXPECT_EQ(usedfaces(), 0);
  EXPECT_EQ(usedpoints(), 0);
  // A new install on the new mode draws again.
  installrecording(0);
  EXPECT_EQ(qx_eng3d_state.linebytes, 1600);
  qx_eng3d_begin3d();
  qx_eng3d_insertfacezbucket(makeface(2, 2), 10);
  qx_eng3d_end3d();
  EXPECT_EQ(qx_test_eng3dseen.draws, (std::vector<qx_test_eng3ddraw>{{2, 0}}));
}
