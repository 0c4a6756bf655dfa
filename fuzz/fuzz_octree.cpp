// The OTRE reader on arbitrary bytes; a tree it takes must survive what an
// owner does next: pointers refreshed (ids past a small owner's range
// dropped), a test walk over every node, a copy, pruning and edits.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_octree.h"

namespace {

int32_t items[64];

void* pointer(int32_t id, void*) { return id >= 0 && id < 64 ? &items[id] : nullptr; }

int32_t visit(float, float, float, float, void* item, void* user) {
  ++*static_cast<int32_t*>(user);
  return item ? 0 : *static_cast<int32_t*>(user) % 3;  // enter, enter wholly or skip
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("octree")) return 0;
  qx_filememory_directinstall("fuzz.otr", data, static_cast<int32_t>(size));
  qx_toctree* t = qx_octree_load("fuzz.otr");
  qx_filememory_uninstall("fuzz.otr");
  if (!t) return 0;
  int32_t calls = 0;
  qx_octree_test(t, visit, &calls);
  qx_octree_updatepointer(t, pointer, nullptr);
  qx_octree_test(t, visit, &calls);
  qx_toctree* c = qx_octree_copy(t);
  qx_octree_nodedeleteinclude(c, 0, 0);
  qx_octree_insertexclude(c, 0);
  qx_octree_optimize(c);
  qx_octree_test(c, visit, &calls);
  qx_octree_free(c);
  qx_octree_free(t);
  return 0;
}
