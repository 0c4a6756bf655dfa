// The execute loop: start values, nested runs from bindings, plug-in mode,
// the end of a run, and the debugger's stepping states.
#include <gtest/gtest.h>

#include <vector>

#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_plugin.h"
#include "qx_test_kes.h"
#include "qx_kesstate.h"

class qx_kesexecute : public qx_test_kesmachine {};

namespace {

// A binding that runs a script entry while a script is running.
qx_tkesclass* executenested = nullptr;
int32_t nestedbinding() {
  qx_kes_execute(executenested, qx_kes_getlabeladress(executenested, "inner"), 5, 0.0f, 0);
  return qx_kes_getvariabledresult() * 10;
}

float negativehalf() { return -2.5f; }

// Scripted debugger: answers from a list and records where it was asked.
std::vector<int32_t> answers;
std::vector<int32_t> asked;
int32_t scripteddebugger() {
  asked.push_back(qx_plugin_callbackgetintparameter(1));
  if (answers.empty()) return -2;
  int32_t code = answers.front();
  answers.erase(answers.begin());
  return code;
}

}  // namespace

TEST_F(qx_kesexecute, rejects_bad_starts_without_counting) {
  qx_tkesclass* c = assemble("e", "end $d0\n");
  ASSERT_NE(c, nullptr);
  qx_kes_resetnbexecutedinstruction();
  EXPECT_EQ(qx_kes_execute(nullptr, 0, 0, 0, 0), -1);
  EXPECT_EQ(qx_kes_execute(c, -1, 0, 0, 0), -1);
  EXPECT_EQ(qx_kes_execute(c, 1, 0, 0, 0), -1);
  EXPECT_EQ(qx_kes_getnbexecutedinstruction(), 0);
  int32_t top = qx_kes_machine.calltop;
  EXPECT_EQ(qx_kes_execute(c, 0, 42, 1.5f, 7), 0);
  EXPECT_EQ(qx_kes_getnbexecutedinstruction(), 1);
  EXPECT_EQ(qx_kes_machine.calltop, top);
  EXPECT_EQ(qx_kes_getvariabledresult(), 42) << "end $d0 returns the start value";
  EXPECT_EQ(qx_kes_position.klass, nullptr);
}

TEST_F(qx_kesexecute, end_inside_gosubs_leaves_the_call_stack_as_found) {
  qx_tkesclass* c = assemble("g", "gosub one\nend 1\none:\ngosub two\nret\ntwo:\nend 2\n");
  ASSERT_NE(c, nullptr);
  int32_t top = qx_kes_machine.calltop;
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 2);
  EXPECT_EQ(qx_kes_machine.calltop, top);
}

TEST_F(qx_kesexecute, nested_run_from_a_binding_restores_the_caller) {
  executenested = assemble("inner", "inner:\nadd $d0, 1\nend $d0\n");
  qx_tkesclass* outer = assemble("outer", "callcfunction nested\nadd $d0, 3\nend $d0\n");
  ASSERT_TRUE(executenested && outer);
  qx_kes_registerintfunction(outer, "nested", nestedbinding);
  EXPECT_EQ(qx_kes_execute(outer, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 63) << "(5 + 1) * 10 + 3: the outer script went on after its call";
  EXPECT_EQ(qx_kes_machine.calltop, 0);
}

// A fault that stops a run fails it, and every run it is inside: the
// script's caller learns that it did not end as written, though the outer
// script goes on after its call.
TEST_F(qx_kesexecute, a_fault_fails_the_run_and_the_runs_around_it) {
  executenested = assemble("inner", "inner:\npop $d1\nend 1\n");
  qx_tkesclass* outer = assemble("outer", "callcfunction nested\nadd $d0, 3\nend $d0\n");
  ASSERT_TRUE(executenested && outer);
  qx_kes_registerintfunction(outer, "nested", +[]() -> int32_t {
    return qx_kes_execute(executenested, qx_kes_getlabeladress(executenested, "inner"), 5, 0.0f, 0);
  });
  EXPECT_EQ(qx_kes_execute(outer, 0, 0, 0, 0), -1);
  EXPECT_EQ(qx_kes_getvariabledresult(), 2) << "the inner run answered -1, and the outer one added 3";
  EXPECT_EQ(qx_kes_machine.calltop, 0);
  EXPECT_EQ(qx_kes_execute(outer, 2, 4, 0, 0), 0) << "the next run starts clean";
  EXPECT_EQ(qx_kes_execute(executenested, 0, 0, 0, 0), -1);
}

TEST_F(qx_kesexecute, engine_function_results_fill_the_three_registers) {
  qx_tkesclass* c = assemble("f", "callcfunction negativehalf\nret\ncallcfunction unbound\nret\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerfloatfunction(c, "negativehalf", negativehalf);
  ASSERT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), -2);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefresult(), -2.5f);
  EXPECT_EQ(qx_kes_getvariablearesult(), static_cast<uint32_t>(-2));
  ASSERT_EQ(qx_kes_execute(c, 2, 9, 0.5f, 4), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 9) << "an unbound call only moves on";
  EXPECT_FLOAT_EQ(qx_kes_getvariablefresult(), 0.5f);
  EXPECT_EQ(qx_kes_getvariablearesult(), 4u);
}

TEST_F(qx_kesexecute, plugin_mode_is_off_inside_a_run_and_back_after) {
  qx_tkesclass* c = assemble("p", "callcfunction probe, 11\nend $d0\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "probe", [] {
    int32_t v = 0;
    qx_kes_getargumentint(0, &v);
    return v + qx_kes_ispluginargument() * 1000;
  });
  qx_kes_pluginargumentbegin();
  ASSERT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 11) << "the argument came from the operand";
  EXPECT_EQ(qx_kes_ispluginargument(), 1);
  qx_kes_pluginargumentend();
}

// A script that runs itself without end, through callkesfunction or through
// an engine function that runs scripts: the run one level too deep is refused
// through the machine's report, every run around it stops at its call, and
// the machine runs the next script as usual.
TEST_F(qx_kesexecute, endless_recursion_stops_at_the_nesting_limit) {
  struct {
    const char* how;
    const char* source;
  } rows[] = {
      {"callkesfunction", "start:\ncallkesfunction self, self::start\nadd $d4, 1\nend 0\n"},
      {"engine function", "start:\ncallcfunction qx_kes_execute, this, 0, 0, 0.0, 0\nadd $d4, 1\nend 0\n"},
  };
  for (const auto& r : rows) {
    qx_kes_freeall();
    qx_tkesclass* c = assemble("self", r.source);
    ASSERT_NE(c, nullptr) << r.how;
    qx_kes_ginstall(c);
    qx_kes_setvariableint(12, 0);
    auto lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
    ASSERT_EQ(lines.size(), 3u) << r.how << ": one report";
    EXPECT_EQ(lines[0], "Error: qx_kes_execute() too many nested runs");
    EXPECT_EQ(lines[1], "Line:2");
    EXPECT_EQ(lines[2], "self");
    EXPECT_EQ(qx_kes_getvariableint(12), 0) << r.how << ": no run went on after its call";
    EXPECT_EQ(qx_kes_machine.calltop, 0) << r.how;
    EXPECT_EQ(qx_kes_machine.debugstate, 1) << r.how << ": the debugger stops at the next instruction";
    qx_kes_machine.debugstate = 0;
    EXPECT_EQ(qx_kes_position.depth, 0);
    qx_tkesclass* next = assemble("next", "end 5\n");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(qx_kes_execute(next, 0, 0, 0, 0), 0);
    EXPECT_EQ(qx_kes_getvariabledresult(), 5);
  }
}

// Recursion up to the limit itself runs to its end.
TEST_F(qx_kesexecute, recursion_within_the_nesting_limit_completes) {
  ASSERT_EQ(QX_KES_MAXDEPTH, 1000);
  qx_tkesclass* c = assemble("deep",
                             "dim n, int\n"
                             "start:\n"
                             "add n, 1\n"
                             "iflow n, 1000, deeper\n"
                             "end n\n"
                             "deeper:\n"
                             "callkesfunction deep, deep::start\n"
                             "end n\n");
  ASSERT_NE(c, nullptr);
  auto lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_TRUE(lines.empty()) << lines[0];
  EXPECT_EQ(qx_kes_getvariabledresult(), 1000);
  EXPECT_EQ(qx_kes_machine.calltop, 0);
}

TEST_F(qx_kesexecute, stringstack_left_full_fails_the_run) {
  qx_tkesclass* c = assemble("s", "pushstring $a1\nend 0\n");
  ASSERT_NE(c, nullptr);
  auto lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), -1); });
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Error: qx_kes_execute() stringstack not empty");
  EXPECT_EQ(lines[1], "Line:2");
  EXPECT_EQ(lines[2], "s");
  EXPECT_EQ(qx_kes_position.stringstack, nullptr);
}

TEST_F(qx_kesexecute, debugger_states) {
  qx_tkesclass* c = assemble("d", "nop\ngosub sub\nnop\nend 0\nsub:\nnop\nret\n");
  ASSERT_NE(c, nullptr);
  qx_plugin_callbackinsert("qx_kestools_debuggercb", reinterpret_cast<void (*)()>(scripteddebugger));
  qx_sys_setdebugmode(1);
  struct {
    const char* what;
    int32_t state;
    std::vector<int32_t> answers, expected;
    int32_t after;
  } rows[] = {
      // Single step: asked before every instruction and once at the stop.
      {"step", 1, {0, 0, 0, 0, 0, 0, 0}, {0, 1, 4, 5, 2, 3, 3}, 1},
      // Step over the gosub: not asked inside it.
      {"over", 1, {0, -1, 0, 0, 0}, {0, 1, 2, 3, 3}, 1},
      // Run to instruction 5, then run on.
      {"runto", 1, {5, -2}, {0, 5}, 0},
      // Terminate before the first instruction: nothing runs.
      {"terminate", 1, {-3}, {0}, 0},
      // Run-to a never reached index: completes like a run, state kept.
      {"unreached", 3, {}, {}, 3},
  };
  for (const auto& r : rows) {
    answers = r.answers;
    asked.clear();
    qx_kes_machine.debugstate = r.state;
    qx_kes_machine.breakclass = c;
    qx_kes_machine.breakindex = 100;
    qx_kes_resetnbexecutedinstruction();
    qx_kes_execute(c, 0, 0, 0, 0);
    EXPECT_EQ(asked, r.expected) << r.what;
    EXPECT_EQ(qx_kes_machine.debugstate, r.after) << r.what;
    EXPECT_EQ(qx_kes_machine.calltop, 0) << r.what;
  }
  answers.clear();
  qx_kes_machine.debugstate = 1;
  answers = {-3};
  qx_kes_resetnbexecutedinstruction();
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getnbexecutedinstruction(), 0) << "terminate runs no instruction";
}

TEST_F(qx_kesexecute, debugger_keeps_the_result_registers) {
  qx_tkesclass* c = assemble("r", "mov $d0, 7\nend $d0\n");
  ASSERT_NE(c, nullptr);
  qx_plugin_callbackinsert("qx_kestools_debuggercb", reinterpret_cast<void (*)()>(+[]() -> int32_t {
                             qx_kes_machine.variable[0].value = 999;
                             return 0;
                           }));
  qx_sys_setdebugmode(1);
  qx_kes_machine.debugstate = 1;
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 7);
}

TEST_F(qx_kesexecute, debug_mode_off_ignores_the_state) {
  qx_tkesclass* c = assemble("o", "nop\nend 0\n");
  ASSERT_NE(c, nullptr);
  answers = {-3};
  asked.clear();
  qx_plugin_callbackinsert("qx_kestools_debuggercb", reinterpret_cast<void (*)()>(scripteddebugger));
  qx_kes_machine.debugstate = 1;
  qx_kes_resetnbexecutedinstruction();
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(qx_kes_getnbexecutedinstruction(), 2);
}

// Without a debugger set (the tools set none until the debugger window
// exists), a stop lets the script run on.
TEST_F(qx_kesexecute, no_debugger_runs_on) {
  qx_tkesclass* c = assemble("n", "breakpoint\nmov $d1, 3\nend $d1\n");
  ASSERT_NE(c, nullptr);
  answers = {-3};
  asked.clear();
  qx_plugin_callbackinsert("qx_kestools_debuggercb", reinterpret_cast<void (*)()>(scripteddebugger));
  qx_kes_setdebugger(nullptr, nullptr);
  qx_sys_setdebugmode(1);
  qx_kes_machine.debugstate = 1;
  qx_kes_resetnbexecutedinstruction();
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(qx_kes_getvariabledresult(), 3);
}
