// Menu records: titles with their items, as window menu bars and the
// full-screen menus use them.
#include <cstring>

#include "qx_mem.h"
#include "qx_str.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);
constexpr int32_t ktitlelength = 14;

template <class T>
T* grow(T* array, int32_t count) {
  return static_cast<T*>(qx_mem_realloc(array, static_cast<uint32_t>(count + 1) * sizeof(T), kSource, __LINE__));
}

}  // namespace

qx_twinboxmenu* qx_winbox_createmenu() {
  return static_cast<qx_twinboxmenu*>(qx_mem_clearalloc(sizeof(qx_twinboxmenu), kSource, __LINE__));
}

void qx_winbox_freemenu(qx_twinboxmenu* menu) {
  if (!menu) return;
  for (int32_t t = 0; t < menu->count; ++t) {
    qx_twinboxmenutitle& title = menu->titles[t];
    for (int32_t i = 0; i < title.itemcount; ++i) qx_mem_dealloc(title.items[i], kSource, __LINE__);
    if (title.items) qx_mem_dealloc(title.items, kSource, __LINE__);
  }
  if (menu->titles) qx_mem_dealloc(menu->titles, kSource, __LINE__);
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
