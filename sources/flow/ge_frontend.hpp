// ge_frontend: the pieces the front-end screens are built from.
//
// Pictures loaded quietly (a missing one is null and nothing is printed),
// the page module of a file name, a button laid over a page zone, and the
// drawn signature: a 48 x 24 picture of the profile record, blank white
// when made, shown enlarged in a zone.
//
// Calls: the module manager (module list), ge_page (zones), ge_button,
// ge_zerlan (design scaling), qx_bitmap, qx_filememory, qx_dsp, qx_screen.
#pragma once

#include <cstdint>

#include "ge_vec2d.hpp"
#include "qx_bitmap.hpp"

class ge_button;
class ge_page;

// A picture file read through a memory file of its name; null when it
// cannot be loaded.
qx_bitmap* ge_frontend_load(const char* name);
// The same, resized from the 1024 x 768 design screen to the screen.
qx_bitmap* ge_frontend_loadscaled(const char* name);
// The drawing screen's pixels in a new 16-bit picture of the screen's size
// (the modal screens that draw over the scene put them back when they
// close); null when it cannot be made.
qx_bitmap* ge_frontend_savescreen(const char* name);
// Frees the picture (when there is one) and clears the handle.
void ge_frontend_free(qx_bitmap** picture);

// The loaded page of that file name, or null.
ge_page* ge_frontend_findpage(const char* name);

// A page zone's edges in screen pixels; all 0 when the page or the zone is
// missing.
struct ge_frontendzone {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  ge_vec2d origin() const { return ge_vec2d(left, top); }
  ge_vec2d size() const { return ge_vec2d(right - left, bottom - top); }
};
ge_frontendzone ge_frontend_getzone(const ge_page* page, const char* zone);

// A button over the zone: at its left and top edges with the normal
// picture's size (alpha threshold -1, no click sound yet), the pressed
// picture set. With fit 1 the zone's right and bottom edges become left +
// width and top + height of the normal picture, so the page's click test
// matches the button. The pictures stay the caller's.
ge_button* ge_frontend_zonebutton(ge_page* page, const char* zone, qx_bitmap* normal, qx_bitmap* pressed, int32_t fit);
// A button of the normal picture at a screen position, the pressed one set.
ge_button* ge_frontend_button(ge_vec2d position, qx_bitmap* normal, qx_bitmap* pressed);

// A 48 x 24, 16-bit signature picture filled white.
qx_bitmap* ge_frontend_newsignature(const char* name);
// Fills the 48 x 24 signature white (blend mode, full alpha).
void ge_frontend_whiten(qx_bitmap* picture);
// A 16-bit picture of a zone's size; null for a zone narrower or lower than
// one pixel, which shows nothing.
qx_bitmap* ge_frontend_newzonepicture(const char* name, ge_vec2d size);
// Enlarges the signature into the zone picture (nearest pixel) and draws
// that at the position of the drawing screen.
void ge_frontend_drawsignature(qx_bitmap* signature, qx_bitmap* zonepicture, ge_vec2d position);
// A picture drawn on the drawing screen in blend mode with full factors.
void ge_frontend_draw(qx_bitmap* picture, int32_t x, int32_t y);
