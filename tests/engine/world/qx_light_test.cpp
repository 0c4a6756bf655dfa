// Level lights: the LIGH chunk both ways with the Python writer and reader
// (byte-identical rewrites, the null light, an optional VERS, malformed
// chunks), the switches and positions, the owner link and the sheet, and
// the script bindings with their handle check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_file.h"
#include "qx_kesbind.h"
#include "qx_light.h"
#include "qx_test_chunks3d.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"

namespace {

// The light in the lines of the Python reader.
std::vector<std::string> lighttestlines(const qx_tlight* l) {
  if (!l) return {"null"};
  return {std::string("light ") + l->name + " | " + std::to_string(l->flags) + " | " +
          qx_test_chunks3dhex(l->firstx) + " " + qx_test_chunks3dhex(l->firsty) + " " +
          qx_test_chunks3dhex(l->firstz) + " | " + qx_test_chunks3dhex(l->radius) + " | " + std::to_string(l->red) +
          " " + std::to_string(l->green) + " " + std::to_string(l->blue)};
}

// What reading the file gives here: its console lines, then the light.
std::vector<std::string> lighttestread(const std::string& file) {
  qx_tlight* l = nullptr;
  std::vector<std::string> said = qx_test_console([&] { l = qx_light_load(file.c_str()); });
  std::vector<std::string> out = qx_test_chunks3dsaid(said, lighttestlines(l));
  qx_light_free(l);
  return out;
}

}  // namespace

TEST(qx_light, ligh_both_ways_with_the_python_writer_and_reader) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  // With and without the VERS the engine never writes: the same light, and
  // the rewrite is the engine's own form.
  const std::vector<std::string> python =
      qx_test_chunks3dall({{"ligh-write", "lamp", "none", "0", "lamp.lig"}, {"ligh-read", "lamp.lig"},
                           {"ligh-write", "lamp", "5000", "0", "vers.lig"}, {"ligh-read", "vers.lig"},
                           {"ligh-write", "null", "none", "0", "null.lig"}});
  for (int32_t k = 0; k < 2; ++k) {
    const std::string file = k ? "vers.lig" : "lamp.lig";
    SCOPED_TRACE(file);
    qx_test_fuzzseed("level_entities", "ligh_" + file, qx_test_readfile(file));
    EXPECT_EQ(lighttestread(file), qx_test_chunks3dlines(python[2 * k + 1]));
    qx_tlight* l = qx_light_load(file.c_str());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(qx_light_getfield(l), nullptr) << "an empty FIEL is no sheet";
    qx_light_save(l, "again.lig");
    EXPECT_EQ(qx_test_readfile("again.lig"), qx_test_readfile("lamp.lig"));
    qx_light_free(l);
  }
  // What the engine writes, the Python reader reads.
  qx_tlight* l = qx_light_new();
  qx_light_setname(l, "spot");
  qx_light_setfirstpos(l, -4.0f, 0.5f, 1e6f);
  qx_light_setradius(l, 17.25f);
  qx_light_setcolor(l, 1, -2, 300);
  qx_light_setshadow(l);
  qx_light_disable(l);
  qx_light_save(l, "engine.lig");
  EXPECT_EQ(qx_test_chunks3dlines(qx_test_chunks3d({"ligh-read", "engine.lig"})), lighttestlines(l));
  qx_light_free(l);

  // The null light: an empty chunk, read back as a light of zeros.
  qx_tlight* none = qx_light_new();
  qx_light_save(none, "zero.lig");
  qx_light_free(none);
  int32_t handle = -1;
  qx_file_openreplace("nullc.lig", &handle);
  ASSERT_GE(handle, 0);
  qx_light_savechunck(nullptr, handle);
  qx_file_closereplace(handle, 1);
  EXPECT_EQ(qx_test_readfile("nullc.lig"), qx_test_readfile("null.lig"));
  EXPECT_EQ(qx_test_readfile("nullc.lig"), (std::vector<uint8_t>{'L', 'I', 'G', 'H', 8, 0, 0, 0}));
  qx_tlight* back = qx_light_load("null.lig");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(lighttestlines(back), (std::vector<std::string>{"light  | 0 | 00000000 00000000 00000000 | 00000000 | 0 0 0"}));
  EXPECT_EQ(qx_light_isenabled(back), 1);
  qx_light_free(back);
  EXPECT_EQ(qx_light_load("missing.lig"), nullptr);
}

TEST(qx_light, malformed_chunks_read_as_the_reference_says) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  EXPECT_EQ(qx_test_chunks3dcases("ligh_", lighttestread), 3);
}

TEST(qx_light, switches_positions_sheet_and_owner) {
  qx_test_folder dir;
  qx_tlight* l = qx_light_new();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(qx_light_isenabled(l), 1) << "bit 0 clear is on";
  EXPECT_EQ(qx_light_getcurrentsector(l), 0);
  EXPECT_EQ(qx_light_getcurrentsector(nullptr), -1);
  // Each switch sets and clears its own bit, and only that.
  struct row {
    void (*set)(qx_tlight*);
    void (*unset)(qx_tlight*);
    int32_t (*is)(qx_tlight*);
    int32_t bit;
  };
  const row rows[] = {{qx_light_disable, qx_light_enable, nullptr, 1},
                      {qx_light_setworld, qx_light_unsetworld, qx_light_isworld, 2},
                      {qx_light_setactor, qx_light_unsetactor, qx_light_isactor, 4},
                      {qx_light_setshadow, qx_light_unsetshadow, qx_light_isshadow, 8}};
  for (const row& r : rows) {
    l->flags = 0xF0;
    r.set(l);
    EXPECT_EQ(l->flags, 0xF0 | r.bit);
    EXPECT_EQ(r.is ? r.is(l) : 1 - qx_light_isenabled(l), 1);
    r.unset(l);
    EXPECT_EQ(l->flags, 0xF0);
    EXPECT_EQ(r.is ? r.is(l) : 1 - qx_light_isenabled(l), 0);
    if (r.is) {
      EXPECT_EQ(r.is(nullptr), 0);
    }
  }
  EXPECT_EQ(qx_light_isenabled(nullptr), 0);
  l->flags = 0;

  // Placing moves both positions, moving only the current one; saving puts
  // the light back where it was placed.
  float x = 9, y = 9, z = 9;
  qx_light_setfirstpos(l, 1.0f, 2.0f, 3.0f);
  qx_light_getpos(l, &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  qx_light_setpos(l, 7.0f, 8.0f, 9.0f);
  qx_light_getfirstpos(l, &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  qx_light_save(l, "placed.lig");
  qx_light_getpos(l, &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  qx_light_getpos(nullptr, &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0.0f, 0.0f, 0.0f}));

  // The sheet: a null one keeps the old; it is saved, loaded and deep-copied.
  qx_tfield* sheet = qx_field_new();
  qx_field_insertkey(sheet, "colour_temperature", "3200", "");
  qx_light_setfield(l, sheet);
  qx_light_setfield(l, nullptr);
  EXPECT_EQ(qx_light_getfield(l), sheet);
  qx_light_save(l, "sheet.lig");
  qx_tlight* loaded = qx_light_load("sheet.lig");
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(qx_light_getfield(loaded), nullptr);
  EXPECT_EQ(qx_field_getnbkey(qx_light_getfield(loaded)), 1);
  qx_tlight* copy = qx_light_copy(loaded);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(qx_light_getfield(copy), qx_light_getfield(loaded));
  EXPECT_EQ(qx_field_getnbkey(qx_light_getfield(copy)), 1);
  EXPECT_EQ(lighttestlines(copy), lighttestlines(loaded));

  // The owner is told once, when the light is freed; a copy has none.
  static int32_t told = 0;
  static void* toldwith = nullptr;
  int32_t token = 0;
  qx_light_setparentclass(loaded, &token, [](void* owner) {
    ++told;
    toldwith = owner;
  });
  EXPECT_EQ(qx_light_getparentclass(copy), nullptr);
  qx_light_free(copy);
  EXPECT_EQ(told, 0);
  qx_light_free(loaded);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(toldwith, &token);
  qx_light_free(l);
}

namespace {

#define QX_TEST_NAME(fn) #fn,
const char* const kLightListed[] = {QX_LIGHT_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kLightKinds[] = {QX_LIGHT_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

}  // namespace

// Four pointer results and one float; int for the rest. Every operation
// that takes a light reports a freed one, an address inside a live one and
// null, but saving a chunk, which writes the null light.
TEST(qx_light_script, thirty_four_operations_registered_and_only_live_lights_taken) {
  ASSERT_EQ(std::size(kLightListed), 34u);
  const std::vector<std::string> pointers = {"qx_light_getname", "qx_light_getparentclass", "qx_light_copy",
                                             "qx_light_getfield", "qx_light_new", "qx_light_load",
                                             "qx_light_loadchunck"};
  for (size_t i = 0; i < std::size(kLightListed); ++i) {
    const std::string name = kLightListed[i];
    const bool pointer = std::find(pointers.begin(), pointers.end(), name) != pointers.end();
    EXPECT_EQ(kLightKinds[i], pointer ? QX_KES_VOID : name == "qx_light_getradius" ? QX_KES_FLOAT : QX_KES_INT)
        << name;
  }

  qx_test_folder dir;
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Lights",
                                   "callcfunction qx_light_new\n"
                                   "mov $a4, $a0\n"
                                   "callcfunction qx_light_setpos, $a4, 1.5, 2.5, 3.5\n"
                                   "callcfunction qx_light_getpos, $a4, $f5, $f6, $f7\n"
                                   "callcfunction qx_light_setcolor, $a4, 10, 20, 30\n"
                                   "callcfunction qx_light_getcolor, $a4, $d8, $d9, $d10\n"
                                   "callcfunction qx_light_save, $a4, string::script.lig\n"
                                   "callcfunction qx_light_free, $a4\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_light_ginstall(c);
  EXPECT_TRUE(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }).empty());
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 6 + 1), 2.5f);
  EXPECT_EQ(qx_kes_getvariableint(3 * 10), 30);
  qx_tlight* saved = qx_light_load("script.lig");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->green, 20);
  EXPECT_EQ(saved->firstx, 0.0f) << "setpos moved the light only";
  qx_light_free(saved);

  qx_tlight* kept = qx_light_new();
  qx_tlight* freed = qx_light_new();
  qx_light_free(freed);
  const std::vector<std::string> makers = {
      "qx_light_new", "qx_light_load", "qx_light_loadchunck", "qx_light_savechunck"};
  qx_test_handlesrefused(qx_light_ginstall, kLightListed, makers,
                         {qx_to32(freed), qx_to32(kept) + 4, 0}, "qx_light", 0, {"qx_light_save"});
  EXPECT_EQ(qx_light_isenabled(kept), 1) << "the live record untouched";
  qx_light_free(kept);
}
