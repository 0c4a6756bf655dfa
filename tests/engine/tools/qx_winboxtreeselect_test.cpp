// The tree select dialog: the outline it shows at each step (markers,
// indentation, nodes opened and closed, a subtree closing with its node),
// what a click chooses, the cases that show nothing, the plug-in hook, the
// script form's id when nothing is chosen, and one run through the real
// window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_test_dialog.h"

namespace {

// Stands in for the script editor the dialog shows its outline in: keeps
// every outline and answers with the next (result, column, line).
struct outlines {
  static inline std::vector<std::vector<std::string>> shown;
  static inline std::vector<std::vector<int32_t>> answers;  // result, column, line
  static inline std::vector<int32_t> arguments;             // columns, rows, flags of the last call
  static int32_t editor() {
    auto* d = static_cast<qx_ttexteditor*>(qx_plugin_callbackgetvoidparameter(1));
    std::vector<std::string> lines;
    for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(d); ++i) {
      char* t = nullptr;
      qx_winbox_texteditorgetline(d, &t, nullptr, nullptr, i);
      lines.emplace_back(t);
    }
    arguments = {qx_plugin_callbackgetintparameter(4), qx_plugin_callbackgetintparameter(5),
                 qx_plugin_callbackgetintparameter(6)};
    std::vector<int32_t> a = shown.size() < answers.size() ? answers[shown.size()] : std::vector<int32_t>{0, 0, 0};
    shown.push_back(lines);
    qx_winbox_texteditorsetstartupcursor(a[1], a[2]);
    return a[0];
  }
};

class qx_winboxtreeselect : public qx_test_dialog {
 protected:
  qx_ttreeselect* tree = nullptr;
  void SetUp() override {
    qx_test_dialog::SetUp();
    outlines::shown.clear();
    outlines::answers.clear();
  }
  void TearDown() override {
    qx_winbox_closetreeselect(tree);
    qx_test_dialog::TearDown();
  }
  // A: a1 (with x), a2; B.
  void sample() {
    tree = qx_winbox_createtreeselect();
    qx_winbox_addtreeselect(tree, 10, "A", -1);
    qx_winbox_addtreeselect(tree, 11, "a1", 10);
    qx_winbox_addtreeselect(tree, 13, "x", 11);
    qx_winbox_addtreeselect(tree, 12, "a2", 10);
    qx_winbox_addtreeselect(tree, 20, "B", -1);
  }
};

using outline = std::vector<std::string>;

}  // namespace

TEST_F(qx_winboxtreeselect, outline_opens_and_closes_until_a_name_is_clicked) {
  qx_test_hook editor("qx_winbox_texteditorcb", outlines::editor);
  sample();
  outlines::answers = {
      {1, 0, 0},  // A's marker: open
      {1, 2, 1},  // a1's marker: open
      {1, 1, 0},  // A's blank: close, a1 with it
      {1, 0, 0},  // open A again
      {1, 0, 3},  // B's marker, no children: the same outline
      {1, 5, 9},  // below the last line: the same outline
      {1, 4, 1},  // on a1's name: chosen
  };
  int32_t id = 0;
  char name[512] = {};
  EXPECT_EQ(qx_winbox_treeselect(tree, "Tree", &id, name, -1, -1), 1);
  EXPECT_EQ(id, 11);
  EXPECT_STREQ(name, "a1");
  const outline closed = {"+ A", "  B"}, open = {"- A", "  + a1", "    a2", "  B"};
  const std::vector<outline> want = {
      closed, open, {"- A", "  - a1", "      x", "    a2", "  B"}, closed, open, open, open,
  };
  EXPECT_EQ(outlines::shown, want);
  EXPECT_EQ(outlines::arguments, (std::vector<int32_t>{48, -1, 2}));

  // The flags stay in the list: the next call opens as this one ended. A
  // closed editor chooses nothing and leaves the outputs alone.
  outlines::shown.clear();
  outlines::answers = {{0, 0, 0}};
  id = 77;
  EXPECT_EQ(qx_winbox_treeselect(tree, "Tree", &id, name, -1, -1), -1);
  EXPECT_EQ(outlines::shown, std::vector<outline>{open});
  EXPECT_EQ(id, 77);
  EXPECT_STREQ(name, "a1");
}

// A first entry of depth 1 has no parent and never shows; one root without
// children shows a blank marker and is chosen by its name.
TEST_F(qx_winboxtreeselect, entries_without_a_parent_and_a_single_root) {
  qx_test_hook editor("qx_winbox_texteditorcb", outlines::editor);
  tree = qx_winbox_createtreeselect();
  qx_winbox_addtreeselect(tree, 1, "orphan", -1);
  tree->entries[0].depth = 1;
  outlines::answers = {{1, 3, 0}, {0, 0, 0}};
  EXPECT_EQ(qx_winbox_treeselect(tree, "Tree", nullptr, nullptr, -1, -1), -1);
  EXPECT_EQ(outlines::shown, (std::vector<outline>{{}, {}}));
  qx_winbox_closetreeselect(tree);

  outlines::shown.clear();
  tree = qx_winbox_createtreeselect();
  qx_winbox_addtreeselect(tree, 5, "Root", -1);
  outlines::answers = {{1, 2, 0}};
  char name[512] = {};
  EXPECT_EQ(qx_winbox_treeselect(tree, "Tree", nullptr, name, -1, -1), 0);
  EXPECT_EQ(outlines::shown, std::vector<outline>{{"  Root"}});
  EXPECT_STREQ(name, "Root");
}

// Nothing to show: no window and -1.
TEST_F(qx_winboxtreeselect, null_or_empty_trees_choose_nothing) {
  qx_test_hook editor("qx_winbox_texteditorcb", outlines::editor);
  EXPECT_EQ(qx_winbox_treeselect(nullptr, "Tree", nullptr, nullptr, -1, -1), -1);
  tree = qx_winbox_createtreeselect();
  EXPECT_EQ(qx_winbox_treeselect(tree, "Tree", nullptr, nullptr, -1, -1), -1);
  EXPECT_TRUE(outlines::shown.empty());
}

// A plug-in's callback answers alone; its integer parameter 2 is the id.
// The script form stores -1 as the id when nothing was chosen.
TEST_F(qx_winboxtreeselect, plugin_hook_and_the_script_form) {
  sample();
  {
    static std::vector<void*> seen;
    qx_test_hook hook("qx_winbox_treeselectcb", +[]() -> int32_t {
      seen = {qx_plugin_callbackgetvoidparameter(0), qx_plugin_callbackgetvoidparameter(1),
              qx_plugin_callbackgetvoidparameter(3)};
      EXPECT_EQ(qx_plugin_callbackgetintparameter(4), 7);
      EXPECT_EQ(qx_plugin_callbackgetintparameter(5), 8);
      qx_plugin_callbacksetintparameter(2, 99);
      return 4;
    });
    int32_t id = 0;
    char name[512];
    const char* title = "Hooked";
    EXPECT_EQ(qx_winbox_treeselect(tree, title, &id, name, 7, 8), 4);
    EXPECT_EQ(id, 99);
    EXPECT_EQ(seen, (std::vector<void*>{tree, const_cast<char*>(title), name}));
  }
  qx_test_hook editor("qx_winbox_texteditorcb", outlines::editor);
  outlines::answers = {{0, 0, 0}, {1, 2, 1}};
  int32_t id = 5;
  EXPECT_EQ(qx_winbox_scripttreeselect(tree, "Tree", &id, nullptr, -1, -1), -1);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(qx_winbox_scripttreeselect(tree, "Tree", &id, nullptr, -1, -1), 4);
  EXPECT_EQ(id, 20);
  EXPECT_FALSE(qx_winbox_treeselectislive(reinterpret_cast<qx_ttreeselect*>(&id)));
}

// The real window: the outline's name clicked in the script editor.
TEST_F(qx_winboxtreeselect, a_click_on_a_name_in_the_window) {
  sample();
  // 48 columns, and rows as the 1024 x 768 screen allows: 56.
  place p = window(2 * (4 * 48 + 23) + 2, 2 * (6 * 56 + 18) + 20);
  auto cell = [&](int32_t column, int32_t line) {
    click(p.cx + 7 + 8 * column + 4, p.cy + 23 + 12 * line + 6);
  };
  cell(0, 0);  // opens A
  cell(5, 2);  // a2's name
  play();
  int32_t id = 0;
  char name[512] = {};
  EXPECT_EQ(qx_winbox_treeselect(tree, "Tree", &id, name, -1, -1), 3);
  stop();
  EXPECT_EQ(id, 12);
  EXPECT_STREQ(name, "a2");
}
