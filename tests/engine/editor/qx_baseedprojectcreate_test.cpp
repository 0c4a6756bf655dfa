// Project creation and update in a workspace of their own: the folder tree
// and the project file on disk, the default project field, the standard
// script entries, the update that adds only what is missing, and names or
// folders that cannot serve, which end the command with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_morvatin.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_kes.h"
#include "qx_test_files.h"
#include "qx_winboxgui.h"

namespace {

namespace fs = std::filesystem;

// The questions' answers in turn (0 Ok, -1 Cancel; Cancel once they run
// out), the name typed, and every title and question shown.
struct newprojectanswers {
  static inline std::deque<int32_t> answers;
  static inline std::string name;
  static inline int32_t dialog = 0;  // the name dialog's answer: -1 closed without "Ok"
  static inline std::vector<std::string> asked;
  static int32_t request() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    const int32_t a = answers.empty() ? -1 : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
  static int32_t text() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    auto* t = static_cast<char*>(qx_plugin_callbackgetvoidparameter(1));
    EXPECT_STREQ(t, "project_name");
    qx_str_copy(t, name.c_str());
    return dialog;
  }
};

constexpr char kNewProjectContinue[] = "This will create a new Morvatin Qx project into workspaces, do you want to continue?";
constexpr char kNewProjectName[] = "Set the new project name, press Ok to continue.";
constexpr char kNewProjectTitle[] = "Enter the new project name";
// The question before a project is made under a name other than the one
// typed.
std::string folderquestion(const std::string& folder) {
  return "The project's folder is named in small letters, with \"_\" for each blank:\n" + folder +
         "\nCreate the project under that name?";
}

// The standard modules as the user's guide lists them.
const char* const kStandardModules =
    "ammo animated base brightness camera crosshair cursor deadzone dialog dome door doorkey doortrigger "
    "dynamicfog dynamiclight dynamicwater flash flashlight font handgun input lensflare levelteleporter medikit "
    "menu music particle player printprofile simpleactor simpleautomat sound3d standardbase subtitle";

class qx_baseed_newproject : public qx_test_engine {
 protected:
  std::vector<std::unique_ptr<qx_test_hook>> hooks;
  char startup[512] = {};
  fs::path root;
  void SetUp() override {
    qx_test_engine::SetUp();
    newprojectanswers::answers.clear();
    newprojectanswers::asked.clear();
    newprojectanswers::dialog = 0;
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", newprojectanswers::request));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_stringmodifycb", newprojectanswers::text));
    // The engine seems started from "engine" beside "workspaces".
    root = fs::current_path();
    fs::create_directory(root / "engine");
    fs::create_directory(root / "workspaces");
    qx_str_copy(startup, qx_morvatin_getstartupdirectory());
    qx_str_copy(qx_morvatin_getstartupdirectory(), (root / "engine").string().append("/").c_str());
  }
  void TearDown() override {
    qx_baseed_freeproject();
    qx_baseed_getstate()->projectfilename[0] = 0;
    qx_str_copy(qx_morvatin_getstartupdirectory(), startup);
    fs::current_path(root);
    hooks.clear();
    qx_test_engine::TearDown();
  }
  static qx_tbaseedstate* st() { return qx_baseed_getstate(); }
  std::vector<std::string> workspace() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root / "workspaces"))
      out.push_back(fs::relative(e.path(), root / "workspaces").string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string name(int32_t i) { return qx_winbox_texteditorgetname(st()->basic[i].source); }
};

TEST_F(qx_baseed_newproject, a_new_project_in_the_workspaces) {
  newprojectanswers::answers = {0, 0, 0};
  newprojectanswers::name = "My Game";
  qx_baseed_projectcreate();
  EXPECT_EQ(newprojectanswers::asked,
            (std::vector<std::string>{kNewProjectContinue, kNewProjectName, kNewProjectTitle, folderquestion("my_game")}));
  const std::vector<std::string> tree = {
      "my_game/", "my_game/basic/", "my_game/bin/", "my_game/bitmaps/", "my_game/levels/", "my_game/musics/",
      "my_game/my_game.prj", "my_game/projects/", "my_game/resources/", "my_game/resources/docs/",
      "my_game/resources/levels/", "my_game/resources/locales/", "my_game/resources/models/",
      "my_game/resources/musics/", "my_game/resources/sounds/", "my_game/resources/textures/",
      "my_game/resources/videos/", "my_game/sounds/", "my_game/sources/", "my_game/tmp/", "my_game/videos/"};
  EXPECT_EQ(workspace(), tree);
  EXPECT_STREQ(st()->projectfilename, "my_game.prj");
  EXPECT_EQ(fs::canonical(st()->workingdirectory), fs::canonical(root / "workspaces/my_game"));

  // The default keys, in order: no level key, as no level file exists yet
  // (Project > Save lists the level once it is saved).
  const std::vector<std::vector<std::string>> keys = {
      {"morvatindir", "../..", "string"},
      {"cachedtexturememory", "0", "bool"},
      {"cachedtexturedir", "", "string"},
      {"cachedtexturepalettedmask", "1", "bool"},
      {"cachedtextures3t1mask", "1", "bool"},
      {"cachedtextures3t5mask", "1", "bool"},
      {"cachedtexture16bitmask", "1", "bool"},
      {"cachedtexture12bitmask", "1", "bool"},
      {"texturedir", "resources/textures/", "string"},
      {"world", "resources/levels/level01/level01.wld", "string"},
      {"model", "dummy", "string"},
      {"skin", "resources/models/dummy/dummy.scn", "string"},
      {"anim", "resources/models/dummy/dummy_anim.scn,wait,wait", "string"}};
  ASSERT_EQ(qx_field_getnbkey(st()->projectfield), static_cast<int32_t>(keys.size()));
  for (size_t k = 0; k < keys.size(); ++k) {
    const auto i = static_cast<int32_t>(k);
    EXPECT_EQ(qx_field_getindexedkeyname(st()->projectfield, i), keys[k][0]);
    EXPECT_EQ(qx_field_getindexedkeyvalue(st()->projectfield, i), keys[k][1]);
    EXPECT_EQ(qx_field_getindexedkeycontrol(st()->projectfield, i), keys[k][2]);
  }

  // 34 modules, header then source, then init.keh, init.kes and the level's two.
  ASSERT_EQ(st()->nbbasic, 34 * 2 + 2 + 2);
  std::istringstream modules(kStandardModules);
  std::string m;
  for (int32_t i = 0; modules >> m; i += 2) {
    EXPECT_EQ(name(i), "basic/" + m + ".keh");
    EXPECT_EQ(name(i + 1), "basic/" + m + ".kes");
  }
  struct entry {
    int32_t index;
    const char* name;
    int32_t flags;
    const char* location;
    const char* kexname;
    const char* level;
  };
  const entry entries[] = {
      {0, "basic/ammo.keh", 4, "../../modules/ammo.keh", "", ""},
      {1, "basic/ammo.kes", 5, "", "../../modules/ammo.kex", ""},
      {4, "basic/base.keh", 4, "", "", ""},
      {5, "basic/base.kes", 4, "", "", ""},
      {54, "basic/player.keh", 0, "", "", ""},
      {55, "basic/player.kes", 5, "", "", ""},
      {67, "basic/subtitle.kes", 5, "", "../../modules/subtitle.kex", ""},
      {68, "init.keh", 4, "", "", ""},
      {69, "init.kes", 4, "", "", ""},
      {70, "basic/level01/base.keh", 4, "", "", ""},
      {71, "basic/level01/base.kes", 5, "", "", "level01"},
  };
  for (const entry& e : entries) {
    SCOPED_TRACE(e.name);
    const qx_tbaseedbasic& b = st()->basic[e.index];
    EXPECT_EQ(name(e.index), e.name);
    EXPECT_EQ(b.flags, e.flags);
    EXPECT_STREQ(b.location, e.location);
    EXPECT_STREQ(b.kexname, e.kexname);
    EXPECT_STREQ(b.level, e.level);
    EXPECT_EQ(qx_winbox_texteditorgetnbline(b.source), 0);
  }

  // The file holds the same project, the scripts read back in name order:
  // A-Z as a-z, bytes unsigned, ties kept ("init.ke?" now follows the
  // level's "basic/level01/..." scripts).
  std::vector<std::string> created;
  for (int32_t i = 0; i < st()->nbbasic; ++i) created.push_back(name(i));
  auto lower = [](std::string t) {
    for (char& c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
  };
  std::stable_sort(created.begin(), created.end(),
                   [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  qx_baseed_loadproject(nullptr, "my_game.prj");
  ASSERT_EQ(st()->nbbasic, 72);
  for (int32_t i = 0; i < 72; ++i) EXPECT_EQ(name(i), created[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(name(70), "init.keh");
  EXPECT_EQ(qx_field_getnbkey(st()->projectfield), static_cast<int32_t>(keys.size()));
}

// The folder is the name in small letters (the Latin-1 capitals too), "_"
// for each blank, its letters past ASCII in UTF-8 on disk: a name that
// changes so is shown and asked about before anything is made (Cancel makes
// nothing); one that stays as typed is not asked about.
TEST_F(qx_baseed_newproject, a_name_changed_for_its_folder_is_asked_about_first) {
  struct naming {
    const char* typed;       // Latin-1, as the name dialog holds it
    const char* asked;       // the folder shown, null: not asked
    int32_t answer;          // to that question
    const char* folder;      // made in workspaces (UTF-8), null: none
  };
  const naming cases[] = {
      {"walk", nullptr, 0, "walk"},
      {"caf\xE9", nullptr, 0, "caf\xC3\xA9"},
      {"My Game", "my_game", 0, "my_game"},
      {"Caf\xE9, \"nord\" 2", "caf\xE9,_\"nord\"_2", 0, "caf\xC3\xA9,_\"nord\"_2"},
      {"\xC9T\xC9 \xC0 \xD7", "\xE9t\xE9_\xE0_\xD7", 0, "\xC3\xA9t\xC3\xA9_\xC3\xA0_\xC3\x97"},
      {"My Game", "my_game", -1, nullptr},
  };
  for (const naming& c : cases) {
    SCOPED_TRACE(c.typed);
    newprojectanswers::asked.clear();
    newprojectanswers::answers = {0, 0, c.answer};
    newprojectanswers::name = c.typed;
    qx_baseed_projectcreate();
    const std::vector<std::string> asked(newprojectanswers::asked.begin() + 3, newprojectanswers::asked.end());
    EXPECT_EQ(asked, c.asked ? std::vector<std::string>{folderquestion(c.asked)} : std::vector<std::string>{});
    const std::vector<std::string> made = workspace();
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(root / "workspaces" / c.folder / "levels"));
      EXPECT_TRUE(fs::is_regular_file(root / "workspaces" / c.folder / (std::string(c.folder) + ".prj")));
    } else {
      EXPECT_TRUE(made.empty());
    }
    qx_baseed_freeproject();
    fs::current_path(root);
    fs::remove_all(root / "workspaces");
    fs::create_directory(root / "workspaces");
  }
}

// Update adds nothing twice, finds names without letter case, and takes
// the engine folder from the project field ("." without the key).
TEST_F(qx_baseed_newproject, update_adds_only_what_is_missing) {
  st()->projectfield = qx_field_new();
  qx_field_insertkey(st()->projectfield, "morvatindir", "/opt/engine", "string");
  qx_baseed_insertbasic();
  qx_winbox_texteditorsetname(st()->basic[0].source, "basic/Ammo.keh");
  qx_baseed_projectupdate();
  EXPECT_TRUE(newprojectanswers::asked.empty());
  ASSERT_EQ(st()->nbbasic, 70) << "all but the header already there";
  EXPECT_EQ(name(1), "basic/ammo.kes");
  EXPECT_STREQ(st()->basic[1].kexname, "/opt/engine/modules/ammo.kex");
  qx_baseed_projectupdate();
  EXPECT_EQ(st()->nbbasic, 70);
  qx_field_deletekey(st()->projectfield, qx_field_getkeyindex(st()->projectfield, "morvatindir"));
  qx_baseed_deletebasic(2);  // basic/animated.keh
  qx_baseed_projectupdate();
  ASSERT_EQ(st()->nbbasic, 70);
  EXPECT_EQ(name(69), "basic/animated.keh");
  EXPECT_STREQ(st()->basic[69].location, "./modules/animated.keh");
  EXPECT_TRUE(workspace().empty());
}

// Cancel at either question, the name dialog closed without "Ok" (its close
// box, or no input that can come), a name that is no single folder name, a
// workspaces folder that cannot be made and a project of that name already
// there: nothing is written, and what went wrong is told in a request box.
// All of it comes before the open project is let go: it stays open, its
// unsaved work with it, and is never asked about.
TEST_F(qx_baseed_newproject, refused_names_and_folders_write_nothing) {
  struct refusal {
    const char* name;
    std::deque<int32_t> answers;  // continue, name
    const char* typed;
    const char* blocked;  // a file in the workspaces folder's place, or a project already there
    int32_t errors;       // red lines of the command
    const char* told;     // the start of the request box's text
    int32_t dialog = 0;   // the name dialog's answer
  };
  const refusal cases[] = {
      {"cancel first", {-1}, "a", nullptr, 0, kNewProjectContinue},
      {"cancel second", {0, -1}, "a", nullptr, 0, kNewProjectName},
      {"the name dialog closed", {0, 0}, "closed", nullptr, 0, kNewProjectTitle, -1},
      {"a slash", {0, 0}, "a/b", nullptr, 1, "The project name must be one folder name.\na/b"},
      {"a backslash", {0, 0}, "a\\b", nullptr, 1, "The project name must be one folder name."},
      {"dot dot", {0, 0}, "..", nullptr, 1, "The project name must be one folder name."},
      {"dots inside", {0, 0}, "a..b", nullptr, 1, "The project name must be one folder name."},
      {"a control character", {0, 0}, "a\tb", nullptr, 1, "The project name must be one folder name."},
      {"empty", {0, 0}, "", nullptr, 1, "The project name must be one folder name."},
      {"workspaces cannot be made", {0, 0}, "fine", "workspaces", 1,
       "The workspaces folder cannot be made: the project is not created."},
      {"a project of that name", {0, 0}, "fine", "workspaces/fine/fine.prj", 1,
       "A project of that name exists: load it with Project > Load, or create one of another name."},
      {"a folder of the project that cannot be made", {0, 0}, "fine", "workspaces/fine/levels", 1,
       "A folder of the project cannot be made: the project is not created."},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.blocked) {
      fs::remove_all(root / "workspaces");
      fs::create_directories((root / c.blocked).parent_path());
      qx_test_writefile((root / c.blocked).string(), qx_test_bytes("kept"));
    }
    newprojectanswers::asked.clear();
    st()->projectfield = qx_field_new();
    qx_str_copy(st()->projectfilename, "old.prj");
    newprojectanswers::answers = c.answers;
    newprojectanswers::name = c.typed;
    newprojectanswers::dialog = c.dialog;
    const std::vector<std::string> said = qx_test_console([] { qx_baseed_projectcreate(); });
    const auto errors = std::count_if(said.begin(), said.end(), [](const std::string& line) {
      return line.rfind("qx_baseed_projectcreate() error: ", 0) == 0;
    });
    EXPECT_EQ(errors, c.errors);
    EXPECT_NE(st()->projectfield, nullptr) << "the open project stays";
    EXPECT_EQ(std::count(newprojectanswers::asked.begin(), newprojectanswers::asked.end(),
                         "Do you want to save your project and level?"),
              0);
    EXPECT_STREQ(st()->projectfilename, "old.prj");
    EXPECT_EQ(st()->nbbasic, 0);
    EXPECT_EQ(newprojectanswers::asked.back().rfind(c.told, 0), 0u) << newprojectanswers::asked.back();
    if (c.blocked) {
      EXPECT_EQ(qx_test_readfile((root / c.blocked).string()), qx_test_bytes("kept"));
      if (fs::is_directory(root / "workspaces")) {
        // What stood there before, and nothing more: the folders made on
        // the way were taken back.
        const fs::path file = fs::path(c.blocked).lexically_relative("workspaces");
        std::vector<std::string> stood;
        for (fs::path p = file; !p.empty(); p = p.parent_path()) stood.push_back(p.string() + (p == file ? "" : "/"));
        std::sort(stood.begin(), stood.end());
        EXPECT_EQ(workspace(), stood);
      }
      fs::remove_all(root / "workspaces");
      fs::create_directory(root / "workspaces");
    }
    EXPECT_TRUE(workspace().empty());
    qx_baseed_freeproject();
    fs::current_path(root);
  }
}

// On a fresh install the workspaces folder beside the start-up folder does
// not exist yet: the creation makes it, and the project made is one
// Project > Load lists and opens again.
TEST_F(qx_baseed_newproject, a_fresh_install_makes_the_workspaces_and_the_project_loads_again) {
  fs::remove(root / "workspaces");
  newprojectanswers::answers = {0, 0};
  newprojectanswers::name = "t1";
  qx_baseed_projectcreate();
  ASSERT_TRUE(fs::exists(root / "workspaces/t1/t1.prj"));
  EXPECT_EQ(newprojectanswers::asked, (std::vector<std::string>{kNewProjectContinue, kNewProjectName, kNewProjectTitle}));
  // Left as it was made, in the name order the editor mode's next pass
  // puts its scripts in, it holds no work to lose; a key added does.
  qx_baseed_update(nullptr);
  EXPECT_EQ(qx_baseed_unsaved(), 0);
  qx_field_insertkey(st()->projectfield, "extra", "1", "string");
  EXPECT_EQ(qx_baseed_unsaved(), 1);
  qx_baseed_freeproject();
  static std::vector<std::string> types;
  types.clear();
  auto load = +[]() -> int32_t {
    types.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), "t1/t1.prj");
    return 0;
  };
  qx_test_hook file("qx_winbox_fileselectcb", load);
  auto closelist = +[]() -> int32_t { return -1; };
  qx_test_hook select("qx_winbox_selectcb", closelist);
  // With no project open, projects are looked for in the workspaces folder.
  fs::current_path(root);
  qx_baseed_loadprojectfile(nullptr);
  EXPECT_EQ(types, std::vector<std::string>{"prj"});
  ASSERT_NE(st()->projectfield, nullptr);
  EXPECT_EQ(st()->nbbasic, 72);
  EXPECT_EQ(fs::canonical(st()->workingdirectory), fs::canonical(root / "workspaces/t1"));
}

// The file selectors open in the project's folder for each kind of file,
// the project's own folder for the others (and for a kind whose folder is
// missing); with no project open, projects in the workspaces folder.
TEST_F(qx_baseed_newproject, file_selectors_open_in_the_projects_folder_of_each_kind) {
  newprojectanswers::answers = {0, 0};
  newprojectanswers::name = "kinds";
  qx_baseed_projectcreate();
  fs::remove(root / "workspaces/kinds/videos");
  static std::string opened;
  auto where = +[]() -> int32_t {
    opened = fs::current_path().string();
    static_cast<char*>(qx_plugin_callbackgetvoidparameter(2))[0] = 0;
    return 0;
  };
  qx_test_hook file("qx_winbox_fileselectcb", where);
  const fs::path project = fs::canonical(root / "workspaces/kinds");
  const struct {
    const char* filters;
    const char* folder;
  } kinds[] = {{"bse", "levels"},
               {"wbr", "levels"},
               {"scn", "resources/models"},
               {"scn,axa,obj,rtg", "resources/models"},
               {"lmd,lmr,tga,iff,bmp,gif,pcx,*", "bitmaps"},
               {"kes,kex,kez", "basic"},
               {"kes,keh,etx,txt,*", "basic"},
               {"rsc", "sources"},
               {"gnd", "resources/levels"},
               {"wld", "resources/levels"},
               {"snd,wav", "sounds"},
               {"vid", ""},
               {"prj", ""},
               {"fld", ""},
               {"*", ""}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.filters);
    fs::current_path("/");
    char path[512] = {};
    qx_winbox_fileselect("Open", k.filters, path, -1, -1);
    EXPECT_EQ(fs::path(opened), k.folder[0] ? project / k.folder : project);
  }
  qx_baseed_freeproject();
  fs::current_path("/");
  char path[512] = {};
  qx_winbox_fileselect("Load project", "prj", path, -1, -1);
  EXPECT_EQ(fs::path(opened), fs::canonical(root / "workspaces"));
}

}  // namespace
