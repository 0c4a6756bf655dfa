// A test program for the checks of the test tools themselves. For the
// shuffle sweep (scripts/shuffle.sh): "reads" fails in every order that
// runs "leaves" before it in the same process, and "reads_no_input" fails
// when a run is handed input it did not ask for (a sweep that gave each run
// its own list of runs to read would lose the runs after it). For the
// skips' summary (scripts/skips.py): a test renamed DISABLED_, which runs
// nowhere, named as the tests' own main names it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <iterator>
#include <string>

#include "qx_test_disabled.h"

namespace {
int left = 0;
}  // namespace

TEST(qx_leftbehind, leaves) { left = 1; }

TEST(qx_leftbehind, reads) { EXPECT_EQ(left, 0) << "left behind by qx_leftbehind.leaves"; }

TEST(qx_leftbehind, stands_alone) { EXPECT_EQ(1 + 1, 2); }

// Standard input is read as a console program's test reads it, unless it is
// a terminal or a pipe, which could keep the test waiting.
TEST(qx_leftbehind, reads_no_input) {
  struct stat st {};
  ASSERT_EQ(fstat(0, &st), 0);
  if (isatty(0) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) GTEST_SKIP() << "standard input may never end";
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  EXPECT_EQ(input, "") << "input handed to the run";
}

TEST(qx_leftbehind, DISABLED_runs_nowhere) { ADD_FAILURE() << "a disabled test ran"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qx_test_saydisabled();
  return RUN_ALL_TESTS();
}
