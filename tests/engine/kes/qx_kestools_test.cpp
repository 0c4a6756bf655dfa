// The error report of script bindings.
#include "qx_kestools.h"

#include <gtest/gtest.h>

#include "qx_kes.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_test_kes.h"
#include "qx_kesstate.h"

class qx_kestools : public qx_test_kesmachine {};

TEST_F(qx_kestools, report_names_the_running_class_and_the_caller) {
  qx_tkesclass* c = assemble("Hero", "nop\ncallcfunction broken\ncallcfunction broken\nmov $d1, 5\nend $d1\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "broken", [] {
    qx_kestools_reporterror("../../sources/qx_bitmap.cpp", 321);
    return -1;
  });
  auto lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  std::vector<std::string> report = {"Kes execution error detected:", "  Error KES namespace:\"Hero\"",
                                     "  Error KES line:2", "  Error C file:\"../../sources/qx_bitmap.cpp\"",
                                     "  Error C line:321"};
  ASSERT_EQ(lines.size(), 10u) << "two bad calls, two full reports";
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), report);
  EXPECT_EQ(lines[7], "  Error KES line:3");
  EXPECT_EQ(qx_kes_getvariabledresult(), 5) << "in debug mode 0 the script goes on";
  EXPECT_EQ(qx_kes_machine.debugstate, 1) << "the debugger is asked to stop";
}

// In debug mode the report stops the run in the debugger before the
// instruction after the failed call.
TEST_F(qx_kestools, report_in_debug_mode_opens_the_debugger_next) {
  qx_tkesclass* c = assemble("Dbg", "nop\ncallcfunction broken\nmov $d1, 5\nend $d1\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "broken", [] {
    qx_kestools_reporterror("qx_bitmap.cpp", 7);
    return 0;
  });
  static std::vector<int32_t> asked;
  asked.clear();
  qx_plugin_callbackinsert("qx_kestools_debuggercb", reinterpret_cast<void (*)()>(+[]() -> int32_t {
                             asked.push_back(qx_plugin_callbackgetintparameter(1));
                             return -2;
                           }));
  qx_sys_setdebugmode(1);
  qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(asked, std::vector<int32_t>{2});
  EXPECT_EQ(qx_kes_getvariabledresult(), 5) << "the run goes on after the debugger answers run";
}

TEST_F(qx_kestools, report_outside_a_run_has_an_empty_position) {
  auto lines = qx_test_console([] { qx_kestools_reporterror("engine.cpp", 9); });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "  Error KES namespace:\"\"");
  EXPECT_EQ(lines[2], "  Error KES line:0");
}
