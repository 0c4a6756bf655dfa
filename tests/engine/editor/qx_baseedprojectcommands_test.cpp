// The project commands in a folder of their own, the dialogs answered by
// hooks: save with its backups, save as, load with the level chosen from
// the project's level keys, "autoloadconfig", names from the keys that
// leave the working directory, close and leaving the editor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kestools.h"
#include "qx_morvatin.h"
#include "qx_obj3drec.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_wbuilder.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

// The current folder, as the file API gives it (ending in "/").
std::string prjhere() {
  char here[512];
  qx_file_getcurrentdirectory(here);
  return here;
}

// The dialogs: the file selector's answer, the row chosen in "Select
// level" (-1 closes it), the request box's answer, and what each was shown;
// the folder each file selector opened in.
struct prjdialogs {
  static inline std::string file;
  static inline std::deque<std::string> files;  // answered first, one a selector
  static inline int32_t row = -1;
  static inline int32_t request = -1;
  static inline std::vector<std::string> asked;
  static inline std::vector<std::string> rows;
  static inline std::vector<std::string> opened;
  static inline void (*whenasked)() = nullptr;  // run as a request box is shown
  static int32_t fileselect() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    opened.push_back(prjhere());
    std::string answer = file;
    if (!files.empty()) answer = files.front(), files.pop_front();
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), answer.c_str());
    return 0;
  }
  static int32_t select() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    rows.clear();
    for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
      char text[512];
      int32_t v = 0, colour = 0;
      qx_winbox_getselect(i, &v, text, &colour);
      rows.emplace_back(text);
      if (i == row) qx_plugin_callbacksetintparameter(1, v);
    }
    return row;
  }
  static int32_t ask() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    if (whenasked) whenasked();
    return request;
  }
};

class qx_baseed_projectcommands : public qx_test_engine {
 protected:
  std::vector<std::unique_ptr<qx_test_hook>> hooks;
  void SetUp() override {
    qx_test_engine::SetUp();
    prjdialogs::asked.clear();
    prjdialogs::rows.clear();
    prjdialogs::opened.clear();
    prjdialogs::files.clear();
    prjdialogs::row = -1;
    prjdialogs::request = -1;
    prjdialogs::whenasked = nullptr;
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", prjdialogs::fileselect));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", prjdialogs::select));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", prjdialogs::ask));
  }
  void TearDown() override {
    qx_baseed_freeproject();
    qx_baseed_getstate()->projectfilename[0] = 0;
    hooks.clear();
    qx_test_engine::TearDown();
  }
  static qx_tbaseedstate* st() { return qx_baseed_getstate(); }
  // An open project "game.prj" of one level key, "levels/level01.bse", in
  // the current folder (its working directory, returned) and a new level
  // being edited, without a file yet.
  static std::string levelproject() {
    std::filesystem::create_directories("levels");
    st()->projectfield = qx_field_new();
    qx_field_insertkey(st()->projectfield, "level0", "levels/level01.bse", "string");
    qx_baseed_saveproject("game.prj");
    qx_str_copy(st()->projectfilename, "game.prj");
    const std::string here = prjhere();
    qx_baseed_projectsetworkingdirectory(here.c_str());
    st()->base = qx_baseed_newbase(nullptr);
    return here;
  }
  // A project of the given level keys and "autoloadconfig" saved as
  // game.prj, and a level file "level.bse" named "first".
  void project(const std::vector<std::string>& levels, const char* autoload) {
    qx_tbase* l = qx_baseed_newbase(nullptr);
    qx_base_setname(l, "first");
    qx_base_save(l, "level.bse");
    qx_base_free(l);
    st()->projectfield = qx_field_new();
    for (size_t i = 0; i < levels.size(); ++i)
      qx_field_insertkey(st()->projectfield, ("level" + std::to_string(i)).c_str(), levels[i].c_str(), "string");
    qx_field_insertkey(st()->projectfield, "autoloadconfig", autoload, "bool");
    qx_baseed_saveproject("game.prj");
    qx_baseed_freeproject();
  }
};

TEST_F(qx_baseed_projectcommands, load_offers_the_level_keys_and_loads_the_chosen_level) {
  project({"level.bse,,", "../outside.bse", "/etc/abs.bse", "missing.bse"}, "0");
  // The level file is kept with its whole path; a missing one is said.
  const std::string here = prjhere();
  const std::string notyet = "The level file does not exist yet:\n" + here +
                             "missing.bse\nMake the level (File > New base): Project > Save writes it there.";
  struct loadcase {
    const char* name;
    int32_t row;
    bool loaded;             // a level being edited after
    std::string basefile;
    size_t lines;            // console lines printed
    std::vector<std::string> asked;
  };
  const std::vector<std::string> asked = {"Load project", "Select level"};
  const loadcase cases[] = {
      {"the first level", 0, true, here + "level.bse", 0, asked},
      {"a name above the working directory", 1, false, "", 1, asked},
      {"an absolute name", 2, false, "", 1, asked},
      {"a missing file", 3, false, here + "missing.bse", 0, {"Load project", "Select level", notyet}},
      {"the list closed", -1, false, "", 0, asked},
  };
  for (const loadcase& c : cases) {
    SCOPED_TRACE(c.name);
    prjdialogs::asked.clear();
    prjdialogs::file = "game.prj";
    prjdialogs::row = c.row;
    qx_tbase* got = nullptr;
    std::vector<std::string> printed = qx_test_printed([&] { got = qx_baseed_loadprojectfile(nullptr); });
    EXPECT_EQ(prjdialogs::asked, c.asked);
    // Each row the level's file, without the grid and helper elements.
    EXPECT_EQ(prjdialogs::rows,
              (std::vector<std::string>{"level.bse", "../outside.bse", "/etc/abs.bse", "missing.bse"}));
    EXPECT_EQ(got, st()->base);
    EXPECT_EQ(got != nullptr, c.loaded);
    if (got) {
      EXPECT_STREQ(qx_base_getname(got), "first");
    }
    EXPECT_EQ(st()->basefilename, c.basefile);
    EXPECT_STREQ(st()->projectfilename, "game.prj");
    EXPECT_EQ(printed.size(), c.lines);
    EXPECT_EQ(qx_winbox_getnbselect(), 0);
    // Nothing changed since the load: closing asks nothing.
    prjdialogs::asked.clear();
    qx_baseed_closeproject(nullptr);
    EXPECT_TRUE(prjdialogs::asked.empty()) << ::testing::PrintToString(prjdialogs::asked);
    EXPECT_EQ(st()->base, nullptr);
  }
  // A cancelled selector leaves no project and answers the level given.
  prjdialogs::file = "";
  qx_tbase* mine = qx_base_new();
  EXPECT_EQ(qx_baseed_loadprojectfile(mine), mine);
  qx_base_free(mine);
}

TEST_F(qx_baseed_projectcommands, autoloadconfig_reads_and_writes_project_cfg) {
  for (const char* autoload : {"0", "1"}) {
    SCOPED_TRACE(autoload);
    project({"level.bse"}, autoload);
    // The text replaces the project field's keys: it keeps the key on.
    qx_test_writefile("project.cfg", qx_test_bytes(std::string("assetfield\nfromcfg(\"1\",\"int\")\nautoloadconfig(\"") +
                                                   autoload + "\",\"bool\")\nendassetfield"));
    prjdialogs::file = "game.prj";
    prjdialogs::row = 0;
    qx_baseed_loadprojectfile(nullptr);
    bool on = autoload[0] == '1';
    EXPECT_EQ(qx_field_getkeyindex(st()->projectfield, "fromcfg") >= 0, on);
    // The save writes project.cfg again only when the key is on.
    qx_test_writefile("project.cfg", qx_test_bytes("untouched"));
    if (!on) qx_field_insertkey(st()->projectfield, "x", "1", "int");
    qx_baseed_saveprojectfile();
    std::vector<uint8_t> cfg = qx_test_readfile("project.cfg");
    EXPECT_EQ(std::string(cfg.begin(), cfg.end()) == "untouched", !on);
    prjdialogs::request = -1;
    qx_baseed_closeproject(nullptr);
  }
}

TEST_F(qx_baseed_projectcommands, save_keeps_backups_and_save_as_names_the_project) {
  project({"level.bse"}, "0");
  prjdialogs::file = "game.prj";
  prjdialogs::row = 0;
  qx_baseed_loadprojectfile(nullptr);
  std::vector<uint8_t> first = qx_test_readfile("game.prj");
  std::vector<uint8_t> level = qx_test_readfile("level.bse");
  qx_field_insertkey(st()->projectfield, "more", "1", "int");
  qx_baseed_saveprojectfile();
  EXPECT_EQ(qx_test_readfile("game.prj.bak"), first);
  EXPECT_EQ(qx_test_readfile("level.bse.bak"), level);
  EXPECT_NE(qx_test_readfile("game.prj"), first);
  // Save as: the chosen name becomes the project file; the level stays.
  prjdialogs::asked.clear();
  prjdialogs::file = "other.prj";
  qx_baseed_saveasprojectfile();
  EXPECT_EQ(prjdialogs::asked, std::vector<std::string>{"Save project"});
  EXPECT_STREQ(st()->projectfilename, "other.prj");
  EXPECT_EQ(qx_test_readfile("other.prj"), qx_test_readfile("game.prj"));
  // A project without a file there saves through the selector.
  qx_test_writefile("other.prj", {});
  prjdialogs::file = "third.prj";
  qx_baseed_saveprojectfile();
  EXPECT_STREQ(st()->projectfilename, "third.prj");
  EXPECT_GT(qx_test_readfile("third.prj").size(), 8u);
}

TEST_F(qx_baseed_projectcommands, close_without_a_project_asks_nothing_and_exit_frees_everything) {
  st()->base = qx_base_new();
  qx_str_copy(st()->basefilename, "a.bse");
  qx_str_copy(st()->password, "secret");
  qx_baseed_closeproject(nullptr);
  EXPECT_TRUE(prjdialogs::asked.empty());
  EXPECT_EQ(st()->base, nullptr);
  for (char c : st()->password) ASSERT_EQ(c, 0);
  qx_tworld3d* world = qx_world3d_createemptyworld3d();
  qx_baseed_setptrworld3d(world);
  qx_str_copy(st()->world3dfilename, "w.wld");
  qx_baseed_exit();
  EXPECT_EQ(st()->world3d, nullptr);
  EXPECT_STREQ(st()->world3dfilename, "");
  EXPECT_EQ(qx_world3d_find(world), nullptr);
}

// The world-builder grid named by the chosen level key is loaded with the
// level, saved beside it with its backup, and freed with the project.
TEST_F(qx_baseed_projectcommands, the_levels_world_builder_grid_goes_with_the_project) {
  static std::vector<int32_t> sizes;
  sizes = {3, 2, 256};
  {
    int32_t (*answer)() = [] {
      qx_plugin_callbacksetintparameter(1, sizes.front());
      sizes.erase(sizes.begin());
      return 0;
    };
    qx_test_hook modify("qx_winbox_modifycb", answer);
    qx_wbuilder_new();
  }
  ASSERT_EQ(qx_wbuilder_getstate()->nbblockx, 3);
  ASSERT_EQ(qx_wbuilder_save("grid.wbr"), 0);
  qx_wbuilder_free();
  const std::vector<uint8_t> saved = qx_test_readfile("grid.wbr");
  project({"level.bse,grid.wbr,"}, "0");
  prjdialogs::file = "game.prj";
  prjdialogs::row = 0;
  qx_baseed_loadprojectfile(nullptr);
  EXPECT_EQ(st()->wbuilderfilename, prjhere() + "grid.wbr");
  ASSERT_EQ(qx_wbuilder_getstate()->nbblockx, 3);
  EXPECT_EQ(qx_wbuilder_getstate()->nbblocky, 2);
  qx_wbuilder_getblock(2, 1)->floorheight = 5;
  qx_baseed_saveprojectfile();
  EXPECT_EQ(qx_test_readfile("grid.wbr.bak"), saved);
  prjdialogs::request = -1;
  qx_baseed_closeproject(nullptr);
  EXPECT_EQ(qx_wbuilder_getstate()->nbblockx, 0) << "freed with the project";
  EXPECT_EQ(qx_wbuilder_getstate()->block, nullptr);
  qx_wbuilder_load("grid.wbr");
  ASSERT_NE(qx_wbuilder_getblock(2, 1), nullptr);
  EXPECT_EQ(qx_wbuilder_getblock(2, 1)->floorheight, 5) << "the edited grid was saved";
  qx_wbuilder_free();
}

// A save that fails never ends in a lost level. Each command that lets go
// of the project (leaving, Project > Close, Load and Create), answered Ok
// to "save your project and level?", with the new level named where no file
// can be written (a folder that is not there, a name longer than the system
// takes), shows the file and why in a box and frees nothing: the project
// and its level stay, the name is forgotten, and the project saved on the
// way names no level file that was not written. Named well, leaving writes
// the level and the project that names it, then lets go.
TEST_F(qx_baseed_projectcommands, a_failed_save_keeps_the_project_and_its_level) {
  struct failname {
    std::string file;
    const char* why;
  };
  // Typed in the level selector, which opens in the project's levels folder.
  const failname names[] = {{"nowhere/one.bse", "No such file or directory"},
                            {std::string(300, 'n') + ".bse", "File name too long"}};
  struct command {
    const char* what;
    void (*run)();
    const char* notasked;  // what the command goes on to ask once the project is closed
  };
  // Load asks for the project first (this one), Create for the new
  // project's name ("fresh", made beside the start-up folder "engine"):
  // the save question comes once they are settled.
  const command commands[] = {
      {"leave", [] { EXPECT_EQ(qx_baseed_leave(), -1); }, nullptr},
      {"close", [] { qx_baseed_closeproject(nullptr); }, nullptr},
      {"load",
       [] {
         prjdialogs::files = {"game.prj"};
         EXPECT_EQ(qx_baseed_loadprojectfile(st()->base), st()->base);
       },
       "Select level"},
      {"create",
       [] {
         std::filesystem::create_directory("engine");
         char startup[512];
         qx_str_copy(startup, qx_morvatin_getstartupdirectory());
         qx_str_copy(qx_morvatin_getstartupdirectory(), (prjhere() + "engine/").c_str());
         auto name = +[]() -> int32_t {
           qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), "fresh");
           return 0;
         };
         const std::string here = prjhere();
         {
           qx_test_hook typed("qx_winbox_stringmodifycb", name);
           qx_baseed_projectcreate();
         }
         qx_str_copy(qx_morvatin_getstartupdirectory(), startup);
         EXPECT_FALSE(std::filesystem::exists(here + "workspaces/fresh")) << "the folders made for it taken back";
         qx_file_setcurrentdirectory(here.c_str());
       },
       nullptr},
  };
  prjdialogs::request = 0;
  for (const command& c : commands)
    for (const failname& n : names) {
      SCOPED_TRACE(std::string(c.what) + " " + n.file.substr(0, 30));
      qx_baseed_freeproject();
      const std::string here = levelproject();
      qx_tbase* level = st()->base;
      qx_base_insertlight(level, "lamp");
      prjdialogs::file = n.file;
      prjdialogs::asked.clear();
      c.run();
      ASSERT_NE(st()->projectfield, nullptr) << "the project stays open";
      EXPECT_EQ(st()->base, level) << "with its level";
      EXPECT_EQ(qx_base_getnblight(level), 1);
      EXPECT_STREQ(st()->basefilename, "") << "the unwritten name forgotten";
      const std::string box = "The file could not be written:\n" + here + "levels/" + n.file + "\n" + n.why +
                              ".\nNothing was closed: save under another name (File > Save as base), or try again.";
      EXPECT_EQ(std::count(prjdialogs::asked.begin(), prjdialogs::asked.end(), box), 1)
          << ::testing::PrintToString(prjdialogs::asked);
      if (c.notasked) { EXPECT_EQ(std::count(prjdialogs::asked.begin(), prjdialogs::asked.end(), c.notasked), 0); }
      EXPECT_EQ(qx_field_getkeyindex(st()->projectfield, "level1"), -1) << "no level key for the unwritten file";
      const std::vector<uint8_t> prj = qx_test_readfile("game.prj");
      EXPECT_EQ(std::search(prj.begin(), prj.end(), n.file.begin(), n.file.end()), prj.end());
      EXPECT_FALSE(std::filesystem::exists("levels/nowhere"));
    }
  prjdialogs::file = "kept.bse";
  EXPECT_EQ(qx_baseed_leave(), 0);
  EXPECT_EQ(st()->projectfield, nullptr);
  EXPECT_EQ(st()->base, nullptr);
  const std::vector<uint8_t> prj = qx_test_readfile("game.prj");
  const std::string kept = "levels/kept.bse";
  EXPECT_NE(std::search(prj.begin(), prj.end(), kept.begin(), kept.end()), prj.end()) << "the project names it";
  qx_tbase* back = qx_base_load("levels/kept.bse");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qx_base_getnblight(back), 1);
  qx_base_free(back);
}

// Project > Save over a level file that cannot be replaced: the old file
// stays whole under its name while the retry question is asked, naming the
// file and why (a level without its world fails the save without touching
// the disk: the file is not read only); Ok saves again, Cancel leaves the
// old file.
TEST_F(qx_baseed_projectcommands, a_save_that_fails_keeps_the_old_level_file_and_offers_a_retry) {
  static std::vector<uint8_t> old, seen;
  static qx_tworld3d* world = nullptr;
  const std::string question = "Base could not be written, do you want to retry?\n" + prjhere() +
                               "levels/level01.bse\nThe level has no world to be saved in.";
  for (const int32_t answer : {0, -1}) {
    SCOPED_TRACE(answer == 0 ? "Ok" : "Cancel");
    qx_baseed_freeproject();
    levelproject();
    qx_tbase* level = st()->base;
    qx_str_copy(st()->basefilename, "levels/level01.bse");
    ASSERT_EQ(qx_base_save(level, st()->basefilename), 0);
    old = qx_test_readfile("levels/level01.bse");
    qx_base_insertlight(level, "lamp");
    world = level->world;
    level->world = nullptr;
    prjdialogs::request = answer;
    prjdialogs::asked.clear();
    seen.clear();
    // What the disk holds while the question is asked; Ok gives the level
    // its world back, so that the save tried again can succeed.
    prjdialogs::whenasked = [] {
      seen = qx_test_readfile("levels/level01.bse");
      if (prjdialogs::request == 0) qx_baseed_getstate()->base->world = world;
    };
    qx_baseed_saveprojectfile();
    prjdialogs::whenasked = nullptr;
    level->world = world;
    EXPECT_EQ(std::count(prjdialogs::asked.begin(), prjdialogs::asked.end(), question), 1)
        << ::testing::PrintToString(prjdialogs::asked);
    EXPECT_EQ(seen, old) << "the old file whole under its name while asking";
    EXPECT_EQ(qx_test_readfile("levels/level01.bse.bak"), old);
    qx_tbase* back = qx_base_load("levels/level01.bse");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(qx_base_getnblight(back), answer == 0 ? 1 : 0);
    qx_base_free(back);
  }
}

// Without a project, leaving offers the level alone; its save failing keeps
// it (and the name it had, none here); saved under a good name, leaving
// goes on.
TEST_F(qx_baseed_projectcommands, leaving_with_a_loose_level_whose_save_fails_keeps_it) {
  st()->base = qx_baseed_newbase(nullptr);
  qx_base_insertlight(st()->base, "lamp");
  prjdialogs::request = 0;
  prjdialogs::file = "nowhere/loose.bse";
  EXPECT_EQ(qx_baseed_leave(), -1);
  EXPECT_NE(st()->base, nullptr);
  EXPECT_STREQ(st()->basefilename, "");
  EXPECT_EQ(prjdialogs::asked.front(), "Do you want to save your level?");
  EXPECT_EQ(prjdialogs::asked.back().rfind("The file could not be written:\n" + prjhere() + "nowhere/loose.bse\n", 0),
            0u);
  prjdialogs::file = "loose.bse";
  EXPECT_EQ(qx_baseed_leave(), 0);
  EXPECT_EQ(st()->base, nullptr);
  EXPECT_GT(qx_file_getsize("loose.bse"), 0);
}

// The editor's end when nothing can be asked: the level, the project and
// the grid written as recovery copies beside their files (".recovery"
// before the extension; "recovery.bse" where the level has no file), each
// under a name no file has (".recovery.1", ".recovery.2", ... past an
// earlier copy or a link, which keep what they hold), in the user's data
// folder where its own folder cannot be written, each said on the console
// with its name from the root; then everything is let go of, without a
// question.
TEST_F(qx_baseed_projectcommands, recovery_copies_beside_the_files_then_everything_let_go) {
  struct recovercase {
    const char* what;
    bool project;
    const char* levelfile;  // "" for a level never saved
    std::vector<std::string> kept;  // from the working folder, or the root
    int32_t lost;
  };
  const std::string here = prjhere();
  // The user's data folder, in the test's own folder.
  struct datahome {
    explicit datahome(const std::string& path) { setenv("XDG_DATA_HOME", path.c_str(), 1); }
    ~datahome() { unsetenv("XDG_DATA_HOME"); }
  } home(here + "data");
  const std::string data = std::string(qx_driver_getsavefolder()) + "/";
  ASSERT_EQ(data.rfind(here, 0), 0u) << data;
  const recovercase cases[] = {
      {"a project and its level", true, "levels/level01.bse",
       {"levels/level01.recovery.bse", "game.recovery.prj"}, 0},
      {"a level without a file", false, "", {"recovery.bse"}, 0},
      {"a level whose copy's names are taken", false, "levels/level01.bse", {"levels/level01.recovery.2.bse"}, 0},
      {"a level whose folder is gone", false, "gone/level.bse", {data + "level.recovery.bse"}, 0},
  };
  for (const recovercase& c : cases) {
    SCOPED_TRACE(c.what);
    const bool taken = std::string(c.what).find("taken") != std::string::npos;
    if (taken) {
      std::filesystem::create_directories("levels");
      qx_test_writefile("levels/level01.recovery.bse", qx_test_bytes("an earlier copy"));
      qx_test_writefile("elsewhere.bse", qx_test_bytes("the designer's level"));
      std::filesystem::create_symlink("../elsewhere.bse", "levels/level01.recovery.1.bse");
    }
    if (c.project) {
      levelproject();
    } else {
      st()->base = qx_baseed_newbase(nullptr);
      qx_baseed_projectsetworkingdirectory(here.c_str());
    }
    if (c.levelfile[0]) qx_str_copy(st()->basefilename, (here + c.levelfile).c_str());
    qx_base_insertlight(st()->base, "lamp");
    int32_t lost = -1;
    const std::vector<std::string> printed = qx_test_printed([&] { lost = qx_baseed_recover(); }, true);
    EXPECT_EQ(lost, c.lost);
    EXPECT_TRUE(prjdialogs::asked.empty()) << "nothing asked";
    EXPECT_EQ(st()->base, nullptr);
    EXPECT_EQ(st()->projectfield, nullptr);
    std::vector<std::string> said;
    for (const std::string& k : c.kept) {
      const std::string what = k.find(".prj") != std::string::npos ? "project" : "level";
      said.push_back("qx_baseed_recover(): the " + what + " is kept as: " + (k[0] == '/' ? "" : here) + k);
      EXPECT_GT(qx_file_getsize(k.c_str()), 0) << k;
    }
    for (const std::string& line : said)
      EXPECT_EQ(std::count(printed.begin(), printed.end(), line), 1) << ::testing::PrintToString(printed);
    EXPECT_EQ(std::count_if(printed.begin(), printed.end(),
                            [](const std::string& l) { return l.find("could not be kept") != std::string::npos; }),
              c.lost)
        << ::testing::PrintToString(printed);
    if (taken) {
      EXPECT_EQ(qx_test_readfile("levels/level01.recovery.bse"), qx_test_bytes("an earlier copy"));
      EXPECT_EQ(qx_test_readfile("elsewhere.bse"), qx_test_bytes("the designer's level"));
      EXPECT_EQ(std::filesystem::read_symlink("levels/level01.recovery.1.bse"), "../elsewhere.bse");
    }
    if (!c.kept.empty() && c.kept[0].find(".bse") != std::string::npos) {
      qx_tbase* back = qx_base_load(c.kept[0].c_str());
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(qx_base_getnblight(back), 1) << "the level as it was edited";
      qx_base_free(back);
    }
  }
}

// Leaving the editor deletes the script plug-ins, last first, each running
// its uninstall.
TEST_F(qx_baseed_projectcommands, exit_deletes_the_script_plugins_last_first) {
  for (const char* name : {"One", "Two"}) {
    const std::string source = std::string("install:\nend 0\nuninstall:\ncallcfunction qx_winbox_printconsol, string::") +
                               name + "\nend 0\ngetname:\nend 0\nmain:\nend 0\n";
    std::string error;
    qx_tkesclass* c = qx_test_kesasm(name, source.c_str(), &error);
    ASSERT_NE(c, nullptr) << error;
    qx_kestools_ginstall(c);
    qx_morvatin_insertplugin(c);
  }
  ASSERT_EQ(qx_morvatin_getnbplugin(), 2);
  EXPECT_EQ(qx_test_console([] { qx_baseed_exit(); }), (std::vector<std::string>{"Two", "One"}));
  EXPECT_EQ(qx_morvatin_getnbplugin(), 0);
}

TEST_F(qx_baseed_projectcommands, the_working_directory) {
  std::string longname(600, 'd');
  qx_baseed_projectsetworkingdirectory(longname.c_str());
  EXPECT_EQ(std::string(qx_baseed_projectgetworkingdirectory()), longname.substr(0, 511));
  qx_baseed_projectsetworkingdirectory("");
  char before[512], after[512];
  qx_file_getcurrentdirectory(before);
  qx_baseed_projectgotoworkingdirectory();
  qx_file_getcurrentdirectory(after);
  EXPECT_STREQ(before, after);
  prjdialogs::file = "";
  qx_baseed_projectselectworkingdirectory();
  EXPECT_EQ(prjdialogs::asked, std::vector<std::string>{"Set working directory"});
  EXPECT_STREQ(qx_baseed_projectgetworkingdirectory(), before);
}

// Level edits are not lost between a project's save and its load: the
// level file is kept whole, so the save writes where File > Save base put it
// whatever folder the last selector left current, and the load opens it by
// the project's level key.
TEST_F(qx_baseed_projectcommands, level_edits_survive_save_and_load_whatever_folder_is_current) {
  std::filesystem::create_directories("elsewhere");
  const std::string here = levelproject();
  prjdialogs::file = "level01.bse";
  qx_baseed_saveasbase(st()->base);
  EXPECT_EQ(prjdialogs::opened, std::vector<std::string>{here + "levels/"}) << "the project's levels folder";
  EXPECT_EQ(st()->basefilename, here + "levels/level01.bse");
  qx_base_insertlight(st()->base, "lamp");
  ASSERT_EQ(chdir((here + "elsewhere").c_str()), 0);
  qx_baseed_saveprojectfile();
  EXPECT_FALSE(std::filesystem::exists(here + "level01.bse"));
  EXPECT_FALSE(std::filesystem::exists(here + "elsewhere/level01.bse"));
  prjdialogs::request = -1;
  qx_baseed_closeproject(nullptr);
  ASSERT_EQ(chdir((here + "elsewhere").c_str()), 0);
  // The selector's plug-in names the project file with its folder.
  prjdialogs::file = here + "game.prj";
  prjdialogs::row = 0;
  qx_tbase* loaded = qx_baseed_loadprojectfile(nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(qx_base_getnamedlight(loaded, "lamp"), nullptr) << "the light added before the save";
  EXPECT_STREQ(st()->workingdirectory, here.c_str());
  EXPECT_STREQ(st()->projectfilename, "game.prj");
  EXPECT_EQ(st()->basefilename, here + "levels/level01.bse");
}

// A level without a file yet is not dropped by the project's save: it is
// named in the project's levels folder (a cancel leaves it unsaved) and
// listed as the project's next level, once; the load offers it. So is a
// level whose file lies outside the project's folder.
TEST_F(qx_baseed_projectcommands, a_level_without_a_file_is_named_and_listed_by_the_save) {
  const std::string here = levelproject();
  prjdialogs::file = "";
  qx_baseed_saveprojectfile();
  EXPECT_EQ(prjdialogs::asked, std::vector<std::string>{"Save base"});
  EXPECT_EQ(prjdialogs::opened, std::vector<std::string>{here + "levels/"});
  EXPECT_STREQ(st()->basefilename, "");
  EXPECT_EQ(qx_field_getkeyindex(st()->projectfield, "level1"), -1);
  EXPECT_TRUE(std::filesystem::is_empty("levels"));
  prjdialogs::file = "castle.bse";
  qx_baseed_saveprojectfile();
  EXPECT_EQ(st()->basefilename, here + "levels/castle.bse");
  EXPECT_TRUE(std::filesystem::exists(here + "levels/castle.bse"));
  EXPECT_STREQ(qx_field_getnamedkeyvalue(st()->projectfield, "level1"), "levels/castle.bse");
  prjdialogs::asked.clear();
  qx_baseed_saveprojectfile();
  EXPECT_TRUE(prjdialogs::asked.empty()) << "named once";
  EXPECT_EQ(qx_field_getkeyindex(st()->projectfield, "level2"), -1) << "listed once";
  // A level whose file lies outside the project's folder (the working
  // directory moved into inner/, where no key lists it): a box says why
  // and the level is to be named in the folder; a cancel writes and lists
  // nothing, the level keeping its file.
  std::filesystem::create_directories("inner");
  qx_baseed_projectsetworkingdirectory((here + "inner/").c_str());
  qx_str_copy(st()->projectfilename, (here + "game.prj").c_str());
  prjdialogs::file = "";
  qx_baseed_saveprojectfile();
  EXPECT_EQ(prjdialogs::asked, (std::vector<std::string>{"The level's file lies outside the project's folder:\n" +
                                                              here +
                                                              "levels/castle.bse\nThe project lists files of its "
                                                              "own folder only: name the level in it.",
                                                          "Save base"}));
  EXPECT_EQ(st()->basefilename, here + "levels/castle.bse");
  EXPECT_EQ(qx_field_getkeyindex(st()->projectfield, "level2"), -1);
  qx_baseed_closeproject(nullptr);
  prjdialogs::file = here + "game.prj";
  prjdialogs::row = 1;
  ASSERT_NE(qx_baseed_loadprojectfile(nullptr), nullptr);
  EXPECT_EQ(prjdialogs::rows, (std::vector<std::string>{"levels/level01.bse", "levels/castle.bse"}));
}

// A level key whose file does not load: said with the file and why (noted
// for the editor mode's box), and the project's save leaves that file as it
// is (no level is being edited to put in its place).
TEST_F(qx_baseed_projectcommands, a_level_that_does_not_load_is_said_and_kept) {
  project({"broken.bse"}, "0");
  qx_test_writefile("broken.bse", qx_test_bytes("not a level"));
  prjdialogs::file = "game.prj";
  prjdialogs::row = 0;
  const int32_t before = qx_file_getnotread()->count;
  EXPECT_EQ(qx_baseed_loadprojectfile(nullptr), nullptr);
  EXPECT_EQ(prjdialogs::asked.back(), "Select level");
  EXPECT_EQ(qx_file_getnotread()->count, before + 1);
  EXPECT_EQ(qx_file_getnotread()->path, prjhere() + "broken.bse");
  EXPECT_STREQ(qx_file_getnotread()->reason, "damaged or not a level file");
  qx_baseed_saveprojectfile();
  EXPECT_EQ(qx_test_readfile("broken.bse"), qx_test_bytes("not a level"));
  EXPECT_FALSE(std::filesystem::exists("broken.bse.bak"));
}

// Project > Load lets the open project go only once the file chosen holds a
// project: cancelled, a name that is nowhere, a file of text or an empty
// one leave the project and its level as they were, the unsaved light
// included, and nothing is asked about saving; the file that is no project
// is said with the file and why.
TEST_F(qx_baseed_projectcommands, a_refused_load_keeps_the_open_project_and_level) {
  qx_test_writefile("text.prj", qx_test_bytes("not a project\n"));
  qx_test_writefile("empty.prj", {});
  const struct {
    const char* answer;
    const char* why;  // the read said failed; null: none
  } cases[] = {{"", nullptr}, {"nowhere.prj", nullptr}, {"text.prj", "not a project file"}, {"empty.prj", "empty file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    qx_baseed_freeproject();
    const std::string here = levelproject();
    qx_tfield* project = st()->projectfield;
    qx_tbase* level = st()->base;
    qx_base_insertlight(level, "lamp");
    prjdialogs::asked.clear();
    prjdialogs::files = {c.answer};
    prjdialogs::request = 0;
    const int32_t before = qx_file_getnotread()->count;
    EXPECT_EQ(qx_baseed_loadprojectfile(level), level);
    EXPECT_EQ(st()->projectfield, project);
    EXPECT_EQ(st()->base, level);
    EXPECT_EQ(qx_base_getnblight(level), 1);
    EXPECT_EQ(qx_baseed_unsaved(), 1) << "still unsaved";
    EXPECT_EQ(std::count(prjdialogs::asked.begin(), prjdialogs::asked.end(),
                         "Do you want to save your project and level?"),
              0);
    EXPECT_EQ(qx_file_getnotread()->count, before + (c.why ? 1 : 0));
    if (c.why) {
      EXPECT_EQ(qx_file_getnotread()->path, here + c.answer);
      EXPECT_STREQ(qx_file_getnotread()->reason, c.why);
    }
  }
}

// A save clears what it saved: right after Project > Save, closing,
// loading and leaving let the project go without asking; a light added
// after the save is asked about.
TEST_F(qx_baseed_projectcommands, after_a_save_letting_go_asks_only_about_a_change) {
  const struct {
    const char* what;
    void (*run)();
  } commands[] = {
      {"close", [] { qx_baseed_closeproject(nullptr); }},
      {"load",
       [] {
         prjdialogs::files = {"game.prj"};
         prjdialogs::row = -1;
         qx_baseed_loadprojectfile(st()->base);
       }},
      {"leave", [] { EXPECT_EQ(qx_baseed_leave(), 0); }},
  };
  for (const auto& c : commands)
    for (const bool changed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (changed ? " after a change" : " right after the save"));
      qx_baseed_freeproject();
      levelproject();
      qx_base_insertlight(st()->base, "lamp");
      prjdialogs::files = {"one.bse"};  // the selector opens in levels/
      qx_baseed_saveprojectfile();
      ASSERT_EQ(qx_baseed_unsaved(), 0);
      if (changed) qx_base_insertlight(st()->base, "later");
      prjdialogs::asked.clear();
      prjdialogs::request = -1;  // asked: not saved
      c.run();
      EXPECT_EQ(std::count(prjdialogs::asked.begin(), prjdialogs::asked.end(),
                           "Do you want to save your project and level?"),
                changed ? 1 : 0)
          << ::testing::PrintToString(prjdialogs::asked);
    }
}

// The grid of a level key saved by the world builder under another name is
// the one Project > Save lists in that key, and the one loaded next time; a
// grid the builder cannot load leaves the grid and its file as they were
// (said); a new level's grid saved by the builder is listed with it.
TEST_F(qx_baseed_projectcommands, the_project_lists_the_grid_the_world_builder_last_wrote) {
  static std::vector<int32_t> sizes;
  sizes = {3, 2, 256};
  {
    int32_t (*answer)() = [] {
      qx_plugin_callbacksetintparameter(1, sizes.front());
      sizes.erase(sizes.begin());
      return 0;
    };
    qx_test_hook modify("qx_winbox_modifycb", answer);
    qx_wbuilder_new();
  }
  std::filesystem::create_directories("levels");
  ASSERT_EQ(qx_wbuilder_save("levels/grid.wbr"), 0);
  qx_wbuilder_free();
  qx_tbase* l = qx_baseed_newbase(nullptr);
  qx_base_save(l, "levels/level01.bse");
  qx_base_free(l);
  st()->projectfield = qx_field_new();
  qx_field_insertkey(st()->projectfield, "level0", "levels/level01.bse,levels/grid.wbr", "string");
  qx_baseed_saveproject("game.prj");
  qx_baseed_freeproject();
  const std::string here = prjhere();
  qx_test_writefile("levels/text.wbr", qx_test_bytes("no grid here"));
  prjdialogs::file = "game.prj";
  prjdialogs::row = 0;
  qx_baseed_loadprojectfile(nullptr);
  ASSERT_EQ(qx_wbuilder_getstate()->nbblockx, 3);
  prjdialogs::files = {here + "levels/text.wbr"};
  const int32_t before = qx_file_getnotread()->count;
  qx_wbuilder_editorload();
  EXPECT_EQ(qx_file_getnotread()->count, before + 1);
  EXPECT_STREQ(qx_file_getnotread()->reason, "damaged or not a world builder file");
  EXPECT_EQ(qx_wbuilder_getstate()->nbblockx, 3) << "the grid kept";
  EXPECT_EQ(st()->wbuilderfilename, here + "levels/grid.wbr");
  prjdialogs::files = {here + "levels/grid2.wbr"};
  qx_wbuilder_editorsaveas();
  EXPECT_EQ(st()->wbuilderfilename, here + "levels/grid2.wbr");
  qx_baseed_saveprojectfile();
  EXPECT_STREQ(qx_field_getnamedkeyvalue(st()->projectfield, "level0"), "levels/level01.bse,levels/grid2.wbr");
  // A new level, its grid made anew and saved by the builder: listed with it.
  st()->base = qx_baseed_newbase(st()->base);
  prjdialogs::files = {here + "levels/grid3.wbr", here + "levels/two.bse"};
  qx_wbuilder_editorsaveas();
  qx_baseed_saveprojectfile();
  EXPECT_STREQ(qx_field_getnamedkeyvalue(st()->projectfield, "level1"), "levels/two.bse,levels/grid3.wbr");
  prjdialogs::request = -1;
  qx_baseed_freeproject();
  prjdialogs::row = 0;
  qx_baseed_loadprojectfile(nullptr);
  EXPECT_EQ(st()->wbuilderfilename, here + "levels/grid2.wbr") << "the grid last written loads next time";
  EXPECT_EQ(qx_wbuilder_getstate()->nbblockx, 3);
  qx_baseed_freeproject();
}

// A name typed in the selector that opens in the workspaces folder: the
// project of that name in its own folder is loaded; a name that is nowhere
// is said, and no project is opened.
TEST_F(qx_baseed_projectcommands, a_typed_project_name_is_looked_for_in_its_own_folder) {
  const std::string workspaces = prjhere();
  std::filesystem::create_directories("castle");
  ASSERT_EQ(chdir("castle"), 0);
  project({"level.bse"}, "0");
  std::filesystem::rename("game.prj", "castle.prj");
  ASSERT_EQ(chdir(workspaces.c_str()), 0);
  struct namecase {
    const char* typed;
    bool found;
  } cases[] = {{"castle.prj", true}, {"castle/castle.prj", true}, {"keep.prj", false}, {"moat/keep.prj", false}};
  for (const namecase& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(chdir(workspaces.c_str()), 0);
    prjdialogs::asked.clear();
    prjdialogs::file = c.typed;
    prjdialogs::row = 0;
    qx_baseed_loadprojectfile(nullptr);
    if (c.found) {
      EXPECT_STREQ(st()->projectfilename, "castle.prj");
      EXPECT_EQ(prjhere(), workspaces + "castle/");
      ASSERT_NE(st()->base, nullptr);
      EXPECT_STREQ(qx_base_getname(st()->base), "first");
      EXPECT_EQ(prjdialogs::asked, (std::vector<std::string>{"Load project", "Select level"}));
    } else {
      EXPECT_EQ(st()->projectfield, nullptr);
      EXPECT_EQ(st()->base, nullptr);
      const std::string said = "The project is not found:\n" + workspaces + c.typed +
                               "\nChoose its .prj file in its folder, or type its name.";
      EXPECT_EQ(prjdialogs::asked, (std::vector<std::string>{"Load project", said}));
    }
    prjdialogs::request = -1;
    qx_baseed_closeproject(nullptr);
  }
}

}  // namespace

// What the window's close asks about: the project or the level differing
// from its file, or a level never saved that holds something; each save
// makes the state clean again, and every edit after it counts.
TEST_F(qx_baseed_projectcommands, unsaved_work_is_what_differs_from_the_files) {
  EXPECT_EQ(qx_baseed_unsaved(), 0) << "nothing open";
  st()->base = qx_baseed_newbase(nullptr);
  EXPECT_EQ(qx_baseed_unsaved(), 0) << "an empty level, never saved";
  qx_base_insertlight(st()->base, "lamp");
  EXPECT_EQ(qx_baseed_unsaved(), 1) << "a light in a level never saved";
  qx_base_free(st()->base);
  st()->base = nullptr;
  const std::string here = levelproject();
  EXPECT_EQ(qx_baseed_unsaved(), 0) << "a project as saved, an empty level";
  qx_field_insertkey(st()->projectfield, "extra", "1", "string");
  EXPECT_EQ(qx_baseed_unsaved(), 1) << "a project key added";
  prjdialogs::file = "level01.bse";
  qx_baseed_saveprojectfile();
  EXPECT_EQ(qx_baseed_unsaved(), 0) << "the project and its level saved";
  qx_base_insertlight(st()->base, "lamp");
  EXPECT_EQ(qx_baseed_unsaved(), 1) << "a light added to the saved level";
  qx_baseed_saveprojectfile();
  EXPECT_EQ(qx_baseed_unsaved(), 0) << "saved again";
  std::filesystem::remove(here + "levels/level01.bse");
  EXPECT_EQ(qx_baseed_unsaved(), 1) << "the level's file gone";
}

// Leaving the editor with no project open offers the level for saving when
// leaving would lose it: Ok names it and writes it, Cancel writes nothing. A
// level as File > New base gives it, or as its file holds it, is not asked
// about.
TEST_F(qx_baseed_projectcommands, leaving_without_a_project_offers_an_unsaved_level) {
  const std::vector<std::string> offered = {"Do you want to save your level?", "Save base"};
  struct leavecase {
    const char* what;
    bool light, savedfirst;
    int32_t answer;
    std::vector<std::string> asked;
    bool written;
  } cases[] = {
      {"an empty level", false, false, 0, {}, false},
      {"a light, Ok", true, false, 0, offered, true},
      {"a light, Cancel", true, false, -1, {offered[0]}, false},
      {"a light, saved before", true, true, 0, {}, true},
  };
  for (const leavecase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("kept.bse");
    prjdialogs::file = "kept.bse";
    prjdialogs::request = c.answer;
    st()->base = qx_baseed_newbase(nullptr);
    if (c.light) qx_base_insertlight(st()->base, "lamp");
    if (c.savedfirst) qx_baseed_savebase(st()->base);
    const std::vector<uint8_t> before = c.savedfirst ? qx_test_readfile("kept.bse") : std::vector<uint8_t>{};
    prjdialogs::asked.clear();
    qx_baseed_exit();
    EXPECT_EQ(st()->base, nullptr);
    EXPECT_EQ(prjdialogs::asked, c.asked);
    ASSERT_EQ(std::filesystem::exists("kept.bse"), c.written);
    if (c.savedfirst) { EXPECT_EQ(qx_test_readfile("kept.bse"), before) << "not written again"; }
    if (!c.written) continue;
    qx_tbase* kept = qx_base_load("kept.bse");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->lightcount, 1);
    qx_base_free(kept);
  }
}

// The project names the file its level was last written to. A level loaded
// from a key and saved under another name in the project's folder is
// listed in that key's place, its grid kept; one saved outside the folder
// is written where the key lists it, and a box says so; a level no key
// lists whose file lies outside is named in the levels folder first (a box
// says why); a new level after a listed one gets a key of its own. Each
// time Project > Load of the key gives back the level last saved.
TEST_F(qx_baseed_projectcommands, the_project_lists_the_file_its_level_was_last_written_to) {
  const std::string top = prjhere();
  std::filesystem::create_directories("proj");
  std::filesystem::create_directories("out");
  ASSERT_EQ(chdir("proj"), 0);
  const std::string here = levelproject(), outside = top + "out/lev.bse";
  const std::string first = "levels/level01.bse,levels/grid.wbr";
  qx_field_setnamedkeyvalue(st()->projectfield, "level0", first.c_str());
  qx_base_save(st()->base, "levels/level01.bse");
  qx_baseed_saveproject("game.prj");
  const std::string box = "The level's file lies outside the project's folder:\n" + outside;
  struct listcase {
    const char* name;
    bool fresh;                          // File > New base after the load
    std::deque<std::string> names;       // typed: File > Save as base's, then any Project > Save asks
    std::vector<std::string> keys;       // the level keys after Project > Save
    std::vector<std::string> said;       // what the boxes said
    int32_t row;                         // the key that gives the level back
    std::string file;                    // its file
  } cases[] = {
      {"saved as another name in the folder", false, {here + "levels/moved.bse"},
       {"levels/moved.bse,levels/grid.wbr"}, {}, 0, here + "levels/moved.bse"},
      {"saved outside the folder", false, {outside}, {first},
       {box + "\nThe project lists the level as:\n" + here + "levels/level01.bse\nProject > Save writes it there."},
       0, here + "levels/level01.bse"},
      {"a new level saved outside", true, {outside, here + "levels/named.bse"}, {first, "levels/named.bse"},
       {box + "\nThe project lists files of its own folder only: name the level in it."}, 1,
       here + "levels/named.bse"},
      {"a new level, named by Project > Save", true, {here + "levels/fresh.bse"}, {first, "levels/fresh.bse"}, {}, 1,
       here + "levels/fresh.bse"},
  };
  for (const listcase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chdir(here.c_str()), 0);
    qx_baseed_freeproject();
    qx_tbase* kept = qx_baseed_newbase(nullptr);
    qx_base_save(kept, "levels/level01.bse");
    qx_base_free(kept);
    prjdialogs::file = "game.prj";
    prjdialogs::row = 0;
    st()->base = qx_baseed_loadprojectfile(nullptr);
    ASSERT_NE(st()->base, nullptr);
    if (c.fresh) st()->base = qx_baseed_newbase(st()->base);
    qx_base_insertlight(st()->base, "mark");
    prjdialogs::files = c.names;
    const bool saveas = !c.fresh || c.names.size() > 1;
    if (saveas) qx_baseed_saveasbase(st()->base);
    prjdialogs::asked.clear();
    prjdialogs::request = 0;
    qx_baseed_saveprojectfile();
    std::vector<std::string> keys, said;
    for (int32_t k = 0; qx_field_getkeyindex(st()->projectfield, ("level" + std::to_string(k)).c_str()) >= 0; ++k)
      keys.emplace_back(qx_field_getnamedkeyvalue(st()->projectfield, ("level" + std::to_string(k)).c_str()));
    for (const std::string& a : prjdialogs::asked)
      if (a.rfind("The level's file", 0) == 0) said.push_back(a);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(said, c.said);
    prjdialogs::request = -1;
    qx_baseed_freeproject();
    ASSERT_EQ(chdir(here.c_str()), 0);
    prjdialogs::row = c.row;
    st()->base = qx_baseed_loadprojectfile(nullptr);
    ASSERT_NE(st()->base, nullptr);
    EXPECT_EQ(st()->basefilename, c.file);
    EXPECT_NE(qx_base_getnamedlight(st()->base, "mark"), nullptr) << "the level last saved";
    // The project of the next case as it was.
    qx_field_setnamedkeyvalue(st()->projectfield, "level0", first.c_str());
    if (const int32_t i = qx_field_getkeyindex(st()->projectfield, "level1"); i >= 0)
      qx_field_deletekey(st()->projectfield, i);
    qx_baseed_saveproject("game.prj");
  }
  ASSERT_EQ(chdir(top.c_str()), 0);
}

// Level names as a designer types them, blanks, commas and parentheses in
// them: Project > Save writes the level under the name and lists it once,
// Project > Load offers it by the name as typed (no quotes of the key) and
// loads it from that file (also when the project's keys come back from
// project.cfg).
TEST_F(qx_baseed_projectcommands, level_names_with_blanks_and_commas_come_back_whole) {
  struct namecase {
    const char* typed;
    const char* key;  // the level key's value
  } cases[] = {
      {"level one.bse", "levels/level one.bse"},
      {"my level (2).bse", "levels/my level (2).bse"},
      {"one, two.bse", "\"levels/one, two.bse\""},
  };
  for (const char* autoload : {"0", "1"})
    for (const namecase& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + ", autoloadconfig " + autoload);
      const std::string here = levelproject();
      qx_field_insertkey(st()->projectfield, "autoloadconfig", autoload, "bool");
      qx_base_insertlight(st()->base, "lamp");
      prjdialogs::file = c.typed;
      qx_baseed_saveprojectfile();
      EXPECT_EQ(st()->basefilename, here + "levels/" + c.typed);
      EXPECT_TRUE(std::filesystem::exists(here + "levels/" + c.typed));
      EXPECT_STREQ(qx_field_getnamedkeyvalue(st()->projectfield, "level1"), c.key);
      qx_baseed_saveprojectfile();
      EXPECT_EQ(qx_field_getkeyindex(st()->projectfield, "level2"), -1) << "listed once";
      prjdialogs::request = -1;
      qx_baseed_closeproject(nullptr);
      ASSERT_EQ(chdir(here.c_str()), 0);
      prjdialogs::asked.clear();
      prjdialogs::file = "game.prj";
      prjdialogs::row = 1;
      qx_tbase* loaded = qx_baseed_loadprojectfile(nullptr);
      EXPECT_EQ(prjdialogs::asked, (std::vector<std::string>{"Load project", "Select level"})) << "nothing said";
      // Each row the file as typed, whatever the key quotes.
      EXPECT_EQ(prjdialogs::rows, (std::vector<std::string>{"levels/level01.bse", std::string("levels/") + c.typed}));
      ASSERT_NE(loaded, nullptr);
      EXPECT_NE(qx_base_getnamedlight(loaded, "lamp"), nullptr);
      EXPECT_EQ(st()->basefilename, here + "levels/" + c.typed);
      EXPECT_STREQ(qx_field_getnamedkeyvalue(st()->projectfield, "level1"), c.key);
      qx_baseed_freeproject();
      ASSERT_EQ(chdir(here.c_str()), 0);
    }
}

namespace {

// The level file as an earlier build wrote it: its scene objects' flags
// with the bits a frame's display sets (an object's FLAG chunk follows its
// PACK chunk). How many objects it changed.
int32_t framebits(const std::string& path, uint32_t bits) {
  std::vector<uint8_t> bytes = qx_test_readfile(path);
  int32_t changed = 0;
  for (size_t at = 0; at + 24 <= bytes.size(); ++at) {
    if (std::memcmp(&bytes[at], "PACK", 4) != 0 || std::memcmp(&bytes[at + 12], "FLAG", 4) != 0) continue;
    for (int32_t b = 0; b < 4; ++b) bytes[at + 20 + b] |= static_cast<uint8_t>(bits >> (8 * b));
    ++changed;
  }
  qx_test_writefile(path, bytes);
  return changed;
}

}  // namespace

// Leaving the editor with a project open asks whether to save it only when
// leaving would lose work: not after a load, nor after a save; after an
// edit of the level or of the project, yes. A level file of an earlier
// build is compared with what was read of it: left as it was, nothing is
// asked; edited, or its file changed under it since, the question comes.
TEST_F(qx_baseed_projectcommands, leaving_with_nothing_changed_asks_nothing) {
  const std::vector<std::string> asked = {"Do you want to save your project and level?"};
  struct leavecase {
    const char* what;
    bool earlier;                      // the level file as an earlier build wrote it
    std::function<void()> then;        // what the designer does after the load
    std::vector<std::string> question;
  } cases[] = {
      {"loaded", false, [] {}, {}},
      {"loaded, saved", false, [] { qx_baseed_saveprojectfile(); }, {}},
      {"a light added", false, [] { qx_base_insertlight(st()->base, "lamp"); }, asked},
      {"a project key added", false, [] { qx_field_insertkey(st()->projectfield, "extra", "1", "string"); }, asked},
      {"a light added, saved", false,
       [] {
         qx_base_insertlight(st()->base, "lamp");
         qx_baseed_saveprojectfile();
       },
       {}},
      {"earlier build, loaded", true, [] {}, {}},
      {"earlier build, a light added", true, [] { qx_base_insertlight(st()->base, "lamp"); }, asked},
      {"earlier build, its file changed since", true,
       [] { framebits("level.bse", QX_OBJ3D_CLIPX); }, asked},
      {"earlier build, its file gone", true, [] { std::filesystem::remove("level.bse"); }, asked},
  };
  for (const leavecase& c : cases) {
    SCOPED_TRACE(c.what);
    project({"level.bse"}, "0");
    if (c.earlier) {
      ASSERT_GT(framebits("level.bse", QX_OBJ3D_DISPLAYED | QX_OBJ3D_INVIEW), 0);
      qx_tbase* read = qx_base_load("level.bse");
      ASSERT_NE(read, nullptr);
      ASSERT_EQ(qx_base_save(read, "again.bse"), 0);
      qx_base_free(read);
      ASSERT_NE(qx_test_readfile("again.bse"), qx_test_readfile("level.bse")) << "a save writes other bytes";
    }
    const std::vector<uint8_t> file = qx_test_readfile("level.bse");
    prjdialogs::file = "game.prj";
    prjdialogs::row = 0;
    ASSERT_NE(qx_baseed_loadprojectfile(nullptr), nullptr);
    c.then();
    prjdialogs::asked.clear();
    prjdialogs::request = -1;  // Cancel: nothing saved
    qx_baseed_exit();
    EXPECT_EQ(prjdialogs::asked, c.question);
    EXPECT_EQ(st()->projectfield, nullptr);
    EXPECT_EQ(st()->base, nullptr);
    if (c.earlier && c.question.empty()) { EXPECT_EQ(qx_test_readfile("level.bse"), file) << "the file left alone"; }
  }
}

// The same without a project: a level of an earlier build loaded by File >
// Load base and left alone asks nothing on leaving.
TEST_F(qx_baseed_projectcommands, an_earlier_builds_level_left_alone_asks_nothing) {
  qx_tbase* made = qx_baseed_newbase(nullptr);
  qx_base_insertlight(made, "lamp");
  ASSERT_EQ(qx_base_save(made, "old.bse"), 0);
  qx_base_free(made);
  ASSERT_GT(framebits("old.bse", QX_OBJ3D_DISPLAYED), 0);
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "a second light" : "left alone");
    prjdialogs::file = "old.bse";
    st()->base = qx_baseed_loadbase(nullptr);
    ASSERT_NE(st()->base, nullptr);
    if (edited) qx_base_insertlight(st()->base, "second");
    prjdialogs::asked.clear();
    prjdialogs::request = -1;
    qx_baseed_exit();
    EXPECT_EQ(prjdialogs::asked,
              edited ? std::vector<std::string>{"Do you want to save your level?"} : std::vector<std::string>{});
  }
}
