// Octrees: the build against a Python reference of the algorithm (float32
// throughout, the approximate square root by its bit rule), the test walk
// against brute force, the OTRE chunk both ways with the Python writer and
// reader, malformed chunks refused, and the script bindings with their
// handle check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_kesbind.h"
#include "qx_octree.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_types.h"

namespace {

// An owner of sphere items, as a scene owns its faces: an extent e is the
// sphere of radius fastsqrt(3 e^2); an item is inside when its farthest
// point is. Exclusion items are those the exclusion list numbers.
struct octreeowner {
  struct sphere {
    float x, y, z, r;
  };
  std::vector<sphere> items;
  std::vector<int32_t> exclude;

  float farthest(const sphere& s, float x, float y, float z) const {
    const float dx = s.x - x, dy = s.y - y, dz = s.z - z;
    return qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) + s.r;
  }
  static void* build(float x, float y, float z, float extent, float* dist, int32_t* it, void* user) {
    auto* o = static_cast<octreeowner*>(user);
    if (!dist) {
      if (*it < 0 || *it >= static_cast<int32_t>(o->exclude.size())) return nullptr;
      return &o->items[static_cast<size_t>(o->exclude[static_cast<size_t>((*it)++)])];
    }
    const float reach = qx_driver_fastsqrt(3.0f * extent * extent);
    for (int32_t k = std::max(*it, 0); k < static_cast<int32_t>(o->items.size()); ++k) {
      const float d = o->farthest(o->items[static_cast<size_t>(k)], x, y, z);
      if (d <= reach) {
        *it = k;
        *dist = d;
        return &o->items[static_cast<size_t>(k)];
      }
    }
    return nullptr;
  }
  static void* pointer(int32_t id, void* user) {
    auto* o = static_cast<octreeowner*>(user);
    return id >= 0 && id < static_cast<int32_t>(o->items.size()) ? &o->items[static_cast<size_t>(id)] : nullptr;
  }
  int32_t idof(const void* item) const { return static_cast<int32_t>(static_cast<const sphere*>(item) - items.data()); }
};

std::string hexbits(float f) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", qx_fbits(f));
  return text;
}

std::string hexof(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string supportscript(const std::string& module, const std::string& call) {
  return "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") + "')\nimport " + module + "\n" + call +
         "\n";
}

// The reference's OTRE (as hex) of the build, or "null".
std::string referencebuild(float x, float y, float z, float size, float minsize, const octreeowner* owner) {
  std::string input = owner ? "" : "none\n";
  input += hexbits(x) + " " + hexbits(y) + " " + hexbits(z) + " " + hexbits(size) + " " + hexbits(minsize) + "\n";
  if (owner) {
    for (const auto& s : owner->items)
      input += hexbits(s.x) + " " + hexbits(s.y) + " " + hexbits(s.z) + " " + hexbits(s.r) + "\n";
    input += "exclude";
    for (int32_t e : owner->exclude) input += " " + std::to_string(e);
    input += "\n";
  }
  bool ok = false;
  std::string out = qx_test_python(supportscript("qx_octree_reference", "qx_octree_reference.main()"), input, &ok);
  EXPECT_TRUE(ok) << out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Runs the chunk generator and reader with the arguments.
std::string chunks3d(const std::string& arguments, bool* ok) {
  std::string call = "qx_chunks3d.main(['qx_chunks3d.py'] + " + arguments + ")";
  return qx_test_python(supportscript("qx_chunks3d", call), "", ok);
}

std::vector<uint8_t> savedbytes(qx_toctree* t) {
  qx_octree_save(t, "tree.otr");
  return qx_test_readfile("tree.otr");
}

// The tree as the Python reader prints it.
std::string lines(qx_toctree* t) {
  if (!t) return "null\n";
  std::string out = "otre " + std::to_string(t->nblevel) + " " + std::to_string(t->nbnode) + " " +
                    std::to_string(t->nbexclude) + "\n";
  for (int32_t k = 0; k < t->nbnode; ++k) {
    const qx_toctreenode& n = t->node[k];
    out += "node " + std::to_string(n.level) + " " + hexbits(n.x) + " " + hexbits(n.y) + " " + hexbits(n.z) + " " +
           hexbits(n.size) + " " + hexbits(n.sphere) + " | ";
    for (int32_t c = 0; c < n.nbchild; ++c) out += (c ? " " : "") + std::to_string(n.child[c].id);
    out += " | ";
    for (int32_t i = 0; i < n.nbinclude; ++i) out += (i ? " " : "") + std::to_string(n.include[i].id);
    out += "\n";
  }
  out += "exclude";
  for (int32_t e = 0; e < t->nbexclude; ++e) out += " " + std::to_string(t->exclude[e].id);
  return out + "\n";
}

// Random item spheres in a cube of half-size `extent` around the origin,
// small ones mostly, a few large.
octreeowner randomowner(uint32_t seed, int32_t count, float extent) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(-extent, extent), small(0.0f, 4.0f), large(10.0f, 60.0f);
  octreeowner o;
  for (int32_t i = 0; i < count; ++i) o.items.push_back({at(rng), at(rng), at(rng), rng() % 10 ? small(rng) : large(rng)});
  for (int32_t i = 0; i < count / 20; ++i) o.exclude.push_back(static_cast<int32_t>(rng() % static_cast<uint32_t>(count)));
  return o;
}

}  // namespace

TEST(qx_octree, build_without_callback_is_the_complete_tree) {
  qx_test_folder dir;
  // 128, 64, 32: three levels, 1 + 15 + 225 nodes.
  qx_toctree* t = qx_octree_new(10.0f, -20.0f, 5.0f, 128.0f, 32.0f, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(qx_octree_getnblevel(t), 3);
  ASSERT_EQ(qx_octree_getnbnode(t), 241);
  for (int32_t k = 0; k < t->nbnode; ++k) {
    const float s = t->node[k].size;
    EXPECT_EQ(t->node[k].sphere, qx_driver_fastsqrt(3.0f * s * s)) << k;
    for (int32_t c = 0; c < t->node[k].nbchild; ++c) EXPECT_EQ(t->node[k].child[c].pointer, &t->node[t->node[k].child[c].id]);
  }
  EXPECT_NEAR(t->node[0].sphere, 128.0f * 1.7320508f, 128.0f * 0.07f);
  EXPECT_EQ(hexof(savedbytes(t)), referencebuild(10.0f, -20.0f, 5.0f, 128.0f, 32.0f, nullptr));
  qx_octree_free(t);

  // Six levels is the largest complete tree; seven would not fit the arena;
  // one level is no octree.
  t = qx_octree_new(0.0f, 0.0f, 0.0f, 1024.0f, 32.0f, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(qx_octree_getnbnode(t), 813616);
  qx_octree_free(t);
  EXPECT_EQ(qx_octree_new(0.0f, 0.0f, 0.0f, 2048.0f, 32.0f, nullptr, nullptr), nullptr);
  EXPECT_EQ(qx_octree_new(0.0f, 0.0f, 0.0f, 32.0f, 32.0f, nullptr, nullptr), nullptr);
  // A minimum size of 0 or below stops at the most levels a file holds (a
  // complete tree of them is refused).
  EXPECT_EQ(qx_octree_new(0.0f, 0.0f, 0.0f, 64.0f, 0.0f, nullptr, nullptr), nullptr);
  EXPECT_EQ(qx_octree_new(0.0f, 0.0f, 0.0f, 64.0f, -1.0f, nullptr, nullptr), nullptr);
}

TEST(qx_octree, items_find_their_home_by_candidate_order) {
  qx_test_folder dir;
  // Size 64, minimum 32: two levels, children of half-size 32 whose
  // spheres (radius about 55.4) reach the root's centre.
  octreeowner o;
  o.items = {
      {-50.0f, -50.0f, -50.0f, 1.0f},  // 0: near the first corner
      {0.0f, 0.0f, 0.0f, 1.0f},        // 1: at the centre: in no corner's sphere wholly
      {0.0f, 0.0f, 0.0f, 70.0f},       // 2: too large for any child
      {-10.0f, -10.0f, -10.0f, 1.0f},  // 3: in the first corner's and the centre's sphere
      {50.0f, 50.0f, 50.0f, 1.0f},     // 4: near the last corner
  };
  qx_toctree* t = qx_octree_new(0.0f, 0.0f, 0.0f, 64.0f, 32.0f, octreeowner::build, &o);
  ASSERT_NE(t, nullptr);
  // Where each item lives, as (centre of its node, level).
  std::vector<std::string> home(o.items.size());
  for (int32_t k = 0; k < t->nbnode; ++k)
    for (int32_t i = 0; i < t->node[k].nbinclude; ++i) {
      const qx_toctreenode& n = t->node[k];
      ASSERT_EQ(t->node[k].include[i].pointer, &o.items[static_cast<size_t>(n.include[i].id)]);
      std::string& h = home[static_cast<size_t>(n.include[i].id)];
      EXPECT_TRUE(h.empty()) << "item " << n.include[i].id << " lives in one node";
      h = std::to_string(static_cast<int>(n.x)) + "," + std::to_string(static_cast<int>(n.y)) + "," +
          std::to_string(static_cast<int>(n.z)) + "@" + std::to_string(n.level);
    }
  EXPECT_EQ(home, (std::vector<std::string>{"-32,-32,-32@1", "0,0,0@1", "0,0,0@0", "-32,-32,-32@1", "32,32,32@1"}));
  // Only the children that kept items are left: the first corner, the last
  // corner and the centre, in candidate order.
  ASSERT_EQ(t->node[0].nbchild, 3);
  EXPECT_EQ(t->node[t->node[0].child[1].id].x, 32.0f);
  EXPECT_EQ(t->node[t->node[0].child[2].id].x, 0.0f);
  EXPECT_EQ(hexof(savedbytes(t)), referencebuild(0.0f, 0.0f, 0.0f, 64.0f, 32.0f, &o));
  qx_octree_free(t);

  // Nothing found, or everything staying in the root: no octree.
  octreeowner none;
  EXPECT_EQ(qx_octree_new(0.0f, 0.0f, 0.0f, 64.0f, 32.0f, octreeowner::build, &none), nullptr);
  octreeowner big;
  big.items = {{0.0f, 0.0f, 0.0f, 70.0f}, {1.0f, 0.0f, 0.0f, 80.0f}};
  EXPECT_EQ(qx_octree_new(0.0f, 0.0f, 0.0f, 64.0f, 32.0f, octreeowner::build, &big), nullptr);
}

TEST(qx_octree, build_matches_the_reference_on_random_item_sets) {
  qx_test_folder dir;
  struct row {
    uint32_t seed;
    int32_t count;
    float size, extent, x;
  };
  const row rows[] = {{1, 40, 64.0f, 60.0f, 0.0f},   {2, 150, 128.0f, 120.0f, 3.5f}, {3, 300, 256.0f, 200.0f, -7.25f},
                      {4, 200, 256.0f, 60.0f, 0.0f}, {5, 120, 512.0f, 500.0f, 100.0f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.seed);
    octreeowner o = randomowner(r.seed, r.count, r.extent);
    for (auto& s : o.items) s.x += r.x;
    qx_toctree* t = qx_octree_new(r.x, 0.0f, 0.0f, r.size, 32.0f, octreeowner::build, &o);
    EXPECT_NE(t, nullptr) << "every row builds a tree";
    const std::string expected = referencebuild(r.x, 0.0f, 0.0f, r.size, 32.0f, &o);
    EXPECT_EQ(t ? hexof(savedbytes(t)) : "null", expected);
    if (t) {
      std::set<int32_t> seen;
      for (int32_t k = 0; k < t->nbnode; ++k)
        for (int32_t i = 0; i < t->node[k].nbinclude; ++i) EXPECT_TRUE(seen.insert(t->node[k].include[i].id).second);
      EXPECT_EQ(t->nbexclude, static_cast<int32_t>(o.exclude.size()));
    }
    qx_octree_free(t);
  }
}

namespace {

// The query of a walk: a sphere, the items met, and the calls seen.
struct octreequery {
  const octreeowner* owner;
  double x, y, z, r;
  std::vector<int32_t> found;
  int32_t excluded = 0;

  bool meets(const octreeowner::sphere& s) const {
    const double dx = s.x - x, dy = s.y - y, dz = s.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= s.r + r;
  }
  // Node spheres are classified with a margin, so that rounding never
  // decides: outside only when clearly outside, inside only when clearly in.
  static int32_t test(float cx, float cy, float cz, float radius, void* item, void* user) {
    auto* q = static_cast<octreequery*>(user);
    if (radius < 0.0f) {
      ++q->excluded;
      return 0;
    }
    if (item) {
      if (q->meets(*static_cast<octreeowner::sphere*>(item))) q->found.push_back(q->owner->idof(item));
      return 0;
    }
    const double dx = cx - q->x, dy = cy - q->y, dz = cz - q->z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > radius + q->r + 1e-3) return 2;
    if (d + radius <= q->r - 1e-3) return 1;
    return 0;
  }
};

}  // namespace

TEST(qx_octree, test_walk_finds_what_brute_force_finds) {
  octreeowner o = randomowner(7, 3000, 240.0f);
  o.exclude.clear();
  qx_toctree* t = qx_octree_new(0.0f, 0.0f, 0.0f, 256.0f, 32.0f, octreeowner::build, &o);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nblevel, 4);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> at(-260.0, 260.0), radius(0.0, 80.0);
  size_t total = 0;
  for (int32_t n = 0; n < 1000; ++n) {
    octreequery q{&o, at(rng), at(rng), at(rng), radius(rng), {}, 0};
    ASSERT_EQ(qx_octree_test(t, octreequery::test, &q), 0);
    std::vector<int32_t> expected;
    for (size_t i = 0; i < o.items.size(); ++i)
      if (q.meets(o.items[i])) expected.push_back(static_cast<int32_t>(i));
    std::vector<int32_t> found = q.found;
    std::sort(found.begin(), found.end());
    EXPECT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end()) << "query " << n << ": an item twice";
    ASSERT_EQ(found, expected) << "query " << n;
    total += found.size();
  }
  EXPECT_GT(total, 10000u) << "the queries meet items";
  qx_octree_free(t);
}

TEST(qx_octree, test_walk_order_answers_and_stops) {
  // The complete tree of three levels with items placed by hand: node 1
  // (first corner) holds item 10 and its first child (node 16) item 11;
  // node 2 holds item 20 and its first child (node 31) item 21.
  qx_toctree* t = qx_octree_new(0.0f, 0.0f, 0.0f, 128.0f, 32.0f, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->node[1].child[0].id, 16);
  ASSERT_EQ(t->node[2].child[0].id, 31);
  int32_t items[] = {10, 11, 20, 21, 90, 91};
  const int32_t places[][2] = {{1, 0}, {16, 1}, {2, 2}, {31, 3}};
  for (const auto& p : places) {
    qx_octree_nodeinsertinclude(t, p[0], 0);
    qx_octree_nodesetinclude(t, p[0], 0, items[p[1]], &items[p[1]]);
  }
  qx_octree_insertexclude(t, 0);
  qx_octree_insertexclude(t, 1);
  qx_octree_insertexclude(t, 3);  // past the count: nothing
  qx_octree_setexclude(t, 0, 90, &items[4]);
  qx_octree_setexclude(t, 1, 91, &items[5]);
  EXPECT_EQ(qx_octree_getnbexclude(t), 2);

  struct log {
    const qx_toctree* t;
    std::vector<std::string> calls;
    int32_t stopat = 0;  // an item whose call answers 5
    static int32_t test(float x, float y, float z, float r, void* item, void* user) {
      auto* l = static_cast<log*>(user);
      if (item) {
        const int32_t v = *static_cast<int32_t*>(item);
        l->calls.push_back("item " + std::to_string(v) + (r < 0.0f ? " -1" : ""));
        if (r < 0.0f && (x != 0.0f || y != 0.0f || z != 0.0f)) l->calls.push_back("bad centre");
        return v == l->stopat ? 5 : 0;
      }
      int32_t k = 0;
      while (k < l->t->nbnode && (l->t->node[k].x != x || l->t->node[k].y != y || l->t->node[k].z != z ||
                                  l->t->node[k].sphere != r))
        ++k;
      l->calls.push_back("node " + std::to_string(k));
      return k == 1 ? 1 : k == 2 ? 2 : 0;
    }
  } l{t, {}, 0};
  EXPECT_EQ(qx_octree_test(t, log::test, &l), 0);
  ASSERT_GE(l.calls.size(), 6u);
  // Exclusions first, then node 1 entered wholly (no question below it,
  // both items), node 2 skipped with all below.
  EXPECT_EQ(std::vector<std::string>(l.calls.begin(), l.calls.begin() + 6),
            (std::vector<std::string>{"item 90 -1", "item 91 -1", "node 1", "item 10", "item 11", "node 2"}));
  for (const std::string& c : l.calls) {
    EXPECT_NE(c, "node 16");
    EXPECT_NE(c, "node 31");
    EXPECT_NE(c, "item 20");
  }
  EXPECT_EQ(l.calls.size(), 6u + 13u * 16u) << "the other thirteen children of the root and theirs asked about";

  // An exclusion's answer comes back as it is; a node item's ends with -1.
  l.calls.clear();
  l.stopat = 91;
  EXPECT_EQ(qx_octree_test(t, log::test, &l), 5);
  l.stopat = 11;
  EXPECT_EQ(qx_octree_test(t, log::test, &l), -1);
  EXPECT_EQ(l.calls.back(), "item 11");
  // No callback, no nodes: 0.
  EXPECT_EQ(qx_octree_test(t, nullptr, nullptr), 0);
  qx_octree_deleteall(t);
  EXPECT_EQ(qx_octree_getnbnode(t), 0);
  EXPECT_EQ(qx_octree_test(t, log::test, &l), 0);
  qx_octree_free(t);
}

// The walk as its rules say, down the tree's lists as they stand at every
// step: what qx_octree_test must call, in the same order.
struct octreereferencewalk {
  const qx_toctree* t;
  qx_toctreetestcallback callback;
  void* user;
  bool walk(int32_t k, bool ask) const {
    for (int32_t e = 0; e < t->node[k].nbinclude; ++e) {
      const qx_toctreenode& n = t->node[k];
      if (callback(n.x, n.y, n.z, n.sphere, n.include[e].pointer, user)) return true;
    }
    for (int32_t c = 0; c < t->node[k].nbchild; ++c) {
      const int32_t id = t->node[k].child[c].id;
      if (id <= k || id >= t->nbnode || (t->node[id].flags & 1)) continue;
      const qx_toctreenode& m = t->node[id];
      int32_t r = 0;
      if (ask && (r = callback(m.x, m.y, m.z, m.sphere, nullptr, user)) != 0 && r != 1) continue;
      if (walk(id, ask && r == 0)) return true;
    }
    return false;
  }
};

// Every call of a walk, answered by a hash of the call and its number; at
// call `editat` the callback edits the tree it walks.
struct octreecalllog {
  qx_toctree* t;
  uint32_t seed;
  int32_t editat, edit;
  std::vector<std::string> calls;
  static int32_t test(float x, float y, float z, float r, void* item, void* user) {
    auto* l = static_cast<octreecalllog*>(user);
    const int32_t n = static_cast<int32_t>(l->calls.size());
    l->calls.push_back(hexbits(x) + hexbits(y) + hexbits(z) + hexbits(r) + (item ? std::to_string(*static_cast<int32_t*>(item)) : "?"));
    if (n == l->editat) {
      const int32_t node = static_cast<int32_t>((l->seed + 7u * static_cast<uint32_t>(n)) % static_cast<uint32_t>(l->t->nbnode));
      if (l->edit == 0) qx_octree_nodedeleteinclude(l->t, node, 0);
      if (l->edit == 1) qx_octree_nodeinsertinclude(l->t, node, 0), qx_octree_nodesetinclude(l->t, node, 0, 5, &l->t->nbnode);
      if (l->edit == 2) qx_octree_nodeinsertinclude(l->t, 0, 0), qx_octree_nodesetinclude(l->t, 0, 0, 5, &l->t->nbnode);
    }
    const uint32_t h = (static_cast<uint32_t>(n) * 2654435761u) ^ l->seed;
    if (item) return h % 997 == 0 ? 3 : 0;  // now and then a stop
    return static_cast<int32_t>(h % 7 < 4 ? 0 : h % 7 < 6 ? 1 : 2);
  }
};

TEST(qx_octree, the_walk_calls_what_the_walk_down_the_lists_calls) {
  octreeowner o = randomowner(21, 2000, 240.0f);
  o.exclude.clear();
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    qx_toctree* a = qx_octree_new(0.0f, 0.0f, 0.0f, 256.0f, 32.0f, octreeowner::build, &o);
    ASSERT_NE(a, nullptr);
    qx_toctree* b = qx_octree_copy(a);
    // Nodes switched off by hand (no list changes, so no word of it).
    for (int32_t k = 1; k < a->nbnode; k += 11 + static_cast<int32_t>(seed % 5)) a->node[k].flags |= 1, b->node[k].flags |= 1;
    // Walked once before, so that the next walks go over what was kept;
    // then walks whose callback edits the tree (the node's first item gone,
    // one put first, one put first in the root) at some call.
    for (int32_t round = 0; round < 4; ++round) {
      const int32_t edit = round == 0 ? -1 : round - 1;
      const int32_t editat = static_cast<int32_t>((seed * 37u + static_cast<uint32_t>(round) * 101u) % 400u);
      octreecalllog ours{a, seed, editat, edit, {}}, reference{b, seed, editat, edit, {}};
      const int32_t result = qx_octree_test(a, octreecalllog::test, &ours);
      const octreereferencewalk w{b, octreecalllog::test, &reference};
      ASSERT_EQ(result, w.walk(0, true) ? -1 : 0) << "round " << round;
      ASSERT_EQ(ours.calls, reference.calls) << "round " << round;
      ASSERT_GT(ours.calls.size(), 1u);
    }
    qx_octree_free(a);
    qx_octree_free(b);
  }
}

TEST(qx_octree, copy_optimize_edits_and_owner_link) {
  octreeowner o = randomowner(21, 100, 60.0f);
  qx_toctree* t = qx_octree_new(0.0f, 0.0f, 0.0f, 64.0f, 32.0f, octreeowner::build, &o);
  ASSERT_NE(t, nullptr);
  static int destroyed = 0;
  static void* destroyedwith = nullptr;
  int token = 0;
  qx_octree_setparentclass(t, &token, [](void* owner) {
    ++destroyed;
    destroyedwith = owner;
  });
  EXPECT_EQ(qx_octree_getparentclass(t), &token);
  qx_toctree* c = qx_octree_copy(t);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_octree_getparentclass(c), nullptr) << "the copy has no owner";
  EXPECT_EQ(lines(c), lines(t));
  EXPECT_EQ(c->node[0].include[0].pointer, t->node[0].include[0].pointer) << "pointers copied as they are";
  // Emptying a node's items: optimize removes it, the others keep their order.
  const int32_t last = c->nbnode - 1;
  while (qx_octree_nodegetnbinclude(c, last)) qx_octree_nodedeleteinclude(c, last, 0);
  std::string expected = lines(c);
  const size_t cut = expected.rfind("node ");
  expected.erase(cut, expected.find('\n', cut) + 1 - cut);
  expected.replace(0, expected.find('\n'), "otre 2 " + std::to_string(last) + " " + std::to_string(c->nbexclude));
  const std::string named = " " + std::to_string(last) + " |";
  expected.replace(expected.find(named), named.size(), " |");  // the root's last child
  EXPECT_EQ(qx_octree_optimize(c), 0);
  EXPECT_EQ(lines(c), expected) << "the last node gone, the others as they were";
  // Edits out of range do nothing.
  qx_octree_nodeinsertinclude(c, 0, c->node[0].nbinclude + 1);
  qx_octree_nodedeleteinclude(c, 0, -1);
  qx_octree_deleteexclude(c, c->nbexclude);
  qx_octree_nodeinsertinclude(c, c->nbnode, 0);
  int32_t id = 77;
  void* item = &id;
  qx_octree_nodegetinclude(c, 0, c->node[0].nbinclude, &id, &item);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(qx_octree_nodegetsize(c, -1), 0.0f);
  EXPECT_EQ(qx_octree_nodegetlevel(nullptr, 0), 0);
  // An owner holding the fields inline takes the lists and frees the shell,
  // which is then no octree a script may hand over.
  qx_toctree inlined = *c;
  qx_octree_freeshell(c);
  EXPECT_EQ(qx_octree_find(c), nullptr);
  EXPECT_EQ(qx_octree_getnbnode(&inlined), last);
  qx_octree_deleteall(&inlined);
  EXPECT_EQ(inlined.node, nullptr);
  EXPECT_EQ(destroyed, 0);
  qx_octree_free(t);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(destroyedwith, &token);
}

TEST(qx_octree, otre_both_ways_with_the_python_writer_and_reader) {
  qx_test_folder dir;
  // The Python writer's trees, read and written again: the same bytes.
  for (int seed = 1; seed <= 6; ++seed) {
    bool ok = false;
    std::string out = chunks3d("['otre-write', '" + std::to_string(seed) + "', 'python.otr']", &ok);
    ASSERT_TRUE(ok) << out;
    qx_toctree* t = qx_octree_load("python.otr");
    ASSERT_NE(t, nullptr) << seed;
    EXPECT_EQ(savedbytes(t), qx_test_readfile("python.otr")) << seed;
    if (seed == 1) qx_test_fuzzseed("octree", "python_random", qx_test_readfile("python.otr"));
    qx_octree_free(t);
  }
  // A built tree read by Python: the same nodes, lists and floats.
  octreeowner o = randomowner(31, 200, 120.0f);
  qx_toctree* t = qx_octree_new(0.0f, 0.0f, 0.0f, 128.0f, 32.0f, octreeowner::build, &o);
  ASSERT_NE(t, nullptr);
  qx_octree_save(t, "built.otr");
  qx_test_fuzzseed("octree", "built", qx_test_readfile("built.otr"));
  bool ok = false;
  EXPECT_EQ(chunks3d("['otre-read', 'built.otr']", &ok), lines(t));
  EXPECT_TRUE(ok);
  qx_octree_free(t);

  // The null octree: 8 bytes, read back as null without a word.
  qx_octree_save(nullptr, "null.otr");
  EXPECT_EQ(qx_test_readfile("null.otr"), (std::vector<uint8_t>{'O', 'T', 'R', 'E', 8, 0, 0, 0}));
  qx_test_kesfresh fresh;
  EXPECT_TRUE(qx_test_console([] { EXPECT_EQ(qx_octree_load("null.otr"), nullptr); }).empty());
  EXPECT_EQ(chunks3d("['otre-read', 'null.otr']", &ok), "null\n");
  // No OTRE at all: the message.
  qx_test_writefile("other.otr", {'N', 'O', 'N', 'E', 8, 0, 0, 0});
  EXPECT_EQ(qx_test_console([] { EXPECT_EQ(qx_octree_load("other.otr"), nullptr); }),
            (std::vector<std::string>{"qx_octree_loadchunck() error: [OTRE] not found!"}));
  EXPECT_EQ(qx_octree_load("missing.otr"), nullptr);
}

TEST(qx_octree, malformed_otre_is_refused) {
  qx_test_folder dir;
  bool ok = false;
  std::string count = chunks3d("['otre-cases', '.']", &ok);
  ASSERT_TRUE(ok) << count;
  const char* const bad[] = {
      "child_before_parent", "child_is_root",       "child_past_count",          "child_negative",
      "shared_child",        "same_child_twice",    "level_skip",                "orphan",
      "root_not_level_0",    "levels_past_levl",    "levl_200",                  "levl_negative",
      "vers_255",            "vers_negative",       "node_count_past_chunk",     "node_count_huge",
      "node_count_negative", "child_count_past_chunk", "item_count_negative",    "item_count_huge",
      "exclude_count_past_chunk", "exclude_count_negative", "no_vers",           "no_levl",
      "no_node",             "no_excl"};
  EXPECT_EQ(std::stoi(count), static_cast<int>(std::size(bad)) + 1) << "every case of the generator in the table";
  qx_test_kesfresh fresh;
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    const std::string file = std::string("bad_") + name + ".otre";
    qx_test_fuzzseed("octree", name, qx_test_readfile(file));
    std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_octree_load(file.c_str()), nullptr); });
    EXPECT_TRUE(said.empty());
  }
  qx_test_fuzzseed("octree", "good", qx_test_readfile("good.otre"));
  qx_toctree* t = qx_octree_load("good.otre");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(qx_octree_getnbnode(t), 4);
  EXPECT_EQ(savedbytes(t), qx_test_readfile("good.otre"));

  // Ids past the owner's range leave the tree when the owner points them;
  // the walk then never hands a null item over.
  EXPECT_EQ(t->node[0].include[0].id, 7);
  octreeowner o;
  o.items.resize(5, {0.0f, 0.0f, 0.0f, 1.0f});
  qx_octree_updatepointer(t, octreeowner::pointer, &o);
  std::vector<int32_t> left;
  for (int32_t k = 0; k < t->nbnode; ++k)
    for (int32_t i = 0; i < t->node[k].nbinclude; ++i) {
      left.push_back(t->node[k].include[i].id);
      EXPECT_EQ(t->node[k].include[i].pointer, &o.items[static_cast<size_t>(t->node[k].include[i].id)]);
    }
  EXPECT_EQ(left, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(qx_octree_getnbexclude(t), 1);
  int32_t id = -1;
  void* item = nullptr;
  qx_octree_getexclude(t, 0, &id, &item);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(item, &o.items[3]);
  EXPECT_EQ(t->node[1].child[0].pointer, &t->node[3]);
  qx_octree_free(t);
}

namespace {

#define QX_TEST_NAME(fn) #fn,
const char* const kOctreeListed[] = {QX_OCTREE_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kOctreeKinds[] = {QX_OCTREE_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

enum : int32_t { OI = QX_KES_INT, OF = QX_KES_FLOAT, OP = QX_KES_VOID };
struct octreerow {
  const char* name;
  int32_t kind;
  bool reports;  // a null octree is reported
};
const octreerow kOctreeTable[] = {
    {"qx_octree_ginstall", OI, false},         {"qx_octree_getparentclass", OP, true},
    {"qx_octree_setparentclass", OI, true},    {"qx_octree_new", OP, false},
    {"qx_octree_load", OP, false},             {"qx_octree_loadchunck", OP, false},
    {"qx_octree_save", OI, false},             {"qx_octree_savechunck", OI, false},
    {"qx_octree_free", OI, true},              {"qx_octree_deleteall", OI, true},
    {"qx_octree_optimize", OI, true},          {"qx_octree_copy", OP, true},
    {"qx_octree_updatepointer", OI, true},     {"qx_octree_test", OI, true},
    {"qx_octree_getnblevel", OI, true},        {"qx_octree_getnbnode", OI, true},
    {"qx_octree_getnbexclude", OI, true},      {"qx_octree_nodegetlevel", OI, true},
    {"qx_octree_nodegetnbinclude", OI, true},  {"qx_octree_nodegetpos", OI, true},
    {"qx_octree_nodegetsize", OF, true},       {"qx_octree_nodegetsphere", OF, true},
    {"qx_octree_insertexclude", OI, true},     {"qx_octree_deleteexclude", OI, true},
    {"qx_octree_getexclude", OI, true},        {"qx_octree_setexclude", OI, true},
    {"qx_octree_nodeinsertinclude", OI, true}, {"qx_octree_nodedeleteinclude", OI, true},
    {"qx_octree_nodegetinclude", OI, true},    {"qx_octree_nodesetinclude", OI, true},
};

}  // namespace

TEST(qx_octree_script, thirty_operations_registered_with_their_kinds) {
  ASSERT_EQ(std::size(kOctreeListed), 30u);
  ASSERT_EQ(std::size(kOctreeTable), 30u);
  for (size_t i = 0; i < std::size(kOctreeTable); ++i) {
    EXPECT_STREQ(kOctreeListed[i], kOctreeTable[i].name) << "row " << i;
    EXPECT_EQ(kOctreeKinds[i], kOctreeTable[i].kind) << kOctreeTable[i].name;
  }
}

TEST(qx_octree_script, only_live_octrees_are_taken) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  qx_toctree* kept = qx_octree_new(0.0f, 0.0f, 0.0f, 64.0f, 32.0f, nullptr, nullptr);
  qx_toctree* freed = qx_octree_new(0.0f, 0.0f, 0.0f, 64.0f, 32.0f, nullptr, nullptr);
  ASSERT_NE(kept, nullptr);
  qx_octree_free(freed);
  // A script's build has no callback: the complete tree. Its fields, an
  // output by reference, a copy and a save.
  qx_tkesclass* c = fresh.assemble("Trees",
                                   "callcfunction qx_octree_new, 0.0, 0.0, 0.0, 128.0, 32.0, 0, 0\n"
                                   "mov $a4, $a0\n"
                                   "callcfunction qx_octree_getnbnode, $a4\n"
                                   "mov $d5, $d0\n"
                                   "callcfunction qx_octree_nodegetpos, $a4, 1, $f6, $f7, $f8\n"
                                   "callcfunction qx_octree_nodegetsphere, $a4, 0\n"
                                   "mov $f9, $f0\n"
                                   "callcfunction qx_octree_copy, $a4\n"
                                   "mov $a10, $a0\n"
                                   "callcfunction qx_octree_save, $a10, string::script.otr\n"
                                   "callcfunction qx_octree_test, $a4, 0, 0\n"
                                   "mov $d11, $d0\n"
                                   "callcfunction qx_octree_free, $a10\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_octree_ginstall(c);
  std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_TRUE(said.empty());
  auto* built = qx_octree_find(qx_from32(qx_kes_getvariablevoid(3 * 4 + 2)));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(qx_kes_getvariableint(3 * 5), 241);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 6 + 1), -64.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 9 + 1), qx_driver_fastsqrt(3.0f * 128.0f * 128.0f));
  EXPECT_EQ(qx_kes_getvariableint(3 * 11), 0);
  EXPECT_EQ(qx_octree_find(qx_from32(qx_kes_getvariablevoid(3 * 10 + 2))), nullptr) << "the copy was freed";
  qx_toctree* saved = qx_octree_load("script.otr");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(lines(saved), lines(built));
  qx_octree_free(saved);
  qx_octree_free(built);

  // A freed handle, an address inside a live record and a null one are
  // each reported by every operation that needs an octree.
  const qx_addr32 handles[] = {qx_to32(freed), qx_to32(kept) + 4, 0};
  for (const octreerow& row : kOctreeTable) {
    if (!row.reports) continue;
    for (qx_addr32 h : handles) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(h));
      qx_test_kesfresh again;
      std::string source = std::string("callcfunction ") + row.name + ", $a5, 0, 0, 0, 0\nend 0\n";
      qx_tkesclass* k = again.assemble("Handles", source.c_str());
      ASSERT_NE(k, nullptr);
      qx_octree_ginstall(k);
      qx_kes_setvariablevoid(17, h);  // $a5
      std::vector<std::string> lines = qx_test_afterrefusal(
          qx_test_console([&] { EXPECT_EQ(qx_kes_execute(k, 0, 0, 0, 0), 0); }), "qx_octree");
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[0], "Kes execution error detected:");
      EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_octree.cpp\"");
    }
  }
  EXPECT_EQ(qx_octree_getnbnode(kept), 16) << "the live record untouched";
  qx_octree_free(kept);
}
