// Engine install and uninstall: the order of every step, the engine archive
// and the file image mounted only while the modules install, console mode,
// the start-up script's two answers, the splash, the plug-in script, the
// start-up screen key, damaged inputs, and the script face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_file.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_lowmem.h"
#include "qx_lowdriver_headless.h"
#include "qx_morvatin.h"
#include "qx_morvatin.hpp"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_screen.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

std::vector<std::string> steps;
void record(const char* step) { steps.push_back(step); }

// The steps of an install with nothing on disk (no archive, options or
// scripts) and the file image handed over.
const std::vector<std::string> kInstall = {
    "qx_sys_install",     "qx_filevirtual_install",   "qx_mouse_install",    "qx_screen_install",
    "qx_morvatin_updateoption", "qx_screen_setdefaultmode", "mount morvatin_filebuffer.dat",
    "qx_kes_install",     "qx_profile_install",       "qx_bitmap_install",   "qx_winbox_install",
    "qx_kestools_install", "qx_render_install",       "qx_baseed_install",   "qx_wbuilder_install",
    "qx_groundgenerator_install", "unmount morvatin_filebuffer.dat",
};

const std::vector<std::string> kUninstall = {
    "free options",          "qx_groundgenerator_uninstall", "qx_wbuilder_uninstall", "qx_baseed_uninstall",
    "qx_render_uninstall",   "qx_profile_uninstall",         "qx_kestools_uninstall", "qx_winbox_uninstall",
    "qx_mouse_uninstall",    "qx_kes_uninstall",             "qx_filevirtual_uninstall", "qx_sys_uninstall",
};

// A started headless driver, a fresh current folder, the program's file
// image handed over and every step recorded. The engine is uninstalled at
// the end when a test left it installed.
class qx_morvatin : public qx_test_screen {
 protected:
  qx_test_folder folder;
  bool installed = false;
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_sys_setfield(nullptr);
    qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
    steps.clear();
    qx_morvatin_settrace(record);
  }
  void TearDown() override {
    if (installed) qx_morvatin_uninstall();
    qx_morvatin_settrace(nullptr);
    qx_sys_setdebugmode(0);
    qx_test_screen::TearDown();
  }
  int32_t install(uint32_t word) {
    installed = true;
    return qx_morvatin_install(word);
  }
  void uninstall() {
    installed = false;
    qx_morvatin_uninstall();
  }
  // Saves an assembled class under the name (the machine is cleared after).
  static void savescript(const char* file, const char* source) {
    qx_test_kesfresh fresh;
    qx_tkesclass* c = fresh.assemble("Script", source);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(qx_kes_save(c, file), 0);
  }
  // An engine archive holding one member.
  static void makearchive() {
    qx_test_writefile("member.txt", qx_test_bytes("archived"));
    qx_filevirtual_install();
    qx_filevirtual_createopen("morvatinqx.dat");
    ASSERT_EQ(qx_filevirtual_createaddfile("member.txt", "inarchive.txt"), 0);
    qx_filevirtual_createclose();
    qx_filevirtual_uninstall();
  }
  static bool count(const std::string& step) {
    for (const std::string& s : steps)
      if (s == step) return true;
    return false;
  }
};

TEST_F(qx_morvatin, install_and_uninstall_run_their_steps_in_order) {
  ASSERT_GT(qx_fileimage_getsize(), 0);
  EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), 1);
  EXPECT_EQ(steps, kInstall);
  // Installed: the name, the start-up directory, the options, the toolkit
  // (its skins read from the image), the default mode.
  EXPECT_STREQ(qx_morvatin_getname(), "Morvatin Qx v1.8.00.2008.07.15 (alpha)");
  EXPECT_EQ(std::string(qx_morvatin_getstartupdirectory()), folder.folder);
  EXPECT_EQ(qx_field_getnbkey(qx_sys_getfield()), 53);
  EXPECT_EQ(qx_winbox_isinstalled(), 1);
  EXPECT_EQ(qx_screen_getsizex(), 640);
  EXPECT_EQ(qx_screen_getsizey(), 480);
  // The image is neither a memory file nor a mounted container any more;
  // its copy stays, in the script arena, until uninstall.
  EXPECT_EQ(qx_filememory_find("morvatin_filebuffer.dat"), -1);
  EXPECT_EQ(qx_filevirtual_getnamedfilevirtual("morvatin_filebuffer.dat"), nullptr);
  EXPECT_EQ(qx_filevirtual_getnbfilevirtual(), 0);
  void* copy = qx_morvatin_getfilebufferpointer();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(qx_morvatin_getfilebuffersize(), qx_fileimage_getsize());
  EXPECT_EQ(std::memcmp(copy, qx_fileimage_getbuffer(), static_cast<size_t>(qx_fileimage_getsize())), 0);
  EXPECT_NE(qx_to32(copy), 0u);

  steps.clear();
  uninstall();
  EXPECT_EQ(steps, kUninstall);
  EXPECT_EQ(qx_sys_getfield(), nullptr);
  EXPECT_EQ(qx_winbox_isinstalled(), 0);
  EXPECT_EQ(qx_morvatin_getfilebufferpointer(), nullptr);
  EXPECT_EQ(qx_morvatin_getfilebuffersize(), 0);
  // The screen mode stays as it was set.
  EXPECT_EQ(qx_screen_getsizex(), 640);
}

TEST_F(qx_morvatin, engine_archive_is_mounted_only_while_installing) {
  makearchive();
  std::vector<int32_t> mounted;
  // The options step runs while it is mounted.
  static int32_t during;
  during = -1;
  qx_morvatin_settrace([](const char* s) {
    record(s);
    if (std::string(s) == "qx_kes_install") during = qx_file_getsize("inarchive.txt");
  });
  EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), 1);
  EXPECT_EQ(during, 8);
  EXPECT_TRUE(count("mount morvatinqx.dat"));
  EXPECT_EQ(qx_filevirtual_getnamedfilevirtual("morvatinqx.dat"), nullptr);
  EXPECT_EQ(qx_file_getsize("inarchive.txt"), 0);
}

// A driver hook that says the engine runs as a text console.
int32_t morvatinconsolemode() { return 1; }

TEST_F(qx_morvatin, console_mode_returns_before_scripts_and_keeps_the_archive) {
  makearchive();
  savescript("init.kex", "startup:\nend 0\nmain:\nend 0\n");
  qx_tcallback* hook = qx_plugin_callbackinsert("qx_driver_isconsolemodecb", reinterpret_cast<void (*)()>(morvatinconsolemode));
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(install(0), 1);
  qx_plugin_callbackdelete(hook);
  EXPECT_FALSE(count("init.kex"));
  EXPECT_FALSE(count("splash"));
  EXPECT_EQ(steps.back(), "unmount morvatin_filebuffer.dat");
  EXPECT_NE(qx_filevirtual_getnamedfilevirtual("morvatinqx.dat"), nullptr);
}

// The start-up script's startup answer replaces the word given to install;
// its main answer 0 refuses the start.
TEST_F(qx_morvatin, startup_script_decides_the_splash_and_the_start) {
  struct row {
    const char* what;
    uint32_t word;        // handed to install
    const char* startup;  // the value startup ends with
    const char* main;     // the value main ends with
    bool splash;
    int32_t result;
  } rows[] = {
      {"startup asks for none", 0, "-1515870811", "1", false, 1},
      {"startup asks for one", QX_MORVATIN_NOSPLASH, "0", "1", true, 1},
      {"main refuses", QX_MORVATIN_NOSPLASH, "-1515870811", "0", false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    makearchive();
    std::string source = std::string("startup:\nend ") + r.startup + "\nmain:\nend " + r.main + "\n";
    savescript("init.kex", source.c_str());
    steps.clear();
    std::vector<std::string> lines;
    int32_t result = 0;
    qx_winbox_consolinstall();
    lines = qx_test_console([&] { result = install(r.word); });
    EXPECT_EQ(result, r.result);
    EXPECT_TRUE(count("init startup"));
    EXPECT_TRUE(count("init main"));
    EXPECT_EQ(count("splash"), r.splash);
    bool console = false;
    for (const std::string& l : lines) console |= l == "Morvatin Qx 3d game engine";
    EXPECT_EQ(console, r.splash);
    // Whatever main answers, the archive is no longer mounted, and the
    // script is freed.
    EXPECT_EQ(qx_filevirtual_getnamedfilevirtual("morvatinqx.dat"), nullptr);
    EXPECT_EQ(qx_kes_getnbclass(), 0);
    uninstall();
  }
}

TEST_F(qx_morvatin, splash_fades_in_and_holds_for_about_one_and_a_half_seconds) {
  int64_t before = qx_lowdriver_headless_getclock();
  EXPECT_EQ(install(0), 1);
  int64_t spent = qx_lowdriver_headless_getclock() - before;
  EXPECT_TRUE(count("splash"));
  // About 512 ms of fade and 1024 ms of hold at a steady frame time.
  EXPECT_GE(spent, 1500);
  EXPECT_LE(spent, 2000);
  // The last frame shows the picture at the screen's size, not black.
  const uint16_t* b = buffer();
  int32_t lit = 0;
  for (int32_t i = 0; i < 640 * 480; ++i) lit += b[i] != 0;
  EXPECT_GT(lit, 640 * 480 / 2);
}

TEST_F(qx_morvatin, damaged_inputs_are_skipped_with_the_parts_results) {
  struct row {
    const char* what;
    const char* file;
    std::vector<uint8_t> bytes;
    const char* line;  // a console line that says so, or null
  } rows[] = {
      {"damaged options", "morvatin.fld", qx_test_noise(200, 1), nullptr},
      {"damaged archive", "morvatinqx.dat", qx_test_noise(300, 2), nullptr},
      {"damaged start-up class", "init.kex", qx_test_noise(120, 3),
       "qx_morvatin_install() error: script not loaded: init.kex"},
      {"start-up source that does not compile", "init.kes", qx_test_bytes("mov $d1\n"),
       "qx_morvatin_install() error: script not loaded: init.kes"},
      {"damaged plug-in class", "plugin.kex", qx_test_noise(120, 4),
       "qx_morvatin_install() error: script not loaded: plugin.kex"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_test_writefile(r.file, r.bytes);
    std::vector<std::string> lines;
    int32_t result = 0;
    qx_winbox_consolinstall();
    lines = qx_test_console([&] { result = install(QX_MORVATIN_NOSPLASH); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(qx_field_getnbkey(qx_sys_getfield()), 53);
    EXPECT_EQ(qx_filevirtual_getnbfilevirtual(), 0);
    if (r.line) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), r.line), lines.end());
    }
    uninstall();
    std::remove(r.file);
  }
}

TEST_F(qx_morvatin, startup_screen_key_sets_the_mode) {
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "morvatin_startupscreen", "800,600,16,\"\"", "string");
  ASSERT_EQ(qx_field_save(f, "morvatin.fld"), 0);
  qx_field_free(f);
  EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), 1);
  EXPECT_TRUE(count("qx_screen_setmode"));
  EXPECT_EQ(qx_screen_getsizex(), 800);
  EXPECT_EQ(qx_screen_getsizey(), 600);
}

// A plug-in's install prints, its uninstall sets the debug mode; one
// without the four labels is freed and not kept.
TEST_F(qx_morvatin, plugin_script_is_installed_and_uninstalled) {
  savescript("plugin.kex",
             "install:\ncallcfunction qx_winbox_printconsol, string::plug-in install\nend 0\n"
             "uninstall:\ncallcfunction qx_sys_setdebugmode, 2\nend 0\n"
             "getname:\nend string::Tools\n"
             "main:\nend 0\n");
  qx_winbox_consolinstall();
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), 1); });
  EXPECT_NE(std::find(lines.begin(), lines.end(), "plug-in install"), lines.end());
  ASSERT_EQ(qx_morvatin_getnbplugin(), 1);
  EXPECT_EQ(qx_morvatin_getnamedplugin("TOOLS"), qx_morvatin_getindexedplugin(0));
  EXPECT_EQ(qx_morvatin_getnamedplugin("other"), nullptr);
  EXPECT_EQ(qx_morvatin_getindexedplugin(1), nullptr);
  // Through the header class: the face the plug-in's class owns.
  qx_kes* face = ::qx_morvatin::getnamedplugin("tools");
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->gethandle(), qx_morvatin_getindexedplugin(0));
  EXPECT_EQ(::qx_morvatin::getindexedplugin(0), face);
  EXPECT_EQ(::qx_morvatin::getindexedplugin(3), nullptr);
  steps.clear();
  // Its uninstall leaves debug mode 2, which the rest of the uninstall keeps.
  qx_sys_setdebugmode(0);
  uninstall();
  EXPECT_EQ(steps.front(), "qx_morvatin_deleteplugin");
  EXPECT_EQ(qx_sys_getdebugmode(), 2);
  EXPECT_EQ(qx_morvatin_getnbplugin(), 0);

  savescript("plugin.kex", "install:\nend 0\nmain:\nend 0\n");
  EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), 1);
  EXPECT_EQ(qx_morvatin_getnbplugin(), 0);
  EXPECT_EQ(qx_kes_getnbclass(), 0);
}

// The start-up and plug-in scripts run from sources too, compiled against
// the standard header carried in the file image.
TEST_F(qx_morvatin, source_scripts_compile_and_run) {
  qx_test_writefile("init.kes", qx_test_bytes("label startup\nend -1515870811\nlabel main\n"
                                              "qx_winbox_printconsol(\"init from source\")\nend 1\n"));
  qx_test_writefile("plugin.kes", qx_test_bytes("label install\nqx_winbox_printconsol(\"plug-in from source\")\n"
                                                "end 0\nlabel uninstall\nend 0\nlabel getname\nend \"Src\"\n"
                                                "label main\nend 0\n"));
  qx_winbox_consolinstall();
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(install(0), 1); });
  EXPECT_NE(std::find(lines.begin(), lines.end(), "init from source"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "plug-in from source"), lines.end());
  EXPECT_FALSE(count("splash"));
  EXPECT_NE(qx_morvatin_getnamedplugin("src"), nullptr);
  uninstall();
  std::remove("init.kes");
  std::remove("plugin.kes");
}

// A start-up script the program names runs in place of the init scripts
// (its main's 0 ends the start); a name that is not there runs none, not
// the init script either; no name goes back to the init scripts.
TEST_F(qx_morvatin, a_named_start_up_script_runs_in_place_of_init) {
  qx_test_writefile("init.kes", qx_test_bytes("label startup\nend -1515870811\nlabel main\n"
                                              "qx_winbox_printconsol(\"init\")\nend 1\n"));
  qx_test_writefile("editor.kes", qx_test_bytes("label startup\nend -1515870811\nlabel main\n"
                                                "qx_winbox_printconsol(\"editor\")\nend 0\n"));
  struct namedcase {
    const char* name;
    int32_t result;
    std::vector<std::string> said;
  } cases[] = {{"editor.kes", 0, {"editor"}}, {"absent.kes", 1, {}}, {nullptr, 1, {"init"}}};
  for (const namedcase& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "none");
    qx_winbox_consolinstall();
    qx_morvatin_setstartupscript(c.name);
    std::vector<std::string> lines;
    lines = qx_test_console([&] { EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), c.result); });
    std::vector<std::string> said;
    for (const std::string& l : lines)
      if (l == "editor" || l == "init") said.push_back(l);
    EXPECT_EQ(said, c.said);
    uninstall();
  }
  qx_morvatin_setstartupscript(nullptr);
  std::remove("init.kes");
  std::remove("editor.kes");
}

// The install hands the machine its debugger: a breakpoint in the start-up
// script (debug mode is on by default) stops there, at the instruction
// after it, and the run goes on by the debugger's answer.
TEST_F(qx_morvatin, breakpoint_in_a_script_stops_in_the_debugger) {
  savescript("init.kex", "startup:\nbreakpoint\nend -1515870811\nmain:\nend 1\n");
  static std::vector<int32_t> stops;
  stops.clear();
  qx_tcallback* hook = qx_plugin_callbackinsert("qx_kestools_debuggercb", reinterpret_cast<void (*)()>(+[]() -> int32_t {
                                                  stops.push_back(qx_plugin_callbackgetintparameter(1));
                                                  return -2;
                                                }));
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(install(0), 1);
  qx_plugin_callbackdelete(hook);
  EXPECT_EQ(stops, std::vector<int32_t>{1});
  EXPECT_FALSE(count("splash")) << "startup's answer read after the stop";
}

// Install and uninstall leave no block behind.
TEST_F(qx_morvatin, uninstall_frees_what_install_took) {
  EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), 1);
  uninstall();
  int32_t blocks = qx_lowmem_getnumblock();
  EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), 1);
  uninstall();
  EXPECT_EQ(qx_lowmem_getnumblock(), blocks);
}

TEST_F(qx_morvatin, script_face_reaches_the_module) {
  EXPECT_EQ(install(QX_MORVATIN_NOSPLASH), 1);
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Face",
                                   "callcfunction qx_morvatin_getversion\n"
                                   "mov $d4, $d0\n"
                                   "callcfunction qx_morvatin_getfilebuffersize\n"
                                   "mov $d5, $d0\n"
                                   "callcfunction qx_morvatin_getname\n"
                                   "end $a0\n");
  ASSERT_NE(c, nullptr);
  qx_morvatin_ginstall(c);
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariableint(12), 5977);
  EXPECT_EQ(qx_kes_getvariableint(15), qx_fileimage_getsize());
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablearesult())), qx_morvatin_getname());
}

}  // namespace
