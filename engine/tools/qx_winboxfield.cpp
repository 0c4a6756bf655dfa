// qx_winboxfield: the modal "Field editor" window on a property field.
//
// The keys show as a list of name and value; a click on the selected key
// edits it in place by its control type, the buttons insert, delete, move
// and clear keys, edit a key's id and colour, open a key's nested field in a
// nested editor, load and save the field, edit it as text, and edit the
// field's attached text document and graph. The editor changes the caller's
// field in place; only "Load" replaces it (the old one is freed), so every
// caller takes the field it returns.
//
// Part of the toolkit (declared in qx_winboxgui.h); it sits on the tools
// floor because it opens the script editor, the graph editor and the tree
// select dialog.
// Calls: qx_field, qx_winbox (window, gadgets, dialogs, choosers), qx_mouse,
// qx_screen, qx_kes (the field splitter), qx_str, qx_file, qx_grapheditor,
// qx_plugin (the take-over hook).
#include <cstdio>

#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_grapheditor.h"
#include "qx_kescompiler.h"
#include "qx_kesread.h"
#include "qx_kestools.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t krows = 28;        // list rows shown, one child button each
constexpr int32_t krowheight = 12;   // pixels
constexpr int32_t knamecolumn = 280; // pixels of the name column
constexpr int32_t kinputwidth = 32;  // characters of the in-place editors

// Editors running at once: only the outermost asks before it closes.
int32_t depth = 0;

struct nesting {
  nesting() { ++depth; }
  ~nesting() { --depth; }
};

// The editor's working state while it runs.
struct editor {
  qx_tfield* field;
  const char* title;
  qx_ttreeselect* tree;
  int32_t x, y;
  qx_twbwindow* window = nullptr;
  int32_t selected = -1;
  int32_t first = 0, target = 0;  // the list's shown first row and the scroller's aim
  int32_t minimum = 0, maximum = 0;
  char name[512] = {}, value[512] = {}, control[512] = {};
  int32_t alpha = 255, red = 0, green = 0, blue = 0;
  char filename[512] = {};
};

int32_t count(const editor& e) { return qx_field_getnbkey(e.field); }

// The list row of key k: indentation, name cut to 34 and padded to 35,
// then the value, all cut to 69 characters.
void rowtext(editor& e, int32_t k, char* out) {
  out[0] = 0;
  int32_t n = 0;
  for (int32_t l = qx_field_getindexedkeylevel(e.field, k); l > 0 && n < 34; --l) {
    out[n++] = ' ';
    out[n++] = ' ';
  }
  for (const char* s = qx_field_getindexedkeyname(e.field, k); s && *s && n < 34; ++s) out[n++] = *s;
  if (n > 34) n = 34;
  while (n < 35) out[n++] = ' ';
  for (const char* s = qx_field_getindexedkeyvalue(e.field, k); s && *s && n < 69; ++s) out[n++] = *s;
  out[n] = 0;
}

void fillbox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t index) {
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_getcolorargb(index, &a, &r, &g, &b);
  qx_screen_drawbox(x, y, w, h, 255, r, g, b, 0, 255, 255, 255, 255);
}

// Step 1: the rows over the list box, each in its look.
void drawrows(editor& e) {
  int32_t bx = qx_winbox_windowgetrealposxressource(e.window, "Field");
  int32_t by = qx_winbox_windowgetrealposyressource(e.window, "Field");
  int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy(), left = qx_mouse_getleftbutton();
  qx_tbitmap* highlight = qx_winbox_getskin(QX_WB_SKIN_SUBMENUSELECT);
  for (int32_t r = 0; r < krows && e.first + r < count(e); ++r) {
    int32_t k = e.first + r, top = by + krowheight * r + 2;
    char text[512];
    rowtext(e, k, text);
    int32_t colour = qx_winbox_getcolor0();
    bool inside = mx >= bx + 3 && mx < bx + 573 && my >= top && my < top + krowheight;
    if (inside && left == 0) {
      if (highlight)
        for (int32_t px = 0; px < 558; ++px) qx_screen_drawbitmap(bx + 3 + px, top, highlight, 0, 255, 255, 255, 255);
    } else if (inside) {
      // Pressed: plain text on the list's own background.
    } else if (k == e.selected) {
      fillbox(bx + 3, top, 558, 11, 1);
      colour = qx_winbox_getcolor4();
    } else if (qx_field_getindexedkeylevel(e.field, k) == -1) {
      fillbox(bx + 3, top, 558, 11, 2);
      colour = qx_winbox_getcolor4();
    }
    qx_winbox_printfont(text, bx + 3, top, 1, colour);
  }
}

void store(editor& e, int32_t k) { qx_field_renamekey(e.field, k, e.name, e.value, e.control); }

void loadbuffers(editor& e, int32_t k) {
  qx_str_copy(e.name, qx_field_getindexedkeyname(e.field, k));
  qx_str_copy(e.value, qx_field_getindexedkeyvalue(e.field, k));
  qx_str_copy(e.control, qx_field_getindexedkeycontrol(e.field, k));
}

// A click in the value column: the value changed as its control asks.
// False when the user cancelled and nothing is to be stored.
bool editvalue(editor& e, int32_t k, int32_t bx, int32_t top) {
  char keyword[512];
  qx_kes_getfield(keyword, e.control, 0);
  if (qx_str_cmpcase(keyword, "bool") == 0) {
    qx_str_copy(e.value, qx_str_cmp(e.value, "0") == 0 ? "1" : "0");
  } else if (qx_str_cmpcase(keyword, "list") == 0) {
    char item[512];
    int32_t items = 0;
    while (qx_kes_getfield(item, e.control, items + 1) >= 0) ++items;
    if (items == 2) {
      char one[512], two[512];
      qx_kes_getfield(one, e.control, 1);
      qx_kes_getfield(two, e.control, 2);
      qx_str_copy(e.value, qx_str_cmp(e.value, one) == 0 ? two : one);
    } else {
      for (int32_t i = 1; i <= items; ++i) {
        qx_kes_getfield(item, e.control, i);
        qx_winbox_addselect(0, item, 0);
      }
      char chosen[512] = {};
      int32_t ignored = 0;
      if (qx_winbox_select("Select", &ignored, chosen, -1, -1, 0) == -1) {
        qx_winbox_freeselect();
        return false;
      }
      qx_str_copy(e.value, chosen);
    }
  } else if (qx_str_cmpcase(keyword, "color") == 0) {
    int32_t c[4];
    char part[512];
    for (int32_t i = 0; i < 4; ++i) {
      qx_kes_getfield(part, e.value, i);
      c[i] = qx_str_dectoint(part);
    }
    qx_winbox_selectcolor(&c[0], &c[1], &c[2], &c[3]);
    std::snprintf(e.value, sizeof e.value, "%d,%d,%d,%d", c[0], c[1], c[2], c[3]);
  } else if (qx_str_cmpcase(keyword, "id") == 0) {
    int32_t id = qx_str_dectoint(e.value);
    qx_winbox_idmodify(qx_field_getindexedkeyname(e.field, k), &id, -1, -1);
    qx_str_inttohex(e.value, static_cast<uint32_t>(id));
  } else {
    qx_winbox_inputfont(e.value, kinputwidth, bx + 283, top, qx_winbox_getcolor4(), 1, qx_winbox_getcolor0());
  }
  return true;
}

// Step 2: a click on a row selects its key, or edits the selected one.
void clickrows(editor& e) {
  if (qx_mouse_getleftbutton() != 1) return;
  int32_t bx = qx_winbox_windowgetrealposxressource(e.window, "Field");
  int32_t by = qx_winbox_windowgetrealposyressource(e.window, "Field");
  int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
  for (int32_t r = 0; r < krows && e.first + r < count(e); ++r) {
    int32_t k = e.first + r, top = by + krowheight * r + 2;
    if (mx < bx + 3 || mx >= bx + 561 || my < top || my >= top + krowheight) continue;
    if (k != e.selected) {
      e.selected = k;
      return;
    }
    loadbuffers(e, k);
    if (mx < bx + knamecolumn) {
      qx_winbox_inputfont(e.name, kinputwidth, bx + 3, top, qx_winbox_getcolor4(), 1, qx_winbox_getcolor0());
      store(e, k);
    } else if (editvalue(e, k, bx, top)) {
      store(e, k);
    }
    return;
  }
}

// The nested field of key k edited in a nested editor; kept only when it
// holds something.
void child(editor& e, int32_t k) {
  qx_tfield* nested = qx_field_getindexedkeyfield(e.field, k);
  if (!nested) nested = qx_field_new();
  nested = qx_winbox_field(nested, e.title, e.tree, e.x, e.y);
  if (nested && qx_field_getnbkey(nested) == 0 && !qx_field_getgrapheditor(nested) &&
      !qx_field_gettexteditor(nested)) {
    qx_field_free(nested);
    nested = nullptr;
  }
  qx_field_setindexedkeyfield(e.field, k, nested);
}

void savefield(editor& e, bool ask) {
  if (ask) {
    char path[512] = {};
    qx_winbox_fileselect("Save field", "fld", path, -1, -1);
    if (!path[0]) return;
    qx_str_copy(e.filename, path);
  }
  // A save that fails is shown with its file and why.
  const int32_t mark = qx_file_getnotwritten()->count;
  qx_field_save(e.field, e.filename);
  qx_winbox_notwritten(mark);
}

// A file that holds no field is shown with the file and why, and leaves
// the field and its file name as they were.
void load(editor& e) {
  char path[512] = {};
  qx_winbox_fileselect("Load field", "fld", path, -1, -1);
  if (!path[0]) return;
  const int32_t mark = qx_file_getnotread()->count;
  qx_tfield* loaded = QX_KES_READSAID(qx_field_load, path);
  qx_winbox_notread(mark);
  if (!loaded) return;
  qx_str_copy(e.filename, path);
  qx_field_free(e.field);
  e.field = loaded;
  if (e.selected >= count(e)) e.selected = -1;
}

void textedition(editor& e) {
  qx_ttexteditor* document = qx_field_exporttotexteditor(e.field);
  qx_winbox_texteditor("Field text edition", &document, -1, -1, -1, -1, 0);
  if (!document) return;
  qx_field_importfromtexteditor(e.field, document);
  qx_winbox_texteditorfree(document);
  if (e.selected >= count(e)) e.selected = -1;
}

void edittext(editor& e) {
  qx_ttexteditor* document = qx_field_gettexteditor(e.field);
  if (!document) document = qx_winbox_texteditornew();
  qx_winbox_texteditor("Text", &document, -1, -1, -1, -1, 0);
  if (document && qx_winbox_texteditorgetnbline(document) == 0 && qx_winbox_texteditorgetnbbitmap(document) == 0) {
    qx_winbox_texteditorfree(document);
    document = nullptr;
  }
  qx_field_settexteditor(e.field, document);
}

void editgraph(editor& e) {
  qx_tgrapheditor* graph = qx_field_getgrapheditor(e.field);
  if (!graph) graph = qx_grapheditor_new();
  graph = qx_grapheditor_launch(graph);
  if (graph && qx_grapheditor_getnbnode(graph) == 0 && qx_grapheditor_getnbbitmap(graph) == 0 &&
      qx_grapheditor_getnbref(graph) == 0) {
    qx_grapheditor_free(graph);
    graph = nullptr;
  }
  qx_field_setgrapheditor(e.field, graph);
}

// Step 3: the first gadget activated acts.
void gadgets(editor& e) {
  qx_twbwindow* w = e.window;
  int32_t s = e.selected;
  if (qx_winbox_windowtestressource(w, "Key") || qx_winbox_windowtestressource(w, "Value") ||
      qx_winbox_windowtestressource(w, "Control")) {
    if (s >= 0) store(e, s);
  } else if (qx_winbox_windowtestressource(w, "Insert new")) {
    e.selected = qx_field_insertkey(e.field, "null", "", "");
  } else if (qx_winbox_windowtestressource(w, "Delete current")) {
    if (s >= 0) {
      qx_field_deletekey(e.field, s);
      e.selected = s - 1;
    }
  } else if (qx_winbox_windowtestressource(w, "Clear all")) {
    while (count(e) > 0) qx_field_deletekey(e.field, count(e) - 1);
    e.selected = -1;
  } else if (qx_winbox_windowtestressource(w, "Load")) {
    load(e);
  } else if (qx_winbox_windowtestressource(w, "Save")) {
    savefield(e, !e.filename[0] || qx_file_getsize(e.filename) == 0);
  } else if (qx_winbox_windowtestressource(w, "Text edition")) {
    textedition(e);
  } else if (qx_winbox_windowtestressource(w, "Save as")) {
    savefield(e, true);
  } else if (qx_winbox_windowtestressource(w, "Move up")) {
    if (s > 0) {
      qx_field_moveindexedkeyup(e.field, s);
      e.selected = s - 1;
    }
  } else if (qx_winbox_windowtestressource(w, "Move down")) {
    if (s < count(e) - 1) {
      if (s >= 0) qx_field_moveindexedkeydown(e.field, s);
      e.selected = s + 1;
    }
  } else if (qx_winbox_windowtestressource(w, "Child field")) {
    if (s >= 0) child(e, s);
  } else if (qx_winbox_windowtestressource(w, "Id")) {
    if (s >= 0) {
      int32_t id = qx_field_getindexedkeyid(e.field, s);
      qx_winbox_idmodify("Select id", &id, -1, -1);
      qx_field_setindexedkeyid(e.field, s, id);
    }
  } else if (qx_winbox_windowtestressource(w, "Color")) {
    if (s >= 0) qx_field_setindexedkeycolor(e.field, s, e.alpha, e.red, e.green, e.blue);
  } else if (qx_winbox_windowtestressource(w, "Edit text")) {
    edittext(e);
  } else if (qx_winbox_windowtestressource(w, "Edit graph")) {
    editgraph(e);
  } else if (qx_winbox_windowtestressource(w, "Tree selection")) {
    char chosen[512] = {};
    if (s >= 0 && e.tree && qx_winbox_treeselect(e.tree, "Tree selection", nullptr, chosen, -1, -1) >= 0) {
      loadbuffers(e, s);
      qx_str_copy(e.value, chosen);
      store(e, s);
    }
  }
}

// Step 4: the child button beside a shown key opens its nested field.
void childbuttons(editor& e) {
  for (int32_t i = 0; i < krows; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Child%d", i);
    if (!qx_winbox_windowtestressource(e.window, name)) continue;
    if (e.first + i < count(e)) {
      child(e, e.first + i);
      return;
    }
  }
}

// Step 5: the inputs show the selected key, or nothing.
void refresh(editor& e) {
  if (e.selected < 0 || e.selected >= count(e)) {
    e.name[0] = e.value[0] = e.control[0] = 0;
    e.alpha = 255, e.red = e.green = e.blue = 0;
    return;
  }
  loadbuffers(e, e.selected);
  qx_field_getindexedkeycolor(e.field, e.selected, &e.alpha, &e.red, &e.green, &e.blue);
}

void build(editor& e) {
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("Field editor", 307, 236, 0, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  e.window = qx_winbox_windowcreate("Field editor", content, nullptr, 0, -1, -1);
  if (!e.window) {
    qx_bitmap_free(content);
    return;
  }
  qx_twbwindow* w = e.window;
  qx_winbox_windowcreatewhiteboxressource(w, "Field", "", 2, 2, 280, 168, 0);
  qx_winbox_windowcreatevscrollerressource(w, "Scroller", "", 296, 2, &e.minimum, &e.maximum, 8, &e.first,
                                           &e.target, 0);
  qx_winbox_windowcreatecharinputressource(w, "Key", "Key", 2, 175, kinputwidth, e.name, 0);
  qx_winbox_windowcreatecharinputressource(w, "Value", "Value", 2, 187, kinputwidth, e.value, 0);
  qx_winbox_windowcreatecharinputressource(w, "Control", "Control", 2, 199, kinputwidth, e.control, 0);
  struct button {
    const char* name;
    const char* text;
    int32_t x, y;
  };
  static constexpr button kbuttons[] = {
      {"Text edition", "Text edition", 2, 211},   {"Insert new", "Insert new", 2, 224},
      {"Delete current", "Delete current", 49, 224}, {"Clear all", "Clear all", 112, 224},
      {"Child field", "Child field", 191, 176},   {"Id", "Id", 191, 189},
  };
  for (const button& b : kbuttons) qx_winbox_windowcreatebuttonressource(w, b.name, b.text, nullptr, b.x, b.y, 0, 0, 0);
  qx_winbox_windowcreatecolorressource(w, "Color", "Col", 206, 189, &e.alpha, &e.red, &e.green, &e.blue, 0);
  static constexpr button klater[] = {
      {"Edit text", " Edit text ", 191, 202}, {"Edit graph", " Edit graph", 191, 215},
      {"Move up", " Move up ", 242, 176},     {"Move down", "Move down", 242, 189},
      {"Tree selection", "Tree selection", 245, 215}, {"Save as", "Save as", 273, 202},
      {"Load", "Load", 285, 176},             {"Save", "Save", 285, 189},
  };
  for (const button& b : klater) qx_winbox_windowcreatebuttonressource(w, b.name, b.text, nullptr, b.x, b.y, 0, 0, 0);
  for (int32_t i = 0; i < krows; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Child%d", i);
    qx_winbox_windowcreatesimplebuttonressource(w, name, "", 287, 4 + 6 * i, 4, 4, 0);
    std::snprintf(name, sizeof name, "Childtext%d", i);
    qx_winbox_windowcreatetextressource(w, name, ">", 289, 4 + 6 * i, 0);
  }
  // The list's grid, drawn once into the content under the rows.
  int32_t bx = qx_winbox_windowgetposxressource(w, "Field"), by = qx_winbox_windowgetposyressource(w, "Field");
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_getcolorargb(3, &a, &r, &g, &b);
  for (int32_t i = 1; i <= 27; ++i)
    qx_bitmap_drawbox(w->content, bx + 2, by + krowheight * i + 1, 560, 1, 255, r, g, b, 0, 255, 255, 255, 255);
  qx_bitmap_drawbox(w->content, bx + knamecolumn, by + 2, 1, 336, 255, r, g, b, 0, 255, 255, 255, 255);
}

}  // namespace

qx_tfield* qx_winbox_field(qx_tfield* field, const char* title, qx_ttreeselect* tree, int32_t x, int32_t y) {
  if (!qx_winbox_isinstalled()) return field;
  if (!field) field = qx_field_new();
  if (qx_tcallback* h = qx_plugin_gethook(QX_HOOK_qx_winbox_field)) {
    qx_plugin_callbacksetvoidparameter(0, field);
    qx_plugin_callbacksetvoidparameter(1, const_cast<char*>(title));
    qx_plugin_callbacksetvoidparameter(2, tree);
    qx_plugin_callbacksetintparameter(3, x);
    qx_plugin_callbacksetintparameter(4, y);
    return static_cast<qx_tfield*>(qx_plugin_callbackrunvoidfunction(h));
  }
  nesting nested;
  editor e{field, title, tree, x, y};
  build(e);
  if (!e.window) return e.field;
  e.maximum = count(e);
  qx_mouse_setleftbutton(2);
  for (;;) {
    e.maximum = count(e);
    qx_winbox_windowdisplay(e.window);
    drawrows(e);
    clickrows(e);
    gadgets(e);
    childbuttons(e);
    refresh(e);
    int32_t last = count(e) > 0 ? count(e) - 1 : 0;
    e.target += qx_mouse_getdeltaz();
    e.target = e.target < 0 ? 0 : e.target > last ? last : e.target;
    // The button is read only when nothing can come: a read marks a press
    // seen, and the poll below would take it for held.
    if (!qx_driver_isinputpossible() && qx_mouse_getleftbutton() != 1 &&
        qx_winbox_unanswerable(title && title[0] ? title : "Field editor"))
      break;
    qx_mouse_displaydynamic();
    int32_t cx = 0, cy = 0;
    if (qx_winbox_windowtestdynamic(e.window, &cx, &cy) == -1 &&
        (depth > 1 || qx_winbox_request("Do you want to quit field editor?", -1, -1) == 0))
      break;
  }
  qx_winbox_windowkill(e.window);
  return e.field;
}


