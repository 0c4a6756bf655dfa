// Test entry: every test process runs against the headless driver.
#include <gtest/gtest.h>

#include <dirent.h>
#include <time.h>

#include <cstdlib>

#include "qx_eng3d.h"
#include "qx_morvatin.h"
#include "qx_scn3dlive.h"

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

}  // namespace

// The leak checker run at exit stops every thread and takes every lock of
// the allocator; in the child of a forking death test, which ends by design
// and was copied from a process that may have had other threads, that can
// wait for ever on a lock nobody will release.
extern "C" int __lsan_is_turned_off() { return testing::internal::InDeathTestChild() ? 1 : 0; }

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  // What the engine's install registers first: the tests use modules without
  // installing the whole engine, and see them registered as in the program.
  qx_morvatin_register();
  ::testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new settlethreads);
  testing::UnitTest::GetInstance()->listeners().Append(new scenesleft);
  return RUN_ALL_TESTS();
}
