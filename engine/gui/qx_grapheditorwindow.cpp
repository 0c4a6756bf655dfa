// The graph editor window: a full-screen view over a node graph in which
// the user places nodes, links them, edits their records in property
// windows, keeps the references (type templates) and pictures, and loads
// and saves graph files under a remembered current file name.
//
// The screen is redrawn from the graph at every step (the graph, then the
// menu bar), so nothing but the graph and the window of the moment is ever
// on it. The editor never holds a record pointer across an insertion into
// or deletion from its list: commands keep node and reference indexes, and
// the property windows, which add no records while they are open, keep the
// pointer of the one record they edit.
#include <cstring>
#include <utility>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_grapheditor.h"
#include "qx_kesread.h"
#include "qx_morvatinentry.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

// The current graph file name of the editor's load and save commands.
char current[512];
qx_tgrapheditorplugin plugins;

// Menu codes: title index x 256 + item number from 1, in the order the
// menus are built below.
enum : int32_t {
  kNew = 1,
  kSetName,
  kLoad,
  kSave,
  kSaveAs,
  kExit = 7,
  kRefInsert = 256 + 1,
  kRefDelete,
  kRefCopy,
  kRefFreeAll,
  kRefProperty,
  kBitmapInsert = 512 + 1,
  kBitmapDelete,
  kBitmapEdit,
  kPluginLoad = 768 + 1,
  kPluginClose,
  kPluginLaunch,
};
// Items of the pop-up menu, from 1.
enum : int32_t {
  kCreateNode = 1,
  kDeleteNode,
  kSelectDelete,
  kMove,
  kSelectMove,
  kCopy,
  kSelectCopy,
  kLink,
  kUnlink,
  kCopyRef,
  kProperty,
  kLinkProperty,
};

struct editor {
  qx_tgrapheditor* graph;
  qx_twinboxmenu* bar;
  qx_twinboxmenu* popup;
};

qx_twinboxmenu* menubar() {
  static const char* const items[][8] = {
      {"Files", "New", "Set name", "Load", "Save", "Save as", QX_WINBOX_MENUSEPARATOR, "Exit"},
      {"Refernc", "Insert", "Delete", "Copy", "Free all", "Property"},
      {"Bitmap", "Insert", "Delete", "Edit"},
      {"Plugin", "Load", "Close", "Launch"},
  };
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  for (const auto& title : items)
    for (int32_t i = 1; i < 8 && title[i]; ++i) qx_winbox_addmenu(menu, title[0], title[i]);
  return menu;
}

qx_twinboxmenu* popupmenu() {
  static const char* const items[] = {"Create node", "Delete node", "Select & delet", "Move",
                                      "Select & move", "Copy",        "Select & copy",  "Link",
                                      "Unlink",        "Copy ref",    "Property",       "Link property"};
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  for (const char* item : items) qx_winbox_addmenu(menu, "Grapheditor", item);
  return menu;
}

// ---- Geometry ----

int32_t snap(int32_t v) { return (v + 4) & ~7; }

bool onnode(const qx_tgrapheditornode& n, int32_t px, int32_t py) {
  return n.x <= px && px < n.x + QX_GRAPHEDITOR_BOXX && n.y <= py - QX_GRAPHEDITOR_BOXTOP &&
         py - QX_GRAPHEDITOR_BOXTOP < n.y + QX_GRAPHEDITOR_BOXY;
}

// The first node under the point, -1 when none.
int32_t nodeat(const qx_tgrapheditor* g, int32_t px, int32_t py) {
  for (int32_t i = 0; i < g->nbnode; ++i)
    if (onnode(g->node[i], px, py)) return i;
  return -1;
}

// Within 10 pixels of the link's midpoint; a target outside the node list
// is never hit.
bool onlink(const qx_tgrapheditor* g, const qx_tgrapheditornode& n, const qx_tgrapheditorlink& l, int32_t px,
            int32_t py) {
  if (l.target < 0 || l.target >= g->nbnode) return false;
  const qx_tgrapheditornode& t = g->node[l.target];
  auto dx = static_cast<float>(px - (((n.x + t.x) >> 1) + QX_GRAPHEDITOR_CENTREX));
  auto dy = static_cast<float>(py - (((n.y + t.y) >> 1) + QX_GRAPHEDITOR_CENTREY));
  return qx_driver_fastsqrt(dx * dx + dy * dy) <= 10.0f;
}

// The nodes wholly inside the rectangle, in list order.
std::vector<int32_t> inside(const qx_tgrapheditor* g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  std::vector<int32_t> chosen;
  for (int32_t i = 0; i < g->nbnode; ++i) {
    const qx_tgrapheditornode& n = g->node[i];
    if (x1 <= n.x && y1 - QX_GRAPHEDITOR_BOXTOP <= n.y && n.x + QX_GRAPHEDITOR_BOXX < x2 &&
        n.y + QX_GRAPHEDITOR_BOXY < y2 - QX_GRAPHEDITOR_BOXTOP)
      chosen.push_back(i);
  }
  return chosen;
}

// ---- Screen and pointer ----

void redraw(const editor& e) {
  qx_grapheditor_display(e.graph);
  qx_winbox_drawmenu(e.bar);
}

void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_getcolorargb(0, &a, &r, &g, &b);
  qx_screen_drawline(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                     a, r, g, b, 0, 255, 255, 255, 255);
}

// A button pressed and not yet taken is marked held, so that the waits
// below and the next step see only a new press.
void takeclicks() {
  if (qx_mouse_getleftbutton() == 1) qx_mouse_setleftbutton(2);
  if (qx_mouse_getmiddlebutton() == 1) qx_mouse_setmiddlebutton(2);
  if (qx_mouse_getrightbutton() == 1) qx_mouse_setrightbutton(2);
}

// The nodes follow the pointer's movement, redrawn at every poll, until the
// left button is released (a drag) or pressed anew; then they snap.
void follow(const editor& e, const std::vector<int32_t>& nodes, bool untilclick) {
  do {
    redraw(e);
    qx_mouse_displaydynamic();
    int32_t dx = qx_mouse_getdeltax(), dy = qx_mouse_getdeltay();
    for (int32_t i : nodes) {
      e.graph->node[i].x += dx;
      e.graph->node[i].y += dy;
    }
  } while ((untilclick ? qx_mouse_getleftbutton() != 1 : qx_mouse_getleftbutton() != 0) &&
           qx_driver_isinputpossible());
  for (int32_t i : nodes) {
    e.graph->node[i].x = snap(e.graph->node[i].x);
    e.graph->node[i].y = snap(e.graph->node[i].y);
  }
}

// Draws a rubber band (a rectangle from the anchor, or a line from it) to
// the pointer until the left button is pressed; the pointer of that press.
void track(const editor& e, int32_t ax, int32_t ay, bool rectangle, int32_t* px, int32_t* py) {
  do {
    redraw(e);
    int32_t x = qx_mouse_getposx(), y = qx_mouse_getposy();
    if (rectangle) {
      line(ax, ay, x, ay);
      line(x, ay, x, y);
      line(x, y, ax, y);
      line(ax, y, ax, ay);
    } else {
      line(ax, ay, x, y);
    }
    qx_mouse_displaydynamic();
  } while (qx_mouse_getleftbutton() != 1 && qx_driver_isinputpossible());
  *px = qx_mouse_getposx();
  *py = qx_mouse_getposy();
}

// ---- Choosers ----
// Each lists its records in order (value 0, colour 0) in the sorted,
// centred selector and returns the chosen record's index, -1 when closed.

int32_t choose(const char* title, int32_t count) {
  int32_t value = 0;
  char buffer[512] = {};
  int32_t chosen = qx_winbox_select(title, &value, buffer, -1, -1, 1);
  return chosen >= 0 && chosen < count ? chosen : -1;
}

int32_t chooseref(const qx_tgrapheditor* g) {
  for (int32_t i = 0; i < g->nbref; ++i) qx_winbox_addselect(0, g->ref[i].type, 0);
  return choose("Select reference", g->nbref);
}

int32_t choosebitmap(const qx_tgrapheditor* g, const char* title) {
  for (int32_t i = 0; i < g->nbbitmap; ++i)
    qx_winbox_addselect(0, g->bitmap[i] ? qx_bitmap_getname(g->bitmap[i]) : "", 0);
  return choose(title, g->nbbitmap);
}

int32_t choosenode(const qx_tgrapheditor* g) {
  for (int32_t i = 0; i < g->nbnode; ++i) qx_winbox_addselect(0, g->node[i].name, 0);
  return choose("Select node", g->nbnode);
}

int32_t chooselink(const qx_tgrapheditornode& n) {
  for (int32_t i = 0; i < n.nblink; ++i) qx_winbox_addselect(0, n.link[i].name, 0);
  return choose("Select link", n.nblink);
}

// ---- Records ----

// A copy of the field replaces the record's field, which is freed.
void replacefield(qx_tfield** field, const qx_tfield* source) {
  qx_tfield* copy = qx_field_copy(source);
  qx_field_free(*field);
  *field = copy;
}

// The field editor on the record's field; what it gives back is kept
// unless it holds nothing (no key, no graph, no text document).
void editfield(qx_tfield** field, const char* title) {
  qx_tfield* edited = qx_winbox_field(*field, title, nullptr, -1, -1);
  if (edited && qx_field_getnbkey(edited) == 0 && !qx_field_getgrapheditor(edited) &&
      !qx_field_gettexteditor(edited)) {
    qx_field_free(edited);
    edited = nullptr;
  }
  *field = edited;
}

// Append an empty record; false when the list cannot grow.
bool appendref(qx_tgrapheditor* g) {
  int32_t count = g->nbref;
  qx_grapheditor_insertref(g);
  return g->nbref > count;
}
bool appendnode(qx_tgrapheditor* g) {
  int32_t count = g->nbnode;
  qx_grapheditor_insertnode(g);
  return g->nbnode > count;
}

// Appends a copy of node i without its links: the new node's index, -1
// when the list cannot grow.
int32_t copynode(qx_tgrapheditor* g, int32_t i) {
  if (!appendnode(g)) return -1;
  qx_tgrapheditornode& n = g->node[g->nbnode - 1];
  const qx_tgrapheditornode& source = g->node[i];
  std::memcpy(n.name, source.name, sizeof n.name);
  std::memcpy(n.type, source.type, sizeof n.type);
  n.x = source.x;
  n.y = source.y;
  std::memcpy(n.color, source.color, sizeof n.color);
  n.bitmap = source.bitmap;
  replacefield(&n.field, source.field);
  return g->nbnode - 1;
}

// ---- Property windows ----
// Each runs event steps until the step answers -1 (the close box or the
// system menu's "Close"). The graph is redrawn under the window at every
// step, so what a button changes shows at once.

void show(const editor& e, qx_twbwindow* w) {
  redraw(e);
  qx_winbox_windowrefresh(w);
  qx_winbox_windowdisplay(w);
}

bool step(qx_twbwindow* w) {
  int32_t x = 0, y = 0;
  return qx_winbox_windowtest(w, &x, &y) != -1;
}

void refwindow(const editor& e, int32_t index) {
  qx_tgrapheditor* g = e.graph;
  qx_tgrapheditorref* r = &g->ref[index];
  qx_twbwindow* w = qx_winbox_toolwindow("Property", 300, 26, -1, -1);
  if (!w) return;
  qx_winbox_windowcreatecharinputressource(w, "Type", "Type", 2, 2, 64, r->type, 0);
  qx_winbox_windowcreatebuttonressource(w, "Bitmap", "Bitmap", nullptr, 2, 14, 0, 0, 0);
  qx_winbox_windowcreatecolorressource(w, "Color", "Color", 33, 14, &r->color[0], &r->color[1], &r->color[2],
                                       &r->color[3], 0);
  qx_winbox_windowcreatebuttonressource(w, "Copy field", "Copy field", nullptr, 207, 14, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 254, 14, 0, 0, 0);
  do {
    show(e, w);
    if (qx_winbox_windowtestressource(w, "Bitmap")) r->bitmap = choosebitmap(g, "Select bitmap");
    if (qx_winbox_windowtestressource(w, "Copy field")) {
      int32_t other = chooseref(g);
      if (other >= 0 && other != index) replacefield(&r->field, g->ref[other].field);
    }
    if (qx_winbox_windowtestressource(w, "Edit field")) editfield(&r->field, "Edit field");
  } while (step(w));
  qx_winbox_windowkill(w);
  qx_grapheditor_applyrefs(g);
}

// The node window (link null) or the link window of node n's link.
void recordwindow(const editor& e, qx_tgrapheditornode* n, qx_tgrapheditorlink* l) {
  qx_tgrapheditor* g = e.graph;
  qx_twbwindow* w = qx_winbox_toolwindow("Property", 300, 38, -1, -1);
  if (!w) return;
  char* name = l ? l->name : n->name;
  char* type = l ? l->type : n->type;
  int32_t* colour = l ? l->color : n->color;
  qx_tfield** field = l ? &l->field : &n->field;
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
  qx_winbox_windowcreatecharinputressource(w, "Type", "Type", 2, 14, 64, type, 0);
  if (!l) qx_winbox_windowcreatebuttonressource(w, "Bitmap", "Bitmap", nullptr, 2, 26, 0, 0, 0);
  qx_winbox_windowcreatecolorressource(w, "Color", "Color", l ? 2 : 33, 26, &colour[0], &colour[1], &colour[2],
                                       &colour[3], 0);
  qx_winbox_windowcreatebuttonressource(w, "Import", "Import", nullptr, 220, 26, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Copy", "Copy", nullptr, 251, 26, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Field", "Field", nullptr, 274, 26, 0, 0, 0);
  do {
    qx_grapheditor_applyrefs(g);
    show(e, w);
    if (!l && qx_winbox_windowtestressource(w, "Bitmap")) n->bitmap = choosebitmap(g, "Select bitmap");
    if (qx_winbox_windowtestressource(w, "Import")) {
      int32_t r = chooseref(g);
      if (r >= 0) {
        const qx_tgrapheditorref& ref = g->ref[r];
        std::memcpy(type, ref.type, sizeof ref.type);
        std::memcpy(colour, ref.color, sizeof ref.color);
        if (!l) n->bitmap = ref.bitmap;
        replacefield(field, ref.field);
      }
    }
    if (qx_winbox_windowtestressource(w, "Copy")) {
      int32_t k = choosenode(g);
      if (k >= 0 && !l) {
        const qx_tgrapheditornode& source = g->node[k];
        std::memcpy(n->type, source.type, sizeof n->type);
        std::memcpy(n->color, source.color, sizeof n->color);
        n->bitmap = source.bitmap;
        replacefield(&n->field, source.field);
      } else if (k >= 0) {
        int32_t j = chooselink(g->node[k]);
        if (j >= 0) {
          const qx_tgrapheditorlink& source = g->node[k].link[j];
          std::memcpy(l->type, source.type, sizeof l->type);
          std::memcpy(l->color, source.color, sizeof l->color);
          replacefield(&l->field, source.field);
        }
      }
    }
    if (qx_winbox_windowtestressource(w, "Field")) editfield(field, "Field");
  } while (step(w));
  qx_winbox_windowkill(w);
}

// ---- Commands ----

void newgraph(qx_tgrapheditor* g) {
  current[0] = 0;
  qx_grapheditor_freeref(g);
  qx_grapheditor_freenode(g);
}

// The file selector for a graph file: false (path empty) when cancelled.
bool choosefile(const char* title, char* path) {
  std::memset(path, 0, 512);
  qx_winbox_fileselect(title, "scn", path, -1, -1);
  return path[0] != 0;
}

// The graph of the chosen file; null when none was chosen or it is not
// read (said with the file and why, and not taken as the current file: a
// later Save would write over it).
qx_tgrapheditor* loadchosen() {
  char path[512];
  if (!choosefile("Load scene", path)) return nullptr;
  qx_tgrapheditor* loaded = QX_KES_READSAID(qx_grapheditor_load, path);
  if (loaded) qx_str_copy(current, path);
  return loaded;
}

// Runs a menu bar command; true when the editor is to end.
bool barcommand(editor& e, int32_t code) {
  qx_tgrapheditor* g = e.graph;
  switch (code) {
    case kNew:
      newgraph(g);
      break;
    case kSetName:
      qx_winbox_stringmodify("Grapheditor name", g->name, -1, -1);
      break;
    case kLoad:
      // A cancelled selector or a file not read leaves the graph being
      // edited alone.
      if (qx_tgrapheditor* loaded = loadchosen()) {
        qx_grapheditor_free(g);
        e.graph = loaded;
      }
      break;
    case kSave:
      qx_grapheditor_editorsave(g);
      break;
    case kSaveAs:
      qx_grapheditor_editorsaveas(g);
      break;
    case kExit:
      return qx_winbox_request("Do you want to quit graph editor?", -1, -1) == 0;
    case kRefInsert:
      if (appendref(g)) refwindow(e, g->nbref - 1);
      break;
    case kRefDelete:
      while (g->nbref > 0) {
        int32_t r = chooseref(g);
        if (r < 0) break;
        qx_grapheditor_deleteref(g, r);
      }
      break;
    case kRefCopy: {
      int32_t r = chooseref(g);
      if (r < 0 || !appendref(g)) break;
      qx_tgrapheditorref& copy = g->ref[g->nbref - 1];
      const qx_tgrapheditorref& source = g->ref[r];
      std::memcpy(copy.type, source.type, sizeof copy.type);
      std::memcpy(copy.color, source.color, sizeof copy.color);
      copy.bitmap = source.bitmap;
      replacefield(&copy.field, source.field);
      refwindow(e, g->nbref - 1);
      break;
    }
    case kRefFreeAll:
      qx_grapheditor_freeref(g);
      break;
    case kRefProperty:
      if (g->nbref > 0) {
        int32_t r = chooseref(g);
        if (r >= 0) refwindow(e, r);
      }
      break;
    case kBitmapInsert:
      if (qx_tbitmap* b = qx_morvatinentry_imageload()) qx_grapheditor_insertbitmap(g, b);
      break;
    case kBitmapDelete:
      for (int32_t i; (i = choosebitmap(g, "Select bitmap to delete")) >= 0;) qx_grapheditor_deletebitmap(g, i);
      break;
    case kBitmapEdit:
      // The edited copy goes in as a new picture: it lands last, unless a
      // picture of its name is still in the list.
      for (int32_t i; (i = choosebitmap(g, "Select bitmap")) >= 0;) {
        qx_tbitmap* copy = g->bitmap[i] ? qx_bitmap_copy(g->bitmap[i]) : nullptr;
        qx_tbitmap* edited = copy ? qx_morvatinentry_imageedit(copy) : nullptr;
        qx_grapheditor_deletebitmap(g, i);
        if (edited) qx_grapheditor_insertbitmap(g, edited);
      }
      break;
    case kPluginLoad:
      if (plugins.load) plugins.load();
      break;
    case kPluginClose:
      if (plugins.close) plugins.close();
      break;
    case kPluginLaunch:
      if (plugins.launch) plugins.launch();
      break;
    default:
      break;
  }
  return false;
}

// Runs a pop-up command at the click point (cx, cy).
void popupcommand(const editor& e, int32_t item, int32_t cx, int32_t cy) {
  qx_tgrapheditor* g = e.graph;
  int32_t hit = nodeat(g, cx, cy);
  switch (item) {
    case kCreateNode:
      // The box lands at the click: its top is 12 pixels below y.
      if (appendnode(g)) {
        qx_tgrapheditornode& n = g->node[g->nbnode - 1];
        n.x = (cx + 4) & ~7;
        n.y = (cy - 8) & ~7;
        recordwindow(e, &n, nullptr);
      }
      break;
    case kDeleteNode:
      if (hit >= 0) qx_grapheditor_deletenode(g, hit);
      break;
    case kSelectDelete:
    case kSelectMove:
    case kSelectCopy: {
      int32_t x = 0, y = 0;
      track(e, cx, cy, true, &x, &y);
      std::vector<int32_t> chosen = inside(g, cx, cy, x, y);
      if (item == kSelectDelete) {
        for (auto i = chosen.rbegin(); i != chosen.rend(); ++i) qx_grapheditor_deletenode(g, *i);
      } else if (item == kSelectMove) {
        follow(e, chosen, true);
      } else {
        std::vector<int32_t> copies;
        for (auto i = chosen.rbegin(); i != chosen.rend(); ++i)
          if (int32_t copy = copynode(g, *i); copy >= 0) copies.push_back(copy);
        follow(e, copies, true);
      }
      break;
    }
    case kMove:
      if (hit >= 0) follow(e, {hit}, true);
      break;
    case kCopy:
      if (int32_t copy = hit >= 0 ? copynode(g, hit) : -1; copy >= 0) {
        follow(e, {copy}, true);
        recordwindow(e, &g->node[copy], nullptr);
      }
      break;
    case kLink:
      if (hit >= 0) {
        const qx_tgrapheditornode& from = g->node[hit];
        int32_t x = 0, y = 0;
        track(e, from.x + QX_GRAPHEDITOR_CENTREX, from.y + QX_GRAPHEDITOR_CENTREY, false, &x, &y);
        int32_t to = nodeat(g, x, y);
        if (to < 0 || to == hit) break;
        qx_tgrapheditornode& n = g->node[hit];
        qx_grapheditor_nodeinsertlink(g, &n, to);
        if (n.nblink > 0) recordwindow(e, &n, &n.link[n.nblink - 1]);
      }
      break;
    case kUnlink:
      if (hit >= 0) {
        int32_t j = chooselink(g->node[hit]);
        if (j >= 0) qx_grapheditor_nodedeletelink(&g->node[hit], j);
      }
      break;
    case kCopyRef:
      if (hit >= 0 && g->nbref > 0) {
        int32_t r = chooseref(g);
        if (r < 0) break;
        qx_tgrapheditornode& n = g->node[hit];
        const qx_tgrapheditorref& ref = g->ref[r];
        std::memcpy(n.type, ref.type, sizeof n.type);
        std::memcpy(n.color, ref.color, sizeof n.color);
        n.bitmap = ref.bitmap;
        replacefield(&n.field, ref.field);
      }
      break;
    case kProperty:
      // Each node's box, then each of its links, in list order.
      for (int32_t i = 0; i < g->nbnode; ++i) {
        qx_tgrapheditornode& n = g->node[i];
        if (onnode(n, cx, cy)) return recordwindow(e, &n, nullptr);
        for (int32_t j = 0; j < n.nblink; ++j)
          if (onlink(g, n, n.link[j], cx, cy)) return recordwindow(e, &n, &n.link[j]);
      }
      break;
    case kLinkProperty:
      if (hit >= 0) {
        int32_t j = chooselink(g->node[hit]);
        if (j >= 0) recordwindow(e, &g->node[hit], &g->node[hit].link[j]);
      }
      break;
    default:
      break;
  }
}

}  // namespace

qx_tgrapheditor* qx_grapheditor_launch(qx_tgrapheditor* graph) {
  editor e{graph ? graph : qx_grapheditor_new(), nullptr, nullptr};
  current[0] = 0;
  if (!qx_winbox_isinstalled() || !e.graph) return e.graph;
  e.bar = menubar();
  e.popup = popupmenu();
  for (bool done = false; !done;) {
    qx_grapheditor_display(e.graph);
    int32_t code = qx_winbox_menu(e.bar);
    // The bar's wait ended with nothing pressed and nothing to come (the
    // menu said so): the editor leaves as its Exit would.
    if (code < 0 && !qx_driver_isinputpossible() && qx_mouse_getleftbutton() != 1 && qx_mouse_getrightbutton() != 1)
      break;
    if (code > 0) {
      takeclicks();
      // A save or load of the command that failed is shown with its file
      // and why.
      const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
      done = barcommand(e, code);
      qx_winbox_notwritten(mark);
      qx_winbox_notread(readmark);
    } else if (qx_mouse_getleftbutton() == 1) {
      // A drag: the node under the pointer, else every node (panning).
      int32_t hit = nodeat(e.graph, qx_mouse_getposx(), qx_mouse_getposy());
      std::vector<int32_t> moving;
      for (int32_t i = 0; i < e.graph->nbnode; ++i)
        if (hit < 0 || i == hit) moving.push_back(i);
      follow(e, moving, false);
    } else if (qx_mouse_getrightbutton() == 1) {
      int32_t cx = qx_mouse_getposx(), cy = qx_mouse_getposy();
      int32_t item = qx_winbox_rollmenu(e.popup, 0, cx, cy);
      takeclicks();
      popupcommand(e, item, cx, cy);
    }
    takeclicks();
  }
  qx_winbox_freemenu(e.bar);
  qx_winbox_freemenu(e.popup);
  return e.graph;
}

qx_tgrapheditor* qx_grapheditor_editorload() { return loadchosen(); }

void qx_grapheditor_editorsave(qx_tgrapheditor* graph) {
  if (!graph) return;
  if (!current[0] || qx_file_getsize(current) == 0) return qx_grapheditor_editorsaveas(graph);
  qx_file_backup(current);
  qx_grapheditor_save(graph, current);
}

void qx_grapheditor_editorsaveas(qx_tgrapheditor* graph) {
  if (!graph) return;
  char path[512];
  if (!choosefile("Save scene", path)) return;
  qx_grapheditor_save(graph, path);
  qx_str_copy(current, path);
}

void qx_grapheditor_setplugin(const qx_tgrapheditorplugin* commands) {
  plugins = commands ? *commands : qx_tgrapheditorplugin{};
}
