// The stock choosers: the selector and the small list selector over the
// global select list, the file selector, the screen-mode selector and the
// colour dialog.
//
// Choosing a row takes two clicks on it, or one on the row whose text is
// armed: a click arms the row's text, a click on a row whose text equals the
// armed text (ignoring the case of A to Z) chooses it. The caller's text
// buffer arms its text at the start, so the row the caller passed in is
// chosen by one click. The two list choosers remember the first row shown
// between calls, and empty the select list whenever they close.
#include "qx_driver.h"
#include "qx_kescompiler.h"
#include "qx_file.h"
#include "qx_mem.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);

int32_t rgb565(int32_t r, int32_t g, int32_t b) { return (r & 0xF8) << 8 | (g & 0xFC) << 3 | (b & 0xF8) >> 3; }

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// What tells the two list choosers apart.
struct listlayout {
  const char* title;
  int32_t width, height;  // window, in units
  int32_t boxx, boxy, boxw, boxh;
  int32_t vscrollx, vscrolly, hscrollx, hscrolly;
  int32_t rows;           // rows shown
  int32_t columns;        // characters shown of a row
  int32_t rowwidth;       // pixels of a row's area and highlight
  bool input;             // the input line, the "Select" button and the title
};

constexpr listlayout kselector = {"Selector", 319, 205, 2, 8, 280, 168, 287, 8, 2, 181, 28, 70, 558, true};
constexpr listlayout klistselector = {"List selector", 177, 96, 2, 2, 160, 78, 166, 2, 2, 85, 13, 40, 318, false};

// One run of a list chooser over the global select list: the chosen
// entry's add-order index, or -1.
int32_t runlist(const listlayout& l, int32_t& view, const char* title, int32_t* value, char* buffer, int32_t x,
                int32_t y, int32_t flags) {
  int32_t count = qx_winbox_getnbselect();
  if (count == 0) return -1;
  if (flags & 1) qx_winbox_sortselect();
  view = clamp(view, 0, count - 1);
  qx_twbwindow* w = qx_winbox_toolwindow(l.title, l.width, l.height, x, y);
  if (!w) {
    qx_winbox_freeselect();
    return -1;
  }
  int32_t minimum = 0, maximum = count, viewvalue = view;
  int32_t hminimum = 0, hmaximum = 512, offset = 0, offsetvalue = 0;
  char armed[512] = {};
  qx_winbox_windowcreatewhiteboxressource(w, "Selector", "", l.boxx, l.boxy, l.boxw, l.boxh, 0);
  if (l.input) qx_winbox_windowcreatebuttonressource(w, "Select", "Select", nullptr, 289, 193, 0, 0, 0);
  qx_winbox_windowcreatevscrollerressource(w, "Vscroller", "", l.vscrollx, l.vscrolly, &minimum, &maximum, 8, &view,
                                           &viewvalue, 0);
  if (l.input) qx_winbox_windowcreatecharinputressource(w, "Input", "", 2, 193, 70, armed, 0);
  qx_winbox_windowcreatehscrollerressource(w, "Hscroller", "", l.hscrollx, l.hscrolly, &hminimum, &hmaximum, 8,
                                           &offset, &offsetvalue, 0);
  // The title at (4, 1): a unit lower, the shadow of a letter reaching
  // below the line (p, g, y) would fall on the list box's top edge.
  if (l.input) qx_winbox_windowcreatetextressource(w, "Text", title, 4, 1, 0);
  if (buffer) {
    qx_str_copy(armed, buffer);
    buffer[0] = 0;
  }
  qx_mouse_setleftbutton(2);
  qx_tbitmap* highlight = qx_winbox_getskin(QX_WB_SKIN_SUBMENUSELECT);
  int32_t result = -1;
  for (;;) {
    qx_winbox_windowdisplay(w);
    int32_t bx = qx_winbox_windowgetrealposxressource(w, "Selector");
    int32_t by = qx_winbox_windowgetrealposyressource(w, "Selector");
    int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
    bool chosen = false;
    for (int32_t r = 0; r < l.rows && view + r < count && !chosen; ++r) {
      const qx_twinboxselect* e = qx_winbox_getselectentry(view + r);
      char text[512] = {};
      if (offset >= 0 && offset < qx_str_getsize(e->text)) qx_str_copy(text, e->text + offset);
      text[l.columns] = 0;
      int32_t top = by + 3 + 12 * r;
      if (mx >= bx + 3 && mx < bx + 3 + l.rowwidth && my >= top && my < top + 12) {
        if (highlight)
          for (int32_t px = 0; px < l.rowwidth; ++px)
            qx_screen_drawbitmap(bx + 3 + px, top, highlight, 0, 255, 255, 255, 255);
        if (qx_mouse_getleftbutton() == 1) {
          if (qx_str_cmpcase(e->text, armed) == 0) {
            result = e->index;
            if (value) *value = e->value;
            if (buffer) qx_str_copy(buffer, e->text);
            chosen = true;
          } else {
            qx_str_copy(armed, e->text);
          }
        }
      }
      qx_winbox_printfont(text, bx + 3, top, 1, e->colour);
    }
    if (chosen) break;
    if (l.input && qx_winbox_windowtestressource(w, "Select")) {
      if (value) *value = 0;
      if (buffer) qx_str_copy(buffer, armed);
      break;
    }
    // Everything polled so far is answered: a wait for more that none can
    // end is a cancel. (The button is read only then: a read marks a press
    // seen, and the poll below would take it for held.)
    if (!qx_driver_isinputpossible() && qx_mouse_getleftbutton() != 1 &&
        qx_winbox_unanswerable(l.input && title && title[0] ? title : l.title))
      break;
    viewvalue = clamp(viewvalue + qx_mouse_getdeltaz(), 0, count - 1);
    qx_mouse_displaydynamic();
    int32_t ox = 0, oy = 0;
    if (qx_winbox_windowtestdynamic(w, &ox, &oy) == -1) break;
  }
  qx_winbox_windowkill(w);
  qx_winbox_freeselect();
  return result;
}

// Appends a row of the file selector: the text padded with blanks to at
// least 60 characters (at least one blank), then the word.
void addrow(const char* text, const char* word, int32_t colour) {
  char row[512] = {};
  qx_str_copy(row, text);
  do qx_str_appendchar(row, ' ');
  while (qx_str_getsize(row) < 60 && qx_str_getsize(row) < 511);
  qx_str_append(row, word);
  qx_winbox_addselect(0, row, colour);
}

// The n-th name of a name list.
const char* nthname(const char* block, int32_t n) {
  while (n-- > 0) block += qx_str_getsize(block) + 1;
  return block;
}

void freeblock(char*& block) {
  if (block) qx_mem_dealloc(block, kSource, __LINE__);
  block = nullptr;
}

// The filter field chosen from the filter list with the list selector, the
// current one armed; field 0 when the list is closed.
void choosefilter(const char* filters, char* current, int32_t x, int32_t y) {
  char field[512];
  for (int32_t n = 0; qx_kes_getfield(field, filters, n) >= 0; ++n) qx_winbox_addselect(0, field, 0);
  char armed[512];
  qx_str_copy(armed, current);
  if (qx_winbox_listselect(nullptr, armed, x, y, 0) < 0) qx_kes_getfield(armed, filters, 0);
  qx_str_copy(current, armed);
}

// ---- Where a file selector opens ----

// The remembered folder of a kind of file, or null.

qx_twinboxstate::fileselectfolder* remembered(const char* filters) {
  for (auto& f : qx_winbox_state().fileselectfolders)
    if (f.used && qx_str_cmpcase(f.filters, filters) == 0) return &f;
  return nullptr;
}

// A folder that can be entered, entered.
bool enter(const char* folder) { return folder[0] && qx_file_setcurrentdirectory(folder) == 0; }

void openfolder(const char* filters) {
  qx_twinboxstate& s = qx_winbox_state();
  if (qx_twinboxstate::fileselectfolder* f = remembered(filters)) {
    f->used = ++s.fileselectuses;
    if (enter(f->folder)) return;
  }
  char folder[512] = {};
  if (s.fileselectfinder && s.fileselectfinder(filters, folder)) enter(folder);
}

// The folder current once a file of the kind was chosen. Every file ("*")
// is no kind: unrelated commands ask for it.
void rememberfolder(const char* filters) {
  if (qx_str_getsize(filters) >= 64 || qx_str_cmp(filters, "*") == 0) return;
  qx_twinboxstate& s = qx_winbox_state();
  qx_twinboxstate::fileselectfolder* f = remembered(filters);
  if (!f) {
    // A free cell, else the one used longest ago.
    f = &s.fileselectfolders[0];
    for (auto& cell : s.fileselectfolders)
      if (cell.used < f->used) f = &cell;
  }
  qx_str_copy(f->filters, filters);
  qx_file_getcurrentdirectory(f->folder);
  f->used = ++s.fileselectuses;
}

}  // namespace

void qx_winbox_setfileselectfinder(qx_twinboxfilefolder finder) { qx_winbox_state().fileselectfinder = finder; }

void qx_winbox_forgetfileselectfolders() {
  for (auto& f : qx_winbox_state().fileselectfolders) f = {};
}

// ---- List choosers ----

int32_t qx_winbox_select(const char* title, int32_t* value, char* buffer, int32_t x, int32_t y, int32_t flags) {
  if (!qx_winbox_installed()) return -1;
  if (qx_tcallback* h = qx_plugin_callbackgetnamedfunction("qx_winbox_selectcb")) {
    qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(title));
    qx_plugin_callbacksetvoidparameter(2, buffer);
    qx_plugin_callbacksetintparameter(3, x);
    qx_plugin_callbacksetintparameter(4, y);
    qx_plugin_callbacksetintparameter(5, flags);
    int32_t result = qx_plugin_callbackrunintfunction(h);
    if (value) *value = qx_plugin_callbackgetintparameter(1);
    return result;
  }
  // x and y only reach the hook: the selector is always centred.
  return runlist(kselector, qx_winbox_state().selectview, title, value, buffer, -1, -1, flags);
}

int32_t qx_winbox_listselect(int32_t* value, char* buffer, int32_t x, int32_t y, int32_t flags) {
  if (!qx_winbox_installed()) return -1;
  if (qx_tcallback* h = qx_plugin_callbackgetnamedfunction("qx_winbox_listselectcb")) {
    qx_plugin_callbacksetvoidparameter(1, buffer);
    qx_plugin_callbacksetintparameter(2, x);
    qx_plugin_callbacksetintparameter(3, y);
    qx_plugin_callbacksetintparameter(4, flags);
    int32_t result = qx_plugin_callbackrunintfunction(h);
    if (value) *value = qx_plugin_callbackgetintparameter(0);
    return result;
  }
  return runlist(klistselector, qx_winbox_state().listselectview, "", value, buffer, x, y, flags);
}

// ---- File selector ----

void qx_winbox_fileselectname(const char* title, const char* filters, char* path, char* type, int32_t x,
                              int32_t y, qx_winbox_filenamerule rule) {
  if (type) type[0] = 0;
  if (!qx_winbox_installed() || !path) return;
  const char* kind = filters ? filters : "";
  openfolder(kind);
  if (qx_tcallback* h = qx_plugin_callbackgetnamedfunction("qx_winbox_fileselectcb")) {
    qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(title));
    qx_plugin_callbacksetvoidparameter(1, const_cast<char*>(filters));
    qx_plugin_callbacksetvoidparameter(2, path);
    qx_plugin_callbacksetintparameter(3, x);
    qx_plugin_callbacksetintparameter(4, y);
    qx_plugin_callbackrunintfunction(h);
    if (path[0]) rememberfolder(kind);
    return;
  }
  path[0] = 0;
  // refused: the name the rule refused, shown again in the line.
  char filter[512] = {}, name[512] = {}, refused[512] = {};
  qx_kes_getfield(filter, filters, 0);
  for (bool done = false; !done;) {
    char *files = nullptr, *dirs = nullptr, *volumes = nullptr;
    int32_t nfiles = qx_winbox_getfilelist(filter, &files);
    int32_t ndirs = qx_winbox_getdirectorylist(&dirs);
    int32_t nvolumes = qx_winbox_getvolumelist(&volumes);
    nfiles = nfiles < 0 ? 0 : nfiles;
    ndirs = ndirs < 0 ? 0 : ndirs;
    nvolumes = nvolumes < 0 ? 0 : nvolumes;
    addrow(" < \\>", "Root", rgb565(0, 0, 0));
    addrow(" <..>", "Parent", rgb565(0, 0, 0));
    char row[512] = " [";
    qx_str_append(row, filter);
    qx_str_append(row, "]");
    addrow(row, "Type", rgb565(0, 128, 0));
    const char* f = files;
    for (int32_t i = 0; i < nfiles; ++i, f += qx_str_getsize(f) + 1) {
      char size[512] = {};
      qx_str_appenddec(size, qx_file_getsize(f) / 1024);
      qx_str_append(size, " Ko");
      addrow(f, size, rgb565(0, 0, 128));
    }
    const char* d = dirs;
    for (int32_t i = 0; i < ndirs; ++i, d += qx_str_getsize(d) + 1) {
      qx_str_copy(row, "|D> ");
      qx_str_append(row, d);
      addrow(row, "Directory", rgb565(128, 128, 0));
    }
    const char* v = volumes;
    for (int32_t i = 0; i < nvolumes; ++i, v += qx_str_getsize(v) + 1) {
      qx_str_copy(row, "|V> ");
      qx_str_append(row, v);
      addrow(row, "Volume", rgb565(128, 0, 0));
    }
    qx_str_copy(name, refused);
    refused[0] = 0;
    int32_t chosen = qx_winbox_select(title, nullptr, name, x, y, 1);
    int32_t first = 3, firstdir = first + nfiles, firstvolume = firstdir + ndirs;
    if (chosen < 0) {
      done = true;
    } else if (chosen == 0) {
      qx_file_setrootdirectory();
    } else if (chosen == 1) {
      qx_file_setparentdirectory();
    } else if (chosen == 2) {
      choosefilter(filters, filter, x, y);
    } else if (chosen < firstdir) {
      qx_str_copy(name, nthname(files, chosen - first));
      done = true;
    } else if (chosen < firstvolume) {
      qx_file_setcurrentdirectory(nthname(dirs, chosen - firstdir));
    } else if (chosen < firstvolume + nvolumes) {
      qx_file_setcurrentvolume(nthname(volumes, chosen - firstvolume));
    }
    freeblock(files);
    freeblock(dirs);
    freeblock(volumes);
    // A name the caller's rule refuses (its box said why) keeps the
    // selector open, the name as typed in its line; a plug-in answering
    // the list would give the same name again: its refusal ends the walk.
    if (done && name[0] && rule) {
      qx_str_copy(path, name);
      if (!rule(title, filters, filter, path) && !qx_plugin_callbackgetnamedfunction("qx_winbox_selectcb")) {
        qx_str_copy(refused, name);
        done = false;
      }
    }
  }
  if (!rule || !name[0]) qx_str_copy(path, name);
  if (path[0]) rememberfolder(kind);
  if (type) qx_str_copy(type, filter);
}

void qx_winbox_fileselect(const char* title, const char* filters, char* path, int32_t x, int32_t y) {
  if (!path) return;
  char row[512];
  // A hook's answer, which leaves the type empty, is taken as it is.
  qx_winbox_fileselectname(title, filters, path, row, x, y, qx_winbox_filenametyped);
}

// ---- Screen-mode selector ----

int32_t qx_winbox_screenselect(int32_t x, int32_t y) {
  for (int32_t i = 0; i < qx_screen_getnbmode(); ++i) {
    char text[512] = {};
    qx_str_appenddec(text, qx_screen_getmodesizex(i));
    qx_str_append(text, " * ");
    qx_str_appenddec(text, qx_screen_getmodesizey(i));
    qx_str_append(text, " * ");
    qx_str_appenddec(text, qx_screen_getmodebitpixel(i));
    qx_str_append(text, " ");
    qx_str_append(text, qx_screen_getmodedrivername(i));
    qx_winbox_addselect(0, text, 0);
  }
  return qx_winbox_select("Select video mode", nullptr, nullptr, x, y, 1);
}

// ---- Colour dialog ----

void qx_winbox_selectcolor(int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
  if (!qx_winbox_installed() || !alpha || !red || !green || !blue) return;
  if (qx_tcallback* h = qx_plugin_callbackgetnamedfunction("qx_winbox_selectcolorcb")) {
    qx_plugin_callbacksetvoidparameter(0, alpha);
    qx_plugin_callbacksetvoidparameter(1, red);
    qx_plugin_callbacksetvoidparameter(2, green);
    qx_plugin_callbacksetvoidparameter(3, blue);
    qx_plugin_callbackrunintfunction(h);
    return;
  }
  int32_t local[4] = {*alpha, *red, *green, *blue};
  int32_t* caller[4] = {alpha, red, green, blue};
  qx_tbitmap* content = qx_bitmap_copy(qx_winbox_getskin(QX_WB_SKIN_COLORPCK));
  if (!content) return;
  qx_bitmap_convert(content, 16);
  qx_bitmap_crunch(content, 0);
  qx_bitmap_changesize(content, 2 * qx_bitmap_getsizex(content), 2 * qx_bitmap_getsizey(content));
  qx_twbwindow* w = qx_winbox_windowcreate("Select color", content, nullptr, 0, -1, -1);
  if (!w) {
    qx_bitmap_free(content);
    return;
  }
  // The sliders edit the local values; the caller's ints are the positions
  // shown, which the display eases toward them.
  int32_t minimum = 0, maximum = 256;
  static const char* const kslider[4] = {"alpha0", "red0", "green0", "blue0"};
  static const char* const kfield[4] = {"Alpha", "Red", "Green", "Blue"};
  // Each slider's letter before it (in the panel's margin).
  static const char* const klabel[4] = {"A", "R", "G", "B"};
  for (int32_t i = 0; i < 4; ++i) {
    qx_winbox_windowcreatetextressource(w, klabel[i], klabel[i], 207, 137 + 20 * i, 0);
    qx_winbox_windowcreatehscrollerressource(w, kslider[i], "", 215, 135 + 20 * i, &minimum, &maximum, 5, caller[i],
                                             &local[i], 0);
    qx_winbox_windowcreateintinputressource(w, kfield[i], "", 300, 135 + 20 * i, 3, 0, 255, &local[i], 0);
  }
  qx_mouse_setleftbutton(2);
  for (;;) {
    qx_winbox_windowdisplay(w);
    qx_winbox_windowdrawbox(w, 368, 262, 28, 22, 255, *red, *green, *blue, 0, 255, 255, 255, 255);
    int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
    int32_t px = w->x + w->border, py = w->y + w->titleheight;
    bool panel = mx >= px + 400 && mx <= px + 698 && my >= py + 254 && my <= py + 418;
    if (qx_mouse_getleftbutton() == 1 && !panel) qx_screen_getpixel(mx, my, &local[1], &local[2], &local[3]);
    if (qx_winbox_unanswerable("Select color")) break;
    qx_mouse_displaydynamic();
    int32_t ox = 0, oy = 0;
    if (qx_winbox_windowtestdynamic(w, &ox, &oy) == -1) break;
  }
  qx_winbox_windowkill(w);
}
