// qx_pathfind: path-finding graphs, the nodes a level's actors walk between.
//
// A graph is a named array of nodes joined by one-way links. The level
// designer places and links nodes (by hand, or autolink, tessellate and
// cleanup against the world), then builds the way table: for every ordered
// pair of nodes (i, j) the first step from i toward j, found by randomised
// greedy walks rather than a shortest-path search, so that an actor at run
// time asks one table lookup per step. Building the table also builds an
// octree over the node spheres that the nearest-node searches walk.
//
// Every edit of nodes or links drops the table and the octree (flag bit 0);
// setting a node's name, id, position, radius or sector keeps them. Node
// indices are positions: every operation that adds, removes or relinks
// nodes renumbers them, and link targets follow deletions. A link's target
// is never compared with the node count when it is made; what follows a
// target into the nodes (the table build, cleanup) passes over one outside
// the graph.
//
// Sources:
//   qx_pathfind.cpp      records, nodes, links, PATH chunks, the set of live
//                        records and the bindings
//   qx_pathfindtools.cpp autolink, tessellate, cleanup, move, floor
//   qx_pathfindway.cpp   way tables and the nearest-node searches
//
// Calls: qx_array, qx_mem, qx_str, qx_file, qx_filechunck, qx_octree, qx_sys
// (the random bits of the table build), qx_driver (square roots), qx_eng3d
// (segment distances), qx_winbox (console, progress window) and qx_world3d
// (the cylinder test, with radius 0 the line of sight of the searches).
//
// Single-threaded: the node searches keep their state in module variables
// while they walk the octree.
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_octree.h"
#include "qx_types.h"
#include "qx_world3d.h"

// A one-way passage to another node.
struct qx_tpathfindlink {
  int32_t target;  // node index; not checked against the count (see above)
  float radius;    // clearance radius of the passage
};

// Entry j of node i's way table: the first step from i toward j.
struct qx_tpathfindway {
  int32_t next;  // node index, -1 when no walk reached j
  float radius;  // radius of the link taken
  float length;  // length of that step (approximate square root)
};

struct qx_tpathfindnode {
  char name[512];
  int32_t id;        // free for the level's use
  int32_t index;     // the node's own position in the array
  float x, y, z;
  float radius;      // the node counts as reached within this distance
  int32_t sector;    // world sector, stored and returned only
  int32_t nblink;
  qx_tpathfindlink* link;  // engine array
  int32_t nbway;
  qx_tpathfindway* way;    // engine array: none, or one entry per node
};

enum : int32_t {
  QX_PATHFIND_WAYPRESENT = 1,  // flag bit 0: the way table and node octree are valid
};

struct qx_tpathfind {
  char name[512];
  int32_t flags;                // bit 0 QX_PATHFIND_WAYPRESENT; other bits kept as loaded
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the record is freed
  int32_t nbnode;
  qx_tpathfindnode* node;       // engine array
  qx_toctree octree;            // over the node spheres; empty without a way table
};

// ---- Life and files ----

// A zeroed graph: empty name, no nodes, flags 0.
qx_tpathfind* qx_pathfind_new();
// Empties the octree, frees the nodes, calls the owner's destroy callback,
// frees the record (null ignored).
void qx_pathfind_free(qx_tpathfind* graph);
// Every field and node array copied, the octree too; no owner. Null for null.
qx_tpathfind* qx_pathfind_copy(qx_tpathfind* graph);
// Reads the PATH chunk found from position; null (with the console line of
// a missing PATH or NODE) when it is missing or malformed.
qx_tpathfind* qx_pathfind_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Writes the PATH chunk; a null graph gives an empty one. Its size.
int32_t qx_pathfind_savechunck(qx_tpathfind* graph, int32_t handle);
// The PATH chunk of a whole file; null for a missing or empty file.
qx_tpathfind* qx_pathfind_load(const char* filename);
// Replaces the file with the PATH chunk (an empty one for a null graph): 0.
// When that fails the old file stays and the console is told: -1.
int32_t qx_pathfind_save(qx_tpathfind* graph, const char* filename);
char* qx_pathfind_getname(qx_tpathfind* graph);
void qx_pathfind_setname(qx_tpathfind* graph, const char* name);
void* qx_pathfind_getparentclass(qx_tpathfind* graph);
void qx_pathfind_setparentclass(qx_tpathfind* graph, void* owner, qx_tdestroycallback destroy);

// ---- Nodes (an index out of range: setters do nothing, getters give 0) ----

int32_t qx_pathfind_getnbnode(qx_tpathfind* graph);
// Appends a node named "node<n>" (the first n no other node has), with the
// id and radius of the last node before it (id 1 and radius 200 for the
// first node of a graph, and for "Null_node" once 65,536 names are taken).
void qx_pathfind_insertnode(qx_tpathfind* graph);
// Removes node i and every link to it; higher link targets move down.
void qx_pathfind_deletenode(qx_tpathfind* graph, int32_t i);
// The first node of that name ignoring the case of A-Z, else -1.
int32_t qx_pathfind_getnamednode(qx_tpathfind* graph, const char* name);
char* qx_pathfind_getnodename(qx_tpathfind* graph, int32_t i);
void qx_pathfind_setnodename(qx_tpathfind* graph, int32_t i, const char* name);
int32_t qx_pathfind_getnodeid(qx_tpathfind* graph, int32_t i);
void qx_pathfind_setnodeid(qx_tpathfind* graph, int32_t i, int32_t id);
// Out of range: 0, 0, 0.
void qx_pathfind_getnodepos(qx_tpathfind* graph, int32_t i, float* x, float* y, float* z);
void qx_pathfind_setnodepos(qx_tpathfind* graph, int32_t i, float x, float y, float z);
float qx_pathfind_getnoderadius(qx_tpathfind* graph, int32_t i);
void qx_pathfind_setnoderadius(qx_tpathfind* graph, int32_t i, float radius);
int32_t qx_pathfind_getnodesector(qx_tpathfind* graph, int32_t i);
void qx_pathfind_setnodesector(qx_tpathfind* graph, int32_t i, int32_t sector);

// ---- Links ----

// Links i to j (any j) unless i already links to j, whose radius then stays.
void qx_pathfind_linknode(qx_tpathfind* graph, int32_t i, int32_t j, float radius);
void qx_pathfind_unlinknode(qx_tpathfind* graph, int32_t i, int32_t j);
void qx_pathfind_unlinkall(qx_tpathfind* graph);
int32_t qx_pathfind_getnodenblink(qx_tpathfind* graph, int32_t i);
int32_t qx_pathfind_getnodelink(qx_tpathfind* graph, int32_t i, int32_t k);
float qx_pathfind_getnodelinkradius(qx_tpathfind* graph, int32_t i, int32_t k);

// ---- Tools (each drops the way table; a null world blocks nothing) ----

// Links every pair both ways whose passage a cylinder of the radius makes,
// there and back, with no third node in the way.
void qx_pathfind_autolink(qx_tpathfind* graph, qx_tworld3d* world, float radius, int32_t collisionid);
// Splits long links through a new middle node put on the floor.
void qx_pathfind_tessellate(qx_tpathfind* graph, qx_tworld3d* world, int32_t collisionid);
// Removes the longer of two links that pass close to each other with no node
// between them, and leads a link that passes through a node through it.
void qx_pathfind_cleanup(qx_tpathfind* graph);
void qx_pathfind_move(qx_tpathfind* graph, float dx, float dy, float dz);
// Drops every node onto the floor below it; value is not used.
void qx_pathfind_recaletofloor(qx_tpathfind* graph, qx_tworld3d* world, float value, int32_t collisionid);

// ---- Way tables and node searches (qx_pathfindway.cpp) ----

// Frees every node's ways, empties the octree, clears flag bit 0.
void qx_pathfind_deleteway(qx_tpathfind* graph);
int32_t qx_pathfind_getwaypresent(qx_tpathfind* graph);
// Builds the way table and the node octree and sets flag bit 0; nothing
// for a graph without nodes. Draws its random bits from qx_sys_getrandom.
void qx_pathfind_buildway(qx_tpathfind* graph);
// 0 with the first step from i toward j; -1 with next -1, radius and length
// 0 when there is none (no table, indices out of range, no way).
int32_t qx_pathfind_getnodeway(qx_tpathfind* graph, int32_t i, int32_t j, int32_t* next, float* radius,
                               float* length);
// The nearest node in sight of the point (a null world sees everything),
// with its radius and distance; -1 with radius and distance 0 for none.
int32_t qx_pathfind_findnode3d(qx_tpathfind* graph, qx_tworld3d* world, float x, float y, float z,
                               int32_t collisionid, float* radius, float* distance);
// The same, choosing by dx² + dz² + 4·dy²: height counts double, so a
// node on the actor's floor wins over one just above or below it.
int32_t qx_pathfind_findnode2d(qx_tpathfind* graph, qx_tworld3d* world, float x, float y, float z,
                               int32_t collisionid, float* radius, float* distance);

// The node octree's build callback (graph as user): the first node from
// *iterator on whose sphere fits the cell, |p − c|² + 3r² ≤ 3h², with its
// farthest distance √(|p − c|² + 3r²); none for the exclusion list.
void* qx_pathfind_octreebuildcb(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* graph);

// ---- Records a script may hand back ----

// The live graph at that address (made here and not yet freed), else null.
qx_tpathfind* qx_pathfind_find(const void* address);
// Argument n of the running binding as a live graph, else null.
qx_tpathfind* qx_pathfind_argument(int32_t n);

// ---- Script operations ----

int32_t qx_pathfind_ginstall(qx_tkesclass* c);

// Registered by qx_pathfind_ginstall in this order.
#define QX_PATHFIND_GFUNCS(X)                                                                                     \
  X(qx_pathfind_ginstall) X(qx_pathfind_getparentclass) X(qx_pathfind_setparentclass) X(qx_pathfind_new)         \
  X(qx_pathfind_load) X(qx_pathfind_save) X(qx_pathfind_loadchunck) X(qx_pathfind_savechunck)                     \
  X(qx_pathfind_free) X(qx_pathfind_copy) X(qx_pathfind_getname) X(qx_pathfind_setname)                           \
  X(qx_pathfind_getnbnode) X(qx_pathfind_insertnode) X(qx_pathfind_deletenode) X(qx_pathfind_getnamednode)        \
  X(qx_pathfind_getnodename) X(qx_pathfind_setnodename) X(qx_pathfind_getnodeid) X(qx_pathfind_setnodeid)         \
  X(qx_pathfind_getnoderadius) X(qx_pathfind_setnoderadius) X(qx_pathfind_getnodepos)                             \
  X(qx_pathfind_setnodepos) X(qx_pathfind_getnodesector) X(qx_pathfind_setnodesector) X(qx_pathfind_linknode)     \
  X(qx_pathfind_unlinknode) X(qx_pathfind_unlinkall) X(qx_pathfind_autolink) X(qx_pathfind_getnodenblink)         \
  X(qx_pathfind_getnodelink) X(qx_pathfind_getnodelinkradius) X(qx_pathfind_tessellate) X(qx_pathfind_move)       \
  X(qx_pathfind_recaletofloor) X(qx_pathfind_cleanup) X(qx_pathfind_buildway) X(qx_pathfind_deleteway)            \
  X(qx_pathfind_getwaypresent) X(qx_pathfind_getnodeway) X(qx_pathfind_findnode3d) X(qx_pathfind_findnode2d)
// Saving takes a null graph (an empty PATH chunk) and is not reported.
template <> inline constexpr bool qx_kes_bindnullok<qx_pathfind_save> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_pathfind_savechunck> = true;
// The tools that move through the world need one: graph and world.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_pathfind_autolink> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_pathfind_tessellate> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_pathfind_recaletofloor> = 3;
// A graph handed over by a script is accepted only while it is live: its
// record holds native pointers that free and the walks follow. Declared with
// the type, so every binding of it sees this check.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tpathfind*, Name, false> {
  static constexpr int32_t kind = LIVE;
  static constexpr const char* module = "qx_pathfind";
  qx_tpathfind* value = nullptr;
  uint32_t given = 0;
  void read(int32_t n) {
    given = word<qx_tpathfind>(n);
    value = qx_pathfind_argument(n);
  }
  qx_tpathfind* pass() { return value; }
  void back(int32_t) {}
};
}  // namespace qx_kesglue

// A level's graph is freed by its level (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_pathfind_free> = 0x1;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_pathfind_load> = {
    .name = 0, .content = "damaged or not a path-finding graph file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_pathfind_setparentclass, 1, qx_kes_kept())

// A node's name, in the nodes a graph holds and frees.
QX_KES_HOLDS(qx_pathfind_getnodename, -1, 0, "qx_pathfind")
