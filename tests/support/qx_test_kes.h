// qx_test_kes: shared helpers of the script machine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_test_kesasm.h"
#include "qx_winbox.h"
#include "qx_kesstate.h"

// A fresh machine while it lives: every class freed at its end.
struct qx_test_kesfresh {
  qx_test_kesfresh() {
    qx_winbox_consolinstall();
    qx_kes_freeall();
    qx_kes_install();
    qx_sys_setdebugmode(0);
    // The debugger the engine's start-up installs; the tests answer through
    // its plug-in replacement (without one and without the toolkit, it runs
    // on).
    qx_kes_setdebugger(qx_kestools_debugger, qx_kestools_debuggercanstop);
  }
  ~qx_test_kesfresh() {
    qx_kes_machine.calltop = 0;
    qx_kes_machine.datatop = 0;
    qx_kes_freeall();
    qx_sys_setdebugmode(0);
    qx_kes_setdebugger(nullptr, nullptr);
    qx_winbox_consoluninstall();
    qx_plugin_callbackfree();  // callbacks a test registered (the debugger's), and the registry's blocks
  }
  // Assembles a class or fails the test.
  qx_tkesclass* assemble(const char* name, const char* source) {
    std::string error;
    qx_tkesclass* c = qx_test_kesasm(name, source, &error);
    EXPECT_NE(c, nullptr) << error;
    return c;
  }
};

// The same as a fixture.
class qx_test_kesmachine : public ::testing::Test {
 protected:
  qx_test_kesfresh fresh;
  qx_tkesclass* assemble(const char* name, const char* source) { return fresh.assemble(name, source); }
};

// The console lines printed while f runs, read back from the console ring
// after a marker line (the ring must be installed).
template <class F>
std::vector<std::string> qx_test_console(F f) {
  static const char kMarker[] = "\x01qx_test_console";
  qx_winbox_printdirectconsol(kMarker, 0);
  f();
  std::vector<std::string> lines;
  char text[128];
  int32_t colour;
  for (int32_t i = qx_winbox_getconsolnbline() - 1; i >= 0; --i) {
    qx_winbox_getconsolline(i, text, &colour);
    if (std::string(text) == kMarker) break;
    lines.insert(lines.begin(), text);
  }
  return lines;
}

// Console lines as one text: the console cuts a long line into pieces, which
// this puts back together (lines follow one another without a separator).
inline std::string qx_test_joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l;
  return text;
}

// The script error report of a call refused for a record that is no live
// one of its module: the report's lines, from "Kes execution error
// detected:" on. The lines before it, when there are any, must be the
// refusal naming the module ("... error: not a live record of <module>";
// a module given as "qx_" takes any).
inline std::vector<std::string> qx_test_afterrefusal(const std::vector<std::string>& lines, const std::string& module) {
  size_t at = 0;
  while (at < lines.size() && lines[at] != "Kes execution error detected:") ++at;
  if (at == lines.size()) return lines;
  const std::string before = qx_test_joined(std::vector<std::string>(lines.begin(), lines.begin() + at));
  if (!before.empty()) {
    EXPECT_NE(before.find("() error: not a live record of " + module), std::string::npos) << before;
  }
  return std::vector<std::string>(lines.begin() + at, lines.end());
}
