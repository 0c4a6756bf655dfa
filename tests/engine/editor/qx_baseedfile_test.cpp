// Level file commands driven as the File menu drives them: the file selector
// answered by its hook, the level returned stored by the caller. Checked:
// the level returned, the given level freed or kept, basefilename, the
// dialog asked, the files written; adversarial files keep the edited level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_file.h"
#include "qx_model.h"
#include "qx_str.h"
#include "qx_test_chunks3d.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_world3d.h"

namespace {

// The file selector: the titles it was opened with, the path it answers.
struct filechooser {
  static inline std::vector<std::string> titles;
  static inline std::string answer;
  static int32_t select() {
    titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    EXPECT_STREQ(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)), "bse");
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), answer.c_str());
    return 0;
  }
};

class qx_baseed_files : public qx_test_engine {
 protected:
  void SetUp() override {
    qx_test_engine::SetUp();
    filechooser::titles.clear();
    // The generator's level: two models, three actors, a stored program.
    qx_test_chunks3dall({{"base-write", "current", "level.bse"}, {"base-write", "no_base", "noroot.bse"}});
    std::vector<uint8_t> whole = qx_test_readfile("level.bse");
    qx_test_writefile("truncated.bse", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    qx_test_writefile("garbage.bse", qx_test_bytes("this is no level file at all"));
  }
  static bool live(qx_tbase* level) { return level && qx_base_find(level) == level; }
  // The generator's level loaded as the File menu loads it.
  static qx_tbase* loadfixture() {
    filechooser::answer = "level.bse";
    qx_tbase* level = qx_baseed_loadbase(nullptr);
    EXPECT_TRUE(live(level));
    return level;
  }
  static std::string basefilename() { return qx_baseed_getstate()->basefilename; }
  static void setbasefilename(const char* name) { qx_str_copy(qx_baseed_getstate()->basefilename, name); }
};

TEST_F(qx_baseed_files, each_command_returns_its_level_and_keeps_the_file_name) {
  qx_test_hook hook("qx_winbox_fileselectcb", filechooser::select);
  struct filecase {
    const char* name;
    const char* before;  // basefilename before
    const char* answer;  // the file chosen; "" cancels
    std::function<qx_tbase*(qx_tbase*)> command;
    bool replaced;       // a new level returned, the given one freed
    bool freed;          // the given level freed without a new one
    const char* after;   // basefilename after; a name chosen in the selector is kept whole (from the root)
    const char* title;   // the selector's title; "" none
    bool chosen = false;  // after is the chosen name, made whole
  };
  auto keep = [](void (*f)(qx_tbase*)) { return [f](qx_tbase* l) { f(l); return l; }; };
  qx_test_writefile("existing.bse", qx_test_readfile("level.bse"));
  const filecase cases[] = {
      {"new", "old.bse", "", qx_baseed_newbase, true, false, "", ""},
      {"load cancelled", "old.bse", "", qx_baseed_loadbase, false, false, "old.bse", "Load base"},
      {"load of a file that fails", "old.bse", "garbage.bse", qx_baseed_loadbase, false, false, "old.bse", "Load base"},
      {"load", "old.bse", "level.bse", qx_baseed_loadbase, true, false, "level.bse", "Load base", true},
      {"safe load cancelled", "old.bse", "", qx_baseed_safeloadbase, false, false, "old.bse", "Load base"},
      {"safe load of a missing file", "old.bse", "missing.bse", qx_baseed_safeloadbase, false, false, "old.bse",
       "Load base"},
      {"safe load", "", "level.bse", qx_baseed_safeloadbase, true, false, "level.bse", "Load base", true},
      {"save without a file", "", "saved.bse", keep(qx_baseed_savebase), false, false, "saved.bse", "Save base",
       true},
      {"save over a file", "existing.bse", "", keep(qx_baseed_savebase), false, false, "existing.bse", ""},
      {"save as", "old.bse", "other.bse", keep(qx_baseed_saveasbase), false, false, "other.bse", "Save base", true},
      {"save as cancelled", "old.bse", "", keep(qx_baseed_saveasbase), false, false, "old.bse", "Save base"},
      {"merge", "old.bse", "level.bse", keep(qx_baseed_mergebase), false, false, "old.bse", "Select base"},
      {"close", "old.bse", "", keep(qx_baseed_closebase), false, true, "", ""},
  };
  for (const filecase& c : cases) {
    SCOPED_TRACE(c.name);
    filechooser::titles.clear();
    filechooser::answer = c.answer;
    setbasefilename(c.before);
    qx_tbase* given = qx_baseed_newbase(nullptr);
    qx_base_setname(given, "edited");
    qx_baseed_getstate()->camerapos[0] = 77.0f;
    qx_tbase* result = c.command(given);
    char here[512];
    qx_file_getcurrentdirectory(here);
    EXPECT_EQ(basefilename(), (c.chosen ? std::string(here) : std::string()) + c.after);
    EXPECT_EQ(filechooser::titles, std::vector<std::string>(*c.title ? 1 : 0, c.title));
    if (c.replaced) {
      // The new level may take the freed one's place in the heap.
      EXPECT_TRUE(live(result));
      EXPECT_STRNE(qx_base_getname(result), "edited");
      if (result != given) {
        EXPECT_FALSE(live(given));
      }
    } else if (c.freed) {
      EXPECT_FALSE(live(given));
      continue;
    } else {
      // Cancelled or failed: the edited level untouched.
      EXPECT_EQ(result, given);
      EXPECT_STREQ(qx_base_getname(result), "edited");
    }
    ASSERT_TRUE(live(result));
    EXPECT_NE(qx_base_getworld3d(result), nullptr);
    if (c.replaced && std::string(c.answer) == "level.bse") {
      EXPECT_STREQ(qx_base_getname(result), "the test level");
      EXPECT_EQ(qx_base_getnbmodel(result), 2);
      // The view camera starts again at the editor's home.
      EXPECT_EQ(qx_baseed_getstate()->camerapos[0], 0.0f);
      int32_t size = -1;
      void* program = nullptr;
      qx_base_getkez(result, &size, &program);
      bool safe = std::string(c.name).find("safe") != std::string::npos;
      EXPECT_EQ(size == 0, safe) << size;
      EXPECT_EQ(program == nullptr, safe);
    }
    qx_baseed_closebase(result);
  }
}

// Save keeps the previous file beside the new one; the new file is a level
// file an independent reader walks and reads.
TEST_F(qx_baseed_files, save_keeps_a_backup_and_writes_a_readable_level) {
  qx_test_hook hook("qx_winbox_fileselectcb", filechooser::select);
  qx_tbase* level = loadfixture();
  ASSERT_TRUE(live(level));
  const std::vector<uint8_t> before = qx_test_readfile("level.bse");
  qx_base_setname(level, "renamed level");
  qx_baseed_savebase(level);
  EXPECT_EQ(qx_test_readfile("level.bse.bak"), before);
  bool ok = false;
  std::string tree = qx_test_python("import runpy, sys\nsys.argv = ['qx_chunk_check.py', 'tree', 'level.bse']\n"
                                    "runpy.run_path(sys.stdin.read().strip(), run_name='__main__')\n",
                                    qx_test_sourcepath("support/qx_chunk_check.py"), &ok);
  EXPECT_TRUE(ok) << tree;
  EXPECT_NE(tree.find("WRLD"), std::string::npos) << tree;
  std::string world = qx_test_chunks3d({"wrld-read", "level.bse"});
  EXPECT_EQ(world.rfind("wrld ", 0), 0u) << world;
  qx_baseed_closebase(level);
  // Read back by the engine, the level is the one saved.
  qx_tbase* again = loadfixture();
  ASSERT_TRUE(live(again));
  EXPECT_STREQ(qx_base_getname(again), "renamed level");
  qx_baseed_closebase(again);
}

// A new level saved and loaded back: its empty world goes through the file.
TEST_F(qx_baseed_files, a_new_level_goes_through_its_file) {
  qx_test_hook hook("qx_winbox_fileselectcb", filechooser::select);
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_base_setname(level, "fresh");
  qx_base_insertmodel(level, "crate");
  filechooser::answer = "fresh.bse";
  qx_baseed_saveasbase(level);
  qx_baseed_closebase(level);
  std::vector<std::string> printed;
  qx_tbase* again = nullptr;
  printed = qx_test_printed([&] { again = qx_baseed_loadbase(nullptr); });
  ASSERT_TRUE(live(again)) << (printed.empty() ? "" : printed[0]);
  EXPECT_STREQ(qx_base_getname(again), "fresh");
  EXPECT_EQ(qx_base_getnbmodel(again), 1);
  qx_baseed_closebase(again);
}

// Merging a level whose objects all exist by name changes nothing.
TEST_F(qx_baseed_files, merge_of_a_level_with_nothing_new_changes_nothing) {
  qx_test_hook hook("qx_winbox_fileselectcb", filechooser::select);
  qx_tbase* level = loadfixture();
  ASSERT_TRUE(live(level));
  const int32_t models = qx_base_getnbmodel(level), actors = qx_base_getnbactor(level),
                lights = qx_base_getnblight(level), paths = qx_base_getnbpath(level);
  qx_baseed_mergebase(level);
  EXPECT_EQ(qx_base_getnbmodel(level), models);
  EXPECT_EQ(qx_base_getnbactor(level), actors);
  EXPECT_EQ(qx_base_getnblight(level), lights);
  EXPECT_EQ(qx_base_getnbpath(level), paths);
  qx_baseed_closebase(level);
}

// A truncated file, a file without its level chunk and one that is no chunk
// file at all, through load, safe load and merge: the edited level stays, a
// console line says why.
TEST_F(qx_baseed_files, adversarial_files_keep_the_edited_level) {
  qx_test_hook hook("qx_winbox_fileselectcb", filechooser::select);
  const char* files[] = {"truncated.bse", "noroot.bse", "garbage.bse"};
  struct command {
    const char* name;
    std::function<qx_tbase*(qx_tbase*)> run;
  };
  const command commands[] = {
      {"load", qx_baseed_loadbase},
      {"safe load", qx_baseed_safeloadbase},
      {"merge", [](qx_tbase* l) { qx_baseed_mergebase(l); return l; }},
  };
  for (const char* file : files)
    for (const command& c : commands) {
      SCOPED_TRACE(std::string(c.name) + " " + file);
      filechooser::answer = file;
      setbasefilename("edited.bse");
      qx_tbase* level = qx_baseed_newbase(nullptr);
      qx_base_insertmodel(level, "kept");
      qx_tbase* result = nullptr;
      std::vector<std::string> printed = qx_test_printed([&] { result = c.run(level); });
      EXPECT_EQ(result, level);
      ASSERT_TRUE(live(level));
      EXPECT_EQ(qx_base_getnbmodel(level), 1);
      EXPECT_EQ(basefilename(), "edited.bse");
      EXPECT_FALSE(printed.empty());
      qx_baseed_closebase(level);
    }
}

}  // namespace
