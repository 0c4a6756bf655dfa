// Trees: pool bookkeeping, the relinking rules, and a random workload of
// links, unlinks and frees after which every structural invariant must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "qx_arena.h"
#include "qx_treenode.h"

namespace {

// Copies the child list in order, so tests can compare both content and sequence. A node without
// children gives an empty vector.
std::vector<qx_ttreenode*> children(const qx_ttreenode* record) {
  std::vector<qx_ttreenode*> list;
  for (int32_t i = 0; i < qx_treenode_getnbchild(record); ++i) list.push_back(qx_treenode_getchild(record, i));
  return list;
}

// Every node of the root's pool: listed at most once, only in its parent's
// children; parent chains reach the root without loops.
void checktree(const qx_ttreenode* root) {
  // The root is not counted in its own pool. The assertions below are fatal but leave only this
  // function, so a caller that goes on working must look at HasFatalFailure itself.
  int32_t n = qx_treenode_getnbnode(root);
  std::set<const qx_ttreenode*> pool, listed;
  for (int32_t i = 0; i < n; ++i) pool.insert(qx_treenode_getindexednode(root, i));
  // A smaller set would mean that two indexes returned the same pointer.
  ASSERT_EQ(static_cast<int32_t>(pool.size()), n);
  std::vector<const qx_ttreenode*> records(pool.begin(), pool.end());
  // The root is added so that its child list is checked too.
  records.push_back(root);
  for (const qx_ttreenode* r : records) {
    for (qx_ttreenode* c : children(r)) {
      ASSERT_TRUE(pool.count(c)) << "a child outside the pool";
      // The set is shared by all parents, so a node that stands in two different lists is caught
      // as well. A pool node in no list is accepted: a freshly inserted node has the root as
      // parent without being listed.
      ASSERT_TRUE(listed.insert(c).second) << "a node listed twice";
      ASSERT_EQ(qx_treenode_getparent(c), r);
    }
    if (r->children) {
      ASSERT_GT(qx_treenode_getnbchild(r), 0) << "an empty children container is kept";
    }
  }
  for (const qx_ttreenode* node : pool) {
    ASSERT_EQ(qx_treenode_getroot(node), root);
    ASSERT_TRUE(qx_treenode_isparent(root, node));
    int32_t depth = 0;
    for (const qx_ttreenode* p = node; p != root; p = qx_treenode_getparent(p)) {
      ASSERT_NE(p, nullptr);
      // A chain without a loop passes each of the n pool nodes at most once, so a count above n
      // proves a loop and also stops the walk.
      ASSERT_LE(++depth, n) << "a loop of parent links";
    }
  }
}

}  // namespace

TEST(qx_treenode, inserted_nodes_hang_from_the_root) {
  qx_ttreenode* root = qx_treenode_new();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(qx_treenode_getnbnode(root), 0);
  qx_ttreenode* a = qx_treenode_insertnode(root);
  qx_ttreenode* b = qx_treenode_insertnode(root);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(qx_treenode_getnbnode(root), 2);
  for (qx_ttreenode* node : {a, b}) {
    EXPECT_EQ(qx_treenode_getparent(node), root);
    EXPECT_EQ(qx_treenode_getroot(node), root);
    EXPECT_EQ(qx_treenode_isparent(root, node), 1);
    EXPECT_EQ(qx_treenode_isparent(node, root), 0);
    EXPECT_EQ(qx_treenode_gettype(node), 0);
    EXPECT_EQ(qx_treenode_getpointer(node), nullptr);
  }
  EXPECT_EQ(qx_treenode_getindexednode(root, 0), a);
  EXPECT_EQ(qx_treenode_getindexednode(root, 1), b);
  EXPECT_EQ(qx_treenode_getindexednode(root, 2), nullptr);
  EXPECT_EQ(qx_treenode_getnodeindex(b), 1);
  // The root answers 0 too, which is also the position of a, so the index alone does not tell them
  // apart.
  EXPECT_EQ(qx_treenode_getnodeindex(root), 0);
  EXPECT_EQ(qx_treenode_getnbchild(root), 0);  // inserted, not yet linked
  EXPECT_EQ(qx_treenode_insertnode(a), nullptr);  // only a root has a pool

  qx_treenode_settype(a, 7);
  // The address of the local variable is just a recognisable value to read back.
  qx_treenode_setpointer(a, &root);
  EXPECT_EQ(qx_treenode_gettype(a), 7);
  EXPECT_EQ(qx_treenode_getpointer(a), &root);
  qx_treenode_free(root);
}

TEST(qx_treenode, link_and_unlink_rules) {
  qx_ttreenode* root = qx_treenode_new();
  qx_ttreenode* a = qx_treenode_insertnode(root);
  qx_ttreenode* b = qx_treenode_insertnode(root);
  qx_ttreenode* c = qx_treenode_insertnode(root);
  // The first argument becomes the parent of the second. After both links the chain is root, a, b,
  // c.
  qx_treenode_link(a, b);
  qx_treenode_link(b, c);
  EXPECT_EQ(children(a), std::vector<qx_ttreenode*>{b});
  // isparent looks at all ancestors, not just the direct parent: a is two levels above c. A node
  // does not count as its own parent.
  EXPECT_EQ(qx_treenode_isparent(a, c), 1);
  EXPECT_EQ(qx_treenode_isparent(c, a), 0);
  EXPECT_EQ(qx_treenode_isparent(c, c), 0);

  // Refused: loops, self links, roots and nodes of another tree.
  qx_ttreenode* other = qx_treenode_new();
  qx_ttreenode* x = qx_treenode_insertnode(other);
  // With c already below a, this link would close the loop a, b, c, a.
  qx_treenode_link(c, a);
  qx_treenode_link(b, a);
  qx_treenode_link(a, a);
  qx_treenode_link(a, root);
  qx_treenode_link(a, x);
  qx_treenode_link(x, a);
  qx_treenode_link(root, other);
  // A refused link leaves the old parent in place.
  EXPECT_EQ(qx_treenode_getparent(a), root);
  EXPECT_EQ(qx_treenode_getparent(x), other);
  EXPECT_EQ(qx_treenode_getparent(root), nullptr);
  checktree(root);

  // Unlink moves b (and c with it) to the root; a's emptied list goes.
  qx_treenode_unlink(b);
  EXPECT_EQ(qx_treenode_getparent(b), root);
  EXPECT_EQ(children(root), std::vector<qx_ttreenode*>{b});
  EXPECT_EQ(a->children, nullptr);
  EXPECT_EQ(qx_treenode_isparent(b, c), 1);
  qx_treenode_unlink(b);  // already at the root: nothing
  qx_treenode_unlink(a);  // never linked: nothing
  EXPECT_EQ(children(root), std::vector<qx_ttreenode*>{b});

  // Linking moves the node out of the root's list; a relink goes last.
  qx_treenode_link(a, b);
  EXPECT_EQ(qx_treenode_getnbchild(root), 0);
  qx_treenode_link(a, c);
  qx_treenode_link(a, b);
  EXPECT_EQ(children(a), (std::vector<qx_ttreenode*>{c, b}));
  checktree(root);
  qx_treenode_free(other);
  qx_treenode_free(root);
}

TEST(qx_treenode, freeing_a_node_hands_its_children_to_its_parent) {
  qx_ttreenode* root = qx_treenode_new();
  qx_ttreenode* a = qx_treenode_insertnode(root);
  qx_ttreenode* b = qx_treenode_insertnode(root);
  qx_ttreenode* c = qx_treenode_insertnode(root);
  qx_ttreenode* d = qx_treenode_insertnode(root);
  qx_ttreenode* e = qx_treenode_insertnode(root);
  // Builds e over a, a over b and c, and b over d, so that a has both a parent and children when
  // it is freed.
  qx_treenode_link(e, a);
  qx_treenode_link(a, b);
  qx_treenode_link(a, c);
  qx_treenode_link(b, d);

  qx_treenode_free(a);
  // b and c move up in their old order, and d stays below b because only the direct children of a
  // change parent.
  EXPECT_EQ(children(e), (std::vector<qx_ttreenode*>{b, c}));
  EXPECT_EQ(qx_treenode_getparent(b), e);
  EXPECT_EQ(children(b), std::vector<qx_ttreenode*>{d});
  EXPECT_EQ(qx_treenode_getnbnode(root), 4);
  checktree(root);

  // The index is looked up right before the call, since a has left the pool and insertion order
  // can no longer be relied on.
  qx_treenode_deletenode(root, qx_treenode_getnodeindex(e));  // its children go to the root
  EXPECT_EQ(children(root), (std::vector<qx_ttreenode*>{b, c}));
  EXPECT_EQ(qx_treenode_getnbnode(root), 3);
  checktree(root);
  // An index outside the pool deletes nothing.
  qx_treenode_deletenode(root, 99);
  EXPECT_EQ(qx_treenode_getnbnode(root), 3);
  qx_treenode_free(root);
}

TEST(qx_treenode, freeing_the_root_frees_every_node_and_calls_the_owner_once) {
  // Taking the count first makes the check independent of blocks that are in use already.
  size_t before = qx_arena_inuse();
  qx_ttreenode* root = qx_treenode_new();
  int calls = 0;
  // The callback receives the stored owner pointer, here the counter. A lambda without captures is
  // needed, as only that converts to a plain function pointer.
  qx_treenode_setparentclass(root, &calls, [](void* owner) { ++*static_cast<int*>(owner); });
  EXPECT_EQ(qx_treenode_getparentclass(root), &calls);
  std::vector<qx_ttreenode*> nodes;
  for (int i = 0; i < 50; ++i) nodes.push_back(qx_treenode_insertnode(root));
  // Lays the nodes out as a binary tree: node i goes under (i - 1) / 2, so 15 and 16 hang under 7,
  // and 7 under 3. The parent's index is smaller than i, so no link can form a loop.
  for (int i = 1; i < 50; ++i) qx_treenode_link(nodes[(i - 1) / 2], nodes[i]);
  // Node 7 moves to the root with 15 and 16 below it, so the free meets a rearranged tree.
  qx_treenode_unlink(nodes[7]);
  qx_treenode_free(root);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(qx_arena_inuse(), before);

  qx_ttreenode* empty = qx_treenode_new();
  qx_treenode_free(empty);  // no owner, no pool
  EXPECT_EQ(qx_arena_inuse(), before);
}

// A null record is accepted by each call here: those that change something do nothing, the others
// answer null or 0.
TEST(qx_treenode, null_records) {
  qx_treenode_free(nullptr);
  qx_treenode_link(nullptr, nullptr);
  qx_treenode_unlink(nullptr);
  qx_treenode_settype(nullptr, 1);
  qx_treenode_setparentclass(nullptr, nullptr, nullptr);
  EXPECT_EQ(qx_treenode_insertnode(nullptr), nullptr);
  EXPECT_EQ(qx_treenode_getnbnode(nullptr), 0);
  EXPECT_EQ(qx_treenode_getnbchild(nullptr), 0);
  EXPECT_EQ(qx_treenode_getchild(nullptr, 0), nullptr);
  EXPECT_EQ(qx_treenode_getparent(nullptr), nullptr);
  EXPECT_EQ(qx_treenode_getnodeindex(nullptr), 0);
  EXPECT_EQ(qx_treenode_isparent(nullptr, nullptr), 0);
}

TEST(qx_treenode, random_relinking_keeps_the_invariants) {
  // The fixed seed repeats the same random numbers in each run, though the order in which the two
  // arguments of a link draw them is up to the compiler.
  std::mt19937 rng(9);
  qx_ttreenode* root = qx_treenode_new();
  for (int step = 0; step < 3000; ++step) {
    int32_t n = qx_treenode_getnbnode(root);
    // The max keeps the modulo from dividing by zero if the pool is empty.
    auto any = [&]() { return qx_treenode_getindexednode(root, rng() % std::max(n, 1)); };
    // Below four nodes the step is always an insertion. Otherwise two cases in six insert and one
    // frees, so the pool tends to grow.
    switch (n < 4 ? 0 : rng() % 6) {
      case 0: qx_treenode_insertnode(root); break;
      // About one link in eight offers the root as parent. The other picks can hit self links and
      // loops, which must be refused for checktree to pass.
      case 1: case 2: qx_treenode_link(rng() % 8 ? any() : root, any()); break;
      case 3: qx_treenode_unlink(any()); break;
      case 4: qx_treenode_free(any()); break;
      case 5: qx_treenode_insertnode(root); break;
    }
    checktree(root);
    // Stops at the first broken invariant, as further steps would run on a damaged tree.
    if (HasFatalFailure()) return;
  }
  qx_treenode_free(root);
}
