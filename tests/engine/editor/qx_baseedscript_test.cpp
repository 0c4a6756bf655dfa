// The editor's script operations: the registered list in its family order
// with its result kinds, what a script gets for records that are not live,
// the null pass-through, the setters' checks and the results written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_kesbind.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_test_engine.h"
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

// Every operation a script can reach, in registration order (the order of
// the families), and those among them with a pointer result; the others
// give an int.
const char* const kDocumented =
    "ginstall install uninstall newbase setbasename loadbase safeloadbase savebase saveasbase mergebase closebase "
    "update getcursorpos setcursorpos updatecursorpos editbasefield importbasefield exportbasefield exit "
    "seteditmode geteditmode getptrscn3d setptrscn3d getptrworld3d setptrworld3d getptrbase setptrbase "
    "insertworld3d insertkez loadhelpermodel gethelpermodel sethelpermodel importassetfromscn3d importtexture "
    "optimizeanim optimizetexture aquirecamera updatecamera testbase test installdisplay display uninstalldisplay "
    "insertactor deleteactor copyactor copymultipleactor actorproperty actoreditfield insertlight deletelight "
    "lightproperty optimizelight scalelight insertshadow deleteshadow shadowproperty insertbitmap deletebitmap "
    "editbitmap pathinsert pathimport pathdelete pathcopy pathproperty pathinsertkey pathdeletekey "
    "pathkeyproperty pathtessellate eventboxinsert eventboxdelete eventboxproperty eventboxcopy newmodel "
    "deletemodel deleteskin deleteskinlod modelproperty modelanimproperty insertmodelanim replacemodelanim "
    "deletemodelanim renamemodelanim weldmodelobject unweldmodelobject insertgroupanim deletegroupanim "
    "printstatus resetview setfrontview setleftview settopview changeview getcursormode setcursormode move rotate "
    "pan pathfindinsert pathfinddelete pathfindrename pathfindproperty pathfindinsertnode pathfinddeletenode "
    "pathfindnodeproperty pathfindlinknode pathfindunlinksinglenode pathfindunlinknode pathfindunlinkall "
    "pathfindtest pathfindtessellate pathfindautolink pathfindcleanup pathfindbuildway loadproject saveproject "
    "loadprojectfile saveprojectfile saveasprojectfile closeproject freeproject projectcreate projectupdate "
    "projectgetfield projectsetfield projecteditfield projectimportasset projectfieldassethelp importprojectfield "
    "exportprojectfield importlevel exportlevel projectsetworkingdirectory projectgetworkingdirectory "
    "projectselectworkingdirectory projectgotoworkingdirectory newbasic replacebasic deletebasic basicproperty "
    "editbasic compilebasic recompileallbasic getnbbasic getnamedbasic getindexedbasic setindexedbasic "
    "insertbasic basicsetflagcompile basicresetflagcompile basicgetflagcompile basicsetflagrecompile "
    "basicresetflagrecompile basicgetflagrecompile basicgetflagprecompiledheader basicsetflagprecompiledheader "
    "basicsetflagautosave basicresetflagautosave basicgetflagautosave basicgetlevel basicsetkexname "
    "basicgetkexname basicsetlevel basicgetpos basicsetpos basicgetobject basicsetobject basicfreeobject "
    "basicgetlocation basicsetlocation basicsetpassword basicencryptall basicdecryptall basicimport basicexport "
    "basicimportall basicexportall insertfield deletefield copyfield importfield copyfieldtoactor updatefield "
    "editfield getnbfield getindexedfield setindexedfield deleteindexedfield insertgrapheditor deletegrapheditor "
    "copygrapheditor editgrapheditor getnbgrapheditor getindexedgrapheditor setindexedgrapheditor "
    "deleteindexedgrapheditor textureeditor edittexture buildworld3d loadworld3d saveworld3d saveasworld3d "
    "convertworld3dtoscn3d mergeworld3duserdata testworld3d closeworld3d loadscn3d savescn3d saveasscn3d "
    "mergescn3d importscn3d exportscn3d testscn3d launchscn3dtools closescn3d getrendershortnameindex "
    "getindexedrendershortname selectshortnamedrender getrendernameindex getindexedrendername selectnamedrender "
    "scn3dsetname scn3dinsertcamera scn3ddeletecamera scn3drecordcamera scn3dkillframe scn3dscale scn3dweld "
    "scn3doptimizeface scn3dinsertoctree scn3ddeleteoctree scn3daddambient scn3dmulambient scn3daddomni "
    "scn3dsmoothlight scn3dclearlight scn3dtrianglify scn3dngonify scn3dcalculatelightmap scn3dconvertaddlightmap "
    "scn3dconvertmullightmap scn3drender scn3dobj3dselectcurrent scn3dobj3dselect scn3dobj3dunselect "
    "scn3dobj3dselecthierarchy scn3dobj3dunselecthierarchy scn3dobj3dselectall scn3dobj3dselectnone "
    "scn3dobj3dselectinvert scn3dobj3dselectvisible scn3dobj3dselecthided scn3dobj3dlink scn3dobj3ddelete "
    "scn3dobj3dsetshader scn3dobj3dhide scn3dobj3dunhide scn3dobj3dfacemap scn3dobj3dcubemap scn3dobj3dspheremap "
    "scn3dobj3dsetmaterialcolor scn3dobj3dsetcollisionid scn3dobj3dcreatebox scn3dobj3dcreatesphere "
    "scn3dtextureproperty scn3dtextureinsert scn3dtexturedelete scn3dtexturereplace scn3dprintstatus";
const char* const kPointers =
    "newbase loadbase safeloadbase getptrscn3d getptrworld3d getptrbase gethelpermodel loadproject "
    "loadprojectfile projectgetfield projectgetworkingdirectory getnamedbasic getindexedbasic basicgetlevel "
    "basicgetkexname basicgetlocation getindexedfield getindexedgrapheditor buildworld3d loadworld3d loadscn3d "
    "importscn3d";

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

// The operations whose first argument is a required scene: the scene tools
// and the scene object and texture commands.
#define QX_TEST_SCENEOP(fn) #fn,
const char* const kSceneRequired[] = {
    "qx_baseed_launchscn3dtools", QX_BASEED_SCN3DTOOLS_GFUNCS(QX_TEST_SCENEOP) QX_BASEED_SCN3DOBJ_GFUNCS(QX_TEST_SCENEOP)};
#undef QX_TEST_SCENEOP
// The texture editor's operations take a required level.
const char* const kTextureRequired[] = {"qx_baseed_textureeditor", "qx_baseed_edittexture"};

struct installed {
  installed() { qx_baseed_install(); }
  ~installed() { qx_baseed_uninstall(); }
};

// Runs the source with $a5 = first and $a6 = second; the console lines.
// check runs while the script's variables are still there.
// records: the level, world and scene operations bound beside the editor's.
std::vector<std::string> runscript(const std::string& source, qx_addr32 first = 0, qx_addr32 second = 0,
                                   const std::function<void()>& check = {}, bool records = false) {
  qx_test_kesfresh fresh;
  qx_tkesclass* k = fresh.assemble("Editor", source.c_str());
  EXPECT_NE(k, nullptr);
  if (!k) return {};
  qx_baseed_ginstall(k);
  if (records) qx_base_ginstall(k), qx_world3d_ginstall(k), qx_scn3d_ginstall(k);
  qx_kes_setvariablevoid(17, first);
  qx_kes_setvariablevoid(20, second);
  std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); });
  if (check) check();
  return said;
}

}  // namespace

TEST(qx_baseed_script, every_operation_registered_in_family_order_with_its_kind) {
  std::vector<std::string> names;
  std::string word;
  for (std::istringstream words(kDocumented); words >> word;) names.push_back("qx_baseed_" + word);
  std::set<std::string> pointers;
  for (std::istringstream words(kPointers); words >> word;) pointers.insert("qx_baseed_" + word);
  ASSERT_EQ(names.size(), 269u);
  ASSERT_EQ(pointers.size(), 22u);
  // The list holds documented operations only, each once and in the
  // documented order.
  size_t next = 0;
  for (size_t i = 0; i < std::size(kBaseedListed); ++i) {
    const std::string listed = kBaseedListed[i];
    const auto at = std::find(names.begin() + static_cast<std::ptrdiff_t>(next), names.end(), listed);
    ASSERT_NE(at, names.end()) << listed << " is not documented, or is out of order";
    next = static_cast<size_t>(at - names.begin()) + 1;
    EXPECT_EQ(kBaseedKinds[i], pointers.count(listed) ? QX_KES_VOID : QX_KES_INT) << listed;
  }
  // And every documented operation is registered.
  EXPECT_EQ(std::size(kBaseedListed), names.size());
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
  // Scene commands refuse null, a level and an address inside a scene; the
  // texture editor's refuse what is not a level.
  qx_test_handlesrefused(qx_baseed_ginstall, kSceneRequired, {}, {0, qx_to32(scene) + 4, qx_to32(level)}, "qx_baseed");
  qx_test_handlesrefused(qx_baseed_ginstall, kTextureRequired, {}, handles, "qx_baseed");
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
      std::vector<std::string> said = qx_test_afterrefusal(runscript(source, bad), "qx_");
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

// What the editor was given to edit is its own: a script's free of it is
// refused naming the editor, and one freed with what held it, or by an
// editor command, is forgotten, so that no later command of the editor
// follows it.
class qx_baseed_holds : public qx_test_engine {};

TEST_F(qx_baseed_holds, what_it_edits_against_a_script_free) {
  struct heldcase {
    const char* name;
    const char* setter;
    void* (*kept)(qx_tbase* level, qx_tworld3d* world, qx_tscn3d* scene);  // what the setter is given
    const char* freeop;
    void* (*freed)(qx_tbase* level, qx_tworld3d* world, qx_tscn3d* scene);  // what the script frees
    const char* editorop;
    bool refused;
  };
  using L = qx_tbase*;
  using W = qx_tworld3d*;
  using S = qx_tscn3d*;
  const heldcase cases[] = {
      {"level freed, then the project freed", "qx_baseed_setptrbase", [](L l, W, S) -> void* { return l; },
       "qx_base_free", [](L l, W, S) -> void* { return l; }, "callcfunction qx_baseed_freeproject", true},
      {"world freed, then the editor left", "qx_baseed_setptrworld3d", [](L, W w, S) -> void* { return w; },
       "qx_world3d_free", [](L, W w, S) -> void* { return w; }, "callcfunction qx_baseed_exit", true},
      {"scene freed, then the editor left", "qx_baseed_setptrscn3d", [](L, W, S s) -> void* { return s; },
       "qx_scn3d_free", [](L, W, S s) -> void* { return s; }, "callcfunction qx_baseed_exit", true},
      {"a level's world, its level freed", "qx_baseed_setptrworld3d",
       [](L l, W, S) -> void* { return qx_base_getworld3d(l); }, "qx_base_free", [](L l, W, S) -> void* { return l; },
       "callcfunction qx_baseed_exit", false},
      {"a world's sector scene, its world freed", "qx_baseed_setptrscn3d",
       [](L, W w, S) -> void* { return qx_world3d_getindexedsector(w, 0)->scene; }, "qx_world3d_free",
       [](L, W w, S) -> void* { return w; }, "callcfunction qx_baseed_exit", false},
      {"the level freed by the editor's own new level", "qx_baseed_setptrbase", [](L l, W, S) -> void* { return l; },
       "qx_baseed_newbase", [](L l, W, S) -> void* { return l; }, "callcfunction qx_baseed_freeproject", false},
  };
  for (const heldcase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tbase* level = qx_base_new();
    qx_base_insertworld3d(level, qx_world3d_createemptyworld3d());
    qx_tscn3d* sector = qx_scn3d_new();
    qx_scn3d_createbox(sector, "box", 0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f, 0, 2, 255, 255, 255, 255);
    qx_tworld3d* world = qx_world3d_new("alone");
    qx_world3d_insertsector(world, sector);
    qx_tscn3d* scene = qx_scn3d_new();
    qx_scn3d_createbox(scene, "box", 0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f, 0, 2, 255, 255, 255, 255);
    void* kept = c.kept(level, world, scene);
    void* freed = c.freed(level, world, scene);
    const std::string source = std::string("callcfunction ") + c.setter + ", $a5\ncallcfunction " + c.freeop +
                               ", $a6\nmov $a7, $a0\n" + c.editorop + "\nmov $a8, $a0\nend 0\n";
    qx_addr32 made = 0, built = 0;
    const std::vector<std::string> said = runscript(source, qx_to32(kept), qx_to32(freed), [&] {
      made = qx_kes_getvariablevoid(3 * 7 + 2);
      built = qx_kes_getvariablevoid(3 * 8 + 2);
    }, true);
    if (c.refused) {
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said[0].rfind(std::string(c.freeop) + "() error: held by a level editor", 0), 0u) << said[0];
    } else {
      EXPECT_TRUE(said.empty()) << said[0];
    }
    // Whatever the editor kept went with its own command or was forgotten.
    EXPECT_EQ(qx_baseed_getptrbase(), nullptr);
    EXPECT_EQ(qx_baseed_getptrworld3d(), nullptr);
    EXPECT_EQ(qx_baseed_getptrscn3d(), nullptr);
    for (void* r : {qx_from32(made), qx_from32(built)})
      if (qx_base_find(r)) qx_base_free(static_cast<qx_tbase*>(r));
      else if (qx_world3d_find(r)) qx_world3d_free(static_cast<qx_tworld3d*>(r));
    if (qx_base_find(level)) qx_base_free(level);
    if (qx_world3d_find(world)) qx_world3d_free(world);
    if (qx_scn3dlive_findscene(scene)) qx_scn3d_free(scene);
  }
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
    if (c.lines) {
      EXPECT_EQ(said[3], "  Error C file:\"../../sources/qx_baseed.cpp\"");
    }
  }
  EXPECT_EQ(qx_baseed_geteditmode(), 5);
}
