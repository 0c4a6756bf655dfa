// qx_morvatin: the editor mode's state, shared by its main window and its
// project tree, and the tree window it builds.
#include <initializer_list>

#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_morvatinedit.h"
#include "qx_screen.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// Lives as long as the program: the wide flag and the sections' flags
// carry over from one run of the mode to the next.
qx_tmorvatinedit state = {};

constexpr int32_t kMenuStrip = 19;  // the menu bar's strip at the top of the screen
constexpr int32_t kNarrowView = 180, kWideView = 316;

}  // namespace

qx_tmorvatinedit* qx_morvatin_geteditstate() { return &state; }

void qx_morvatin_starteditstate() {
  state.redraw = 1;
  state.tree = nullptr;
  state.menu = nullptr;
  state.hoffset = 0;
  state.firstrow = 0;
  state.rowcount = 0;
  state.vscroll = 0;
  state.hscroll = 0;
  state.builtx = 0;
  state.builty = 0;
  for (int32_t s : {QX_MORVATIN_SECTION_project, QX_MORVATIN_SECTION_base, QX_MORVATIN_SECTION_world,
                    QX_MORVATIN_SECTION_scene})
    state.expand[s] = 1;
}

void qx_morvatin_closetree() {
  if (state.tree) qx_winbox_windowkill(state.tree);
  state.tree = nullptr;
}

void qx_morvatin_buildtree() {
  qx_morvatin_closetree();
  const int32_t sy = qx_screen_getsizey();
  const int32_t w = state.wide ? 153 : 85;
  const int32_t edge = state.wide ? 141 : 73;  // the column of the button and the vertical scroller
  state.zero = 0;
  state.hmaximum = 504;
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("Morvatin Qx", w, sy / 2 - 24, 0, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  // Locked in both directions: the tree cannot be dragged off its place.
  qx_twbwindow* tree = qx_winbox_windowcreate("Morvatin Qx", content, nullptr, 6, 0, kMenuStrip);
  if (!tree) {
    qx_bitmap_free(content);
  } else {
    qx_winbox_windowcreatebuttonressource(tree, "Zoom", state.wide ? "<" : ">", nullptr, edge, 1, 0, 0, 0);
    qx_winbox_windowcreatevscrollerressource(tree, "Vscroller", "", edge, 14, &state.zero, &state.rowcount, 10,
                                             nullptr, &state.vscroll, 0);
    qx_winbox_windowcreatehscrollerressource(tree, "Hscroller", "", 1, sy / 2 - 36, &state.zero, &state.hmaximum, 10,
                                             nullptr, &state.hscroll, 0);
    qx_winbox_windowcreatewhiteboxressource(tree, "Tree", "", 1, 1, state.wide ? 136 : 68, sy / 2 - 40, 0);
  }
  state.tree = tree;
  state.builtx = qx_screen_getsizex();
  state.builty = sy;
  qx_tbaseedstate* editor = qx_baseed_getstate();
  editor->viewleft = state.wide ? kWideView : kNarrowView;
  editor->viewtop = kMenuStrip;
}

int32_t qx_morvatin_getnbgraph() {
  const qx_tbaseedstate* editor = qx_baseed_getstate();
  return editor->grapheditor ? editor->nbgrapheditor : 0;
}

qx_tgrapheditor* qx_morvatin_getindexedgraph(int32_t index) {
  return index >= 0 && index < qx_morvatin_getnbgraph() ? qx_baseed_getstate()->grapheditor[index] : nullptr;
}
