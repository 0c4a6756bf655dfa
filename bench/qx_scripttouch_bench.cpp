// What the check of a script's buffer costs: a script fills 64 bytes at a
// time into blocks of 600 bytes, among 16,000 (or 1,000) live blocks of the
// heap, visited in a scattered order, through qx_dsp_fill, whose binding
// finds the block of the address in the heap's index of its blocks in use
// and checks the room, and through the same fill bound with the address as
// a plain number, which checks nothing. Both go through the same binding
// glue and the same machine; the program ends with the ratio checked /
// unchecked per block count, from the medians of repetitions run
// interleaved in random order.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_dsp.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_test_kesasm.h"

namespace {

constexpr uint32_t kBlockSize = 600;
constexpr int32_t kFills = 8;  // per block visited: 8 slots of 64 bytes

// The same fill, its address taken as a number: nothing to check.
int32_t benchuncheckedfill(int32_t address, int32_t value, int32_t count) {
  qx_dsp_fill(qx_from32(static_cast<qx_addr32>(address)), value, count);
  return 0;
}
#define QX_TOUCHBENCH_GFUNCS(X) X(benchuncheckedfill)

std::string fills(const char* operation) {
  std::string source = "mov $a6, $a5\n";
  for (int32_t i = 0; i < kFills; ++i) source += std::string("callcfunction ") + operation + ", $a6, 7, 64\nadd $a6, 64\n";
  return source + "end 0\n";
}

struct heapfixture {
  std::vector<void*> blocks;  // in a scattered order
  qx_tkesclass* checked = nullptr;
  qx_tkesclass* unchecked = nullptr;
  explicit heapfixture(int32_t count) {
    static bool installed = false;
    if (!installed) {
      qx_lowmem_init(64u << 20);
      qx_kes_install();
      installed = true;
    }
    for (int32_t i = 0; i < count; ++i) blocks.push_back(qx_mem_alloc(kBlockSize, "bench", __LINE__));
    for (size_t i = blocks.size() - 1; i > 0; --i) std::swap(blocks[i], blocks[static_cast<size_t>(std::rand()) % (i + 1)]);
    std::string error;
    checked = qx_test_kesasm("checked", fills("qx_dsp_fill").c_str(), &error);
    unchecked = qx_test_kesasm("unchecked", fills("benchuncheckedfill").c_str(), &error);
    if (!checked || !unchecked) {
      std::fprintf(stderr, "assembly failed: %s\n", error.c_str());
      std::exit(1);
    }
    qx_dsp_ginstall(checked);
    QX_KES_BIND(unchecked, QX_TOUCHBENCH_GFUNCS);
  }
  ~heapfixture() {
    qx_kes_free(checked);
    qx_kes_free(unchecked);
    for (void* b : blocks) qx_mem_dealloc(b, "bench", __LINE__);
  }
};

void run(benchmark::State& state, bool check) {
  heapfixture f(static_cast<int32_t>(state.range(0)));
  qx_tkesclass* c = check ? f.checked : f.unchecked;
  size_t at = 0;
  for (auto _ : state) {
    auto* block = static_cast<uint8_t*>(f.blocks[at]);
    qx_kes_setvariablevoid(3 * 5 + 2, qx_to32(block));
    qx_kes_execute(c, 0, 0, 0.0f, 0);
    if (block[kFills * 64 - 1] != 7) state.SkipWithError("not filled");
    block[kFills * 64 - 1] = 0;
    at = at + 1 == f.blocks.size() ? 0 : at + 1;
  }
  state.SetItemsProcessed(state.iterations() * kFills);
}

void checkedfill(benchmark::State& state) { run(state, true); }
void uncheckedfill(benchmark::State& state) { run(state, false); }

BENCHMARK(checkedfill)->Arg(1000)->Arg(16000)->MinTime(0.3);
BENCHMARK(uncheckedfill)->Arg(1000)->Arg(16000)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
  qx_bench::printload("before");
  qx_bench::pinprocessor();
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  for (const char* blocks : {"1000", "16000"}) {
    const double checked = rep.time["checkedfill/" + std::string(blocks) + "/min_time:0.300"];
    const double unchecked = rep.time["uncheckedfill/" + std::string(blocks) + "/min_time:0.300"];
    if (checked > 0 && unchecked > 0)
      std::printf("%s live blocks: checked %.0f ns, unchecked %.0f ns per %d fills, checked / unchecked %.3f\n",
                  blocks, checked, unchecked, kFills, checked / unchecked);
  }
  benchmark::Shutdown();
  return 0;
}
