// The summary of the benchmarks that run the script machine against
// Lua 5.4: each case's CPU time (the machines share the processor with
// whatever else runs), the median when the cases are repeated, else the last
// run; then one line per pair "kes_<case>" / "lua_<case>" with the ratio of
// their times.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace qx_bench {

class cputimes : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;  // per case name, with its arguments ("compile/10000")
  std::map<std::string, double> medians;
  std::map<std::string, double> realtimes;  // the medians' real (or manual) times, per case name
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[name] = r.GetAdjustedCPUTime(), realtimes[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration && !medians.count(name))
        seconds[name] = r.GetAdjustedCPUTime();
    }
    for (const auto& m : medians) seconds[m.first] = m.second;
    ConsoleReporter::ReportRuns(runs);
  }
};

// "<case> Kes / Lua 5.4 time ratio: r" for every case both sides ran, the
// case's name padded to the width.
inline void printkesluaratios(const cputimes& times, std::initializer_list<const char*> cases, int width) {
  for (const char* c : cases) {
    auto kes = times.seconds.find(std::string("kes_") + c);
    auto lua = times.seconds.find(std::string("lua_") + c);
    if (kes != times.seconds.end() && lua != times.seconds.end())
      std::printf("%-*s Kes / Lua 5.4 time ratio: %.2f\n", width, c, kes->second / lua->second);
  }
}

}  // namespace qx_bench
