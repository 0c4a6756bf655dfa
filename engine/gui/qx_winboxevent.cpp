// The window event step: the mouse turned into a window's answer. It owns
// the title bar (the system menu "Winbox", the close box, dragging over a
// save-under), the window's menu bar, and the gadgets that edit their
// caller's variables by themselves (check boxes, inputs, colour fields,
// scrollers), so that a dialog only looks at its buttons.
//
// The blocking step waits for a click, unless none can come; the dynamic
// step looks at the mouse once and, between clicks, follows a held button
// along a scroller's thumb.
#include <algorithm>
#include <climits>
#include <string>

#include "qx_driver.h"
#include "qx_morvatinentry.h"
#include "qx_mouse.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

// Returned by the content step when the blocking step is to wait again.
constexpr int32_t kagain = INT32_MIN;

int32_t buttonhalf() { return qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON)) / 2; }
int32_t buttonheight() { return qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON)); }

void setout(int32_t* ox, int32_t* oy, int32_t x, int32_t y) {
  if (ox) *ox = x;
  if (oy) *oy = y;
}

int32_t contentx(const qx_twbwindow* w) { return qx_mouse_getposx() - w->x - w->border; }
int32_t contenty(const qx_twbwindow* w) { return qx_mouse_getposy() - w->y - w->titleheight; }

bool incontent(const qx_twbwindow* w) {
  int32_t x = contentx(w), y = contenty(w);
  return x >= 0 && y >= 0 && x < w->width && y < w->height;
}

// A click the step answers: the left button freshly pressed anywhere, the
// right one inside the content.
bool clicked(const qx_twbwindow* w) {
  return qx_mouse_getleftbutton() == 1 || (qx_mouse_getrightbutton() == 1 && incontent(w));
}

bool under(const qx_twbressource& g, int32_t x, int32_t y) {
  return x >= g.x && x <= g.x + g.width && y >= g.y && y <= g.y + g.height;
}

// The system menu dropped down at the mouse; true when "Close" was chosen.
bool systemmenu() {
  qx_twinboxmenu* m = qx_winbox_createmenu();
  for (const char* item : {"System", "Consol", "Options", QX_WINBOX_MENUSEPARATOR, "Close"})
    qx_winbox_addmenu(m, "Winbox", item);
  int32_t item = qx_winbox_rollmenu(m, 0, qx_mouse_getposx(), qx_mouse_getposy());
  bool close = false;
  if (item > 0) {
    if (item == qx_winbox_getmenu(m, "Winbox", "System")) {
      qx_winbox_system();
    } else if (item == qx_winbox_getmenu(m, "Winbox", "Consol")) {
      qx_winbox_consol(-1, -1);
    } else if (item == qx_winbox_getmenu(m, "Winbox", "Options")) {
      qx_morvatinentry_option();
    } else if (item == qx_winbox_getmenu(m, "Winbox", "Close")) {
      qx_mouse_setleftbutton(2);
      close = true;
    }
  }
  qx_winbox_freemenu(m);
  return close;
}

// Moves the window with the mouse while a button is held.
void drag(qx_twbwindow* w) {
  int32_t grabx = qx_mouse_getposx() - w->x, graby = qx_mouse_getposy() - w->y;
  while ((qx_mouse_getleftbutton() != 0 || qx_mouse_getrightbutton() != 0) && qx_driver_isinputpossible()) {
    int32_t x = (w->flags & 2) ? w->x : qx_mouse_getposx() - grabx;
    int32_t y = (w->flags & 4) ? w->y : qx_mouse_getposy() - graby;
    qx_winbox_windowsetpos(w, x, y);
    qx_winbox_windowdisplay(w);
    qx_mouse_displaydynamic();
  }
}

// A click on the window's menu bar: kagain when it chose nothing, the menu
// code otherwise; 0 when the click is not on the bar.
int32_t menubar(qx_twbwindow* w, bool* onbar) {
  *onbar = false;
  int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2);
  int32_t my = qx_mouse_getposy(), mx = qx_mouse_getposx();
  if (!w->menu || my > w->y + w->titleheight + ch + 2) return 0;
  *onbar = true;
  if (cw <= 0) return kagain;
  int32_t first = qx_winbox_getmenupage() * qx_winbox_getmenutitlesperpage();
  int32_t last = std::min(w->menu->count, first + (w->width - 16) / (7 * cw));
  for (int32_t k = std::max(first, 0); k < last; ++k) {
    int32_t x = w->x + w->border + 5 + (k - first) * (7 * cw + 3);
    if (mx < x || mx > x + 7 * cw) continue;
    int32_t item = qx_winbox_rollmenu(w->menu, k * 256, x, w->y + w->titleheight + ch + 4);
    return item ? k * 256 + item : kagain;
  }
  return kagain;
}

void clampscroller(const qx_twbressource& g) {
  int32_t& v = *g.valueptr;
  if (v > *g.maximumptr - 1) v = *g.maximumptr - 1;
  if (v < *g.minimumptr) v = *g.minimumptr;
}

// The value under a thumb position along the scroller.
int32_t thumbvalue(const qx_twbressource& g, int32_t along) {
  int64_t minimum = *g.minimumptr, maximum = *g.maximumptr;
  return static_cast<int32_t>((int64_t{along} - 58) * (maximum - minimum) / 50 + minimum);
}

bool scrolling(const qx_twbressource& g) {
  return (g.type == QX_WB_HSCROLLER || g.type == QX_WB_VSCROLLER) && g.valueptr && g.minimumptr && g.maximumptr;
}

// Zones of a scroller along its length, from its own origin, inclusive.
struct zone {
  int32_t from, to;
};
bool within(int32_t v, zone z) { return v >= z.from && v <= z.to; }

// The point (relative to the gadget) across and along a scroller.
void scrolleraxes(const qx_twbressource& g, int32_t x, int32_t y, int32_t* across, int32_t* along) {
  bool horizontal = g.type == QX_WB_HSCROLLER;
  *across = horizontal ? y : x;
  *along = horizontal ? x : y;
}

zone thumbzone(const qx_twbressource& g) { return {52, g.type == QX_WB_HSCROLLER ? 114 : 116}; }
zone thumbacross(const qx_twbressource& g, bool dynamic) {
  return {dynamic && g.type == QX_WB_VSCROLLER ? 1 : 2, 18};
}

void scrollerclick(qx_twbwindow* w, qx_twbressource& g, int32_t x, int32_t y, bool dynamic) {
  if (!scrolling(g)) return;
  int32_t across = 0, along = 0;
  scrolleraxes(g, x, y, &across, &along);
  bool vertical = g.type == QX_WB_VSCROLLER;
  int32_t& value = *g.valueptr;
  if (within(across, {2, 18})) {
    zone minusone = {vertical && !dynamic ? 1 : 2, 22};
    if (within(along, minusone)) value -= 1;
    else if (within(along, {26, 46})) value -= g.value;
    else if (within(along, {120, 140})) value += g.value;
    else if (within(along, {144, 164})) value += 1;
  }
  if (within(across, thumbacross(g, dynamic)) && within(along, thumbzone(g))) {
    value = thumbvalue(g, along);
    clampscroller(g);
    // Blocking: the thumb follows the mouse while the button stays down.
    while (!dynamic && qx_mouse_getleftbutton() != 0 && qx_driver_isinputpossible()) {
      qx_mouse_displaydynamic();
      int32_t ax = 0, al = 0;
      scrolleraxes(g, contentx(w) - g.x, contenty(w) - g.y, &ax, &al);
      int32_t before = value;
      value = thumbvalue(g, al);
      clampscroller(g);
      if (value != before) qx_winbox_windowdisplay(w);
    }
  }
  clampscroller(g);
  if (!dynamic && g.intptr) *g.intptr = value;
}

void editinput(qx_twbwindow* w, qx_twbressource& g, bool dynamic) {
  int32_t white = qx_winbox_getcolor4(), black = qx_winbox_getcolor0();
  bool password = g.type == QX_WB_PASSWORD;
  if (!g.intptr) {
    if (!g.textptr) return;
    if (password) qx_winbox_windowinputpassword(w, g.textptr, g.maximum, g.x + 3, g.y + 3, white, 1, black);
    else qx_winbox_windowinput(w, g.textptr, g.maximum, g.x + 3, g.y + 3, white, 1, black);
    return;
  }
  char text[512] = {};
  qx_str_inttodec(text, *g.intptr);
  int32_t shown = ((g.width - 6) >> 3) - 2;
  if (password) qx_winbox_windowinputpassword(w, text, shown, g.x + 3, g.y + 3, white, 1, black);
  else qx_winbox_windowinput(w, text, shown, g.x + 3, g.y + 3, white, 1, black);
  int32_t value = qx_str_dectoint(text);
  if (!dynamic) value = std::max(g.minimum, std::min(value, g.maximum));
  *g.intptr = value;
}

int32_t readint(const int32_t* p) { return p ? *p : 0; }

// The built-in behaviour of a gadget hit at content (x, y).
void behave(qx_twbwindow* w, qx_twbressource& g, int32_t x, int32_t y, bool dynamic) {
  switch (g.type) {
    case QX_WB_CHECKBOX:
    case QX_WB_INVCHECKBOX:
      if (!g.intptr) break;
      if (g.mask) *g.intptr ^= g.mask;
      else *g.intptr = *g.intptr == g.value ? 0 : g.value;
      break;
    case QX_WB_INPUT:
    case QX_WB_PASSWORD:
      editinput(w, g, dynamic);
      break;
    case QX_WB_COLOR:
      qx_winbox_selectcolor(g.alphaptr, g.redptr, g.greenptr, g.blueptr);
      qx_bitmap_drawbox(w->content, g.x + 2, g.y + 2, g.width - 4, g.height - 4, 255, readint(g.redptr),
                        readint(g.greenptr), readint(g.blueptr), 0, 255, 255, 255, 255);
      break;
    case QX_WB_HSCROLLER:
    case QX_WB_VSCROLLER:
      scrollerclick(w, g, x - g.x, y - g.y, dynamic);
      break;
    default:
      break;
  }
}

// Steps 6 to 8: outside the content, the menu bar, the gadgets.
int32_t contentstep(qx_twbwindow* w, int32_t* ox, int32_t* oy, bool dynamic) {
  if (!incontent(w)) {
    setout(ox, oy, -1, -1);
    return 0;
  }
  bool onbar = false;
  int32_t code = menubar(w, &onbar);
  if (onbar) {
    if (code == kagain && !dynamic) return kagain;
    setout(ox, oy, -1, -1);
    return code == kagain ? 0 : code;
  }
  int32_t x = contentx(w), y = contenty(w);
  setout(ox, oy, x, y);
  bool left = qx_mouse_getleftbutton() == 1;
  for (int32_t i = 0; i < w->count; ++i) {
    if (!left || !under(w->gadgets[i], x, y)) {
      w->gadgets[i].activated = 0;
      continue;
    }
    w->gadgets[i].activated = 1;
    behave(w, w->gadgets[i], x, y, dynamic);
    if (!dynamic) qx_winbox_windowdisplay(w);
  }
  return 0;
}

// Between clicks: a held left button moves the thumbs under it.
void track(qx_twbwindow* w) {
  if (qx_mouse_getleftbutton() != 2 || !incontent(w)) return;
  int32_t x = contentx(w), y = contenty(w);
  for (int32_t i = 0; i < w->count; ++i) {
    qx_twbressource& g = w->gadgets[i];
    if (!scrolling(g) || !under(g, x, y)) continue;
    int32_t across = 0, along = 0;
    scrolleraxes(g, x - g.x, y - g.y, &across, &along);
    if (!within(across, thumbacross(g, true)) || !within(along, thumbzone(g))) continue;
    *g.valueptr = thumbvalue(g, along);
    clampscroller(g);
  }
}

int32_t step(qx_twbwindow* w, int32_t* ox, int32_t* oy, bool dynamic) {
  if (!qx_winbox_installed() || !w) return -1;
  qx_winbox_windowcheckcells(w);
  for (;;) {
    if (!dynamic) {
      for (;;) {
        qx_mouse_display();
        if (clicked(w)) break;
        if (qx_winbox_unanswerable(w->title)) return -1;
      }
    } else if (!clicked(w)) {
      track(w);
      setout(ox, oy, -1, -1);
      return 0;
    }
    int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
    bool left = qx_mouse_getleftbutton() == 1, titlebar = !(w->flags & 1);
    int32_t half = buttonhalf(), height = buttonheight(), frame = qx_winbox_windowgetframesizex(w);
    if (titlebar && left && mx >= w->x && mx <= w->x + half && my >= w->y && my <= w->y + height) {
      if (systemmenu()) return -1;
      // The press that chose from the menu (or closed it) was the menu's:
      // the gadgets under it do not take it as a click.
      if (qx_mouse_getleftbutton() == 1) qx_mouse_setleftbutton(2);
      if (!dynamic) continue;
    } else {
      if (titlebar && left && mx >= w->x + frame - half - 1 && mx <= w->x + frame - 1 && my >= w->y &&
          my <= w->y + height) {
        qx_mouse_setleftbutton(2);
        return -1;
      }
      bool strip = titlebar && mx > w->x && mx <= w->x + w->width && my > w->y && my <= w->y + w->titleheight - 2;
      bool movable = !dynamic || (w->flags & 6) != 6;
      if ((qx_mouse_getrightbutton() == 1 || strip) && movable) {
        drag(w);
        setout(ox, oy, -2, -2);
        return 0;
      }
    }
    int32_t result = contentstep(w, ox, oy, dynamic);
    if (result != kagain) return result;
  }
}

}  // namespace

int32_t qx_winbox_windowtest(qx_twbwindow* w, int32_t* x, int32_t* y) { return step(w, x, y, false); }

int32_t qx_winbox_windowtestdynamic(qx_twbwindow* w, int32_t* x, int32_t* y) { return step(w, x, y, true); }

int32_t qx_winbox_unanswerable(const char* what) {
  if (qx_driver_isinputpossible()) return 0;
  qx_winbox_printconsol((std::string(what && what[0] ? what : "Dialog") + " cancelled: no input can come.").c_str());
  return 1;
}
