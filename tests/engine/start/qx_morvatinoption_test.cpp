// Engine options: the 53 keys with their defaults and control types, how a
// field from "morvatin.fld" is completed, and the engine-wide keys applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_morvatin.h"
#include "qx_eng3d.h"
#include "qx_sys.h"
#include "qx_test_files.h"

namespace {

// Checks how the engine's option field is filled and applied, against one hand-written table of
// names, values and control strings. A test either saves a field to "morvatin.fld" or installs one
// in the system services, then calls qx_morvatin_updateoption and reads the result back through
// qx_sys_getfield. The installed field, the debug mode and the log switch are process-wide state,
// so the fixture clears them before each test and again after it. Row order in the table matters,
// because missing keys are expected to be appended in that order.
struct key {
  const char* name;
  const char* value;
  // Compared as plain text, so "int1limit,0,2" and "int1limit(0,2)" count as different controls.
  const char* control;
};

// The option table as users of the engine know it, controls exactly as
// stored (two with commas in place of parentheses).
const key kExpected[] = {
    {"morvatin_debug", "1", "list(0,1,2)"},
    {"morvatin_logfile", "0", "bool"},
    {"morvatin_viewmode", "0", "list(0,1,2)"},
    {"morvatin_pack", "5", "int1limit(0,5)"},
    {"morvatin_dithering", "0", "bool"},
    {"morvatin_startupscreen", "0,0,32,\"\"", "string"},
    {"render_hardwarerender", "1", "bool"},
    {"render_hardwarestaticgeom", "1", "bool"},
    {"render_mode", "zbuffer", "list(zbuffer,notexture,wireframe)"},
    {"render_texturelimit", "2048", "list(0,64,128,256,512,1024,2048)"},
    {"render_multichannel", "1", "bool"},
    {"render_farclipping", "32767", "int1limit(17,8388352)"},
    {"render_fov", "2048", "int1limit(256,3000)"},
    {"render_facebuffer", "4096", "int1limit(100,10000000)"},
    {"render_backgroundcolor", "255,0,0,0", "color"},
    {"render_shadow", "1", "bool"},
    {"render_mipmapping", "1", "bool"},
    {"render_filtering", "1", "bool"},
    {"render_highquality", "1", "bool"},
    {"baseeditor_fastrendering", "1", "bool"},
    {"baseeditor_edgedface", "1", "bool"},
    {"baseeditor_displaygrid", "1", "bool"},
    {"baseeditor_displaycollision", "1", "bool"},
    {"baseeditor_displaypath", "1", "bool"},
    {"baseeditor_displaypathfind", "1", "bool"},
    {"baseeditor_displayeventbox", "1", "bool"},
    {"baseeditor_displaylight", "1", "bool"},
    {"baseeditor_animateactor", "0", "bool"},
    {"importer_optimizationlevel", "2", "int1limit,0,2"},
    {"importer_welding", "1", "bool"},
    {"importer_weldingsize", "256", "int1limit,1,16777216"},
    {"importer_skindepth", "0", "int1"},
    {"importer_ngonify", "2", "int1limit(0,2)"},
    {"importer_octree", "1", "bool"},
    {"importer_center", "xyz", "list(no,xyz,y,pivot)"},
    {"importer_scale", "256", "int1limit(1,99999)"},
    {"importer_texturecompression", "qxtc", "list(rgb,paletted,qxtc,dct)"},
    {"importer_lightraytracing", "1", "bool"},
    {"importer_lightmap", "0", "bool"},
    {"importer_lightmapsize", "512", "int1limit(1,32768)"},
    {"importer_lightmapintensity", "192", "int1limit(1,256)"},
    {"importer_multiplicativelightmap", "0", "bool"},
    {"importer_lightradiosity", "0", "bool"},
    {"importer_fastradiosity", "1", "bool"},
    {"importer_radiosityiteration", "1", "int1limit(1,99)"},
    {"importer_radiosityradius", "4", "int1limit(1,99999)"},
    {"importer_radiosityattenuation", "32", "int1limit(1,256)"},
    {"importer_cameraspeed", "256", "int1limit(0,65536)"},
    {"importer_quaternionspeed", "256", "int1limit(0,65536)"},
    {"importer_morphspeed", "256", "int1limit(0,65536)"},
    {"importer_ambientlight", "255,0,0,0", "color"},
    {"importer_releaselight", "1", "bool"},
    {"importer_releasefirstframe", "0", "bool"},
};

// A fresh folder as the current directory, no settings field, system
// services as installed; the field, debug mode and log put back after.
class qx_morvatinoption : public ::testing::Test {
 protected:
  qx_test_folder folder;
  // Initialised while the fixture is constructed, which is before SetUp sets the mode to 1, so it
  // holds the mode the process had before the test.
  int32_t debug = qx_sys_getdebugmode();
  void SetUp() override {
    // An installed field takes precedence over the file, so one left in place would keep
    // updateoption from reading "morvatin.fld" or building the defaults.
    qx_sys_setfield(nullptr);
    qx_sys_disablelog();
    qx_sys_setdebugmode(1);
  }
  void TearDown() override {
    // Frees whatever field the test left installed, so a test must not free that field itself
    // without also clearing the pointer. Tests that have done both leave null here.
    qx_field_free(qx_sys_getfield());
    qx_sys_setfield(nullptr);
    qx_sys_disablelog();
    qx_sys_setdebugmode(debug);
  }
  // Builds a temporary field only to save it; it is never installed, so the code under test has to
  // get the keys from the file. The function returns void because ASSERT_EQ needs that.
  static void writeoptions(const std::vector<key>& keys) {
    qx_tfield* f = qx_field_new();
    for (const key& k : keys) qx_field_insertkey(f, k.name, k.value, k.control);
    ASSERT_EQ(qx_field_save(f, "morvatin.fld"), 0);
    qx_field_free(f);
  }
  // Every key from index first on equals the table from row row on.
  static void expecttable(qx_tfield* f, int32_t first, int32_t row) {
    // Both sides count the keys still to compare: with 54 keys, first 2 and row 1, 54 - 2 equals
    // 53 - 1. Stopping on a mismatch keeps the loop below from indexing past the end of kExpected.
    ASSERT_EQ(qx_field_getnbkey(f) - first, 53 - row);
    for (int32_t i = first; i < qx_field_getnbkey(f); ++i, ++row) {
      SCOPED_TRACE(kExpected[row].name);
      EXPECT_STREQ(qx_field_getindexedkeyname(f, i), kExpected[row].name);
      EXPECT_STREQ(qx_field_getindexedkeyvalue(f, i), kExpected[row].value);
      EXPECT_STREQ(qx_field_getindexedkeycontrol(f, i), kExpected[row].control);
    }
  }
};

TEST_F(qx_morvatinoption, table_accessor_gives_the_53_keys_and_nothing_outside) {
  ASSERT_EQ(qx_morvatin_getnboption(), 53);
  for (int32_t i = 0; i < 53; ++i) {
    const char *n, *v, *c;
    qx_morvatin_getoption(i, &n, &v, &c);
    EXPECT_STREQ(n, kExpected[i].name);
    EXPECT_STREQ(v, kExpected[i].value);
    EXPECT_STREQ(c, kExpected[i].control);
  }
  // The nearest indexes on either side of the valid range 0 to 52.
  for (int32_t outside : {-1, 53}) {
    // Non-null start values, so the null checks pass only if the accessor really writes all three
    // outputs.
    const char *n = "x", *v = "x", *c = "x";
    qx_morvatin_getoption(outside, &n, &v, &c);
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(c, nullptr);
  }
}

TEST_F(qx_morvatinoption, no_file_gives_every_default_in_table_order) {
  qx_morvatin_updateoption();
  qx_tfield* f = qx_sys_getfield();
  ASSERT_NE(f, nullptr);
  expecttable(f, 0, 0);
  EXPECT_EQ(qx_sys_getdebugmode(), 1);
  EXPECT_EQ(qx_sys_islogenabled(), 0);
  // The default "256" comes out as 1.0, since the key counts in 1/256 steps.
  EXPECT_FLOAT_EQ(qx_eng3d_getweldingsize(), 1.0f);
  // Nothing is written back to the options file.
  EXPECT_TRUE(qx_test_listfolder(folder.folder).empty());
}

TEST_F(qx_morvatinoption, missing_keys_follow_those_of_the_file_which_keep_their_values) {
  // One key from the table with a value other than its default "1", and one the table lacks. The
  // 52 missing keys are added to these two, giving 54.
  writeoptions({{"morvatin_debug", "0", "list(0,1,2)"}, {"user_key", "7", "int1"}});
  qx_morvatin_updateoption();
  qx_tfield* f = qx_sys_getfield();
  ASSERT_EQ(qx_field_getnbkey(f), 54);
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 0), "0");
  EXPECT_STREQ(qx_field_getindexedkeyname(f, 1), "user_key");
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 1), "7");
  // Indexes 0 and 1 came from the file and morvatin_debug is table row 0, so index 2 must match
  // row 1 and index 53 row 52.
  expecttable(f, 2, 1);
  EXPECT_EQ(qx_sys_getdebugmode(), 0);
}

// The engine-wide keys as the file gives them: debug mode, log switch,
// welding size (set before: debug mode 2, log on).
TEST_F(qx_morvatinoption, engine_wide_keys_apply) {
  struct row {
    const char* debugvalue;
    const char* logvalue;
    const char* welding;
    int32_t debug;  // debug mode after
    int32_t log;    // log switch after
    float size;     // welding size handed over
  } rows[] = {
      {"0", "1", "512", 0, 1, 2.0f},
      {"2", "0", "256", 2, 0, 1.0f},
      {"7", "0", "64", 2, 0, 0.25f},   // outside 0..2: debug mode unchanged
      {"-1", "5", "1", 2, 1, 1.0f / 256.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.debugvalue) + " " + r.logvalue + " " + r.welding);
    qx_tfield* f = qx_field_new();
    qx_field_insertkey(f, "morvatin_debug", r.debugvalue, "");
    qx_field_insertkey(f, "morvatin_logfile", r.logvalue, "");
    qx_field_insertkey(f, "importer_weldingsize", r.welding, "");
    // Set again for each row, so that an ignored debug value shows as 2 and a log value of "0" has
    // to switch the log off.
    qx_sys_setdebugmode(2);
    qx_sys_enablelog();
    qx_sys_setfield(f);
    qx_morvatin_updateoption();
    EXPECT_EQ(qx_sys_getfield(), f);  // an installed field is used as it is
    EXPECT_EQ(qx_sys_getdebugmode(), r.debug);
    EXPECT_EQ(qx_sys_islogenabled(), r.log);
    // The stored text is normalised as well: the "5" of the last row switches the log on and reads
    // back as "1".
    EXPECT_STREQ(qx_field_getnamedkeyvalue(f, "morvatin_logfile"), r.log ? "1" : "0");
    EXPECT_FLOAT_EQ(qx_eng3d_getweldingsize(), r.size);
    qx_sys_disablelog();
    // Uninstall before freeing, so the system services never hold a freed field and TearDown does
    // not free it a second time.
    qx_sys_setfield(nullptr);
    qx_field_free(f);
  }
}

TEST_F(qx_morvatinoption, installed_field_wins_over_the_file) {
  // The file says 1 and the installed field 3, so the value found afterwards tells which source
  // was used.
  writeoptions({{"morvatin_pack", "1", "int1limit(0,5)"}});
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "morvatin_pack", "3", "int1limit(0,5)");
  qx_sys_setfield(f);
  qx_morvatin_updateoption();
  EXPECT_STREQ(qx_field_getnamedkeyvalue(qx_sys_getfield(), "morvatin_pack"), "3");
  // The one key given plus the 52 missing ones, added to the installed field itself. TearDown
  // frees it, as it is still installed.
  EXPECT_EQ(qx_field_getnbkey(f), 53);
}

TEST_F(qx_morvatinoption, damaged_or_empty_file_gives_the_defaults) {
  std::vector<uint8_t> good;
  {
    // The value "0" differs from the default "1", so a key salvaged from the truncated copy would
    // show up in the table comparison.
    writeoptions({{"morvatin_debug", "0", "list(0,1,2)"}});
    good = qx_test_readfile("morvatin.fld");
  }
  // No bytes at all, 300 bytes of noise, and the first half of a valid file.
  std::vector<std::vector<uint8_t>> damaged = {
      {},
      qx_test_noise(300, 5),
      std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
  };
  for (auto& bytes : damaged) {
    SCOPED_TRACE(bytes.size());
    qx_test_writefile("morvatin.fld", bytes);
    qx_morvatin_updateoption();
    ASSERT_NE(qx_sys_getfield(), nullptr);
    expecttable(qx_sys_getfield(), 0, 0);
    // Without this the next round would find a field installed and never read its own damaged
    // file.
    qx_field_free(qx_sys_getfield());
    qx_sys_setfield(nullptr);
  }
}

TEST_F(qx_morvatinoption, option_dialog_brings_deleted_keys_back_at_the_end) {
  qx_morvatin_updateoption();
  qx_tfield* f = qx_sys_getfield();
  // Leaves 52 keys, so the restored one lands at index 52 instead of its old place at 0.
  qx_field_deletekey(f, qx_field_getkeyindex(f, "morvatin_debug"));
  qx_field_setnamedkeyvalue(f, "morvatin_logfile", "1");
  qx_morvatin_option();
  // Fetched again rather than relying on the pointer from before the call.
  f = qx_sys_getfield();
  ASSERT_EQ(qx_field_getnbkey(f), 53);
  EXPECT_STREQ(qx_field_getindexedkeyname(f, 52), "morvatin_debug");
  EXPECT_EQ(qx_sys_islogenabled(), 1);
}

}  // namespace
