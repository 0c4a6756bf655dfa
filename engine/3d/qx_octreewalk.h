// qx_octree: the node walk of qx_octree_test (qx_octreewalk.cpp).
//
// A tree's child and include lists are engine arrays of their own, one pair
// a node, so a walk that follows them hops from block to block. The walk
// therefore keeps, in memory only, the tree's visits listed in the walk's
// order (each with its node, its items and where its subtree ends) and the
// item pointers one after the other, made when a tree is first walked and
// dropped when the octree module tells of a change to its lists. Node
// flags, centres and spheres are read from the tree itself at every visit;
// the callback sees the same calls in the same order as the walk down the
// lists. A callback that changes the tree's lists has the walk go on down
// the lists from where it stands, as it always did.
#pragma once

#include "qx_octree.h"

// Walks the nodes from the root (the exclusion items are not walked here);
// true when a node item's answer ended the walk.
bool qx_octreewalk_nodes(const qx_toctree* octree, qx_toctreetestcallback callback, void* user);
// The octree module's word that the tree's lists change or go.
void qx_octreewalk_forget(const qx_toctree* octree);
