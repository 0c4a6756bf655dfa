// The window editor: a live preview of the designed window, rebuilt from
// the design before every user action, with a handle on each gadget; the
// menu bar's file, property, move and test commands, the "Resource" pop-up
// that creates, deletes, moves, copies and edits gadgets, dragging by the
// handles, and the two property dialogs. The design is saved as a resource
// file with its generated source (qx_winboxrsc.cpp).
//
// Part of qx_winbox (declared in qx_winboxgui.h); on the tools floor, as it
// opens the engine's plug-in dialogs.
// Calls: qx_winbox (windows, gadgets, menus, dialogs, selectors), qx_mouse,
// qx_keyboard, qx_screen, qx_str, qx_file, qx_morvatin (plug-ins).
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "qx_driver.h"
#include "qx_file.h"
#include "qx_keyboard.h"
#include "qx_lowmem.h"
#include "qx_morvatinentry.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_wbeditorstate.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

qx_twbeditorstate qx_winbox_wbeditorstate;

namespace {

qx_twbeditorstate& S = qx_winbox_wbeditorstate;

constexpr const char* kQuestion = "Do you want to quit window editor?";
constexpr int32_t kHandle = 8;  // a handle's side in pixels
constexpr int32_t kEscape = 27;

const char* const kFileItems[] = {"New", "Load",  "Save", "Save as", "Property", "Move all",
                                  "Test", QX_WINBOX_MENUSEPARATOR, "Exit"};
const char* const kPluginItems[] = {"Load", "Close", "Launch"};
// The pop-up's items, in order: rollmenu answers their number from 1.
enum popupitem : int32_t {
  kCreate = 1,
  kDelete,
  kSelectDelete,
  kMove,
  kSelectMove,
  kCopy,
  kSelectCopy,
  kProperty,
};
const char* const kPopupItems[] = {"Create", "Delete", "Select & delet", "Move",
                                   "Select & move", "Copy", "Select & copy", "Property"};
// The resource dialog's labels, one per text field in field order.
const char* const kFieldLabels[QX_WBEDITOR_NBFIELD] = {
    "Name", "Text", "Bitmap", "Size x", "Size y", "Min", "Max",   "Ptrmin", "Ptrmax", "Mask",
    "Comp", "Long", "Char",   "Inertia", "Alpha", "Red", "Green", "Blue",   "Shortcut"};

int32_t num(const char* text) { return qx_str_dectoint(text); }

// ---- The preview ----

void addgadget(qx_twbwindow* w, const qx_twbeditorresource& r) {
  const char* name = r.fields[QX_WBEDITOR_NAME];
  const char* text = r.fields[QX_WBEDITOR_TEXTFIELD];
  const int32_t sx = num(r.fields[QX_WBEDITOR_SIZEX]), sy = num(r.fields[QX_WBEDITOR_SIZEY]);
  const int32_t key = num(r.fields[QX_WBEDITOR_SHORTCUT]);
  switch (r.type) {
    case QX_WBEDITOR_TEXT:
      qx_winbox_windowcreatetextressource(w, name, text, r.x, r.y, key);
      break;
    case QX_WBEDITOR_CHECKBOX:
      qx_winbox_windowcreatecheckboxressource(w, name, text, r.x, r.y, 0, 0, &S.value, key);
      break;
    case QX_WBEDITOR_INVCHECKBOX:
      qx_winbox_windowcreateinvcheckboxressource(w, name, text, r.x, r.y, 0, 0, &S.value, key);
      break;
    case QX_WBEDITOR_BUTTON:
      qx_winbox_windowcreatebuttonressource(w, name, text, nullptr, r.x, r.y, sx, sy, key);
      break;
    case QX_WBEDITOR_INVISIBLEBUTTON:
      // Shown as a box a little smaller than the button, so that it can be
      // seen and placed.
      qx_winbox_windowcreateboxressource(w, name, text, r.x, r.y, sx - 4, sy - 4, key);
      break;
    case QX_WBEDITOR_INTINPUT:
      qx_winbox_windowcreateintinputressource(w, name, text, r.x, r.y, sx, num(r.fields[QX_WBEDITOR_MIN]),
                                              num(r.fields[QX_WBEDITOR_MAX]), &S.value, key);
      break;
    case QX_WBEDITOR_CHARINPUT:
      qx_winbox_windowcreatecharinputressource(w, name, text, r.x, r.y, sx, S.text, key);
      break;
    case QX_WBEDITOR_LINE:
      qx_winbox_windowcreatelineressource(w, name, text, r.x, r.y, sx, key);
      break;
    case QX_WBEDITOR_COLOR:
      qx_winbox_windowcreatecolorressource(w, name, text, r.x, r.y, &S.colour[0], &S.colour[1], &S.colour[2],
                                           &S.colour[3], key);
      break;
    case QX_WBEDITOR_BOX:
      qx_winbox_windowcreateboxressource(w, name, text, r.x, r.y, sx, sy, key);
      break;
    case QX_WBEDITOR_BLACKBOX:
      qx_winbox_windowcreateblackboxressource(w, name, text, r.x, r.y, sx, sy, key);
      break;
    case QX_WBEDITOR_WHITEBOX:
      qx_winbox_windowcreatewhiteboxressource(w, name, text, r.x, r.y, sx, sy, key);
      break;
    case QX_WBEDITOR_GROUPBOX:
      qx_winbox_windowcreategroupboxressource(w, name, text, r.x, r.y, sx, sy, key);
      break;
    case QX_WBEDITOR_HSCROLLER:
      qx_winbox_windowcreatehscrollerressource(w, name, text, r.x, r.y, &S.scrollmin, &S.scrollmax,
                                               num(r.fields[QX_WBEDITOR_COMP]), &S.scrollvalue, &S.scrolltarget, key);
      break;
    case QX_WBEDITOR_VSCROLLER:
      qx_winbox_windowcreatevscrollerressource(w, name, text, r.x, r.y, &S.scrollmin, &S.scrollmax,
                                               num(r.fields[QX_WBEDITOR_COMP]), &S.scrollvalue, &S.scrolltarget, key);
      break;
    case QX_WBEDITOR_SIMPLEBUTTON:
      qx_winbox_windowcreatesimplebuttonressource(w, name, text, r.x, r.y, sx, sy, key);
      break;
    case QX_WBEDITOR_CHARINPUTPASSWORD:
      qx_winbox_windowcreatecharpasswordinputressource(w, name, text, r.x, r.y, sx, S.text, key);
      break;
    default:
      break;  // a type the editor does not know has no gadget
  }
}

// The screen place of a resource's handle: where the first gadget of its
// name shows.
void handle(const qx_twbeditorresource& r, int32_t* x, int32_t* y) {
  *x = qx_winbox_windowgetrealposxressource(S.preview, r.fields[QX_WBEDITOR_NAME]);
  *y = qx_winbox_windowgetrealposyressource(S.preview, r.fields[QX_WBEDITOR_NAME]);
}

void colourbox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour, int32_t mode) {
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_getcolorargb(colour, &a, &r, &g, &b);
  qx_screen_drawbox(x, y, w, h, a, r, g, b, mode, 255, 255, 255, 255);
}

void colourline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_getcolorargb(colour, &a, &r, &g, &b);
  qx_screen_drawline(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                     a, r, g, b, 0, 255, 255, 255, 255);
}

void drawhandles() {
  for (int32_t i = 0; i < S.design.count; ++i) {
    int32_t x = 0, y = 0;
    handle(S.design.resources[i], &x, &y);
    colourbox(x, y, kHandle, kHandle, 2, 1);
    colourline(x, y, x + kHandle - 1, y, 4);
    colourline(x, y, x, y + kHandle - 1, 4);
    colourline(x, y + kHandle - 1, x + kHandle - 1, y + kHandle - 1, 0);
    colourline(x + kHandle - 1, y, x + kHandle - 1, y + kHandle - 1, 0);
  }
}

void killpreview() {
  if (S.preview) qx_winbox_windowkill(S.preview);
  S.preview = nullptr;
}

// The preview from the design, drawn with its handles.
void rebuild() {
  killpreview();
  qx_screen_clear();
  S.text[0] = 0;
  qx_twbeditorwindow& d = S.design;
  const bool menu = d.menuname[0] != 0;
  qx_tbitmap* content = qx_winbox_windowcreatebitmap(d.windowname, d.sizex, d.sizey, menu ? 1 : 0,
                                                     qx_winbox_getcolor1(), qx_winbox_getcolor2(),
                                                     qx_winbox_getcolor3());
  S.preview = qx_winbox_windowcreate(d.windowname, content, menu ? qx_winbox_createmenu() : nullptr, d.flags, -1, -1);
  if (!S.preview) return;
  for (int32_t i = 0; i < d.count; ++i) addgadget(S.preview, d.resources[i]);
  qx_winbox_windowdisplay(S.preview);
  drawhandles();
}

void normaliseall() {
  for (int32_t i = 0; i < S.design.count; ++i) qx_winbox_wbeditornormalise(&S.design.resources[i]);
}

// The last resource whose handle holds the point, -1 when none.
int32_t hit(int32_t px, int32_t py) {
  for (int32_t i = S.design.count - 1; i >= 0; --i) {
    int32_t x = 0, y = 0;
    handle(S.design.resources[i], &x, &y);
    if (px >= x && px < x + kHandle && py >= y && py < y + kHandle) return i;
  }
  return -1;
}

// A button pressed and not yet taken is marked held, so that the loops
// below see only a new press.
void takeclicks() {
  if (qx_mouse_getleftbutton() == 1) qx_mouse_setleftbutton(2);
  if (qx_mouse_getrightbutton() == 1) qx_mouse_setrightbutton(2);
}

// One poll with the preview following the pointer: the resources move by
// the halved movement (rounded down), the preview is rebuilt.
void followpoll(const std::vector<int32_t>& moving) {
  qx_mouse_displaydynamic();
  const int32_t dx = qx_mouse_getdeltax() >> 1, dy = qx_mouse_getdeltay() >> 1;
  for (int32_t i : moving) {
    S.design.resources[i].x += dx;
    S.design.resources[i].y += dy;
  }
  normaliseall();
  rebuild();
}

// The resources follow the pointer until the left button is pressed.
void follow(const std::vector<int32_t>& moving) {
  takeclicks();
  do followpoll(moving);
  while (qx_mouse_getleftbutton() != 1 && qx_driver_isinputpossible());
}

// The rectangle from (x0, y0) to the pointer until the left button is
// pressed: the resources whose handles lie inside it, in list order.
std::vector<int32_t> rubberband(int32_t x0, int32_t y0) {
  takeclicks();
  do {
    rebuild();
    const int32_t x = qx_mouse_getposx(), y = qx_mouse_getposy();
    colourline(x0, y0, x, y0, 4);
    colourline(x, y0, x, y, 4);
    colourline(x, y, x0, y, 4);
    colourline(x0, y, x0, y0, 4);
    qx_mouse_displaydynamic();
  } while (qx_mouse_getleftbutton() != 1 && qx_driver_isinputpossible());
  int32_t left = x0, right = qx_mouse_getposx(), top = y0, bottom = qx_mouse_getposy();
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  std::vector<int32_t> inside;
  for (int32_t i = 0; i < S.design.count; ++i) {
    int32_t x = 0, y = 0;
    handle(S.design.resources[i], &x, &y);
    if (x >= left && x + kHandle < right && y >= top && y + kHandle < bottom) inside.push_back(i);
  }
  return inside;
}

// Appends a copy of resource index: the copy's index, -1 when refused.
int32_t copyof(int32_t index) {
  const qx_twbeditorresource source = S.design.resources[index];
  qx_twbeditorresource* r = qx_winbox_wbeditoradd(&S.design, 0, 0);
  if (!r) return -1;
  *r = source;
  return S.design.count - 1;
}

// ---- Dialogs ----

// Displays the window and runs event steps until its close box.
void rununtilclosed(qx_twbwindow* w) {
  int32_t x = 0, y = 0;
  do qx_winbox_windowdisplay(w);
  while (qx_winbox_windowtest(w, &x, &y) != -1);
}

qx_twbwindow* dialog(const char* title, int32_t w, int32_t h) {
  qx_tbitmap* content = qx_winbox_windowcreatebitmap(title, w, h, 0, qx_winbox_getcolor1(), qx_winbox_getcolor2(),
                                                     qx_winbox_getcolor3());
  return qx_winbox_windowcreate(title, content, nullptr, 0, -1, -1);
}

void windowproperty() {
  qx_twbeditorwindow& d = S.design;
  qx_twbwindow* w = dialog("Property", 300, 97);
  if (!w) return;
  qx_winbox_windowcreateintinputressource(w, "Size x", "Size x", 2, 2, 4, 16, 1024, &d.sizex, 0);
  qx_winbox_windowcreateintinputressource(w, "Size y", "Size y", 83, 2, 4, 0, 1024, &d.sizey, 0);
  qx_winbox_windowcreatecheckboxressource(w, "No header", "No header", 2, 14, 1, 1, &d.flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Lock posx", "Lock posx", 2, 24, 2, 2, &d.flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Lock posy", "Lock posy", 2, 34, 4, 4, &d.flags, 0);
  qx_winbox_windowcreatelineressource(w, "Name", "", 2, 45, 298, 0);
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 51, 64, d.windowname, 0);
  qx_winbox_windowcreatecharinputressource(w, "Window", "Window", 2, 63, 64, d.ptrwindowname, 0);
  qx_winbox_windowcreatecharinputressource(w, "Menu", "Menu", 2, 75, 64, d.menuname, 0);
  qx_winbox_windowcreatecharinputressource(w, "Bitmap", "Bitmap", 2, 86, 64, d.bitmapname, 0);
  rununtilclosed(w);
  qx_winbox_windowkill(w);
}

// The type as the selector offers it: its position, 0 ("Text") when
// cancelled.
int32_t choosetype() {
  qx_winbox_freeselect();
  for (int32_t t = 0; t < QX_WBEDITOR_NBTYPE; ++t) qx_winbox_addselect(t, qx_winbox_wbeditortypename(t), 0);
  int32_t value = 0;
  char buffer[512] = {};
  const int32_t chosen = qx_winbox_select("Select resource type", &value, buffer, -1, -1, 0);
  return chosen >= 0 && chosen < QX_WBEDITOR_NBTYPE ? chosen : 0;
}

void resourceproperty(int32_t index) {
  if (index < 0 || index >= S.design.count) return;
  qx_twbeditorresource& r = S.design.resources[index];
  qx_twbwindow* w = dialog("Resource property", 300, 242);
  if (!w) return;
  char typename_[512];
  qx_str_copy(typename_, qx_winbox_wbeditortypename(r.type));
  qx_winbox_windowcreatebuttonressource(w, "Type", "Type", nullptr, 2, 2, 0, 0, 0);
  qx_winbox_windowcreatecharinputressource(w, "Type name", "Type name", 25, 2, 58, typename_, 0);
  for (int32_t f = 0; f < QX_WBEDITOR_NBFIELD; ++f)
    qx_winbox_windowcreatecharinputressource(w, kFieldLabels[f], kFieldLabels[f], 2, 15 + 12 * f, 64, r.fields[f], 0);
  int32_t x = 0, y = 0;
  for (;;) {
    qx_winbox_windowdisplay(w);
    if (qx_winbox_windowtest(w, &x, &y) == -1) break;
    if (qx_winbox_windowtestressource(w, "Type")) {
      r.type = choosetype();
      qx_str_copy(typename_, qx_winbox_wbeditortypename(r.type));
    }
  }
  qx_winbox_windowkill(w);
}

// ---- Commands ----

void newdesign() {
  S.filename[0] = 0;
  qx_winbox_wbeditorreset(&S.design);
}

// The file selector's answer, false when cancelled.
bool choosefile(const char* title, char* path) {
  path[0] = 0;
  qx_winbox_fileselect(title, "rsc", path, -1, -1);
  return path[0] != 0;
}

// A file that holds no window is said with the file and why, and leaves
// the design and its file name as they were.
void load() {
  char path[512];
  if (!choosefile("Load resource", path)) return;
  qx_twbeditorwindow read{};
  qx_winbox_wbeditorreset(&read);
  const uint32_t shortages = qx_lowmem_getnbshortage();
  if (qx_winbox_wbeditorload(&read, path) != 0) {
    qx_winbox_wbeditorfree(&read);
    qx_file_reportread("qx_winbox_wbeditorload", path, 1, 0, "not a window resource file", shortages);
    return;
  }
  qx_winbox_wbeditorfree(&S.design);
  S.design = read;
  qx_str_copy(S.filename, path);
}

void saveas() {
  char path[512];
  if (!choosefile("Save resource", path)) return;
  qx_str_copy(S.filename, path);
  qx_winbox_wbeditorsave(&S.design, S.filename, 0);
}

void save() {
  if (S.filename[0] && qx_file_getsize(S.filename) > 0)
    qx_winbox_wbeditorsave(&S.design, S.filename, 1);
  else
    saveas();
}

void moveall() {
  std::vector<int32_t> all;
  for (int32_t i = 0; i < S.design.count; ++i) all.push_back(i);
  follow(all);
}

// The preview as a real window until Escape or its close box.
void test() {
  if (!S.preview) return;
  while (qx_keyboard_inkey() != 0) {
  }
  int32_t x = 0, y = 0;
  for (;;) {
    qx_winbox_windowdisplay(S.preview);
    if (qx_winbox_windowtest(S.preview, &x, &y) == -1) break;
    if (qx_keyboard_inkey() == kEscape) break;
  }
}

void pluginlaunch() { qx_morvatinentry_pluginlaunch("", nullptr, nullptr, nullptr); }

// The menu bar: true when the user leaves.
bool barcommand(int32_t code) {
  struct entry {
    const char* title;
    const char* item;
    void (*action)();
  };
  static const entry kEntries[] = {
      {"File", "New", newdesign},         {"File", "Load", load},
      {"File", "Save", save},             {"File", "Save as", saveas},
      {"File", "Property", windowproperty}, {"File", "Move all", moveall},
      {"File", "Test", test},             {"Plugin", "Load", qx_morvatinentry_pluginload},
      {"Plugin", "Close", qx_morvatinentry_pluginclose}, {"Plugin", "Launch", pluginlaunch},
  };
  for (const entry& e : kEntries)
    if (code == qx_winbox_getmenu(S.bar, e.title, e.item)) {
      takeclicks();
      // A save or load of the item that failed is shown with its file and why.
      const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
      e.action();
      qx_winbox_notwritten(mark);
      qx_winbox_notread(readmark);
    }
  if (code == qx_winbox_getmenu(S.bar, "File", "Exit")) return qx_winbox_request(kQuestion, -1, -1) == 0;
  return false;
}

void popupcommand(int32_t item, int32_t mx, int32_t my) {
  const int32_t target = hit(mx, my);
  switch (item) {
    case kCreate: {
      // Where the click was, in the content's units: the inverse of where
      // a gadget at (x, y) shows.
      const qx_twbwindow* w = S.preview;
      const int32_t x = w ? (mx - w->x - w->border) / 2 : 0, y = w ? (my - w->y - w->titleheight) / 2 : 0;
      if (qx_winbox_wbeditoradd(&S.design, x, y)) resourceproperty(S.design.count - 1);
      break;
    }
    case kDelete:
      qx_winbox_wbeditordelete(&S.design, target);
      break;
    case kSelectDelete: {
      const std::vector<int32_t> inside = rubberband(mx, my);
      for (auto i = inside.rbegin(); i != inside.rend(); ++i) qx_winbox_wbeditordelete(&S.design, *i);
      break;
    }
    case kMove:
      if (target >= 0) follow({target});
      break;
    case kSelectMove:
      follow(rubberband(mx, my));
      break;
    case kCopy: {
      const int32_t copy = target >= 0 ? copyof(target) : -1;
      if (copy < 0) break;
      follow({copy});
      resourceproperty(copy);
      break;
    }
    case kSelectCopy: {
      std::vector<int32_t> copies;
      for (int32_t i : rubberband(mx, my)) {
        const int32_t copy = copyof(i);
        if (copy >= 0) copies.push_back(copy);
      }
      follow(copies);
      break;
    }
    case kProperty:
      resourceproperty(target);
      break;
    default:
      break;
  }
}

qx_twinboxmenu* makemenu(const char* title, const char* const* items, size_t count) {
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  for (size_t i = 0; i < count; ++i) qx_winbox_addmenu(menu, title, items[i]);
  return menu;
}

}  // namespace

void qx_winbox_windoweditor() {
  if (!qx_winbox_isinstalled()) return;
  S = qx_twbeditorstate{};
  S.scrollmax = 256;
  qx_winbox_wbeditorreset(&S.design);
  S.bar = makemenu("File", kFileItems, std::size(kFileItems));
  for (const char* item : kPluginItems) qx_winbox_addmenu(S.bar, "Plugin", item);
  S.popup = makemenu("Resource", kPopupItems, std::size(kPopupItems));
  for (bool done = false; !done;) {
    normaliseall();
    rebuild();
    const int32_t code = qx_winbox_menu(S.bar);
    // The bar's wait ended with nothing pressed and nothing to come (the
    // menu said so): the editor leaves as its Exit would.
    if (code < 0 && !qx_driver_isinputpossible() && qx_mouse_getleftbutton() != 1 && qx_mouse_getrightbutton() != 1)
      break;
    if (code > 0) {
      done = barcommand(code);
    } else if (qx_mouse_getleftbutton() == 1) {
      const int32_t target = hit(qx_mouse_getposx(), qx_mouse_getposy());
      if (target >= 0) {
        do followpoll({target});
        while (qx_mouse_getleftbutton() != 0 && qx_driver_isinputpossible());
      }
    } else if (qx_mouse_getrightbutton() == 1) {
      const int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
      const int32_t item = qx_winbox_rollmenu(S.popup, 0, mx, my);
      takeclicks();
      normaliseall();
      rebuild();
      popupcommand(item, mx, my);
    }
    takeclicks();
  }
  qx_winbox_wbeditorfree(&S.design);
  qx_winbox_freemenu(S.bar);
  qx_winbox_freemenu(S.popup);
  S.bar = S.popup = nullptr;
  killpreview();
}
