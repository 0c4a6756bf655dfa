// The world's script operations: the list registered and the kinds, worlds
// and sectors taken from scripts only while they are live (for the world's
// own operations and for the other modules' operations that take a world),
// and a script that builds, moves through, saves and reloads a world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"

namespace {

#define QX_TEST_NAME(fn) #fn,
const char* const kWorldListed[] = {QX_WORLD3D_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kWorldKinds[] = {QX_WORLD3D_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

// The operations in the order scripts see them registered, written out
// here apart from the module's list.
const char* const kWorldOrder[] = {
    "ginstall", "getparentclass", "setparentclass", "new", "load", "loadchunck", "save", "savechunck", "free",
    "insertoctree", "deleteoctree", "createemptyworld3d", "updatescn3d", "freescn3d", "insertsector",
    "deletesector", "getnbsector", "getindexedsector", "getnamedsector", "getsectorindex", "linksector",
    "unlinksector", "getsectorscn3d", "testsector", "getcurrentsector", "issectorrendered", "issectorlinked",
    "isspheresectorvisible", "issphereoccludervisible", "check", "build", "converttoscn3d", "install", "uninstall",
    "installmaterial3d", "uninstallmaterial3d", "installskin", "uninstallskin", "startdisplay", "enddisplay",
    "addomni", "printstatus", "testcol3dcylinder", "testcol3dsphere", "setuserptr", "getuserptr", "getuserdata",
    "setuserdata", "freeuserdata", "getname", "setname", "getcamera", "setcamera", "getmatrix", "insertmaterial3d",
    "getnbmaterial3d", "getindexedmaterial3d", "getnamedmaterial3d", "getmaterial3dindex",
    "getsectorlastportalparam", "getnbportal", "getnamedportal", "getportalname", "getportallink", "lockportal",
    "unlockportal", "isportallocked", "getnboccluder", "getoccluderpos", "getoccluderradius"};

// One script call with $a5 and $a6 set; the console lines it printed.
std::vector<std::string> wscall(int32_t (*ginstall)(qx_tkesclass*), const std::string& call, qx_addr32 a5,
                                qx_addr32 a6) {
  qx_test_kesfresh fresh;
  const std::string source = "callcfunction " + call + "\nend 0\n";
  qx_tkesclass* c = fresh.assemble("Worlds", source.c_str());
  if (!c) return {"not assembled"};
  ginstall(c);
  qx_kes_setvariablevoid(3 * 5 + 2, a5);
  qx_kes_setvariablevoid(3 * 6 + 2, a6);
  return qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
}

}  // namespace

// Sixteen pointer results and one float; int for the rest.
TEST(qx_world3d_script, seventy_operations_registered_in_order_with_their_kinds) {
  ASSERT_EQ(std::size(kWorldListed), std::size(kWorldOrder));
  const std::vector<std::string> pointers = {"new",           "load",           "loadchunck",
                                             "createemptyworld3d", "getindexedsector", "getnamedsector",
                                             "getsectorscn3d", "build",          "converttoscn3d",
                                             "getuserptr",    "getname",        "getmatrix",
                                             "getindexedmaterial3d", "getnamedmaterial3d", "getportalname",
                                             "getparentclass"};
  for (size_t i = 0; i < std::size(kWorldOrder); ++i) {
    const std::string name = kWorldOrder[i];
    EXPECT_EQ(kWorldListed[i], "qx_world3d_" + name) << i;
    const bool pointer = std::find(pointers.begin(), pointers.end(), name) != pointers.end();
    EXPECT_EQ(kWorldKinds[i], pointer ? QX_KES_VOID : name == "getoccluderradius" ? QX_KES_FLOAT : QX_KES_INT)
        << name;
  }
}

// A freed world, an address inside a live one, another kind of record and
// null: every operation that takes a world (or a sector) reports them and
// answers 0; the live world is untouched.
TEST(qx_world3d_script, only_live_worlds_and_sectors_taken) {
  qx_tworld3d* kept = qx_world3d_createemptyworld3d();
  qx_tworld3d* freed = qx_world3d_new("gone");
  qx_world3d_free(freed);
  qx_tscn3d* scene = qx_test_world3dscene("room", {{"room", 0, 0, 0, 100}});
  const std::vector<std::string> takenone = {"qx_world3d_ginstall", "qx_world3d_new", "qx_world3d_load",
                                              "qx_world3d_loadchunck", "qx_world3d_createemptyworld3d",
                                              "qx_world3d_build", "qx_world3d_setname"};
  qx_test_handlesrefused(qx_world3d_ginstall, kWorldListed, takenone,
                         {qx_to32(freed), qx_to32(kept) + 4, qx_to32(scene), 0}, "qx_world3d", qx_to32(scene),
                         {"qx_world3d_save"});
  EXPECT_EQ(qx_world3d_getnbsector(kept), 1);
  EXPECT_STREQ(qx_world3d_getname(kept), "Emptyworld");

  // Naming no world does nothing and says nothing; a freed one is refused,
  // naming the module.
  EXPECT_TRUE(wscall(qx_world3d_ginstall, "qx_world3d_setname, $a5, string::other", 0, 0).empty());
  EXPECT_NE(qx_test_joined(wscall(qx_world3d_ginstall, "qx_world3d_setname, $a5, string::other", qx_to32(freed), 0))
                .find("qx_world3d_setname() error: not a live record of qx_world3d"),
            std::string::npos);
  EXPECT_TRUE(wscall(qx_world3d_ginstall, "qx_world3d_setname, $a5, string::other", qx_to32(kept), 0).empty());
  EXPECT_STREQ(qx_world3d_getname(kept), "other");

  // The world frees the material it takes: a record of its own goes in, a
  // cell of a script's material array does not.
  int32_t count = 0;
  void* cells = nullptr;
  qx_material3d_scriptarrayinsert(&count, &cells, qx_test_world3dpicture("cell", 1));
  ASSERT_EQ(count, 1);
  const int32_t materials = qx_world3d_getnbmaterial3d(kept);
  EXPECT_TRUE(
      wscall(qx_world3d_ginstall, "qx_world3d_insertmaterial3d, $a5, $a6", qx_to32(kept), qx_to32(cells)).empty());
  EXPECT_EQ(qx_world3d_getnbmaterial3d(kept), materials);
  qx_material3d_scriptarrayfree(&count, &cells);
  qx_tmaterial3d* record = qx_material3d_new();
  qx_material3d_setbitmap(record, qx_test_world3dpicture("record", 2));
  EXPECT_TRUE(wscall(qx_world3d_ginstall, "qx_world3d_insertmaterial3d, $a5, $a6", qx_to32(kept), qx_to32(record))
                  .empty());
  EXPECT_EQ(qx_world3d_getnbmaterial3d(kept), materials + 1);
  EXPECT_NE(qx_world3d_getnamedmaterial3d(kept, "record"), nullptr);

  // A sector is taken while it is one of a live world's sectors; a pointer
  // kept past the delete of a sector before it is not.
  qx_world3d_insertsector(kept, scene);
  qx_tworld3dsector* second = qx_world3d_getindexedsector(kept, 1);
  EXPECT_TRUE(wscall(qx_world3d_ginstall, "qx_world3d_linksector, $a5, 0, 0", qx_to32(second), 0).empty());
  EXPECT_EQ(qx_world3d_getportallink(kept, 1, 0), 0);
  EXPECT_EQ(qx_world3d_getnbportal(kept, 1), 1);
  qx_world3d_deletesector(kept, 0);
  EXPECT_EQ(qx_test_afterrefusal(wscall(qx_world3d_ginstall, "qx_world3d_unlinksector, $a5, 0", qx_to32(second), 0),
                                 "qx_world3d")
                .size(),
            5u);
  EXPECT_EQ(qx_test_afterrefusal(wscall(qx_world3d_ginstall, "qx_world3d_getsectorscn3d, $a5", qx_to32(second) + 4, 0),
                                 "qx_world3d")
                .size(),
            5u);

  // The other modules' operations that need a world take only a live one.
  qx_tpath* path = qx_path_new();
  qx_tpathfind* graph = qx_pathfind_new();
  for (qx_addr32 w : {qx_to32(freed), qx_to32(kept) + 4, qx_to32(scene)}) {
    SCOPED_TRACE(w);
    const std::vector<std::string> said[] = {
        wscall(qx_path_ginstall, "qx_path_recaletofloor, $a5, $a6, 0.0, 0", qx_to32(path), w),
        wscall(qx_pathfind_ginstall, "qx_pathfind_autolink, $a5, $a6, 1.0, 0", qx_to32(graph), w),
        wscall(qx_skin_ginstall, "qx_skin_load, $a5, string::none.skn", w, 0)};
    for (const std::vector<std::string>& lines : said) EXPECT_EQ(qx_test_afterrefusal(lines, "qx_world3d").size(), 5u);
  }
  EXPECT_TRUE(wscall(qx_path_ginstall, "qx_path_recaletofloor, $a5, $a6, 0.0, 0", qx_to32(path), qx_to32(kept))
                  .empty());
  qx_path_free(path);
  qx_pathfind_free(graph);
  qx_world3d_free(kept);
  EXPECT_EQ(qx_world3d_find(kept), nullptr);
}

// The empty world and a box room, the camera set and read back through
// references, the sector of two points, and the world saved and loaded
// again by name with its USER bytes as they were.
TEST(qx_world3d_script, a_script_builds_moves_saves_and_loads_a_world) {
  qx_test_folder dir;
  qx_tscn3d* room = qx_test_world3dscene("room", {{"room", 1000, 0, 0, 100}});
  const uint8_t bytes[5] = {0, 0xFF, 'W', 7, 0x80};
  void* block = qx_mem_alloc(sizeof bytes, "test", __LINE__);
  std::memcpy(block, bytes, sizeof bytes);
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Worlds",
                                   "callcfunction qx_world3d_createemptyworld3d\n"
                                   "mov $a4, $a0\n"
                                   "callcfunction qx_world3d_insertsector, $a4, $a5\n"
                                   "callcfunction qx_world3d_setuserdata, $a4, 5, $a6\n"
                                   "callcfunction qx_world3d_setcamera, $a4, 1010.0, -20.0, 30.5, 1, 2, 8195\n"
                                   "callcfunction qx_world3d_getcamera, $a4, $f7, $f8, $f9, $d10, $d11, $d12\n"
                                   "callcfunction qx_world3d_testsector, $a4, -1, 1010.0, -20.0, 30.5\n"
                                   "mov $d13, $d0\n"
                                   "callcfunction qx_world3d_testsector, $a4, -1, 5000.0, 0.0, 0.0\n"
                                   "mov $d14, $d0\n"
                                   "callcfunction qx_world3d_save, $a4, string::script.wrl, 0\n"
                                   "callcfunction qx_world3d_free, $a4\n"
                                   "callcfunction qx_world3d_load, string::script.wrl, 0\n"
                                   "mov $a15, $a0\n"
                                   "callcfunction qx_world3d_getnbsector, $a15\n"
                                   "mov $d16, $d0\n"
                                   "callcfunction qx_world3d_getuserdata, $a15, $d17, $a18\n"
                                   "callcfunction qx_world3d_getname, $a15\n"
                                   "mov $a19, $a0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_world3d_ginstall(c);
  qx_kes_setvariablevoid(3 * 5 + 2, qx_to32(room));
  qx_kes_setvariablevoid(3 * 6 + 2, qx_to32(block));
  const std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_TRUE(std::none_of(said.begin(), said.end(),
                           [](const std::string& line) { return line.find("Kes execution error") != std::string::npos; }));
  // Freed by the script (the loaded world may have taken its address).
  const qx_addr32 first = qx_kes_getvariablevoid(3 * 4 + 2);
  EXPECT_TRUE(qx_world3d_find(qx_from32(first)) == nullptr || first == qx_kes_getvariablevoid(3 * 15 + 2));
  // The camera came back through the references, its angles masked.
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 7 + 1), 1010.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 8 + 1), -20.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 9 + 1), 30.5f);
  EXPECT_EQ(qx_kes_getvariableint(3 * 10), 1);
  EXPECT_EQ(qx_kes_getvariableint(3 * 11), 2);
  EXPECT_EQ(qx_kes_getvariableint(3 * 12), 3);
  EXPECT_EQ(qx_kes_getvariableint(3 * 13), 1) << "the camera's point lies in the room";
  EXPECT_EQ(qx_kes_getvariableint(3 * 14), 0) << "outside the room only the empty world's box holds the point";

  qx_tworld3d* loaded = qx_world3d_find(qx_from32(qx_kes_getvariablevoid(3 * 15 + 2)));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(qx_kes_getvariableint(3 * 16), 2);
  EXPECT_EQ(qx_kes_getvariableint(3 * 17), 5);
  const auto* data = static_cast<const uint8_t*>(qx_from32(qx_kes_getvariablevoid(3 * 18 + 2)));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data, loaded->userdata);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 5), std::vector<uint8_t>(bytes, bytes + 5));
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(3 * 19 + 2))), "Emptyworld");
  EXPECT_STREQ(qx_scn3d_getname(qx_world3d_getsectorscn3d(qx_world3d_getindexedsector(loaded, 1))), "room");
  qx_world3d_free(loaded);
  // The world took a copy of the script's USER bytes: the block is still the
  // script's own, as it was.
  EXPECT_EQ(std::memcmp(block, bytes, sizeof bytes), 0);
  qx_mem_dealloc(block, "test", __LINE__);
}
