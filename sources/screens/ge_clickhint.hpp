// ge_clickhint: what a screen that waits for a click says.
//
// A white band, centred, with the words of the locale key "dsclick1"
// ("Click to read on."): every screen that stops until the player clicks (a
// photo shown alone, a story picture, a level's slide, a minigame's intro
// card, a dialogue line, the finale's pictures) draws it, so that a player
// never waits in front of a still picture without knowing what it waits
// for. The band stands low on the screen, clear of the words the screen
// shows (the text boxes drawn on it, ge_textboxes): where one of them
// stands, the band goes to the nearest place above or below it that is
// clear of them all and on the screen.
//
// Calls: ge_gameengine (screens, the wait), ge_font, ge_subtitle,
// ge_textboxes, ge_zerlan (design-screen scaling), qx_screen.
#pragma once

#include <cstdint>

#include "ge_textboxes.h"

// Where a band went and what it stood clear of: the band's box, the text
// boxes of the screen it was drawn on, and 1 when no place clear of them
// was found (the band then stands at its usual place).
struct ge_clickhintlayout {
  ge_textbox band;
  ge_textbox boxes[kGe_textboxes_capacity];
  int32_t count = 0;
  int32_t crowded = 0;
};

// The band drawn into the current drawing screen; nothing without the text.
void ge_clickhint_draw();
// The band drawn into the displayed screen, then frames presented until a
// click (pressed and released, begun on this screen) or quit; the pixels
// under the band put back and the text boxes forgotten afterwards. What
// ge_gameengine::wait(0, 1) answers.
int32_t ge_clickhint_wait();
// Called with every band drawn (null: none); for layout checks.
void ge_clickhint_setobserver(void (*observer)(const ge_clickhintlayout& layout));
