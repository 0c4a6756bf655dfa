// The tree select dialog: a tree select list shown as an outline in the
// script editor's line-choosing mode. A click on a name chooses its entry;
// a click left of it opens or closes the entry, and the outline is shown
// again. The open flags stay in the list for the next showing.
#include <cstring>
#include <vector>

#include "qx_kestools.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_winboxgui.h"

namespace {

// Whether entry i has children: the next entry is deeper.
bool haschildren(const qx_ttreeselect* t, int32_t i) {
  return i + 1 < t->count && t->entries[i + 1].depth > t->entries[i].depth;
}

// Visits the visible entries in list order: the roots, and every entry
// whose parent (the nearest earlier entry of smaller depth) is open. The
// walk keeps the chain of possible parents on a stack of entry indices.
template <class F>
void walkvisible(const qx_ttreeselect* t, F visit) {
  std::vector<int32_t> chain;
  for (int32_t i = 0; i < t->count; ++i) {
    const qx_ttreeselectentry& e = t->entries[i];
    while (!chain.empty() && t->entries[chain.back()].depth >= e.depth) chain.pop_back();
    bool shown = e.depth <= 0 || (!chain.empty() && t->entries[chain.back()].open);
    chain.push_back(i);
    if (shown) visit(i);
  }
}

qx_ttexteditor* outline(const qx_ttreeselect* t) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  if (!d) return nullptr;
  walkvisible(t, [&](int32_t i) {
    const qx_ttreeselectentry& e = t->entries[i];
    char line[512] = {};
    int32_t indent = e.depth < 0 ? 0 : e.depth > 250 ? 500 : 2 * e.depth;
    std::memset(line, ' ', static_cast<size_t>(indent));
    line[indent] = haschildren(t, i) ? (e.open ? '-' : '+') : ' ';
    line[indent + 1] = ' ';
    qx_str_copy(line + indent + 2, e.text);
    line[511] = 0;
    qx_winbox_texteditorinsertline(d, line, -1, -1, qx_winbox_texteditorgetnbline(d));
  });
  return d;
}

// The entry shown on the line, -1 when none.
int32_t online(const qx_ttreeselect* t, int32_t line) {
  int32_t found = -1, n = 0;
  walkvisible(t, [&](int32_t i) {
    if (n++ == line) found = i;
  });
  return found;
}

void flip(qx_ttreeselect* t, int32_t i) {
  qx_ttreeselectentry& e = t->entries[i];
  e.open = !e.open;
  if (e.open) return;
  // Its whole subtree closes with it.
  for (int32_t k = i + 1; k < t->count && t->entries[k].depth > e.depth; ++k) t->entries[k].open = 0;
}

}  // namespace

int32_t qx_winbox_treeselect(qx_ttreeselect* tree, const char* title, int32_t* id, char* name, int32_t x,
                             int32_t y) {
  if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_winbox_treeselect)) {
    qx_plugin_callbacksetvoidparameter(0, tree);
    qx_plugin_callbacksetvoidparameter(1, const_cast<char*>(title));
    qx_plugin_callbacksetvoidparameter(3, name);
    qx_plugin_callbacksetintparameter(4, x);
    qx_plugin_callbacksetintparameter(5, y);
    int32_t result = qx_plugin_callbackrunintfunction(hook);
    if (id) *id = qx_plugin_callbackgetintparameter(2);
    return result;
  }
  if (!qx_winbox_isinstalled() || !tree || tree->count <= 0) return -1;
  qx_winbox_texteditorsetstartupcursor(0, 0);
  for (;;) {
    qx_ttexteditor* d = outline(tree);
    if (!d) return -1;
    int32_t shown = qx_winbox_texteditor(title, &d, x, y, 48, -1, 2);
    qx_winbox_texteditorfree(d);
    if (shown != 1) return -1;
    int32_t column = 0, line = 0;
    qx_winbox_texteditorgetstartupcursor(&column, &line);
    int32_t i = online(tree, line);
    if (i < 0) continue;
    const qx_ttreeselectentry& e = tree->entries[i];
    if (column >= 2 * e.depth + 2) {
      if (id) *id = e.id;
      if (name) qx_str_copy(name, e.text);
      return i;
    }
    flip(tree, i);
  }
}

int32_t qx_winbox_scripttreeselect(qx_ttreeselect* tree, const char* title, int32_t* id, char* name, int32_t x,
                                   int32_t y) {
  if (id) *id = -1;
  if (!qx_winbox_treeselectislive(tree)) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return 0;
  }
  return qx_winbox_treeselect(tree, title, id, name, x, y);
}
