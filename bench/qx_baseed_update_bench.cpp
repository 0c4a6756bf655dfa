// The level editor's name order (what qx_baseed_update sorts every level
// list by: lower-cased copies, unsigned bytes, stable) over 2,000 and 10,000
// random actor names, against std::stable_sort of the C++ library on the
// same keys, as a programmer would write it: the lower-cased copies made,
// then an index sort comparing them. Both give the order of indexes; the
// two orders are checked equal before timing. A summary prints the engine's
// time as a ratio of the library's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_bench_median.h"

namespace {

// Actor names as levels hold them: a model name of mixed case, then digits.
std::vector<std::string> names(int32_t count) {
  static const char* const models[] = {"Guard", "guard", "Tree", "DOOR", "lamp", "Soldier", "crate", "Crate"};
  std::mt19937 random(static_cast<uint32_t>(count));
  std::vector<std::string> v;
  for (int32_t i = 0; i < count; ++i) v.push_back(models[random() % 8] + std::to_string(random() % 100000));
  return v;
}

std::vector<int32_t> libraryorder(const std::vector<std::string>& in) {
  std::vector<std::string> keys(in);
  for (std::string& k : keys)
    for (char& c : k)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  std::vector<int32_t> order(in.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&keys](int32_t a, int32_t b) {
    return std::strcmp(keys[static_cast<size_t>(a)].c_str(), keys[static_cast<size_t>(b)].c_str()) < 0;
  });
  return order;
}

std::vector<int32_t> engineorder(const std::vector<const char*>& p) {
  std::vector<int32_t> order(p.size());
  qx_baseed_nameorder(static_cast<int32_t>(p.size()), p.data(), order.data());
  return order;
}

void BM_order(benchmark::State& state, bool engine) {
  const std::vector<std::string> in = names(static_cast<int32_t>(state.range(0)));
  std::vector<const char*> p;
  for (const std::string& s : in) p.push_back(s.c_str());
  if (engineorder(p) != libraryorder(in)) {
    state.SkipWithError("the two orders differ");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(engine ? engineorder(p) : libraryorder(in));
}

}  // namespace

int main(int argc, char** argv) {
  const int sizes[] = {2000, 10000};
  for (bool engine : {true, false})
    benchmark::RegisterBenchmark(engine ? "nameorder/qx_baseed" : "nameorder/stable_sort", BM_order, engine)
        ->Arg(sizes[0])
        ->Arg(sizes[1])
        ->Unit(benchmark::kMicrosecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\ntime of the editor's name order over std::stable_sort, medians (goal: at most 2.00)\n");
  for (int n : sizes) {
    double e = rep.time["nameorder/qx_baseed/" + std::to_string(n)];
    double l = rep.time["nameorder/stable_sort/" + std::to_string(n)];
    if (l > 0) std::printf("%6d names %8.2f\n", n, e / l);
  }
  return 0;
}
