// qx_octree: the engine's one spatial index, a loose octree that does not
// know what it indexes.
//
// The owner fills the tree through a build callback that names its items
// inside a sphere, and walks it with a test callback that decides which
// nodes to enter and what to do with each item. Every node has up to fifteen
// overlapping candidate children (the eight corner cubes, the centre cube
// and the six face cubes of half its size), and every item lives in exactly
// one node: the first child, in that order, that takes it, level by level,
// or the node where no child does. Nodes are kept in one array in the order
// the build appends them, so a child always comes after its parent; the
// tree is saved as an OTRE chunk (inside the owners' files, or alone).
//
// Item ids and node indices are the lasting part of the entries; the
// pointers beside them are a cache that the build and
// qx_octree_updatepointer fill. A loaded, copied or optimised tree holds ids
// only until its owner calls qx_octree_updatepointer.
//
// Calls: qx_array, qx_mem, qx_filechunck, qx_file, qx_driver (the
// approximate square root of every sphere), qx_winbox (the missing-chunk
// message).
#pragma once

#include <cstdint>
#include <vector>

#include "qx_types.h"

// One entry of a child, include or exclusion list.
struct qx_toctreeentry {
  int32_t id;     // node index (child lists) or the owner's item id: what is saved
  void* pointer;  // the node at that index, or the owner's item: a cache
};

struct qx_toctreenode {
  int32_t flags;   // bit 0: the tests skip this node and all below it; never set here
  int32_t level;   // 0 for the root, parent's level + 1 for a child
  float x, y, z;   // centre of the node's cube
  float size;      // half the cube's edge
  float sphere;    // radius around the centre that bounds the node's items
  int32_t nbchild;
  qx_toctreeentry* child;    // engine array: {node index, node}
  int32_t nbinclude;
  qx_toctreeentry* include;  // engine array: {item id, item}
};

struct qx_toctree {
  int32_t nblevel;              // the root is level 0; a built tree has at least 2
  int32_t nbnode;
  qx_toctreenode* node;         // engine array, the root at index 0
  int32_t nbexclude;
  qx_toctreeentry* exclude;     // items kept outside the tree, reported first by every test
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the record is freed
};

// Build callback: with dist non-null, the first item from *iterator upwards
// that the owner counts as inside the sphere (x, y, z, extent); sets
// *iterator to its index and *dist to its farthest distance from the centre,
// null when none is left. With dist null, the exclusion item at *iterator
// (advancing it itself), null at the end. The extent means what the owner
// makes of it: the root's circumscribed radius at the root, a child's
// half-size everywhere else.
typedef void* (*qx_toctreebuildcallback)(float x, float y, float z, float extent, float* dist, int32_t* iterator,
                                          void* user);
// Test callback: with item null, classifies a child's sphere (0 enter and
// keep asking, 1 enter and report all below without asking, else skip);
// with an item, handles it (nonzero stops the whole test).
typedef int32_t (*qx_toctreetestcallback)(float x, float y, float z, float radius, void* item, void* user);
// Pointer callback: the owner's item of an id, null for an id it does not know.
typedef void* (*qx_toctreepointercallback)(int32_t id, void* user);

// ---- Life ----

// Builds a tree of the levels size, size/2, ... down to minsize (null for
// fewer than 2 levels, for a build that ends with fewer than 2 nodes, and
// for 7 levels or more without a callback: the complete tree would not fit).
qx_toctree* qx_octree_new(float x, float y, float z, float size, float minsize, qx_toctreebuildcallback callback,
                          void* user);
// Calls the owner's destroy callback, then frees everything (null ignored).
void qx_octree_free(qx_toctree* octree);
// Frees the record alone, once an owner has copied its fields into a record
// of its own (which then owns the lists): the record is no longer live.
void qx_octree_freeshell(qx_toctree* octree);
// Frees the lists and zeroes the first five fields; owner link and record stay.
void qx_octree_deleteall(qx_toctree* octree);
// Removes the nodes that hold neither children nor items; returns 0.
int32_t qx_octree_optimize(qx_toctree* octree);
// A copy, value for value (pointers included), without owner; null for null.
qx_toctree* qx_octree_copy(qx_toctree* octree);
// Refreshes every item pointer from its id through the callback (an entry
// whose id the owner answers null for is removed) and every child pointer
// from its index. Nothing for a null octree or callback.
void qx_octree_updatepointer(qx_toctree* octree, qx_toctreepointercallback callback, void* user);
// Walks the tree: exclusion items first (centre 0, radius -1), then the
// nodes. The first nonzero answer of an exclusion item is returned, one of a
// node item ends the walk with -1; 0 when the walk completes, and at once
// for a null octree or callback or a tree without nodes.
int32_t qx_octree_test(qx_toctree* octree, qx_toctreetestcallback callback, void* user);

// The walk of qx_octree_test listed, for owners that replay it over a part
// of the items: every item in the order the walk hands it over (the
// exclusion items, visit -1, then each node's items, depth first) and every
// node visit with the visit that enters it (-1 for the root's) and the items
// of its subtree (ranks first .. last - 1). A node listed by two parents is
// visited twice, as the walk visits it. False, the lists cleared, for a null
// or empty tree or one whose visits would pass visits (a tree whose nodes
// are shared too often).
struct qx_toctreewalkitem {
  int32_t visit;
  void* pointer;
};
struct qx_toctreewalkvisit {
  int32_t node;
  int32_t parent;
  int32_t first, last;
};
bool qx_octree_listwalk(const qx_toctree* octree, int32_t visits, std::vector<qx_toctreewalkvisit>* visitlist,
                        std::vector<qx_toctreewalkitem>* itemlist);

// ---- Files ----

// Writes the OTRE chunk (an empty one for a null octree); its size.
int32_t qx_octree_savechunck(qx_toctree* octree, int32_t handle);
// Reads the OTRE chunk found from position (see qx_filechunck_openread).
// Only a well-formed tree is taken; anything else gives null (a missing
// OTRE with a console message).
qx_toctree* qx_octree_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Replaces the file with the OTRE chunk; the old file stays when that fails,
// and the console says which file and why.
void qx_octree_save(qx_toctree* octree, const char* name);
// The first OTRE chunk of a file; null when it is missing or empty.
qx_toctree* qx_octree_load(const char* name);

// ---- Fields (0, or nothing, for a null octree or an index out of range) ----

int32_t qx_octree_getnblevel(qx_toctree* octree);
int32_t qx_octree_getnbnode(qx_toctree* octree);
int32_t qx_octree_getnbexclude(qx_toctree* octree);
int32_t qx_octree_nodegetlevel(qx_toctree* octree, int32_t node);
void qx_octree_nodegetpos(qx_toctree* octree, int32_t node, float* x, float* y, float* z);
float qx_octree_nodegetsize(qx_toctree* octree, int32_t node);
float qx_octree_nodegetsphere(qx_toctree* octree, int32_t node);
int32_t qx_octree_nodegetnbinclude(qx_toctree* octree, int32_t node);
void qx_octree_getexclude(qx_toctree* octree, int32_t index, int32_t* id, void** item);
void qx_octree_setexclude(qx_toctree* octree, int32_t index, int32_t id, void* item);
void qx_octree_nodegetinclude(qx_toctree* octree, int32_t node, int32_t index, int32_t* id, void** item);
void qx_octree_nodesetinclude(qx_toctree* octree, int32_t node, int32_t index, int32_t id, void* item);

// ---- List edits ----

// A zeroed entry at index (0 <= index <= count), or one removed (index in range).
void qx_octree_insertexclude(qx_toctree* octree, int32_t index);
void qx_octree_deleteexclude(qx_toctree* octree, int32_t index);
// The same on a node's include list; every child pointer is then refreshed.
void qx_octree_nodeinsertinclude(qx_toctree* octree, int32_t node, int32_t index);
void qx_octree_nodedeleteinclude(qx_toctree* octree, int32_t node, int32_t index);

void* qx_octree_getparentclass(qx_toctree* octree);
void qx_octree_setparentclass(qx_toctree* octree, void* owner, qx_tdestroycallback destroy);

// Adds a function told, with the tree, before any of its lists changes or
// goes (the emptying, freeing, optimisation, pointer refresh and every list
// edit above): what an owner keeps beside a tree, built from its lists,
// goes with them. A function added twice is told once; false when four are
// already told (the hook is not added).
bool qx_octree_addchangehook(void (*hook)(const qx_toctree* octree));

// The live record at that address (made by new, load, loadchunck or copy
// and not yet freed), else null: what a script may hand back.
qx_toctree* qx_octree_find(const void* address);
// Argument n of the running binding as a live octree, else null.
qx_toctree* qx_octree_argument(int32_t n);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_octree_ginstall(qx_tkesclass* c);

// Registered by qx_octree_ginstall in this order. Callbacks with parameters
// have no script form: a script's build is the complete tree, its test
// answers 0 and its owner link has no destroy callback.
#define QX_OCTREE_GFUNCS(X)                                                                                        \
  X(qx_octree_ginstall) X(qx_octree_getparentclass) X(qx_octree_setparentclass) X(qx_octree_new)                  \
  X(qx_octree_load) X(qx_octree_loadchunck) X(qx_octree_save) X(qx_octree_savechunck) X(qx_octree_free)           \
  X(qx_octree_deleteall) X(qx_octree_optimize) X(qx_octree_copy) X(qx_octree_updatepointer) X(qx_octree_test)     \
  X(qx_octree_getnblevel) X(qx_octree_getnbnode) X(qx_octree_getnbexclude) X(qx_octree_nodegetlevel)              \
  X(qx_octree_nodegetnbinclude) X(qx_octree_nodegetpos) X(qx_octree_nodegetsize) X(qx_octree_nodegetsphere)       \
  X(qx_octree_insertexclude) X(qx_octree_deleteexclude) X(qx_octree_getexclude) X(qx_octree_setexclude)           \
  X(qx_octree_nodeinsertinclude) X(qx_octree_nodedeleteinclude) X(qx_octree_nodegetinclude)                       \
  X(qx_octree_nodesetinclude)
// Saving takes a null octree (an empty OTRE chunk) and is not reported.
template <> inline constexpr bool qx_kes_bindnullok<qx_octree_save> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_octree_savechunck> = true;

// An octree handed over by a script is accepted only while it is live: its
// record holds native pointers that free and the walks follow, so a freed
// handle or an address inside a record reads as null, which the bindings
// report. Declared with the type, so every binding of it sees this check.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_toctree*, Name, false> {
  static constexpr int32_t kind = LIVE;
  static constexpr const char* module = "qx_octree";
  qx_toctree* value = nullptr;
  uint32_t given = 0;
  void read(int32_t n) {
    given = word<qx_toctree>(n);
    value = qx_octree_argument(n);
  }
  qx_toctree* pass() { return value; }
  void back(int32_t) {}
};
}  // namespace qx_kesglue

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_octree_load> = {
    .name = 0, .content = "damaged or not an octree file"};

// A parent value, a user value and the items kept for exclusions and nodes
// are values the octree keeps and hands back to its owner's callbacks
// (none from a script), never follows (qx_kestraits.h).
#define QX_OCTREE_TOUCHES(X)                                                                                      \
  X(qx_octree_setparentclass, 1, qx_kes_kept()) X(qx_octree_new, 6, qx_kes_kept())                                \
  X(qx_octree_updatepointer, 2, qx_kes_kept()) X(qx_octree_test, 2, qx_kes_kept())                                \
  X(qx_octree_getexclude, 3, qx_kes_kept()) X(qx_octree_setexclude, 3, qx_kes_kept())                             \
  X(qx_octree_nodegetinclude, 4, qx_kes_kept()) X(qx_octree_nodesetinclude, 4, qx_kes_kept())
QX_OCTREE_TOUCHES(QX_KES_TOUCH)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_octree_free, 0x1)
