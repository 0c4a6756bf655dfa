// Saving and loading a project of 300 scripts (about 3 MB of source) as its
// project file, against zlib level 6 writing and reading the same sources
// as one deflate stream with a length in front of each text.
//
// Save: the project file written to disk (sources packed as the file keeps
// them); zlib deflates the length-prefixed texts and writes the stream to a
// file. Load: the project read back from disk with every source unpacked
// (each line readable again); zlib reads the file, inflates it and splits
// the texts. Both sides check that every source comes back. The summary
// prints each time as a ratio of zlib's, and the file sizes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kScripts = 300;
constexpr int32_t kLinesPerScript = 320;

// Script-like lines from a fixed generator: labels, indented calls with
// operands, comments, blank lines.
std::vector<std::string> scriptlines(uint32_t seed) {
  static const char* const kWords[] = {"qx_base_getnamedactor", "qx_actor_setpos", "qx_winbox_printconsol", "ptr_tbase",
                                       "ptr_tactor", "hp", "speed", "\"door_open\"", "1.5", "if", "endif",
                                       "while", "wend", "dim", "int", "float", "return"};
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  std::vector<std::string> out;
  for (int32_t i = 0; i < kLinesPerScript; ++i) {
    const uint32_t kind = next() % 10;
    std::string line;
    if (kind == 0) line = "label step" + std::to_string(i);
    else if (kind == 1) line = "";
    else if (kind == 2) line = "; what step " + std::to_string(next() % 500) + " does";
    else {
      line = std::string(next() % 3 + 1, ' ') + kWords[next() % 3] + "(";
      for (uint32_t k = next() % 3 + 1; k > 0; --k) line += std::string(kWords[next() % 17]) + ",";
      line += std::to_string(next() % 1000) + ")";
    }
    out.push_back(line);
  }
  return out;
}

const std::vector<std::vector<std::string>>& sources() {
  static const std::vector<std::vector<std::string>> all = [] {
    std::vector<std::vector<std::string>> s;
    for (int32_t i = 0; i < kScripts; ++i) s.push_back(scriptlines(static_cast<uint32_t>(i) * 7919u + 1u));
    return s;
  }();
  return all;
}

std::string scriptname(int32_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "basic/s%03d.kes", i);
  return name;
}

// The project in the editor state: the scripts in name order, as a load
// leaves them.
void makeproject() {
  qx_baseed_freeproject();
  for (int32_t i = 0; i < kScripts; ++i) {
    qx_baseed_insertbasic();
    qx_ttexteditor* d = qx_baseed_getindexedbasic(i);
    qx_winbox_texteditorsetname(d, scriptname(i).c_str());
    const std::vector<std::string>& lines = sources()[static_cast<size_t>(i)];
    for (size_t k = 0; k < lines.size(); ++k)
      qx_winbox_texteditorinsertline(d, lines[k].c_str(), 0, -1, static_cast<int32_t>(k));
  }
}

bool projectmatches() {
  if (qx_baseed_getnbbasic() != kScripts) return false;
  for (int32_t i = 0; i < kScripts; ++i) {
    qx_ttexteditor* d = qx_baseed_getindexedbasic(i);
    const std::vector<std::string>& lines = sources()[static_cast<size_t>(i)];
    if (scriptname(i) != qx_winbox_texteditorgetname(d) ||
        qx_winbox_texteditorgetnbline(d) != static_cast<int32_t>(lines.size()))
      return false;
    for (size_t k = 0; k < lines.size(); ++k) {
      char* t = nullptr;
      qx_winbox_texteditorgetline(d, &t, nullptr, nullptr, static_cast<int32_t>(k));
      if (!t || lines[k] != t) return false;
    }
  }
  return true;
}

// The sources as zlib's side holds them: one text per script, lines ended
// by line feeds.
const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> t;
    for (const auto& lines : sources()) {
      std::string s;
      for (const std::string& l : lines) s += l + "\n";
      t.push_back(s);
    }
    return t;
  }();
  return all;
}

size_t sourcebytes() {
  size_t n = 0;
  for (const std::string& t : texts()) n += t.size();
  return n;
}

long filesize(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

void BM_projectsave(benchmark::State& state) {
  makeproject();
  for (auto _ : state) {
    qx_baseed_saveproject("bench.prj");
    state.PauseTiming();
    // The save leaves the sources packed; the next one starts from text.
    for (int32_t i = 0; i < kScripts; ++i) qx_winbox_texteditorcrunch(qx_baseed_getindexedbasic(i), 0);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(filesize("bench.prj"));
  if (!projectmatches()) state.SkipWithError("sources changed");
}

void BM_projectload(benchmark::State& state) {
  makeproject();
  qx_baseed_saveproject("load.prj");
  bool same = true;
  for (auto _ : state) {
    qx_baseed_loadproject(nullptr, "load.prj");
    for (int32_t i = 0; i < qx_baseed_getnbbasic(); ++i) qx_winbox_texteditorcrunch(qx_baseed_getindexedbasic(i), 0);
    state.PauseTiming();
    same = same && projectmatches();
    state.ResumeTiming();
  }
  if (!same) state.SkipWithError("sources differ");
}

void putlength(std::string* out, uint32_t n) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>(n >> (8 * k)));
}

// The texts one after the other, each after its length.
std::string lengthprefixed() {
  std::string plain;
  for (const std::string& t : texts()) {
    putlength(&plain, static_cast<uint32_t>(t.size()));
    plain += t;
  }
  return plain;
}

void BM_zlibsave(benchmark::State& state) {
  long bytes = 0;
  for (auto _ : state) {
    const std::string plain = lengthprefixed();
    std::vector<uint8_t> out(compressBound(plain.size()));
    uLongf n = out.size();
    if (compress2(out.data(), &n, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 6) != Z_OK)
      state.SkipWithError("compress2 failed");
    FILE* f = std::fopen("bench.z", "wb");
    std::fwrite(out.data(), 1, n, f);
    std::fclose(f);
    bytes = static_cast<long>(n);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_zlibload(benchmark::State& state) {
  const std::string plain = lengthprefixed();
  std::vector<uint8_t> packed(compressBound(plain.size()));
  uLongf n = packed.size();
  compress2(packed.data(), &n, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 6);
  FILE* f = std::fopen("load.z", "wb");
  std::fwrite(packed.data(), 1, n, f);
  std::fclose(f);
  bool same = true;
  for (auto _ : state) {
    FILE* in = std::fopen("load.z", "rb");
    std::vector<uint8_t> file(static_cast<size_t>(n));
    const size_t got = std::fread(file.data(), 1, file.size(), in);
    std::fclose(in);
    std::vector<uint8_t> out(plain.size());
    uLongf m = out.size();
    if (got != file.size() || uncompress(out.data(), &m, file.data(), got) != Z_OK) state.SkipWithError("uncompress");
    std::vector<std::string> back;
    for (size_t at = 0; at + 4 <= m;) {
      const uint32_t len = out[at] | out[at + 1] << 8 | out[at + 2] << 16 | static_cast<uint32_t>(out[at + 3]) << 24;
      back.emplace_back(reinterpret_cast<const char*>(out.data() + at + 4), len);
      at += 4 + len;
    }
    benchmark::DoNotOptimize(back.data());
    state.PauseTiming();
    same = same && back == texts();
    state.ResumeTiming();
  }
  if (!same) state.SkipWithError("texts differ");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  qx_driver_start(-1, "", 256 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_baseed_install();
  // The read window of disk files as the engine install sets it: the editor
  // loads projects only with the engine installed.
  qx_file_setcachesize(8192);
  char folder[] = "/tmp/qx_baseed_project_benchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  qx_file_setcurrentdirectory(folder);
  benchmark::RegisterBenchmark("save/project", BM_projectsave)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("save/zlib6", BM_zlibsave)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load/project", BM_projectload)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load/zlib6", BM_zlibload)->Unit(benchmark::kMillisecond);
  qx_bench::printload("before");
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  qx_baseed_freeproject();
  qx_baseed_uninstall();
  std::printf("\n%d scripts, %zu bytes of source; time as a ratio of zlib level 6's (goal: at most 1.5), medians\n",
              kScripts, sourcebytes());
  const double zs = rep.time["save/zlib6"], zl = rep.time["load/zlib6"];
  if (zs > 0 && zl > 0)
    std::printf("save %.3f  load %.3f  project file %.0f bytes  zlib file %.0f bytes\n", rep.time["save/project"] / zs,
                rep.time["load/project"] / zl, rep.counter("save/project", "bytes"),
                rep.counter("save/zlib6", "bytes"));
  for (const char* name : {"bench.prj", "load.prj", "bench.z", "load.z"}) std::remove(name);
  qx_file_setcurrentdirectory("/tmp");
  rmdir(folder);
  benchmark::Shutdown();
  return 0;
}
