// The script editor's window: the text box with its scrollers and status,
// the drawing of the visible lines with their colours, block and inline
// pictures, and the modal loop of qx_winbox_texteditor.
#include <cstring>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_kestools.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxeditor.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kYellow = 0xFFE0;
// Pictures of lines this far above the view may still reach into it.
constexpr int32_t kPictureReach = 342;

qx_twinboxcursor& C() { return qx_winbox_editorcursor(); }

int32_t count(qx_twinboxeditor* e) { return qx_winbox_texteditorgetnbline(e->document); }

int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The text area's top-left corner on the screen.
int32_t textleft(qx_twinboxeditor* e) { return qx_winbox_windowgetrealposxressource(e->window, "Editor") + 3; }
int32_t texttop(qx_twinboxeditor* e) { return qx_winbox_windowgetrealposyressource(e->window, "Editor") + 3; }

void box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rgb565) {
  qx_screen_drawbox(x, y, w, h, 255, (rgb565 >> 8) & 0xF8, (rgb565 >> 3) & 0xFC, (rgb565 << 3) & 0xF8, 0, 255, 255,
                    255, 255);
}

}  // namespace

bool qx_winbox_editoropen(qx_twinboxeditor* e, const char* title, int32_t x, int32_t y, bool whole) {
  int32_t w = e->columns, h = e->rows;
  auto* screen = static_cast<const uint8_t*>(qx_screen_getbuffer());
  if (whole && screen && qx_screen_getsize() > 0) {
    e->under.assign(screen, screen + qx_screen_getsize());
    qx_screen_clear();
  }
  qx_tbitmap* content = qx_winbox_windowcreatebitmap(title, 4 * w + 23, 6 * h + 18, 1, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  qx_twinboxmenu* menu = qx_winbox_editormenu();
  e->window = content ? qx_winbox_windowcreate(title, content, menu, 0, x, y) : nullptr;
  if (!e->window) {
    qx_bitmap_free(content);
    qx_winbox_freemenu(menu);
    qx_winbox_editorclose(e);
    return false;
  }
  qx_winbox_windowcreatewhiteboxressource(e->window, "Editor", "", 2, 10, 4 * w + 6, 6 * h + 1, 0);
  qx_winbox_windowcreatevscrollerressource(e->window, "Editorvscroller", "", 4 * w + 12, 10, &e->scrollmin,
                                           &e->linemax, 48, &C().line, &C().line, 0);
  qx_winbox_windowcreatehscrollerressource(e->window, "Editorhscroller", "", 2, 6 * h + 16, &e->scrollmin,
                                           &e->columnmax, 5, &C().column, &C().column, 0);
  qx_winbox_windowcreatecharinputressource(e->window, "Info", "", 87, 6 * h + 16, 30, e->status, 0);
  return true;
}

void qx_winbox_editorclose(qx_twinboxeditor* e) {
  qx_winbox_windowkill(e->window);
  e->window = nullptr;
  // The screen put back as the editor found it, while it is the same size.
  auto* screen = static_cast<uint8_t*>(qx_screen_getbuffer());
  if (screen && !e->under.empty() && static_cast<int64_t>(e->under.size()) == qx_screen_getsize())
    std::memcpy(screen, e->under.data(), e->under.size());
  e->under.clear();
}

namespace {

void status(qx_twinboxeditor* e) {
  qx_str_copy(e->status, "Line: ");
  qx_str_appenddec(e->status, C().line + 1);
  qx_str_append(e->status, " Col: ");
  qx_str_appenddec(e->status, C().column + 1);
  qx_str_append(e->status, e->overwrite ? " OVR" : " INS");
  e->linemax = count(e);
  e->columnmax = qx_winbox_editorlength(e, C().line) + 1;
}

// The inline pictures of the lines from kPictureReach above the view down
// to its last line, each a fresh unpacked copy clipped to the box.
void pictures(qx_twinboxeditor* e, int32_t last) {
  const qx_twinboxcursor& c = C();
  int32_t bx = qx_winbox_windowgetrealposxressource(e->window, "Editor");
  int32_t by = qx_winbox_windowgetrealposyressource(e->window, "Editor");
  int32_t bw = qx_winbox_windowgetsizexressource(e->window, "Editor");
  int32_t bh = qx_winbox_windowgetsizeyressource(e->window, "Editor");
  for (int32_t i = c.firstline - kPictureReach < 0 ? 0 : c.firstline - kPictureReach; i < last; ++i) {
    int32_t index = e->document->info[i].bitmap;
    qx_tbitmap* original = qx_winbox_texteditorgetptrbitmap(e->document, index);
    if (!original) continue;
    qx_tbitmap* b = qx_bitmap_copy(original);
    if (!b) continue;
    qx_bitmap_crunch(b, 0);
    int32_t w = qx_bitmap_getsizex(b), h = qx_bitmap_getsizey(b);
    int32_t x = (w <= bw - 6 ? bx + (bw - w) / 2 : bx) - 8 * c.firstcolumn;
    int32_t y = texttop(e) + (i - c.firstline) * 12;
    // Clipped to the box.
    int32_t sx = 0, sy = 0;
    if (x < bx) sx = bx - x, w -= sx, x = bx;
    if (y < by) sy = by - y, h -= sy, y = by;
    if (x + w > bx + bw) w = bx + bw - x;
    if (y + h > by + bh) h = by + bh - y;
    if (w > 0 && h > 0) qx_screen_drawbitmapblock(x, y, sx, sy, w, h, b, 0, 255, 255, 255, 255);
    qx_bitmap_free(b);
  }
}

// One visible line at its row.
void drawline(qx_twinboxeditor* e, int32_t i, int32_t row, bool block, int32_t sl, int32_t sc, int32_t el,
              int32_t ec) {
  const qx_twinboxcursor& c = C();
  int32_t x0 = textleft(e), y = texttop(e) + row * 12, w = e->columns;
  bool select = (e->flags & QX_EDITOR_SELECT) != 0;
  int32_t colour = e->document->info[i].info;
  if (i == c.line) {
    if (select) {
      box(x0, y, (w + 1) * 8, 12, qx_winbox_getcolor0());
      colour = kYellow;
      if (e->blink <= 16) box(x0 + (c.column - c.firstcolumn) * 8, y, 8, 12, qx_winbox_getcolor2());
    } else {
      qx_screen_drawbox(x0, y, (w + 1) * 8, 12, 255, 239, 239, 239, 0, 255, 255, 255, 255);
    }
  }
  const char* text = qx_winbox_editorline(e, i);
  int32_t length = qx_winbox_editorlength(e, i);
  int32_t end = c.firstcolumn + w + 1 < length ? c.firstcolumn + w + 1 : length;
  // Runs of one kind: inside the block or not.
  for (int32_t k = c.firstcolumn; k < end;) {
    bool inblock = block && (i > sl || (i == sl && k >= sc)) && (i < el || (i == el && k < ec));
    int32_t to = k + 1;
    while (to < end) {
      bool next = block && (i > sl || (i == sl && to >= sc)) && (i < el || (i == el && to < ec));
      if (next != inblock) break;
      ++to;
    }
    char run[512];
    std::memcpy(run, text + k, static_cast<size_t>(to - k));
    run[to - k] = 0;
    int32_t x = x0 + (k - c.firstcolumn) * 8;
    if (inblock) {
      box(x, y, (to - k) * 8, 12, qx_winbox_getcolor0());
      qx_winbox_printfont(run, x, y, 1, kYellow);
    } else {
      qx_winbox_printfont(run, x, y, 1, colour != -1 ? colour : qx_winbox_getsyntaxcolorfont(text, k));
    }
    k = to;
  }
  if (i == c.line) {
    if (!select && e->blink <= 16) {
      int32_t cx = x0 + (c.column - c.firstcolumn) * 8;
      box(cx, y + 10, 8, 2, qx_winbox_getcolor0());
    }
    e->blink = (e->blink + 1) & 31;
  }
}

void drawlines(qx_twinboxeditor* e) {
  const qx_twinboxcursor& c = C();
  int32_t last = c.firstline + e->rows < count(e) ? c.firstline + e->rows : count(e);
  pictures(e, last);
  int32_t sl = 0, sc = 0, el = 0, ec = 0;
  bool block = qx_winbox_editorblock(e, &sl, &sc, &el, &ec);
  for (int32_t i = c.firstline; i < last; ++i) drawline(e, i, i - c.firstline, block, sl, sc, el, ec);
}

// The cell under a screen point.
void cellat(qx_twinboxeditor* e, int32_t x, int32_t y, int32_t* column, int32_t* line) {
  *column = C().firstcolumn + (x - textleft(e)) / 8;
  *line = C().firstline + (y - texttop(e)) / 12;
}

bool ineditor(qx_twinboxeditor* e, int32_t x, int32_t y) {
  int32_t bx = qx_winbox_windowgetrealposxressource(e->window, "Editor");
  int32_t by = qx_winbox_windowgetrealposyressource(e->window, "Editor");
  return x >= bx && y >= by && x < bx + qx_winbox_windowgetsizexressource(e->window, "Editor") &&
         y < by + qx_winbox_windowgetsizeyressource(e->window, "Editor");
}

// Step 10: the mouse shown and the window tested once.
void guistep(qx_twinboxeditor* e) {
  qx_mouse_displaydynamic();
  // Keys typed before a click are taken first (the showing reads the input
  // that came meanwhile), so that a menu the click opens stands over the
  // text with them in it.
  if (qx_keyboard_iskeywaiting()) return;
  int32_t x = 0, y = 0;
  int32_t code = qx_winbox_windowtestdynamic(e->window, &x, &y);
  if (code == -1) {
    qx_winbox_editorquit(e);
    return;
  }
  if (code > 0) {
    e->menucode = code;
    return;
  }
  // A content position: on the screen, to test the box there.
  int32_t sx = x + e->window->x + e->window->border, sy = y + e->window->y + e->window->titleheight;
  if (x < 0 || y < 0 || !ineditor(e, sx, sy)) return;
  cellat(e, sx, sy, &C().column, &C().line);
  e->blink = 0;
  if (e->flags & QX_EDITOR_SELECT) {
    e->result = 1;
    e->leaving = 1;
  }
}

void pass(qx_twinboxeditor* e) {
  // The editor works on the lines held plain: a document a save packed and
  // memory could not unpack again ends the editing, the text as it stands.
  if (!qx_winbox_texteditorunpack(e->document)) {
    qx_winbox_printerrorconsol("qx_winbox_texteditor() error: not enough memory to hold the lines: the editor closes");
    e->leaving = true;
    return;
  }
  bool queued = qx_winbox_editorqueued(e);
  if (queued) {
    qx_winbox_editorsettle(e);
    status(e);
  } else {
    qx_winbox_editordraw(e);
  }
  int32_t code = qx_winbox_editortake(e);
  if (!code && !queued) code = qx_keyboard_inkey();
  if (code) e->blink = 0;
  // Everything typed and clicked is taken: with nothing to come the editor
  // leaves, its text as it stands.
  // (The button is read only then: a read marks a press seen, and the poll
  // of the step would take it for held.)
  if (e->window && !code && !queued && !e->menucode && !qx_driver_isinputpossible() &&
      qx_mouse_getleftbutton() != 1 && qx_winbox_unanswerable(e->window->title)) {
    e->leaving = 1;
    return;
  }
  int32_t menucode = e->menucode;
  e->menucode = 0;
  qx_winbox_editoract(e, code, menucode);
  if (e->leaving) return;
  if (e->flags & QX_EDITOR_SELECT) cellat(e, qx_mouse_getposx(), qx_mouse_getposy(), &C().column, &C().line);
  // A key taken is drawn by the next pass before the window is tested, so
  // that a menu opened stands over the text as it is.
  if (!qx_winbox_editorqueued(e) && !code) guistep(e);
}

int32_t byplugin(qx_tcallback* hook, const char* title, qx_ttexteditor** slot, int32_t x, int32_t y, int32_t w,
                 int32_t h, int32_t flags) {
  qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(title));
  qx_plugin_callbacksetvoidparameter(1, slot ? *slot : nullptr);
  qx_plugin_callbacksetintparameter(2, x);
  qx_plugin_callbacksetintparameter(3, y);
  qx_plugin_callbacksetintparameter(4, w);
  qx_plugin_callbacksetintparameter(5, h);
  qx_plugin_callbacksetintparameter(6, flags);
  int32_t result = qx_plugin_callbackrunintfunction(hook);
  if (slot) *slot = static_cast<qx_ttexteditor*>(qx_plugin_callbackgetvoidparameter(1));
  return result;
}

}  // namespace

void qx_winbox_editordraw(qx_twinboxeditor* e) {
  qx_winbox_windowdisplay(e->window);
  qx_winbox_editorsettle(e);
  status(e);
  drawlines(e);
}

void qx_winbox_editorsize(int32_t* w, int32_t* h) {
  int32_t sx = qx_screen_getsizex(), sy = qx_screen_getsizey();
  if (*w == -1) *w = sx > 639 ? (sx - 60) / 8 : (sx - 30) / 4;
  if (*h == -1) *h = sx > 639 ? (sy - 90) / 12 : (sy - 60) / 6;
  *w = clampi(*w, 48, 510);
  *h = clampi(*h, 12, 65535);
}

int32_t qx_winbox_texteditor(const char* title, qx_ttexteditor** slot, int32_t x, int32_t y, int32_t w, int32_t h,
                             int32_t flags) {
  if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_winbox_texteditor))
    return byplugin(hook, title, slot, x, y, w, h, flags);
  if (!slot || !*slot) {
    C().firstcolumn = C().firstline = 0;
    return 0;
  }
  // A packed document memory cannot unpack is not opened, and stays as it is.
  if (!qx_winbox_texteditorunpack(*slot)) {
    qx_winbox_printerrorconsol("qx_winbox_texteditor() error: not enough memory to hold the lines");
    return 0;
  }
  // Rows following the screen's height make an editor that takes the
  // screen whole.
  const bool whole = h == -1;
  qx_winbox_editorsize(&w, &h);
  qx_twinboxeditor e;
  qx_winbox_editorinit(&e, *slot, w, h, flags);
  if (qx_winbox_editoropen(&e, title ? title : "", x, y, whole)) {
    while (!e.leaving) pass(&e);
    qx_winbox_editorclose(&e);
  }
  qx_winbox_editorfree(&e);
  qx_winbox_texteditorcrunch(e.document, 2);
  *slot = e.document;
  return e.result;
}

int32_t qx_winbox_scripttexteditor(const char* title, qx_ttexteditor** slot, int32_t x, int32_t y, int32_t columns,
                                   int32_t rows, int32_t flags) {
  // A script names only documents that live; none resets the view.
  if (slot && *slot && !qx_winbox_texteditorislive(*slot)) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return 0;
  }
  return qx_winbox_texteditor(title, slot, x, y, columns, rows, flags);
}
