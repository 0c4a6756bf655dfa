// The project commands in a folder of their own, the dialogs answered by
// hooks: save with its backups, save as, load with the level chosen from
// the project's level keys, "autoloadconfig", names from the keys that
// leave the working directory, close and leaving the editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kestools.h"
#include "qx_morvatin.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_wbuilder.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

// The dialogs: the file selector's answer, the row chosen in "Select
// level" (-1 closes it), the request box's answer, and what each was shown.
struct prjdialogs {
  static inline std::string file;
  static inline int32_t row = -1;
  static inline int32_t request = -1;
  static inline std::vector<std::string> asked;
  static inline std::vector<std::string> rows;
  static int32_t fileselect() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), file.c_str());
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
    prjdialogs::row = -1;
    prjdialogs::request = -1;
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
  struct loadcase {
    const char* name;
    int32_t row;
    bool loaded;             // a level being edited after
    const char* basefile;
    size_t lines;            // console lines printed
  };
  const loadcase cases[] = {
      {"the first level", 0, true, "level.bse", 0},
      {"a name above the working directory", 1, false, "", 1},
      {"an absolute name", 2, false, "", 1},
      {"a missing file", 3, false, "missing.bse", 0},
      {"the list closed", -1, false, "", 0},
  };
  for (const loadcase& c : cases) {
    SCOPED_TRACE(c.name);
    prjdialogs::asked.clear();
    prjdialogs::file = "game.prj";
    prjdialogs::row = c.row;
    qx_tbase* got = nullptr;
    std::vector<std::string> printed = qx_test_printed([&] { got = qx_baseed_loadprojectfile(nullptr); });
    EXPECT_EQ(prjdialogs::asked, (std::vector<std::string>{"Load project", "Select level"}));
    EXPECT_EQ(prjdialogs::rows,
              (std::vector<std::string>{"level.bse,,", "../outside.bse", "/etc/abs.bse", "missing.bse"}));
    EXPECT_EQ(got, st()->base);
    EXPECT_EQ(got != nullptr, c.loaded);
    if (got) {
      EXPECT_STREQ(qx_base_getname(got), "first");
    }
    EXPECT_STREQ(st()->basefilename, c.basefile);
    EXPECT_STREQ(st()->projectfilename, "game.prj");
    EXPECT_EQ(printed.size(), c.lines);
    EXPECT_EQ(qx_winbox_getnbselect(), 0);
    // Closing asks to save, as a project is open; Cancel keeps the files.
    prjdialogs::asked.clear();
    qx_baseed_closeproject(nullptr);
    EXPECT_EQ(prjdialogs::asked, std::vector<std::string>{"Do you want to save your project and level?"});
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
  EXPECT_STREQ(st()->wbuilderfilename, "grid.wbr");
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

}  // namespace
