// Saving and loading a 20,000-line script source as an ETXT chunk at pack
// levels 2 and 5, against zlib level 6 on the same n x 512 bytes of line
// cells (compress2 to save, uncompress to load), in one process.
//
// Save: the document is packed at the level (lines and line info) and
// written as a chunk into a memory file; zlib compresses the cells into a
// buffer. Load: the chunk is read from a memory file and unpacked to level 0
// (every line readable again); zlib uncompresses into the cells. Both sides
// check that the lines come back. The summary prints each level's time as a
// ratio of zlib's and the sizes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kLines = 20000;

// Script-like lines of varied length: labels, indented instructions with
// operands, comments and blank lines, from a fixed generator.
qx_ttexteditor* source() {
  static const char* const kWords[] = {"mov", "add", "callcfunction", "ifequ", "goto", "dim", "sub", "mul",
                                       "qx_bitmap_create", "qx_winbox_printconsol", "$d0", "$a1", "hp", "speed",
                                       "string::Hello", "const::top", "int", "float"};
  qx_ttexteditor* d = qx_winbox_texteditornew();
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int32_t i = 0; i < kLines; ++i) {
    std::string line;
    uint32_t kind = next() % 10;
    if (kind == 0) line = "label" + std::to_string(i) + ":";
    else if (kind == 1) line = "";
    else if (kind == 2) line = "; comment about step " + std::to_string(next() % 500);
    else {
      line = std::string(next() % 3 + 1, '\t') + kWords[next() % 5];
      for (uint32_t k = next() % 4 + 1; k > 0; --k) line += std::string(" ") + kWords[next() % 18] + ",";
      line += std::to_string(next() % 1000);
    }
    qx_winbox_texteditorinsertline(d, line.c_str(), -1, -1, i);
  }
  return d;
}

qx_ttexteditor* original() {
  static qx_ttexteditor* d = source();
  return d;
}

const std::vector<uint8_t>& cells() {
  static std::vector<uint8_t> c = [] {
    qx_ttexteditor* d = original();
    qx_winbox_texteditorcrunch(d, 0);
    return std::vector<uint8_t>(d->lines, d->lines + static_cast<size_t>(d->linecount) * 512);
  }();
  return c;
}

// The chunk of the source at the level, as the save case writes it.
std::vector<uint8_t> chunk(int32_t level) {
  qx_ttexteditor* d = qx_winbox_texteditorcopy(original());
  qx_winbox_texteditorcrunch(d, level);
  qx_filememory_directinstall("chunk.etx", nullptr, 0);
  qx_winbox_texteditorsave(d, "chunk.etx");
  void* buffer = nullptr;
  int32_t size = 0;
  qx_filememory_getbuffer("chunk.etx", &buffer, &size);
  std::vector<uint8_t> out(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
  qx_filememory_uninstall("chunk.etx");
  qx_winbox_texteditorfree(d);
  return out;
}

void BM_save(benchmark::State& state, int32_t level) {
  qx_ttexteditor* d = qx_winbox_texteditorcopy(original());
  qx_filememory_directinstall("save.etx", nullptr, 0);
  for (auto _ : state) {
    qx_winbox_texteditorcrunch(d, level);
    qx_winbox_texteditorsave(d, "save.etx");
    state.PauseTiming();
    qx_winbox_texteditorcrunch(d, 0);
    state.ResumeTiming();
  }
  void* buffer = nullptr;
  int32_t size = 0;
  qx_filememory_getbuffer("save.etx", &buffer, &size);
  state.counters["bytes"] = size;
  if (qx_winbox_texteditorcmp(d, original()) != 0) state.SkipWithError("document changed");
  qx_filememory_uninstall("save.etx");
  qx_winbox_texteditorfree(d);
}

void BM_load(benchmark::State& state, int32_t level) {
  std::vector<uint8_t> bytes = chunk(level);
  qx_filememory_directinstall("load.etx", bytes.data(), static_cast<int32_t>(bytes.size()));
  bool same = true;
  for (auto _ : state) {
    qx_ttexteditor* d = qx_winbox_texteditorload("load.etx");
    qx_winbox_texteditorcrunch(d, 0);
    benchmark::DoNotOptimize(d);
    state.PauseTiming();
    same = same && qx_winbox_texteditorcmp(d, original()) == 0;
    qx_winbox_texteditorfree(d);
    state.ResumeTiming();
  }
  if (!same) state.SkipWithError("lines differ");
  qx_filememory_uninstall("load.etx");
}

void BM_zlibsave(benchmark::State& state) {
  const std::vector<uint8_t>& in = cells();
  std::vector<uint8_t> out(compressBound(in.size()));
  uLongf n = 0;
  for (auto _ : state) {
    n = out.size();
    if (compress2(out.data(), &n, in.data(), in.size(), 6) != Z_OK) state.SkipWithError("compress2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(n);
}

void BM_zlibload(benchmark::State& state) {
  const std::vector<uint8_t>& in = cells();
  std::vector<uint8_t> packed(compressBound(in.size())), out(in.size());
  uLongf n = packed.size();
  compress2(packed.data(), &n, in.data(), in.size(), 6);
  for (auto _ : state) {
    uLongf m = out.size();
    if (uncompress(out.data(), &m, packed.data(), n) != Z_OK || m != in.size()) state.SkipWithError("uncompress");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in) state.SkipWithError("cells differ");
}

// The medians, with their processor time too: on a loaded machine the wall
// time of both sides waits for other programs.
class cpumedians : public qx_bench::medians {
 public:
  std::map<std::string, double> cpu;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        cpu[r.run_name.str()] = r.GetAdjustedCPUTime();
    medians::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (int32_t level : {2, 5}) {
    benchmark::RegisterBenchmark(("save/level" + std::to_string(level)).c_str(), BM_save, level)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("load/level" + std::to_string(level)).c_str(), BM_load, level)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("save/zlib6", BM_zlibsave)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load/zlib6", BM_zlibload)->Unit(benchmark::kMillisecond);
  qx_bench::printload("before");
  cpumedians rep;
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  double cellbytes = static_cast<double>(cells().size());
  std::printf("\n%d lines, %.0f bytes of cells; time as a ratio of zlib level 6's (below 1 is faster), medians\n",
              kLines, cellbytes);
  std::printf("%-8s %10s %10s %10s %10s %14s %14s\n", "level", "save", "load", "save cpu", "load cpu", "file bytes",
              "zlib bytes");
  for (int32_t level : {2, 5}) {
    std::string l = std::to_string(level);
    double zs = rep.time["save/zlib6"], zl = rep.time["load/zlib6"];
    double cs = rep.cpu["save/zlib6"], cl = rep.cpu["load/zlib6"];
    if (zs <= 0 || zl <= 0 || cs <= 0 || cl <= 0) continue;
    std::printf("%-8d %10.3f %10.3f %10.3f %10.3f %14.0f %14.0f\n", level, rep.time["save/level" + l] / zs,
                rep.time["load/level" + l] / zl, rep.cpu["save/level" + l] / cs, rep.cpu["load/level" + l] / cl,
                rep.counter("save/level" + l, "bytes"), rep.counter("save/zlib6", "bytes"));
  }
  benchmark::Shutdown();
  return 0;
}
