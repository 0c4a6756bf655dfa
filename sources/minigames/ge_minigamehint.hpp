// ge_minigamehint: what a minigame says while it is played.
//
// A white band at a design-unit point holding the words of a locale key in
// font 0, dark, wrapped to a number of glyph cells; under it, for a timed
// minigame, a second band with the time left ("Time left: 12 s", the key
// "mgtime01" followed by the whole seconds left, rounded up). Drawn into
// the current drawing screen every frame, over the minigame's picture.
//
// Calls: ge_font, ge_subtitle, ge_zerlan (design-screen scaling),
// qx_screen.
#pragma once

#include <cstdint>

// The seconds shown for that many milliseconds left: rounded up, 0 once
// the time is out.
int32_t ge_minigamehint_seconds(int32_t msleft);
// The band of the key's words with its top-left corner at design (x, y),
// wrapped to cells glyph widths, then, when msleft is 0 or more, the band
// of the time left under it. Nothing for a key without a text.
void ge_minigamehint_draw(const char* key, int32_t x, int32_t y, int32_t cells, int32_t msleft);
