// qx_octree: build, walks, lists, OTRE chunks and the script bindings.
#include "qx_octree.h"
#include "qx_liveset.h"

#include <vector>

#include "qx_array.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filechunckfields.h"
#include "qx_filereplace.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_octreewalk.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_octree);
constexpr int32_t kmessagecolour = 0x8000;  // dark red (128, 0, 0) in RGB565
constexpr int32_t kentry = sizeof(qx_toctreeentry);
constexpr int32_t knode = sizeof(qx_toctreenode);
// The most levels a file may hold, and so the most a build makes: a tree
// walk goes one call deeper per level.
constexpr int32_t kmaxlevel = 128;
// Without a callback the tree is complete, 1 + 15 + ... + 15^(levels - 1)
// nodes: 813,616 for 6 levels; 7 would not fit the script arena.
constexpr int32_t kmaxcompletelevel = 6;
// Memory a loaded tree may take: every node's lists are engine arrays of at
// least 32 cells, so a small file can ask for many times its size. The
// largest tree a build makes (the complete one of 6 levels) takes 75 MiB.
constexpr uint64_t kloadbudget = 256ull << 20;
// Fields of a stored node before its two lists.
constexpr int32_t knodefields = 8 * 4;

// The records made here and not yet freed: the only ones a script may hand back.
QX_LIVESET(live, "qx_octree")

void** cells(qx_toctreeentry** list) { return reinterpret_cast<void**>(list); }
void** cells(qx_toctreenode** list) { return reinterpret_cast<void**>(list); }

// The radius of the sphere through a cube's corners, from its half-size.
float corners(float size) { return qx_driver_fastsqrt(3.0f * size * size); }

// The entries a build hands one node, gathered first and put at the end of
// its list at once: an engine array grows 32 cells at a time, so appending
// them one by one would copy the list once per 32 entries, and a root that
// takes every face of a large object would cost the square of its faces.
void appendall(int32_t* count, qx_toctreeentry** list, const std::vector<qx_toctreeentry>& entries) {
  if (entries.empty()) return;
  auto* e = static_cast<qx_toctreeentry*>(qx_array_insertblock(
      count, cells(list), kentry, *count, static_cast<int32_t>(entries.size()), kSource, __LINE__));
  if (!e) return;
  for (const qx_toctreeentry& from : entries) e->id = from.id, e->pointer = from.pointer, ++e;
}

// Keeps the entries of a list for which keep(entry) holds, in order.
template <class F>
void filter(int32_t* count, qx_toctreeentry** list, F keep) {
  int32_t n = 0;
  for (int32_t i = 0; i < *count; ++i)
    if (keep((*list)[i])) (*list)[n++] = (*list)[i];
  if (n < *count) qx_array_deleteblock(count, cells(list), kentry, n, *count - n, kSource, __LINE__);
}

void freelists(qx_toctreenode* n) {
  qx_array_free(&n->nbchild, cells(&n->child), kSource, __LINE__);
  qx_array_free(&n->nbinclude, cells(&n->include), kSource, __LINE__);
}

// Told of every change to a tree's lists (qx_octree_addchangehook).
constexpr int32_t kchangehooks = 4;
void (*changehooks[kchangehooks])(const qx_toctree*) = {};
void changed(const qx_toctree* t) {
  qx_octreewalk_forget(t);
  for (auto hook : changehooks)
    if (hook) hook(t);
}

// Frees every list and the node array; the five tree fields become zero.
void freeall(qx_toctree* t) {
  changed(t);
  for (int32_t k = 0; k < t->nbnode; ++k) freelists(&t->node[k]);
  qx_array_free(&t->nbnode, cells(&t->node), kSource, __LINE__);
  qx_array_free(&t->nbexclude, cells(&t->exclude), kSource, __LINE__);
  t->nblevel = 0;
}

qx_toctree* newrecord() {
  auto* t = static_cast<qx_toctree*>(qx_mem_clearalloc(sizeof(qx_toctree), kSource, __LINE__));
  if (t && !live().add(t)) {
    qx_mem_dealloc(t, kSource, __LINE__);
    return nullptr;
  }
  return t;
}

void freerecord(qx_toctree* t) {
  live().remove(t);
  qx_mem_dealloc(t, kSource, __LINE__);
}

void pointchildren(qx_toctree* t) {
  for (int32_t k = 0; k < t->nbnode; ++k) {
    qx_toctreenode& n = t->node[k];
    for (int32_t c = 0; c < n.nbchild; ++c) {
      const int32_t id = n.child[c].id;
      n.child[c].pointer = id >= 0 && id < t->nbnode ? &t->node[id] : nullptr;
    }
  }
}

// Removes every node whose whole subtree holds no item (what removing empty
// leaves until none is left comes to), keeping the order of the others and
// renaming the child entries. Children come after their parents, so one
// backward pass finds them. Returns how many nodes before `at` survive, and
// whether `at` itself does.
int32_t prune(qx_toctree* t, int32_t at, bool* survives) {
  const int32_t count = t->nbnode;
  std::vector<int32_t> index(static_cast<size_t>(count), -1);
  std::vector<uint8_t> keep(static_cast<size_t>(count), 0);
  for (int32_t k = count - 1; k >= 0; --k) {
    const qx_toctreenode& n = t->node[k];
    bool full = n.nbinclude > 0;
    for (int32_t c = 0; c < n.nbchild && !full; ++c) {
      const int32_t id = n.child[c].id;
      full = id > k && id < count && keep[static_cast<size_t>(id)];
    }
    keep[static_cast<size_t>(k)] = full;
  }
  int32_t kept = 0, before = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (k == at) before = kept;
    if (keep[static_cast<size_t>(k)]) index[static_cast<size_t>(k)] = kept++;
  }
  if (survives) *survives = at >= 0 && at < count && keep[static_cast<size_t>(at)];
  if (kept == count) return before;
  for (int32_t k = 0; k < count; ++k) {
    qx_toctreenode& n = t->node[k];
    if (!keep[static_cast<size_t>(k)]) {
      freelists(&n);
      continue;
    }
    filter(&n.nbchild, &n.child, [&](const qx_toctreeentry& e) {
      return e.id >= 0 && e.id < count && keep[static_cast<size_t>(e.id)];
    });
    for (int32_t c = 0; c < n.nbchild; ++c) n.child[c].id = index[static_cast<size_t>(n.child[c].id)];
    t->node[index[static_cast<size_t>(k)]] = n;
  }
  qx_array_deleteblock(&t->nbnode, cells(&t->node), knode, kept, count - kept, kSource, __LINE__);
  return before;
}

// Removes the new children first..first+made-1 of node k that took no
// item. They are the last nodes of the array and only k names them, so this
// is all the pruning the build needs while every other node holds items or
// children; true when k itself is then left with neither.
bool dropempty(qx_toctree* t, int32_t k, int32_t first, int32_t made) {
  int32_t kept = 0;
  for (int32_t j = 0; j < made; ++j) {
    qx_toctreenode& c = t->node[first + j];
    if (c.nbinclude == 0) {
      freelists(&c);
      continue;
    }
    t->node[first + kept++] = c;
  }
  if (kept < made) {
    qx_toctreenode& n = t->node[k];
    qx_array_deleteblock(&n.nbchild, cells(&n.child), kentry, kept, made - kept, kSource, __LINE__);
    for (int32_t j = 0; j < kept; ++j) n.child[j].id = first + j;
    qx_array_deleteblock(&t->nbnode, cells(&t->node), knode, first + kept, made - kept, kSource, __LINE__);
  }
  return t->node[k].nbchild == 0 && t->node[k].nbinclude == 0;
}

// The candidate children of a node, in their fixed order: the eight corners
// (x slowest, minus before plus), the centre, then the six face centres.
void candidates(const qx_toctreenode& n, float h, float out[15][3]) {
  int32_t c = 0;
  for (int32_t i = 0; i < 8; ++i, ++c) {
    out[c][0] = (i & 4) ? n.x + h : n.x - h;
    out[c][1] = (i & 2) ? n.y + h : n.y - h;
    out[c][2] = (i & 1) ? n.z + h : n.z - h;
  }
  const float faces[7][3] = {{n.x, n.y, n.z},     {n.x + h, n.y, n.z}, {n.x - h, n.y, n.z}, {n.x, n.y + h, n.z},
                             {n.x, n.y - h, n.z}, {n.x, n.y, n.z + h}, {n.x, n.y, n.z - h}};
  for (int32_t i = 0; i < 7; ++i, ++c)
    for (int32_t a = 0; a < 3; ++a) out[c][a] = faces[i][a];
}

// Hands the parent's items to its new children first..first+made-1: each
// child takes those the owner finds wholly in its sphere, an item stays
// only in the first child that took it, and leaves the parent. A node's
// ids are distinct (the build takes them in rising order, and children
// take from their parent in its order), so an item is told by its place
// in the parent's list.
void distribute(qx_toctree* t, int32_t parent, int32_t first, int32_t made, qx_toctreebuildcallback callback,
                void* user) {
  qx_toctreenode& p = t->node[parent];
  std::vector<qx_toctreeentry> took;
  std::vector<std::vector<int32_t>> from(static_cast<size_t>(made));  // per child: the parent places taken
  for (int32_t j = 0; j < made; ++j) {
    qx_toctreenode& c = t->node[first + j];
    const float reach = corners(c.size);
    took.clear();
    for (int32_t e = 0; e < p.nbinclude; ++e) {
      const int32_t id = p.include[e].id;
      int32_t i = id;
      float dist = 0.0f;
      void* item = callback(c.x, c.y, c.z, c.size, &dist, &i, user);
      if (!item || i != id || !(dist <= reach)) continue;
      took.push_back({id, item});
      from[static_cast<size_t>(j)].push_back(e);
      if (dist > c.sphere) c.sphere = dist < reach ? dist : reach;
    }
    appendall(&c.nbinclude, &c.include, took);
  }
  std::vector<uint8_t> taken(static_cast<size_t>(p.nbinclude), 0);
  bool any = false;
  for (int32_t j = 0; j < made; ++j) {
    qx_toctreenode& c = t->node[first + j];
    const std::vector<int32_t>& places = from[static_cast<size_t>(j)];
    size_t k = 0;
    filter(&c.nbinclude, &c.include, [&](const qx_toctreeentry&) {
      if (k >= places.size()) return true;
      uint8_t& mark = taken[static_cast<size_t>(places[k++])];
      if (mark) return false;
      mark = 1;
      any = true;
      return true;
    });
  }
  int32_t e = 0;
  if (any) filter(&p.nbinclude, &p.include, [&](const qx_toctreeentry&) { return !taken[static_cast<size_t>(e++)]; });
}

// Appends node k's candidate children that the owner finds items for (all
// of them without a callback); how many.
int32_t branch(qx_toctree* t, int32_t k, qx_toctreebuildcallback callback, void* user) {
  const qx_toctreenode n = t->node[k];
  const float h = n.size / 2.0f;
  float at[15][3];
  candidates(n, h, at);
  bool make[15];
  int32_t made = 0;
  for (int32_t c = 0; c < 15; ++c) {
    float dist = 0.0f;
    int32_t i = 0;
    make[c] = !callback || callback(at[c][0], at[c][1], at[c][2], h, &dist, &i, user) != nullptr;
    made += make[c];
  }
  if (!made) return 0;
  const int32_t first = t->nbnode;
  auto* fresh = static_cast<qx_toctreenode*>(
      qx_array_insertblock(&t->nbnode, cells(&t->node), knode, first, made, kSource, __LINE__));
  if (!fresh) return 0;
  qx_toctreenode& parent = t->node[k];
  qx_array_create(&parent.nbchild, cells(&parent.child), kentry, made, kSource, __LINE__);
  for (int32_t c = 0, j = 0; c < 15; ++c) {
    if (!make[c]) continue;
    qx_toctreenode& child = fresh[j];
    child.level = n.level + 1;
    child.x = at[c][0];
    child.y = at[c][1];
    child.z = at[c][2];
    child.size = h;
    parent.child[j].id = first + j;
    ++j;
  }
  return made;
}

// ---- Walks ----

// The walk's order, listed (qx_octree_listwalk).
struct lister {
  const qx_toctree* tree;
  std::vector<qx_toctreewalkvisit>* visits;
  std::vector<qx_toctreewalkitem>* items;
  int32_t budget;
  bool visit(int32_t k, int32_t parent) {
    if (--budget < 0) return false;
    const int32_t v = static_cast<int32_t>(visits->size());
    visits->push_back({k, parent, static_cast<int32_t>(items->size()), 0});
    const qx_toctreenode& n = tree->node[k];
    for (int32_t e = 0; e < n.nbinclude; ++e) items->push_back({v, n.include[e].pointer});
    for (int32_t c = 0; c < n.nbchild; ++c) {
      const int32_t id = n.child[c].id;
      if (id <= k || id >= tree->nbnode) continue;
      if (!visit(id, v)) return false;
    }
    (*visits)[static_cast<size_t>(v)].last = static_cast<int32_t>(items->size());
    return true;
  }
};

// ---- OTRE ----

void put(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  qx_wr32(out.data() + at, v);
}

void writechunk(int32_t handle, const char* tag, const std::vector<uint8_t>& payload) {
  qx_filechunck_openwrite(handle, tag);
  if (!payload.empty()) qx_filechunck_write(handle, payload.data(), static_cast<int32_t>(payload.size()));
  qx_filechunck_close(handle);
}

// Sub-chunks are read whole and taken apart with every read checked.
using reader = qx_tfilechunckfields;
bool readchunk(int32_t handle, int32_t limit, const char* tag, std::vector<uint8_t>* out) {
  return qx_filechunck_readpayload(handle, limit, tag, out);
}

// A stored node: its fields and where its two id lists lie in the payload.
struct storednode {
  int32_t level;
  float x, y, z, size, sphere;
  int32_t nbchild, nbinclude;
  size_t children, includes;  // payload offsets of the lists
};

// Cells an engine array of n cells takes.
uint64_t arraycells(int32_t n) { return n > 0 ? static_cast<uint64_t>(n | 31) : 0; }

// Reads NODE into nodes; false unless it holds a tree: counts within the
// payload, every child after its parent and one level below it, one parent
// for every node but the root, the root at level 0, every level below the
// level count, and the whole within the memory budget.
bool readnodes(const std::vector<uint8_t>& payload, int32_t levels, std::vector<storednode>* nodes) {
  reader r{payload};
  int32_t count = 0;
  if (!r.word(&count) || !r.holds(count, knodefields)) return false;
  nodes->resize(static_cast<size_t>(count));
  uint64_t bytes = arraycells(count) * knode;
  for (storednode& n : *nodes) {
    if (!r.word(&n.level) || !r.real(&n.x) || !r.real(&n.y) || !r.real(&n.z) || !r.real(&n.size) ||
        !r.real(&n.sphere) || !r.word(&n.nbchild) || !r.word(&n.nbinclude))
      return false;
    if (n.nbchild < 0 || n.nbinclude < 0 || !r.holds(static_cast<int64_t>(n.nbchild) + n.nbinclude, 4)) return false;
    n.children = r.at;
    n.includes = r.at + 4 * static_cast<size_t>(n.nbchild);
    r.at = n.includes + 4 * static_cast<size_t>(n.nbinclude);
    bytes += (arraycells(n.nbchild) + arraycells(n.nbinclude)) * kentry;
  }
  if (bytes > kloadbudget) return false;
  std::vector<uint8_t> parents(static_cast<size_t>(count), 0);
  for (int32_t p = 0; p < count; ++p) {
    const storednode& n = (*nodes)[static_cast<size_t>(p)];
    if (n.level < 0 || n.level >= levels || (p == 0 && n.level != 0)) return false;
    for (int32_t c = 0; c < n.nbchild; ++c) {
      const int32_t id = static_cast<int32_t>(qx_rd32(payload.data() + n.children + 4 * static_cast<size_t>(c)));
      if (id <= p || id >= count || parents[static_cast<size_t>(id)]++) return false;
      if ((*nodes)[static_cast<size_t>(id)].level != n.level + 1) return false;
    }
  }
  for (int32_t k = 1; k < count; ++k)
    if (!parents[static_cast<size_t>(k)]) return false;
  return true;
}

// A list of n ids from the payload as an engine array; false when the
// array could not be made.
bool readlist(const std::vector<uint8_t>& payload, size_t at, int32_t n, int32_t* count, qx_toctreeentry** list) {
  qx_array_create(count, cells(list), kentry, n, kSource, __LINE__);
  for (int32_t i = 0; i < *count; ++i) (*list)[i].id = static_cast<int32_t>(qx_rd32(payload.data() + at + 4 * static_cast<size_t>(i)));
  return *count == n;
}

// The tree of the open OTRE chunk, or null.
qx_toctree* readotre(int32_t handle, int32_t limit) {
  std::vector<uint8_t> vers, levl, node, excl;
  if (!readchunk(handle, limit, "VERS", &vers) || vers.size() < 4) return nullptr;
  if (static_cast<int32_t>(qx_rd32(vers.data())) <= 255) return nullptr;
  if (!readchunk(handle, limit, "LEVL", &levl) || levl.size() < 4) return nullptr;
  const int32_t levels = static_cast<int32_t>(qx_rd32(levl.data()));
  if (levels < 0 || levels > kmaxlevel) return nullptr;
  if (!readchunk(handle, limit, "NODE", &node) || !readchunk(handle, limit, "EXCL", &excl)) return nullptr;
  std::vector<storednode> nodes;
  if (!readnodes(node, levels, &nodes)) return nullptr;
  reader r{excl};
  int32_t nbexclude = 0;
  if (!r.word(&nbexclude) || !r.holds(nbexclude, 4)) return nullptr;
  // A tree that cannot be made whole is freed: none is handed back.
  qx_towned<qx_toctree, qx_octree_free> owned(newrecord());
  qx_toctree* t = owned.get();
  if (!t) return nullptr;
  t->nblevel = levels;
  qx_array_create(&t->nbnode, cells(&t->node), knode, static_cast<int32_t>(nodes.size()), kSource, __LINE__);
  if (t->nbnode != static_cast<int32_t>(nodes.size())) return nullptr;
  for (int32_t k = 0; k < t->nbnode; ++k) {
    const storednode& s = nodes[static_cast<size_t>(k)];
    qx_toctreenode& n = t->node[k];
    n.level = s.level;
    n.x = s.x;
    n.y = s.y;
    n.z = s.z;
    n.size = s.size;
    n.sphere = s.sphere;
    if (!readlist(node, s.children, s.nbchild, &n.nbchild, &n.child) ||
        !readlist(node, s.includes, s.nbinclude, &n.nbinclude, &n.include))
      return nullptr;
  }
  if (!readlist(excl, r.at, nbexclude, &t->nbexclude, &t->exclude)) return nullptr;
  return owned.release();
}

}  // namespace

// ---- Life ----

qx_toctree* qx_octree_new(float x, float y, float z, float size, float minsize, qx_toctreebuildcallback callback,
                          void* user) {
  int32_t levels = 0;
  for (float v = size; minsize <= v && levels < kmaxlevel; v /= 2.0f) ++levels;
  if (levels < 2 || (!callback && levels > kmaxcompletelevel)) return nullptr;
  // Freed with what it holds when the build runs short of memory.
  qx_towned<qx_toctree, qx_octree_free> owned(newrecord());
  qx_toctree* t = owned.get();
  if (!t) return nullptr;
  t->nblevel = levels;
  auto* root = static_cast<qx_toctreenode*>(qx_array_insertcellend(&t->nbnode, cells(&t->node), knode, kSource, __LINE__));
  if (!root) return nullptr;
  root->x = x;
  root->y = y;
  root->z = z;
  root->size = size;
  root->sphere = size;
  if (callback) {
    const float reach = corners(size);
    std::vector<qx_toctreeentry> took;
    qx_toctreenode& r = t->node[0];
    for (int32_t i = 0;; ++i) {
      float dist = 0.0f;
      void* item = callback(x, y, z, reach, &dist, &i, user);
      if (!item) break;
      took.push_back({i, item});
      if (dist > r.sphere) r.sphere = dist < reach ? dist : reach;
    }
    appendall(&r.nbinclude, &r.include, took);
  }
  // Level by level: the array holds the nodes in level order, so the nodes
  // a level appends are visited after every node of that level.
  for (int32_t k = 0; k < t->nbnode; ++k) {
    if (t->node[k].level > levels - 2) break;
    const int32_t first = t->nbnode;
    const int32_t made = branch(t, k, callback, user);
    if (!callback || !made) continue;
    distribute(t, k, first, made, callback, user);
    if (!dropempty(t, k, first, made)) continue;
    // The node itself kept nothing: the whole array is pruned.
    bool survives = false;
    const int32_t before = prune(t, k, &survives);
    k = survives ? before : before - 1;
  }
  if (t->nbnode < 2) return nullptr;
  pointchildren(t);
  if (!callback) {
    for (int32_t k = 0; k < t->nbnode; ++k) t->node[k].sphere = corners(t->node[k].size);
  } else {
    std::vector<qx_toctreeentry> outside;
    for (int32_t i = 0;;) {
      void* item = callback(0.0f, 0.0f, 0.0f, 0.0f, nullptr, &i, user);
      if (!item) break;
      outside.push_back({i, item});
    }
    appendall(&t->nbexclude, &t->exclude, outside);
  }
  return owned.release();
}

void qx_octree_free(qx_toctree* octree) {
  if (!octree) return;
  freeall(octree);
  if (octree->owner && octree->destroy) octree->destroy(octree->owner);
  freerecord(octree);
}

void qx_octree_freeshell(qx_toctree* octree) {
  if (octree) freerecord(octree);
}

void qx_octree_deleteall(qx_toctree* octree) {
  if (octree) freeall(octree);
}

int32_t qx_octree_optimize(qx_toctree* octree) {
  if (octree) changed(octree), prune(octree, -1, nullptr);
  return 0;
}

qx_toctree* qx_octree_copy(qx_toctree* octree) {
  if (!octree) return nullptr;
  // A copy that cannot be made whole is freed: none is handed back.
  qx_towned<qx_toctree, qx_octree_free> t(newrecord());
  if (!t) return nullptr;
  t->nblevel = octree->nblevel;
  qx_array_copy(&t->nbnode, cells(&t->node), knode, octree->nbnode, octree->node, kSource, __LINE__);
  if (t->nbnode != octree->nbnode) return nullptr;
  // The nodes' lists are the original's until each has its own.
  for (int32_t k = 0; k < t->nbnode; ++k) {
    qx_toctreenode& n = t->node[k];
    n.nbchild = n.nbinclude = 0;
    n.child = n.include = nullptr;
  }
  for (int32_t k = 0; k < t->nbnode; ++k) {
    qx_toctreenode& n = t->node[k];
    const qx_toctreenode& s = octree->node[k];
    qx_array_copy(&n.nbchild, cells(&n.child), kentry, s.nbchild, s.child, kSource, __LINE__);
    qx_array_copy(&n.nbinclude, cells(&n.include), kentry, s.nbinclude, s.include, kSource, __LINE__);
    if (n.nbchild != s.nbchild || n.nbinclude != s.nbinclude) return nullptr;
  }
  qx_array_copy(&t->nbexclude, cells(&t->exclude), kentry, octree->nbexclude, octree->exclude, kSource, __LINE__);
  if (t->nbexclude != octree->nbexclude) return nullptr;
  return t.release();
}

void qx_octree_updatepointer(qx_toctree* octree, qx_toctreepointercallback callback, void* user) {
  if (!octree || !callback) return;
  changed(octree);
  // An id the owner does not know leaves the tree: a null item would read
  // to the test callback as a question about a node's sphere.
  auto refresh = [&](qx_toctreeentry& e) {
    e.pointer = callback(e.id, user);
    return e.pointer != nullptr;
  };
  for (int32_t k = 0; k < octree->nbnode; ++k) {
    qx_toctreenode& n = octree->node[k];
    filter(&n.nbinclude, &n.include, refresh);
  }
  pointchildren(octree);
  filter(&octree->nbexclude, &octree->exclude, refresh);
}

int32_t qx_octree_test(qx_toctree* octree, qx_toctreetestcallback callback, void* user) {
  if (!octree || !callback || octree->nbnode <= 0) return 0;
  for (int32_t e = 0; e < octree->nbexclude; ++e) {
    const int32_t r = callback(0.0f, 0.0f, 0.0f, -1.0f, octree->exclude[e].pointer, user);
    if (r) return r;
  }
  return qx_octreewalk_nodes(octree, callback, user) ? -1 : 0;
}

bool qx_octree_listwalk(const qx_toctree* octree, int32_t visits, std::vector<qx_toctreewalkvisit>* visitlist,
                        std::vector<qx_toctreewalkitem>* itemlist) {
  visitlist->clear();
  itemlist->clear();
  if (!octree || octree->nbnode <= 0) return false;
  for (int32_t e = 0; e < octree->nbexclude; ++e) itemlist->push_back({-1, octree->exclude[e].pointer});
  lister l{octree, visitlist, itemlist, visits};
  if (l.visit(0, -1)) return true;
  visitlist->clear();
  itemlist->clear();
  return false;
}

// ---- Files ----

int32_t qx_octree_savechunck(qx_toctree* octree, int32_t handle) {
  qx_filechunck_openwrite(handle, "OTRE");
  if (octree) {
    std::vector<uint8_t> out;
    put(out, static_cast<uint32_t>(QX_ENGINE_VERSION));
    writechunk(handle, "VERS", out);
    out.clear();
    put(out, static_cast<uint32_t>(octree->nblevel));
    writechunk(handle, "LEVL", out);
    out.clear();
    put(out, static_cast<uint32_t>(octree->nbnode));
    for (int32_t k = 0; k < octree->nbnode; ++k) {
      const qx_toctreenode& n = octree->node[k];
      put(out, static_cast<uint32_t>(n.level));
      for (float f : {n.x, n.y, n.z, n.size, n.sphere}) put(out, qx_fbits(f));
      put(out, static_cast<uint32_t>(n.nbchild));
      put(out, static_cast<uint32_t>(n.nbinclude));
      for (int32_t c = 0; c < n.nbchild; ++c) put(out, static_cast<uint32_t>(n.child[c].id));
      for (int32_t i = 0; i < n.nbinclude; ++i) put(out, static_cast<uint32_t>(n.include[i].id));
    }
    writechunk(handle, "NODE", out);
    out.clear();
    put(out, static_cast<uint32_t>(octree->nbexclude));
    for (int32_t e = 0; e < octree->nbexclude; ++e) put(out, static_cast<uint32_t>(octree->exclude[e].id));
    writechunk(handle, "EXCL", out);
  }
  return qx_filechunck_close(handle);
}

qx_toctree* qx_octree_loadchunck(int32_t handle, int32_t limit, int32_t position) {
  // Closed again however the read ends, a shortage unwinding it included.
  qx_filechunckscope chunk(handle, limit, "OTRE", position);
  if (!chunk.found()) {
    qx_winbox_printcolorconsol("qx_octree_loadchunck() error: [OTRE] not found!", kmessagecolour);
    return nullptr;
  }
  return readotre(handle, limit);
}

void qx_octree_save(qx_toctree* octree, const char* name) {
  if (!name || !name[0]) return;
  qx_filereplace_write("qx_octree_save", name, [octree](int32_t handle) {
    qx_octree_savechunck(octree, handle);
    return true;
  });
}

qx_toctree* qx_octree_load(const char* name) { return qx_filechunck_loadfile(name, qx_octree_loadchunck); }

// ---- Fields ----

namespace {
qx_toctreenode* nodeat(qx_toctree* t, int32_t node) {
  return t && node >= 0 && node < t->nbnode ? &t->node[node] : nullptr;
}
qx_toctreeentry* entryat(int32_t count, qx_toctreeentry* list, int32_t index) {
  return index >= 0 && index < count ? &list[index] : nullptr;
}
void getentry(const qx_toctreeentry* e, int32_t* id, void** item) {
  if (!e) return;
  if (id) *id = e->id;
  if (item) *item = e->pointer;
}
void setentry(qx_toctreeentry* e, int32_t id, void* item) {
  if (!e) return;
  e->id = id;
  e->pointer = item;
}
}  // namespace

int32_t qx_octree_getnblevel(qx_toctree* octree) { return octree ? octree->nblevel : 0; }
int32_t qx_octree_getnbnode(qx_toctree* octree) { return octree ? octree->nbnode : 0; }
int32_t qx_octree_getnbexclude(qx_toctree* octree) { return octree ? octree->nbexclude : 0; }

int32_t qx_octree_nodegetlevel(qx_toctree* octree, int32_t node) {
  const qx_toctreenode* n = nodeat(octree, node);
  return n ? n->level : 0;
}

void qx_octree_nodegetpos(qx_toctree* octree, int32_t node, float* x, float* y, float* z) {
  const qx_toctreenode* n = nodeat(octree, node);
  if (!n) return;
  if (x) *x = n->x;
  if (y) *y = n->y;
  if (z) *z = n->z;
}

float qx_octree_nodegetsize(qx_toctree* octree, int32_t node) {
  const qx_toctreenode* n = nodeat(octree, node);
  return n ? n->size : 0.0f;
}

float qx_octree_nodegetsphere(qx_toctree* octree, int32_t node) {
  const qx_toctreenode* n = nodeat(octree, node);
  return n ? n->sphere : 0.0f;
}

int32_t qx_octree_nodegetnbinclude(qx_toctree* octree, int32_t node) {
  const qx_toctreenode* n = nodeat(octree, node);
  return n ? n->nbinclude : 0;
}

void qx_octree_getexclude(qx_toctree* octree, int32_t index, int32_t* id, void** item) {
  if (octree) getentry(entryat(octree->nbexclude, octree->exclude, index), id, item);
}

void qx_octree_setexclude(qx_toctree* octree, int32_t index, int32_t id, void* item) {
  if (octree) changed(octree), setentry(entryat(octree->nbexclude, octree->exclude, index), id, item);
}

void qx_octree_nodegetinclude(qx_toctree* octree, int32_t node, int32_t index, int32_t* id, void** item) {
  qx_toctreenode* n = nodeat(octree, node);
  if (n) getentry(entryat(n->nbinclude, n->include, index), id, item);
}

void qx_octree_nodesetinclude(qx_toctree* octree, int32_t node, int32_t index, int32_t id, void* item) {
  qx_toctreenode* n = nodeat(octree, node);
  if (n) changed(octree);
  if (n) setentry(entryat(n->nbinclude, n->include, index), id, item);
}

// ---- List edits ----

void qx_octree_insertexclude(qx_toctree* octree, int32_t index) {
  if (octree) changed(octree);
  if (octree && index >= 0 && index <= octree->nbexclude)
    qx_array_insertcell(&octree->nbexclude, cells(&octree->exclude), kentry, index, kSource, __LINE__);
}

void qx_octree_deleteexclude(qx_toctree* octree, int32_t index) {
  if (octree) changed(octree);
  if (octree && index >= 0 && index < octree->nbexclude)
    qx_array_deletecell(&octree->nbexclude, cells(&octree->exclude), kentry, index, kSource, __LINE__);
}

void qx_octree_nodeinsertinclude(qx_toctree* octree, int32_t node, int32_t index) {
  qx_toctreenode* n = nodeat(octree, node);
  if (!n || index < 0 || index > n->nbinclude) return;
  changed(octree);
  qx_array_insertcell(&n->nbinclude, cells(&n->include), kentry, index, kSource, __LINE__);
  pointchildren(octree);
}

void qx_octree_nodedeleteinclude(qx_toctree* octree, int32_t node, int32_t index) {
  qx_toctreenode* n = nodeat(octree, node);
  if (!n || index < 0 || index >= n->nbinclude) return;
  changed(octree);
  qx_array_deletecell(&n->nbinclude, cells(&n->include), kentry, index, kSource, __LINE__);
  pointchildren(octree);
}

void* qx_octree_getparentclass(qx_toctree* octree) { return octree ? octree->owner : nullptr; }

void qx_octree_setparentclass(qx_toctree* octree, void* owner, qx_tdestroycallback destroy) {
  if (!octree) return;
  octree->owner = owner;
  octree->destroy = destroy;
}

bool qx_octree_addchangehook(void (*hook)(const qx_toctree* octree)) {
  for (auto& slot : changehooks)
    if (slot == hook) return true;
  for (auto& slot : changehooks)
    if (!slot) return slot = hook, true;
  return false;
}

qx_toctree* qx_octree_find(const void* address) {
  auto* t = static_cast<const qx_toctree*>(address);
  return address && live().has(t) ? const_cast<qx_toctree*>(t) : nullptr;
}

qx_toctree* qx_octree_argument(int32_t n) {
  uint32_t a = 0;
  qx_kes_getargumentvoid(n, &a);
  return a ? qx_octree_find(qx_from32(a)) : nullptr;
}

// ---- Script operations ----

int32_t qx_octree_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_OCTREE_GFUNCS);
  return 0;
}
