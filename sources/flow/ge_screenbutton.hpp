// ge_screenbutton: the buttons of the options and credits screens.
//
// A button that loads its normal, pressed and hover pictures from files,
// takes the size of its normal picture as loaded, then has its pictures
// resized from the 1024 x 768 design screen, sits at a design position,
// clicks with a sound and slides in.
//
// Calls: ge_button, ge_zerlan (design scaling), qx_bitmap.
#pragma once

#include <cstdint>

class ge_button;

// Files stem + "a.lmd" (normal), "c.lmd" (pressed), "b.lmd" (hover); null
// when the button cannot be made. The caller deletes it.
ge_button* ge_screenbutton_make(const char* stem, int32_t x, int32_t y, const char* sound);
