// Script handles refused: what every binding of a record module does with
// a record that is not live.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "qx_test_kes.h"

// Calls every listed operation but the skipped ones from a script, with
// each handle in turn as its first argument ($a5; $a6 holds second, the
// rest are 0), and expects the script error report naming the module's
// source file: "../../sources/<module>.cpp", and the result 0 in whichever
// register the operation's kind fills; -1 for the failing ones (a save,
// which writes nothing). A handle given that is no live record is said
// first: "<operation>() error: not a live record of <its module>: 0x...".
// (The console cuts long lines: the lines before the report are read as
// one text.)
template <size_t N>
void qx_test_handlesrefused(int32_t (*ginstall)(qx_tkesclass*), const char* const (&names)[N],
                            const std::vector<std::string>& skip, const std::vector<qx_addr32>& handles,
                            const std::string& module, qx_addr32 second = 0,
                            const std::vector<std::string>& failing = {}) {
  for (const char* name : names) {
    const std::string n = name;
    if (std::find(skip.begin(), skip.end(), n) != skip.end()) continue;
    for (qx_addr32 h : handles) {
      SCOPED_TRACE(n + " " + std::to_string(h));
      qx_test_kesfresh fresh;
      const std::string source =
          "callcfunction " + n + ", $a5, $a6, 0, 0\nmov $d7, $d0\nmov $f8, $f0\nmov $a9, $a0\nend 0\n";
      qx_tkesclass* k = fresh.assemble("Handles", source.c_str());
      ASSERT_NE(k, nullptr);
      ginstall(k);
      qx_kes_setvariablevoid(17, h);       // $a5
      qx_kes_setvariablevoid(20, second);  // $a6
      std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(k, 0, 0, 0, 0), 0); });
      ASSERT_GE(said.size(), 5u);
      const size_t report = said.size() - 5;
      EXPECT_EQ(said[report], "Kes execution error detected:");
      EXPECT_EQ(said[report + 3], "  Error C file:\"../../sources/" + module + ".cpp\"");
      std::string before;
      for (size_t i = 0; i < report; ++i) before += said[i];
      if (h) {
        char address[16];
        std::snprintf(address, sizeof address, ": 0x%08x", h);
        EXPECT_EQ(before.rfind(n + "() error: not a live record of qx_", 0), 0u) << before;
        EXPECT_TRUE(before.size() > 10 && before.substr(before.size() - 12) == address) << before;
      } else {
        EXPECT_EQ(before, "") << "none is reported as missing";
      }
      const bool fails = std::find(failing.begin(), failing.end(), n) != failing.end();
      EXPECT_EQ(qx_kes_getvariableint(3 * 7), fails ? -1 : 0);
      EXPECT_EQ(qx_kes_getvariablefloat(3 * 8 + 1), fails ? -1.0f : 0.0f);
      EXPECT_EQ(qx_kes_getvariablevoid(3 * 9 + 2), fails ? 0xFFFFFFFFu : 0u);
    }
  }
}
