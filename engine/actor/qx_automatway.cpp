// qx_automat: the way around obstacles over a path-finding graph. The way
// runs from the node nearest the automat (way start) to the node nearest
// its goal (way end); while flag bit 4 is set the automat still walks to
// the start node itself, afterwards hop by hop along the graph's way table.
#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_eng3d.h"
#include "qx_pathfind.h"

qx_tpathfind* qx_automat_graph(qx_tautomat* automat) {
  return automat ? qx_pathfind_find(automat->pathfind) : nullptr;
}

bool qx_automat_waysearch(qx_tautomat* automat, qx_tpathfind* graph, float gx, float gy, float gz, float ox,
                          float oy, float oz, float distance) {
  float radius = 0.0f, goalgap = 0.0f, owngap = 0.0f;
  automat->wayend = qx_pathfind_findnode2d(graph, nullptr, gx, gy, gz, automat->collisionid, &radius, &goalgap);
  automat->waystart = qx_pathfind_findnode2d(graph, nullptr, ox, oy, oz, automat->collisionid, &radius, &owngap);
  return automat->wayend != -1 && automat->waystart != -1 && automat->wayend != automat->waystart &&
         goalgap + owngap < distance;
}

namespace {

int32_t hop(qx_tautomat* automat, qx_tpathfind* graph) {
  int32_t next = -1;
  float radius = 0.0f, length = 0.0f;
  qx_pathfind_getnodeway(graph, automat->waystart, automat->wayend, &next, &radius, &length);
  return next;
}

}  // namespace

int32_t qx_automat_nextwaynode(qx_tautomat* automat, qx_tpathfind* graph, float* radius) {
  const int32_t n = automat->flags & QX_AUTOMAT_WAYPENDING ? automat->waystart : hop(automat, graph);
  *radius = qx_pathfind_getnoderadius(graph, n);
  return n;
}

bool qx_automat_nodepassed(qx_tautomat* automat, qx_tpathfind* graph, int32_t node, float radius) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  qx_pathfind_getnodepos(graph, node, &x, &y, &z);
  const qx_tactor* a = automat->actor;
  // Against the whole move of the frame, so that a fast automat does not
  // step over a node between two frames.
  return qx_eng3d_getdistpointsegment(x, y, z, a->prevx, a->prevy, a->prevz, a->x, a->y, a->z) <= radius;
}

int32_t qx_automat_wayadvance(qx_tautomat* automat, qx_tpathfind* graph, int32_t node) {
  if (automat->flags & QX_AUTOMAT_WAYPENDING)
    automat->flags &= ~QX_AUTOMAT_WAYPENDING;
  else
    automat->waystart = node;
  return hop(automat, graph);
}

int32_t qx_automat_headingtonode(qx_tautomat* automat, qx_tpathfind* graph, int32_t node) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  qx_pathfind_getnodepos(graph, node, &x, &y, &z);
  return qx_automat_headingto(automat, x, z);
}
