// qx_grapheditor: directed graphs of typed, coloured nodes, stored as GRPH
// chunks. For now only what property sheets call on their attached graph.
#pragma once

#include <cstdint>

struct qx_tgrapheditor;

// Writes the graph as a GRPH chunk; a null graph writes an empty one.
int32_t qx_grapheditor_savechunck(qx_tgrapheditor* graph, int32_t handle);
// The graph of the GRPH chunk found from the position; null for an empty chunk.
qx_tgrapheditor* qx_grapheditor_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Deep copy without owner; null for null.
qx_tgrapheditor* qx_grapheditor_copy(qx_tgrapheditor* graph);
// Tells the owner, then frees the graph; null is ignored.
void qx_grapheditor_free(qx_tgrapheditor* graph);
// The owner object (the wrapper), or null.
void* qx_grapheditor_getparentclass(qx_tgrapheditor* graph);
