// Menu records: titles with their items, as window menu bars and the
// full-screen menus use them; the menu bar along the top of the screen and
// the drop-down lists, which save and restore the whole back buffer around
// themselves so that nothing under a list is ever damaged.
#include <algorithm>
#include <cstring>
#include <string>

#include "qx_mem.h"
#include "qx_liveset.h"
#include "qx_lowmem.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"
#include "qx_winboxwrap.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);
constexpr int32_t ktitlelength = 14;

template <class T>
T* grow(T* array, int32_t count) {
  return static_cast<T*>(qx_mem_realloc(array, static_cast<uint32_t>(count + 1) * sizeof(T), kSource, __LINE__));
}

struct argb {
  int32_t a, r, g, b;
};
argb colour(int32_t index) {
  argb c{};
  qx_winbox_getcolorargb(index, &c.a, &c.r, &c.g, &c.b);
  return c;
}

void box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha, argb c, int32_t mode) {
  qx_screen_drawbox(x, y, w, h, alpha, c.r, c.g, c.b, mode, 255, 255, 255, 255);
}

// The width of a title's item rows: 14 cells, or the widest item as the
// font measures it, so that every item shows whole.
int32_t rowwidth(const qx_twinboxmenutitle& t) {
  int32_t width = 14 * qx_winbox_getfontsizex(2);
  for (int32_t i = 0; i < t.itemcount; ++i)
    if (qx_str_cmp(t.items[i], QX_WINBOX_MENUSEPARATOR) != 0)
      width = std::max(width, qx_winbox_getfonttextsize(2, t.items[i]));
  return width;
}

// What of a title's list the screen holds at (x, y), its shadow included:
// the rows' width, no wider than the screen right of x (but not under 14
// cells), and the rows shown. When the items do not all fit, the last row
// shown is the mark of the cut, which chooses nothing.
struct listshape {
  int32_t width, rows;
  bool cut;
};
listshape shape(const qx_twinboxmenutitle& t, int32_t x, int32_t y) {
  const int32_t cw = qx_winbox_getfontsizex(2), ch = std::max(qx_winbox_getfontsizey(2), 1);
  const int32_t width = std::max(std::min(rowwidth(t), qx_screen_getsizex() - x - 26), 14 * cw);
  const int32_t room = std::max((qx_screen_getsizey() - y - 27) / ch, 1);
  return {width, std::min(t.itemcount, room), t.itemcount > room};
}

// Row i of a list drawn at (x, y), its rows that wide, holds the mouse.
bool onrow(int32_t width, int32_t x, int32_t y, int32_t i) {
  int32_t ch = qx_winbox_getfontsizey(2);
  int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy(), row = y + 10 + i * ch;
  return mx >= x + 10 && mx <= x + width + 10 && my >= row && my <= row + ch - 1;
}

// The drop-down list of a title at (x, y): shadow, an opaque body (nothing
// under it shows through the items), the highlighted row under the mouse
// and the items; an item wider than the rows is cut, marked.
void drawlist(const qx_twinboxmenutitle& t, int32_t x, int32_t y) {
  int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2);
  const listshape s = shape(t, x, y);
  int32_t rows = s.width, width = rows + 20, height = ch * s.rows + 20;
  box(x + 6, y + 7, width, height, 64, argb{}, 8);
  box(x, y + 1, width, height, 255, colour(1), 8);
  box(x + 1, y + 2, width - 2, height - 2, 255, colour(0), 8);
  qx_tbitmap* select = qx_winbox_getskin(QX_WB_SKIN_SUBMENUSELECT);
  for (int32_t i = 0; i < s.rows - (s.cut ? 1 : 0); ++i) {
    int32_t row = y + 10 + i * ch;
    if (select && onrow(rows, x, y, i))
      for (int32_t px = x + 2; px <= x + rows + 17; ++px) qx_screen_drawbitmap(px, row, select, 0, 255, 255, 255, 255);
  }
  for (int32_t i = 0; i < s.rows; ++i) {
    const char* item = s.cut && i == s.rows - 1 ? QX_WINBOX_CUTMARK : t.items[i];
    int32_t row = y + 10 + i * ch, length = qx_str_getsize(item);
    if (qx_str_cmp(item, QX_WINBOX_MENUSEPARATOR) == 0) {
      argb dark = colour(1), light = colour(3);
      box(x + 9, row + cw / 2, rows + 2, 1, dark.a, dark, 0);
      box(x + 9, row + cw / 2 + 1, rows + 2, 1, light.a, light, 0);
    } else if (length > 0 && item[length - 1] == '>') {
      char whole[512] = {};
      std::memcpy(whole, item, static_cast<size_t>(std::min(length - 1, 511)));
      const std::string text = qx_winbox_cuttext(whole, 2, rows - qx_winbox_getfonttextsize(2, ">"));
      const int32_t after = qx_winbox_getfonttextsize(2, text.c_str());
      qx_winbox_printfont(text.c_str(), x + 10, row, 2, qx_winbox_getcolor4());
      qx_winbox_printfont(">", x + 10 + (text == whole ? std::max((length - 1) * cw, after) : after), row, 2,
                          qx_winbox_getcolor4());
    } else {
      qx_winbox_printfont(qx_winbox_cuttext(item, 2, rows).c_str(), x + 10, row, 2, qx_winbox_getcolor4());
    }
  }
}

// A copy of the whole back buffer, put back and freed by restore.
uint8_t* savescreen() {
  auto* screen = static_cast<uint8_t*>(qx_screen_getbuffer());
  int32_t size = qx_screen_getsize();
  if (!screen || size <= 0) return nullptr;
  auto* copy = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(size), kSource, __LINE__));
  if (copy) std::memcpy(copy, screen, static_cast<size_t>(size));
  return copy;
}
void putscreen(const uint8_t* copy) {
  if (auto* screen = static_cast<uint8_t*>(qx_screen_getbuffer()))
    std::memcpy(screen, copy, static_cast<size_t>(qx_screen_getsize()));
}
void restorescreen(uint8_t* copy) {
  putscreen(copy);
  qx_mem_dealloc(copy, kSource, __LINE__);
}

}  // namespace

namespace {
// The menus made and not freed (qx_winbox_findmenu).
QX_LIVESET(menus, "qx_winbox")
}  // namespace

qx_twinboxmenu* qx_winbox_createmenu() {
  auto* menu = static_cast<qx_twinboxmenu*>(qx_mem_clearalloc(sizeof(qx_twinboxmenu), kSource, __LINE__));
  if (menu && !menus().add(menu)) {
    qx_mem_dealloc(menu, kSource, __LINE__);
    qx_lowmem_noteshortage();
    return nullptr;
  }
  return menu;
}

qx_twinboxmenu* qx_winbox_findmenu(const void* address) {
  return menus().has(address) ? static_cast<qx_twinboxmenu*>(const_cast<void*>(address)) : nullptr;
}

void qx_winbox_freemenu(qx_twinboxmenu* menu) {
  if (!menu) return;
  for (int32_t t = 0; t < menu->count; ++t) {
    qx_twinboxmenutitle& title = menu->titles[t];
    for (int32_t i = 0; i < title.itemcount; ++i) qx_mem_dealloc(title.items[i], kSource, __LINE__);
    if (title.items) qx_mem_dealloc(title.items, kSource, __LINE__);
  }
  if (menu->titles) qx_mem_dealloc(menu->titles, kSource, __LINE__);
  menus().remove(menu);
  qx_mem_dealloc(menu, kSource, __LINE__);
}

void qx_winbox_addmenu(qx_twinboxmenu* menu, const char* title, const char* item) {
  if (!menu || !title || !item) return;
  int32_t t = 0;
  while (t < menu->count && qx_str_cmpcase(menu->titles[t].title, title) != 0) ++t;
  if (t == menu->count) {
    qx_twinboxmenutitle* titles = grow(menu->titles, menu->count);
    if (!titles) return;
    menu->titles = titles;
    menu->titles[t] = qx_twinboxmenutitle{};
    qx_str_copy(menu->titles[t].title, title);
    menu->titles[t].title[ktitlelength] = 0;
    ++menu->count;
  } else if (qx_str_cmp(item, QX_WINBOX_MENUSEPARATOR) != 0) {
    // No item twice under one title; separators may repeat.
    for (int32_t i = 0; i < menu->titles[t].itemcount; ++i)
      if (qx_str_cmpcase(menu->titles[t].items[i], item) == 0) return;
  }
  qx_twinboxmenutitle& entry = menu->titles[t];
  char** items = grow(entry.items, entry.itemcount);
  if (!items) return;
  entry.items = items;
  // Items are kept whole, whatever their length.
  size_t length = std::strlen(item);
  char* copy = static_cast<char*>(qx_mem_clearalloc(static_cast<uint32_t>(length + 1), kSource, __LINE__));
  if (!copy) return;
  std::memcpy(copy, item, length);
  entry.items[entry.itemcount++] = copy;
}

int32_t qx_winbox_getmenu(qx_twinboxmenu* menu, const char* title, const char* item) {
  if (!menu || !title || !item) return -1;
  for (int32_t t = 0; t < menu->count; ++t) {
    const qx_twinboxmenutitle& entry = menu->titles[t];
    if (entry.itemcount == 0 || qx_str_cmpcase(entry.title, title) != 0) continue;
    if (!item[0]) return t * 256;
    for (int32_t i = 0; i < entry.itemcount; ++i)
      if (qx_str_cmpcase(entry.items[i], item) == 0) return t * 256 + i + 1;
  }
  return -1;
}

// ---- The screen-top menu bar and drop-down lists ----

void qx_winbox_drawmenu(qx_twinboxmenu* menu) {
  int32_t cw = qx_winbox_getfontsizex(2);
  if (!qx_winbox_installed() || !menu || cw <= 0) return;
  int32_t sx = qx_screen_getsizex();
  int32_t perpage = std::max((sx - 16) / (7 * cw), 1);
  qx_winbox_setmenutitlesperpage(perpage);
  if (qx_tbitmap* bar = qx_winbox_getskin(QX_WB_SKIN_MAINMENU))
    for (int32_t x = 0; x < sx; ++x) qx_screen_drawbitmap(x, 0, bar, 0, 255, 255, 255, 255);
  // The sunken square of the system corner.
  argb dark = colour(1), light = colour(3);
  auto pixel = [](int32_t x, int32_t y, argb c) { qx_screen_drawpixel(x, y, c.a, c.r, c.g, c.b, 8, 128, 255, 255, 255); };
  for (int32_t y : {4, 5})
    for (int32_t x = 2; x <= 11; ++x) pixel(x, y, dark);
  for (int32_t y = 5; y <= 12; ++y)
    for (int32_t x : {2, 3}) pixel(x, y, dark);
  for (int32_t y = 5; y <= 12; ++y)
    for (int32_t x : {11, 12}) pixel(x, y, light);
  for (int32_t y : {12, 13})
    for (int32_t x = 3; x <= 12; ++x) pixel(x, y, light);
  int32_t page = qx_winbox_getmenupage(), first = page * perpage;
  if (first >= menu->count) {
    page = std::max(page - 1, 0);
    qx_winbox_setmenupage(page);
    first = page * perpage;
  }
  for (int32_t k = std::max(first, 0); k < std::min(menu->count, first + perpage); ++k) {
    const char* title = menu->titles[k].title;
    int32_t x = 17 + (k - first) * (7 * cw + 3) + 7 * cw / 2 - qx_str_getsize(title) * cw / 2;
    qx_winbox_printfontextended(title, x, 4, 2, qx_winbox_getcolor4(), qx_winbox_getcolor0(), -1, 8);
  }
}

int32_t qx_winbox_rollmenu(qx_twinboxmenu* menu, int32_t code, int32_t x, int32_t y) {
  if (!qx_winbox_installed() || !menu) return 0;
  int32_t t = code / 256;
  if (t < 0 || t >= menu->count) return 0;
  uint8_t* saved = savescreen();
  if (!saved) return 0;
  const qx_twinboxmenutitle& title = menu->titles[t];
  int32_t chosen = 0;
  for (;;) {
    putscreen(saved);
    drawlist(title, x, y);
    qx_mouse_displaydynamic();
    if (qx_mouse_getleftbutton() == 1 || qx_mouse_getmiddlebutton() == 1 || qx_mouse_getrightbutton() == 1) break;
    if (qx_winbox_unanswerable(title.title)) {
      restorescreen(saved);
      return 0;
    }
  }
  // The mark of a cut list chooses nothing.
  const listshape s = shape(title, x, y);
  if (qx_mouse_getleftbutton() == 1)
    for (int32_t i = 0; i < s.rows - (s.cut ? 1 : 0) && !chosen; ++i)
      if (onrow(s.width, x, y, i)) chosen = i + 1;
  restorescreen(saved);
  return chosen;
}

int32_t qx_winbox_rollchildmenu(qx_twinboxmenu* menu, int32_t code, qx_twinboxmenu* child, int32_t childcode) {
  if (!qx_winbox_installed() || !menu) return 0;
  uint8_t* saved = savescreen();
  if (!saved) return 0;
  int32_t t = code / 256, s = 7 * qx_winbox_getfontsizex(2) + 3;
  if (t >= 0 && t < menu->count) drawlist(menu->titles[t], 17 + t * s, 18);
  int32_t chosen = qx_winbox_rollmenu(child, childcode, 17 + (t + 2) * s, qx_mouse_getposy() - 12);
  restorescreen(saved);
  return chosen;
}
