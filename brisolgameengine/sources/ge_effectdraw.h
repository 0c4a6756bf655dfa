// ge_effectdraw: the per-frame drawing of the full-screen effects.
//
// The iris and the fade redraw the whole back buffer every frame. Drawn
// through the screen's generic primitives that is about 1,100 clipped boxes
// a frame for the iris and a blend loop that expands and packs every
// channel for the fade; these routines write the same pixels straight into
// the RGB565 back buffer. With no back buffer they draw nothing, as the
// screen's primitives do.
//
// Calls: qx_screen, qx_bitmap.
#pragma once

#include <cstdint>

struct qx_tbitmap;

// Every pixel whose squared distance to the screen's centre (half the size,
// rounded down) is at least r * r becomes black; the others stay.
void ge_effectdraw_iris(int32_t r);

// The back buffer becomes the picture drawn at (0, 0) in the modulated copy
// mode with all three colour factors at level (0 to 255), as
// qx_screen_drawbitmap draws it; a picture that is not a raw 16-bit one of
// the screen's size goes through qx_screen_drawbitmap itself.
void ge_effectdraw_darken(qx_tbitmap* picture, int32_t level);
