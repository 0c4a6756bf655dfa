// The 8-bit text operations against the C library calls a programmer would
// use instead: bounded copy (snprintf), case-ignoring comparison (strcasecmp)
// and search (strcasestr), integer parsing (strtol), fixed-point formatting
// (snprintf "%.5f") and the case-folded CRC (zlib crc32 over a folded copy).
// A summary prints each engine operation's time as a ratio of its peer's.
#include <benchmark/benchmark.h>
#include <strings.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_str.h"

namespace {

// Engine-like texts: paths, keys and sentences of 8 to 200 characters.
const std::vector<std::string>& texts() {
  static std::vector<std::string> all = [] {
    std::vector<std::string> v;
    // The fixed seed gives the same 256 texts on every run. It also sets each target length before
    // it is stepped: the first is 8 + 7 % 192 = 15.
    uint32_t seed = 7;
    const char* words[] = {"sources", "Bitmaps", "morvatin", "qx_sound", "LEVEL", "page", "zone", "hotspot"};
    for (int i = 0; i < 256; ++i) {
      std::string s;
      size_t target = 8 + (seed % 192);
      // Whole words are added until the target is reached, so a text can overshoot it: at most 198
      // + 8 + 1 = 207 characters, which the 512-byte output buffer holds.
      while (s.size() < target) {
        seed = seed * 1103515245u + 12345u;
        s += words[(seed >> 16) % 8];
        s += (seed & 0x100) ? '/' : ' ';
      }
      v.push_back(s);
    }
    return v;
  }();
  return all;
}

// The values index kOps, so both lists keep one order; main's two loops also count the six of
// them.
enum op { kCopy, kCmpCase, kFindCase, kDecToInt, kFloatToDec, kCrcCase };
const char* const kOps[] = {"copy", "cmpcase", "findcase", "dectoint", "floattodec", "crccase"};

// The switch is timed on both sides alike, which pulls the ratio of very short operations towards
// 1.
void BM_text(benchmark::State& state, int which, bool engine) {
  const auto& in = texts();
  char out[512];
  size_t i = 0;
  for (auto _ : state) {
    const std::string& a = in[i & 255];
    const std::string& b = in[(i + 1) & 255];
    ++i;
    switch (which) {
      case kCopy:
        if (engine)
          qx_str_copy(out, a.c_str());
        else
          std::snprintf(out, sizeof out, "%s", a.c_str());
        break;
      case kCmpCase:
        benchmark::DoNotOptimize(engine ? qx_str_cmpcase(a.c_str(), b.c_str()) : strcasecmp(a.c_str(), b.c_str()));
        break;
      case kFindCase:
        // strcasestr yields a pointer, reduced here to 1 or -1 so that both branches are numbers;
        // the two results are not compared.
        benchmark::DoNotOptimize(engine ? qx_str_findcase(a.c_str(), "HOTSPOT ")
                                        : (strcasestr(a.c_str(), "HOTSPOT ") ? 1 : -1));
        break;
      case kDecToInt: {
        // Base 0 lets strtol take both forms: 0x1f2e is read as 7982.
        const char* n = (i & 1) ? "-123456" : "0x1f2e";
        benchmark::DoNotOptimize(engine ? qx_str_dectoint(n) : static_cast<int32_t>(std::strtol(n, nullptr, 0)));
        break;
      }
      // The mask keeps the number between 0 and 65535 * 0.37, about 24248, however long the run.
      case kFloatToDec:
        if (engine)
          qx_str_floattodec(out, static_cast<float>(i & 0xFFFF) * 0.37f);
        else
          std::snprintf(out, sizeof out, "%.5f", static_cast<double>(static_cast<float>(i & 0xFFFF) * 0.37f));
        break;
      case kCrcCase:
        if (engine) {
          benchmark::DoNotOptimize(qx_str_getcrccase(a.c_str()));
        } else {
          size_t n = a.size();
          // The fold is part of the peer's timed work. The copy gets no terminating zero, so its
          // length goes to crc32.
          for (size_t k = 0; k < n; ++k) out[k] = static_cast<char>((a[k] >= 'A' && a[k] <= 'Z') ? a[k] + 32 : a[k]);
          benchmark::DoNotOptimize(crc32(0xFFFFFFFFu, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(n)));
        }
        break;
    }
    benchmark::DoNotOptimize(out);
  }
}

// Registration and the summary's lookup both build their key here, such as "copy/qx_str".
std::string name(int which, bool engine) { return std::string(kOps[which]) + (engine ? "/qx_str" : "/libc"); }

}  // namespace

int main(int argc, char** argv) {
  for (int which = 0; which < 6; ++which)
    for (bool engine : {true, false}) benchmark::RegisterBenchmark(name(which, engine).c_str(), BM_text, which, engine);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\ntime of qx_str over its peer, medians (below 1 is faster)\n");
  for (int which = 0; which < 6; ++which) {
    double e = rep.time[name(which, true)], p = rep.time[name(which, false)];
    // A peer without a time gets no row, which also avoids dividing by zero.
    if (p > 0) std::printf("%-12s %8.2f\n", kOps[which], e / p);
  }
  return 0;
}
