// qx_scn3d: the finer index of an object's faces that the collision tests
// consult beside its face octree (qx_scn3dfaceindex.cpp).
//
// The octree of a file is built by its own rules and may hold thousands of
// faces in nodes whose spheres cover the whole object, all of which a walk
// tests one by one. The index lists the walk as it stands: every item of
// the octree in the order qx_octree_test hands it over (the exclusion
// items, then the nodes' items depth first, each node visit with its
// parent), and a tree of boxes over the faces the items name. A test asks
// the boxes for the items that can touch its move or sphere and replays the
// walk over those alone: the same node questions at the same moments, the
// same faces in the same order, so the same answer (qx_scn3dcollide.cpp).
//
// Nothing of it is saved. It is made when a test first needs it and kept
// until the octree changes (the octree module tells of every change to a
// tree's lists) or the object's arrays or position are no longer those it
// was made from.
#pragma once

#include <cstdint>
#include <vector>

#include "qx_obj3drec.h"
#include "qx_octree.h"

// An item of the walk, by its rank (its place in the walk's order).
struct qx_tfaceindexitem {
  int32_t visit;  // the node visit holding it; -1 for an exclusion item
  int32_t face;   // the face its pointer names; -1 for none (the test passes it by)
  int32_t stop;   // 1 for a null pointer, which the test callback reads as a
                  // question about the node's sphere: its answer may end the walk
};

struct qx_tfaceindex;

// The object's index of its octree's walk (walk) or of the loop over all
// its faces in order that a test runs without the tree, made now when it has
// none or an outdated one; null when it has no octree to walk, holds too few
// faces for the index to pay, or its walk could not be listed (a tree whose
// nodes are shared too often). Items of the face loop belong to no node.
const qx_tfaceindex* qx_scn3d_getfaceindex(qx_tobj3d* object, bool walk);
const std::vector<qx_tfaceindexitem>& qx_scn3d_faceindexitems(const qx_tfaceindex* index);
const std::vector<qx_toctreewalkvisit>& qx_scn3d_faceindexvisits(const qx_tfaceindex* index);

// The ranks, ascending, of the items whose faces come within reach of the
// segment s-e (every point of the face's box counts), with every stopping
// item.
void qx_scn3d_faceindexsegment(const qx_tfaceindex* index, const float* s, const float* e, double reach,
                               std::vector<int32_t>* ranks);
// The same for the ball of that reach around m.
void qx_scn3d_faceindexsphere(const qx_tfaceindex* index, const float* m, double reach, std::vector<int32_t>* ranks);

// For tests: the fewest walk items for which an object gets an index (-1
// restores the default), so that both sides of the threshold can be
// compared.
void qx_scn3d_setfaceindexthreshold(int32_t items);
