// What the benchmark programs share: every case is repeated (5 times unless
// the command line says otherwise), the repetitions of all cases run
// interleaved in random order so that a change of machine load spreads over
// every case alike, and the summaries read the median of the repetitions,
// never the last one.
#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace qx_bench {

// The command line with the defaults above put in front of what was given,
// so that any of them can still be overridden.
inline std::vector<char*> withdefaults(int argc, char** argv) {
  static char reps[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char onlymedians[] = "--benchmark_report_aggregates_only=true";
  std::vector<char*> args{argv[0], reps, interleave, onlymedians};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  return args;
}

// Keeps the median of every case: its time per iteration and its counters.
class medians : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> time;                            // real time, in the case's unit
  std::map<std::string, std::map<std::string, double>> counters;  // bytes_per_second, faults, ...

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // A single repetition reports no aggregate: its one run is the median.
      bool median = r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : r.repetitions <= 1;
      if (!median) continue;
      std::string name = r.run_name.str();
      time[name] = r.GetAdjustedRealTime();
      for (const auto& [k, c] : r.counters) counters[name][k] = c.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double counter(const std::string& name, const std::string& key) const {
    auto it = counters.find(name);
    if (it == counters.end()) return 0;
    auto c = it->second.find(key);
    return c == it->second.end() ? 0 : c->second;
  }
};

// Runs the registered cases with the defaults; the reporter keeps medians.
inline void run(int argc, char** argv, medians& rep) {
  std::vector<char*> args = withdefaults(argc, argv);
  int n = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks(&rep);
}

// Prints the machine's load averages beside the figures: other programs
// running meanwhile slow every case, the peer's too.
inline void printload(const char* when) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3)
    std::printf("machine load %s: %.2f %.2f %.2f (1, 5, 15 min) on %ld processors\n", when, load[0], load[1], load[2],
                sysconf(_SC_NPROCESSORS_ONLN));
}

// Keeps this program, and the programs it starts, on the processor it runs
// on, and prints which. Where processors differ in speed (a virtual machine
// whose processors share cores with other work), a program moved between
// them mid-run would compare processors as well as the cases it compares.
inline void pinprocessor() {
  const int cpu = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (cpu >= 0) CPU_SET(cpu, &set);
  if (cpu >= 0 && sched_setaffinity(0, sizeof set, &set) == 0) std::printf("kept on processor %d\n", cpu);
}

}  // namespace qx_bench
