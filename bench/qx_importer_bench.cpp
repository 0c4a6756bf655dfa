// Reading a Wavefront OBJ file of 200,000 triangles with texture
// coordinates (a grid written here): our reader filling the scene
// description (no conversion) against tinyobjloader's LoadObj, as its users
// call it (triangulated, no material library). Both read the same file from
// disk and must find the same triangles; the times are interleaved medians.
// Peak memory: each side reads once in a child process of its own, whose
// peak resident size above the child's start is the figure. Goals: at most
// 3 x the time and 2 x the peak memory of the peer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_converter3d.h"
#include "qx_importer3d.h"
#include "qx_xarray.h"

namespace {

constexpr int kColumns = 1000, kRows = 100;  // quads: 200,000 triangles
const char kFile[] = "qx_importer_bench.obj";

void writegrid() {
  FILE* f = std::fopen(kFile, "w");
  if (!f) std::abort();
  for (int y = 0; y <= kRows; y++)
    for (int x = 0; x <= kColumns; x++)
      std::fprintf(f, "v %.6f %.6f %.6f\n", x * 0.5, (x * 7 + y * 3) % 11 * 0.125, y * 0.5);
  for (int y = 0; y <= kRows; y++)
    for (int x = 0; x <= kColumns; x++) std::fprintf(f, "vt %.6f %.6f\n", x / double(kColumns), y / double(kRows));
  std::fprintf(f, "g grid\nusemtl stone\n");
  for (int y = 0; y < kRows; y++)
    for (int x = 0; x < kColumns; x++) {
      const int a = y * (kColumns + 1) + x + 1, b = a + 1, c = a + kColumns + 2, d = a + kColumns + 1;
      std::fprintf(f, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, a, a, c, c, d, d);
    }
  std::fclose(f);
}

size_t ours() {
  qx_timporter3d* d = qx_converter3d_readobj(kFile);
  const auto* o = static_cast<qx_timporter3dobj*>(qx_xarray_getcell(d->objects, 0, 0));
  const size_t n = o ? static_cast<size_t>(qx_xarray_getnbcell(o->faces)) : 0;
  qx_importer3d_free(d);
  return n;
}

size_t peer() {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, kFile, nullptr, true)) return 0;
  return shapes.empty() ? 0 : shapes[0].mesh.num_face_vertices.size();
}

void BM_ours(benchmark::State& state) {
  for (auto _ : state)
    if (ours() != 200000) state.SkipWithError("our reader lost triangles");
}
void BM_tinyobjloader(benchmark::State& state) {
  for (auto _ : state)
    if (peer() != 200000) state.SkipWithError("tinyobjloader lost triangles");
}
BENCHMARK(BM_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tinyobjloader)->Unit(benchmark::kMillisecond);

// Peak resident kilobytes a child adds while it reads once.
long peakkb(size_t (*reader)()) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const size_t n = reader();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long kb = n == 200000 ? after.ru_maxrss - before.ru_maxrss : -1;
    if (write(pipefd[1], &kb, sizeof kb) != sizeof kb) _exit(1);
    _exit(0);
  }
  long kb = -1;
  if (read(pipefd[0], &kb, sizeof kb) != sizeof kb) kb = -1;
  waitpid(pid, nullptr, 0);
  close(pipefd[0]);
  close(pipefd[1]);
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  writegrid();
  qx_bench::printload("before");
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const double a = rep.time["BM_ours"], b = rep.time["BM_tinyobjloader"];
  if (b > 0) std::printf("OBJ read, ours / tinyobjloader time ratio: %.2f (goal at most 3)\n", a / b);
  const long ourkb = peakkb(ours), peerkb = peakkb(peer);
  std::printf("peak memory: ours %ld kB, tinyobjloader %ld kB", ourkb, peerkb);
  if (ourkb > 0 && peerkb > 0) std::printf(", ratio %.2f (goal at most 2)", double(ourkb) / double(peerkb));
  std::printf("\n");
  std::remove(kFile);
  return 0;
}
