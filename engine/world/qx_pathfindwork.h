// qx_pathfindwork: what the three sources of qx_pathfind share and nothing
// else includes: renumbering, link lookups, the world test and the progress
// window of the long tools.
#pragma once

#include <cstdint>

#include "qx_pathfind.h"
#include "qx_types.h"

struct qx_twbwindow;

namespace qx_pathfindwork {

inline constexpr char kSource[] = QX_SOURCE(qx_pathfind);

inline void** cells(qx_tpathfindnode** list) { return reinterpret_cast<void**>(list); }
inline void** cells(qx_tpathfindlink** list) { return reinterpret_cast<void**>(list); }
inline void** cells(qx_tpathfindway** list) { return reinterpret_cast<void**>(list); }

// Node i of the graph, null for a null graph or an index out of range.
inline qx_tpathfindnode* nodeat(qx_tpathfind* graph, int32_t i) {
  return graph && i >= 0 && i < graph->nbnode ? &graph->node[i] : nullptr;
}
// A link target that names a node of the graph.
inline bool inside(const qx_tpathfind* graph, int32_t t) { return t >= 0 && t < graph->nbnode; }

// Takes the lists of a tree record made by the octree module into the
// graph's own octree (its owner link stays) and frees the record; the items
// are then pointed at the graph's nodes.
void adoptoctree(qx_tpathfind* graph, qx_toctree* tree);
// Counts the calls that move, add or remove nodes of any graph: the nearest
// node search keeps the positions it indexed only while it stands still.
int64_t& nodeedits();
inline void movednodes() { ++nodeedits(); }
// Position of node i's link to j, -1 when it has none.
int32_t findlink(const qx_tpathfindnode& node, int32_t j);
// Every node's index becomes its position.
void renumber(qx_tpathfind* graph);
// The world's cylinder test: non-zero when the move from (x, y, z) to the
// destination is blocked, which then holds where the cylinder stopped. A
// null world blocks nothing.
int32_t sweep(qx_tworld3d* world, int32_t collisionid, float x, float y, float z, float radius, float* dx, float* dy,
              float* dz);

// The progress window of a long tool: redrawn only when the value moves
// (each redraw presents a frame); 256 and closed when the tool ends.
struct progress {
  qx_twbwindow* window;
  const char* text;
  int32_t last = -1;
  explicit progress(const char* headline);
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;
  // Shows (i·256)/whole when it differs from ((i-1)·256)/whole.
  void step(int64_t i, int64_t whole, const char* label);
  ~progress();
};

}  // namespace qx_pathfindwork
