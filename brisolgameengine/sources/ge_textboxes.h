// ge_textboxes: where text stands on the two drawing screens.
//
// Whatever draws words for the player to read (a caption, a dialogue line,
// a card's words, a hint box) adds the box it covers, in screen pixels, with
// the drawing screen it went to. A screen that waits for a click places its
// own words clear of these boxes, then forgets them all: the next stop draws
// its own. The list keeps the last kGe_textboxes_capacity boxes, so screens
// that draw text every frame without waiting never make it grow.
//
// Calls: ge_morvatinwrapper (the drawing screen).
#pragma once

#include <cstdint>

struct ge_textbox {
  int32_t screen = 0;  // the drawing screen, 0 or 1
  int32_t x = 0, y = 0, w = 0, h = 0;
};

constexpr int32_t kGe_textboxes_capacity = 16;

// Adds a box on the current drawing screen; empty boxes and a box already
// kept are not added.
void ge_textboxes_add(int32_t x, int32_t y, int32_t w, int32_t h);
// The boxes kept, oldest first.
int32_t ge_textboxes_count();
const ge_textbox* ge_textboxes_get(int32_t index);
void ge_textboxes_clear();
// 1 when the two boxes share a pixel.
int32_t ge_textboxes_overlap(const ge_textbox& a, const ge_textbox& b);
