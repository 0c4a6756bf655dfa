// World and scene file commands driven as the Scene menu drives them: the
// file selector answered by its hook, the object returned stored by the
// caller. Checked by command and extension: the selector's title and
// filter, the object returned, the given one freed or kept, the file names
// of the editor, the files written and read back; adversarial files keep
// the edited object with one console line.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_converter3d.h"
#include "qx_mem.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_world3d.h"

namespace {

// The file selector: what it was opened with, the path it answers.
struct chooser {
  static inline std::vector<std::string> asked;  // "title|filter"
  static inline std::string answer;
  static int32_t select() {
    asked.push_back(std::string(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0))) + "|" +
                    static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), answer.c_str());
    return 0;
  }
};

// The editor's own lines about a file it could not read (the command's
// "file not read" line, with the file and why) or write (the readers and
// converters say more of their own).
std::vector<std::string> editorlines(const std::vector<std::string>& said) {
  std::vector<std::string> mine;
  for (const std::string& line : said)
    if ((line.rfind("qx_baseed_", 0) == 0 && line.find("() error: file not read: ") != std::string::npos) ||
        line.rfind("Scene not saved", 0) == 0)
      mine.push_back(line);
  return mine;
}

// A scene of n boxes named after it.
qx_tscn3d* boxes(const char* name, int n) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, name);
  for (int i = 0; i < n; ++i) {
    std::string box = std::string(name) + "_box" + std::to_string(i);
    qx_scn3d_createbox(s, box.c_str(), 100.0f * static_cast<float>(i), 0, 0, 50, 40, 30, 0, 0, 255, 200, 100, 50);
  }
  return s;
}

class qx_baseed_worldfiles : public qx_test_engine {
 protected:
  void SetUp() override {
    qx_test_engine::SetUp();
    chooser::asked.clear();
    // One box scene in every format the editor reads, and files that are
    // not what their names say.
    qx_tscn3d* s = boxes("fixture", 2);
    qx_scn3d_save(s, "box.scn");
    qx_converter3d_exportaxa(s, "box.axa");
    qx_converter3d_exportobj(s, "box.obj");
    qx_scn3d_free(s);
    const std::vector<uint8_t> scn = qx_test_readfile("box.scn");
    qx_test_writefile("box.SCN", scn);
    qx_test_writefile("scene.dat", scn);
    qx_test_writefile("scenefile", scn);
    qx_test_writefile("truncated.scn", std::vector<uint8_t>(scn.begin(), scn.begin() + scn.size() / 2));
    qx_test_writefile("garbage.wld", qx_test_bytes("this is no world file at all"));
    qx_tworld3d* w = qx_world3d_build("fixture", boxes("fixture", 1));
    qx_world3d_save(w, "world.wld", nullptr);
    qx_world3d_free(w);
  }
  static qx_tbaseedstate* state() { return qx_baseed_getstate(); }
};

TEST_F(qx_baseed_worldfiles, scene_commands_by_extension) {
  qx_test_hook hook("qx_winbox_fileselectcb", chooser::select);
  struct scenecase {
    const char* name;
    std::function<qx_tscn3d*(qx_tscn3d*)> command;
    const char* answer;  // "" cancels
    const char* before;  // scn3dfilename before
    const char* asked;   // "title|filter", "" none
    int objects;         // objects of the scene returned; -1: the given one kept as it was
    const char* after;   // scn3dfilename after
    bool warned;         // one console line about the file
  };
  auto keep = [](void (*f)(qx_tscn3d*)) { return [f](qx_tscn3d* s) { f(s); return s; }; };
  const char* load = "Load scn3d|scn,axa,obj,rtg";
  const char* import = "Import 3d scene file|axa,obj,rtg";
  const char* merge = "Select scene|scn,axa,obj,rtg";
  const scenecase cases[] = {
      {"load scn", qx_baseed_loadscn3d, "box.scn", "old.scn", load, 2, "box.scn", false},
      {"load SCN", qx_baseed_loadscn3d, "box.SCN", "old.scn", load, 2, "box.SCN", false},
      {"load axa", qx_baseed_loadscn3d, "box.axa", "old.scn", load, 2, "box.axa", false},
      {"load obj", qx_baseed_loadscn3d, "box.obj", "old.scn", load, 2, "box.obj", false},
      {"load missing rtg", qx_baseed_loadscn3d, "none.rtg", "old.scn", load, -1, "old.scn", true},
      {"load other extension", qx_baseed_loadscn3d, "scene.dat", "old.scn", load, -1, "old.scn", true},
      {"load without extension", qx_baseed_loadscn3d, "scenefile", "old.scn", load, -1, "old.scn", true},
      {"load truncated", qx_baseed_loadscn3d, "truncated.scn", "old.scn", load, -1, "old.scn", true},
      {"load cancelled", qx_baseed_loadscn3d, "", "old.scn", load, -1, "old.scn", false},
      {"import axa", qx_baseed_importscn3d, "box.axa", "old.scn", import, 2, "", false},
      {"import obj", qx_baseed_importscn3d, "box.obj", "old.scn", import, 2, "", false},
      // The engine's binary file is no AXA script.
      {"import scn reads it as axa", qx_baseed_importscn3d, "box.scn", "old.scn", import, -1, "old.scn", true},
      {"import cancelled", qx_baseed_importscn3d, "", "old.scn", import, -1, "old.scn", false},
      {"merge scn", keep(qx_baseed_mergescn3d), "box.scn", "old.scn", merge, 3, "old.scn", false},
      {"merge axa", keep(qx_baseed_mergescn3d), "box.axa", "old.scn", merge, 3, "old.scn", false},
      {"merge other extension as scn", keep(qx_baseed_mergescn3d), "scene.dat", "old.scn", merge, 3, "old.scn", false},
      {"merge truncated", keep(qx_baseed_mergescn3d), "truncated.scn", "old.scn", merge, 1, "old.scn", true},
  };
  for (const scenecase& c : cases) {
    SCOPED_TRACE(c.name);
    chooser::asked.clear();
    chooser::answer = c.answer;
    qx_str_copy(state()->scn3dfilename, c.before);
    qx_tscn3d* given = boxes("edited", 1);
    std::vector<std::string> said;
    qx_tscn3d* result = nullptr;
    said = editorlines(qx_test_printed([&] { result = c.command(given); }));
    EXPECT_EQ(chooser::asked, std::vector<std::string>(*c.asked ? 1 : 0, c.asked));
    EXPECT_EQ(state()->scn3dfilename, std::string(c.after));
    EXPECT_EQ(said.size(), c.warned ? 1u : 0u) << (said.empty() ? "" : said[0]);
    if (c.warned && !said.empty()) {
      EXPECT_NE(said[0].find(c.answer), std::string::npos) << said[0];
    }
    ASSERT_NE(result, nullptr);
    if (c.objects < 0) {
      EXPECT_EQ(result, given);
      EXPECT_STREQ(qx_scn3d_getname(result), "edited");
      EXPECT_EQ(qx_scn3d_getnbobj3d(result), 1);
    } else {
      EXPECT_EQ(qx_scn3d_getnbobj3d(result), c.objects);
    }
    qx_scn3d_free(result);
  }
}

// Save, save as and export by extension: what is written and read back, the
// ".bak" copy, the file name kept; a name the editor cannot write to gets
// the backup and one line, and the file is left alone.
TEST_F(qx_baseed_worldfiles, scene_saves_by_extension) {
  qx_test_hook hook("qx_winbox_fileselectcb", chooser::select);
  struct savecase {
    const char* name;
    void (*command)(qx_tscn3d*);
    const char* before;   // scn3dfilename before (an existing file when not "")
    const char* answer;
    const char* asked;
    const char* written;  // the file written, read back as the format says; "" none
    const char* after;
    bool backup;
    bool warned;
  };
  qx_test_writefile("saved.scn", qx_test_readfile("box.scn"));
  qx_test_writefile("saved.dat", qx_test_bytes("keep me"));
  const char* saveas = "Save scn3d|scn,axa,obj";
  const char* exportas = "Export 3d scene file|axa,obj";
  const savecase cases[] = {
      {"save as scn", qx_baseed_saveasscn3d, "", "out.scn", saveas, "out.scn", "out.scn", false, false},
      {"save as axa", qx_baseed_saveasscn3d, "", "out.axa", saveas, "out.axa", "out.axa", false, false},
      {"save as obj", qx_baseed_saveasscn3d, "", "out.obj", saveas, "out.obj", "out.obj", false, false},
      {"save as other", qx_baseed_saveasscn3d, "", "out.dat", saveas, "", "out.dat", false, true},
      {"save as cancelled", qx_baseed_saveasscn3d, "old.scn", "", saveas, "", "old.scn", false, false},
      {"save without a file", qx_baseed_savescn3d, "", "new.scn", saveas, "new.scn", "new.scn", false, false},
      {"save over a file", qx_baseed_savescn3d, "saved.scn", "", "", "saved.scn", "saved.scn", true, false},
      {"save over another type", qx_baseed_savescn3d, "saved.dat", "", "", "", "saved.dat", true, true},
      {"export obj", qx_baseed_exportscn3d, "old.scn", "exp.obj", exportas, "exp.obj", "old.scn", false, false},
      {"export scn as axa", qx_baseed_exportscn3d, "old.scn", "exp.scn", exportas, "exp.scn", "old.scn", false, false},
  };
  for (const savecase& c : cases) {
    SCOPED_TRACE(c.name);
    chooser::asked.clear();
    chooser::answer = c.answer;
    qx_str_copy(state()->scn3dfilename, c.before);
    const std::vector<uint8_t> old = *c.before ? qx_test_readfile(c.before) : std::vector<uint8_t>{};
    qx_tscn3d* scene = boxes("edited", 3);
    std::vector<std::string> said = editorlines(qx_test_printed([&] { c.command(scene); }));
    qx_scn3d_free(scene);
    EXPECT_EQ(chooser::asked, std::vector<std::string>(*c.asked ? 1 : 0, c.asked));
    EXPECT_EQ(state()->scn3dfilename, std::string(c.after));
    EXPECT_EQ(said.size(), c.warned ? 1u : 0u);
    if (c.backup) {
      EXPECT_EQ(qx_test_readfile((std::string(c.before) + ".bak").c_str()), old);
    }
    if (c.warned) {
      EXPECT_EQ(qx_test_readfile(c.after), old);
    }
    if (!*c.written) continue;
    std::string w = c.written;
    std::string ext = w.substr(w.size() - 3);
    bool exported = std::string(c.name).rfind("export", 0) == 0;
    qx_tscn3d* back = ext == "obj"                  ? qx_converter3d_importobj(c.written)
                      : ext == "axa" || exported    ? qx_converter3d_importaxa(c.written)
                                                    : qx_scn3d_load(c.written);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(qx_scn3d_getnbobj3d(back), 3);
    qx_scn3d_free(back);
  }
  EXPECT_EQ(qx_test_readfile("saved.dat"), qx_test_bytes("keep me"));
}

TEST_F(qx_baseed_worldfiles, world_commands) {
  qx_test_hook hook("qx_winbox_fileselectcb", chooser::select);
  struct worldcase {
    const char* name;
    std::function<qx_tworld3d*(qx_tworld3d*)> command;
    const char* answer;
    const char* asked;
    bool replaced;       // a new world returned
    const char* after;   // world3dfilename after ("old.wld" before)
    bool warned;
  };
  auto keep = [](void (*f)(qx_tworld3d*)) { return [f](qx_tworld3d* w) { f(w); return w; }; };
  const worldcase cases[] = {
      {"build from a file", qx_baseed_buildworld3d, "box.scn", "Load 3d scene|scn", true, "", false},
      {"build cancelled", qx_baseed_buildworld3d, "", "Load 3d scene|scn", false, "old.wld", false},
      {"build of a truncated scene", qx_baseed_buildworld3d, "truncated.scn", "Load 3d scene|scn", false, "old.wld", true},
      {"load", qx_baseed_loadworld3d, "world.wld", "Load world3d|wld", true, "world.wld", false},
      {"load cancelled", qx_baseed_loadworld3d, "", "Load world3d|wld", false, "old.wld", false},
      {"load of garbage", qx_baseed_loadworld3d, "garbage.wld", "Load world3d|wld", false, "old.wld", true},
      {"load of a missing file", qx_baseed_loadworld3d, "none.wld", "Load world3d|wld", false, "old.wld", true},
      {"save as", keep(qx_baseed_saveasworld3d), "as.wld", "Save world3d|wld", false, "as.wld", false},
      {"convert", keep(qx_baseed_convertworld3dtoscn3d), "conv.scn", "Save scn3d|scn", false, "old.wld", false},
      {"merge user data of garbage", keep(qx_baseed_mergeworld3duserdata), "garbage.wld", "Select world3d|wld", false,
       "old.wld", true},
  };
  for (const worldcase& c : cases) {
    SCOPED_TRACE(c.name);
    chooser::asked.clear();
    chooser::answer = c.answer;
    qx_str_copy(state()->world3dfilename, "old.wld");
    qx_tworld3d* given = qx_world3d_build("edited", boxes("edited", 3));
    ASSERT_NE(given, nullptr);
    qx_tworld3d* result = nullptr;
    std::vector<std::string> said = editorlines(qx_test_printed([&] { result = c.command(given); }));
    EXPECT_EQ(chooser::asked, std::vector<std::string>(1, c.asked));
    EXPECT_EQ(state()->world3dfilename, std::string(c.after));
    EXPECT_EQ(said.size(), c.warned ? 1u : 0u) << (said.empty() ? "" : said[0]);
    ASSERT_NE(result, nullptr);
    if (c.replaced) {
      EXPECT_STREQ(qx_world3d_getname(result), "fixture");
    } else {
      EXPECT_EQ(result, given);
      EXPECT_STREQ(qx_world3d_getname(result), "edited");
    }
    qx_world3d_free(result);
  }
  qx_tworld3d* flat = qx_world3d_load("as.wld", nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_STREQ(qx_world3d_getname(flat), "edited");
  qx_world3d_free(flat);
  qx_tscn3d* converted = qx_scn3d_load("conv.scn");
  ASSERT_NE(converted, nullptr);
  EXPECT_GE(qx_scn3d_getnbobj3d(converted), 3);
  qx_scn3d_free(converted);
}

// Insert world3d puts the chosen world file under the level: the level's
// world is the file's, which points back at the level; a cancelled choice,
// a missing file or one that is no world leaves the level's own world.
TEST_F(qx_baseed_worldfiles, insert_world3d_puts_the_chosen_world_under_the_level) {
  qx_test_hook hook("qx_winbox_fileselectcb", chooser::select);
  const struct {
    const char* answer;
    bool replaced;
  } cases[] = {{"world.wld", true}, {"", false}, {"none.wld", false}, {"garbage.wld", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    qx_tbase* level = qx_base_new();
    qx_base_insertworld3d(level, qx_world3d_build("edited", boxes("edited", 3)));
    qx_tworld3d* before = qx_base_getworld3d(level);
    ASSERT_NE(before, nullptr);
    chooser::asked.clear();
    chooser::answer = c.answer;
    qx_test_printed([&] { qx_baseed_insertworld3d(level); });
    EXPECT_EQ(chooser::asked, std::vector<std::string>{"Select world3d|wld"});
    qx_tworld3d* now = qx_base_getworld3d(level);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now == before, !c.replaced);
    EXPECT_STREQ(qx_world3d_getname(now), c.replaced ? "fixture" : "edited");
    EXPECT_EQ(qx_world3d_getuserptr(now), level);
    qx_base_free(level);
  }
  chooser::asked.clear();
  qx_baseed_insertworld3d(nullptr);
  EXPECT_TRUE(chooser::asked.empty()) << "no level, nothing asked";
}

// Build takes the edited scene without asking; save twice keeps a ".bak";
// merge takes the other file's level data alone; close clears the name.
TEST_F(qx_baseed_worldfiles, world_build_save_merge_and_close) {
  qx_test_hook hook("qx_winbox_fileselectcb", chooser::select);
  qx_baseed_setptrscn3d(boxes("current", 2));
  qx_str_copy(state()->scn3dfilename, "current.scn");
  qx_tworld3d* world = qx_baseed_buildworld3d(nullptr);
  EXPECT_TRUE(chooser::asked.empty());
  EXPECT_EQ(qx_baseed_getptrscn3d(), nullptr);
  ASSERT_NE(world, nullptr);
  EXPECT_STREQ(qx_world3d_getname(world), "current");

  chooser::answer = "twice.wld";
  state()->world3dfilename[0] = 0;
  qx_baseed_saveworld3d(world);
  EXPECT_EQ(chooser::asked.size(), 1u);
  const std::vector<uint8_t> first = qx_test_readfile("twice.wld");
  qx_world3d_setname(world, "second");
  qx_baseed_saveworld3d(world);
  EXPECT_EQ(chooser::asked.size(), 1u);
  EXPECT_EQ(qx_test_readfile("twice.wld.bak"), first);
  EXPECT_NE(qx_test_readfile("twice.wld"), first);

  // A world carrying level data in its file.
  qx_tworld3d* other = qx_world3d_build("other", boxes("other", 1));
  const char level[] = "the level's own bytes";
  qx_world3d_setuserdata(other, sizeof level, qx_mem_copyalloc(level, sizeof level, __FILE__, __LINE__));
  ASSERT_EQ(qx_world3d_save(other, "other.wld", nullptr), 0);
  qx_world3d_free(other);
  chooser::answer = "other.wld";
  qx_baseed_mergeworld3duserdata(world);
  int32_t size = 0;
  void* data = nullptr;
  qx_world3d_getuserdata(world, &size, &data);
  ASSERT_EQ(size, static_cast<int32_t>(sizeof level));
  EXPECT_STREQ(static_cast<const char*>(data), level);
  EXPECT_STREQ(qx_world3d_getname(world), "second");

  qx_baseed_closeworld3d(world);
  EXPECT_STREQ(state()->world3dfilename, "");
  qx_tscn3d* scene = boxes("x", 1);
  qx_str_copy(state()->scn3dfilename, "x.scn");
  qx_baseed_closescn3d(scene);
  EXPECT_STREQ(state()->scn3dfilename, "");
  // Nothing given, nothing done.
  chooser::asked.clear();
  qx_baseed_saveworld3d(nullptr);
  qx_baseed_savescn3d(nullptr);
  qx_baseed_exportscn3d(nullptr);
  qx_baseed_convertworld3dtoscn3d(nullptr);
  qx_baseed_mergeworld3duserdata(nullptr);
  EXPECT_TRUE(chooser::asked.empty());
}

}  // namespace

namespace {

// A scene saved by the editor as ".scn" is read by the independent Python
// reader of the format (tests/support/qx_chunks3d.py): its name and its
// objects; saved again, the first file is kept as ".bak".
TEST_F(qx_baseed_worldfiles, saved_scene_reads_in_the_python_reader) {
  qx_test_hook hook("qx_winbox_fileselectcb", chooser::select);
  chooser::answer = "python.scn";
  state()->scn3dfilename[0] = 0;
  qx_tscn3d* scene = boxes("edited", 3);
  // Without texture slots: the reader reads raw and LZ pictures only, and
  // the slots' pictures are packed otherwise.
  while (qx_scn3d_getnbmaterial3d(scene) > 0) qx_scn3d_deletematerial3d(scene, 0);
  qx_baseed_savescn3d(scene);
  const std::vector<uint8_t> first = qx_test_readfile("python.scn");
  qx_scn3d_setname(scene, "again");
  qx_baseed_savescn3d(scene);
  qx_scn3d_free(scene);
  EXPECT_EQ(qx_test_readfile("python.scn.bak"), first);
  bool ok = false;
  const std::string out = qx_test_python(
      "import sys\nsys.path.insert(0, sys.stdin.read().strip())\nimport qx_chunks3d as q3\n"
      "q3.main(['qx_chunks3d.py', 'scen-read', 'python.scn'])\n",
      qx_test_sourcepath("support"), &ok);
  ASSERT_TRUE(ok) << out;
  std::vector<std::string> objects, messages;
  std::string head;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("scene ", 0) == 0) head = line;
    if (line.rfind("object ", 0) == 0) objects.push_back(line.substr(0, line.find(" |")));
    if (line.rfind("message ", 0) == 0) messages.push_back(line);
  }
  EXPECT_EQ(head.substr(0, head.find(" |")), "scene again");
  EXPECT_EQ(objects, (std::vector<std::string>{"object 0 edited_box0", "object 1 edited_box1", "object 2 edited_box2"}));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
