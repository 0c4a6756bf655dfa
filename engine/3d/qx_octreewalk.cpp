// qx_octree: the node walk of qx_octree_test; see qx_octreewalk.h.
#include "qx_octreewalk.h"

#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// ---- The walk down the lists ----

struct walker {
  const qx_toctree* tree;
  qx_toctreetestcallback callback;
  void* user;

  // Node k's items from item `item` on, then its children from slot
  // `slot` on (asking the callback about each while `ask`). True when the
  // callback stopped it. Children are reached through their indices, which
  // the build and the reader keep above their parent's and below the count,
  // so the walk ends even before the owner has refreshed the pointers.
  bool walk(int32_t k, bool ask, int32_t item = 0, int32_t slot = 0) const {
    const qx_toctreenode& n = tree->node[k];
    for (int32_t e = item; e < n.nbinclude; ++e)
      if (callback(n.x, n.y, n.z, n.sphere, n.include[e].pointer, user)) return true;
    for (int32_t c = slot; c < n.nbchild; ++c)
      if (child(k, n.child[c].id, ask)) return true;
    return false;
  }
  // The child id of node k: its question while `ask`, then its walk.
  bool child(int32_t k, int32_t id, bool ask) const {
    if (id <= k || id >= tree->nbnode) return false;
    const qx_toctreenode& m = tree->node[id];
    if (m.flags & 1) return false;
    bool deeper = false;
    if (ask) {
      const int32_t r = callback(m.x, m.y, m.z, m.sphere, nullptr, user);
      if (r != 0 && r != 1) return false;
      deeper = r == 0;
    }
    return walk(id, deeper);
  }
};

// ---- The listed walk ----

// A node visit in the walk's order: its node, the visit that entered it
// and the child slot it was entered from, its own items and the visit after
// its subtree.
struct visit {
  int32_t node;
  int32_t parent, slot;
  int32_t first, last;
  int32_t end;
};

struct listing {
  // What the listing was made from: any other value means the tree changed
  // without a word (a record copied over another).
  const void* nodes;
  int32_t nodecount;
  const void* rootchildren;
  const void* rootitems;
  std::vector<visit> visits;
  std::vector<void*> items;
  bool none = false;  // nodes shared too often to list: the lists are walked
  bool stale = false;  // the tree changed while a walk went over the listing
};

// Lists the visits under node k (visit budget: a node listed by two parents
// is visited twice); false when the budget runs out.
bool list(const qx_toctree* t, listing* l, int32_t k, int32_t parent, int32_t slot, int32_t* budget) {
  if (--*budget < 0) return false;
  const int32_t v = static_cast<int32_t>(l->visits.size());
  const qx_toctreenode& n = t->node[k];
  l->visits.push_back({k, parent, slot, static_cast<int32_t>(l->items.size()), 0, 0});
  for (int32_t e = 0; e < n.nbinclude; ++e) l->items.push_back(n.include[e].pointer);
  l->visits[static_cast<size_t>(v)].last = static_cast<int32_t>(l->items.size());
  for (int32_t c = 0; c < n.nbchild; ++c) {
    const int32_t id = n.child[c].id;
    if (id <= k || id >= t->nbnode) continue;
    if (!list(t, l, id, v, c, budget)) return false;
  }
  l->visits[static_cast<size_t>(v)].end = static_cast<int32_t>(l->visits.size());
  return true;
}

std::shared_ptr<listing> make(const qx_toctree* t) {
  auto l = std::make_shared<listing>();
  l->nodes = t->node, l->nodecount = t->nbnode;
  l->rootchildren = t->node[0].child, l->rootitems = t->node[0].include;
  int32_t budget = 8 * t->nbnode + 64;
  if (!list(t, l.get(), 0, -1, 0, &budget)) {
    l->visits.clear(), l->items.clear();
    l->none = true;
  }
  return l;
}

// Every listing made, by its tree's address; the trees by their node
// arrays, so that a record moved elsewhere and changed there drops the
// listing kept under its old address too.
struct listings {
  std::unordered_map<const qx_toctree*, std::shared_ptr<listing>> bytree;
  std::unordered_map<const void*, const qx_toctree*> bynodes;
};
listings& made() {
  static listings m;
  return m;
}

void drop(const qx_toctree* t) {
  listings& m = made();
  auto it = m.bytree.find(t);
  if (it == m.bytree.end()) return;
  it->second->stale = true;
  auto owner = m.bynodes.find(it->second->nodes);
  if (owner != m.bynodes.end() && owner->second == t) m.bynodes.erase(owner);
  m.bytree.erase(it);
}

bool current(const listing& l, const qx_toctree* t) {
  return l.nodes == t->node && l.nodecount == t->nbnode && l.rootchildren == t->node[0].child &&
         l.rootitems == t->node[0].include;
}

std::shared_ptr<listing> listingof(const qx_toctree* t) {
  listings& m = made();
  auto it = m.bytree.find(t);
  if (it != m.bytree.end() && current(*it->second, t)) return it->second;
  drop(t);
  auto other = m.bynodes.find(t->node);
  if (other != m.bynodes.end()) drop(other->second);
  std::shared_ptr<listing> l = make(t);
  m.bytree.emplace(t, l);
  m.bynodes.emplace(t->node, t);
  return l;
}

// The walk over the listing. Visit v's question is asked when the walk
// comes to it, unless it lies in a subtree entered without questions
// (visits from `quiet` up to `loud`); a skipped visit passes its subtree.
// When a callback changes the tree, the walk goes on down the lists from
// the same place: the rest of the node, then of each node above it.
struct listedwalk {
  const walker& w;
  const listing& l;
  int32_t quiet = -1, loud = -1;

  bool asks(int32_t v) const { return !(v >= quiet && v < loud); }
  // After visit v's node (its items from `item`, its children from `slot`)
  // the rest of every node above it, down the lists.
  bool finish(int32_t v, int32_t item, int32_t slot) const {
    const visit* at = &l.visits[static_cast<size_t>(v)];
    if (w.walk(at->node, asks(v), item, slot)) return true;
    while (at->parent >= 0) {
      const int32_t p = at->parent;
      const int32_t next = at->slot + 1;
      at = &l.visits[static_cast<size_t>(p)];
      if (w.walk(at->node, asks(p), INT32_MAX, next)) return true;
    }
    return false;
  }
  bool run() {
    const qx_toctree* t = w.tree;
    const int32_t count = static_cast<int32_t>(l.visits.size());
    for (int32_t v = 0; v < count;) {
      const visit& at = l.visits[static_cast<size_t>(v)];
      const qx_toctreenode& n = t->node[at.node];
      if (v > 0) {
        if (n.flags & 1) {
          v = at.end;
          continue;
        }
        if (asks(v)) {
          const int32_t r = w.callback(n.x, n.y, n.z, n.sphere, nullptr, w.user);
          if (l.stale) {
            // Changed by the question: this child as the lists walk it, then the rest.
            if ((r == 0 || r == 1) && w.walk(at.node, r == 0)) return true;
            return finish(at.parent, INT32_MAX, at.slot + 1);
          }
          if (r != 0 && r != 1) {
            v = at.end;
            continue;
          }
          if (r == 1) quiet = v, loud = at.end;
        }
      }
      for (int32_t e = at.first; e < at.last; ++e) {
        if (w.callback(n.x, n.y, n.z, n.sphere, l.items[static_cast<size_t>(e)], w.user)) return true;
        if (l.stale) return finish(v, e - at.first + 1, 0);
      }
      ++v;
    }
    return false;
  }
};

}  // namespace

bool qx_octreewalk_nodes(const qx_toctree* octree, qx_toctreetestcallback callback, void* user) {
  const walker w{octree, callback, user};
  const std::shared_ptr<listing> l = listingof(octree);
  if (l->none) return w.walk(0, true);
  // Held here, the listing outlives a change the callback makes.
  listedwalk walk{w, *l};
  return walk.run();
}

void qx_octreewalk_forget(const qx_toctree* octree) {
  listings& m = made();
  if (m.bytree.empty()) return;
  drop(octree);
  // A listing made under an earlier address of the same record (moved
  // since, its node array with it) goes too: once the arrays are freed, a
  // new tree there could reuse the addresses the listing checks.
  auto other = m.bynodes.find(octree->node);
  if (other != m.bynodes.end()) drop(other->second);
}
