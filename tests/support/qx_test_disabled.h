// A test renamed DISABLED_ runs nowhere, and GoogleTest only counts it at
// the end of a run: a test program names each before its tests run, one
// "[ DISABLED ] suite.test" line a test, so that the run's summary lists it
// with the skips (scripts/skips.py), where no setting of the machine
// explains it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

// GoogleTest's own rule: a suite or test name that starts with DISABLED_,
// or whose part after a '/' does (parameterised suites and tests).
inline bool qx_test_isdisabled(std::string_view name) {
  return name.starts_with("DISABLED_") || name.find("/DISABLED_") != std::string_view::npos;
}

inline void qx_test_saydisabled() {
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& test = *suite.GetTestInfo(j);
      if (qx_test_isdisabled(test.test_suite_name()) || qx_test_isdisabled(test.name()))
        std::printf("[ DISABLED ] %s.%s\n", test.test_suite_name(), test.name());
    }
  }
  std::fflush(stdout);
}
