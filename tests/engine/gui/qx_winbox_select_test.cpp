// The global select list, tree selects and the name lists: add order kept
// through sorting, out-of-range reads, the tree walk over duplicate ids, the
// plug-in hooks, the script faces, and the file module's listings of a
// temporary tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_winbox.h"

namespace {

// The text is held as a std::string, so a copied row stays readable after the list it came from is
// sorted or freed.
struct entry {
  int32_t index, value, colour;
  std::string text;
};

std::vector<entry> selectlist() {
  std::vector<entry> out;
  // i is the place in the list's present order, while the entry's own index is the place at which
  // it was added. After a sort the two differ, and this is what the sorting test looks at.
  for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
    const qx_twinboxselect* e = qx_winbox_getselectentry(i);
    out.push_back({e->index, e->value, e->colour, e->text});
  }
  return out;
}

struct treerow {
  int32_t id, depth;
  std::string text;
  // The defaulted comparison lets a whole walk of a tree be checked against a literal vector in
  // one expectation.
  bool operator==(const treerow&) const = default;
};

std::vector<treerow> treerows(qx_ttreeselect* t) {
  std::vector<treerow> out;
  // One buffer serves every row, so each text has to be copied out before the next read overwrites
  // it.
  char text[512];
  for (int32_t i = 0; i < qx_winbox_getnbtreeselect(t); ++i) {
    treerow r{};
    qx_winbox_gettreeselect(t, i, &r.id, text, &r.depth);
    r.text = text;
    out.push_back(r);
  }
  return out;
}

// Splits a block of zero-terminated names laid end to end. For "sub", "zdir" and a count of 2, the
// first pass takes "sub" and steps 3 + 1 bytes to the "z". No end mark is looked for, so count
// must not exceed the names in the block; a count of 0 or -1 reads nothing.
std::vector<std::string> names(const char* block, int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) {
    out.emplace_back(block);
    block += out.back().size() + 1;
  }
  return out;
}

// A plug-in's hooks: what they were handed, what they answer.
struct selecthooks {
  // The hooks are plain functions without an object, so their record has to be static. It outlives
  // a test, so whoever uses it clears it first.
  static inline std::vector<std::string> calls;
  // The arguments are fetched by position: 0 is the value, 1 the text. The answer 77 cannot be
  // mistaken for the list's own, since a first add to an empty list answers 0.
  static int32_t addselect() {
    calls.push_back("add " + std::to_string(qx_plugin_callbackgetintparameter(0)) + " " +
                    static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)));
    return 77;
  }
  // Position 0 is skipped because the tree itself is the first argument; id, text and parent id
  // follow at 1, 2 and 3.
  static int32_t addtree() {
    calls.push_back("tree " + std::to_string(qx_plugin_callbackgetintparameter(1)) + " " +
                    static_cast<const char*>(qx_plugin_callbackgetvoidparameter(2)) + " " +
                    std::to_string(qx_plugin_callbackgetintparameter(3)));
    return 5;
  }
  // Records the call and releases nothing, so a tree closed through this hook still has to be
  // closed for real afterwards.
  static void* closetree() {
    calls.push_back("close");
    return nullptr;
  }
};

}  // namespace

class qx_winbox_selectlist : public qx_test_winbox {
 protected:
  // The select list survives an uninstall of the toolkit, so it is emptied here; rows left behind
  // would break the next test's expectation of an empty list.
  void TearDown() override {
    qx_winbox_freeselect();
    qx_test_winbox::TearDown();
  }
};

TEST_F(qx_winbox_selectlist, sorting_keeps_the_add_order_index) {
  EXPECT_EQ(qx_winbox_getnbselect(), 0) << "empty after install";
  EXPECT_EQ(qx_winbox_addselect(10, "b", 0x1111), 0);
  EXPECT_EQ(qx_winbox_addselect(20, "A", 0x2222), 1);
  EXPECT_EQ(qx_winbox_addselect(30, "d", 0x3333), 2);
  qx_winbox_sortselect();
  std::vector<entry> rows = selectlist();
  ASSERT_EQ(rows.size(), 3u);
  // "A" was added second, so it comes first with index 1, and "b" follows with index 0. Value and
  // colour must travel with their text, which is why all four fields are compared.
  const entry expected[3] = {{1, 20, 0x2222, "A"}, {0, 10, 0x1111, "b"}, {2, 30, 0x3333, "d"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].index, expected[i].index);
    EXPECT_EQ(rows[i].value, expected[i].value);
    EXPECT_EQ(rows[i].colour, expected[i].colour);
    EXPECT_EQ(rows[i].text, expected[i].text);
  }
  qx_winbox_freeselect();
  EXPECT_EQ(qx_winbox_getnbselect(), 0);
}

TEST_F(qx_winbox_selectlist, reads_outside_the_list_give_zeros_and_long_texts_are_cut) {
  std::string longtext(600, 'x');
  qx_winbox_addselect(1, "one", 5);
  qx_winbox_addselect(2, longtext.c_str(), 6);
  qx_winbox_addselect(3, "three", 7);
  // The rows after the valid ones probe well past the end (5), one past the end (3) and just
  // before the start (-1).
  struct {
    int32_t index, value, colour;
    std::string text;
  } cases[] = {{0, 1, 5, "one"}, {1, 2, 6, std::string(511, 'x')}, {2, 3, 7, "three"},
               {5, 0, 0, ""},    {3, 0, 0, ""},                       {-1, 0, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // The outputs start with values no case expects, so the zeros and the empty text must have
    // been written by the call and not merely left over.
    int32_t value = -9, colour = -9;
    char text[512] = "stale";
    qx_winbox_getselect(c.index, &value, text, &colour);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(std::string(text), c.text);
  }
  // Each output may be null; there is nothing to compare, the call only has to return.
  qx_winbox_getselect(0, nullptr, nullptr, nullptr);
  // Many rows: every one kept in order (the list grows past its first block).
  for (int32_t i = 0; i < 500; ++i) qx_winbox_addselect(i, std::to_string(i).c_str(), 0);
  EXPECT_EQ(qx_winbox_getnbselect(), 503);
  // Three rows were there before the loop, so the last one has index 3 + 499 = 502 and the text
  // "499".
  EXPECT_EQ(qx_winbox_getselectentry(502)->index, 502);
  EXPECT_STREQ(qx_winbox_getselectentry(502)->text, "499");
}

TEST_F(qx_winbox_selectlist, tree_children_go_under_every_entry_with_the_parent_id) {
  qx_ttreeselect* t = qx_winbox_createtreeselect();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(qx_winbox_addtreeselect(t, 1, "one", -1), 1);
  EXPECT_EQ(qx_winbox_addtreeselect(t, 2, "twoA", -1), 2);
  EXPECT_EQ(qx_winbox_addtreeselect(t, 2, "twoB", -1), 2);
  // Both "twoA" and "twoB" carry id 2, so this single call adds two entries, one under each, and
  // still answers the one id it was given.
  EXPECT_EQ(qx_winbox_addtreeselect(t, 3, "three", 2), 3);
  EXPECT_EQ(qx_winbox_addtreeselect(t, 4, "four", 3), 4) << "under both depth-1 children";
  EXPECT_EQ(qx_winbox_addtreeselect(t, 9, "orphan", 42), 9) << "no such parent: nothing added";
  // A child with its parent's id: the walk sees only the entries present at
  // the call, so it ends with one more child under each.
  EXPECT_EQ(qx_winbox_addtreeselect(t, 4, "self", 4), 4);
  // Entries stand in the order they were added, not nested under their parents: three roots, then
  // two each of "three", "four" and "self", nine in all. The depth is the parent's plus one, so
  // "self" under a "four" of depth 2 gets 3.
  std::vector<treerow> expected = {{1, 0, "one"},  {2, 0, "twoA"}, {2, 0, "twoB"}, {3, 1, "three"},
                                   {3, 1, "three"}, {4, 2, "four"}, {4, 2, "four"}, {4, 3, "self"},
                                   {4, 3, "self"}};
  EXPECT_EQ(treerows(t), expected);
  int32_t id = -1, depth = -1;
  char text[512] = "stale";
  qx_winbox_gettreeselect(t, 99, &id, text, &depth);
  // Had the call left them alone, the two would add up to -2.
  EXPECT_EQ(id + depth, 0);
  EXPECT_STREQ(text, "");
  // Entry 5 is the first "four"; its index equals its position, and a new entry starts closed.
  EXPECT_EQ(t->entries[5].index, 5);
  EXPECT_EQ(t->entries[5].open, 0);
  qx_winbox_closetreeselect(t);

  // With a null tree an add answers -1, the count is 0, a read gives zeros and a close does
  // nothing.
  EXPECT_EQ(qx_winbox_addtreeselect(nullptr, 1, "x", -1), -1);
  EXPECT_EQ(qx_winbox_getnbtreeselect(nullptr), 0);
  qx_winbox_gettreeselect(nullptr, 0, &id, text, &depth);
  EXPECT_EQ(id, 0);
  qx_winbox_closetreeselect(nullptr);
}

TEST_F(qx_winbox_selectlist, uninstalled_toolkit_makes_no_tree_but_keeps_the_select_list) {
  // Made while the toolkit is still installed, so the -1 from the later add is due to the
  // uninstall and not to a null tree.
  qx_ttreeselect* t = qx_winbox_createtreeselect();
  qx_winbox_uninstall();
  EXPECT_EQ(qx_winbox_createtreeselect(), nullptr);
  EXPECT_EQ(qx_winbox_addtreeselect(t, 1, "x", -1), -1);
  // A non-null start value shows that the failing call itself sets the block to null, leaving the
  // caller nothing to release.
  char* block = reinterpret_cast<char*>(1);
  EXPECT_EQ(qx_winbox_getfilelist("*", &block), -1);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(qx_winbox_getvolumelist(&block), -1);
  EXPECT_EQ(qx_winbox_addselect(4, "still", 0), 0) << "the list is not tied to the install";
  qx_winbox_freeselect();
  // The toolkit is installed again, with the image mounted for the duration, before the tree from
  // the first install is closed.
  mountimage();
  ASSERT_EQ(qx_winbox_install(), 0);
  unmountimage();
  qx_winbox_closetreeselect(t);
}

// A plug-in answers in the operations' place: the select list's hook
// before anything else, the tree's after the install and null-tree tests.
TEST_F(qx_winbox_selectlist, plugin_hooks_take_the_operations_over) {
  selecthooks::calls.clear();
  qx_ttreeselect* t = qx_winbox_createtreeselect();
  // Hooks are registered by name with their type cast away, so a misspelt name or wrong signature
  // is not caught by the compiler. The returned handles are needed to take the hooks out again.
  qx_tcallback* add = qx_plugin_callbackinsert("qx_winbox_addselectcb", reinterpret_cast<void (*)()>(selecthooks::addselect));
  qx_tcallback* tree =
      qx_plugin_callbackinsert("qx_winbox_addtreeselectcb", reinterpret_cast<void (*)()>(selecthooks::addtree));
  qx_tcallback* close =
      qx_plugin_callbackinsert("qx_winbox_closetreeselectcb", reinterpret_cast<void (*)()>(selecthooks::closetree));
  EXPECT_EQ(qx_winbox_addselect(12, "row", 99), 77);
  // The hook answers instead of the list, not in addition to it: no row was stored.
  EXPECT_EQ(qx_winbox_getnbselect(), 0);
  EXPECT_EQ(qx_winbox_addtreeselect(t, 3, "leaf", 8), 5);
  EXPECT_EQ(qx_winbox_addtreeselect(nullptr, 3, "leaf", 8), -1) << "a null tree never reaches the hook";
  EXPECT_EQ(qx_winbox_getnbtreeselect(t), 0);
  qx_winbox_closetreeselect(t);
  // Only one "close" is recorded below, so a null tree does not reach this hook either.
  qx_winbox_closetreeselect(nullptr);
  EXPECT_EQ(selecthooks::calls, (std::vector<std::string>{"add 12 row", "tree 3 leaf 8", "close"}));
  qx_plugin_callbackdelete(add);
  qx_plugin_callbackdelete(tree);
  qx_plugin_callbackdelete(close);
  // The earlier close went to the hook and released nothing. This one must come after the hooks
  // are deleted, or it would be answered by the hook again.
  qx_winbox_closetreeselect(t);
}

TEST_F(qx_winbox_selectlist, name_lists_of_a_temporary_tree) {
  qx_test_folder folder;
  // The names probe the filter: an extension in capitals, one that merely begins with "lmd", a
  // different one and none at all.
  for (const char* f : {"a.lmd", "B.LMD", "c.lmdx", "d.txt", "noext"}) qx_test_writefile(f, qx_test_bytes("x"));
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(mkdir("zdir", 0755), 0);
  // This file matches "lmd" but is missing from the expected lists, as a listing does not descend
  // into directories.
  qx_test_writefile("sub/inner.lmd", qx_test_bytes("y"));
  // The filter is an extension without its dot, matched whole and without regard to case, so "lmd"
  // takes "B.LMD" but not "c.lmdx". "*" takes all files but no directories. Capitals sort before
  // small letters.
  struct {
    const char* filter;
    std::vector<std::string> expected;
  } cases[] = {{"lmd", {"B.LMD", "a.lmd"}},
               {"LMD", {"B.LMD", "a.lmd"}},
               {"*", {"B.LMD", "a.lmd", "c.lmdx", "d.txt", "noext"}},
               {"pge", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    char* block = nullptr;
    int32_t n = qx_winbox_getfilelist(c.filter, &block);
    // Even a filter that matches nothing gives a block, with a count of 0, so the caller has to
    // release it in that case too.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(names(block, n), c.expected);
    qx_mem_dealloc(block, __FILE__, __LINE__);
  }
  char* block = nullptr;
  int32_t n = qx_winbox_getdirectorylist(&block);
  EXPECT_EQ(names(block, n), (std::vector<std::string>{"sub", "zdir"}));
  qx_mem_dealloc(block, __FILE__, __LINE__);
  n = qx_winbox_getvolumelist(&block);
  EXPECT_EQ(names(block, n), (std::vector<std::string>{"/"}));
  qx_mem_dealloc(block, __FILE__, __LINE__);
}

// The script faces: entries read back into script variables by reference,
// a null tree reported through the script error report.
TEST_F(qx_winbox_selectlist, script_fills_and_reads_the_lists) {
  qx_test_kesfresh fresh;
  // $a0 enters with the address of the text buffer. Since calls also return pointers in $a0, the
  // address is first saved in $a2, and 512 bytes further on in $a1. Counts come back in $d0 and
  // are moved to $d4, $d5 and $d6 before the next call.
  qx_tkesclass* c = fresh.assemble("Lists",
                                   "dim value, int\n"
                                   "dim colour, int\n"
                                   "dim id, int\n"
                                   "dim depth, int\n"
                                   "dim tree, void\n"
                                   "mov $a1, $a0\n"
                                   "add $a1, 512\n"
                                   "mov $a2, $a0\n"
                                   "callcfunction qx_winbox_addselect, 7, string::Seven, 2016\n"
                                   "callcfunction qx_winbox_addselect, 8, string::Eight, 31\n"
                                   "callcfunction qx_winbox_getnbselect\n"
                                   "mov $d4, $d0\n"
                                   "callcfunction qx_winbox_getselect, 1, value, $a2, colour\n"
                                   "callcfunction qx_winbox_createtreeselect\n"
                                   "mov tree, $a0\n"
                                   "callcfunction qx_winbox_addtreeselect, tree, 5, string::Root, -1\n"
                                   "callcfunction qx_winbox_addtreeselect, tree, 6, string::Leaf, 5\n"
                                   "callcfunction qx_winbox_getnbtreeselect, tree\n"
                                   "mov $d5, $d0\n"
                                   "callcfunction qx_winbox_gettreeselect, tree, 1, id, $a1, depth\n"
                                   "callcfunction qx_winbox_closetreeselect, tree\n"
                                   "callcfunction qx_winbox_getnbtreeselect, 0\n"
                                   "mov $d6, $d0\n"
                                   "callcfunction qx_winbox_freeselect\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_winbox_ginstall(c);
  // Room for two texts of 512 bytes: the first half receives the select row's, the second half the
  // tree entry's.
  char* text = static_cast<char*>(qx_mem_clearalloc(1024, __FILE__, __LINE__));
  char* leaf = text + 512;
  // The run succeeds with 0 although one call in it reports an error, so the report has to be
  // looked for in the captured console.
  std::vector<std::string> lines =
      qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(text)), 0); });
  auto var = [&](const char* name) { return qx_kes_getvariableint(qx_kes_getnamedvariable(c, name)); };
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d4")), 2);
  EXPECT_STREQ(text, "Eight");
  EXPECT_EQ(var("value"), 8);
  EXPECT_EQ(var("colour"), 31);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d5")), 2);
  EXPECT_STREQ(leaf, "Leaf");
  EXPECT_EQ(var("id"), 6);
  EXPECT_EQ(var("depth"), 1);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d6")), 0) << "a null tree answers 0";
  EXPECT_EQ(qx_winbox_getnbselect(), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Error KES line:22"), lines.end());
  qx_mem_dealloc(text, __FILE__, __LINE__);
}
