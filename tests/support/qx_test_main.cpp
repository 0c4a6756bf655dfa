// Test entry: every test process runs against the headless driver.
#include <gtest/gtest.h>

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "qx_driverreset.h"
#include "qx_eng3d.h"
#include "qx_keyboard.h"
#include "qx_lowdriver_headless.h"
#include "qx_lowmem.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_profile.h"
#include "qx_scn3dlive.h"
#include "qx_sys.h"

namespace {

int threadcount() {
  DIR* d = opendir("/proc/self/task");
  if (!d) return 1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n;
}

// The driver closes its threads without waiting for them to end, so a test
// that closed threads hands the process to the next test with threads still
// on their way out, which may hold a lock of the allocator. A death test
// forking in that moment copies the lock held into its child, which then
// waits for it for ever. Each test therefore ends only when the threads it
// started have gone, or after a second for those meant to stay.
class settlethreads : public testing::EmptyTestEventListener {
  int atstart = 1;
  void OnTestStart(const testing::TestInfo&) override { atstart = threadcount(); }
  void OnTestEnd(const testing::TestInfo&) override {
    for (int waited = 0; waited < 1000 && threadcount() > atstart; ++waited) {
      timespec ms{0, 1000000};
      nanosleep(&ms, nullptr);
    }
  }
};

// Every scene the engine makes is in its live set until freed; a scene a
// test leaves there holds blocks of that test's heap, and the set's own
// array may lie there too, which a later test then finds gone with the heap
// (the order the shuffled runs draw decides where that fails). A test ends
// with the scenes it started with.
class scenesleft : public testing::EmptyTestEventListener {
  int32_t atstart = 0;
  void OnTestStart(const testing::TestInfo&) override {
    atstart = qx_scn3dlive_count();
    // The field of view outlives the 3D pipeline (the editor's views set
    // their own from the render options): each test starts from the
    // engine's first one.
    qx_eng3d_setfov(2048);
  }
  void OnTestEnd(const testing::TestInfo& test) override {
    const int32_t now = qx_scn3dlive_count();
    if (now > atstart && !testing::internal::InDeathTestChild())
      ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " left " << now - atstart
                    << " scene(s) live";
  }
};

// The engine keeps its state in module records that live as long as the
// process: the driver's frame (timer, input queue, recording), the forced
// frame time, the hooks and plug-ins, the mouse and the keys, the heap's
// injected failures and report hooks, the 3D pipeline's record, the current
// folder. A test that sets one of them and does not put it back hands it to
// whatever test runs next, and the shuffled runs then fail at random. Every
// test therefore starts from them as the process had them before its first
// test. Each reset is a few stores (the pipeline's record a copy of some
// 50 KB), nothing a test would notice in its time.
class freshstate : public testing::EmptyTestEventListener {
  std::string folder;
  qx_teng3d pipeline = qx_eng3d_state;
  int32_t translation[QX_KEYBOARD_NBKEY];

 public:
  freshstate() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) folder = cwd;
    for (int32_t key = 0; key < QX_KEYBOARD_NBKEY; ++key) translation[key] = qx_keyboard_gettranslation(key);
  }

 private:
  void OnTestStart(const testing::TestInfo&) override {
    if (!folder.empty()) {
      char cwd[4096];
      if (!getcwd(cwd, sizeof cwd) || folder != cwd) {
        if (chdir(folder.c_str()) != 0) ADD_FAILURE() << "the tests' folder " << folder << " is gone";
      }
    }
    // Hooks and plug-ins a test left registered go, and so do the
    // registry's blocks when it holds none (a test that inserted a callback
    // and deleted it leaves the table's block, which a later test's heap
    // does not know). A driver stop gives back its own before it ends the
    // heap their blocks lie in.
    qx_plugin_uninstall();
    if (qx_keyboard_isinstalled()) qx_keyboard_uninstall();
    qx_keyboard_cleartable();
    qx_keyboard_outkey(0);
    qx_keyboard_setlastkey(0);
    for (int32_t key = 0; key < QX_KEYBOARD_NBKEY; ++key) qx_keyboard_settranslation(key, translation[key]);
    qx_driver_resetframe();
    qx_lowdriver_headless_setsurfacedepth(0);
    qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
    qx_sys_forcetimer(0);
    qx_sys_setdebugmode(0);
    qx_sys_setfield(nullptr);
    qx_sys_setprogressbar(nullptr, 0, nullptr);
    qx_sys_initrandom(0);
    qx_mouse_install();
    qx_lowmem_setfailure(0, 0);
    qx_lowmem_setcrccallback(nullptr);
    qx_lowmem_setidcallback(nullptr, 0);
    qx_profile_setoverlay(nullptr);
    qx_eng3d_state = pipeline;
  }
};

}  // namespace

// The leak checker run at exit stops every thread and takes every lock of
// the allocator; in the child of a forking death test, which ends by design
// and was copied from a process that may have had other threads, that can
// wait for ever on a lock nobody will release.
extern "C" int __lsan_is_turned_off() { return testing::internal::InDeathTestChild() ? 1 : 0; }

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  // The Python helpers the tests run import one another from the sources:
  // no bytecode is written beside them.
  setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
  // What the engine's install registers first: the tests use modules without
  // installing the whole engine, and see them registered as in the program.
  qx_morvatin_register();
  ::testing::InitGoogleTest(&argc, argv);
  // First, so that every other listener's start sees the fresh state.
  testing::UnitTest::GetInstance()->listeners().Append(new freshstate);
  testing::UnitTest::GetInstance()->listeners().Append(new settlethreads);
  testing::UnitTest::GetInstance()->listeners().Append(new scenesleft);
  return RUN_ALL_TESTS();
}
