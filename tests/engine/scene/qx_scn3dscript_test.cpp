// Scene operations from scripts: the registration list against the
// operations' table, the null report of every scene and object binding, and
// scripts that drive real scenes through the bindings (by-reference results
// written back, arrays checked, the quirks of the light names kept).
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qx_arena.h"
#include "qx_bitmap.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_test_files.h"
#include "qx_test_bindcall.h"
#include "qx_test_kes.h"
#include "qx_test_memory.h"
#include "qx_test_scene.h"
#include "qx_test_scn3dframe.h"
#include "qx_types.h"

namespace {

// The scene operations as scripts know them, in registration order; "*"
// marks those registered as answering a pointer.
const char kScn3dTable[] =
    "ginstall getparentclass* setparentclass install uninstall new* load* loadchunck* save savechunck free display "
    "updatematrix transform2d blend2d transform3d blend3d displaytransform rebuildnormal check cleanupfacematerial "
    "insertoctree deleteoctree trianglify ngonify sortobj3d getnbparentobj3d getindexedparentobj3d getnbobj3d "
    "getindexedobj3d* getnamedobj3d* getobj3dindex getobj3dparent getobj3dnbchild getobj3dchild isparentobj3d "
    "linkobj3d unlinkobj3d unhierarchyquatern mergescn3d copyobj3d explodeobj3d facemap cubemap spheremap "
    "settexturecolor getenvlightcolor setenvlightcolor clearlight addambient addambientdst mulambient "
    "mulambientdst addomni addomnistatic addomnidst addomniraytrace addradiosity addlightmap convertaddlightmap "
    "convertmullightmap smoothlight updatenbmaxanim copy* weld scale optimizeface insertanim deleteanim freeanim "
    "getnbcameraanim insertcameraanimarray insertcameraanim insertcameraanimangle getcameraanimangle "
    "deletecameraanim freecameraanim insertobj3d deleteobj3d insertobj3dsimpleface insertobj3dface "
    "calculatesphere calculatebox createbox createsphere getname* setname getflag setflag getfield* setfield "
    "getmatrix1* getmatrix2* getcameraspeed setcameraspeed getquaternspeed setquaternspeed getmorphspeed "
    "setmorphspeed getnbmaxanim getcount setcount addcount getcameracount setcameracount getquaterncount "
    "setquaterncount getmorphcount setmorphcount getcamera setcamera insertmaterial3d deletematerial3d "
    "replacematerial3d purgematerial3d getnbmaterial3d getindexedmaterial3d* getnamedmaterial3d* "
    "getmaterial3dindex printstatus testcol3dcylindersrc testcol3dcylinderdst testcol3dspheresrc "
    "testcol3dspheredst";

struct scripttablerow {
  std::string name;
  int32_t kind;
};

std::vector<scripttablerow> scripttable() {
  std::vector<scripttablerow> rows;
  std::string word;
  for (const char* p = kScn3dTable;; ++p) {
    if (*p == ' ' || *p == 0) {
      if (!word.empty()) {
        const bool pointer = word.back() == '*';
        if (pointer) word.pop_back();
        rows.push_back({"qx_scn3d_" + word, pointer ? QX_KES_VOID : QX_KES_INT});
      }
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return rows;
}

#define QX_TEST_BOUND(fn) qx_test_binddescribe<fn>(#fn),
const std::vector<qx_test_bindcall> kScn3dBound = {QX_SCN3D_GFUNCS(QX_TEST_BOUND)};
const std::vector<qx_test_bindcall> kObj3dBound = {QX_OBJ3D_GFUNCS(QX_TEST_BOUND)};
#undef QX_TEST_BOUND

// Register variables: $dN, $fN and $aN are variables 3N, 3N + 1 and 3N + 2.
constexpr int32_t regd(int32_t n) { return 3 * n; }
constexpr int32_t regf(int32_t n) { return 3 * n + 1; }
constexpr int32_t rega(int32_t n) { return 3 * n + 2; }

// A text in the arena, for the script to take by address.
struct scripttext {
  char* text;
  explicit scripttext(const std::string& s) {
    text = static_cast<char*>(qx_mem_clearalloc(static_cast<uint32_t>(s.size() + 1), "test", __LINE__));
    s.copy(text, s.size());
  }
  ~scripttext() { qx_mem_dealloc(text, "test", __LINE__); }
  qx_addr32 address() const { return qx_to32(text); }
};

}  // namespace

// The list against the table: every name in its place with its kind, scriptbound
// in a class, and registered in that order (the plug-in registry keeps the
// order of registration).
TEST(qx_scn3d_script, operations_registered_in_the_tables_order_with_their_kinds) {
  const std::vector<scripttablerow> table = scripttable();
  ASSERT_EQ(table.size(), 124u);
  ASSERT_EQ(kScn3dBound.size(), table.size());
  int32_t pointers = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(kScn3dBound[i].name, table[i].name) << "row " << i;
    EXPECT_EQ(kScn3dBound[i].kind, table[i].kind) << table[i].name;
    pointers += table[i].kind == QX_KES_VOID;
  }
  EXPECT_EQ(pointers, 13);

  qx_test_kesfresh fresh;
  std::string source;
  for (const scripttablerow& r : table) source += "callcfunction " + r.name + "\n";
  source += "end 0\n";
  qx_tkesclass* c = fresh.assemble("Scenes", source.c_str());
  ASSERT_NE(c, nullptr);
  qx_scn3d_ginstall(c);
  for (size_t i = 0; i < table.size(); ++i) {
    const qx_tkesoperand& o = c->instruction[i].operand[0];
    const qx_tkesfunction* fn = qx_kes_getfunction(o.voidvalue);
    ASSERT_NE(fn, nullptr) << table[i].name << " not scriptbound";
    EXPECT_EQ(fn->type, table[i].kind) << table[i].name;
  }

  qx_scn3d_ginstall(nullptr);
  int32_t last = -1;
  for (const scripttablerow& r : table) {
    int32_t at = -1;
    char name[512];
    void (*function)() = nullptr;
    for (int32_t i = 0; i < qx_plugin_callbackgetnbfunction() && at < 0; ++i)
      if (qx_plugin_callbackgetindexedfunction(i, name, &function) && r.name == name) at = i;
    ASSERT_GE(at, 0) << r.name << " not registered";
    EXPECT_GT(at, last) << r.name << " registered out of order";
    last = at;
  }
}

// Every scene and object binding called with a null first argument: the
// error report naming the module's source, and 0 (or null) in the result
// register, but -1 for the save, which writes nothing. The operations that
// take no record, and the four scene operations that handle a null scene
// themselves, run without a report.
TEST(qx_scn3d_script, every_binding_reports_a_null_record_and_answers_0) {
  const std::vector<std::string> quiet = {"qx_scn3d_getnbparentobj3d", "qx_scn3d_getindexedparentobj3d",
                                          "qx_scn3d_purgematerial3d", "qx_scn3d_insertobj3dsimpleface"};
  const std::vector<std::string> norecord = {"qx_scn3d_ginstall", "qx_scn3d_new", "qx_scn3d_load",
                                             "qx_scn3d_loadchunck", "qx_obj3d_ginstall"};
  struct module {
    const std::vector<qx_test_bindcall>* entries;
    const char* source;
    int32_t (*ginstall)(qx_tkesclass*);
  };
  const module modules[] = {{&kObj3dBound, "qx_obj3d.cpp", qx_obj3d_ginstall},
                            {&kScn3dBound, "qx_scn3d.cpp", qx_scn3d_ginstall}};
  for (const module& m : modules)
    for (const qx_test_bindcall& b : *m.entries) {
      bool silent = false, skip = false;
      for (const std::string& q : quiet) silent |= q == b.name;
      for (const std::string& q : norecord) skip |= q == b.name;
      if (skip) continue;
      SCOPED_TRACE(b.name);
      qx_test_kesfresh fresh;
      const std::string source = "mov $d0, 99\nmov $a0, 99\nmov $f0, 9.5\ncallcfunction " + b.name + ", 0" + b.rest +
                                 "\nmov $d7, $d0\nmov $a7, $a0\nmov $f7, $f0\nend 0\n";
      qx_tkesclass* c = fresh.assemble("Nulls", source.c_str());
      ASSERT_NE(c, nullptr);
      m.ginstall(c);
      const std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
      if (silent) {
        EXPECT_TRUE(lines.empty()) << lines.front();
      } else {
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "Kes execution error detected:");
        EXPECT_EQ(lines[3], std::string("  Error C file:\"../../sources/") + m.source + "\"");
      }
      if (b.kind == QX_KES_VOID) EXPECT_EQ(qx_kes_getvariablevoid(rega(7)), 0u);
      else if (b.kind == QX_KES_FLOAT) EXPECT_EQ(qx_kes_getvariablefloat(regf(7)), 0.0f);
      else EXPECT_EQ(qx_kes_getvariableint(regd(7)), b.name == "qx_scn3d_save" ? -1 : 0);
    }
}

// A scene built, queried, lit, saved and loaded again through the
// bindings; by-reference results land in the script's variables.
TEST(qx_scn3d_script, a_script_builds_lights_saves_and_loads_a_scene) {
  qx_test_weldingsize weld{1.0f};  // boxes are welded at it; other tests change it
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  const scripttext path(dir.folder + "room.scn"), name("crate");
  qx_tkesclass* c = fresh.assemble(
      "Room",
      "callcfunction qx_scn3d_new\n"
      "mov $a5, $a0\n"
      "callcfunction qx_scn3d_createbox, $a5, $a2, 1.0, 2.0, 3.0, 1.0, 1.0, 1.0, 0, 12, 255, 10, 20, 30\n"
      "callcfunction qx_scn3d_insertobj3d, $a5, $a2, 9.0, 9.0, 9.0\n"
      "callcfunction qx_scn3d_getnbobj3d, $a5\n"
      "mov $d6, $d0\n"
      "callcfunction qx_scn3d_getindexedobj3d, $a5, 1\n"
      "mov $a7, $a0\n"
      "callcfunction qx_scn3d_getnamedobj3d, $a5, $a2\n"
      "mov $a8, $a0\n"
      "callcfunction qx_scn3d_getobj3dindex, $a5, $a7\n"
      "mov $d9, $d0\n"
      "callcfunction qx_scn3d_setenvlightcolor, $a5, 10.0, 20.5, 300.0\n"
      "callcfunction qx_scn3d_getenvlightcolor, $a5, $f10, $f11, $f12\n"
      "callcfunction qx_scn3d_setcamera, $a5, 4.0, 5.0, 6.0, 0, 0, 0\n"
      "callcfunction qx_scn3d_getcamera, $a5, $f13, $f14, $f15\n"
      "callcfunction qx_scn3d_calculatesphere, $a5, $f16, $f17, $f18, $f19\n"
      "callcfunction qx_scn3d_insertcameraanimangle, $a5, 0, 1.5, 2.5, 3.5, 100, 200, 300\n"
      "callcfunction qx_scn3d_getcameraanimangle, $a5, 0, $f20, $f21, $f22, $d23, $d24, $d25\n"
      "callcfunction qx_scn3d_save, $a5, $a1\n"
      "callcfunction qx_scn3d_load, $a1\n"
      "mov $a26, $a0\n"
      "callcfunction qx_scn3d_getnbobj3d, $a26\n"
      "mov $d27, $d0\n"
      "callcfunction qx_scn3d_getnbcameraanim, $a26\n"
      "mov $d28, $d0\n"
      "callcfunction qx_scn3d_free, $a26\n"
      "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_scn3d_ginstall(c);
  qx_kes_setvariablevoid(rega(1), path.address());
  qx_kes_setvariablevoid(rega(2), name.address());
  const std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_TRUE(lines.empty()) << lines.front();
  auto* scene = static_cast<qx_tscn3d*>(qx_from32(qx_kes_getvariablevoid(rega(5))));
  ASSERT_NE(qx_scn3dlive_findscene(scene), nullptr);
  qx_test_scn3d owner;
  qx_scn3d_free(owner.scene);
  owner.scene = scene;

  EXPECT_EQ(qx_kes_getvariableint(regd(6)), 2);
  ASSERT_EQ(scene->objectcount, 2);
  EXPECT_EQ(qx_kes_getvariablevoid(rega(7)), qx_to32(scene->objects[1]));
  EXPECT_EQ(qx_kes_getvariablevoid(rega(8)), qx_to32(scene->objects[0])) << "the first of the name";
  EXPECT_EQ(qx_kes_getvariableint(regd(9)), 1);
  EXPECT_EQ(scene->objects[0]->facecount, 6);
  // The environment colour clamped to 0..255 and written back.
  EXPECT_EQ(qx_kes_getvariablefloat(regf(10)), 10.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(11)), 20.5f);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(12)), 255.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(13)), 4.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(14)), 5.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(15)), 6.0f);
  float sx = 0, sy = 0, sz = 0, sr = 0;
  qx_scn3d_calculatesphere(scene, &sx, &sy, &sz, &sr);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(16)), sx);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(17)), sy);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(18)), sz);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(19)), sr);
  EXPECT_GT(sr, 0.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(20)), 1.5f);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(21)), 2.5f);
  EXPECT_EQ(qx_kes_getvariablefloat(regf(22)), 3.5f);
  EXPECT_EQ(qx_kes_getvariableint(regd(23)), 100);
  EXPECT_EQ(qx_kes_getvariableint(regd(24)), 200);
  EXPECT_EQ(qx_kes_getvariableint(regd(25)), 300);
  // The file read back: both objects and the camera key, the scene freed.
  EXPECT_NE(qx_kes_getvariablevoid(rega(26)), 0u);
  EXPECT_EQ(qx_kes_getvariableint(regd(27)), 2);
  EXPECT_EQ(qx_kes_getvariableint(regd(28)), 1);
  EXPECT_EQ(qx_scn3dlive_findscene(qx_from32(qx_kes_getvariablevoid(rega(26)))), nullptr);
}

// Moves and transforms through the bindings: the collision test writes its
// end point, object, face and normal back; the camera-space transform puts
// the points where the camera sees them.
TEST(qx_scn3d_script, collision_and_transform_results_come_back_to_the_script) {
  qx_test_weldingsize weld{1.0f};  // boxes are welded at it; other tests change it
  qx_test_kesfresh fresh;
  qx_test_scn3d s;
  qx_scn3d_createbox(s.scene, "wall", 0, 0, 0, 1, 1, 1, 0, 2, 255, 10, 20, 30);
  qx_tkesclass* c = fresh.assemble("Moves",
                                   "mov $f8, 0.0\n"
                                   "mov $f9, 0.0\n"
                                   "mov $f10, 10.0\n"
                                   "mov $d11, -1\n"
                                   "mov $d12, -1\n"
                                   "callcfunction qx_scn3d_testcol3dcylindersrc, $a5, 0, 0.0, 0.0, -10.0, 0.0, "
                                   "$f8, $f9, $f10, $d11, $d12, $f13, $f14, $f15\n"
                                   "mov $d16, $d0\n"
                                   "callcfunction qx_scn3d_setcamera, $a5, 0.0, 0.0, -5.0, 0, 0, 0\n"
                                   "callcfunction qx_scn3d_transform3d, $a5\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_scn3d_ginstall(c);
  qx_kes_setvariablevoid(rega(5), qx_to32(s.scene));
  EXPECT_TRUE(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }).empty());
  EXPECT_EQ(qx_kes_getvariableint(regd(16)), 1) << "the move hits the box";
  EXPECT_NEAR(qx_kes_getvariablefloat(regf(10)), -1.0f, 1e-3f);
  EXPECT_EQ(qx_kes_getvariableint(regd(11)), 0);
  const int32_t face = qx_kes_getvariableint(regd(12));
  ASSERT_GE(face, 0);
  ASSERT_LT(face, 6);
  EXPECT_NEAR(std::fabs(qx_kes_getvariablefloat(regf(15))), 1.0f, 1e-4f) << "the normal of a face across z";
  // Relative to the camera position, not turned: every point 5 further in z.
  const qx_tobj3d* o = s.scene->objects[0];
  ASSERT_GT(o->pointcount, 0);
  for (int32_t p = 0; p < o->pointcount; ++p)
    EXPECT_NEAR(o->transformed[3 * p + 2], o->z + o->points[3 * p + 2] + 5.0f, 1e-4f) << p;
}

// Lights: the omni light answers 0 to the script whatever it reached,
// addambientdst adds to the source colours as addambient does, and
// mulambientdst takes float factors as mulambient does.
TEST(qx_scn3d_script, light_names_keep_their_old_meanings) {
  qx_test_kesfresh fresh;
  qx_test_scn3d s, t;
  for (qx_tscn3d* scene : {s.scene, t.scene}) {
    qx_tobj3d* o = qx_test_addobject(scene, "lit", qx_test_quadpoints, {{0, 1, 2, 3}}, 0, 0, 10);
    for (int32_t k = 0; k < o->cornercount; ++k) o->corners[k].sr = o->corners[k].sg = o->corners[k].sb = 100;
    qx_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
    qx_scn3d_transform3d(scene);
  }
  ASSERT_EQ(qx_scn3d_addomni(t.scene, 50, 50, 50, 0, 0, 10, 100), 1) << "the light reaches the object";
  qx_tkesclass* c = fresh.assemble("Lights",
                                   "callcfunction qx_scn3d_addomni, $a5, 50, 50, 50, 0.0, 0.0, 10.0, 100.0\n"
                                   "mov $d6, $d0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_scn3d_ginstall(c);
  qx_kes_setvariablevoid(rega(5), qx_to32(s.scene));
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariableint(regd(6)), 0);
  const qx_tobj3d* lit = s.scene->objects[0];
  EXPECT_EQ(lit->corners[0].sr, t.scene->objects[0]->corners[0].sr) << "the light was baked all the same";
  EXPECT_GT(lit->corners[0].sr, 100);

  struct row {
    const char* call;
    int32_t red;
  };
  const row rows[] = {
      {"qx_scn3d_addambientdst, $a5, 20, -30, 0", 120},
      {"qx_scn3d_addambient, $a5, 20, -30, 0", 120},
      {"qx_scn3d_mulambientdst, $a5, 0.5, 2.0, 1.0", 50},
      {"qx_scn3d_mulambient, $a5, 0.5, 2.0, 1.0", 50},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.call);
    qx_test_scn3d u;
    qx_tobj3d* o = qx_test_addobject(u.scene, "o", qx_test_quadpoints, {{0, 1, 2, 3}});
    for (int32_t k = 0; k < o->cornercount; ++k) o->corners[k].sr = o->corners[k].sg = o->corners[k].sb = 100;
    qx_tkesclass* k = fresh.assemble("Ambient", (std::string("callcfunction ") + r.call + "\nend 0\n").c_str());
    ASSERT_NE(k, nullptr);
    qx_scn3d_ginstall(k);
    qx_kes_setvariablevoid(rega(5), qx_to32(u.scene));
    EXPECT_TRUE(qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); }).empty());
    for (int32_t n = 0; n < o->cornercount; ++n) {
      EXPECT_EQ(o->corners[n].sr, r.red);
      EXPECT_EQ(o->corners[n].sb, 100);
    }
    EXPECT_NE(o->corners[0].sg, 100);
  }
}

// Arrays and addresses handed to the scene: camera keys and face channel
// arrays must lie whole in the block that holds them (not merely in the
// arena: a million keys from a small block would copy the blocks after it),
// a slot's address must be given; otherwise the null report and nothing
// changes.
TEST(qx_scn3d_script, arrays_must_lie_whole_in_their_block) {
  qx_test_smallheap heap;  // blocks that know their sizes
  qx_test_kesfresh fresh;
  qx_test_scn3d s;
  qx_tobj3d* o = qx_test_addobject(s.scene, "o", qx_test_quadpoints, {{0, 1, 2, 3}});
  auto* keys = static_cast<qx_tquatern*>(qx_mem_clearalloc(2 * sizeof(qx_tquatern), "test", __LINE__));
  keys[0].px = 7.0f;
  keys[1].px = 8.0f;
  const uint32_t room = qx_mem_getextent(keys);  // the two keys' block, as the heap rounded it
  ASSERT_GE(room, 2 * sizeof(qx_tquatern));
  const qx_addr32 cut = static_cast<qx_addr32>(qx_arena_end() - sizeof(qx_tquatern) - 8);
  const int32_t slot = qx_scn3d_insertmaterial3d(s.scene, qx_bitmap_create("stone", 4, 4, 32));
  struct row {
    std::string call;
    size_t lines;  // 0 accepted, 5 reported
    int32_t result;
  };
  const std::string k = std::to_string(qx_to32(keys));
  const std::string slotaddress = std::to_string(qx_to32(&s.scene->materials[slot]));
  const std::string m = std::to_string(qx_to32(&s.scene->materials[slot]) + 4);
  const row rows[] = {
      {"qx_scn3d_insertcameraanimarray, $a5, 0, 2, " + k, 0, 0},
      {"qx_scn3d_insertcameraanimarray, $a5, 0, 3, " + std::to_string(cut), 5, 0},
      {"qx_scn3d_insertcameraanimarray, $a5, 0, " + std::to_string(room / sizeof(qx_tquatern) + 1) + ", " + k, 5, 0},
      {"qx_scn3d_insertcameraanimarray, $a5, 0, 1000000, " + k, 5, 0},
      {"qx_scn3d_insertcameraanimarray, $a5, 0, 1, " + std::to_string(qx_to32(keys) + room), 5, 0},
      {"qx_scn3d_insertcameraanimarray, $a5, 0, 1, 0", 5, 0},
      {"qx_scn3d_insertobj3dface, $a5, 1, 0, " + k + ", " + k + ", " + k + ", " + k + ", 0, " + k + ", 0", 5, 0},
      {"qx_scn3d_getmaterial3dindex, $a5, " + slotaddress, 0, slot},
      {"qx_scn3d_getmaterial3dindex, $a5, " + m, 0, 0},
      {"qx_scn3d_getmaterial3dindex, $a5, 0", 5, 0},
      {"qx_scn3d_insertmaterial3d, $a5, 0", 5, 0},
      {"qx_scn3d_addomnistatic, $a5, 0.0, 0.0, 0.0, " + std::to_string(cut + 8) +
           ", 10, 10, 10, 0.0, 0.0, 0.0, 50.0",
       5, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.call);
    const std::string source = "mov $d6, 99\ncallcfunction " + r.call + "\nmov $d6, $d0\nend 0\n";
    qx_tkesclass* c = fresh.assemble("Arrays", source.c_str());
    ASSERT_NE(c, nullptr);
    qx_scn3d_ginstall(c);
    qx_kes_setvariablevoid(rega(5), qx_to32(s.scene));
    // The report's lines, after the refusal's own words when there are any.
    const std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
    const auto report = std::find(said.begin(), said.end(), "Kes execution error detected:");
    const std::vector<std::string> lines(report, said.end());
    EXPECT_EQ(lines.size(), r.lines) << qx_test_joined(said);
    if (!lines.empty()) {
      EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_scn3d.cpp\"");
    }
    EXPECT_EQ(qx_kes_getvariableint(regd(6)), r.result);
  }
  ASSERT_EQ(s.scene->camerakeycount, 2) << "only the whole array went in";
  EXPECT_EQ(s.scene->camerakeys[0].px, 7.0f);
  EXPECT_EQ(s.scene->camerakeys[1].px, 8.0f);
  EXPECT_EQ(o->facecount, 1);
  EXPECT_EQ(s.scene->materialcount, 1);
  qx_mem_dealloc(keys, "test", __LINE__);
}

// A point a script adds to an object gets its cells in the work arrays: the
// scene's transform that the script calls next writes one per point.
TEST(qx_scn3d_script, points_inserted_by_a_script_are_transformed_in_place) {
  qx_test_smallheap heap;  // blocks that know their sizes
  qx_test_kesfresh fresh;
  qx_test_scn3d s;
  qx_tobj3d* o = qx_test_addobject(s.scene, "o", qx_test_quadpoints, {{0, 1, 2, 3}});
  // Past the room of the small blocks the four points' arrays took.
  std::string source;
  for (int32_t p = 1; p <= 12; ++p)
    source += "callcfunction qx_obj3d_insertpoint, $a6, " + std::to_string(p) + ".0, 2.0, 3.0\n";
  source +=
      "callcfunction qx_scn3d_setcamera, $a5, 0.0, 0.0, -5.0, 0, 0, 0\n"
      "callcfunction qx_scn3d_transform3d, $a5\n"
      "end 0\n";
  qx_tkesclass* c = fresh.assemble("Grow", source.c_str());
  ASSERT_NE(c, nullptr);
  qx_obj3d_ginstall(c);
  qx_scn3d_ginstall(c);
  qx_kes_setvariablevoid(rega(5), qx_to32(s.scene));
  qx_kes_setvariablevoid(rega(6), qx_to32(o));
  EXPECT_TRUE(qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); }).empty());
  ASSERT_EQ(o->pointcount, 16);
  EXPECT_GE(qx_mem_getblocksize(o->transformed), 16u * 12u);
  EXPECT_GE(qx_mem_getblocksize(o->projected), 16u * 12u);
  EXPECT_EQ(o->transformed[3 * 15 + 0], 12.0f);
  EXPECT_EQ(o->transformed[3 * 15 + 2], 8.0f);
}

class qx_scn3dscriptframe : public qx_test_scn3dframe {};

// A script copying an installed scene: the copy holds no texture of the
// renderer's, so uninstalling both frees each texture once.
TEST_F(qx_scn3dscriptframe, a_copy_of_an_installed_scene_uninstalls_on_its_own) {
  qx_test_kesfresh fresh;
  qx_test_addslot(scene, 0, qx_bitmap_create("stone", 8, 8, 16));
  qx_test_addobject(scene, "o", qx_test_quadpoints, {{0, 1, 2, 3}});
  qx_tkesclass* c = fresh.assemble("Copies",
                                   "callcfunction qx_scn3d_install, $a5\n"
                                   "callcfunction qx_scn3d_copy, $a5\n"
                                   "mov $a6, $a0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_scn3d_ginstall(c);
  qx_kes_setvariablevoid(rega(5), qx_to32(scene));
  qx_kes_execute(c, 0, 0, 0, 0);
  auto* copy = static_cast<qx_tscn3d*>(qx_from32(qx_kes_getvariablevoid(rega(6))));
  ASSERT_NE(qx_scn3dlive_findscene(copy), nullptr);
  ASSERT_NE(scene->materials[0].handle3d, nullptr) << "install gave the slot a texture";
  ASSERT_EQ(copy->materialcount, 1);
  EXPECT_EQ(copy->materials[0].handle3d, nullptr);
  qx_scn3d_install(copy);
  EXPECT_NE(copy->materials[0].handle3d, scene->materials[0].handle3d);
  qx_scn3d_uninstall(copy);
  qx_scn3d_uninstall(scene);
  qx_scn3d_free(copy);
}
