// ge_cursor_global: the game's pointer shapes (see ge_cursor_global.hpp).
#include "ge_cursor_global.hpp"

#include <string>

#include "ge_zerlan.hpp"
#include "qx_bitmap.h"

namespace {

struct builtin {
  const char* name;
  const char* frames[3];
  bool centred;  // hot spot at the centre of the first frame, else top-left
};

constexpr builtin kBuiltins[] = {
    {"default", {"bitmaps/n00_fg_fe11a.lmd"}, false},
    {"interaction", {"bitmaps/n00_fg_fe11b.lmd", "bitmaps/n00_fg_fe11c.lmd", "bitmaps/n00_fg_fe11d.lmd"}, true},
    {"zoom", {"bitmaps/n00_fg_fe12.lmd"}, true},
    {"take", {"bitmaps/n00_fg_fe13a.lmd", "bitmaps/n00_fg_fe13b.lmd", "bitmaps/n00_fg_fe13c.lmd"}, true},
    {"talk", {"bitmaps/n00_fg_fe14a.lmd", "bitmaps/n00_fg_fe14b.lmd", "bitmaps/n00_fg_fe14c.lmd"}, true},
};

// Exit pointers by direction: the picture number and the hot spot as
// quarters of the first frame's width and height.
struct exitpointer {
  const char* number;
  int32_t quarterx, quartery;
};

constexpr exitpointer kExits[] = {
    {"25", 1, 0}, {"31", 0, 1}, {"23", 1, 4}, {"21", 4, 1},
    {"26", 0, 0}, {"27", 3, 0}, {"24", 0, 3}, {"22", 3, 3},
};

}  // namespace

ge_cursor_global::ge_cursor_global() : cursors(ge_cursor::getinstance()) {}

void ge_cursor_global::init() {
  if (built) return;
  for (const builtin& b : kBuiltins) {
    ge_cursorshape* shape = new ge_cursorshape(b.name);
    if (!shape) continue;
    bool first = true;
    for (const char* file : b.frames) {
      if (!file) continue;
      qx_tbitmap* picture = qx_bitmap_load(file);
      if (!picture) continue;
      qx_bitmap_changesize(picture, ge_zerlan_scalex(qx_bitmap_getsizex(picture)), ge_zerlan_scaley(qx_bitmap_getsizey(picture)));
      // The hot spot: half the resized first frame's width and height.
      if (first && b.centred) shape->sethotspot(qx_bitmap_getsizex(picture) / 2, qx_bitmap_getsizey(picture) / 2);
      first = false;
      shape->addframe(picture);
    }
    lastbuiltin = cursors->addshape(shape);
    if (&b == &kBuiltins[0]) shape->animate();  // installs the default pointer
  }
  built = 1;
}

void ge_cursor_global::addexitcursor(const char* name, int32_t direction) {
  cursors->deleteshape(cursors->findshape(name));
  const exitpointer& e = kExits[direction >= 0 && direction < 8 ? direction : 3];
  ge_cursorshape* shape = new ge_cursorshape(name);
  if (!shape) return;
  const std::string stem = std::string("bitmaps/n00_fg_fe") + e.number;
  for (const char* letter : {"a", "b", "c"}) {
    qx_tbitmap* picture = qx_bitmap_load((stem + letter + ".lmd").c_str());
    if (!picture) continue;
    if (shape->getnbframe() == 0)
      shape->sethotspot(qx_bitmap_getsizex(picture) * e.quarterx / 4, qx_bitmap_getsizey(picture) * e.quartery / 4);
    shape->addframe(picture);
  }
  cursors->addshape(shape);
}

void ge_cursor_global::reset() {
  if (!built) return;
  for (int32_t i = cursors->getnbshape() - 1; i > lastbuiltin; --i) cursors->deleteshape(i);
  cursors->update();
}
