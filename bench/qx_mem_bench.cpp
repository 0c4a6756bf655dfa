// The heap manager and the allocation interface against glibc malloc/free on
// a mixed workload (sizes 16 B to 64 KB, log-uniform, random order, half of
// the blocks freed and taken again before everything goes) and on a
// fragmented heap (40,000 live blocks with about 740 holes, timed per
// free + alloc pair), both with page faults per iteration beside the time;
// the CRC against zlib's crc32 (each of the engine's paths too), and fill and
// move against memset and memmove. A summary at the end prints each engine
// figure as a speed ratio to its peer (above 1: the engine is faster), from
// the medians of interleaved repetitions.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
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

#include "qx_bench_median.h"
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

long minorfaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

void BM_mixed(benchmark::State& state, allocator a) {
  qx_sys_setdebugmode(0);
  long faults = minorfaults();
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
  state.counters["faults"] = static_cast<double>(minorfaults() - faults) / static_cast<double>(state.iterations());
  if (a != SYSTEM) qx_lowmem_reset();
  state.SetItemsProcessed(state.iterations() * (kBlocks + kBlocks / 2));
}

// A heap that has lived long: 40,000 blocks of 16 B to 4 KB (log-uniform,
// about 30 MB in all), every 54th one freed (holes that do not touch). Each
// iteration frees a random live block and takes a new one of a random size
// in its place, so the number of live blocks and of holes stays about as it
// was.
constexpr int kLive = 40000;

void BM_fragmented(benchmark::State& state, allocator a) {
  qx_sys_setdebugmode(0);
  if (a != SYSTEM) qx_lowmem_init(kHeapSize);
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> lg(std::log(16.0), std::log(4096.0));
  std::vector<uint32_t> sizes(1 << 16);
  for (auto& v : sizes) v = static_cast<uint32_t>(std::exp(lg(rng)));
  std::vector<void*> blocks(kLive);
  for (int i = 0; i < kLive; ++i) blocks[i] = take(a, sizes[i & 0xFFFF]);
  for (int i = 0; i < kLive; i += 54) {
    give(a, blocks[i]);
    blocks[i] = nullptr;
  }
  std::vector<int> victims(1 << 16);
  for (auto& v : victims) {
    do v = static_cast<int>(rng() % kLive); while (v % 54 == 0);
  }
  if (a != SYSTEM) state.counters["holes"] = qx_lowmem_getnumfreeblock();
  long faults = minorfaults();
  size_t k = 0;
  for (auto _ : state) {
    int v = victims[k & 0xFFFF];
    give(a, blocks[v]);
    blocks[v] = take(a, sizes[(k * 7 + 3) & 0xFFFF]);
    *static_cast<volatile uint8_t*>(blocks[v]) = 1;
    ++k;
  }
  state.counters["faults"] = static_cast<double>(minorfaults() - faults) / static_cast<double>(state.iterations());
  for (void* p : blocks)
    if (p) give(a, p);
  if (a != SYSTEM) qx_lowmem_reset();
}

std::vector<uint8_t>& buffer(size_t n) {
  static std::vector<uint8_t> b;
  if (b.size() < n) {
    b.resize(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 131 + 7);
  }
  return b;
}

// The destination of fill and move: one buffer for every case and both
// sides, faulted in once, so that neither side pays for fresh pages (or gets
// huge pages the other did not) inside its timing.
uint8_t* target(size_t n) {
  static std::vector<uint8_t> t;
  if (t.size() < n + 64) {
    t.assign(n + 64, 0);
  }
  return t.data();
}

// path -1: zlib; 3: the engine's own choice; 0 to 2: that engine path.
void BM_crc(benchmark::State& state, int path) {
  size_t n = static_cast<size_t>(state.range(0));
  const uint8_t* p = buffer(n).data();
  for (auto _ : state) {
    uint32_t c = path < 0    ? crc32(0, p, static_cast<uInt>(n))
                 : path == 3 ? qx_dsp_getcrc(p, static_cast<int32_t>(n))
                             : qx_dsp_getcrcwith(path, p, static_cast<int32_t>(n));
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_fill(benchmark::State& state, bool engine) {
  size_t n = static_cast<size_t>(state.range(0));
  uint8_t* d = target(n) + 1;
  for (auto _ : state) {
    if (engine)
      qx_dsp_fill(d, 0x5A, static_cast<int32_t>(n));
    else
      std::memset(d, 0x5A, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_move(benchmark::State& state, bool engine) {
  size_t n = static_cast<size_t>(state.range(0));
  const uint8_t* s = buffer(n).data();
  uint8_t* d = target(n);
  for (auto _ : state) {
    if (engine)
      qx_dsp_move(s, d, static_cast<int32_t>(n));
    else
      std::memmove(d, s, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

}  // namespace

const char* const kCrcPaths[] = {"table", "fold128", "fold512"};

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("mixed/malloc", BM_mixed, SYSTEM)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mixed/qx_lowmem", BM_mixed, LOWMEM)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mixed/qx_mem", BM_mixed, MEM)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fragmented/malloc", BM_fragmented, SYSTEM);
  benchmark::RegisterBenchmark("fragmented/qx_lowmem", BM_fragmented, LOWMEM);
  benchmark::RegisterBenchmark("fragmented/qx_mem", BM_fragmented, MEM);
  const int64_t crcsizes[] = {64, 4096, 1 << 20};
  const int64_t sizes[] = {16, 256, 4096, 65536, 1 << 20, 4 << 20};
  for (int64_t n : crcsizes) {
    benchmark::RegisterBenchmark("crc/zlib", BM_crc, -1)->Arg(n);
    benchmark::RegisterBenchmark("crc/qx_dsp", BM_crc, 3)->Arg(n);
    for (int path = 0; path <= qx_dsp_getcrcpaths(); ++path)
      benchmark::RegisterBenchmark((std::string("crc/qx_dsp_") + kCrcPaths[path]).c_str(), BM_crc, path)->Arg(n);
  }
  for (int64_t n : sizes) {
    benchmark::RegisterBenchmark("fill/memset", BM_fill, false)->Arg(n);
    benchmark::RegisterBenchmark("fill/qx_dsp", BM_fill, true)->Arg(n);
    benchmark::RegisterBenchmark("move/memmove", BM_move, false)->Arg(n);
    benchmark::RegisterBenchmark("move/qx_dsp", BM_move, true)->Arg(n);
  }
  buffer(4 << 20);  // both buffers at their largest before any timing
  target(4 << 20);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");

  auto ratio = [&](const std::string& engine, const std::string& peer, const char* note = "") {
    if (!rep.time.count(engine) || !rep.time.count(peer) || rep.time[engine] <= 0) return;
    std::printf("%-28s %-20s %8.2f %s\n", engine.c_str(), peer.c_str(), rep.time[peer] / rep.time[engine], note);
  };
  std::printf("\nspeed ratios, medians (peer time / engine time: above 1 the engine is faster)\n");
  ratio("mixed/qx_lowmem", "mixed/malloc");
  ratio("mixed/qx_mem", "mixed/malloc");
  ratio("fragmented/qx_lowmem", "fragmented/malloc");
  ratio("fragmented/qx_mem", "fragmented/malloc");
  for (const char* c : {"mixed/malloc", "mixed/qx_lowmem", "mixed/qx_mem", "fragmented/malloc", "fragmented/qx_lowmem",
                        "fragmented/qx_mem"})
    std::printf("%-28s %10.3f us per iteration, %8.1f page faults per iteration\n", c,
                rep.time[c] * (std::string(c).rfind("mixed", 0) == 0 ? 1.0 : 1e-3), rep.counter(c, "faults"));
  // zlib %s computes crc32 with its braided tables at every length; the
  // engine folds with carry-less multiplication from 16 bytes (512-bit from
  // 256 bytes when the processor has it) and uses tables below.
  std::printf("crc paths: zlib %s tables (braided, no carry-less multiply); engine widest path: %s\n", zlibVersion(),
              kCrcPaths[qx_dsp_getcrcpaths()]);
  for (int64_t n : crcsizes) {
    std::string z = "crc/zlib/" + std::to_string(n);
    ratio("crc/qx_dsp/" + std::to_string(n), z, n < 256 ? "(engine: 128-bit folding + table tail)" : "");
    for (int path = 0; path <= qx_dsp_getcrcpaths(); ++path)
      ratio(std::string("crc/qx_dsp_") + kCrcPaths[path] + "/" + std::to_string(n), z);
  }
  for (int64_t n : sizes) {
    ratio("fill/qx_dsp/" + std::to_string(n), "fill/memset/" + std::to_string(n));
    ratio("move/qx_dsp/" + std::to_string(n), "move/memmove/" + std::to_string(n));
  }
  benchmark::Shutdown();
  return 0;
}
