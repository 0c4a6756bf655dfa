// Importing Wavefront OBJ files against tinyobjloader's LoadObj, as its
// users call it (triangulated, no material library), on grids written here.
//
// Reading: a file of 200,000 triangles with texture coordinates read by our
// reader into the scene description (no conversion). Goal: at most 3 x the
// time of the peer.
//
// Reading plus conversion into a scene, with the engine's default importer
// settings (welding, polygon merging, octrees), as the level editor imports
// a file: a terrain of 150 x 150 quads (the size of the file that took over
// four minutes) and one of 4 x the faces, each beside tinyobjloader's load
// of the same file. Goal: the 4 x file at most 5 x the time of the 1 x one.
// An AXA script of objects without faces among a few that have them, at
// 1 x and 4 x the objects, is timed the same way.
//
// Both sides find the same triangles (checked before timing); the times are
// medians of interleaved repetitions.
//
// Peak memory of reading: each side reads once in a process of its own,
// started fresh for that (this program run again), whose peak resident size
// above its size before the read is the figure. Goal: at most 2 x the peer.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_converter3d.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_importer3d.h"
#include "qx_morvatin.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_options.h"
#include "qx_winbox.h"
#include "qx_xarray.h"

extern char** environ;

namespace {

constexpr int kColumns = 1000, kRows = 100;  // quads: 200,000 triangles

// The files, in the folder the program starts in (the engine's start moves
// to the program's own folder).
std::string infolder(const char* name) {
  char here[4096];
  return getcwd(here, sizeof here) ? std::string(here) + "/" + name : name;
}
const std::string kFileName = infolder("qx_importer_bench.obj");
const std::string kSmallName = infolder("qx_importer_bench_1x.obj");   // 150 x 150 quads
const std::string kLargeName = infolder("qx_importer_bench_4x.obj");   // 300 x 300 quads
const std::string kFewAxaName = infolder("qx_importer_bench_1x.axa");  // 2,000 objects without faces
const std::string kManyAxaName = infolder("qx_importer_bench_4x.axa");  // 8,000
const char* const kFile = kFileName.c_str();
const char* const kSmall = kSmallName.c_str();
const char* const kLarge = kLargeName.c_str();
const char* const kFewAxa = kFewAxaName.c_str();
const char* const kManyAxa = kManyAxaName.c_str();

// A grid of columns x rows quads: heights in steps, texture coordinates over
// the whole; quads written as two triangles (split) or as quads.
void writegrid(const char* file, int columns, int rows, bool split) {
  FILE* f = std::fopen(file, "w");
  if (!f) std::abort();
  for (int y = 0; y <= rows; y++)
    for (int x = 0; x <= columns; x++)
      std::fprintf(f, "v %.6f %.6f %.6f\n", x * 0.5, (x * 7 + y * 3) % 11 * 0.125, y * 0.5);
  for (int y = 0; y <= rows; y++)
    for (int x = 0; x <= columns; x++) std::fprintf(f, "vt %.6f %.6f\n", x / double(columns), y / double(rows));
  std::fprintf(f, "g grid\nusemtl stone\n");
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < columns; x++) {
      const int a = y * (columns + 1) + x + 1, b = a + 1, c = a + columns + 2, d = a + columns + 1;
      if (split)
        std::fprintf(f, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, a, a, c, c, d, d);
      else
        std::fprintf(f, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
    }
  std::fclose(f);
}

// A script of empty objects, every hundredth followed by a triangle of its own.
void writeaxa(const char* file, int objects) {
  FILE* f = std::fopen(file, "w");
  if (!f) std::abort();
  std::fprintf(f, "axa_start()\nscene(\"many\")\nmaterial(\"stone\")\n");
  for (int i = 0; i < objects; i++) {
    std::fprintf(f, "object(\"empty%d\",%d,0,0)\nobject_hidden(1)\n", i, i);
    if (i % 100 == 0)
      std::fprintf(f, "object(\"face%d\",%d,0,0)\nface(0,0,0,1,0,0,0,1,0,0,0,0,\"stone\")\n", i, i);
  }
  std::fprintf(f, "axa_end()\n");
  std::fclose(f);
}

size_t ours() {
  qx_timporter3d* d = qx_converter3d_readobj(kFile);
  const auto* o = d ? static_cast<qx_timporter3dobj*>(qx_xarray_getcell(d->objects, 0, 0)) : nullptr;
  const size_t n = o ? static_cast<size_t>(qx_xarray_getnbcell(o->faces)) : 0;
  qx_importer3d_free(d);
  return n;
}

size_t peer(const char* file) {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, file, nullptr, true)) return 0;
  return shapes.empty() ? 0 : shapes[0].mesh.num_face_vertices.size();
}

// The faces of the scene a file converts to.
size_t converted(const char* file, bool axa) {
  qx_tscn3d* s = axa ? qx_converter3d_importaxa(file) : qx_converter3d_importobj(file);
  size_t faces = 0;
  for (int32_t i = 0; s && i < qx_scn3d_getnbobj3d(s); i++) faces += qx_obj3d_getnbface(qx_scn3d_getindexedobj3d(s, i));
  qx_scn3d_free(s);
  return faces;
}

void BM_read_ours(benchmark::State& state) {
  for (auto _ : state)
    if (ours() != 200000) state.SkipWithError("our reader lost triangles");
}
void BM_read_tinyobjloader(benchmark::State& state) {
  for (auto _ : state)
    if (peer(kFile) != 200000) state.SkipWithError("tinyobjloader lost triangles");
}
void BM_convert(benchmark::State& state, const char* file, bool axa) {
  for (auto _ : state)
    if (converted(file, axa) == 0) state.SkipWithError("no scene");
}
void BM_peer(benchmark::State& state, const char* file, size_t triangles) {
  for (auto _ : state)
    if (peer(file) != triangles) state.SkipWithError("tinyobjloader lost triangles");
}

// The engine as the level editor imports with it: its settings field holds
// every option at its default.
void installengine() {
  qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_winbox_consolinstall();
  qx_sys_setfield(qx_test_defaultoptions());
  qx_eng3d_getweldingsize();
}

// The peak resident kilobytes of this process so far (VmHWM: the high-water
// mark of its own memory, which a process started by exec begins afresh;
// getrusage's maximum keeps the spawning process's through exec).
long highwater() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
  std::fclose(f);
  return kb;
}

// The child's side of a peak measure: reads the file once and prints the
// kilobytes its peak resident size grew by (-1 when the read lost
// triangles).
int peakchild(const std::string& side, const char* file) {
  const long before = highwater();
  size_t n = 0;
  long after = -1;
  if (side == "ours") {
    qx_timporter3d* d = qx_converter3d_readobj(file);
    const auto* o = d ? static_cast<qx_timporter3dobj*>(qx_xarray_getcell(d->objects, 0, 0)) : nullptr;
    n = o ? static_cast<size_t>(qx_xarray_getnbcell(o->faces)) : 0;
    after = highwater();
    qx_importer3d_free(d);
  } else {
    n = peer(file);
    after = highwater();
  }
  std::printf("%ld\n", n == 200000 && before >= 0 && after >= 0 ? after - before : -1L);
  return 0;
}

// Peak kilobytes a fresh process of this program adds while one side reads.
long peakkb(const char* side) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  char name[] = "qx_importer_bench", peak[] = "--peak";
  char* argv[] = {name, peak, const_cast<char*>(side), const_cast<char*>(kFile), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  long kb = -1;
  if (spawned == 0) {
    char text[64] = {};
    const ssize_t n = read(pipefd[0], text, sizeof text - 1);
    if (n > 0) kb = std::strtol(text, nullptr, 10);
    waitpid(pid, nullptr, 0);
  }
  close(pipefd[0]);
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return peakchild(argv[2], argv[3]);
  writegrid(kFile, kColumns, kRows, true);
  writegrid(kSmall, 150, 150, false);
  writegrid(kLarge, 300, 300, false);
  writeaxa(kFewAxa, 2000);
  writeaxa(kManyAxa, 8000);
  // The same triangles on both sides.
  const size_t small = peer(kSmall), large = peer(kLarge), read = ours();
  if (small != 2 * 150 * 150 || large != 2 * 300 * 300 || read != 200000) {
    std::printf("the readers disagree on the triangles: %zu %zu %zu\n", small, large, read);
    return 1;
  }
  benchmark::RegisterBenchmark("read_ours", BM_read_ours)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read_tinyobjloader", BM_read_tinyobjloader)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("convert_1x", BM_convert, kSmall, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("convert_4x", BM_convert, kLarge, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tinyobjloader_1x", BM_peer, kSmall, small)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tinyobjloader_4x", BM_peer, kLarge, large)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("axa_1x", BM_convert, kFewAxa, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("axa_4x", BM_convert, kManyAxa, true)->Unit(benchmark::kMillisecond);
  std::vector<char*> args = qx_bench::withdefaults(argc, argv);
  int n = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&n, args.data());
  qx_bench::printload("before");
  qx_bench::medians rep;
  // Reading as the readers alone, before the engine is started; then the
  // conversions with the engine (and the peer's loads beside them).
  benchmark::RunSpecifiedBenchmarks(&rep, "^read_");
  installengine();
  std::printf("conversions: 1x %zu faces, 4x %zu faces; AXA 1x %zu faces, 4x %zu faces\n", converted(kSmall, false),
              converted(kLarge, false), converted(kFewAxa, true), converted(kManyAxa, true));
  benchmark::RunSpecifiedBenchmarks(&rep, "^(convert|tinyobjloader|axa)_");
  qx_bench::printload("after");
  auto ratio = [&rep](const char* a, const char* b) {
    return rep.time[b] > 0 ? rep.time[a] / rep.time[b] : 0.0;
  };
  std::printf("OBJ read, ours / tinyobjloader time ratio: %.2f (goal at most 3)\n",
              ratio("read_ours", "read_tinyobjloader"));
  std::printf("OBJ read and conversion, 1x (%d quads): %.0f ms, %.1f x tinyobjloader's load\n", 150 * 150,
              rep.time["convert_1x"], ratio("convert_1x", "tinyobjloader_1x"));
  std::printf("OBJ read and conversion, 4x (%d quads): %.0f ms, %.1f x tinyobjloader's load\n", 300 * 300,
              rep.time["convert_4x"], ratio("convert_4x", "tinyobjloader_4x"));
  std::printf("OBJ read and conversion, 4x / 1x time: %.2f (goal at most 5)\n", ratio("convert_4x", "convert_1x"));
  std::printf("AXA read and conversion, objects without faces 2000 / 8000: %.0f ms / %.0f ms, 4x / 1x time: %.2f "
              "(goal at most 5)\n",
              rep.time["axa_1x"], rep.time["axa_4x"], ratio("axa_4x", "axa_1x"));
  const long ourkb = peakkb("ours"), peerkb = peakkb("peer");
  std::printf("peak memory of reading, each in a fresh process: ours %ld kB, tinyobjloader %ld kB", ourkb, peerkb);
  if (ourkb > 0 && peerkb > 0) std::printf(", ratio %.2f (goal at most 2)", double(ourkb) / double(peerkb));
  std::printf("\n");
  for (const char* f : {kFile, kSmall, kLarge, kFewAxa, kManyAxa}) std::remove(f);
  return 0;
}
