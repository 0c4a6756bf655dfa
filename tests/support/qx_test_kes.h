// qx_test_kes: shared helpers of the script machine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_sys.h"
#include "qx_test_kesasm.h"

// A fresh machine for each test, every class freed at its end.
class qx_test_kesmachine : public ::testing::Test {
 protected:
  void SetUp() override {
    qx_kes_freeall();
    qx_kes_install();
    qx_sys_setdebugmode(0);
  }
  void TearDown() override {
    qx_kes_machine.calltop = 0;
    qx_kes_machine.datatop = 0;
    qx_kes_freeall();
    qx_sys_setdebugmode(0);
  }
  // Assembles a class or fails the test.
  qx_tkesclass* assemble(const char* name, const char* source) {
    std::string error;
    qx_tkesclass* c = qx_test_kesasm(name, source, &error);
    EXPECT_NE(c, nullptr) << error;
    return c;
  }
};

// The console lines printed while f runs.
template <class F>
std::vector<std::string> qx_test_console(F f) {
  ::testing::internal::CaptureStderr();
  f();
  std::string out = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] == '\n') {
      lines.push_back(out.substr(start, i - start));
      start = i + 1;
    }
  if (start < out.size()) lines.push_back(out.substr(start));
  return lines;
}
