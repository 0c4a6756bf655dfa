/*
 * Maps item ids to picture files and keeps one record per item met, created on demand. obtain
 * turns the id into a file name, looks for a record of that name and otherwise builds one and
 * hands it to add, which takes ownership even when it fails. Records are freed together with the
 * list.
 */
#include "ge_itemlist.hpp"

#include "ge_frontend.hpp"
#include "ge_inventory.hpp"
#include "qx_str.h"

namespace {

// The position is the item id, so inserting or reordering entries changes what existing ids mean.
constexpr const char* kItemfiles[GE_ITEM_COUNT] = {
    "bitmaps/n02_de01_fg_cn01.lmd", "bitmaps/n02_de02_fg_cn01.lmd", "bitmaps/n02_de02_fg_cn02.lmd",
    "bitmaps/n02_de02_fg_cn03.lmd", "bitmaps/n02_de02_fg_cn04.lmd", "bitmaps/n03_de02_fg_cn01.lmd",
    "bitmaps/n03_de02_fg_cn02.lmd", "bitmaps/n04_de02_fg_cn01.lmd", "bitmaps/n04_de02_fg_cn02.lmd",
    "bitmaps/n08_de01_fg_cn01.lmd", "bitmaps/n08_de01_fg_cn02.lmd", "bitmaps/n08_de01_fg_cn03.lmd",
    "bitmaps/n09_de01_fg_cn04.lmd", "bitmaps/n09_de01_fg_cn03.lmd", "bitmaps/n09_de01_fg_cn09.lmd",
    "bitmaps/n09_de01_fg_cn07.lmd", "bitmaps/n09_de01_fg_cn05.lmd", "bitmaps/n09_de01_fg_cn08.lmd",
    "bitmaps/n09_de01_fg_cn02.lmd", "bitmaps/n09_de01_fg_cn06.lmd", "bitmaps/n09_de01_fg_cn01.lmd",
    "bitmaps/n09_de01_fg_cn10.lmd", "bitmaps/n09_de02_fg_cn01.lmd", "bitmaps/n10_de02_fg_cn01.lmd",
    "bitmaps/n10_de02_fg_cn02.lmd", "bitmaps/n10_de02_fg_cn03.lmd", "bitmaps/n10_de02_fg_cn04.lmd",
    "bitmaps/n10_de01_fg_cn01.lmd", "bitmaps/n11_de01_fg_cn01.lmd", "bitmaps/n11_de01_fg_cn02.lmd",
};

}  // namespace

const char* ge_item_file(int32_t id) { return id >= 0 && id < GE_ITEM_COUNT ? kItemfiles[id] : nullptr; }

ge_itemlist::~ge_itemlist() {
  for (int32_t i = 0; i < getnbitem(); ++i) {
    ge_item* item = *items->get(i);
    if (item->sprite) {
      // The bar outlives the list: its sprite keeps nothing of the record.
      item->sprite->item = nullptr;
      // Cleared before the picture is freed below, or the sprite would be left pointing at freed
      // memory.
      item->sprite->picture = nullptr;
    }
    if (item->picture) item->picture->free();
    delete item;
  }
  if (items) items->free();
}

void ge_itemlist::add(ge_item* item) {
  if (!item) return;
  if (!items) items = qx_xarraytemplate<ge_item*>::create();
  // The count before and after shows whether the append worked; if it did not grow, the record is
  // freed here, so callers must not use their pointer after add.
  const int32_t before = getnbitem();
  if (items) items->append(item);
  if (getnbitem() > before) return;
  // The list could not grow: the record is not kept.
  if (item->picture) item->picture->free();
  delete item;
}

ge_item* ge_itemlist::find(const char* name) const {
  for (int32_t i = 0; i < getnbitem(); ++i) {
    ge_item* item = *items->get(i);
    if (qx_str_cmpcase(item->name, name) == 0) return item;
  }
  return nullptr;
}

ge_item* ge_itemlist::obtain(int32_t id) {
  const char* file = ge_item_file(id);
  if (!file) return nullptr;
  if (ge_item* known = find(file)) return known;
  ge_item* item = new ge_item;
  if (!item) return nullptr;
  qx_str_copy(item->name, file);
  item->id = id;
  // A record is kept even when its picture is null, so a missing file is not tried again on later
  // calls.
  item->picture = ge_frontend_load(file);
  add(item);
  // Looked up again instead of returning item, which add may have deleted; the result is then
  // null.
  return find(file);
}
