// The level's script operations: the 134 registered with their kinds, every
// binding reporting a null or stale level and answering 0, and a script
// that runs a level's collections and camera through the bindings.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qx_base.h"
#include "qx_kesbind.h"
#include "qx_light.h"
#include "qx_mem.h"
#include "qx_xarray.h"
#include "qx_test_base.h"
#include "qx_test_bindcall.h"
#include "qx_test_kes.h"

namespace {

#define QX_TEST_BOUND(fn) qx_test_binddescribe<fn>(#fn),
const std::vector<qx_test_bindcall> kBaseBound = {QX_BASE_GFUNCS(QX_TEST_BOUND)};
#undef QX_TEST_BOUND

constexpr int32_t basereg(int32_t kind, int32_t n) { return 3 * n + kind; }

}  // namespace

// Pointer results for the records, texts and containers; float for the
// shadow precision and z limit and the two LOD distances; int for the rest.
TEST(qx_base_script, operations_registered_with_their_kinds) {
  ASSERT_EQ(kBaseBound.size(), 134u);
  const std::set<std::string> pointers = {
      "qx_base_new", "qx_base_load", "qx_base_getparentclass", "qx_base_getname", "qx_base_getworld3d",
      "qx_base_getfield", "qx_base_getindexedmodel", "qx_base_getnamedmodel", "qx_base_getindexedactor",
      "qx_base_getnamedactor", "qx_base_getprojectilexarray", "qx_base_getindexedlight", "qx_base_getnamedlight",
      "qx_base_getimmediatelightxarray", "qx_base_getshadowmaterialname", "qx_base_getindexedbitmap",
      "qx_base_getnamedbitmap", "qx_base_getindexedbitmapmaterial3d", "qx_base_getnamedbitmapmaterial3d",
      "qx_base_getindexedpath", "qx_base_getnamedpath", "qx_base_getindexedpathfind", "qx_base_getnamedpathfind",
      "qx_base_getindexedeventbox", "qx_base_getnamedeventbox"};
  const std::set<std::string> floats = {"qx_base_getshadowprecision", "qx_base_getshadowzlimit",
                                        "qx_base_getdistancelod1", "qx_base_getdistancelod2"};
  std::set<std::string> seen;
  for (const qx_test_bindcall& b : kBaseBound) {
    EXPECT_TRUE(seen.insert(b.name).second) << b.name;
    const int32_t want = pointers.count(b.name) ? QX_KES_VOID : floats.count(b.name) ? QX_KES_FLOAT : QX_KES_INT;
    EXPECT_EQ(b.kind, want) << b.name;
  }
  EXPECT_EQ(seen.size(), 134u);
}

// Every level binding called with a null first argument, and with a freed
// level: the error report naming the level's source, and 0 (or null) in
// the result register, but -1 for the save, which writes nothing. The
// operations that take no level run without one.
TEST(qx_base_script, every_binding_reports_a_null_or_freed_level_and_answers_0) {
  const std::set<std::string> norecord = {"qx_base_ginstall", "qx_base_new", "qx_base_load"};
  qx_tbase* freed = qx_base_new();
  const qx_addr32 stale = qx_to32(freed);
  qx_base_free(freed);
  for (const qx_test_bindcall& b : kBaseBound) {
    if (norecord.count(b.name)) continue;
    SCOPED_TRACE(b.name);
    for (const std::string& first : {std::string("0"), std::string("$a6")}) {
      qx_test_kesfresh fresh;
      const std::string source = "mov $d0, 99\nmov $a0, 99\nmov $f0, 9.5\ncallcfunction " + b.name + ", " + first +
                                 b.rest + "\nmov $d7, $d0\nmov $a7, $a0\nmov $f7, $f0\nend 0\n";
      qx_tkesclass* c = fresh.assemble("Nulls", source.c_str());
      ASSERT_NE(c, nullptr);
      qx_base_ginstall(c);
      qx_kes_setvariablevoid(basereg(QX_KES_VOID, 6), stale);
      const std::vector<std::string> lines =
          qx_test_afterrefusal(qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); }),
                               b.name.find("chunck") != std::string::npos ? "qx_world3d" : "qx_base");
      ASSERT_EQ(lines.size(), 5u) << (lines.empty() ? "" : lines[0]);
      EXPECT_EQ(lines[0], "Kes execution error detected:");
      EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_base.cpp\"");
      if (b.kind == QX_KES_VOID) EXPECT_EQ(qx_kes_getvariablevoid(basereg(QX_KES_VOID, 7)), 0u);
      else if (b.kind == QX_KES_FLOAT) EXPECT_EQ(qx_kes_getvariablefloat(basereg(QX_KES_FLOAT, 7)), 0.0f);
      else EXPECT_EQ(qx_kes_getvariableint(basereg(QX_KES_INT, 7)), b.name == "qx_base_save" ? -1 : 0);
    }
  }
}

// A script fills a level's collections and moves its camera; out-of-range
// indexes answer 0 or null.
TEST(qx_base_script, a_script_edits_a_level_through_the_bindings) {
  qx_test_level level;
  auto* text = static_cast<char*>(qx_mem_clearalloc(512, "test", __LINE__));
  std::strcpy(text, "Hall");
  qx_tkesclass* c = level.fresh.assemble(
      "Edit",
      "callcfunction qx_base_insertmodel, $a1, $a2\n"
      "callcfunction qx_base_insertactor, $a1, $a2, 0, 1.0, 2.0, 3.0, 10, 20, 30\n"
      "callcfunction qx_base_insertactor, $a1, $a2, 5, 1.0, 2.0, 3.0, 10, 20, 30\n"
      "callcfunction qx_base_getnbactor, $a1\n"
      "mov $d4, $d0\n"
      "callcfunction qx_base_getindexedactor, $a1, 9\n"
      "mov $a5, $a0\n"
      "callcfunction qx_base_insertshadow, $a1, $a2, $a2\n"
      "callcfunction qx_base_setshadowang, $a1, 0, 8192, -1, 100\n"
      "callcfunction qx_base_getshadowang, $a1, 0, $d10, $d11, $d12\n"
      "callcfunction qx_base_setcameraang, $a1, 0, 0, 0\n"
      "callcfunction qx_base_movecamera, $a1, 0.0, 0.0, 1.0\n"
      "callcfunction qx_base_getcamerapos, $a1, $f13, $f14, $f15\n"
      "callcfunction qx_base_getnamedmodel, $a1, $a2\n"
      "mov $a16, $a0\n"
      "callcfunction qx_base_getdistancelod2, $a1\n"
      "mov $f17, $f0\n"
      "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_base_ginstall(c);
  qx_kes_setvariablevoid(basereg(QX_KES_VOID, 1), qx_to32(level.base));
  qx_kes_setvariablevoid(basereg(QX_KES_VOID, 2), qx_to32(text));
  level.base->distancelod2 = 2000.0f;
  const std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_EQ(level.base->modelcount, 1);
  EXPECT_EQ(level.base->actorcount, 1);
  EXPECT_EQ(qx_kes_getvariableint(basereg(QX_KES_INT, 4)), 1) << "the actor on no model was refused";
  EXPECT_EQ(qx_kes_getvariablevoid(basereg(QX_KES_VOID, 5)), 0u);
  EXPECT_EQ(qx_kes_getvariableint(basereg(QX_KES_INT, 10)), 0);
  EXPECT_EQ(qx_kes_getvariableint(basereg(QX_KES_INT, 11)), 8191);
  EXPECT_EQ(qx_kes_getvariableint(basereg(QX_KES_INT, 12)), 100);
  EXPECT_EQ(qx_kes_getvariablefloat(basereg(QX_KES_FLOAT, 15)), -1.0f);
  EXPECT_EQ(qx_from32(qx_kes_getvariablevoid(basereg(QX_KES_VOID, 16))), &level.base->models[0]);
  EXPECT_EQ(qx_kes_getvariablefloat(basereg(QX_KES_FLOAT, 17)), 2000.0f);
  EXPECT_EQ(level.actor(0)->firstaz, 30);
  qx_mem_dealloc(text, "test", __LINE__);
}

// A level's own light handed back by a script: its index, and a launch that
// copies it; an address that is no light launches nothing.
TEST(qx_base_script, scripts_hand_back_the_levels_own_lights) {
  qx_test_level level;
  qx_base_insertlight(level.base, "a");
  qx_base_insertlight(level.base, "b");
  level.base->lights[1].radius = 77.0f;
  level.install();
  qx_tkesclass* c = level.fresh.assemble("Lights",
                                         "callcfunction qx_base_getindexedlight, $a1, 1\n"
                                         "mov $a5, $a0\n"
                                         "callcfunction qx_base_getlightindex, $a1, $a5\n"
                                         "mov $d6, $d0\n"
                                         "callcfunction qx_base_launchimmediatelight, $a1, $a5, 0, 0.0, 0.0, 0.0, "
                                         "1, 2, 3, 5.0, 0\n"
                                         "callcfunction qx_base_launchimmediatelight, $a1, $a2, 0, 0.0, 0.0, 0.0, "
                                         "1, 2, 3, 5.0, 0\n"
                                         "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_base_ginstall(c);
  qx_kes_setvariablevoid(basereg(QX_KES_VOID, 1), qx_to32(level.base));
  qx_kes_setvariablevoid(basereg(QX_KES_VOID, 2), qx_to32(&level.base->lights[1].radius));
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariableint(basereg(QX_KES_INT, 6)), 1);
  ASSERT_EQ(qx_xarray_getnbcell(level.base->immediatelights), 1) << "the address inside a light launched nothing";
  const auto* launched = static_cast<qx_tlight*>(qx_xarray_getcellfirst(level.base->immediatelights, 0));
  EXPECT_EQ(launched->radius, 77.0f) << "a copy of the level's light";
  EXPECT_STREQ(launched->name, "b");
}

// A level script sets up the level's own lights through the light
// operations: a cell of a live level's light array is taken by all of them
// but free, which reports it and leaves the level's array whole. Once the
// level is freed the same address is refused.
TEST(qx_base_script, light_operations_take_the_lights_of_a_live_level_but_never_free_them) {
  qx_test_level level;
  qx_base_insertlight(level.base, "a");
  qx_base_insertlight(level.base, "b");
  const qx_tlight other = level.base->lights[0];
  // Made and freed once the live level's lights are in place, so that no
  // light array of the live level can take the freed cell's block.
  qx_tbase* stale = qx_base_new();
  qx_base_insertlight(stale, "gone");
  const qx_addr32 stalecell = qx_to32(&stale->lights[0]);
  qx_base_free(stale);
  qx_tkesclass* c = level.fresh.assemble("Lights",
                                         "callcfunction qx_light_setpos, $a1, 1.5, 2.5, 3.5\n"
                                         "callcfunction qx_light_setradius, $a1, 40.0\n"
                                         "callcfunction qx_light_setcolor, $a1, 10, 20, 30\n"
                                         "callcfunction qx_light_getcolor, $a1, $d5, $d6, $d7\n"
                                         "callcfunction qx_light_getname, $a1\n"
                                         "mov $a8, $a0\n"
                                         "callcfunction qx_light_free, $a1\n"
                                         "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_light_ginstall(c);
  qx_kes_setvariablevoid(basereg(QX_KES_VOID, 1), qx_to32(&level.base->lights[1]));
  const std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
  ASSERT_EQ(said.size(), 6u) << "free alone refused, naming the level that holds the light";
  char held[80];
  std::snprintf(held, sizeof held, "qx_light_free() error: held by a level (0x%08x)", qx_to32(level.base));
  EXPECT_EQ(said[0], held);
  EXPECT_EQ(said[4], "  Error C file:\"../../sources/qx_light.cpp\"");
  ASSERT_EQ(level.base->lightcount, 2);
  const qx_tlight& b = level.base->lights[1];
  EXPECT_STREQ(b.name, "b");
  EXPECT_EQ(b.x, 1.5f);
  EXPECT_EQ(b.z, 3.5f);
  EXPECT_EQ(b.radius, 40.0f);
  EXPECT_EQ(b.blue, 30);
  EXPECT_EQ(qx_kes_getvariableint(basereg(QX_KES_INT, 6)), 20);
  EXPECT_EQ(qx_from32(qx_kes_getvariablevoid(basereg(QX_KES_VOID, 8))), b.name);
  EXPECT_EQ(level.base->lights[0].radius, other.radius) << "the other light untouched";
  EXPECT_EQ(level.base->lights[0].red, other.red);

  // The cell of a freed level, and an address inside a live cell: each of
  // the six calls refused naming the light module.
  for (const qx_addr32 bad : {stalecell, qx_to32(&level.base->lights[1].radius)}) {
    qx_kes_setvariablevoid(basereg(QX_KES_VOID, 1), bad);
    const std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Kes execution error detected:"), 6) << bad;
    char refused[96];
    std::snprintf(refused, sizeof refused, "qx_light_free() error: not a live record of qx_light: 0x%08x", bad);
    EXPECT_NE(qx_test_joined(lines).find(refused), std::string::npos) << qx_test_joined(lines);
  }
  EXPECT_EQ(level.base->lights[1].radius, 40.0f);
}
