// qx_pathfind: graph records, nodes and links, PATH chunks and the bindings.
//
// The PATH reader trusts nothing it reads: every count is checked against
// what its chunk still holds before anything is allocated, names get their
// terminator forced, and a way table that does not fit the nodes (a node
// whose way count is not the node count, a step outside the graph) is
// dropped with the octree, since the table lookups and the way build index
// with those values. Link targets are kept as stored: the operations that
// follow them pass over those outside the graph.
#include "qx_pathfind.h"
#include "qx_liveset.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "qx_array.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filechunck.h"
#include "qx_filechunckfields.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_pathfindwork.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

using namespace qx_pathfindwork;

namespace {

constexpr int32_t kmessagecolour = 0x8000;  // dark red (128, 0, 0) in RGB565
constexpr int32_t knode = sizeof(qx_tpathfindnode);
constexpr int32_t klink = sizeof(qx_tpathfindlink);
constexpr int32_t kway = sizeof(qx_tpathfindway);
// Versions of the stored node: 256-byte raw names up to this one, ...
constexpr int32_t kshortnames = 2051;
// ... no index field below this one (such graphs are renumbered) ...
constexpr int32_t kindexfield = 258;
// ... and no octree up to this one (a built table is built again).
constexpr int32_t knooctree = 256;
// Names generated for new nodes: "node0" to "node65535".
constexpr int32_t knodenames = 65536;

// The records made here and not yet freed: the only ones a script may hand back.
QX_LIVESET(live, "qx_pathfind")

qx_tpathfind* newrecord() {
  auto* g = static_cast<qx_tpathfind*>(qx_mem_clearalloc(sizeof(qx_tpathfind), kSource, __LINE__));
  if (g && !live().add(g)) {
    qx_mem_dealloc(g, kSource, __LINE__);
    return nullptr;
  }
  return g;
}

void freenode(qx_tpathfindnode* n) {
  qx_array_free(&n->nblink, cells(&n->link), kSource, __LINE__);
  qx_array_free(&n->nbway, cells(&n->way), kSource, __LINE__);
}

void freenodes(qx_tpathfind* g) {
  for (int32_t i = 0; i < g->nbnode; ++i) freenode(&g->node[i]);
  qx_array_free(&g->nbnode, cells(&g->node), kSource, __LINE__);
}

// Copies a text into a 512-byte name, zero-filled after the terminator as
// stored names are.
// The text may be the name itself (a script hands back what getname gave).
void setname(char* name, const char* text) {
  char copy[512] = {};
  if (text) std::memcpy(copy, text, strnlen(text, 511));
  std::memcpy(name, copy, sizeof copy);
}

// The octree's item for an id: the node of that index.
void* nodepointer(int32_t id, void* user) { return nodeat(static_cast<qx_tpathfind*>(user), id); }

void dropway(qx_tpathfind* g) { qx_pathfind_deleteway(g); }

// ---- PATH ----

void writeint(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, value);
  qx_filechunck_close(handle);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  qx_wr32(out.data() + at, v);
}

void putf(std::vector<uint8_t>& out, float f) { put32(out, qx_fbits(f)); }

// A payload read field by field; a count is checked against what is left.
struct reader : qx_tfilechunckfields {
  bool count(int32_t* n, int64_t size) { return word(n) && holds(*n, size); }
};
bool readchunk(int32_t handle, int32_t limit, const char* tag, std::vector<uint8_t>* out) {
  return qx_filechunck_readpayload(handle, limit, tag, out);
}

// Reads the nodes of NODE into the graph; false when a count runs past the
// chunk (the graph then holds what was read, for the caller to free).
bool readnodes(qx_tpathfind* g, const std::vector<uint8_t>& payload, int32_t version) {
  const size_t namesize = version > kshortnames ? 512 : 256;
  const bool index = version >= kindexfield;
  // A node's smallest stored form: name, index, id, position and radius,
  // sector and the two counts.
  const int64_t smallest = static_cast<int64_t>(namesize) + (index ? 4 : 0) + 4 + 16 + 4 + 4 + 4;
  reader r{{payload}};
  int32_t count = 0;
  if (!r.count(&count, smallest)) return false;
  qx_array_create(&g->nbnode, cells(&g->node), knode, count, kSource, __LINE__);
  if (g->nbnode != count) return false;
  for (int32_t i = 0; i < count; ++i) {
    qx_tpathfindnode& n = g->node[i];
    if (!r.bytes(n.name, namesize)) return false;
    n.name[511] = 0;
    n.name[namesize - 1] = 0;
    if (index && !r.word(&n.index)) return false;
    if (!r.word(&n.id) || !r.real(&n.x) || !r.real(&n.y) || !r.real(&n.z) || !r.real(&n.radius) ||
        !r.word(&n.sector))
      return false;
    int32_t links = 0;
    if (!r.count(&links, 8)) return false;
    qx_array_create(&n.nblink, cells(&n.link), klink, links, kSource, __LINE__);
    if (n.nblink != links) return false;
    for (int32_t k = 0; k < links; ++k)
      if (!r.word(&n.link[k].target) || !r.real(&n.link[k].radius)) return false;
    int32_t ways = 0;
    if (!r.count(&ways, 12)) return false;
    qx_array_create(&n.nbway, cells(&n.way), kway, ways, kSource, __LINE__);
    if (n.nbway != ways) return false;
    for (int32_t k = 0; k < ways; ++k)
      if (!r.word(&n.way[k].next) || !r.real(&n.way[k].radius) || !r.real(&n.way[k].length)) return false;
  }
  return true;
}

// True when every node holds one way per node, each step inside the graph.
bool waysfit(const qx_tpathfind* g) {
  for (int32_t i = 0; i < g->nbnode; ++i) {
    const qx_tpathfindnode& n = g->node[i];
    if (n.nbway != g->nbnode) return false;
    for (int32_t k = 0; k < n.nbway; ++k)
      if (n.way[k].next < -1 || n.way[k].next >= g->nbnode) return false;
  }
  return true;
}

bool anyway(const qx_tpathfind* g) {
  for (int32_t i = 0; i < g->nbnode; ++i)
    if (g->node[i].nbway) return true;
  return false;
}

// The graph of the open PATH chunk, or null (with the NODE messages).
qx_tpathfind* readpath(int32_t handle, int32_t limit) {
  std::vector<uint8_t> name, vers, flag, node;
  if (!readchunk(handle, limit, "NAME", &name)) return nullptr;
  if (!readchunk(handle, limit, "VERS", &vers) || vers.size() < 4) return nullptr;
  const int32_t version = static_cast<int32_t>(qx_rd32(vers.data()));
  if (!readchunk(handle, limit, "NODE", &node)) {
    qx_winbox_printcolorconsol("qx_pathfind_loadchunck() error: [NODE] not found in [PATH]!", kmessagecolour);
    return nullptr;
  }
  qx_tpathfind* g = newrecord();
  if (!g) return nullptr;
  std::memcpy(g->name, name.data(), name.size() < 511 ? name.size() : 511);
  if (readchunk(handle, limit, "FLAG", &flag) && flag.size() >= 4) g->flags = static_cast<int32_t>(qx_rd32(flag.data()));
  if (!readnodes(g, node, version)) {
    qx_winbox_printcolorconsol("qx_pathfind_loadchunck() error: [NODE] corrupt!", kmessagecolour);
    qx_pathfind_free(g);
    return nullptr;
  }
  if (version > knooctree) {
    if (qx_toctree* t = qx_octree_loadchunck(handle, limit, 0)) adoptoctree(g, t);
    if (!(g->flags & QX_PATHFIND_WAYPRESENT)) qx_octree_deleteall(&g->octree);
  }
  // A table that does not fit the nodes goes, with its octree.
  if ((g->flags & QX_PATHFIND_WAYPRESENT || anyway(g)) && !waysfit(g)) dropway(g);
  if (version <= knooctree && g->flags & QX_PATHFIND_WAYPRESENT) {
    dropway(g);
    qx_pathfind_buildway(g);
  }
  if (version < kindexfield) renumber(g);
  return g;
}

}  // namespace

// ---- Shared with the tools and the way table ----

void qx_pathfindwork::adoptoctree(qx_tpathfind* graph, qx_toctree* tree) {
  graph->octree.nblevel = tree->nblevel;
  graph->octree.nbnode = tree->nbnode;
  graph->octree.node = tree->node;
  graph->octree.nbexclude = tree->nbexclude;
  graph->octree.exclude = tree->exclude;
  qx_octree_freeshell(tree);
  qx_octree_updatepointer(&graph->octree, nodepointer, graph);
}

int64_t& qx_pathfindwork::nodeedits() {
  static int64_t edits = 0;
  return edits;
}

int32_t qx_pathfindwork::findlink(const qx_tpathfindnode& node, int32_t j) {
  for (int32_t k = 0; k < node.nblink; ++k)
    if (node.link[k].target == j) return k;
  return -1;
}

void qx_pathfindwork::renumber(qx_tpathfind* graph) {
  for (int32_t i = 0; i < graph->nbnode; ++i) graph->node[i].index = i;
}

qx_pathfindwork::progress::progress(const char* headline)
    : window(qx_winbox_installprogress(-1, -1)), text(headline) {
  qx_winbox_printconsol(headline);
}

void qx_pathfindwork::progress::step(int64_t i, int64_t whole, const char* label) {
  if (whole <= 0) return;
  const int32_t value = static_cast<int32_t>(i * 256 / whole);
  if (value == static_cast<int32_t>((i * 256 - 256) / whole) || value == last) return;
  last = value;
  if (window) qx_winbox_progress(window, label, 2, value);
}

qx_pathfindwork::progress::~progress() {
  if (!window) return;
  qx_winbox_progress(window, text, 2, 256);
  qx_winbox_uninstallprogress(window);
}

// ---- Life and files ----

qx_tpathfind* qx_pathfind_new() { return newrecord(); }

void qx_pathfind_free(qx_tpathfind* graph) {
  if (!graph) return;
  qx_octree_deleteall(&graph->octree);
  freenodes(graph);
  if (graph->owner && graph->destroy) graph->destroy(graph->owner);
  live().remove(graph);
  qx_mem_dealloc(graph, kSource, __LINE__);
}

qx_tpathfind* qx_pathfind_copy(qx_tpathfind* graph) {
  if (!graph) return nullptr;
  qx_tpathfind* g = newrecord();
  if (!g) return nullptr;
  std::memcpy(g->name, graph->name, sizeof g->name);
  g->flags = graph->flags;
  qx_array_copy(&g->nbnode, cells(&g->node), knode, graph->nbnode, graph->node, kSource, __LINE__);
  for (int32_t i = 0; i < g->nbnode; ++i) {
    qx_tpathfindnode& n = g->node[i];
    const qx_tpathfindnode& s = graph->node[i];
    qx_array_copy(&n.nblink, cells(&n.link), klink, s.nblink, s.link, kSource, __LINE__);
    qx_array_copy(&n.nbway, cells(&n.way), kway, s.nbway, s.way, kSource, __LINE__);
  }
  // The copy's items are the copy's nodes.
  if (qx_toctree* t = qx_octree_copy(&graph->octree)) adoptoctree(g, t);
  return g;
}

qx_tpathfind* qx_pathfind_loadchunck(int32_t handle, int32_t limit, int32_t position) {
  if (qx_filechunck_openread(handle, limit, "PATH", position) < 0) {
    qx_winbox_printcolorconsol("qx_pathfind_loadchunck() error: [PATH] not found!", kmessagecolour);
    return nullptr;
  }
  qx_tpathfind* g = readpath(handle, limit);
  qx_filechunck_close(handle);
  return g;
}

int32_t qx_pathfind_savechunck(qx_tpathfind* graph, int32_t handle) {
  qx_filechunck_openwrite(handle, "PATH");
  if (graph) {
    char name[512];
    setname(name, graph->name);
    qx_filechunck_openwrite(handle, "NAME");
    qx_filechunck_writestring(handle, name);
    qx_filechunck_close(handle);
    writeint(handle, "VERS", QX_ENGINE_VERSION);
    writeint(handle, "FLAG", graph->flags);
    std::vector<uint8_t> out;
    put32(out, static_cast<uint32_t>(graph->nbnode));
    for (int32_t i = 0; i < graph->nbnode; ++i) {
      const qx_tpathfindnode& n = graph->node[i];
      setname(name, n.name);
      out.insert(out.end(), name, name + 512);
      put32(out, static_cast<uint32_t>(n.index));
      put32(out, static_cast<uint32_t>(n.id));
      for (float f : {n.x, n.y, n.z, n.radius}) putf(out, f);
      put32(out, static_cast<uint32_t>(n.sector));
      put32(out, static_cast<uint32_t>(n.nblink));
      for (int32_t k = 0; k < n.nblink; ++k) {
        put32(out, static_cast<uint32_t>(n.link[k].target));
        putf(out, n.link[k].radius);
      }
      put32(out, static_cast<uint32_t>(n.nbway));
      for (int32_t k = 0; k < n.nbway; ++k) {
        put32(out, static_cast<uint32_t>(n.way[k].next));
        putf(out, n.way[k].radius);
        putf(out, n.way[k].length);
      }
    }
    qx_filechunck_openwrite(handle, "NODE");
    qx_filechunck_write(handle, out.data(), static_cast<int32_t>(out.size()));
    qx_filechunck_close(handle);
    qx_octree_savechunck(&graph->octree, handle);
  }
  return qx_filechunck_close(handle);
}

qx_tpathfind* qx_pathfind_load(const char* filename) {
  return qx_filechunck_loadfile(filename, qx_pathfind_loadchunck);
}

int32_t qx_pathfind_save(qx_tpathfind* graph, const char* filename) {
  return qx_filereplace_write("qx_pathfind_save", filename,
                              [&](int32_t handle) { return qx_pathfind_savechunck(graph, handle) >= 8; });
}

char* qx_pathfind_getname(qx_tpathfind* graph) { return graph ? graph->name : nullptr; }

void qx_pathfind_setname(qx_tpathfind* graph, const char* name) {
  if (graph) setname(graph->name, name);
}

void* qx_pathfind_getparentclass(qx_tpathfind* graph) { return graph ? graph->owner : nullptr; }

void qx_pathfind_setparentclass(qx_tpathfind* graph, void* owner, qx_tdestroycallback destroy) {
  if (!graph) return;
  graph->owner = owner;
  graph->destroy = destroy;
}

// ---- Nodes ----

int32_t qx_pathfind_getnbnode(qx_tpathfind* graph) { return graph ? graph->nbnode : 0; }

void qx_pathfind_insertnode(qx_tpathfind* graph) {
  movednodes();
  if (!graph) return;
  dropway(graph);
  const int32_t at = graph->nbnode;
  auto* n = static_cast<qx_tpathfindnode*>(
      qx_array_insertcellend(&graph->nbnode, cells(&graph->node), knode, kSource, __LINE__));
  if (!n) return;
  renumber(graph);
  // The names taken, in one case, so that the search for a free number
  // costs one lookup per number.
  std::unordered_set<std::string> taken;
  for (int32_t i = 0; i < at; ++i) {
    std::string s(graph->node[i].name);
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    taken.insert(std::move(s));
  }
  n->id = at > 0 ? graph->node[at - 1].id : 1;
  n->radius = at > 0 ? graph->node[at - 1].radius : 200.0f;
  for (int32_t k = 0; k < knodenames; ++k) {
    const std::string name = "node" + std::to_string(k);
    if (taken.count(name)) continue;
    setname(n->name, name.c_str());
    return;
  }
  setname(n->name, "Null_node");
  n->id = 1;
  n->radius = 200.0f;
}

void qx_pathfind_deletenode(qx_tpathfind* graph, int32_t i) {
  movednodes();
  if (!nodeat(graph, i)) return;
  dropway(graph);
  for (int32_t a = 0; a < graph->nbnode; ++a) {
    if (a == i) continue;
    qx_tpathfindnode& n = graph->node[a];
    for (int32_t k = 0; k < n.nblink;) {
      if (n.link[k].target == i) {
        qx_array_deletecell(&n.nblink, cells(&n.link), klink, k, kSource, __LINE__);
        continue;
      }
      if (n.link[k].target > i) --n.link[k].target;
      ++k;
    }
  }
  freenode(&graph->node[i]);
  qx_array_deletecell(&graph->nbnode, cells(&graph->node), knode, i, kSource, __LINE__);
  renumber(graph);
}

int32_t qx_pathfind_getnamednode(qx_tpathfind* graph, const char* name) {
  if (!graph || !name) return -1;
  for (int32_t i = 0; i < graph->nbnode; ++i)
    if (qx_str_cmpcase(graph->node[i].name, name) == 0) return i;
  return -1;
}

char* qx_pathfind_getnodename(qx_tpathfind* graph, int32_t i) {
  qx_tpathfindnode* n = nodeat(graph, i);
  return n ? n->name : nullptr;
}

void qx_pathfind_setnodename(qx_tpathfind* graph, int32_t i, const char* name) {
  if (qx_tpathfindnode* n = nodeat(graph, i)) setname(n->name, name);
}

int32_t qx_pathfind_getnodeid(qx_tpathfind* graph, int32_t i) {
  const qx_tpathfindnode* n = nodeat(graph, i);
  return n ? n->id : 0;
}

void qx_pathfind_setnodeid(qx_tpathfind* graph, int32_t i, int32_t id) {
  if (qx_tpathfindnode* n = nodeat(graph, i)) n->id = id;
}

void qx_pathfind_getnodepos(qx_tpathfind* graph, int32_t i, float* x, float* y, float* z) {
  const qx_tpathfindnode* n = nodeat(graph, i);
  if (x) *x = n ? n->x : 0.0f;
  if (y) *y = n ? n->y : 0.0f;
  if (z) *z = n ? n->z : 0.0f;
}

void qx_pathfind_setnodepos(qx_tpathfind* graph, int32_t i, float x, float y, float z) {
  qx_tpathfindnode* n = nodeat(graph, i);
  if (!n) return;
  movednodes();
  n->x = x;
  n->y = y;
  n->z = z;
}

float qx_pathfind_getnoderadius(qx_tpathfind* graph, int32_t i) {
  const qx_tpathfindnode* n = nodeat(graph, i);
  return n ? n->radius : 0.0f;
}

void qx_pathfind_setnoderadius(qx_tpathfind* graph, int32_t i, float radius) {
  if (qx_tpathfindnode* n = nodeat(graph, i)) n->radius = radius;
}

int32_t qx_pathfind_getnodesector(qx_tpathfind* graph, int32_t i) {
  const qx_tpathfindnode* n = nodeat(graph, i);
  return n ? n->sector : 0;
}

void qx_pathfind_setnodesector(qx_tpathfind* graph, int32_t i, int32_t sector) {
  if (qx_tpathfindnode* n = nodeat(graph, i)) n->sector = sector;
}

// ---- Links ----

void qx_pathfind_linknode(qx_tpathfind* graph, int32_t i, int32_t j, float radius) {
  qx_tpathfindnode* n = nodeat(graph, i);
  if (!n) return;
  dropway(graph);
  if (findlink(*n, j) < 0) {
    auto* l = static_cast<qx_tpathfindlink*>(
        qx_array_insertcellend(&n->nblink, cells(&n->link), klink, kSource, __LINE__));
    if (l) {
      l->target = j;
      l->radius = radius;
    }
  }
  renumber(graph);
}

void qx_pathfind_unlinknode(qx_tpathfind* graph, int32_t i, int32_t j) {
  qx_tpathfindnode* n = nodeat(graph, i);
  if (!n) return;
  dropway(graph);
  const int32_t k = findlink(*n, j);
  if (k >= 0) qx_array_deletecell(&n->nblink, cells(&n->link), klink, k, kSource, __LINE__);
  renumber(graph);
}

void qx_pathfind_unlinkall(qx_tpathfind* graph) {
  if (!graph) return;
  dropway(graph);
  for (int32_t i = 0; i < graph->nbnode; ++i)
    qx_array_free(&graph->node[i].nblink, cells(&graph->node[i].link), kSource, __LINE__);
  renumber(graph);
}

int32_t qx_pathfind_getnodenblink(qx_tpathfind* graph, int32_t i) {
  const qx_tpathfindnode* n = nodeat(graph, i);
  return n ? n->nblink : 0;
}

int32_t qx_pathfind_getnodelink(qx_tpathfind* graph, int32_t i, int32_t k) {
  const qx_tpathfindnode* n = nodeat(graph, i);
  return n && k >= 0 && k < n->nblink ? n->link[k].target : 0;
}

float qx_pathfind_getnodelinkradius(qx_tpathfind* graph, int32_t i, int32_t k) {
  const qx_tpathfindnode* n = nodeat(graph, i);
  return n && k >= 0 && k < n->nblink ? n->link[k].radius : 0.0f;
}

// ---- Records a script may hand back ----

qx_tpathfind* qx_pathfind_find(const void* address) {
  auto* g = static_cast<const qx_tpathfind*>(address);
  return address && live().has(g) ? const_cast<qx_tpathfind*>(g) : nullptr;
}

qx_tpathfind* qx_pathfind_argument(int32_t n) {
  uint32_t a = 0;
  qx_kes_getargumentvoid(n, &a);
  return a ? qx_pathfind_find(qx_from32(a)) : nullptr;
}

// ---- Script operations ----

int32_t qx_pathfind_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_PATHFIND_GFUNCS);
  return 0;
}
