// ge_screenbutton: the buttons of the options and credits screens (see
// ge_screenbutton.hpp).
#include "ge_screenbutton.hpp"

#include "ge_button.hpp"
#include "ge_zerlan.hpp"
#include "qx_str.h"

namespace {

void scaledesign(qx_bitmap* b) {
  // On a screen 1280 wide, a picture 200 wide becomes 250. A picture that did not load is skipped.
  if (b) b->changesize(ge_zerlan_scalex(b->getsizex()), ge_zerlan_scaley(b->getsizey()));
}

}  // namespace

ge_button* ge_screenbutton_make(const char* stem, int32_t x, int32_t y, const char* sound) {
  auto* button = new ge_button();
  if (!button) return nullptr;
  char name[512];
  const char* ends[3] = {"a.lmd", "c.lmd", "b.lmd"};
  for (int32_t i = 0; i < 3; ++i) {
    // The 6 is the five-character ending plus the terminator. A stem too long for the buffer loads
    // no picture, but the button is still made.
    if (qx_str_getsize(stem) + 6 > static_cast<int32_t>(sizeof name)) break;
    qx_str_copy(name, stem);
    qx_str_append(name, ends[i]);
    if (i == 0) button->loadnormalbitmap(name);
    else if (i == 1) button->loadpressedbitmap(name);
    else button->loadhoverbitmap(name);
  }
  button->setposition(ge_zerlan_scalex(x), ge_zerlan_scaley(y));
  // Must come before the scaling below, which changes what getsizex and getsizey return: the
  // button's size is that of the picture as loaded, whatever the screen.
  if (qx_bitmap* normal = button->getnormalbitmap()) button->setsize(normal->getsizex(), normal->getsizey());
  scaledesign(button->getnormalbitmap());
  scaledesign(button->getpressedbitmap());
  scaledesign(button->gethoverbitmap());
  button->setsound(sound);
  button->slidein();
  return button;
}
