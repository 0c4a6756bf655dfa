// ge_clickhint: what a screen that waits for a click says.
//
// A white band low on the screen, centred, with the words of the locale
// key "dsclick1" ("Click to read on."): every screen that stops until the
// player clicks (a photo shown alone, a story picture, a level's slide, a
// minigame's intro card) draws it, so that a player never waits in front
// of a still picture without knowing what it waits for.
//
// Calls: ge_gameengine (screens, the wait), ge_font, ge_subtitle,
// ge_zerlan (design-screen scaling), qx_screen.
#pragma once

#include <cstdint>

// The band drawn into the current drawing screen; nothing without the text.
void ge_clickhint_draw();
// The band drawn into the displayed screen, then frames presented until a
// click (pressed and released) or quit; the pixels under the band put back
// afterwards. What ge_gameengine::wait(0, 1) answers.
int32_t ge_clickhint_wait();
