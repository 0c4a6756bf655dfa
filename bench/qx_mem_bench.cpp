// The heap manager and the allocation interface against glibc malloc/free on
// a mixed workload (sizes 16 B to 64 KB, log-uniform, random order, half of
// the blocks freed and taken again before everything goes), the CRC against
// zlib's crc32, and fill and move against memset and memmove. A summary at
// the end prints each engine figure as a speed ratio to its peer (above 1:
// the engine is faster).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qx_dsp.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_sys.h"

namespace {

constexpr int kBlocks = 4096;
constexpr uint32_t kHeapSize = 4u << 20;  // what the program entry gives the driver

struct workload {
  std::vector<uint32_t> first, second;  // sizes of the first round and of the refills
  std::vector<int> freed;               // blocks freed in the middle, in this order
};

const workload& mixed() {
  static workload w = [] {
    workload w;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> lg(std::log(16.0), std::log(65536.0));
    for (int i = 0; i < kBlocks; ++i) w.first.push_back(static_cast<uint32_t>(std::exp(lg(rng))));
    for (int i = 0; i < kBlocks / 2; ++i) w.second.push_back(static_cast<uint32_t>(std::exp(lg(rng))));
    std::vector<int> order(kBlocks);
    for (int i = 0; i < kBlocks; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    w.freed.assign(order.begin(), order.begin() + kBlocks / 2);
    return w;
  }();
  return w;
}

enum allocator { SYSTEM, LOWMEM, MEM };

void* take(allocator a, uint32_t size) {
  switch (a) {
    case LOWMEM: return qx_lowmem_alloc(size, "bench", 1);
    case MEM: return qx_mem_alloc(size, "bench", 1);
    default: return std::malloc(size);
  }
}

void give(allocator a, void* p) {
  switch (a) {
    case LOWMEM: qx_lowmem_dealloc(p, "bench", 2); break;
    case MEM: qx_mem_dealloc(p, "bench", 2); break;
    default: std::free(p);
  }
}

void BM_mixed(benchmark::State& state, allocator a) {
  qx_sys_setdebugmode(0);
  if (a != SYSTEM) qx_lowmem_init(kHeapSize);
  const workload& w = mixed();
  std::vector<void*> blocks(kBlocks);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      blocks[i] = take(a, w.first[i]);
      *static_cast<volatile uint8_t*>(blocks[i]) = 1;
    }
    for (int i : w.freed) give(a, blocks[i]);
    for (int k = 0; k < kBlocks / 2; ++k) {
      blocks[w.freed[k]] = take(a, w.second[k]);
      *static_cast<volatile uint8_t*>(blocks[w.freed[k]]) = 1;
    }
    for (void* p : blocks) give(a, p);
  }
  if (a != SYSTEM) qx_lowmem_reset();
  state.SetItemsProcessed(state.iterations() * (kBlocks + kBlocks / 2));
}

std::vector<uint8_t>& buffer(size_t n) {
  static std::vector<uint8_t> b;
  if (b.size() < n) {
    b.resize(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 131 + 7);
  }
  return b;
}

void BM_crc(benchmark::State& state, bool engine) {
  size_t n = static_cast<size_t>(state.range(0));
  const uint8_t* p = buffer(n).data();
  for (auto _ : state) {
    uint32_t c = engine ? qx_dsp_getcrc(p, static_cast<int32_t>(n)) : crc32(0, p, static_cast<uInt>(n));
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_fill(benchmark::State& state, bool engine) {
  size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> d(n + 1);
  for (auto _ : state) {
    if (engine)
      qx_dsp_fill(d.data() + 1, 0x5A, static_cast<int32_t>(n));
    else
      std::memset(d.data() + 1, 0x5A, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_move(benchmark::State& state, bool engine) {
  size_t n = static_cast<size_t>(state.range(0));
  const uint8_t* s = buffer(n).data();
  std::vector<uint8_t> d(n);
  for (auto _ : state) {
    if (engine)
      qx_dsp_move(s, d.data(), static_cast<int32_t>(n));
    else
      std::memmove(d.data(), s, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// Keeps the time per iteration of every run for the summary.
class collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> time;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) time[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("mixed/malloc", BM_mixed, SYSTEM)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mixed/qx_lowmem", BM_mixed, LOWMEM)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mixed/qx_mem", BM_mixed, MEM)->Unit(benchmark::kMicrosecond);
  const int64_t crcsizes[] = {64, 4096, 1 << 20};
  const int64_t sizes[] = {16, 256, 4096, 65536, 1 << 20, 4 << 20};
  for (int64_t n : crcsizes) {
    benchmark::RegisterBenchmark("crc/zlib", BM_crc, false)->Arg(n);
    benchmark::RegisterBenchmark("crc/qx_dsp", BM_crc, true)->Arg(n);
  }
  for (int64_t n : sizes) {
    benchmark::RegisterBenchmark("fill/memset", BM_fill, false)->Arg(n);
    benchmark::RegisterBenchmark("fill/qx_dsp", BM_fill, true)->Arg(n);
    benchmark::RegisterBenchmark("move/memmove", BM_move, false)->Arg(n);
    benchmark::RegisterBenchmark("move/qx_dsp", BM_move, true)->Arg(n);
  }
  benchmark::Initialize(&argc, argv);
  collector rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  auto ratio = [&](const std::string& engine, const std::string& peer) {
    if (!rep.time.count(engine) || !rep.time.count(peer) || rep.time[engine] <= 0) return;
    std::printf("%-24s %-20s %8.2f\n", engine.c_str(), peer.c_str(), rep.time[peer] / rep.time[engine]);
  };
  std::printf("\nspeed ratios (peer time / engine time: above 1 the engine is faster)\n");
  ratio("mixed/qx_lowmem", "mixed/malloc");
  ratio("mixed/qx_mem", "mixed/malloc");
  for (int64_t n : crcsizes) ratio("crc/qx_dsp/" + std::to_string(n), "crc/zlib/" + std::to_string(n));
  for (int64_t n : sizes) {
    ratio("fill/qx_dsp/" + std::to_string(n), "fill/memset/" + std::to_string(n));
    ratio("move/qx_dsp/" + std::to_string(n), "move/memmove/" + std::to_string(n));
  }
  benchmark::Shutdown();
  return 0;
}
