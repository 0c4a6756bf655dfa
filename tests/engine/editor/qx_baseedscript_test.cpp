// The editor's script operations: the registered list in its family order
// with its result kinds, what a script gets for records that are not live,
// the null pass-through, the setters' checks and the results written back.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_kesbind.h"
#include "qx_scn3d.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"
#include "qx_world3d.h"

namespace {

#define QX_TEST_NAME(fn) #fn,
const char* const kBaseedListed[] = {QX_BASEED_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kBaseedKinds[] = {QX_BASEED_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

// This operations in registration order with their result kinds
// (i int, p pointer); the other families join between them later.
const char* const kDocumented =
    "ginstall i install i uninstall i "
    "newbase p setbasename i loadbase p safeloadbase p savebase i saveasbase i mergebase i closebase i "
    "getcursorpos i setcursorpos i updatecursorpos i "
    "seteditmode i geteditmode i getptrscn3d p setptrscn3d i getptrworld3d p setptrworld3d i getptrbase p "
    "setptrbase i "
    "gethelpermodel p sethelpermodel i "
    "aquirecamera i updatecamera i testbase i test i "
    "installdisplay i display i uninstalldisplay i "
    "printstatus i resetview i setfrontview i setleftview i settopview i changeview i getcursormode i "
    "setcursormode i move i rotate i pan i "
    "getnbfield i getindexedfield p "
    "buildworld3d p loadworld3d p saveworld3d i saveasworld3d i convertworld3dtoscn3d i mergeworld3duserdata i "
    "testworld3d i closeworld3d i loadscn3d p savescn3d i saveasscn3d i mergescn3d i importscn3d p exportscn3d i "
    "testscn3d i closescn3d i "
    "scn3dobj3dselectcurrent i scn3dobj3dselect i scn3dobj3dunselect i scn3dobj3dselectall i scn3dobj3dselectnone i scn3dobj3dselectinvert i scn3dobj3dselectvisible i "
    "scn3dobj3dselecthided i scn3dobj3ddelete i scn3dobj3dhide i scn3dobj3dunhide i scn3dobj3dfacemap i "
    "scn3dobj3dcubemap i scn3dobj3dspheremap i scn3dobj3dsetmaterialcolor i "
    "scn3dobj3dsetcollisionid i";

// The operations whose first argument is a required level or world (the
// helper model's setter, which takes a scene, apart).
const char* const kRequired[] = {
    "qx_baseed_newbase",        "qx_baseed_setbasename",   "qx_baseed_loadbase",      "qx_baseed_safeloadbase",
    "qx_baseed_savebase",       "qx_baseed_saveasbase",    "qx_baseed_mergebase",
    "qx_baseed_aquirecamera",   "qx_baseed_updatecamera",  "qx_baseed_test",          "qx_baseed_installdisplay",
    "qx_baseed_display",        "qx_baseed_uninstalldisplay", "qx_baseed_printstatus", "qx_baseed_move",
    "qx_baseed_rotate",         "qx_baseed_pan",           "qx_baseed_testworld3d",
    "qx_baseed_testbase",       "qx_baseed_buildworld3d",  "qx_baseed_loadworld3d",   "qx_baseed_saveworld3d",
    "qx_baseed_saveasworld3d",  "qx_baseed_convertworld3dtoscn3d", "qx_baseed_mergeworld3duserdata",
    "qx_baseed_closeworld3d"};

struct installed {
  installed() { qx_baseed_install(); }
  ~installed() { qx_baseed_uninstall(); }
};

// Runs the source with $a5 = first and $a6 = second; the console lines.
// check runs while the script's variables are still there.
std::vector<std::string> runscript(const std::string& source, qx_addr32 first = 0, qx_addr32 second = 0,
                                   const std::function<void()>& check = {}) {
  qx_test_kesfresh fresh;
  qx_tkesclass* k = fresh.assemble("Editor", source.c_str());
  EXPECT_NE(k, nullptr);
  if (!k) return {};
  qx_baseed_ginstall(k);
  qx_kes_setvariablevoid(17, first);
  qx_kes_setvariablevoid(20, second);
  std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); });
  if (check) check();
  return said;
}

}  // namespace

TEST(qx_baseed_script, registered_in_family_order_with_their_kinds) {
  std::vector<std::string> names, kinds;
  std::string word;
  std::istringstream words(kDocumented);
  while (words >> word) {
    names.push_back("qx_baseed_" + word);
    words >> word;
    kinds.push_back(word);
  }
  ASSERT_EQ(std::size(kBaseedListed), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(kBaseedListed[i], names[i]) << i;
    EXPECT_EQ(kBaseedKinds[i], kinds[i] == "p" ? QX_KES_VOID : QX_KES_INT) << names[i];
  }
}

// Null, an address inside a live level, a freed level and a record of
// another kind: each refused with the report, the result 0.
TEST(qx_baseed_script, records_that_are_not_live_are_refused) {
  installed editor;
  // The freed level is freed last, so that no record takes its place.
  qx_tbase* freed = qx_base_new();
  qx_tbase* level = qx_base_new();
  qx_tscn3d* scene = qx_scn3d_new();
  qx_base_free(freed);
  const std::vector<qx_addr32> handles = {0, qx_to32(level) + 4, qx_to32(freed), qx_to32(scene)};
  qx_test_handlesrefused(qx_baseed_ginstall, kRequired, {}, handles, "qx_baseed");
  const char* const helper[] = {"qx_baseed_sethelpermodel"};
  qx_test_handlesrefused(qx_baseed_ginstall, helper, {}, {0, qx_to32(scene) + 4, qx_to32(level)}, "qx_baseed");
  EXPECT_EQ(qx_baseed_gethelpermodel(), nullptr);
  EXPECT_EQ(qx_baseed_geteditmode(), 0);
  qx_scn3d_free(scene);
  qx_base_free(level);
}

// The setters: null sets null silently; a stale, inner or foreign pointer
// is reported and changes nothing.
TEST(qx_baseed_script, setters_take_null_or_live_records_only) {
  installed editor;
  qx_tbase* freed = qx_base_new();
  qx_tbase* level = qx_base_new();
  qx_tworld3d* world = qx_world3d_createemptyworld3d();
  qx_tscn3d* scene = qx_scn3d_new();
  qx_base_free(freed);
  struct setter {
    const char* name;
    void* live;
    void* (*get)();
  };
  const setter setters[] = {
      {"qx_baseed_setptrbase", level, [] { return static_cast<void*>(qx_baseed_getptrbase()); }},
      {"qx_baseed_setptrworld3d", world, [] { return static_cast<void*>(qx_baseed_getptrworld3d()); }},
      {"qx_baseed_setptrscn3d", scene, [] { return static_cast<void*>(qx_baseed_getptrscn3d()); }},
  };
  for (const setter& s : setters) {
    SCOPED_TRACE(s.name);
    const std::string source = std::string("callcfunction ") + s.name + ", $a5\nend 0\n";
    EXPECT_TRUE(runscript(source, qx_to32(s.live)).empty());
    EXPECT_EQ(s.get(), s.live);
    for (qx_addr32 bad : {qx_to32(freed), qx_to32(s.live) + 4, qx_to32(s.live == level ? static_cast<void*>(scene)
                                                                                          : static_cast<void*>(level))}) {
      std::vector<std::string> said = runscript(source, bad);
      ASSERT_EQ(said.size(), 5u) << bad;
      EXPECT_EQ(said[3], "  Error C file:\"../../sources/qx_baseed.cpp\"");
      EXPECT_EQ(s.get(), s.live);
    }
    // From the editor's own menus a record that is not live is refused too.
    qx_baseed_setptrbase(freed);
    qx_baseed_setptrworld3d(reinterpret_cast<qx_tworld3d*>(level));
    qx_baseed_setptrscn3d(reinterpret_cast<qx_tscn3d*>(level));
    EXPECT_EQ(s.get(), s.live);
    EXPECT_TRUE(runscript(source, 0).empty());
    EXPECT_EQ(s.get(), nullptr);
  }
  qx_scn3d_free(scene);
  qx_world3d_free(world);
  qx_base_free(level);
}

// A script's calls: a null level reported once; closebase and
// updatecursorpos take null silently; the cursor comes back through the
// script's variables; seteditmode answers 0 and geteditmode the mode.
TEST(qx_baseed_script, a_script_uses_the_editor) {
  installed editor;
  struct scriptcase {
    const char* name;
    const char* source;
    size_t lines;
    std::function<void()> check;
  };
  auto cursor = [] {
    EXPECT_EQ(qx_kes_getvariableint(3 * 8), 1);
    EXPECT_EQ(qx_kes_getvariableint(3 * 9), -2);
    EXPECT_EQ(qx_kes_getvariableint(3 * 10), 3);
    EXPECT_EQ(qx_kes_getvariableint(3 * 11), 0);  // a null level: not placed
    EXPECT_EQ(qx_kes_getvariableint(3 * 12), 0);
    EXPECT_EQ(qx_kes_getvariableint(3 * 13), 5);
  };
  const scriptcase cases[] = {
      {"null level reported once", "callcfunction qx_baseed_savebase, $a5\nend 0\n", 5, {}},
      {"closebase with null is silent", "callcfunction qx_baseed_closebase, $a5\nend 0\n", 0, {}},
      {"cursor round trip",
       "callcfunction qx_baseed_setcursorpos, 1, -2, 3\n"
       "callcfunction qx_baseed_updatecursorpos, $a5\n"
       "mov $d11, $d0\n"
       "callcfunction qx_baseed_setcursorpos, 1, -2, 3\n"
       "callcfunction qx_baseed_getcursorpos, $d8, $d9, $d10\n"
       "callcfunction qx_baseed_seteditmode, 5\n"
       "mov $d12, $d0\n"
       "callcfunction qx_baseed_geteditmode\n"
       "mov $d13, $d0\n"
       "end 0\n",
       0, cursor},
  };
  for (const scriptcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> said = runscript(c.source, 0, 0, c.check);
    EXPECT_EQ(said.size(), c.lines);
    if (c.lines) EXPECT_EQ(said[3], "  Error C file:\"../../sources/qx_baseed.cpp\"");
  }
  EXPECT_EQ(qx_baseed_geteditmode(), 5);
}
