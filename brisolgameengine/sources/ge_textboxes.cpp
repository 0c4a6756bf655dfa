// ge_textboxes: where text stands on the two drawing screens (see
// ge_textboxes.h).
#include "ge_textboxes.h"

#include "ge_morvatinwrapper.hpp"

namespace {

ge_textbox boxes[kGe_textboxes_capacity];
int32_t count = 0;

}  // namespace

void ge_textboxes_add(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  const ge_textbox box{ge_morvatinwrapper_getscreen(), x, y, w, h};
  // A box drawn again (a text typing itself, a frame drawn anew) is kept once.
  for (int32_t i = 0; i < count; ++i)
    if (boxes[i].screen == box.screen && boxes[i].x == x && boxes[i].y == y && boxes[i].w == w && boxes[i].h == h)
      return;
  if (count == kGe_textboxes_capacity) {
    for (int32_t i = 1; i < count; ++i) boxes[i - 1] = boxes[i];
    --count;
  }
  boxes[count++] = box;
}

int32_t ge_textboxes_count() { return count; }

const ge_textbox* ge_textboxes_get(int32_t index) { return index >= 0 && index < count ? &boxes[index] : nullptr; }

void ge_textboxes_clear() { count = 0; }

int32_t ge_textboxes_overlap(const ge_textbox& a, const ge_textbox& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h ? 1 : 0;
}
