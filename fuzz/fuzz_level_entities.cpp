// The readers of a level's entities on arbitrary bytes, chosen by the tag of
// the outer chunk: path-finding graphs (PATH). A graph the reader takes must
// survive what the level and the editor do next: node searches through its
// octree, table lookups, a copy, the way build, cleanup and node deletion
// (the last three on graphs small enough to keep one input fast).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "qx_filememory.h"
#include "qx_pathfind.h"

namespace {

void graph(const uint8_t* data, size_t size) {
  qx_filememory_directinstall("fuzz.path", data, static_cast<int32_t>(size));
  qx_tpathfind* g = qx_pathfind_load("fuzz.path");
  qx_filememory_uninstall("fuzz.path");
  if (!g) return;
  float radius = 0, distance = 0, length = 0;
  int32_t next = 0;
  const int32_t n = qx_pathfind_getnbnode(g);
  for (float at : {-100.0f, 0.0f, 37.5f}) {
    const int32_t i = qx_pathfind_findnode3d(g, nullptr, at, at, -at, 0, &radius, &distance);
    const int32_t j = qx_pathfind_findnode2d(g, nullptr, -at, at, at, 0, &radius, &distance);
    qx_pathfind_getnodeway(g, i, j, &next, &radius, &length);
  }
  for (int32_t i = 0; i < n && i < 8; ++i)
    for (int32_t j = 0; j < n && j < 8; ++j) qx_pathfind_getnodeway(g, i, j, &next, &radius, &length);
  qx_tpathfind* c = qx_pathfind_copy(g);
  qx_pathfind_free(g);
  int32_t links = 0;
  for (int32_t i = 0; i < n; ++i) links += qx_pathfind_getnodenblink(c, i);
  if (n <= 48 && links <= 192) {
    qx_pathfind_buildway(c);
    qx_pathfind_findnode3d(c, nullptr, 1.0f, 2.0f, 3.0f, 0, &radius, &distance);
    qx_pathfind_cleanup(c);
  }
  qx_pathfind_deletenode(c, 0);
  qx_pathfind_free(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1 << 20)) return 0;
  if (std::memcmp(data, "PATH", 4) == 0) graph(data, size);
  return 0;
}
