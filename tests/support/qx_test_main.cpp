// Test entry: every test process runs against the headless driver.
#include <gtest/gtest.h>

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "qx_driverreset.h"
#include "qx_eng3d.h"
#include "qx_keyboard.h"
#include "qx_lowdriver_headless.h"
#include "qx_lowmem.h"
#include "qx_memsecure.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_profile.h"
#include "qx_scn3dlive.h"
#include "qx_sys.h"
#include "qx_test_disabled.h"

namespace {

// The threads of the process but its main one: task id and name.
std::map<int, std::string> threadsnow() {
  std::map<int, std::string> threads;
  const int main = static_cast<int>(getpid());
  DIR* d = opendir("/proc/self/task");
  if (!d) return threads;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int id = std::atoi(e->d_name);
    if (id == main) continue;
    std::string name = "?";
    if (FILE* f = std::fopen(("/proc/self/task/" + std::string(e->d_name) + "/comm").c_str(), "r")) {
      char text[64] = {};
      if (std::fgets(text, sizeof text, f)) name = text;
      std::fclose(f);
      if (!name.empty() && name.back() == '\n') name.pop_back();
    }
    threads[id] = name;
  }
  closedir(d);
  return threads;
}

// No thread a test starts outlives it: the worker pool's, the socket
// layer's loop, the sound device's, a test's own, all are stopped and
// joined before the test ends, so that nothing they read races with what
// the next test puts back (a worker reading the plug-in hooks while the
// fresh state clears them), and no death test forks while one holds a
// lock. Checked when each test ends, before the next one starts: a thread
// joined leaves the process's list of tasks a moment after the join
// returns, so the check gives them up to two seconds; one still there then
// fails the test that left it, named with the thread's name (the engine
// names its threads: "qx_thread" and its number for the driver's,
// "qx_netloop" for the socket layer's). The thread sanitizer starts a
// thread of its own with the first thread a program makes, and keeps it:
// one thread made and joined before the first test has it start then, and
// the threads there after that one are the process's own. Threads already
// running before it fail the first test.
class threadsleft : public testing::EmptyTestEventListener {
  std::set<int> kept;
  std::set<int> blamed;  // reported once, against the test that left them
  std::string previous = "the program's start";

  std::map<int, std::string> strays() {
    std::map<int, std::string> threads = threadsnow();
    for (auto at = threads.begin(); at != threads.end();)
      at = kept.count(at->first) || blamed.count(at->first) ? threads.erase(at) : std::next(at);
    return threads;
  }

  void blame(const std::map<int, std::string>& threads, const std::string& who) {
    std::string names;
    for (const auto& [id, name] : threads) {
      names += names.empty() ? "" : ", ";
      names += name + " (task " + std::to_string(id) + ")";
      blamed.insert(id);
    }
    ADD_FAILURE() << who << " left " << threads.size() << " thread(s) running: " << names;
  }

 public:
  threadsleft() {
    const std::map<int, std::string> before = threadsnow();
    std::thread([] {}).join();
    for (const auto& thread : threadsnow())
      if (!before.count(thread.first)) kept.insert(thread.first);
  }

 private:
  void OnTestStart(const testing::TestInfo&) override {
    if (testing::internal::InDeathTestChild()) return;
    const std::map<int, std::string> threads = strays();
    if (!threads.empty()) blame(threads, previous);
  }
  void OnTestEnd(const testing::TestInfo& test) override {
    previous = std::string(test.test_suite_name()) + "." + test.name();
    if (testing::internal::InDeathTestChild()) return;
    std::map<int, std::string> threads = strays();
    for (int waited = 0; waited < 2000 && !threads.empty(); ++waited) {
      timespec ms{0, 1000000};
      nanosleep(&ms, nullptr);
      threads = strays();
    }
    if (!threads.empty()) blame(threads, previous);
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
    // The secure allocator's table lies in the heap of the test that left
    // it, which may be gone: each test starts with none.
    qx_memsecure_init();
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
  testing::UnitTest::GetInstance()->listeners().Append(new threadsleft);
  testing::UnitTest::GetInstance()->listeners().Append(new scenesleft);
  qx_test_saydisabled();
  return RUN_ALL_TESTS();
}
