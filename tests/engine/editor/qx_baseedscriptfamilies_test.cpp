// One compiled Kes script calling an operation of every family of the
// editor's script interface on a real level, project and scene, each result
// checked afterwards. The script declares each operation by hand with the
// arguments the interface documents (level or scene pointers, indexes,
// texts, by-reference ints), so a binding that reads its arguments in
// another order or as another kind refuses them or acts on the wrong object.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_model.h"
#include "qx_obj3d.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_screen.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_base.h"
#include "qx_test_baseed.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kFamSrc[] = "tests/qx_baseedscriptfamilies_test";

// The dialogs' answers in the order the script asks them, and what the
// selectors and the field editor were shown.
struct famanswers {
  std::deque<int32_t> rows;
  std::deque<int32_t> numbers;
  std::deque<std::string> strings;
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> lists;
  std::vector<std::string> fieldnames;  // "baseed_field" of each field the editor got
  int32_t requests = 0;
};
famanswers fam;

int32_t famselect() {
  fam.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  fam.lists.push_back(qx_test_selectrows());
  qx_winbox_freeselect();
  qx_plugin_callbacksetintparameter(1, 0);
  if (fam.rows.empty()) return -1;
  const int32_t row = fam.rows.front();
  fam.rows.pop_front();
  return row;
}
int32_t fammodify() {
  fam.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  if (fam.numbers.empty()) return -1;
  qx_plugin_callbacksetintparameter(1, fam.numbers.front());
  fam.numbers.pop_front();
  return 0;
}
int32_t famstring() {
  fam.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  if (!fam.strings.empty()) {
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), fam.strings.front().c_str());
    fam.strings.pop_front();
  }
  return 0;
}
// Every question ("save the project?") answered No.
int32_t famrequest() {
  fam.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  ++fam.requests;
  return -1;
}
// The field editor: an actor's empty sheet comes back with a key; a
// template comes back as it was.
void* famfield() {
  auto* given = static_cast<qx_tfield*>(qx_plugin_callbackgetvoidparameter(0));
  fam.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)));
  const char* name = given ? qx_field_getnamedkeyvalue(given, "baseed_field") : nullptr;
  fam.fieldnames.emplace_back(name ? name : "");
  if (given && qx_field_getnbkey(given) == 0) qx_field_insertkey(given, "hp", "9", "int");
  return given;
}

// The operations as a script writer declares them from the interface's
// argument list: pointers as void, indexes and numbers as int, names as
// string, results written back as rint.
const char kFamDeclarations[] =
    "declareexternfunction int,qx_baseed_ginstall,void,k\n"
    "declareexternfunction int,qx_baseed_setbasename,void,level\n"
    "declareexternfunction int,qx_baseed_update,void,level\n"
    "declareexternfunction int,qx_baseed_setcursorpos,int,x,int,y,int,z\n"
    "declareexternfunction int,qx_baseed_getcursorpos,rint,x,rint,y,rint,z\n"
    "declareexternfunction int,qx_baseed_importbasefield,void,level\n"
    "declareexternfunction int,qx_baseed_exit\n"
    "declareexternfunction void,qx_baseed_getptrbase\n"
    "declareexternfunction int,qx_baseed_setptrbase,void,level\n"
    "declareexternfunction int,qx_baseed_importassetfromscn3d,void,level,void,scene\n"
    "declareexternfunction int,qx_baseed_aquirecamera,void,level\n"
    "declareexternfunction int,qx_baseed_installdisplay,void,level\n"
    "declareexternfunction int,qx_baseed_display,void,level\n"
    "declareexternfunction int,qx_baseed_uninstalldisplay,void,level\n"
    "declareexternfunction int,qx_baseed_actoreditfield,void,level,int,index\n"
    "declareexternfunction int,qx_baseed_scalelight,void,level\n"
    "declareexternfunction int,qx_baseed_deleteshadow,void,level\n"
    "declareexternfunction int,qx_baseed_deletebitmap,void,level\n"
    "declareexternfunction int,qx_baseed_pathcopy,void,level,int,index\n"
    "declareexternfunction int,qx_baseed_eventboxdelete,void,level,int,index\n"
    "declareexternfunction int,qx_baseed_deleteskin,void,level,int,index\n"
    "declareexternfunction int,qx_baseed_setcursormode,int,mode\n"
    "declareexternfunction int,qx_baseed_getcursormode\n"
    "declareexternfunction int,qx_baseed_pathfindrename,void,level,int,index\n"
    "declareexternfunction void,qx_baseed_loadproject,void,level,string,file\n"
    "declareexternfunction int,qx_baseed_basicsetpos,int,index,int,x,int,y\n"
    "declareexternfunction int,qx_baseed_basicgetpos,int,index,rint,x,rint,y\n"
    "declareexternfunction int,qx_baseed_editfield,void,level,int,index\n"
    "declareexternfunction int,qx_baseed_edittexture,void,level,int,index\n"
    "declareexternfunction int,qx_baseed_closescn3d,void,scene\n"
    "declareexternfunction int,qx_baseed_getrendershortnameindex,string,name\n"
    "declareexternfunction int,qx_baseed_scn3dsetname,void,scene\n"
    "declareexternfunction int,qx_baseed_scn3dobj3dselectall,void,scene\n"
    "declareexternfunction int,qx_baseed_scn3dobj3dhide,void,scene\n";

class qx_baseed_scriptfamilies : public qx_test_dialog {
 protected:
  // The files the script's operations write: in a folder of the test's own.
  qx_test_folder folder;
  qx_tfield* settings = nullptr;
  qx_tbase* level = nullptr;
  qx_tbase* other = nullptr;  // a level that is not the edited one
  qx_tscn3d* scene = nullptr;
  qx_tscn3d* closing = nullptr;   // the scene the script closes
  qx_tscn3d* imported = nullptr;  // the scene the script imports
  std::vector<std::unique_ptr<qx_test_hook>> registered;

  void SetUp() override {
    qx_test_dialog::SetUp();
    fam = famanswers{};
    settings = qx_test_baseedinstall({{"morvatin_viewmode", "1"}, {"morvatin_pack", "0"}});
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", famselect));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_modifycb", fammodify));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_stringmodifycb", famstring));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", famrequest));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_fieldcb", famfield));
  }
  void TearDown() override {
    stop();
    registered.clear();
    fam = famanswers{};
    qx_baseed_setptrbase(nullptr);
    qx_base_free(level);
    qx_base_free(other);
    if (scene) qx_scn3d_free(scene);
    for (qx_tscn3d* left : {closing, imported})
      if (left && qx_scn3dlive_findscene(left)) qx_scn3d_free(left);
    qx_baseed_freeproject();
    qx_baseed_uninstall();
    // Freeing the project sets the texture cache (its directory is an
    // engine block): back to the state of no engine installed.
    qx_material3d_uninstall();
    qx_sys_forcetimer(0);
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    qx_test_dialog::TearDown();
  }

  // A world of two textured boxes ("brick", "sand"); two models with a
  // one-box skin each; actors, lights, shadows, bitmaps, paths, event boxes
  // and graphs in twos; the level camera at (5, 6, 7).
  void buildlevel() {
    level = qx_base_new();
    qx_tscn3d* rooms = qx_scn3d_new();
    const char* textures[] = {"brick", "sand"};
    for (int32_t i = 0; i < 2; ++i) {
      qx_tbitmap* b = qx_bitmap_create(textures[i], 8, 8, 24);
      const int32_t slot = qx_scn3d_insertmaterial3d(rooms, b);
      qx_scn3d_createbox(rooms, textures[i], 100.0f * static_cast<float>(i), 0, 0, 10, 10, 10, slot, 12, 255, 255,
                         255, 255);
    }
    qx_base_insertworld3d(level, qx_world3d_build("rooms", rooms));
    for (const char* m : {"bush", "tree"}) {
      qx_base_insertmodel(level, m);
      qx_tscn3d* skin = qx_scn3d_new();
      qx_scn3d_createbox(skin, "body", 0, -10, 0, 10, 10, 10, 0, 2, 255, 200, 100, 50);
      level->models[level->modelcount - 1].skin = qx_skin_new();
      qx_skin_setscn3d(level->world, level->models[level->modelcount - 1].skin, skin);
    }
    // Out of name order: the update puts "alpha" first.
    qx_base_insertactor(level, "zed", 1, 0, 0, 0, 0, 0, 0);
    qx_base_insertactor(level, "alpha", 0, 0, 0, 0, 0, 0, 0);
    qx_base_insertlight(level, "l0");
    qx_base_getindexedlight(level, 0)->radius = 10.0f;
    qx_base_insertshadow(level, "hall", "pillar");
    qx_base_insertshadow(level, "hall", "wall");
    qx_base_insertbitmap(level, qx_bitmap_create("a", 4, 4, 24));
    qx_base_insertbitmap(level, qx_bitmap_create("b", 4, 4, 24));
    for (int32_t p = 0; p < 2; ++p) {
      qx_tpath* path = qx_path_new();
      qx_path_setname(path, p ? "p1" : "p0");
      for (int32_t k = 0; k < 1 + 2 * p; ++k) {
        qx_path_insertkey(path, k);
        qx_path_setkey(path, k, 10.0f * static_cast<float>(k), 0, 0, 0, 0, 0);
      }
      qx_base_insertpath(level, path);
    }
    for (const char* e : {"e0", "e1"}) {
      qx_teventbox* box = qx_eventbox_new();
      qx_eventbox_setname(box, e);
      qx_base_inserteventbox(level, box);
    }
    for (const char* g : {"g0", "g1"}) {
      qx_tpathfind* graph = qx_pathfind_new();
      qx_pathfind_setname(graph, g);
      qx_base_insertpathfind(level, graph);
    }
    qx_base_setcamerapos(level, 5, 6, 7);
    qx_baseed_setptrbase(level);
  }

  // The open project: two templates ("ammo", "door") and two scripts saved
  // out of name order ("basic/b.kes" at 3, 4, then "basic/a.kes" at 5, 6)
  // into fam.prj.
  static void buildproject() {
    qx_tbaseedstate* s = qx_baseed_getstate();
    s->projectfield = qx_field_new();
    qx_field_insertkey(s->projectfield, "texturedir", "resources/textures/", "string");
    s->nbfield = 2;
    s->field = static_cast<qx_tfield**>(qx_mem_clearalloc(2 * sizeof(qx_tfield*), kFamSrc, __LINE__));
    for (int32_t i = 0; i < 2; ++i) {
      s->field[i] = qx_field_new();
      qx_field_insertkey(s->field[i], "baseed_field", i ? "door" : "ammo", "string");
    }
    s->nbbasic = 2;
    s->basic = static_cast<qx_tbaseedbasic*>(qx_mem_clearalloc(2 * sizeof(qx_tbaseedbasic), kFamSrc, __LINE__));
    const char* names[] = {"basic/b.kes", "basic/a.kes"};
    for (int32_t i = 0; i < 2; ++i) {
      s->basic[i].source = qx_winbox_texteditornew();
      qx_winbox_texteditorsetname(s->basic[i].source, names[i]);
      s->basic[i].posx = 3 + 2 * i;
      s->basic[i].posy = 4 + 2 * i;
    }
    qx_baseed_saveproject("fam.prj");
  }
};

TEST_F(qx_baseed_scriptfamilies, a_script_calls_one_operation_of_every_family) {
  buildlevel();
  buildproject();
  other = qx_base_new();
  qx_base_insertmodel(other, "m");
  qx_base_insertactor(other, "zz", 0, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(other, "aa", 0, 0, 0, 0, 0, 0, 0);
  // The import frees the scene it is given.
  imported = qx_scn3d_new();
  qx_scn3d_createbox(imported, "light_lamp", 0, 0, 0, 10, 10, 10, 0, 2, 255, 40, 50, 60);
  scene = qx_scn3d_new();
  qx_scn3d_createbox(scene, "box", 0, 0, 0, 10, 10, 10, 0, 2, 255, 40, 50, 60);
  qx_scn3d_createbox(scene, "crate", 50, 0, 0, 10, 10, 10, 0, 2, 255, 200, 100, 50);
  closing = qx_scn3d_new();
  fam.strings = {"scripted base", "route", "scripted scene"};
  fam.rows = {1,       // importbasefield: the template "door"
              0, -1,   // deleteshadow: "hall:pillar", then closed
              1, -1,   // deletebitmap: "b", then closed
              -1};     // edittexture: the chooser closed
  fam.numbers = {250};  // scalelight: 250 %
  std::memset(qx_screen_getbuffer(), 0, static_cast<size_t>(qx_screen_getsizex()) * qx_screen_getsizey() * 2);

  qx_test_kesfresh fresh;
  qx_tkesclass* bound = fresh.assemble("Other", "callcfunction qx_baseed_getrendershortnameindex, string::gmt\nend $d0\n");
  ASSERT_NE(bound, nullptr);
  auto at = [](const void* p) { return std::to_string(qx_to32(p)); };
  const std::string source =
      std::string(kFamDeclarations) +
      "dim lvl,int\ndim cx,int\ndim cy,int\ndim cz,int\ndim mode,int\ndim render,int\ndim got,int\n"
      "dim px,int\ndim py,int\ndim qx,int\ndim qy,int\n"
      "lvl=qx_baseed_getptrbase()\n"
      "qx_baseed_ginstall(" + at(bound) + ")\n"
      "qx_baseed_setbasename(lvl)\n"
      "qx_baseed_update(lvl)\n"
      "qx_baseed_setcursorpos(11,-22,33)\n"
      "qx_baseed_getcursorpos(cx,cy,cz)\n"
      "qx_baseed_importbasefield(lvl)\n"
      "qx_baseed_scalelight(lvl)\n"
      "qx_baseed_importassetfromscn3d(lvl," + at(imported) + ")\n"
      "qx_baseed_aquirecamera(lvl)\n"
      "qx_baseed_installdisplay(lvl)\n"
      "qx_baseed_display(lvl)\n"
      "qx_baseed_uninstalldisplay(lvl)\n"
      "qx_baseed_actoreditfield(lvl,1)\n"
      "qx_baseed_deleteshadow(lvl)\n"
      "qx_baseed_deletebitmap(lvl)\n"
      "qx_baseed_pathcopy(lvl,1)\n"
      "qx_baseed_eventboxdelete(lvl,0)\n"
      "qx_baseed_deleteskin(lvl,1)\n"
      "qx_baseed_setcursormode(1)\n"
      "mode=qx_baseed_getcursormode()\n"
      "qx_baseed_pathfindrename(lvl,1)\n"
      "qx_baseed_edittexture(lvl,-1)\n"
      "qx_baseed_closescn3d(" + at(closing) + ")\n"
      "render=qx_baseed_getrendershortnameindex(\"gmt\")\n"
      "qx_baseed_scn3dsetname(" + at(scene) + ")\n"
      "qx_baseed_scn3dobj3dselectall(" + at(scene) + ")\n"
      "qx_baseed_scn3dobj3dhide(" + at(scene) + ")\n"
      // The level stays the test's: the project load below frees the
      // edited level.
      "qx_baseed_setptrbase(0)\n"
      "got=qx_baseed_loadproject(" + at(other) + ",\"fam.prj\")\n"
      "qx_baseed_basicsetpos(1,7,-9)\n"
      "qx_baseed_basicgetpos(1,px,py)\n"
      "qx_baseed_basicgetpos(0,qx,qy)\n"
      "qx_baseed_editfield(lvl,1)\n"
      "qx_baseed_exit()\n"
      "end 0\n";
  std::vector<std::string> messages;
  qx_tkesclass* c = qx_test_kescompile(source, &messages);
  ASSERT_NE(c, nullptr) << (messages.empty() ? "" : messages[0]);
  qx_baseed_ginstall(c);
  // No input comes: an operation left waiting in a window fails the test.
  play();
  std::vector<std::string> said = qx_test_console([&] { qx_test_kesrun(c); });
  stop();
  // No binding refused its arguments.
  for (const std::string& line : said) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
  auto var = [c](const char* name) { return qx_test_basevar(c, name); };
  qx_tbaseedstate* s = qx_baseed_getstate();

  // module: the other class reaches the editor now ("gmt" is type 20).
  EXPECT_EQ(qx_test_kesrun(bound), 20);
  // editor state: the edited level came back as a pointer.
  EXPECT_EQ(static_cast<uint32_t>(var("lvl")), qx_to32(level));
  // level files: renamed through the dialog.
  EXPECT_STREQ(qx_base_getname(level), "scripted base");
  // project settings update: the actors in name order, each with its model.
  ASSERT_EQ(qx_base_getnbactor(level), 2);
  EXPECT_STREQ(qx_base_getindexedactor(level, 0)->name, "alpha");
  EXPECT_STREQ(qx_base_getindexedactor(level, 1)->name, "zed");
  EXPECT_STREQ(qx_model_getname(qx_actor_getmodel(qx_base_getindexedactor(level, 1))), "tree");
  // 3D cursor: set and read back through the script's variables.
  EXPECT_EQ(var("cx"), 11);
  EXPECT_EQ(var("cy"), -22);
  EXPECT_EQ(var("cz"), 33);
  // level field: the second template's keys.
  ASSERT_NE(qx_base_getfield(level), nullptr);
  EXPECT_STREQ(qx_field_getnamedkeyvalue(qx_base_getfield(level), "baseed_field"), "door");
  // level contents: the scene's "light_lamp" became the light "lamp", and
  // the scene is freed; the light there before was scaled by 250 %.
  EXPECT_EQ(qx_scn3dlive_findscene(imported), nullptr);
  ASSERT_EQ(qx_base_getnblight(level), 2);
  EXPECT_FLOAT_EQ(qx_base_getindexedlight(level, 0)->radius, 25.0f);
  EXPECT_STREQ(qx_base_getindexedlight(level, 1)->name, "lamp");
  EXPECT_EQ(qx_base_getindexedlight(level, 1)->red, 40);
  // camera and test runs: the editor camera taken from the level.
  EXPECT_EQ(s->camerapos[0], 5.0f);
  EXPECT_EQ(s->camerapos[1], 6.0f);
  EXPECT_EQ(s->camerapos[2], 7.0f);
  // 3D view: something drawn on the cleared screen.
  {
    const auto* px = static_cast<const uint16_t*>(qx_screen_getbuffer());
    int32_t drawn = 0;
    for (int32_t i = 0, n = qx_screen_getsizex() * qx_screen_getsizey(); i < n; ++i) drawn += px[i] != 0;
    EXPECT_GT(drawn, 0);
  }
  // actors: the field of actor 1 only.
  ASSERT_NE(qx_actor_getfield(qx_base_getindexedactor(level, 1)), nullptr);
  EXPECT_STREQ(qx_field_getnamedkeyvalue(qx_actor_getfield(qx_base_getindexedactor(level, 1)), "hp"), "9");
  EXPECT_EQ(qx_actor_getfield(qx_base_getindexedactor(level, 0)), nullptr);
  // static shadows and level bitmaps: the rows chosen are gone.
  ASSERT_EQ(qx_base_getnbshadow(level), 1);
  EXPECT_STREQ(level->shadows[0].objectname, "wall");
  ASSERT_EQ(qx_base_getnbbitmap(level), 1);
  EXPECT_STREQ(qx_baseed_bitmapname(level, 0), "a");
  // paths: the copy is of path 1 (three keys); event boxes: box 0 deleted.
  ASSERT_EQ(qx_base_getnbpath(level), 3);
  EXPECT_EQ(qx_path_getnbkey(qx_base_getindexedpath(level, 2)), 3);
  ASSERT_EQ(qx_base_getnbeventbox(level), 1);
  EXPECT_STREQ(qx_eventbox_getname(qx_base_getindexedeventbox(level, 0)), "e1");
  // models: model 1 lost its skin, model 0 kept its own.
  EXPECT_NE(level->models[0].skin, nullptr);
  EXPECT_EQ(level->models[1].skin, nullptr);
  // views and interaction: the cursor mode read back.
  EXPECT_EQ(var("mode"), 1);
  // path-finding graphs: graph 1 renamed.
  EXPECT_STREQ(qx_pathfind_getname(qx_base_getindexedpathfind(level, 0)), "g0");
  EXPECT_STREQ(qx_pathfind_getname(qx_base_getindexedpathfind(level, 1)), "route");
  // texture editor: the chooser listed the level's world textures first.
  ASSERT_FALSE(fam.lists.empty());
  ASSERT_GE(fam.lists.back().size(), 2u);
  EXPECT_EQ(fam.lists.back()[0], "brick");
  EXPECT_EQ(fam.lists.back()[1], "sand");
  // world and scene files: the closed scene is freed.
  EXPECT_EQ(qx_scn3dlive_findscene(closing), nullptr);
  // render type names: "gmt" is gourmaptrans, type 20.
  EXPECT_EQ(var("render"), 20);
  // scene tools and scene objects: renamed; every object selected, so
  // every object hidden.
  EXPECT_STREQ(qx_scn3d_getname(scene), "scripted scene");
  for (int32_t i = 0; i < qx_scn3d_getnbobj3d(scene); ++i)
    EXPECT_TRUE(qx_obj3d_ishided(qx_scn3d_getindexedobj3d(scene, i))) << i;
  // project: the given level came back, brought into name order with the
  // project; the scripts read back in name order ("basic/a.kes" first).
  EXPECT_EQ(static_cast<uint32_t>(var("got")), qx_to32(other));
  EXPECT_STREQ(qx_base_getindexedactor(other, 0)->name, "aa");
  // project scripts: script 1 moved, script 0 as loaded.
  EXPECT_EQ(var("px"), 7);
  EXPECT_EQ(var("py"), -9);
  EXPECT_EQ(var("qx"), 5);
  EXPECT_EQ(var("qy"), 6);
  // field templates: template 1 of the loaded project went to the editor.
  EXPECT_EQ(fam.fieldnames.back(), "door");
  // leaving: the project is gone, the test's level kept.
  EXPECT_EQ(s->nbbasic, 0);
  EXPECT_EQ(s->projectfield, nullptr);
  EXPECT_EQ(s->base, nullptr);
  EXPECT_EQ(fam.titles,
            (std::vector<std::string>{"Base name", "Select field", "Scale factor", "Actor field",
                                      "Select shadow to delete", "Select shadow to delete", "Select bitmap to delete",
                                      "Select bitmap to delete", "Pathfind name", "Select texture", "Scn3d name",
                                      "Do you want to save your project and level?", "Edit field",
                                      "Do you want to save your project and level?"}));
  qx_kes_free(c);
}

}  // namespace
