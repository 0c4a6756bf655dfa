// ge_itemlist: the items of the game and the records of those met in a run.
//
// Thirty items, each named by the picture file that shows it; the item id is
// the index into that table (the letter n and two digits at the start of a
// name say which level uses it). A record (ge_item) is made the first time
// an item is added to the item bar and kept, with its loaded picture, until
// the list is deleted; adding the same item again reuses its record. The
// item bar's sprite of a record, when the item is held, is linked from it.
//
// Calls: ge_frontend (quiet picture loading), qx_xarraytemplate, qx_str.
#pragma once

#include <cstdint>

#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"
#include "qx_xarraytemplate.hpp"

class ge_itemsprite;

inline constexpr int32_t GE_ITEM_COUNT = 30;  // ids 0..29
inline constexpr uint8_t GE_ITEM_NONE = 255;  // an empty place in the profile

// The picture file (and name) of item id; null outside 0..29.
const char* ge_item_file(int32_t id);

struct ge_item : qx_object {
  ge_itemsprite* sprite = nullptr;  // the bar's sprite while held, else null
  qx_bitmap* picture = nullptr;     // owned; null when the file is missing
  char name[512] = {};              // the table entry
  int32_t id = 0;
};

class ge_itemlist : public qx_singleton<ge_itemlist> {
 public:
  ge_itemlist() {}
  ~ge_itemlist() override;
  ge_itemlist(const ge_itemlist&) = delete;
  ge_itemlist& operator=(const ge_itemlist&) = delete;

  // Appends the record (the list owns it from then on); null is ignored.
  void add(ge_item* item);
  // The first record of that name (case ignored), or null.
  ge_item* find(const char* name) const;
  // The record of item id, made (its picture loaded) and appended when the
  // list has none of that name yet; null for an id outside 0..29 or when
  // memory runs out.
  ge_item* obtain(int32_t id);
  int32_t getnbitem() const { return items ? items->getnbcell() : 0; }

 private:
  qx_xarraytemplate<ge_item*>* items = nullptr;
};
